// Tabulation and direct drawing of a discrete distribution over a truncated
// range lo .. hi, walking the probabilities once from a starting value by
// the ratios of successive probabilities.  The distribution is a type with
//   std::int64_t lo, hi, k0;   the range and the mode value
//   WalkStart start;           where the walk begins
//   long double first() const; P(lo), P(hi) or P(k0) for the three starts
//   long double up(long double prev, std::int64_t k) const;   P(k) from P(k - 1)
//   long double down(long double pk, std::int64_t k) const;   P(k - 1) from P(k)
// The probabilities are carried in extended precision so that a starting
// probability far below the double range (a long negative binomial tail)
// still gives a usable table; the walks put the x87 unit's extended
// precision in force themselves, whatever the caller's setting.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "platform/fpu_mode.h"
#include "random/internal.h"
#include "support/services.h"

namespace qel {

enum class WalkStart { Bottom, Top, Mode };

// The largest int as a double, and a length computed in double clamped to
// the int range (NaN gives the largest), so that the worker's own checks
// see every invalid parameter before any conversion.
inline constexpr double kWalkMaxInt = 2147483647.0;
inline int qel_clamped_length(double v) {
  if (!(v < kWalkMaxInt)) return INT_MAX;
  if (v < 0.0) return 0;
  return static_cast<int>(v);
}

// trunc(v) in 64 bits, clamped (NaN gives 0): the ranges are formed before
// the workers refuse a range beyond the int range, so they must not
// convert out of range.
inline std::int64_t qel_walk_trunc64(double v) {
  if (!(v > -4.0e18)) return v != v ? 0 : static_cast<std::int64_t>(-4.0e18);
  if (!(v < 4.0e18)) return static_cast<std::int64_t>(4.0e18);
  return static_cast<std::int64_t>(v);
}

// trunc(v) as an int, clamped to the int range (for values read back from a
// vector only to be shown in a message).
inline int qel_stored_int(double v) {
  if (!(v > -kWalkMaxInt - 1.0)) return v != v ? 0 : INT_MIN;
  if (!(v < kWalkMaxInt)) return INT_MAX;
  return static_cast<int>(v);
}

// x^k by repeated squaring.
inline long double qel_walk_power(long double x, std::int64_t k) {
  long double result = 1.0L, base = x;
  while (k > 0) {
    if (k & 1) result *= base;
    base *= base;
    k >>= 1;
  }
  return result;
}

// The Stirling corrections with three, four and five terms, and the
// exponential's series cut after n terms.
inline long double qel_stirling3(double x) {
  const long double w = 1.0L / (static_cast<long double>(x) * x);
  return (1.0L / 12.0L - w * (1.0L / 360.0L - w / 1260.0L)) / x;
}
inline long double qel_stirling4(double x) {
  const long double w = 1.0L / (static_cast<long double>(x) * x);
  return (1.0L / 12.0L - w * (1.0L / 360.0L - w * (1.0L / 1260.0L - w * 0.0005952380952380952L))) / x;
}
inline long double qel_stirling5(double x) {
  const long double w = 1.0L / (static_cast<long double>(x) * x);
  return (1.0L / 12.0L -
          w * (1.0L / 360.0L - w * (1.0L / 1260.0L - w * (0.0005952380952380952L - w * 0.0008417508417508418L)))) /
         x;
}
inline long double qel_exp_series(long double d, int n) {
  long double term = 1.0L, sum = 1.0L;
  for (int j = 1; j <= n; ++j) {
    term = term * d / j;
    sum += term;
  }
  return sum;
}
inline constexpr long double kWalkTwoPi = 6.283185307179586L;

// Fills positions 3, 4 and the table of r and finishes the vector; the
// caller has written positions 1 and 2 and checked that nr holds the table.
template <class Dist>
void qel_walk_setup(const Dist &d, double r[], const int *nr) {
  const QelExtendedPrecision extended;
  const std::int64_t nt = d.hi - d.lo + 1;
  double *t = r + 5;  // table entry for value k at t[k - lo]
  long double sum = 0.0L;
  if (d.start == WalkStart::Bottom) {
    long double p = d.first();
    for (std::int64_t k = d.lo; k <= d.hi; ++k) {
      if (k > d.lo) p = d.up(p, k);
      sum += p;
      t[k - d.lo] = static_cast<double>(sum);
    }
  } else {
    const std::int64_t top = d.start == WalkStart::Top ? d.hi : d.k0;
    long double p = d.first();
    for (std::int64_t k = top; k >= d.lo; --k) {
      t[k - d.lo] = static_cast<double>(p);
      if (k > d.lo) p = d.down(p, k);
    }
    for (std::int64_t k = d.lo; k <= top; ++k) {
      sum += t[k - d.lo];
      t[k - d.lo] = static_cast<double>(sum);
    }
    // Upward from the mode, from its probability rounded to a double.
    p = static_cast<double>(d.first());
    for (std::int64_t k = top + 1; k <= d.hi; ++k) {
      p = d.up(p, k);
      sum += p;
      t[k - d.lo] = static_cast<double>(sum);
    }
  }
  r[2] = static_cast<double>(nt) + 0.5;
  r[3] = d.lo >= 1 ? static_cast<double>(d.lo) - 0.5 : -1.5;
  qel_ref_vector_finish_f(r, nr);
}

// Assigns values to the uniforms u[0] < ... < u[b - 1] (ascending) through
// out[i]: every value is the smallest one whose cumulative sum from lo
// exceeds the uniform; uniforms beyond the range's sum get hi.
template <class Dist>
void qel_walk_assign(const Dist &d, const double u[], int b, std::int64_t out[]) {
  const QelExtendedPrecision extended;
  if (d.start == WalkStart::Bottom) {
    long double g = 0.0L, p = d.first();
    int i = 0;
    for (std::int64_t k = d.lo; k <= d.hi && i < b; ++k) {
      if (k > d.lo) p = d.up(p, k);
      g += p;
      while (i < b && u[i] < g) out[i++] = k;
    }
    while (i < b) out[i++] = d.hi;
  } else if (d.start == WalkStart::Top) {
    long double q = d.first(), p = q;
    std::int64_t v = d.hi;
    int i = b - 1;
    while (i >= 0) {
      const double bound = static_cast<double>(1.0L - q);
      if (u[i] >= bound) {
        out[i--] = v;
      } else {
        if (v == d.lo) break;
        p = d.down(p, v);
        --v;
        q += p;
      }
    }
    while (i >= 0) out[i--] = d.lo;
  } else {
    long double f0 = 0.0L, p = d.first();
    for (std::int64_t k = d.k0; k >= d.lo; --k) {
      f0 += p;
      if (k > d.lo) p = d.down(p, k);
    }
    int c = 0;
    while (c < b && u[c] < f0) ++c;
    // Downward from the mode for the uniforms below F0.
    long double g = f0;
    p = d.first();
    std::int64_t v = d.k0;
    int i = c - 1;
    while (i >= 0) {
      g -= p;
      while (i >= 0 && u[i] > g) out[i--] = v;
      if (v == d.lo) break;
      p = d.down(p, v);
      --v;
    }
    while (i >= 0) out[i--] = d.lo;
    // Upward for the rest.
    g = f0;
    p = static_cast<double>(d.first());
    i = c;
    for (v = d.k0 + 1; v <= d.hi && i < b; ++v) {
      p = d.up(p, v);
      g += p;
      while (i < b && u[i] < g) out[i++] = v;
    }
    while (i < b) out[i++] = d.hi;
  }
}

// Draws n variates directly: batches of at most 250 uniforms, ranked in
// ascending order and walked once against the probabilities.  One uniform
// per variate.  The range must lie within the int range.
template <class Dist>
void qel_walk_direct(const Dist &d, int n, int x[], int *igen, int iseed[4]) {
  constexpr int kBatch = 250;
  double v[kBatch], sorted[kBatch];
  int order[kBatch];
  std::int64_t value[kBatch];
  for (int done = 0; done < n;) {
    const int b = std::min(kBatch, n - done);
    qel_seeded_uniform_vector(&b, v, igen, iseed);
    int ifail = 0;
    byval::M01DAF(v, 1, b, "A", order, &ifail);
    byval::M01ZAF(order, 1, b, &ifail);
    // order[i] is now the (1-based) position of the i-th smallest uniform.
    for (int i = 0; i < b; ++i) sorted[i] = v[order[i] - 1];
    qel_walk_assign(d, sorted, b, value);
    for (int i = 0; i < b; ++i) x[done + order[i] - 1] = static_cast<int>(value[i]);
    done += b;
  }
}

}  // namespace qel
