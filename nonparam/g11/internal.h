// Internal interface of the contingency-table chapter: the conversion
// between a cell's subscripts and its position in a multiway table, which
// the analysis of variance also uses, and the by-value worker of the
// multiway table of statistics.
#ifndef QEL_NONPARAM_G11_INTERNAL_H
#define QEL_NONPARAM_G11_INTERNAL_H

#include "nonparam/g11/qel_g11.h"

namespace qel {

// Reverses array[0..count-1] in place.
void qel_ivec_reverse(int *array, int count);

// Cell position and subscripts of a table of `count` factors whose place
// values are place[0] = the level count of the last factor, place[k] = the
// product of the level counts of the last k + 1 factors (place[count - 1]
// the number of cells); the last factor varies fastest.
//   direction != 0: *index (1-based) to subs[0..count-1], first factor
//     first (last factor first when order != 0); an index above the number
//     of cells sets *ifault = 1 and changes nothing.
//   direction == 0: subs to *index; with order == 0 subs is taken first
//     factor first and is left reversed.  A subscript above its level count
//     sets *ifault = 2 and leaves *index unchanged.
// Subscripts and indices below 1 are not tested.
void qel_table_index_subscripts(int direction, int order, const int *place, int count, int *index, int *subs,
                                int *ifault);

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

}  // namespace byval
}  // namespace qel

#endif
