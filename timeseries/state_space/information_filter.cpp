// One step of the Kalman filter in square root information form.  The
// pre-array holds, as rows of a least-squares problem in the noise w and
// the new state, the noise prior, the old estimate carried back through
// A^-1 and the new measurement:
//   [ Q^-1/2      | 0          | -Q^-1/2 wbar ]
//   [ T A^-1 B    | T A^-1     | T x          ]
//   [ 0           | R^-1/2 C   | R^-1/2 y     ]
// Reflections, column by column, leave [0 | T_new | xi] in the state rows:
// T_new' T_new is the new inverse covariance and T_new^-1 xi the new state.
// The noise rows carry -wbar because the noise column of the state rows
// has the sign of +A^-1 B: a row reads T (A^-1 (x_new + B v) - x) with
// v = -w, so that x_new = A x + B w, as the model has it.  g13edc lays the
// measurement rows above the state rows for (A^-1, A^-1 B) in upper
// controller Hessenberg form and skips the entries that form zeroes.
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

struct InformationStep {
  int n, m, p;
  Qel_AbForm inp_ab;  // Qel_ab_prod for g13edc
  double *t;
  int tdt;
  const double *a_inv;
  int tda;
  const double *b;  // B or A^-1 B
  int tdb;
  const char *b_name, *tdb_name;
  const double *r_inv;
  int tdr;
  const double *c;
  int tdc;
  const double *q_inv;
  int tdq;
  double *x;
  const double *r_inv_y;
  const double *w_mean;
  double tol;
};

bool arguments_pass(const InformationStep &z, bool check_form, const char *name, QelErrorRecord *fail) {
  const bool state = z.n > 0;
  if (!qel_arrays_given(fail, name,
                        {{z.t, "t", state},
                         {z.a_inv, "a_inv", state},
                         {z.b, z.b_name, state && z.m > 0},
                         {z.c, "c", state && z.p > 0},
                         {z.q_inv, "q_inv", z.m > 0},
                         {z.x, "x", state},
                         {z.r_inv_y, "r_inv_y", z.p > 0},
                         {z.w_mean, "w_mean", z.m > 0}}))
    return false;
  if (check_form && !qel_enum_in(fail, name, "inp_ab", z.inp_ab, {Qel_ab_prod, Qel_ab_sep})) return false;
  if (!qel_int_at_least(fail, name, "n", z.n, 1, "1")) return false;
  if (!qel_int_at_least(fail, name, "m", z.m, 1, "1")) return false;
  if (!qel_int_at_least(fail, name, "p", z.p, 1, "1")) return false;
  if (!qel_int_at_least_arg(fail, name, "tdt", z.tdt, "n", z.n)) return false;
  if (!qel_int_at_least_arg(fail, name, "tda", z.tda, "n", z.n)) return false;
  if (!qel_int_at_least_arg(fail, name, z.tdb_name, z.tdb, "m", z.m)) return false;
  if (!qel_int_at_least_arg(fail, name, "tdc", z.tdc, "n", z.n)) return false;
  if (!qel_int_at_least_arg(fail, name, "tdq", z.tdq, "m", z.m)) return false;
  if (z.r_inv != nullptr && !qel_int_at_least_arg(fail, name, "tdr", z.tdr, "p", z.p)) return false;
  return true;
}

// The noise rows (0..m-1) and the measurement rows from row `mrow`; the
// data column is column m + n.
void fill_noise_and_measurement(const InformationStep &z, double *w, std::ptrdiff_t ldw, std::ptrdiff_t mrow) {
  const std::ptrdiff_t n = z.n, m = z.m, p = z.p;
  for (std::ptrdiff_t i = 0; i < m; ++i) {
    for (std::ptrdiff_t j = i; j < m; ++j) w[i * ldw + j] = z.q_inv[i * z.tdq + j];
    w[i * ldw + m + n] = -z.w_mean[i];
  }
  f06pfc(UpperTriangle, NoTranspose, NotUnitTriangular, z.m, z.q_inv, z.tdq, w + m + n, static_cast<int>(ldw));
  for (std::ptrdiff_t i = 0; i < p; ++i) {
    for (std::ptrdiff_t j = 0; j < n; ++j) w[(mrow + i) * ldw + m + j] = z.c[i * z.tdc + j];
    w[(mrow + i) * ldw + m + n] = z.r_inv_y[i];
  }
  if (z.r_inv != nullptr)
    for (std::ptrdiff_t j = 0; j < n; ++j)
      f06pfc(UpperTriangle, NoTranspose, NotUnitTriangular, z.p, z.r_inv, z.tdr, w + mrow * ldw + m + j,
             static_cast<int>(ldw));
}

// T x into the data column of the state rows from row `srow`.
void fill_state_data(const InformationStep &z, double *w, std::ptrdiff_t ldw, std::ptrdiff_t srow) {
  const std::ptrdiff_t n = z.n, m = z.m;
  for (std::ptrdiff_t i = 0; i < n; ++i) w[(srow + i) * ldw + m + n] = z.x[i];
  f06pfc(UpperTriangle, NoTranspose, NotUnitTriangular, z.n, z.t, z.tdt, w + srow * ldw + m + n,
         static_cast<int>(ldw));
}

void fill_general(const InformationStep &z, double *w, std::ptrdiff_t ldw) {
  const std::ptrdiff_t n = z.n, m = z.m;
  fill_noise_and_measurement(z, w, ldw, m + n);
  double *state = w + m * ldw;
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    for (std::ptrdiff_t i = 0; i < n; ++i) state[i * ldw + m + j] = z.a_inv[i * z.tda + j];
    f06pfc(UpperTriangle, NoTranspose, NotUnitTriangular, z.n, z.t, z.tdt, state + m + j, static_cast<int>(ldw));
  }
  for (std::ptrdiff_t j = 0; j < m; ++j) {
    if (z.inp_ab == Qel_ab_prod) {
      for (std::ptrdiff_t i = 0; i < n; ++i) state[i * ldw + j] = z.b[i * z.tdb + j];
      f06pfc(UpperTriangle, NoTranspose, NotUnitTriangular, z.n, z.t, z.tdt, state + j, static_cast<int>(ldw));
    } else {
      f06pac(NoTranspose, z.n, z.n, 1.0, state + m, static_cast<int>(ldw), z.b + j, z.tdb, 0.0, state + j,
             static_cast<int>(ldw));
    }
  }
  fill_state_data(z, w, ldw, m);
}

// Noise column i against its n state rows, then column m + j against the
// n + p - 1 - j rows below its diagonal.
void reduce_general(const InformationStep &z, double *w, std::ptrdiff_t ldw, double t0) {
  const std::ptrdiff_t n = z.n, m = z.m, p = z.p;
  const int ld = static_cast<int>(ldw);
  for (std::ptrdiff_t i = 0; i < m; ++i) {
    double zeta;
    double *x = w + m * ldw + i;
    qel_householder_generate(z.n, w + i * ldw + i, x, ld, t0, &zeta);
    for (std::ptrdiff_t col = i + 1; col <= m + n; ++col)
      qel_householder_apply(z.n, x, ld, zeta, w + i * ldw + col, w + m * ldw + col, ld);
  }
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    const std::ptrdiff_t d = m + j;
    const int len = static_cast<int>(n + p - 1 - j);
    double zeta;
    double *x = w + (d + 1) * ldw + d;
    qel_householder_generate(len, w + d * ldw + d, x, ld, t0, &zeta);
    for (std::ptrdiff_t col = d + 1; col <= m + n; ++col)
      qel_householder_apply(len, x, ld, zeta, w + d * ldw + col, w + (d + 1) * ldw + col, ld);
  }
}

// Rows: noise, measurement (m..m+p-1), state (m+p..).  T A^-1 B and T A^-1
// as sums of the columns of T over the entries the form allows:
// (A^-1 B)(i, j) for i <= j, A^-1(i, j) for i <= j + m (0-based).
void fill_controller(const InformationStep &z, double *w, std::ptrdiff_t ldw) {
  const std::ptrdiff_t n = z.n, m = z.m, p = z.p;
  fill_noise_and_measurement(z, w, ldw, m);
  double *state = w + (m + p) * ldw;
  const int ld = static_cast<int>(ldw);
  for (std::ptrdiff_t j = 0; j < m; ++j)
    for (std::ptrdiff_t i = 0; i <= std::min(j, n - 1); ++i)
      f06ecc(static_cast<int>(i + 1), z.b[i * z.tdb + j], z.t + i, z.tdt, state + j, ld);
  for (std::ptrdiff_t j = 0; j < n; ++j)
    for (std::ptrdiff_t i = 0; i <= std::min(j + m, n - 1); ++i)
      f06ecc(static_cast<int>(i + 1), z.a_inv[i * z.tda + j], z.t + i, z.tdt, state + m + j, ld);
  fill_state_data(z, w, ldw, m + p);
}

void reduce_controller(const InformationStep &z, double *w, std::ptrdiff_t ldw, double t0) {
  const std::ptrdiff_t n = z.n, m = z.m, p = z.p;
  const int ld = static_cast<int>(ldw);
  const std::ptrdiff_t srow = m + p;
  for (std::ptrdiff_t i = 0; i < m; ++i) {
    const int len = static_cast<int>(std::min(i + 1, n));
    double zeta;
    double *x = w + srow * ldw + i;
    qel_householder_generate(len, w + i * ldw + i, x, ld, t0, &zeta);
    for (std::ptrdiff_t col = i + 1; col <= m + n; ++col)
      qel_householder_apply(len, x, ld, zeta, w + i * ldw + col, w + srow * ldw + col, ld);
  }
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    const std::ptrdiff_t d = m + j;
    const int len = static_cast<int>(std::min(m + p, n + p - 1 - j));
    double zeta;
    double *x = w + (d + 1) * ldw + d;
    qel_householder_generate(len, w + d * ldw + d, x, ld, t0, &zeta);
    for (std::ptrdiff_t col = d + 1; col <= m + n; ++col)
      qel_householder_apply(len, x, ld, zeta, w + d * ldw + col, w + (d + 1) * ldw + col, ld);
  }
}

void information_step(const InformationStep &z, bool controller_form, const char *name, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!arguments_pass(z, !controller_form, name, fail)) return;
  const std::ptrdiff_t n = z.n, m = z.m;
  double t0 = static_cast<double>(z.n) * z.n * x02ajc();
  if (z.tol > t0) t0 = z.tol;
  // rows (n + m + 2) doubles, counted in 64 bits (the orders' sums pass a
  // 32-bit offset): a size past 64 bits is not formed.
  const std::int64_t rows64 = std::int64_t{z.n} + z.m + z.p, ldw64 = std::int64_t{z.n} + z.m + 2;
  const bool representable = static_cast<double>(rows64) * static_cast<double>(ldw64) < 0x1p62;
  Workspace<double> work(representable ? rows64 * ldw64 : -1);
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, name);
    return;
  }
  // The block holds rows * ldw doubles: both are offsets now.
  const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(rows64), ldw = static_cast<std::ptrdiff_t>(ldw64);
  double *w = work.get();
  std::fill(w, w + rows * ldw, 0.0);
  if (controller_form) {
    fill_controller(z, w, ldw);
    reduce_controller(z, w, ldw, t0);
  } else {
    fill_general(z, w, ldw);
    reduce_general(z, w, ldw, t0);
  }
  const double *tnew = w + m * ldw + m;
  for (std::ptrdiff_t i = 0; i < n; ++i)
    for (std::ptrdiff_t j = i; j < n; ++j) z.t[i * z.tdt + j] = tnew[i * ldw + j];
  // A NaN in the new T (NaN data) is not a singular matrix: it
  // goes on to NaN in x.
  double rcond = 0.0;
  const RcondOutcome outcome = qel_rcond_by_inversion(UpperTriangular, z.n, tnew, static_cast<int>(ldw), &rcond);
  if (!qel_rcond_passes(outcome, rcond, t0, fail, name, "inverse(S)")) return;
  for (std::ptrdiff_t i = 0; i < n; ++i) z.x[i] = tnew[i * ldw + n];
  f06pjc(UpperTriangle, NoTranspose, NotUnitTriangular, z.n, tnew, static_cast<int>(ldw), z.x, 1);
  qel_report_success(name, fail);
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g13ecc(int n, int m, int p, Qel_AbForm inp_ab, double t[], int tdt, const double a_inv[], int tda,
                       const double b[], int tdb, const double r_inv[], int tdr, const double c[], int tdc,
                       const double q_inv[], int tdq, double x[], const double r_inv_y[], const double w_mean[],
                       double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g13ecc";
  information_step({n, m, p, inp_ab, t, tdt, a_inv, tda, b, tdb, "b", "tdb", r_inv, tdr, c, tdc, q_inv, tdq, x,
                    r_inv_y, w_mean, tol},
                   false, kName, fail);
}

extern "C" void g13edc(int n, int m, int p, double t[], int tdt, const double a_inv[], int tda,
                       const double a_inv_b[], int tdai, const double r_inv[], int tdr, const double c[], int tdc,
                       const double q_inv[], int tdq, double x[], const double r_inv_y[], const double w_mean[],
                       double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g13edc";
  information_step({n, m, p, Qel_ab_prod, t, tdt, a_inv, tda, a_inv_b, tdai, "a_inv_b", "tdai", r_inv, tdr, c,
                    tdc, q_inv, tdq, x, r_inv_y, w_mean, tol},
                   true, kName, fail);
}
