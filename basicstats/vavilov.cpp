// The Vavilov distribution by Schorr's method: a set-up finds the support
// [x_l, x_u] of the distribution and a truncated Fourier series of the
// density or of the distribution function on it; the evaluators sum the
// series at a point.
#include <cmath>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "specfun/services.h"
#include "support/services.h"

namespace qel {
namespace {

// Layout of the set-up array: the cosine coefficients A_(N-1)..A_0 from
// element 0, the sine coefficients B_(N-1)..B_1 from element 155, then the
// scalars.
constexpr int kSineBlock = 155;
constexpr int kC = 310;              // constant of the term-count equation
constexpr int kBeta2Kappa = 311;     // beta^2 kappa
constexpr int kOmegaOverKappa = 312; // omega / kappa
constexpr int kOmegaHalfPi = 313;    // omega pi / 2
constexpr int kH1 = 314;
constexpr int kBeta2 = 315;
constexpr int kOneMinusBeta2 = 316;
constexpr int kOmega = 317;          // 2 pi / (x_u - x_l)
constexpr int kWidth = 318;          // x_u - x_l
constexpr int kXl = 319;
constexpr int kXu = 320;
constexpr int kTerms = 321;          // N*, with N = floor(N*) + 1 terms

constexpr double kEuler = 0.5772156649015329;
constexpr double kOneMinusEuler = 0.42278433509846713;

constexpr double kXp[8] = {9.29, 2.47, 0.89, 0.36, 0.15, 0.07, 0.03, 0.02};
constexpr double kXq[6] = {0.012, 0.03, 0.08, 0.26, 0.87, 3.83};

constexpr WorkerFailure kG01zufFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, RKAPPA .lt. 0.01: RKAPPA = ',1P,E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, rkappa = %s.\nConstraint: rkappa >= 0.01."},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, RKAPPA .gt. 10.0: RKAPPA = ',1P,E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, rkappa = %s.\nConstraint: rkappa <= 10.0."},
    {.ierror = 1,
     .message = 99997,
     .lines = "(' ** On entry, BETA2 .lt. 0.0: BETA2 = ',1P,E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, beta2 = %s.\nConstraint: beta2 >= 0.0."},
    {.ierror = 1,
     .message = 99996,
     .lines = "(' ** On entry, BETA2 .gt. 1.0: BETA2 = ',1P,E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, beta2 = %s.\nConstraint: beta2 <= 1.0."},
    {.ierror = 2,
     .message = 99995,
     .lines = "(' ** Initialisation abandoned due to an internal error.')",
     .code = QE_INTERNAL_ERROR},
};

// E1(x) with the exponential integral's own soft failure; *ok false when it
// failed.
double exp_integral(double x, bool *ok) {
  QelCodedError errbuf = {};
  int ifail = 1;
  const double r = S13AAF(&x, errbuf, kCodedErrorLength, &ifail);
  if (ifail != 0) *ok = false;
  return r;
}

// The series at x: the cosine sum over elements 0..n and the sine sum over
// elements 155..155+n-1.  NaN when the term count is not a value that the
// set-up can leave (0 <= N* < 155), so that a corrupt array is never read
// past its cosine block.
double vavilov_series(double x, const double comm[], bool distribution) {
  const double terms = comm[kTerms];
  if (!(terms >= 0.0 && terms < kSineBlock)) return std::nan("");
  const int n = static_cast<int>(terms);
  const double xl = comm[kXl], xu = comm[kXu];
  if (x < xl) return 0.0;
  if (x > xu) return distribution ? 1.0 : 0.0;
  const double u = comm[kOmega] * (x - xl) - 3.141592653589793;
  const double c = 2.0 * math::cos(u);
  // Clenshaw over A_n..A_0: b1, b2, b3 end as b_0, b_1, b_2.
  double b1 = 0.0, b2 = 0.0, b3 = 0.0;
  for (int j = 0; j <= n; ++j) {
    const double b0 = comm[j] + c * b1 - b2;
    b3 = b2;
    b2 = b1;
    b1 = b0;
  }
  const double cosine = 0.5 * (b1 - b3);
  // The same over B_n..B_1; the sum of B_k sin(k u) is sin(u) s_1.
  double s1 = 0.0, s2 = 0.0;
  for (int j = 0; j < n; ++j) {
    const double s0 = comm[kSineBlock + j] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double sine = math::sin(u) * s1;
  double r = cosine + sine;
  if (distribution) r += (x - xl) / (xu - xl);
  return r;
}

}  // namespace

double qel_vavilov_limit_equation(double x, const double comm[], bool *ok) {
  *ok = true;
  const double e1 = exp_integral(x, ok);
  if (!*ok) return 0.0;
  return comm[kBeta2] * (e1 + math::log(std::fabs(x))) + comm[kH1] - x - comm[kOneMinusBeta2] * math::exp(-x);
}

double qel_vavilov_terms_equation(double y, const double comm[], bool *ok) {
  *ok = true;
  return comm[kBeta2Kappa] * math::log(comm[kOmegaOverKappa] * y) + comm[kC] - comm[kOmegaHalfPi] * y;
}

ZeroSearch qel_bracketed_zero(double a, double b, double tol, double eta, VavilovEquation f, double *x,
                              const double comm[]) {
  bool ok = true;
  const double fa = f(a, comm, &ok);
  if (!ok) return ZeroSearch::kEquationFailed;
  if (std::fabs(fa) < eta || fa == 0.0) {
    *x = a;
    return ZeroSearch::kFound;
  }
  const double fb = f(b, comm, &ok);
  if (!ok) return ZeroSearch::kEquationFailed;
  if (std::fabs(fb) < eta || fb == 0.0) {
    *x = b;
    return ZeroSearch::kFound;
  }
  if (qel_sign(1.0, fa) == qel_sign(1.0, fb)) return ZeroSearch::kNoSignChange;
  double xx = a, yy = b, fx = fa;
  double c[17] = {};
  c[0] = fb;
  int ind = -1;
  const int ir = 1;
  // The steps of the zero finder, with the machine constants of its
  // by-reference worker, until it ends or a value below eta ends the search.
  ZeroStep step = ZeroStep::kAskAgain;
  for (;;) {
    step = qel_zero_step(&xx, &yy, fx, tol, ir, c, &ind, qel_machine_precision(), qel_safe_range());
    if (step != ZeroStep::kAskAgain) break;
    fx = f(xx, comm, &ok);
    if (!ok) return ZeroSearch::kEquationFailed;
    if (std::fabs(fx) < eta || fx == 0.0) break;
  }
  *x = xx;
  switch (step) {
    case ZeroStep::kAskAgain:
    case ZeroStep::kSuccess:
      return ZeroSearch::kFound;
    case ZeroStep::kPole:
      return ZeroSearch::kProbablePole;
    case ZeroStep::kXtolSmall:
      return ZeroSearch::kToleranceTooSmall;
    case ZeroStep::kBadInd:
    case ZeroStep::kBadXtol:
    case ZeroStep::kBadIr:
    case ZeroStep::kSameSign:
      break;
  }
  return ZeroSearch::kFinderFailed;
}

void G01ZUF(const double *rkappa, const double *beta2, const int *mode, double *xl, double *xu, double comm[],
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01zufFailures> frame("G01ZUF", errbuf, errbuf_len);
  const double kappa = *rkappa, b2 = *beta2;
  // NaN fails the first test of its argument.
  if (!(kappa >= 0.01)) {
    frame.fail_message<99999>(kappa);
  } else if (kappa > 10.0) {
    frame.fail_message<99998>(kappa);
  } else if (!(b2 >= 0.0)) {
    frame.fail_message<99997>(b2);
  } else if (b2 > 1.0) {
    frame.fail_message<99996>(b2);
  } else {
    bool ok = true;
    const double h1 = 1.0 - b2 * kOneMinusEuler + 7.6 / kappa;
    comm[kH1] = h1;
    comm[kBeta2] = b2;
    comm[kOneMinusBeta2] = 1.0 - b2;
    const double h4 = -7.6 / kappa - (1.0 + b2 * kEuler);
    const double log_kappa = math::log(kappa);
    const double x_l =
        (h4 - h1 * log_kappa - (exp_integral(h1, &ok) + math::log(h1)) * (h1 + b2) + math::exp(-h1)) / h1;
    comm[kXl] = x_l;
    int lp = 9, lq = 7;
    for (int k = 0; k < 8; ++k)
      if (kappa >= kXp[k]) {
        lp = k + 1;
        break;
      }
    for (int k = 0; k < 6; ++k)
      if (kappa <= kXq[k]) {
        lq = k + 1;
        break;
      }
    const double tol = 0.0001, eta = 0.0;
    ZeroSearch search = ZeroSearch::kFound;
    double xstar = 0.0;
    if (ok) search = qel_bracketed_zero(-lp - 0.5, lq - 7.5, tol, eta, qel_vavilov_limit_equation, &xstar, comm);
    double nstar = 0.0;
    if (ok && search == ZeroSearch::kFound) {
      const double z = 1.0 / xstar;
      const double x_u =
          z * h4 - log_kappa - (exp_integral(xstar, &ok) + math::log(std::fabs(xstar))) * (1.0 + b2 * z) +
          z * math::exp(-xstar);
      comm[kXu] = x_u;
      comm[kWidth] = x_u - x_l;
      const double omega = 6.283185307179586 / (x_u - x_l);
      comm[kOmega] = omega;
      comm[kC] = kappa * (2.0 + b2 * kEuler) + 9.916612873831374 + (kappa >= 0.07 ? 6.907755278982137 : 0.0);
      comm[kBeta2Kappa] = b2 * kappa;
      comm[kOmegaOverKappa] = omega / kappa;
      comm[kOmegaHalfPi] = omega * 1.5707963267948966;
      if (ok) search = qel_bracketed_zero(5.0, 156.0, tol, eta, qel_vavilov_terms_equation, &nstar, comm);
    }
    // The series must fit its blocks: N - 1 = floor(N*) below 155.
    const bool fits = nstar >= 0.0 && nstar < kSineBlock;
    if (!ok || search != ZeroSearch::kFound || !fits) {
      frame.fail_message<99995>();
    } else {
      comm[kTerms] = nstar;
      const int n = static_cast<int>(nstar + 1.0);
      const double omega = comm[kOmega];
      const bool density = *mode == 0;
      const double c0 = math::exp(kappa * (1.0 + b2 * (kEuler - log_kappa))) * 0.3183098861837907;
      double a0 = density ? omega * 0.3183098861837907 : 0.0;
      for (int k = 1; k < n && ok; ++k) {
        const double y = k * omega;
        double w = y / kappa;
        QelCodedError ebuf = {};
        int inner = 1;
        const double ci = S13ACF(&w, ebuf, kCodedErrorLength, &inner);
        if (inner != 0) {
          ok = false;
          break;
        }
        const double si = qel_sine_integral_f(&w, &inner);
        const double ell = math::log(y) - ci;
        const QelSinCos ew = qel_sin_cos(w);
        const double a = (b2 * ell - ew.cos) * kappa - si * y;
        const double theta = (ew.sin + b2 * si) * kappa + y * (ell + x_l);
        const QelSinCos et = qel_sin_cos(theta);
        const double p = (k % 2 == 0 ? 1.0 : -1.0) * c0 * math::exp(a);
        double ak, bk;
        if (density) {
          ak = omega * p * et.cos;
          bk = -omega * p * et.sin;
        } else {
          ak = p * et.sin / k;
          bk = p * et.cos / k;
          a0 += 2.0 * (k % 2 == 1 ? 1.0 : -1.0) * ak;
        }
        comm[n - 1 - k] = ak;
        comm[kSineBlock + n - 1 - k] = bk;
      }
      comm[n - 1] = a0;
      if (!ok) {
        frame.fail_message<99995>();
      } else {
        *xl = x_l;
        *xu = comm[kXu];
      }
    }
  }
  frame.finish(ifail);
}

double qel_vavilov_density_f(const double *x, const double comm[], int *ifail) {
  *ifail = 0;
  return vavilov_series(*x, comm, false);
}

double qel_vavilov_distribution_f(const double *x, const double comm[], int *ifail) {
  *ifail = 0;
  return vavilov_series(*x, comm, true);
}

}  // namespace qel

using namespace qel;

extern "C" void g01zuc(double rkappa, double beta2, int mode, double *xl, double *xu, double comm_arr[],
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g01zuc";
  qel_public_routine<kG01zufFailures>(kName, fail, {{xl, "xl"}, {xu, "xu"}, {comm_arr, "comm_arr"}},
                                      [&](char *errbuf, int *ifail) {
                                        G01ZUF(&rkappa, &beta2, &mode, xl, xu, comm_arr, errbuf, kCodedErrorLength,
                                               ifail);
                                      });
}

extern "C" double g01euc(double x, const double comm_arr[]) {
  int ifail = 1;
  return qel_vavilov_distribution_f(&x, comm_arr, &ifail);
}

extern "C" double g01muc(double x, const double comm_arr[]) {
  int ifail = 1;
  return qel_vavilov_density_f(&x, comm_arr, &ifail);
}
