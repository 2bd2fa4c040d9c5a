// g02dac: multiple linear regression by a QR factorisation of the weighted
// design matrix, switching to a singular value decomposition of R when R
// is too ill-conditioned for the caller's tolerance; and the solution steps
// that the updating routines share with it.
#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "linalg/qel_f01.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f02.h"
#include "linalg/services.h"
#include "regression/internal_fit.h"
#include "regression/qel_g02.h"

namespace qel {

bool qel_check_weight(QelErrorRecord *fail, const char *routine, const double *wt, std::ptrdiff_t i,
                      const char *bound) {
  if (qel_weight_valid(wt[i])) return true;
  char name[32];
  std::snprintf(name, sizeof name, "wt[%3" PRId64 "]", static_cast<std::int64_t>(i));
  const char *nm = name;
  qel_report<QE_REAL_ARG_LT>(fail, routine, nm, bound, nm, wt[i]);
  return false;
}

double qel_sum_squares(std::ptrdiff_t n, const double *x, std::ptrdiff_t inc) {
  double s = 0.0;
  for (std::ptrdiff_t i = 0; i < n; ++i) s += x[i * inc] * x[i * inc];
  return s;
}

int qel_regression_full_rank(int ip, const double *q, int tdq, double *b, double *cov, double *tri) {
  for (int k = 0; k < ip; ++k) b[k] = q[static_cast<std::ptrdiff_t>(k) * tdq];
  f06pjc(UpperTriangle, NoTranspose, NotUnitTriangular, ip, q + 1, tdq, b, 1);
  return qel_packed_r_covariance(ip, q + 1, tdq, cov, tri);
}

int qel_packed_r_covariance(int ip, const double *r, int tdr, double *cov, double *tri) {
  double largest = 0.0;
  for (std::ptrdiff_t k = 0; k < ip; ++k)
    for (std::ptrdiff_t j = 0; j <= k; ++j) largest = std::max(largest, std::fabs(r[j * tdr + k]));
  const int e = largest > 0.0 && largest <= DBL_MAX ? std::ilogb(largest) : 0;
  // R / 2^e packed by columns, then R^-1, its transpose (lower), L^T L with
  // L = R^-T, which is R^-1 R^-T, and back to the upper triangle.
  for (std::ptrdiff_t k = 0; k < ip; ++k)
    for (std::ptrdiff_t j = 0; j <= k; ++j) cov[k * (k + 1) / 2 + j] = std::ldexp(r[j * tdr + k], -e);
  qel_packed_tri_inverse(UpperTriangle, NotUnitTriangular, ip, cov);
  qel_packed_tri_transpose(UpperTriangle, ip, cov, tri);
  qel_packed_tri_product(LowerTriangle, NotUnitTriangular, ip, tri);
  qel_packed_tri_transpose(LowerTriangle, ip, tri, cov);
  return e;
}

void qel_unscale_covariance(int ip, double *cov, int e) {
  const std::ptrdiff_t np = ip;
  for (std::ptrdiff_t k = 0; k < np * (np + 1) / 2; ++k) cov[k] = std::ldexp(cov[k], -2 * e);
}

void qel_truncated_covariance(int ip, int rank, const double *a, int tda, double *cov) {
  // Column k of A^T A above the diagonal.
  const std::ptrdiff_t np = ip;
  for (std::ptrdiff_t k = 0; k < np; ++k) {
    double *col = cov + k * (k + 1) / 2;
    for (std::ptrdiff_t j = 0; j <= k; ++j) col[j] = 0.0;
    if (rank > 0) f06pac(Transpose, rank, static_cast<int>(k + 1), 1.0, a, tda, a + k, tda, 0.0, col, 1);
  }
}

int qel_scaled_truncated_covariance(int ip, int rank, double *a, int tda, double *cov) {
  const std::ptrdiff_t np = ip, td = tda;
  double largest = 0.0;
  for (std::ptrdiff_t i = 0; i < rank; ++i)
    for (std::ptrdiff_t j = 0; j < np; ++j) largest = std::max(largest, std::fabs(a[i * td + j]));
  const int e = largest > 0.0 && largest <= DBL_MAX ? -std::ilogb(largest) : 0;
  for (std::ptrdiff_t i = 0; i < rank; ++i)
    for (std::ptrdiff_t j = 0; j < np; ++j) a[i * td + j] = std::ldexp(a[i * td + j], e);
  qel_truncated_covariance(ip, rank, a, tda, cov);
  for (std::ptrdiff_t i = 0; i < rank; ++i)
    for (std::ptrdiff_t j = 0; j < np; ++j) a[i * td + j] = std::ldexp(a[i * td + j], -e);
  return e;
}

void qel_regression_unfitted(int ip, double *b, double *cov) {
  const std::ptrdiff_t np = ip;
  for (std::ptrdiff_t k = 0; k < np; ++k) b[k] = std::nan("");
  for (std::ptrdiff_t k = 0; k < np * (np + 1) / 2; ++k) cov[k] = std::nan("");
}

bool qel_regression_svd(int ip, const double *q, int tdq, double *p, double tol, double *qs, double *e,
                        double *recip, double *se, double *b, double *cov, int *rank, int *scale_exp) {
  const std::ptrdiff_t np = ip;
  double *sv = p + np;
  double *pt = p + 2 * np;
  // R row-major into pt (zeros below the diagonal), c_1 into se.
  for (std::ptrdiff_t i = 0; i < np; ++i) {
    for (std::ptrdiff_t j = 0; j < np; ++j) pt[i * np + j] = j >= i ? q[i * tdq + j + 1] : 0.0;
    se[i] = q[i * tdq];
  }
  QelErrorRecord local{};
  int iter = 0;
  int failinfo = 0;
  f02wuc(ip, pt, ip, 1, se, 1, 1, qs, ip, sv, 1, &iter, e, &failinfo, &local);
  if (local.code != 0) return false;
  const int r = qel_vec_rank_count(ip, sv, 1, tol);
  *rank = r;
  for (int k = 0; k < r; ++k) recip[k] = 1.0 / sv[k];
  for (std::ptrdiff_t j = 0; j < np; ++j) qel_vec_diag_scale(r, recip, 1, pt + j, ip);
  for (int k = 0; k < ip; ++k) b[k] = 0.0;
  if (r > 0) f06pac(Transpose, r, ip, 1.0, pt, ip, se, 1, 0.0, b, 1);
  *scale_exp = qel_scaled_truncated_covariance(ip, r, pt, ip, cov);
  return true;
}

namespace {

constexpr const char *kName = "g02dac";

// The arguments of g02dac.
struct Fit {
  Qel_MeanTerm mean;
  int n;
  const double *x;
  int tdx;
  int m;
  const int *sx;
  int ip;
  const double *y;
  const double *wt;
  double *rss;
  double *df;
  double *b;
  double *se;
  double *cov;
  double *res;
  double *h;
  double *q;
  int tdq;
  int *svd;
  int *rank;
  double *p;
  double tol;
  double *work;
};

// How a fit that passed the checks ended.
enum class FitEnd {
  kFitted,
  kUndefined,     // a NaN or an infinity in the weighted design: every result NaN
  kNoWorkspace,   // the condition estimate found no workspace
  kSvdFailed,     // the decomposition of R failed: only rss, df and res formed
  kZeroDof,       // as many observations of positive weight as the rank
  kUndetermined,  // fewer observations of positive weight than parameters
};

// The weighted design row of observation i into row (ip elements): the
// constant first when the model has one, then the selected columns of x,
// each times sw, the square root of the observation's weight.
void design_row(bool constant, int m, const int *sx, const double *xi, double sw, double *row) {
  int k = 0;
  if (constant) row[k++] = sw;
  for (int j = 0; j < m; ++j)
    if (sx[j] > 0) row[k++] = sw * xi[j];
}

double root_weight(const double *wt, std::ptrdiff_t i) {
  if (wt == nullptr) return 1.0;
  return wt[i] > 0.0 ? std::sqrt(wt[i]) : 0.0;
}

// The checks, in order: the arrays, the sizes, tol and mean, the weights,
// the selection and its count against ip.
bool arguments_valid(const Fit &a, QelErrorRecord *fail) {
  if (!qel_arrays_given(fail, kName,
                        {{a.x, "x"},
                         {a.sx, "sx"},
                         {a.y, "y"},
                         {a.rss, "rss"},
                         {a.df, "df"},
                         {a.b, "b"},
                         {a.se, "se"},
                         {a.cov, "cov"},
                         {a.res, "res"},
                         {a.h, "h"},
                         {a.q, "q"},
                         {a.svd, "svd"},
                         {a.rank, "rank"},
                         {a.p, "p"},
                         {a.work, "work"}}) ||
      !qel_int_at_least(fail, kName, "n", a.n, 2, "2") || !qel_int_at_least(fail, kName, "m", a.m, 1, "1") ||
      !qel_int_at_least(fail, kName, "ip", a.ip, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "n", a.n, "ip", a.ip) ||
      !qel_int_at_least_arg(fail, kName, "tdx", a.tdx, "m", a.m) ||
      !qel_int_at_least_arg(fail, kName, "tdq", a.tdq, "ip+1", std::int64_t{a.ip} + 1) ||
      !qel_real_at_least(fail, kName, "tol", a.tol, 0.0, "0.0e0") ||
      !qel_enum_in(fail, kName, "mean", a.mean, {Qel_MeanInclude, Qel_MeanZero}))
    return false;
  if (a.wt != nullptr)
    for (std::ptrdiff_t i = 0; i < a.n; ++i)
      if (!qel_check_weight(fail, kName, a.wt, i, "0")) return false;
  int selected = 0;
  for (int j = 0; j < a.m; ++j) {
    if (a.sx[j] < 0) {
      char name[32];
      std::snprintf(name, sizeof name, "sx[%3" PRId64 "]", static_cast<std::int64_t>(j));
      const char *nm = name;
      qel_report<QE_INT_ARG_LT>(fail, kName, nm, "0", nm, a.sx[j]);
      return false;
    }
    if (a.sx[j] > 0) ++selected;
  }
  return qel_check<QE_BAD_SX_OR_IP>(a.ip == selected + (a.mean == Qel_MeanInclude ? 1 : 0), fail, kName);
}

// The fit, with every result it forms written; nothing is reported.
FitEnd fit_model(const Fit &a) {
  const auto [mean, n, x, tdx, m, sx, ip, y, wt, rss, df, b, se, cov, res, h, q, tdq, svd, rank, p, tol, work] = a;
  const std::ptrdiff_t nn = n;
  const std::ptrdiff_t np = ip;
  const std::ptrdiff_t tq = tdq;
  // The square roots of the weights into res, and the number of positive
  // weights.
  std::ptrdiff_t effective = n;
  if (wt != nullptr) {
    effective = 0;
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      res[i] = root_weight(wt, i);
      if (wt[i] > 0.0) ++effective;
    }
  } else {
    for (std::ptrdiff_t i = 0; i < nn; ++i) res[i] = 1.0;
  }
  for (std::ptrdiff_t k = 0; k < np * (np + 1) / 2; ++k) cov[k] = 0.0;
  const bool constant = mean == Qel_MeanInclude;

  // The weighted design in columns 1..ip of q, the weighted response in
  // column 0.
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    double *qi = q + i * tq;
    qi[0] = y[i] * res[i];
    design_row(constant, m, sx, x + i * static_cast<std::ptrdiff_t>(tdx), res[i], qi + 1);
  }
  // A NaN or an infinity in the weighted design leaves the fit undefined:
  // every estimate and everything formed from them is NaN (the
  // factorisation would take such a column as one needing no reflection).
  bool finite = true;
  for (std::ptrdiff_t i = 0; i < nn && finite; ++i)
    for (std::ptrdiff_t j = 1; j <= np && finite; ++j) finite = std::isfinite(q[i * tq + j]);
  if (!finite) {
    const double nan = std::nan("");
    *rank = ip;
    *df = static_cast<double>(effective - np);
    *rss = nan;
    qel_regression_unfitted(ip, b, cov);
    for (std::ptrdiff_t k = 0; k < np; ++k) se[k] = nan;
    for (std::ptrdiff_t k = 0; k < nn; ++k) res[k] = h[k] = nan;
    return FitEnd::kUndefined;
  }
  QelErrorRecord local{};
  f01qcc(n, ip, q + 1, tdq, p, &local);
  int status = 0;
  const double condition = qel_tri_condition(ip, q + 1, tdq, work, &status);
  if (status == kTriStatusNoWorkspace) return FitEnd::kNoWorkspace;
  f01qdc(Transpose, Qel_ElementsSeparate, n, ip, q + 1, tdq, p, 1, q, tdq, &local);

  bool failed = false;
  double dof = 0.0;
  // cov holds 2^(2e) times the unscaled covariance.
  int e = 0;
  if (condition * tol > 1.0) {
    *svd = 1;
    // The decomposition's workspace and the reciprocal singular values
    // follow the left singular vectors in work; with one parameter work
    // holds only Q_s, and the two go to a local pair instead.
    double pair[2];
    double *tail = ip > 1 ? work + np * np : pair;
    int r = ip;
    if (local.code != 0 || !qel_regression_svd(ip, q, tdq, p, tol, work, tail, tail, se, b, cov, &r, &e)) {
      *rank = r;
      failed = true;
      dof = static_cast<double>(effective - r);
    } else {
      *rank = r;
      const double *a_rows = p + 2 * np;
      for (std::ptrdiff_t i = 0; i < nn; ++i) {
        const double sw = root_weight(wt, i);
        design_row(constant, m, sx, x + i * static_cast<std::ptrdiff_t>(tdx), sw, res);
        double hi = 0.0;
        for (int k = 0; k < r; ++k) {
          double d = 0.0;
          for (std::ptrdiff_t j = 0; j < np; ++j) d += a_rows[k * np + j] * res[j];
          hi += d * d;
        }
        h[i] = hi;
      }
      dof = static_cast<double>(effective - r);
      *df = dof;
      if (effective == r) {
        qel_unscale_covariance(ip, cov, e);
        *rss = 0.0;
        for (std::ptrdiff_t i = 0; i < nn; ++i) res[i] = 0.0;
        return FitEnd::kZeroDof;
      }
      for (std::ptrdiff_t i = 0; i < np; ++i) res[i] = 0.0;
      if (r < ip) f06pac(NoTranspose, ip, ip - r, 1.0, work + r, ip, se + r, 1, 0.0, res, 1);
    }
  } else {
    *rank = ip;
    e = qel_regression_full_rank(ip, q, tdq, b, cov, work);
    for (std::ptrdiff_t i = 0; i < nn; ++i) {
      const double sw = root_weight(wt, i);
      design_row(constant, m, sx, x + i * static_cast<std::ptrdiff_t>(tdx), sw, res);
      f06pjc(UpperTriangle, Transpose, NotUnitTriangular, ip, q + 1, tdq, res, 1);
      h[i] = qel_sum_squares(np, res, 1);
    }
    dof = static_cast<double>(effective - np);
    *df = dof;
    // No positive residual degrees of freedom: with exactly none the fit
    // passes through every observation; with fewer observations of
    // positive weight than parameters the estimates are not determined.
    if (effective <= np) {
      qel_unscale_covariance(ip, cov, e);
      *rss = 0.0;
      for (std::ptrdiff_t i = 0; i < nn; ++i) res[i] = 0.0;
      return effective == np ? FitEnd::kZeroDof : FitEnd::kUndetermined;
    }
    for (std::ptrdiff_t i = 0; i < np; ++i) res[i] = 0.0;
  }
  // The residuals: Q times (the part of c_1 the solution leaves, c_2).
  // After a failed decomposition that part is taken as zero, as for a
  // full-rank fit.
  if (failed) {
    *df = dof;
    for (std::ptrdiff_t i = 0; i < np; ++i) res[i] = 0.0;
  }
  for (std::ptrdiff_t i = np; i < nn; ++i) res[i] = q[i * tq];
  f01qdc(NoTranspose, Qel_ElementsSeparate, n, ip, q + 1, tdq, p, 1, res, 1, &local);
  // An observation of weight 0 has a zero row in the design and residual
  // sqrt(0) (y - x b) = 0; Q leaves rounding errors there.
  if (wt != nullptr)
    for (std::ptrdiff_t i = 0; i < nn; ++i)
      if (wt[i] == 0.0) res[i] = 0.0;
  // The sum of squares of the residuals scaled by 2^-e, exactly: s2 2^(-2e)
  // multiplies the scaled covariance, and rss is that sum times 2^(2e).
  double scaled_rss = 0.0;
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    const double r = std::ldexp(res[i], -e);
    scaled_rss += r * r;
  }
  *rss = std::ldexp(scaled_rss, 2 * e);
  if (failed) {
    // No estimates, covariance or standard errors come from a failed
    // decomposition.
    qel_regression_unfitted(ip, b, cov);
    for (std::ptrdiff_t k = 0; k < np; ++k) se[k] = std::nan("");
    return FitEnd::kSvdFailed;
  }
  const double s2 = scaled_rss / dof;
  for (std::ptrdiff_t k = 0; k < np * (np + 1) / 2; ++k) cov[k] *= s2;
  for (std::ptrdiff_t k = 0; k < np; ++k) se[k] = std::sqrt(cov[k * (k + 1) / 2 + k]);
  return FitEnd::kFitted;
}

// The report of each ending.  A fit left undefined by its data is a
// success whose results are NaN.
void report_fit(FitEnd end, QelErrorRecord *fail) {
  switch (end) {
    case FitEnd::kFitted:
    case FitEnd::kUndefined: return qel_report_success(kName, fail);
    case FitEnd::kNoWorkspace: return qel_report<QE_ALLOC_FAIL>(fail, kName);
    case FitEnd::kSvdFailed: return qel_report<QE_SVD_NOT_CONV>(fail, kName);
    case FitEnd::kZeroDof: return qel_report<QE_ZERO_DOF_RESID>(fail, kName);
    case FitEnd::kUndetermined: return qel_report<QE_BAD_SX_OR_IP>(fail, kName);
  }
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g02dac(Qel_MeanTerm mean, int n, const double x[], int tdx, int m, const int sx[], int ip,
                       const double y[], const double wt[], double *rss, double *df, double b[], double se[],
                       double cov[], double res[], double h[], double q[], int tdq, int *svd, int *rank,
                       double p[], double tol, double work[], QelErrorRecord *fail) {
  if (svd != nullptr) *svd = 0;
  qel_clear_record(fail);
  const Fit fit{mean, n, x, tdx, m, sx, ip, y, wt, rss, df, b, se, cov, res, h, q, tdq, svd, rank, p, tol, work};
  if (!arguments_valid(fit, fail)) return;
  report_fit(fit_model(fit), fail);
}
