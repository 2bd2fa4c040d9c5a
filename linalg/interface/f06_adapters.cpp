// The f06 adapters: the BLAS entry points of the library's row-major code.
// Each converts its options, calls its checked routine with a local record
// and, when an argument is rejected, prints a report numbered in its own
// argument list and returns as if nothing had happened.
#include "foundation/services.h"
#include "linalg/interface/internal.h"
#include "linalg/interface/internal_l2.h"
#include "linalg/interface/qel_f06.h"

namespace qel {

// Expects bad_arg already in the numbering of a checked routine whose list starts with an order
// argument; qel_f06_finish brings it there.
void qel_f06_error_exit(const char *name, QelErrorRecord *fail) {
  fail->print = 1;
  // An allocation failure carries bad_arg 0 and names no argument, so it gets its own report
  // without a position.
  if (fail->code == QE_ALLOC_FAIL) {
    qel_report<QE_ALLOC_FAIL>(fail, name);
    return;
  }
  // bad_arg is minus a 1-based position in a list that starts with the order, so -bad_arg - 1
  // drops that argument: a bad m in f06pac is position 3 of qel_dgemv, bad_arg -3, reported as
  // argument 2, m's place in f06pac.
  qel_report<QE_F06_BAD_PARAM>(fail, name, -fail->bad_arg - 1);
}

// Returns whether a report was made; renumber maps a checked position to the one the exit expects
// and is skipped for QE_ALLOC_FAIL, whose bad_arg 0 is no position.
bool qel_f06_finish(QelErrorRecord &rec, const char *name, int (*renumber)(int)) {
  // Code 0 is what the checked routine's entry sets and a successful call leaves, so nothing is
  // printed.
  if (rec.code == 0) return false;
  if (rec.code != QE_ALLOC_FAIL) rec.bad_arg = -renumber(-rec.bad_arg);
  qel_f06_error_exit(name, &rec);
  return true;
}

}  // namespace qel

using namespace qel;

namespace {

// f06ecc and f06fdc: qel_daxpby has no order argument, so its first four
// positions are one less than the exit expects, and a beta at 5 after them.
int no_order_beta_at_5(int p) { return p <= 4 ? p + 1 : p; }

}  // namespace

namespace renumber = f06_renumber;

extern "C" {

void f06pac(TransposeChoice trans, int m, int n, double alpha, const double a[], int tda,
            const double x[], int incx, double beta, double y[], int incy) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dgemv(Qel_RowMajor, qel_transpose_from_choice(trans), m, n, alpha, a, tda, x,
            incx, beta, y, incy, &rec);
  // f06pac's list is qel_dgemv's without the leading order, which the exit's subtraction alone
  // accounts for, so the declaration's default renumbering is used.
  qel_f06_finish(rec, "f06pac/dgemv");
}

void f06pjc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double a[], int tda, double x[], int incx) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dtrsv(Qel_RowMajor, qel_triangle_from_choice(uplo),
            qel_transpose_from_choice(trans), qel_diagonal_from_choice(diag), n,
            1.0, a, tda, x, incx, &rec);
  // The alpha of 1.0 is not in f06pjc's own list, so positions from the checked routine pass
  // through renumber::after_alpha before the exit subtracts one for the order.
  qel_f06_finish(rec, "f06pjc/dtrsv", renumber::after_alpha);
}

void f06pfc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double a[], int tda, double x[], int incx) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dtrmv(Qel_RowMajor, qel_triangle_from_choice(uplo),
            qel_transpose_from_choice(trans), qel_diagonal_from_choice(diag), n,
            1.0, a, tda, x, incx, &rec);
  qel_f06_finish(rec, "f06pfc/dtrmv", renumber::after_alpha);
}

void f06phc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double ap[], double x[], int incx) {
  QelErrorRecord rec = qel_f06_local_record();
  // Given with Qel_ColMajor, unlike the full-storage adapters, so no row-major rewrite of uplo or
  // trans is asked for the packed triangle.
  qel_dtpmv(Qel_ColMajor, qel_triangle_from_choice(uplo),
            qel_transpose_from_choice(trans), qel_diagonal_from_choice(diag), n,
            1.0, ap, x, incx, &rec);
  qel_f06_finish(rec, "f06phc/dtpmv", renumber::after_alpha);
}

void f06plc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double ap[], double x[], int incx) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dtpsv(Qel_ColMajor, qel_triangle_from_choice(uplo),
            qel_transpose_from_choice(trans), qel_diagonal_from_choice(diag), n,
            1.0, ap, x, incx, &rec);
  qel_f06_finish(rec, "f06plc/dtpsv", renumber::after_alpha);
}

void f06sjc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const QelComplex a[], int tda, QelComplex x[], int incx) {
  QelErrorRecord rec = qel_f06_local_record();
  // A unit complex alpha leaves the solution unscaled, as 1.0 does for the real solvers.
  const QelComplex one = {1.0, 0.0};
  qel_ztrsv(Qel_RowMajor, qel_triangle_from_choice(uplo),
            qel_transpose_from_choice(trans), qel_diagonal_from_choice(diag), n,
            one, a, tda, x, incx, &rec);
  qel_f06_finish(rec, "f06sjc/ztrsv", renumber::after_alpha);
}

void f06sac(TransposeChoice trans, int m, int n, QelComplex alpha, const QelComplex a[], int tda,
            const QelComplex x[], int incx, QelComplex beta, QelComplex y[], int incy) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_zgemv(Qel_RowMajor, qel_transpose_from_choice(trans), m, n, alpha, a, tda, x,
            incx, beta, y, incy, &rec);
  qel_f06_finish(rec, "f06sac/zgemv");
}

void f06pmc(int m, int n, double alpha, const double x[], int incx, const double y[], int incy,
            double a[], int tda) {
  QelErrorRecord rec = qel_f06_local_record();
  // Qel_NoConj and a beta of 1.0 make this A := alpha x y^T + A; both are arguments f06pmc lacks,
  // hence renumber::conj_and_beta.
  qel_dger(Qel_RowMajor, Qel_NoConj, m, n, alpha, x, incx, y, incy, 1.0, a, tda, &rec);
  qel_f06_finish(rec, "f06pmc/dger", renumber::conj_and_beta);
}

void f06pcc(TriangleChoice uplo, int n, double alpha, const double a[], int tda, const double x[],
            int incx, double beta, double y[], int incy) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dsymv(Qel_RowMajor, qel_triangle_from_choice(uplo), n, alpha, a, tda, x, incx,
            beta, y, incy, &rec);
  qel_f06_finish(rec, "f06pcc/dsymv");
}

void f06pec(TriangleChoice uplo, int n, double alpha, const double ap[], const double x[],
            int incx, double beta, double y[], int incy) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dspmv(Qel_ColMajor, qel_triangle_from_choice(uplo), n, alpha, ap, x, incx, beta,
            y, incy, &rec);
  qel_f06_finish(rec, "f06pec/dspmv ");
}

void f06psc(TriangleChoice uplo, int n, double alpha, const double x[], int incx,
            const double y[], int incy, double ap[]) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dspr2(Qel_ColMajor, qel_triangle_from_choice(uplo), n, alpha, x, incx, y, incy,
            1.0, ap, &rec);
  // The beta of 1.0 is position 9 of qel_dspr2 (order, uplo, n, alpha, x, incx, y, incy, beta),
  // the number after_beta is given.
  qel_f06_finish(rec, "f06psc/dspr2", renumber::after_beta<9>);
}

void f06yac(TransposeChoice transa, TransposeChoice transb, int m, int n, int k, double alpha,
            const double a[], int tda, const double b[], int tdb, double beta, double c[],
            int tdc) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dgemm(Qel_RowMajor, qel_transpose_from_choice(transa),
            qel_transpose_from_choice(transb), m, n, k, alpha, a, tda, b, tdb, beta, c,
            tdc, &rec);
  qel_f06_finish(rec, "f06yac/dgemm");
}

void f06yrc(TriangleChoice uplo, TransposeChoice trans, int n, int k, double alpha,
            const double a[], int tda, const double b[], int tdb, double beta, double c[],
            int tdc) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dsyr2k(Qel_RowMajor, qel_triangle_from_choice(uplo),
             qel_transpose_from_choice(trans), n, k, alpha, a, tda, b, tdb, beta, c, tdc,
             &rec);
  qel_f06_finish(rec, "f06yrc/dsyr2k");
}

void f06yfc(SideChoice side, TriangleChoice uplo, TransposeChoice transa, DiagonalChoice diag,
            int m, int n, double alpha, const double a[], int tda, double b[], int tdb) {
  QelErrorRecord rec = qel_f06_local_record();
  qel_dtrmm(Qel_RowMajor, qel_side_from_choice(side), qel_triangle_from_choice(uplo),
            qel_transpose_from_choice(transa), qel_diagonal_from_choice(diag), m, n,
            alpha, a, tda, b, tdb, &rec);
  qel_f06_finish(rec, "f06yfc/dtrmm");
}

void f06ecc(int n, double alpha, const double x[], int incx, double y[], int incy) {
  constexpr const char *kName = "f06ecc";
  QelErrorRecord rec = qel_f06_local_record();
  // Beta 1.0 gives y := alpha x + y. A bad n is position 1 here, bad_arg -1; no_order_beta_at_5
  // makes it 2 and the exit reports 1; a bad y at 6 stays 6 and is reported as 5, its place in
  // f06ecc.
  qel_daxpby(n, alpha, x, incx, 1.0, y, incy, &rec);
  qel_f06_finish(rec, kName, no_order_beta_at_5);
}

void f06fdc(int n, double alpha, const double x[], int incx, double y[], int incy) {
  constexpr const char *kName = "f06fdc";
  QelErrorRecord rec = qel_f06_local_record();
  // Beta 0.0 gives y := alpha x by the qel_daxpby formula; positions are renumbered as in f06ecc.
  qel_daxpby(n, alpha, x, incx, 0.0, y, incy, &rec);
  qel_f06_finish(rec, kName, no_order_beta_at_5);
}

}  // extern "C"
