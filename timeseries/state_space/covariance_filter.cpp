// One step of the Kalman filter in square root covariance form: the
// pre-array [R | C S | 0 ; 0 | A S | B Q] is reduced by reflections, row by
// row, to [H^1/2 | 0 | 0 ; G | S_new | 0], which holds the square root of the
// innovation covariance, G = A P C' H^-T/2 (so the gain is G H^-1/2) and the
// new square root of the state covariance.  g13eac takes general matrices;
// g13ebc lays the pre-array out as [R | 0 | C S ; 0 | B Q | A S] for (A, C)
// in lower observer Hessenberg form and skips the entries that form zeroes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "timeseries/state_space/internal.h"

namespace qel {
namespace {

struct CovarianceStep {
  int n, m, p;
  double *s;
  int tds;
  const double *a;
  int tda;
  const double *b;
  int tdb;
  const double *q;
  int tdq;
  const double *c;
  int tdc;
  const double *r;
  int tdr;
  double *k;
  int tdk;
  double *h;
  int tdh;
  double tol;
};

bool arguments_pass(const CovarianceStep &z, const char *name, QelErrorRecord *fail) {
  const bool state = z.n > 0;
  if (!qel_arrays_given(fail, name,
                        {{z.s, "s", state},
                         {z.a, "a", state},
                         {z.b, "b", state && z.m > 0},
                         {z.c, "c", state && z.p > 0},
                         {z.r, "r", z.p > 0}}))
    return false;
  if (!qel_int_at_least(fail, name, "n", z.n, 1, "1")) return false;
  if (!qel_int_at_least(fail, name, "m", z.m, 1, "1")) return false;
  if (!qel_int_at_least(fail, name, "p", z.p, 1, "1")) return false;
  if (!qel_int_at_least_arg(fail, name, "tds", z.tds, "n", z.n)) return false;
  if (!qel_int_at_least_arg(fail, name, "tda", z.tda, "n", z.n)) return false;
  if (!qel_int_at_least_arg(fail, name, "tdb", z.tdb, "m", z.m)) return false;
  if (!qel_int_at_least_arg(fail, name, "tdc", z.tdc, "n", z.n)) return false;
  if (!qel_int_at_least_arg(fail, name, "tdr", z.tdr, "p", z.p)) return false;
  if (z.q != nullptr && !qel_int_at_least_arg(fail, name, "tdq", z.tdq, "m", z.m)) return false;
  if (z.k != nullptr) {
    if (!qel_int_at_least_arg(fail, name, "tdk", z.tdk, "p", z.p)) return false;
    if (!qel_check<QE_NULL_ARRAY>(z.h != nullptr, fail, name, "h")) return false;
    if (!qel_int_at_least_arg(fail, name, "tdh", z.tdh, "p", z.p)) return false;
  }
  return true;
}

// R (lower triangle) in the measurement rows and B Q (B alone for a null
// q) in the state rows from column `col`; column j of Q is zero above its
// diagonal.
void fill_r_and_bq(const CovarianceStep &z, double *w, std::ptrdiff_t ldw, std::ptrdiff_t col) {
  const std::ptrdiff_t n = z.n, m = z.m, p = z.p;
  for (std::ptrdiff_t i = 0; i < p; ++i)
    for (std::ptrdiff_t j = 0; j <= i; ++j) w[i * ldw + j] = z.r[i * z.tdr + j];
  double *bq = w + p * ldw + col;
  for (std::ptrdiff_t j = 0; j < m; ++j) {
    if (z.q == nullptr) {
      for (std::ptrdiff_t i = 0; i < n; ++i) bq[i * ldw + j] = z.b[i * z.tdb + j];
    } else {
      f06pac(NoTranspose, z.n, z.m - static_cast<int>(j), 1.0, z.b + j, z.tdb, z.q + j * z.tdq + j, z.tdq, 0.0,
             bq + j, static_cast<int>(ldw));
    }
  }
}

// The pre-array of g13eac: columns R, then C S over A S, then B Q.
void fill_general(const CovarianceStep &z, double *w, std::ptrdiff_t ldw) {
  const std::ptrdiff_t n = z.n, p = z.p;
  // Column j of S is zero above its diagonal.
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    const double *sj = z.s + j * z.tds + j;
    f06pac(NoTranspose, z.p, z.n - static_cast<int>(j), 1.0, z.c + j, z.tdc, sj, z.tds, 0.0, w + p + j,
           static_cast<int>(ldw));
    f06pac(NoTranspose, z.n, z.n - static_cast<int>(j), 1.0, z.a + j, z.tda, sj, z.tds, 0.0, w + p * ldw + p + j,
           static_cast<int>(ldw));
  }
  fill_r_and_bq(z, w, ldw, p + n);
}

void reduce_general(const CovarianceStep &z, double *w, std::ptrdiff_t ldw, double t) {
  const std::ptrdiff_t n = z.n, m = z.m, p = z.p;
  for (std::ptrdiff_t i = 0; i < p; ++i) {
    double zeta;
    double *x = w + i * ldw + p;
    qel_householder_generate(z.n, w + i * ldw + i, x, 1, t, &zeta);
    for (std::ptrdiff_t r = i + 1; r < n + p; ++r)
      qel_householder_apply(z.n, x, 1, zeta, w + r * ldw + i, w + r * ldw + p, 1);
  }
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    const std::ptrdiff_t row = p + j;
    const int len = static_cast<int>(n + m - 1 - j);
    double zeta;
    double *x = w + row * ldw + row + 1;
    qel_householder_generate(len, w + row * ldw + row, x, 1, t, &zeta);
    for (std::ptrdiff_t r = row + 1; r < n + p; ++r)
      qel_householder_apply(len, x, 1, zeta, w + r * ldw + row, w + r * ldw + row + 1, 1);
  }
}

// The pre-array of g13ebc: columns R, then B Q, then C S over A S, with
// C(i, j) = 0 for j > i and A(i, j) = 0 for j > i + p.
void fill_observer(const CovarianceStep &z, double *w, std::ptrdiff_t ldw) {
  const std::ptrdiff_t n = z.n, m = z.m, p = z.p;
  fill_r_and_bq(z, w, ldw, p);
  // Column l of C S and A S: the columns j >= l of C and A scaled by S(j, l).
  const std::ptrdiff_t cs_columns = std::min(n, p);
  for (std::ptrdiff_t l = 0; l < n; ++l) {
    for (std::ptrdiff_t j = l; j < n; ++j) {
      const double sjl = z.s[j * z.tds + l];
      if (l < cs_columns && j < p)
        f06ecc(static_cast<int>(p - j), sjl, z.c + j * z.tdc + j, z.tdc, w + j * ldw + p + m + l,
               static_cast<int>(ldw));
      const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, j - p);
      f06ecc(static_cast<int>(n - from), sjl, z.a + from * z.tda + j, z.tda, w + (p + from) * ldw + p + m + l,
             static_cast<int>(ldw));
    }
  }
}

void reduce_observer(const CovarianceStep &z, double *w, std::ptrdiff_t ldw, double t) {
  const std::ptrdiff_t n = z.n, m = z.m, p = z.p;
  for (std::ptrdiff_t i = 0; i < p; ++i) {
    const int len = static_cast<int>(std::min(i + 1, n));
    double zeta;
    double *x = w + i * ldw + p + m;
    qel_householder_generate(len, w + i * ldw + i, x, 1, t, &zeta);
    for (std::ptrdiff_t r = i + 1; r < n + p; ++r)
      qel_householder_apply(len, x, 1, zeta, w + r * ldw + i, w + r * ldw + p + m, 1);
  }
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    const std::ptrdiff_t row = p + j;
    const int len = static_cast<int>(std::min(m + p, m + n - 1 - j));
    double zeta;
    double *x = w + row * ldw + row + 1;
    qel_householder_generate(len, w + row * ldw + row, x, 1, t, &zeta);
    for (std::ptrdiff_t r = row + 1; r < n + p; ++r)
      qel_householder_apply(len, x, 1, zeta, w + r * ldw + row, w + r * ldw + row + 1, 1);
  }
}

void covariance_step(const CovarianceStep &z, bool observer_form, const char *name, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!arguments_pass(z, name, fail)) return;
  const std::ptrdiff_t n = z.n, m = z.m, p = z.p;
  double t = static_cast<double>(z.p) * z.p * x02ajc();
  if (z.k != nullptr && z.tol > t) t = z.tol;
  const std::ptrdiff_t ldw = n + m + p;
  // (n + p) (n + m + p) doubles: a size past 64 bits is not formed.
  const bool representable = static_cast<double>(n + p) * static_cast<double>(ldw) < 0x1p62;
  Workspace<double> work(representable ? static_cast<std::int64_t>(n + p) * ldw : -1);
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, name);
    return;
  }
  double *w = work.get();
  std::fill(w, w + (n + p) * ldw, 0.0);
  if (observer_form) {
    fill_observer(z, w, ldw);
    reduce_observer(z, w, ldw, t);
  } else {
    fill_general(z, w, ldw);
    reduce_general(z, w, ldw, t);
  }
  for (std::ptrdiff_t i = 0; i < n; ++i)
    for (std::ptrdiff_t j = 0; j <= i; ++j) z.s[i * z.tds + j] = w[(p + i) * ldw + p + j];
  if (z.k != nullptr) {
    // A NaN in H^1/2 (NaN data) is not a singular matrix: it
    // goes on to NaN in H and the gain.
    double rcond = 0.0;
    const RcondOutcome outcome = qel_rcond_by_inversion(LowerTriangular, z.p, w, static_cast<int>(ldw), &rcond);
    if (!qel_rcond_passes(outcome, rcond, t, fail, name, "sqrt(H)")) return;
    for (std::ptrdiff_t i = 0; i < p; ++i)
      for (std::ptrdiff_t j = 0; j <= i; ++j) z.h[i * z.tdh + j] = w[i * ldw + j];
    // Row r of K solves (H^1/2)' k' = g' for row r of G.
    for (std::ptrdiff_t r = 0; r < n; ++r) {
      double *kr = z.k + r * z.tdk;
      std::copy(w + (p + r) * ldw, w + (p + r) * ldw + p, kr);
      f06pjc(LowerTriangle, Transpose, NotUnitTriangular, z.p, w, static_cast<int>(ldw), kr, 1);
    }
  }
  qel_report_success(name, fail);
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g13eac(int n, int m, int p, double s[], int tds, const double a[], int tda, const double b[], int tdb,
                       const double q[], int tdq, const double c[], int tdc, const double r[], int tdr, double k[],
                       int tdk, double h[], int tdh, double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g13eac";
  covariance_step({n, m, p, s, tds, a, tda, b, tdb, q, tdq, c, tdc, r, tdr, k, tdk, h, tdh, tol}, false,
                  kName, fail);
}

extern "C" void g13ebc(int n, int m, int p, double s[], int tds, const double a[], int tda, const double b[], int tdb,
                       const double q[], int tdq, const double c[], int tdc, const double r[], int tdr, double k[],
                       int tdk, double h[], int tdh, double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g13ebc";
  covariance_step({n, m, p, s, tds, a, tda, b, tdb, q, tdq, c, tdc, r, tdr, k, tdk, h, tdh, tol}, true,
                  kName, fail);
}
