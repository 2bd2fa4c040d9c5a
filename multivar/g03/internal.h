// Internal interface of the multivariate methods: the pieces that several
// analyses share (the preparation of the chosen columns of a data matrix,
// the roots of the weights, NaN tests and fills, the packed pairs of
// objects).
#pragma once

#include <cstdint>

#include "multivar/g03/qel_g03.h"

namespace qel {

// Prepares the included columns of x for the analyses: mode 'C'
// (centred, scaled to unit sum of squares; s[j] receives the root of the
// sum of squares), 'S' (centred, divided by s[j]), 'U' or 'V' (centred),
// all over the variables with isx[j] > 0, or 'N' (centred, over those with
// isx[j] < 0).  weight 'W' multiplies each row by rootw[i] and leaves the
// rows of non-positive weight at 0; means are divided by wsum.  Column t of
// z (row stride tdz) is the t-th included variable; mean receives the k
// means.
void qel_mv_centre_columns(char mode, char weight, int n, const double *x, int tdx, int m, const int *isx,
                           const double *wt, double wsum, double *z, int tdz, double *s, double *mean,
                           const double *rootw);

// The number of isx[j] > 0 among the m.
int qel_positive_count(int m, const int *isx);

// Whether the rows by cols block a (row stride tda) holds a NaN; and the
// block set to NaN.  An analysis whose every result depends on all of its
// prepared data gives NaN results for NaN data, instead of letting a rank
// or convergence test take a degenerate branch.
bool qel_mv_any_nan(int rows, int cols, const double *a, int tda);
void qel_mv_fill_nan(int rows, int cols, double *a, int tda);

// The number of pairs of n objects, and the position of the pair i > j
// (0-based) in a packed strict lower triangle of them.
inline std::int64_t qel_mv_pair_count(int n) { return static_cast<std::int64_t>(n) * (n - 1) / 2; }
inline std::int64_t qel_mv_pair_index(int i, int j) { return static_cast<std::int64_t>(i) * (i - 1) / 2 + j; }

// rootw[i] := sqrt(wt[i]) for positive weights, 0 for zero ones, and
// *wsum := the sum of the weights.  Returns -1, or the index of the first
// negative or NaN weight, where it stops.
int qel_root_weights(int n, const double *wt, double *rootw, double *wsum);

}  // namespace qel
