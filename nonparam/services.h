// What the estimation and nonparametric methods offer the other subsystems
// besides their public headers: the robust psi and chi functions, the
// adaptor through which by-reference workers call a caller's one-value
// function, and the conversion between a cell's subscripts and its
// position in a multiway table.  Other subsystems include this header,
// never nonparam's own headers.
#pragma once

#include "nonparam/g07/qel_g07.h"

namespace qel {

// The psi function of kind |ipsi|: 1 Huber (constant c), 2 Hampel's three
// parts (0 <= h1 <= h2 <= h3), 3 Andrews' sine wave, 4 Tukey's biweight,
// any other kind least squares (psi(t) = t).  NaN gives NaN.
double qel_robust_psi(double t, int ipsi, double c, double h1, double h2, double h3);

// Huber's chi function min(|t|, c)^2 / 2 for the kinds 1 to 4, t^2 / 2 for
// every other ipsi (a negative one included).
double qel_robust_chi(double t, int ipsi, double c);

// How a by-reference worker calls a caller's function: through the adaptor
// passed beside it, with the address of the argument value, the address of
// the word that holds the caller's comm pointer, and one word that the
// adaptor ignores.
using QelUserFnAdaptor = double (*)(QelScalarFunction fn, const double *t, void *const *comm, const void *extra);

// The adaptor of one-value functions: returns fn(*t, *comm).
double qel_user_fn_adaptor(QelScalarFunction fn, const double *t, void *const *comm, const void *extra);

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

}  // namespace qel
