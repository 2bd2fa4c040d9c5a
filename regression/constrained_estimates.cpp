// g02dkc, g02gkc: estimates of a rank-deficient fit under linear
// constraints; g02dnc, g02gnc: whether a linear function of the parameters
// is estimable, and its estimate.  The fit is described by the rows
// D_1^-1 P_1^T over P_2^T of the singular value decomposition of its
// triangular factor, from g02dac's p or from the generalised-linear-model
// routines' v.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/lu/qel_lu.h"
#include "linalg/services.h"
#include "regression/internal_fit.h"
#include "regression/internal_glm.h"
#include "regression/qel_g02.h"

namespace qel {
namespace {

// The matrix of rows and its stride: tdr = 0 names the p array of g02dac.
const double *rows_start(int ip, const double *rows, int *tdr) {
  if (*tdr != 0) return rows;
  *tdr = ip;
  return rows + 2 * static_cast<std::ptrdiff_t>(ip);
}

// How the constrained estimates ended: kSingular, the constraints leave the
// estimates undetermined (b, se and cov unchanged).
enum class ConstrainedEnd { kDone, kNoWorkspace, kSingular };

// Constrained estimates of a rank-deficient fit: rows (row stride tdr) is
// the ip by ip matrix of D_1^-1 P_1^T over the k rows of P_2^T, or, with
// tdr = 0, the p array of g02dac (rows from element 2 ip, stride ip); the
// k columns of c (row stride tdc) the constraints c_k^T b = 0.  b becomes
// the constrained estimates, cov their covariance times s2 (packed) and se
// its diagonal's square roots.
ConstrainedEnd constrained_estimates(int ip, int k, const double *rows, int tdr, const double *c, int tdc, double *b,
                                     double s2, double *se, double *cov) {
  const double *a = rows_start(ip, rows, &tdr);
  const std::ptrdiff_t np = ip;
  const std::ptrdiff_t nk = k;
  const std::ptrdiff_t r = np - nk;
  const std::ptrdiff_t ta = tdr;
  const std::ptrdiff_t tc = tdc;
  const std::ptrdiff_t nrhs = np + 1;
  const std::int64_t size = nk * (np + 2 * nk + 4) + 2 * np * np;
  Workspace<double> w1(size);
  Workspace<double> w2(size);
  if (!w1 || !w2) return ConstrainedEnd::kNoWorkspace;
  for (std::int64_t i = 0; i < size; ++i) w1[i] = w2[i] = 0.0;
  // w1: G (k by k), then the right-hand sides [C^T | h] (k by ip+1), then
  // the factors of G; w2: the solution X (k by ip+1), the residuals, and M
  // (ip by ip).
  double *g = w1.get();
  double *rhs = g + nk * nk;
  double *factors = rhs + nk * nrhs;
  double *sol = w2.get();
  double *resid = sol + nk * nrhs;
  double *mm = resid + nk * nrhs;
  const double *p2 = a + r * ta;  // row j of P_2^T is column j of P_2
  for (std::ptrdiff_t i = 0; i < nk; ++i) {
    for (std::ptrdiff_t j = 0; j < nk; ++j) {
      double s = 0.0;
      for (std::ptrdiff_t l = 0; l < np; ++l) s += c[l * tc + i] * p2[j * ta + l];
      g[i * nk + j] = s;
    }
    double h = 0.0;
    for (std::ptrdiff_t l = 0; l < np; ++l) {
      rhs[i * nrhs + l] = c[l * tc + i];
      h += c[l * tc + i] * b[l];
    }
    rhs[i * nrhs + np] = h;
  }
  QelErrorRecord local{};
  f04aec(k, ip + 1, g, k, rhs, ip + 1, sol, ip + 1, factors, k, resid, ip + 1, &local);
  if (local.code != 0) return local.code == QE_ALLOC_FAIL ? ConstrainedEnd::kNoWorkspace : ConstrainedEnd::kSingular;
  // G is formed from computed singular vectors, so a constraint that does
  // not touch the undetermined directions gives a G that is zero only to
  // rounding, which the solver factorises without complaint.  A pivot (on
  // the diagonal of the factor L) at that rounding level, relative to the
  // size of the constraints, marks G as singular.
  double cnorm = 0.0;
  for (std::ptrdiff_t l = 0; l < np; ++l)
    for (std::ptrdiff_t i = 0; i < nk; ++i) cnorm += c[l * tc + i] * c[l * tc + i];
  const double negligible = static_cast<double>(np) * x02ajc() * std::sqrt(cnorm);
  for (std::ptrdiff_t j = 0; j < nk; ++j) {
    if (!(std::fabs(factors[j * nk + j]) > negligible)) return ConstrainedEnd::kSingular;
  }
  // b - P_2 X_h, and M = I - P_2 X_C.
  for (std::ptrdiff_t l = 0; l < np; ++l) {
    double s = 0.0;
    for (std::ptrdiff_t j = 0; j < nk; ++j) s += p2[j * ta + l] * sol[j * nrhs + np];
    b[l] -= s;
  }
  for (std::ptrdiff_t l = 0; l < np; ++l)
    for (std::ptrdiff_t q = 0; q < np; ++q) {
      double s = 0.0;
      for (std::ptrdiff_t j = 0; j < nk; ++j) s += p2[j * ta + l] * sol[j * nrhs + q];
      mm[l * np + q] = (l == q ? 1.0 : 0.0) - s;
    }
  // W = (D_1^-1 P_1^T) M^T, r by ip, into w1 (G and the right-hand sides
  // are no longer needed), then cov = s2 W^T W.
  double *wm = w1.get();
  for (std::ptrdiff_t i = 0; i < r; ++i)
    for (std::ptrdiff_t q = 0; q < np; ++q) {
      double s = 0.0;
      for (std::ptrdiff_t l = 0; l < np; ++l) s += a[i * ta + l] * mm[q * np + l];
      wm[i * np + q] = s;
    }
  qel_truncated_covariance(ip, static_cast<int>(r), wm, ip, cov);
  for (std::ptrdiff_t i = 0; i < np * (np + 1) / 2; ++i) cov[i] *= s2;
  for (std::ptrdiff_t j = 0; j < np; ++j) {
    const double v = cov[j * (j + 1) / 2 + j];
    se[j] = v > 0.0 ? std::sqrt(v) : 0.0;
  }
  return ConstrainedEnd::kDone;
}

// How the estimable function ended: kZeroVariance, f^T beta is estimable
// but its standard error is zero.
enum class EstimableEnd { kDone, kNoWorkspace, kZeroVariance };

// Whether f^T beta is estimable (*est 1) from a fit of the given rank, its
// estimate, standard error and t statistic; rows and tdr as for
// constrained_estimates.
EstimableEnd estimable_function(int ip, int rank, const double *b, const double *cov, const double *rows, int tdr,
                                const double *f, int *est, double *stat, double *sestat, double *t, double tol) {
  const double *a = rows_start(ip, rows, &tdr);
  Workspace<double> work(ip);
  if (!work) return EstimableEnd::kNoWorkspace;
  const std::ptrdiff_t np = ip;
  *est = 1;
  if (rank < ip) {
    const int k = ip - rank;
    f06pac(NoTranspose, k, ip, 1.0, a + static_cast<std::ptrdiff_t>(rank) * tdr, tdr, f, 1, 0.0, work.get(), 1);
    const double e = std::sqrt(qel_sum_squares(k, work.get(), 1));
    const double tau = tol > 0.0 ? tol : std::sqrt(x02ajc());
    if (!(e < tau)) *est = 0;
  }
  if (*est == 0) {
    *stat = 0.0;
    *sestat = 0.0;
    *t = 0.0;
    return EstimableEnd::kDone;
  }
  double s = 0.0;
  for (std::ptrdiff_t j = 0; j < np; ++j) s += b[j] * f[j];
  *stat = s;
  f06pec(UpperTriangle, ip, 1.0, cov, f, 1, 0.0, work.get(), 1);
  double q = 0.0;
  for (std::ptrdiff_t j = 0; j < np; ++j) q += f[j] * work[j];
  *sestat = q;
  if (q > 0.0 || std::isnan(q)) {
    // A NaN in the data gives NaN, not the failure for a zero variance.
    *sestat = std::sqrt(q);
    *t = *stat / *sestat;
    return EstimableEnd::kDone;
  }
  return EstimableEnd::kZeroVariance;
}

// The constrained estimates and their report.
void constrained(const char *name, int ip, int k, const double *rows, int tdr, const double c[], int tdc, double b[],
                 double s2, double se[], double cov[], QelErrorRecord *fail) {
  switch (constrained_estimates(ip, k, rows, tdr, c, tdc, b, s2, se, cov)) {
    case ConstrainedEnd::kDone: return qel_report_success(name, fail);
    case ConstrainedEnd::kNoWorkspace: return qel_report<QE_ALLOC_FAIL>(fail, name);
    case ConstrainedEnd::kSingular: return qel_report<QE_MAT_NOT_FULL_RANK>(fail, name, "c");
  }
}

bool rank_valid(QelErrorRecord *fail, const char *name, int ip, int rank) {
  return qel_int_at_least(fail, name, "ip", ip, 1, "1") && qel_int_at_least(fail, name, "rank", rank, 1, "1") &&
         qel_check<QE_2_INT_ARG_GT>(rank <= ip, fail, name, "ip", ip, "rank", rank, "rank", "ip");
}

void estimable(const char *name, int ip, int rank, const double b[], const double cov[], const double *rows, int tdr,
               const double f[], int *est, double *stat, double *sestat, double *t, double tol,
               QelErrorRecord *fail) {
  // A full-rank fit is reported as such, and the function is still
  // estimated; a failure of the estimate replaces that report.
  const bool full = rank == ip;
  if (full) qel_report<QE_RANK_EQ_IP>(fail, name);
  switch (estimable_function(ip, rank, b, cov, rows, tdr, f, est, stat, sestat, t, tol)) {
    case EstimableEnd::kDone:
      if (!full) qel_report_success(name, fail);
      return;
    case EstimableEnd::kNoWorkspace: return qel_report<QE_ALLOC_FAIL>(fail, name);
    case EstimableEnd::kZeroVariance: return qel_report<QE_STDES_ZERO>(fail, name);
  }
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g02dkc(int ip, int iconst, const double p[], const double c[], int tdc, double b[], double rss,
                       double df, double se[], double cov[], QelErrorRecord *fail) {
  constexpr const char *kName = "g02dkc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{p, "p"}, {c, "c"}, {b, "b"}, {se, "se"}, {cov, "cov"}}) ||
      !qel_int_at_least(fail, kName, "ip", ip, 1, "1") || !qel_int_above(fail, kName, "iconst", iconst, 0, "0") ||
      !qel_int_at_least_arg(fail, kName, "tdc", tdc, "iconst", iconst) ||
      !qel_int_below_arg(fail, kName, "iconst", iconst, "ip", ip) ||
      !qel_real_above(fail, kName, "rss", rss, 0.0, "0.0") || !qel_real_above(fail, kName, "df", df, 0.0, "0.0"))
    return;
  constrained(kName, ip, iconst, p, 0, c, tdc, b, rss / df, se, cov, fail);
}

extern "C" void g02gkc(int ip, int nclin, const double v[], int tdv, const double c[], int tdc, double b[],
                       double scale, double se[], double cov[], QelErrorRecord *fail) {
  constexpr const char *kName = "g02gkc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{v, "v"}, {c, "c"}, {b, "b"}, {se, "se"}, {cov, "cov"}}) ||
      !qel_int_at_least(fail, kName, "ip", ip, 1, "1") || !qel_int_above(fail, kName, "nclin", nclin, 0, "0") ||
      !qel_int_below_arg(fail, kName, "nclin", nclin, "ip", ip) ||
      !qel_glm_tdv_valid(fail, kName, tdv, ip) ||
      !qel_int_at_least_arg(fail, kName, "tdc", tdc, "nclin", nclin) ||
      !qel_real_above(fail, kName, "scale", scale, 0.0, "0.0"))
    return;
  constrained(kName, ip, nclin, v + 6, tdv, c, tdc, b, scale, se, cov, fail);
}

extern "C" void g02dnc(int ip, int rank, const double b[], const double cov[], const double p[], const double f[],
                       int *est, double *stat, double *sestat, double *t, double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g02dnc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{b, "b"},
                         {cov, "cov"},
                         {p, "p"},
                         {f, "f"},
                         {est, "est"},
                         {stat, "stat"},
                         {sestat, "sestat"},
                         {t, "t"}}) ||
      !rank_valid(fail, kName, ip, rank))
    return;
  estimable(kName, ip, rank, b, cov, p, 0, f, est, stat, sestat, t, tol, fail);
}

extern "C" void g02gnc(int ip, int rank, const double b[], const double cov[], const double v[], int tdv,
                       const double f[], int *est, double *stat, double *sestat, double *t, double tol,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g02gnc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{b, "b"},
                         {cov, "cov"},
                         {v, "v"},
                         {f, "f"},
                         {est, "est"},
                         {stat, "stat"},
                         {sestat, "sestat"},
                         {t, "t"}}) ||
      !rank_valid(fail, kName, ip, rank) ||
      !qel_glm_tdv_valid(fail, kName, tdv, ip))
    return;
  estimable(kName, ip, rank, b, cov, v + 6, tdv, f, est, stat, sestat, t, tol, fail);
}
