/*
 * Linear algebra: real general systems by Crout's LU factorisation with
 * iterative refinement, and real symmetric positive-definite systems by
 * Cholesky's factorisation with iterative refinement; determinants and
 * inverses.  The refinement forms its residuals in doubled precision.
 *
 * Matrices are row-major with a row stride (tda, tdb, ...) of at least the
 * number of columns.  Determinants are returned scaled: det = det1 * 2^dete
 * with 1/16 <= |det1| < 1 and dete a multiple of 4.  Each routine reports
 * through its last argument (which may be null).  Compiles as C11 and C++.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* ---- General matrices (Crout: P A = L U, U with a unit diagonal) ---- */

/* Factorises the n by n matrix a in place: L on and below the diagonal, U
   above it; pivot[k] is the 1-based row exchanged with row k+1. */
void f03afc(int n, double a[], int tda, int pivot[], double *det1, int *dete, QelErrorRecord *fail);
/* Solves A X = B from the factors of f03afc; b (n by nrhs) becomes X. */
void f04ajc(int n, int nrhs, const double a[], int tda, const int pivot[], double b[], int tdb,
            QelErrorRecord *fail);
/* Refines the solution of A X = B: a is A, aa and pivot its factors; x
   receives X, bb the residuals B - A X of the last iteration, iter the number
   of corrections. */
void f04ahc(int n, int nrhs, const double a[], int tda, const double aa[], int tdaa, const int pivot[],
            const double b[], int tdb, double x[], int tdx, double bb[], int tdbb, int *iter,
            QelErrorRecord *fail);
/* Refined solution of A C = B; aa receives the factors, bb the residuals. */
void f04aec(int n, int nrhs, const double a[], int tda, const double b[], int tdb, double c[], int tdc,
            double aa[], int tdaa, double bb[], int tdbb, QelErrorRecord *fail);
/* x receives the inverse of a; a is replaced by its factors. */
void f01aac(double a[], int tda, int n, double x[], int tdx, QelErrorRecord *fail);

/* ---- Symmetric positive-definite matrices (A = L L^T) ---- */

/* Cholesky factor of A given by its upper triangle: L below the diagonal,
   A's diagonal and upper triangle kept, p[i] = 1/L(i,i). */
void f03aec(int n, double a[], int tda, double p[], double *det1, int *dete, QelErrorRecord *fail);
/* The same, with det(A) as a double. */
void f03abc(double a[], int tda, int n, double *det, double p[], QelErrorRecord *fail);
/* Solves A X = B from the factor of f03aec into x; b is not changed. */
void f04agc(int n, int nrhs, double a[], int tda, double p[], const double b[], int tdb, double x[], int tdx,
            QelErrorRecord *fail);
/* Refines the solution of A X = B from the factor of f03aec. */
void f04afc(int n, int nrhs, double a[], int tda, double p[], const double b[], int tdb, double x[], int tdx,
            double bb[], int tdbb, int *iter, QelErrorRecord *fail);
/* One right-hand side: factorises a, then solves with refinement. */
void f04asc(double a[], int tda, const double b[], int n, double x[], double p[], double bb[],
            QelErrorRecord *fail);
/* Inverse in an array of n+1 rows: A's upper triangle in rows 1..n stays,
   the lower triangle of the inverse is left one row lower. */
void f01adc(int n, double a[], int tda, QelErrorRecord *fail);
/* The same inverse, refined; b (n by n) and z (n) are workspace. */
void f01acc(int n, double a[], int tda, double b[], int tdb, double z[], int *iter, QelErrorRecord *fail);

/* ---- Complex general matrices (Crout: P A = L U, U with a unit diagonal) ----
   Row strides count complex elements.  det(A) = det * 2^dete with the larger
   of |det.re| and |det.im| in [1/16, 1). */

/* Factorises the n by n complex matrix a in place; pivot[k] is the 1-based
   row exchanged with row k+1. */
void f03ahc(int n, QelComplex a[], int tda, int pivot[], QelComplex *det, int *dete, QelErrorRecord *fail);
/* Solves A X = B from the factors of f03ahc; b (n by nrhs) becomes X. */
void f04akc(int n, int nrhs, const QelComplex a[], int tda, const int pivot[], QelComplex b[], int tdb,
            QelErrorRecord *fail);
/* x receives the solution of A X = B, a the factors; b is not changed. */
void f04adc(int n, int nrhs, QelComplex a[], int tda, const QelComplex b[], int tdb, QelComplex x[], int tdx,
            QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
