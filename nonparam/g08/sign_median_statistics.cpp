// g08aac: the sign test on paired samples; g08acc: the median test of two
// independent samples, through the pooled ranks and the 2 by 2 table of
// the observations below the cut rank.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "nonparam/g08/internal.h"
#include "specfun/qel_specfun.h"

namespace qel {
namespace byval {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The failure that the checks of g08aac leave possible carries its report.
constexpr ValueWorkerFailure kG08aafFailures[] = {{1, nullptr}, {.ierror = 2, .code = QE_G08AA_NON_TIED}};
// The checks of g08acc exclude failures 1 and 2; the ranking's workspace
// is the routine's allocation failure.
constexpr ValueWorkerFailure kG08acfFailures[] = {
    {1, nullptr},
    {2, nullptr},
    {.ierror = 3, .text = " ** Not enough memory to rank the sample", .code = QE_ALLOC_FAIL},
};

// P(B <= k - 1) for B binomial with s = k + m - 1 trials and probability
// 1/2: the beta lower tail I_1/2(m, k), or for large counts the cube-root
// (Wilson-Hilferty) approximation of the same tail,
//   z = 3 [(1 - 1/(9k)) ck - (1 - 1/(9m)) cm] / sqrt(ck^2 / k + cm^2 / m),
// ck = (k/2)^(1/3), cm = (m/2)^(1/3).  The difference of the two nearly
// equal cube roots is formed as (k - m) / 2 / (ck^2 + ck cm + cm^2), so
// that it does not cancel.
double binomial_half_lower_tail(double k, double m) {
  if (k <= 100000.0 && m <= 100000.0) {
    double p = 0.0, q = 0.0, pdf = 0.0;
    int inner = 1;
    G01EEF(0.5, m, k, 5e-05, &p, &q, &pdf, &inner);
    return p;
  }
  const double ck = math::cbrt(k / 2.0);
  const double cm = math::cbrt(m / 2.0);
  const double roots = (k - m) / 2.0 / (ck * ck + ck * cm + cm * cm);
  const double z = 3.0 * (roots - (ck / k - cm / m) / 9.0) / std::sqrt(ck * ck / k + cm * cm / m);
  return s15abc(z);
}

}  // namespace

void G08AAF(const double *x, const double *y, int n, int *is, int *non_tied, double *p, int *ifail) {
  ValueWorkerFrame<kG08aafFailures> frame("G08AAF");
  [&] {
    if (n < 1) return frame.fail_row<0>();
    int below = 0;
    int untied = 0;
    bool nan = false;
    for (int i = 0; i < n; ++i) {
      const double d = x[i] - y[i];
      if (std::isnan(d)) nan = true;
      if (d < 0.0) {
        ++below;
        ++untied;
      } else if (d != 0.0) {
        ++untied;
      }
    }
    *is = below;
    *non_tied = untied;
    if (untied == 0) return frame.fail_row<1>();
    // A pair with a NaN has no sign: the probability is undefined.
    if (nan) {
      *p = kNaN;
      return;
    }
    const std::int64_t r = below;
    const std::int64_t s = untied;
    if (2 * r == s) {
      *p = 0.5;
      return;
    }
    const std::int64_t k = 2 * r < s ? r + 1 : r;
    *p = binomial_half_lower_tail(static_cast<double>(k), static_cast<double>(s - k + 1));
  }();
  *ifail = frame.finish(*ifail);
}

void G08ACF(const double *z, int n, int n1, double *rank, int *i1, int *i2, double *p, int *ifail) {
  ValueWorkerFrame<kG08acfFailures> frame("G08ACF");
  [&] {
    if (n < 2) return frame.fail_row<0>();
    if (n1 >= n || n1 < 1) return frame.fail_row<1>();
    double tie_sum = 0.0;
    if (!qel_rank_with_ties(z, rank, n, 0, &tie_sum)) return frame.fail_row<2>();
    const double cut = (n + 1) / 2;
    int below1 = 0;
    int below2 = 0;
    bool nan = false;
    for (int i = 0; i < n; ++i) {
      if (std::isnan(rank[i])) nan = true;
      if (rank[i] < cut) ++(i < n1 ? below1 : below2);
    }
    *i1 = below1;
    *i2 = below2;
    if (nan) {
      *p = kNaN;
      return;
    }
    const int n2 = n - n1;
    // The 2 by 2 table with room for its margins, column-major, leading
    // dimension 3: column 1 the first sample, column 2 the second; row 1
    // below the cut, row 2 the others.
    int table[9] = {below1, n1 - below1, 0, below2, n2 - below2, 0, 0, 0, 0};
    int nprob = 0;
    double expected[4] = {};
    double chi = 0.0;
    double prob[41] = {};
    int npos = 0, ndf = 0, rows = 0, cols = 0;
    int inner = 1;
    G01AFF(3, 2, 3, 3, table, &nprob, expected, &chi, prob, &npos, &ndf, &rows, &cols, &inner);
    if (inner != 0) {
      // No observation below the cut: the first row is empty and the table
      // carries no evidence against the hypothesis.
      *p = 1.0;
      return;
    }
    if (nprob > 0) {
      double lower = 0.0;
      double upper = 0.0;
      for (int i = 0; i < nprob; ++i) {
        if (i < npos) lower += prob[i];
        if (i >= npos - 1) upper += prob[i];
      }
      *p = std::min(lower, upper);
      return;
    }
    int tail_ifail = 1;
    *p = G01ECF("U", chi, ndf, &tail_ifail);
  }();
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g08aac(int n, const double x[], const double y[], int *is, double *p, int *non_tied,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g08aac";
  qel_clear_record(fail);
  const bool data = n >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", data}, {y, "y", data}, {is, "is", data}, {p, "p", data}, {non_tied, "non_tied", data}}))
    return;
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1")) return;
  int ifail = 1;
  byval::G08AAF(x, y, n, is, non_tied, p, &ifail);
  if (qel_ifail_succeeded<byval::kG08aafFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}

extern "C" void g08acc(int n1, const double x[], int n2, const double y[], int *i1, int *i2, double *p,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g08acc";
  qel_clear_record(fail);
  const bool data = n1 >= 1 && n2 >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", n1 >= 1}, {y, "y", n2 >= 1}, {i1, "i1", data}, {i2, "i2", data}, {p, "p", data}}))
    return;
  if (!qel_int_at_least(fail, kName, "n1", n1, 1, "1") || !qel_int_at_least(fail, kName, "n2", n2, 1, "1")) return;
  const std::int64_t n = static_cast<std::int64_t>(n1) + n2;
  Workspace<double> pooled(n);
  Workspace<double> rank(n);
  if (!pooled || !rank) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // Both blocks were obtained, so n * sizeof(double) fits an int.
  std::memcpy(pooled.get(), x, static_cast<std::size_t>(n1) * sizeof(double));
  std::memcpy(pooled.get() + n1, y, static_cast<std::size_t>(n2) * sizeof(double));
  int ifail = 1;
  byval::G08ACF(pooled.get(), static_cast<int>(n), n1, rank.get(), i1, i2, p, &ifail);
  if (qel_ifail_succeeded<byval::kG08acfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
