/*
 * Real and Hermitian discrete Fourier transforms of length n, in place.
 *
 * A Hermitian sequence z_0 .. z_{n-1} (z_{n-k} = conj z_k) is held in
 * half-complex form: x[0] = z_0, x[k] = Re z_k for 1 <= k <= n/2, and
 * x[n-k] = Im z_k for 1 <= k <= (n-1)/2.  Both transforms are scaled by
 * 1/sqrt(n) and use the exponent -2*pi*i*j*k/n, so the inverse of c06eac is
 * c06gbc followed by c06ebc.  n must be at least 2, with no prime factor
 * above 19 and at most 20 prime factors counted with multiplicity.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* Real sequence x[0..n-1] -> its transform, in half-complex form. */
void c06eac(int n, double x[], QelErrorRecord *fail);

/* Hermitian sequence in half-complex form -> its (real) transform. */
void c06ebc(int n, double x[], QelErrorRecord *fail);

/* Replaces a Hermitian sequence in half-complex form by its conjugate
 * (n >= 1). */
void c06gbc(int n, double x[], QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
