// g02brc: Kendall's tau and Spearman's rank correlation coefficient of
// every pair of chosen variables over chosen observations, both corrected
// for ties; each variable ranked by a stable merge-sort ranking, ties
// receiving the average rank.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "regression/internal_correlation.h"
#include "regression/qel_g02.h"
#include "support/ranking/qel_sorting.h"
#include "support/services.h"

namespace qel {

// Ranks are 0-based, and a run of t equal values from sorted position s shares s + (t-1)/2. *p
// returns k(k-1)/2 less t(t-1)/2 for each run, and *q returns k(k-1)(k+1)/2 less t(t-1)(t+1)/2 for
// each run; these are the tie-corrected terms that qel_rank_pair_corr reads.
void qel_rank_ties(int k, const double y[], const int index[], double rank[], double *p, double *q) {
  const double kk = k;
  double pp = kk * (kk - 1.0) / 2.0;
  double qq = pp * (kk + 1.0);
  std::ptrdiff_t s = 0;
  const std::ptrdiff_t last = k - 1;
  while (s < last) {
    if (y[index[s]] < y[index[s + 1]]) {
      rank[index[s]] = static_cast<double>(s);
      ++s;
      continue;
    }
    // A run of ties (or an unordered pair) from position s.
    std::ptrdiff_t end = s + 1;
    while (end < last && y[index[end + 1]] == y[index[end]]) ++end;
    const double t = static_cast<double>(end - s + 1);
    const double pairs = t * (t - 1.0) / 2.0;
    pp -= pairs;
    qq -= pairs * (t + 1.0);
    // For example, with sorted values 1, 2, 2, 3 (k = 4), the run at s = 1 has t = 2, both values
    // get rank 1.5, pp drops from 6 to 5 and qq drops from 30 to 27.
    const double shared = static_cast<double>(s) + (t - 1.0) / 2.0;
    for (std::ptrdiff_t l = s; l <= end; ++l) rank[index[l]] = shared;
    s = end + 1;
  }
  // The last element needs its own rank only when it ends no tie run; a run that reaches it leaves
  // s at k, past last.
  if (s == last) rank[index[last]] = static_cast<double>(last);
  *p = pp;
  *q = qq;
}

// tau is the count of concordant minus discordant pairs divided by sqrt(pu*pw); a pair tied in
// either variable counts as neither. rho is (qu + qw - 6d)/(2 sqrt(qu qw)), where d is the sum of
// squared rank differences. With no ties and k = 3, qu = qw = 12, and identical ranks give
// 24*0.5/12 = 1. A wholly tied variable makes the product zero and the result 0.
void qel_rank_pair_corr(int k, const double u[], const double w[], double pu, double qu, double pw, double qw,
                        double *tau, double *rho) {
  const std::ptrdiff_t kk = k;
  double s = 0.0;
  double d = 0.0;
  for (std::ptrdiff_t i = 0; i < kk; ++i) {
    for (std::ptrdiff_t l = i + 1; l < kk; ++l) {
      const double du = u[i] - u[l];
      const double dw = w[i] - w[l];
      // Both differences are non-zero here, so a product >= 0 is strictly positive and marks a
      // concordant pair.
      if (du != 0.0 && dw != 0.0) s += du * dw >= 0.0 ? 1.0 : -1.0;
    }
    const double e = u[i] - w[i];
    d += e * e;
  }
  const double pp = pu * pw;
  *tau = pp > 0.0 ? s / std::sqrt(pp) : 0.0;
  const double qq = qu * qw;
  *rho = qq > 0.0 ? ((qu + qw) - 6.0 * d) * 0.5 / std::sqrt(qq) : 0.0;
}

}  // namespace qel

using namespace qel;

namespace {

// The number of positive entries of the selection s (null: all count);
// -1 after reporting the first negative entry.
std::ptrdiff_t selected_count(QelErrorRecord *fail, const char *routine, const int *s, std::ptrdiff_t count,
                              const char *name, const char *range) {
  if (s == nullptr) return count;
  std::ptrdiff_t positive = 0;
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    if (s[i] < 0) {
      qel::qel_report<QE_INT_ARRAY_1>(fail, routine, s[i], name, i, name, range, 0);
      return -1;
    }
    if (s[i] > 0) ++positive;
  }
  return positive;
}

}  // namespace

// corr gets tau below the diagonal (row b, column c, b > c) and rho above it, with ones on the
// diagonal; b and c count only the selected variables.
extern "C" void g02brc(int n, int m, const double x[], int tdx, const int svar[], const int sobs[], double corr[],
                       int tdc, QelErrorRecord *fail) {
  constexpr const char *kName = "g02brc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x"}, {corr, "corr"}}) || !qel_int_at_least(fail, kName, "n", n, 2, "2") ||
      !qel_int_at_least(fail, kName, "m", m, 2, "2") || !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdc", tdc, "m", m))
    return;
  const std::ptrdiff_t nn = n;
  const std::ptrdiff_t mm = m;
  Workspace<int> order(n);
  Workspace<double> gathered(n);
  // The ranks of the a-th selected variable fill a block of n doubles at a*n, of which only the
  // first k are used.
  Workspace<double> ranks(static_cast<std::int64_t>(n) * m);
  Workspace<double> pterm(tdx);
  Workspace<double> qterm(tdx);
  if (!order || !gathered || !ranks || !pterm || !qterm) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  const std::ptrdiff_t nobs = selected_count(fail, kName, sobs, nn, "sobs", "sobs[i] >=");
  if (nobs < 0 || !qel_check<QE_SOBS_LOW>(nobs >= 2, fail, kName)) return;
  const std::ptrdiff_t nvar = selected_count(fail, kName, svar, mm, "svar", "svar[i] >=");
  if (nvar < 0 || !qel_check<QE_SVAR_LOW>(nvar >= 1, fail, kName)) return;
  // A single selected variable gets only corr[0] = 1.
  if (nvar == 1) {
    corr[0] = 1.0;
    qel_report_success(kName, fail);
    return;
  }
  const int k = static_cast<int>(nobs);
  std::ptrdiff_t a = 0;
  for (std::ptrdiff_t j = 0; j < mm; ++j) {
    if (svar != nullptr && svar[j] <= 0) continue;
    std::ptrdiff_t g = 0;
    for (std::ptrdiff_t i = 0; i < nn; ++i)
      if (sobs == nullptr || sobs[i] > 0) gathered[g++] = x[i * tdx + j];
    QelErrorRecord local{};
    // order must list the gathered values' positions in ascending value order, because
    // qel_rank_ties reads it that way; a failure in either call is reported as internal.
    m01dsc(gathered.get(), k, static_cast<int>(sizeof(double)), qel_compare_double, Qel_Ascending, order.get(), &local);
    if (local.code == 0) m01zac(order.get(), k, &local);
    if (!qel_check<QE_INTERNAL_ERROR>(local.code == 0, fail, kName)) return;
    qel_rank_ties(k, gathered.get(), order.get(), ranks.get() + a * nn, &pterm[a], &qterm[a]);
    ++a;
  }
  for (std::ptrdiff_t b = 0; b < nvar; ++b) corr[b * tdc + b] = 1.0;
  for (std::ptrdiff_t b = 1; b < nvar; ++b)
    for (std::ptrdiff_t c = 0; c < b; ++c)
      qel_rank_pair_corr(k, ranks.get() + c * nn, ranks.get() + b * nn, pterm[c], qterm[c], pterm[b], qterm[b],
                         &corr[b * tdc + c], &corr[c * tdc + b]);
  qel_report_success(kName, fail);
}
