// Non-central Student t, chi-square, F and beta lower-tail probabilities:
// the t by two series (Hermite-type recurrences), the chi-square and beta
// by Poisson mixtures of their central distributions, summed outwards from
// the mode of the Poisson weights; F through the beta mixture, or the
// chi-square limit for very large denominator degrees of freedom.
#include <cmath>
#include <cstdint>

#include "basicstats/internal.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "specfun/qel_specfun.h"

namespace qel {
namespace {

double effective_tol(double tol) {
  const double t10 = 10.0 * x02ajc();
  return (tol > t10 && tol < 1.0) ? tol : t10;
}

double ln_safe() { return math::log(x02akc()); }

// The most terms the backward Poisson sum of the non-central chi-square
// takes: enough for a non-centrality of 1e9 (40 sqrt(lambda / 2) terms).
constexpr std::int64_t kMaxBackwardTerms = 1000000;

double lngamma(double x) {
  QelErrorRecord r{};
  return s14abc(x, &r);
}

// P(a, y); false when the incomplete gamma ratio fails.
bool gamma_p(double a, double y, double tau, double *p) {
  QelErrorRecord r{};
  double q = 0.0;
  s14bac(a, y, tau, p, &q, &r);
  return r.code == 0;
}

}  // namespace

double qel_gamma_half_ratio(double x) {
  if (x < 0.5) return 0.0;
  if (x <= 25.0) {
    QelErrorRecord r1{}, r2{};
    return s14aac(x + 0.5, &r1) / s14aac(x, &r2);
  }
  if (x < 1.0e6) return math::exp(math::log(x) / 2.0 + (1.0 / (24.0 * x * x) - 1.0) / (8.0 * x));
  return math::exp(math::log(x) / 2.0 - 1.0 / (8.0 * x));
}

namespace byval {

namespace {

// The failures that the public routines' own checks leave possible carry
// what the routine reports (the workers' argument failures are excluded by
// those checks).  The value words are the routine's max_iter (and, for
// g01gbc, df first).
constexpr const char *kMaxIterTol = "max_iter or tol";

constexpr ValueWorkerFailure kG01gbfFailures[] = {
    {1, " ** On entry, DF.lt.1.0: DF = %12.5e"},
    {2, " ** On entry, MAXIT.lt.1 : MAXIT = %16ld"},
    {.ierror = 3,
     .text = " ** Series failed to converge in %16ld iterations.",
     .code = QE_SERIES,
     .args = args(word(0), word(1))},
    {.ierror = 4, .text = " ** Probability too small to calculate.", .code = QE_PROBABILITY},
};

constexpr ValueWorkerFailure kG01gcfFailures[] = {
    {1, " ** On entry, DF.lt.0.0 : DF = %13.5e"},
    {1, " ** On entry, RLAMDA.lt.0.0 : RLAMDA = %13.5e"},
    {1, " ** On entry, X.lt.0.0 : X = %13.5e"},
    {1, " ** On entry, DF.eq.0.0 and RLAMDA.eq.0.0"},
    {1, " ** On entry, MAXIT.lt.1 : MAXIT = %16ld"},
    {.ierror = 2, .text = " ** Poisson weight too small to calculate.", .code = QE_POISSON_WEIGHT},
    {.ierror = 3,
     .text = " ** Convergence has not been achieved in MAXIT steps: MAXIT = %16ld",
     .code = QE_CONV,
     .args = args(word(0), kMaxIterTol)},
    {.ierror = 5, .text = " ** Central Chi squared function fails to converge.", .code = QE_CHI_PROB},
};

constexpr ValueWorkerFailure kG01gdfFailures[] = {
    {1, " ** On entry, DF1.le.0.0 or DF2.le.0.0: DF1 = %13.5e DF2 = %13.5e"},
    {1, " ** On entry, DF1 is too large: DF1 = %13.5e"},
    {1, " ** On entry, F.le.0.0: F = %13.5e"},
    {1, " ** On entry, RLAMDA.lt.0.0: RLAMDA = %13.5e"},
    {1, " ** On entry, MAXIT.lt.1 : MAXIT = %16ld"},
    {1, " ** On entry, RLAMDA is too large : RLAMDA =%13.5e"},
    {.ierror = 2,
     .text = " ** Solution has failed to converge in %16ld iterations",
     .code = QE_CONV,
     .args = args(word(0), kMaxIterTol)},
    {.ierror = 3, .text = " ** Accurate calculation of probability not possible", .code = QE_PROB_F},
    {.ierror = 4,
     .text = " ** Required accuracy not achieved in calculating central  probabilities",
     .code = QE_PROB_F_INIT},
};

constexpr ValueWorkerFailure kG01gefFailures[] = {
    {1, " ** On entry A.le.0.0 or B.le.0.0: A = %13.5e B = %13.5e"},
    {1, " ** On entry A or B too big: A = %13.5e B = %13.5e"},
    {1, " ** On entry, RLAMDA.lt.0.0 or RLAMDA too large: RLAMDA = %13.5e"},
    {1, " ** On entry, X.lt.0.0 OR .X.gt.1.0: X = %13.5e"},
    {1, " ** On entry, MAXIT.lt.1: MAXIT = %13ld"},
    {.ierror = 2,
     .text = " ** The solution has failed to converge in %16ld iterations.",
     .code = QE_CONV,
     .args = args(word(0), kMaxIterTol)},
    {.ierror = 3, .text = " ** Probability too close to 0.0 or 1.0.", .code = QE_PROB_LIMIT},
    {.ierror = 4,
     .text = " ** Required accuracy not achieved in calculating central beta probabilities",
     .code = QE_PROB_B_INIT},
};

}  // namespace

double G01GBF(double t, double df, double delta, double tol, int maxit, int *ifail) {
  ValueWorkerFrame<kG01gbfFailures> frame("G01GBF");
  double result = 0.0;
  if (!(df >= 1.0)) {
    frame.fail_row<0>(df);
  } else if (maxit < 1) {
    frame.fail_row<1>(maxit);
  } else if (t == 0.0) {
    result = s15acc(delta);
  } else {
    const double tau = effective_tol(tol);
    const double nu = df;
    const double tp = delta < 0.0 ? -t : t;
    const double d = std::fabs(delta);
    const double x = tp * tp / nu, y = 1.0 + x, z = x / y, h = d * d / (2.0 * y);
    const double safe = x02akc();
    bool ok = true;
    if (-h < math::log(safe)) {
      frame.fail_row<3>();
      ok = false;
    }
    double a0 = 0.0, k = 0.0;
    if (ok) {
      const double e = math::exp(-h);
      a0 = e / std::sqrt(qel_pi(0.0, 0.0));
      const double c = qel_gamma_half_ratio(nu / 2.0) * std::sqrt(z);
      if (safe / c >= a0) {
        frame.fail_row<3>();
        ok = false;
      }
      k = a0 * c;
    }
    double s1 = 0.0;
    if (ok) {
      double a = (2.0 - nu) * z / 6.0, bprev = 1.0, b = 1.0 - 2.0 * h;
      s1 = 1.0 + a * b;
      double m = std::fmax(1.0, std::fabs(b));
      const double bound = tau / (y * k);
      bool converged = false;
      if (maxit >= 2) {
        for (int i = 2; i <= maxit; ++i) {
          const double di = i;
          a = a * (2.0 * di - 1.0) * (2.0 * di - nu) * z / (4.0 * di * (di + 0.5));
          const double bnew = (b * (2.0 * di - h - 1.5) - (di - 1.0) * bprev) / (di - 0.5);
          const double u = a * bnew;
          if (u == 0.0) {
            converged = true;
            break;
          }
          if (std::fabs(bnew) > m) {
            m = std::fabs(bnew);
          } else if (std::fabs(a) * m < bound) {
            converged = true;
            break;
          }
          s1 += u;
          bprev = b;
          b = bnew;
        }
      }
      if (!converged) {
        frame.fail_row<2>(maxit);
        ok = false;
      }
    }
    double s2 = 0.0;
    if (ok && h != 0.0) {
      const double c = (1.0 - nu) * z / 2.0;
      double g = (3.0 - nu) * c * z / 4.0, vprev = 1.0, v = 1.0 - 2.0 * h / 3.0;
      s2 = c + g * v;
      double m2 = std::fmax(1.0, std::fabs(v));
      const double bound = tau / (y * a0 * std::sqrt(h));
      bool converged = false;
      for (int j = 2; j <= maxit; ++j) {
        const double dj = j;
        g = g * (2.0 * dj - nu + 1.0) * z / (2.0 * (dj + 1.0));
        const double vnew = ((2.0 * dj - h - 0.5) * v - (dj - 1.0) * vprev) / (dj + 0.5);
        const double w = vnew * g;
        if (w == 0.0) {
          converged = true;
          break;
        }
        if (std::fabs(vnew) > m2) {
          m2 = std::fabs(vnew);
        } else if (std::fabs(g) * m2 < bound) {
          converged = true;
          break;
        }
        s2 += w;
        vprev = v;
        v = vnew;
      }
      if (!converged) {
        frame.fail_row<2>(maxit);
        ok = false;
      }
    }
    if (ok) {
      const double s = tp >= 0.0 ? 1.0 : -1.0;
      double p = s15acc(d / std::sqrt(y)) + s * k * s1 - a0 * std::sqrt(h) * s2;
      p = std::fmin(1.0, std::fmax(0.0, p));
      result = delta < 0.0 ? 1.0 - p : p;
    }
  }
  *ifail = frame.finish(*ifail);
  return result;
}

namespace {

// How the non-central chi-square ended: G01GCF's failures in their order.
enum class ChiMixtureOutcome {
  kValue,
  kBadDf,           // df < 0
  kBadLambda,       // lambda < 0
  kBadX,            // x < 0
  kNoDegrees,       // df = 0 and lambda = 0
  kBadMaxit,        // maxit < 1
  kPoissonWeight,   // the Poisson weight at the mode underflows
  kNoConvergence,   // the sums did not end within maxit terms (the value is set)
  kCentralFailed,   // the central chi-square failed
};

// The lower tail of the non-central chi-square at x: G01GCF's checks and
// computation, and how they ended.
double noncentral_chi_square(double x, double df, double rlamda, double tol, int maxit,
                             ChiMixtureOutcome *outcome) {
  *outcome = ChiMixtureOutcome::kValue;
  double result = 0.0;
  if (!(df >= 0.0)) {
    *outcome = ChiMixtureOutcome::kBadDf;
  } else if (!(rlamda >= 0.0)) {
    *outcome = ChiMixtureOutcome::kBadLambda;
  } else if (!(x >= 0.0)) {
    *outcome = ChiMixtureOutcome::kBadX;
  } else if (df == 0.0 && rlamda == 0.0) {
    *outcome = ChiMixtureOutcome::kNoDegrees;
  } else if (maxit < 1) {
    *outcome = ChiMixtureOutcome::kBadMaxit;
  } else {
    const double tau = effective_tol(tol);
    const double a = df / 2.0, y = x / 2.0;
    const double lsafe = ln_safe();
    double pa = 0.0;
    if (rlamda == 0.0) {
      if (gamma_p(a, y, tau, &pa)) {
        result = pa;
      } else {
        *outcome = ChiMixtureOutcome::kCentralFailed;
      }
    } else if (x == 0.0) {
      result = 0.0;
    } else {
      const double h = rlamda / 2.0;
      // The start index as a double: h may exceed the range of an int.
      double k0 = std::floor(h);
      bool ok = true;
      if (a == 0.0) {
        pa = 1.0;
        if (k0 == 0.0) k0 = 1.0;
      } else if (!gamma_p(a, y, tau, &pa)) {
        *outcome = ChiMixtureOutcome::kCentralFailed;
        ok = false;
      }
      double lw0 = 0.0, pc = 0.0;
      if (ok) {
        // ln w0 = k0 ln h - ln Gamma(k0 + 1) - h, formed as -S(k0) - (d -
        // k0 ln(1 + d/k0)) with d = h - k0 in [0, 1) and S the Stirling
        // remainder: the direct form loses about eps k0 ln h to cancellation.
        // An infinite lambda leaves no weight (d is infinity minus
        // infinity): its limit is 0, below the safe range.
        if (k0 >= 1.0) {
          const double d = h - k0;
          lw0 = -qel_stirling_remainder_plain(k0) - (d - k0 * math::log1p(d / k0));
        } else {
          lw0 = -h;
        }
        if (!(lw0 >= lsafe)) {
          *outcome = ChiMixtureOutcome::kPoissonWeight;
          ok = false;
        }
      }
      double c = a + k0;
      if (ok && !gamma_p(c, y, tau, &pc)) {
        *outcome = ChiMixtureOutcome::kCentralFailed;
        ok = false;
      }
      if (ok) {
        const double w0 = math::exp(lw0);
        double g = lngamma(c + 1.0);
        double s = w0 * pc;
        // Backward sum, of at most k0 terms and at most kMaxBackwardTerms:
        // its weights fall as exp(-n^2 / 2h) from the mode, so it ends within
        // about 40 sqrt(h) terms.  Beyond 2^53 the index no longer steps by
        // 1 and the weights stall; such a sum, or one cut off by the bound,
        // has not converged.
        double w = w0, p = pc;
        std::int64_t m = 0;
        bool cut_off = false;
        double i = k0;
        for (std::int64_t n = 0; i >= 1.0; ++n, i -= 1.0) {
          if (n == kMaxBackwardTerms || i - 1.0 == i) {
            cut_off = true;
            break;
          }
          g -= math::log(c);
          w = w * i / h;
          c -= 1.0;
          const double dd = c * math::log(y) - y - g;
          if (dd > lsafe) p += math::exp(dd);
          if (tau * s >= w * pa) break;
          s += w * p;
          ++m;
        }
        // Rt = P(N > k0) for N Poisson with mean h, the regularised
        // incomplete gamma ratio P(k0 + 1, h) to the working tolerance: the
        // forward sum subtracts the Poisson weights from it until it falls
        // to tau S / P, so its error must be below that bound.  (The
        // Poisson routine's tail sums stop at a term limit near 5e-7, and
        // an absolute error of 1e-8 in Rt ended the sum early.)
        double rt = 0.0;
        if (cut_off) {
          result = s;
          *outcome = ChiMixtureOutcome::kNoConvergence;
        } else if (!gamma_p(k0 + 1.0, h, tau, &rt)) {
          *outcome = ChiMixtureOutcome::kCentralFailed;
        } else {
          // Forward sum.
          w = w0;
          p = pc;
          c = a + k0;
          g = lngamma(a + k0 + 1.0);
          const double limit = static_cast<double>(maxit) + static_cast<double>(m) + 1.0;
          bool done = false;
          for (double j = k0 + 1.0; j <= limit; j += 1.0) {
            w = w * h / j;
            rt -= w;
            if (tau * s >= p * rt) {
              done = true;
              break;
            }
            const double dd = c * math::log(y) - y - g;
            if (dd > lsafe) p -= math::exp(dd);
            c += 1.0;
            g += math::log(c);
            s += w * p;
          }
          result = s;
          if (!done) *outcome = ChiMixtureOutcome::kNoConvergence;
        }
      }
    }
  }
  return result;
}

}  // namespace

double G01GCF(double x, double df, double rlamda, double tol, int maxit, int *ifail) {
  ValueWorkerFrame<kG01gcfFailures> frame("G01GCF");
  ChiMixtureOutcome outcome = ChiMixtureOutcome::kValue;
  const double result = noncentral_chi_square(x, df, rlamda, tol, maxit, &outcome);
  switch (outcome) {
    case ChiMixtureOutcome::kValue:
      break;
    case ChiMixtureOutcome::kBadDf:
      frame.fail_row<0>(df);
      break;
    case ChiMixtureOutcome::kBadLambda:
      frame.fail_row<1>(rlamda);
      break;
    case ChiMixtureOutcome::kBadX:
      frame.fail_row<2>(x);
      break;
    case ChiMixtureOutcome::kNoDegrees:
      frame.fail_row<3>();
      break;
    case ChiMixtureOutcome::kBadMaxit:
      frame.fail_row<4>(maxit);
      break;
    case ChiMixtureOutcome::kPoissonWeight:
      frame.fail_row<5>();
      break;
    case ChiMixtureOutcome::kNoConvergence:
      frame.fail_row<6>(maxit);
      break;
    case ChiMixtureOutcome::kCentralFailed:
      frame.fail_row<7>();
      break;
  }
  *ifail = frame.finish(*ifail);
  return result;
}

namespace {

// I_x(a, b) by the central beta worker's computation, and how it ended,
// for x with its complement cx = 1 - x as the caller has it: above 1/2 by
// the symmetry I_x(a, b) = 1 - I_cx(b, a), so that the worker never forms
// 1 - x itself where x lies near 1.
BetaTailsOutcome central_beta(double x, double cx, double a, double b, double tau, double *p) {
  double lower = 0.0, upper = 0.0, pdf = 0.0;
  if (x > 0.5) {
    const BetaTailsOutcome outcome = qel_beta_tails_checked(cx, b, a, tau, &lower, &upper, &pdf);
    *p = upper;
    return outcome;
  }
  const BetaTailsOutcome outcome = qel_beta_tails_checked(x, a, b, tau, &lower, &upper, &pdf);
  *p = lower;
  return outcome;
}

// How the non-central beta ended: G01GEF's failures in their order.
enum class BetaMixtureOutcome {
  kValue,
  kBadShape,            // a or b not positive
  kShapeTooLarge,       // a or b above 1e6
  kBadLambda,           // lambda negative or too large
  kBadX,                // x outside [0, 1]
  kBadMaxit,            // maxit < 1
  kNoConvergence,       // the sum did not end within maxit terms
  kProbabilityLimit,    // the probability is too close to 0 or 1
  kCentralNotAccurate,  // the central beta missed its accuracy
};

// G01GEF's checks, in their order.
BetaMixtureOutcome noncentral_beta_checks(double x, double a, double b, double rlamda, int maxit) {
  if (!(a > 0.0 && b > 0.0)) return BetaMixtureOutcome::kBadShape;
  if (a > 1.0e6 || b > 1.0e6) return BetaMixtureOutcome::kShapeTooLarge;
  if (!(rlamda >= 0.0 && rlamda <= -2.0 * ln_safe())) return BetaMixtureOutcome::kBadLambda;
  if (!(x >= 0.0 && x <= 1.0)) return BetaMixtureOutcome::kBadX;
  if (maxit < 1) return BetaMixtureOutcome::kBadMaxit;
  return BetaMixtureOutcome::kValue;
}

// The non-central beta lower tail at x whose complement 1 - x is cx, and
// how it ended: the body of G01GEF, shared with the F routine, which forms
// both x and cx without cancellation.  0 after a failed check.
double noncentral_beta(double x, double cx, double a, double b, double rlamda, double tol, int maxit,
                       BetaMixtureOutcome *outcome) {
  *outcome = noncentral_beta_checks(x, a, b, rlamda, maxit);
  if (*outcome != BetaMixtureOutcome::kValue) return 0.0;
  const double lsafe = ln_safe();
  const double tau = effective_tol(tol);
  if (rlamda == 0.0) {
    double p = 0.0;
    const BetaTailsOutcome central = central_beta(x, cx, a, b, tau, &p);
    if (central == BetaTailsOutcome::kProbabilityLimit) *outcome = BetaMixtureOutcome::kProbabilityLimit;
    if (central == BetaTailsOutcome::kNotAccurate) *outcome = BetaMixtureOutcome::kCentralNotAccurate;
    return p;
  }
  // x = 1 only where its complement is 0: the F routine's x rounds to 1
  // while cx still holds the distance from 1.
  if (x == 0.0 || cx == 0.0) return x == 0.0 ? 0.0 : 1.0;
  const double h = rlamda / 2.0;
  const bool high = x > 0.5;
  const double lx = math::log(x), l1x = high ? math::log(cx) : math::log1p(-x);
  // ln[x^(aa-1) (1 - x)^(bb-1) / B(aa, bb)], taken at the smaller of x and
  // 1 - x (the density is symmetric under x, aa, bb -> 1 - x, bb, aa).
  auto log_density = [&](double aa, double bb) {
    double out = 0.0;
    if (high)
      qel_log_beta_density_plain(cx, bb, aa, &out);
    else
      qel_log_beta_density_plain(x, aa, bb, &out);
    return out;
  };
  double l = (a >= 10.0 || b >= 10.0) ? lx + l1x + log_density(a, b)
                                      : lngamma(a + b) - lngamma(a) - lngamma(b) + a * lx + b * l1x;
  const double l0 = l - math::log(a);
  double p = 0.0;
  const bool warning = central_beta(x, cx, a, b, tau, &p) == BetaTailsOutcome::kNotAccurate;
  bool recurrence = true;
  double t = 0.0;
  if (l0 >= lsafe) {
    t = math::exp(l0);
  } else if (p == 0.0) {
    *outcome = BetaMixtureOutcome::kProbabilityLimit;
    return 0.0;
  } else if (p == 1.0) {
    double pm = 1.0;
    const BetaTailsOutcome central = central_beta(x, cx, a + maxit, b, tau, &pm);
    if (central != BetaTailsOutcome::kValue || pm == 1.0) {
      *outcome = BetaMixtureOutcome::kProbabilityLimit;
      return 1.0;
    }
    recurrence = false;
  } else {
    recurrence = false;
  }
  double w = math::exp(-h), r = 1.0 - w, s = p * w, e = 0.0;
  for (int k = 1;; ++k) {
    p -= t;
    if (!recurrence) {
      const double ak = a + k;
      l = b > 1.0 ? lx + l1x + log_density(ak, b) - math::log(ak)
                  : math::log(b / ((ak + b) * ak)) + lx + l1x + log_density(ak, b + 1.0);
      if (l >= lsafe) {
        t = math::exp(l);
        recurrence = true;
      } else {
        t = 0.0;
      }
    } else {
      t = t * (a + b + k - 1.0) * x / (a + k);
    }
    w = w * h / k;
    r -= w;
    s += p * w;
    e = (p - t) * r;
    if (k >= maxit || std::fabs(e) <= tau) break;
  }
  if (e > tau) {
    *outcome = BetaMixtureOutcome::kNoConvergence;
  } else if (warning) {
    *outcome = BetaMixtureOutcome::kCentralNotAccurate;
  }
  return s >= 1.0 ? 1.0 : (s < 0.0 ? 0.0 : s);
}

}  // namespace

double G01GEF(double x, double a, double b, double rlamda, double tol, int maxit, int *ifail) {
  ValueWorkerFrame<kG01gefFailures> frame("G01GEF");
  BetaMixtureOutcome outcome = BetaMixtureOutcome::kValue;
  const double result = noncentral_beta(x, 1.0 - x, a, b, rlamda, tol, maxit, &outcome);
  switch (outcome) {
    case BetaMixtureOutcome::kValue:
      break;
    case BetaMixtureOutcome::kBadShape:
      frame.fail_row<0>(a, b);
      break;
    case BetaMixtureOutcome::kShapeTooLarge:
      frame.fail_row<1>(a, b);
      break;
    case BetaMixtureOutcome::kBadLambda:
      frame.fail_row<2>(rlamda);
      break;
    case BetaMixtureOutcome::kBadX:
      frame.fail_row<3>(x);
      break;
    case BetaMixtureOutcome::kBadMaxit:
      frame.fail_row<4>(maxit);
      break;
    case BetaMixtureOutcome::kNoConvergence:
      frame.fail_row<5>(maxit);
      break;
    case BetaMixtureOutcome::kProbabilityLimit:
      frame.fail_row<6>();
      break;
    case BetaMixtureOutcome::kCentralNotAccurate:
      frame.fail_row<7>();
      break;
  }
  *ifail = frame.finish(*ifail);
  return result;
}

double G01GDF(double f, double df1, double df2, double rlamda, double tol, int maxit, int *ifail) {
  ValueWorkerFrame<kG01gdfFailures> frame("G01GDF");
  double result = 0.0;
  if (!(df1 > 0.0 && df2 > 0.0)) {
    frame.fail_row<0>(df1, df2);
  } else if (df1 > 1.0e6) {
    frame.fail_row<1>(df1);
  } else if (!(f > 0.0)) {
    frame.fail_row<2>(f);
  } else if (!(rlamda >= 0.0)) {
    frame.fail_row<3>(rlamda);
  } else if (maxit < 1) {
    frame.fail_row<4>(maxit);
  } else if (df2 > 1.0e6) {
    // The chi-square limit, whose checks the ones above have passed.
    ChiMixtureOutcome chi = ChiMixtureOutcome::kValue;
    result = noncentral_chi_square(df1 * f, df1, rlamda, tol, maxit, &chi);
    switch (chi) {
      case ChiMixtureOutcome::kPoissonWeight:
        frame.fail_row<7>();
        break;
      case ChiMixtureOutcome::kNoConvergence:
        frame.fail_row<6>(maxit);
        break;
      case ChiMixtureOutcome::kCentralFailed:
        frame.fail_row<8>();
        break;
      case ChiMixtureOutcome::kValue:
      case ChiMixtureOutcome::kBadDf:
      case ChiMixtureOutcome::kBadLambda:
      case ChiMixtureOutcome::kBadX:
      case ChiMixtureOutcome::kNoDegrees:
      case ChiMixtureOutcome::kBadMaxit:
        break;
    }
  } else {
    // x = v/(df2 + v) and its complement df2/(df2 + v), each without
    // cancellation, so that 1 - x keeps its digits for large f.
    const double v = df1 * f;
    const double x = qel_positive_quotient(v, df2 + v), cx = qel_positive_quotient(df2, df2 + v);
    BetaMixtureOutcome beta = BetaMixtureOutcome::kValue;
    result = noncentral_beta(x, cx, qel_half_shape(df1), qel_half_shape(df2), rlamda, tol, maxit, &beta);
    switch (beta) {
      case BetaMixtureOutcome::kValue:
        break;
      case BetaMixtureOutcome::kBadShape:
      case BetaMixtureOutcome::kShapeTooLarge:
      case BetaMixtureOutcome::kBadLambda:
      case BetaMixtureOutcome::kBadX:
      case BetaMixtureOutcome::kBadMaxit:
        // Only lambda can fail the mixture's checks after the ones above.
        frame.fail_row<5>(rlamda);
        break;
      case BetaMixtureOutcome::kNoConvergence:
        frame.fail_row<6>(maxit);
        break;
      case BetaMixtureOutcome::kProbabilityLimit:
        frame.fail_row<7>();
        result = 0.0;
        break;
      case BetaMixtureOutcome::kCentralNotAccurate:
        frame.fail_row<8>();
        break;
    }
  }
  *ifail = frame.finish(*ifail);
  return result;
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" {

double g01gbc(double t, double df, double delta, double tol, int max_iter, QelErrorRecord *fail) {
  constexpr const char *kName = "g01gbc";
  qel_clear_record(fail);
  if (!qel_real_at_least(fail, kName, "df", df, 1.0, "1.0")) return 0.0;
  if (!qel_int_at_least(fail, kName, "max_iter", max_iter, 1, "1")) return 0.0;
  int ifail = 1;
  const double r = byval::G01GBF(t, df, delta, tol, max_iter, &ifail);
  if (qel_ifail_succeeded<byval::kG01gbfFailures>(fail, kName, ifail, df, max_iter)) qel_report_success(kName, fail);
  return r;
}

double g01gcc(double x, double df, double lambda, double tol, int max_iter, QelErrorRecord *fail) {
  constexpr const char *kName = "g01gcc";
  qel_clear_record(fail);
  if (!qel_real_at_least(fail, kName, "df", df, 0.0, "0.0")) return 0.0;
  if (!qel_real_at_least(fail, kName, "lambda", lambda, 0.0, "0.0")) return 0.0;
  if (!qel_real_at_least(fail, kName, "x", x, 0.0, "0.0")) return 0.0;
  if (!qel_check<QE_2_REAL_ARG_CONS>(!(lambda == 0.0 && df == 0.0), fail, kName, "df", df, "lambda", lambda,
                                     "lambda > 0.0 if df = 0.0"))
    return 0.0;
  if (!qel_int_at_least(fail, kName, "max_iter", max_iter, 1, "1")) return 0.0;
  int ifail = 1;
  const double r = byval::G01GCF(x, df, lambda, tol, max_iter, &ifail);
  if (qel_ifail_succeeded<byval::kG01gcfFailures>(fail, kName, ifail, max_iter)) qel_report_success(kName, fail);
  return r;
}

double g01gdc(double f, double df1, double df2, double lambda, double tol, int max_iter, QelErrorRecord *fail) {
  constexpr const char *kName = "g01gdc";
  qel_clear_record(fail);
  if (!qel_check<QE_REAL_ARG_CONS>(df1 > 0.0 && df1 <= 1.0e6, fail, kName, "df1", df1, "0.0 < df1 <= 1.0e6"))
    return 0.0;
  if (!qel_real_above(fail, kName, "df2", df2, 0.0, "0.0")) return 0.0;
  if (!qel_real_above(fail, kName, "f", f, 0.0, "0.0")) return 0.0;
  if (!qel_check<QE_REAL_ARG_CONS>(lambda >= 0.0 && lambda <= -2.0 * math::log(x02akc()), fail, kName, "lambda",
                                   lambda, "0.0 <= lambda <= -2.0*log(X02AMC)"))
    return 0.0;
  if (!qel_int_at_least(fail, kName, "max_iter", max_iter, 1, "1")) return 0.0;
  int ifail = 1;
  const double r = byval::G01GDF(f, df1, df2, lambda, tol, max_iter, &ifail);
  if (qel_ifail_succeeded<byval::kG01gdfFailures>(fail, kName, ifail, max_iter)) qel_report_success(kName, fail);
  return r;
}

double g01gec(double x, double a, double b, double lambda, double tol, int max_iter, QelErrorRecord *fail) {
  constexpr const char *kName = "g01gec";
  qel_clear_record(fail);
  if (!qel_check<QE_REAL_ARG_CONS>(a > 0.0 && a <= 1.0e6, fail, kName, "a", a, "0.0 < a <= 1.0e6")) return 0.0;
  if (!qel_check<QE_REAL_ARG_CONS>(b > 0.0 && b <= 1.0e6, fail, kName, "b", b, "0.0 < b <= 1.0e6")) return 0.0;
  if (!qel_check<QE_REAL_ARG_CONS>(lambda >= 0.0 && lambda <= -2.0 * math::log(x02akc()), fail, kName, "lambda",
                                   lambda, "0.0 <= lambda <= -2.0*log(X02AMC)"))
    return 0.0;
  if (!qel_check<QE_REAL_ARG_CONS>(x >= 0.0 && x <= 1.0, fail, kName, "x", x, "0.0 <= x <= 1.0")) return 0.0;
  if (!qel_int_at_least(fail, kName, "max_iter", max_iter, 1, "1")) return 0.0;
  int ifail = 1;
  const double r = byval::G01GEF(x, a, b, lambda, tol, max_iter, &ifail);
  if (qel_ifail_succeeded<byval::kG01gefFailures>(fail, kName, ifail, max_iter)) qel_report_success(kName, fail);
  return r;
}

}  // extern "C"
