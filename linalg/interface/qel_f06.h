/*
 * Linear algebra: the f06 adapters, the BLAS entry points of the library's
 * row-major routines.
 *
 * Matrices are row-major with row stride tda unless named packed (packed
 * triangles are held column by column); options take the unprefixed values
 * of qel_linalg.h.  An illegal argument is printed on the standard error
 * stream as a report that names the adapter and the argument's position in
 * the adapter's own list; the call then returns having changed nothing.  The
 * adapters give their caller no error indication.  Compiles as C11 and C++.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/qel_foundation.h"
#include "linalg/interface/qel_linalg.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* y := alpha op(A) x + beta y. */
void f06pac(TransposeChoice trans, int m, int n, double alpha, const double a[], int tda,
            const double x[], int incx, double beta, double y[], int incy);
/* x := op(A)^-1 x, A triangular. */
void f06pjc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double a[], int tda, double x[], int incx);
/* x := op(A) x, A triangular. */
void f06pfc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double a[], int tda, double x[], int incx);
/* x := op(A) x, A triangular, packed. */
void f06phc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double ap[], double x[], int incx);
/* x := op(A)^-1 x, A triangular, packed. */
void f06plc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double ap[], double x[], int incx);
/* x := op(A)^-1 x, complex. */
void f06sjc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const QelComplex a[], int tda, QelComplex x[], int incx);
/* y := alpha op(A) x + beta y, complex. */
void f06sac(TransposeChoice trans, int m, int n, QelComplex alpha, const QelComplex a[], int tda,
            const QelComplex x[], int incx, QelComplex beta, QelComplex y[], int incy);
/* A := alpha x y^T + A. */
void f06pmc(int m, int n, double alpha, const double x[], int incx, const double y[], int incy,
            double a[], int tda);
/* y := alpha A x + beta y, A symmetric. */
void f06pcc(TriangleChoice uplo, int n, double alpha, const double a[], int tda, const double x[],
            int incx, double beta, double y[], int incy);
/* y := alpha A x + beta y, A symmetric, packed. */
void f06pec(TriangleChoice uplo, int n, double alpha, const double ap[], const double x[],
            int incx, double beta, double y[], int incy);
/* AP := alpha x y^T + alpha y x^T + AP, packed. */
void f06psc(TriangleChoice uplo, int n, double alpha, const double x[], int incx,
            const double y[], int incy, double ap[]);
/* C := alpha op(A) op(B) + beta C. */
void f06yac(TransposeChoice transa, TransposeChoice transb, int m, int n, int k, double alpha,
            const double a[], int tda, const double b[], int tdb, double beta, double c[],
            int tdc);
/* C := alpha op(A) op(B)^T + alpha op(B) op(A)^T + beta C on the uplo triangle. */
void f06yrc(TriangleChoice uplo, TransposeChoice trans, int n, int k, double alpha,
            const double a[], int tda, const double b[], int tdb, double beta, double c[],
            int tdc);
/* B := alpha op(A) B (side left) or alpha B op(A) (side right), A triangular. */
void f06yfc(SideChoice side, TriangleChoice uplo, TransposeChoice transa, DiagonalChoice diag,
            int m, int n, double alpha, const double a[], int tda, double b[], int tdb);
/* y := alpha x + y. */
void f06ecc(int n, double alpha, const double x[], int incx, double y[], int incy);
/* y := alpha x. */
void f06fdc(int n, double alpha, const double x[], int incx, double y[], int incy);

/* Norm of the m by n matrix (work is not used).  After a reported illegal
   argument the result is 0. */
double f06rac(NormChoice norm, int m, int n, const double a[], int tda, double work[]);
/* Norm of the m by n matrix, or, when m = n and matrix is not General, of
   the symmetric matrix that the named triangle defines.  After a reported
   illegal argument the result is 0. */
double f06qgc(NormChoice norm, MatrixShape matrix, int m, int n, const double a[], int tda);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
