// Updates over a caller's sample: the one-pass running mean and central
// sums, the extremes, and what NaN and infinite values make of them.
//
// NaN in the data gives NaN in every result that depends on it, never a
// degenerate-case answer; an infinity gives what the formula gives (an
// infinite mean, undefined spread).
#pragma once

#include <cmath>
#include <limits>

#include "foundation/double_double.h"

namespace qel {

// The running mean M and central sums S2, S3, S4 of a one-pass update
// over weighted points (West's updates).  The rounding errors that would
// otherwise pile up are carried along: M, S2 and the total weight W are
// double-doubles, each point's deviation from M and its term of S2 are
// formed in double-double, so that the mean and S2 keep all but a few
// roundings however many points share a large common part; S3 and S4 are
// updated in double from those values.  A term that is not finite in
// double-double where the double formula is (an overflow of the exact
// products' splitting) falls back to the double formula.
class CentralSums {
 public:
  // Starts from one point x of weight w.
  CentralSums(double x, double w) : m_{x, 0.0}, w_{w, 0.0} {}

  // Adds a point x of weight w; deviations whose weighted size is at most
  // tau count as 0 (so that their powers cannot underflow).
  void add(double x, double w, double tau) {
    w_ = plus(w_, w);
    const double wsum = total_weight();
    // d = x - M in double-double (x - M.hi is exact when x is near M).
    DoubleDouble e = qel_dd_add(qel_two_sum(x, -m_.hi), -m_.lo);
    if (!qel_dd_finite(e)) e = {(x - m_.hi) - m_.lo, 0.0};
    const double d = e.hi + e.lo;
    double t = w * d;
    if (std::fabs(t) <= tau) t = 0.0;
    // t = w d in double-double, and r = t / W with its remainder, so that
    // M gains r to a rounding of the small part and d - r is formed from
    // the same t (a first point far from the start, r = d, leaves d - r
    // at 0 rather than at a rounding of t).
    DoubleDouble t_dd = t == 0.0 ? DoubleDouble{0.0, 0.0} : w == 1.0 ? e : qel_dd_mul(e, DoubleDouble{w, 0.0});
    if (!qel_dd_finite(t_dd)) t_dd = {t, 0.0};
    const double r = t_dd.hi / wsum;
    const DoubleDouble rest = qel_dd_add(t_dd, qel_dd_neg(qel_two_product(r, wsum)));
    const double r_lo = qel_dd_finite(rest) ? (rest.hi + rest.lo) / wsum : 0.0;
    // q = t (d - r) = w d (d - r) in double-double.
    const DoubleDouble dr = qel_dd_add(qel_dd_add(e, -r), -r_lo);
    DoubleDouble q_dd = qel_dd_mul(t_dd, dr);
    const double q_plain = t * (d - r);
    if (!qel_dd_finite(q_dd)) q_dd = {q_plain, 0.0};
    const double q = q_dd.hi + q_dd.lo;
    const double s2 = s2_.hi + s2_.lo;
    s4_ += q * (d * d - 3.0 * q / wsum) + r * (6.0 * r * s2 - 4.0 * s3_);
    s3_ += q * (d - 2.0 * r) - 3.0 * r * s2;
    s2_ = std::isfinite(q_dd.hi) ? qel_dd_add(s2_, q_dd) : DoubleDouble{s2_.hi + q_dd.hi, 0.0};
    m_ = plus(plus(m_, r), r_lo);
  }

  double mean() const { return finite_or(m_); }
  double total_weight() const { return finite_or(w_); }
  double s2() const { return finite_or(s2_); }
  double s3() const { return s3_; }
  double s4() const { return s4_; }
  // S2 times factor, over divisor, rounded once (factor and divisor
  // positive).
  double s2_scaled(double factor, double divisor) const {
    const DoubleDouble p = qel_dd_mul(s2_, DoubleDouble{factor, 0.0});
    const double plain = factor / divisor * s2();
    if (!qel_dd_finite(p) || !std::isfinite(divisor) || !std::isfinite(plain)) return plain;
    const DoubleDouble v = qel_dd_div(p, divisor);
    return v.hi + v.lo;
  }

 private:
  // v + x in double-double, or as the plain sum where that is not finite.
  static DoubleDouble plus(DoubleDouble v, double x) {
    const double plain = v.hi + x;
    return std::isfinite(plain) ? qel_dd_add(v, x) : DoubleDouble{plain, 0.0};
  }
  static double finite_or(DoubleDouble v) { return qel_dd_finite(v) ? v.hi + v.lo : v.hi; }

  DoubleDouble m_;
  DoubleDouble w_;
  DoubleDouble s2_{0.0, 0.0};
  double s3_ = 0.0;
  double s4_ = 0.0;
};

// Widens the running extremes lo, hi by x.  A NaN makes both NaN for good,
// wherever it stands in the sample.
inline void widen_extremes(double x, double &lo, double &hi) {
  if (std::isnan(x)) {
    lo = hi = x;
    return;
  }
  if (x < lo) lo = x;
  if (x > hi) hi = x;
}

// The weighted mean of a sample that holds a value that is not finite.
// The running mean turns an infinity into NaN as soon as another point
// follows it (a deviation x - m with m infinite), whereas the mean is that
// infinity; infinities of both signs, a NaN, or an infinite weight (an
// infinite sum over an infinite total) make it NaN.
class NonFiniteMean {
 public:
  // A point x of positive weight w.
  void add(double x, double w = 1.0) {
    if (std::isinf(w))
      sum_ = std::numeric_limits<double>::quiet_NaN();
    else if (!std::isfinite(x))
      sum_ += x;
  }
  // Whether a point was not finite (NaN compares unequal to 0).
  bool any() const { return sum_ != 0.0; }
  // The mean when any(): +inf, -inf or NaN.
  double mean() const { return sum_; }

 private:
  double sum_ = 0.0;
};

// Whether x[0..n-1] holds a NaN.
inline bool holds_nan(int n, const double *x) {
  for (int i = 0; i < n; ++i)
    if (std::isnan(x[i])) return true;
  return false;
}

}  // namespace qel
