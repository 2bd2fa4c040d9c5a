// Real symmetric positive-definite systems for the workers, column-major:
// the inverse in an array of N+1 rows by LAPACK's Cholesky routines (by
// reference and by value), its iterative refinement, the determinant as a
// double, and the refined solution of A X = B with its refinement loop and
// the solve from the factor.  Residuals are formed in doubled precision.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/lu/internal.h"
#include "support/services.h"

namespace qel {

namespace {

// Element (i, j), 1-based, of a column-major array with leading dimension ld.
inline std::ptrdiff_t cm(std::ptrdiff_t i, std::ptrdiff_t j, int ld) { return (i - 1) + (j - 1) * ld; }

// (h, low) := (h, low) + sum_k a[k*stepa] b[k*stepb], k < len, in doubled
// precision: the extended-precision kernel of X03AAF, whose argument checks
// (positive steps, arrays long enough) every call here passes; calling the
// kernel keeps the array spans out of 32-bit size arguments.
void dot_extended(const double *a, int stepa, const double *b, int stepb, int len, double &h, double &low) {
  const double c1 = h;
  const double c2 = low;
  qel_dot_extended_f(a, b, &len, &stepa, &stepb, &c1, &c2, &h, &low);
}

// A's upper triangle one row down: A(i+1, k) = A(k, i), 1 <= k <= i <= n.
void transpose_down(int n, double *a, int ia) {
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= i; ++k) a[cm(i + 1, k, ia)] = a[cm(k, i, ia)];
}

// DPOTRF('L') on the lower triangle of a; false when the matrix is not
// positive-definite.  A NaN or infinite element is refused here, before
// LAPACK sees it: implementations differ in whether they refuse the NaN
// pivot it leads to, and none of the callers can succeed on it.
bool cholesky_lower(int n, double *a, int lda) {
  if (!qel_triangle_finite('L', n, a, lda)) return false;
  int info = 0;
  dpotrf_("L", &n, a, &lda, &info, 1);
  return info == 0;
}

// The (n+1)-row inverse by DPOTRF and DPOTRI on A(2, 1); false when the
// factorisation refuses the matrix.
bool lapack_inverse(int n, double *a, int ia) {
  transpose_down(n, a, ia);
  if (!cholesky_lower(n, a + 1, ia)) return false;
  int info = 0;
  dpotri_("L", &n, a + 1, &ia, &info, 1);
  return true;
}

constexpr WorkerFailure kF01adfFailures[] = {
    {.ierror = 2, .message = 99999, .lines = "(' ** On entry, N .lt. 0: N = ',I16,'.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, IA .lt. N + 1: IA, N = ',I16,', ',I16,'.')"},
    {.ierror = 1, .message = 99997, .lines = "(' ** Matrix A is not positive-definite.')"},
};

constexpr ValueWorkerFailure kF01adfValueFailures[] = {
    {2, " ** On entry, N.lt.0: N = %16ld"},
    {2, " ** On entry, IA.lt.N + 1: IA, N = %16ld,%16ld"},
    {1, " ** Matrix A is not positive-definite."},
};

using F01adfFrames = TwinFrames<kF01adfFailures, kF01adfValueFailures>;

// The checks and the inverse, the same in both flavours.
template <class Frame>
void f01adf_body(Frame &frame, int n, double *a, int ia) {
  if (n < 0) fail_row<0>(frame, n);
  else if (ia < n + 1) fail_row<1>(frame, ia, n);
  else if (!lapack_inverse(n, a, ia)) fail_row<2>(frame);
}

}  // namespace

void F01ADF(const int *n, double *a, const int *ia, char *errbuf, int errbuf_len, int *ifail) {
  F01adfFrames::Ref frame("F01ADF", errbuf, errbuf_len);
  f01adf_body(frame, *n, a, *ia);
  frame.finish(ifail);
}

namespace byval {

void F01ADF(int n, double *a, int ia, int *ifail) {
  F01adfFrames::Value frame("F01ADF");
  f01adf_body(frame, n, a, ia);
  *ifail = frame.finish(*ifail);
}

}  // namespace byval

namespace {

// The refinement of the (n+1)-row inverse; false when a correction does
// not halve (a NaN ratio included).  L counts the corrections, the failing
// one included.
bool refine_inverse(int n, double eps, double *a, int ia, double *b, int ib, double *z, int *l) {
  double e = 1.0;
  // A(i, k) from the upper triangle, X(i, k) from the lower triangle of
  // the inverse one row down.  Pointers to the first element of a piece
  // and its step: down a column of the array, step 1; along a row, step ia.
  const auto acol = [&](int k, int i) { return a + cm(k, i, ia); };      // A(k.., i), down column i
  const auto arow = [&](int i, int k) { return a + cm(i, k, ia); };      // A(i, k..), along row i
  const auto xrow = [&](int j, int k) { return a + cm(j + 1, k, ia); };  // X(j, k..), along row j
  const auto xcol = [&](int k, int j) { return a + cm(k + 1, j, ia); };  // X(k.., j), down column j
  for (;;) {
    // b = I - A X in doubled precision, in the three pieces that follow
    // the storage.
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        double h = i == j ? -1.0 : 0.0;
        double low = 0.0;
        if (j >= i) {
          dot_extended(acol(1, i), 1, xrow(j, 1), ia, i, h, low);
          dot_extended(arow(i, i + 1), ia, xrow(j, i + 1), ia, j - i, h, low);
          dot_extended(arow(i, j + 1), ia, xcol(j + 1, j), 1, n - j, h, low);
        } else {
          dot_extended(acol(1, i), 1, xrow(j, 1), ia, j, h, low);
          dot_extended(acol(j + 1, i), 1, xcol(j + 1, j), 1, i - j, h, low);
          dot_extended(arow(i, i + 1), ia, xcol(i + 1, j), 1, n - i, h, low);
        }
        b[cm(i, j, ib)] = -h;
      }
    }
    // The correction X b, row by row of the lower triangle; row i is
    // updated before row i+1 is formed, and reads only rows still to come.
    double xmax = 0.0;
    double zmax = 0.0;
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= i; ++j) {
        double h = 0.0;
        double low = 0.0;
        dot_extended(xrow(i, 1), ia, b + cm(1, j, ib), 1, i, h, low);
        dot_extended(xcol(i + 1, i), 1, b + cm(i + 1, j, ib), 1, n - i, h, low);
        z[j - 1] = h;
      }
      for (int j = 1; j <= i; ++j) {
        double &xij = a[cm(i + 1, j, ia)];
        xmax = lu::sticky_max(xmax, std::fabs(xij));
        zmax = lu::sticky_max(zmax, std::fabs(z[j - 1]));
        xij = xij + z[j - 1];
      }
    }
    ++*l;
    const double d = zmax / xmax;
    // Negated, so that a NaN ratio fails instead of iterating for ever.
    if (!(d <= e * 0.5)) return false;
    e = d;
    if (d <= 2.0 * eps) return true;
  }
}

}  // namespace

RefinedInverseOutcome qel_refined_spd_inverse(int n, double eps, double *a, int ia, double *b, int ib, double *z,
                                              int *l) {
  *l = 0;
  QelCodedError buffer = {};
  int inner = 1;
  F01ADF(&n, a, &ia, buffer, kCodedErrorLength, &inner);
  if (inner != 0) return RefinedInverseOutcome::kNotPositiveDefinite;
  if (n > 0 && !refine_inverse(n, eps, a, ia, b, ib, z, l)) return RefinedInverseOutcome::kIllConditioned;
  return RefinedInverseOutcome::kInverted;
}

void F01ACZ(const int *n, const double *eps, double *a, const int *ia, double *b, const int *ib, double *z,
            int *l, int *ifail) {
  const int caller_ifail = *ifail;
  int ierror = 0;
  // The sizes are checked before anything is written.
  if (*n < 0 || *ia < *n + 1 || *ib < std::max(1, *n)) {
    ierror = 3;
  } else {
    switch (qel_refined_spd_inverse(*n, *eps, a, *ia, b, *ib, z, l)) {
      case RefinedInverseOutcome::kInverted:
        break;
      case RefinedInverseOutcome::kNotPositiveDefinite:
        ierror = 1;
        break;
      case RefinedInverseOutcome::kIllConditioned:
        ierror = 2;
        break;
    }
  }
  *ifail = qel_silent_exit_f("F01ACZ", ierror, caller_ifail);
}

namespace {

constexpr WorkerFailure kF01abfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** The matrix A is not positive-definite.')"},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** The refinement process failed to converge.'/'    The matrix A is ill-conditioned.')"},
    {.ierror = 3, .message = 99997, .lines = "(' ** On entry, N .lt. 0: N =',I16,'.')"},
    {.ierror = 3, .message = 99996, .lines = "(' ** On entry, IA .lt. N + 1: IA =',I16,', N =',I16,'.')"},
    {.ierror = 3, .message = 99995, .lines = "(' ** On entry, IB .lt. max(1,N): IB =',I16,', N =',I16,'.')"},
};

}  // namespace

void F01ABF(double *a, const int *ia, const int *n, double *b, const int *ib, double *z, char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kF01abfFailures> frame("F01ABF", errbuf, errbuf_len);
  if (*n < 0) {
    frame.fail_message<99997>(*n);
  } else if (*ia < *n + 1) {
    frame.fail_message<99996>(*ia, *n);
  } else if (*ib < std::max(1, *n)) {
    frame.fail_message<99995>(*ib, *n);
  } else {
    int l = 0;
    switch (qel_refined_spd_inverse(*n, qel_machine_precision(), a, *ia, b, *ib, z, &l)) {
      case RefinedInverseOutcome::kInverted:
        for (int j = 1; j <= *n; ++j)
          for (int i = j; i <= *n; ++i) b[cm(i, j, *ib)] = a[cm(i + 1, j, *ia)];
        break;
      case RefinedInverseOutcome::kNotPositiveDefinite:
        frame.fail_message<99999>();
        break;
      case RefinedInverseOutcome::kIllConditioned:
        frame.fail_message<99998>();
        break;
    }
  }
  frame.finish(ifail);
}

namespace {

// The strict upper triangle into the strict lower one and the diagonal
// into wk, then DPOTRF('L').  On refusal the diagonal is put back; on
// success wk(i) = 1/L(i, i) and the diagonal is put back too.  False when
// the factorisation refuses the matrix.
bool factor_form(int n, double *a, int ia, double *wk) {
  for (int j = 1; j <= n; ++j) {
    for (int i = j + 1; i <= n; ++i) a[cm(i, j, ia)] = a[cm(j, i, ia)];
    wk[j - 1] = a[cm(j, j, ia)];
  }
  if (!cholesky_lower(n, a, ia)) {
    for (int i = 1; i <= n; ++i) a[cm(i, i, ia)] = wk[i - 1];
    return false;
  }
  return true;
}

constexpr WorkerFailure kF03abfFailures[] = {
    {.ierror = 4, .message = 99999, .lines = "(' ** On entry, N .lt. 0: N =',I16,'.')"},
    {.ierror = 4, .message = 99998, .lines = "(' ** On entry, IA .lt. max(1,N): IA =',I16,', N =',I16,'.')"},
    {.ierror = 1, .message = 99995, .lines = "(' ** Matrix A is not positive-definite.')"},
    {.ierror = 2, .message = 99997, .lines = "(' ** The value of the determinant is too large to be stored.')"},
    {.ierror = 3, .message = 99996, .lines = "(' ** The value of the determinant is too small to be stored.')"},
};

}  // namespace

void F03ABF(double *a, const int *ia, const int *n, double *det, double *wk, char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kF03abfFailures> frame("F03ABF", errbuf, errbuf_len);
  if (*n < 0) {
    frame.fail_message<99999>(*n);
  } else if (*ia < std::max(1, *n)) {
    frame.fail_message<99998>(*ia, *n);
  } else if (!factor_form(*n, a, *ia, wk)) {
    frame.fail_message<99995>();
    *det = 0.0;
  } else {
    const double safmin = qel_safe_range();
    const double big = 1.0 / safmin;
    double c = 1.0;
    for (int i = 1; i <= *n; ++i) {
      const double d = a[cm(i, i, *ia)];
      // The test precedes each multiplication; the first failure stops.
      if (d >= 1.0 && c > big / d / d) {
        frame.fail_message<99997>();
        c = big;
        break;
      }
      if (d < 1.0 && c < safmin / d / d) {
        frame.fail_message<99996>();
        c = 0.0;
        break;
      }
      c = c * d * d;
    }
    lu::restore_diagonal(*n, a, *ia, wk);
    *det = c;
  }
  frame.finish(ifail);
}

namespace {

constexpr WorkerFailure kF04agfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .lt. 1: N =',I16,'.')"},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, IR .lt. 1: IR =',I16,'.')"},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, IA .lt. N:'/'    IA =',I16,', N =',I16,'.')"},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, IX .lt. N:'/'    IX =',I16,', N =',I16,'.')"},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, IB .lt. N:'/'    IB =',I16,', N =',I16,'.')"},
};

}  // namespace

void F04AGF(const int *mode, const int *n, const int *ir, double *a, const int *ia, double *p, const double *b,
            const int *ib, double *x, const int *ix, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kF04agfFailures> frame("F04AGF", errbuf, errbuf_len);
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (*ir < 1) {
    frame.fail_message<99998>(*ir);
  } else if (*ia < *n) {
    frame.fail_message<99997>(*ia, *n);
  } else if (*ix < *n) {
    frame.fail_message<99996>(*ix, *n);
  } else if (*mode != 1 && *ib < *n) {
    frame.fail_message<99995>(*ib, *n);
  } else {
    const int nn = *n;
    const int lda = *ia;
    // The diagonal of A holds L's diagonal during the solves, P A's.
    lu::diagonal_for_solve(nn, a, lda, p);
    const int one = 1;
    for (int j = 1; j <= *ir; ++j) {
      double *xj = x + cm(1, j, *ix);
      if (*mode != 1) dcopy_(n, b + cm(1, j, *ib), &one, xj, &one);
      dtrsv_("L", "N", "N", n, a, ia, xj, &one, 1, 1, 1);
      dtrsv_("L", "T", "N", n, a, ia, xj, &one, 1, 1, 1);
    }
    lu::restore_diagonal(nn, a, lda, p);
  }
  frame.finish(ifail);
}

namespace {

constexpr WorkerFailure kF04affFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** The matrix A is too ill-conditioned.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, N .lt. 1: N =',I16,'.')"},
    {.ierror = 2, .message = 99997, .lines = "(' ** On entry, M .lt. 1: M =',I16,'.')"},
    {.ierror = 2, .message = 99996, .lines = "(' ** On entry, IA .lt. N:'/'    IA =',I16,', N =',I16,'.')"},
    {.ierror = 2, .message = 99995, .lines = "(' ** On entry, IB .lt. N:'/'    IB =',I16,', N =',I16,'.')"},
    {.ierror = 2, .message = 99994, .lines = "(' ** On entry, IX .lt. N:'/'    IX =',I16,', N =',I16,'.')"},
    {.ierror = 2, .message = 99993, .lines = "(' ** On entry, IBB .lt. N:'/'    IBB =',I16,', N =',I16,'.')"},
};

}  // namespace

void F04AFF(const int *n, const int *m, double *a, const int *ia, double *p, const double *b, const int *ib,
            const double *eps, double *x, const int *ix, double *bb, const int *ibb, int *k, char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kF04affFailures> frame("F04AFF", errbuf, errbuf_len);
  // Every size is checked before anything is written.
  if (*n < 1) {
    frame.fail_message<99998>(*n);
  } else if (*m < 1) {
    frame.fail_message<99997>(*m);
  } else if (*ia < *n) {
    frame.fail_message<99996>(*ia, *n);
  } else if (*ib < *n) {
    frame.fail_message<99995>(*ib, *n);
  } else if (*ix < *n) {
    frame.fail_message<99994>(*ix, *n);
  } else if (*ibb < *n) {
    frame.fail_message<99993>(*ibb, *n);
  } else {
    const int nn = *n;
    const int lda = *ia;
    QelErrorRecord inner = lu::local_record();
    const lu::RefineOutcome outcome = lu::refine_in(
        lu::Storage::kColumnMajor, *eps, nn, *m, b, *ib, x, *ix, bb, *ibb, k, inner,
        [&](QelErrorRecord &rec) {
          QelCodedError buffer = {};
          const int mode = 1;
          const int unit_stride = 1;
          int solve_ifail = -1;
          F04AGF(&mode, n, m, a, ia, p, bb, &unit_stride, bb, ibb, buffer, kCodedErrorLength, &solve_ifail);
          if (solve_ifail != 0) rec.code = QE_INTERNAL_ERROR;
        },
        [&](int i, int j) {
          // A(i, k) from the upper triangle: down column i above the
          // diagonal, then along row i from the diagonal; both parts of
          // the sum carried from the first piece to the second.
          double h = -b[cm(i + 1, j + 1, *ib)];
          double low = 0.0;
          const double *xj = x + cm(1, j + 1, *ix);
          dot_extended(a + cm(1, i + 1, lda), 1, xj, 1, i, h, low);
          dot_extended(a + cm(i + 1, i + 1, lda), lda, xj + i, 1, nn - i, h, low);
          return h;
        });
    // The solve cannot refuse sizes checked above; a refusal would be a
    // fault of this routine, reported as the failure to converge.
    if (outcome != lu::RefineOutcome::kConverged) frame.fail_message<99999>();
  }
  frame.finish(ifail);
}

namespace {

constexpr WorkerFailure kF04abfFailures[] = {
    {.ierror = 3, .message = 99999, .lines = "(' ** On entry, N .lt. 0: N =',I16,'.')"},
    {.ierror = 3, .message = 99998, .lines = "(' ** On entry, M .lt. 0: M =',I16,'.')"},
    {.ierror = 3, .message = 99997, .lines = "(' ** On entry, IA .lt. max(1,N): IA =',I16,', N =',I16,'.')"},
    {.ierror = 3, .message = 99996, .lines = "(' ** On entry, IB .lt. max(1,N): IB =',I16,', N =',I16,'.')"},
    {.ierror = 3, .message = 99995, .lines = "(' ** On entry, IC .lt. max(1,N): IC =',I16,', N =',I16,'.')"},
    {.ierror = 3, .message = 99994, .lines = "(' ** On entry, IBB .lt. max(1,N): IBB =',I16,', N =',I16,'.')"},
    {.ierror = 1, .message = 99992, .lines = "(' ** Matrix A is not positive-definite.')"},
    {.ierror = 2,
     .message = 99993,
     .lines = "(' ** Matrix A is too ill-conditioned;'/'    iterative refinement fails to improve the solution.')"},
};

}  // namespace

void F04ABF(double *a, const int *ia, const double *b, const int *ib, const int *n, const int *m, double *c,
            const int *ic, double *wkspce, double *bb, const int *ibb, char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kF04abfFailures> frame("F04ABF", errbuf, errbuf_len);
  const int lower = std::max(1, *n);
  if (*n < 0) {
    frame.fail_message<99999>(*n);
  } else if (*m < 0) {
    frame.fail_message<99998>(*m);
  } else if (*ia < lower) {
    frame.fail_message<99997>(*ia, *n);
  } else if (*ib < lower) {
    frame.fail_message<99996>(*ib, *n);
  } else if (*ic < lower) {
    frame.fail_message<99995>(*ic, *n);
  } else if (*ibb < lower) {
    frame.fail_message<99994>(*ibb, *n);
  } else if (*n > 0) {
    if (!factor_form(*n, a, *ia, wkspce)) {
      frame.fail_message<99992>();
    } else {
      lu::restore_diagonal(*n, a, *ia, wkspce);
      if (*m > 0) {
        QelCodedError buffer = {};
        const double eps = qel_machine_precision();
        int iterations = 0;
        int inner = 1;
        F04AFF(n, m, a, ia, wkspce, b, ib, &eps, c, ic, bb, ibb, &iterations, buffer, kCodedErrorLength, &inner);
        if (inner != 0) frame.fail_message<99993>();
      }
    }
  }
  frame.finish(ifail);
}

}  // namespace qel
