// In-place sorting of vectors: m01cac for doubles, and the worker-style
// M01CAF (doubles) and M01CBF (ints) on a section M1..M2 of a 1-based array.
// All three are a quicksort with median-of-three pivots that leaves
// segments of at most 15 elements to one final insertion pass; a badly
// unbalanced split asks for a random pivot next.  Values that compare equal
// but differ in their bits (+0 and -0) are put in a fixed order afterwards,
// so that the result depends on the input alone, never on the pivots.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "foundation/services.h"
#include "support/ranking/internal.h"
#include "support/ranking/section_checks.h"

namespace qel {

namespace {

constexpr int kShortSegment = 15;  // segments this short are left to the insertion pass

// Pivot word of m01cac: one for the process.  Only the pivots depend on it,
// never the sorted result (order_signed_zeros settles the one tie that
// differs in its bits), so concurrent callers may share it; it is a relaxed
// atomic so that sharing is not a data race.
std::atomic<std::uint32_t> g_pivot_word{123456789u};

std::uint32_t advance_pivot_word() {
  std::uint32_t x = g_pivot_word.load(std::memory_order_relaxed);
  std::uint32_t next;
  do {
    next = x * 2147001325u + 715136305u;
  } while (!g_pivot_word.compare_exchange_weak(x, next, std::memory_order_relaxed));
  return next;
}

// Random position in lo..hi for m01cac.
struct LibraryPivot {
  int pick(int lo, int hi) {
    std::uint32_t x = advance_pivot_word();
    double k = static_cast<double>(hi - lo) * static_cast<double>(x / 2u) * 0x1p-31 + static_cast<double>(lo);
    return static_cast<int>(k);
  }
};

// Random position for the workers: a Wichmann-Hill generator restarted at
// every call, so a call's pivots depend only on its input.  Positions are
// the worker's 1-based ones (index + 1).
struct WorkerPivot {
  int s1 = 15223, s2 = 17795, s3 = 28707;
  int pick(int lo, int hi) {
    s1 = 171 * (s1 % 177) - 2 * (s1 / 177);
    s2 = 172 * (s2 % 176) - 35 * (s2 / 176);
    s3 = 170 * (s3 % 178) - 63 * (s3 / 178);
    if (s1 < 0) s1 += 30269;
    if (s2 < 0) s2 += 30307;
    if (s3 < 0) s3 += 30323;
    constexpr double c1 = 1.0 / 30269.0, c2 = 1.0 / 30307.0, c3 = 1.0 / 30323.0;
    double a = s3 * c3 + s2 * c2;
    double r = (a - std::trunc(a)) + s1 * c1;
    // The fractional part of the first two terms plus the third can reach
    // 2; the draw is reduced to [0, 1) so that k stays within lo..hi.
    if (r >= 1.0) r -= 1.0;
    double lo1 = static_cast<double>(lo) + 1.0;
    double hi1 = static_cast<double>(hi) + 1.0;
    int k = static_cast<int>(r * (hi1 - lo1) + lo1) - 1;
    return k < lo ? lo : (k > hi ? hi : k);
  }
};

// Median of three, then the partition scans.  v[lo] <= p <= v[hi] serve as
// sentinels; the scans are bounded by lo and hi as well, so unordered
// values (NaNs), which can defeat the sentinels, never lead outside the
// segment.  On return the left part is lo..i-1 and the right part j+1..hi.
template <class T>
void partition(T *v, int lo, int hi, int &i, int &j) {
  int mid = lo + (hi - lo) / 2;
  if (v[lo] > v[hi]) std::swap(v[lo], v[hi]);
  if (v[mid] < v[lo]) {
    std::swap(v[mid], v[lo]);
  } else if (v[mid] > v[hi]) {
    std::swap(v[mid], v[hi]);
  }
  const T p = v[mid];
  i = lo;
  j = hi;
  for (;;) {
    ++i;
    while (i < hi && v[i] < p) ++i;
    --j;
    while (j > lo && v[j] > p) --j;
    if (i >= j) break;
    std::swap(v[i], v[j]);
  }
}

template <class T>
void random_pivot_exchange(T *v, int lo, int hi, int k) {
  std::swap(v[lo], v[k]);
  std::swap(v[hi], v[lo + (hi - k)]);
}

template <class T>
void insertion_pass(T *v, int lo, int hi) {
  for (int i = lo + 1; i <= hi; ++i) {
    T x = v[i];
    int k = i;
    while (k > lo && v[k - 1] > x) {
      v[k] = v[k - 1];
      --k;
    }
    v[k] = x;
  }
}

template <class T>
void reverse_section(T *v, int lo, int hi) {
  while (lo < hi) std::swap(v[lo++], v[hi--]);
}

struct Segment {
  int lo, hi;
  bool random;
};

// The two parts of a partitioned segment, the left one counting as the
// larger on a tie; `unbalanced` asks for a random pivot in what follows.
struct Split {
  Segment larger, smaller;
  int big, small;
  bool unbalanced;
};

template <class T>
Split partition_segment(T *v, const Segment &s) {
  int i, j;
  partition(v, s.lo, s.hi, i, j);
  Segment left{s.lo, i - 1, false}, right{j + 1, s.hi, false};
  int nl = i - s.lo, nr = s.hi - j;
  Split p = nl >= nr ? Split{left, right, nl, nr, false} : Split{right, left, nr, nl, false};
  p.unbalanced = p.big > 5LL * p.small + 25;  // wide: a worker's section may hold 2^31 - 1 values
  return p;
}

// m01cac's quicksort: after each partition both long parts are pushed, the
// larger first, so that the smaller is taken next.
void library_quicksort(double *v, int n) {
  if (n > kShortSegment) {
    LibraryPivot pivot;
    std::array<Segment, 31> stack;
    int top = 0;
    stack[top++] = Segment{0, n - 1, false};
    while (top > 0) {
      Segment s = stack[--top];
      if (s.random) random_pivot_exchange(v, s.lo, s.hi, pivot.pick(s.lo, s.hi));
      Split p = partition_segment(v, s);
      p.larger.random = p.smaller.random = p.unbalanced;
      // The smaller part is at most half the segment, so the stack grows by
      // at most one entry per halving; the capacity check is a guard only
      // (a part not pushed is still sorted by the insertion pass).
      if (p.big > kShortSegment && top < static_cast<int>(stack.size())) stack[top++] = p.larger;
      if (p.small > kShortSegment && top < static_cast<int>(stack.size())) stack[top++] = p.smaller;
    }
  }
  insertion_pass(v, 0, n - 1);
}

// The values of v[lo..hi] that are NaN moved to its end, the others kept
// in front in their order; returns the position of the last number (lo - 1
// when every value is NaN).  NaN is ordered above every number, so that the
// quicksort and the insertion pass only ever compare numbers: a NaN pivot
// or sentinel would leave its segment unordered and the final pass
// quadratic.
template <class T>
int numbers_first(T *v, int lo, int hi) {
  if constexpr (std::is_floating_point_v<T>) {
    int last = lo - 1;
    for (int i = lo; i <= hi; ++i)
      if (!std::isnan(v[i])) std::swap(v[++last], v[i]);
    return last;
  } else {
    return hi;
  }
}

// The zeros of v[lo..hi], numbers sorted ascending, with -0 before +0.
// Both zeros compare equal, so the partitions and the insertion pass leave
// them in an order that follows the pivots: for m01cac the process-wide
// pivot word, which earlier calls have moved on.  Every zero lies in one run
// of the sorted numbers; the run is found by bisection and rewritten with
// as many -0 as it held, followed by the +0, so that the sorted result is a
// function of the input alone (at a cost of O(log n) plus the run's length).
// A descending sort reverses the run with the rest: +0 before -0.  Zeros
// are the only numbers that compare equal with different bits; NaNs are
// never compared and stay after the numbers as numbers_first placed them.
template <class T>
void order_signed_zeros(T *v, int lo, int hi) {
  if constexpr (std::is_floating_point_v<T>) {
    if (lo >= hi) return;
    T *const end = v + static_cast<std::ptrdiff_t>(hi) + 1;
    T *const first = std::lower_bound(v + lo, end, T(0));  // first value not below zero
    T *const last = std::upper_bound(first, end, T(0));    // first value above zero
    const std::ptrdiff_t negative = std::count_if(first, last, [](T x) { return std::signbit(x); });
    std::fill(first, first + negative, -T(0));
    std::fill(first + negative, last, T(0));
  }
}

// The workers' quicksort on v[lo0..hi0]: the larger part is pushed and work
// goes on with the smaller while both are long.
template <class T>
void worker_quicksort(T *v, int lo0, int hi0_all, bool descending) {
  const int hi0 = numbers_first(v, lo0, hi0_all);
  if (hi0 - lo0 + 1 > kShortSegment) {
    WorkerPivot pivot;
    std::array<Segment, 40> stack;
    int top = 0;
    Segment s{lo0, hi0, false};
    for (;;) {
      if (s.random) random_pivot_exchange(v, s.lo, s.hi, pivot.pick(s.lo, s.hi));
      Split p = partition_segment(v, s);
      p.larger.random = p.unbalanced;
      if (p.small > kShortSegment) {
        if (top < static_cast<int>(stack.size())) stack[top++] = p.larger;
        s = p.smaller;
      } else if (p.big > kShortSegment) {
        s = p.larger;
      } else if (top > 0) {
        s = stack[--top];
      } else {
        break;
      }
    }
  }
  insertion_pass(v, lo0, hi0);
  order_signed_zeros(v, lo0, hi0);
  if (descending) reverse_section(v, lo0, hi0_all);
}

// Sorts v(m1..m2) of a section that passed the checks.
template <class T>
auto section_sorter(T *v, int m1, int m2) {
  return [v, m1, m2](bool descending) {
    if (m1 < m2) worker_quicksort(v, m1 - 1, m2 - 1, descending);
  };
}

}  // namespace

void M01CAF(double *rv, const int *m1, const int *m2, const char *order, int order_len, char *errbuf,
            int errbuf_len, int *ifail) {
  m01::ordered_ref("M01CAF", m1, m2, order, order_len, errbuf, errbuf_len, ifail, section_sorter(rv, *m1, *m2));
}

void M01CBF(int *iv, const int *m1, const int *m2, const char *order, int order_len, char *errbuf, int errbuf_len,
            int *ifail) {
  m01::ordered_ref("M01CBF", m1, m2, order, order_len, errbuf, errbuf_len, ifail, section_sorter(iv, *m1, *m2));
}

namespace byval {

void M01CAF(double *rv, int m1, int m2, const char *order, int *ifail, int /*order_len*/) {
  m01::ordered_val<m01::kOrderedValueFailuresNewline>("M01CAF", m1, m2, order, ifail, section_sorter(rv, m1, m2));
}

void M01CBF(int *iv, int m1, int m2, const char *order, int *ifail, int /*order_len*/) {
  m01::ordered_val<m01::kOrderedValueFailures>("M01CBF", m1, m2, order, ifail, section_sorter(iv, m1, m2));
}

}  // namespace byval

}  // namespace qel

using namespace qel;

extern "C" void m01cac(double v[], int n, Qel_SortDirection order, QelErrorRecord *fail) {
  static constexpr const char *kName = "m01cac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{v, "v", n >= 2}})) return;  // a single item is not read
  if (n == 1) {
    qel_report_success(kName, fail);
    return;
  }
  if (!qel_enum_in(fail, kName, "order", order, {Qel_Ascending, Qel_Descending}) ||
      // A negative n fails as the huge count it reads as unsigned.
      !qel_check<QE_INT_ARG_LT>(n != 0, fail, kName, "n", "1", "n", n) || !qel_sort_count_given(fail, kName, n))
    return;
  const int numbers = numbers_first(v, 0, n - 1) + 1;
  library_quicksort(v, numbers);
  order_signed_zeros(v, 0, numbers - 1);
  if (order == Qel_Descending) reverse_section(v, 0, n - 1);
  qel_report_success(kName, fail);
}
