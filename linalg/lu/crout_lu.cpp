// Real general systems: Crout's factorisation with partial pivoting on
// row-equilibrated magnitudes, the solution from its factors, iterative
// refinement with doubled-precision residuals, the driver, and the inverse.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/services.h"
#include "linalg/interface/internal_l2.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/lu/internal.h"
#include "support/innerprod/qel_innerprod.h"

using qel::lu::at;

namespace {

void swap_rows(double *a, int tda, std::ptrdiff_t r1, std::ptrdiff_t r2, int ncols) {
  double *x = a + r1 * tda;
  double *y = a + r2 * tda;
  for (int j = 0; j < ncols; ++j) {
    const double t = x[j];
    x[j] = y[j];
    y[j] = t;
  }
}

}  // namespace

namespace qel::lu {

bool row_scale(const double *row, int n, std::ptrdiff_t inc, double &scale) {
  double sum = 0.0;
  for (int j = 0; j < n; ++j) sum += row[j * inc] * row[j * inc];
  if (std::isnan(sum)) return false;
  if (std::isinf(sum) || sum < DBL_MIN) {
    double big = 0.0;
    double ssq = 1.0;
    qel::qel_sum_squares_update(n, row, inc, big, ssq);
    if (!(big > 0.0)) return false;
    // 1 / (big * sqrt(ssq)) without overflowing the product; for rows
    // below 1/DBL_MAX the reciprocal is held at DBL_MAX.
    double r = 1.0 / big;
    if (r > DBL_MAX) r = DBL_MAX;
    scale = r / std::sqrt(ssq);
    return true;
  }
  if (!(sum > 0.0)) return false;
  scale = 1.0 / std::sqrt(sum);
  return true;
}

}  // namespace qel::lu

using namespace qel;

extern "C" void f03afc(int n, double a[], int tda, int pivot[], double *det1, int *dete, QelErrorRecord *fail) {
  static constexpr const char *kName = "f03afc";
  qel_clear_record(fail);
  const bool any = n >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", any}, {pivot, "pivot", any}, {det1, "det1", any}, {dete, "dete", any}}))
    return;
  if (!lu::sizes_given(fail, kName, "n", n, {{"tda", tda}})) return;
  Workspace<double> s(n);
  if (!s) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  for (int i = 0; i < n; ++i) pivot[i] = 0;

  for (int i = 0; i < n; ++i) {
    if (!lu::row_scale(a + at(i, 0, tda), n, 1, s[i])) {
      qel_report<QE_SINGULAR>(fail, kName);
      return;
    }
  }

  const double eps8 = 8.0 * x02ajc();
  *det1 = 1.0;
  *dete = 0;
  for (int k = 0; k < n; ++k) {
    // The first row holding the largest scaled magnitude in column k.
    int p = k;
    double m = std::fabs(a[at(k, k, tda)]) * s[k];
    for (int i = k + 1; i < n; ++i) {
      const double v = std::fabs(a[at(i, k, tda)]) * s[i];
      if (v > m) {
        m = v;
        p = i;
      }
    }
    if (p != k) {
      *det1 = -*det1;
      swap_rows(a, tda, k, p, n);
      s[p] = s[k];
    }
    pivot[k] = p + 1;
    *det1 = *det1 * a[at(k, k, tda)];
    if (!(m >= eps8)) {
      qel_report<QE_SINGULAR>(fail, kName);
      return;
    }
    lu::normalise_determinant(*det1, *dete);
    if (k + 1 < n) {
      // Column k+1 of U above the diagonal, then column k+1 of L.
      f06pjc(LowerTriangle, NoTranspose, NotUnitTriangular, k + 1, a, tda, a + (k + 1), tda);
      f06pac(NoTranspose, n - k - 1, k + 1, -1.0, a + at(k + 1, 0, tda), tda, a + (k + 1), tda, 1.0,
             a + at(k + 1, k + 1, tda), tda);
    }
  }
  qel_report_success(kName, fail);
}

namespace {

// The factorisation for the routines built on it: a refusal of f03afc
// (sizes or a singular matrix) is reported as the caller's own
// QE_SINGULAR.
bool factorise(int n, double a[], int tda, int pivot[], const char *name, QelErrorRecord *fail) {
  double det1 = 0.0;
  int dete = 0;
  QelErrorRecord inner = qel::lu::local_record();
  f03afc(n, a, tda, pivot, &det1, &dete, &inner);
  if (inner.code == 0) return true;
  qel::qel_report<QE_SINGULAR>(fail, name);
  return false;
}

}  // namespace

extern "C" void f04ajc(int n, int nrhs, const double a[], int tda, const int pivot[], double b[], int tdb,
                       QelErrorRecord *fail) {
  static constexpr const char *kName = "f04ajc";
  qel_clear_record(fail);
  const bool any = n >= 1 && nrhs >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", any}, {pivot, "pivot", any}, {b, "b", any}})) return;
  if (!lu::system_sizes_given(fail, kName, n, {{"tda", tda}}, nrhs, {{"tdb", tdb}})) return;
  for (int k = 0; k < n; ++k) {
    if (pivot[k] - 1 != k) swap_rows(b, tdb, k, pivot[k] - 1, nrhs);
  }
  for (int j = 0; j < nrhs; ++j) {
    f06pjc(LowerTriangle, NoTranspose, NotUnitTriangular, n, a, tda, b + j, tdb);
    f06pjc(UpperTriangle, NoTranspose, UnitTriangular, n, a, tda, b + j, tdb);
  }
  qel_report_success(kName, fail);
}

extern "C" void f04ahc(int n, int nrhs, const double a[], int tda, const double aa[], int tdaa, const int pivot[],
                       const double b[], int tdb, double x[], int tdx, double bb[], int tdbb, int *iter,
                       QelErrorRecord *fail) {
  static constexpr const char *kName = "f04ahc";
  qel_clear_record(fail);
  const bool any = n >= 1 && nrhs >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", any}, {aa, "aa", any}, {pivot, "pivot", any}, {b, "b", any}, {x, "x", any},
                         {bb, "bb", any}, {iter, "iter"}}))
    return;
  if (!lu::system_sizes_given(fail, kName, n, {{"tda", tda}, {"tdaa", tdaa}}, nrhs,
                              {{"tdb", tdb}, {"tdx", tdx}, {"tdbb", tdbb}}))
    return;

  QelErrorRecord inner = lu::local_record();
  const lu::RefineOutcome outcome = lu::refine(
      n, nrhs, b, tdb, x, tdx, bb, tdbb, iter, inner,
      [&](QelErrorRecord &rec) { f04ajc(n, nrhs, aa, tdaa, pivot, bb, tdbb, &rec); },
      [&](int i, int j) {
        // Row i of A times column j of x, started from -b(i, j).
        double h = 0.0;
        double low = 0.0;
        x03aac(a + at(i, 0, tda), 0, x + j, 0, n, 1, tdx, -b[at(i, j, tdb)], 0.0, &h, &low, 1, nullptr);
        return h;
      });
  lu::report_refinement(outcome, inner, kName, fail);
}

extern "C" void f04aec(int n, int nrhs, const double a[], int tda, const double b[], int tdb, double c[], int tdc,
                       double aa[], int tdaa, double bb[], int tdbb, QelErrorRecord *fail) {
  static constexpr const char *kName = "f04aec";
  qel_clear_record(fail);
  const bool any = n >= 1 && nrhs >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", any}, {b, "b", any}, {c, "c", any}, {aa, "aa", any}, {bb, "bb", any}}))
    return;
  // Every size is checked before anything is written.  The order n and the
  // stride of aa are those of the factorisation, whose refusal this routine
  // reports as a singular matrix; the others get the standard reports.
  if (n < 1) {
    qel_report<QE_SINGULAR>(fail, kName);
    return;
  }
  if (!qel_int_at_least_arg(fail, kName, "tda", tda, "n", n) ||
      !lu::sizes_given(fail, kName, "nrhs", nrhs, {{"tdb", tdb}, {"tdc", tdc}}))
    return;
  if (tdaa < n) {
    qel_report<QE_SINGULAR>(fail, kName);
    return;
  }
  if (!qel_int_at_least_arg(fail, kName, "tdbb", tdbb, "nrhs", nrhs)) return;
  Workspace<int> pivot(n);
  if (!pivot) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) aa[at(i, j, tdaa)] = a[at(i, j, tda)];
  if (!factorise(n, aa, tdaa, pivot.get(), kName, fail)) return;
  int iter = 0;
  QelErrorRecord inner = lu::local_record();
  f04ahc(n, nrhs, a, tda, aa, tdaa, pivot.get(), b, tdb, c, tdc, bb, tdbb, &iter, &inner);
  if (inner.code != 0) {
    qel_report<QE_ITER_FAIL_CONV>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}

extern "C" void f01aac(double a[], int tda, int n, double x[], int tdx, QelErrorRecord *fail) {
  static constexpr const char *kName = "f01aac";
  qel_clear_record(fail);
  const bool any = n >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", any}, {x, "x", any}})) return;
  if (!lu::sizes_given(fail, kName, "n", n, {{"tda", tda}, {"tdx", tdx}})) return;
  Workspace<int> pivot(n);
  if (!pivot) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  if (!factorise(n, a, tda, pivot.get(), kName, fail)) return;
  // x = U, unit diagonal.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) x[at(i, j, tdx)] = i < j ? a[at(i, j, tda)] : (i == j ? 1.0 : 0.0);
  // U^-1 in place, column by column: column j becomes -W x(0..j-1, j), W
  // the leading block already inverted.
  for (int j = 1; j < n; ++j) {
    f06pfc(UpperTriangle, NoTranspose, UnitTriangular, j, x, tdx, x + j, tdx);
    for (int i = 0; i < j; ++i) x[at(i, j, tdx)] = -x[at(i, j, tdx)];
  }
  // x L = U^-1 solved from the right, last column first: x = U^-1 L^-1.
  for (int j = n - 1; j >= 0; --j) {
    if (j < n - 1)
      f06pac(NoTranspose, n, n - 1 - j, -1.0, x + (j + 1), tdx, a + at(j + 1, j, tda), tda, 1.0, x + j, tdx);
    qel_blas_dscal(n, 1.0 / a[at(j, j, tda)], x + j, tdx);
  }
  // Undo the row interchanges as column interchanges, last first.
  for (int j = n - 1; j >= 0; --j) {
    const int p = pivot[j] - 1;
    if (p != j) {
      for (int i = 0; i < n; ++i) {
        const double t = x[at(i, j, tdx)];
        x[at(i, j, tdx)] = x[at(i, p, tdx)];
        x[at(i, p, tdx)] = t;
      }
    }
  }
  qel_report_success(kName, fail);
}
