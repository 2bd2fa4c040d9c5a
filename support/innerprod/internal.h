// Internal services of the inner products: the by-reference worker X03AAF
// and the doubled-precision kernels of both flavours (X03AAF and the
// by-reference kernel: support/services.h).
#pragma once

#include "support/innerprod/qel_innerprod.h"
#include "support/services.h"

namespace qel {

// (d1, d2) := (c1, c2) + sum a[i*stepa] * b[i*stepb] in doubled precision,
// with round-to-nearest in force during the accumulation and the caller's
// setting restored afterwards.  Nothing is checked; n <= 0 gives the
// normalised pair of (c1, c2).
void qel_dot_extended(const double *a, const double *b, int n, int stepa, int stepb, double c1, double c2,
                      double *d1, double *d2);

}  // namespace qel
