// Column-major BLAS entry points with letter options, for the by-value
// workers: reference BLAS argument lists (scalars by value, letter lengths
// at the end and unused), checked by the checked routines and reported like
// the f06 adapters when an argument is illegal.
#include "foundation/services.h"
#include "linalg/interface/internal.h"
#include "linalg/interface/internal_l2.h"

namespace qel {

namespace renumber = f06_renumber;

namespace {

// The options of the letter arguments; a null letter converts like an
// unknown one, and is reported.
Qel_TrianglePart triangle(const char *uplo) {
  // Each option converter passes the letter string through qel_first_letter and then the matching
  // qel_*_from_letter mapping; only the resulting enum reaches the worker, whose own checks decide
  // whether the option is legal.
  return qel_triangle_from_letter(qel_first_letter(uplo));
}
Qel_TransposeKind transpose(const char *trans) {
  return qel_transpose_from_letter(qel_first_letter(trans));
}
Qel_DiagonalKind diagonal(const char *diag) {
  return qel_diagonal_from_letter(qel_first_letter(diag));
}
Qel_ApplySide side_of(const char *side) { return qel_side_from_letter(qel_first_letter(side)); }

}  // namespace

// The trailing int parameters stand for the hidden Fortran letter lengths and are never read. The
// worker's argument list matches the BLAS list once the Qel_ColMajor layout is put in front, so no
// renumbering is passed to qel_f06_finish.
void qel_dgemv_char(const char *trans, int m, int n, double alpha, const double *a, int lda,
                    const double *x, int incx, double beta, double *y, int incy,
                    int /*trans_len*/) {
  // The worker fills this record, and qel_f06_finish reads it afterwards, so the finish call has
  // to stay after the worker call.
  QelErrorRecord rec = qel_f06_local_record();
  qel_dgemv(Qel_ColMajor, transpose(trans), m, n, alpha, a, lda, x, incx, beta, y, incy, &rec);
  qel_f06_finish(rec, "f06pac/dgemv");
}

void qel_dtrsv_char(const char *uplo, const char *trans, const char *diag, int n, const double *a,
                    int lda, double *x, int incx, int, int, int) {
  QelErrorRecord rec = qel_f06_local_record();
  // The BLAS solve has no scale factor, so 1.0 is passed as the worker's alpha and x is
  // overwritten with the unscaled solution.
  qel_dtrsv(Qel_ColMajor, triangle(uplo), transpose(trans), diagonal(diag), n, 1.0, a, lda, x, incx,
            &rec);
  // The worker has an alpha that the caller's list lacks: counting layout 1, uplo 2, trans 3, diag
  // 4 and n 5, alpha sits at position 6. That is why renumber::after_alpha goes with the report.
  qel_f06_finish(rec, "f06pjc/dtrsv ", renumber::after_alpha);
}

void qel_dtrmv_char(const char *uplo, const char *trans, const char *diag, int n, const double *a,
                    int lda, double *x, int incx, int, int, int) {
  QelErrorRecord rec = qel_f06_local_record();
  // As for dtrsv, a fixed alpha of 1.0 gives the plain product x := op(A) x.
  qel_dtrmv(Qel_ColMajor, triangle(uplo), transpose(trans), diagonal(diag), n, 1.0, a, lda, x, incx,
            &rec);
  qel_f06_finish(rec, "f06pfc/dtrmv ", renumber::after_alpha);
}

void qel_dtpsv_char(const char *uplo, const char *trans, const char *diag, int n, const double *ap,
                    double *x, int incx, int, int, int) {
  QelErrorRecord rec = qel_f06_local_record();
  // Packed storage has no leading dimension, so ap is followed directly by x.
  qel_dtpsv(Qel_ColMajor, triangle(uplo), transpose(trans), diagonal(diag), n, 1.0, ap, x, incx,
            &rec);
  qel_f06_finish(rec, "f06plc/dtpsv", renumber::after_alpha);
}

void qel_dtpmv_char(const char *uplo, const char *trans, const char *diag, int n, const double *ap,
                    double *x, int incx, int, int, int) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dtpmv(Qel_ColMajor, triangle(uplo), transpose(trans), diagonal(diag), n, 1.0, ap, x, incx,
            &rec);
  qel_f06_finish(rec, "f06phc/dtpmv ", renumber::after_alpha);
}

void qel_dger_cm(int m, int n, double alpha, const double *x, int incx, const double *y, int incy,
                 double *a, int lda) {
  QelErrorRecord rec = qel_f06_local_record();
  // Qel_NoConj and a beta of 1.0 turn the worker's general update into the BLAS rank-1 update A :=
  // alpha x y^T + A, which leaves the old A unscaled.
  qel_dger(Qel_ColMajor, Qel_NoConj, m, n, alpha, x, incx, y, incy, 1.0, a, lda, &rec);
  // Two worker arguments, the conjugation option and beta, have no counterpart in the caller's
  // list, hence renumber::conj_and_beta.
  qel_f06_finish(rec, "f06pmc/dger", renumber::conj_and_beta);
}

void qel_dsymv_char(const char *uplo, int n, double alpha, const double *a, int lda,
                    const double *x, int incx, double beta, double *y, int incy, int) {
  QelErrorRecord rec = qel_f06_local_record();
  // Every worker argument after the layout has a caller counterpart in the same order, so no
  // renumbering is needed.
  qel_dsymv(Qel_ColMajor, triangle(uplo), n, alpha, a, lda, x, incx, beta, y, incy, &rec);
  qel_f06_finish(rec, "f06pcc/dsymv ");
}

void qel_dsyr2_char(const char *uplo, int n, double alpha, const double *x, int incx,
                    const double *y, int incy, double *a, int lda, int) {
  QelErrorRecord rec = qel_f06_local_record();
  // beta is fixed at 1.0 so that A is only added to. Counting layout 1, uplo 2, n 3, alpha 4, x 5,
  // incx 6, y 7, incy 8 puts beta at 9, which matches after_beta<9> below.
  qel_dsyr2(Qel_ColMajor, triangle(uplo), n, alpha, x, incx, y, incy, 1.0, a, lda, &rec);
  qel_f06_finish(rec, "f06prc/dsyr2", renumber::after_beta<9>);
}

void qel_dspr_char(const char *uplo, int n, double alpha, const double *x, int incx, double *ap,
                   int) {
  QelErrorRecord rec = qel_f06_local_record();
  // Here beta comes seventh (layout, uplo, n, alpha, x, incx, beta), so the report uses
  // after_beta<7>.
  qel_dspr(Qel_ColMajor, triangle(uplo), n, alpha, x, incx, 1.0, ap, &rec);
  qel_f06_finish(rec, "f06pqc/dspr", renumber::after_beta<7>);
}

void qel_dsyrk_char(const char *uplo, const char *trans, int n, int k, double alpha,
                    const double *a, int lda, double beta, double *c, int ldc, int, int) {
  QelErrorRecord rec = qel_f06_local_record();
  // trans chooses between C := alpha A A^T + beta C and C := alpha A^T A + beta C. Either way only
  // the uplo triangle of the n by n C is touched.
  qel_dsyrk(Qel_ColMajor, triangle(uplo), transpose(trans), n, k, alpha, a, lda, beta, c, ldc,
            &rec);
  qel_f06_finish(rec, "f06ypc/dsyrk");
}

void qel_dsyr2k_char(const char *uplo, const char *trans, int n, int k, double alpha,
                     const double *a, int lda, const double *b, int ldb, double beta, double *c,
                     int ldc, int, int) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dsyr2k(Qel_ColMajor, triangle(uplo), transpose(trans), n, k, alpha, a, lda, b, ldb, beta, c,
             ldc, &rec);
  qel_f06_finish(rec, "f06yrc/dsyr2k");
}

void qel_dgemm_char(const char *transa, const char *transb, int m, int n, int k, double alpha,
                    const double *a, int lda, const double *b, int ldb, double beta, double *c,
                    int ldc, int, int) {
  QelErrorRecord rec = qel_f06_local_record();
  // The two transposes are converted separately, so an unknown transa and an unknown transb each
  // reach the worker's checks.
  qel_dgemm(Qel_ColMajor, transpose(transa), transpose(transb), m, n, k, alpha, a, lda, b, ldb,
            beta, c, ldc, &rec);
  qel_f06_finish(rec, "f06yac/dgemm");
}

void qel_dtrsm_char(const char *side, const char *uplo, const char *transa, const char *diag, int m,
                    int n, double alpha, const double *a, int lda, double *b, int ldb, int, int,
                    int, int) {
  QelErrorRecord rec = qel_f06_local_record();
  // Unlike the level-2 solves, alpha is passed through, because the BLAS dtrsm takes it. side_of
  // chooses whether op(A) multiplies B from the left (A is m by m) or from the right (A is n by
  // n).
  qel_dtrsm(Qel_ColMajor, side_of(side), triangle(uplo), transpose(transa), diagonal(diag), m, n,
            alpha, a, lda, b, ldb, &rec);
  qel_f06_finish(rec, "f06yjc/dtrsm");
}

void qel_dtrmm_char(const char *side, const char *uplo, const char *transa, const char *diag, int m,
                    int n, double alpha, const double *a, int lda, double *b, int ldb, int, int,
                    int, int) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dtrmm(Qel_ColMajor, side_of(side), triangle(uplo), transpose(transa), diagonal(diag), m, n,
            alpha, a, lda, b, ldb, &rec);
  qel_f06_finish(rec, "f06yfc/dtrmm");
}

}  // namespace qel
