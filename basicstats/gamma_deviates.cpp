// Gamma and chi-square deviates: algorithm AS 91 of Best and Roberts.  The
// deviate of chi-square with 2a degrees of freedom starts from one of three
// approximations and is refined by seventh-order Taylor steps on the
// incomplete gamma ratio; the gamma deviate is that value times b/2.  Above
// 1e5 degrees of freedom the chi-square deviate is Wilson and Hilferty's
// cube without iteration.
#include <cmath>

#include "basicstats/internal.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "specfun/qel_specfun.h"
#include "specfun/services.h"

namespace qel {
namespace {

constexpr int kMaxSteps = 100;
constexpr double kLargeDf = 1.0e5;

struct GammaDeviate {
  double value;
  GammaStatus status;
};

// The deviate of a lower-tail probability p and the matching upper tail q
// = 1 - p for 0 < a <= 1e6, b > 0, of which the caller gives one
// (`upper_given` says which, 0 < given < 1) and the other is formed only
// where that is exact (the larger tail, at least 1/2) or only rounded; the
// smaller tail always enters as given.  `S`, a flavour, supplies the
// machine precision, safe range, ln Gamma, Normal deviate and incomplete
// gamma ratio P (false when it fails).
template <class S>
GammaDeviate gamma_deviate(double given, bool upper_given, double a, double b, double tol) {
  const double eps = std::fmax(S::precision(), 1e-18);
  const double tau = (tol > 50.0 * eps && tol < 1.0) ? tol : 50.0 * eps;
  const double lntiny = math::log(S::safe());
  const double ln2 = 0.6931471805599453;
  const double g = S::lngamma(a);
  const double c = a - 1.0;
  const double p = upper_given ? 1.0 - given : given;
  // An upper tail below 1/2 is the smaller one and is used as given; from
  // a lower tail or a larger upper one, p is exact and serves as before.
  const bool small_upper = upper_given && given < 0.5;
  const double lnp = small_upper ? math::log1p(-given) : math::log(p);
  const double lnq = upper_given ? math::log(given) : math::log(1.0 - p);

  double w;
  if (a < -0.62 * lnp) {
    const double f = (math::log(a) + a * ln2 + lnp + g) / a;
    if (f < lntiny) return {0.0, GammaStatus::kCloseToTail};
    w = math::exp(f);
    if (w < tau) return {w * b / 2.0, GammaStatus::kOk};
  } else if (a > 0.16) {
    const double z = small_upper ? -S::normal_deviate(given) : S::normal_deviate(p);
    const double h = 0.111111 / a;
    const double r = z * std::sqrt(h) + 1.0 - h;
    w = 2.0 * a * r * r * r;
    if (w > 4.4 * a + 6.0) w = -2.0 * (lnq - c * math::log(w / 2.0) + g);
  } else {
    // Newton steps on a rational approximation of 1 = e^F, F = ln q + g +
    // w/2 + c ln 2 + ln(p2/p1); they settle within a few steps, and the
    // bound stops a run on a value that is no number.  While e^F is far
    // below 1 (an upper tail far below e^-g) the step on e^F would be
    // about 2 at most, so the step is Newton's on F itself (F' = -t).
    w = 0.4;
    bool settled = false;
    for (int k = 0; k < kMaxSteps && !settled; ++k) {
      const double prev = w;
      const double p1 = 1.0 + w * (4.67 + w);
      const double p2 = w * (6.73 + w * (6.66 + w));
      const double t = -0.5 + (4.67 + 2.0 * w) / p1 - (6.73 + w * (13.32 + 3.0 * w)) / p2;
      const double f = lnq + g + 0.5 * w + c * ln2 + math::log(p2 / p1);
      w -= (f < -1.0 ? -f : 1.0 - math::exp(lnq + g + 0.5 * w + c * ln2) * p2 / p1) / t;
      settled = std::fabs(prev / w - 1.0) <= 0.01;
      if (!std::isfinite(w)) break;
    }
    if (!settled) return {w * b / 2.0, GammaStatus::kNotConverged};
  }

  const double s6 = (120.0 + c * (346.0 + 127.0 * c)) / 5040.0;
  // p - P(a, w/2), the residual of each step.  Where the upper tail is the
  // smaller one it is formed as Q(a, w/2) - q from the upper ratio and q as
  // given or as the exact complement of p, since P = 1 - Q near 1 has lost
  // the digits of the small tail.
  const bool upper = upper_given ? given < 0.5 : p > 0.5;
  const double complement = upper_given ? given : 1.0 - p;
  // The Taylor series is one in the step relative to w, times c, and it
  // serves while the tail at w is within a factor 2 of its target.  Far in
  // the lower tail of a large shape P grows like w^a: a start a few per
  // cent short asks for a step many times w, which the series sums to a
  // value beyond the root on either side, even below 0, and from above the
  // steps shrink w by about 1/a each.  Outside that factor the step is
  // Newton's on ln P against ln w (P ~ w^a there), or on ln Q against w in
  // the upper tail (Q ~ e^(-w/2)).  Every step is kept inside the bracket
  // of the iterates whose residuals have opposite signs; a step that leaves
  // it takes the geometric mean of the bracket instead, or doubles w while
  // no iterate lies above the root.
  double lo = 0.0, hi = HUGE_VAL;
  const double target = upper ? complement : p;
  double pw = 0.0, qw = 0.0;
  if (!S::incomplete_gamma(a, w / 2.0, tau, &pw, &qw)) return {0.0, GammaStatus::kGammaFailed};
  for (int k = 1;; ++k) {
    const double p2 = upper ? qw - complement : p - pw;
    if (p2 > 0.0) lo = w;
    if (p2 < 0.0) hi = w;
    // 1/f(w), f the density of chi-square with 2a degrees of freedom.
    const double e = math::exp(a * ln2 + g + w / 2.0 - c * math::log(w));
    const double tail = upper ? qw : pw;
    double wnew;
    if (tail > 0.5 * target && tail < 2.0 * target) {
      const double t = p2 * e;
      const double bb = t / w;
      const double aa = 0.5 * t - bb * c;
      const double s1 = (210.0 + aa * (140.0 + aa * (105.0 + aa * (84.0 + aa * (70.0 + 60.0 * aa))))) / 420.0;
      const double s2 = (420.0 + aa * (735.0 + aa * (966.0 + aa * (1141.0 + 1278.0 * aa)))) / 2520.0;
      const double s3 = (210.0 + aa * (462.0 + aa * (707.0 + 932.0 * aa))) / 2520.0;
      const double s4 = (252.0 + aa * (672.0 + 1182.0 * aa) + c * (294.0 + aa * (889.0 + 1740.0 * aa))) / 5040.0;
      const double s5 = (84.0 + 264.0 * aa + c * (175.0 + 606.0 * aa)) / 2520.0;
      wnew = w + t * (1.0 + 0.5 * t * s1 - bb * c * (s1 - bb * (s2 - bb * (s3 - bb * (s4 - bb * (s5 - bb * s6))))));
    } else if (upper) {
      wnew = w + math::log(tail / target) * tail * e;
    } else {
      wnew = w * math::exp(math::log(target / tail) * tail * e / w);
    }
    // At the root the residual is rounding, and a last step within the
    // tolerance may fall just outside the bracket: that one is kept.
    if (!(wnew > lo && wnew < hi) && !(std::fabs(w / wnew - 1.0) <= tau)) {
      wnew = hi == HUGE_VAL ? 2.0 * lo : (lo > 0.0 ? std::sqrt(lo) * std::sqrt(hi) : hi / 2.0);
    }
    if (std::fabs(w / wnew - 1.0) <= tau) return {wnew * b / 2.0, GammaStatus::kOk};
    if (k >= kMaxSteps) return {wnew * b / 2.0, GammaStatus::kNotConverged};
    w = wnew;
    if (!S::incomplete_gamma(a, w / 2.0, tau, &pw, &qw)) return {0.0, GammaStatus::kGammaFailed};
  }
}

// The public routine's flavour: the public special functions and the
// Normal deviate of g01cec.
struct GammaPublicFlavour : PublicFlavour {
  static double lngamma(double v) {
    QelErrorRecord local{};
    return s14abc(v, &local);
  }
  static double normal_deviate(double p) { return qel_normal_deviate(p); }
  static bool incomplete_gamma(double a, double x, double tol, double *p, double *q) {
    QelErrorRecord local{};
    s14bac(a, x, tol, p, q, &local);
    return local.code == 0;
  }
};

// The by-value workers' flavour: the public special functions and the
// by-value Normal deviate.
struct GammaValueFlavour : ValueFlavour {
  static double lngamma(double v) { return GammaPublicFlavour::lngamma(v); }
  static double normal_deviate(double p) {
    int inner = 1;
    return byval::G01FAZ(p, &inner);
  }
  static bool incomplete_gamma(double a, double x, double tol, double *p, double *q) {
    return GammaPublicFlavour::incomplete_gamma(a, x, tol, p, q);
  }
};

// The by-reference workers' flavour.
struct GammaRefFlavour : RefFlavour {
  static double lngamma(double v) {
    QelCodedError local = {};
    int inner = 1;
    return S14ABF(&v, local, kCodedErrorLength, &inner);
  }
  static double normal_deviate(double p) {
    int inner = 1;
    return G01FAZ(&p, &inner);
  }
  static bool incomplete_gamma(double a, double x, double tol, double *p, double *q) {
    QelCodedError local = {};
    int inner = 1;
    S14BAF(&a, &x, &tol, p, q, local, kCodedErrorLength, &inner);
    return inner == 0;
  }
};

// Wilson and Hilferty's chi-square deviate for many degrees of freedom.
double chi_square_cube(double z, double df) {
  const double h = 2.0 / (9.0 * df);
  const double r = z * std::sqrt(h) + 1.0 - h;
  return df * r * r * r;
}

// The result returned for a deviate: 0 where the start underflowed or the
// incomplete gamma ratio failed.
double public_value(const GammaDeviate &d) {
  return d.status == GammaStatus::kCloseToTail || d.status == GammaStatus::kGammaFailed ? 0.0 : d.value;
}

// How a deviate ended, as a failure of a worker whose rows First, First + 1
// and First + 2 are a start that underflows, no convergence and a failed
// incomplete gamma ratio.
template <std::size_t First, class Frame>
void raise_status(Frame &frame, GammaStatus status) {
  switch (status) {
    case GammaStatus::kCloseToTail: fail_row<First>(frame); break;
    case GammaStatus::kNotConverged: fail_row<First + 1>(frame); break;
    case GammaStatus::kGammaFailed: fail_row<First + 2>(frame); break;
    case GammaStatus::kOk: break;
  }
}

// The checks and result of the gamma deviate worker, the same in both
// flavours; `S` is the flavour and `frame` one of G01fff's twin frames.
template <class S, class Frame>
double gamma_deviate_worker(Frame &frame, double p, double a, double b, double tol) {
  double result = 0.0;
  if (!(p >= 0.0 && p < 1.0)) {
    fail_row<0>(frame, p);
  } else if (!(a > 0.0)) {
    fail_row<1>(frame, a);
  } else if (a > 1.0e6) {
    fail_row<2>(frame, a);
  } else if (!(b > 0.0)) {
    fail_row<3>(frame, b);
  } else if (p > 0.0) {
    const GammaDeviate d = gamma_deviate<S>(p, false, a, b, tol);
    raise_status<4>(frame, d.status);
    result = public_value(d);
  }
  return result;
}

// The deviate of the chi-square deviate worker for 0 < p < 1, df > 0 in the
// flavour `S`: up to 1e5 degrees of freedom the gamma deviate of the gamma
// deviate worker (shape df/2, scale 2, tolerance 5e-6), beyond them Wilson
// and Hilferty's cube.  A shape that underflows to 0 (df the least
// subnormal) fails the gamma deviate worker's check of its shape, which
// leaves the deviate 0 without a failure.
template <class S>
GammaDeviate worker_chi_square_deviate(double p, double df) {
  if (df > kLargeDf) return {chi_square_cube(S::normal_deviate(p), df), GammaStatus::kOk};
  const double a = df / 2.0;
  if (!(a > 0.0)) return {0.0, GammaStatus::kOk};
  return gamma_deviate<S>(p, false, a, 2.0, 5e-6);
}

// The checks and result of the chi-square deviate worker, the same in both
// flavours (one of G01fcf's twin frames).
template <class S, class Frame>
double chi_square_deviate_worker(Frame &frame, double p, double df) {
  double result = 0.0;
  if (!(p >= 0.0 && p < 1.0)) {
    fail_row<0>(frame, p);
  } else if (!(df > 0.0)) {
    fail_row<1>(frame, df);
  } else if (p > 0.0) {
    const GammaDeviate d = worker_chi_square_deviate<S>(p, df);
    raise_status<2>(frame, d.status);
    result = public_value(d);
  }
  return result;
}

constexpr WorkerFailure kG01fffFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, P .lt. 0.0 or P .ge. 1.0: P = ',E13.5,'.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, A .le. 0.0: A = ',E13.5,'.')"},
    {.ierror = 2, .message = 99993, .lines = "(' ** On entry, A is too large: A = ',E13.5,'.')"},
    {.ierror = 2, .message = 99994, .lines = "(' ** On entry, B .le. 0.0: B = ',E13.5,'.')"},
    {.ierror = 3, .message = 99996, .lines = "(' ** P is too close to 0.0 or 1.0.')"},
    {.ierror = 4, .message = 99997, .lines = "(' ** Solution fails to converge.')"},
    {.ierror = 5, .message = 99995, .lines = "(' ** Convergence failure in calculating gamma integral.')"},
};

constexpr WorkerFailure kG01fcfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, P .lt. 0 or P .gt. 1: P = ',1P,E13.5,'.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, DF .le. 0.0: DF = ',1P,E13.5,'.')"},
    {.ierror = 3, .message = 99996, .lines = "(' ** P is too close to 0.0 or 1.0.')"},
    {.ierror = 4, .message = 99995, .lines = "(' ** Solution has failed to converge.')"},
    {.ierror = 5, .message = 99997, .lines = "(' ** Convergence fails in incomplete gamma function.')"},
};

constexpr ValueWorkerFailure kG01fffValueFailures[] = {
    {1, " ** On entry, P.lt.0.0 .OR. P.ge.1.0: P = %13.5e"},
    {2, " ** On entry, A.le.0.0 : A = %13.5e"},
    {2, " ** On entry, A is too large: A = %13.5e"},
    {2, " ** On entry, B .le. 0.0 : B = %13.5e"},
    {3, " ** P is too close to 0.0 or 1.0"},
    {4, " ** Solution fails to converge."},
    {5, " ** Convergence failure in calculating gamma integral."},
};

constexpr ValueWorkerFailure kG01fcfValueFailures[] = {
    {1, " ** On entry, P.lt.0 .OR. P.gt.1: P = %13.5e"},
    {2, " ** On entry, DF.le.0.0 : DF = %13.5e"},
    {3, " ** P is too close to 0.0 or 1.0 "},
    {4, " ** Solution has failed to converge"},
    {5, " ** Convergence fails in incomplete gamma function."},
};

using G01fff = TwinFrames<kG01fffFailures, kG01fffValueFailures>;
using G01fcf = TwinFrames<kG01fcfFailures, kG01fcfValueFailures>;

}  // namespace

double G01FFF(const double *p, const double *a, const double *b, const double *tol, char *errbuf, int errbuf_len,
              int *ifail) {
  return G01fff::run_ref("G01FFF", errbuf, errbuf_len, ifail, [&](auto &frame) {
    return gamma_deviate_worker<GammaRefFlavour>(frame, *p, *a, *b, *tol);
  });
}

double G01FCF(const double *p, const double *df, char *errbuf, int errbuf_len, int *ifail) {
  return G01fcf::run_ref("G01FCF", errbuf, errbuf_len, ifail, [&](auto &frame) {
    return chi_square_deviate_worker<GammaRefFlavour>(frame, *p, *df);
  });
}

namespace byval {

double G01FFF(double p, double a, double b, double tol, int *ifail) {
  return G01fff::run_value("G01FFF", ifail, [&](auto &frame) {
    return gamma_deviate_worker<GammaValueFlavour>(frame, p, a, b, tol);
  });
}

double G01FCF(double p, double df, int *ifail) {
  return G01fcf::run_value("G01FCF", ifail, [&](auto &frame) {
    return chi_square_deviate_worker<GammaValueFlavour>(frame, p, df);
  });
}

}  // namespace byval

namespace {

// The chi-square deviate of g01fcc for the tail `given` (the lower one, or
// the upper one when upper_given), 0 < given < 1, in the flavour `S`.
template <class S>
GammaDeviate chi_square_deviate(double given, bool upper_given, double df) {
  if (df > kLargeDf) {
    // The Normal deviate of an upper tail below 1/2 is that of q negated
    // (symmetric, without forming 1 - q); otherwise that of p, exact.
    const double z = upper_given && given < 0.5 ? -S::normal_deviate(given)
                                                : S::normal_deviate(upper_given ? 1.0 - given : given);
    return {chi_square_cube(z, df), GammaStatus::kOk};
  }
  // The gamma deviate of g01ffc: shape df/2, scale 2, tolerance 5e-6.
  return gamma_deviate<S>(given, upper_given, df / 2.0, 2.0, 5e-6);
}

// The report of g01ffc and g01fcc for how a deviate ended.
void report_deviate(QelErrorRecord *fail, const char *routine, GammaStatus status) {
  switch (status) {
    case GammaStatus::kCloseToTail:
      qel_report<QE_PROBAB_CLOSE_TO_TAIL>(fail, routine);
      break;
    case GammaStatus::kGammaFailed:
      qel_report<QE_GAM_NOT_CONV>(fail, routine);
      break;
    case GammaStatus::kNotConverged:
      qel_report<QE_ALG_NOT_CONV>(fail, routine, kMaxSteps);
      break;
    case GammaStatus::kOk:
      qel_report_success(routine, fail);
      break;
  }
}

// The chi-square deviate of an upper tail q without checks, in the flavour
// `S`.
template <class S>
double upper_deviate(double q, double df, GammaStatus *outcome) {
  *outcome = GammaStatus::kOk;
  if (!(q < 1.0)) return 0.0;
  if (!(q > 0.0)) return HUGE_VAL;
  const GammaDeviate d = chi_square_deviate<S>(q, true, df);
  *outcome = d.status;
  return public_value(d);
}

}  // namespace

double qel_chi_square_deviate(double p, double df, GammaStatus *outcome) {
  *outcome = GammaStatus::kOk;
  if (!(p > 0.0)) return 0.0;
  const GammaDeviate d = chi_square_deviate<GammaPublicFlavour>(p, false, df);
  *outcome = d.status;
  return public_value(d);
}

double qel_chi_square_upper_deviate(double q, double df, GammaStatus *outcome) {
  return upper_deviate<GammaPublicFlavour>(q, df, outcome);
}

namespace byval {

double chi_square_deviate(double p, double df, GammaStatus *outcome) {
  const GammaDeviate d = worker_chi_square_deviate<GammaValueFlavour>(p, df);
  *outcome = d.status;
  return public_value(d);
}

double chi_square_upper_deviate(double q, double df, GammaStatus *outcome) {
  return upper_deviate<GammaValueFlavour>(q, df, outcome);
}

double chi_square_upper_deviate(double q, double df, int *ifail) {
  // G01FCF's failure numbers from its rows, on a silent frame.
  *ifail = 1;
  return G01fcf::run_value("G01FCF", ifail, [&](auto &frame) {
    GammaStatus status = GammaStatus::kOk;
    const double value = chi_square_upper_deviate(q, df, &status);
    raise_status<2>(frame, status);
    return value;
  });
}

}  // namespace byval

}  // namespace qel

using namespace qel;

extern "C" double g01ffc(double p, double a, double b, double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g01ffc";
  qel_clear_record(fail);
  if (!qel_real_at_least(fail, kName, "p", p, 0.0, "0.0")) return 0.0;
  if (!qel_real_below(fail, kName, "p", p, 1.0, "1.0")) return 0.0;
  if (!qel_real_above(fail, kName, "a", a, 0.0, "0.0")) return 0.0;
  if (!qel_real_at_most(fail, kName, "a", a, 1.0e6, "1.0e6")) return 0.0;
  if (!qel_real_above(fail, kName, "b", b, 0.0, "0.0")) return 0.0;
  double result = 0.0;
  GammaStatus outcome = GammaStatus::kOk;
  if (p > 0.0) {
    const GammaDeviate d = gamma_deviate<GammaPublicFlavour>(p, false, a, b, tol);
    outcome = d.status;
    result = public_value(d);
  }
  report_deviate(fail, kName, outcome);
  return result;
}

extern "C" double g01fcc(double p, double df, QelErrorRecord *fail) {
  constexpr const char *kName = "g01fcc";
  qel_clear_record(fail);
  if (!qel_real_at_least(fail, kName, "p", p, 0.0, "0.0")) return 0.0;
  if (!qel_real_below(fail, kName, "p", p, 1.0, "1.0")) return 0.0;
  if (!qel_real_above(fail, kName, "df", df, 0.0, "0.0")) return 0.0;
  GammaStatus outcome = GammaStatus::kOk;
  const double result = qel_chi_square_deviate(p, df, &outcome);
  report_deviate(fail, kName, outcome);
  return result;
}
