/*
 * Linear algebra: linear least squares with numerical rank, by the
 * Householder QR factorisation and, where the triangular factor is
 * ill-conditioned, the singular value decomposition; and the building blocks
 * behind it: the SVD of a bidiagonal matrix by the Golub-Reinsch
 * iteration, the reduction of a triangular matrix to bidiagonal form, and
 * the QR factorisation with optional SVD of R.
 *
 * Matrices are row-major with the row stride given after them.  Flags
 * (want...) are ints: non-zero asks for the item.  Compiles as C11 and C++.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* SVD B = U S V^T of the n by n upper bidiagonal with diagonal d and
   super-diagonal e[1..n-1] (e[0] not used): sv receives S in descending
   order; b := U^T b, y (ly by n) := y U and z (n by ncz) := V^T z on
   request.  work holds n doubles. */
void f02szc(int n, const double d[], const double e[], double sv[], int wantb, double b[], int wanty, double y[],
            int tdy, int ly, int wantz, double z[], int tdz, int ncz, double work[], QelErrorRecord *fail);

/* Reduces the n by n upper triangle of a, copied into c (a and c may be
   the same), to the bidiagonal B = Q^T R P with diagonal d and
   super-diagonal e[1..n-1]; c keeps the tangents of the rotations (the
   left ones, below the diagonal, only when wantq); b := Q^T b when wantb.
   wanty and wantz must be 0. */
void f01lzc(int n, const double a[], int tda, double c[], int tdc, int wantb, double b[], int wantq, int wanty,
            double y[], int tdy, int ly, int wantz, double z[], int tdz, int ncz, double d[], double e[],
            QelErrorRecord *fail);

/* Householder QR of the m by n matrix a (m >= n), copied into c (a and c
   may be the same): R in the upper triangle, the reflections' vectors
   below it and their scalars in zeta. */
void f01qac(int m, int n, const double a[], int tda, double c[], int tdc, double zeta[], QelErrorRecord *fail);

/* QR factorisation of a with Q^T applied to b, then, unless R is well
   conditioned (svd = 0 on entry allows that shortcut), the SVD of R with
   singular values sv, U in r (wantr), V^T in pt (wantpt) and U^T applied
   to b; svd = 1 on exit when the SVD was made; irank the numerical rank
   for the relative tolerance tol.  work holds at least 3n doubles (lwork). */
void f02wdc(int m, int n, double a[], int tda, int wantb, double b[], double tol, int *svd, int *irank,
            double z[], double sv[], int wantr, double r[], int tdr, int wantpt, double pt[], int tdpt,
            double work[], int lwork, QelErrorRecord *fail);

/* Minimal-norm least-squares solution of min ||b - A x|| (m >= n) through
   the SVD: x in b[0..n-1], the rank in irank and the residual standard
   error in sigma. */
void f04jac(int m, int n, double a[], int tda, double b[], double tol, double *sigma, int *irank,
            QelErrorRecord *fail);

/* The same through the QR factorisation alone where R is well conditioned
   (svd = 0 on exit) and the SVD otherwise (svd = 1); work holds at least
   4n doubles (lwork). */
void f04jgc(int m, int n, double a[], int tda, double b[], double tol, int *svd, double *sigma, int *irank,
            double work[], int lwork, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
