// Matrix norms: the checked routines over DLANGE and DLANSY, their row-major
// and letter adapters, the by-reference norm computed here, and the
// overflow-safe conversion of a scaled sum of squares into a norm.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/internal.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/internal.h"
#include "foundation/worker.h"
#include "linalg/interface/internal_l2.h"
#include "linalg/interface/qel_f06.h"

namespace qel {

namespace {

constexpr const char *kGeName = "qel_dge_norm (f16rac)";
constexpr const char *kSyName = "qel_dsy_norm (f16rcc)";

// Entry clearing of a checked routine's record.
void clear_checked(QelErrorRecord *fail) {
  if (fail == nullptr) return;
  fail->code = 0;
  fail->errnum = 0;
  fail->bad_arg = 0;
  fail->bad_value = 0;
}

void mark(QelErrorRecord *fail, int position, int value) {
  if (fail == nullptr) return;
  fail->bad_arg = -position;
  fail->bad_value = value;
}

// An illegal option value or a null array.
void reject_param(QelErrorRecord *fail, const char *routine, int position, const char *name,
                  int value) {
  mark(fail, position, value);
  qel_report_table(fail, routine, QE_BAD_PARAM, name);
}

// An integer outside its range.
void reject_int(QelErrorRecord *fail, const char *routine, int position, const char *name,
                int value, const char *constraint) {
  mark(fail, position, value);
  qel_report_table(fail, routine, QE_INT, name, static_cast<long>(value), constraint);
}

bool legal_order(int order) { return order == Qel_RowMajor || order == Qel_ColMajor; }

bool legal_norm(int norm) {
  return norm == Qel_OneNorm || norm == Qel_RealOneNorm ||
         (norm >= Qel_FrobeniusNorm && norm <= Qel_RealMaxNorm);
}

// A work array of `count` doubles from the library's allocator, released
// when the holder goes out of scope.  The byte count is computed in 64 bits;
// one above INT_MAX is not allocated.
class WorkArray {
 public:
  explicit WorkArray(int count) {
    std::int64_t bytes = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(sizeof(double));
    if (bytes <= INT_MAX) data_ = static_cast<double *>(x04bbc(static_cast<int>(bytes)));
  }
  ~WorkArray() {
    if (data_ != nullptr) {
      void *p = data_;
      x04bdc(&p);
    }
  }
  WorkArray(const WorkArray &) = delete;
  WorkArray &operator=(const WorkArray &) = delete;
  double *get() const { return data_; }

 private:
  double *data_ = nullptr;
};

void report_alloc_fail(QelErrorRecord *fail, const char *routine) {
  if (fail != nullptr) fail->bad_arg = 0;
  qel_error_report(nullptr, QE_ALLOC_FAIL, routine, fail);
}

// The classic scaled sum-of-squares update: on return scale^2 * ssq equals
// its value on entry plus the sum of the squares of the n elements of x
// (stride incx), with scale the largest absolute value seen.
void accumulate_squares(std::int64_t n, const double *x, std::int64_t incx, double &scale,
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
        double r = absv / scale;
        ssq += r * r;
      }
    }
  }
}

bool letter_in(char c, const char *letters) {
  for (const char *p = letters; *p != '\0'; ++p) {
    if (*p == c) return true;
  }
  return false;
}

}  // namespace

void qel_dge_norm(Qel_StorageOrder order, Qel_NormKind norm, int m, int n, const double *a,
                  int pda, double *r, QelErrorRecord *fail) {
  clear_checked(fail);
  if (!legal_order(order)) return reject_param(fail, kGeName, 1, "order", order);
  if (!legal_norm(norm)) return reject_param(fail, kGeName, 2, "norm", norm);
  if (m < 0) return reject_int(fail, kGeName, 3, "m", m, "m >= 0");
  if (n < 0) return reject_int(fail, kGeName, 4, "n", n, "n >= 0");
  if (a == nullptr) return reject_param(fail, kGeName, 5, "a", 0);
  const bool row_major = order == Qel_RowMajor;
  if (!row_major && pda < std::max(1, m)) {
    return reject_int(fail, kGeName, 6, "pda", pda, "pda >= MAX(1,m)");
  }
  if (row_major && pda < std::max(1, n)) {
    return reject_int(fail, kGeName, 6, "pda", pda, "pda >= MAX(1,n)");
  }
  if (r == nullptr) return reject_param(fail, kGeName, 7, "r", 0);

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
    WorkArray work(std::max(rows, 1));
    if (work.get() == nullptr) return report_alloc_fail(fail, kGeName);
    *r = dlange_(text, &rows, &cols, a, &pda, work.get(), 1);
  } else {
    *r = dlange_(text, &rows, &cols, a, &pda, nullptr, 1);
  }
}

void qel_dsy_norm(Qel_StorageOrder order, Qel_NormKind norm, Qel_TrianglePart uplo, int n,
                  const double *a, int pda, double *r, QelErrorRecord *fail) {
  clear_checked(fail);
  if (!legal_order(order)) return reject_param(fail, kSyName, 1, "order", order);
  if (!legal_norm(norm)) return reject_param(fail, kSyName, 2, "norm", norm);
  if (uplo != Qel_Upper && uplo != Qel_Lower) return reject_param(fail, kSyName, 3, "uplo", uplo);
  if (n < 0) return reject_int(fail, kSyName, 4, "n", n, "n >= 0");
  if (a == nullptr) return reject_param(fail, kSyName, 5, "a", 0);
  if (pda < std::max(1, n)) return reject_int(fail, kSyName, 6, "pda", pda, "pda >= MAX(1, n)");
  if (r == nullptr) return reject_param(fail, kSyName, 7, "r", 0);

  // A row-major triangle is the other triangle of the column-major
  // transpose; the norm of a symmetric matrix does not change with it.
  const char letter = qel_blas_letter(norm)[0];
  const char text[2] = {letter, '\0'};
  Qel_TrianglePart stored = uplo;
  if (order == Qel_RowMajor) stored = uplo == Qel_Upper ? Qel_Lower : Qel_Upper;
  const char *triangle = qel_blas_letter(stored);
  if (letter == 'I' || letter == 'O') {
    WorkArray work(std::max(n, 1));
    if (work.get() == nullptr) return report_alloc_fail(fail, kSyName);
    *r = dlansy_(text, triangle, &n, a, &pda, work.get(), 1, 1);
  } else {
    *r = dlansy_(text, triangle, &n, a, &pda, nullptr, 1, 1);
  }
}

double qel_dlansy_char(const char *norm, const char *uplo, int n, const double *a, int lda,
                       double * /*work*/, int /*norm_len*/, int /*uplo_len*/) {
  QelErrorRecord rec = qel_f06_local_record();
  double r = 0.0;
  qel_dsy_norm(Qel_ColMajor, qel_norm_from_letter(norm[0]), qel_triangle_from_letter(uplo[0]), n,
               a, lda, &r, &rec);
  if (rec.code != 0) {
    qel_f06_error_exit("f06rcc/dlansy", &rec);
    return 0.0;
  }
  return r;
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
      for (std::int64_t j = 1; j <= cols; ++j) accumulate_squares(rows, column(1, j), 1, scale, ssq);
    } else if (upper) {
      for (std::int64_t j = 1; j <= cols; ++j)
        accumulate_squares(std::min(j, rows), column(1, j), 1, scale, ssq);
    } else if (lower) {
      for (std::int64_t j = 1; j <= std::min(rows, cols); ++j)
        accumulate_squares(rows - j + 1, column(j, j), 1, scale, ssq);
    } else if (sym_upper) {
      for (std::int64_t j = 2; j <= cols; ++j) accumulate_squares(j - 1, column(1, j), 1, scale, ssq);
      ssq *= 2.0;
      accumulate_squares(cols, a, ld + 1, scale, ssq);
    } else if (sym_lower) {
      for (std::int64_t j = 1; j <= cols - 1; ++j)
        accumulate_squares(cols - j, column(j + 1, j), 1, scale, ssq);
      ssq *= 2.0;
      accumulate_squares(cols, a, ld + 1, scale, ssq);
    } else {
      return 0.0;
    }
    return qel_scaled_norm_f(&scale, &ssq);
  }
  return 0.0;
}

double qel_scaled_norm(double scale, double ssq) {
  const double big = 1.0 / x02akc();
  const double root = std::sqrt(ssq);
  return big / root > scale ? scale * root : big;
}

double qel_scaled_norm_f(const double *scale, const double *ssq) {
  // The by-reference overflow bound: a stored constant a little above
  // 2^1022.
  constexpr double kBig = 4.49423283715585e307;
  const double root = std::sqrt(*ssq);
  return kBig / root > *scale ? *scale * root : kBig;
}

}  // namespace qel

extern "C" {

double f06rac(NormChoice norm, int m, int n, const double a[], int tda, double * /*work*/) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  double r = 0.0;
  qel::qel_dge_norm(Qel_RowMajor, qel::qel_norm_from_choice(norm), m, n, a, tda, &r, &rec);
  if (rec.code != 0) {
    qel::qel_f06_error_exit("f06rac/dlange", &rec);
    return 0.0;
  }
  return r;
}

double f06qgc(NormChoice norm, MatrixShape matrix, int m, int n, const double a[], int tda) {
  QelErrorRecord rec = qel::qel_f06_local_record();
  double r = 0.0;
  const Qel_NormKind kind = qel::qel_norm_from_choice(norm);
  if (matrix == General || m != n) {
    qel::qel_dge_norm(Qel_RowMajor, kind, m, n, a, tda, &r, &rec);
    // Numbered in f06qgc's list, which has matrix where the checked list
    // has m.
    if (rec.code != 0 && rec.bad_arg < -2) rec.bad_arg -= 1;
  } else {
    qel::qel_dsy_norm(Qel_RowMajor, kind, qel::qel_triangle_from_shape(matrix), n, a, tda, &r,
                      &rec);
    // Numbered in f06qgc's list: uplo is matrix, n stands for the order m,
    // and a and tda come after n.
    if (rec.code != 0 && rec.bad_arg < -4) rec.bad_arg -= 1;
  }
  if (rec.code != 0) {
    qel::qel_f06_error_exit("f06qgc/dnorm", &rec);
    return 0.0;
  }
  return r;
}

}  // extern "C"
