// Updates over a caller's sample: the one-pass running mean and central
// sums, the extremes, and what NaN and infinite values make of them.
//
// NaN in the data gives NaN in every result that depends on it, never a
// degenerate-case answer; an infinity gives what the formula gives (an
// infinite mean, undefined spread).
#pragma once

#include <cmath>
#include <limits>

namespace qel {

// Adds a point at deviation d from the running mean m, with t its weight
// times d and w the total weight including the point, to m, s2, s3, s4.
inline void add_to_central_sums(double d, double t, double w, double &m, double &s2, double &s3, double &s4) {
  const double r = t / w;
  const double q = t * (d - r);
  s4 += q * (d * d - 3.0 * q / w) + r * (6.0 * r * s2 - 4.0 * s3);
  s3 += q * (d - 2.0 * r) - 3.0 * r * s2;
  s2 += q;
  m += r;
}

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
