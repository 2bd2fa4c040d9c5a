// g03aac: principal component analysis by the singular value decomposition
// of the prepared (centred, possibly scaled and weighted) data matrix,
// through its worker qel_pca_worker.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/qel_f02.h"
#include "multivar/g03/internal.h"
#include "multivar/g03/internal_principal_components.h"
#include "multivar/g03/qel_g03.h"

namespace qel {

// Centres (and for 'S' or 'C' scales) the selected columns of x into v, takes the singular value
// decomposition of v, and turns it into the table e, the components p and the scores v; each
// failure leaves through out with its number and values.
void qel_pca_worker(const char *matrix, const char *scores, const char *weight, int n, int m, const double *x,
                    int tdx, const int *isx, double *s, const double *wt, int nvar, double *e, int tde, double *p,
                    int tdp, double *v, int tdv, double *wk, PlainOutcome<kPcaFailures> &out) {
  const char mat = qel_upper_letter(matrix);
  const char sc = qel_upper_letter(scores);
  const char wc = qel_upper_letter(weight);
  // The bound nvar < n keeps at least one degree of freedom beyond the variables; e needs six
  // columns because row k receives six statistics.
  if (m < 1 || n < 2 || nvar < 1 || nvar > m || nvar >= n || tdx < m || tdv < nvar || tdp < nvar || tde < 6 ||
      (mat != 'C' && mat != 'S' && mat != 'U' && mat != 'V') ||
      (sc != 'S' && sc != 'U' && sc != 'Z' && sc != 'E') || (wc != 'W' && wc != 'U'))
    return out.fail_number<1>();
  const bool weighted = wc == 'W';
  Workspace<double> rootw(n);
  if (!rootw) return out.fail_number<8>();
  const int used = qel_positive_count(m, isx);
  // The count of selected columns must equal nvar, or failure 3 reports both numbers.
  if (used != nvar) return out.fail_number<3>(nvar, used);
  double wsum = n;
  if (weighted) {
    // A non-negative result is the index of a negative weight; wsum receives the total weight,
    // which replaces n in the degrees of freedom.
    const int negative = qel_root_weights(n, wt, rootw.get(), &wsum);
    if (negative >= 0) return out.fail_number<2>(negative, wt[negative]);
    if (wsum - 1.0 < nvar) return out.fail_number<4>(wsum, nvar);
  }
  // The negated test also refuses a NaN scale, not only zero or negative ones.
  if (mat == 'S')
    for (int j = 0; j < m; ++j)
      if (isx[j] > 0 && !(s[j] > 0.0)) return out.fail_number<5>(j, s[j], isx[j]);
  Workspace<double> scratch(n);
  if (!scratch) return out.fail_number<8>();
  double *sv = scratch.get();
  qel_mv_centre_columns(mat, wc, n, x, tdx, m, isx, wt, wsum, v, tdv, s, sv, rootw.get());
  // The check runs after centring, so a NaN in any selected column of x is caught here.
  if (qel_mv_any_nan(n, nvar, v, tdv)) {
    // NaN data: every eigenvalue, component and score depends on them.
    qel_mv_fill_nan(nvar, 6, e, tde);
    qel_mv_fill_nan(nvar, nvar, p, tdp);
    qel_mv_fill_nan(n, nvar, v, tdv);
    return;
  }

  auto E = [&](int k, int c) -> double & { return e[static_cast<std::ptrdiff_t>(k) * tde + c]; };
  int iter = 0, failinfo = 0;
  QelErrorRecord local{};
  f02wec(n, nvar, v, tdv, 0, nullptr, 1, 1, nullptr, 1, sv, 1, p, tdp, &iter, wk, &failinfo, &local);
  // The decomposition's own workspace refused is an allocation failure, not
  // a decomposition that failed to converge.
  if (local.code == QE_ALLOC_FAIL) return out.fail_number<8>();
  if (local.code != 0) return out.fail_number<6>();
  for (int k = 0; k < nvar; ++k) E(k, 0) = sv[k];
  const double dof = wsum - 1.0;
  if (mat == 'V')
    for (int k = 0; k < nvar; ++k) E(k, 0) /= std::sqrt(dof);
  // 'S' leaves the score columns as the decomposition gives them; 'U' multiplies by the singular
  // value, 'Z' by sqrt(dof) and 'E' by both.
  for (int k = 0; k < nvar; ++k) {
    double factor = 1.0;
    if (sc == 'U') factor = E(k, 0);
    if (sc == 'Z') factor = std::sqrt(dof);
    if (sc == 'E') factor = std::sqrt(dof) * E(k, 0);
    if (sc != 'S')
      for (std::ptrdiff_t i = 0; i < n; ++i) v[i * tdv + k] *= factor;
  }
  // p holds P^T; its transpose has the components as columns.
  for (std::ptrdiff_t i = 0; i < nvar; ++i)
    for (std::ptrdiff_t j = i + 1; j < nvar; ++j) std::swap(p[i * tdp + j], p[j * tdp + i]);

  double total = 0.0;
  // For a correlation matrix the trace is nvar; otherwise it is the sum of the squared values in
  // column 0, which are squared in place only in the loop below.
  if (mat == 'C') {
    total = nvar;
  } else {
    for (int k = 0; k < nvar; ++k) total += E(k, 0) * E(k, 0);
  }
  // An all-zero spread fails with 7, while a NaN total passes on and propagates into the
  // proportions.
  if (!(total > 0.0) && !std::isnan(total)) return out.fail_number<7>();
  double running = 0.0;
  int last = 0;
  for (int k = 0; k < nvar; ++k) {
    E(k, 0) *= E(k, 0);
    E(k, 1) = E(k, 0) / total;
    running += E(k, 1);
    E(k, 2) = running;
    // last becomes one past the position of the last positive eigenvalue, so zero trailing
    // eigenvalues are left out of the tests.
    if (E(k, 0) > 0.0) last = k + 1;
  }
  // Rows from the last positive eigenvalue on get zero statistic, degrees of freedom and
  // significance.
  for (int k = (last > 0 ? last - 1 : 0); k < nvar; ++k) E(k, 3) = E(k, 4) = E(k, 5) = 0.0;
  // Bartlett's multiplier dof - (2 nvar + 5) / 6: with dof 19 and nvar 4 it is 19 - 13/6, about
  // 16.83.
  const double multiplier = dof - (2.0 * nvar + 5.0) * 0.16666666666666666;
  // Row k-1 tests the equality of the q eigenvalues from k-1 to last-1: q times the log of their
  // mean minus the sum of their logs, with (q-1)(q+2)/2 degrees of freedom, for example 5 when q
  // is 3.
  for (int k = 1; k < last; ++k) {
    const int q = last - k + 1;
    double sum = 0.0, logs = 0.0;
    for (int j = k; j <= last; ++j) {
      sum += E(j - 1, 0);
      logs += math::log(E(j - 1, 0));
    }
    E(k - 1, 3) = multiplier * (q * math::log(sum / q) - logs);
    E(k - 1, 4) = static_cast<double>(q - 1) * (q + 2) / 2.0;
    E(k - 1, 5) = 0.0;
    // No significance is computed for a correlation matrix or a zero statistic; a failed tail
    // probability records failure 9 and the loop goes on.
    if (E(k - 1, 3) > 0.0 && mat != 'C') {
      QelErrorRecord chi{};
      E(k - 1, 5) = g01ecc(Qel_UpperTail, E(k - 1, 3), E(k - 1, 4), &chi);
      if (chi.code != 0) out.fail_number<9>();
    }
  }
}

}  // namespace qel

using namespace qel;

void g03aac(Qel_PrinCompMat pcmatrix, Qel_PrinCompScores scores, int n, int m, const double x[], int tdx,
            const int isx[], double s[], const double wt[], int nvar, double e[], int tde, double p[], int tdp,
            double v[], int tdv, QelErrorRecord *fail) {
  constexpr const char *kName = "g03aac";
  qel_clear_record(fail);
  const bool sized = n > 0 && m > 0 && nvar > 0;
  const bool uses_s = pcmatrix == Qel_MatCorrelation || pcmatrix == Qel_MatStandardised;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", sized},
                         {isx, "isx", m > 0},
                         {s, "s", m > 0 && uses_s},
                         {e, "e", sized},
                         {p, "p", sized},
                         {v, "v", sized}}) ||
      !qel_int_at_least(fail, kName, "m", m, 1, "1") || !qel_int_at_least(fail, kName, "n", n, 2, "2") ||
      !qel_int_at_least(fail, kName, "nvar", nvar, 1, "1") ||
      !qel_int_at_most_arg(fail, kName, "nvar", nvar, "m", m) ||
      !qel_int_below_arg(fail, kName, "nvar", nvar, "n", n) ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdv", tdv, "nvar", nvar) ||
      !qel_int_at_least_arg(fail, kName, "tdp", tdp, "nvar", nvar) ||
      !qel_int_at_least(fail, kName, "tde", tde, 6, "6") ||
      !qel_enum_in(fail, kName, "pcmatrix", pcmatrix,
                   {Qel_MatCorrelation, Qel_MatStandardised, Qel_MatSumSq, Qel_MatVarCovar}) ||
      !qel_enum_in(fail, kName, "scores", scores,
                   {Qel_ScoresStand, Qel_ScoresNotStand, Qel_ScoresUnitVar, Qel_ScoresEigenval}))
    return;
  // The enum values were checked above, so the offset indexes one of the four letters.
  const char matrix = "CSUV"[pcmatrix - Qel_MatCorrelation];
  const char score_letter = "SUZE"[scores - Qel_ScoresStand];
  // Null weights select the unweighted analysis.
  const char weight = wt != nullptr ? 'W' : 'U';
  const std::int64_t nv = nvar;
  Workspace<double> wk(std::max<std::int64_t>(1, nv * nv + 5 * nv - 5));
  if (!wk) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  PlainOutcome<kPcaFailures> out;
  qel_pca_worker(&matrix, &score_letter, &weight, n, m, x, tdx, isx, s, wt, nvar, e, tde, p, tdp, v, tdv, wk.get(),
                 out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
