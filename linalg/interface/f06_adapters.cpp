// The f06 adapters: the BLAS entry points of the library's row-major code.
// Each converts its options, calls its checked routine with a local record
// and, when an argument is rejected, prints a report numbered in its own
// argument list and returns as if nothing had happened.
#include "foundation/internal.h"
#include "linalg/interface/internal.h"
#include "linalg/interface/internal_l2.h"
#include "linalg/interface/qel_f06.h"

namespace qel {

void qel_f06_error_exit(const char *name, QelErrorRecord *fail) {
  fail->print = 1;
  if (fail->code == QE_ALLOC_FAIL) {
    qel_error_report(nullptr, QE_ALLOC_FAIL, name, fail);
    return;
  }
  qel_report_table(fail, name, QE_F06_BAD_PARAM, static_cast<long>(-fail->bad_arg - 1));
}

namespace {

// How a checked routine's argument position p maps to the adapter's list
// before the exit's subtraction of one (which stands for the order argument
// the adapters do not have).
enum class Renumber {
  kNone,         // the lists agree apart from the order
  kAfterAlpha,   // an inserted alpha at position 6: p > 5 gives p - 1
  kConjBeta,     // inserted conj (2) and beta (10): p <= 9 gives p - 1, else p - 2
  kAfterBeta9,   // an inserted beta at position 9: p > 9 gives p - 1
  kNoOrderBeta,  // no order, an inserted beta at 5: p <= 4 gives p + 1
};

int renumber(Renumber rule, int p) {
  switch (rule) {
    case Renumber::kNone:
      return p;
    case Renumber::kAfterAlpha:
      return p > 5 ? p - 1 : p;
    case Renumber::kConjBeta:
      return p <= 9 ? p - 1 : p - 2;
    case Renumber::kAfterBeta9:
      return p > 9 ? p - 1 : p;
    case Renumber::kNoOrderBeta:
      return p <= 4 ? p + 1 : p;
  }
  return p;
}

// Ends an adapter call: nothing to do after success; otherwise renumbers
// the rejected argument (an allocation failure has none) and prints.
void finish(QelErrorRecord &rec, const char *name, Renumber rule) {
  if (rec.code == 0) return;
  if (rec.code != QE_ALLOC_FAIL) rec.bad_arg = -renumber(rule, -rec.bad_arg);
  qel_f06_error_exit(name, &rec);
}

}  // namespace
}  // namespace qel

using qel::Renumber;

extern "C" {

void f06pac(TransposeChoice trans, int m, int n, double alpha, const double a[], int tda,
            const double x[], int incx, double beta, double y[], int incy) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dgemv(Qel_RowMajor, qel::qel_transpose_from_choice(trans), m, n, alpha, a, tda, x,
                 incx, beta, y, incy, &rec);
  qel::finish(rec, "f06pac/dgemv", Renumber::kNone);
}

void f06pjc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double a[], int tda, double x[], int incx) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dtrsv(Qel_RowMajor, qel::qel_triangle_from_choice(uplo),
                 qel::qel_transpose_from_choice(trans), qel::qel_diagonal_from_choice(diag), n,
                 1.0, a, tda, x, incx, &rec);
  qel::finish(rec, "f06pjc/dtrsv", Renumber::kAfterAlpha);
}

void f06pfc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double a[], int tda, double x[], int incx) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dtrmv(Qel_RowMajor, qel::qel_triangle_from_choice(uplo),
                 qel::qel_transpose_from_choice(trans), qel::qel_diagonal_from_choice(diag), n,
                 1.0, a, tda, x, incx, &rec);
  qel::finish(rec, "f06pfc/dtrmv", Renumber::kAfterAlpha);
}

void f06phc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double ap[], double x[], int incx) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dtpmv(Qel_ColMajor, qel::qel_triangle_from_choice(uplo),
                 qel::qel_transpose_from_choice(trans), qel::qel_diagonal_from_choice(diag), n,
                 1.0, ap, x, incx, &rec);
  qel::finish(rec, "f06phc/dtpmv", Renumber::kAfterAlpha);
}

void f06plc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const double ap[], double x[], int incx) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dtpsv(Qel_ColMajor, qel::qel_triangle_from_choice(uplo),
                 qel::qel_transpose_from_choice(trans), qel::qel_diagonal_from_choice(diag), n,
                 1.0, ap, x, incx, &rec);
  qel::finish(rec, "f06plc/dtpsv", Renumber::kAfterAlpha);
}

void f06sjc(TriangleChoice uplo, TransposeChoice trans, DiagonalChoice diag, int n,
            const QelComplex a[], int tda, QelComplex x[], int incx) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  const QelComplex one = {1.0, 0.0};
  qel::qel_ztrsv(Qel_RowMajor, qel::qel_triangle_from_choice(uplo),
                 qel::qel_transpose_from_choice(trans), qel::qel_diagonal_from_choice(diag), n,
                 one, a, tda, x, incx, &rec);
  qel::finish(rec, "f06sjc/ztrsv", Renumber::kAfterAlpha);
}

void f06sac(TransposeChoice trans, int m, int n, QelComplex alpha, const QelComplex a[], int tda,
            const QelComplex x[], int incx, QelComplex beta, QelComplex y[], int incy) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_zgemv(Qel_RowMajor, qel::qel_transpose_from_choice(trans), m, n, alpha, a, tda, x,
                 incx, beta, y, incy, &rec);
  qel::finish(rec, "f06sac/zgemv", Renumber::kNone);
}

void f06pmc(int m, int n, double alpha, const double x[], int incx, const double y[], int incy,
            double a[], int tda) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dger(Qel_RowMajor, Qel_NoConj, m, n, alpha, x, incx, y, incy, 1.0, a, tda, &rec);
  qel::finish(rec, "f06pmc/dger", Renumber::kConjBeta);
}

void f06pcc(TriangleChoice uplo, int n, double alpha, const double a[], int tda, const double x[],
            int incx, double beta, double y[], int incy) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dsymv(Qel_RowMajor, qel::qel_triangle_from_choice(uplo), n, alpha, a, tda, x, incx,
                 beta, y, incy, &rec);
  qel::finish(rec, "f06pcc/dsymv", Renumber::kNone);
}

void f06pec(TriangleChoice uplo, int n, double alpha, const double ap[], const double x[],
            int incx, double beta, double y[], int incy) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dspmv(Qel_ColMajor, qel::qel_triangle_from_choice(uplo), n, alpha, ap, x, incx, beta,
                 y, incy, &rec);
  qel::finish(rec, "f06pec/dspmv ", Renumber::kNone);
}

void f06psc(TriangleChoice uplo, int n, double alpha, const double x[], int incx,
            const double y[], int incy, double ap[]) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dspr2(Qel_ColMajor, qel::qel_triangle_from_choice(uplo), n, alpha, x, incx, y, incy,
                 1.0, ap, &rec);
  qel::finish(rec, "f06psc/dspr2", Renumber::kAfterBeta9);
}

void f06yac(TransposeChoice transa, TransposeChoice transb, int m, int n, int k, double alpha,
            const double a[], int tda, const double b[], int tdb, double beta, double c[],
            int tdc) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dgemm(Qel_RowMajor, qel::qel_transpose_from_choice(transa),
                 qel::qel_transpose_from_choice(transb), m, n, k, alpha, a, tda, b, tdb, beta, c,
                 tdc, &rec);
  qel::finish(rec, "f06yac/dgemm", Renumber::kNone);
}

void f06yrc(TriangleChoice uplo, TransposeChoice trans, int n, int k, double alpha,
            const double a[], int tda, const double b[], int tdb, double beta, double c[],
            int tdc) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dsyr2k(Qel_RowMajor, qel::qel_triangle_from_choice(uplo),
                  qel::qel_transpose_from_choice(trans), n, k, alpha, a, tda, b, tdb, beta, c, tdc,
                  &rec);
  qel::finish(rec, "f06yrc/dsyr2k", Renumber::kNone);
}

void f06yfc(SideChoice side, TriangleChoice uplo, TransposeChoice transa, DiagonalChoice diag,
            int m, int n, double alpha, const double a[], int tda, double b[], int tdb) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_dtrmm(Qel_RowMajor, qel::qel_side_from_choice(side), qel::qel_triangle_from_choice(uplo),
                 qel::qel_transpose_from_choice(transa), qel::qel_diagonal_from_choice(diag), m, n,
                 alpha, a, tda, b, tdb, &rec);
  qel::finish(rec, "f06yfc/dtrmm", Renumber::kNone);
}

void f06ecc(int n, double alpha, const double x[], int incx, double y[], int incy) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_daxpby(n, alpha, x, incx, 1.0, y, incy, &rec);
  qel::finish(rec, "f06ecc", Renumber::kNoOrderBeta);
}

void f06fdc(int n, double alpha, const double x[], int incx, double y[], int incy) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  qel::qel_daxpby(n, alpha, x, incx, 0.0, y, incy, &rec);
  qel::finish(rec, "f06fdc", Renumber::kNoOrderBeta);
}

}  // extern "C"
