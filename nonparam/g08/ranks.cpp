// Ranks with the mean rank for tied values, and the tie sums the rank tests
// correct their variances with.  Every value is compared with every other
// one (no sort), so the cost is quadratic in n; the ranks L + (t + 1) / 2
// are exact in floating point.
#include <cmath>
#include <limits>

#include "nonparam/g08/internal.h"

namespace qel {
namespace {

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

// rank[i] = 0 marks a value not yet ranked; -1 marks the other members of
// the tie group being ranked.  A NaN is neither below nor equal to
// anything, so it is given the rank NaN and left out of every count.
void rank_with_ties(const double *x, double *rank, int n, int kind, double *tie_sum, TieTerm term) {
  for (int i = 0; i < n; ++i) rank[i] = 0.0;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (rank[i] > 0.0) continue;
    const double v = x[i];
    if (std::isnan(v)) {
      rank[i] = std::numeric_limits<double>::quiet_NaN();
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
    const double mean_rank = below + (tied + 1.0) / 2.0;
    for (int j = i; j < n; ++j)
      if (rank[j] == -1.0) rank[j] = mean_rank;
    sum += term(tied, kind);
  }
  *tie_sum = sum;
}

}  // namespace

void qel_rank_with_ties(const double *x, double *rank, int n, int tie_kind, double *tie_sum) {
  rank_with_ties(x, rank, n, tie_kind, tie_sum, several_sample_term);
}

void qel_rank_with_ties_f(const double *x, double *rank, const int *n, const int *tie_kind, double *tie_sum) {
  rank_with_ties(x, rank, *n, *tie_kind, tie_sum, several_sample_term);
}

void qel_rank_with_ties_int(const double *x, double *rank, int n, int tie_kind, double *tie_sum) {
  rank_with_ties(x, rank, n, tie_kind, tie_sum, rank_test_term);
}

void qel_rank_with_ties_int_f(const double *x, double *rank, const int *n, const int *tie_kind, double *tie_sum) {
  rank_with_ties(x, rank, *n, *tie_kind, tie_sum, rank_test_term);
}

}  // namespace qel
