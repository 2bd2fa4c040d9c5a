// Singular value decomposition A = Q S P^T of a general m by n matrix: a QR
// factorisation (m >= n) or an RQ factorisation (m < n) leaves a
// triangular factor whose decomposition f02wuc computes; its singular
// vectors are then multiplied back into the orthogonal factor.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f01.h"
#include "linalg/qel_f02.h"
#include "linalg/svd/svd_limits.h"

namespace {

inline double *at(double *a, int td, int i, int j) {
  return a + static_cast<std::ptrdiff_t>(i - 1) * td + (j - 1);
}

}  // namespace

using namespace qel;

extern "C" {

void f02wec(int m, int n, double a[], int tda, int ncolb, double b[], int tdb, int wantq, double q[], int tdq,
            double sv[], int wantp, double pt[], int tdpt, int *iter, double e[], int *failinfo, QelErrorRecord *fail) {
  static constexpr const char *kName = "f02wec";
  qel_clear_record(fail);
  if (m == 0 || n == 0) return qel_report_success(kName, fail);
  // The factor whose singular vectors are formed in q (m < n) or in pt.
  const bool q_formed = wantq && m < n;
  const bool pt_formed = wantq && wantp && m >= n;
  const bool sized = m > 0 && n > 0;
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", sized},
                         {b, "b", sized && ncolb > 0},
                         {q, "q", sized && q_formed},
                         {sv, "sv", sized},
                         {pt, "pt", sized && pt_formed},
                         {iter, "iter", sized},
                         {e, "e", sized && std::min(m, n) > 1},
                         {failinfo, "failinfo", sized}}) ||
      !qel_int_at_least(fail, kName, "m", m, 0, "0") || !qel_int_at_least(fail, kName, "n", n, 0, "0") ||
      !qel_int_at_least_arg(fail, kName, "tda", tda, "n", n) ||
      !qel_int_at_least(fail, kName, "ncolb", ncolb, 0, "0") ||
      (ncolb != 0 && !qel_int_at_least_arg(fail, kName, "tdb", tdb, "ncolb", ncolb)) ||
      !qel_check<QE_TDQ_LT_M>(!q_formed || tdq >= m, fail, kName, "tdq", tdq, "m", m, "tdq", "m") ||
      !qel_check<QE_TDP_LT_N>(!pt_formed || tdpt >= n, fail, kName, "tdpt", tdpt, "n", n, "tdpt", "n"))
    return;

  // W holds the k by k singular vectors of the triangular factor, k =
  // min(m, n): n by n when m >= n, m by m when m < n (a square max(m, n)
  // block would reach 2 GiB at 16,384 rows and is never used beyond k^2).
  const std::int64_t small = std::min(m, n);
  const std::int64_t big = std::max(m, n);
  const Workspace<double> work(svd_workspace_request(small * small));
  if (!work) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  const Workspace<double> zeta_space(svd_workspace_request(n));
  if (!zeta_space) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  const Workspace<double> v_space(svd_workspace_request(big));
  if (!v_space) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  double *w = work.get();
  double *zeta = zeta_space.get();
  double *v = v_space.get();

  // A failure of a factorisation stage (in practice a workspace that could
  // not be had) ends the call as an allocation failure.  Non-convergence of
  // the triangular stage is a soft failure: its outputs are completed and
  // it is reported at the end with that stage's text.
  QelErrorRecord local{};
  QelErrorRecord svd_local{};
  auto factor_failed = [&]() {
    if (local.code == 0) return false;
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return true;
  };
  auto svd_failed = [&]() {
    if (svd_local.code == 0 || svd_local.code == QE_QR_NOT_CONV) return false;
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return true;
  };
  // With no right-hand sides the stride of b plays no part.
  const int tdb_used = ncolb > 0 ? tdb : 0;

  if (m >= n) {
    f01qcc(m, n, a, tda, zeta, &local);
    if (factor_failed()) return;
    if (ncolb > 0) {
      f01qdc(Transpose, Qel_ElementsSeparate, m, n, a, tda, zeta, ncolb, b, tdb, &local);
      if (factor_failed()) return;
    }
    if (wantq) {
      if (wantp) {
        qel_matrix_copy(UpperTriangular, n, n, a, tda, pt, tdpt);
        f01qec(Qel_ElementsSeparate, m, n, n, a, tda, zeta, &local);
        if (factor_failed()) return;
        f02wuc(n, pt, tdpt, ncolb, b, tdb_used, 1, w, n, sv, 1, iter, e, failinfo, &svd_local);
        if (svd_failed()) return;
      } else {
        f02wuc(n, a, tda, ncolb, b, tdb_used, 1, w, n, sv, 0, iter, e, failinfo, &svd_local);
        if (svd_failed()) return;
        f01qec(Qel_ElementsSeparate, m, n, n, a, tda, zeta, &local);
        if (factor_failed()) return;
      }
      // Each row of a (of Q) times U.
      for (int r = 1; r <= m; ++r) {
        double *row = at(a, tda, r, 1);
        std::copy_n(row, n, v);
        f06pac(Transpose, n, n, 1.0, w, n, v, 1, 0.0, row, 1);
      }
    } else {
      f02wuc(n, a, tda, ncolb, b, tdb_used, 0, q, tdq, sv, wantp, iter, e, failinfo, &svd_local);
      if (svd_failed()) return;
    }
  } else {
    f01qjc(m, n, a, tda, zeta, &local);
    if (factor_failed()) return;
    if (wantp) {
      qel_matrix_copy(UpperTriangular, m, m, a, tda, w, m);
      f01qkc(Qel_ElementsSeparate, m, n, m, a, tda, zeta, &local);
      if (factor_failed()) return;
      f02wuc(m, w, m, ncolb, b, tdb_used, wantq, q, tdq, sv, 1, iter, e, failinfo, &svd_local);
      if (svd_failed()) return;
      // Each column of a (of the rows of the orthogonal factor) times V^T.
      for (int j = 1; j <= n; ++j) {
        double *col = at(a, tda, 1, j);
        for (int r = 0; r < m; ++r) v[r] = col[static_cast<std::ptrdiff_t>(r) * tda];
        f06pac(NoTranspose, m, m, 1.0, w, m, v, 1, 0.0, col, tda);
      }
    } else {
      f02wuc(m, a, tda, ncolb, b, tdb_used, wantq, q, tdq, sv, 0, iter, e, failinfo, &svd_local);
      if (svd_failed()) return;
    }
  }

  if (svd_local.code == QE_QR_NOT_CONV)
    return qel_error_report(svd_local.message, QE_QR_NOT_CONV, kName, fail);
  qel_report_success(kName, fail);
}

}  // extern "C"
