// Matrix norms: the checked routines over DLANGE and DLANSY, their row-major
// and letter adapters, the by-reference norm computed here, and the
// overflow-safe conversion of a scaled sum of squares into a norm.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "foundation/services.h"
#include "foundation/worker.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/checked_frame.h"
#include "linalg/interface/internal.h"
#include "linalg/interface/internal_l2.h"
#include "linalg/interface/qel_f06.h"

namespace qel {

namespace {

constexpr const char *kNameGe = "qel_dge_norm (f16rac)";
constexpr const char *kNameSy = "qel_dsy_norm (f16rcc)";

// scale * sqrt(ssq), or `big` where that product would exceed it.  NaN and
// infinity are results, not overflow: a NaN in scale or ssq gives NaN, an
// infinity (and no NaN) gives +infinity.
double scaled_norm(double big, double scale, double ssq) {
  if (std::isnan(scale) || std::isnan(ssq)) return std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(scale) || std::isinf(ssq)) return std::numeric_limits<double>::infinity();
  const double root = std::sqrt(ssq);
  return big / root > scale ? scale * root : big;
}

bool letter_in(char c, const char *letters) {
  for (const char *p = letters; *p != '\0'; ++p) {
    if (*p == c) return true;
  }
  return false;
}

}  // namespace

void qel_sum_squares_update(std::int64_t n, const double *x, std::int64_t incx, double &scale,
                            double &ssq) {
  for (std::int64_t k = 0; k < n; ++k) {
    double v = x[k * incx];
    if (v != 0.0) {
      double absv = std::fabs(v);
      if (scale < absv) {
        double r = scale / absv;
        ssq = 1.0 + ssq * r * r;
        scale = absv;
      } else {
        // inf / inf is taken as 1, so that further infinities keep the norm
        // infinite instead of turning it into NaN.
        double r = absv == scale ? 1.0 : absv / scale;
        ssq += r * r;
      }
    }
  }
}

void qel_dge_norm(Qel_StorageOrder order, Qel_NormKind norm, int m, int n, const double *a,
                  int pda, double *r, QelErrorRecord *fail) {
  checked::Call call(kNameGe, fail);
  const bool row_major = checked::row_major(order);
  call.order(1, order)
      .norm(2, norm)
      .size(3, "m", m, "m >= 0")
      .size(4, "n", n, "n >= 0")
      .array(5, "a", a)
      .leading(6, "pda", pda, row_major ? n : m, row_major ? "pda >= MAX(1,n)" : "pda >= MAX(1,m)")
      .array(7, "r", r);
  if (!call.ok()) return;
  // An empty matrix has norm 0; no work array is taken for it.
  if (m == 0 || n == 0) {
    *r = 0.0;
    return;
  }

  // A row-major matrix is the column-major n by m transpose: its one norm
  // is the transpose's infinity norm and the other way round.
  char letter = qel_blas_letter(norm)[0];
  int rows = m, cols = n;
  if (row_major) {
    std::swap(rows, cols);
    if (letter == 'I') {
      letter = 'O';
    } else if (letter == 'O') {
      letter = 'I';
    }
  }
  const char text[2] = {letter, '\0'};
  if (letter == 'I') {
    const Workspace<double> work(std::max(rows, 1));
    if (work.get() == nullptr) return call.allocation_failed();
    *r = dlange_(text, &rows, &cols, a, &pda, work.get(), 1);
  } else {
    *r = dlange_(text, &rows, &cols, a, &pda, nullptr, 1);
  }
}

void qel_dsy_norm(Qel_StorageOrder order, Qel_NormKind norm, Qel_TrianglePart uplo, int n,
                  const double *a, int pda, double *r, QelErrorRecord *fail) {
  checked::Call call(kNameSy, fail);
  call.order(1, order)
      .norm(2, norm)
      .triangle(3, uplo)
      .size(4, "n", n, "n >= 0")
      .array(5, "a", a)
      .leading(6, "pda", pda, n, "pda >= MAX(1, n)")
      .array(7, "r", r);
  if (!call.ok()) return;
  if (n == 0) {
    *r = 0.0;
    return;
  }

  // A row-major triangle is the other triangle of the column-major
  // transpose; the norm of a symmetric matrix does not change with it.
  const char letter = qel_blas_letter(norm)[0];
  const char text[2] = {letter, '\0'};
  const char *triangle = checked::triangle_letter(order, uplo);
  if (letter == 'I' || letter == 'O') {
    const Workspace<double> work(std::max(n, 1));
    if (work.get() == nullptr) return call.allocation_failed();
    *r = dlansy_(text, triangle, &n, a, &pda, work.get(), 1, 1);
  } else {
    *r = dlansy_(text, triangle, &n, a, &pda, nullptr, 1, 1);
  }
}

double qel_dlansy_char(const char *norm, const char *uplo, int n, const double *a, int lda,
                       double * /*work*/, int /*norm_len*/, int /*uplo_len*/) {
  QelErrorRecord rec = qel_f06_local_record();
  double r = 0.0;
  qel_dsy_norm(Qel_ColMajor, qel_norm_from_letter(qel_first_letter(norm)),
               qel_triangle_from_letter(qel_first_letter(uplo)), n, a, lda, &r, &rec);
  return qel_f06_finish(rec, "f06rcc/dlansy") ? 0.0 : r;
}

double qel_matrix_norm_f(const char *norm, int norm_len, const char *matrix, int matrix_len,
                         const int *m, const int *n, const double *a, const int *lda) {
  qel_check_char_length(norm_len, 1);
  qel_check_char_length(matrix_len, 1);
  const std::int64_t rows = *m, cols = *n;
  const std::int64_t ld = std::max(*lda, 0);
  if (std::min(rows, cols) <= 0) return 0.0;
  // Element (i, j), 1-based.
  auto at = [a, ld](std::int64_t i, std::int64_t j) { return std::fabs(a[(j - 1) * ld + (i - 1)]); };
  const char nc = norm[0];
  const char mc = matrix[0];
  const bool general = letter_in(mc, "Gg");
  const bool upper = letter_in(mc, "Uu");
  const bool lower = letter_in(mc, "Ll");
  const bool sym_upper = letter_in(mc, "SsHh");
  const bool sym_lower = letter_in(mc, "YyEe");

  if (letter_in(nc, "Mm")) {
    double value = 0.0;
    auto take = [&value](double v) {
      if (value < v || std::isnan(v)) value = v;
    };
    if (general) {
      for (std::int64_t j = 1; j <= cols; ++j)
        for (std::int64_t i = 1; i <= rows; ++i) take(at(i, j));
    } else if (upper || sym_upper) {
      for (std::int64_t j = 1; j <= cols; ++j)
        for (std::int64_t i = 1; i <= std::min(j, rows); ++i) take(at(i, j));
    } else if (lower || sym_lower) {
      for (std::int64_t j = 1; j <= std::min(rows, cols); ++j)
        for (std::int64_t i = j; i <= rows; ++i) take(at(i, j));
    }
    return value;
  }

  if (letter_in(nc, "1OoIi")) {
    // Column sums for the one norm, row sums for the infinity norm; the
    // two agree for a symmetric matrix.
    const bool by_rows = letter_in(nc, "Ii");
    double value = 0.0;
    auto take = [&value](double v) {
      if (value < v || std::isnan(v)) value = v;
    };
    if (general || upper || lower) {
      std::int64_t lines = by_rows ? rows : cols;
      for (std::int64_t p = 1; p <= lines; ++p) {
        double sum = 0.0;
        if (by_rows) {
          std::int64_t first = upper ? p : 1;
          std::int64_t last = lower ? std::min(p, cols) : cols;
          for (std::int64_t j = first; j <= last; ++j) sum += at(p, j);
        } else {
          std::int64_t first = lower ? p : 1;
          std::int64_t last = upper ? std::min(p, rows) : rows;
          for (std::int64_t i = first; i <= last; ++i) sum += at(i, p);
        }
        take(sum);
      }
    } else if (sym_upper) {
      for (std::int64_t j = 1; j <= cols; ++j) {
        double sum = 0.0;
        for (std::int64_t i = 1; i <= j; ++i) sum += at(i, j);
        for (std::int64_t i = j + 1; i <= cols; ++i) sum += at(j, i);
        take(sum);
      }
    } else if (sym_lower) {
      for (std::int64_t j = 1; j <= cols; ++j) {
        double sum = 0.0;
        for (std::int64_t i = 1; i <= j - 1; ++i) sum += at(j, i);
        for (std::int64_t i = j; i <= cols; ++i) sum += at(i, j);
        take(sum);
      }
    }
    return value;
  }

  if (letter_in(nc, "FfEe")) {
    double scale = 0.0, ssq = 1.0;
    auto column = [a, ld](std::int64_t i, std::int64_t j) { return a + (j - 1) * ld + (i - 1); };
    if (general) {
      for (std::int64_t j = 1; j <= cols; ++j) qel_sum_squares_update(rows, column(1, j), 1, scale, ssq);
    } else if (upper) {
      for (std::int64_t j = 1; j <= cols; ++j)
        qel_sum_squares_update(std::min(j, rows), column(1, j), 1, scale, ssq);
    } else if (lower) {
      for (std::int64_t j = 1; j <= std::min(rows, cols); ++j)
        qel_sum_squares_update(rows - j + 1, column(j, j), 1, scale, ssq);
    } else if (sym_upper) {
      for (std::int64_t j = 2; j <= cols; ++j) qel_sum_squares_update(j - 1, column(1, j), 1, scale, ssq);
      ssq *= 2.0;
      qel_sum_squares_update(cols, a, ld + 1, scale, ssq);
    } else if (sym_lower) {
      for (std::int64_t j = 1; j <= cols - 1; ++j)
        qel_sum_squares_update(cols - j, column(j + 1, j), 1, scale, ssq);
      ssq *= 2.0;
      qel_sum_squares_update(cols, a, ld + 1, scale, ssq);
    } else {
      return 0.0;
    }
    return qel_scaled_norm_f(&scale, &ssq);
  }
  return 0.0;
}

double qel_scaled_norm(double scale, double ssq) {
  return scaled_norm(1.0 / x02akc(), scale, ssq);
}

double qel_scaled_norm_f(const double *scale, const double *ssq) {
  // The by-reference overflow bound: a stored constant a little above
  // 2^1022.
  constexpr double kBig = 4.49423283715585e307;
  return scaled_norm(kBig, *scale, *ssq);
}

}  // namespace qel

using namespace qel;

extern "C" {

double f06rac(NormChoice norm, int m, int n, const double a[], int tda, double * /*work*/) {
  QelErrorRecord rec = qel_f06_local_record();
  double r = 0.0;
  qel_dge_norm(Qel_RowMajor, qel_norm_from_choice(norm), m, n, a, tda, &r, &rec);
  return qel_f06_finish(rec, "f06rac/dlange") ? 0.0 : r;
}

double f06qgc(NormChoice norm, MatrixShape matrix, int m, int n, const double a[], int tda) {
  QelErrorRecord rec = qel_f06_local_record();
  double r = 0.0;
  const Qel_NormKind kind = qel_norm_from_choice(norm);
  bool failed;
  if (matrix == General || m != n) {
    qel_dge_norm(Qel_RowMajor, kind, m, n, a, tda, &r, &rec);
    // Numbered in f06qgc's list, which has matrix before m.
    failed = qel_f06_finish(rec, "f06qgc/dnorm", [](int p) { return p > 2 ? p + 1 : p; });
  } else {
    qel_dsy_norm(Qel_RowMajor, kind, qel_triangle_from_shape(matrix), n, a, tda, &r,
                 &rec);
    // Numbered in f06qgc's list: uplo is matrix, n stands for the order m,
    // and a and tda come after n.
    failed = qel_f06_finish(rec, "f06qgc/dnorm", [](int p) { return p > 4 ? p + 1 : p; });
  }
  return failed ? 0.0 : r;
}

}  // extern "C"
