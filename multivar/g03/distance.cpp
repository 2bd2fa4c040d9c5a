// Distances between the rows of a data matrix after scaling each variable.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "multivar/g03/internal.h"
#include "multivar/g03/internal_clustering.h"
#include "regression/services.h"

namespace qel {

namespace {

constexpr const char *kName = "g03eac";

}  // namespace

void qel_distance_matrix_worker(const char *update, const char *dist, const char *scale, int n, int m,
                                const double *x, int tdx, const int *isx, double *s, double *d,
                                PlainOutcome<kDistanceFailures> &out) {
  const char u = qel_upper_letter(update), t = qel_upper_letter(dist), sc = qel_upper_letter(scale);
  if (n < 2 || m <= 0 || tdx < m || (u != 'U' && u != 'I') || (t != 'A' && t != 'E' && t != 'S') ||
      (sc != 'S' && sc != 'R' && sc != 'G' && sc != 'U'))
    return out.fail_number<1>();
  if (std::none_of(isx, isx + m, [](int v) { return v > 0; })) return out.fail_number<2>(0, isx[0]);
  const std::int64_t nd = qel_mv_pair_count(n);
  if (u == 'U') {
    for (std::int64_t k = 0; k < nd; ++k)
      if (!(d[k] >= 0.0)) return out.fail_number<3>(k, d[k]);
  } else {
    std::fill(d, d + nd, 0.0);
  }
  for (int j = 0; j < m; ++j) {
    if (isx[j] <= 0) continue;
    if (sc == 'G') {
      if (!(s[j] > 0.0)) return out.fail_number<4>(j, s[j]);
    } else if (sc == 'R') {
      // A NaN anywhere in the column makes the range NaN (min and max
      // would skip it or not depending on where it stands), so that the
      // distances are NaN; only a column of equal numbers is constant.
      double lo = x[j], hi = x[j];
      bool nan = std::isnan(x[j]);
      for (int i = 1; i < n; ++i) {
        const double v = x[static_cast<std::ptrdiff_t>(i) * tdx + j];
        nan = nan || std::isnan(v);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      if (!nan && hi == lo) return out.fail_number<5>();
      s[j] = nan ? std::numeric_limits<double>::quiet_NaN() : hi - lo;
    } else if (sc == 'S') {
      // The sum of squares about the mean, by the cross-products routine
      // on the one column.  Only an exact zero is a constant column: NaN
      // in the data gives a NaN scale and NaN distances.
      double sw = 0.0, mean = 0.0, ss = 0.0;
      QelErrorRecord r{};
      g02buc_0(Qel_MeanInclude, n, 1, x + j, tdx, nullptr, &sw, &mean, &ss, &r);
      if (r.code != 0) return out.fail_number<6>();
      if (ss == 0.0) return out.fail_number<5>();
      s[j] = std::sqrt(ss / (n - 1));
    } else {
      s[j] = 1.0;
    }
  }
  for (int i = 1; i < n; ++i) {
    const double *xi = x + static_cast<std::ptrdiff_t>(i) * tdx;
    for (int j = 0; j < i; ++j) {
      const double *xj = x + static_cast<std::ptrdiff_t>(j) * tdx;
      double sum = 0.0;
      for (int v = 0; v < m; ++v) {
        if (isx[v] <= 0) continue;
        const double q = (xi[v] - xj[v]) / s[v];
        sum += t == 'A' ? std::fabs(q) : q * q;
      }
      d[qel_mv_pair_index(i, j)] += t == 'E' ? std::sqrt(sum) : sum;
    }
  }
}

}  // namespace qel

using namespace qel;

extern "C" void g03eac(Qel_MatUpdateKind update, Qel_DistanceKind dist, Qel_VarScaleKind scale, int n, int m,
                       const double x[], int tdx, const int isx[], double s[], double d[], QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "n", n, 2, "2")) return;
  if (!qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m)) return;
  if (!qel_int_above(fail, kName, "m", m, 0, "0")) return;
  if (!qel_enum_in(fail, kName, "update", update, {Qel_MatUp, Qel_NoMatUp})) return;
  if (!qel_enum_in(fail, kName, "dist", dist, {Qel_DistAbs, Qel_DistEuclid, Qel_DistSquared})) return;
  if (!qel_enum_in(fail, kName, "scale", scale,
                   {Qel_VarScaleStd, Qel_VarScaleRange, Qel_VarScaleUser, Qel_NoVarScale}))
    return;
  if (!qel_arrays_given(fail, kName, {{x, "x"}, {isx, "isx"}, {s, "s"}, {d, "d"}})) return;
  if (qel_mv_pair_count(n) > INT_MAX) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  const char u = update == Qel_MatUp ? 'U' : 'I';
  const char t = dist == Qel_DistAbs ? 'A' : dist == Qel_DistEuclid ? 'E' : 'S';
  const char sc = scale == Qel_VarScaleStd ? 'S' : scale == Qel_VarScaleRange ? 'R' : scale == Qel_VarScaleUser ? 'G' : 'U';
  PlainOutcome<kDistanceFailures> out;
  qel_distance_matrix_worker(&u, &t, &sc, n, m, x, tdx, isx, s, d, out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
