// Updates of a regression's QR factorisation by variables and by a new
// response: g02dec appends a variable, g02dfc removes one, g02dgc refits
// the same design to another response.
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "regression/internal_fit.h"
#include "regression/qel_g02.h"

using namespace qel;

extern "C" void g02dec(int n, int ip, double q[], int tdq, double p[], const double wt[], const double x[],
                       double *rss, double tol, QelErrorRecord *fail) {
  constexpr const char *kName = "g02dec";
  qel_clear_record(fail);
  // tdq must reach ip+2 because the new column is written at index ip+1, and ip below n leaves at
  // least one row at or under the new diagonal.
  if (!qel_arrays_given(fail, kName, {{q, "q"}, {p, "p"}, {x, "x"}, {rss, "rss"}}) ||
      !qel_int_at_least(fail, kName, "n", n, 1, "1") || !qel_int_at_least(fail, kName, "ip", ip, 0, "0") ||
      !qel_int_below_arg(fail, kName, "ip", ip, "n", n) ||
      !qel_int_at_least_arg(fail, kName, "tdq", tdq, "ip+2", static_cast<std::int64_t>(ip) + 2) ||
      !qel_real_above(fail, kName, "tol", tol, 0.0, "0.0"))
    return;
  const std::ptrdiff_t nn = n;
  const std::ptrdiff_t np = ip;
  const std::ptrdiff_t tq = tdq;
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    double *qi = q + i * tq;
    if (wt != nullptr) {
      if (!qel_check_weight(fail, kName, wt, i, "0.0")) return;
      const double sw = std::sqrt(wt[i]);
      qi[np + 1] = sw * x[i];
      // With no variables yet, column 0 still holds the raw response, so it is weighted here
      // together with the first column; for ip > 0 it is left as it stands.
      if (ip == 0) qi[0] *= sw;
    } else {
      qi[np + 1] = x[i];
    }
  }
  if (ip > 0) {
    QelErrorRecord local{};
    // Applies the existing Q' to the new column so it shares the rotated coordinates of column 0
    // and R; with ip == 0 there is no reflection to apply.
    f01qdc(Transpose, Qel_ElementsSeparate, n, ip, q + 1, tdq, p, 1, q + np + 1, tdq, &local);
  }
  bool column_nan = false;
  for (std::ptrdiff_t i = 0; i < nn; ++i) column_nan = column_nan || std::isnan(q[i * tq + np + 1]);
  double zeta = 0.0;
  const int below = n - ip - 1;
  double *column = q + np * tq + np + 1;
  // The reflection is built from element (ip, ip+1) and the n-ip-1 elements below it in the same
  // column, stepping by tdq.
  qel_reflection_gen(below, column, column + tq, tdq, tol, &zeta);
  if (column_nan) {
    // A NaN in the new column: no reflection is defined, and the residual
    // sum of squares is NaN, not the failure for a dependent column.
    p[np] = std::nan("");
    *rss = std::nan("");
  } else if (zeta >= 1.0) {
    // The reflection is applied to column 0 from row ip down, and rss sums the squares of column 0
    // from row ip+1 to the last row. For example, with n = 5 and ip = 2 the reflection spans rows
    // 2..4 and rss sums rows 3 and 4.
    p[np] = zeta;
    qel_reflection_apply(below, q + np * tq, q + (np + 1) * tq, tdq, zeta, column + tq, tdq);
    *rss = qel_sum_squares(below, q + (np + 1) * tq, tq);
  } else {
    // No reflection was formed, so the column is reported as not independent and p[ip] records a
    // zero scalar.
    p[np] = 0.0;
    qel_report<QE_NVAR_NOT_IND>(fail, kName);
    return;
  }
  qel_report_success(kName, fail);
}

// Removes variable indx (1-based) by moving its column of R to the last place, restoring the
// triangle with plane rotations, and adding the response element the model no longer fits to rss.
extern "C" void g02dfc(int ip, double q[], int tdq, int indx, double *rss, QelErrorRecord *fail) {
  constexpr const char *kName = "g02dfc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{q, "q"}, {rss, "rss"}}) ||
      !qel_int_at_least(fail, kName, "ip", ip, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "tdq", tdq, "ip+1", static_cast<std::int64_t>(ip) + 1) ||
      !qel_int_at_least(fail, kName, "indx", indx, 1, "1") || !qel_int_at_most_arg(fail, kName, "indx", indx, "ip", ip) ||
      !qel_real_at_least(fail, kName, "rss", *rss, 0.0, "0.0"))
    return;
  const std::ptrdiff_t np = ip;
  Workspace<double> work(2 * static_cast<std::int64_t>(ip));
  if (!work) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  // c and s hold ip values each: first the removed column, then the rotation cosines and sines.
  double *c = work.get();
  double *s = c + np;
  // For indx == ip the variable is already last, so only the rss update below runs.
  if (indx < ip) {
    // Column indx of q is column indx-1 of R; keep its first indx elements.
    for (std::ptrdiff_t k = 0; k < indx; ++k) c[k] = qel_at(q, tdq, k, indx);
    // Move the later columns of R one place left; their diagonal elements
    // become the sub-diagonal of a Hessenberg section.
    for (std::ptrdiff_t i = indx; i < np; ++i) {
      const double d = qel_at(q, tdq, i, i + 1);
      if (d == 0.0) {
        char name[32];
        std::snprintf(name, sizeof name, "q[%2" PRId64 "][%2" PRId64 "]", static_cast<std::int64_t>(i),
                      static_cast<std::int64_t>(i + 1));
        const char *nm = name;
        qel_report<QE_DIAG_ELEM_ZERO>(fail, kName, nm);
        return;
      }
      s[i - 1] = d;
      // Example with ip = 3, indx = 1: c[0] = q(0,1); for i = 1, q(1,2) goes to s[0] and q(0,2)
      // moves to q(0,1); for i = 2, q(2,3) goes to s[1] and q(0..1,3) moves to column 2.
      for (std::ptrdiff_t k = 0; k < i; ++k) qel_at(q, tdq, k, i) = qel_at(q, tdq, k, i + 1);
      qel_at(q, tdq, i, i + 1) = 0.0;
    }
    // The removed column goes last.
    for (std::ptrdiff_t k = 0; k < np; ++k) qel_at(q, tdq, k, np) = k < indx ? c[k] : 0.0;
    // Reduces the Hessenberg section back to upper triangular form, and the same rotations are
    // then applied to column 0 so the transformed response stays consistent with R.
    qel_hess_to_tri(LeftSide, ip, indx, ip, c, s, q + 1, tdq);
    qel_rot_seq_apply(LeftSide, VariablePivot, ForwardSequence, ip, 1, indx, ip, c, s, q, tdq);
  }
  // After the rotations, element ip-1 of column 0 is the part of the response the removed variable
  // explained, so its square joins rss.
  const double last = qel_at(q, tdq, np - 1, 0);
  *rss += last * last;
  qel_report_success(kName, fail);
}

// Refits the design held in q and p to a new response y. The weighted y goes into column 0 and is
// rotated by Q'; b and the residuals res are then found, and cov and se are rescaled by the ratio
// of the new rss to the old.
extern "C" void g02dgc(int n, const double wt[], double *rss, int ip, int rank, double cov[], double q[], int tdq,
                       int svd, const double p[], const double y[], double b[], double se[], double res[],
                       const double work[], QelErrorRecord *fail) {
  constexpr const char *kName = "g02dgc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{rss, "rss"},
                         {cov, "cov"},
                         {q, "q"},
                         {p, "p"},
                         {y, "y"},
                         {b, "b"},
                         {se, "se"},
                         {res, "res"},
                         {work, "work", svd != 0}}) ||
      !qel_int_at_least(fail, kName, "ip", ip, 1, "1") || !qel_int_at_least_arg(fail, kName, "n", n, "ip", ip) ||
      !qel_int_above(fail, kName, "rank", rank, 0, "0"))
    return;
  if (svd != 0) {
    if (!qel_check<QE_SVD_RANK_GT_IP>(rank <= ip, fail, kName, rank, ip)) return;
  } else if (!qel_check<QE_SVD_RANK_NE_IP>(rank == ip, fail, kName, rank, ip)) {
    return;
  }
  if (!qel_int_at_least_arg(fail, kName, "tdq", tdq, "ip+1", static_cast<std::int64_t>(ip) + 1) ||
      !qel_real_above(fail, kName, "rss", *rss, 0.0, "0.0e0"))
    return;
  const std::ptrdiff_t nn = n;
  const std::ptrdiff_t np = ip;
  const std::ptrdiff_t tq = tdq;
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    if (wt != nullptr) {
      if (!qel_check_weight(fail, kName, wt, i, "0")) return;
      q[i * tq] = y[i] * std::sqrt(wt[i]);
    } else {
      q[i * tq] = y[i];
    }
  }
  QelErrorRecord local{};
  f01qdc(Transpose, Qel_ElementsSeparate, n, ip, q + 1, tdq, p, 1, q, tdq, &local);
  if (svd != 0) {
    // se serves as scratch for work' times the first ip elements of column 0; b is then formed
    // from its first rank entries and p from element 2*ip on.
    f06pac(Transpose, ip, ip, 1.0, work, ip, q, tdq, 0.0, se, 1);
    f06pac(Transpose, rank, ip, 1.0, p + 2 * np, ip, se, 1, 0.0, b, 1);
    for (std::ptrdiff_t k = 0; k < np; ++k) res[k] = 0.0;
    // Components of se beyond rank are mapped back through the remaining columns of work into res,
    // so they count as residual.
    if (rank < ip) f06pac(NoTranspose, ip, ip - rank, 1.0, work + rank, ip, se + rank, 1, 0.0, res, 1);
  } else {
    for (std::ptrdiff_t k = 0; k < np; ++k) {
      b[k] = q[k * tq];
      res[k] = 0.0;
    }
    // Full rank: b solves R b = Q'y using the first ip rows, with R stored from column 1.
    f06pjc(UpperTriangle, NoTranspose, NotUnitTriangular, ip, q + 1, tdq, b, 1);
  }
  // Rows ip..n-1 of Q'y are the residual in rotated coordinates; applying Q returns them to the
  // weighted observations.
  for (std::ptrdiff_t i = np; i < nn; ++i) res[i] = q[i * tq];
  f01qdc(NoTranspose, Qel_ElementsSeparate, n, ip, q + 1, tdq, p, 1, res, 1, &local);
  const double old_rss = *rss;
  const double new_rss = qel_sum_squares(nn, res, 1);
  *rss = new_rss;
  const double ratio = new_rss / old_rss;
  for (std::ptrdiff_t k = 0; k < np * (np + 1) / 2; ++k) cov[k] *= ratio;
  // The diagonal of the column-packed upper triangle sits at k(k+1)/2 + k, for example 0, 2 and 5
  // for k = 0, 1 and 2.
  for (std::ptrdiff_t k = 0; k < np; ++k) se[k] = std::sqrt(cov[k * (k + 1) / 2 + k]);
  qel_report_success(kName, fail);
}
