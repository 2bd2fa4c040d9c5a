// Procrustes rotation: the orthogonal matrix that takes one configuration
// of points as close as possible (in least squares) to another, after
// optional centring and normalisation, with an optional least-squares
// scale; the fitted configuration and each point's residual distance.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f02.h"
#include "linalg/services.h"
#include "multivar/g03/internal.h"
#include "multivar/g03/internal_rotation.h"

namespace qel {

namespace {
constexpr const char *kName = "g03bcc";

double frobenius(int n, int m, const double *a, int tda) {
  return f06rac(FrobeniusNorm, n, m, a, tda, nullptr);
}

void scale_by(int n, int m, double *a, int tda, double f) {
  for (std::ptrdiff_t i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) a[i * tda + j] *= f;
}

// The power of two nearest below a norm (1 for a norm of 0, infinity or
// NaN): dividing by it is exact and brings the norm into [1, 2).
double unit_scale(double norm) {
  return norm > 0.0 && std::isfinite(norm) ? std::ldexp(1.0, std::ilogb(norm)) : 1.0;
}

// Divides by the norm itself: the reciprocal of a norm below about
// 1/DBL_MAX would overflow.
void divide_by(int n, int m, double *a, int tda, double f) {
  for (std::ptrdiff_t i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) a[i * tda + j] /= f;
}
}  // namespace

OrthogonalFactor qel_orthogonal_factor(int m, double *c, int tdc, double *pt, int tdpt, double *sv, double *e,
                                       double *r, int tdr) {
  // A NaN or an infinity in c (from such data) leaves the factor
  // undefined: it is NaN, not whatever the decomposition makes of it.
  for (std::ptrdiff_t i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      if (!std::isfinite(c[i * tdc + j])) {
        qel_mv_fill_nan(1, m, sv, m);
        qel_mv_fill_nan(m, m, r, tdr);
        return OrthogonalFactor::kFormed;
      }
  QelErrorRecord local{};
  int sweeps = 0, failinfo = 0;
  f02wec(m, m, c, tdc, 0, nullptr, 1, 1, nullptr, 1, sv, 1, pt, tdpt, &sweeps, e, &failinfo, &local);
  if (local.code == QE_ALLOC_FAIL) return OrthogonalFactor::kNoWorkspace;
  if (local.code != 0) return OrthogonalFactor::kDecompositionFailed;
  f06yac(NoTranspose, NoTranspose, m, m, m, 1.0, c, tdc, pt, tdpt, 0.0, r, tdr);
  return OrthogonalFactor::kFormed;
}

void qel_procrustes_worker(const char *stand, const char *scale, int n, int m, double *x, int tdx, double *y, int tdy,
                           double *yhat, double *r, int tdr, double *alpha, double *rss, double *res, double *wk,
                           PlainOutcome<kProcrustesFailures> &out) {
  const char s = *stand, p = *scale;
  const bool centre = s == 'Z' || s == 'C' || s == 'S' || s == 'M';
  const bool normalise = s == 'U' || s == 'S' || s == 'M';
  const bool translate_back = s == 'C' || s == 'M';
  const bool lsq = p == 'S';
  if (n < 1 || m < 1 || n < m || tdx < m || tdy < m || tdr < m || (!centre && !normalise && s != 'N') ||
      (!lsq && p != 'U'))
    return out.fail_number<1>();
  auto at = [](std::ptrdiff_t i, int td, int j) { return i * td + j; };
  double *ymean = wk, *pt = wk + m, *sv = pt + static_cast<std::ptrdiff_t>(m) * m, *e = sv + m;

  if (centre)
    for (int j = 0; j < m; ++j) {
      // Compensated sums, so that a large common offset of a column does
      // not reach the centred values.
      const double mx = qel_compensated_sum(n, [&](std::int64_t i) { return x[at(i, tdx, j)]; }) / n;
      const double my = qel_compensated_sum(n, [&](std::int64_t i) { return y[at(i, tdy, j)]; }) / n;
      ymean[j] = my;
      for (std::ptrdiff_t i = 0; i < n; ++i) {
        x[at(i, tdx, j)] -= mx;
        y[at(i, tdy, j)] -= my;
      }
    }
  if (normalise) {
    const double nx = frobenius(n, m, x, tdx), ny = frobenius(n, m, y, tdy);
    if (nx <= 0.0 || ny <= 0.0) return out.fail_number<2>();
    if (s == 'M') {
      // x is taken to the size of y.  When the ratio of the sizes
      // overflows or underflows, x is divided by its norm first and then
      // multiplied by that of y.
      const double ratio = ny / nx;
      if (std::isfinite(ratio) && ratio >= DBL_MIN) {
        scale_by(n, m, x, tdx, ratio);
      } else {
        divide_by(n, m, x, tdx, nx);
        scale_by(n, m, x, tdx, ny);
      }
    } else {
      divide_by(n, m, x, tdx, nx);
      divide_by(n, m, y, tdy, ny);
    }
  }

  // C = x^T y in the leading m by m block of yhat; r = U V^T from its SVD.
  // C is formed from copies of x and y divided by the powers of two gx and
  // gy that bring them to unit size, so that the products of very small
  // (or very large) coordinates do not underflow (or overflow): its
  // singular vectors are those of x^T y, its singular values those of
  // x^T y divided by gx gy.
  const double gx = unit_scale(frobenius(n, m, x, tdx)), gy = unit_scale(frobenius(n, m, y, tdy));
  Workspace<double> xs(static_cast<std::int64_t>(n) * m), ys(static_cast<std::int64_t>(n) * m);
  if (!xs || !ys) return out.fail_number<5>();
  for (std::ptrdiff_t i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      xs[i * m + j] = x[at(i, tdx, j)] / gx;
      ys[i * m + j] = y[at(i, tdy, j)] / gy;
    }
  f06yac(Transpose, NoTranspose, m, m, n, 1.0, xs.get(), m, ys.get(), m, 0.0, yhat, tdy);
  switch (qel_orthogonal_factor(m, yhat, tdy, pt, m, sv, e, r, tdr)) {
    case OrthogonalFactor::kFormed: break;
    case OrthogonalFactor::kDecompositionFailed: return out.fail_number<4>();
    case OrthogonalFactor::kNoWorkspace: return out.fail_number<5>();
  }
  f06yac(NoTranspose, NoTranspose, n, m, m, 1.0, x, tdx, r, tdr, 0.0, yhat, tdy);

  if (lsq) {
    const double f = frobenius(n, m, yhat, tdy);
    if (f <= 0.0) return out.fail_number<3>();
    double trace = 0.0;
    for (int j = 0; j < m; ++j) trace += sv[j];
    // The sum of the singular values of x^T y over f^2, with the scales
    // of C taken out one factor at a time.
    *alpha = trace * (gx / f) * (gy / f);
    if (std::isinf(*alpha) || *alpha < DBL_MIN) {
      // alpha is about |y| / |x|: it overflows (or underflows) when the
      // two configurations lie that far apart in size, while the fitted
      // values alpha x r are about the size of y.  They are formed from
      // the copy of x at unit size instead: with z = (x / gx) r and fz
      // its norm, alpha = trace / fz^2 gy / gx and alpha x r =
      // (trace / fz^2) z gy, scaled by the power of two gy last.
      const int ey = std::ilogb(gy), ex = std::ilogb(gx);
      f06yac(NoTranspose, NoTranspose, n, m, m, 1.0, xs.get(), m, r, tdr, 0.0, yhat, tdy);
      const double fz = frobenius(n, m, yhat, tdy);
      const double a = trace / fz / fz;
      *alpha = std::ldexp(a, ey - ex);
      for (std::ptrdiff_t i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) yhat[at(i, tdy, j)] = std::ldexp(yhat[at(i, tdy, j)] * a, ey);
    } else {
      scale_by(n, m, yhat, tdy, *alpha);
    }
  }
  if (translate_back)
    for (std::ptrdiff_t i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) {
        y[at(i, tdy, j)] += ymean[j];
        yhat[at(i, tdy, j)] += ymean[j];
      }
  double total = 0.0;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    double t = 0.0, big = 0.0;
    for (int j = 0; j < m; ++j) {
      const double d = y[at(i, tdy, j)] - yhat[at(i, tdy, j)];
      t += d * d;
      big = std::max(big, std::fabs(d));
    }
    if (big > 0.0 && std::isfinite(big) && (std::isinf(t) || t < DBL_MIN)) {
      // The squares overflow or underflow: the distance from the
      // differences scaled by the largest of them.
      double u = 0.0;
      for (int j = 0; j < m; ++j) {
        const double d = (y[at(i, tdy, j)] - yhat[at(i, tdy, j)]) / big;
        u += d * d;
      }
      res[i] = big * std::sqrt(u);
    } else {
      res[i] = std::sqrt(t);
    }
    total += t;
  }
  *rss = total;
}

}  // namespace qel

using namespace qel;

extern "C" void g03bcc(Qel_TransNorm stand, Qel_RotationScale pscale, int n, int m, double x[], int tdx, double y[],
                       int tdy, double yhat[], double r[], int tdr, double *alpha, double *rss, double res[],
                       QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1") || !qel_int_at_least(fail, kName, "m", m, 1, "1") ||
      !qel_int_at_most_arg(fail, kName, "m", m, "n", n) || !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdy", tdy, "m", m) || !qel_int_at_least_arg(fail, kName, "tdr", tdr, "m", m))
    return;
  static constexpr char kStandLetters[] = "NZCUSM";
  if (stand < Qel_NoTransNorm || stand > Qel_OrigNormCentroid) return qel_report<QE_BAD_PARAM>(fail, kName, "stand");
  if (!qel_enum_in(fail, kName, "pscale", pscale, {Qel_LsqScale, Qel_NotLsqScale})) return;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x"},
                         {y, "y"},
                         {yhat, "yhat"},
                         {r, "r"},
                         {alpha, "alpha", pscale == Qel_LsqScale},
                         {rss, "rss"},
                         {res, "res"}}))
    return;

  Workspace<double> wk(std::max<std::int64_t>(1, static_cast<std::int64_t>(m) * (m + 7)));
  if (!wk) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  const char sl = kStandLetters[stand - Qel_NoTransNorm], pl = pscale == Qel_LsqScale ? 'S' : 'U';
  PlainOutcome<kProcrustesFailures> out;
  qel_procrustes_worker(&sl, &pl, n, m, x, tdx, y, tdy, yhat, r, tdr, alpha, rss, res, wk.get(), out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
