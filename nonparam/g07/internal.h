// Internal interface of the estimation chapter: the by-reference median and
// MAD, the M-estimation worker with caller-supplied functions, the censored
// Normal estimation and the rank confidence intervals with their searches.
// The robust psi and chi functions and the adaptor of a caller's one-value
// function are in nonparam/services.h, which the other subsystems use too.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/worker_frame.h"
#include "nonparam/g07/qel_g07.h"
#include "nonparam/services.h"

namespace qel {

// The MAD scaled to estimate the standard deviation of a Normal sample.
inline constexpr double kMadScale = 1.482602218505176;

// By reference: median XME, MAD XMD and XSD = 1.482602218505176 XMD of
// X(1..N), Y receiving X sorted.  IFAIL 1 for N <= 1 (the outputs keep
// their values).
void G07DAF(const int *n, const double *x, double *y, double *xme, double *xmd, double *xsd, char *errbuf,
            int errbuf_len, int *ifail);

// By reference: location and scale M-estimates with the caller's CHI (when
// ISIGMA is 1) and PSI, each called through its adaptor with the comm
// reference and the word `extra`.  WRK holds N doubles (the sorted X when
// the starting values are taken from the data).  Failures: the rows of
// kG07dcfFailures.
void G07DCF(QelScalarFunction chi, QelUserFnAdaptor chi_adaptor, QelScalarFunction psi, QelUserFnAdaptor psi_adaptor,
            const int *isigma, const int *n, const double *x, const double *beta, double *theta, double *sigma,
            const int *maxit, const double *tol, double *rs, int *nit, double *wrk, void *const *comm,
            const void *extra, char *errbuf, int errbuf_len, int *ifail);

// The failures of G07DAF; no public routine reports them (its only caller
// checks N first).
inline constexpr WorkerFailure kG07dafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .le. 1: N = ',I16,'.')"},
};

// The failures of G07DCF with the reports of g07dcc.
inline constexpr WorkerFailure kG07dcfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .le. 1: N = ',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n > 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, TOL .le. 0.0: TOL = ',1P,E13.5,'.')",
     .code = QE_REAL, .text = "QE_REAL:\n    On entry, tol = %s.\nConstraint: tol > 0.0."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, MAXIT .le. 0: MAXIT = ',I16,'.')", .code = QE_INT,
     .text = "QE_INT:\n    On entry, maxit = %s.\nConstraint: maxit > 0."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, ISIGMA .ne. 0 or 1: ISIGMA = ',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, isigma is not equal to 0 or 1: isigma = %s."},
    {.ierror = 2, .message = 99991, .lines = "(' ** On entry, BETA .le. 0.0: BETA = ',1P,E13.5,'.')",
     .code = QE_REAL, .text = "QE_REAL:\n    On entry, beta = %s.\nConstraint: beta > 0.0."},
    {.ierror = 3, .message = 99994, .lines = "(' ** All elements of X are equal.')",
     .code = QE_REAL_ARRAY_ELEM_CONS, .text = "QE_REAL_ARRAY_ELEM_CONS:\n    All elements of x are equal."},
    {.ierror = 4, .message = 99995,
     .lines = "(' ** Current estimate of SIGMA is zero or negative: SI','GMA=',1P,E13.5,'.')",
     .code = QE_SIGMA_NEGATIVE,
     .text = "QE_SIGMA_NEGATIVE:\n    Current estimate of *sigma is zero or negative: *sigma=%s."},
    {.ierror = 5, .message = 99992,
     .lines = "(' ** Number of iterations required exceeds MAXIT: MAXI','T =',I12,'.')",
     .code = QE_TOO_MANY_ITER,
     .text = "QE_TOO_MANY_ITER:\n    Number of iterations required exceeds maxit: maxit =%s."},
    {.ierror = 6, .message = 99993, .lines = "(' ** All winsorized residuals are zero.')", .code = QE_ZERO_RESID,
     .text = "QE_ZERO_RESID:\n    All winsorized residuals are zero."},
    {.ierror = 7, .message = 99990,
     .lines = "(' ** The CHI function returned a negative value: CHI = ',1P,E13.5,'.')", .code = QE_FUN_RET_VAL,
     .text = "QE_FUN_RET_VAL:\n    The chi function returned a negative value: chi = %s."},
};

// ---- Censored Normal estimation

// A sample of exact and censored Normal observations as the iterations read
// it: the exact ones through their count and sums, the censored ones from
// `values`: the right-censored values, then the left-censored ones, then
// each interval as (lower, upper).
struct CensoredNormalSample {
  int right = 0;
  int left = 0;
  int intervals = 0;
  int exact = 0;
  double sum = 0.0;          // of the exact values
  double sum_squares = 0.0;  // of the exact values
  const double *values = nullptr;
};

// The gradient and Hessian of the log-likelihood in (mu, sigma).
struct CensoredNormalDerivatives {
  double g_mu, g_sigma;
  double h_mumu, h_musigma, h_sigmasigma;
};

// How an iteration of the censored Normal estimates ended.
enum class IterationState { kConverged, kIterationLimit, kFailed };

// The end of an iteration: the estimates, the iterations done, the state
// and, unless it failed, the derivatives at the estimates.
struct CensoredNormalIteration {
  double mu, sigma;
  int nit;
  IterationState state;
  CensoredNormalDerivatives derivatives;
};

// The analytic derivatives of the log-likelihood at (mu, sigma); a censored
// term of probability 0 is left out.
CensoredNormalDerivatives qel_censored_normal_derivatives(const CensoredNormalSample &s, double mu, double sigma);
// The EM iteration and the Newton-Raphson iteration from (mu, sigma), with
// relative tolerance tol and at most maxit iterations.
CensoredNormalIteration qel_censored_normal_em(const CensoredNormalSample &s, double mu, double sigma, double tol,
                                               int maxit);
CensoredNormalIteration qel_censored_normal_newton(const CensoredNormalSample &s, double mu, double sigma,
                                                   double tol, int maxit);

// By reference: the estimates of g07bbc, METHOD 'E' (EM) or 'N'
// (Newton-Raphson); WK holds 2N doubles.
void G07BBF(const char *method, int method_len, const int *n, const double *x, const double *xc, const int *ic,
            double *xmu, double *xsig, const double *tol, const int *maxit, double *sexmu, double *sexsig,
            double *corr, double *dev, int *nobs, int *nit, double *wk, char *errbuf, int errbuf_len, int *ifail);

// g07bbc checks METHOD and N itself: those failures carry no report.
inline constexpr WorkerFailure kG07bbfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, TOL is invalid: TOL = ',1P,E13.5,'.')",
     .code = QE_REAL, .text = "QE_REAL:\n    On entry, tol is invalid: tol = %s."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, METHOD is not valid: METHOD = ',A1,'.')"},
    {.ierror = 1, .message = 99991, .lines = "(' ** On entry, N .lt. 2: N = ',I16,'.')"},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, IC(',I16,') is invalid: IC = ',I16,'.')",
     .code = QE_INT_ARRAY, .text = "QE_INT_ARRAY:\n    On entry, ic[%ld] is invalid, it contains %s.",
     .shown = shown(zero_based(0), as_read(1))},
    {.ierror = 1, .message = 99997, .lines = "(' ** Effective number of observations .lt. 2.')",
     .code = QE_OBSERVATIONS, .text = "QE_OBSERVATIONS:\n    On entry, effective number of observations < 2."},
    {.ierror = 2, .message = 99995, .lines = "(' ** Method has not converged in ',I16,' iterations.')",
     .code = QE_CONVERGENCE, .text = "QE_CONVERGENCE:\n    Method has not converged in %s iterations."},
    {.ierror = 3, .message = 99993, .lines = "(' ** Process has diverged.')", .code = QE_DIVERGENCE,
     .text = "QE_DIVERGENCE:\n    Process has diverged."},
    {.ierror = 3, .message = 99994, .lines = "(' ** The EM process has failed.')", .code = QE_EM_PROCESS,
     .text = "QE_EM_PROCESS:\n    The EM process has failed."},
    {.ierror = 4, .message = 99992, .lines = "(' ** Standard errors cannot be computed.')",
     .code = QE_STANDARD_ERRORS, .text = "QE_STANDARD_ERRORS:\n    Standard errors cannot be computed."},
};

// ---- Rank confidence intervals

// The private generator state of one rank-interval call.
struct RankCiSeed {
  int igen;
  int iseed[4];
};
// Sets the basic generator and its fixed seed, so that every call draws the
// same pivots.
void qel_rank_ci_seed_reset(RankCiSeed *seed);

// Sides of a limit: the lower or the upper one.
inline constexpr int kRankLower = 0;
inline constexpr int kRankUpper = 1;

// W(d): the signed-rank statistic of s[0..n-1] - d, zero differences counted
// positive on the lower side only; wrk holds 2n doubles.
double qel_signed_rank_shift(int side, const double *s, int n, double d, double *wrk);
// The critical value of the signed-rank statistic of n for the one-sided
// probability q: the smallest k with P(T >= k) <= q (upper side) or the
// largest with P(T <= k) <= q (lower side), clamped to [0, n(n+1)/2]; exact
// for n <= 50 (iw holds the scores 1..n), Normal above.
std::int64_t qel_signed_rank_critical(int side, double q, int n, const int *iw);
// The k1-th smallest Walsh average of the sorted s[0..n-1], or the mean of
// the k1-th and k2-th (k2 = k1 + 1); iwrk holds 3n integers.
double qel_walsh_order_statistic(const double *s, int n, std::int64_t k1, std::int64_t k2, RankCiSeed *seed,
                                 int *iwrk);

// U(d): the rank-sum statistic of the shift d between the sorted x[0..n-1]
// and y[0..m-1], differences within tau of d counting one half.
double qel_rank_sum_shift(const double *x, int n, const double *y, int m, double d, double tau);
// The critical value of the rank-sum statistic of n and m for q: the
// largest k with P(U <= k) <= q (lower side) or the smallest with
// P(U >= k) <= q (upper side), clamped to [0, nm].
std::int64_t qel_rank_sum_critical(int side, double q, int n, int m);
// The k1-th smallest difference y[j] - x[i] of the sorted samples, or the
// mean of the k1-th and k2-th; iwrk holds 3n integers.
double qel_difference_order_statistic(const double *x, int n, const double *y, int m, std::int64_t k1,
                                      std::int64_t k2, RankCiSeed *seed, int *iwrk);
// The location (the mean after trimming floor(0.1 n) values from each end)
// and squared scale of the sorted s[0..n-1].
void qel_trimmed_location_scale(const double *s, int n, double *location, double *scale2);

// The end of a limit search: the last bracket [g, m] (either order) and
// whether it closed within its tolerance.
struct RankLimitSearch {
  double g;
  double m;
  bool converged;
};
// The most steps the bracketing of a limit search takes before it falls
// back to bisection on a bracket that always holds the limit.
inline constexpr int kRankBracketCap = 50;
// The root of the step function f, which changes sign once: from g with
// steps h until the sign changes (at most kRankBracketCap steps; a zero or
// non-finite step, or the cap, falls back to bisection on [safe_a, safe_b],
// across which f changes sign), then at most 100 secant steps, with
// bisection where the secant stalls, until the bracket is narrower than tol.
template <class F>
RankLimitSearch qel_rank_limit_search(F f, double g, double h, double tol, double safe_a, double safe_b) {
  double fg = f(g);
  double m = g;
  double fm = fg;
  bool fallback = !(std::isfinite(h) && h != 0.0);
  if (!fallback) {
    m = g + h;
    fm = f(m);
    for (int steps = 0; fm * fg > 0.0; ++steps) {
      if (steps == kRankBracketCap || !std::isfinite(m + h)) {
        fallback = true;
        break;
      }
      g = m;
      m += h;
      fm = f(m);
    }
  }
  if (fallback) {
    g = safe_a;
    fg = f(g);
    m = safe_b;
    fm = f(m);
  }
  bool bisect = fallback;
  for (int it = 0;; ++it) {
    if (std::fabs(m - g) < tol) return {g, m, true};
    if (it == 100) return {g, m, false};
    const double b = bisect ? (m + g) * 0.5 : m - (m - g) * fm / (fm - fg);
    const double fb = f(b);
    bisect = fallback;
    if (fb * fm > 0.0) {
      fm = fb;
      m = b;
      if (std::fabs(fg) >= std::fabs(fb))
        fg *= 0.5;
      else
        bisect = true;
    } else {
      g = m;
      fg = fm;
      m = b;
      fm = fb;
    }
  }
}

// By reference: the rank confidence interval for location; WRK 4N doubles,
// IWRK 3N integers.
void G07EAF(const char *method, int method_len, const int *n, const double *x, const double *clevel, double *theta,
            double *thetal, double *thetau, double *estcl, double *wlower, double *wupper, double *wrk, int *iwrk,
            char *errbuf, int errbuf_len, int *ifail);
// By reference: the rank confidence interval for a difference in location;
// WRK 4N + 3M doubles, IWRK 3N integers.
void G07EBF(const char *method, int method_len, const int *n, const double *x, const int *m, const double *y,
            const double *clevel, double *theta, double *thetal, double *thetau, double *estcl, double *ulower,
            double *uupper, double *wrk, int *iwrk, char *errbuf, int errbuf_len, int *ifail);

// The message lines the two rank-interval workers share.
inline constexpr const char *kRankMethodLine = "(' ** On entry, METHOD is not valid: METHOD = ',A1,'.')";
inline constexpr const char *kRankClevelLine = "(' ** On entry, CLEVEL is out of range: CLEVEL = ',1P,E13.5,'.')";
inline constexpr const char *kRankLowerLine = "(' ** The search for the lower limit has not converged.')";
inline constexpr const char *kRankUpperLine = "(' ** The search for the upper limit has not converged.')";
inline constexpr const char *kRankThetaLine = "(' ** The search for THETA has not converged.')";

// g07eac and g07ebc check METHOD, N and M themselves: those failures carry
// no report.
inline constexpr WorkerFailure kG07eafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = kRankMethodLine},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N .lt. 2: N = ',I16,'.')"},
    {.ierror = 1, .message = 99997,
     .lines = kRankClevelLine, .code = QE_REAL,
     .text = "QE_REAL:\n    On entry clevel is out of range: clevel = %s."},
    {.ierror = 2, .message = 99996, .lines = "(' ** The whole sample is identical.')", .code = QE_SAMPLE_IDEN,
     .text = "QE_SAMPLE_IDEN:\n    Not enough information to compute an interval estimate since the\n"
             "    whole sample is identical. The common value is returned in *theta, *thetal\n    and *thetau."},
    {.ierror = 3, .message = 99995, .lines = kRankLowerLine,
     .code = QE_CONVERGENCE,
     .text = "QE_CONVERGENCE:\n    Warning. The iterative procedure to find an estimate of the lower\n"
             "    confidence point had not converged in 100 iterations."},
    {.ierror = 3, .message = 99994, .lines = kRankUpperLine,
     .code = QE_CONVERGENCE,
     .text = "QE_CONVERGENCE:\n    Warning. The iterative procedure to find an estimate of the upper\n"
             "    confidence point had not converged in 100 iterations."},
    {.ierror = 3, .message = 99993, .lines = kRankThetaLine,
     .code = QE_CONVERGENCE,
     .text = "QE_CONVERGENCE:\n    Warning. The iterative procedure to find an estimate of Theta\n"
             "    had not converged in 100 iterations."},
};

inline constexpr WorkerFailure kG07ebfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = kRankMethodLine},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N .lt. 1 or M .lt. 1: N = ',I16,', M = ',I16,'.')"},
    {.ierror = 1, .message = 99997,
     .lines = kRankClevelLine, .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, clevel is out of range: clevel = %s."},
    {.ierror = 2, .message = 99996, .lines = "(' ** Each sample has identical values.')",
     .code = QE_SAMPLE_IDEN,
     .text = "QE_SAMPLE_IDEN:\n    Not enough information to compute an interval estimate since each\n"
             "    sample has identical values. The common difference is returned in\n"
             "    *theta, *thetal and *thetau."},
    {.ierror = 3, .message = 99995, .lines = kRankLowerLine,
     .code = QE_CONVERGENCE,
     .text = "QE_CONVERGENCE:\n    Warning. The iterative procedure to find an estimate of the lower\n"
             "    confidence limit has not converged in 100 iterations."},
    {.ierror = 3, .message = 99994, .lines = kRankUpperLine,
     .code = QE_CONVERGENCE,
     .text = "QE_CONVERGENCE:\n    Warning. The iterative procedure to find an estimate of the upper\n"
             "    confidence limit has not converged in 100 iterations."},
    {.ierror = 3, .message = 99993, .lines = kRankThetaLine,
     .code = QE_CONVERGENCE,
     .text = "QE_CONVERGENCE:\n    Warning. The iterative procedure to find an estimate of Theta\n"
             "    has not converged in 100 iterations."},
    // The rank-sum test of the level achieved could not rank the samples.
    {.ierror = 4, .message = 99992, .lines = "(' ** Not enough memory to rank the shifted samples.')",
     .code = QE_ALLOC_FAIL},
};

}  // namespace qel
