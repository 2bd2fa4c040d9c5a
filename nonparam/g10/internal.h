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

// The density estimate of g10bac.  usefft 0 bins and transforms the data
// into fft (ns doubles) and keeps what it needs per thread; usefft non-zero
// reuses fft as that call left it, for another window.  Failures: 1 an
// argument, 2 no earlier transform or n, ns, slo or shi changed since it,
// 3 a prime factor of ns above 19; 4 (the estimate returned) the grid does
// not reach three windows beyond the binned data.
int G10BAF(int n, const double *x, double window, double slo, double shi, int ns, double *smooth, double *t,
           int usefft, double *fft, int *ifail);

}  // namespace byval
}  // namespace qel
