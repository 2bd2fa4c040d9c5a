// g08aec: Friedman's test of k treatments in n blocks (ranks within each
// block); g08afc: the Kruskal-Wallis test of k samples (ranks over the
// pooled sample, corrected for ties).  Both refer the statistic to
// chi-square with k - 1 degrees of freedom.
#include <cmath>
#include <limits>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "nonparam/g08/internal.h"

namespace qel {
namespace byval {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr const char *kRankMemoryText = " ** Not enough memory to rank the sample";

// The checks of g08aec exclude failures 1 to 3; the ranking's workspace is
// the routine's allocation failure.
constexpr ValueWorkerFailure kG08aefFailures[] = {
    {1, nullptr}, {2, nullptr}, {3, nullptr}, {.ierror = 4, .text = kRankMemoryText, .code = QE_ALLOC_FAIL}};
// The failures that the check of g08afc leaves possible carry its report;
// that of failure 3 (lx not the sum of l) shows lx.
constexpr ValueWorkerFailure kG08affFailures[] = {
    {1, nullptr},
    {.ierror = 2, .code = QE_ARRAY_CONS, .args = args("l", "l[i-1] > 0, for i=1,2,..,k")},
    {.ierror = 3, .code = QE_INT, .args = args("lx", word(0), "lx = sumof l[i-1], for i=1,2,...,k")},
    {.ierror = 4, .code = QE_X_IDEN},
    {.ierror = 5, .text = kRankMemoryText, .code = QE_ALLOC_FAIL},
};

// The upper tail of chi-square with df degrees of freedom at a statistic
// that is never negative; NaN for a NaN statistic.
double chi_square_upper(double x, int df) {
  if (std::isnan(x)) return kNaN;
  int inner = 1;
  return G01ECF("U", x, df, &inner);
}

}  // namespace

void G08AEF(const double *x, int ldx, int k, int n, double *rank, double *rank_sum, double *fr, double *p,
            int *ifail) {
  ValueWorkerFrame<kG08aefFailures> frame("G08AEF");
  [&] {
    if (n < 1) return frame.fail_row<0>();
    if (ldx < k) return frame.fail_row<1>();
    if (k < 2) return frame.fail_row<2>();
    double tie_sum = 0.0;
    if (!qel_rank_with_ties(x, rank_sum, k, 0, &tie_sum)) return frame.fail_row<3>();
    for (int j = 1; j < n; ++j) {
      if (!qel_rank_with_ties(x + static_cast<std::ptrdiff_t>(j) * ldx, rank, k, 0, &tie_sum))
        return frame.fail_row<3>();
      for (int i = 0; i < k; ++i) rank_sum[i] += rank[i];
    }
    const double dn = n;
    const double dk = k;
    const double e = dn * (dk + 1.0) / 2.0;
    double sum = 0.0;
    for (int i = 0; i < k; ++i) sum += (rank_sum[i] - e) * (rank_sum[i] - e);
    *fr = 12.0 * sum / (dn * dk * (dk + 1.0));
    const double tail = chi_square_upper(*fr, k - 1);
    *p = tail > 1.0 ? 1.0 : tail;
  }();
  *ifail = frame.finish(*ifail);
}

void G08AFF(const double *x, int lx, const int *l, int k, double *rank, double *h, double *p, int *ifail) {
  ValueWorkerFrame<kG08affFailures> frame("G08AFF");
  [&] {
    if (k < 2) return frame.fail_row<0>();
    std::int64_t total = 0;
    for (int i = 0; i < k; ++i) {
      if (l[i] <= 0) return frame.fail_row<1>();
      total += l[i];
    }
    if (total != lx) return frame.fail_row<2>();
    bool all_equal = true;
    for (int i = 1; i < lx && all_equal; ++i) all_equal = x[i] == x[0];
    if (all_equal) return frame.fail_row<3>();
    double tie_sum = 0.0;
    if (!qel_rank_with_ties(x, rank, lx, 1, &tie_sum)) return frame.fail_row<4>();
    // H = 12 / (N (N + 1)) sum R_i^2 / l_i - 3 (N + 1), formed as the
    // equal sum of squared deviations of the rank sums from their means
    // l_i (N + 1) / 2, which does not cancel.
    const double dn = lx;
    const double mean_rank = (dn + 1.0) / 2.0;
    double sum = 0.0;
    const double *r = rank;
    for (int i = 0; i < k; ++i) {
      double ri = 0.0;
      for (int j = 0; j < l[i]; ++j) ri += r[j];
      r += l[i];
      const double deviation = ri - l[i] * mean_rank;
      sum += deviation * deviation / l[i];
    }
    const double stat = 12.0 / (dn * (dn + 1.0)) * sum;
    *h = stat;
    if (tie_sum != 0.0) {
      const double c = 1.0 - 12.0 * tie_sum / (dn * dn * dn - dn);
      if (!(c > 0.0)) return frame.fail_row<3>();
      *h = stat / c;
    }
    *p = chi_square_upper(*h, k - 1);
  }();
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g08aec(int k, int n, const double x[], int tdx, double *fr, double *p, QelErrorRecord *fail) {
  constexpr const char *kName = "g08aec";
  qel_clear_record(fail);
  const bool data = k >= 2 && n >= 1;
  if (!qel_arrays_given(fail, kName, {{x, "x", data}, {fr, "fr", data}, {p, "p", data}})) return;
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1") || !qel_int_above(fail, kName, "k", k, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "n", n))
    return;
  Workspace<double> rank(k);
  Workspace<double> rank_sum(k);
  Workspace<double> blocks(static_cast<std::int64_t>(k) * n);
  if (!rank || !rank_sum || !blocks) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // The k by n matrix compactly (row stride n), then in place to the
  // column-major k by n layout (leading dimension k) that holds each
  // block's k values together: the n by k matrix held column by column,
  // turned into the same matrix held row by row.
  qel_matrix_copy(General, k, n, x, tdx, blocks.get(), n);
  QelErrorRecord local{};
  f01crc(blocks.get(), n, k, &local);
  // The transposition's own workspace is this routine's allocation too.
  if (local.code == QE_ALLOC_FAIL) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  if (local.code != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }
  int ifail = 1;
  byval::G08AEF(blocks.get(), k, k, n, rank.get(), rank_sum.get(), fr, p, &ifail);
  if (qel_ifail_succeeded<byval::kG08aefFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}

extern "C" void g08afc(int k, const int l[], const double x[], int lx, double *h, double *p, QelErrorRecord *fail) {
  constexpr const char *kName = "g08afc";
  qel_clear_record(fail);
  const bool data = k >= 2;
  if (!qel_arrays_given(fail, kName, {{l, "l", data}, {x, "x", data && lx > 0}, {h, "h", data}, {p, "p", data}}))
    return;
  if (!qel_int_at_least(fail, kName, "k", k, 2, "2")) return;
  Workspace<double> rank(lx > 1 ? lx : 1);
  if (!rank) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  int ifail = 1;
  byval::G08AFF(x, lx, l, k, rank.get(), h, p, &ifail);
  // Failure 3 shows lx, a value of the call rather than of the worker.
  if (qel_ifail_succeeded<byval::kG08affFailures>(fail, kName, ifail, lx)) qel_report_success(kName, fail);
}
