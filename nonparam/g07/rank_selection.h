// The selection of an order statistic among values that are never stored:
// the Walsh sums of a sorted sample and the differences of two sorted
// samples.  Both are laid out as rows of values that increase along the row
// (row r holds the columns first(r) .. last, 1-based), and the rows are such
// that the last column below any bound can only fall from row to row.  The
// search keeps, per row, the range [L, R] of columns that may still hold the
// wanted values, counts the values below a pivot in one sweep, and draws the
// row of the next pivot from the call's private generator; the value found
// does not depend on the draws, nor does the sign of a zero (see
// signed_zero).  Beside it, the Normal tail and deviate and the sort that
// both rank intervals use.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "basicstats/services.h"
#include "nonparam/g07/internal.h"
#include "random/services.h"
#include "support/services.h"

namespace qel::rank_selection {

// The standard Normal tail probability at x and deviate of p, for the tail
// named by the first letter ("L" or "U").
inline double normal_tail(const char *tail, double x) {
  char errbuf[kCodedErrorLength];
  int ifail = 1;
  return G01EAF(tail, 1, &x, errbuf, kCodedErrorLength, &ifail);
}

inline double normal_deviate(const char *tail, double p) {
  char errbuf[kCodedErrorLength];
  int ifail = 1;
  return G01FAF(tail, 1, &p, errbuf, kCodedErrorLength, &ifail);
}

// Sorts v[0..n-1] ascending.
inline void sort_ascending(double *v, const int *n) {
  const int one = 1;
  char errbuf[kCodedErrorLength];
  int ifail = 1;
  M01CAF(v, &one, n, "A", 1, errbuf, kCodedErrorLength, &ifail);
}

// A zero that select found, signed as the order that puts -0 before +0
// has it: the k-th value is -0 when at least k values are negative or -0.
// select compares with < and > only, so which of two equal zeros it meets
// depends on its path; the counts do not.  Only when both wanted values
// are zeros is the sign set (the mean of -0 and +0 is +0); a zero from
// nonzero values keeps the sign its arithmetic gave.  The rows of data
// sorted with -0 before +0 hold their -0 ahead of their +0, so each row's
// -0 are counted by bisection among its zeros.
template <class Rows>
double signed_zero(const Rows &rows, std::int64_t k1, std::int64_t k2, double value) {
  if (value != 0.0) return value;
  const int nr = rows.rows();
  std::int64_t negative = 0, zeros = 0, negative_zeros = 0;
  // The last columns below zero and not above it, which only fall.
  int below = rows.last(), not_above = rows.last();
  for (int r = 1; r <= nr; ++r) {
    const int f = rows.first(r);
    while (below >= f && !(rows.value(r, below) < 0.0)) --below;
    while (not_above >= f && rows.value(r, not_above) > 0.0) --not_above;
    const int lo = std::max(below + 1, f);
    if (below >= f) negative += below - f + 1;
    if (not_above < lo) continue;
    zeros += not_above - lo + 1;
    int a = lo, b = not_above + 1;
    while (a < b) {
      const int mid = a + (b - a) / 2;
      if (std::signbit(rows.value(r, mid))) {
        a = mid + 1;
      } else {
        b = mid;
      }
    }
    negative_zeros += a - lo;
  }
  if (k1 <= negative || k2 > negative + zeros) return value;
  return k2 <= negative + negative_zeros ? -0.0 : 0.0;
}

// Rows: int rows() const; int first(int r) const; int last() const;
// double value(int r, int j) const (r, j 1-based).
// k1 <= k2 <= k1 + 1 are 1-based ranks among all values; p the first pivot.
// iwrk holds 3 rows() integers.  Returns the k1-th smallest value, or the
// mean of the k1-th and k2-th.
template <class Rows>
double select(const Rows &rows, std::int64_t k1, std::int64_t k2, double p, RankCiSeed *seed, int *iwrk) {
  const int nr = rows.rows();
  const int last = rows.last();
  int *lo_col = iwrk;
  int *hi_col = iwrk + nr;
  int *cnt = iwrk + 2 * static_cast<std::ptrdiff_t>(nr);
  std::int64_t candidates = 0;
  for (int r = 1; r <= nr; ++r) {
    lo_col[r - 1] = rows.first(r);
    hi_col[r - 1] = last;
    candidates += last - rows.first(r) + 1;
  }
  std::int64_t below_before = -1;
  // The smallest and the largest value: the range still open.
  double lo = rows.value(1, rows.first(1));
  double hi = rows.value(1, last);
  for (int r = 2; r <= nr; ++r) {
    const double a = rows.value(r, rows.first(r));
    const double b = rows.value(r, last);
    if (a < lo) lo = a;
    if (b > hi) hi = b;
  }
  for (;;) {
    // The open range has closed on one value, or the two wanted values are
    // the only candidates left (p is then their mean).  The range is
    // compared exactly, not against an absolute width, so that data of any
    // scale (1e-20 included) are selected alike.
    if (lo == hi || (candidates == 2 && k1 != k2)) break;
    // Count the values below p, row by row, with a column that only falls.
    std::int64_t below = 0;
    int j = last;
    for (int r = 1; r <= nr; ++r) {
      const int f = rows.first(r);
      while (j >= f && !(rows.value(r, j) < p)) --j;
      cnt[r - 1] = j >= f ? j - f + 1 : 0;
      below += cnt[r - 1];
    }
    bool midpoint = true;
    if (below != below_before) {
      if (below == k1 || below + 1 == k2) {
        // p separates the wanted values: the largest value below it and the
        // smallest value not below it are the answer.
        double under = lo;
        double over = hi;
        for (int r = 1; r <= nr; ++r) {
          const int f = rows.first(r);
          if (cnt[r - 1] > 0) {
            const double v = rows.value(r, f + cnt[r - 1] - 1);
            if (v > under) under = v;
          }
          if (f + cnt[r - 1] <= last) {
            const double v = rows.value(r, f + cnt[r - 1]);
            if (v < over) over = v;
          }
        }
        if (k1 != k2) return signed_zero(rows, k1, k2, (under + over) * 0.5);
        return signed_zero(rows, k1, k2, below == k1 ? under : over);
      }
      if (below > k1) {
        for (int r = 1; r <= nr; ++r) hi_col[r - 1] = rows.first(r) - 1 + cnt[r - 1];
      } else {
        for (int r = 1; r <= nr; ++r) lo_col[r - 1] = rows.first(r) + cnt[r - 1];
      }
      below_before = 0;
      candidates = 0;
      for (int r = 1; r <= nr; ++r) {
        below_before += lo_col[r - 1] - rows.first(r);
        candidates += hi_col[r - 1] - lo_col[r - 1] + 1 > 0 ? hi_col[r - 1] - lo_col[r - 1] + 1 : 0;
      }
      if (candidates > 2) {
        // The middle candidate of a row drawn with weight its candidates.
        const double u = qel_seeded_uniform(&seed->igen, seed->iseed);
        std::int64_t f = static_cast<std::int64_t>(u * static_cast<double>(candidates));
        if (f >= candidates) f = candidates - 1;
        int r = 1;
        for (; r < nr; ++r) {
          const std::int64_t width = hi_col[r - 1] - lo_col[r - 1];
          if (width >= f) break;
          f -= width + 1 > 0 ? width + 1 : 0;
        }
        p = rows.value(r, (lo_col[r - 1] + hi_col[r - 1]) / 2);
        midpoint = false;
      }
    }
    if (midpoint) {
      // No progress from the last pivot, or at most two candidates: pivot
      // on the midpoint of the smallest and largest remaining candidates.
      lo = hi = 0.0;
      bool any = false;
      for (int r = 1; r <= nr; ++r) {
        if (hi_col[r - 1] < lo_col[r - 1]) continue;
        const double a = rows.value(r, lo_col[r - 1]);
        const double b = rows.value(r, hi_col[r - 1]);
        if (!any || a < lo) lo = a;
        if (!any || b > hi) hi = b;
        any = true;
      }
      const double mid = (lo + hi) * 0.5;
      p = lo < mid && mid <= hi ? mid : hi;
    }
  }
  return signed_zero(rows, k1, k2, p);
}

}  // namespace qel::rank_selection
