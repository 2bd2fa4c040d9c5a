// Classical metric scaling (principal coordinates): the matrix of
// -d^2/2 is doubly centred, its leading eigenvectors are found by the
// tridiagonal reduction, bisection or root-free QR, and inverse iteration,
// and each is scaled by the square root of its eigenvalue.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "multivar/g03/internal_scaling.h"
#include "random/qel_random.h"

namespace qel {

namespace {

constexpr const char *kName = "g03fac";

// Position of (i, j), 0-based with i <= j, in the upper triangle packed by
// columns.
std::int64_t packed_index(std::int64_t i, std::int64_t j) { return i + j * (j + 1) / 2; }

}  // namespace

// Each block of the split matrix is handled in turn, and each eigenvalue in it as follows: a
// random start vector, one factorisation of the shifted block, up to kMaxIts solves with
// reorthogonalisation inside its cluster, then scaling to unit length.
void F08JKF(int n, const double *dg, const double *off, int m, const double *w, const int *iblock,
            const int *isplit, double *z, int ldz, double *work, int *iwork, int *ifail, int *info) {
  *info = 0;
  // ifail is cleared before the argument checks, so it reads all zeros even when an argument is
  // rejected.
  for (int j = 0; j < std::max(m, 0); ++j) ifail[j] = 0;
  if (n < 0) {
    *info = -1;
  } else if (m < 0 || m > n) {
    *info = -4;
  } else if (ldz < std::max(1, m)) {
    *info = -9;
  } else {
    // iblock must not decrease and w must not decrease within a block; the block loop and the
    // cluster test below rely on both.
    for (int j = 1; j < m; ++j) {
      if (iblock[j] < iblock[j - 1]) {
        *info = -6;
        break;
      }
      if (iblock[j] == iblock[j - 1] && w[j] < w[j - 1]) {
        *info = -5;
        break;
      }
    }
  }
  if (*info != 0) {
    qel_lapack_param_error("F08JKF/DSTEIN", -*info);
    return;
  }
  if (n == 0 || m == 0) return;
  auto zat = [z, ldz](int i, int j) -> double & { return z[static_cast<std::ptrdiff_t>(i) * ldz + j]; };
  if (n == 1) {
    zat(0, 0) = 1.0;
    return;
  }
  const double eps = 2.0 * x02ajc();
  constexpr int kMaxIts = 5, kExtra = 2;
  // The 5n doubles of work form five slices of n: the iterate, the sub- and super-diagonals, the
  // diagonal, and the extra fill-in dlagtf produces.
  double *v = work, *sub = work + n, *sup = work + 2 * static_cast<std::ptrdiff_t>(n);
  double *diag = work + 3 * static_cast<std::ptrdiff_t>(n), *fill = work + 4 * static_cast<std::ptrdiff_t>(n);

  int j1 = 0;
  for (int nblk = 1; nblk <= iblock[m - 1]; ++nblk) {
    // isplit holds the 1-based last row of each block; with isplit = {3, 7}, block 2 covers
    // 0-based rows 3 to 6, so s = 4.
    const int b1 = nblk == 1 ? 0 : isplit[nblk - 2];  // 0-based first row
    const int bn = isplit[nblk - 1] - 1;               // 0-based last row
    const int s = bn - b1 + 1;
    double onenrm = 0.0, ortol = 0.0, stpcrt = 0.0;
    int gpind = j1;
    if (s > 1) {
      // onenrm is the largest absolute row sum of the block. ortol decides when eigenvalues share
      // a cluster, and stpcrt is the size the largest component of a solve must reach; s = 10
      // gives stpcrt = 0.1.
      onenrm = std::max(std::fabs(dg[b1]) + std::fabs(off[b1]), std::fabs(dg[bn]) + std::fabs(off[bn - 1]));
      for (int i = b1 + 1; i < bn; ++i)
        onenrm = std::max(onenrm, std::fabs(dg[i]) + std::fabs(off[i - 1]) + std::fabs(off[i]));
      ortol = 1.0e-3 * onenrm;
      stpcrt = std::sqrt(0.1 / s);
    }
    int jblk = 0;
    double xjm = 0.0;
    int j = j1;
    for (; j < m && iblock[j] == nblk; ++j) {
      ++jblk;
      double xj = w[j];
      if (s == 1) {
        v[0] = 1.0;
      } else {
        // An eigenvalue that does not exceed the previous one by pertol is moved up to that
        // distance, so its shift differs from the last one.
        if (jblk > 1) {
          const double pertol = 10.0 * std::fabs(eps * xj);
          if (xj - xjm < pertol) xj = xjm + pertol;
        }
        g05fac(-1.0, 1.0, s, v);
        // dlagtf overwrites the diagonal and off-diagonals it is given, so each eigenvalue gets
        // fresh copies of the block.
        std::copy(dg + b1, dg + bn + 1, diag);
        std::copy(off + b1, off + bn, sub + 1);
        std::copy(off + b1, off + bn, sup);
        double tol = 0.0;
        int iinfo = 0;
        dlagtf_(&s, diag, &xj, sub + 1, sup, &tol, fill, iwork, &iinfo);
        int nrmchk = 0;
        bool converged = false;
        for (int its = 1; its <= kMaxIts; ++its) {
          double sum = 0.0;
          for (int i = 0; i < s; ++i) sum += std::fabs(v[i]);
          // Before each solve the iterate is rescaled by its 1-norm, which keeps the solution from
          // overflowing.
          const double scl = s * onenrm * std::max(eps, std::fabs(diag[s - 1])) / sum;
          for (int i = 0; i < s; ++i) v[i] *= scl;
          const int job = -1;
          dlagts_(&job, &s, diag, sub + 1, sup, fill, iwork, v, &tol, &iinfo);
          // A gap to the previous eigenvalue above ortol starts a new cluster at j. Otherwise the
          // iterate is orthogonalised against every earlier vector of the cluster, from gpind to j
          // - 1.
          if (jblk > 1) {
            if (std::fabs(xj - xjm) > ortol) gpind = j;
            for (int i = gpind; i < j; ++i) {
              double dot = 0.0;
              for (int r = 0; r < s; ++r) dot += v[r] * zat(b1 + r, i);
              for (int r = 0; r < s; ++r) v[r] -= dot * zat(b1 + r, i);
            }
          }
          int jmax = 0;
          for (int i = 1; i < s; ++i)
            if (std::fabs(v[i]) > std::fabs(v[jmax])) jmax = i;
          if (std::fabs(v[jmax]) < stpcrt) continue;
          // After the largest component first reaches stpcrt, two more passes that also reach it
          // are needed, kExtra + 1 in all, before the vector counts as converged.
          if (++nrmchk < kExtra + 1) continue;
          converged = true;
          break;
        }
        // The 1-based index of a vector that did not converge is listed. The vector is still
        // normalised and stored.
        if (!converged) ifail[(*info)++] = j + 1;
        double norm = 0.0;
        int jmax = 0;
        for (int i = 0; i < s; ++i) {
          norm = math::hypot(norm, v[i]);
          if (std::fabs(v[i]) > std::fabs(v[jmax])) jmax = i;
        }
        // The norm is built with hypot to avoid overflow, and the sign is chosen so the largest
        // component is positive.
        double scl = 1.0 / norm;
        if (v[jmax] < 0.0) scl = -scl;
        for (int i = 0; i < s; ++i) v[i] *= scl;
      }
      // Rows outside the block are zeroed, so each column of z is a full-length eigenvector of the
      // whole matrix.
      for (int i = 0; i < n; ++i) zat(i, j) = 0.0;
      for (int i = 0; i < s; ++i) zat(b1 + i, j) = v[i];
      xjm = xj;
    }
    j1 = j;
  }
}

// Each off-diagonal element is added to both its row and its column. For n = 2 with a01 = -2, the
// row means are -1, g = -1, a00 becomes 1 and a01 becomes -1.
void qel_double_centre_packed(int n, double *a, double *rowmean, double *g) {
  std::fill(rowmean, rowmean + n, 0.0);
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i <= j; ++i) {
      const double v = a[packed_index(i, j)];
      rowmean[i] += v;
      if (i != j) rowmean[j] += v;
    }
  double total = 0.0;
  for (int i = 0; i < n; ++i) total += rowmean[i];
  for (int i = 0; i < n; ++i) rowmean[i] /= n;
  *g = total / (static_cast<double>(n) * n);
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i <= j; ++i) a[packed_index(i, j)] += *g - rowmean[i] - rowmean[j];
}

MetricEigen qel_metric_scaling_eigen(const char *roots, double *a, int n, int ndim, double *eval, int *m, double *dg,
                                     double *off, double *tau, int *iblock, int *isplit, double *x, int tdx,
                                     double *work, int *iwork) {
  int info = 0;
  // a = Q T Q^T: dg and off receive T, and the reflectors of Q stay in a and tau for dopmtr.
  dsptrd_("U", &n, a, dg, off, tau, &info, 1);
  if (info > 0) return MetricEigen::kFailed;
  if (qel_upper_letter(roots) == 'A') {
    std::copy(dg, dg + n, eval);
    // dsterf destroys the off-diagonal it is given, so it works on a copy; eval receives all n
    // eigenvalues in ascending order.
    std::copy(off, off + n - 1, work);
    dsterf_(&n, eval, work, &info);
    if (info > 0) return MetricEigen::kFailed;
    // For 'A' the whole matrix is one block, which is what F08JKF expects of iblock and isplit.
    std::fill(iblock, iblock + n, 1);
    isplit[0] = n;
    *m = n;
  } else {
    const double vl = 0.0, vu = 0.0, abstol = 0.0;
    // Indices n - ndim + 1 to n select the ndim largest eigenvalues, so vl and vu are not used.
    const int il = n - ndim + 1, iu = n;
    int nsplit = 0;
    dstebz_("I", "B", &n, &vl, &vu, &il, &iu, &abstol, dg, off, m, &nsplit, eval, iblock, isplit, work, iwork,
            &info, 1, 1);
    if (info > 0) return MetricEigen::kFailed;
  }
  // Inverse iteration runs on the last ndim eigenvalues found: the largest ones for 'A'.
  const int first = *m - ndim;
  // F08JKF uses the first n ints of iwork for the pivots, so its failure list starts after them.
  int *failed = iwork + n;
  F08JKF(n, dg, off, ndim, eval + first, iblock + first, isplit, x, tdx, work, iwork, failed, &info);
  if (info > 0) return MetricEigen::kFailed;
  // x := Q x on the row-major n x ndim x, which is the column-major
  // ndim x n matrix x^T: x^T := x^T Q^T.
  dopmtr_("R", "U", "T", &ndim, &n, a, tau, x, &tdx, work, &info, 1, 1, 1);
  if (info > 0) return MetricEigen::kFailed;
  // Columns and eigenvalues are reversed together, putting the largest first.
  for (int k = 0; k < ndim / 2; ++k)
    for (int i = 0; i < n; ++i)
      std::swap(x[static_cast<std::ptrdiff_t>(i) * tdx + k], x[static_cast<std::ptrdiff_t>(i) * tdx + ndim - 1 - k]);
  std::reverse(eval, eval + *m);
  return MetricEigen::kFormed;
}

void qel_metric_scaling_worker(const char *roots, int n, const double *d, int ndim, double *x, int tdx, double *eval,
                               double *wk, int *iwk, PlainOutcome<kMetricScalingFailures> &out) {
  const char r = qel_upper_letter(roots);
  if (ndim < 1 || ndim >= n || tdx < ndim || (r != 'A' && r != 'L')) return out.fail_number<1>();
  // After a, dg, off and tau, the n(n+17)/2 - 1 doubles leave 5n + 1 for work, enough for the five
  // slices of F08JKF.
  double *a = wk;
  const std::int64_t np = static_cast<std::int64_t>(n) * (n + 1) / 2;
  double *dg = wk + np, *off = dg + n, *tau = off + (n - 1), *work = tau + (n - 1);
  int *iblock = iwk, *isplit = iwk + n, *iwork = iwk + 2 * static_cast<std::ptrdiff_t>(n);
  std::int64_t next = 0;
  // d is read in pair order (0,1), (0,2), (1,2), (0,3), ..., matching the packed upper triangle
  // without its diagonal.
  for (std::int64_t j = 0; j < n; ++j) {
    for (std::int64_t i = 0; i < j; ++i) {
      const double v = d[next];
      if (!(v >= 0.0)) return out.fail_number<2>(next, v);
      ++next;
      a[packed_index(i, j)] = -0.5 * v * v;
    }
    a[packed_index(j, j)] = 0.0;
  }
  double g = 0.0;
  // dg is scratch for the row means until dsptrd overwrites it.
  qel_double_centre_packed(n, a, dg, &g);
  // Every entry is at most zero, so the grand mean is zero only when every -d^2/2 is zero.
  if (g == 0.0) return out.fail_number<3>();
  int m = 0;
  if (qel_metric_scaling_eigen(roots, a, n, ndim, eval, &m, dg, off, tau, iblock, isplit, x, tdx, work, iwork) !=
      MetricEigen::kFormed)
    return out.fail_number<4>();
  // Each coordinate column is scaled by the square root of its eigenvalue. At the first eigenvalue
  // that is not positive this stops, leaving later columns unscaled, and failure 5 is raised.
  for (int k = 0; k < ndim; ++k) {
    const double lambda = eval[k];
    if (!(lambda > 0.0)) {
      out.fail_number<5>();
      break;
    }
    const double f = std::sqrt(lambda);
    for (int i = 0; i < n; ++i) x[static_cast<std::ptrdiff_t>(i) * tdx + k] *= f;
  }
  // The trace of the centred matrix is -n g, so with 'A' the scaled eigenvalues sum to 1. For n =
  // 2 and d = 2, eigenvalues 2 and 0 become 1 and 0.
  const double scale = -1.0 / (static_cast<double>(n) * g);
  for (int k = 0; k < m; ++k) eval[k] *= scale;
}

}  // namespace qel

using namespace qel;

extern "C" void g03fac(Qel_EigValKind roots, int n, const double d[], int ndim, double x[], int tdx, double eval[],
                       QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "ndim", ndim, 1, "1")) return;
  if (!qel_int_above_arg(fail, kName, "n", n, "ndim", ndim)) return;
  if (!qel_int_at_least_arg(fail, kName, "tdx", tdx, "ndim", ndim)) return;
  if (!qel_enum_in(fail, kName, "roots", roots, {Qel_AllEigVals, Qel_LargeEigVals})) return;
  if (!qel_arrays_given(fail, kName, {{d, "d"}, {x, "x"}, {eval, "eval"}})) return;
  // n(n+17)/2 - 1 doubles and 5n ints, sized in 64 bits: a size the
  // allocator cannot take is an allocation failure, not a wrapped count.
  const std::int64_t n64 = n;
  Workspace<double> wk(n64 * (n64 + 17) / 2 - 1);
  Workspace<int> iwk(5 * n64);
  if (!wk || !iwk) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // The worker takes its choice as a letter, 'A' or 'L', as its header describes.
  const char letter = roots == Qel_AllEigVals ? 'A' : 'L';
  PlainOutcome<kMetricScalingFailures> out;
  qel_metric_scaling_worker(&letter, n, d, ndim, x, tdx, eval, wk.get(), iwk.get(), out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
