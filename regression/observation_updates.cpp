// g02dcc: adding an observation to, or removing one from, the QR
// factorisation of a regression by plane rotations; g02ddc: estimates,
// standard errors and covariance from such a factorisation.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/services.h"
#include "regression/internal_fit.h"
#include "regression/qel_g02.h"

namespace qel {

// Folds the row alpha*x into the upper triangle r, one column at a time. Rotations 0..i-1 are
// applied to the new element, then rotation i is generated against r(i,i). c and s keep all n
// rotations so the caller can apply them to the response. x receives what qel_rot_gen leaves in d.
void qel_tri_row_add(int n, double alpha, double *x, int incx, double *r, int tdr, double *c, double *s) {
  // Nothing is written here, including c and s.
  if (n <= 0 || alpha == 0.0 || std::isnan(alpha)) return;
  const std::ptrdiff_t inc = incx;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    double d = alpha * x[i * inc];
    for (std::ptrdiff_t k = 0; k < i; ++k) {
      double &rk = qel_at(r, tdr, k, i);
      const double old = rk;
      rk = c[k] * old + s[k] * d;
      d = c[k] * d - s[k] * old;
    }
    qel_rot_gen(&qel_at(r, tdr, i, i), &d, &c[i], &s[i]);
    x[i * inc] = d;
  }
}

// Removes the row alpha*x from r. On success, result is rho = sqrt(1 - ||R^-T alpha x||^2). A norm
// of 1 or more, or NaN, gives a negative result and leaves r unchanged. n <= 0 gives 1.
void qel_tri_row_delete(int n, double alpha, const double *x, int incx, double *r, int tdr, double *c,
                        double *s, double *result) {
  if (n <= 0) {
    *result = 1.0;
    return;
  }
  // a := R^-T (alpha x), held in s.
  f06fdc(n, alpha, x, incx, s, 1);
  // Solves R^T a = alpha x in place. Each diagonal element of r is a divisor, and g02dcc rejects
  // zeros before calling.
  f06pjc(UpperTriangle, Transpose, NotUnitTriangular, n, r, tdr, s, 1);
  const int one = 1;
  const double v = dnrm2_(&n, s, &one);
  // A norm of 1 or more would leave R^T R - x x^T without a positive definite factor. For example,
  // v = 1.2 gives result -1.2.
  if (!(v < 1.0)) {
    // A NaN norm refuses the removal as well: r stays as it was.
    *result = std::isnan(v) ? -1.0 : -v;
    return;
  }
  // sqrt(1 - v^2) without the cancellation near v = 1.
  double rho = std::sqrt((1.0 - v) * (1.0 + v));
  *result = rho;
  // Rotations are generated from the last row up, each folding a[k] into rho. They overwrite a in
  // s, with cosines in c.
  for (int k = n - 1; k >= 0; --k) {
    double a = s[k];
    double ck = 1.0;
    double sk = 0.0;
    qel_rot_gen(&rho, &a, &ck, &sk);
    c[k] = ck;
    s[k] = sk;
  }
  // Applies rotations i..0 to column i, from the diagonal upward. t carries the entry of the row
  // being split off, starting at 0; its final value is not kept.
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    double t = 0.0;
    for (std::ptrdiff_t k = i; k >= 0; --k) {
      double &rk = qel_at(r, tdr, k, i);
      const double d = rk;
      rk = c[k] * d - s[k] * t;
      t = s[k] * d + c[k] * t;
    }
  }
}

}  // namespace qel

using namespace qel;

extern "C" void g02dcc(Qel_UpdateObserv update, Qel_MeanTerm mean, int m, const int sx[], double q[], int tdq,
                       int ip, const double x[], int nr, int tdx, int ix, double y, const double *wt, double *rss,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g02dcc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{sx, "sx"}, {q, "q"}, {x, "x"}, {rss, "rss"}}) ||
      !qel_int_at_least(fail, kName, "m", m, 1, "1") || !qel_int_at_least(fail, kName, "ip", ip, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "tdq", tdq, "ip+1", static_cast<std::int64_t>(ip) + 1) ||
      !qel_int_at_least(fail, kName, "nr", nr, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) || !qel_int_at_least(fail, kName, "ix", ix, 1, "1") ||
      !qel_int_at_most_arg(fail, kName, "ix", ix, "nr", nr) ||
      !qel_real_at_least(fail, kName, "rss", *rss, 0.0, "0.0e0") ||
      !qel_enum_in(fail, kName, "mean", mean, {Qel_MeanInclude, Qel_MeanZero}) ||
      !qel_enum_in(fail, kName, "update", update, {Qel_ObservAdd, Qel_ObservDel}))
    return;
  const std::ptrdiff_t np = ip;
  // Three blocks of ip doubles: rotation cosines c, sines s and the weighted row z.
  Workspace<double> work(3 * static_cast<std::int64_t>(ip));
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  const bool constant = mean == Qel_MeanInclude;
  std::int64_t selected = 0;
  for (int j = 0; j < m; ++j)
    if (sx[j] > 0) ++selected;
  // For example, m = 3, sx = {1, 0, 2} with Qel_MeanInclude selects 2 columns, so ip must be 3.
  if (selected + (constant ? 1 : 0) != ip) {
    if (constant) {
      qel_report<QE_IP_INCOMP_WITH_SX>(fail, kName, "Qel_MeanInclude", "ip-1", selected, "ip-1", ip - 1);
    } else {
      qel_report<QE_IP_INCOMP_WITH_SX>(fail, kName, "Qel_MeanZero", "ip", selected, "ip", ip);
    }
    return;
  }
  // Row and response are scaled by sqrt(w), so the squared residual carries weight w. A zero
  // weight returns success with q and rss untouched; a negative weight fails.
  double sw = 1.0;
  if (wt != nullptr) {
    if (!qel_real_at_least(fail, kName, "wt", *wt, 0.0, "0.0")) return;
    if (*wt == 0.0) {
      qel_report_success(kName, fail);
      return;
    }
    sw = std::sqrt(*wt);
  }
  double *c = work.get();
  double *s = c + np;
  double *z = s + np;
  // ix counts from 1; rows of x are tdx apart.
  const double *xi = x + (static_cast<std::ptrdiff_t>(ix) - 1) * tdx;
  {
    std::ptrdiff_t k = 0;
    if (constant) z[k++] = sw;
    for (int j = 0; j < m; ++j)
      if (sx[j] > 0) z[k++] = sw * xi[j];
  }
  const double yw = y * sw;
  // qel_at(r, tdq, k, j) addresses column j+1 of q, the triangle R; column 0 holds Q^T y.
  double *r = q + 1;
  if (update == Qel_ObservAdd) {
    // The rotations left in c and s are applied to column 0 and yw in the same order. The leftover
    // a is the new observation's residual component, which adds a^2 to rss.
    qel_tri_row_add(ip, 1.0, z, 1, r, tdq, c, s);
    double a = yw;
    for (std::ptrdiff_t k = 0; k < np; ++k) {
      double &qk = qel_at(q, tdq, k, 0);
      const double old = qk;
      qk = c[k] * old + s[k] * a;
      a = c[k] * a - s[k] * old;
    }
    *rss += a * a;
  } else {
    for (std::ptrdiff_t k = 0; k < np; ++k) {
      // A zero (or NaN) diagonal element: R cannot give up a row.
      const double d = qel_at(r, tdq, k, k);
      if (d == 0.0 || std::isnan(d)) {
        qel_report<QE_MAT_NOT_UPD>(fail, kName);
        return;
      }
    }
    double result = 0.0;
    qel_tri_row_delete(ip, 1.0, z, 1, r, tdq, c, s, &result);
    if (!(result >= 0.0)) {
      qel_report<QE_MAT_NOT_UPD>(fail, kName);
      return;
    }
    double a = yw;
    // Inverts each addition rotation to recover Q^T y without the observation. a ends as the
    // removed residual component.
    for (std::ptrdiff_t k = 0; k < np; ++k) {
      double &qk = qel_at(q, tdq, k, 0);
      const double bk = (qk - s[k] * a) / c[k];
      qk = bk;
      a = c[k] * a - s[k] * bk;
    }
    a *= a;
    // By here R and column 0 of q are already updated. Only rss is reset to 0.
    if (a > *rss) {
      *rss = 0.0;
      qel_report<QE_RSS_NOT_UPD>(fail, kName);
      return;
    }
    *rss -= a;
  }
  qel_report_success(kName, fail);
}

extern "C" void g02ddc(int n, int ip, double q[], int tdq, double *rss, double *df, double b[], double se[],
                       double cov[], int *svd, int *rank, double p[], double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g02ddc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{q, "q"},
                         {rss, "rss"},
                         {df, "df"},
                         {b, "b"},
                         {se, "se"},
                         {cov, "cov"},
                         {svd, "svd"},
                         {rank, "rank"},
                         {p, "p"}}) ||
      !qel_int_at_least(fail, kName, "n", n, 1, "1") || !qel_int_at_least(fail, kName, "ip", ip, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "n", n, "ip", ip) ||
      !qel_int_at_least_arg(fail, kName, "tdq", tdq, "ip+1", static_cast<std::int64_t>(ip) + 1) ||
      !qel_real_at_least(fail, kName, "tol", tol, 0.0, "0.0e0"))
    return;
  const std::int64_t np = ip;
  // Q_s, then the decomposition's workspace (ip) and the reciprocal
  // singular values (at most ip), which are not needed together; or the
  // temporary triangle.
  Workspace<double> work(np * np + std::max<std::int64_t>(5 * (np - 1), np));
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  int status = 0;
  const double condition = qel_tri_condition(ip, q + 1, tdq, work.get(), &status);
  if (status == kTriStatusNoWorkspace) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // The sum of squares of rows ip..n-1 of column 0, read only when the
  // caller gives no rss.
  auto residual_ss = [&] { return qel_sum_squares(n - np, q + np * tdq, tdq); };
  bool failed = false;
  // cov holds 2^(2e) times the unscaled covariance.
  int e = 0;
  // tol = 0 never selects the decomposition. For example, condition 1e9 with tol 1e-8 gives 10 >
  // 1.
  if (condition * tol > 1.0) {
    *svd = 1;
    // The rank that a failed decomposition leaves for the scaling below.
    *rank = ip;
    double *tail = work.get() + np * np;
    int r = ip;
    if (!qel_regression_svd(ip, q, tdq, p, tol, work.get(), tail, tail, se, b, cov, &r, &e)) {
      qel_report<QE_SVD_NOT_CONV>(fail, kName);
      failed = true;
      qel_regression_unfitted(ip, b, cov);
      if (!(*rss > 0.0)) *rss = residual_ss();
    } else {
      *rank = r;
      // Entries r..ip-1 of se, as qel_regression_svd leaves them, add their squares to rss.
      if (!(*rss > 0.0)) *rss = residual_ss() + qel_sum_squares(np - r, se + r, 1);
    }
  } else {
    *svd = 0;
    *rank = ip;
    e = qel_regression_full_rank(ip, q, tdq, b, cov, work.get());
    if (!(*rss > 0.0)) *rss = residual_ss();
  }
  // For example, n = 10 and rank 3 give 7.
  const std::int64_t dof = n - static_cast<std::int64_t>(*rank);
  *df = static_cast<double>(dof);
  if (dof > 0) {
    // Dividing rss by 2^(2e) cancels cov's scaling, giving rss/dof times the unscaled covariance.
    // The diagonal of the packed triangle lies at index k(k+1)/2 + k; for example, k = 2 gives 5.
    const double s2 = std::ldexp(*rss, -2 * e) / static_cast<double>(dof);
    for (std::int64_t k = 0; k < np * (np + 1) / 2; ++k) cov[k] *= s2;
    for (std::int64_t k = 0; k < np; ++k) se[k] = std::sqrt(cov[k * (k + 1) / 2 + k]);
  } else if (failed) {
    for (std::int64_t k = 0; k < np; ++k) se[k] = std::nan("");
  } else {
    // Here cov is only unscaled, se is not written, and the error is reported.
    qel_unscale_covariance(ip, cov, e);
    qel_report<QE_DOF_LE_ZERO>(fail, kName);
    return;
  }
  // After a failed decomposition, the error already in fail stays.
  if (!failed) qel_report_success(kName, fail);
}
