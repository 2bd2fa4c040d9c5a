// Internal services of the linear algebra: the conversions between the
// option families and the BLAS letters, and the checked BLAS interface.
//
// The checked routines validate every argument, report the first illegal
// one through the error record (with bad_arg = minus its 1-based position
// and bad_value = the rejected integer or option value) and otherwise call
// the BLAS in column-major form; a row-major call is rewritten on the
// transposed view of the same memory, never copied.  A successful call
// does not report: the record keeps the code 0 set at entry.
//
// Element offsets are computed in 64 bits.  An operation on an empty
// matrix or vector returns after the checks.  A vector whose elements lie
// beyond the BLAS's 32-bit indices (a stride such as INT_MIN with more than
// one element) is given to the BLAS as a contiguous copy; when that copy
// cannot be allocated, QE_ALLOC_FAIL is reported with bad_arg 0 and nothing
// is changed.
#pragma once

#include "foundation/qel_foundation.h"
#include "linalg/interface/qel_linalg.h"

// The vector and matrix auxiliaries (safe division, rank count, fills,
// interchanges, packed triangles) and the elementary reflections.
#include "linalg/auxiliary/internal.h"

namespace qel {

// The value of no option type: what a conversion gives for a value or a
// letter it does not know, so that the checked routine receiving it rejects
// that argument.
inline constexpr int kEnumOutOfRange = -9999;

// ---- Unprefixed family (row-major library routines) to checked family.
// Every value not listed becomes kEnumOutOfRange.

// NoTranspose, Transpose, ConjugateTranspose -> Qel_NoTrans, Qel_Trans,
// Qel_ConjTrans.
Qel_TransposeKind qel_transpose_from_choice(TransposeChoice trans);
// UpperTriangle, LowerTriangle -> Qel_Upper, Qel_Lower.
Qel_TrianglePart qel_triangle_from_choice(TriangleChoice uplo);
// UnitTriangular -> Qel_UnitDiag, NotUnitTriangular -> Qel_NonUnitDiag.
Qel_DiagonalKind qel_diagonal_from_choice(DiagonalChoice diag);
// LeftSide, RightSide -> Qel_LeftSide, Qel_RightSide.
Qel_ApplySide qel_side_from_choice(SideChoice side);
// OneNorm -> Qel_OneNorm, FrobeniusNorm -> Qel_FrobeniusNorm,
// MaxAbsValue -> Qel_MaxNorm, InfinityNorm -> Qel_InfNorm.
Qel_NormKind qel_norm_from_choice(NormChoice norm);
// The triangle of a square matrix kind: UpperTriangular, SymmetricUpper,
// HermitianUpper -> Qel_Upper; LowerTriangular, SymmetricLower,
// HermitianLower -> Qel_Lower.
Qel_TrianglePart qel_triangle_from_shape(MatrixShape shape);

// ---- Letters (column-major BLAS-style entry points) to checked family.
// Only the letter given is examined, upper and lower case alike; any other
// character becomes kEnumOutOfRange.

Qel_TrianglePart qel_triangle_from_letter(char uplo);     // U L
Qel_TransposeKind qel_transpose_from_letter(char trans);  // N T C
Qel_DiagonalKind qel_diagonal_from_letter(char diag);     // N U
Qel_ApplySide qel_side_from_letter(char side);            // L R
Qel_NormKind qel_norm_from_letter(char norm);             // 1 O, E F, I, M

// ---- Checked family to the one-letter strings the BLAS and LAPACK take:
// Qel_Upper "U", Qel_Lower "L"; Qel_NoTrans "N", Qel_Trans "T",
// Qel_ConjTrans "C"; Qel_NonUnitDiag "N", Qel_UnitDiag "U"; Qel_LeftSide
// "L", Qel_RightSide "R"; Qel_OneNorm and Qel_RealOneNorm "O",
// Qel_FrobeniusNorm "F", Qel_InfNorm and Qel_RealInfNorm "I", Qel_MaxNorm
// and Qel_RealMaxNorm "M".  Any other value gives nullptr.  Each string is
// passed to the BLAS with the length 1.
const char *qel_blas_letter(int value);

// ---- The checked BLAS interface.  Argument numbers in the reports count
// every argument once, from 1; the error record is last and not counted.

// y := alpha op(A) x + beta y.  Reports as "qel_dgemv (f16pac)".
void qel_dgemv(Qel_StorageOrder order, Qel_TransposeKind trans, int m, int n, double alpha,
               const double *a, int pda, const double *x, int incx, double beta, double *y,
               int incy, QelErrorRecord *fail);

// y := alpha op(A) x + beta y, complex.  Reports as "qel_zgemv (f16sac)".
void qel_zgemv(Qel_StorageOrder order, Qel_TransposeKind trans, int m, int n, QelComplex alpha,
               const QelComplex *a, int pda, const QelComplex *x, int incx, QelComplex beta,
               QelComplex *y, int incy, QelErrorRecord *fail);

// x := alpha op(T)^-1 x.  Reports as "qel_dtrsv (f16pjc)".
void qel_dtrsv(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans,
               Qel_DiagonalKind diag, int n, double alpha, const double *t, int pdt, double *x,
               int incx, QelErrorRecord *fail);

// x := alpha op(T) x.  Reports as "qel_dtrmv (f16pfc)".
void qel_dtrmv(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans,
               Qel_DiagonalKind diag, int n, double alpha, const double *t, int pdt, double *x,
               int incx, QelErrorRecord *fail);

// x := alpha op(T)^-1 x, T packed.  Reports as "qel_dtpsv (f16plc)".
void qel_dtpsv(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans,
               Qel_DiagonalKind diag, int n, double alpha, const double *tp, double *x, int incx,
               QelErrorRecord *fail);

// x := alpha op(T) x, T packed.  Reports as "qel_dtpmv (f16phc)".
void qel_dtpmv(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans,
               Qel_DiagonalKind diag, int n, double alpha, const double *tp, double *x, int incx,
               QelErrorRecord *fail);

// x := alpha op(T)^-1 x, complex.  Reports as "qel_ztrsv (f16sjc)".
void qel_ztrsv(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans,
               Qel_DiagonalKind diag, int n, QelComplex alpha, const QelComplex *t, int pdt,
               QelComplex *x, int incx, QelErrorRecord *fail);

// A := alpha x y^T + beta A.  Reports as "qel_dger (f16pmc)".
void qel_dger(Qel_StorageOrder order, Qel_ConjugateKind conj, int m, int n, double alpha,
              const double *x, int incx, const double *y, int incy, double beta, double *a,
              int pda, QelErrorRecord *fail);

// y := alpha A x + beta y, A symmetric.  Reports as "qel_dsymv (f16pcc)".
void qel_dsymv(Qel_StorageOrder order, Qel_TrianglePart uplo, int n, double alpha,
               const double *a, int pda, const double *x, int incx, double beta, double *y,
               int incy, QelErrorRecord *fail);

// y := alpha A x + beta y, A symmetric packed.  Reports as "qel_dspmv (f16pec)".
void qel_dspmv(Qel_StorageOrder order, Qel_TrianglePart uplo, int n, double alpha,
               const double *ap, const double *x, int incx, double beta, double *y, int incy,
               QelErrorRecord *fail);

// A := alpha x y^T + alpha y x^T + beta A on the uplo triangle.
// Reports as "qel_dsyr2 (f16prc)".
void qel_dsyr2(Qel_StorageOrder order, Qel_TrianglePart uplo, int n, double alpha,
               const double *x, int incx, const double *y, int incy, double beta, double *a,
               int pda, QelErrorRecord *fail);

// AP := alpha x x^T + beta AP.  Reports as "qel_dspr (f16pqc)".
void qel_dspr(Qel_StorageOrder order, Qel_TrianglePart uplo, int n, double alpha,
              const double *x, int incx, double beta, double *ap, QelErrorRecord *fail);

// AP := alpha x y^T + alpha y x^T + beta AP.  Reports as "qel_dspr2 (f16psc)".
void qel_dspr2(Qel_StorageOrder order, Qel_TrianglePart uplo, int n, double alpha,
               const double *x, int incx, const double *y, int incy, double beta, double *ap,
               QelErrorRecord *fail);

// y := alpha x + beta y.  Reports as "qel_daxpby (f16ecc)".
void qel_daxpby(int n, double alpha, const double *x, int incx, double beta, double *y, int incy,
                QelErrorRecord *fail);

// C := alpha op(A) op(A)^T + beta C on the uplo triangle.
// Reports as "qel_dsyrk (f16ypc)".
void qel_dsyrk(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans, int n,
               int k, double alpha, const double *a, int pda, double beta, double *c, int pdc,
               QelErrorRecord *fail);

// C := alpha op(A) op(B)^T + alpha op(B) op(A)^T + beta C on the uplo
// triangle.  Reports as "qel_dsyr2k (f16yrc)".
void qel_dsyr2k(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans, int n,
                int k, double alpha, const double *a, int pda, const double *b, int pdb,
                double beta, double *c, int pdc, QelErrorRecord *fail);

// C := alpha op(A) op(B) + beta C.  Reports as "qel_dgemm (f16yac)".
void qel_dgemm(Qel_StorageOrder order, Qel_TransposeKind transa, Qel_TransposeKind transb, int m,
               int n, int k, double alpha, const double *a, int pda, const double *b, int pdb,
               double beta, double *c, int pdc, QelErrorRecord *fail);

// B := alpha op(T)^-1 B (side left) or alpha B op(T)^-1 (side right).
// Reports as "qel_dtrsm (f16yjc)".
void qel_dtrsm(Qel_StorageOrder order, Qel_ApplySide side, Qel_TrianglePart uplo,
               Qel_TransposeKind transt, Qel_DiagonalKind diag, int m, int n, double alpha,
               const double *t, int pdt, double *b, int pdb, QelErrorRecord *fail);

// B := alpha op(T) B (side left) or alpha B op(T) (side right).
// Reports as "qel_dtrmm (f16yfc)".
void qel_dtrmm(Qel_StorageOrder order, Qel_ApplySide side, Qel_TrianglePart uplo,
               Qel_TransposeKind transt, Qel_DiagonalKind diag, int m, int n, double alpha,
               const double *t, int pdt, double *b, int pdb, QelErrorRecord *fail);

}  // namespace qel
