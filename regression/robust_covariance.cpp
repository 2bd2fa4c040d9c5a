// Robust location and covariance: the engine g02hlc_0 with its monitoring
// through the chapter's print messages, and g02hkc, which starts it from
// the column medians and scaled deviations with Huber-type weights whose
// constants follow from the proportion of gross errors.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "nonparam/g07/qel_g07.h"
#include "regression/internal_robcov.h"
#include "regression/qel_g02.h"
#include "regression/robust_covariance.h"
#include "specfun/qel_specfun.h"
#include "support/zeros/qel_zeros.h"

namespace qel {

namespace {

// The monitoring of the engine after each pass: the pass, the largest
// change, theta and the packed matrix A, five elements to a line.
void monitor_pass(QelPrintRecord *rec, int m, int nit, double delta, const double *theta, const double *a) {
  qel_print<PrintG02::QM_G02_BLANK>(rec);
  qel_print<PrintG02::QM_G02_IT_DELTA>(rec, nit, delta);
  qel_print<PrintG02::QM_G02_BLANK>(rec);
  qel_print<PrintG02::QM_G02_THETA_BANNER>(rec);
  qel_print<PrintG02::QM_G02_BLANK>(rec);
  for (int j = 0; j < m; ++j) {
    qel_print<PrintG02::QM_G02_J_THETA>(rec, j + 1, theta[j]);
    qel_print<PrintG02::QM_G02_BLANK>(rec);
  }
  qel_print<PrintG02::QM_G02_MAT_BANNER>(rec, "A");
  qel_print<PrintG02::QM_G02_BLANK>(rec);
  // Column k of the packed A has k+1 elements, and a line break follows every fifth one and the
  // column's last one; for m = 7, the last column breaks after its fifth and seventh elements.
  for (int k = 0; k < m; ++k)
    for (int j = 0; j <= k; ++j) {
      qel_print<PrintG02::QM_G02_RVAL>(rec, a[robcov::packed(j, k)]);
      if ((j + 1) % 5 == 0 || j == k) qel_print<PrintG02::QM_G02_BLANK>(rec);
    }
}

}  // namespace

void g02hlc_0(QelRobcovWeights ucv, void *comm, int v_choice, int n, int m, const double x[], int tdx, double cov[],
              double a[], double wt[], double theta[], double bl, double bd, int maxit, int print_iter, double tol,
              int *nit, double wk[], QelPrintRecord *print_record, QelErrorRecord *fail) {
  constexpr const char *kName = "g02hlc_0";
  // errnum marks the stage of the checks: a failed size check leaves 1; a zero or NaN diagonal, or
  // a failed tol, maxit, bl or bd check, leaves 2; a constant column gives 3.
  fail->errnum = 1;
  if (!qel_int_at_least(fail, kName, "m", m, 1, "1") || !qel_int_at_least(fail, kName, "n", n, 2, "2") ||
      !qel_check<QE_2_INT_ARG_LT>(n >= m, fail, kName, "n", n, "m", m, "n", "m") ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m))
    return;
  fail->errnum = 2;
  if (const int k = robcov::zero_diagonal(m, a); k != 0) {
    char element[32];
    std::snprintf(element, sizeof element, "element %d of a", k);
    qel_report<QE_DIAG_ELEM_ZERO>(fail, kName, static_cast<const char *>(element));
    return;
  }
  if (!qel_real_above(fail, kName, "tol", tol, 0.0, "0.0e0") ||
      !qel_int_above(fail, kName, "maxit", maxit, 0, "0") || !qel_real_above(fail, kName, "bl", bl, 0.0, "0.0e0") ||
      !qel_real_above(fail, kName, "bd", bd, 0.0, "0.0e0"))
    return;
  // Rows of x are tdx apart and its columns are adjacent.
  const robcov::Data data{n, m, x, tdx, 1};
  if (const int j = robcov::constant_column(data); j != 0) {
    fail->errnum = 3;
    qel_report<QE_CONST_COL>(fail, kName, j, "x");
    return;
  }
  if (print_iter > 0) {
    qel_print<PrintG02::QM_G02_MON_BANNER>(print_record);
    qel_print<PrintG02::QM_G02_BLANK>(print_record);
  }
  // The u-sums are used only when v_choice is 1; this engine always takes the update with
  // derivatives.
  const robcov::Settings settings{v_choice == 1, true, bl, bd, tol, maxit, print_iter};
  // The monitor prints theta and a after the pass has updated them in place.
  const robcov::Outcome out = robcov::iterate(
      data, settings, [&](double t, double *u, double *ud, double *w, double *wd) { ucv(t, comm, u, ud, w, wd); },
      [&](int pass, double delta) { monitor_pass(print_record, m, pass, delta, theta, a); }, cov, a, wt, theta, nit,
      wk);
  // The iteration limit gives errnum 5 with cov already formed from the last A, and g02hkc treats
  // that estimate as usable.
  switch (out.end) {
    case robcov::End::kConverged:
      fail->errnum = 0;
      qel_report_success(kName, fail);
      return;
    case robcov::End::kNegativeU:
      fail->errnum = 4;
      qel_report<QE_UCV>(fail, kName, "U", out.t, out.value);
      return;
    case robcov::End::kNegativeW:
      fail->errnum = 4;
      qel_report<QE_UCV>(fail, kName, "W", out.t, out.value);
      return;
    case robcov::End::kZeroFirst:
      fail->errnum = 6;
      qel_report<QE_SUM_ZERO>(fail, kName, "d1");
      return;
    case robcov::End::kZeroSecond:
      fail->errnum = 6;
      qel_report<QE_SUM_ZERO>(fail, kName, "d2");
      return;
    case robcov::End::kZeroLocation:
      fail->errnum = 6;
      qel_report<QE_SUM_ZERO>(fail, kName, "d3");
      return;
    case robcov::End::kTooMany:
      fail->errnum = 5;
      qel_report<QE_TOO_MANY>(fail, kName, maxit);
      return;
  }
}

// comm holds au, bu and cw, in that order. u is bu/t² when t² exceeds bu, au/t² when t² is below
// au, and 1 in between, with ud = -2u/t. For bu = 4 and t = 4, u = 0.25 and ud = -0.125. A zero or
// NaN t keeps u = 1. w is cw/t beyond cw, with derivative -w/t.
void qel_robcov_huber_weights(double t, void *comm, double *u, double *ud, double *w, double *wd) {
  const double *c = static_cast<const double *>(comm);
  const double au = c[0], bu = c[1], cw = c[2];
  *u = 1.0;
  *ud = 0.0;
  if (t != 0.0 && !std::isnan(t)) {
    const double t2 = t * t;
    if (t2 > bu) {
      *u = bu / t2;
      *ud = -2.0 * *u / t;
    } else if (t2 < au) {
      *u = au / t2;
      *ud = -2.0 * *u / t;
    }
  }
  if (t > cw) {
    *w = cw / t;
    *wd = -*w / t;
  } else {
    *w = 1.0;
    *wd = 0.0;
  }
}

double qel_robcov_cw(double eps) {
  // An eps below 3.5e-6, or a NaN eps, takes the fixed value 4.
  if (!(eps >= 3.5e-6)) return 4.0;
  const double k = ((eps - 2.0) / (1.0 - eps)) * 0.5;
  const double big = -math::log(x02akc());
  const double root_2pi = std::sqrt(2.0 * M_PI);
  double r = 1.0, next = r;
  // Each fixed-point step sets r := -phi(r)/(s15abc(r) + k), where phi is the standard normal
  // density. phi is taken as zero once r²/2 reaches -log(x02akc()). The loop stops when the change
  // relative to next + 1 falls below 0.0005 and returns the previous r; after 25 steps it returns
  // the last iterate.
  for (int step = 0; step < 25; ++step) {
    const double g = r * r / 2.0;
    const double phi = g >= big ? 0.0 : math::exp(-g) / root_2pi;
    next = -phi / (s15abc(r) + k);
    if (std::fabs(next - r) / (next + 1.0) < 0.0005) return r;
    r = next;
  }
  return next;
}

// With a = max(m - z, 0) and b = m + z, both logarithms of z - a and b - m reduce to log z. h
// vanishes when a is 0, and j is dropped once d reaches 1 - tol.
double qel_robcov_au_bu_equation(double z, int m, double tol) {
  QelErrorRecord local{};
  const double a = std::fmax(m - z, 0.0);
  const double b = m + z;
  const double dm = m;
  const double d = g01ecc(Qel_LowerTail, b, dm, &local) - g01ecc(Qel_LowerTail, a, dm, &local);
  const double k = (1.0 - dm / 2.0) * M_LN2 - s14abc(dm / 2.0, &local);
  const double h = std::sqrt(a) > 0.0 ? math::exp(dm * math::log(std::sqrt(a)) - a / 2.0 - math::log(dm - a) + k) : 0.0;
  const double j = d < 1.0 - tol ? math::exp(dm * math::log(std::sqrt(b)) - b / 2.0 - math::log(b - dm) + k) : 0.0;
  return d + j + h;
}

namespace {

// The most steps of a bracketing search and of the zero finder: a NaN or a
// search that never closes fails instead of looping for ever.
constexpr int kMaxSearchSteps = 2000;

// The zero of f between x and y (f(x) and f(y) of opposite signs) by
// c05azc with tolerance xtol and error test ir; false when the finder
// fails, a value is not a number or the steps run out.
template <class F>
bool find_zero(F &&f, double &x, double y, double fx, double fy, double xtol, int ir) {
  // This is a reverse-communication loop: fy goes in through c[0], and each call either ends with
  // ind 0 or asks for f at the new x.
  double c[17] = {};
  c[0] = fy;
  int ind = -1;
  QelErrorRecord local{};
  for (int step = 0; step < kMaxSearchSteps; ++step) {
    c05azc(&x, &y, &fx, xtol, ir, c, &ind, &local);
    if (local.code != 0) return false;
    if (ind == 0) return std::isfinite(x);
    fx = f(x);
    if (std::isnan(fx)) return false;
  }
  return false;
}

}  // namespace

// The first search steps y up by one from 1 until f(y) turns negative, keeping the previous point
// in x. The second search halves x until f(x) is positive, so f changes sign between x and y. au
// and bu are then m - z and m + z at the zero z, with au clipped at 0.
bool qel_robcov_au_bu(double eps, int m, double *au, double *bu) {
  const double target = 1.0 / (1.0 - eps);
  auto f = [&](double z) { return qel_robcov_au_bu_equation(z, m, 5e-5) - target; };
  double x = 1.0, y = 1.0;
  double fy = f(y);
  // A NaN f(y) also ends this loop, and is refused just after it.
  for (int step = 0; fy >= 0.0; ++step) {
    if (step == kMaxSearchSteps) return false;
    x = y;
    y += 1.0;
    fy = f(y);
  }
  if (std::isnan(fy)) return false;
  double fx = f(x);
  for (int step = 0; !(fx > 0.0); ++step) {
    if (std::isnan(fx) || step == kMaxSearchSteps) return false;
    y = x;
    fy = fx;
    x /= 2.0;
    fx = f(x);
  }
  if (!find_zero(f, x, y, fx, fy, m * 5e-5, 1)) return false;
  *au = std::fmax(m - x, 0.0);
  *bu = x + m;
  return true;
}

double qel_robcov_clipped_mean(double s, double m, double a, double b) {
  // A non-positive or NaN s returns a without evaluating the tails.
  if (!(s > 0.0)) return a;
  QelErrorRecord local{};
  // The upper tail directly: 1 - P(chi2 <= b/s) would cancel.
  return s * m * (g01ecc(Qel_LowerTail, b / s, m + 2.0, &local) - g01ecc(Qel_LowerTail, a / s, m + 2.0, &local)) +
         b * g01ecc(Qel_UpperTail, b / s, m, &local) + a * g01ecc(Qel_LowerTail, a / s, m, &local);
}

// g(0) is au - m, because the clipped mean returns a there. s then steps up by one, with y
// trailing, until g(s) is positive, and the factor is the zero between them.
bool qel_robcov_consistency_factor(double au, double bu, int m, double *factor) {
  auto g = [&](double s) { return qel_robcov_clipped_mean(s, m, au, bu) - m; };
  double y = 0.0, s = 1.0;
  double gy = g(y);
  double gs = g(s);
  for (int step = 0; !(gs > 0.0); ++step) {
    if (std::isnan(gs) || step == kMaxSearchSteps) return false;
    y = s;
    gy = gs;
    s += 1.0;
    gs = g(s);
  }
  if (!find_zero(g, s, y, gs, gy, 5e-6, 2)) return false;
  *factor = s;
  return true;
}

}  // namespace qel

using namespace qel;

extern "C" void g02hkc(int n, int m, const double x[], int tdx, double eps, double cov[], double theta[],
                       int max_iter, int print_iter, const char *outfile, double tol, int *nit,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g02hkc";
  qel_clear_record(fail);
  QelPrintRecord print{};
  if (!qel_prepare_print_record(fail, kName, &print, outfile, "G02")) return;
  QelErrorRecord local{};
  // A null array is refused first, as an argument check.
  const bool valid =
      qel_arrays_given(fail, kName, {{x, "x"}, {cov, "cov"}, {theta, "theta"}, {nit, "nit", eps != 0.0}}) &&
      qel_int_at_least(fail, kName, "m", m, 1, "1") && qel_int_at_least(fail, kName, "n", n, 2, "2") &&
      qel_int_at_most_arg(fail, kName, "m", m, "n", n) && qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) &&
      qel_real_at_least(fail, kName, "eps", eps, 0.0, "0.0") && qel_real_below(fail, kName, "eps", eps, 1.0, "1.0") &&
      qel_real_above(fail, kName, "tol", tol, 0.0, "0.0") && qel_int_above(fail, kName, "max_iter", max_iter, 0, "0");
  if (!qel_check_append_file(fail, kName, outfile)) return;
  auto set_errnum = [&](int e) {
    if (fail != nullptr) fail->errnum = e;
  };
  if (!valid) {
    set_errnum(1);
    return;
  }
  // Sizes in 64 bits: the workspace refuses a count above what an int
  // addresses.
  const std::int64_t tri = static_cast<std::int64_t>(m) * (m + 1) / 2;
  // work holds, in order, A (m(m+1)/2 doubles), wt (n doubles) and wk (2m doubles, the size
  // iterate needs).
  Workspace<double> work(n + tri + 2 * static_cast<std::int64_t>(m));
  Workspace<double> column(n);
  if (!work || !column) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // An eps of 0 returns the ordinary mean and the cross-products divided by n, with no iteration.
  if (eps == 0.0) {
    double sw = 0.0;
    g02buc_0(Qel_MeanInclude, n, m, x, tdx, nullptr, &sw, theta, cov, &local);
    for (std::int64_t k = 0; k < tri; ++k) cov[k] *= 1.0 / n;
    set_errnum(0);
    qel_report_success(kName, fail);
    return;
  }
  double *a = work.get();
  double *wt = a + tri;
  double *wk = wt + n;
  // The iteration starts from theta taken from g07dac and a diagonal A holding 1/scale for each
  // column, with off-diagonals zeroed. When mad is zero or NaN, half the difference of wt's last
  // and first entries replaces scale, and a zero there means a constant column. wt is only scratch
  // here, since iterate zeroes it first.
  for (int j = 0; j < m; ++j) {
    for (int k = 0; k < j; ++k) a[robcov::packed(k, j)] = 0.0;
    for (int i = 0; i < n; ++i) column[i] = x[static_cast<std::ptrdiff_t>(i) * tdx + j];
    double mad = 0.0, scale = 0.0;
    g07dac(n, column.get(), wt, &theta[j], &mad, &scale, &local);
    if (!(mad > 0.0)) {
      const double range = wt[n - 1] - wt[0];
      if (!(range != 0.0)) {
        set_errnum(2);
        qel_report<QE_CONST_COL>(fail, kName, j + 1, "x");
        return;
      }
      scale = range / 2.0;
    }
    a[robcov::packed(j, j)] = 1.0 / scale;
  }
  // The three constants are au, bu and cw, in the layout that qel_robcov_huber_weights reads
  // through comm.
  double constants[3] = {};
  double factor = 0.0;
  const bool found = qel_robcov_au_bu(eps, m, &constants[0], &constants[1]);
  constants[2] = qel_robcov_cw(eps);
  int errnum = 0;
  if (found) {
    // A v_choice of 0 makes the engine use n instead of the u-sums. bl and bd clip the
    // off-diagonal and diagonal corrections to at most 0.9 in size.
    g02hlc_0(&qel_robcov_huber_weights, constants, 0, n, m, x, tdx, cov, a, wt, theta, 0.9, 0.9, max_iter,
             print_iter, tol, nit, wk, &print, &local);
    errnum = local.errnum;
  }
  // Reaching the iteration limit (engine errnum 5) still leaves an estimate. Any other engine
  // failure, or failing to find the constants or the factor, is reported as unstable with errnum
  // 4.
  if (!found || (errnum != 0 && errnum != 5) || !qel_robcov_consistency_factor(constants[0], constants[1], m, &factor)) {
    set_errnum(4);
    qel_report<QE_C_ITER_UNSTABLE>(fail, kName);
    return;
  }
  // The factor is applied before the iteration-limit check, so cov is scaled both when errnum ends
  // as 0 and when it ends as 3.
  for (std::int64_t k = 0; k < tri; ++k) cov[k] *= factor;
  if (errnum == 5) {
    set_errnum(3);
    qel_report<QE_TOO_MANY>(fail, kName, max_iter);
    return;
  }
  set_errnum(0);
  qel_report_success(kName, fail);
}
