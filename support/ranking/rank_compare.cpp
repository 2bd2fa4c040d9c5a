// Ranking items of any type by a comparison function (m01dsc), turning a
// rank vector into an index vector (m01zac), rearranging items in place by
// an index vector (m01esc), and the two comparison functions for doubles.
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

#include "foundation/services.h"
#include "foundation/workspace.h"
#include "support/ranking/internal.h"

namespace qel {

namespace {

// Counts are at most kMaxSortCount, below 2^28, which leaves bit 30 free as
// a "not yet moved" mark.
constexpr int kMark = 1 << 30;

unsigned magnitude(int v) { return v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v); }

// Largest byte distance allowed between items so that n items stay within
// a 31-bit address range.
unsigned distance_bound(int n) { return 2147483647u / static_cast<unsigned>(n > 1 ? n : 1); }

// One pending run of the merge: a linked list through the rank array.
struct Run {
  int head;
  int tail;
};

}  // namespace

int qel_compare_double(const void *a, const void *b) {
  double x = *static_cast<const double *>(a);
  double y = *static_cast<const double *>(b);
  if (x == y) return 0;
  if (x > y) return 1;
  return -1;  // less, or unordered
}

int qel_compare_double_diff(const void *a, const void *b) {
  double d = *static_cast<const double *>(a) - *static_cast<const double *>(b);
  if (d == 0.0) return 0;
  if (d > 0.0) return 1;
  return -1;  // negative, or NaN (infinities of one sign included)
}

}  // namespace qel

using namespace qel;

extern "C" {

void m01dsc(const void *items, int n, int stride, QelCompareFunction compare, Qel_SortDirection order, int rank[],
            QelErrorRecord *fail) {
  static constexpr const char *kName = "m01dsc";
  qel_clear_record(fail);
  // Null arrays that the count would touch are rejected first: one item is
  // ranked without reading it.
  if (!qel_arrays_given(fail, kName,
                        {{items, "items", n >= 2},
                         {reinterpret_cast<const void *>(compare), "compare", n >= 2},
                         {rank, "rank", n >= 1}}) ||
      !qel_enum_in(fail, kName, "order", order, {Qel_Ascending, Qel_Descending}) ||
      !qel_sort_count_given(fail, kName, n) ||
      !qel_check<QE_INT_ARG_EQ>(stride != 0, fail, kName, "stride", "0", "stride", stride))
    return;
  const unsigned q = distance_bound(n);
  char bound[32];
  std::snprintf(bound, sizeof bound, "p (p = %d)", static_cast<int>(q));
  if (!qel_check<QE_INT_ARG_GT>(magnitude(stride) <= q, fail, kName, "|stride|", bound, "stride", stride)) return;

  if (n <= 1) {
    if (n == 1) rank[0] = 0;
    qel_report_success(kName, fail);
    return;
  }

  const char *base = static_cast<const char *>(items);
  auto item = [base, stride](int i) { return base + static_cast<std::ptrdiff_t>(i) * stride; };
  auto cmp = [&](int a, int b) { return compare(item(a), item(b)); };

  // Processing order: ascending from position 0, descending from n-1.  The
  // list is built in ascending order and keeps equal items in processing
  // order; the final pass hands out ranks along the processing direction.
  const bool ascending = order == Qel_Ascending;
  const int first = ascending ? 0 : n - 1;
  const int step = ascending ? 1 : -1;

  // Merges the older run r1 with the newer run r2.  rank[p] is the link from
  // p to its successor; a run's tail is known, so no sentinel is needed and
  // every step consumes one element whatever the comparison answers.
  auto merge = [&](Run r1, Run r2) -> Run {
    int a = r1.head;  // current element of r1
    int b = r2.head;  // current element of r2
    Run out;
    bool last_from_r1;
    if (cmp(b, a) < 0) {
      out.head = b;
      last_from_r1 = false;
    } else {
      out.head = a;
      last_from_r1 = true;
    }
    for (;;) {
      if (last_from_r1) {
        if (a == r1.tail) {  // r1 exhausted: the rest of r2 follows
          rank[a] = b;
          out.tail = r2.tail;
          return out;
        }
        int next = rank[a];
        if (cmp(b, next) < 0) {
          rank[a] = b;
          a = next;
          last_from_r1 = false;
        } else {
          a = next;
        }
      } else {
        if (b == r2.tail) {  // r2 exhausted: the rest of r1 follows
          rank[b] = a;
          out.tail = r1.tail;
          return out;
        }
        int next = rank[b];
        if (cmp(a, next) <= 0) {
          rank[b] = a;
          b = next;
          last_from_r1 = true;
        } else {
          b = next;
        }
      }
    }
  };

  // Pending runs; a base-2 counter over the runs keeps at most about
  // log2(n) of them (28 for the largest n).
  std::array<Run, 34> stack;
  int top = 0;
  unsigned pushed = 0;
  auto push = [&](Run r) {
    stack[top++] = r;
    ++pushed;
    for (unsigned k = pushed; (k & 1u) == 0 && top >= 2; k >>= 1) {
      stack[top - 2] = merge(stack[top - 2], stack[top - 1]);
      --top;
    }
  };

  int pos = first;
  int remaining = n;
  while (remaining >= 2) {
    int other = pos + step;
    if (cmp(pos, other) > 0) {
      rank[other] = pos;
      push(Run{other, pos});
    } else {
      rank[pos] = other;
      push(Run{pos, other});
    }
    pos = other + step;
    remaining -= 2;
  }
  if (remaining == 1) push(Run{pos, pos});
  while (top > 1) {
    stack[top - 2] = merge(stack[top - 2], stack[top - 1]);
    --top;
  }

  // Walk the list once; each link is read before its slot takes the rank.
  int p = stack[0].head;
  int value = first;
  for (int k = 0; k < n; ++k) {
    int next = rank[p];
    rank[p] = value;
    value += step;
    p = next;
  }
  qel_report_success(kName, fail);
}

void m01zac(int rank[], int n, QelErrorRecord *fail) {
  static constexpr const char *kName = "m01zac";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{rank, "rank", n >= 1}}) || !qel_sort_count_given(fail, kName, n)) return;

  for (int i = 0; i < n; ++i) {
    if (static_cast<unsigned>(rank[i]) >= static_cast<unsigned>(n)) {
      qel_report<QE_BAD_RANK>(fail, kName, "rank");
      return;
    }
    rank[i] |= kMark;
  }
  // Follow each cycle of the permutation once, writing every position where
  // its rank points.  A walk that does not close through its start means a
  // repeated value.
  for (int j = 0; j < n; ++j) {
    if ((rank[j] & kMark) == 0) continue;
    int a = rank[j] & ~kMark;
    int prev = j;
    int last_written = -1;
    while (rank[a] & kMark) {
      int target = rank[a] & ~kMark;
      rank[a] = prev;
      last_written = a;
      prev = a;
      a = target;
    }
    if (last_written != j) {
      qel_report<QE_BAD_RANK>(fail, kName, "rank");
      return;
    }
  }
  qel_report_success(kName, fail);
}

void m01esc(void *items, int n, int size, int stride, int indices[], QelErrorRecord *fail) {
  static constexpr const char *kName = "m01esc";
  qel_clear_record(fail);
  // One item never moves, so its array is not read.
  if (!qel_arrays_given(fail, kName, {{indices, "indices", n >= 1}, {items, "items", n >= 2}}) ||
      !qel_sort_count_given(fail, kName, n) ||
      // A negative size fails as the huge count it reads as unsigned.
      !qel_check<QE_INT_ARG_LT>(size != 0, fail, kName, "size", "1", "size", size))
    return;
  const unsigned q = distance_bound(n);
  char bound[16];
  std::snprintf(bound, sizeof bound, "%u", q);
  const unsigned abs_stride = magnitude(stride);
  if (!qel_check<QE_INT_ARG_GT>(static_cast<unsigned>(size) <= q, fail, kName, "size", bound, "size", size) ||
      !qel_int_at_least_arg(fail, kName, "|stride|", abs_stride, "size", size) ||
      !qel_check<QE_INT_ARG_GT>(abs_stride <= q, fail, kName, "|stride|", bound, "stride", stride))
    return;
  if (n == 0) {
    qel_report_success(kName, fail);
    return;
  }

  // Validate before anything moves, so that a failure leaves items and
  // indices exactly as they came: every index in 0..n-1 (a pass that
  // writes nothing), then no index twice (a pass that marks each target
  // once; every mark is taken back).
  for (int i = 0; i < n; ++i) {
    if (static_cast<unsigned>(indices[i]) >= static_cast<unsigned>(n)) {
      qel_report<QE_BAD_RANK>(fail, kName, "indices");
      return;
    }
  }
  bool repeated = false;
  for (int i = 0; i < n && !repeated; ++i) {
    const int target = indices[i] & ~kMark;
    if ((indices[target] & kMark) != 0) {
      repeated = true;
    } else {
      indices[target] |= kMark;
    }
  }
  for (int i = 0; i < n; ++i) indices[i] &= ~kMark;
  if (repeated) {
    qel_report<QE_BAD_RANK>(fail, kName, "indices");
    return;
  }

  // Room for the item that a cycle carries: a local buffer for items of up
  // to 256 bytes, otherwise a block of the item's size for n > 1.
  std::array<unsigned char, 256> local;
  std::optional<Workspace<unsigned char>> heap;
  unsigned char *carry = local.data();
  if (size > 256 && n > 1) {
    heap.emplace(size);
    if (!*heap) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return;
    }
    carry = heap->get();
  }

  char *base = static_cast<char *>(items);
  const std::size_t bytes = static_cast<std::size_t>(size);
  auto item = [base, stride](int i) { return base + static_cast<std::ptrdiff_t>(i) * stride; };

  // The indices form a permutation: follow each cycle once, the entries
  // not yet moved marked.
  for (int i = 0; i < n; ++i) {
    if (indices[i] != i) indices[i] |= kMark;
  }
  for (int i = 0; i < n; ++i) {
    if ((indices[i] & kMark) == 0) continue;
    indices[i] &= ~kMark;
    std::memcpy(carry, item(i), bytes);
    int hole = i;
    int a = indices[i];
    while (indices[a] & kMark) {
      std::memcpy(item(hole), item(a), bytes);
      hole = a;
      indices[a] &= ~kMark;
      a = indices[a];
    }
    std::memcpy(item(hole), carry, bytes);
  }
  qel_report_success(kName, fail);
}

}  // extern "C"
