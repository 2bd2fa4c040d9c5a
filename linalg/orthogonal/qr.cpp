// QR factorisation by elementary reflections, the application of Q or Q^T
// to a matrix and the forming of the first columns of Q: the by-value
// routines on row-major matrices and the by-reference workers on
// column-major ones.
//
// Each reflection is applied to all remaining columns at once, by one
// matrix-vector product w = A^T u and one rank-one update A := A - u w^T.
// The factorisation and the forming of Q put zeta_k into a(k, k) for the
// duration of that step, so that column k from row k is u_k.  The routines
// that apply Q only read a and zeta: they form the same products with
// zeta_k taken apart, w = zeta_k B(k, :) + B(k+1.., :)^T z_k, so that a
// caller's read-only or shared matrix stays untouched.
#include <algorithm>
#include <cstddef>

#include "foundation/argument_checks.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/internal_l2.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"

namespace {

// Row-major pointer to element (i, j), 1-based.
template <typename T>
T *rm(T *a, int tda, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(i - 1) * tda + (j - 1);
}

// Column-major pointer to element (i, j), 1-based.
template <typename T>
T *cm(T *a, int lda, int i, int j) {
  return a + (i - 1) + static_cast<std::ptrdiff_t>(j - 1) * lda;
}

// The shape of a matrix with a QR factorisation, in this order: m >= n,
// then n >= 0.
bool shape_given(QelErrorRecord *fail, const char *routine, int m, int n) {
  return qel::qel_int_at_least_arg(fail, routine, "m", m, "n", n) &&
         qel::qel_int_at_least(fail, routine, "n", n, 0, "0");
}

}  // namespace

namespace qel {

void F01QCZ(const int *m, const int *n, double *a, const int *lda, double *zeta, int *ifail) {
  static constexpr const char *kName = "F01QCZ";
  int count = 0;
  if (*m < *n) qel_invalid_param_int_f(m, "M", 1, ifail, &count, kName, 6);
  if (*n < 0) qel_invalid_param_int_f(n, "N", 1, ifail, &count, kName, 6);
  if (*lda < *m) qel_invalid_param_int_f(lda, "LDA", 3, ifail, &count, kName, 6);
  if (qel_parameter_count_exit_f(kName, count, ifail)) return;

  const int rows = *m, cols = *n, ld = *lda;
  const int one = 1;
  const double plus = 1.0, minus = -1.0, none = 0.0;
  for (int k = 1; k <= std::min(rows - 1, cols); ++k) {
    double *akk = cm(a, ld, k, k);
    const int below = rows - k;
    qel_reflection_gen_direct_f(&below, akk, akk + 1, &one, &none, &zeta[k - 1]);
    if (zeta[k - 1] > 0.0 && k < cols) {
      const double beta = *akk;
      *akk = zeta[k - 1];
      const int height = rows - k + 1, width = cols - k;
      dgemv_("T", &height, &width, &plus, cm(a, ld, k, k + 1), &ld, akk, &one, &none, &zeta[k], &one, 1);
      dger_(&height, &width, &minus, akk, &one, &zeta[k], &one, cm(a, ld, k, k + 1), &ld);
      *akk = beta;
    }
  }
  if (rows == cols && cols > 0) zeta[cols - 1] = 0.0;
  *ifail = 0;
}

void F01QDZ(const char *trans, int trans_len, const char *wheret, int wheret_len, const int *m, const int *n,
            const double *a, const int *lda, const double *zeta, const int *ncolb, double *b, const int *ldb,
            double *work, int *ifail) {
  static constexpr const char *kName = "F01QDZ";
  qel_check_char_length(trans_len, 1);
  qel_check_char_length(wheret_len, 1);
  int count = 0;
  const char t = trans[0], p = wheret[0];
  const bool transposed = t == 'T' || t == 't' || t == 'C' || t == 'c';
  if (!transposed && t != 'N' && t != 'n')
    qel_invalid_param_char_f(trans, trans_len, "TRANS", 5, ifail, &count, kName, 6);
  const bool separate = p == 'S' || p == 's';
  if (!separate && p != 'I' && p != 'i')
    qel_invalid_param_char_f(wheret, wheret_len, "WHERET", 6, ifail, &count, kName, 6);
  if (*m < *n) qel_invalid_param_int_f(m, "M", 1, ifail, &count, kName, 6);
  if (*n < 0) qel_invalid_param_int_f(n, "N", 1, ifail, &count, kName, 6);
  if (*lda < *m) qel_invalid_param_int_f(lda, "LDA", 3, ifail, &count, kName, 6);
  if (*ncolb < 0) qel_invalid_param_int_f(ncolb, "NCOLB", 5, ifail, &count, kName, 6);
  if (*ldb < *m) qel_invalid_param_int_f(ldb, "LDB", 3, ifail, &count, kName, 6);
  if (qel_parameter_count_exit_f(kName, count, ifail)) return;

  const int rows = *m, cols = *n, width = *ncolb, la = *lda, lb = *ldb;
  *ifail = 0;
  if (std::min(cols, width) == 0) return;
  const int one = 1;
  const double plus = 1.0, minus = -1.0, none = 0.0;
  for (int step = 0; step < cols; ++step) {
    const int k = transposed ? step + 1 : cols - step;
    const double zk = separate ? zeta[k - 1] : *cm(a, la, k, k);
    if (!(zk > 0.0)) continue;
    const int below = rows - k;
    // w = B(k..m, :)^T u_k with u_k = (zeta_k; z_k).
    if (below > 0) {
      dgemv_("T", &below, &width, &plus, cm(b, lb, k + 1, 1), &lb, cm(a, la, k + 1, k), &one, &none, work, &one, 1);
    } else {
      std::fill_n(work, width, 0.0);
    }
    for (int j = 1; j <= width; ++j) work[j - 1] = zk * *cm(b, lb, k, j) + work[j - 1];
    // B(k..m, :) -= u_k w^T.
    for (int j = 1; j <= width; ++j) *cm(b, lb, k, j) = *cm(b, lb, k, j) - zk * work[j - 1];
    if (below > 0) dger_(&below, &width, &minus, cm(a, la, k + 1, k), &one, work, &one, cm(b, lb, k + 1, 1), &lb);
  }
}

}  // namespace qel

using namespace qel;

extern "C" {

void f01qcc(int m, int n, double a[], int tda, double zeta[], QelErrorRecord *fail) {
  static constexpr const char *kName = "f01qcc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{a, "a", n > 0}, {zeta, "zeta", n > 0}})) return;
  if (!shape_given(fail, kName, m, n) || !qel_int_at_least_arg(fail, kName, "tda", tda, "n", n)) return;

  for (int k = 1; k <= std::min(m - 1, n); ++k) {
    double *akk = rm(a, tda, k, k);
    qel_reflection_gen(m - k, akk, rm(a, tda, k + 1, k), tda, 0.0, &zeta[k - 1]);
    if (zeta[k - 1] > 0.0 && k < n) {
      // Column k from row k becomes u_k; w lands in zeta(k+1..n), not yet
      // used.
      const double beta = *akk;
      *akk = zeta[k - 1];
      f06pac(Transpose, m - k + 1, n - k, 1.0, rm(a, tda, k, k + 1), tda, akk, tda, 0.0, &zeta[k],
             1);
      f06pmc(m - k + 1, n - k, -1.0, akk, tda, &zeta[k], 1, rm(a, tda, k, k + 1), tda);
      *akk = beta;
    }
  }
  if (m == n && n > 0) zeta[n - 1] = 0.0;
  qel_report_success(kName, fail);
}

void f01qdc(TransposeChoice trans, Qel_ElementPlacement wheret, int m, int n, const double a[], int tda,
            const double zeta[], int ncolb, double b[], int tdb, QelErrorRecord *fail) {
  static constexpr const char *kName = "f01qdc";
  qel_clear_record(fail);
  const bool work_to_do = n > 0 && ncolb > 0;
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", work_to_do},
                         {zeta, "zeta", work_to_do && wheret == Qel_ElementsSeparate},
                         {b, "b", work_to_do}}) ||
      !qel_enum_in(fail, kName, "trans", trans, {NoTranspose, Transpose, ConjugateTranspose}) ||
      !qel_enum_in(fail, kName, "wheret", wheret, {Qel_ElementsIn, Qel_ElementsSeparate}))
    return;
  if (std::min(n, ncolb) == 0) {
    qel_report_success(kName, fail);
    return;
  }
  if (!shape_given(fail, kName, m, n) || !qel_int_at_least_arg(fail, kName, "tda", tda, "n", n) ||
      !qel_int_at_least(fail, kName, "ncolb", ncolb, 0, "0") ||
      !qel_int_at_least_arg(fail, kName, "tdb", tdb, "ncolb", ncolb))
    return;
  const Workspace<double> work(std::max(ncolb, 1));
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  double *w = work.get();

  const bool forward = trans != NoTranspose;
  for (int step = 0; step < n; ++step) {
    const int k = forward ? step + 1 : n - step;
    const double zk = wheret == Qel_ElementsSeparate ? zeta[k - 1] : *rm(a, tda, k, k);
    if (!(zk > 0.0)) continue;
    const int below = m - k;
    double *bk = rm(b, tdb, k, 1);
    // w = B(k..m, :)^T u_k with u_k = (zeta_k; z_k).
    if (below > 0) {
      f06pac(Transpose, below, ncolb, 1.0, rm(b, tdb, k + 1, 1), tdb, rm(a, tda, k + 1, k), tda,
             0.0, w, 1);
    } else {
      std::fill_n(w, ncolb, 0.0);
    }
    for (int j = 0; j < ncolb; ++j) w[j] = zk * bk[j] + w[j];
    // B(k..m, :) -= u_k w^T.
    for (int j = 0; j < ncolb; ++j) bk[j] = bk[j] - zk * w[j];
    if (below > 0) f06pmc(below, ncolb, -1.0, rm(a, tda, k + 1, k), tda, w, 1, rm(b, tdb, k + 1, 1), tdb);
  }
  qel_report_success(kName, fail);
}

void f01qec(Qel_ElementPlacement wheret, int m, int n, int ncolq, double a[], int tda, const double zeta[],
            QelErrorRecord *fail) {
  static constexpr const char *kName = "f01qec";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", ncolq > 0 && m > 0},
                         {zeta, "zeta", std::min(n, ncolq) > 0 && wheret == Qel_ElementsSeparate}}) ||
      !qel_enum_in(fail, kName, "wheret", wheret, {Qel_ElementsIn, Qel_ElementsSeparate}))
    return;
  if (ncolq == 0) {
    qel_report_success(kName, fail);
    return;
  }
  if (!shape_given(fail, kName, m, n) || !qel_int_at_least(fail, kName, "ncolq", ncolq, 0, "0") ||
      !qel_int_at_most_arg(fail, kName, "ncolq", ncolq, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tda", tda, "max(n,ncolq)", std::max(n, ncolq)))
    return;
  const Workspace<double> work(ncolq);
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  double *w = work.get();

  const int e = std::min(n, ncolq);
  // Above the diagonal of the leading e by e block: zero.
  if (e > 1) qel_matrix_load(UpperTriangular, e - 1, e - 1, 0.0, 0.0, rm(a, tda, 1, 2), tda);
  // Columns n+1..ncolq start as the columns of the identity.
  if (n < ncolq) {
    qel_matrix_load(General, n, ncolq - n, 0.0, 0.0, rm(a, tda, 1, n + 1), tda);
    qel_matrix_load(General, m - n, ncolq - n, 0.0, 1.0, rm(a, tda, n + 1, n + 1), tda);
  }
  // Backward accumulation: columns k..ncolq := P_k (columns k..ncolq), with
  // column k starting as e_k.
  for (int k = e; k >= 1; --k) {
    double *akk = rm(a, tda, k, k);
    const double zk = wheret == Qel_ElementsSeparate ? zeta[k - 1] : *akk;
    if (zk > 0.0) {
      *akk = zk;
      if (k < m && k < ncolq) {
        f06pac(Transpose, m - k + 1, ncolq - k, 1.0, rm(a, tda, k, k + 1), tda, akk, tda, 0.0, w,
               1);
        f06pmc(m - k + 1, ncolq - k, -1.0, akk, tda, w, 1, rm(a, tda, k, k + 1), tda);
      }
      qel_blas_dscal(m - k + 1, -zk, akk, tda);
      *akk = *akk + 1.0;
    } else {
      *akk = 1.0;
      qel_vec_fill(m - k, 0.0, rm(a, tda, k + 1, k), tda);
    }
  }
  qel_report_success(kName, fail);
}

}  // extern "C"
