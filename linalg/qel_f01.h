/*
 * Linear algebra: QR and RQ factorisations of a real matrix and their
 * orthogonal factors, and in-place transposition.
 *
 * Matrices are row-major with row stride tda (or tdb) unless said
 * otherwise.  The factorisation A = Q (R; 0) of an m by n matrix (m >= n)
 * is held in place: R in the upper triangle of the first n rows, below the
 * diagonal of column k the vector z_k of the k-th reflection
 * P_k = I - u_k u_k^T, u_k = (0, ..., 0, zeta_k, z_k), and zeta_k in
 * zeta[k-1] (Qel_ElementsSeparate) or, where a caller has moved it there,
 * in the diagonal element a(k, k) (Qel_ElementsIn).  zeta_k = 0 stands for
 * P_k = I; Q = P_1 P_2 ... P_n.  Compiles as C11 and C++.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/qel_foundation.h"
#include "linalg/interface/qel_linalg.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* Factorises the m by n matrix a (m >= n) in place; zeta has n elements. */
void f01qcc(int m, int n, double a[], int tda, double zeta[], QelErrorRecord *fail);

/* B := Q B (NoTranspose) or Q^T B (Transpose, ConjugateTranspose) for the
   m by ncolb matrix b, with Q from f01qcc; a and zeta are only read. */
void f01qdc(TransposeChoice trans, Qel_ElementPlacement wheret, int m, int n, const double a[],
            int tda, const double zeta[], int ncolb, double b[], int tdb, QelErrorRecord *fail);

/* Overwrites the first ncolq columns of a (m by ncolq, ncolq <= m) with the
   first ncolq columns of Q. */
void f01qec(Qel_ElementPlacement wheret, int m, int n, int ncolq, double a[], int tda,
            const double zeta[], QelErrorRecord *fail);

/* RQ factorisation A = (R 0) P^T of the m by n matrix a (m <= n) in place:
   R in the upper triangle of the leading m by m block; reflection k,
   P_k = I - u_k u_k^T, has zeta_k in zeta[k-1] and its other non-zero
   elements in row k, left of the diagonal and in columns m+1..n.
   P^T = P_1 P_2 ... P_m. */
void f01qjc(int m, int n, double a[], int tda, double zeta[], QelErrorRecord *fail);

/* Overwrites the first nrowp rows of a (nrowp <= n) with the first nrowp
   rows of P^T, a holding the factorisation of f01qjc on entry. */
void f01qkc(Qel_ElementPlacement wheret, int m, int n, int nrowp, double a[], int tda,
            const double zeta[], QelErrorRecord *fail);

/* Turns the m by n matrix held column by column in a (m*n elements) into
   the same matrix held row by row, in place.  fail may be null. */
void f01crc(double a[], int m, int n, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
