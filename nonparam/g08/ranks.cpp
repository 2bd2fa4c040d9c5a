// Ranks with the mean rank for tied values, and the tie sums the rank tests
// correct their variances with.  A group of t values equal to one another,
// with L values below them, gets the rank L + (t + 1) / 2 (exact in
// floating point); the tie terms of the groups are added in the order in
// which each group first occurs in the data, so that a sum that rounds
// (beyond 2^53) rounds the same way however the ranks are found.
//
// Three ways to the same ranks and sums, bit for bit:
// - a few values: every value is compared with every other one;
// - values that form two runs, each never falling or never rising (a
//   sorted sample; a sorted sample's distances from a point, as the
//   signed-rank statistic of a shifted sample ranks them; two sorted
//   samples pooled): the runs are merged, without workspace, in linear
//   time;
// - otherwise the values are sorted with their positions (n log n), in a
//   workspace of n entries; the ranking fails (returns false) when that
//   cannot be obtained.
// "Less" and "equal" are the comparisons < and == of doubles: -0 equals
// +0, an infinity equals itself, and a NaN is neither below nor equal to
// anything, so it is given the rank NaN and left out of every count.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "foundation/workspace.h"
#include "nonparam/g08/internal.h"

namespace qel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tie-sum term of a group of t >= 2 tied values, by kind.
using TieTerm = double (*)(double t, int kind);

// Terms of the ranking used by the several-sample tests: kind 1 (t^3 - t) /
// 12, every kind of 2 or more t (t - 1) / 2.
double several_sample_term(double t, int kind) {
  if (kind == 1) return (t * t * t - t) / 12.0;
  if (kind >= 2) return t * (t - 1.0) / 2.0;
  return 0.0;
}

// Terms of the ranking used by the signed-rank and rank-sum tests.
double rank_test_term(double t, int kind) {
  switch (kind) {
    case 1:
      return (t * t * t - t) / 12.0;
    case 2:
      return t * (t - 1.0) / 2.0;
    case 3:
      return t * (t - 1.0) * (2.0 * t + 5.0);
    case 4:
      return t * (t - 1.0) * (t - 2.0);
    default:
      return 0.0;
  }
}

// The rank of a group of `tied` values above `below` smaller ones.
double group_rank(double below, double tied) { return tied == 1.0 ? below + 1.0 : below + (tied + 1.0) / 2.0; }

// Up to this many values the comparison of every pair is the cheapest way
// (no workspace, no sort); the cost is n times the number of groups.
constexpr int kScanLimit = 32;

// rank[i] = 0 marks a value not yet ranked; -1 marks the other members of
// the tie group being ranked.  Groups are met at their first occurrence.
void rank_by_scan(const double *x, double *rank, int n, int kind, double *tie_sum, TieTerm term) {
  for (int i = 0; i < n; ++i) rank[i] = 0.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (rank[i] > 0.0) continue;
    const double v = x[i];
    if (std::isnan(v)) {
      rank[i] = kNaN;
      continue;
    }
    double below = 0.0;
    double tied = 0.0;
    for (int j = 0; j < n; ++j) {
      if (x[j] < v) {
        below += 1.0;
      } else if (x[j] == v) {
        tied += 1.0;
        rank[j] = -1.0;
      }
    }
    if (tied == 1.0) {
      rank[i] = below + 1.0;
      continue;
    }
    const double mean_rank = group_rank(below, tied);
    for (int j = i; j < n; ++j)
      if (rank[j] == -1.0) rank[j] = mean_rank;
    sum += term(tied, kind);
  }
  *tie_sum = sum;
}

// ---- Two monotone runs, merged

// A run x[lo..hi) that never falls (rising) or never rises.
struct Run {
  int lo;
  int hi;
  bool rising;
};

// A reading of a run in the order of its values: the next index, the
// values still to read and the step.
struct Cursor {
  int pos;
  int left;
  int step;
};

Cursor ascending(const Run &r) { return r.rising ? Cursor{r.lo, r.hi - r.lo, 1} : Cursor{r.hi - 1, r.hi - r.lo, -1}; }
Cursor descending(const Run &r) { return r.rising ? Cursor{r.hi - 1, r.hi - r.lo, -1} : Cursor{r.lo, r.hi - r.lo, 1}; }

// Reads the values equal to v at the head of c; returns how many.
int take(const double *x, Cursor &c, double v) {
  int k = 0;
  while (c.left > 0 && x[c.pos] == v) {
    c.pos += c.step;
    --c.left;
    ++k;
  }
  return k;
}

// The groups of equal values of the runs a and b, in ascending (Up) or
// descending order: each whole at the heads of the two readings.
// visit(a0, ca, b0, cb) gets the group's ca members in a from a0 on and its
// cb members in b from b0 on.
template <bool Up, class Visit>
void merge_groups(const double *x, Cursor a, Cursor b, Visit visit) {
  while (a.left > 0 || b.left > 0) {
    double v;
    if (a.left == 0)
      v = x[b.pos];
    else if (b.left == 0)
      v = x[a.pos];
    else
      v = (Up ? x[a.pos] < x[b.pos] : x[a.pos] > x[b.pos]) ? x[a.pos] : x[b.pos];
    const Cursor a0 = a;
    const Cursor b0 = b;
    const int ca = take(x, a, v);
    const int cb = take(x, b, v);
    visit(a0, ca, b0, cb);
  }
}

// The length of the run at the start of x (0 when x[0] is NaN; a NaN ends
// a run, as it compares false).
int run_length(const double *x, int n, bool rising) {
  if (std::isnan(x[0])) return 0;
  int q = 1;
  while (q < n && (rising ? x[q] >= x[q - 1] : x[q] <= x[q - 1])) ++q;
  return q;
}

// True when x[lo..hi) (not empty) holds no NaN and is a run.
bool is_run(const double *x, int lo, int hi, bool rising) {
  if (std::isnan(x[lo])) return false;
  for (int i = lo + 1; i < hi; ++i)
    if (!(rising ? x[i] >= x[i - 1] : x[i] <= x[i - 1])) return false;
  return true;
}

// Splits x into a run a = x[0..q) and a run b = x[q..n) (perhaps empty),
// when it is two such runs: a sorted sample, a sorted sample's distances
// from a point (falling, then rising), two sorted samples one after the
// other.  Found in a few comparisons when x is not.
bool two_runs(const double *x, int n, Run *a, Run *b) {
  for (bool rising : {false, true}) {
    const int q = run_length(x, n, rising);
    if (q == 0) return false;
    if (q == n) {
      *a = {0, n, rising};
      *b = {n, n, true};
      return true;
    }
    for (bool b_rising : {true, false}) {
      if (is_run(x, q, n, b_rising)) {
        *a = {0, q, rising};
        *b = {q, n, b_rising};
        return true;
      }
    }
  }
  return false;
}

// Ranks of x made of the runs a and b (no NaN).  A merge of the two runs
// meets the values in ascending order, each group whole at the heads of
// the runs, and gives the ranks.
//
// The tie terms go in the order of first occurrence: first the groups with
// members in a (every index of a lies below those of b), each first
// occurring at its lowest index in a, so in the order of a merge that
// reads a by increasing index; then the groups of b alone, in the order of
// a merge that reads b by increasing index.  Where such a merge ascends it
// gives the ranks as well.
void rank_two_runs(const double *x, double *rank, const Run &a, const Run &b, int kind, double *tie_sum,
                   TieTerm term) {
  enum class Terms { kNone, kWithA, kBAlone };
  double sum = 0.0;
  bool ranked = false;
  auto pass = [&](bool up, Terms terms) {
    const bool give_ranks = up && !ranked;
    std::int64_t below = 0;
    auto visit = [&](Cursor a0, int ca, Cursor b0, int cb) {
      const int tied = ca + cb;
      const bool adds = terms == Terms::kWithA ? ca > 0 : terms == Terms::kBAlone && ca == 0;
      if (adds && tied > 1) sum += term(tied, kind);
      if (!give_ranks) return;
      const double r = group_rank(static_cast<double>(below), tied);
      for (int k = 0; k < ca; ++k, a0.pos += a0.step) rank[a0.pos] = r;
      for (int k = 0; k < cb; ++k, b0.pos += b0.step) rank[b0.pos] = r;
      below += tied;
    };
    if (up)
      merge_groups<true>(x, ascending(a), ascending(b), visit);
    else
      merge_groups<false>(x, descending(a), descending(b), visit);
    ranked = ranked || give_ranks;
  };
  pass(a.rising, Terms::kWithA);
  pass(b.rising, Terms::kBAlone);
  if (!ranked) pass(true, Terms::kNone);
  *tie_sum = sum;
}

// ---- Any values, sorted

// A value with its position, sorted by value and then by position, so that
// the order is strict and each group starts at its first occurrence.  After
// the ranks are given, the same entries hold the groups of two or more
// (size in `value`, first occurrence in `index`).
struct Entry {
  double value;
  std::int32_t index;
};

bool rank_by_sort(const double *x, double *rank, int n, int kind, double *tie_sum, TieTerm term) {
  Workspace<Entry> entries(n);
  if (!entries) return false;
  Entry *e = entries.get();
  int m = 0;
  for (int i = 0; i < n; ++i) {
    if (std::isnan(x[i]))
      rank[i] = kNaN;
    else
      e[m++] = {x[i], i};
  }
  std::sort(e, e + m, [](const Entry &u, const Entry &v) {
    return u.value < v.value || (u.value == v.value && u.index < v.index);
  });
  // A group of t >= 2 has used t entries by the time its record is written,
  // so the records never overtake the entries still to be read.
  int groups = 0;
  for (int p = 0; p < m;) {
    int end = p + 1;
    while (end < m && e[end].value == e[p].value) ++end;
    const double tied = end - p;
    const double r = group_rank(p, tied);
    const std::int32_t first = e[p].index;
    for (int k = p; k < end; ++k) rank[e[k].index] = r;
    if (end - p > 1) e[groups++] = {tied, first};
    p = end;
  }
  std::sort(e, e + groups, [](const Entry &u, const Entry &v) { return u.index < v.index; });
  double sum = 0.0;
  for (int g = 0; g < groups; ++g) sum += term(e[g].value, kind);
  *tie_sum = sum;
  return true;
}

bool rank_with_ties(const double *x, double *rank, int n, int kind, double *tie_sum, TieTerm term) {
  if (n <= kScanLimit) {
    rank_by_scan(x, rank, n, kind, tie_sum, term);
    return true;
  }
  Run a{};
  Run b{};
  if (two_runs(x, n, &a, &b)) {
    rank_two_runs(x, rank, a, b, kind, tie_sum, term);
    return true;
  }
  return rank_by_sort(x, rank, n, kind, tie_sum, term);
}

}  // namespace

bool qel_rank_with_ties(const double *x, double *rank, int n, int tie_kind, double *tie_sum) {
  return rank_with_ties(x, rank, n, tie_kind, tie_sum, several_sample_term);
}

bool qel_rank_with_ties_f(const double *x, double *rank, const int *n, const int *tie_kind, double *tie_sum) {
  return rank_with_ties(x, rank, *n, *tie_kind, tie_sum, several_sample_term);
}

bool qel_rank_with_ties_int(const double *x, double *rank, int n, int tie_kind, double *tie_sum) {
  return rank_with_ties(x, rank, n, tie_kind, tie_sum, rank_test_term);
}

bool qel_rank_with_ties_int_f(const double *x, double *rank, const int *n, const int *tie_kind, double *tie_sum) {
  return rank_with_ties(x, rank, *n, *tie_kind, tie_sum, rank_test_term);
}

}  // namespace qel
