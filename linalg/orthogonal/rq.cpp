// RQ factorisation A = (R 0) P^T of an m by n matrix (m <= n) by elementary
// reflections applied from the right, and the forming of the first rows of
// P^T.  Reflection k acts on the positions 1..k and m+1..n of a row: row k
// holds its vector z_k left of the diagonal and in columns m+1..n, and
// zeta_k in zeta(k).  Each reflection is applied to all the rows above it
// at once, by matrix-vector products w = A u and a rank-one update
// A := A - w u^T on the two column ranges.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/services.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f01.h"
#include "linalg/svd/svd_limits.h"

namespace {

// Row-major pointer to element (i, j), 1-based.
template <typename T>
T *rm(T *a, int tda, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(i - 1) * tda + (j - 1);
}

// w := A(r1..r2, cols 1..left and m+1..n) times row k's elements in the
// same columns; then those rows lose w times row k's elements in columns
// 1..left_update and m+1..n.
void apply_from_right(int r1, int r2, int left, int left_update, int m, int n, double *a, int tda,
                      int k, double *w) {
  const int rows = r2 - r1 + 1;
  const int right = n - m;
  if (rows <= 0) return;
  const double *uk = rm(a, tda, k, 1);
  if (left > 0) {
    f06pac(NoTranspose, rows, left, 1.0, rm(a, tda, r1, 1), tda, uk, 1, 0.0, w, 1);
  } else {
    std::fill_n(w, rows, 0.0);
  }
  if (right > 0)
    f06pac(NoTranspose, rows, right, 1.0, rm(a, tda, r1, m + 1), tda, uk + m, 1, 1.0, w, 1);
  if (left_update > 0) f06pmc(rows, left_update, -1.0, w, 1, uk, 1, rm(a, tda, r1, 1), tda);
  if (right > 0) f06pmc(rows, right, -1.0, w, 1, uk + m, 1, rm(a, tda, r1, m + 1), tda);
}

// The shape of a matrix with an RQ factorisation, in this order: m >= 0,
// then n >= m.
bool shape_given(QelErrorRecord *fail, const char *routine, int m, int n) {
  return qel::qel_int_at_least(fail, routine, "m", m, 0, "0") &&
         qel::qel_int_at_least_arg(fail, routine, "n", n, "m", m);
}

}  // namespace

using namespace qel;

extern "C" {

void f01qjc(int m, int n, double a[], int tda, double zeta[], QelErrorRecord *fail) {
  static constexpr const char *kName = "f01qjc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{a, "a", m > 0}, {zeta, "zeta", m > 0}})) return;
  if (!shape_given(fail, kName, m, n) || !qel_int_at_least_arg(fail, kName, "tda", tda, "n", n)) return;

  for (int k = m; k >= 1; --k) {
    double *akk = rm(a, tda, k, k);
    // The elements left of the diagonal and those in columns m+1..n.
    qel_reflection_gen_split(k - 1, n - m, akk, rm(a, tda, k, 1), 1, rm(a, tda, k, m + 1), 1, 0.0,
                             &zeta[k - 1]);
    if (zeta[k - 1] > 0.0 && k > 1) {
      // Row k becomes u_k; w lands in zeta(1..k-1), not yet used.
      const double beta = *akk;
      *akk = zeta[k - 1];
      apply_from_right(1, k - 1, k, k, m, n, a, tda, k, zeta);
      *akk = beta;
    }
  }
  qel_report_success(kName, fail);
}

void f01qkc(Qel_ElementPlacement wheret, int m, int n, int nrowp, double a[], int tda, const double zeta[],
            QelErrorRecord *fail) {
  static constexpr const char *kName = "f01qkc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", nrowp > 0}, {zeta, "zeta", nrowp > 0 && m > 0 && wheret == Qel_ElementsSeparate}}) ||
      !qel_enum_in(fail, kName, "wheret", wheret, {Qel_ElementsIn, Qel_ElementsSeparate}))
    return;
  if (!shape_given(fail, kName, m, n) || !qel_int_at_least(fail, kName, "nrowp", nrowp, 0, "0") ||
      !qel_int_at_most_arg(fail, kName, "nrowp", nrowp, "n", n) ||
      !qel_int_at_least_arg(fail, kName, "tda", tda, "n", n))
    return;
  if (nrowp == 0) {
    qel_report_success(kName, fail);
    return;
  }
  const Workspace<double> work(svd_workspace_request(std::max({nrowp - m, m - 1, 1})));
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  double *w = work.get();

  // Above the diagonal of the leading m by m block: zero.
  if (m > 1) qel_matrix_load(UpperTriangular, m - 1, m - 1, 0.0, 0.0, rm(a, tda, 1, 2), tda);
  // Rows m+1..nrowp start as rows of the identity.
  if (m < nrowp) {
    if (m > 0) qel_matrix_load(General, nrowp - m, m, 0.0, 0.0, rm(a, tda, m + 1, 1), tda);
    qel_matrix_load(General, nrowp - m, n - m, 0.0, 1.0, rm(a, tda, m + 1, m + 1), tda);
  }
  // Forward accumulation: row i (i < k) and rows m+1..nrowp are multiplied
  // by P_k; row k starts as e_k^T.  Column k of those rows is still zero.
  for (int k = 1; k <= m; ++k) {
    double *akk = rm(a, tda, k, k);
    const double zk = wheret == Qel_ElementsSeparate ? zeta[k - 1] : *akk;
    double *rowk = rm(a, tda, k, 1);
    if (zk > 0.0) {
      *akk = zk;
      apply_from_right(1, k - 1, k - 1, k, m, n, a, tda, k, w);
      apply_from_right(m + 1, nrowp, k - 1, k, m, n, a, tda, k, w);
      qel_blas_dscal(k, -zk, rowk, 1);
      if (n > m) qel_blas_dscal(n - m, -zk, rowk + m, 1);
      *akk = *akk + 1.0;
    } else {
      *akk = 1.0;
      qel_vec_fill(k - 1, 0.0, rowk, 1);
      qel_vec_fill(n - m, 0.0, rowk + m, 1);
    }
  }
  qel_report_success(kName, fail);
}

}  // extern "C"
