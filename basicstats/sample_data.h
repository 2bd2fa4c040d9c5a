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

// The running mean M and central sums S2, S3, S4 of one pass over
// weighted points, in blocks.  Within a block each point's deviation d
// from a pivot (the running mean's high part when the block starts, or the
// block's first point while nothing has weight) is formed once, and the
// weighted sums of d, d^2, d^3 and d^4 are plain running sums (those of d
// and d^2 compensated): no division and no dependence of one point on the
// last.  A full block is merged into the running values by the pairwise
// update of the mean and central sums (Chan, Golub and LeVeque for S2,
// Pebay for S3 and S4); M, S2 and the total weight W are carried in
// double-double through the merges, so that the mean and S2 keep all but a
// few roundings however many points share a large common part.  Blocks
// start at one point and double up to kBlock, so that the pivot follows the
// mean from the first points on.  A value that is not finite in
// double-double where the double formula is (an overflow of the exact
// products' splitting) falls back to the double formula.
class CentralSums {
 public:
  // Starts from one point x of weight w (weight 0: start from nothing).
  CentralSums(double x, double w) : m_{x, 0.0}, w_{w, 0.0} {}

  // Adds a point x of weight w; deviations whose weighted size is at most
  // tau count as 0 (so that their powers cannot underflow).
  void add(double x, double w, double tau) {
    if (count_ == 0) {
      // A new block: its pivot is the mean's high part, or its first
      // point where no weight has come yet.
      if (!(w_.hi > 0.0)) m_ = {x, 0.0};
      pivot_ = m_.hi;
    }
    double d = x - pivot_;
    if (std::fabs(w * d) <= tau) d = 0.0;
    const DoubleDouble wd = w == 1.0 ? DoubleDouble{d, 0.0} : qel_two_product(w, d);
    const DoubleDouble s1 = qel_two_sum(t1_, wd.hi);
    t1_ = s1.hi;
    t1_lo_ += s1.lo + wd.lo;
    const double d2 = d * d;
    const double wd2 = wd.hi * d;
    qel_compensated_add(t2_, t2_lo_, wd2);
    t3_ += wd2 * d;
    t4_ += wd2 * d2;
    qel_compensated_add(tw_, tw_lo_, w);
    if (++count_ == limit_) merge();
  }

  double mean() {
    merge();
    return finite_or(m_);
  }
  double total_weight() {
    merge();
    return finite_or(w_);
  }
  DoubleDouble total_weight_dd() {
    merge();
    return w_;
  }
  double s2() {
    merge();
    return finite_or(s2_);
  }
  double s3() {
    merge();
    return s3_;
  }
  double s4() {
    merge();
    return s4_;
  }
  // S2 times factor, over divisor, rounded once (factor and divisor
  // positive).
  double s2_scaled(double factor, double divisor) {
    merge();
    const DoubleDouble p = qel_dd_mul(s2_, DoubleDouble{factor, 0.0});
    const double plain = factor / divisor * s2();
    if (!qel_dd_finite(p) || !std::isfinite(divisor) || !std::isfinite(plain)) return plain;
    const DoubleDouble v = qel_dd_div(p, divisor);
    return v.hi + v.lo;
  }

 private:
  static constexpr int kBlock = 256;

  // Merges the pending block (if any) into M, S2, S3, S4 and W.
  void merge() {
    if (count_ == 0) return;
    const double wa = w_.hi;
    const DoubleDouble wb_dd = std::isfinite(tw_) ? qel_two_sum(tw_, tw_lo_) : DoubleDouble{tw_, 0.0};
    const double wb = wb_dd.hi;
    const DoubleDouble t1 = qel_two_sum(t1_, t1_lo_);
    const double t1d = t1.hi;
    w_ = qel_dd_add_or_plain(w_, wb_dd);
    const double wn = finite_or(w_);
    // The block's mean is pivot + mu, its central sums about that mean
    // m2, m3, m4; delta is its distance from the running mean (whose high
    // part is the pivot).
    const double mu = t1d / wb;
    const double delta = mu - m_.lo;
    const DoubleDouble m2_dd = qel_dd_add_or_plain(DoubleDouble{t2_, t2_lo_}, DoubleDouble{-(mu * t1d), 0.0});
    const double m2 = finite_or(m2_dd);
    const double m3 = t3_ - 3.0 * mu * t2_ + 2.0 * mu * mu * t1d;
    const double m4 = t4_ - 4.0 * mu * t3_ + 6.0 * mu * mu * t2_ - 3.0 * mu * mu * mu * t1d;
    const double s2a = finite_or(s2_);
    const double f = wa / wn * wb;  // wa wb / wn
    const double delta2 = delta * delta;
    s4_ += m4 + delta2 * delta2 * f * ((wa * wa - wa * wb + wb * wb) / (wn * wn)) +
           6.0 * delta2 * ((wa * wa * m2 + wb * wb * s2a) / (wn * wn)) + 4.0 * delta * ((wa * m3 - wb * s3_) / wn);
    s3_ += m3 + delta2 * delta * f * ((wa - wb) / wn) + 3.0 * delta * ((wa * m2 - wb * s2a) / wn);
    s2_ = qel_dd_add_or_plain(qel_dd_add_or_plain(s2_, m2_dd), DoubleDouble{delta2 * f, 0.0});
    // M moves by delta wb / wn, that is by (t1 - lo wb) / wn.
    const DoubleDouble move = qel_dd_div(qel_dd_add(t1, -(m_.lo * wb)), wn);
    m_ = qel_dd_finite(move) ? qel_dd_add_or_plain(m_, move) : DoubleDouble{m_.hi + delta * (wb / wn), 0.0};
    t1_ = t1_lo_ = t2_ = t2_lo_ = t3_ = t4_ = tw_ = tw_lo_ = 0.0;
    count_ = 0;
    if (limit_ < kBlock) limit_ *= 2;
  }

  static double finite_or(DoubleDouble v) { return qel_dd_finite(v) ? v.hi + v.lo : v.hi; }

  DoubleDouble m_;
  DoubleDouble w_;
  DoubleDouble s2_{0.0, 0.0};
  double s3_ = 0.0;
  double s4_ = 0.0;
  // The pending block: its pivot, point count and limit, and its sums
  // of w, w d (with their rounding errors), w d^2 (likewise), w d^3, w d^4.
  double pivot_ = 0.0;
  int count_ = 0;
  int limit_ = 1;
  double tw_ = 0.0, tw_lo_ = 0.0;
  double t1_ = 0.0, t1_lo_ = 0.0;
  double t2_ = 0.0, t2_lo_ = 0.0;
  double t3_ = 0.0;
  double t4_ = 0.0;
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
