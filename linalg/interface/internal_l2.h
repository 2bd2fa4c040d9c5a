// Internal services of the linear algebra, second layer: the report exit of
// the f06 adapters, the column-major BLAS entry points with letter options,
// the parameter-error handlers that the linked BLAS and LAPACK report to,
// the invalid-parameter printers of the workers, the block-size tuning
// table and the matrix norms.  Those that other subsystems call are
// declared in linalg/services.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/qel_foundation.h"
#include "linalg/interface/qel_linalg.h"
#include "linalg/services.h"

// The handler that the linked BLAS and LAPACK call with their routine name
// and the position of an illegal argument (exported by libqel.dl, so that
// it takes the place of the reference libraries' own handler, which would
// end the process).  A LAPACK routine's report is silent and the routine
// returns its negative INFO; a BLAS routine's report is printed and ends the
// process.  Nothing is thrown through the Fortran frames that call it.
extern "C" __attribute__((visibility("default"))) void xerbla_(const char *srname,
                                                                 const int *info,
                                                                 std::size_t srname_len) noexcept;

namespace qel {

// ---- Report exit of the adapters.
//
// Prints the failure held in `fail` under `name`: a QE_ALLOC_FAIL failure
// with its table text, any other as QE_F06_BAD_PARAM for parameter number
// -fail->bad_arg - 1 (the checked routine counts the order argument that
// the adapters do not have).  Sets fail->print to 1; returns.
void qel_f06_error_exit(const char *name, QelErrorRecord *fail);

// The local record of an adapter call: code, print, handler and errnum 0.
inline QelErrorRecord qel_f06_local_record() {
  QelErrorRecord rec{};
  rec.code = 0;
  rec.print = 0;
  rec.handler = nullptr;
  rec.errnum = 0;
  return rec;
}

// Renumbering of a checked routine's argument position p into an adapter's
// own list, applied before the exit's subtraction of one (which stands for
// the order argument the adapters do not have).
namespace f06_renumber {
// The two lists agree apart from the order.
inline int same(int p) { return p; }
// The checked routine has an alpha at position 6 that the adapter lacks.
inline int after_alpha(int p) { return p > 5 ? p - 1 : p; }
// The checked routine has conj at 2 and beta at 10 that the adapter lacks.
inline int conj_and_beta(int p) { return p <= 9 ? p - 1 : p - 2; }
// The checked routine has a beta at position Beta that the adapter lacks.
template <int Beta>
int after_beta(int p) {
  return p > Beta ? p - 1 : p;
}
}  // namespace f06_renumber

// Ends an adapter call.  Returns false when the checked routine accepted
// the call.  Otherwise turns the rejected argument's position (an
// allocation failure has none) into the adapter's own numbering with
// `renumber`, prints the report through qel_f06_error_exit under `name`,
// and returns true.
bool qel_f06_finish(QelErrorRecord &rec, const char *name,
                    int (*renumber)(int) = f06_renumber::same);

// ---- Column-major BLAS entry points with letter options.
//
// Reference BLAS argument lists with scalars by value and the lengths of the
// letter arguments at the end (accepted, not used); only the first
// character of a letter is read, and a null letter counts as an illegal
// one.  An illegal argument is printed as a QE_F06_BAD_PARAM report
// numbered in the entry point's own list, and the call returns having
// changed nothing.  (dtrsv, dtpsv and dgemm: linalg/services.h.)

// The first character of a letter argument; NUL (no option's letter) for a
// null pointer.
inline char qel_first_letter(const char *letter) { return letter != nullptr ? letter[0] : '\0'; }

void qel_dgemv_char(const char *trans, int m, int n, double alpha, const double *a, int lda,
                    const double *x, int incx, double beta, double *y, int incy, int trans_len);
void qel_dtrmv_char(const char *uplo, const char *trans, const char *diag, int n, const double *a,
                    int lda, double *x, int incx, int uplo_len, int trans_len, int diag_len);
void qel_dtpmv_char(const char *uplo, const char *trans, const char *diag, int n,
                    const double *ap, double *x, int incx, int uplo_len, int trans_len,
                    int diag_len);
void qel_dger_cm(int m, int n, double alpha, const double *x, int incx, const double *y, int incy,
                 double *a, int lda);
void qel_dsymv_char(const char *uplo, int n, double alpha, const double *a, int lda,
                    const double *x, int incx, double beta, double *y, int incy, int uplo_len);
void qel_dsyr2_char(const char *uplo, int n, double alpha, const double *x, int incx,
                    const double *y, int incy, double *a, int lda, int uplo_len);
void qel_dspr_char(const char *uplo, int n, double alpha, const double *x, int incx, double *ap,
                   int uplo_len);
void qel_dsyrk_char(const char *uplo, const char *trans, int n, int k, double alpha,
                    const double *a, int lda, double beta, double *c, int ldc, int uplo_len,
                    int trans_len);
void qel_dsyr2k_char(const char *uplo, const char *trans, int n, int k, double alpha,
                     const double *a, int lda, const double *b, int ldb, double beta, double *c,
                     int ldc, int uplo_len, int trans_len);
void qel_dtrsm_char(const char *side, const char *uplo, const char *transa, const char *diag,
                    int m, int n, double alpha, const double *a, int lda, double *b, int ldb,
                    int side_len, int uplo_len, int transa_len, int diag_len);
void qel_dtrmm_char(const char *side, const char *uplo, const char *transa, const char *diag,
                    int m, int n, double alpha, const double *a, int lda, double *b, int ldb,
                    int side_len, int uplo_len, int transa_len, int diag_len);

// ---- Parameter-error handlers (name: the reporting routine's name, 13
// characters such as "F07FDF/DPOTRF"; number: the 1-based position of the
// illegal argument).

// Row-major by-value LAPACK: qel_lapack_param_error (linalg/services.h).

// Column-major by-value LAPACK: prints the " ** On entry to ..." record and
// the abnormal-exit and hard-failure lines; returns.  name_len is ignored.
void qel_param_error(const char *name, int number, int name_len);

// By-reference BLAS: prints the record and the abnormal-exit lines on the
// error unit and ends the process.  A name shorter than 13 characters is a
// fatal error.
void qel_param_error_f(const char *name, int name_len, const int *number);

// By-reference LAPACK: checks the name's length (at least 13) and prints
// nothing.
void qel_param_error_noop_f(const char *name, int name_len, const int *number);

// ---- Invalid-parameter boxes of the workers.  Each adds 1 to *count;
// each prints its box unless ifail asks for silence (ifail mod 10 = 1 with
// tens digit 0, as truncating division gives them).

// By reference, on the error unit.
void qel_invalid_param_int_f(const int *value, const char *param, int param_len, const int *ifail,
                             int *count, const char *routine, int routine_len);
void qel_invalid_param_char_f(const char *value, int value_len, const char *param, int param_len,
                              const int *ifail, int *count, const char *routine,
                              int routine_len);

// By value, on standard output; the texts are C strings and the lengths
// are not used.
void qel_invalid_param_int(int value, const char *param, int ifail, int *count,
                           const char *routine, int param_len, int routine_len);
void qel_invalid_param_char(const char *value, const char *param, int ifail, int *count,
                            const char *routine, int value_len, int param_len, int routine_len);

// ---- Block-size tuning table (LAPACK's ISPEC query: 1 block size, 2
// minimum block size, 3 crossover point, 4 number of shifts, 8 crossover of
// the multishift Hessenberg QR).  *value receives -1 for ispec outside 1..8
// and -2 for a routine name the table does not know; otherwise set = 0
// reads the entry into *value and set != 0 stores *value into it.

// Process-wide table, built-in values 1 (block sizes) and 0.
void qel_lapack_tuning(int ispec, const char *name, int *value, int set);
// Defaults rebuilt at every call (block size 32 ...): a store lasts only
// for that call.  name_len is ignored.
void qel_lapack_tuning_cm(int ispec, const char *name, int *value, int set, int name_len);
// By reference; its own process-wide table, built-in values 1 and 0.  A
// name shorter than 6 characters is a fatal error.
void qel_lapack_tuning_f(const int *ispec, const char *name, int name_len, int *value,
                         const int *set);
// Test seam: puts both process-wide tables back to their built-in values.
void qel_lapack_tuning_reset_for_tests();

// ---- Matrix norms.

// Checked routines (norm: Qel_OneNorm ... Qel_RealMaxNorm, Qel_TwoNorm
// rejected).  Store the norm of the m by n matrix, or of the symmetric
// matrix whose uplo triangle is stored, in *r.  Report as
// "qel_dge_norm (f16rac)" and "qel_dsy_norm (f16rcc)".
void qel_dge_norm(Qel_StorageOrder order, Qel_NormKind norm, int m, int n, const double *a,
                  int pda, double *r, QelErrorRecord *fail);
void qel_dsy_norm(Qel_StorageOrder order, Qel_NormKind norm, Qel_TrianglePart uplo, int n,
                  const double *a, int pda, double *r, QelErrorRecord *fail);

// DLANSY with letter options for the by-value workers (column-major; work
// is not used).  An illegal argument is printed under "f06rcc/dlansy" and
// 0 is returned.
double qel_dlansy_char(const char *norm, const char *uplo, int n, const double *a, int lda,
                       double *work, int norm_len, int uplo_len);

// The by-reference norm of a column-major matrix, qel_matrix_norm_f, and
// the by-value qel_scaled_norm: linalg/services.h.

// scale * sqrt(ssq) without overflow: the stored by-reference twin of
// 2^1022 when the product would exceed it.
double qel_scaled_norm_f(const double *scale, const double *ssq);

}  // namespace qel
