// Reduction of a state-space system to observer (g13ewc: the pair A, C) or
// controller (g13exc: the pair A, B) Hessenberg form by reflections on the
// state coordinates: A := P A P, C := C P or B := P B, U := U P.  Each
// reflection is generated with tolerance 0, so only an exactly zero vector
// is skipped, and the entries it annihilates are stored as exact zeros.
//
// A reflection acts on one coordinate (its lead, where alpha lies) and a run
// of k consecutive coordinates.  The upper forms are the mirror image of
// the lower ones; since a reflection does not depend on the order in which
// the run is listed, both walk the run upwards from its lowest coordinate.
#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "timeseries/state_space/internal.h"

namespace qel {
namespace {

// A generated reflection: its vector z (k elements, stride incz), zeta, and
// the coordinates it acts on: lead, and low .. low + k - 1.
struct Reflection {
  int k;
  const double *z;
  int incz;
  double zeta;
  std::ptrdiff_t lead, low;
};

// The element of a row-major matrix at (row, col).
inline double *at(double *a, int tda, std::ptrdiff_t row, std::ptrdiff_t col) {
  return a + row * static_cast<std::ptrdiff_t>(tda) + col;
}

// Rows of the matrix (the coordinates index rows) in columns [c0, c1): M := P M.
void reflect_rows(const Reflection &r, double *a, int tda, std::ptrdiff_t c0, std::ptrdiff_t c1) {
  if (r.zeta == 0.0) return;
  for (std::ptrdiff_t c = c0; c < c1; ++c)
    qel_householder_apply(r.k, r.z, r.incz, r.zeta, at(a, tda, r.lead, c), at(a, tda, r.low, c), tda);
}

// Columns of the matrix (the coordinates index columns) in rows [r0, r1): M := M P.
void reflect_columns(const Reflection &r, double *a, int tda, std::ptrdiff_t r0, std::ptrdiff_t r1) {
  if (r.zeta == 0.0) return;
  for (std::ptrdiff_t i = r0; i < r1; ++i)
    qel_householder_apply(r.k, r.z, r.incz, r.zeta, at(a, tda, i, r.lead), at(a, tda, i, r.low), 1);
}

// Generates the reflection on alpha (at coordinate lead) and the k elements
// at x_low (stride incx, coordinates low .. low + k - 1).
Reflection generate(int k, double *alpha, double *x_low, int incx, std::ptrdiff_t lead, std::ptrdiff_t low) {
  Reflection r{k, x_low, incx, 0.0, lead, low};
  qel_householder_generate(k, alpha, x_low, incx, 0.0, &r.zeta);
  return r;
}

void zero_vector(int k, double *x, std::ptrdiff_t incx) {
  for (std::ptrdiff_t i = 0; i < k; ++i) x[i * incx] = 0.0;
}

// The checks of both reductions, in their order: the second matrix of the
// pair is x (c with k = p rows, or b with k = m columns), its stride tdx
// bounded by `bound`.
bool reduction_arguments_pass(QelErrorRecord *fail, const char *name, int reduceto, std::initializer_list<int> forms,
                              int n, const char *k_name, int k, const double *a, const double *x, const char *x_name,
                              int tda, const char *tdx_name, int tdx, const char *bound_name, int bound,
                              const double *u, int tdu) {
  qel_clear_record(fail);
  return qel_arrays_given(fail, name, {{a, "a", n > 0}, {x, x_name, n > 0 && k > 0}}) &&
         qel_enum_in(fail, name, "reduceto", reduceto, forms) && qel_int_at_least(fail, name, "n", n, 1, "1") &&
         qel_int_at_least(fail, name, k_name, k, 1, "1") && qel_int_at_least_arg(fail, name, "tda", tda, "n", n) &&
         qel_int_at_least_arg(fail, name, tdx_name, tdx, bound_name, bound) &&
         (u == nullptr || qel_int_at_least_arg(fail, name, "tdu", tdu, "n", n));
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g13ewc(int n, int p, Qel_ObserverShape reduceto, double a[], int tda, double c[], int tdc,
                       double u[], int tdu, QelErrorRecord *fail) {
  constexpr const char *kName = "g13ewc";
  if (!reduction_arguments_pass(fail, kName, reduceto, {Qel_UH_Observer, Qel_LH_Observer}, n, "p", p, a, c, "c", tda,
                                "tdc", tdc, "n", n, u, tdu))
    return;
  const bool lower = reduceto == Qel_LH_Observer;
  const std::ptrdiff_t nn = n, pp = p;
  // First stage: the rows of C.
  for (std::ptrdiff_t i = 0; i < std::min(pp, nn - 1); ++i) {
    const int k = static_cast<int>(nn - 1 - i);
    const std::ptrdiff_t row = lower ? i : pp - 1 - i;
    const std::ptrdiff_t lead = lower ? i : nn - 1 - i;

    double *x_low = lower ? at(c, tdc, row, i + 1) : at(c, tdc, row, 0);
    const Reflection r = generate(k, at(c, tdc, row, lead), x_low, 1, lead, lower ? i + 1 : 0);
    reflect_rows(r, a, tda, 0, nn);
    reflect_columns(r, a, tda, 0, nn);
    if (u != nullptr) reflect_columns(r, u, tdu, 0, nn);
    if (lower)
      reflect_columns(r, c, tdc, row + 1, pp);
    else
      reflect_columns(r, c, tdc, 0, row);
    zero_vector(k, x_low, 1);
  }
  // Second stage: the rows of A beyond the band.
  for (std::ptrdiff_t j = pp + 1; j <= nn - 1; ++j) {
    const int k = static_cast<int>(nn - j);
    const std::ptrdiff_t row = lower ? j - pp - 1 : nn - j + pp;
    const std::ptrdiff_t lead = lower ? j - 1 : nn - j;
    double *x_low = lower ? at(a, tda, row, j) : at(a, tda, row, 0);
    const Reflection r = generate(k, at(a, tda, row, lead), x_low, 1, lead, lower ? j : 0);
    reflect_rows(r, a, tda, 0, nn);
    if (lower)
      reflect_columns(r, a, tda, j - pp, nn);
    else
      reflect_columns(r, a, tda, 0, nn - j + pp);
    if (u != nullptr) reflect_columns(r, u, tdu, 0, nn);
    zero_vector(k, x_low, 1);
  }
  qel_report_success(kName, fail);
}

extern "C" void g13exc(int n, int m, Qel_ControllerShape reduceto, double a[], int tda, double b[], int tdb,
                       double u[], int tdu, QelErrorRecord *fail) {
  constexpr const char *kName = "g13exc";
  if (!reduction_arguments_pass(fail, kName, reduceto, {Qel_UH_Controller, Qel_LH_Controller}, n, "m", m, a, b, "b",
                                tda, "tdb", tdb, "m", m, u, tdu))
    return;
  const bool upper = reduceto == Qel_UH_Controller;
  const std::ptrdiff_t nn = n, mm = m;
  // First stage: the columns of B.
  for (std::ptrdiff_t i = 0; i < std::min(mm, nn - 1); ++i) {
    const int k = static_cast<int>(nn - 1 - i);
    const std::ptrdiff_t col = upper ? i : mm - 1 - i;
    const std::ptrdiff_t lead = upper ? i : nn - 1 - i;
    double *x_low = upper ? at(b, tdb, i + 1, col) : at(b, tdb, 0, col);
    const Reflection r = generate(k, at(b, tdb, lead, col), x_low, tdb, lead, upper ? i + 1 : 0);
    reflect_rows(r, a, tda, 0, nn);
    reflect_columns(r, a, tda, 0, nn);
    if (u != nullptr) reflect_columns(r, u, tdu, 0, nn);
    if (upper)
      reflect_rows(r, b, tdb, col + 1, mm);
    else
      reflect_rows(r, b, tdb, 0, col);
    zero_vector(k, x_low, tdb);
  }
  // Second stage: the columns of A beyond the band.
  for (std::ptrdiff_t j = mm + 1; j <= nn - 1; ++j) {
    const int k = static_cast<int>(nn - j);
    const std::ptrdiff_t col = upper ? j - mm - 1 : nn - j + mm;
    const std::ptrdiff_t lead = upper ? j - 1 : nn - j;
    double *x_low = upper ? at(a, tda, j, col) : at(a, tda, 0, col);
    const Reflection r = generate(k, at(a, tda, lead, col), x_low, tda, lead, upper ? j : 0);
    if (upper)
      reflect_rows(r, a, tda, j - mm, nn);
    else
      reflect_rows(r, a, tda, 0, nn - j + mm);
    reflect_columns(r, a, tda, 0, nn);
    if (u != nullptr) reflect_columns(r, u, tdu, 0, nn);
    zero_vector(k, x_low, tda);
  }
  qel_report_success(kName, fail);
}
