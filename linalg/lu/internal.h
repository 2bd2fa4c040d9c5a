// Helpers shared by the LU and Cholesky routines.
#ifndef QEL_LINALG_LU_INTERNAL_H
#define QEL_LINALG_LU_INTERNAL_H

#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "foundation/qel_foundation.h"
#include "foundation/report.h"
#include "linalg/lu/qel_lu.h"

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

// An array or output argument and its name; `needed` is false when the
// call's sizes do not need it (a zero-size argument may be null).
struct Argument {
  const void *pointer;
  const char *name;
  bool needed = true;
};

// Reports QE_BAD_PARAM for the first needed argument that is null.
inline bool null_argument(QelErrorRecord *fail, const char *routine, std::initializer_list<Argument> args) {
  for (const Argument &a : args) {
    if (a.needed && a.pointer == nullptr) {
      qel_report<QE_BAD_PARAM>(fail, routine, a.name);
      return true;
    }
  }
  return false;
}

// The standard size checks: n < bound (QE_INT_ARG_LT) and a stride below
// the row length it must hold (QE_2_INT_ARG_LT).
inline bool below(QelErrorRecord *fail, const char *routine, const char *name, int value, const char *bound_text,
                  int bound) {
  if (value >= bound) return false;
  qel_report<QE_INT_ARG_LT>(fail, routine, name, bound_text, name, static_cast<long>(value));
  return true;
}
inline bool stride_below(QelErrorRecord *fail, const char *routine, const char *stride_name, int stride,
                         const char *length_name, int length) {
  if (stride >= length) return false;
  qel_report<QE_2_INT_ARG_LT>(fail, routine, stride_name, static_cast<long>(stride), length_name,
                              static_cast<long>(length), stride_name, length_name);
  return true;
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

template <class Solve, class Residual>
RefineOutcome refine(int n, int nrhs, const double *b, int tdb, double *x, int tdx, double *bb, int tdbb,
                     int *iter, QelErrorRecord &inner, Solve solve, Residual residual) {
  const double eps = x02ajc();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < nrhs; ++j) {
      x[at(i, j, tdx)] = 0.0;
      bb[at(i, j, tdbb)] = b[at(i, j, tdb)];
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
      for (int j = 0; j < nrhs; ++j) x[at(i, j, tdx)] += bb[at(i, j, tdbb)];
    double eta = 0.0;
    bool converged = true;
    for (int j = 0; j < nrhs; ++j) {
      double xmax = 0.0;
      double dmax = 0.0;
      for (int i = 0; i < n; ++i) {
        xmax = sticky_max(xmax, std::fabs(x[at(i, j, tdx)]));
        dmax = sticky_max(dmax, std::fabs(bb[at(i, j, tdbb)]));
        bb[at(i, j, tdbb)] = -residual(i, j);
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

}  // namespace qel::lu

#endif
