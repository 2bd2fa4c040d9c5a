// g10acc and its worker G10ACF: the natural cubic smoothing spline with
// its smoothing parameter rho chosen in [0, u], by minimising the ordinary
// or the generalised cross-validation criterion or by matching a required
// sum of the leverages.  Each criterion costs one banded solve; the
// degrees of freedom are matched by the zero finder C05AZF, the
// cross-validation criteria minimised by UnivariateMinStep.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "foundation/argument_checks.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "nonparam/g10/internal.h"
#include "support/services.h"

namespace qel {
namespace spline {

double criterion(int kind, double rho, const SplineBands &s, const double *x, double e, double *r) {
  const int n = s.n;
  double p, q, tr;
  const double rss1 = solve(s, x, e, rho, 1.0, r, &p, &q, &tr);
  if (kind == 1) return n - p * tr;
  if (kind == 0) return static_cast<double>(n) * n * rss1 / (tr * tr);
  // The deleted residuals: 1 - h_i = p d_i^2 (Q Sigma Q')_ii, and the
  // residual y_i - yhat_i = p d_i r_i.
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double di = s.d[i];
    const double deleted = r[i - 1] / (di * di * quadratic_form(s, x, e, i));
    sum += deleted * deleted;
  }
  return sum;
}

std::int64_t choice_workspace_size(int n) { return 7 * static_cast<std::int64_t>(n) + 14; }

}  // namespace spline

// ---------------------------------------------------------------------------
// The minimisation step

UnivariateMinStep::UnivariateMinStep(double u, double tol, double f_at_04u, double f_at_06u) : u_(u), tol_(tol) {
  double worse;
  if (f_at_06u < f_at_04u) {
    x_ = 0.6 * u;
    fb_ = f_at_06u;
    w_ = -0.2 * u;
    fw_ = worse = f_at_04u;
    a_ = -0.2 * u;
    b_ = 0.4 * u + tol * (std::fabs(u) + 1.0);
    k_ = -1.0;  // nothing brackets the minimum on the right yet
    d_ = s_ = 0.2 * u;
  } else {
    x_ = 0.4 * u;
    fb_ = f_at_04u;
    w_ = 0.2 * u;
    fw_ = worse = f_at_06u;
    a_ = -0.4 * u;
    b_ = 0.2 * u;
    k_ = 1.0;
    d_ = s_ = -0.2 * u;
  }
  v_ = 0.0;
  fv_ = fb_;
  e_ = 0.6 * u;
  b0_ = b_;
  xmax_ = 0.4 * u;
  fa_ = f0_ = worse + tol;
  tolx_ = tol * (std::fabs(x_) + 1.0);
}

bool UnivariateMinStep::step(double f) {
  switch (phase_) {
    case Phase::kSearch:
      return search(f);
    case Phase::kCheckValue:
      return check_value(f);
    case Phase::kNearUpperEnd:
      f_ = f;
      return near_upper_end();
  }
  return false;
}

bool UnivariateMinStep::search(double f) {
  if (f <= fb_) {
    // A new best point: the old one becomes a bracket end, and the origin
    // moves to the new one.
    if (s_ < 0.0) {
      b_ = 0.0;
      k_ = 1.0;
    } else {
      a_ = 0.0;
      fa_ = fb_;
      if (w_ == v_ && fb_ == f) k_ = 1.0;
    }
    v_ = w_;
    fv_ = fw_;
    fw_ = fb_;
    fb_ = f;
    x_ += s_;
    a_ -= s_;
    b_ -= s_;
    v_ -= s_;
    w_ = -s_;
    xmax_ -= s_;
    tolx_ = tol_ * std::fabs(x_) + tol_;
  } else {
    if (s_ < 0.0) {
      a_ = s_;
      fa_ = f;
    } else {
      b_ = s_;
      k_ = 1.0;
    }
    if (f <= fw_ || w_ == 0.0) {
      v_ = w_;
      fv_ = fw_;
      w_ = s_;
      fw_ = f;
    } else {
      v_ = s_;
      fv_ = f;
    }
  }

  // Finished when the best point lies within 2 tolx of both bracket ends,
  // or when the bracket lies at or below zero; or on a flat stretch whose
  // value is below the starting values, away from u.
  const double m = (a_ + b_) / 2.0;
  if (std::fabs(m) / 2.0 <= tolx_ - (b_ - a_) / 4.0 || x_ + b_ <= 0.0) return finish_search();
  if (fa_ <= fb_ && fb_ < f0_ && (std::fabs(x_ - u_) > tolx_ || k_ < 0.0)) return finish_search();

  // The parabola through the best three points.
  double p = 0.0, q = 0.0, r = 0.0;
  if (std::fabs(e_) > tolx_) {
    const double r1 = (fv_ - fb_) * w_, q1 = (fw_ - fb_) * v_;
    p = r1 * w_ - q1 * v_;
    q = 2.0 * (q1 - r1);
    if (q > 0.0)
      p = -p;
    else
      q = -q;
    r = e_;
    if (!(d_ == b0_ && k_ <= 0.0)) e_ = d_;
  }
  b0_ = b_;

  // The fallback step: the midpoint when the best point is the left end,
  // an expansion to the right while nothing closes the bracket there, and
  // otherwise a section of the bracket weighted by its two lengths.
  double lower = a_;
  const bool at_left_end = a_ == 0.0;
  if (at_left_end) {
    d_ = m;
  } else if (k_ <= 0.0) {
    d_ = std::min(-4.0 * a_, xmax_);
  } else {
    double s1 = a_, t1 = b_;
    if (std::fabs(b_) <= tolx_ || (w_ > 0.0 && std::fabs(a_) <= tolx_)) std::swap(s1, t1);
    const double g = -s1 / t1;
    d_ = g >= 1.0 ? (1.0 / g + 0.1) * t1 * 0.4545454545454546 : std::sqrt(g) * t1 / 2.0;
  }
  const bool straddled = (w_ < 0.0 && v_ > 0.0) || (w_ > 0.0 && v_ < 0.0);
  if (!at_left_end && !straddled) {
    if (d_ <= 0.0)
      lower = d_;
    else
      b0_ = d_;
  }

  if (std::fabs(p) < std::fabs(q * r / 2.0) && p > lower * q && p < q * b0_) {
    d_ = p / q;
    if ((d_ - a_) / 2.0 < tolx_ || (b_ - d_) / 2.0 < tolx_) d_ = m > 0.0 ? tolx_ : -tolx_;
  } else {
    e_ = m > 0.0 ? b_ : a_;
  }
  if (d_ >= xmax_) {
    d_ = xmax_;
    xmax_ = (xmax_ - tolx_) / (tol_ + 1.0);
  }
  s_ = d_;
  if (std::fabs(d_) < tolx_) s_ = d_ > 0.0 ? tolx_ : -tolx_;
  return true;
}

// The search has ended; k_ keeps the best point, d_ whether the bracket was
// closed on the right.  A best point at u is checked against the starting
// values, and one whose value is not below them is given up for points
// halfway, a quarter, a sixteenth ... of the way to zero.
bool UnivariateMinStep::finish_search() {
  d_ = k_;
  k_ = x_;
  h_ = 0.5;
  f_ = fb_;
  if (x_ == 0.0) x_ = tol_;
  return near_upper_end();
}

bool UnivariateMinStep::near_upper_end() {
  if (std::fabs(x_ - u_) < tolx_ && x_ != tol_) {
    if (xmax_ < 0.0 && w_ < 0.0 && v_ < 0.0) x_ = u_;
    if (d_ >= 0.0) {
      s_ = 0.0;
      phase_ = Phase::kCheckValue;
      return true;
    }
  }
  return check_value(f_);
}

bool UnivariateMinStep::check_value(double f) {
  f_ = f;
  done_ = true;
  if (x_ + b_ <= 0.0) return false;
  if (f < f0_) {
    fb_ = f;
    return false;
  }
  if (x_ == tol_) return false;
  done_ = false;
  x_ = k_ * h_;
  h_ *= h_;
  if (x_ < tol_) x_ = tol_;
  s_ = 0.0;
  phase_ = Phase::kNearUpperEnd;
  return true;
}

namespace byval {
namespace {

constexpr ValueWorkerFailure kG10acfFailures[] = {
    {1, " ** On entry, N.lt.3: N = %16ld"},
    {1, " ** On entry, LDC.lt.N-1: LDC = %16ld N = %16ld"},
    {1, " ** On entry, METHOD is not valid: METHOD = %1.1s"},
    {1, " ** On entry, WEIGHT is not valid: WEIGHT = %1.1s"},
    {1, " ** On entry, METHOD = D and CRIT.le.2.0: CRIT = %13.5e"},
    {1, " ** On entry, METHOD = D and CRIT.gt.N: CRIT = %13.5e"},
    {1, " ** On entry, TOL.lt.machine precision: TOL = %13.5e"},
    {1, " ** On entry, U.le.TOL: U = %13.5e TOL = %13.5e"},
    {1, " ** On entry, MAXCAL.lt.3: MAXCAL = %16ld"},
    {2, " ** On entry, at least one element of WT.le.0.0"},
    {3, " ** On entry, X is not a strictly ordered array"},
    // The failures that the checks of g10acc leave possible carry its report.
    {.ierror = 4, .text = " ** For the specified degrees of freedom, RHO.gt.U: U = %13.5e", .code = QE_G10AC_DF_RHO},
    {.ierror = 5, .text = " ** Accuracy of TOL cannot be achieved: TOL = %13.5e", .code = QE_G10AC_DF_TOL},
    {.ierror = 6, .text = " ** MAXCAL iterations have been performed", .code = QE_G10AC_ACC},
    {.ierror = 7, .text = " ** Optimum value of RHO lies above U: U = %13.5e", .code = QE_G10AC_CG_RHO},
};

// How a search for rho ended.
enum class Search {
  kFound,
  kBeyondU,        // no sign change on [0, u]: rho would exceed u (*rho not set)
  kTolNotReached,  // the zero finder could not reach tol
  kMaxcalUsed,     // maxcal evaluations used
  kNearU,          // the minimum lies within 5 tol (u + 1) of u
};

// rho with crit - (sum of the leverages) = 0 on [0, u], where the
// function rises from crit - n at zero: found, beyond u, tol not reached
// or more than maxcal evaluations; *maxcal receives the count.
template <class Criterion>
Search df_search(const Criterion &sum_of_leverages, double crit, double u, double tol, int *maxcal, double *rho) {
  double xa = 0.0, xb = u, fx = 0.0, state[17] = {};
  int ind = 1, zero_fail = 1, count = 0;
  Search outcome = Search::kFound;
  do {
    if (count > *maxcal) {
      outcome = Search::kMaxcalUsed;
      break;
    }
    C05AZF(&xa, &xb, &fx, tol, 0, state, &ind, &zero_fail);
    if (ind == 0 && zero_fail == 1) {
      *maxcal = count;
      return Search::kBeyondU;
    }
    if (zero_fail == 5) outcome = Search::kTolNotReached;
    fx = crit - sum_of_leverages(xa);
    ++count;
  } while (ind != 0);
  *rho = (xa + xb) / 2.0;
  *maxcal = count;
  return outcome;
}

// The minimum of a cross-validation criterion on [0, u]: found, maxcal
// evaluations used, or near u (the minimum found lies within 5 tol (u + 1)
// of u, so the true one may lie beyond); *maxcal receives the count.
template <class Criterion>
Search cv_search(const Criterion &criterion, double u, double tol, int *maxcal, double *rho, double *crit) {
  const double f4 = criterion(0.4 * u), f6 = criterion(0.6 * u);
  UnivariateMinStep search(u, tol, f4, f6);
  double f = criterion(search.next());
  int count = 3;
  Search outcome = Search::kFound;
  while (search.step(f)) {
    if (count >= *maxcal) {
      outcome = Search::kMaxcalUsed;
      break;
    }
    f = criterion(search.next());
    ++count;
  }
  *rho = search.best();
  *crit = search.value();
  if (u - *rho <= 5.0 * tol * (u + 1.0)) outcome = Search::kNearU;
  *maxcal = count;
  return outcome;
}

}  // namespace

int G10ACF(const char *method, const char *weight, int n, const double *x, const double *y, const double *wt,
           double *yhat, double *c, int ldc, double *rss, double *df, double *res, double *h, double *crit,
           double *rho, double u, double tol, int *maxcal, double *wk, int *ifail, int, int) {
  ValueWorkerFrame<kG10acfFailures> frame("G10ACF");
  [&] {
    if (n < 3) return frame.fail_row<0>(n);
    if (ldc < n - 1) return frame.fail_row<1>(ldc, n);
    const char md = qel_upper_letter(method), w = qel_upper_letter(weight);
    if (md != 'C' && md != 'G' && md != 'D') return frame.fail_row<2>(method);
    if (w != 'U' && w != 'W') return frame.fail_row<3>(weight);
    if (md == 'D' && !(*crit > 2.0)) return frame.fail_row<4>(*crit);
    if (md == 'D' && *crit > n) return frame.fail_row<5>(*crit);
    if (!(tol >= x02ajc())) return frame.fail_row<6>(tol);
    if (!(u > tol) || std::isinf(u)) return frame.fail_row<7>(u, tol);
    if (*maxcal < 3) return frame.fail_row<8>(*maxcal);
    // wk: the six blocks of n + 2 of SplineBands, then the residual vector
    // of each criterion; the d_i in h and Q'y in yhat.
    const spline::SplineBands s(n, wk, c, h, yhat);
    double *const r = wk + 6 * static_cast<std::ptrdiff_t>(n + 2);
    double e, wbar;
    const spline::SetupOutcome setup = spline::setup(s, x, y, wt, w == 'W', &e, &wbar);
    if (setup == spline::SetupOutcome::kWeightNotPositive) return frame.fail_row<9>();
    if (setup == spline::SetupOutcome::kNotIncreasing) return frame.fail_row<10>();
    Search search = Search::kFound;
    if (md == 'D') {
      const auto sum_of_leverages = [&](double t) { return spline::criterion(1, t, s, x, e, r); };
      search = df_search(sum_of_leverages, *crit, u, tol, maxcal, rho);
      if (search == Search::kBeyondU) return frame.fail_row<11>(u);
    } else {
      const int kind = md == 'C' ? -1 : 0;
      const auto value = [&](double t) { return spline::criterion(kind, t, s, x, e, r); };
      search = cv_search(value, u, tol, maxcal, rho, crit);
      // crit / (wbar^2 S): wbar^2 = mean of 1/w and S = the sum of the
      // weights, both taken over the largest weight, whose factor cancels.
      double mean_inverse = 1.0, total = n;
      if (w == 'W') {
        const double top = *std::max_element(wt, wt + n);
        mean_inverse = total = 0.0;
        for (int i = 0; i < n; ++i) {
          mean_inverse += top / wt[i];
          total += wt[i] / top;
        }
        mean_inverse /= n;
      }
      *crit = *crit / mean_inverse / total;
    }
    if (search == Search::kTolNotReached) frame.fail_row<12>(tol);
    if (search == Search::kMaxcalUsed) frame.fail_row<13>();
    if (search == Search::kNearU) frame.fail_row<14>(u);
    spline::fit(s, x, y, e, wbar, *rho, yhat, res, rss, df, h, c);
  }();
  return *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g10acc(Qel_SmoothParamMethod method, int n, const double x[], const double y[],
                       const double weights[], double yhat[], double c[], double *rss, double *df, double res[],
                       double h[], double *crit, double *rho, double u, double tol, int maxcal,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g10acc";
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
                         {crit, "crit"},
                         {rho, "rho"}}))
    return;
  if (!qel_int_at_least(fail, kName, "n", n, 3, "3")) return;
  if (!qel_int_at_least(fail, kName, "maxcal", maxcal, 3, "3")) return;
  const char *letter = nullptr;
  if (method == Qel_SmoothParamCV) {
    letter = "C";
  } else if (method == Qel_SmoothParamGCV) {
    letter = "G";
  } else if (method == Qel_SmoothParamDF) {
    letter = "D";
    if (!qel_check<QE_REAL>(*crit > 2.0, fail, kName, "crit", *crit, "crit > 2, if method == Qel_SmoothParamDF"))
      return;
    if (!qel_check<QE_REAL_INT_ARG_CONS>(*crit <= n, fail, kName, "crit", *crit, "n", n,
                                         "crit <= n, if method == Qel_SmoothParamDF"))
      return;
  } else {
    qel_report<QE_BAD_PARAM>(fail, kName, "method");
    return;
  }
  if (!qel_check<QE_REAL_MACH_PREC>(tol >= x02ajc(), fail, kName, "tol", tol, x02ajc(), "tol >= machine precision"))
    return;
  if (!qel_check<QE_2_REAL_ARG_LE>(u > tol, fail, kName, "u", u, "tol", tol, "u", "tol")) return;
  // The searches divide [0, u]; an infinite u would end them at NaN.
  if (!qel_check<QE_REAL>(std::isfinite(u), fail, kName, "u", u, "u is finite")) return;
  if (!spline::data_valid(fail, kName, n, x, weights)) return;
  Workspace<double> wk(spline::choice_workspace_size(n));
  if (!wk) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  const double no_weights = 1.0;
  int ifail = 1, calls = maxcal;
  byval::G10ACF(letter, weights != nullptr ? "W" : "U", n, x, y, weights != nullptr ? weights : &no_weights, yhat,
                c, n - 1, rss, df, res, h, crit, rho, u, tol, &calls, wk.get(), &ifail, 1, 1);
  if (qel_ifail_succeeded<byval::kG10acfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
