// Internal services of the inner products: the by-reference worker X03AAF
// and the doubled-precision kernels of both flavours.
#pragma once

#include "support/innerprod/qel_innerprod.h"

namespace qel {

// The worker: A, ISIZEA, B, ISIZEB, N, ISTEPA, ISTEPB, C1, C2, D1, D2, SW,
// the 200-character coded record with its length, IFAIL.  Failure 1: a
// step not positive; failure 2: an array shorter than (N-1)*ISTEP+1.
void X03AAF(const double *a, const int *isizea, const double *b, const int *isizeb, const int *n,
            const int *istepa, const int *istepb, const double *c1, const double *c2, double *d1, double *d2,
            const int *sw, char *errbuf, int errbuf_len, int *ifail);

// (d1, d2) := (c1, c2) + sum a[i*stepa] * b[i*stepb] in doubled precision,
// with round-to-nearest in force during the accumulation and the caller's
// setting restored afterwards.  Nothing is checked; n <= 0 gives the
// normalised pair of (c1, c2).
void qel_dot_extended(const double *a, const double *b, int n, int stepa, int stepb, double c1, double c2,
                      double *d1, double *d2);
void qel_dot_extended_f(const double *a, const double *b, const int *n, const int *stepa, const int *stepb,
                        const double *c1, const double *c2, double *d1, double *d2);

}  // namespace qel
