// Multivariate ARMA series with Normal innovations on the seeded
// generators.  Set-up tests the model (positive-definite innovation
// covariance, stationary autoregressive part, invertible moving-average
// part) and stores in the caller's reference vector two factor blocks (of
// the innovation covariance and of the stationary covariance of the
// process's state) and the current state; generation continues the process
// from that state.
//
// Reference vector r (0-based):
//   r[0 .. ns-1]            the state
//   r[ns ..]                factor block of the innovations (dimension k)
//   r[ns + B(k) ..]         when p > 0: factor block of the initial state
//                           (dimension ns)
//   r[g ..]                 workspace
// A factor block of dimension D (B(D) = (D+1)(D+2) elements) holds D + 0.5,
// m + 0.5 (m factor columns in use), the mean (D), a D by D matrix whose
// last m columns are the factor (D^2), and 2D elements of working space.
//
// The state is x(t-1) .. x(t-p) (deviations from the mean) followed by
// e(t-1) .. e(t-q) (form B), except for k >= 6 with p > 0 and q > 0, where
// it is the state-space vector s1 .. sM, M = max(p, q), with
// s(t+1) = T s(t) + G e(t) and x(t) - xmean = s1(t) + e(t) (form A).
#include "random/internal_varma.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "random/discrete_checks.h"
#include "random/internal.h"

namespace qel {

namespace {

using Index = std::ptrdiff_t;

// Column-major element (i, j) with leading dimension ld.
inline Index at(Index i, Index j, Index ld) { return i + j * ld; }

constexpr WorkerFailure kG05pcfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, N .lt. 1: N = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\nOn entry, n = %s.\nConstraint: n >= 0."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, K .lt. 1: K = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, k = %s.\nConstraint: k >= 1."},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, IP .lt. 0: IP = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, p = %s.\nConstraint: p >= 0."},
    {.ierror = 4,
     .message = 99996,
     .lines = "(' ** On entry, IQ .lt. 0: IQ = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, q = %s.\nConstraint: q >= 0."},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** On entry, LDV .lt. K: LDV = ',I16,' K = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pdv = %s, k = %s.\nConstraint: pdv >= k."},
    qel_mode_beyond_three_row(6, 99994),
    {.ierror = 7,
     .message = 99993,
     .lines = "(' ** On entry, LIWORK not large enough',/,'   LIWORK = ',I16,' "
              "Minimum length required = ',I16,"
              "'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 8,
     .message = 99992,
     .lines = kShortVectorLines,
     .code = QE_INTERNAL_ERROR},
    {.ierror = 9,
     .message = 99990,
     .lines = "(' ** On entry, the covariance matrix VAR is not "
              "positive','-definite.')",
     .code = QE_POS_DEF,
     .text = "QE_POS_DEF:\n    On entry, the covariance matrix var is not "
             "positive-definite."},
    {.ierror = 10,
     .message = 99989,
     .lines = "(' ** An excessive number of iterations were required by ','the "
              "QEL routine used ',/,'   to "
              "evaluate the eigenvalues ','of the matrices used to test for "
              "',/,'   stationarity or ','invertibility"
              ".')",
     .code = QE_TOO_MANY_ITER,
     .text = "QE_TOO_MANY_ITER:\n    An excessive number of iterations were "
             "required by the QEL function used\nto "
             "evaluate the eigenvalues of the matrices used to test "
             "for\nstationarity or invertibility."},
    {.ierror = 11,
     .message = 99988,
     .lines = "(' ** On entry, the AR parameter matrices are outside the',' "
              "stationarity region.')",
     .code = QE_OUTSIDE_STATIONARITY,
     .text = "QE_OUTSIDE_STATIONARITY:\n    On entry, the AR parameter "
             "matrices are outside the stationarity "
             "region."},
    {.ierror = 12,
     .message = 99987,
     .lines = "(' ** On entry, the MA parameter matrices are outside the',' "
              "invertibility region.')",
     .code = QE_INVERTIBILITY,
     .text = "QE_INVERTIBILITY:\n    On entry, the MA parameter matrices are "
             "outside the invertibility region."},
    {.ierror = 13,
     .message = 99986,
     .lines = "(' ** An excessive number of iterations were required by ','the "
              "QEL routine used ',/,'   to "
              "evaluate the eigenvalues ','of the covariance matrix.')",
     .code = QE_TOO_MANY_ITER,
     .text = "QE_TOO_MANY_ITER:\n    An excessive number of iterations were "
             "required by the QEL function used\nto "
             "evaluate the eigenvalues of the covariance matrix."},
    {.ierror = 14,
     .message = 99985,
     .lines = "(' ** The reference vector cannot be computed because the',' AR "
              "parameters are too',/,4X,' close to "
              "the boundary of ','the stationarity region.')",
     .code = QE_CLOSE_TO_STATIONARITY,
     .text = "QE_CLOSE_TO_STATIONARITY:\n    The reference vector cannot be "
             "computed because the AR parameters are "
             "too\n    close to the boundary of the stationarity region."},
    {.ierror = 15,
     .message = 99984,
     .lines = "(' ** An excessive number of iterations were required by ','the QEL "
              "routine used ',/,'   to "
              "evaluate the eigenvalues ','to be stored in the reference vector.')",
     .code = QE_TOO_MANY_ITER,
     .text = "QE_TOO_MANY_ITER:\n    An excessive number of iterations were "
             "required by the QEL function used\nto "
             "evaluate the eigenvalues to be stored in the reference vector."},
    {.ierror = 16,
     .message = 99991,
     .lines = "(' ** NR has been changed or R corrupted since it was set',' up "
              "by a',/,' previous call to G05PCF.')",
     .code = QE_INTERNAL_ERROR},
};

// ---- Sizes

struct Sizes {
  std::int64_t ns = 0;       // state size
  std::int64_t innov = 0;    // start of the innovation block
  std::int64_t initial = 0;  // start of the initial-state block (p > 0)
  std::int64_t g = 0;        // start of the workspace
  bool form_a = false;
};

std::int64_t block_length(std::int64_t d) { return (d + 1) * (d + 2); }

Sizes sizes_of(std::int64_t k, std::int64_t p, std::int64_t q) {
  Sizes s;
  const std::int64_t m = std::max(p, q);
  s.ns = k < 6 ? k * (p + q) : k * m;
  s.form_a = k >= 6 && p > 0 && q > 0;
  s.innov = s.ns;
  s.initial = s.ns + block_length(k);
  s.g = s.initial + (p > 0 ? block_length(s.ns) : 0);
  return s;
}

// The smallest reference vector that set-up needs, in double (exact while
// it stays below 2^53, which every size the routine accepts does).
double minimum_nr(double k, double p, double q) {
  const double m = std::max(p, q);
  const double ns = k < 6 ? k * (p + q) : k * m;
  double h = ns + (k + 1) * (k + 2);
  if (p > 0) h += (ns + 1) * (ns + 2);
  double e = k * (k + 1) / 2;
  if (p > 1) e += k * k * (p - 1);
  const double w = k < 6 ? std::max(ns * ns + e * (e + 3) + k * k * (q + 1), k * m * (k * m + 2)) : 4 * ns * ns;
  return w + h;
}

// ---- Factor blocks

// The deciding element of an eigenvector for its sign: the element of
// largest magnitude (first of equals), unless the largest of the others
// lies before it and is less than sqrt(eps) smaller.
double deciding_element(const double *v, int d) {
  int first = 0;
  for (int i = 1; i < d; ++i)
    if (std::fabs(v[i]) > std::fabs(v[first])) first = i;
  int second = -1;
  for (int i = 0; i < d; ++i) {
    if (i == first) continue;
    if (second < 0 || std::fabs(v[i]) > std::fabs(v[second])) second = i;
  }
  if (second >= 0 && second < first && std::fabs(v[first]) - std::fabs(v[second]) < std::sqrt(qel_machine_precision()))
    return v[second];
  return v[first];
}

// The number of leading values of the descending list whose magnitude
// exceeds tol times the largest magnitude so far, stopping at the first
// that does not.  A value that is not positive also stops the count: it
// would give a factor column of sqrt of a negative number.
int rank_by_ratio(const double *values, int d, double tol) {
  double largest = 0.0;
  int m = 0;
  for (; m < d; ++m) {
    const double a = std::fabs(values[m]);
    largest = std::max(largest, a);
    if (!(a > tol * largest) || !(values[m] > 0.0)) break;
  }
  return m;
}

// Sets up the factor block of dimension d with mean c and covariance v (its
// lower triangle, leading dimension ldv); false when the eigenvalues are
// not found.
bool mvn_block_setup(const double *c, int d, const double *v, int ldv, double tol, double *block) {
  block[0] = d + 0.5;
  std::copy(c, c + d, block + 2);
  double *f = block + 2 + d;
  double *work = f + static_cast<Index>(d) * d;
  int ifail = 1;
  F02ABZ(v, &ldv, &d, work, f, &d, work + d, &ifail);
  if (ifail != 0) return false;
  // The eigenvalues in descending order into the last d elements.
  for (int i = 0; i < d / 2; ++i) std::swap(work[i], work[d - 1 - i]);
  std::copy(work, work + d, work + d);
  if (tol < 0.0) tol = qel_machine_precision();
  const int m = rank_by_ratio(work + d, d, tol);
  block[1] = m + 0.5;
  const int one = 1;
  for (int j = 0; j < m; ++j) {
    double *column = f + static_cast<Index>(d - 1 - j) * d;
    double scale = std::sqrt(work[d + j]);
    if (deciding_element(column, d) < 0.0) scale = -scale;
    dscal_(&d, &scale, column, &one);
  }
  return true;
}

// Whether the block at `block` has dimension d and a factor count within
// it, both compared as doubles so that a corrupt entry converts to no
// integer.
bool block_sound(const double *block, int d) {
  const double dim = block[0];
  const double m = block[1];
  return dim >= d && dim < d + 1.0 && m >= 0.0 && m < d + 1.0;
}

// x (d elements) := the block's mean + its factor times m standard Normal
// variates, drawn into the block's working space.
void mvn_draw(double *x, int d, double *block, int *igen, int iseed[4]) {
  const int m = static_cast<int>(block[1]);
  double *f = block + 2 + d;
  double *z = f + static_cast<Index>(d) * d;
  const double zero = 0.0;
  const double one = 1.0;
  qel_normal_variates_f(&zero, &one, &m, z, igen, iseed);
  std::copy(block + 2, block + 2 + d, x);
  if (m > 0) {
    const int inc = 1;
    dgemv_("N", &d, &m, &one, f + static_cast<Index>(d - m) * d, &d, z, &inc, &one, x, &inc, 1);
  }
}

// ---- Model tests

// The companion matrix of order k * order of the coefficient matrices
// (first block row, identity blocks below the block diagonal), column-major
// into c.
void companion(int k, int order, const double *coef, double *c) {
  const Index n = static_cast<Index>(k) * order;
  std::fill(c, c + n * n, 0.0);
  const Index kk = static_cast<Index>(k) * k;
  for (int l = 0; l < order; ++l)
    for (int a = 0; a < k; ++a)
      for (int b = 0; b < k; ++b) c[at(a, static_cast<Index>(l) * k + b, n)] = coef[l * kk + a * k + b];
  for (Index i = k; i < n; ++i) c[at(i, i - k, n)] = 1.0;
}

// Where the eigenvalues of a companion matrix lie.
enum class Companion {
  kInside,    // every one strictly inside the circle of radius `bound`
  kOutside,   // one is not
  kNotFound,  // the eigenvalues were not found
};

Companion companion_check(int k, int order, const double *coef, double bound, double *work, int *iwork) {
  const int n = k * order;
  double *c = work;
  double *rr = c + static_cast<Index>(n) * n;
  double *ri = rr + n;
  companion(k, order, coef, c);
  int ifail = 1;
  F02AFZ(c, &n, &n, rr, ri, iwork, &ifail);
  if (ifail != 0) return Companion::kNotFound;
  for (int i = 0; i < n; ++i)
    if (!(math::hypot(rr[i], ri[i]) < bound)) return Companion::kOutside;
  return Companion::kInside;
}

// ---- Set-up

// How the set-up ended; each failure is one row of the worker's.
enum class VarmaSetup {
  kDone,
  kNotPositiveDefinite,  // the innovation covariance
  kEigenNotFound,        // of a companion matrix
  kNotStationary,        // the AR matrices
  kNotInvertible,        // the MA matrices
  kInnovationFactor,     // the innovation covariance could not be factored
  kCloseToStationarity,  // the initial state covariance could not be formed
  kInitialFactor,        // the initial state covariance could not be factored
};

VarmaSetup varma_setup(int k, int p, int q, const double *phi, const double *theta, double *var, int ldv, double *r,
                const Sizes &sz, int *iwork) {
  const double eps = qel_machine_precision();
  // Positive-definiteness of the innovation covariance by its Cholesky
  // determinant; the factor overwrites the strict lower triangle, which is
  // restored from the upper one afterwards.
  for (int j = 0; j < k; ++j)
    for (int i = j + 1; i < k; ++i) var[at(j, i, ldv)] = var[at(i, j, ldv)];
  {
    QelCodedError errbuf = {};
    double det = 0.0;
    int ifail = 1;
    F03ABF(var, &ldv, &k, &det, r, errbuf, kCodedErrorLength, &ifail);
    if (ifail != 0) return VarmaSetup::kNotPositiveDefinite;
  }
  for (int j = 0; j < k; ++j)
    for (int i = j + 1; i < k; ++i) var[at(i, j, ldv)] = var[at(j, i, ldv)];

  double *work = r + sz.g;
  if (p > 0) {
    const Companion c = companion_check(k, p, phi, 1.0, work, iwork);
    if (c == Companion::kNotFound) return VarmaSetup::kEigenNotFound;
    if (c == Companion::kOutside) return VarmaSetup::kNotStationary;
  }
  if (q > 0) {
    const Companion c = companion_check(k, q, theta, 1.0 + std::sqrt(eps), work, iwork);
    if (c == Companion::kNotFound) return VarmaSetup::kEigenNotFound;
    if (c == Companion::kOutside) return VarmaSetup::kNotInvertible;
  }
  std::fill(work, work + k, 0.0);
  if (!mvn_block_setup(work, k, var, ldv, 2.0 * eps, r + sz.innov)) return VarmaSetup::kInnovationFactor;
  if (p > 0) {
    const int ns = static_cast<int>(sz.ns);
    double *s = work;
    int ifail = 0;
    if (k > 5 || (q == 0 && k == 5)) {
      qel_varma_init_cov_iter_f(&k, &p, phi, &q, theta, var, &ldv, s + 2 * sz.ns * sz.ns, &ns, s, &ifail);
    } else {
      const int v = k * (k + 1) / 2 + k * k * (p - 1);
      double *rhs = s + sz.ns * sz.ns;
      double *sol = rhs + v;
      double *cblk = sol + v;
      double *a = cblk + static_cast<Index>(k) * k * (q + 1);
      double *w = a + static_cast<Index>(v) * v;
      qel_varma_init_cov_direct_f(&k, &p, phi, &q, theta, &ns, var, &ldv, s, &v, rhs, sol, cblk, a, w, &ifail);
    }
    if (ifail != 0) return VarmaSetup::kCloseToStationarity;
    std::fill(r, r + sz.ns, 0.0);
    if (!mvn_block_setup(r, ns, s, ns, 2.0 * eps, r + sz.initial)) return VarmaSetup::kInitialFactor;
  }
  return VarmaSetup::kDone;
}

// ---- Generation

void varma_generate(int k, const double *xmean, int p, const double *phi, int q, const double *theta, int n, double *x,
                    int ldx, int *igen, int iseed[4], double *r, const Sizes &sz) {
  const int inc = 1;
  const double one = 1.0;
  const double minus_one = -1.0;
  const Index kk = static_cast<Index>(k) * k;
  double *innov = r + sz.innov;
  double *save = r + sz.g;
  auto column = [&](int t) { return x + static_cast<Index>(t) * ldx; };
  if (!sz.form_a) {
    double *values = r;                              // x(t-1) .. x(t-p)
    double *errors = r + static_cast<Index>(k) * p;  // e(t-1) .. e(t-q)
    for (int t = 0; t < n; ++t) {
      double *xt = column(t);
      mvn_draw(xt, k, innov, igen, iseed);
      std::copy(xt, xt + k, save);
      // The coefficient arrays hold each matrix by rows, so with the
      // transposed product they act as the matrix itself.
      for (int i = 0; i < p; ++i)
        dgemv_("T", &k, &k, &one, phi + i * kk, &k, values + static_cast<Index>(i) * k, &inc, &one, xt, &inc, 1);
      for (int j = 0; j < q; ++j)
        dgemv_("T", &k, &k, &minus_one, theta + j * kk, &k, errors + static_cast<Index>(j) * k, &inc, &one, xt, &inc,
               1);
      if (p > 0) {
        std::memmove(values + k, values, sizeof(double) * static_cast<std::size_t>(k) * (p - 1));
        std::copy(xt, xt + k, values);
      }
      if (q > 0) {
        std::memmove(errors + k, errors, sizeof(double) * static_cast<std::size_t>(k) * (q - 1));
        std::copy(save, save + k, errors);
      }
    }
  } else {
    const int m = std::max(p, q);
    const int km = k * m;
    const int kp = k * p;
    const int kq = k * q;
    // G (k m by k): block j is Phi_j - Theta_j.
    double *gmat = save + k;
    double *y = gmat + static_cast<Index>(km) * k;
    std::fill(gmat, gmat + static_cast<Index>(km) * k, 0.0);
    for (int j = 0; j < m; ++j)
      for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b) {
          double g = 0.0;
          if (j < p) g += phi[j * kk + a * k + b];
          if (j < q) g -= theta[j * kk + a * k + b];
          gmat[at(static_cast<Index>(j) * k + a, b, km)] = g;
        }
    double *s1 = r;
    if (n > 0) {
      mvn_draw(save, k, innov, igen, iseed);
      for (int i = 0; i < k; ++i) column(0)[i] = save[i] + s1[i];
    }
    const double zero = 0.0;
    for (int t = 0; t < n; ++t) {
      double *xt = column(t);
      if (q >= p) {
        // y_j = G_j e(t) + Phi_j s1
        dgemv_("N", &km, &k, &one, gmat, &km, save, &inc, &zero, y, &inc, 1);
        dgemv_("T", &k, &kp, &one, phi, &k, s1, &inc, &one, y, &inc, 1);
      } else {
        // y_j = G_j x(t) + Theta_j s1, with x(t) as a deviation
        dgemv_("N", &km, &k, &one, gmat, &km, xt, &inc, &zero, y, &inc, 1);
        dgemv_("T", &k, &kq, &one, theta, &k, s1, &inc, &one, y, &inc, 1);
      }
      for (int j = 0; j + 1 < m; ++j)
        daxpy_(&k, &one, r + static_cast<Index>(j + 1) * k, &inc, y + static_cast<Index>(j) * k, &inc);
      std::copy(y, y + km, r);
      if (t + 1 < n) {
        mvn_draw(save, k, innov, igen, iseed);
        double *next = column(t + 1);
        for (int i = 0; i < k; ++i) next[i] = save[i] + s1[i];
      }
    }
  }
  for (int t = 0; t < n; ++t) daxpy_(&k, &one, xmean, &inc, column(t), &inc);
}

}  // namespace

// ---- Covariance of the initial state

void qel_varma_init_cov_iter_f(const int *k, const int *ip, const double phi[], const int *iq, const double theta[],
                               const double var[], const int *ldv, double work[], const int *ns, double s[],
                               int *ifail) {
  const int K = *k;
  const int p = *ip;
  const int q = *iq;
  const int n = *ns;
  const Index nn = static_cast<Index>(n) * n;
  const Index kk = static_cast<Index>(K) * K;
  const double one = 1.0;
  const double zero = 0.0;
  double *s_cur = s;
  double *s_new = s + nn;
  double *w_cur = work;
  double *w_new = work + nn;
  std::fill(s_cur, s_cur + nn, 0.0);
  std::fill(w_cur, w_cur + nn, 0.0);
  if (q == 0) {
    // Pure autoregression: the companion matrix, and S := Sigma in the
    // leading block.
    companion(K, p, phi, w_cur);
    qel_matrix_copy_f("G", 1, k, k, var, ldv, s_cur, ns);
  } else {
    const int m = n / K;
    for (int j = 0; j < std::min(m, p); ++j)
      for (int a = 0; a < K; ++a)
        for (int b = 0; b < K; ++b) w_cur[at(static_cast<Index>(j) * K + a, b, n)] = phi[j * kk + a * K + b];
    for (int j = 0; j + 1 < m; ++j)
      for (int a = 0; a < K; ++a) w_cur[at(static_cast<Index>(j) * K + a, static_cast<Index>(j + 1) * K + a, n)] = 1.0;
    // G^T (K by n) in the second half of WORK: the coefficient arrays hold
    // each matrix by rows, which read by columns is its transpose.
    double *gt = w_new;
    std::fill(gt, gt + static_cast<Index>(K) * n, 0.0);
    const int len = static_cast<int>(kk);
    const int inc = 1;
    const double minus_one = -1.0;
    for (int j = 0; j < m; ++j) {
      if (j < p) dcopy_(&len, phi + j * kk, &inc, gt + j * kk, &inc);
      if (j < q) daxpy_(&len, &minus_one, theta + j * kk, &inc, gt + j * kk, &inc);
    }
    // S := G Sigma G^T through Sigma G^T (K by n) in the second half of S.
    dsymm_("L", "U", k, ns, &one, var, ldv, gt, k, &zero, s_new, k, 1, 1);
    dgemm_("T", "N", ns, ns, k, &one, gt, k, s_new, k, &zero, s_cur, ns, 1, 1);
  }
  constexpr double kTolerance = 0.001;
  int counter = 2;
  for (;;) {
    // S' := S + W S W^T (the upper triangle computed, stored on both
    // sides), W' := W W.  The product W S goes through the other half of
    // WORK before W' replaces it.
    dgemm_("N", "N", ns, ns, ns, &one, w_cur, ns, s_cur, ns, &zero, w_new, ns, 1, 1);
    dgemm_("N", "T", ns, ns, ns, &one, w_new, ns, w_cur, ns, &zero, s_new, ns, 1, 1);
    bool settled = true;
    for (Index j = 0; j < n; ++j)
      for (Index i = 0; i <= j; ++i) {
        const double value = s_cur[at(i, j, n)] + s_new[at(i, j, n)];
        if (!(std::fabs(value - s_cur[at(i, j, n)]) < kTolerance)) settled = false;
        s_new[at(i, j, n)] = value;
        s_new[at(j, i, n)] = value;
      }
    dgemm_("N", "N", ns, ns, ns, &one, w_cur, ns, w_cur, ns, &zero, w_new, ns, 1, 1);
    if (settled) {
      if (s_new != s) std::copy(s_new, s_new + nn, s);
      *ifail = 0;
      return;
    }
    std::swap(s_cur, s_new);
    std::swap(w_cur, w_new);
    if (++counter > 100) {
      *ifail = 1;
      return;
    }
  }
}

namespace {

// The unknowns of the autocovariance system: the packed lower triangle of
// Gamma(0) by columns, then Gamma(1) .. Gamma(p-1), each by columns.
struct Unknowns {
  int k;
  int packed;  // k(k+1)/2

  explicit Unknowns(int k_) : k(k_), packed(k_ * (k_ + 1) / 2) {}

  // Gamma(0)(a, b), a >= b.
  Index lower(int a, int b) const { return static_cast<Index>(b) * k - static_cast<Index>(b) * (b - 1) / 2 + (a - b); }
  // Gamma(m)(a, b) for |m| < p, through Gamma(-m) = Gamma(m)^T.
  Index of(int m, int a, int b) const {
    if (m == 0) return lower(std::max(a, b), std::min(a, b));
    if (m < 0) return of(-m, b, a);
    return packed + static_cast<Index>(m - 1) * k * k + a + static_cast<Index>(b) * k;
  }
};

}  // namespace

void qel_varma_autocov_system_f(const int *k, const int *ip, const double phi[], const int *iq, const double theta[],
                                const double var[], const int *ldv, double cblk[], double rhs[], const int *v,
                                double a[], double sol[], double work[], int *ifail) {
  const int K = *k;
  const int p = *ip;
  const int q = *iq;
  const Index V = *v;
  const Index kk = static_cast<Index>(K) * K;
  const Index ld = *ldv;
  auto Phi = [&](int l, int i, int j) { return phi[(l - 1) * kk + i * K + j]; };
  auto Theta = [&](int l, int i, int j) { return theta[(l - 1) * kk + i * K + j]; };
  auto Sig = [&](int i, int j) { return var[at(i, j, ld)]; };
  auto C = [&](int j) { return cblk + j * kk; };
  const double one = 1.0;
  const double minus_one = -1.0;
  const double zero = 0.0;

  // Cross-covariances C(j) = E[x(t) e(t-j)^T]: C(0) = Sigma,
  // C(j) = -Theta_j Sigma + sum_{i <= min(j, p)} Phi_i C(j-i).
  qel_matrix_copy_f("G", 1, k, k, var, ldv, C(0), k);
  for (int j = 1; j < q; ++j) {
    dgemm_("T", "N", k, k, k, &minus_one, theta + (j - 1) * kk, k, var, ldv, &zero, C(j), k, 1, 1);
    for (int i = 1; i <= std::min(j, p); ++i)
      dgemm_("T", "N", k, k, k, &one, phi + (i - 1) * kk, k, C(j - i), k, &one, C(j), k, 1, 1);
  }

  const Unknowns u(K);
  std::fill(a, a + V * V, 0.0);
  for (Index i = 0; i < V; ++i) a[at(i, i, V)] = 1.0;

  // Gamma(0) - sum_{k,l} Phi_k Gamma(l-k) Phi_l^T
  //   = Sigma + sum_j Theta_j Sigma Theta_j^T
  //     - sum_k sum_{j=k..q} (Phi_k C(j-k) Theta_j^T + Theta_j C(j-k)^T
  //     Phi_k^T).
  for (int b = 0; b < K; ++b)
    for (int r = b; r < K; ++r) {
      const Index row = u.lower(r, b);
      for (int k1 = 1; k1 <= p; ++k1)
        for (int l = 1; l <= p; ++l)
          for (int c = 0; c < K; ++c)
            for (int d = 0; d < K; ++d) a[at(row, u.of(l - k1, c, d), V)] -= Phi(k1, r, c) * Phi(l, b, d);
      double value = Sig(r, b);
      for (int j = 1; j <= q; ++j)
        for (int c = 0; c < K; ++c)
          for (int d = 0; d < K; ++d) value += Theta(j, r, c) * Sig(c, d) * Theta(j, b, d);
      for (int k1 = 1; k1 <= p; ++k1)
        for (int j = k1; j <= q; ++j) {
          const double *cm = C(j - k1);
          for (int c = 0; c < K; ++c)
            for (int d = 0; d < K; ++d)
              value -=
                  Phi(k1, r, c) * cm[at(c, d, K)] * Theta(j, b, d) + Theta(j, r, c) * cm[at(d, c, K)] * Phi(k1, b, d);
        }
      rhs[row] = value;
    }
  // Gamma(h) - sum_l Phi_l Gamma(h-l) = -sum_{j=h..q} Theta_j C(j-h)^T.
  for (int h = 1; h < p; ++h)
    for (int b = 0; b < K; ++b)
      for (int r = 0; r < K; ++r) {
        const Index row = u.of(h, r, b);
        for (int l = 1; l <= p; ++l)
          for (int c = 0; c < K; ++c) a[at(row, u.of(h - l, c, b), V)] -= Phi(l, r, c);
        double value = 0.0;
        for (int j = h; j <= q; ++j) {
          const double *cm = C(j - h);
          for (int c = 0; c < K; ++c) value -= Theta(j, r, c) * cm[at(b, c, K)];
        }
        rhs[row] = value;
      }

  QelCodedError errbuf = {};
  int fail = 1;
  const int n = static_cast<int>(V);
  F04ARF(a, &n, rhs, &n, sol, work, errbuf, kCodedErrorLength, &fail);
  if (fail == 0) std::copy(sol, sol + V, rhs);
  *ifail = fail;
}

void qel_varma_init_cov_direct_f(const int *k, const int *ip, const double phi[], const int *iq, const double theta[],
                                 const int *ns, const double var[], const int *ldv, double s[], const int *v,
                                 double rhs[], double sol[], double cblk[], double a[], double work[], int *ifail) {
  qel_varma_autocov_system_f(k, ip, phi, iq, theta, var, ldv, cblk, rhs, v, a, sol, work, ifail);
  if (*ifail != 0) return;
  const int K = *k;
  const int p = *ip;
  const int q = *iq;
  const Index n = *ns;
  const Index kk = static_cast<Index>(K) * K;
  const Index ld = *ldv;
  const Unknowns u(K);
  std::fill(s, s + n * n, 0.0);
  // Blocks (x(t-i), x(t-j)) = Gamma(j-i).
  for (int i = 1; i <= p; ++i)
    for (int j = 1; j <= p; ++j)
      for (int c = 0; c < K; ++c)
        for (int d = 0; d < K; ++d)
          s[at(static_cast<Index>(i - 1) * K + c, static_cast<Index>(j - 1) * K + d, n)] = rhs[u.of(j - i, c, d)];
  const Index e0 = static_cast<Index>(p) * K;
  for (int i = 1; i <= q; ++i) {
    // Blocks (e(t-i), e(t-i)) = Sigma.
    for (int c = 0; c < K; ++c)
      for (int d = 0; d < K; ++d)
        s[at(e0 + static_cast<Index>(i - 1) * K + c, e0 + static_cast<Index>(i - 1) * K + d, n)] = var[at(c, d, ld)];
    // Blocks (x(t-j), e(t-i)) = C(i-j) for i >= j, and their transposes.
    for (int j = 1; j <= std::min(i, p); ++j) {
      const double *cm = cblk + (i - j) * kk;
      for (int c = 0; c < K; ++c)
        for (int d = 0; d < K; ++d) {
          const Index row = static_cast<Index>(j - 1) * K + c;
          const Index col = e0 + static_cast<Index>(i - 1) * K + d;
          s[at(row, col, n)] = cm[at(c, d, K)];
          s[at(col, row, n)] = cm[at(c, d, K)];
        }
    }
  }
}

// ---- The worker

void G05PCF(const int *iquery, const int *mode, const int *k, const double xmean[], const int *ip, const double phi[],
            const int *iq, const double theta[], double var[], const int *ldv, const int *n, double x[], const int *ldx,
            int *igen, int iseed[4], double r[], const int *nr, int iwork[], const int *liwork, char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05pcfFailures> frame("G05PCF", errbuf, errbuf_len);
  const bool query = *iquery == 1;
  if (query) iwork[0] = 1;
  const std::int64_t needed = static_cast<std::int64_t>(std::max(*ip, *iq)) * *k;
  if (*n < 0) {
    frame.fail_message<99999>(*n);
  } else if (*k < 1) {
    frame.fail_message<99998>(*k);
  } else if (*ip < 0) {
    frame.fail_message<99997>(*ip);
  } else if (*iq < 0) {
    frame.fail_message<99996>(*iq);
  } else if (*ldv < *k) {
    frame.fail_message<99995>(*ldv, *k);
  } else if (*mode < 0 || *mode > 3) {
    frame.fail_message<99994>(*mode);
  } else if (!query && *liwork < needed) {
    frame.fail_message<99993>(*liwork, needed);
  }
  if (query) {
    if (!frame.failed()) iwork[0] = static_cast<int>(std::min<std::int64_t>(needed, INT_MAX));
    frame.finish(ifail);
    return;
  }
  if (!frame.failed()) {
    const int K = *k;
    const int p = *ip;
    const int q = *iq;
    const Sizes sz = sizes_of(K, p, q);
    if (*mode == 0 || *mode == 2) {
      const double minimum = minimum_nr(K, p, q);
      if (*nr < minimum) {
        frame.fail_message<99992>(*nr, static_cast<std::int64_t>(std::min(minimum, 9.0e18)));
      } else {
        switch (varma_setup(K, p, q, phi, theta, var, *ldv, r, sz, iwork)) {
          case VarmaSetup::kNotPositiveDefinite:
            frame.fail_message<99990>();
            break;
          case VarmaSetup::kEigenNotFound:
            frame.fail_message<99989>();
            break;
          case VarmaSetup::kNotStationary:
            frame.fail_message<99988>();
            break;
          case VarmaSetup::kNotInvertible:
            frame.fail_message<99987>();
            break;
          case VarmaSetup::kInnovationFactor:
            frame.fail_message<99986>();
            break;
          case VarmaSetup::kCloseToStationarity:
            frame.fail_message<99985>();
            break;
          case VarmaSetup::kInitialFactor:
            frame.fail_message<99984>();
            break;
          case VarmaSetup::kDone:
            break;
        }
      }
    } else if (!block_sound(r + sz.innov, K) || (p > 0 && !block_sound(r + sz.initial, static_cast<int>(sz.ns)))) {
      // Modes 1 and 3 read both blocks as an earlier set-up left them.
      frame.fail_message<99991>();
    }
    if (!frame.failed() && *mode != 1) {
      if (p > 0) {
        mvn_draw(r, static_cast<int>(sz.ns), r + sz.initial, igen, iseed);
      } else {
        for (int j = 0; j < q; ++j) mvn_draw(r + static_cast<Index>(j) * K, K, r + sz.innov, igen, iseed);
      }
    }
    if (!frame.failed() && *mode != 0) varma_generate(K, xmean, p, phi, q, theta, *n, x, *ldx, igen, iseed, r, sz);
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

// ---- The public routine

extern "C" void g05pcc(Qel_StorageOrder order, int mode, int k, const double xmean[], int p, const double phi[], int q,
                       const double theta[], const double var[], int pdv, int n, double x[], int pdx, int igen,
                       int iseed[4], double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05pcc";
  qel_public_routine<kG05pcfFailures>(
      kName, fail,
      {{xmean, "xmean"}, {phi, "phi"}, {theta, "theta"}, {var, "var"}, {x, "x"}, {iseed, "iseed"}, {r, "r"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(k >= 1, fail, kName, "k", k, "k >= 1") ||
            !qel_check<QE_INT>(p >= 0, fail, kName, "p", p, "p >= 0") ||
            !qel_check<QE_INT>(q >= 0, fail, kName, "q", q, "q >= 0") ||
            !qel_check<QE_INT>(n >= 0, fail, kName, "n", n, "n >= 0"))
          return false;
        // The reference vector's length, formed in double (exact below
        // 2^53): beyond the int range no vector of that size can be passed.
        const double kd = k;
        const double m = std::max(p, q);
        double nr_d;
        if (k >= 6) {
          nr_d = (5.0 * m * m + 1.0) * kd * kd + (4.0 * m + 3.0) * kd + 4.0;
        } else {
          const double pq = static_cast<double>(p) + q;
          const double v = p >= 1 ? kd * (kd + 1) / 2 + kd * kd * (p - 1) : kd * (kd + 1) / 2;
          nr_d = std::max(kd * kd * (q + 1.0 + pq * pq) + v * (v + 3), kd * m * (kd * m + 2)) + (pq * pq + 1) * kd * kd +
                 (4.0 * pq + 3.0) * kd + 4.0;
        }
        if (!(nr_d <= INT_MAX)) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        const int nr = static_cast<int>(nr_d);
        const bool row_major = order == Qel_RowMajor;
        if (!qel_enum_in(fail, kName, "order", order, {Qel_RowMajor, Qel_ColMajor}) ||
            !qel_check<QE_INT>(pdv >= 1, fail, kName, "pdv", pdv, "pdv > 0") ||
            !qel_check<QE_INT_2>(pdv >= k, fail, kName, "pdv", pdv, "k", k, "pdv>=k") ||
            !qel_check<QE_INT>(pdx >= 1, fail, kName, "pdx", pdx, "pdx > 0"))
          return false;
        // The series is k by n: by rows pdx spans its n columns, by columns
        // its k rows.
        if (row_major) {
          if (!qel_check<QE_INT_2>(pdx >= std::max(1, n), fail, kName, "n", n, "pdx", pdx, "pdx >= max(1,n)"))
            return false;
        } else if (!qel_check<QE_INT_2>(pdx >= k, fail, kName, "pdx", pdx, "k", k, "pdx>=k")) {
          return false;
        }
        // The worker gets a k by k column-major copy of var and, for the
        // row-major order, a k by max(1, n) column-major series buffer.
        Workspace<double> sigma(static_cast<std::int64_t>(k) * k);
        if (!sigma) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        Workspace<double> series(row_major ? static_cast<std::int64_t>(k) * std::max(1, n) : 1);
        if (!series) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        if (row_major) {
          qel_transpose_copy(k, k, var, pdv, sigma.get(), k);
        } else {
          const int ld = pdv;
          qel_matrix_copy_f("G", 1, &k, &k, var, &ld, sigma.get(), &k);
        }
        double *out = row_major ? series.get() : x;
        const int ldx = row_major ? k : pdx;
        int query_work = 1;
        const int one = 1;
        const int query = 1;
        G05PCF(&query, &mode, &k, xmean, &p, phi, &q, theta, sigma.get(), &k, &n, out, &ldx, &igen, iseed, r, &nr,
               &query_work, &one, errbuf, kCodedErrorLength, ifail);
        if (*ifail != 0) return true;
        const int liwork = std::max(query_work, 1);
        Workspace<int> iwork(liwork);
        if (!iwork) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        const int no_query = 0;
        *ifail = 1;
        G05PCF(&no_query, &mode, &k, xmean, &p, phi, &q, theta, sigma.get(), &k, &n, out, &ldx, &igen, iseed, r, &nr,
               iwork.get(), &liwork, errbuf, kCodedErrorLength, ifail);
        // The series reaches x only from a successful call that generated.
        if (*ifail == 0 && row_major && mode != 0 && n > 0) qel_transpose_copy(k, n, series.get(), k, x, pdx);
        return true;
      });
}
