/*
 * Linear algebra: singular value decompositions of an upper triangular and
 * of a general real matrix, with the stages of the triangular case.
 *
 * Matrices are row-major with an explicit row stride.  Flags are ints,
 * 0 for false.  The singular values come in descending order.  Compiles as
 * C11 and C++.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* SVD R = Q S P^T of the n by n upper triangular matrix in a.  sv receives
   the n singular values; b (n by ncolb) is replaced by Q^T b; q receives Q
   when wantq; a receives P^T when wantp (otherwise it is overwritten).  e
   (n-1 doubles) returns the final super-diagonal, iter the sweeps made plus
   one, failinfo (set only on non-convergence) the position up to which the
   values may be inaccurate. */
void f02wuc(int n, double a[], int tda, int ncolb, double b[], int tdb, int wantq, double q[],
            int tdq, double sv[], int wantp, int *iter, double e[], int *failinfo,
            QelErrorRecord *fail);

/* Reduces the upper triangle of a to bidiagonal form B = Q^T R P: d (n) and
   e (n-1) receive B, y (n by ncoly) is replaced by Q^T y, q receives Q when
   wantq, and a keeps the tangents of P's rotations above its
   super-diagonal. */
void f02swc(int n, double a[], int tda, double d[], double e[], int ncoly, double y[], int tdy,
            int wantq, double q[], int tdq, QelErrorRecord *fail);

/* With ncoly = 0: overwrites a (left by f02swc) with P^T.  With ncoly > 0:
   replaces y (n by ncoly) by P^T y and leaves a as it is. */
void f02sxc(int n, double a[], int tda, int ncoly, double y[], int tdy, QelErrorRecord *fail);

/* SVD B = U S V^T of the upper bidiagonal matrix (d, e): d receives S in
   descending order, b (n by ncolb) becomes U^T b, y (nrowy by n) y U and z
   (n by ncolz) V^T z. */
void f02syc(int n, double d[], double e[], int ncolb, double b[], int tdb, int nrowy, double y[],
            int tdy, int ncolz, double z[], int tdz, int *iter, int *failinfo,
            QelErrorRecord *fail);

/* SVD A = Q S P^T of the m by n matrix a: the k = min(m, n) singular values
   in sv, b (m by ncolb) replaced by Q^T b.  For m >= n, Q (its first n
   columns) goes to a when wantq, and P^T to pt when wantq and wantp, to the
   first n rows of a when only wantp.  For m < n, Q (m by m) goes to q when
   wantq and P^T (m by n) to a when wantp.  e (k-1), iter and failinfo are
   those of f02wuc. */
void f02wec(int m, int n, double a[], int tda, int ncolb, double b[], int tdb, int wantq,
            double q[], int tdq, double sv[], int wantp, double pt[], int tdpt, int *iter,
            double e[], int *failinfo, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
