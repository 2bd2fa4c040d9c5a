// Real symmetric positive-definite systems: Cholesky's factorisation with
// the scaled determinant, the determinant as a double, the solution from
// the factor, iterative refinement with doubled-precision residuals, the
// one-right-hand-side driver, and the inverse (plain and refined) in an
// array of n+1 rows.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/services.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/lu/internal.h"
#include "support/innerprod/qel_innerprod.h"

using qel::lu::at;

using namespace qel;

extern "C" void f03aec(int n, double a[], int tda, double p[], double *det1, int *dete, QelErrorRecord *fail) {
  static constexpr const char *kName = "f03aec";
  qel_clear_record(fail);
  const bool any = n >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", any}, {p, "p", any}, {det1, "det1", any}, {dete, "dete", any}}))
    return;
  if (!lu::sizes_given(fail, kName, "n", n, {{"tda", tda}})) return;
  *det1 = 1.0;
  *dete = 0;
  for (int k = 0; k < n; ++k) {
    // Row k right of the diagonal into column k below it.
    for (int i = k + 1; i < n; ++i) a[at(i, k, tda)] = a[at(k, i, tda)];
    // Column k from the diagonal down, less the products with the finished
    // columns; the diagonal element keeps A's value.
    const double saved = a[at(k, k, tda)];
    f06pac(NoTranspose, n - k, k, -1.0, a + at(k, 0, tda), tda, a + at(k, 0, tda), 1, 1.0, a + at(k, k, tda), tda);
    const double s = a[at(k, k, tda)];
    a[at(k, k, tda)] = saved;
    *det1 = *det1 * s;
    if (!(s > 0.0)) {
      qel_report<QE_NOT_POS_DEF>(fail, kName);
      return;
    }
    lu::normalise_determinant(*det1, *dete);
    p[k] = 1.0 / std::sqrt(s);
    for (int i = k + 1; i < n; ++i) a[at(i, k, tda)] = a[at(i, k, tda)] * p[k];
  }
  qel_report_success(kName, fail);
}

namespace {

// The factorisation for the routines built on it: a refusal of f03aec
// (sizes or a matrix that is not positive-definite) is reported as the
// caller's own QE_NOT_POS_DEF.
bool factorise(int n, double a[], int tda, double p[], double *det1, int *dete, const char *name,
               QelErrorRecord *fail) {
  QelErrorRecord inner = qel::lu::local_record();
  f03aec(n, a, tda, p, det1, dete, &inner);
  if (inner.code == 0) return true;
  qel::qel_report<QE_NOT_POS_DEF>(fail, name);
  return false;
}

}  // namespace

extern "C" void f03abc(double a[], int tda, int n, double *det, double p[], QelErrorRecord *fail) {
  static constexpr const char *kName = "f03abc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{a, "a", n >= 1}, {det, "det"}, {p, "p", n >= 1}})) return;
  double det1 = 0.0;
  int dete = 0;
  if (!factorise(n, a, tda, p, &det1, &dete, kName, fail)) return;
  // log2 of the safe minimum, -1022.
  const double kappa = math::log(x02akc()) / math::log(2.0);
  if (dete > -kappa) {
    qel_report<QE_DET_OVERFLOW>(fail, kName);
    return;
  }
  if (dete < kappa + 4.0) {
    qel_report<QE_DET_UNDERFLOW>(fail, kName);
    return;
  }
  *det = math::pow(2.0, dete) * det1;
  qel_report_success(kName, fail);
}

namespace {

// x (n by nrhs) := A^-1 b from the factor; the diagonal of a holds L's
// diagonal during the solves, p A's.  Sizes already checked.
void cholesky_solve(int n, int nrhs, double *a, int tda, double *p, const double *b, int tdb, double *x, int tdx) {
  qel::lu::diagonal_for_solve(n, a, tda, p);
  for (int j = 0; j < nrhs; ++j) {
    for (int i = 0; i < n; ++i) x[at(i, j, tdx)] = b[at(i, j, tdb)];
    f06pjc(LowerTriangle, NoTranspose, NotUnitTriangular, n, a, tda, x + j, tdx);
    f06pjc(LowerTriangle, Transpose, NotUnitTriangular, n, a, tda, x + j, tdx);
  }
  qel::lu::restore_diagonal(n, a, tda, p);
}

}  // namespace

extern "C" void f04agc(int n, int nrhs, double a[], int tda, double p[], const double b[], int tdb, double x[], int tdx,
                       QelErrorRecord *fail) {
  static constexpr const char *kName = "f04agc";
  qel_clear_record(fail);
  const bool any = n >= 1 && nrhs >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", any}, {p, "p", any}, {b, "b", any}, {x, "x", any}})) return;
  if (!lu::system_sizes_given(fail, kName, n, {{"tda", tda}}, nrhs, {{"tdb", tdb}, {"tdx", tdx}})) return;
  cholesky_solve(n, nrhs, a, tda, p, b, tdb, x, tdx);
  qel_report_success(kName, fail);
}

extern "C" void f04afc(int n, int nrhs, double a[], int tda, double p[], const double b[], int tdb, double x[], int tdx,
                       double bb[], int tdbb, int *iter, QelErrorRecord *fail) {
  static constexpr const char *kName = "f04afc";
  qel_clear_record(fail);
  const bool any = n >= 1 && nrhs >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", any}, {p, "p", any}, {b, "b", any}, {x, "x", any}, {bb, "bb", any}, {iter, "iter"}}))
    return;
  // Every size is checked before anything is written.
  if (!lu::system_sizes_given(fail, kName, n, {{"tda", tda}}, nrhs, {{"tdb", tdb}, {"tdx", tdx}, {"tdbb", tdbb}}))
    return;
  QelErrorRecord inner = lu::local_record();
  const lu::RefineOutcome outcome = lu::refine(
      n, nrhs, b, tdb, x, tdx, bb, tdbb, iter, inner,
      [&](QelErrorRecord &rec) { f04agc(n, nrhs, a, tda, p, bb, tdbb, bb, tdbb, &rec); },
      [&](int i, int j) {
        // A(i, k) from the upper triangle: down column i above the
        // diagonal, then along row i from the diagonal; both parts of the
        // sum carried from the first piece to the second.
        double h = 0.0;
        double low = 0.0;
        x03aac(a + i, 0, x + j, 0, i, tda, tdx, -b[at(i, j, tdb)], 0.0, &h, &low, 1, nullptr);
        x03aac(a + at(i, i, tda), 0, x + at(i, j, tdx), 0, n - i, 1, tdx, h, low, &h, &low, 1, nullptr);
        return h;
      });
  lu::report_refinement(outcome, inner, kName, fail);
}

extern "C" void f04asc(double a[], int tda, const double b[], int n, double x[], double p[], double bb[],
                       QelErrorRecord *fail) {
  static constexpr const char *kName = "f04asc";
  qel_clear_record(fail);
  const bool any = n >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", any}, {b, "b", any}, {x, "x", any}, {p, "p", any}, {bb, "bb", any}}))
    return;
  // The sizes are those of the factorisation, whose refusal is reported
  // as a matrix that is not positive-definite.
  double det1 = 0.0;
  int dete = 0;
  if (!factorise(n, a, tda, p, &det1, &dete, kName, fail)) return;
  int iter = 0;
  QelErrorRecord inner = lu::local_record();
  f04afc(n, 1, a, tda, p, b, 1, x, 1, bb, 1, &iter, &inner);
  if (inner.code != 0) {
    qel_report<QE_ITER_FAIL_CONV>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}

namespace {

// The inverse in the (n+1)-row layout; sizes already checked.  Returns
// false when a pivot is not greater than 0.
bool spd_inverse(int n, double *a, int tda) {
  // A's upper triangle transposed one row down: a(i+1, k) = A(k, i).
  for (int i = 0; i < n; ++i)
    for (int k = 0; k <= i; ++k) a[at(i + 1, k, tda)] = a[at(k, i, tda)];
  // L(i, j) lives at a(i+1, j) (0-based rows and columns).
  auto l = [&](int i, int j) -> double & { return a[at(i + 1, j, tda)]; };
  // Left-looking Cholesky.
  for (int i = 0; i < n; ++i) {
    const double v = l(i, i);
    if (!(v > 0.0)) return false;
    const double d = std::sqrt(v);
    l(i, i) = d;
    for (int j = i + 1; j < n; ++j) l(j, i) = l(j, i) / d;
    if (i + 1 < n)
      f06pac(NoTranspose, n - 1 - i, i + 1, -1.0, &l(i + 1, 0), tda, &l(i + 1, 0), 1, 1.0, &l(i + 1, i + 1), tda);
  }
  // L^-1 in place, from the left: column j below the diagonal is -L(., j)
  // / L(j, j) multiplied by the inverse of the trailing block, which is
  // still L.
  for (int j = 0; j < n; ++j) {
    const double r = 1.0 / l(j, j);
    l(j, j) = r;
    for (int k = j + 1; k < n; ++k) l(k, j) = -l(k, j) * r;
    if (j + 1 < n) f06pjc(LowerTriangle, NoTranspose, NotUnitTriangular, n - 1 - j, &l(j + 1, j + 1), tda, &l(j + 1, j), tda);
  }
  // A^-1 = L^-T L^-1, column k from its diagonal down: M_k^T m_k with M_k
  // the trailing block of L^-1 from (k, k) and m_k its first column.  The
  // first element is m_k . m_k; the others are the trailing block from
  // (k+1, k+1), transposed, times m_k below its first element, so that the
  // vector the triangular product overwrites is not part of its matrix.
  for (int k = 0; k < n; ++k) {
    double first = 0.0;
    for (int i = k; i < n; ++i) first += l(i, k) * l(i, k);
    if (k + 1 < n) f06pfc(LowerTriangle, Transpose, NotUnitTriangular, n - 1 - k, &l(k + 1, k + 1), tda, &l(k + 1, k), tda);
    l(k, k) = first;
  }
  return true;
}

}  // namespace

extern "C" void f01adc(int n, double a[], int tda, QelErrorRecord *fail) {
  static constexpr const char *kName = "f01adc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{a, "a", n >= 1}})) return;
  if (!lu::sizes_given(fail, kName, "n", n, {{"tda", tda}})) return;
  if (!spd_inverse(n, a, tda)) {
    qel_report<QE_NOT_POS_DEF>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}

extern "C" void f01acc(int n, double a[], int tda, double b[], int tdb, double z[], int *iter, QelErrorRecord *fail) {
  static constexpr const char *kName = "f01acc";
  qel_clear_record(fail);
  const bool any = n >= 1;
  if (!qel_arrays_given(fail, kName, {{a, "a", any}, {b, "b", any}, {z, "z", any}, {iter, "iter"}})) return;
  if (!lu::sizes_given(fail, kName, "n", n, {{"tda", tda}, {"tdb", tdb}})) return;
  *iter = 0;
  double e = 1.0;
  QelErrorRecord inner = lu::local_record();
  f01adc(n, a, tda, &inner);
  if (inner.code != 0) {
    qel_report<QE_NOT_POS_DEF>(fail, kName);
    return;
  }
  const double eps = x02ajc();
  // A(i, k) = a(min, max); X(i, k) = a(max + 1, min).  The three pieces of
  // each sum follow the storage: rows and columns of the upper triangle of
  // A, rows and columns of the lower triangle of X.
  const auto arow = [&](int i, int k) { return a + at(i, k, tda); };      // along row i of A from column k
  const auto acol = [&](int k, int i) { return a + at(k, i, tda); };      // down column i of A from row k
  const auto xrow = [&](int j, int k) { return a + at(j + 1, k, tda); };  // along row j of X from column k
  const auto xcol = [&](int k, int j) { return a + at(k + 1, j, tda); };  // down column j of X from row k
  for (;;) {
    // b = I - A X in doubled precision.
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        double h = i == j ? -1.0 : 0.0;
        double low = 0.0;
        if (j >= i) {
          x03aac(acol(0, i), 0, xrow(j, 0), 0, i + 1, tda, 1, h, low, &h, &low, 1, nullptr);
          x03aac(arow(i, i + 1), 0, xrow(j, i + 1), 0, j - i, 1, 1, h, low, &h, &low, 1, nullptr);
          x03aac(arow(i, j + 1), 0, xcol(j + 1, j), 0, n - 1 - j, 1, tda, h, low, &h, &low, 1, nullptr);
        } else {
          x03aac(acol(0, i), 0, xrow(j, 0), 0, j + 1, tda, 1, h, low, &h, &low, 1, nullptr);
          x03aac(acol(j + 1, i), 0, xcol(j + 1, j), 0, i - j, tda, tda, h, low, &h, &low, 1, nullptr);
          x03aac(arow(i, i + 1), 0, xcol(i + 1, j), 0, n - 1 - i, 1, tda, h, low, &h, &low, 1, nullptr);
        }
        b[at(i, j, tdb)] = -h;
      }
    }
    // The correction X b, row by row of the lower triangle; row i is
    // updated before row i+1 is formed, and reads only rows still to come.
    double xmax = 0.0;
    double zmax = 0.0;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j <= i; ++j) {
        double h = 0.0;
        double low = 0.0;
        x03aac(xrow(i, 0), 0, b + j, 0, i + 1, 1, tdb, h, low, &h, &low, 1, nullptr);
        x03aac(xcol(i + 1, i), 0, b + at(i + 1, j, tdb), 0, n - 1 - i, tda, tdb, h, low, &h, &low, 1, nullptr);
        z[j] = h;
      }
      for (int j = 0; j <= i; ++j) {
        double &xij = a[at(i + 1, j, tda)];
        xmax = lu::sticky_max(xmax, std::fabs(xij));
        zmax = lu::sticky_max(zmax, std::fabs(z[j]));
        xij = xij + z[j];
      }
    }
    ++*iter;
    const double d = zmax / xmax;
    // In the negated form, so that a NaN ratio fails instead of iterating
    // for ever.
    if (!(d <= e * 0.5)) {
      qel_report<QE_ITER_FAIL_CONV>(fail, kName);
      return;
    }
    e = d;
    if (d <= 2.0 * eps) break;
  }
  qel_report_success(kName, fail);
}
