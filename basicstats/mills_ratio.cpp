// The reciprocal Mills ratio of the standard Normal distribution,
// phi(x)/(1 - Phi(x)), and the scaled complementary error function it is
// built on.
#include <array>
#include <cmath>
#include <limits>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "foundation/elementary.h"
#include "foundation/polynomials.h"
#include "foundation/qel_foundation.h"
#include "foundation/services.h"

namespace qel {
namespace {

constexpr std::array<double, 23> kScaledErfc = {
    0.1455897212750385,       -0.273421931495426,       0.2260080669166197,        -0.1635718955239687,
    0.1026043120322792,       -0.05480232669380236,     0.02414322397093253,       -0.008220621168415435,
    0.001802962431316418,     -0.00002553523453642242,  -0.0001524627476123466,    0.00004789838226695987,
    0.000003584014089915968,  -0.000006182369348098529, 0.000000747831710178579,   0.0000006575825478226343,
    -0.0000001822565715362025, -0.00000007043998994397452, 0.00000003026547320064576, 0.000000007532536116142436,
    -0.000000004066088879757269, -0.0000000005718639670776992, 0.0000000003328130055126039};

// Beyond this the ratio is x to double precision (it is x + 1/x - ...,
// and 1/x^2 is far below the precision), while the convergents of the
// continued fraction, which grow like x^(k+1), would overflow.
constexpr double kRatioIsX = 1.0e10;

// The continued fraction converges in a few dozen steps for x > 9; the
// bound only guards the loop.
constexpr int kMaxConvergents = 10000;

}  // namespace

double qel_scaled_erfc(double t) {
  if (t <= -6.25) return 0.0;
  const double b = 1.0 - 7.5 / (std::fabs(t) + 3.75);
  return qel_horner_low_first(kScaledErfc, b);
}

double qel_reciprocal_mills_ratio(const double *x) {
  const double xv = *x;
  const double root_two_over_pi = std::sqrt(2.0 / qel_pi_f(nullptr));
  if (std::isnan(xv)) return xv;
  if (xv == 0.0) return root_two_over_pi;
  if (xv < 0.0) {
    const double h = xv * xv / 2.0;
    if (math::log(2.0 * x02akc()) >= -h) return 0.0;
    return root_two_over_pi / (2.0 * math::exp(h) - qel_scaled_erfc(xv * 0.7071067811865475));
  }
  if (xv <= 9.0) return root_two_over_pi / qel_scaled_erfc(xv * 0.7071067811865475);
  if (xv >= kRatioIsX) return xv;
  const double eps = qel_machine_precision();
  double a_prev = xv * xv + 1.0, b_prev = xv;               // A_1, B_1
  double a = xv * (xv * xv + 3.0), b = xv * xv + 2.0;       // A_2, B_2
  double previous = a / b;
  for (int k = 3; k < kMaxConvergents; ++k) {
    const double a_next = xv * a + k * a_prev;
    const double b_next = xv * b + k * b_prev;
    a_prev = a;
    b_prev = b;
    a = a_next;
    b = b_next;
    const double current = a / b;
    if (k == 3 && std::fabs(current - xv) <= eps * std::fabs(current)) return current;
    if (std::fabs(current - previous) <= eps * std::fabs(current)) return current;
    previous = current;
    // Keep the convergents in range: the ratio is unchanged by a common scale.
    if (std::fabs(a) > 1.0e200) {
      a *= 1.0e-200;
      a_prev *= 1.0e-200;
      b *= 1.0e-200;
      b_prev *= 1.0e-200;
    }
  }
  return previous;
}

}  // namespace qel

using namespace qel;

extern "C" double g01mbc(double x) { return qel_reciprocal_mills_ratio(&x); }
