// Linear least squares min ||b - A x|| (m >= n) with the numerical rank:
// the minimal-norm solution of the rank found, and the residual standard
// error sigma = ||residual|| / sqrt(m - rank).  f04jac always goes through
// the SVD; f04jgc and F04JGF use the triangular factor directly when it is
// well conditioned and the SVD otherwise.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/lu/internal_triangular_condition.h"
#include "linalg/qel_f01.h"
#include "linalg/qel_lsq.h"
#include "linalg/svd/internal.h"
#include "linalg/svd/lsq_limits.h"

namespace qel {

// Sigma is computed before the solve because the solution is written into c(1..n), which overlaps
// the residual part c(irank+1..m) whenever irank < n. Both solution paths take c as the
// transformed right-hand side.
TriSolveOutcome qel_lsq_solve(int m, int n, int svd, int irank, double *c, const double *a, int tda, const double *sv,
                              double *w, double *sigma, bool blas_norm) {
  *sigma = 0.0;
  // When m equals irank there is no residual part and sigma stays 0, which avoids dividing by
  // sqrt(0). For example, m = 5 and irank = 3 give len = 2, so sigma is the norm of c[3], c[4]
  // divided by sqrt(2).
  if (m != irank) {
    const int len = m - irank;
    double norm;
    if (blas_norm) {
      const int inc = 1;
      norm = dnrm2_(&len, c + irank, &inc);
    } else {
      norm = qel_vec_norm2(len, c + irank);
    }
    *sigma = norm / std::sqrt(static_cast<double>(len));
  }
  // In the SVD path with rank 0, every singular value was judged negligible, so the minimal-norm
  // solution is the zero vector of length n.
  if (svd != 0) {
    if (irank == 0) {
      for (int j = 0; j < n; ++j) c[j] = 0.0;
      return TriSolveOutcome::kSolved;
    }
    for (int i = 0; i < irank; ++i) w[i] = c[i] / sv[i];
    // This forms c(1..n) := A^T w, where A is the leading irank rows of a (rows of V^T). The
    // result is x as the sum of w(i) times row i. w is a separate array, so overwriting c does not
    // disturb the input of the product.
    f06pac(Transpose, irank, n, 1.0, a, tda, w, 1, 0.0, c, 1);
    return TriSolveOutcome::kSolved;
  }
  // Back substitution with R in the upper triangle of a, in place on c. Its outcome is handed back
  // unchanged, so callers must handle a refused division.
  return qel_tri_back_solve_guarded(n, a, tda, c, c);
}

// The by-reference form of the solve above. It reads a column-major matrix with leading dimension
// lda and always takes the residual norm from qel_vec_norm2_f.
TriSolveOutcome qel_lsq_solve_f(const int *m, const int *n, const int *svd, const int *irank, double *c,
                                const double *a, const int *lda, const double *sv, double *w, double *sigma) {
  *sigma = 0.0;
  if (*m != *irank) {
    const int len = *m - *irank;
    *sigma = qel_vec_norm2_f(&len, c + *irank) / std::sqrt(static_cast<double>(len));
  }
  if (*svd != 0) {
    if (*irank == 0) {
      for (int j = 0; j < *n; ++j) c[j] = 0.0;
      return TriSolveOutcome::kSolved;
    }
    for (int i = 0; i < *irank; ++i) w[i] = c[i] / sv[i];
    const double one = 1.0, zero = 0.0;
    const int inc = 1;
    // The trailing 1 is the hidden length of the character argument "T", as Fortran calling
    // conventions require.
    dgemv_("T", irank, n, &one, a, lda, w, &inc, &zero, c, &inc, 1);
    return TriSolveOutcome::kSolved;
  }
  return qel_tri_back_solve_guarded_f(n, a, lda, c);
}

namespace {

// Each failure pairs an IFAIL value with a message number and its format. fail_message selects an
// entry by number: IFAIL 1 covers the argument checks and IFAIL 2 the non-convergence of the QR
// iteration.
constexpr WorkerFailure kF04jgfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NRA .lt. M:',/'    NRA =',I16,', M =',I16,'.')"},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, M .lt. N:',/'    M =',I16,', N =',I16,'.')"},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, N .lt. 1: N =',I16,'.')"},
    {.ierror = 1,
     .message = 99996,
     .lines = "(' ** On entry, LWORK is too small. Minimum size required:',I10,'.')"},
    {.ierror = 2, .message = 99995, .lines = "(' ** More than 50*N iterations required by QR algorithm.')"},
};

}  // namespace

void F04JGF(const int *m, const int *n, double *a, const int *nra, double *b, const double *tol, int *svd,
            double *sigma, int *irank, double *work, const int *lwork, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kF04jgfFailures> frame("F04JGF", errbuf, errbuf_len);
  const int nn = *n;
  // The checks form an else-if chain, so only the first one that fails is reported.
  if (*nra < *m)
    frame.fail_message<99999>(*nra, *m);
  else if (*m < nn)
    frame.fail_message<99998>(*m, nn);
  else if (nn < 1)
    frame.fail_message<99997>(nn);
  else if (*lwork < 4 * static_cast<std::int64_t>(nn))
    frame.fail_message<99996>(4 * static_cast<std::int64_t>(nn));
  if (frame.failed()) {
    frame.finish(ifail);
    return;
  }
  *svd = 0;
  const int one = 1, zero = 0;
  const int rest = *lwork - nn;
  QelCodedError inner_buf = {};
  int inner = 1;
  // work is passed as both z and sv, so its first n doubles hold the reflection scalars and then
  // the singular values. The remaining lwork - n doubles are the workspace of F02WDF.
  F02WDF(&one, m, n, a, nra, &one, b, tol, svd, irank, work, work, &zero, nullptr, &one, &one, nullptr, &one,
         work + nn, &rest, inner_buf, kCodedErrorLength, &inner);
  // Any nonzero IFAIL from F02WDF is reported here with the non-convergence message, IFAIL 2.
  if (inner != 0) {
    frame.fail_message<99995>();
    frame.finish(ifail);
    return;
  }
  // sv is read from work and the n-double scratch w from work + nn; the solution overwrites b.
  if (qel_lsq_solve_f(m, n, svd, irank, b, a, nra, work, work + nn, sigma) != TriSolveOutcome::kSolved) {
    // A refused division of the back substitution: IFAIL 1 with no
    // message and the record left at "NONE".
    qel_coded_error_finish(errbuf);
    *ifail = qel_silent_exit_f("F04JGF", 1, *ifail);
    return;
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

// Always solves through the SVD. One block of 4n doubles is split into sv, zeta, e and w, n
// doubles each.
void f04jac(int m, int n, double a[], int tda, double b[], double tol, double *sigma, int *irank,
            QelErrorRecord *fail) {
  static constexpr const char *kName = "f04jac";
  qel_clear_record(fail);
  const bool sized = n >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", sized}, {b, "b", sized}, {sigma, "sigma"}, {irank, "irank"}}) ||
      !lsq_shape_given(fail, kName, m, n, tda))
    return;
  Workspace<double> ws(lsq_block_count(4 * static_cast<std::int64_t>(n)));
  if (!ws) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  double *sv = ws.get();
  double *zeta = sv + n;
  double *e = zeta + n;
  double *w = e + n;

  QelErrorRecord inner{};
  f01qcc(m, n, a, tda, zeta, &inner);
  // b is passed as a single column (ncolb 1, stride 1), so it becomes Q^T b.
  if (inner.code == 0) f01qdc(Transpose, Qel_ElementsSeparate, m, n, a, tda, zeta, 1, b, 1, &inner);
  if (inner.code == QE_ALLOC_FAIL) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  if (inner.code != 0) return qel_report<QE_INTERNAL_ERROR>(fail, kName);
  // The triangular R in a is reduced to bidiagonal form, with the diagonal in sv, the
  // super-diagonal in e, and b updated by the left rotations.
  bidiag::reduce(bidiag::by_value(), n, bidiag::row_major(a, tda), true, b, false, sv, e);
  // P^T is formed over a itself, as the forming allows, so a then holds P^T for the iteration to
  // rotate.
  const WorkspaceOutcome formed = qel_bidiag_form_pt(n, a, tda, a, tda);
  Workspace<double> cw(lsq_block_count(n));
  Workspace<double> sw(lsq_block_count(n));
  // A failure to form P^T, or to allocate the two rotation vectors, is reported as an allocation
  // failure.
  if (formed != WorkspaceOutcome::kDone || !cw || !sw) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  std::int64_t sweeps = 0;
  // This gives b := U^T b and turns a into V^T P^T. The first n rows of a are then the right
  // singular vectors that the SVD solve reads.
  const int failed = bidiag::svd(bidiag::by_value(), n, sv, e, true, b, false, bidiag::Mat{}, 0, true,
                                 bidiag::row_major(a, tda), n, cw.get(), sw.get(), &sweeps);
  // A nonzero failure index means the iteration did not converge; the report carries the sweep
  // limit for n.
  if (failed != 0) return qel_report<QE_QR_FAIL_CONV>(fail, kName, bidiag_sweep_limit(n));
  *irank = qel_rank_from_sv(n, sv, tol);
  // The solution from the SVD involves no division that can be refused.
  static_cast<void>(qel_lsq_solve(m, n, 1, *irank, b, a, tda, sv, w, sigma, true));
  qel_report_success(kName, fail);
}

void f04jgc(int m, int n, double a[], int tda, double b[], double tol, int *svd, double *sigma, int *irank,
            double work[], int lwork, QelErrorRecord *fail) {
  static constexpr const char *kName = "f04jgc";
  qel_clear_record(fail);
  const bool sized = n >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", sized},
                         {b, "b", sized},
                         {svd, "svd"},
                         {sigma, "sigma"},
                         {irank, "irank"},
                         {work, "work", sized}}) ||
      !lsq_shape_given(fail, kName, m, n, tda))
    return;
  // The reflection scalars and singular values, the super-diagonal and two
  // rotation vectors.
  if (!qel_int_at_least(fail, kName, "lwork", lwork, 4 * static_cast<std::int64_t>(n), "4*n")) return;
  *svd = 0;
  QelErrorRecord inner{};
  // work again serves as both z and sv. pt is given as a with stride tda, so the right singular
  // vectors land where qel_lsq_solve reads them when svd becomes 1.
  f02wdc(m, n, a, tda, 1, b, tol, svd, irank, work, work, 0, nullptr, 1, 1, a, tda, work + n, lwork - n, &inner);
  if (inner.code == QE_ALLOC_FAIL) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  if (inner.code == QE_QR_FAIL_CONV) {
    qel_report<QE_QR_FAIL_CONV>(fail, kName, bidiag_sweep_limit(n));
    // The errnum of the inner record is copied onto the report, replacing the one set by
    // qel_report.
    if (fail != nullptr) fail->errnum = inner.errnum;
    return;
  }
  if (inner.code != 0) return qel_report<QE_INTERNAL_ERROR>(fail, kName);
  switch (qel_lsq_solve(m, n, *svd, *irank, b, a, tda, work, work + n, sigma)) {
    case TriSolveOutcome::kSolved:
      return qel_report_success(kName, fail);
    case TriSolveOutcome::kRefused:
      // A refused division of the guarded back substitution is reported with the same
      // non-convergence code.
      return qel_report<QE_QR_FAIL_CONV>(fail, kName, bidiag_sweep_limit(n));
    case TriSolveOutcome::kNoWorkspace:
      return qel_report<QE_ALLOC_FAIL>(fail, kName);
    case TriSolveOutcome::kOrder:
    case TriSolveOutcome::kStride:
      break;
  }
  // Reached for the kOrder and kStride outcomes, which end as an internal error.
  qel_report<QE_INTERNAL_ERROR>(fail, kName);
}

}  // extern "C"
