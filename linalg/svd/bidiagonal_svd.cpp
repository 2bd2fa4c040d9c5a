// SVD of an upper bidiagonal matrix by the Golub-Reinsch QR iteration:
// an absolute negligibility threshold eps*max(|d|, |e|), the shift from
// the trailing 2 by 2 block, and a cancellation step when a diagonal
// element is negligible.  Also the rotation routines that this family
// shares with the bidiagonal reduction.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "foundation/flavour.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/qel_lsq.h"
#include "linalg/svd/internal.h"
#include "linalg/svd/lsq_limits.h"

namespace qel {

// ---- Rotations.

double qel_safe_tangent(double a, double x, double sfmin, double rsfmin) {
  // Returns x/a with guards: a zero x gives a zero tangent, a quotient below sfmin in size is
  // flushed to zero, and a quotient too large to form is replaced by rsfmin carrying the sign of
  // x.
  if (x == 0.0) return 0.0;
  const double aa = std::fabs(a);
  const double ax = std::fabs(x);
  if (aa >= 1.0 && ax < aa * sfmin) return 0.0;
  // For |x| >= 1, |a| <= sfmin·|x| means |x/a| >= 1/sfmin = rsfmin, so the signed cap is returned
  // instead of dividing; for |x| < 1 only a zero a reaches the cap. E.g. a = 0, x = -3 gives bound
  // = 3·sfmin and the result -rsfmin.
  const double bound = ax < 1.0 ? 0.0 : sfmin * ax;
  if (aa > bound) return x / a;
  return std::copysign(rsfmin, x);
}

double qel_safe_tangent_f(const double *a, const double *x, const double *sfmin, const double *rsfmin) {
  return qel_safe_tangent(*a, *x, *sfmin, *rsfmin);
}

// Gives c = 1/sqrt(1+t²) and s = t·c, the rotation whose tangent is t; c is never negative and s
// has the sign of t.
void qel_tangent_rotation(double t, double *c, double *s, double rteps, double rrteps, double rsfmin) {
  const double at = std::fabs(t);
  // Below rteps = sqrt(eps), t² is under eps, so c rounds to 1 and s to t; above rrteps =
  // 1/sqrt(eps), 1/t² is negligible, so s is ±1 and c is 1/|t|, flushed to zero once |t| reaches
  // rsfmin.
  if (t == 0.0) {
    *c = 1.0;
    *s = 0.0;
  } else if (at < rteps) {
    *c = 1.0;
    *s = t;
  } else if (at > rrteps) {
    *s = std::copysign(1.0, t);
    *c = at >= rsfmin ? 0.0 : 1.0 / at;
  } else if (at > 1.0) {
    // 0.5/sqrt(0.25·(1/t²+1)) equals |t|/sqrt(1+t²), which is |s|, and c is |s|/|t|. E.g. t = 2
    // gives w ≈ 0.894 and c ≈ 0.447.
    const double w = 0.5 / std::sqrt(0.25 / (t * t) + 0.25);
    *s = std::copysign(w, t);
    *c = w / at;
  } else {
    *c = 0.5 / std::sqrt(0.25 * t * t + 0.25);
    *s = t * *c;
  }
}

void qel_tangent_rotation_f(const double *t, double *c, double *s, const double *rteps, const double *rrteps,
                            const double *rsfmin) {
  qel_tangent_rotation(*t, c, s, *rteps, *rrteps, *rsfmin);
}

// Unit-stride forms of the strided rotation routines; the _f variants take every argument by
// pointer.
void qel_rot_apply_pair(int n, double c, double s, double *x, double *w) {
  qel_rot_apply_pair_strided(n, c, s, x, 1, w, 1);
}
void qel_rot_apply_pair_f(const int *n, const double *c, const double *s, double *x, double *w) {
  qel_rot_apply_pair_strided(*n, *c, *s, x, 1, w, 1);
}
void qel_rot_seq_vec_fwd(int n, const double *c, const double *s, double *x) {
  qel_rot_seq_fwd_strided(n, c, s, x, 1);
}
void qel_rot_seq_vec_fwd_f(const int *n, const double *c, const double *s, double *x) {
  qel_rot_seq_fwd_strided(*n, c, s, x, 1);
}
void qel_rot_seq_vec_bwd(int n, const double *c, const double *s, double *x) {
  qel_rot_seq_bwd_strided(n, c, s, x, 1);
}
void qel_rot_seq_vec_bwd_f(const int *n, const double *c, const double *s, double *x) {
  qel_rot_seq_bwd_strided(*n, c, s, x, 1);
}

namespace bidiag {

namespace {
// The constants of a flavour (foundation/flavour.h).
template <class Flavour>
Constants make() {
  Constants k{};
  k.eps = Flavour::precision();
  k.sfmin = Flavour::safe();
  k.rsfmin = 1.0 / k.sfmin;
  // rteps and rrteps are the tangent-size thresholds of qel_tangent_rotation; rsfmin is the
  // tangent cap of qel_safe_tangent.
  k.rteps = std::sqrt(k.eps);
  k.rrteps = 1.0 / k.rteps;
  return k;
}
}  // namespace

Constants by_value() { return make<ValueFlavour>(); }
Constants by_reference() { return make<RefFlavour>(); }

// The rotation with tangent q/p, so that c·p + s·q combines the pair and -s·p + c·q vanishes;
// callers keep only the combined value.
void rotation_from(const Constants &k, double p, double q, double *c, double *s) {
  const double t = qel_safe_tangent(p, q, k.sfmin, k.rsfmin);
  qel_tangent_rotation(t, c, s, k.rteps, k.rrteps, k.rsfmin);
}

// Diagonalizes (d, f) in place, f(i) at f[i-1] for i = 2..n coupling rows i-1 and i; left
// rotations go to the columns of y and to b, right rotations to the rows of z. Returns 0, or the
// bottom index k of the part still unconverged.
int svd(const Constants &K, int n, double *d, double *f, bool wantb, double *b, bool wanty, Mat y, int ly,
        bool wantz, Mat z, int ncz, double *cw, double *sw, std::int64_t *sweeps) {
  auto D = [d](int i) -> double & { return d[i - 1]; };
  auto F = [f](int i) -> double & { return f[i - 1]; };
  auto B = [b](int i) -> double & { return b[i - 1]; };
  // Columns i and j of y: (col i, col j) := (c col i + s col j, c col j - s col i).
  auto rotate_y = [&](int i, int j, double c, double s) {
    qel_rot_apply_pair_strided(ly, c, s, y.at(1, i), y.rs, y.at(1, j), y.rs);
  };

  // std::max(anorm, NaN) returns anorm, so a NaN would slip past the maximum and is flagged
  // separately.
  double anorm = 0.0;
  bool has_nan = false;
  for (int i = 1; i <= n; ++i) {
    const double v = std::fabs(D(i));
    has_nan = has_nan || std::isnan(v);
    anorm = std::max(anorm, v);
    if (i >= 2) {
      const double w = std::fabs(F(i));
      has_nan = has_nan || std::isnan(w);
      anorm = std::max(anorm, w);
    }
  }
  const double tau = K.eps * anorm;
  const std::int64_t limit = bidiag_sweep_limit(n);
  std::int64_t count = 0;

  // A NaN can never be found negligible: the iteration is not started and
  // the whole matrix counts as not converged.
  int k = n;
  while (k >= 2 && !has_nan) {
    int l = 1;
    // The first negligible f(ll) found upward from k tops the active block l..k; a negligible
    // d(ll-1) met first is handled by cancellation; with neither, l stays 1.
    for (int ll = k; ll >= 2; --ll) {
      if (std::fabs(F(ll)) <= tau) {
        l = ll;
        break;
      }
      if (std::fabs(D(ll - 1)) < tau) {
        // d(l-1) negligible: f(l) is chased down the rows l..k by left
        // rotations against row l-1, which split the matrix at l.
        l = ll;
        double g = F(l);
        F(l) = 0.0;
        // Row l-1 holds g at column i; rotating it against row i clears it and leaves -s·f(i+1) at
        // column i+1 as the next g. E.g. d(i) = 3, g = 4 gives c = 0.6, s = 0.8 and d(i) = 5.
        for (int i = l; i <= k; ++i) {
          double c, s;
          rotation_from(K, D(i), g, &c, &s);
          if (wanty) rotate_y(i, l - 1, c, s);
          if (wantb) qel_rot_apply_pair_strided(1, c, s, &B(i), 1, &B(l - 1), 1);
          D(i) = c * D(i) + s * g;
          if (i < k) {
            g = -s * F(i + 1);
            F(i + 1) = c * F(i + 1);
          }
        }
        break;
      }
    }
    // A one-row block means d(k) is settled; the bottom moves up without a sweep, so only real
    // sweeps count toward the limit.
    if (l == k) {
      --k;
      continue;
    }
    if (count >= limit) break;
    ++count;

    // One implicit-shift sweep over the block l..k.
    const double x = D(l);
    const double u = D(k - 1);
    const double w = D(k);
    double h = F(k);
    // u, w, h and g span the trailing 2 by 2 block of B^T B; at k = 2 there is no f(1), so g is 0.
    const double g = k == 2 ? 0.0 : F(k - 1);
    const double q = ((u - w) * (u + w) + (g - h) * (g + h)) / (2.0 * h * u);
    // Beyond rrteps the 1 in q²+1 is lost and q² could overflow, so |q| is used directly.
    const double r = std::fabs(q) > K.rrteps ? std::fabs(q) : std::sqrt(q * q + 1.0);
    // With h = d(l)·f(l+1) below, (p, h) is the first column of B^T B - σI over the block, σ = w²
    // + h(h - u/(q ± r)). Matching r's sign to q keeps |q ± r| at least 1, so the denominator does
    // not cancel.
    double p = (x - w) * (x + w) - h * (h - u / (q + (q >= 0.0 ? r : -r)));
    h = x * F(l + 1);
    // Each step rotates columns i-1 and i, leaving a bulge h at (i, i-1), then rotates rows i-1
    // and i to clear it, leaving the next bulge at (i-1, i+1); p carries the element paired with
    // the bulge.
    for (int i = l + 1; i <= k; ++i) {
      double c, s;
      rotation_from(K, p, h, &c, &s);
      // From the second step on, the right rotation also clears the bulge at (i-2, i), and the
      // combined value becomes f(i-1).
      if (i > l + 1) F(i - 1) = c * p + s * h;
      p = c * D(i - 1) + s * F(i);
      F(i) = c * F(i) - s * D(i - 1);
      h = s * D(i);
      const double v = c * D(i);
      // Only the right rotations are kept, at index i-1, so that z receives them together after
      // the sweep.
      if (wantz) {
        cw[i - 1] = c;
        sw[i - 1] = s;
      }
      rotation_from(K, p, h, &c, &s);
      if (wanty) rotate_y(i - 1, i, c, s);
      if (wantb) qel_rot_apply_pair_strided(1, c, s, &B(i - 1), 1, &B(i), 1);
      D(i - 1) = c * p + s * h;
      p = c * F(i) + s * v;
      D(i) = c * v - s * F(i);
      if (i < k) {
        h = s * F(i + 1);
        F(i + 1) = c * F(i + 1);
      }
    }
    // The last step's p is the new f(k), as there is no f(k+1) to chase into.
    F(k) = p;
    // Rows l..k of each column of z receive the sweep's right rotations, held at cw[l..k-1] and
    // sw[l..k-1].
    if (wantz)
      for (int j = 1; j <= ncz; ++j) qel_rot_seq_fwd_strided(k - l + 1, cw + (l - 1), sw + (l - 1), z.at(l, j), z.rs);
  }
  // k below 2 means every row was split off; otherwise k is returned, n in the NaN case.
  const int failed = k >= 2 ? k : 0;
  *sweeps = count;

  // Signs and order are fixed only where the values have converged.
  const int first = failed != 0 ? failed : 1;
  // A sign flip of d(i) is matched in b(i) and column i of y, so the factorization still holds.
  for (int i = first; i <= n; ++i) {
    if (D(i) < 0.0) {
      D(i) = -D(i);
      if (wantb) B(i) = -B(i);
      if (wanty)
        for (int row = 1; row <= ly; ++row) y(row, i) = -y(row, i);
    }
  }
  int last = 0;
  // Selection sort into decreasing order; the values from first on are now nonnegative, so a zero
  // maximum means the rest are zero and the sort stops.
  for (int i = first; i <= n; ++i) {
    int at = i;
    for (int j = i + 1; j <= n; ++j)
      if (D(j) > D(at)) at = j;
    if (D(at) == 0.0) break;
    // Each interchange target is stored as a double in sw, which the sweeps no longer need.
    if (wantz) sw[i - 1] = at;
    if (at != i) {
      std::swap(D(i), D(at));
      if (wanty)
        for (int row = 1; row <= ly; ++row) std::swap(y(row, i), y(row, at));
      if (wantb) std::swap(B(i), B(at));
      last = i;
    }
  }
  // Replaying the interchanges on the rows of z, in the order made, permutes z as d was. E.g. d =
  // (1, 3, 2) swaps 1 with 2, then 2 with 3, recording sw = (2, 3) and last = 2; every entry up to
  // last was written before any stop.
  if (wantz && last > 0) {
    for (int i = first; i <= last; ++i) {
      const int from = static_cast<int>(sw[i - 1]);
      if (from != i)
        for (int j = 1; j <= ncz; ++j) std::swap(z(i, j), z(from, j));
    }
  }
  return failed;
}

}  // namespace bidiag

void F02SZY(const int *copyd, const int *n, const double *din, const double *e, double *d, const int *wantb,
            double *b, const int *wanty, double *y, const int *ldy, const int *nry, const int *wantz, double *z,
            const int *ldz, const int *ncz, double *work, double *cw, double *sw, int *ifail) {
  // ierror stays 1 when an argument is rejected; otherwise it becomes svd's result, 0 or the
  // unconverged index.
  int ierror = 1;
  const bool y_ok = *wanty == 0 || (*ldy >= *nry && *nry > 0);
  const bool z_ok = *wantz == 0 || (*ldz >= *n && *ncz > 0);
  if (*n >= 1 && y_ok && z_ok) {
    if (*copyd != 1)
      for (int i = 0; i < *n; ++i) d[i] = din[i];
    // The superdiagonal is read from e[1..n-1], which leaves work[0] free for the sweep count
    // returned below as a double.
    if (work != e)
      for (int i = 1; i < *n; ++i) work[i] = e[i];
    std::int64_t sweeps = 0;
    ierror = bidiag::svd(bidiag::by_reference(), *n, d, work, *wantb != 0, b, *wanty != 0,
                         bidiag::col_major(y, *ldy), *wanty != 0 ? *nry : 0, *wantz != 0,
                         bidiag::col_major(z, *ldz), *wantz != 0 ? *ncz : 0, cw, sw, &sweeps);
    work[0] = static_cast<double>(sweeps);
  }
  *ifail = qel_silent_exit_f("F02SZY", ierror, *ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void f02szc(int n, const double d[], const double e[], double sv[], int wantb, double b[], int wanty,
                       double y[], int tdy, int ly, int wantz, double z[], int tdz, int ncz, double work[],
                       QelErrorRecord *fail) {
  static constexpr const char *kName = "f02szc";
  qel_clear_record(fail);
  const bool sized = n >= 1;
  // e is required only when n > 1, since order 1 has no superdiagonal; y and z only when they have
  // rows or columns to rotate.
  if (!qel_arrays_given(fail, kName,
                        {{d, "d", sized},
                         {e, "e", n > 1},
                         {sv, "sv", sized},
                         {work, "work", sized},
                         {b, "b", sized && wantb != 0},
                         {y, "y", sized && wanty != 0 && ly > 0},
                         {z, "z", sized && wantz != 0 && ncz > 0}}) ||
      !qel_int_at_least(fail, kName, "n", n, 1, "1") ||
      !bidiag::rotated_matrices_given(fail, kName, n, wanty, ly, tdy, wantz, ncz, tdz))
    return;
  // The right rotations of a sweep and, after the sort, the interchanges.
  Workspace<double> cw(lsq_block_count(n));
  Workspace<double> sw(lsq_block_count(n));
  if (!cw || !sw) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  if (sv != d)
    for (int i = 0; i < n; ++i) sv[i] = d[i];
  // As in F02SZY, work[1..n-1] takes e[1..n-1] and work[0] is not read.
  if (work != e)
    for (int i = 1; i < n; ++i) work[i] = e[i];
  std::int64_t sweeps = 0;
  const int failed = bidiag::svd(bidiag::by_value(), n, sv, work, wantb != 0, b, wanty != 0,
                                 bidiag::row_major(y, tdy), wanty != 0 ? ly : 0, wantz != 0,
                                 bidiag::row_major(z, tdz), wantz != 0 ? ncz : 0, cw.get(), sw.get(), &sweeps);
  // The report receives the sweep limit, after which errnum is set to the index of the unconverged
  // block.
  if (failed != 0) {
    qel_report<QE_QR_FAIL_CONV>(fail, kName, bidiag_sweep_limit(n));
    if (fail != nullptr) fail->errnum = failed;
  }
}
