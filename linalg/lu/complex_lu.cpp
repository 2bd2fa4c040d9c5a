// Complex general systems, row-major: Crout's factorisation with partial
// pivoting on row-equilibrated moduli and a scaled complex determinant, the
// solution from its factors, and the driver.
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/auxiliary/internal.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/lu/internal.h"

using qel::lu::at;

namespace {

// The weight of a row: the sum of the squared moduli of its elements,
// taken for the row scaled by 2^-e.  Ordinary rows have e = 0 and the plain
// sum.  Where the plain sum overflows (elements beyond about 1e154) or a
// non-zero row's sum underflows (below about 1e-162), the sum comes from the
// scaled sum of squares and e is the binary exponent of the row's largest
// part, so that the weight stays in range and a scaled but well-conditioned
// matrix keeps its pivoting and is not refused as singular.
struct RowWeight {
  double w = 0.0;
  int e = 0;
};

// false for a row whose weight is not greater than 0 (a zero row, or a NaN
// in it).
bool row_weight(const QelComplex *row, int n, RowWeight &out) {
  double sum = 0.0;
  for (int j = 0; j < n; ++j) sum += row[j].re * row[j].re + row[j].im * row[j].im;
  out = RowWeight{sum, 0};
  if (std::isnan(sum)) return false;
  if (std::isinf(sum) || sum < DBL_MIN) {
    double big = 0.0;
    double ssq = 1.0;
    for (int j = 0; j < n; ++j) {
      qel::qel_sum_squares_update(1, &row[j].re, 1, big, ssq);
      qel::qel_sum_squares_update(1, &row[j].im, 1, big, ssq);
    }
    if (std::isnan(ssq)) return false;
    // An infinite element keeps the plain (infinite) weight.
    if (big > 0.0 && std::isfinite(big)) {
      const int e = std::ilogb(big);
      const double m = std::scalbn(big, -e);
      out = RowWeight{ssq * m * m, e};
    }
  }
  return out.w > 0.0;
}

// The squared modulus of z scaled by 2^-e (e = 0: the plain squares).
double scaled_modulus2(const QelComplex &z, int e) {
  const double re = e == 0 ? z.re : std::scalbn(z.re, -e);
  const double im = e == 0 ? z.im : std::scalbn(z.im, -e);
  return re * re + im * im;
}

void swap_rows(QelComplex *a, int tda, std::ptrdiff_t r1, std::ptrdiff_t r2, int ncols) {
  QelComplex *x = a + r1 * tda;
  QelComplex *y = a + r2 * tda;
  for (int j = 0; j < ncols; ++j) {
    const QelComplex t = x[j];
    x[j] = y[j];
    y[j] = t;
  }
}

}  // namespace

using namespace qel;

extern "C" void f03ahc(int n, QelComplex a[], int tda, int pivot[], QelComplex *det, int *dete, QelErrorRecord *fail) {
  static constexpr const char *kName = "f03ahc";
  qel_clear_record(fail);
  const bool any = n >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", any}, {pivot, "pivot", any}, {det, "det", any}, {dete, "dete", any}}))
    return;
  if (!lu::sizes_given(fail, kName, "n", n, {{"tda", tda}})) return;
  Workspace<RowWeight> w(n);
  if (!w) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (!row_weight(a + at(i, 0, tda), n, w[i])) {
      qel_report<QE_SINGULAR>(fail, kName);
      return;
    }
  }
  *det = QelComplex{1.0, 0.0};
  *dete = 0;
  for (int k = 0; k < n; ++k) {
    // The first row holding the largest weighted squared modulus.
    int p = k;
    double best = 0.0;
    for (int i = k; i < n; ++i) {
      const double v = scaled_modulus2(a[at(i, k, tda)], w[i].e) / w[i].w;
      if (v > best) {
        best = v;
        p = i;
      }
    }
    if (p != k) {
      det->re = -det->re;
      det->im = -det->im;
      swap_rows(a, tda, k, p, n);
      w[p] = w[k];
    }
    pivot[k] = p + 1;
    const QelComplex piv = a[at(k, k, tda)];
    const double dr = det->re;
    const double di = det->im;
    det->re = piv.re * dr - piv.im * di;
    det->im = piv.re * di + piv.im * dr;
    double v = std::fabs(det->im) >= std::fabs(det->re) ? det->im : det->re;
    if (!(v != 0.0) || std::isnan(v)) {
      qel_report<QE_SINGULAR>(fail, kName);
      return;
    }
    while (std::fabs(v) >= 1.0 && std::isfinite(v)) {
      det->re /= 16.0;
      det->im /= 16.0;
      v /= 16.0;
      *dete += 4;
    }
    while (std::fabs(v) < 0.0625) {
      det->re *= 16.0;
      det->im *= 16.0;
      v *= 16.0;
      *dete -= 4;
    }
    if (k + 1 < n) {
      // Column k+1 of U above the diagonal, then column k+1 of L.
      f06sjc(LowerTriangle, NoTranspose, NotUnitTriangular, k + 1, a, tda, a + (k + 1), tda);
      f06sac(NoTranspose, n - k - 1, k + 1, QelComplex{-1.0, 0.0}, a + at(k + 1, 0, tda), tda, a + (k + 1), tda,
             QelComplex{1.0, 0.0}, a + at(k + 1, k + 1, tda), tda);
    }
  }
  qel_report_success(kName, fail);
}

extern "C" void f04akc(int n, int nrhs, const QelComplex a[], int tda, const int pivot[], QelComplex b[], int tdb,
                       QelErrorRecord *fail) {
  static constexpr const char *kName = "f04akc";
  const bool any = n >= 1 && nrhs >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", any}, {pivot, "pivot", any}, {b, "b", any}})) return;
  if (!lu::system_sizes_given(fail, kName, n, {{"tda", tda}}, nrhs, {{"tdb", tdb}})) return;
  qel_clear_record(fail);
  for (int k = 0; k < n; ++k) {
    if (pivot[k] - 1 != k) swap_rows(b, tdb, k, pivot[k] - 1, nrhs);
  }
  for (int j = 0; j < nrhs; ++j) {
    f06sjc(LowerTriangle, NoTranspose, NotUnitTriangular, n, a, tda, b + j, tdb);
    f06sjc(UpperTriangle, NoTranspose, UnitTriangular, n, a, tda, b + j, tdb);
  }
  qel_report_success(kName, fail);
}

extern "C" void f04adc(int n, int nrhs, QelComplex a[], int tda, const QelComplex b[], int tdb, QelComplex x[], int tdx,
                       QelErrorRecord *fail) {
  static constexpr const char *kName = "f04adc";
  qel_clear_record(fail);
  const bool any = n >= 1 && nrhs >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", any}, {b, "b", any}, {x, "x", any}})) return;
  if (!lu::system_sizes_given(fail, kName, n, {{"tda", tda}}, nrhs, {{"tdb", tdb}, {"tdx", tdx}})) return;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < nrhs; ++j) x[at(i, j, tdx)] = b[at(i, j, tdb)];
  Workspace<int> pivot(n);
  if (!pivot) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  QelComplex det{};
  int dete = 0;
  QelErrorRecord inner = lu::local_record();
  f03ahc(n, a, tda, pivot.get(), &det, &dete, &inner);
  if (inner.code == QE_SINGULAR) {
    qel_report<QE_SINGULAR>(fail, kName);
    return;
  }
  if (inner.code != 0) {
    lu::pass_on(inner, kName, fail);
    return;
  }
  inner = lu::local_record();
  f04akc(n, nrhs, a, tda, pivot.get(), x, tdx, &inner);
  if (inner.code != 0) {
    lu::pass_on(inner, kName, fail);
    return;
  }
  qel_report_success(kName, fail);
}
