// Range-mean (or standard deviation-mean) data of a series: g13auc cuts the
// series into groups of m values ending at its last observation and the
// by-reference G13AUF gives each group's mean and range or standard
// deviation.
#include <cmath>
#include <limits>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "timeseries/arima/internal.h"

namespace qel {

void G13AUF(const int *n, const double *z, const int *m, const int *ngrps, const char *rs, int /*rs_len*/,
            double *y, double *mean, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13aufFailures> frame("G13AUF", errbuf, errbuf_len);
  const char letter = rs[0];
  const bool range = letter == 'R' || letter == 'r';
  if (*m < 2) {
    frame.fail_message<99999>(*m);
  } else if (*n < *m) {
    frame.fail_message<99998>(*n, *m);
  } else if (*ngrps != *n / *m) {
    frame.fail_message<99997>(*n, *m, *ngrps);
  } else if (!range && letter != 'S' && letter != 's') {
    frame.fail_message<99996>(std::string_view(rs, 1));
  } else {
    const int size = *m;
    // Group k (1-based, in time order) ends at position n - (ngrps - k) m.
    for (int k = *ngrps; k >= 1; --k) {
      const double *group = z + (*n - static_cast<std::ptrdiff_t>(*ngrps - k + 1) * size);
      double sum = 0.0;
      for (int i = size - 1; i >= 0; --i) sum += group[i];
      const double centre = sum / size;
      double spread;
      if (range) {
        // A NaN passes both comparisons; it makes the range NaN.
        double lo = group[size - 1];
        double hi = lo;
        bool nan = std::isnan(lo);
        for (int i = size - 2; i >= 0; --i) {
          if (group[i] < lo) lo = group[i];
          if (group[i] > hi) hi = group[i];
          nan = nan || std::isnan(group[i]);
        }
        spread = nan ? std::numeric_limits<double>::quiet_NaN() : hi - lo;
      } else {
        double ss = 0.0;
        for (int i = size - 1; i >= 0; --i) ss += (group[i] - centre) * (group[i] - centre);
        spread = std::sqrt(ss / (size - 1));
      }
      y[k - 1] = spread;
      mean[k - 1] = centre;
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13auc(int n, const double z[], int m, Qel_GroupSpread rs, double y[], double mean[],
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g13auc";
  qel_public_routine<kG13aufFailures>(kName, fail, {{z, "z"}, {y, "y"}, {mean, "mean"}}, [&](char *errbuf, int *ifail) {
    if (!qel_enum_in(fail, kName, "rs", rs, {Qel_UseRange, Qel_UseSD})) return false;
    if (!qel_check<QE_INT_2>(n >= m, fail, kName, "n", n, "m", m, "n >= m")) return false;
    if (!qel_check<QE_INT>(m > 1, fail, kName, "m", m, "m >= 2")) return false;
    const int ngrps = n / m;
    const char letter = rs == Qel_UseRange ? 'R' : 'S';
    G13AUF(&n, z, &m, &ngrps, &letter, 1, y, mean, errbuf, kCodedErrorLength, ifail);
    return true;
  });
}
