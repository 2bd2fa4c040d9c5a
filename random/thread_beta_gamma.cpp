// Beta and Gamma variates from the thread's generator, by rejection, one
// uniform at a time from g05cac: Jöhnk's method, Cheng's methods BB and BC
// and a switching method for Beta; for Gamma a switching method below shape
// 1, the exponential at 1 and Best's method above.  Which uniforms are drawn
// and which candidates accepted is fixed, so a seeding reproduces the
// variates.
#include <cmath>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "random/internal.h"

namespace qel {

namespace {

// ln 4 and 1 + ln 5 as held in single precision.
constexpr double kL4 = 1.386294364929199;
constexpr double kL5 = 2.609437942504883;

// Common argument checks; true when the call may go on.  A NaN fails the
// range checks.
bool check_shape_scale(const char *routine, double a, double b, int n, const double x[], QelErrorRecord *fail) {
  return qel_arrays_given(fail, routine, {{x, "x", n >= 1}}) && qel_real_above(fail, routine, "a", a, 0.0, "0.0") &&
         qel_real_above(fail, routine, "b", b, 0.0, "0.0") && qel_int_above(fail, routine, "n", n, 0, "0");
}

// Jöhnk's method (both parameters below one half).  When both powers
// underflow the pair lies inside the unit triangle all the same, and the
// ratio is formed from their logarithms.
double beta_johnk(double a, double b) {
  const double tiny = x02akc();
  for (;;) {
    const double u1 = g05cac();
    const double v = qel::math::pow(u1, 1.0 / a);
    const double u2 = g05cac();
    const double w = v + qel::math::pow(u2, 1.0 / b);
    if (w < tiny) return qel_johnk_ratio_from_logs(a, b, u1, u2);
    if (w <= 1) return v / w;
  }
}

// Cheng's method BB (both parameters above one).
double beta_bb(double lo, double hi, bool swapped) {
  const double alpha = lo + hi;
  const double beta = std::sqrt((alpha - 2) / (2 * lo * hi - alpha));
  const double gamma = lo + 1 / beta;
  for (;;) {
    const double u1 = g05cac();
    const double v = beta * qel::math::log(u1 / (1 - u1));
    const double w = lo * qel::math::exp(v);
    const double u2 = g05cac();
    const double z = u2 * u1 * u1;
    const double r = gamma * v - kL4;
    const double s = lo + r - w;
    bool accept = 5 * z <= s + kL5;
    if (!accept) accept = s >= qel::math::log(z);
    if (!accept) accept = !(r + alpha * qel::math::log(alpha / (hi + w)) < qel::math::log(z));
    if (accept) return swapped ? hi / (hi + w) : w / (hi + w);
  }
}

// Switching method (lo < 1 < hi).
double beta_switch(double lo, double hi, bool swapped) {
  const double t = (1 - lo) / (hi + 1 - lo);
  const double p = hi * t / (hi * t + lo * qel::math::pow(1 - t, hi));
  for (;;) {
    const double u1 = g05cac();
    const double u2 = g05cac();
    double y;
    bool accept;
    if (u1 <= p) {
      y = t * qel::math::pow(u1 / p, 1 / lo);
      accept = (hi - 1) * qel::math::log(1 - y) >= qel::math::log(u2);
    } else {
      y = 1 - (1 - t) * qel::math::pow((1 - u1) / (1 - p), 1 / hi);
      accept = (lo - 1) * qel::math::log(y / t) >= qel::math::log(u2);
    }
    if (accept) return swapped ? 1 - y : y;
  }
}

// Cheng's method BC (hi <= 1, or lo = 1).  Above theta, e^V would overflow:
// the candidate is then the formula's limit.
double beta_bc(double lo, double hi, bool swapped) {
  const double tiny = x02akc(), huge = x02alc();
  const double alpha = lo + hi;
  const double beta = 1 / lo;
  const double delta = 1 + hi - lo;
  const double k1 = delta * (0.0138889 + 0.0416667 * lo) / (hi * beta - 0.777778);
  const double k2 = 0.25 + (0.5 + 0.25 / delta) * lo;
  const double theta = 1 / (1 + qel::math::pow(hi / (lo * huge), lo));
  const double limit = swapped ? 1.0 : 0.0;
  for (;;) {
    const double u1 = g05cac();
    const double u2 = g05cac();
    const double y = u1 * u2;
    const double z = u1 * y;
    if (u1 < 0.5) {
      if (u1 < tiny || z <= 0) continue;
      if (0.25 * u2 + z - y >= k1) continue;
    } else {
      if (z >= k2) continue;
    }
    if (u1 >= theta) {
      const bool early = u1 >= 0.5 && z <= 0.25;
      if (early || qel::math::pow(1 + lo / hi, alpha) >= 4 * z) return limit;
      continue;
    }
    const double v = beta * qel::math::log(u1 / (1 - u1));
    const double w = hi * qel::math::exp(v);
    const double candidate = swapped ? w / (lo + w) : lo / (lo + w);
    if (u1 >= 0.5 && z <= 0.25) return candidate;
    const double r = alpha * (qel::math::log(alpha / (lo + w)) + v) - kL4;
    if (z - 1 <= r) return candidate;
    if (z - 1 > r * z) continue;
    if (qel::math::log(z) <= r) return candidate;
  }
}

// Gamma with shape a below one and scale 1.
double gamma_small(double a, double t, double p, double theta) {
  for (;;) {
    const double u = g05cac();
    double y, w;
    if (u <= theta) {
      y = 0;
      w = 0;
    } else if (u <= p) {
      y = t * qel::math::pow(u / p, 1 / a);
      w = y;
    } else {
      y = t + qel::math::log((1 - p) / (1 - u));
      w = t * qel::math::log(y / t);
    }
    const double v = g05cac();
    if (1 - v > w) return y;
    if (1 / v - 1 <= w) continue;
    if (-qel::math::log(v) > w) return y;
  }
}

// Best's method, shape a above one, scale 1.
double gamma_best(const GammaBestShape &shape) {
  const double c1 = shape.b1;
  for (;;) {
    const double u = g05cac();
    const double w = u - u * u;
    const double s = shape.s_of(u, w);
    const double y = c1 + s;
    if (y <= 0) continue;
    const double v = g05cac();
    const double z = 64 * w * w * w * v * v;
    if (z < shape.squeeze(s, y)) return y;
    if (qel::math::log(z) < 2 * (c1 * qel::math::log(y / c1) - s)) return y;
  }
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" {

void g05fec(double a, double b, int n, double x[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05fec";
  qel_clear_record(fail);
  if (!check_shape_scale(kName, a, b, n, x, fail)) return;
  const double lo = a < b ? a : b, hi = a < b ? b : a;
  const bool swapped = a > b;
  double mean;
  if (qel_beta_at_limit(a, b, &mean)) {
    for (int i = 0; i < n; ++i) x[i] = mean;
  } else if (a < 0.5 && b < 0.5) {
    for (int i = 0; i < n; ++i) x[i] = beta_johnk(a, b);
  } else if (lo > 1) {
    for (int i = 0; i < n; ++i) x[i] = beta_bb(lo, hi, swapped);
  } else if (lo < 1 && hi > 1) {
    for (int i = 0; i < n; ++i) x[i] = beta_switch(lo, hi, swapped);
  } else {
    for (int i = 0; i < n; ++i) x[i] = beta_bc(lo, hi, swapped);
  }
  qel_report_success(kName, fail);
}

void g05ffc(double a, double b, int n, double x[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05ffc";
  qel_clear_record(fail);
  if (!check_shape_scale(kName, a, b, n, x, fail)) return;
  if (std::isinf(a)) {
    // No method accepts a candidate of infinite shape; the variates are
    // infinite.
    for (int i = 0; i < n; ++i) x[i] = a;
  } else if (a < 1) {
    const double t = 1 - a;
    const double p = t / (t + a * math::exp(-t));
    const double theta = p * math::pow(x02akc() / t, a);
    for (int i = 0; i < n; ++i) x[i] = gamma_small(a, t, p, theta) * b;
  } else if (a == 1) {
    for (int i = 0; i < n; ++i) x[i] = -math::log(g05cac()) * b;
  } else {
    const GammaBestShape shape(a);
    for (int i = 0; i < n; ++i) x[i] = gamma_best(shape) * b;
  }
  qel_report_success(kName, fail);
}

}  // extern "C"
