// The error function erf, its complement erfc, the Normal tail
// probabilities and Dawson's integral, for real arguments.
#include <array>
#include <cmath>

#include "foundation/elementary.h"
#include "specfun/internal.h"

namespace qel {
namespace {

// erfc: S(t) approximates exp(x^2) erfc(|x|) for t = 1 - 7.5/(|x| + 3.75);
// coefficients b0 to b22 (S(-1) = 1).
constexpr std::array<double, 23> kErfcS = {
    0.1455897212750385,     -0.273421931495426,     0.2260080669166197,     -0.1635718955239687,
    0.1026043120322792,     -0.05480232669380236,   0.02414322397093253,    -0.008220621168415435,
    0.001802962431316418,   -2.553523453642242e-05, -0.0001524627476123466, 4.789838226695987e-05,
    3.584014089915968e-06,  -6.182369348098529e-06, 7.47831710178579e-07,   6.575825478226343e-07,
    -1.822565715362025e-07, -7.043998994397452e-08, 3.026547320064576e-08,  7.532536116142436e-09,
    -4.066088879757269e-09, -5.718639670776992e-10, 3.328130055126039e-10};

// erf for 2 < |x| < 6.25: Chebyshev coefficients in t = 1 - 10/(|x| + 3) of
// |x| sqrt(pi) exp(x^2) erfc(|x|), first coefficient halved in the sum.
constexpr std::array<double, 18> kErfTail = {
    1.9449071068178803, 0.0420186582324414, -0.0186866103976769, 0.0051281061839107,
    -0.0010683107461726, 0.0001744737872522, -2.15642065714e-05, 1.7282657974e-06,
    -2.00479241e-08,     -1.64782105e-08,    2.0008475e-09,      2.57716e-11,
    -3.06343e-11,        1.9158e-12,         3.703e-13,          -5.43e-14,
    -4e-15,              1.2e-15};

// erf for |x| <= 2: Chebyshev coefficients in t = x^2/2 - 1 of erf(x)/x.
constexpr std::array<double, 17> kErfSeries = {
    1.4831105640848037, -0.301071073386595, 0.0689948306898316, -0.0139162712647222,
    0.0024207995224335, -0.0003658639685849, 4.86209844323e-05, -5.749256558e-06,
    6.113243578e-07,    -5.89910153e-08,    5.2070091e-09,      -4.232976e-10,
    3.18811e-11,        -2.2361e-12,        1.467e-13,          -9e-15,
    5e-16};

constexpr double kOneOverSqrtPi = 0.5641895835477563;

// Dawson's integral for |x| <= 4: F(x) = x E(u), u = x^2/8 - 1; e0 to e30.
constexpr std::array<double, 31> kDawsonSmall = {
    0.06759907395335052,     -0.0745921286034794,    0.08391631505312505,
    -0.09479475974332541,    0.10470230415581142,    -0.11008414480023389,
    0.10808625359273875,     -0.09808250266983057,   0.08194859533083675,
    -0.06305464462948565,    0.044786751827738815,   -0.029465250103905532,
    0.018023196936965705,    -0.01028873387648249,   0.0055015855549345825,
    -0.002765052437675618,   0.001310379319702682,   -0.000587289824114168,
    0.0002495995938763396,   -0.00010083969901304291, 3.8821525839409e-05,
    -1.4279953089235199e-05, 5.0216695993625564e-06, -1.6832966763369697e-06,
    5.451022743194143e-07,   -1.7639185401349994e-07, 5.2670118620489134e-08,
    -1.197476789601705e-08,  3.394477524780954e-09,  -1.8415661220389956e-09,
    4.731107875839059e-10};

// Dawson's integral for 4 < |x| < 3.2e8: F(x) = D(u)/x, u = 32/x^2 - 1;
// d0 to d29 (D(-1) = 1/2).
constexpr std::array<double, 30> kDawsonLarge = {
    0.5082109864490417,     0.008646073144815044,   0.00047683227376153694,
    4.792593707518925e-05,  7.507677748650783e-06,  1.737929377406328e-06,
    5.968220926435641e-07,  2.970617756956473e-07,  1.6490265454790153e-07,
    3.642466536636058e-08,  -9.097556137863892e-08, -1.263928045338699e-07,
    -2.0566366646327185e-08, 9.903339580079133e-08, 5.771229483071448e-08,
    -7.235212126762545e-08, -6.0360801470226e-08,   5.908323901448766e-08,
    4.9762401590331246e-08, -4.97301908488584e-08,  -3.379962938010571e-08,
    3.703643182184081e-08,  1.8007590112682067e-08, -2.1629754101344e-08,
    -6.92502020367957e-09,  8.95290316416286e-09,   1.6845810611258015e-09,
    -2.3008225358569675e-09, -1.9277741186277703e-10, 2.740250154014773e-10};

// exp(-x*x) of the exact square: x*x = hi + lo by Dekker's product (the
// build keeps multiply-add contraction off), then exp(-hi) (1 - lo), where
// |lo| is at most half a unit of hi, so the omitted terms are below 1e-26.
// Used for |x| < 26.6.
double exp_minus_square(double x) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double hi = x * x;
  const double c = kSplitter * x;
  const double xh = c - (c - x);
  const double xl = x - xh;
  const double lo = ((xh * xh - hi) + 2.0 * xh * xl) + xl * xl;
  return math::exp(-hi) * (1.0 - lo);
}

double erfc_value(double x) {
  if (x >= 26.6) return 0.0;
  if (x <= -6.25) return 2.0;
  const double t = 1.0 - 7.5 / (std::fabs(x) + 3.75);
  const double y = exp_minus_square(x) * qel_horner_low_first(kErfcS, t);
  return x >= 0.0 ? y : 2.0 - y;
}

}  // namespace

double qel_erfc_f(const double *x, int *ifail) {
  *ifail = 0;
  return erfc_value(*x);
}

double qel_dawson_f(const double *x, int *ifail) {
  *ifail = 0;
  const double xv = *x;
  const double a = std::fabs(xv);
  // The function is odd: a zero result keeps the sign of x.
  if (xv == 0.0) return xv;
  if (a <= 3.1e-9) return xv;
  if (a <= 4.0) return xv * qel_horner_low_first(kDawsonSmall, xv * xv / 8.0 - 1.0);
  if (a < 3.2e8) return qel_horner_low_first(kDawsonLarge, 32.0 / (xv * xv) - 1.0) / xv;
  if (a < 2.24e307) return 0.5 / xv;
  if (a >= 2.24e307) return std::copysign(0.0, xv);
  return xv;  // NaN
}

}  // namespace qel

using namespace qel;

double s15abc(double x) { return 0.5 * s15adc(-0.7071067811865475 * x); }

double s15acc(double x) { return 0.5 * s15adc(0.7071067811865475 * x); }

double s15adc(double x) { return erfc_value(x); }

double s15aec(double x) {
  const double a = std::fabs(x);
  if (a >= 6.25) return x > 0.0 ? 1.0 : -1.0;
  if (a > 2.0) {
    const double t = 1.0 - 10.0 / (a + 3.0);
    const double s = qel_chebyshev_half_first(kErfTail, t);
    const double r = exp_minus_square(x) * s / a * kOneOverSqrtPi;
    return x > 0.0 ? 1.0 - r : -(1.0 - r);
  }
  if (std::isnan(x)) return x;
  return x * qel_chebyshev_half_first(kErfSeries, x * x / 2.0 - 1.0);
}

double s15afc(double x) {
  int ifail = 1;
  return qel_dawson_f(&x, &ifail);
}
