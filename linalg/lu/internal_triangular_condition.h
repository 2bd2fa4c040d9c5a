// Condition number kappa(R) = ||R||_F ||R^-1||_F of an n by n upper
// triangular matrix, computed without overflow, and the building blocks it is made
// from: scaled sums of squares, a guarded back substitution and its
// division guard.  Only the upper triangle with the diagonal is read.
//
// The by-value members take a row-major R (element (i, j) at
// (i-1)*tdr + (j-1)) and the constants sigma = x02akc() and BIG = 1/sigma;
// the members ending in _f a column-major R, every argument by pointer,
// and the by-reference constants sigma' = qel_safe_range(), BIG' = 1/sigma'.
//
// Status of the by-value members: the caller sets it to 0; it is written
// only on failure, with one of the values below.  A caller that passes it
// uncleared makes the inverse norm give up after its first solve.
//
// The condition number itself, qel_tri_condition and its twin
// qel_tri_condition_f, and the status kTriStatusNoWorkspace (73) are
// declared in linalg/services.h.
#pragma once

#include "linalg/services.h"

namespace qel {

// The status the by-value condition number and norms set when a solve
// fails (kTriStatusNoWorkspace, 73, when a workspace block cannot be had).
inline constexpr int kTriStatusRefused = 442;  // a division would overflow
inline constexpr int kTriStatusOrder = 11;     // n < 1
inline constexpr int kTriStatusStride = 17;    // tdr < n

// How a guarded back substitution ended.
enum class TriSolveOutcome {
  kSolved,
  kRefused,      // a division would overflow
  kOrder,        // n < 1
  kStride,       // tdr < n
  kNoWorkspace,  // its workspace block cannot be had
};

// ||R^-1||_F, or BIG when a solve fails (status then set).
double qel_tri_inv_frob_norm(int n, const double *r, int tdr, double *work, int *status);
double qel_tri_inv_frob_norm_f(const int *n, const double *r, const int *ldr, double *work);

// ||R||_F of the upper triangle, capped at BIG.
double qel_tri_frob_norm(int n, const double *r, int tdr, int *status);
double qel_tri_frob_norm_f(const int *n, const double *r, const int *ldr);

// x = R^-1 b (b and x may be the same array); every division is first
// checked by qel_div_guard and refused (kRefused) when it could exceed
// 1/sigma.  The by-reference twin works in place on x (and needs no
// workspace).
[[nodiscard]] TriSolveOutcome qel_tri_back_solve_guarded(int n, const double *r, int tdr, const double *b, double *x);
[[nodiscard]] TriSolveOutcome qel_tri_back_solve_guarded_f(const int *n, const double *r, const int *ldr, double *x);

// 1 when x/d must be refused (d = 0 or NaN, or |d| < 1 and |x| > |d|/sigma).
int qel_div_guard(double x, double d, double sfmin);
int qel_div_guard_f(const double *x, const double *d, const double *sfmin);

// x(i) := x(i) - a*y(i), i = 1..k; nothing when a is 0 or NaN.
void qel_axpy_guarded(int k, double *x, double a, const double *y);
void qel_axpy_guarded_f(const int *k, double *x, const double *a, const double *y);

// Adds x(1..k) to the scaled sum of squares (scale, ssq) (scale^2 * ssq),
// skipping zeros and NaNs.  A pair starts as (0, 1).
void qel_ssq_update(int k, const double *x, double *scale, double *ssq);
void qel_ssq_update_f(const int *k, const double *x, double *scale, double *ssq);

// scale * sqrt(ssq), or cap once scale * ssq reaches it.
double qel_ssq_norm_capped(double scale, double ssq, double cap);
double qel_ssq_norm_capped_f(const double *scale, const double *ssq, const double *cap);

}  // namespace qel
