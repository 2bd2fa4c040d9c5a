// Symmetric eigenproblem drivers: scaling of the matrix by a power of two
// when its largest element lies outside [1, sqrt(eps / safe minimum)],
// reduction to tridiagonal form, the orthogonal factor, the tridiagonal
// iteration, the scaling undone on the eigenvalues and the sign rule on
// the eigenvectors.  The row-major driver hands its array to the
// column-major LAPACK routines as the transpose, whose named triangle is
// the opposite one; the matrix being symmetric, that is the same matrix.
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "foundation/elementary.h"
#include "foundation/qel_foundation.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "linalg/eigen/internal_symmetric_drivers.h"
#include "linalg/services.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/internal_l2.h"

namespace qel {

void qel_norm_scale_factor(double anrm, double rmin, double rmax, double *scale, int *flag) {
  double base = 1.0;
  double g = 0.0;
  if (anrm > rmax) {
    *flag = 1;
    base = 0.5;
    g = math::log(anrm) - math::log(rmax);
  } else if (anrm < rmin && anrm > 0.0) {
    *flag = 1;
    base = 2.0;
    g = math::log(rmin) - math::log(anrm);
  } else {
    *flag = 0;
    *scale = 1.0;
    return;
  }
  // The power is capped at 1021 before it becomes an integer, so that an
  // infinite norm (or a distance too large for an int) gives 1021.
  constexpr int kMaxPower = 1021;
  const double steps = g / math::log(2.0);
  int k = kMaxPower;
  if (steps < kMaxPower) k = static_cast<int>(std::trunc(steps)) + 1;
  if (k > kMaxPower) k = kMaxPower;

  double result = 1.0;
  double power = base;
  while (k > 0) {
    if (k % 2 == 1) result *= power;
    k /= 2;
    power *= power;
  }
  *scale = result;
}

namespace {

bool is_letter(const char *c, char upper, char lower) { return c[0] == upper || c[0] == lower; }

// Upper bound of the unscaled range: sqrt(eps / safe minimum).
double upper_safe_norm() { return std::sqrt(x02ajc() / x02akc()); }

// Scales the named triangle of an n by n matrix column by column; element
// (i, j), 1-based, at a + (i-1)*row_step + (j-1)*col_step.
void scale_triangle(bool upper, int n, double sigma, double *a, std::ptrdiff_t row_step,
                    std::ptrdiff_t col_step) {
  for (int j = 1; j <= n; ++j) {
    double *column = a + static_cast<std::ptrdiff_t>(j - 1) * col_step;
    if (upper) {
      qel_blas_dscal(j, sigma, column, row_step);
    } else {
      qel_blas_dscal(n - j + 1, sigma, column + static_cast<std::ptrdiff_t>(j - 1) * row_step,
                     row_step);
    }
  }
}

// In-place transpose of an n by n matrix with leading dimension ld.
void transpose_square(int n, double *a, int ld) {
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    for (std::ptrdiff_t i = j + 1; i < n; ++i) {
      double &x = a[i + j * ld];
      double &y = a[j + i * ld];
      const double t = x;
      x = y;
      y = t;
    }
  }
}

}  // namespace

void qel_sym_eigen(const char *jobz, const char *uplo, int n, double *a, int lda, double *w,
                   double *work, int lwork, int *info) {
  const bool vectors = is_letter(jobz, 'V', 'v');
  const bool upper = is_letter(uplo, 'U', 'u');
  const int min_ld = n > 1 ? n : 1;
  const long long min_work = n > 0 ? 3LL * n : 1LL;
  if ((!vectors && !is_letter(jobz, 'N', 'n')) || (!upper && !is_letter(uplo, 'L', 'l')) ||
      n < 0 || lda < min_ld || lwork < min_work) {
    *info = 1;
    return;
  }
  if (n == 0) {
    *info = 0;
    return;
  }

  // The row-major triangle is the opposite triangle of the transpose.
  const char *cm_uplo = upper ? "L" : "U";
  const double rmax = upper_safe_norm();
  const double anrm = dlansy_("M", cm_uplo, &n, a, &lda, work, 1, 1);
  double sigma = 1.0;
  int scaled = 0;
  qel_norm_scale_factor(anrm, 1.0, rmax, &sigma, &scaled);
  if (scaled == 1) scale_triangle(upper, n, sigma, a, lda, 1);

  double *e = work;
  double *tau = work + n;
  double *scratch = work + 2 * static_cast<std::ptrdiff_t>(n);
  const int scratch_len = lwork - 2 * n;
  int status = 0;
  dsytrd_(cm_uplo, &n, a, &lda, w, e, tau, scratch, &scratch_len, &status, 1);
  if (!vectors) {
    dsterf_(&n, w, e, &status);
  } else {
    dorgtr_(cm_uplo, &n, a, &lda, tau, scratch, &scratch_len, &status, 1);
    // The orthogonal factor is column-major in the array: its transpose as
    // row-major storage.
    transpose_square(n, a, lda);
    qel_tridiag_eigen(jobz, n, w, e, a, lda, work + n, &status);
  }
  if (status != 0) {
    *info = 2;
    return;
  }
  if (scaled == 1) qel_blas_dscal(n, 1.0 / sigma, w, 1);
  if (vectors) qel_eigvec_sign_rule(n, a, lda, 1);
  *info = 0;
}

namespace byval {

void F02FAF(const char *job, const char *uplo, int n, double *a, int lda, double *w, double *work,
            int lwork, int *ifail, int /*len_job*/, int /*len_uplo*/) {
  static constexpr char kName[] = "F02FAF";
  const bool vectors = is_letter(job, 'V', 'v');
  const bool upper = is_letter(uplo, 'U', 'u');
  const int min_ld = n > 1 ? n : 1;
  const long long min_work = n > 0 ? 3LL * n : 1LL;
  int errors = 0;
  if (!vectors && !is_letter(job, 'N', 'n')) {
    const char value[2] = {job[0], '\0'};
    qel_invalid_param_char(value, "JOB", *ifail, &errors, kName, 1, 3, 6);
  }
  if (!upper && !is_letter(uplo, 'L', 'l')) {
    const char value[2] = {uplo[0], '\0'};
    qel_invalid_param_char(value, "UPLO", *ifail, &errors, kName, 1, 4, 6);
  }
  if (n < 0) qel_invalid_param_int(n, "N", *ifail, &errors, kName, 1, 6);
  if (lda < min_ld) qel_invalid_param_int(lda, "LDA", *ifail, &errors, kName, 3, 6);
  if (lwork < min_work) qel_invalid_param_int(lwork, "LWORK", *ifail, &errors, kName, 5, 6);

  if (qel_parameter_count_exit(kName, errors, ifail)) return;
  if (n == 0) {
    // Nothing to compute (and the arrays may be null).
    *ifail = qel_error_exit(*ifail, 0, kName, 0, nullptr);
    return;
  }

  const double rmax = upper_safe_norm();
  const double anrm = qel_dlansy_char("Max", uplo, n, a, lda, work, 3, 1);
  double sigma = 1.0;
  int scaled = 0;
  qel_norm_scale_factor(anrm, 1.0, rmax, &sigma, &scaled);
  if (scaled == 1) scale_triangle(upper, n, sigma, a, 1, lda);

  double *e = work;
  double *tau = work + n;
  double *scratch = work + 2 * static_cast<std::ptrdiff_t>(n);
  const int scratch_len = lwork - 2 * n;
  int status = 0;
  dsytrd_(uplo, &n, a, &lda, w, e, tau, scratch, &scratch_len, &status, 1);
  if (!vectors) {
    dsterf_(&n, w, e, &status);
  } else {
    dorgtr_(uplo, &n, a, &lda, tau, scratch, &scratch_len, &status, 1);
    dsteqr_(job, &n, w, e, a, &lda, work + n, &status, 1);
  }
  if (status != 0) {
    char message[200];
    std::snprintf(message, sizeof message,
                  " ** The QR algorithm failed to converge:\n"
                  " ** %6" PRId64 " off-diagonal elements of the tridiagonal form have not converged",
                  static_cast<std::int64_t>(status));
    *ifail = qel_error_exit(*ifail, 2, kName, 2, message);
    return;
  }
  if (scaled == 1) qel_blas_dscal(n, 1.0 / sigma, w, 1);
  if (vectors) qel_eigvec_sign_rule(n, a, 1, lda);
  *ifail = qel_error_exit(*ifail, 0, kName, 0, nullptr);
}

}  // namespace byval

}  // namespace qel
