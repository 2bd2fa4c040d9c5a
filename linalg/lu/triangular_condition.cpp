// Condition number of a triangular factor with every norm accumulated as a
// scaled sum of squares and every division of R^-1's back substitution
// guarded, so that nothing overflows: a factor too close to singular gives
// the cap BIG, which callers take as rank deficiency.
#include "linalg/lu/internal_triangular_condition.h"

#include <cmath>
#include <cstddef>

#include "foundation/flavour.h"
#include "foundation/qel_foundation.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/svd/lsq_limits.h"

namespace qel {

namespace {

// Row-major element (i, j), 1-based.
double rm(const double *r, int tdr, int i, int j) {
  return r[static_cast<std::ptrdiff_t>(i - 1) * tdr + (j - 1)];
}
// Column-major element (i, j), 1-based.
const double *cm(const double *r, int ldr, int i, int j) {
  return r + (i - 1) + static_cast<std::ptrdiff_t>(j - 1) * ldr;
}

// kappa from the two norms: the inverse's norm first, which decides the
// cap without ||R|| being needed.
template <class InverseNorm, class Norm>
double condition_from(double big, InverseNorm inverse_norm, Norm norm) {
  const double a = inverse_norm();
  if (a == big || std::isnan(a)) return big;
  const double c = norm();
  if (a >= 1.0 && c >= big / a) return big;
  return c * a;
}

// The status the condition number reports for a solve that did not end
// in a solution (see linalg/services.h).
int status_of(TriSolveOutcome outcome) {
  switch (outcome) {
    case TriSolveOutcome::kSolved:
      return 0;
    case TriSolveOutcome::kRefused:
      return kTriStatusRefused;
    case TriSolveOutcome::kOrder:
      return kTriStatusOrder;
    case TriSolveOutcome::kStride:
      return kTriStatusStride;
    case TriSolveOutcome::kNoWorkspace:
      return kTriStatusNoWorkspace;
  }
  return kTriStatusRefused;
}

}  // namespace

void qel_ssq_update(int k, const double *x, double *scale, double *ssq) {
  // The classic update of the norms, one element at a time so that NaNs
  // can be passed over.
  for (int i = 0; i < k; ++i) {
    if (std::isnan(x[i])) continue;
    qel_sum_squares_update(1, x + i, 1, *scale, *ssq);
  }
}

void qel_ssq_update_f(const int *k, const double *x, double *scale, double *ssq) {
  // The underflow guard of the by-reference steps is always off: the plain
  // update.
  static_cast<void>(qel_underflow_guard(scale));
  qel_ssq_update(*k, x, scale, ssq);
}

double qel_ssq_norm_capped(double scale, double ssq, double cap) {
  // Divided by ssq, not its root: the cap is returned as soon as scale*ssq
  // reaches it.
  if (cap / ssq > scale) return scale * std::sqrt(ssq);
  return cap;
}

double qel_ssq_norm_capped_f(const double *scale, const double *ssq, const double *cap) {
  return qel_ssq_norm_capped(*scale, *ssq, *cap);
}

int qel_div_guard(double x, double d, double sfmin) {
  if (d == 0.0 || std::isnan(d)) return 1;
  const double ad = std::fabs(d);
  if (ad >= 1.0 || std::fabs(x) <= ad / sfmin) return 0;
  return 1;
}

int qel_div_guard_f(const double *x, const double *d, const double *sfmin) {
  return qel_div_guard(*x, *d, *sfmin);
}

void qel_axpy_guarded(int k, double *x, double a, const double *y) {
  if (a == 0.0 || std::isnan(a)) return;
  for (int i = 0; i < k; ++i) x[i] -= a * y[i];
}

void qel_axpy_guarded_f(const int *k, double *x, const double *a, const double *y) {
  qel_axpy_guarded(*k, x, *a, y);
}

TriSolveOutcome qel_tri_back_solve_guarded(int n, const double *r, int tdr, const double *b, double *x) {
  if (tdr < n) return TriSolveOutcome::kStride;
  if (n < 1) return TriSolveOutcome::kOrder;
  Workspace<double> column(lsq_block_count(n));
  if (!column) return TriSolveOutcome::kNoWorkspace;
  if (x != b)
    for (int i = 0; i < n; ++i) x[i] = b[i];
  const double sfmin = ValueFlavour::safe();
  for (int k = n; k >= 1; --k) {
    const double rkk = rm(r, tdr, k, k);
    if (qel_div_guard(x[k - 1], rkk, sfmin) != 0) return TriSolveOutcome::kRefused;
    x[k - 1] /= rkk;
    if (k > 1) {
      for (int i = 1; i <= n; ++i) column[i - 1] = rm(r, tdr, i, k);
      qel_axpy_guarded(k - 1, x, x[k - 1], column.get());
    }
  }
  return TriSolveOutcome::kSolved;
}

TriSolveOutcome qel_tri_back_solve_guarded_f(const int *n, const double *r, const int *ldr, double *x) {
  if (*ldr < *n) return TriSolveOutcome::kStride;
  if (*n < 1) return TriSolveOutcome::kOrder;
  const double sfmin = RefFlavour::safe();
  for (int k = *n; k >= 1; --k) {
    const double *rkk = cm(r, *ldr, k, k);
    if (qel_div_guard_f(&x[k - 1], rkk, &sfmin) != 0) return TriSolveOutcome::kRefused;
    x[k - 1] /= *rkk;
    const int km1 = k - 1;
    qel_axpy_guarded_f(&km1, x, &x[k - 1], cm(r, *ldr, 1, k));
  }
  return TriSolveOutcome::kSolved;
}

double qel_tri_frob_norm(int n, const double *r, int tdr, int *status) {
  const double big = 1.0 / ValueFlavour::safe();
  Workspace<double> column(lsq_block_count(n));
  if (!column) {
    *status = kTriStatusNoWorkspace;
    return 0.0;
  }
  double scale = 0.0, ssq = 1.0;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) column[i - 1] = rm(r, tdr, i, j);
    qel_ssq_update(j, column.get(), &scale, &ssq);
  }
  return qel_ssq_norm_capped(scale, ssq, big);
}

double qel_tri_frob_norm_f(const int *n, const double *r, const int *ldr) {
  const double big = 1.0 / RefFlavour::safe();
  double scale = 0.0, ssq = 1.0;
  for (int j = 1; j <= *n; ++j) qel_ssq_update_f(&j, cm(r, *ldr, 1, j), &scale, &ssq);
  return qel_ssq_norm_capped_f(&scale, &ssq, &big);
}

double qel_tri_inv_frob_norm(int n, const double *r, int tdr, double *work, int *status) {
  const double big = 1.0 / ValueFlavour::safe();
  double scale = 0.0, ssq = 1.0;
  // Column k of R^-1 down to its diagonal solves the leading k by k
  // triangle for the k-th unit vector.
  for (int k = n; k >= 1; --k) {
    for (int i = 0; i < k - 1; ++i) work[i] = 0.0;
    work[k - 1] = 1.0;
    const TriSolveOutcome solved = qel_tri_back_solve_guarded(k, r, tdr, work, work);
    if (solved != TriSolveOutcome::kSolved) *status = status_of(solved);
    if (*status != 0) return big;
    qel_ssq_update(k, work, &scale, &ssq);
  }
  return qel_ssq_norm_capped(scale, ssq, big);
}

double qel_tri_inv_frob_norm_f(const int *n, const double *r, const int *ldr, double *work) {
  const double big = 1.0 / RefFlavour::safe();
  double scale = 0.0, ssq = 1.0;
  for (int k = *n; k >= 1; --k) {
    for (int i = 0; i < k - 1; ++i) work[i] = 0.0;
    work[k - 1] = 1.0;
    if (qel_tri_back_solve_guarded_f(&k, r, ldr, work) != TriSolveOutcome::kSolved) return big;
    qel_ssq_update_f(&k, work, &scale, &ssq);
  }
  return qel_ssq_norm_capped_f(&scale, &ssq, &big);
}

double qel_tri_condition(int n, const double *r, int tdr, double *work, int *status) {
  return condition_from(
      1.0 / ValueFlavour::safe(), [&] { return qel_tri_inv_frob_norm(n, r, tdr, work, status); },
      [&] { return qel_tri_frob_norm(n, r, tdr, status); });
}

double qel_tri_condition_f(const int *n, const double *r, const int *ldr, double *work) {
  return condition_from(
      1.0 / RefFlavour::safe(), [&] { return qel_tri_inv_frob_norm_f(n, r, ldr, work); },
      [&] { return qel_tri_frob_norm_f(n, r, ldr); });
}

}  // namespace qel
