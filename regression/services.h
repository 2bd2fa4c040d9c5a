// What the regression routines offer the other subsystems besides their
// public header qel_g02.h: the sums of squares and cross-products.  Other
// subsystems include this header, never regression's own headers.
#pragma once

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

namespace qel {

// The weighted means, sum of weights and packed cross-products (about the
// means, Qel_MeanInclude, or about zero, Qel_MeanZero) of the n by m
// row-major x with stride tdx, weights wt (null: all 1).  x, sw, wmean and
// c are not checked for null.
void g02buc_0(Qel_MeanTerm mean, int n, int m, const double x[], int tdx, const double wt[], double *sw,
              double wmean[], double c[], QelErrorRecord *fail);

}  // namespace qel
