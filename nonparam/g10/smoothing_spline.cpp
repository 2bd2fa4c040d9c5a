// g10abc and its worker G10ABF: the natural cubic smoothing spline with
// knots at the abscissae for a given smoothing parameter, built by
// Reinsch's method on banded matrices in scaled abscissae.  The band
// routines here also serve the choice of the smoothing parameter.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "foundation/argument_checks.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/worker_frame.h"
#include "nonparam/g10/internal.h"

namespace qel {
namespace spline {

SplineBands::SplineBands(int n, double *work, double *c_band, double *d_in, double *t_in)
    : n(n), m(n + 2), f0(work), f1(work + (n + 2)), f2(work + 2 * (n + 2)), r0(work + 3 * (n + 2)),
      r1(work + 4 * (n + 2)), u(work + 5 * (n + 2)), d(d_in - 1), t(t_in - 2), b0(c_band), b1(c_band + (n - 1)),
      b2(c_band + 2 * (n - 1)) {}

// Scaled spacing hs_i = (x[i+1] - x[i])/e for 1-based i.
static double hs(const double *x, int i, double e) { return (x[i] - x[i - 1]) / e; }

SetupOutcome setup(const SplineBands &s, const double *x, const double *y, const double *wt, bool weighted,
                   double *e, double *wbar) {
  const int n = s.n;
  double sum = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    const double dx = x[i + 1] - x[i];
    if (!(dx > 0.0)) return SetupOutcome::kNotIncreasing;
    sum += dx;
  }
  *e = sum / (n - 1);
  if (weighted) {
    // wbar = sqrt(mean of 1/w), formed from the weights over the largest,
    // so that neither 1/w nor the sum overflows for weights near the
    // underflow threshold or loses digits for huge ones; the d_i do not
    // depend on a common factor of the weights.
    double top = 0.0;
    for (int i = 0; i < n; ++i) {
      if (!(wt[i] > 0.0)) return SetupOutcome::kWeightNotPositive;
      top = std::max(top, wt[i]);
    }
    double inv = 0.0;
    for (int i = 0; i < n; ++i) inv += top / wt[i];
    const double scaled = std::sqrt(inv / n);  // wbar sqrt(top)
    *wbar = scaled / std::sqrt(top);
    for (int i = 1; i <= n; ++i) s.d[i] = 1.0 / (scaled * std::sqrt(wt[i - 1] / top));
  } else {
    *wbar = 1.0;
    for (int i = 1; i <= n; ++i) s.d[i] = 1.0;
  }
  // a_i = 1/hs_i; column j of Q has a_{j-1}, -(a_{j-1} + a_j), a_j in rows
  // j-1, j, j+1.
  auto a = [&](int i) { return 1.0 / hs(x, i, *e); };
  for (int j = 2; j <= n - 1; ++j) {
    const double hm = hs(x, j - 1, *e), hp = hs(x, j, *e);
    s.t[j] = (y[j] - y[j - 1]) / hp - (y[j - 1] - y[j - 2]) / hm;
    s.r0[j] = (hm + hp) * 0.6666666666666666;
    s.r1[j] = j + 1 <= n - 1 ? hp * 0.3333333333333333 : 0.0;
    const double am = a(j - 1), ap = a(j), a0 = -am - ap;
    const double dm = s.d[j - 1] * s.d[j - 1], d0 = s.d[j] * s.d[j], dp = s.d[j + 1] * s.d[j + 1];
    s.b0[j - 1] = dm * am * am + d0 * a0 * a0 + dp * ap * ap;
    s.b1[j - 1] = j + 1 <= n - 1 ? d0 * a0 * ap + dp * ap * (-ap - a(j + 1)) : 0.0;
    s.b2[j - 1] = j + 2 <= n - 1 ? dp * ap * a(j + 1) : 0.0;
  }
  return SetupOutcome::kReady;
}

void weights_of(double rho, double *p, double *q) {
  const double one = 1.0 + rho;
  // An infinite rho takes the limit p = 1 (the least-squares line) in
  // place of inf/inf.
  *p = one == 1.0 ? 0.0 : std::isinf(rho) ? 1.0 : rho / one;
  *q = one == rho ? 0.0 : 1.0 / one;
}

// Factorises pB + qR = L D L', solves for u and overwrites the factors
// with the central band of the inverse.  Returns Tr = trace(B Sigma).
static double factor_solve_invert(const SplineBands &s, double p, double q) {
  const int n = s.n;
  // Column j's subdiagonal factors: f1[j] = L(j+1, j), f2[j] = L(j+2, j).
  double *l1 = s.f1, *l2 = s.f2, *dinv = s.f0;
  for (int j = 0; j < s.m; ++j) l1[j] = l2[j] = dinv[j] = s.u[j] = 0.0;
  auto M0 = [&](int j) { return p * s.b0[j - 1] + q * s.r0[j]; };
  auto M1 = [&](int j) { return p * s.b1[j - 1] + q * s.r1[j]; };
  auto M2 = [&](int j) { return p * s.b2[j - 1]; };
  for (int j = 2; j <= n - 1; ++j) {
    // cc = M(j-2, j); b = M(j-1, j) reduced by the earlier columns.
    const double cc = j >= 4 ? M2(j - 2) : 0.0;
    const double b = j >= 3 ? M1(j - 1) - cc * l1[j - 2] : 0.0;
    const double lj2 = j >= 4 ? cc * dinv[j - 2] : 0.0;
    const double lj1 = j >= 3 ? b * dinv[j - 1] : 0.0;
    dinv[j] = 1.0 / (M0(j) - lj1 * b - lj2 * cc);
    if (j >= 3) l1[j - 1] = lj1;
    if (j >= 4) l2[j - 2] = lj2;
  }
  // Forward and back substitution; u_1 = u_n = 0.
  double *u = s.u;
  for (int j = 2; j <= n - 1; ++j) u[j] = s.t[j] - l1[j - 1] * u[j - 1] - l2[j - 2] * u[j - 2];
  for (int j = n - 1; j >= 2; --j) u[j] = u[j] * dinv[j] - l1[j] * u[j + 1] - l2[j] * u[j + 2];
  u[1] = u[n] = u[n + 1] = 0.0;
  // The central band of the inverse, from the last row up; f0[j] becomes
  // Sigma(j, j), f1[j] Sigma(j, j+1), f2[j] Sigma(j, j+2).
  double *s0 = s.f0, *s1 = s.f1, *s2 = s.f2;
  s0[n] = s1[n] = s2[n] = s0[n + 1] = s1[n + 1] = s2[n + 1] = 0.0;
  s1[n - 1] = s2[n - 1] = 0.0;
  double tr = 0.0;
  for (int j = n - 1; j >= 2; --j) {
    const double a1 = j + 1 <= n - 1 ? l1[j] : 0.0, a2 = j + 2 <= n - 1 ? l2[j] : 0.0;
    const double sjj1 = -a1 * s0[j + 1] - a2 * s1[j + 1];
    const double sjj2 = -a1 * s1[j + 1] - a2 * s0[j + 2];
    const double sjj = dinv[j] - a1 * sjj1 - a2 * sjj2;
    s0[j] = sjj;
    s1[j] = sjj1;
    s2[j] = sjj2;
    tr += s.b0[j - 1] * sjj + 2.0 * (s.b1[j - 1] * sjj1 + s.b2[j - 1] * sjj2);
  }
  s0[1] = s1[1] = s2[1] = s1[0] = s2[0] = s0[0] = 0.0;
  return tr;
}

double solve(const SplineBands &s, const double *x, double e, double rho, double factor, double *r, double *p_out,
             double *q_out, double *trace) {
  double p, q;
  weights_of(rho, &p, &q);
  *p_out = p;
  *q_out = q;
  *trace = factor_solve_invert(s, p, q);
  const int n = s.n;
  double g_prev = 0.0, rss = 0.0;
  for (int i = 1; i <= n - 1; ++i) {
    const double g = (s.u[i + 1] - s.u[i]) / hs(x, i, e);
    r[i - 1] = factor * (g - g_prev) * s.d[i];
    rss += r[i - 1] * r[i - 1];
    g_prev = g;
  }
  r[n - 1] = -factor * g_prev * s.d[n];
  rss += r[n - 1] * r[n - 1];
  return rss;
}

double quadratic_form(const SplineBands &s, const double *x, double e, int i) {
  const int n = s.n;
  const double *S0 = s.f0, *S1 = s.f1, *S2 = s.f2;
  if (i == 1) {
    const double a = 1.0 / hs(x, 1, e);
    return a * a * S0[2];
  }
  if (i == n) {
    const double a = 1.0 / hs(x, n - 1, e);
    return a * a * S0[n - 1];
  }
  const double qm = 1.0 / hs(x, i - 1, e), qp = 1.0 / hs(x, i, e), q0 = -qm - qp;
  // Sigma with zero rows and columns 1 and n (S0/S1/S2 are zero there).
  auto sg = [&](int a, int b) -> double {
    if (a > b) std::swap(a, b);
    if (a < 2 || b > n - 1) return 0.0;
    if (b == a) return S0[a];
    if (b == a + 1) return S1[a];
    return S2[a];
  };
  return qp * (qp * sg(i + 1, i + 1) + q0 * sg(i, i + 1) + qm * sg(i - 1, i + 1)) +
         q0 * (qp * sg(i, i + 1) + q0 * sg(i, i) + qm * sg(i - 1, i)) +
         qm * (qm * sg(i - 1, i - 1) + q0 * sg(i - 1, i) + qp * sg(i - 1, i + 1));
}

void leverages(const SplineBands &s, const double *x, double e, double p, double *h) {
  for (int i = 1; i <= s.n; ++i) {
    const double di = s.d[i];
    h[i - 1] = 1.0 - p * di * di * quadratic_form(s, x, e, i);
  }
}

void coefficients(const SplineBands &s, const double *x, double e, double q, const double *yhat, double *c) {
  const int n = s.n, ldc = n - 1;
  for (int i = 1; i <= n; ++i) s.u[i] = i == 1 || i == n ? 0.0 : q * s.u[i] / (e * e);
  for (int i = 1; i <= n - 1; ++i) {
    const double dx = x[i] - x[i - 1];
    const double c3 = (s.u[i + 1] - s.u[i]) / (3.0 * dx);
    c[2 * ldc + i - 1] = c3;
    c[i - 1] = (yhat[i] - yhat[i - 1]) / dx - dx * (dx * c3 + s.u[i]);
    c[ldc + i - 1] = s.u[i];
  }
}

void fit(const SplineBands &s, const double *x, const double *y, double e, double wbar, double rho, double *yhat,
         double *res, double *rss, double *df, double *h, double *c) {
  const int n = s.n;
  double p, q, tr;
  solve(s, x, e, rho, 1.0, res, &p, &q, &tr);
  // The residual vector carries the factor p.
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    res[i] *= p;
    sum += res[i] * res[i];
    yhat[i] = y[i] - s.d[i + 1] * res[i];
    res[i] /= wbar;
  }
  *rss = sum / wbar / wbar;  // wbar^2 may overflow where the rss does not
  *df = p * tr;
  if (c != nullptr) coefficients(s, x, e, q, yhat, c);
  leverages(s, x, e, p, h);
}

bool data_valid(QelErrorRecord *fail, const char *routine, int n, const double *x, const double *weights) {
  if (weights != nullptr) {
    for (int i = 0; i < n; ++i)
      if (!qel_check<QE_REAL_ARRAY_CONS>(weights[i] > 0.0, fail, routine, "weights", i, weights[i],
                                         "weights[i] > 0, for i = 0,1,..n-1"))
        return false;
  }
  // A NaN is in no order: it fails the test as an unordered pair.
  for (int i = 0; i + 1 < n; ++i)
    if (!qel_check<QE_NOT_STRICTLY_INCREASING>(x[i] < x[i + 1], fail, routine, "x", "x", i, x[i], "x", i + 1,
                                               x[i + 1]))
      return false;
  return true;
}

}  // namespace spline

namespace byval {
namespace {

constexpr ValueWorkerFailure kG10abfFailures[] = {
    {1, " ** On entry, N.lt.3: N = %16ld"},
    {1, " ** On entry, LDC.lt.N-1: LDC = %16ld N = %16ld"},
    {1, " ** On entry, RHO.lt.0.0: RHO = %13.5e"},
    {1, " ** On entry, WEIGHT is not valid: WEIGHT = %1.1s"},
    {1, " ** On entry, MODE is not valid: MODE = %1.1s"},
    {2, " ** On entry, at least one element of WT.lt.0.0"},
    {3, " ** On entry, X is not a strictly ordered array"},
};

}  // namespace

int G10ABF(const char *mode, const char *weight, int n, const double *x, const double *y, const double *wt,
           double rho, double *yhat, double *c, int ldc, double *rss, double *df, double *res, double *h,
           double *comm, int *ifail, int, int) {
  ValueWorkerFrame<kG10abfFailures> frame("G10ABF");
  [&] {
    if (n < 3) return frame.fail_row<0>(n);
    if (ldc < n - 1) return frame.fail_row<1>(ldc, n);
    if (rho < 0.0) return frame.fail_row<2>(rho);
    const char w = qel_upper_letter(weight), md = qel_upper_letter(mode);
    if (w != 'U' && w != 'W') return frame.fail_row<3>(weight);
    if (md != 'F' && md != 'P' && md != 'Q') return frame.fail_row<4>(mode);
    // comm: the factor and inverse band (3 blocks of n + 2), R (2 blocks),
    // u, then the d_i (n) and t (n - 2) from block 7.
    const int m = n + 2;
    const spline::SplineBands s(n, comm, c, comm + 7 * m, comm + 7 * m + n);
    double e, wbar;
    if (md == 'Q') {
      e = c[0];
      wbar = c[ldc];
    } else {
      const spline::SetupOutcome setup = spline::setup(s, x, y, wt, w == 'W', &e, &wbar);
      if (setup == spline::SetupOutcome::kWeightNotPositive) return frame.fail_row<5>();
      if (setup == spline::SetupOutcome::kNotIncreasing) return frame.fail_row<6>();
      c[0] = e;
      c[ldc] = wbar;
    }
    spline::fit(s, x, y, e, wbar, rho, yhat, res, rss, df, h, md == 'F' ? c : nullptr);
  }();
  return *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g10abc(Qel_SmoothFitMode mode, int n, const double x[], const double y[], const double weights[],
                       double rho, double yhat[], double c[], double *rss, double *df, double res[], double h[],
                       double comm[], QelErrorRecord *fail) {
  constexpr const char *kName = "g10abc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", n > 0},
                         {y, "y", n > 0},
                         {yhat, "yhat", n > 0},
                         {c, "c", n > 1},
                         {rss, "rss"},
                         {df, "df"},
                         {res, "res", n > 0},
                         {h, "h", n > 0},
                         {comm, "comm", n > 0}}))
    return;
  if (!qel_int_at_least(fail, kName, "n", n, 3, "3")) return;
  if (!qel_check<QE_REAL_ARG_LT>(rho >= 0.0, fail, kName, "rho", "0.0", "rho", rho)) return;
  const char *letter = mode == Qel_SmoothFitPartial ? "P" : mode == Qel_SmoothFitQuick ? "Q" : "F";
  if (!qel_enum_in(fail, kName, "mode", mode, {Qel_SmoothFitPartial, Qel_SmoothFitQuick, Qel_SmoothFitFull}))
    return;
  if (!spline::data_valid(fail, kName, n, x, weights)) return;
  const double no_weights = 1.0;
  int ifail = 1;
  byval::G10ABF(letter, weights != nullptr ? "W" : "U", n, x, y, weights != nullptr ? weights : &no_weights, rho,
                yhat, c, n - 1, rss, df, res, h, comm, &ifail, 1, 1);
  if (qel_ifail_succeeded<kNoPlainFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
