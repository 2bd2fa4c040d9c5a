// Internal interface of the smoothing chapter: its by-value workers.
#pragma once

#include "nonparam/g10/qel_g10.h"

namespace qel {
namespace byval {

// The sorting and merging of g10zac, unweighted (weight 'U') or weighted
// ('W', weights wt).  iwrk holds n integers.  Failures: 1 an argument
// (n <= 0 sets *nord to INT_MAX), 2 a negative weight or no positive one.
int G10ZAF(const char *weight, int n, const double *x, const double *y, const double *wt, int *nord,
           double *xsort, double *ysort, double *wwt, double *rss, int *iwrk, int *ifail, int weight_len);

}  // namespace byval
}  // namespace qel
