// QR factorisation with an optional SVD of the triangular factor and the
// numerical rank.  The factorisation uses its own reflections,
// P_k = I - (1/zeta_k) v v^T with v = (zeta_k, z_k): zeta_k = 1 + |x1|/||x||
// and z_k = x(2..)/beta kept below the diagonal, beta = ||x|| with the sign
// of x1.  A zero column gives zeta_k = 2, z_k = 0: the reflection then
// reverses the sign of the first component.  When the condition number of
// R times the tolerance exceeds 1, R is reduced to bidiagonal form and its
// SVD computed (linalg/svd), and the rank is read off the singular values.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/flavour.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/lu/internal_triangular_condition.h"
#include "linalg/qel_lsq.h"
#include "linalg/svd/internal.h"
#include "linalg/svd/lsq_limits.h"

namespace qel {

namespace {

// Plain unscaled running sum of products; here n is always len - 1 with len at least 2, so at
// least one term is added.
double dot(int n, const double *x, const double *y) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * y[i];
  return s;
}

// Generates the reflection of x(1..len) in place (contiguous): z over
// x(2..len), R(k, k) in x(1), zeta in *zeta.  len = 1 leaves all as it is.
template <class Flavour>
void householder_gen(int len, double *x, double *zeta) {
  // factorise_cm and factorise_rm stop at k = min(m-1, n), so len there is always at least 2 and
  // this return is not taken from them.
  if (len <= 1) return;
  // The by-reference flavour passes len by address to the _f routine; both routines build the norm
  // from a scaled sum of squares.
  const double g = Flavour::by_reference ? qel_vec_norm2_f(&len, x) : qel_vec_norm2(len, x);
  *zeta = 2.0;
  // Zero column: zeta stays 2 and x stays all zeros, so R(k,k) = 0 and z = 0.
  if (g == 0.0) return;
  const double sfmin = Flavour::safe();
  // Giving beta the sign of x1 makes x1/beta = |x1|/g, so zeta = 1 + |x1|/g lies in [1, 2] and
  // never loses digits to cancellation.
  const double beta = x[0] >= 0.0 ? g : -g;
  // Only when g > 1 are components below g times the safe minimum flushed to zero instead of
  // divided; for g <= 1, tiny is 0 and no component is flushed.
  const double tiny = g > 1.0 ? g * sfmin : 0.0;
  // Example: x = (3, 4) gives g = 5, beta = 5, x = (0.6, 0.8); then zeta = 1.6 and x(1) = -5. For
  // x = (-3, 4), beta = -5, x = (0.6, -0.8), zeta = 1.6, x(1) = 5.
  for (int i = 0; i < len; ++i) x[i] = std::fabs(x[i]) < tiny ? 0.0 : x[i] / beta;
  *zeta = 1.0 + x[0];
  // With v = (1.6, 0.8) and x = (3, 4), v.x = 8 and P x = x - (8/1.6) v = (-5, 0), so -beta is the
  // diagonal of R.
  x[0] = -beta;
}

// y(1..len) := P y for P given by zeta and z(1..len-1).
template <class Flavour>
void householder_apply(int len, double zeta, const double *z, double *y) {
  if (len <= 1) return;
  // w = v.y with v = (zeta, z); then P y = y - (w/zeta) v.
  const double w = zeta * y[0] + dot(len - 1, z, y + 1);
  // The first component of v is zeta, so y(1) loses (w/zeta) zeta = w.
  y[0] -= w;
  const int rest = len - 1;
  // The rest of y changes by -a z. zeta is at least 1 for any generated reflection, so this
  // division is finite.
  const double a = w / zeta;
  if (Flavour::by_reference)
    qel_axpy_guarded_f(&rest, y + 1, &a, z);
  else
    qel_axpy_guarded(rest, y + 1, a, z);
}

// The factorisation of the column-major C in place.
void factorise_cm(int m, int n, double *c, std::ptrdiff_t ldc, double *zeta) {
  for (int k = 1; k <= std::min(m - 1, n); ++k) {
    // ck is C(k,k); z for step k lives from ck + 1 down column k, and ck + (j-k)*ldc is C(k,j).
    double *ck = c + (k - 1) + (k - 1) * ldc;
    householder_gen<RefFlavour>(m - k + 1, ck, &zeta[k - 1]);
    // The trailing columns must be updated before the next step generates its reflection, because
    // column k+1 only reaches its reduced form after reflections 1..k.
    for (int j = k + 1; j <= n; ++j) householder_apply<RefFlavour>(m - k + 1, zeta[k - 1], ck + 1, ck + (j - k) * ldc);
  }
}

// The same for the row-major c, column k and column j gathered into col1
// and col2 (m doubles each).
void factorise_rm(int m, int n, double *c, std::ptrdiff_t tdc, double *zeta, double *col1, double *col2) {
  for (int k = 1; k <= std::min(m - 1, n); ++k) {
    const int len = m - k + 1;
    double *base = c + (k - 1) * tdc + (k - 1);
    // Row-major columns are strided by tdc, so column k is gathered into col1 for the contiguous
    // reflection routines; col1 then keeps z while the later columns are updated.
    for (int i = 0; i < len; ++i) col1[i] = base[i * tdc];
    householder_gen<ValueFlavour>(len, col1, &zeta[k - 1]);
    // Scattering col1 back stores R(k,k) and z in column k of c.
    for (int i = 0; i < len; ++i) base[i * tdc] = col1[i];
    for (int j = k + 1; j <= n; ++j) {
      double *cj = base + (j - k);
      // Each trailing column goes through col2 and back; len is at most m, which is why both
      // buffers need m doubles.
      for (int i = 0; i < len; ++i) col2[i] = cj[i * tdc];
      householder_apply<ValueFlavour>(len, zeta[k - 1], col1 + 1, col2);
      for (int i = 0; i < len; ++i) cj[i * tdc] = col2[i];
    }
  }
}

}  // namespace

double qel_vec_norm2(int n, const double *x) {
  double scale = 0.0, ssq = 1.0;
  qel_ssq_update(n, x, &scale, &ssq);
  // The result is passed through a cap built from 1/x02akc().
  return qel_ssq_norm_capped(scale, ssq, 1.0 / x02akc());
}

double qel_vec_norm2_f(const int *n, const double *x) {
  double scale = 0.0, ssq = 1.0;
  qel_ssq_update_f(n, x, &scale, &ssq);
  const double cap = 1.0 / qel_safe_range();
  return qel_ssq_norm_capped_f(&scale, &ssq, &cap);
}

int qel_rank_from_sv(int n, const double *sv, double tol) {
  const double eps = x02ajc();
  // The negated test also replaces a NaN tol with eps; any tol at least 1 becomes eps as well.
  if (!(tol >= eps && tol < 1.0)) tol = eps;
  // The values are in descending order, so the running largest value of
  // the rank count is sv(1) throughout.
  return qel_vec_rank_count(n, sv, 1, tol);
}

int qel_rank_from_sv_f(const int *n, const double *sv, const double *tol) {
  const double eps = qel_machine_precision();
  double t = *tol;
  if (!(t >= eps && t < 1.0)) t = eps;
  return qel_vec_rank_count(*n, sv, 1, t);
}

WorkspaceOutcome qel_householder_apply_qt(int m, int n, const double *a, int tda, const double *zeta, const double *bin,
                                          double *bout) {
  // Buffer for z of one reflection, at most m-1 values. On failure it returns before bout is
  // touched.
  Workspace<double> z(lsq_block_count(m));
  if (!z) return WorkspaceOutcome::kNoWorkspace;
  // bout may equal bin; then b is transformed in place with no copy.
  if (bout != bin)
    for (int i = 0; i < m; ++i) bout[i] = bin[i];
  // Reflections are applied in order 1, 2, ..., so the product is Q^T b. Reflection k changes only
  // bout(k..m).
  for (int k = 1; k <= std::min(m - 1, n); ++k) {
    const int len = m - k + 1;
    // z of reflection k sits down column k of the row-major a, from row k+1; for k = 1, i = 1 this
    // reads a[tda], that is A(2,1).
    for (int i = 1; i < len; ++i) z[i - 1] = a[static_cast<std::ptrdiff_t>(k - 1 + i) * tda + (k - 1)];
    householder_apply<ValueFlavour>(len, zeta[k - 1], z.get(), bout + (k - 1));
  }
  return WorkspaceOutcome::kDone;
}

void qel_householder_apply_qt_f(const int *m, const int *n, const double *a, const int *lda,
                                const double *zeta, const double *bin, double *bout) {
  if (bout != bin)
    for (int i = 0; i < *m; ++i) bout[i] = bin[i];
  // Column-major storage keeps z of step k contiguous from A(k+1,k), so no gather buffer is
  // needed.
  for (int k = 1; k <= std::min(*m - 1, *n); ++k)
    householder_apply<RefFlavour>(*m - k + 1, zeta[k - 1], a + k + static_cast<std::ptrdiff_t>(k - 1) * *lda,
                            bout + (k - 1));
}

void F01QAV(const int *copy, const int *m, const int *n, const double *a, const int *lda, double *c,
            const int *ldc, double *zeta, int *ifail) {
  int ierror = 0;
  // With copy equal to 1, c is factorised as it stands and lda is not checked. Every shape error
  // gives the same ierror 1.
  if ((*copy != 1 && *lda < *m) || *ldc < *m || *n < 1 || *m < *n) ierror = 1;
  if (ierror == 0) {
    if (*copy != 1)
      for (int j = 0; j < *n; ++j)
        for (int i = 0; i < *m; ++i)
          c[i + static_cast<std::ptrdiff_t>(j) * *ldc] = a[i + static_cast<std::ptrdiff_t>(j) * *lda];
    factorise_cm(*m, *n, c, *ldc, zeta);
  }
  *ifail = qel_silent_exit_f("F01QAV", ierror, *ifail);
}

namespace {

// Every entry has ierror 1; fail_message picks one by its message number.
constexpr WorkerFailure kF02wdfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .lt. 1: N =',I16,'.')"},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, M .lt. N:',/'    M =',I16,', N =',I16,'.')"},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, NRA .lt. M:',/'    NRA =',I16,', M =',I16,'.')"},
    {.ierror = 1,
     .message = 99996,
     .lines = "(' ** On entry, LWORK is too small. Minimum size required:',I16,'.')"},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, NRPT .lt. N:',/'    NRPT =',I16,', N =',I16,'.')"},
    {.ierror = 1, .message = 99994, .lines = "(' ** On entry, NRR .lt. N:',/'    NRR =',I16,', N =',I16,'.')"},
    // IFAIL is the index where the SVD iteration stopped (fail_numbered).
    {.ierror = 1, .message = 99993, .lines = "(' ** QR algorithm failed to converge in 50*N iterations.')"},
};

}  // namespace

void F02WDF(const int *ptina, const int *m, const int *n, double *a, const int *nra, const int *wantb,
            double *b, const double *tol, int *svd, int *irank, double *z, double *sv, const int *wantr,
            double *r, const int *nrr, const int *wantpt, double *pt, const int *nrpt, double *work,
            const int *lwork, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kF02wdfFailures> frame("F02WDF", errbuf, errbuf_len);
  const int nn = *n;
  // The else-if chain reports only the first failed check; for example n = 0 with m = -1 reports
  // only N.
  if (nn < 1)
    frame.fail_message<99999>(nn);
  else if (*m < nn)
    frame.fail_message<99998>(*m, nn);
  else if (*nra < *m)
    frame.fail_message<99997>(*nra, *m);
  else if (*lwork < 3 * static_cast<std::int64_t>(nn))
    frame.fail_message<99996>(3 * static_cast<std::int64_t>(nn));
  else if (*ptina != 1 && *nrpt < nn)
    frame.fail_message<99995>(*nrpt, nn);
  else if (*wantr != 0 && *nrr < nn)
    frame.fail_message<99994>(*nrr, nn);
  if (frame.failed()) {
    frame.finish(ifail);
    return;
  }
  const double eps = qel_machine_precision();
  // Same clamp as qel_rank_from_sv_f, which later receives the raw tol and clamps it the same way.
  const double t = *tol >= eps && *tol < 1.0 ? *tol : eps;

  const int one = 1;
  int inner = 1;
  // copy = 1 with c = a factorises a in place, with zeta going to z. The arguments have already
  // passed F01QAV's checks.
  F01QAV(&one, m, n, a, nra, a, nra, z, &inner);
  // bin and bout are both b, so b is overwritten by Q^T b.
  if (*wantb != 0) qel_householder_apply_qt_f(m, n, a, nra, z, b, b);

  if (*svd == 0) {
    // The condition estimate uses work as scratch.
    const double c = qel_tri_condition_f(n, a, nra, work);
    // Example: c = 1e10 with t = 1e-12 gives 1e-2, so full rank is returned with no SVD; with t =
    // 1e-8 the product is 100 and the SVD runs.
    if (c * t <= 1.0) {
      *irank = nn;
      work[0] = c;
      frame.finish(ifail);
      return;
    }
  }
  *svd = 1;
  // The bidiagonal reduction works in a with stride nra when ptina is 1, otherwise in pt with
  // stride nrpt.
  double *c = *ptina == 1 ? a : pt;
  const int *ldc = *ptina == 1 ? nra : nrpt;
  const int zero = 0;
  inner = 1;
  // work is used as three n-long pieces, at offsets 0, n and 2n.
  F01LZV(&one, n, c, ldc, c, ldc, wantb, b, wantr, &zero, nullptr, &one, &one, &zero, nullptr, n, n, sv, work,
         work + nn, work + 2 * static_cast<std::ptrdiff_t>(nn), &inner);
  // Q is formed into r before P^T is formed over c, because forming Q reads the reflections still
  // held in c.
  if (*wantr != 0) qel_bidiag_form_q_f(n, c, ldc, r, nrr, work + nn, work + 2 * static_cast<std::ptrdiff_t>(nn));
  if (*wantpt != 0) qel_bidiag_form_pt_f(n, c, ldc, c, ldc);
  inner = 1;
  F02SZY(&one, n, sv, work, sv, wantb, b, wantr, r, nrr, n, wantpt, c, ldc, n, work, work + nn,
         work + 2 * static_cast<std::ptrdiff_t>(nn), &inner);
  // A nonzero inner is the stop index from the SVD; irank is then left unset.
  if (inner != 0) {
    frame.fail_message_numbered<99993>(inner);
  } else {
    *irank = qel_rank_from_sv_f(n, sv, tol);
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

void f01qac(int m, int n, const double a[], int tda, double c[], int tdc, double zeta[], QelErrorRecord *fail) {
  static constexpr const char *kName = "f01qac";
  qel_clear_record(fail);
  // With n < 1 the arrays are not required to be present.
  const bool sized = n >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", sized}, {c, "c", sized}, {zeta, "zeta", sized}}) ||
      !lsq_shape_given(fail, kName, m, n, tda) || !qel_int_at_least_arg(fail, kName, "tdc", tdc, "n", n))
    return;
  Workspace<double> col1(lsq_block_count(m));
  Workspace<double> col2(lsq_block_count(m));
  if (!col1 || !col2) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  // c may alias a; then the copy is skipped.
  if (c != a)
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j)
        c[static_cast<std::ptrdiff_t>(i) * tdc + j] = a[static_cast<std::ptrdiff_t>(i) * tda + j];
  factorise_rm(m, n, c, tdc, zeta, col1.get(), col2.get());
}

void f02wdc(int m, int n, double a[], int tda, int wantb, double b[], double tol, int *svd, int *irank, double z[],
            double sv[], int wantr, double r[], int tdr, int wantpt, double pt[], int tdpt, double work[], int lwork,
            QelErrorRecord *fail) {
  static constexpr const char *kName = "f02wdc";
  qel_clear_record(fail);
  const bool sized = n >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", sized},
                         {b, "b", sized && wantb != 0},
                         {svd, "svd"},
                         {irank, "irank"},
                         {z, "z", sized},
                         {sv, "sv", sized},
                         {r, "r", sized && wantr != 0},
                         {pt, "pt", sized},
                         {work, "work", sized}}))
    return;
  if (!lsq_shape_given(fail, kName, m, n, tda) || !qel_int_at_least_arg(fail, kName, "tdpt", tdpt, "n", n) ||
      (wantr != 0 && !qel_int_at_least_arg(fail, kName, "tdr", tdr, "n", n)))
    return;
  // The work array must hold the super-diagonal and two rotation vectors.
  if (!qel_int_at_least(fail, kName, "lwork", lwork, 3 * static_cast<std::int64_t>(n), "3*n")) return;

  const double eps = x02ajc();
  if (!(tol >= eps && tol < 1.0)) tol = eps;

  {
    Workspace<double> col1(lsq_block_count(m));
    Workspace<double> col2(lsq_block_count(m));
    if (!col1 || !col2) return qel_report<QE_ALLOC_FAIL>(fail, kName);
    factorise_rm(m, n, a, tda, z, col1.get(), col2.get());
  }
  if (wantb != 0 && qel_householder_apply_qt(m, n, a, tda, z, b, b) == WorkspaceOutcome::kNoWorkspace)
    return qel_report<QE_ALLOC_FAIL>(fail, kName);

  if (*svd == 0) {
    int status = 0;
    // status separates a genuine condition number from one produced without workspace.
    const double c = qel_tri_condition(n, a, tda, work, &status);
    // A condition number of 0 from a norm without workspace is no
    // evidence of a well-conditioned R.
    if (status == kTriStatusNoWorkspace) return qel_report<QE_ALLOC_FAIL>(fail, kName);
    if (c * tol <= 1.0) {
      *irank = n;
      work[0] = c;
      return;
    }
  }
  *svd = 1;
  // p views pt with stride tdpt and 1-based indices.
  const bidiag::Mat p = bidiag::row_major(pt, tdpt);
  // The whole leading n by n block is copied, the reflection vectors below the diagonal included;
  // a is not read after this.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) p(i, j) = a[static_cast<std::ptrdiff_t>(i - 1) * tda + (j - 1)];
  bidiag::reduce(bidiag::by_value(), n, p, wantb != 0, b, wantr != 0, sv, work);
  if (wantr != 0 && qel_bidiag_form_q(n, pt, tdpt, r, tdr, work + n, work + 2 * static_cast<std::ptrdiff_t>(n)) ==
                        WorkspaceOutcome::kNoWorkspace)
    return qel_report<QE_ALLOC_FAIL>(fail, kName);
  if (wantpt != 0 && qel_bidiag_form_pt(n, pt, tdpt, pt, tdpt) == WorkspaceOutcome::kNoWorkspace)
    return qel_report<QE_ALLOC_FAIL>(fail, kName);
  // cw and sw are n-long rotation buffers for the SVD sweeps.
  Workspace<double> cw(lsq_block_count(n));
  Workspace<double> sw(lsq_block_count(n));
  if (!cw || !sw) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  std::int64_t sweeps = 0;
  const int failed = bidiag::svd(bidiag::by_value(), n, sv, work, wantb != 0, b, wantr != 0,
                                 bidiag::row_major(r, tdr), wantr != 0 ? n : 0, wantpt != 0, p,
                                 wantpt != 0 ? n : 0, cw.get(), sw.get(), &sweeps);
  if (failed != 0) {
    qel_report<QE_QR_FAIL_CONV>(fail, kName, bidiag_sweep_limit(n));
    // fail may be null; the index where the iteration stopped goes into errnum only when a record
    // exists.
    if (fail != nullptr) fail->errnum = failed;
    return;
  }
  *irank = qel_rank_from_sv(n, sv, tol);
  qel_report_success(kName, fail);
}

}  // extern "C"
