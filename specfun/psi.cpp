// The psi (digamma) function and its derivatives for real argument:
// s14acc (psi(x) - ln x), s14adc (scaled derivatives W(k, x) =
// (-1)^(k+1) psi^(k)(x) / k!) and s14aec (psi^(k)(x) for any real x), with
// their workers S14ACF, S14ADF (by reference), the by-value copy of S14ADF
// and S14AEF.
//
// All rest on one core, Amos's algorithm for derivatives of the psi
// function: an asymptotic expansion at a shifted argument followed by
// backward recurrence, or direct sums for high orders at small x.  The core
// exists in a by-value and a by-reference copy that differ only in the
// machine constants they read.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "specfun/gamma_tables.h"
#include "specfun/internal.h"
#include "specfun/phase_reduction.h"

namespace qel {
namespace {

// How the core ended.
enum class PsiOutcome {
  kOk,
  kBadX,
  kBadN,
  kBadKode,
  kBadM,
  kUnderflow,
  kOverflow,
  kWorkspace,
};

constexpr int kMaxRecurrence = 100;  // longest backward recurrence
constexpr double kLog10Of2 = 0.30102999566398119;

// The two copies of the core differ in their machine constants, the
// mantissa digits (base 2) among them.
struct PsiValueFlavour : ValueFlavour {
  static int digits() { return 53; }
};

struct PsiRefFlavour : RefFlavour {
  static int digits() { return qel_mantissa_digits(); }
};

// B(1) .. B(22) of the expansion, indexed from 1.
double bernoulli(int k) { return tables::kPsiBernoulli[static_cast<std::size_t>(k - 1)]; }

// Derivatives of the psi function, Amos's algorithm: kode 1 gives
// ans[j] = W(n + j, x) = (-1)^(n+j+1) psi^(n+j)(x) / (n+j)!, kode 2 the
// same with -psi(x) + ln x for n = 0.
template <class F>
PsiOutcome psi_core(double x, int n, int kode, int m, double ans[]) {
  if (!(x > 0.0)) return PsiOutcome::kBadX;
  if (n < 0) return PsiOutcome::kBadN;
  if (kode != 1 && kode != 2) return PsiOutcome::kBadKode;
  if (m < 1) return PsiOutcome::kBadM;

  // Highest order, in floating point so that n + m - 1 cannot overflow.
  const double nn = static_cast<double>(n) + static_cast<double>(m) - 1.0;
  double fn = nn;
  const double fnp = fn + 1.0;
  const double wdtol = std::fmax(F::precision(), 5e-19);
  const double elim = -math::log(F::safe());
  const double xln = math::log(x);

  if (std::fabs(xln * fnp) >= elim) {
    return xln * fnp > 0.0 ? PsiOutcome::kUnderflow : PsiOutcome::kOverflow;
  }

  if (x < wdtol) {
    ans[0] = math::pow(x, -(static_cast<double>(n) + 1.0));
    for (int j = 1; j < m; ++j) ans[j] = ans[j - 1] / x;
    if (n == 0 && kode == 2) ans[0] += xln;
    return PsiOutcome::kOk;
  }

  // Where the asymptotic expansion is accurate.
  const double rln = std::fmin(kLog10Of2 * F::digits(), 18.06);
  double fln = std::fmax(rln, 3.0) - 3.0;
  const double yint = 3.5 + 0.4 * fln;
  const double slope = 0.21 + fln * (0.0006038 * fln + 0.008677);
  const double xmin = std::floor(yint + slope * fn) + 1.0;

  if (n != 0) {
    double arg = (-std::fmin(xln, 0.0) - 2.302 * rln) / n;
    arg = std::fmin(arg, 0.0);
    const double e = math::exp(arg);
    const double xm = std::fabs(arg) < 1e-3 ? -arg : 1.0 - e;
    fln = x * xm / e;
    if (xmin - x > 7.0 && fln < 15.0) {
      // Direct sums of (x + i)^-(k+1).
      const int nt = static_cast<int>(fln) + 1;
      std::array<double, 16> trm{};
      const double np = static_cast<double>(n) + 1.0;
      double t = math::exp(-np * xln);
      double s = t;
      double den = x;
      for (int i = 1; i <= nt; ++i) {
        den += 1.0;
        trm[i] = math::pow(den, -np);
        s += trm[i];
      }
      ans[0] = s;
      for (int j = 1; j < m; ++j) {
        t /= x;
        s = t;
        const double tols = t * wdtol / 5.0;
        den = x;
        for (int i = 1; i <= nt; ++i) {
          den += 1.0;
          trm[i] /= den;
          s += trm[i];
          if (trm[i] < tols) break;
        }
        ans[j] = s;
      }
      return PsiOutcome::kOk;
    }
  }

  // Shift the argument up to xmin where needed.
  double xdmy = x;
  double xdmln = xln;
  double xinc = 0.0;
  if (x < xmin) {
    xinc = xmin - std::trunc(x);
    xdmy = x + xinc;
    xdmln = math::log(xdmy);
  }

  // Asymptotic expansion for the highest order at xdmy.
  double t = fn * xdmln;
  if (std::fmax(std::fabs(t), std::fmax(std::fabs(2.0 * xdmln), std::fabs(t + xdmln))) > elim) {
    return PsiOutcome::kUnderflow;
  }
  double tss = math::exp(-t);
  const double tt = 0.5 / xdmy;
  double t1 = tt;
  if (fn != 0.0) t1 = tt + 1.0 / fn;
  const double tst = wdtol * tt;
  const double rxsq = 1.0 / (xdmy * xdmy);
  const double ta = 0.5 * rxsq;
  t = fnp * ta;
  double s = t * bernoulli(3);
  std::array<double, 23> trm{};
  if (std::fabs(s) >= tst) {
    double tk = 2.0;
    for (int k = 4; k <= 22; ++k) {
      t = t * ((tk + fn + 1.0) / (tk + 1.0)) * ((tk + fn) / (tk + 2.0)) * rxsq;
      trm[k] = t * bernoulli(k);
      if (std::fabs(trm[k]) < tst) break;
      s += trm[k];
      tk += 2.0;
    }
  }
  s = (s + t1) * tss;

  int nx = 0;
  std::array<double, kMaxRecurrence + 1> trmr{};
  if (xinc != 0.0) {
    // Backward recurrence from xdmy to x.
    if (xinc > kMaxRecurrence) {
      return PsiOutcome::kWorkspace;
    }
    nx = static_cast<int>(xinc);
    if (fn != 0.0) {
      double xm = xinc - 1.0;
      double fx = x + xm;
      for (int i = 1; i <= nx; ++i) {
        trmr[i] = math::pow(fx, -fnp);
        s += trmr[i];
        xm -= 1.0;
        fx = x + xm;
      }
    }
  }

  // Order 0 with a shift: psi recurrence.
  auto finish_order_zero = [&](double s0) {
    if (xinc != 0.0) {
      for (int i = 1; i <= nx; ++i) s0 += 1.0 / (x + (nx - i));
    }
    if (kode == 2) {
      ans[0] = xdmy != x ? s0 - math::log(xdmy / x) : s0;
    } else {
      ans[0] = s0 - xdmln;
    }
  };

  if (fn == 0.0) {
    finish_order_zero(s);
    return PsiOutcome::kOk;
  }
  ans[m - 1] = s;

  // Lower orders by the same expansion, reusing the terms.
  for (int j = m - 2; j >= 0; --j) {
    fn -= 1.0;
    tss *= xdmy;
    t1 = tt;
    if (fn != 0.0) t1 = tt + 1.0 / fn;
    t = (fn + 1.0) * ta;
    s = t * bernoulli(3);
    if (std::fabs(s) >= tst) {
      double tk = 4.0 + fn;
      for (int k = 4; k <= 22; ++k) {
        trm[k] = trm[k] * (fn + 1.0) / tk;
        if (std::fabs(trm[k]) < tst) break;
        s += trm[k];
        tk += 2.0;
      }
    }
    s = (s + t1) * tss;
    if (fn == 0.0) {
      finish_order_zero(s);
      return PsiOutcome::kOk;
    }
    if (xinc != 0.0) {
      double xm = xinc - 1.0;
      double fx = x + xm;
      for (int i = 1; i <= nx; ++i) {
        trmr[i] *= fx;
        s += trmr[i];
        xm -= 1.0;
        fx = x + xm;
      }
    }
    ans[j] = s;
  }
  return PsiOutcome::kOk;
}

}  // namespace

// ---------------------------------------------------------------------------
// By-reference workers

namespace {

// x <= 0 (or NaN), the first failure of S14ACF and S14ADF alike.
constexpr WorkerFailure kXNotPositive = {
    .ierror = 1,
    .message = 99999,
    .lines = "(' ** On entry, X .le. 0.0: X =',1PE13.5,'.')",
    .code = QE_REAL,
    .text = "QE_REAL:\n    On entry, x = %s.\nConstraint: x > 0.0."};

// S14ACF, and how s14acc reports its failures.
constexpr WorkerFailure kS14acfFailures[] = {
    kXNotPositive,
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** Computation halted due to likelihood of underflow. X may be'/'    too large. X =',1PE13.5,'.')",
     .code = QE_UNDERFLOW_LIKELY,
     .text = "QE_UNDERFLOW_LIKELY:\n    Computation halted due to likelihood of underflow.  x may be\n"
             "    too large. x = %s."},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** Computation halted due to likelihood of overflow. X may be'/'    too small. X =',1PE13.5,'.')",
     .code = QE_OVERFLOW_LIKELY,
     .text = "QE_OVERFLOW_LIKELY:\n    Computation halted due to likelihood of overflow.  x may be\n"
             "    too small. x = %s."},
};

// S14ADF, and how s14adc reports its failures.
constexpr WorkerFailure kS14adfFailures[] = {
    kXNotPositive,
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, N .lt. 0: N =',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 0."},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, M .lt. 1: M =',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    {.ierror = 4,
     .message = 99996,
     .lines = "(' ** Computation halted due to likelihood of underflow. Either X or N + M - 1 is'/"
              "'    too large. X =',1PE13.5,', N =',I16,', M =',I16,'.')",
     .code = QE_UNDERFLOW_LIKELY,
     .text = "QE_UNDERFLOW_LIKELY:\n    Computation abandoned due to the likelihood of underflow."},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** Computation halted due to likelihood of overflow. Either X is too small or'/"
              "'    N + M - 1 is too large.'/'    X =',1PE13.5,', N =',I16,', M =',I16,'.')",
     .code = QE_OVERFLOW_LIKELY,
     .text = "QE_OVERFLOW_LIKELY:\n    Computation abandoned due to the likelihood of overflow."},
    {.ierror = 6,
     .message = 99994,
     .lines = "(' ** There is not enough internal workspace to continue computation.'/"
              "'    M is probably too large.')",
     .code = QE_INTERNAL_WORKSPACE,
     .text = "QE_INTERNAL_WORKSPACE:\n    There is not enough internal workspace to continue computation.\n"
             "    m is probably too large."},
};

// Failures of the by-value S14ADF, by failure number 1 to 6.
constexpr ValueWorkerFailure kS14adfValueFailures[] = {
    {1, " ** On entry, X.le.0.0 : X = %13.5e"},
    {2, " ** On entry, N.lt.0 : N =%16ld"},
    {3, " ** On entry, M.lt.1 : M =%16ld"},
    {4,
     " ** Computation halted due to likelihood of underflow. Either X or N + M - 1 is\n"
     "    too large. X = %13.5e, N =%16ld, M =%16ld"},
    {5,
     " ** Computation halted due to likelihood of overflow. Either X is too small or\n"
     "    N + M - 1 is too large.\n    X = %13.5e, N =%16ld, M =%16ld"},
    {6,
     " ** There is not enough internal workspace to continue computation.\n"
     "    M is probably too large."},
};

using S14adf = TwinFrames<kS14adfFailures, kS14adfValueFailures>;

// S14ADF in either flavour, its failures raised on the flavour's frame.
template <class F, class Frame>
void s14adf_body(Frame &frame, double x, int n, int m, double ans[]) {
  if (!(x > 0.0)) {
    fail_row<0>(frame, x);
  } else if (n < 0) {
    fail_row<1>(frame, n);
  } else if (m < 1) {
    fail_row<2>(frame, m);
  } else {
    switch (psi_core<F>(x, n, 1, m, ans)) {
      case PsiOutcome::kUnderflow:
        fail_row<3>(frame, x, n, m);
        break;
      case PsiOutcome::kOverflow:
        fail_row<4>(frame, x, n, m);
        break;
      case PsiOutcome::kWorkspace:
        fail_row<5>(frame);
        break;
      default:
        break;
    }
  }
}

}  // namespace

double S14ACF(const double *x, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kS14acfFailures> frame("S14ACF", errbuf, errbuf_len);
  double result = 0.0;
  const double xv = *x;
  PsiOutcome outcome = PsiOutcome::kBadX;
  if (xv > 0.0) {
    // -psi(x) + ln x: order 0 with kode 2.
    double ans[1] = {0.0};
    outcome = psi_core<PsiRefFlavour>(xv, 0, 2, 1, ans);
    if (outcome == PsiOutcome::kOk) result = -ans[0];
  }
  switch (outcome) {
    case PsiOutcome::kBadX:
      frame.fail_message<99999>(xv);
      break;
    case PsiOutcome::kUnderflow:
      frame.fail_message<99998>(xv);
      break;
    case PsiOutcome::kOverflow:
      frame.fail_message<99997>(xv);
      break;
    default:
      break;
  }
  frame.finish(ifail);
  return result;
}

void S14ADF(const double *x, const int *n, const int *m, double ans[], char *errbuf, int errbuf_len,
            int *ifail) {
  S14adf::Ref frame("S14ADF", errbuf, errbuf_len);
  s14adf_body<PsiRefFlavour>(frame, *x, *n, *m, ans);
  frame.finish(ifail);
}

// ---------------------------------------------------------------------------
// By-value workers

namespace byval {

int S14ADF(double x, int n, int m, double ans[], int *ifail) {
  S14adf::Value frame("S14ADF");
  s14adf_body<PsiValueFlavour>(frame, x, n, m, ans);
  *ifail = frame.finish(*ifail);
  return *ifail;
}

namespace {

constexpr std::array<double, 7> kFactorial = {1, 1, 2, 6, 24, 120, 720};

// Below this bound a negative argument is taken by the reflection formula
// instead of the upward recurrence, whose length grows with |x|.
constexpr double kReflectionBound = -1000.0;

// pi^(k+1) times the k-th derivative of cot at pi*x, i.e. d^k/dx^k of
// pi cot(pi x), for a non-integer x.  The k-th derivative of cot is a
// polynomial D_k in c = cot: D_0 = c, D_(j+1) = -(1 + c^2) D_j'(c).
double pi_cot_derivative(double x, int k) {
  const double r = x - std::nearbyint(x);  // exact; cot has period 1 in x
  const double pi = 3.141592653589793;
  // pi r is reduced exactly before the sine and cosine, so that cot keeps
  // its relative accuracy near its zeros at r = +-1/2.
  double sin_pi_r, cos_pi_r;
  phase::sin_cos_pi(r, &sin_pi_r, &cos_pi_r);
  const double c = cos_pi_r / sin_pi_r;
  std::array<double, 9> p{};  // coefficients of D_j, constant term first
  p[1] = 1.0;
  for (int j = 0; j < k; ++j) {
    std::array<double, 9> d{};  // D_j'
    for (int i = 1; i < 9; ++i) d[i - 1] = i * p[i];
    std::array<double, 9> next{};  // -(1 + c^2) D_j'
    for (int i = 0; i < 9; ++i) {
      next[i] -= d[i];
      if (i + 2 < 9) next[i + 2] -= d[i];
    }
    p = next;
  }
  double value = p[8];
  for (int i = 7; i >= 0; --i) value = value * c + p[i];
  return math::pow(pi, k + 1) * value;
}

// Failures of S14AEF.
constexpr ValueWorkerFailure kS14aefFailures[] = {
    {1, "\n ** On entry, K .lt. 0: K = %16ld"},
    {1, "\n ** On entry, K .gt. 6: K = %16ld"},
    {1, "\n ** On entry, X is too close to a non-positive integer: X =  %13.5e"},
    {2, "\n ** Evaluation abandoned due to likelihood of underflow."},
    {3, "\n ** Evaluation abandoned due to likelihood of overflow."},
    {4, nullptr},  // the inner worker ran out of workspace
};
enum S14aefRow : std::size_t { kKBelowZero, kKAboveSix, kNearPole, kUnderflow, kOverflow, kWorkspace };

// How psi^(k)(x) ended: its value, or the failure that S14AEF raises as its
// row and s14aec reports.
enum class PolygammaOutcome { kValue, kKBelowZero, kKAboveSix, kNearPole, kUnderflow, kOverflow, kWorkspace };

// psi^(k)(x) in result, which a failure leaves as it is.
PolygammaOutcome real_polygamma(double x, int k, double &result) {
  if (k < 0) return PolygammaOutcome::kKBelowZero;
  if (k > 6) return PolygammaOutcome::kKAboveSix;
  // The first test also takes x within rounding of 0 as 0; the second
  // catches the integers beyond 2^53, where x - (trunc(x) - 1) rounds.
  // A NaN fails the same check.
  if (std::isnan(x) || (x <= 0.0 && (x - (std::trunc(x) - 1.0) == 1.0 || x == std::trunc(x))))
    return PolygammaOutcome::kNearPole;
  const double sign_k = (k % 2 == 0) ? 1.0 : -1.0;
  double sum = 0.0;
  double xx = x;
  bool reflected = false;
  if (x < kReflectionBound) {
    // psi^(k)(x) = (-1)^k psi^(k)(1 - x) - d^k/dx^k [pi cot(pi x)]
    xx = 1.0 - x;
    sum = pi_cot_derivative(x, k);
    reflected = true;
  } else {
    while (xx < 0.0) {
      const double term = math::pow(xx, k + 1) * sign_k;
      if (std::fabs(term) < x02akc()) return PolygammaOutcome::kOverflow;
      sum += kFactorial[k] / term;
      xx += 1.0;
    }
  }
  // W(k, xx) from the core of the by-value S14ADF (xx > 0, k >= 0 and one
  // member pass its checks).
  double w = 0.0;
  switch (psi_core<PsiValueFlavour>(xx, k, 1, 1, &w)) {
    case PsiOutcome::kOk:
      break;
    case PsiOutcome::kUnderflow:
      return PolygammaOutcome::kUnderflow;
    case PsiOutcome::kOverflow:
      return PolygammaOutcome::kOverflow;
    default:
      return PolygammaOutcome::kWorkspace;
  }
  // (-1)^(k+1) k! W(k, xx) = psi^(k)(xx); reflected: (-1)^k psi^(k)(1 - x).
  // W itself stays below 1/safe minimum (the core checks that), but k! W
  // may overflow for k >= 3 at small xx: that is the overflow failure, as
  // is a sum that overflows.
  const double scaled = kFactorial[k] * w;
  const double psi_k = -sign_k * scaled;
  const double value = reflected ? sign_k * psi_k - sum : psi_k - sum;
  if (std::isinf(scaled) || !std::isfinite(value)) return PolygammaOutcome::kOverflow;
  result = value;
  return PolygammaOutcome::kValue;
}

// S14AEF, handing back the outcome for s14aec: each failure raised as its
// row.
double s14aef_run(double x, int k, int *ifail, PolygammaOutcome &outcome) {
  ValueWorkerFrame<kS14aefFailures> frame("S14AEF");
  double result = 0.0;
  outcome = real_polygamma(x, k, result);
  switch (outcome) {
    case PolygammaOutcome::kValue:
      break;
    case PolygammaOutcome::kKBelowZero:
      frame.fail_row<kKBelowZero>(k);
      break;
    case PolygammaOutcome::kKAboveSix:
      frame.fail_row<kKAboveSix>(k);
      break;
    case PolygammaOutcome::kNearPole:
      frame.fail_row<kNearPole>(x);
      break;
    case PolygammaOutcome::kUnderflow:
      frame.fail_row<kUnderflow>();
      break;
    case PolygammaOutcome::kOverflow:
      frame.fail_row<kOverflow>();
      break;
    case PolygammaOutcome::kWorkspace:
      frame.fail_row<kWorkspace>();
      break;
  }
  *ifail = frame.finish(*ifail);
  return result;
}

}  // namespace

double S14AEF(double x, int k, int *ifail) {
  PolygammaOutcome outcome = PolygammaOutcome::kValue;
  return s14aef_run(x, k, ifail, outcome);
}

}  // namespace byval

namespace {

// s14aec's report of S14AEF's outcome: true for a value (nothing
// reported), else the failure's report and false.
bool polygamma_succeeded(QelErrorRecord *fail, const char *routine, byval::PolygammaOutcome outcome, double x,
                         int k) {
  switch (outcome) {
    case byval::PolygammaOutcome::kValue:
      return true;
    case byval::PolygammaOutcome::kKBelowZero:
    case byval::PolygammaOutcome::kKAboveSix:
      qel_report<QE_INT>(fail, routine, "k", k, "0 <= k <= 6");
      break;
    case byval::PolygammaOutcome::kNearPole:
      qel_report<QE_REAL>(fail, routine, "x", x, "x must not be too close to a non-positive integer");
      break;
    case byval::PolygammaOutcome::kUnderflow:
      qel_report<QE_UNDERFLOW_LIKELY>(fail, routine);
      break;
    case byval::PolygammaOutcome::kOverflow:
      qel_report<QE_OVERFLOW_LIKELY>(fail, routine);
      break;
    case byval::PolygammaOutcome::kWorkspace:
      qel_report<QE_INTERNAL_ERROR>(fail, routine);
      break;
  }
  return false;
}

}  // namespace
}  // namespace qel

// ---------------------------------------------------------------------------
// Public routines

using namespace qel;

extern "C" double s14acc(double x, QelErrorRecord *fail) {
  constexpr const char *kNameAcc = "s14acc";
  double result = 0.0;
  qel_public_routine<kS14acfFailures>(kNameAcc, fail, {}, [&](char *errbuf, int *ifail) {
    result = S14ACF(&x, errbuf, kCodedErrorLength, ifail);
  });
  return result;
}

extern "C" void s14adc(double x, int n, int m, double ans[], QelErrorRecord *fail) {
  constexpr const char *kNameAdc = "s14adc";
  qel_public_routine<kS14adfFailures>(kNameAdc, fail, {{ans, "ans"}}, [&](char *errbuf, int *ifail) {
    S14ADF(&x, &n, &m, ans, errbuf, kCodedErrorLength, ifail);
  });
}

extern "C" double s14aec(double x, int k, QelErrorRecord *fail) {
  constexpr const char *kNameAec = "s14aec";
  qel_clear_record(fail);
  int ifail = 1;
  byval::PolygammaOutcome outcome = byval::PolygammaOutcome::kValue;
  const double result = byval::s14aef_run(x, k, &ifail, outcome);
  if (fail != nullptr) fail->errnum = ifail;
  if (polygamma_succeeded(fail, kNameAec, outcome, x, k)) qel_report_success(kNameAec, fail);
  return result;
}
