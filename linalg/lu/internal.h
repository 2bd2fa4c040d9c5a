// Helpers shared by the LU and Cholesky routines.
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "foundation/qel_foundation.h"
#include "foundation/report.h"
#include "foundation/argument_checks.h"
#include "linalg/lu/qel_lu.h"
#include "linalg/services.h"

namespace qel::lu {

// Element (i, j), 0-based, of a row-major array with row stride td, the
// offset formed in 64 bits.
inline std::ptrdiff_t at(std::ptrdiff_t i, std::ptrdiff_t j, int td) { return i * td + j; }

// Keeps det1 in 1/16 <= |det1| < 1 by powers of 16, moved into dete.  A
// zero or non-finite det1 is left as it is (no power of 16 can bring it
// into range).
inline void normalise_determinant(double &det1, int &dete) {
  while (std::fabs(det1) >= 1.0 && std::isfinite(det1)) {
    det1 /= 16.0;
    dete += 4;
  }
  while (std::fabs(det1) < 0.0625 && det1 != 0.0) {
    det1 *= 16.0;
    dete -= 4;
  }
}

// A record for a routine called from another: code 0, nothing printed, no
// handler.
inline QelErrorRecord local_record() { return QelErrorRecord{}; }

// Reports the failure held in `inner` (a local record of a called routine)
// under `routine`, with the same code and text.
inline void pass_on(const QelErrorRecord &inner, const char *routine, QelErrorRecord *fail) {
  qel_error_report(inner.message, inner.code, routine, fail);
}

// The solves from a Cholesky factor hold L's diagonal in A's diagonal
// place and A's diagonal in p, which between solves holds the reciprocals
// of L's diagonal.  The diagonal element i (0-based) stands at i*td + i
// in row-major and column-major storage alike.
inline void diagonal_for_solve(int n, double *a, int td, double *p) {
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const double t = p[i];
    p[i] = a[i * td + i];
    a[i * td + i] = 1.0 / t;
  }
}
// The way back: A's diagonal from p, p the reciprocals of L's diagonal.
inline void restore_diagonal(int n, double *a, int td, double *p) {
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const double l = a[i * td + i];
    a[i * td + i] = p[i];
    p[i] = 1.0 / l;
  }
}

// A row stride and its name.
struct Stride {
  const char *name;
  int value;
};

// The sizes of arrays with `count` rows or columns: count >= 1
// (QE_INT_ARG_LT), then each stride >= count (QE_2_INT_ARG_LT), in the
// order given; true when all pass.
inline bool sizes_given(QelErrorRecord *fail, const char *routine, const char *count_name, int count,
                        std::initializer_list<Stride> strides) {
  if (!qel_int_at_least(fail, routine, count_name, count, 1, "1")) return false;
  for (const Stride &s : strides)
    if (!qel_int_at_least_arg(fail, routine, s.name, s.value, count_name, count)) return false;
  return true;
}

// The sizes of a system with nrhs right-hand sides: n and the strides of
// the n by n arrays, then nrhs and the strides of the n by nrhs arrays.
inline bool system_sizes_given(QelErrorRecord *fail, const char *routine, int n,
                               std::initializer_list<Stride> matrix_strides, int nrhs,
                               std::initializer_list<Stride> rhs_strides) {
  return sizes_given(fail, routine, "n", n, matrix_strides) && sizes_given(fail, routine, "nrhs", nrhs, rhs_strides);
}

// max(m, v) where a NaN, once met, stays: a NaN solution must not look
// converged.
inline double sticky_max(double m, double v) {
  if (std::isnan(m)) return m;
  return std::isnan(v) || v > m ? v : m;
}

// The iterative refinement of the general and the symmetric solvers.
// x := 0, bb := b, then per iteration: `solve(inner)` turns the residuals
// in bb into the correction d (reporting a refusal into `inner`), x := x +
// d, and for each right-hand side j, going down the rows, the largest |x|
// and |d| are taken before `residual(i, j)` (the high part of -(b - A x)
// in doubled precision) overwrites d(i, j) with the residual.  eta is the
// largest ratio dmax/xmax; the iteration is accepted when it is the first
// or eta has at least halved, and ends when every column's correction is
// within 2 eps of its solution.  A NaN ratio stays (sticky_max, and eta
// is not replaced once NaN), so that it fails the halving test instead of
// iterating for ever.
enum class RefineOutcome { kConverged, kNotConverging, kRefused };

// Element (i, j), 0-based, of an array in either storage order: row-major
// with row stride td, or column-major with leading dimension td.
enum class Storage { kRowMajor, kColumnMajor };
inline std::ptrdiff_t elem(Storage s, std::ptrdiff_t i, std::ptrdiff_t j, int td) {
  return s == Storage::kRowMajor ? i * td + j : i + j * static_cast<std::ptrdiff_t>(td);
}

// The refinement with the convergence tolerance eps and the arrays in
// `storage` order.
template <class Solve, class Residual>
RefineOutcome refine_in(Storage storage, double eps, int n, int nrhs, const double *b, int tdb, double *x,
                        int tdx, double *bb, int tdbb, int *iter, QelErrorRecord &inner, Solve solve,
                        Residual residual) {
  const auto e = [storage](int i, int j, int td) { return elem(storage, i, j, td); };
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < nrhs; ++j) {
      x[e(i, j, tdx)] = 0.0;
      bb[e(i, j, tdbb)] = b[e(i, j, tdb)];
    }
  }
  *iter = 0;
  double eta0 = 0.0;
  for (;;) {
    inner = local_record();
    solve(inner);
    if (inner.code != 0) return RefineOutcome::kRefused;
    ++*iter;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < nrhs; ++j) x[e(i, j, tdx)] += bb[e(i, j, tdbb)];
    double eta = 0.0;
    bool converged = true;
    for (int j = 0; j < nrhs; ++j) {
      double xmax = 0.0;
      double dmax = 0.0;
      for (int i = 0; i < n; ++i) {
        xmax = sticky_max(xmax, std::fabs(x[e(i, j, tdx)]));
        dmax = sticky_max(dmax, std::fabs(bb[e(i, j, tdbb)]));
        bb[e(i, j, tdbb)] = -residual(i, j);
      }
      if (!std::isnan(eta) && !(xmax * eta >= dmax)) eta = dmax / xmax;
      if (!(xmax * eps * 2.0 >= dmax)) converged = false;
    }
    if (!(*iter == 1 || eta0 * 0.5 >= eta)) return RefineOutcome::kNotConverging;
    eta0 = eta;
    if (converged) return RefineOutcome::kConverged;
  }
}

// Reports how a refinement ended under the routine's name: an inner
// refusal passed on, QE_ITER_FAIL_CONV, or success.
inline void report_refinement(RefineOutcome outcome, const QelErrorRecord &inner, const char *routine,
                              QelErrorRecord *fail) {
  if (outcome == RefineOutcome::kRefused) {
    pass_on(inner, routine, fail);
  } else if (outcome == RefineOutcome::kNotConverging) {
    qel_report<QE_ITER_FAIL_CONV>(fail, routine);
  } else {
    qel_report_success(routine, fail);
  }
}

// The row-major refinement of the library's own solvers (eps = x02ajc()).
template <class Solve, class Residual>
RefineOutcome refine(int n, int nrhs, const double *b, int tdb, double *x, int tdx, double *bb, int tdbb,
                     int *iter, QelErrorRecord &inner, Solve solve, Residual residual) {
  return refine_in(Storage::kRowMajor, x02ajc(), n, nrhs, b, tdb, x, tdx, bb, tdbb, iter, inner, solve,
                   residual);
}

// ---- Row scales of the LU factorisations.

// The reciprocal of the Euclidean length of a row of n elements
// row[j * inc], in `scale`; false for a row whose sum of squares is not
// greater than 0 (a zero row, or a NaN in it).  The plain sum of squares is
// used where it neither overflows nor underflows; otherwise (elements
// beyond about 1e154, or a non-zero row whose squares underflow) the length
// comes from the scaled sum of squares, so that a well-scaled but large or
// small row keeps a usable scale.  An infinite element gives the scale 0
// either way.
bool row_scale(const double *row, int n, std::ptrdiff_t inc, double &scale);

}  // namespace qel::lu

// ---- Column-major workers: LU with implicit row scaling and pivots held as
// reals, Cholesky-based workers with coded records, modified LDL^T.
//
// Every argument by pointer; a character argument is followed by its
// length; errbuf is the 200-character coded record (QelCodedError) with its
// length.  Arrays are column-major with leading dimension LDA (or IA, IB,
// ...), rows and columns numbered from 1 in the comments.  F04ARF, F01ACZ,
// F01ABF, F03ABF, F04ABF and the by-value F01ADF and F01BQZ are declared in
// linalg/services.h.
namespace qel {

// P A = L U of the M by N matrix A by Crout's method with partial pivoting
// on row-scaled magnitudes: L on and below the diagonal, U (unit diagonal
// not stored) above it.  PIV (M doubles) receives the 1-based row
// exchanged with row i as an integral value; elements beyond min(M, N)
// keep the row scale factors.  INFO: -k for an illegal k-th argument
// (reported silently to the LAPACK parameter-error handler), i > 0 for a
// zero row i or a scaled pivot below 8 eps at step i, 0 on success.  The
// block size is the tuning value 1 of "F07ADG" (by-reference table).
void F07ADG(const int *m, const int *n, double *a, const int *lda, double *piv, int *info);
// The unblocked kernel; PIV holds the row scale factors on entry.
void F07ADH(const int *m, const int *n, double *a, const int *lda, double *piv, int *info);
// Exchanges, in the N columns of A, row i with row PIV(i) (the nearest
// integer) for i = K1..K2, in reverse order when INCX < 0; nothing for
// INCX = 0.
void qel_row_interchange(const int *n, double *a, const int *lda, const int *k1, const int *k2,
                         const double *piv, const int *incx);
// B (N by NRHS) := A^-1 B (TRANS 'N') or A^-T B ('T', 'C') from the
// factors of F07ADG.  INFO -k for an illegal k-th argument, else 0.
void F07AEG(const char *trans, int trans_len, const int *n, const int *nrhs, const double *a, const int *lda,
            const double *piv, double *b, const int *ldb, int *info);
// F07ADG on the N by N matrix A and det(A) = D1 * 2^ID (1/16 <= |D1| < 1).
// EPS is not used.  Failures: 1 approximately singular, 2 N or IA.
void F03AFF(const int *n, const double *eps, double *a, const int *ia, double *d1, int *id, double *p,
            char *errbuf, int errbuf_len, int *ifail);
// X (N by N, leading dimension IX) := A^-1; A receives the factors, P the
// pivots.  Failures (no message records): 1 approximately singular, 2 N or
// IA, 3 IX < max(1, N).
void F01AAZ(double *a, const int *ia, const int *n, double *x, const int *ix, double *p, int *ifail);

// Inverse of the symmetric positive-definite A in an array of N+1 rows (IA
// >= N+1): rows 1..N hold A's upper triangle, which stays; the lower
// triangle of A^-1 ends at A(i+1, j), i >= j.  Failures: 1 not
// positive-definite, 2 N < 0 or IA < N+1.
void F01ADF(const int *n, double *a, const int *ia, char *errbuf, int errbuf_len, int *ifail);
// The refinement of F04ABF from the factor form (A, P): X the solution, BB
// the residuals, K the iterations.  Failures: 1 a correction that does not
// halve, 2 N < 1, M < 1, or a leading dimension below N.
void F04AFF(const int *n, const int *m, double *a, const int *ia, double *p, const double *b, const int *ib,
            const double *eps, double *x, const int *ix, double *bb, const int *ibb, int *k, char *errbuf,
            int errbuf_len, int *ifail);
// X (N by IR) := A^-1 B from the factor form; MODE 1: the right-hand sides
// are already in X (B and IB not used).  Failure 1: N, IR or a leading
// dimension.
void F04AGF(const int *mode, const int *n, const int *ir, double *a, const int *ia, double *p, const double *b,
            const int *ib, double *x, const int *ix, char *errbuf, int errbuf_len, int *ifail);

}  // namespace qel
