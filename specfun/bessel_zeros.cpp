// Zeros of the Bessel functions J_a, Y_a and of their derivatives J'_a,
// Y'_a for a real order 0 <= a <= 100000: s17alc and its by-value worker
// S17ALF.
//
// A first approximation comes from McMahon's expansion (large zero index)
// or from the uniform expansion through the zeros of the Airy functions
// (large order), and is refined by at most five corrections.  Each
// correction evaluates J and Y of orders a and a + 1 together: a
// continued fraction gives the Hankel function H(1) of the fractional
// orders mu and mu + 1 (mu the fractional part of a), an upward recurrence
// takes it to the orders a and a + 1, and a high-order (Halley-type) step
// moves the zero.
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/services.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker_frame.h"
#include "specfun/internal_complex_arith.h"
#include "specfun/internal.h"

namespace qel {
namespace {


constexpr double kPi = 3.141592653589793;
constexpr int kMaxCorrections = 5;

struct ModeConstants {
  int w;           // phase index
  double airy;     // first zero of the Airy function of the mode
  double d1, d2;   // asymptotic expansion of the Airy zeros
  double e;        // constant of the uniform expansion
  bool derivative; // zeros of J' or Y'
  bool second;     // Y (else J)
};

ModeConstants mode_constants(int mode) {
  switch (mode) {
    case 1:
      return {1, -2.33811, 5.0 / 48.0, -5.0 / 36.0, 6.0 / 5.0, false, false};
    case 2:
      return {3, -1.17371, 5.0 / 48.0, -5.0 / 36.0, 6.0 / 5.0, false, true};
    case 3:
      return {3, -1.01879, -7.0 / 48.0, 35.0 / 288.0, 18.0 / 7.0, true, false};
    default:
      return {1, -2.29444, -7.0 / 48.0, 35.0 / 288.0, 18.0 / 7.0, true, true};
  }
}

// McMahon's expansion of the s-th zero.
double mcmahon(double a, int s, const ModeConstants &c) {
  const double m = 4.0 * a * a;
  const double beta = (s + a / 2.0 - c.w / 4.0) * kPi;
  const double w = 1.0 / (64.0 * beta * beta);
  double c0;
  double c1;
  double c2;
  if (!c.derivative) {
    c0 = m - 1.0;
    const double t = 7.0 * m - 31.0;
    c1 = (m - 1.0) * ((1012.0 * m - 14888.0) * m + 71476.0) / (15.0 * t);
    c2 = ((664.0 * m - 7856.0) * m + 30232.0) / (5.0 * t);
  } else {
    c0 = m + 3.0;
    const double t = (7.0 * m + 82.0) * m - 9.0;
    if (t + 1.0 == t) {
      c1 = 0.0;
      c2 = 0.0;
    } else {
      c1 = ((((1012.0 * m + 32816.0) * m - 55496.0) * m - 104400.0) * m + 253044.0) / (15.0 * t);
      c2 = (((664.0 * m + 16600.0) * m - 24312.0) * m + 28296.0) / (5.0 * t);
    }
  }
  return beta - (c0 - w * c1) / (8.0 * beta * (1.0 - w * c2));
}

// The uniform expansion of the s-th zero through the Airy zeros (a > 3).
double uniform(double a, int s, const ModeConstants &c) {
  double zeta0 = c.airy;
  if (s >= 2) {
    const double tau = (4.0 * s - c.w) * 3.0 * kPi / 8.0;
    const double t2 = 1.0 / (tau * tau);
    zeta0 = -math::pow(tau, 2.0 / 3.0) * (1.0 + c.d1 * t2 + c.d2 * t2 * t2);
  }
  const double zeta = zeta0 * math::pow(a, -2.0 / 3.0);
  const double eta = 2.0 / 3.0 * math::pow(std::fabs(zeta), 1.5);
  // tan(theta) - theta = eta
  double theta0;
  if (eta < 1.0) {
    const double b = math::cbrt(3.0 * eta);
    const double b2 = b * b;
    theta0 = b * (1.0 - b2 * (210.0 - 27.0 * b2 + 2.0 * b2 * b2) / 1575.0);
  } else {
    const double d = 1.0 / (eta + kPi / 2.0);
    const double d2 = d * d;
    theta0 = kPi / 2.0 -
             d * (1.0 + d2 * (2310.0 + d2 * (3003.0 + d2 * (4818.0 + d2 * (8591.0 + 16328.0 * d2))))) / 3465.0;
  }
  const double y = theta0 + eta;
  const double cc = (theta0 - math::atan(y)) / (y * y);
  const double theta = theta0 - cc * (1.0 + cc / y) * (1.0 + y * y);
  const double z = 1.0 / qel_cos(theta);
  const double f = 1.0 / (1.0 - z * z);
  const double h = std::sqrt(f * zeta);
  return z * (a - h * (1.0 / zeta - h * (2.0 * f - c.e)) * c.d1 / (a * zeta));
}

// One correction of the zero estimate x.
double correction(double x, double a, std::int64_t k, double mu, double rel, const ModeConstants &c) {
  const double quarter = 0.25 - mu * mu;
  // Forward pass: the starting value of the continued fraction.
  const double threshold = math::pow(x * qel_sin_cos_pi(mu).cos / (kPi * rel), 2);
  double g = 1.0;
  double l = -x;
  double e = x * x + 1.0;
  double acc = x * x + 1.0;
  for (int f = 2; f <= 500; ++f) {
    const double ff = f;
    if (ff * ff * acc < threshold) {
      const double kk = (quarter / ff + ff - 1.0) / e;
      g = (2.0 * ff - kk * g) / (ff + 1.0);
      l = (kk * l - 2.0 * x) / (ff + 1.0);
      e = l * l + g * g;
      acc *= e;
    }
  }
  // Backward pass, in the library's complex arithmetic (Smith's quotient).
  QelComplex w = qel_complex_div(QelComplex{1.0, 0.0}, QelComplex{g, l});
  QelComplex sum = w;
  for (int m = 502; m >= 2; --m) {
    const double md = m;
    // w = (quarter/(m - 1) + m - 2) / (2(m - 1) - m w - 2ix)
    const QelComplex den{2.0 * (md - 1.0) - md * w.re, -md * w.im - 2.0 * x};
    w = qel_real_complex_div(quarter / (md - 1.0) + md - 2.0, den);
    sum = qel_complex_mul(QelComplex{1.0 + sum.re, sum.im}, w);
  }
  QelComplex h0 = qel_real_complex_div(1.0, QelComplex{1.0 + sum.re, sum.im});
  // h1 = h0 (x + i(mu + 1/2) - i w) / x
  const QelComplex t = qel_complex_mul(h0, QelComplex{x + w.im, mu + 0.5 - w.re});
  QelComplex h1{t.re / x, t.im / x};
  // Upward to the orders a and a + 1: h(j+1) = h(j-1) + i (2(mu + j)/x) h(j).
  for (std::int64_t j = 1; j <= k; ++j) {
    const double c = 2.0 * (mu + static_cast<double>(j)) / x;
    const QelComplex next{h0.re - c * h1.im, h0.im + c * h1.re};
    h0 = h1;
    h1 = next;
  }
  // e^(i chi), chi = x - (a + 1/2) pi/2, with the multiple of pi/4 in
  // (2k + 1) pi/4 taken exactly, so that the phase keeps the accuracy of x.
  const int eighth = static_cast<int>((2 * k + 1) % 8);
  const QelSinCos ex = qel_sin_cos(x);
  const QelSinCos ephi = qel_sin_cos_pi(0.5 * mu + 0.25 * eighth);
  const QelComplex rotation = qel_complex_mul(QelComplex{ex.cos, ex.sin}, QelComplex{ephi.cos, -ephi.sin});
  const QelComplex g0 = qel_complex_mul(h0, rotation);
  const QelComplex g1 = qel_complex_mul(QelComplex{h1.im, -h1.re}, rotation);  // -i h1 rotation
  const double ca = c.second ? g0.im : g0.re;
  const double ca1 = c.second ? g1.im : g1.re;
  if (!c.derivative) {
    const double r = ca / ca1;
    const double d = r / (x * (12.0 * a + 6.0));
    return r * (1.0 + (1.0 - 4.0 * (a * a - x * x)) * d) / (1.0 + (4.0 * (x * x - 4.0 * a * a) - 12.0 * a - 2.0) * d);
  }
  const double tq = a / x - ca1 / ca;
  const double h = a * a - x * x;
  const double r = 2.0 * h * x * tq / (3.0 * (x * x + a * a));
  const double v = 1.0 / (64.0 * h * h * h);
  const double a2 = a * a;
  const double a4 = a2 * a2;
  const double x2 = x * x;
  const double x4 = x2 * x2;
  return -tq * x2 * (1.0 + r * (1.0 - v * (16.0 * a4 - 160.0 * a2 * x2 - 48.0 * x4))) /
         (h * (1.0 + r * (1.0 + v * (32.0 * a4 + 256.0 * a2 * x2 + 96.0 * x4))));
}

// The first zero of J'_a for a small order 0 < a < kSmallOrder, from the
// power series.  With t = x^2/4 = a u, J'_a(x) = 0 is
//   g(u) = 1 + sum_{k>=1} (a + 2k) a^(k-1) (-u)^k / (k! (a+1)_k) = 0,
// whose root lies near (a+1)/(a+2); Newton's method on g gives u to the
// working precision, and x = 2 sqrt(a) sqrt(u) keeps it for a subnormal a.
// (The first zero tends to 0 like sqrt(2a): McMahon's start lies near the
// second zero, and the corrections, which form J_a from the Hankel function
// dominated by Y_a, lose J_a's digits at so small an x.)
constexpr double kSmallOrder = 0.25;
constexpr int kMaxNewtonSteps = 20;

double first_derivative_zero_small_order(double a) {
  constexpr double eps = 0x1p-53;
  double u = (a + 1.0) / (a + 2.0);
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    double g = 1.0;
    double dg = 0.0;  // u g'(u)
    double q = -u / (a + 1.0);
    for (int k = 1; k <= 40; ++k) {
      const double d = (a + 2.0 * k) * q;
      g += d;
      dg += k * d;
      if (std::fabs(d) <= eps * eps) break;
      q *= -a * u / ((k + 1.0) * (a + 1.0 + k));
    }
    const double delta = g * u / dg;
    u -= delta;
    if (std::fabs(delta) <= 2.0 * eps * u) break;
  }
  return 2.0 * std::sqrt(a) * std::sqrt(u);
}

}  // namespace

namespace byval {

namespace {

constexpr ValueWorkerFailure kS17alfFailures[] = {
    {1, " ** On entry, A .lt. 0.0: A = %13.5e"},    {1, " ** On entry, A .gt. 100000.0: A = %13.5e"},
    {1, " ** On entry, N .le. 0: N = %ld"},         {1, " ** On entry, MODE .lt. 1: MODE = %ld"},
    {1, " ** On entry, MODE .gt. 4: MODE = %ld"},   {1, " ** On entry, REL .le. 0.0: REL = %13.5e"},
};

// The first argument of S17ALF that fails its check, in the order of the
// checks: S17ALF raises it as its row, s17alc reports it.
enum class ZerosArgument {
  kValid,
  kANegative,
  kATooLarge,
  kNNotPositive,
  kModeBelowOne,
  kModeAboveFour,
  kRelNotPositive,
};

ZerosArgument first_bad_argument(double a, int n, int mode, double rel) {
  if (!(a >= 0.0)) return ZerosArgument::kANegative;
  if (a > 100000.0) return ZerosArgument::kATooLarge;
  if (n <= 0) return ZerosArgument::kNNotPositive;
  if (mode < 1) return ZerosArgument::kModeBelowOne;
  if (mode > 4) return ZerosArgument::kModeAboveFour;
  if (!(rel > 0.0)) return ZerosArgument::kRelNotPositive;
  return ZerosArgument::kValid;
}

// The first n zeros of the mode into x[0..n), for valid arguments.
void bessel_zeros(double a, int n, int mode, double rel, double x[]) {
  const ModeConstants c = mode_constants(mode);
  const double kd = std::floor(a);
  const std::int64_t k = static_cast<std::int64_t>(kd);
  const double mu = a - kd;
  x[0] = 0.0;
  const int s0 = (a == 0.0 && mode == 3) ? 2 : 1;
  // The index in 64 bits, so that n = INT_MAX ends the loop.
  for (std::int64_t s64 = s0; s64 <= n; ++s64) {
    const int s = static_cast<int>(s64);
    if (s == 1 && c.derivative && !c.second && a < kSmallOrder) {
      x[0] = first_derivative_zero_small_order(a);
      continue;
    }
    double z = static_cast<double>(s) >= 3.0 * a - 8.0 ? mcmahon(a, s, c) : uniform(a, s, c);
    for (int step = 0; step < kMaxCorrections; ++step) {
      const double delta = correction(z, a, k, mu, rel, c);
      z += delta;
      if (std::fabs(delta) <= rel * z) break;
    }
    x[s - 1] = z;
  }
}

// S17ALF, handing back the argument that failed for s17alc.
ZerosArgument s17alf_run(double a, int n, int mode, double rel, double x[], int *ifail) {
  ValueWorkerFrame<kS17alfFailures> frame("S17ALF");
  const ZerosArgument bad = first_bad_argument(a, n, mode, rel);
  switch (bad) {
    case ZerosArgument::kValid:
      bessel_zeros(a, n, mode, rel, x);
      break;
    case ZerosArgument::kANegative:
      frame.fail_row<0>(a);
      break;
    case ZerosArgument::kATooLarge:
      frame.fail_row<1>(a);
      break;
    case ZerosArgument::kNNotPositive:
      frame.fail_row<2>(n);
      break;
    case ZerosArgument::kModeBelowOne:
      frame.fail_row<3>(mode);
      break;
    case ZerosArgument::kModeAboveFour:
      frame.fail_row<4>(mode);
      break;
    case ZerosArgument::kRelNotPositive:
      frame.fail_row<5>(rel);
      break;
  }
  *ifail = frame.finish(*ifail);
  return bad;
}

}  // namespace

int S17ALF(double a, int n, int mode, double rel, double x[], int *ifail) {
  s17alf_run(a, n, mode, rel, x, ifail);
  return *ifail;
}

}  // namespace byval

namespace {

// s17alc's report of the argument that S17ALF found to fail: true when all
// are valid (nothing reported), else its report and false.
bool zeros_arguments_valid(QelErrorRecord *fail, const char *routine, byval::ZerosArgument bad, double a, int n,
                           int mode, double rel) {
  switch (bad) {
    case byval::ZerosArgument::kValid:
      return true;
    case byval::ZerosArgument::kANegative:
      qel_report<QE_REAL>(fail, routine, "a", a, "a >= 0.0");
      break;
    case byval::ZerosArgument::kATooLarge:
      qel_report<QE_REAL>(fail, routine, "a", a, "a <= 100000.0");
      break;
    case byval::ZerosArgument::kNNotPositive:
      qel_report<QE_INT>(fail, routine, "n", n, "n >= 1");
      break;
    case byval::ZerosArgument::kModeBelowOne:
    case byval::ZerosArgument::kModeAboveFour:
      qel_report<QE_INT>(fail, routine, "mode", mode, "1 <= mode <= 4");
      break;
    case byval::ZerosArgument::kRelNotPositive:
      qel_report<QE_REAL>(fail, routine, "rel", rel, "rel > 0");
      break;
  }
  return false;
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void s17alc(double a, int n, int mode, double rel, double x[], QelErrorRecord *fail) {
  constexpr const char *kName = "s17alc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x"}})) return;
  int ifail = 1;
  const byval::ZerosArgument bad = byval::s17alf_run(a, n, mode, rel, x, &ifail);
  if (fail != nullptr) fail->errnum = ifail;
  if (zeros_arguments_valid(fail, kName, bad, a, n, mode, rel)) qel_report_success(kName, fail);
}
