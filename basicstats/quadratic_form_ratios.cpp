// Moments of ratios of quadratic forms in x ~ N(mu, Sigma):
// E[(x'Ax / x'Bx)^p], the same with the linear form ela'x or the quadratic
// form x'Cx as an extra factor of the numerator.  Each moment is
//   1/(p-1)! integral over t >= 0 of t^(p-1) E[num(x) (x'Ax)^p exp(-t x'Bx)],
// and after Sigma = LL' and the eigen decomposition L'BL = V diag(lambda) V'
// the expectation at t is that of a Normal vector with independent
// components, scaled by delta_i = (2 t lambda_i + 1)^(-1/2): a sum over
// the partitions of p of products of traces and bilinear forms.  When B is
// singular only the moments below a bound set by its rank exist.
#include <cmath>
#include <cstdint>
#include <limits>

#include "basicstats/internal.h"
#include "basicstats/square_matrix_copy.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/services.h"

namespace qel {

namespace {

// g01nbc checks n > 1 and l1 <= l2 <= 12 itself, before it copies the
// matrices, and names CASE and MEAN by its enumerations: those failures of
// the worker carry no public report.
constexpr WorkerFailure kG01nbfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .le. 1: N = ',I16,'.')"},
    {.ierror = 1,
     .message = 99997,
     .lines = "(' ** On entry, LDA .lt. N: LDA = ',I16,' N = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pda = %s, n = %s.\nConstraint: pda >= n."},
    {.ierror = 1,
     .message = 99996,
     .lines = "(' ** On entry, LDB .lt. N: LDB = ',I16,' N = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pdb = %s, n = %s.\nConstraint: pdb >= n."},
    {.ierror = 1,
     .message = 99994,
     .lines = "(' ** On entry, LDSIG .lt. N:',/,4X,'LDSIG = ',I16,', N = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pdsig = %s, n = %s.\nConstraint: pdsig >= n."},
    {.ierror = 1,
     .message = 99995,
     .lines = "(' ** On entry, LDC .lt. N: LDC = ',I16,' N = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pdc < n: pdc = %s, n = %s."},
    {.ierror = 1,
     .message = 99993,
     .lines = "(' ** On entry, L1 .lt. 1: L1 = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, l1 = %s.\nConstraint: l1 >= 1."},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, L2 .lt. L1: L1 = ',I16,' L2 = ',I16,'.')"},
    {.ierror = 1, .message = 99991, .lines = "(' ** On entry, L2 .gt. 12: L2 = ',I16,'.')"},
    {.ierror = 1, .message = 99990, .lines = "(' ** On entry, CASE is not valid: CAZE = ',A1,'.')"},
    {.ierror = 1, .message = 99989, .lines = "(' ** On entry, MEAN is not valid: MEAN = ',A1,'.')"},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, EPS .lt. machine precision: EPS = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, if eps != 0, eps < machine precision: eps = %s."},
    {.ierror = 2,
     .message = 99986,
     .lines = "(' ** On entry, SIGMA is not positive-definite.')",
     .code = QE_POS_DEF,
     .text = "QE_POS_DEF:\n    On entry, sigma is not positive-definite."},
    {.ierror = 5,
     .message = 99988,
     .lines = "(' ** Failure in computing eigenvalues.')",
     .code = QE_EIGENVALUES,
     .text = "QE_EIGENVALUES:\n    Failure in computing eigenvalues."},
    {.ierror = 2,
     .message = 99987,
     .lines = "(' ** On entry, B is not positive semi-definite or is ','null.')",
     .code = QE_POS_SEMI_DEF,
     .text = "QE_POS_SEMI_DEF:\n    On entry, b is not positive semi-definite or is null."},
    {.ierror = 3,
     .message = 99983,
     .lines = "(' ** Only ',I16,' moments exist, less than L1 = ',I16,'.')",
     .code = QE_MOMENTS,
     .text = "QE_MOMENTS:\n    Only %s moments exist, less than l1 = %s."},
    {.ierror = 6,
     .message = 99982,
     .lines = "(' ** Only ',I16,' moments exist, less than L2 = ',I16,'.')",
     .code = QE_SOME_MOMENTS,
     .text = "QE_SOME_MOMENTS:\n    Only %s moments exist, less than l2 = %s."},
    {.ierror = 4,
     .message = 99985,
     .lines = "(' ** The matrix L''BL is not positive semi-definite or i','s null.')",
     .code = QE_POS_SEMI_DEF,
     .text = "QE_POS_SEMI_DEF:\n    The matrix LBL is not positive semi-definite or is null."},
    {.ierror = 7,
     .message = 99984,
     .lines = "(' ** Full accuracy not achieved in integration.')",
     .code = QE_ACCURACY,
     .text = "QE_ACCURACY:\n    Full accuracy not achieved in integration."},
};

// Position (0-based) of (i, j), i <= j, 0-based, in a packed upper triangle.
inline std::int64_t up(int i, int j) {
  const std::int64_t j64 = j;
  return j64 * (j64 + 1) / 2 + i;
}

// Sets to 0 the eigenvalues r[0..] not above tol, from the smallest up to
// the first one above it, and returns the number of the others (the rank).
// *negative: the smallest eigenvalue lies below -tol.
int zero_small_eigenvalues(int n, double *r, double tol, bool *negative) {
  *negative = r[0] < -tol;
  int i = 0;
  while (i < n && r[i] <= tol) r[i++] = 0.0;
  return n - i;
}

// The number of moments that exist (-1: all) for the kind (R, L, Q) when
// B has rank k < n and V0 holds the n - k eigenvectors of its null space:
// a moment of order p exists unless the numerator is non-zero on that
// null space, with the bounds of the rank set by the kind and by which of
// A (and C, ela) vanish there.  work: n^2 doubles.
int moments_exist(char kind, int n, const double *a, int lda, const double *c, int ldc, const double *ela,
                  const double *v, double *work, int k) {
  if (k == n) return -1;
  const double eps = qel_machine_precision();
  const int nz = n - k;
  const double one = 1.0, zero = 0.0;
  // W = A V0.
  dsymm_("L", "L", &n, &nz, &one, a, &lda, v, &n, &zero, work, &n, 1, 1);
  if (qel_matrix_norm_f("M", 1, "G", 1, &n, &nz, work, &n) < eps) return -1;
  const int inc = 1;
  // True when V0'MV0 vanishes (M V0 in work), in absolute value: the
  // signs of the eigenvectors are arbitrary, so a negative element is as
  // far from zero as a positive one.
  auto restricted_zero = [&]() {
    for (int j = 0; j < nz; ++j)
      for (int i = j; i < nz; ++i)
        if (std::fabs(ddot_(&n, v + static_cast<std::int64_t>(i) * n, &inc, work + static_cast<std::int64_t>(j) * n,
                            &inc)) > eps)
          return false;
    return true;
  };
  const bool za = restricted_zero();
  if (kind == 'R') return za ? k - 1 : (k - 1) / 2;
  bool zb;
  if (kind == 'L') {
    zb = true;
    for (int i = 0; i < nz; ++i)
      if (std::fabs(ddot_(&n, v + static_cast<std::int64_t>(i) * n, &inc, ela, &inc)) > eps) zb = false;
  } else {
    dsymm_("L", "L", &n, &nz, &one, c, &ldc, v, &n, &zero, work, &n, 1, 1);
    if (qel_matrix_norm_f("M", 1, "G", 1, &n, &nz, work, &n) < eps) return za ? k + 1 : (k + 1) / 2;
    zb = restricted_zero();
  }
  if (za && zb) return k;
  if (za) return k - 1;
  if (zb) return k / 2;
  return (k - 1) / 2;
}

// Record handed through the quadrature to the integrand; workspace
// positions are 0-based.
struct RatioIntegrandParams {
  int kind;  // 1 R, 2 L, 3 Q
  int with_mean;
  int n;
  int p;
  int count;  // partitions of p
  std::int64_t eigenvalues, mean, linear, a_tilde, c_tilde;
  int table[77 * 12];
};

// sum over i of the products of tau_j^(k_j - e_j) over the factors whose
// exponent is positive, e the parts removed (one of l, one of i, or two
// of i); indices 1-based, 0 for none.
double partition_product(int p, const int *k, int ldt, const double *tau, int l, int i, int twice) {
  double prod = 1.0;
  for (int j = 1; j <= p; ++j) {
    int e = k[(j - 1) * ldt];
    if (j == l) --e;
    if (j == i) e -= twice ? 2 : 1;
    for (int m = 0; m < e; ++m) prod *= tau[j - 1];
  }
  return prod;
}

// The term of one partition (multiplicities k, stride ldt) for the kind
// 0 (zero), 1 (ratio), 2 (one extra linear or quadratic factor without the
// cross terms) or 3 (quadratic factor with the mean).
double partition_term(int kind, int p, const int *k, int ldt, const double *tau, const double *z, const double *w,
                      double s) {
  if (kind == 0) return 0.0;
  const double base = partition_product(p, k, ldt, tau, 0, 0, 0);
  if (kind == 1) return base;
  double s1 = 0.0;
  for (int i = 1; i <= p; ++i) {
    const int ki = k[(i - 1) * ldt];
    if (ki > 0) s1 += ki * i * z[i - 1] * partition_product(p, k, ldt, tau, 0, i, 0);
  }
  double value = s * base + 2.0 * s1;
  if (kind == 3) {
    double s2 = 0.0;
    for (int i = 1; i <= p; ++i) {
      const int ki = k[(i - 1) * ldt];
      if (ki >= 2)
        s2 += static_cast<double>(ki - 1) * ki * i * i * w[up(i - 1, i - 1)] *
              partition_product(p, k, ldt, tau, 0, i, 1);
      if (ki == 0) continue;
      for (int l = 1; l < i; ++l) {
        const int kl = k[(l - 1) * ldt];
        if (kl > 0) s2 += 2.0 * kl * l * ki * i * w[up(l - 1, i - 1)] * partition_product(p, k, ldt, tau, l, i, 0);
      }
    }
    value += 4.0 * s2;
  }
  return value;
}

// t^(p-1) E[num (x'A_t x)^p] |I + 2t Lambda|^(-1/2) exp(...) at t for the
// order p in the record; scratch from the start of the workspace.
double ratio_integrand_value(double t, const RatioIntegrandParams &rec, double *wk) {
  const int n = rec.n, p = rec.p;
  const std::int64_t d = static_cast<std::int64_t>(n) * (static_cast<std::int64_t>(n) + 1) / 2;
  const double *lambda = wk + rec.eigenvalues;
  const double *m = wk + rec.mean;
  const double *cvec = wk + rec.linear;
  const double *at = wk + rec.a_tilde;
  const double *ct = wk + rec.c_tilde;
  double *c_t = wk;
  double *m_t = c_t + n;
  double *C_t = m_t + n;
  double *A_t = C_t + d;
  double *power = A_t + d;
  double *product = power + d;
  double *u = product + d;  // n by p
  const bool with_mean = rec.with_mean != 0;
  const int case_kind = rec.kind;

  // The scale factors delta_i live in the product buffer until the powers
  // of A_t need it.
  double *dl = product;
  double g = 1.0;
  for (int i = 0; i < n; ++i) {
    dl[i] = 1.0 / std::sqrt(2.0 * t * lambda[i] + 1.0);
    g *= dl[i];
    if (i + 1 < p) g *= t;
  }
  for (int e = 0; e < p - n - 1; ++e) g *= t;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) A_t[up(i, j)] = dl[i] * dl[j] * at[up(i, j)];
  double s = 0.0;
  if (with_mean)
    for (int i = 0; i < n; ++i) m_t[i] = dl[i] * m[i];
  if (case_kind == 2)
    for (int i = 0; i < n; ++i) c_t[i] = dl[i] * cvec[i];
  if (case_kind == 3) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) C_t[up(i, j)] = dl[i] * dl[j] * ct[up(i, j)];
    for (int i = 0; i < n; ++i) s += C_t[up(i, i)];
  }
  double e = 1.0;
  if (with_mean) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += m[i] * m[i] - m_t[i] * m_t[i];
    e = math::exp(-0.5 * sum);
  }

  double tau[12], z[12], w[78];
  const int one = 1;
  const double alpha = 1.0, beta = 0.0;
  for (int r = 1; r <= p; ++r) {
    if (r == 1) {
      for (std::int64_t k = 0; k < d; ++k) power[k] = A_t[k];
    } else {
      qel_packed_sym_product("U", 1, &n, A_t, power, product);
      for (std::int64_t k = 0; k < d; ++k) power[k] = product[k];
    }
    tau[r - 1] = qel_packed_trace("U", 1, &n, power);
    double *ur = u + static_cast<std::int64_t>(r - 1) * n;
    if (with_mean) dspmv_("U", &n, &alpha, power, m_t, &one, &beta, ur, &one, 1);
    if (case_kind == 3) {
      double zr = 0.0;
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) zr += 2.0 * C_t[up(i, j)] * power[up(i, j)];
        zr += C_t[up(j, j)] * power[up(j, j)];
      }
      z[r - 1] = zr;
    }
  }
  int kind = 1;
  if (case_kind == 2) kind = with_mean ? 2 : 0;
  if (case_kind == 3) kind = with_mean ? 3 : 2;
  if (with_mean) {
    // C_t m_t in the product buffer, once the powers are done.
    double *cm = product;
    if (case_kind == 2) s += ddot_(&n, c_t, &one, m_t, &one);
    if (case_kind == 3) {
      dspmv_("U", &n, &alpha, C_t, m_t, &one, &beta, cm, &one, 1);
      s += ddot_(&n, m_t, &one, cm, &one);
    }
    for (int r = 1; r <= p; ++r) {
      const double *ur = u + static_cast<std::int64_t>(r - 1) * n;
      tau[r - 1] += r * ddot_(&n, m_t, &one, ur, &one);
      if (case_kind == 2) z[r - 1] = ddot_(&n, c_t, &one, ur, &one);
      if (case_kind == 3) z[r - 1] += 2.0 * ddot_(&n, cm, &one, ur, &one);
    }
    if (case_kind == 3) {
      // W(i, r) = u_i' C_t u_r, i <= r; C_t u_r in the product buffer.
      double *cu = product;
      for (int r = 1; r <= p; ++r) {
        dspmv_("U", &n, &alpha, C_t, u + static_cast<std::int64_t>(r - 1) * n, &one, &beta, cu, &one, 1);
        for (int i = 1; i <= r; ++i) w[up(i - 1, r - 1)] = ddot_(&n, u + static_cast<std::int64_t>(i - 1) * n, &one, cu, &one);
      }
    }
  }

  // The weights 2^p p! / prod (2j)^(k_j) k_j! as running products.
  double sum = 0.0;
  for (int q = 0; q < rec.count; ++q) {
    const int *k = rec.table + q;
    double weight = 1.0;
    for (int j = 1; j <= p; ++j) weight *= 2.0 * j;
    for (int j = 1; j <= p; ++j) {
      const int kj = k[(j - 1) * 77];
      for (int m2 = 1; m2 <= kj; ++m2) weight /= 2.0 * j * m2;
    }
    sum += weight * partition_term(kind, p, k, 77, tau, z, w, s);
  }
  return g * e * sum;
}

double ratio_integrand(const double *t, void *params, void *wk, void * /*unused1*/, void * /*unused2*/) {
  return ratio_integrand_value(*t, *static_cast<const RatioIntegrandParams *>(params), static_cast<double *>(wk));
}

// Whether the n values x[0], x[inc], ... are all finite.
bool all_finite(int n, const double *x, std::int64_t inc = 1) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(x[i * inc])) return false;
  return true;
}

// Whether the lower triangle of the n by n matrix m (leading dimension
// ld) is finite.
bool lower_finite(int n, const double *m, int ld) {
  for (int j = 0; j < n; ++j)
    if (!all_finite(n - j, m + static_cast<std::int64_t>(j) * ld + j)) return false;
  return true;
}

}  // namespace

void G01NBF(const char *kase, int kase_len, const char *mean, int mean_len, const int *n, const double a[],
            const int *lda, const double b[], const int *ldb, const double c[], const int *ldc, const double ela[],
            const double emu[], const double sigma[], const int *ldsig, const int *l1, const int *l2, int *lmax,
            double rmom[], double *abserr, const double *eps, double wk[], char *errbuf, int errbuf_len,
            int *ifail) {
  qel_check_char_length(kase_len, 1);
  qel_check_char_length(mean_len, 1);
  RefWorkerFrame<kG01nbfFailures> frame("G01NBF", errbuf, errbuf_len);
  const int order = *n;
  const char kind = qel_upper_letter(kase);
  const char mean_letter = qel_upper_letter(mean);
  const double precision = qel_machine_precision();
  if (order <= 1) {
    frame.fail_message<99999>(order);
  } else if (*lda < order) {
    frame.fail_message<99997>(*lda, order);
  } else if (*ldb < order) {
    frame.fail_message<99996>(*ldb, order);
  } else if (*ldsig < order) {
    frame.fail_message<99994>(*ldsig, order);
  } else if (kind == 'Q' && *ldc < order) {
    frame.fail_message<99995>(*ldc, order);
  } else if (*l1 < 1) {
    frame.fail_message<99993>(*l1);
  } else if (*l2 < *l1) {
    frame.fail_message<99992>(*l1, *l2);
  } else if (*l2 > 12) {
    frame.fail_message<99991>(*l2);
  } else if (kind != 'R' && kind != 'L' && kind != 'Q') {
    frame.fail_message<99990>(kase[0]);
  } else if (mean_letter != 'M' && mean_letter != 'Z') {
    frame.fail_message<99989>(mean[0]);
  } else if (*eps != 0.0 && *eps < precision) {
    frame.fail_message<99998>(*eps);
  }
  if (frame.failed()) {
    frame.finish(ifail);
    return;
  }

  const double tol = *eps != 0.0 ? *eps : std::sqrt(precision);
  const std::int64_t nn = static_cast<std::int64_t>(order) * order;
  const std::int64_t d = static_cast<std::int64_t>(order) * (static_cast<std::int64_t>(order) + 1) / 2;
  double *V = wk;
  double *P = wk + nn;
  double *evec = wk + 2 * nn;
  const std::int64_t a_tilde = 2 * nn + static_cast<std::int64_t>(order) * (static_cast<std::int64_t>(*l2) + 4);
  const std::int64_t chol = a_tilde + d;
  const std::int64_t lambda = chol + d;
  const std::int64_t linear = lambda + order;
  const std::int64_t mvec = linear + order;
  double *L = wk + chol;
  double *r = wk + lambda;
  const int one = 1;
  const double alpha = 1.0, beta = 0.0;

  qel_lower_packed_copy(order, sigma, *ldsig, L);
  // A NaN or infinite element is refused before DPPTRF, which lets a NaN
  // pivot through.
  int info = qel_packed_finite(order, L) ? 0 : 1;
  if (info == 0) dpptrf_("L", &order, L, &info, 1);
  if (info != 0) {
    frame.fail_message<99986>();
    frame.finish(ifail);
    return;
  }
  int inner = 1;
  F02ABZ(b, ldb, &order, r, V, &order, evec, &inner);
  if (inner != 0) {
    frame.fail_message<99988>();
    frame.finish(ifail);
    return;
  }
  bool negative = false;
  int rank = zero_small_eigenvalues(order, r, tol, &negative);
  if (rank == 0 || negative) {
    frame.fail_message<99987>();
    frame.finish(ifail);
    return;
  }
  const int exist = moments_exist(kind, order, a, *lda, c, *ldc, ela, V, P, rank);
  int last = *l2;
  bool some_missing = false;
  if (exist != -1 && exist < *l1) {
    *lmax = exist;
    frame.fail_message<99983>(exist, *l1);
    frame.finish(ifail);
    return;
  }
  if (exist != -1 && exist < *l2) {
    some_missing = true;
    last = exist;
  }

  // P := L'BL (lower triangle, column-major), then its eigen decomposition.
  {
    std::int64_t k = 0;
    for (int i = 0; i < order; ++i) {
      const int len = order - i;
      double *col = P + static_cast<std::int64_t>(i) * order + i;
      dsymv_("L", &len, &alpha, b + static_cast<std::int64_t>(i) * *ldb + i, ldb, L + k, &one, &beta, col, &one, 1);
      dtpmv_("L", "T", "N", &len, L + k, col, &one, 1, 1, 1);
      k += len;
    }
  }
  F02ABZ(P, &order, &order, r, V, &order, evec, &inner);
  if (inner != 0) {
    frame.fail_message<99988>();
    frame.finish(ifail);
    return;
  }
  rank = zero_small_eigenvalues(order, r, tol, &negative);
  if (rank == 0 || negative) {
    frame.fail_message<99985>();
    frame.finish(ifail);
    return;
  }
  // P := L V.
  for (int i = 0; i < order; ++i) {
    double *col = P + static_cast<std::int64_t>(i) * order;
    dcopy_(&order, V + static_cast<std::int64_t>(i) * order, &one, col, &one);
    dtpmv_("L", "N", "N", &order, L, col, &one, 1, 1, 1);
  }
  // The packed upper triangle of P'MP for the symmetric M (lower triangle).
  auto congruence = [&](const double *m, int ldm, double *out) {
    for (int i = 0; i < order; ++i) {
      dsymv_("L", &order, &alpha, m, &ldm, P + static_cast<std::int64_t>(i) * order, &one, &beta, evec, &one, 1);
      const int cols = i + 1;
      dgemv_("T", &order, &cols, &alpha, P, &order, evec, &one, &beta, out + up(0, i), &one, 1);
    }
  };
  congruence(a, *lda, wk + a_tilde);
  const bool with_mean = mean_letter == 'M';
  if (with_mean) {
    dcopy_(&order, emu, &one, evec, &one);
    dtpsv_("L", "N", "N", &order, L, evec, &one, 1, 1, 1);
    dgemv_("T", &order, &order, &alpha, V, &order, evec, &one, &beta, wk + mvec, &one, 1);
  }
  if (kind == 'L') dgemv_("T", &order, &order, &alpha, P, &order, ela, &one, &beta, wk + linear, &one, 1);
  if (kind == 'Q') congruence(c, *ldc, wk + chol);

  RatioIntegrandParams rec{};
  rec.kind = kind == 'R' ? 1 : kind == 'L' ? 2 : 3;
  rec.with_mean = with_mean ? 1 : 0;
  rec.n = order;
  rec.eigenvalues = lambda;
  rec.mean = mvec;
  rec.linear = linear;
  rec.a_tilde = a_tilde;
  rec.c_tilde = chol;
  // A NaN or an infinity in A, in the numerator's ela or C, or in the
  // mean leaves the integrand undefined at every t: the moments are NaN,
  // and the quadrature, which could only run to its limit on them, is not
  // started.
  const bool undefined = !lower_finite(order, a, *lda) || (kind == 'L' && !all_finite(order, ela)) ||
                         (kind == 'Q' && !lower_finite(order, c, *ldc)) || (with_mean && !all_finite(order, emu));
  double factor = 1.0;  // (p - 1)!
  for (int p = 2; p < *l1; ++p) factor *= p;
  double worst = undefined ? std::numeric_limits<double>::quiet_NaN() : 0.0;
  bool integration_failed = false;
  for (int p = *l1; p <= last; ++p) {
    if (undefined) {
      rmom[p - *l1] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    int ldt = 77, count = 0, partition_fail = 0, pp = p;
    qel_integer_partitions(&pp, rec.table, &ldt, &count, &partition_fail);
    rec.p = p;
    rec.count = count;
    const double bound = 0.0, epsabs = 0.0;
    const int range = 1;
    double result = 0.0, err = 0.0;
    int ier = 0;
    qel_quad_semi_infinite(qel_quad_user_function(&ratio_integrand), qel_call_integrand5, &bound, &range, &epsabs,
                           &tol, &result, &err, &ier, &rec, wk, nullptr, nullptr);
    // Every order's failure counts, and the error estimate is scaled as
    // the moment is, so that ABSERR bounds the error of a returned moment.
    if (ier != 0) integration_failed = true;
    rmom[p - *l1] = result / factor;
    worst = std::fmax(worst, err / factor);
    factor *= p;
  }
  *abserr = worst;
  *lmax = last;
  if (integration_failed) {
    frame.fail_message<99984>();
  } else if (some_missing) {
    frame.fail_message<99982>(exist, *l2);
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g01nbc(Qel_StorageOrder order, Qel_RatioType ratio_type, Qel_MeanTerm mean, int n, const double a[],
                       int pda, const double b[], int pdb, const double c[], int pdc, const double ela[],
                       const double emu[], const double sigma[], int pdsig, int l1, int l2, int *lmax, double rmom[],
                       double *abserr, double eps, QelErrorRecord *fail) {
  constexpr const char *kName = "g01nbc";
  qel_public_routine<kG01nbfFailures>(
      kName, fail,
      {{a, "a"},
       {b, "b"},
       {c, "c"},
       {ela, "ela"},
       {emu, "emu"},
       {sigma, "sigma"},
       {lmax, "lmax"},
       {rmom, "rmom"},
       {abserr, "abserr"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "ratio_type", ratio_type, {Qel_RatioMoments, Qel_LinearRatio, Qel_QuadRatio}))
          return false;
        const char kind = ratio_type == Qel_RatioMoments ? 'R' : ratio_type == Qel_LinearRatio ? 'L' : 'Q';
        if (!qel_enum_in(fail, kName, "mean", mean, {Qel_MeanInclude, Qel_MeanZero})) return false;
        const char mean_letter = mean == Qel_MeanInclude ? 'M' : 'Z';
        if (!qel_check<QE_INT>(n > 1, fail, kName, "n", n, "n > 1")) return false;
        if (!qel_check<QE_INT_2>(l2 >= l1 && l2 <= 12, fail, kName, "l1", l1, "l2", l2, "l1 <= l2 <= 12"))
          return false;
        const double *a_use = a, *b_use = b, *c_use = c, *sigma_use = sigma;
        int lda = pda, ldb = pdb, ldc = pdc, ldsig = pdsig;
        const std::int64_t nn = static_cast<std::int64_t>(n) * n;
        const bool rows = order == Qel_RowMajor;
        Workspace<double> a_copy(rows ? nn : 0), b_copy(rows ? nn : 0), c_copy(rows ? nn : 0),
            s_copy(rows ? nn : 0);
        if (rows) {
          if (!copy_row_major_square(fail, kName, "pda", pda, n, a, a_copy)) return false;
          if (!copy_row_major_square(fail, kName, "pdb", pdb, n, b, b_copy)) return false;
          if (!qel_check<QE_INT>(pdc > 0, fail, kName, "pdc", pdc, "pdc > 0")) return false;
          if (pdc < (kind == 'Q' ? n : 1)) {
            char name[32];
            x04mcc(ratio_type, name);
            qel_report<QE_ENUM_INT_2>(fail, kName, "ratio_type", static_cast<const char *>(name), "n", n, "pdc", pdc,
                                      "if (ratio_type == Qel_QuadRatio) then pdc >= n else pdc >= 1");
            return false;
          }
          if (!c_copy) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          if (kind == 'Q') {
            qel_transpose_copy(n, n, c, pdc, c_copy.get(), n);
          } else {
            c_copy[0] = c[0];
          }
          if (!copy_row_major_square(fail, kName, "pdsig", pdsig, n, sigma, s_copy)) return false;
          a_use = a_copy.get();
          b_use = b_copy.get();
          c_use = c_copy.get();
          sigma_use = s_copy.get();
          lda = ldb = ldsig = n;
          ldc = kind == 'Q' ? n : 1;
        } else if (!qel_enum_in(fail, kName, "order", order, {Qel_ColMajor})) {
          return false;
        }
        Workspace<double> wk(static_cast<std::int64_t>(n) *
                             (static_cast<std::int64_t>(l2) + 3 * static_cast<std::int64_t>(n) + 8));
        if (!wk) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        G01NBF(&kind, 1, &mean_letter, 1, &n, a_use, &lda, b_use, &ldb, c_use, &ldc, ela, emu, sigma_use, &ldsig,
               &l1, &l2, lmax, rmom, abserr, &eps, wk.get(), errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
