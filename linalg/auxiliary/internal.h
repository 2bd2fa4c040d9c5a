// Internal services of the linear algebra, third layer: the vector and
// matrix auxiliaries that the library's matrix code shares, the matrix sum
// of the by-reference workers, and the elementary reflections of its QR
// and RQ factorisations.  Those that other subsystems call are declared in
// linalg/services.h, with the two ways of addressing a strided vector
// (walking and reverse-start) and the conventions of the by-value and
// by-reference (_f) members, which hold here too.
#pragma once

#include "foundation/qel_foundation.h"
#include "linalg/interface/qel_linalg.h"
#include "linalg/services.h"

namespace qel {

// ---- Vectors.

// (The fills, the largest and smallest magnitude, the diagonal scalings
// and the numerical rank: linalg/services.h.)

// x(i) := -x(i), walking; n <= 0: nothing.
void qel_vec_negate(int n, double *x, int incx);
// y(i) := x(i) for int vectors, reverse-start on both; n <= 0: nothing.
void qel_ivec_copy(int n, const int *x, int incx, int *y, int incy);

// The twin of qel_safe_div (linalg/services.h) with the stored
// by-reference constants.
double qel_safe_div_f(const double *a, const double *b, int *fail);

// The setting of the underflow guard of the scaled sum-of-squares steps:
// always 0 (no guard); the argument is not read.
int qel_underflow_guard(const double *unused);

// ---- Matrices.  Row-major routines take the SideChoice and
// TransposeChoice values.  (The copies, the loads and the finiteness of a
// triangle: linalg/services.h.)

// Applies the interchanges held in perm(1..k) (1-based row or column
// numbers stored as doubles, truncated toward zero): LeftSide exchanges
// rows j and perm(j), n elements each; RightSide columns j and perm(j), n
// elements each.  LeftSide with Transpose and RightSide with NoTranspose
// run j = 1..k, the other two j = k..1.  An entry that names no row or
// column (below 1, NaN, or beyond the int range) exchanges nothing.
void qel_interchange_apply(SideChoice side, TransposeChoice trans, int k, const double *perm,
                           int n, double *a, int tda);
void qel_interchange_apply_cm(SideChoice side, TransposeChoice trans, int k, const double *perm,
                              int n, double *a, int lda);

// C := ALPHA op(A) + BETA op(B), C M by N, all column-major; TRANSA and
// TRANSB 'N' (op(X) = X), 'T' or 'C' (op(X) = X^T), either case, each
// followed by its length.  A is not read when ALPHA = 0 and B not when
// BETA = 0, and C may be the same array as an untransposed A or B with the
// same leading dimension.  Coded record ERRBUF (200 characters); failures
// 1 to 5 for the letters, M or N, LDA, LDB and LDC.
void F01CTF(const char *transa, int transa_len, const char *transb, int transb_len, const int *m,
            const int *n, const double *alpha, const double *a, const int *lda, const double *beta,
            const double *b, const int *ldb, double *c, const int *ldc, char *errbuf, int errbuf_len,
            int *ifail);

// ---- Packed triangles: linalg/services.h.

// ---- Elementary reflections, in the terms of linalg/services.h (where
// the generator qel_reflection_gen, the two-phase by-reference generator
// and the appliers are).

// qel_reflection_gen for x made of the na elements of xa followed by the
// nb of xb.
void qel_reflection_gen_split(int na, int nb, double *alpha, double *xa, int incxa, double *xb,
                              int incxb, double tol, double *zeta);
// By-reference generator (its own machine constants).
void qel_reflection_gen_direct_f(const int *n, double *alpha, double *x, const int *incx,
                                 const double *tol, double *zeta);

}  // namespace qel
