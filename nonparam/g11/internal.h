// Internal interface of the contingency-table chapter: the shape of a
// multiway table and the cells of its observations, and the by-value
// workers of the multiway tables of statistics and percentiles.  The
// conversion between a cell's subscripts and its position, which the
// analysis of variance also uses, is in nonparam/services.h.
#pragma once

#include <cstdint>

#include "nonparam/g11/qel_g11.h"
#include "nonparam/services.h"

namespace qel {

// Reverses array[0..count-1] in place.
void qel_ivec_reverse(int *array, int count);

// The shape of the table of the factors with isf[j] > 0: *ndim and idim
// (the level counts in factor order; 1 and {1} with no factor selected) and
// the place values in iwk[d..2d-1], d the number of selected factors.
// Returns the number of cells, formed in 64 bits and held at INT_MAX + 1
// once it passes INT_MAX; *bad_factor is the first selected factor (from
// the last) with at most one level, or -1.
struct TableShape {
  int d;
  std::int64_t cells;
  int bad_factor;
};
TableShape qel_table_shape(int nfac, const int *isf, const int *lfac, int *ndim, int *idim, int *iwk);

// The 1-based cell of observation i (column-major codes ifac, leading
// dimension ldf) in the table of `shape`; the subscripts pass through
// iwk[0..d-1].  0 for a code outside 1..lfac[j], with *bad_factor := j.
int qel_table_cell(const TableShape &shape, int i, int nfac, const int *isf, const int *lfac, const int *ifac,
                   int ldf, int *iwk, int *bad_factor);

// The public routines' checks of the factors (factor[i*tdf + j]): a
// selected factor needs two levels (QE_2_INT_ARRAY_CONS with the routine's
// constraint text `levels_constraint`), every code lies in 1..lfac[j]
// (QE_2D_INT_ARRAY_CONS, then QE_2D_1D_INT_ARRAYS_CONS).  True when all
// pass.
bool qel_table_factors_valid(QelErrorRecord *fail, const char *routine, int n, int nfac, const int *sf,
                             const int *lfac, const int *factor, int tdf, const char *levels_constraint);

// factor (row stride tdf) copied column-major into columns (n by nfac).
void qel_table_factors_by_column(int n, int nfac, const int *factor, int tdf, int *columns);

namespace byval {

// The multiway table of one statistic (stat 'N', 'T', 'A', 'V', 'L' or
// 'S'), initialised (update 'I') or added to (update 'U'), unweighted
// (weight 'U') or weighted ('W': weight-based variance divisor, 'V':
// count-based).  ifac is n by nfac column-major with leading dimension ldf;
// iwk holds 2 * nfac integers.  Failures: 1 an argument, 2 a level, a
// weight or maxt below the number of cells, 3 a cell's variance divisor
// <= 0, 4 the table changed since the previous call.
int G11BAF(const char *stat, const char *update, const char *weight, int n, int nfac, const int *isf,
           const int *lfac, const int *ifac, int ldf, const double *y, const double *wt, double *table, int maxt,
           int *ncells, int *ndim, int *idim, int *icount, double *auxt, int *iwk, int *ifail, int stat_len,
           int update_len, int weight_len);

// The multiway table of one percentile (0 < percnt < 100) of y, the
// variable discrete (type 'D') or continuous ('C'), unweighted (weight 'U')
// or weighted ('W').  iwk holds n + 2 * nfac integers, wk 2 * n doubles.
// Failures: 1 an argument, 2 a level, a weight or maxt below the number of
// cells, 3 an empty cell (its entry 0).
int G11BBF(const char *type, const char *weight, int n, int nfac, const int *isf, const int *lfac, const int *ifac,
           int ldf, double percnt, const double *y, const double *wt, double *table, int maxt, int *ncells,
           int *ndim, int *idim, int *icount, int *iwk, double *wk, int *ifail, int type_len, int weight_len);

}  // namespace byval
}  // namespace qel
