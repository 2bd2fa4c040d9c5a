// Singular value decomposition of an upper triangular matrix in three
// stages: the reduction to upper bidiagonal form by plane rotations
// (f02swc), the forming of P^T from the rotations it leaves behind in the
// matrix (f02sxc), and the implicitly shifted QR iteration on the
// bidiagonal matrix (f02syc), driven by f02wuc.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "foundation/argument_checks.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/auxiliary/internal_plane_rotations.h"
#include "linalg/services.h"
#include "linalg/qel_f02.h"
#include "linalg/svd/internal.h"
#include "linalg/svd/svd_limits.h"

namespace {

// Row-major reference to element (i, j), 1-based.
inline double &at(double *a, int td, int i, int j) {
  return a[static_cast<std::ptrdiff_t>(i - 1) * td + (j - 1)];
}

// The first row and column of the trailing block i..n of a become those of
// the identity, making the block the direct sum of 1 and the block below.
void unit_border(double *a, int td, int n, int i) {
  at(a, td, i, i) = 1.0;
  for (int j = i + 1; j <= n; ++j) {
    at(a, td, i, j) = 0.0;
    at(a, td, j, i) = 0.0;
  }
}

// A count of columns and the row stride of their array, in this order:
// count >= 0, then (when `used`) stride >= length.
bool columns_given(QelErrorRecord *fail, const char *routine, const char *count_name, int count,
                   const char *stride_name, int stride, const char *length_name, int length, bool used) {
  return qel::qel_int_at_least(fail, routine, count_name, count, 0, "0") &&
         (!used || qel::qel_int_at_least_arg(fail, routine, stride_name, stride, length_name, length));
}

// The n by n triangle and the matrix of `ncol` columns that goes with it, in
// this order: n >= 0, tda >= n, ncol >= 0, its stride >= ncol.
bool triangle_and_rows_given(QelErrorRecord *fail, const char *routine, int n, int tda, int ncol, int td,
                             const char *ncol_name = "ncoly", const char *td_name = "tdy") {
  return qel::qel_int_at_least(fail, routine, "n", n, 0, "0") &&
         qel::qel_int_at_least_arg(fail, routine, "tda", tda, "n", n) &&
         columns_given(fail, routine, ncol_name, ncol, td_name, td, ncol_name, ncol, true);
}

// The stride of q, checked when q is wanted: tdq >= n (QE_TDQ_LT_N).
bool tdq_given(QelErrorRecord *fail, const char *routine, int tdq, int n) {
  return qel::qel_check<QE_TDQ_LT_N>(tdq >= n, fail, routine, "tdq", tdq, "n", n, "tdq", "n");
}

}  // namespace

namespace qel {

void qel_bidiag_split(double tol, int k, const double *d, const double *e, int *force,
                      int *split) {
  *force = 0;
  *split = 0;
  if (k < 1) return;
  const double eps = tol > 0.0 ? tol : x02ajc();
  const double sigma = x02akc() / eps;
  auto D = [&](int j) { return std::fabs(d[j - 1]); };
  auto E = [&](int j) { return std::fabs(e[j - 1]); };
  // d(k), against e(k-1).
  {
    const double big = std::max(D(k), k > 1 ? E(k - 1) : 0.0);
    if (D(k) <= eps * big || big < sigma) {
      *force = 1;
      *split = k;
      return;
    }
  }
  for (int j = k - 1; j >= 1; --j) {
    const double dd = std::max(D(j), D(j + 1));
    if (E(j) <= eps * dd || std::max(E(j), dd) < sigma) {
      *split = j;
      return;
    }
    const double ee = j >= 2 ? std::max(E(j - 1), E(j)) : E(1);
    if (D(j) <= eps * ee || std::max(ee, D(j)) < sigma) {
      *force = 1;
      *split = j;
      return;
    }
  }
}

void qel_bidiag_chase_row(int j, int k, double *d, double *e, bool want, double *c, double *s) {
  double x = e[j - 1];
  e[j - 1] = 0.0;
  for (int m = j + 1; m <= k; ++m) {
    double cm, sm;
    qel_rot_gen(&d[m - 1], &x, &cm, &sm);
    if (want) {
      // Applied to the pair (row j, row m).
      c[m - 2] = cm;
      s[m - 2] = -sm;
    }
    if (m < k) {
      x = -sm * e[m - 1];
      e[m - 1] = cm * e[m - 1];
    }
  }
}

void qel_bidiag_chase_column(int k, double *d, double *e, bool want, double *c, double *s) {
  double x = e[k - 2];
  e[k - 2] = 0.0;
  for (int m = k - 1; m >= 1; --m) {
    double cm, sm;
    qel_rot_gen(&d[m - 1], &x, &cm, &sm);
    if (want) {
      c[m - 1] = cm;
      s[m - 1] = sm;
    }
    if (m > 1) {
      x = -sm * e[m - 2];
      e[m - 2] = cm * e[m - 2];
    }
  }
}

void qel_bidiag_shift(int kind, double dl, double el, double dkm1, double dk, double ekm2,
                      double ekm1, double *c, double *s) {
  if (kind != -1) return;
  (void)ekm2;
  const double cc = (dk * ekm1) * (dk * ekm1);
  double shift = 0.0;
  if (cc != 0.0) {
    const double o = 0.5 * (dkm1 * dkm1 - dk * dk + ekm1 * ekm1);
    const double g = o > 0.0 ? 1.0 : -1.0;
    int overflow = 0;
    shift = qel_safe_div(cc, o + g * std::sqrt(o * o + cc), &overflow);
  }
  if (dl == 0.0) {
    *c = 1.0;
    *s = 0.0;
    return;
  }
  double x = (1.0 - dk / dl) * (dl + dk) + shift / dl;
  double y = el;
  qel_rot_gen(&x, &y, c, s);
}

void qel_bidiag_sweep(int kind, int l, int k, double *d, double *e, double c, double s, bool want,
                      double *cl, double *sl, bool wantr, double *cr, double *sr) {
  if (kind != Qel_Supplied) return;
  auto D = [&](int j) -> double & { return d[j - 1]; };
  auto E = [&](int j) -> double & { return e[j - 1]; };
  if (wantr) {
    cr[l - 1] = c;
    sr[l - 1] = s;
  }
  // Columns l and l+1; the bulge appears at (l+1, l).
  {
    const double dl = D(l), el = E(l);
    D(l) = c * dl + s * el;
    E(l) = c * el - s * dl;
  }
  double bulge = s * D(l + 1);
  D(l + 1) = c * D(l + 1);
  for (int j = l; j <= k - 2; ++j) {
    double cj, sj;
    // Rows j and j+1 take the bulge out of (j+1, j) and put one at (j, j+2).
    qel_rot_gen(&D(j), &bulge, &cj, &sj);
    if (want) {
      cl[j - 1] = cj;
      sl[j - 1] = sj;
    }
    {
      const double dj1 = D(j + 1), ej = E(j);
      D(j + 1) = cj * dj1 - sj * ej;
      E(j) = cj * ej + sj * dj1;
    }
    bulge = sj * E(j + 1);
    E(j + 1) = cj * E(j + 1);
    // Columns j+1 and j+2 move it on to (j+2, j+1).
    qel_rot_gen(&E(j), &bulge, &cj, &sj);
    if (wantr) {
      cr[j] = cj;
      sr[j] = sj;
    }
    {
      const double ej1 = E(j + 1), dj1 = D(j + 1);
      E(j + 1) = cj * ej1 - sj * dj1;
      D(j + 1) = sj * ej1 + cj * dj1;
    }
    bulge = sj * D(j + 2);
    D(j + 2) = cj * D(j + 2);
  }
  double ck, sk;
  qel_rot_gen(&D(k - 1), &bulge, &ck, &sk);
  if (want) {
    cl[k - 2] = ck;
    sl[k - 2] = sk;
  }
  const double dk = D(k), ekm1 = E(k - 1);
  D(k) = ck * dk - sk * ekm1;
  E(k - 1) = ck * ekm1 + sk * dk;
}

}  // namespace qel

using namespace qel;

extern "C" {

void f02swc(int n, double a[], int tda, double d[], double e[], int ncoly, double y[], int tdy, int wantq, double q[],
            int tdq, QelErrorRecord *fail) {
  static constexpr const char *kName = "f02swc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", n > 0},
                         {d, "d", n > 0},
                         {e, "e", n > 1},
                         {y, "y", n > 0 && ncoly > 0},
                         {q, "q", n > 0 && wantq}}) ||
      !triangle_and_rows_given(fail, kName, n, tda, ncoly, tdy) || (wantq && !tdq_given(fail, kName, tdq, n)))
    return;
  if (n == 0) return qel_report_success(kName, fail);

  // d and e are not filled before the end, so they hold the rotations of
  // one step meanwhile.
  double *c = d;
  double *s = e;
  for (int i = 1; i <= n - 2; ++i) {
    const int count = n - i - 1;
    // Right rotations in the planes (k, k+1), k = n-1 down to i+1, reduce
    // row i to a(i, i+1); the tangents stay in a(i, i+2..n).
    qel_rot_seq_gen(VariablePivot, BackwardSequence, count, &at(a, tda, i, i + 1),
                    &at(a, tda, i, i + 2), 1, c, s);
    // The trailing triangle takes them and is kept triangular by left
    // rotations, which replace them in c and s.
    qel_tri_rot_update(RightSide, n - i, 1, n - i, c, s, &at(a, tda, i + 1, i + 1), tda);
    if (ncoly > 0)
      qel_rot_seq_apply(LeftSide, VariablePivot, BackwardSequence, n - i, ncoly, 1, n - i, c, s,
                        &at(y, tdy, i + 1, 1), tdy);
    if (wantq) {
      // Kept in row i and column i of q, outside the block that the
      // forming of Q has built when it reaches this step.
      for (int t = 1; t <= count; ++t) {
        at(q, tdq, i, i + 1 + t) = c[t - 1];
        at(q, tdq, i + 1 + t, i) = s[t - 1];
      }
    }
  }
  if (wantq) {
    // Q = L_1^T L_2^T ... L_{n-2}^T, built from the bottom right corner:
    // the block i+1..n is (1 + block below) multiplied by L_i^T from the
    // left, whose rotations are the saved ones with their sines negated,
    // applied first to last.
    at(q, tdq, n, n) = 1.0;
    for (int i = n - 2; i >= 0; --i) {
      const int count = n - i - 1;
      if (i >= 1) {
        for (int t = 1; t <= count; ++t) {
          c[t - 1] = at(q, tdq, i, i + 1 + t);
          s[t - 1] = -at(q, tdq, i + 1 + t, i);
        }
      }
      unit_border(q, tdq, n, i + 1);
      if (i >= 1)
        qel_rot_seq_apply(LeftSide, VariablePivot, ForwardSequence, n - i, n - i, 1, n - i, c, s,
                          &at(q, tdq, i + 1, i + 1), tdq);
    }
  }
  for (int k = 1; k <= n; ++k) d[k - 1] = at(a, tda, k, k);
  for (int k = 1; k <= n - 1; ++k) e[k - 1] = at(a, tda, k, k + 1);
  qel_report_success(kName, fail);
}

void f02sxc(int n, double a[], int tda, int ncoly, double y[], int tdy, QelErrorRecord *fail) {
  static constexpr const char *kName = "f02sxc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{a, "a", n > 0}, {y, "y", n > 0 && ncoly > 0}}) ||
      !triangle_and_rows_given(fail, kName, n, tda, ncoly, tdy))
    return;
  if (n == 0) return qel_report_success(kName, fail);
  const Workspace<double> work(svd_workspace_request(2 * static_cast<std::int64_t>(n) - 2));
  if (!work) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  double *c = work.get();
  double *s = c + (n - 1);

  if (ncoly > 0) {
    // y := P^T y = P_{n-2}^T ... P_1^T y; P_i^T applies step i's rotations
    // to the rows, last generated first.
    for (int i = 1; i <= n - 2; ++i) {
      const int count = n - i - 1;
      for (int t = 1; t <= count; ++t) qel_rot_from_tangent(at(a, tda, i, i + 1 + t), &c[t - 1], &s[t - 1]);
      qel_rot_seq_apply(LeftSide, VariablePivot, BackwardSequence, n - i, ncoly, 1, n - i, c, s,
                        &at(y, tdy, i + 1, 1), tdy);
    }
    return qel_report_success(kName, fail);
  }

  // P^T = P_{n-2}^T ... P_1^T, built from the bottom right corner: the
  // block i+1..n is (1 + block below) times P_i^T, whose rotations (the
  // transposes of step i's) come from the negated tangents.
  at(a, tda, n, n) = 1.0;
  for (int i = n - 2; i >= 0; --i) {
    const int count = n - i - 1;
    if (i >= 1) {
      for (int t = 1; t <= count; ++t) {
        double &tangent = at(a, tda, i, i + 1 + t);
        qel_rot_from_tangent(-tangent, &c[t - 1], &s[t - 1]);
        tangent = 0.0;
      }
    }
    unit_border(a, tda, n, i + 1);
    if (i >= 1)
      qel_rot_seq_apply(RightSide, VariablePivot, ForwardSequence, n - i, n - i, 1, n - i, c, s,
                        &at(a, tda, i + 1, i + 1), tda);
  }
  qel_report_success(kName, fail);
}

void f02syc(int n, double d[], double e[], int ncolb, double b[], int tdb, int nrowy, double y[], int tdy, int ncolz,
            double z[], int tdz, int *iter, int *failinfo, QelErrorRecord *fail) {
  static constexpr const char *kName = "f02syc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{d, "d", n > 0},
                         {e, "e", n > 1},
                         {b, "b", n > 0 && ncolb > 0},
                         {y, "y", n > 0 && nrowy > 0},
                         {z, "z", n > 0 && ncolz > 0},
                         {iter, "iter", n > 0},
                         {failinfo, "failinfo", n > 0}}) ||
      !qel_int_at_least(fail, kName, "n", n, 0, "0") ||
      !columns_given(fail, kName, "ncolb", ncolb, "tdb", tdb, "ncolb", ncolb, ncolb > 0) ||
      !columns_given(fail, kName, "nrowy", nrowy, "tdy", tdy, "n", n, nrowy > 0) ||
      !columns_given(fail, kName, "ncolz", ncolz, "tdz", tdz, "ncolz", ncolz, ncolz > 0))
    return;
  if (n == 0) return qel_report_success(kName, fail);

  const bool wantb = ncolb > 0, wanty = nrowy > 0, wantz = ncolz > 0;
  const bool want_left = wantb || wanty;

  // A NaN keeps every element it reaches from ever counting as negligible,
  // so the iteration could only run to its limit: such data give NaN
  // singular values at once, and nothing else is changed.
  bool nan = false;
  for (int j = 0; j < n; ++j) nan = nan || std::isnan(d[j]);
  for (int j = 0; j < n - 1; ++j) nan = nan || std::isnan(e[j]);
  if (nan) {
    std::fill_n(d, n, std::numeric_limits<double>::quiet_NaN());
    *iter = 1;
    return qel_report_success(kName, fail);
  }

  // Scale so that the largest element is 1.  Where 1/alpha would overflow
  // (alpha subnormal) the elements are divided by alpha instead.
  double alpha = 0.0;
  for (int j = 0; j < n; ++j) alpha = std::max(alpha, std::fabs(d[j]));
  for (int j = 0; j < n - 1; ++j) alpha = std::max(alpha, std::fabs(e[j]));
  if (alpha > 0.0) {
    const double inverse = 1.0 / alpha;
    if (std::isfinite(inverse)) {
      qel_blas_dscal(n, inverse, d, 1);
      qel_blas_dscal(n - 1, inverse, e, 1);
    } else {
      for (int j = 0; j < n; ++j) d[j] /= alpha;
      for (int j = 0; j < n - 1; ++j) e[j] /= alpha;
    }
  }

  const std::int64_t slice = n - 1;
  const std::int64_t groups = (want_left ? 1 : 0) + (wantz ? 1 : 0);
  const Workspace<double> work(
      svd_workspace_request(std::max<std::int64_t>(2 * slice * groups, n)));
  if (!work) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  double *cl = work.get();
  double *sl = cl + slice;
  double *cr = want_left ? cl + 2 * slice : cl;
  double *sr = cr + slice;

  const std::int64_t limit = static_cast<std::int64_t>(svd_sweep_budget()) * n;
  std::int64_t sweeps = 1;
  int i = n;
  while (i >= 2 && sweeps <= limit) {
    int force, j;
    qel_bidiag_split(0.0, i, d, e, &force, &j);
    if (force && j == i) {
      qel_bidiag_chase_column(i, d, e, wantz, cr, sr);
      if (wantz)
        qel_rot_seq_apply(LeftSide, BottomPivot, BackwardSequence, n, ncolz, 1, i, cr, sr, z, tdz);
    } else if (force) {
      qel_bidiag_chase_row(j, i, d, e, want_left, cl, sl);
      if (wantb)
        qel_rot_seq_apply(LeftSide, TopPivot, ForwardSequence, n, ncolb, j, i, cl, sl, b, tdb);
      if (wanty)
        qel_rot_seq_apply(RightSide, TopPivot, ForwardSequence, nrowy, n, j, i, cl, sl, y, tdy);
    }
    if (j + 1 < i) {
      const int l = j + 1;
      double c, s;
      qel_bidiag_shift(-1, d[l - 1], e[l - 1], d[i - 2], d[i - 1], i >= 3 ? e[i - 3] : 0.0,
                       e[i - 2], &c, &s);
      qel_bidiag_sweep(Qel_Supplied, l, i, d, e, c, s, want_left, cl, sl, wantz, cr, sr);
      if (wantb)
        qel_rot_seq_apply(LeftSide, VariablePivot, ForwardSequence, n, ncolb, l, i, cl, sl, b, tdb);
      if (wanty)
        qel_rot_seq_apply(RightSide, VariablePivot, ForwardSequence, nrowy, n, l, i, cl, sl, y,
                          tdy);
      if (wantz)
        qel_rot_seq_apply(LeftSide, VariablePivot, ForwardSequence, n, ncolz, l, i, cr, sr, z, tdz);
      ++sweeps;
    } else {
      --i;
    }
  }

  if (alpha > 0.0) {
    qel_blas_dscal(n, alpha, d, 1);
    qel_blas_dscal(n - 1, alpha, e, 1);
  }

  // Converged values made non-negative, with their left vectors.
  for (int m = i; m <= n; ++m) {
    if (d[m - 1] < 0.0) {
      d[m - 1] = -d[m - 1];
      if (wantb) qel_vec_negate(ncolb, &at(b, tdb, m, 1), 1);
      if (wanty) qel_vec_negate(nrowy, &at(y, tdy, 1, m), tdy);
    }
  }
  // Descending order of positions i..n by selection, the first of equal
  // largest values winning; the interchanges are kept as 1-based positions
  // plus 0.25 (read back truncated), positions before i mapping to
  // themselves.
  double *perm = work.get();
  for (int m = 1; m < i; ++m) perm[m - 1] = m + 0.25;
  for (int m = i; m <= n; ++m) {
    int p = m;
    for (int r = m + 1; r <= n; ++r)
      if (d[r - 1] > d[p - 1]) p = r;
    std::swap(d[m - 1], d[p - 1]);
    perm[m - 1] = p + 0.25;
  }
  if (wantb) qel_interchange_apply(LeftSide, Transpose, n, perm, ncolb, b, tdb);
  if (wanty) qel_interchange_apply(RightSide, NoTranspose, n, perm, nrowy, y, tdy);
  if (wantz) qel_interchange_apply(LeftSide, Transpose, n, perm, ncolz, z, tdz);

  *iter = static_cast<int>(std::min<std::int64_t>(sweeps, INT32_MAX));
  if (i > 1) {
    *failinfo = i;
    return qel_report<QE_QR_NOT_CONV>(fail, kName, sweeps);
  }
  qel_report_success(kName, fail);
}

void f02wuc(int n, double a[], int tda, int ncolb, double b[], int tdb, int wantq, double q[], int tdq, double sv[],
            int wantp, int *iter, double e[], int *failinfo, QelErrorRecord *fail) {
  static constexpr const char *kName = "f02wuc";
  qel_clear_record(fail);
  if (n == 0) {
    qel_report_success(kName, fail);
    return;
  }
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", n > 0},
                         {b, "b", n > 0 && ncolb > 0},
                         {q, "q", n > 0 && wantq},
                         {sv, "sv", n > 0},
                         {iter, "iter", n > 0},
                         {e, "e", n > 1},
                         {failinfo, "failinfo", n > 0}}) ||
      !triangle_and_rows_given(fail, kName, n, tda, ncolb, tdb, "ncolb", "tdb") ||
      (wantq && !tdq_given(fail, kName, tdq, n)))
    return;

  // Each stage reports into the local record, which is read after every
  // stage: the first failure ends the call.  Non-convergence passes on the
  // stage's own text; any other failure (in practice a workspace that
  // could not be had) is an allocation failure of this routine.
  QelErrorRecord local{};
  auto failed = [&]() {
    if (local.code == 0) return false;
    if (local.code == QE_QR_NOT_CONV) {
      qel_error_report(local.message, QE_QR_NOT_CONV, kName, fail);
    } else {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
    }
    return true;
  };
  f02swc(n, a, tda, sv, e, ncolb, b, tdb, wantq, q, tdq, &local);
  if (failed()) return;
  if (wantp) {
    double dummy[1] = {0.0};
    f02sxc(n, a, tda, 0, dummy, 1, &local);
    if (failed()) return;
  }
  f02syc(n, sv, e, ncolb, b, tdb, wantq ? n : 0, q, tdq, wantp ? n : 0, a, tda, iter, failinfo,
         &local);
  if (failed()) return;
  qel_report_success(kName, fail);
}

}  // extern "C"
