// Real general systems for the by-reference workers, column-major: Crout's
// factorisation with partial pivoting on row-scaled magnitudes, the pivot
// indices held in an array of doubles that also carries the row scales,
// blocked or unblocked; the row interchanges; the solution with A or A^T;
// the determinant, one-right-hand-side solution and inverse with coded
// error records.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/internal_l2.h"
#include "linalg/lu/internal.h"

namespace qel {

namespace {

// Element (i, j), 1-based, of a column-major array with leading dimension ld.
inline std::ptrdiff_t cm(std::ptrdiff_t i, std::ptrdiff_t j, int ld) { return (i - 1) + (j - 1) * ld; }

// The row number held in a pivot element: the nearest integer, halves away
// from zero.
inline int pivot_row(double p) { return static_cast<int>(std::lround(p)); }

// Reports an illegal argument (INFO < 0) silently to the LAPACK handler
// under the routine's name padded to 13 characters.
void report_illegal(const char *padded_name, int info) {
  const int number = -info;
  qel_param_error_noop_f(padded_name, 13, &number);
}

int sizes_info(int m, int n, int lda) {
  if (m < 0) return -1;
  if (n < 0) return -2;
  if (lda < std::max(1, m)) return -4;
  return 0;
}

}  // namespace

void F07ADH(const int *m, const int *n, double *a, const int *lda, double *piv, int *info) {
  *info = sizes_info(*m, *n, *lda);
  if (*info != 0) {
    report_illegal("F07ADH       ", *info);
    return;
  }
  if (*m == 0 || *n == 0) return;
  const int ld = *lda;
  const double eps8 = 8.0 * qel_machine_precision();
  const int steps = std::min(*m, *n);
  for (int i = 1; i <= steps; ++i) {
    // The first row holding the largest scaled magnitude in column i.
    int l = i;
    double big = 0.0;
    for (int r = i; r <= *m; ++r) {
      const double v = std::fabs(a[cm(r, i, ld)]) * piv[r - 1];
      if (v > big) {
        big = v;
        l = r;
      }
    }
    piv[l - 1] = piv[i - 1];
    piv[i - 1] = l;
    if (!(big >= eps8)) {
      *info = i;
      return;
    }
    if (l != i) dswap_(n, a + cm(i, 1, ld), lda, a + cm(l, 1, ld), lda);
    if (i < *n) {
      const int len = *n - i;
      const double r = 1.0 / a[cm(i, i, ld)];
      dscal_(&len, &r, a + cm(i, i + 1, ld), lda);
    }
    if (i < steps) {
      const int rows = *m - i;
      const int cols = *n - i;
      const double minus_one = -1.0;
      const int one = 1;
      dger_(&rows, &cols, &minus_one, a + cm(i + 1, i, ld), &one, a + cm(i, i + 1, ld), lda,
            a + cm(i + 1, i + 1, ld), lda);
    }
  }
  *info = 0;
}

void F07ADG(const int *m, const int *n, double *a, const int *lda, double *piv, int *info) {
  *info = sizes_info(*m, *n, *lda);
  if (*info != 0) {
    report_illegal("F07ADG       ", *info);
    return;
  }
  if (*m == 0 || *n == 0) return;
  const int ld = *lda;
  // Row scales; the first row that is zero (or holds a NaN) is refused.
  for (int i = 1; i <= *m; ++i) {
    if (!lu::row_scale(a + cm(i, 1, ld), *n, ld, piv[i - 1])) {
      *info = i;
      return;
    }
  }
  int nb = 0;
  {
    const int ispec = 1;
    const int set = 0;
    qel_lapack_tuning_f(&ispec, "F07ADG", 6, &nb, &set);
  }
  if (nb <= 1) {
    F07ADH(m, n, a, lda, piv, info);
    return;
  }
  const int mn = std::min(*m, *n);
  for (int j = 1; j <= mn; j += nb) {
    const int jb = std::min(mn - j + 1, nb);
    const int rows = *m - j + 1;
    int iinfo = 0;
    F07ADH(&rows, &jb, a + cm(j, j, ld), lda, piv + (j - 1), &iinfo);
    if (iinfo > 0) {
      *info = iinfo + j - 1;
      return;
    }
    const int last = std::min(*m, j + jb - 1);
    for (int i = j; i <= last; ++i) piv[i - 1] += j - 1;
    const int k1 = j;
    const int k2 = j + jb - 1;
    const int inc = 1;
    const int left = j - 1;
    qel_row_interchange(&left, a, lda, &k1, &k2, piv, &inc);
    if (j + jb <= *n) {
      const int right = *n - j - jb + 1;
      qel_row_interchange(&right, a + cm(1, j + jb, ld), lda, &k1, &k2, piv, &inc);
      const double one = 1.0;
      dtrsm_("L", "L", "N", "N", &jb, &right, &one, a + cm(j, j, ld), lda, a + cm(j, j + jb, ld), lda, 1, 1, 1,
             1);
      if (j + jb <= *m) {
        const int below = *m - j - jb + 1;
        const double minus_one = -1.0;
        dgemm_("N", "N", &below, &right, &jb, &minus_one, a + cm(j + jb, j, ld), lda, a + cm(j, j + jb, ld), lda,
               &one, a + cm(j + jb, j + jb, ld), lda, 1, 1);
      }
    }
  }
}

void qel_row_interchange(const int *n, double *a, const int *lda, const int *k1, const int *k2,
                         const double *piv, const int *incx) {
  const int inc_p = *incx;
  int ix0 = 0;
  int i1 = 0;
  int i2 = 0;
  int step = 0;
  if (inc_p > 0) {
    ix0 = *k1;
    i1 = *k1;
    i2 = *k2;
    step = 1;
  } else if (inc_p < 0) {
    ix0 = 1 + (1 - *k2) * inc_p;
    i1 = *k2;
    i2 = *k1;
    step = -1;
  } else {
    return;
  }
  const int ld = *lda;
  // Rows i in order i1, i1 + step, ..., i2 over the columns [first, last].
  const auto sweep = [&](int first, int last) {
    int ix = ix0;
    for (int i = i1; step > 0 ? i <= i2 : i >= i2; i += step) {
      const int ip = pivot_row(piv[ix - 1]);
      if (ip != i) {
        for (int k = first; k <= last; ++k) std::swap(a[cm(i, k, ld)], a[cm(ip, k, ld)]);
      }
      ix += inc_p;
    }
  };
  const int n32 = (*n / 32) * 32;
  for (int j = 1; j <= n32; j += 32) sweep(j, j + 31);
  if (n32 != *n) sweep(n32 + 1, *n);
}

void F07AEG(const char *trans, int trans_len, const int *n, const int *nrhs, const double *a, const int *lda,
            const double *piv, double *b, const int *ldb, int *info) {
  qel_check_char_length(trans_len, 1);
  const char t = trans[0];
  const bool notrans = t == 'N' || t == 'n';
  const bool transposed = t == 'T' || t == 't' || t == 'C' || t == 'c';
  *info = 0;
  if (!notrans && !transposed) *info = -1;
  else if (*n < 0) *info = -2;
  else if (*nrhs < 0) *info = -3;
  else if (*lda < std::max(1, *n)) *info = -5;
  else if (*ldb < std::max(1, *n)) *info = -8;
  if (*info != 0) {
    report_illegal("F07AEG       ", *info);
    return;
  }
  if (*n == 0 || *nrhs == 0) return;
  const int one = 1;
  const double done = 1.0;
  if (notrans) {
    const int inc = 1;
    qel_row_interchange(nrhs, b, ldb, &one, n, piv, &inc);
    if (*nrhs == 1) {
      dtrsv_("L", "N", "N", n, a, lda, b, &one, 1, 1, 1);
      dtrsv_("U", "N", "U", n, a, lda, b, &one, 1, 1, 1);
    } else {
      dtrsm_("L", "L", "N", "N", n, nrhs, &done, a, lda, b, ldb, 1, 1, 1, 1);
      dtrsm_("L", "U", "N", "U", n, nrhs, &done, a, lda, b, ldb, 1, 1, 1, 1);
    }
  } else {
    if (*nrhs == 1) {
      dtrsv_("U", "T", "U", n, a, lda, b, &one, 1, 1, 1);
      dtrsv_("L", "T", "N", n, a, lda, b, &one, 1, 1, 1);
    } else {
      dtrsm_("L", "U", "T", "U", n, nrhs, &done, a, lda, b, ldb, 1, 1, 1, 1);
      dtrsm_("L", "L", "T", "N", n, nrhs, &done, a, lda, b, ldb, 1, 1, 1, 1);
    }
    const int back = -1;
    qel_row_interchange(nrhs, b, ldb, &one, n, piv, &back);
  }
  *info = 0;
}

namespace {

// The checks of N and IA shared by F03AFF and F04ARF (the coded record
// names the routine).
constexpr WorkerFailure kF03affFailures[] = {
    {.ierror = 2, .message = 99999, .lines = "(' ** On entry, N .lt. 0: N =',I16,'.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, IA .lt. max(1,N): IA =',I16,', N =',I16,'.')"},
    {.ierror = 1, .message = 99997, .lines = "(' ** Matrix A is approximately singular.')"},
};

// True (and the failure raised) when N or IA is illegal.
template <class Frame>
bool sizes_refused(Frame &frame, int n, int ia) {
  if (n < 0) {
    frame.template fail_message<99999>(n);
    return true;
  }
  if (ia < std::max(1, n)) {
    frame.template fail_message<99998>(ia, n);
    return true;
  }
  return false;
}

}  // namespace

void F03AFF(const int *n, const double * /*eps*/, double *a, const int *ia, double *d1, int *id, double *p,
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kF03affFailures> frame("F03AFF", errbuf, errbuf_len);
  if (!sizes_refused(frame, *n, *ia)) {
    int info = 0;
    F07ADG(n, n, a, ia, p, &info);
    if (info != 0) {
      frame.fail_message<99997>();
      *d1 = 0.0;
      *id = 0;
    } else {
      double det = 1.0;
      int e = 0;
      for (int i = 1; i <= *n; ++i) {
        if (pivot_row(p[i - 1]) != i) det = -det;
        det = det * a[cm(i, i, *ia)];
        // A product that overflows or underflows stays as it is rather than
        // scaling for ever.
        lu::normalise_determinant(det, e);
      }
      *d1 = det;
      *id = e;
    }
  }
  frame.finish(ifail);
}

void F04ARF(double *a, const int *ia, const double *b, const int *n, double *c, double *wkspce, char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kF03affFailures> frame("F04ARF", errbuf, errbuf_len);
  if (!sizes_refused(frame, *n, *ia) && *n != 0) {
    for (int i = 0; i < *n; ++i) c[i] = b[i];
    int info = 0;
    F07ADG(n, n, a, ia, wkspce, &info);
    if (info != 0) {
      frame.fail_message<99997>();
    } else {
      const int one = 1;
      F07AEG("N", 1, n, &one, a, ia, wkspce, c, n, &info);
    }
  }
  frame.finish(ifail);
}

void F01AAZ(double *a, const int *ia, const int *n, double *x, const int *ix, double *p, int *ifail) {
  const int caller_ifail = *ifail;
  const int nn = *n;
  int ierror = 0;
  // The checks of F03AFF come first; then the inverse's leading dimension,
  // before anything is written.
  if (nn >= 0 && *ia >= std::max(1, nn) && *ix < std::max(1, nn)) {
    ierror = 3;
  } else {
    QelCodedError buffer = {};
    int inner = 1;
    double d1 = 0.0;
    int id = 0;
    const double eps = qel_machine_precision();
    F03AFF(n, &eps, a, ia, &d1, &id, p, buffer, kCodedErrorLength, &inner);
    ierror = inner;
  }
  if (ierror != 0) {
    *ifail = qel_silent_exit_f("F01AAZ", ierror, caller_ifail);
    return;
  }
  const int ldx = *ix;
  const int lda = *ia;
  // X = U with a unit diagonal, zeros below.
  for (int j = 1; j <= nn; ++j) {
    for (int i = 1; i < j; ++i) x[cm(i, j, ldx)] = a[cm(i, j, lda)];
    x[cm(j, j, ldx)] = 1.0;
    for (int i = j + 1; i <= nn; ++i) x[cm(i, j, ldx)] = 0.0;
  }
  const int one = 1;
  // U^-1 column by column: U^-1(1..j-1, j) = -W U(1..j-1, j), W the leading
  // block, which already holds U^-1.
  for (int j = 2; j <= nn; ++j) {
    const int order = j - 1;
    double *col = x + cm(1, j, ldx);
    dtrmv_("U", "N", "U", &order, x, ix, col, &one, 1, 1, 1);
    for (int i = 0; i < order; ++i) col[i] = -col[i];
  }
  // X L = U^-1, columns from the right.
  for (int j = nn; j >= 1; --j) {
    if (j < nn) {
      const int cols = nn - j;
      const double minus_one = -1.0;
      const double done = 1.0;
      dgemv_("N", n, &cols, &minus_one, x + cm(1, j + 1, ldx), ix, a + cm(j + 1, j, lda), &one, &done,
             x + cm(1, j, ldx), &one, 1);
    }
    const double r = 1.0 / a[cm(j, j, lda)];
    dscal_(n, &r, x + cm(1, j, ldx), &one);
  }
  // The interchanges, last first, on the columns.
  for (int j = nn; j >= 1; --j) {
    const int k = static_cast<int>(p[j - 1] + 0.5);
    if (k != j) dswap_(n, x + cm(1, j, ldx), &one, x + cm(1, k, ldx), &one);
  }
  *ifail = 0;
}

}  // namespace qel
