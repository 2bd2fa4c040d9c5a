// Exponential mixtures and multivariate Normal vectors on the seeded
// generators.  A mixture variate picks its component from the cumulative
// weights with one uniform and draws the exponential with another; a
// Normal vector is the mean plus the transpose of an upper triangular
// factor of the covariance times standard Normal variates, the factor kept
// in the caller's reference vector for later draws.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "platform/fpu_mode.h"
#include "random/discrete_checks.h"
#include "random/internal.h"

namespace qel {

namespace {

using Index = std::ptrdiff_t;

constexpr WorkerFailure kG05lqfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, NMIX .lt. 1: NMIX = ',I6,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, nmix = %s.\nConstraint: nmix >= 1."},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** On entry, N .lt. 0: N = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 0. "},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, A(I) .le. 0.0: I = ',I12,' A(I) = ',E15.7,'.')",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, a[i-1] <= 0.0: i = %s, a[i-1] = %s."},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, WGT(I) .lt. 0.0: I = ',I12,' WGT(I) = ',E15.7,'.')",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, wgt[i-1] < 0.0: i = %s, wgt[i-1] = %s."},
    {.ierror = 4,
     .message = 99996,
     .lines = "(' ** On entry, sum of weights WGT .ne. 1.0: sum = ',E15.7,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, sum of weights wgt is not equal to 1.0: sum = %s."},
};

constexpr WorkerFailure kG05lzfFailures[] = {
    qel_n_below_one_row(1, 99999),
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, NR .lt. (N+1)*(N+2)/2',/,'   NR = ',I16,' (N','+1)*(N+2)/2 = ',I16,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, IC .lt. N: IC = ',I16,' N = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\nOn entry, ic = %s, n = %s.\n    Constraint: ic >= n."},
    {.ierror = 4,
     .message = 99996,
     .lines = "(' ** On entry, MODE .lt. 0 or MODE .gt. 2: MODE = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, mode = %s.\nConstraint: 0 <= mode <= 2. "},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** The Covariance matrix C is not positive semi-def','inite',/,'   to machine precision.')",
     .code = QE_POS_DEF,
     .text = "QE_POS_DEF:\n    The covariance matrix c is not positive semi-definite\nto   machine precision ."},
    {.ierror = 6,
     .message = 99994,
     .lines = "(' ** N is not the same as when R was set up in a prev','ious call',/,'  previous value = ',I16,' N = ',"
              "I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    n is not the same as when r was set up in a previous call.\nPrevious value = %s, n = %s."},
};

// The truncation of a stored dimension for a message, kept within the
// integer range (0 for a value that is not a number).
long long truncated(double v) {
  if (!(v == v)) return 0;
  if (v >= 9.0e18) return 9000000000000000000LL;
  if (v <= -9.0e18) return -9000000000000000000LL;
  return static_cast<long long>(v);
}

}  // namespace

// ---- Exponential mixtures

int qel_cumulative_search_f(const int *nmix, const double w[], const double *u) {
  const int n = *nmix;
  const double v = *u;
  int lo = 0;
  int hi = n;
  for (;;) {
    const int mid = (lo + hi + 1) / 2;
    if (v < w[mid - 1]) {
      if (mid == 1 || v >= w[mid - 2]) return mid;
      hi = mid;
    } else {
      // w[n-1] is 1 and every uniform lies below it, so mid = n does not
      // come here; the bound keeps the answer an index all the same.
      if (mid >= n) return n;
      if (v < w[mid]) return mid + 1;
      lo = mid;
    }
  }
}

void qel_exp_mixture_f(const int *nmix, const double a[], const double w[], const int *n, double x[], int *igen,
                       int iseed[4]) {
  double u[128];
  double v[128];
  for (int done = 0; done < *n;) {
    const int k = std::min(128, *n - done);
    qel_seeded_uniform_vector(&k, u, igen, iseed);
    int component[128];
    for (int j = 0; j < k; ++j) component[j] = qel_cumulative_search_f(nmix, w, &u[j]);
    qel_seeded_uniform_vector(&k, v, igen, iseed);
    for (int j = 0; j < k; ++j) x[done + j] = -a[component[j] - 1] * math::log(v[j]);
    done += k;
  }
}

void G05LQF(const int *nmix, const double a[], double wgt[], const int *n, double x[], int *igen, int iseed[4],
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05lqfFailures> frame("G05LQF", errbuf, errbuf_len);
  const int m = *nmix;
  if (m < 1) {
    frame.fail_message<99999>(m);
  } else if (*n < 0) {
    frame.fail_message<99995>(*n);
  } else {
    for (int i = 0; i < m; ++i)
      if (!(a[i] > 0.0)) {
        frame.fail_message<99998>(i + 1, a[i]);
        break;
      }
    if (!frame.failed())
      for (int i = 0; i < m; ++i)
        if (!(wgt[i] >= 0.0)) {
          frame.fail_message<99997>(i + 1, wgt[i]);
          break;
        }
  }
  if (!frame.failed()) {
    // Cumulative sums in extended precision, then the weights restored.
    const double last = wgt[m - 1];
    {
      const QelExtendedPrecision extended;
      long double sum = 0.0L;
      for (int i = 0; i < m; ++i) {
        sum += wgt[i];
        wgt[i] = static_cast<double>(sum);
      }
    }
    if (std::fabs(wgt[m - 1] - 1.0) > 2.0 * m * qel_machine_precision()) {
      frame.fail_message<99996>(wgt[m - 1]);
    } else if (*n > 0) {
      if (m == 1) {
        qel_exponential_f(&a[0], n, x, igen, iseed);
      } else {
        wgt[m - 1] = 1.0;
        qel_exp_mixture_f(nmix, a, wgt, n, x, igen, iseed);
      }
    }
    for (int i = m - 1; i >= 1; --i) wgt[i] -= wgt[i - 1];
    wgt[m - 1] = last;
  }
  frame.finish(ifail);
}

// ---- Multivariate Normal vectors

// r(1) = n + 0.5, r(2..n+1) the mean, then the upper triangular factor T
// packed by rows; 1 when the covariance (its upper triangle, column-major)
// is not positive semi-definite to machine precision.
void qel_mvn_chol_setup_f(const int *n, const double xmu[], const double c[], const int *ic, double r[],
                          const int * /*nr*/, int *ierr) {
  const int d = *n;
  const Index ld = *ic;
  r[0] = d + 0.5;
  std::copy(xmu, xmu + d, r + 1);
  // An infinite or NaN element makes no covariance.  The pivot test below
  // catches a NaN, but an infinite diagonal would make the tolerance, and
  // with it every pivot, infinite and pass.
  if (!qel_triangle_finite('U', d, c, *ic)) {
    *ierr = 1;
    return;
  }
  double *t = r + 1 + d;
  // Row l of T starts at t + row(l); T(l, j) is at t + row(l) + (j - l).
  auto row = [d](Index l) { return l * d - l * (l - 1) / 2; };
  double largest = 0.0;
  for (int i = 0; i < d; ++i) largest = std::max(largest, c[i + i * ld]);
  const double tol = qel_machine_precision() * ((d + 3) / 2 + d) * largest;
  for (Index l = 0; l < d; ++l) {
    for (Index j = l; j < d; ++j) {
      double s = c[l + j * ld];
      for (Index k = 0; k < l; ++k) s -= t[row(k) + (l - k)] * t[row(k) + (j - k)];
      if (j == l) {
        // A value that is not a number fails as well.
        if (!(s + tol > 0.0)) {
          *ierr = 1;
          return;
        }
        t[row(l)] = std::sqrt(s + tol);
      } else {
        t[row(l) + (j - l)] = s / t[row(l)];
      }
    }
  }
  *ierr = 0;
}

void qel_mvn_chol_draw_f(double x[], const int *n, const double r[], const int * /*nr*/, int *igen, int iseed[4]) {
  const int d = *n;
  std::copy(r + 1, r + 1 + d, x);
  const double *t = r + 1 + d;
  auto row = [d](Index l) { return l * d - l * (l - 1) / 2; };
  const double zero = 0.0;
  const double one = 1.0;
  double z[128];
  for (int l0 = 0; l0 < d;) {
    const int k = std::min(128, d - l0);
    qel_normal_variates_f(&zero, &one, &k, z, igen, iseed);
    for (int i = 0; i < k; ++i) {
      const Index l = l0 + i;
      for (Index j = l; j < d; ++j) x[j] += z[i] * t[row(l) + (j - l)];
    }
    l0 += k;
  }
}

void G05LZF(const int *mode, const int *n, const double xmu[], const double c[], const int *ic, double x[], int *igen,
            int iseed[4], double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05lzfFailures> frame("G05LZF", errbuf, errbuf_len);
  const int d = *n;
  const std::int64_t needed = (static_cast<std::int64_t>(d) + 1) * (static_cast<std::int64_t>(d) + 2) / 2;
  if (d < 1) {
    frame.fail_message<99999>(d);
  } else if (*nr < needed) {
    frame.fail_message<99998>(*nr, needed);
  } else if (*ic < d) {
    frame.fail_message<99997>(*ic, d);
  } else if (*mode < 0 || *mode > 2) {
    frame.fail_message<99996>(*mode);
  } else if (*mode == 0 || *mode == 1) {
    int ierr = 0;
    qel_mvn_chol_setup_f(n, xmu, c, ic, r, nr, &ierr);
    if (ierr != 0) frame.fail_message<99995>();
  } else if (!(r[0] >= d && r[0] < d + 1.0)) {
    // The stored dimension is compared as a double: a value that is not a
    // number or lies outside the integer range is refused as well.
    frame.fail_message<99994>(truncated(r[0]), d);
  }
  if (!frame.failed() && *mode != 1) qel_mvn_chol_draw_f(x, n, r, nr, igen, iseed);
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

void g05lqc(int nmix, const double a[], const double wgt[], int n, double x[], int igen, int iseed[4],
            QelErrorRecord *fail) {
  constexpr const char *kName = "g05lqc";
  qel_public_routine<kG05lqfFailures>(
      kName, fail, {{a, "a"}, {wgt, "wgt"}, {x, "x"}, {iseed, "iseed"}}, [&](char *errbuf, int *ifail) {
        // The worker rewrites the weights while it runs: it gets a copy.
        Workspace<double> w(std::max(nmix, 1));
        if (!w) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        std::copy(wgt, wgt + std::max(nmix, 0), w.get());
        G05LQF(&nmix, a, w.get(), &n, x, &igen, iseed, errbuf, kCodedErrorLength, ifail);
        return true;
      });
}

void g05lzc(Qel_StorageOrder order, int mode, int n, const double xmu[], const double c[], int ic, double x[], int igen,
            int iseed[4], double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lzc";
  qel_public_routine<kG05lzfFailures>(
      kName, fail, {{xmu, "xmu"}, {c, "c"}, {x, "x"}, {iseed, "iseed"}, {r, "r"}}, [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(n >= 1, fail, kName, "n", n, "n>0")) return false;
        const std::int64_t nr64 = (static_cast<std::int64_t>(n) + 2) * (static_cast<std::int64_t>(n) + 1) / 2;
        if (nr64 > INT_MAX) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        const int nr = static_cast<int>(nr64);
        if (!qel_enum_in(fail, kName, "order", order, {Qel_RowMajor, Qel_ColMajor})) return false;
        if (order == Qel_RowMajor) {
          if (!qel_check<QE_INT>(ic >= 1, fail, kName, "ic", ic, "ic > 0") ||
              !qel_check<QE_INT_2>(ic >= n, fail, kName, "ic", ic, "n", n, "ic>=n"))
            return false;
          Workspace<double> copy(static_cast<std::int64_t>(n) * n);
          if (!copy) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          qel_transpose_copy(n, n, c, ic, copy.get(), n);
          G05LZF(&mode, &n, xmu, copy.get(), &n, x, &igen, iseed, r, &nr, errbuf, kCodedErrorLength, ifail);
        } else {
          G05LZF(&mode, &n, xmu, c, &ic, x, &igen, iseed, r, &nr, errbuf, kCodedErrorLength, ifail);
        }
        return true;
      });
}

}  // extern "C"
