// g02hlc and g02hmc: the robust covariance iteration with the caller's
// weight functions, starting A, location and bounds, through the
// by-reference workers G02HLF (u, w and their derivatives) and G02HMF (u
// and w only, with the simpler update of A), which call the caller's
// function through an adaptor and write their monitoring on an output
// unit.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "foundation/argument_checks.h"
#include "foundation/fortran_format.h"
#include "foundation/qel_units.h"
#include "foundation/report.h"
#include "foundation/worker.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "linalg/interface/qel_f06.h"
#include "nonparam/services.h"
#include "regression/internal_robcov.h"
#include "regression/internal_robust.h"
#include "regression/leverage_iteration.h"
#include "regression/qel_g02.h"
#include "regression/robust_covariance.h"
#include "regression/user_robust_frame.h"

namespace qel {

// Unwraps what G02HLF's lambda passes by address: t is read and passed by value, and comm_ref is
// read one level down to give the caller's comm pointer. The last argument is not used.
void qel_ucv_adaptor(QelUcvFunction fn, const double *t, double *u, double *ud, double *w, double *wd,
                     void *const *comm_ref, const void *) {
  fn(*t, u, ud, w, wd, *comm_ref);
}

// This is the same unwrapping as qel_ucv_adaptor for the function that gives only u and w, so
// there are no derivative pointers to forward.
void qel_ucv_pair_adaptor(QelUcvPairFunction fn, const double *t, double *u, double *w, void *const *comm_ref,
                          const void *) {
  fn(*t, u, w, *comm_ref);
}

namespace {

// One line of column k (0-based) of the packed A in the monitoring of
// G02HBF: the row label (I2) on the first line of the column, three blanks
// on the others, then the count <= 7 elements from col[j] (E10.2 each), as
// the formats (1X,I2,7E10.2) and (3X,7E10.2) write them.  The line is built
// field by field in a buffer of fixed size.
void print_a_line(const int *unit, int k, const double *col, int j, int count) {
  // The line holds a 3-character lead and up to seven 10-character fields, with no terminator. The
  // length actually filled is passed at the end. For example, column k = 9 has 10 elements: j = 0
  // writes label 10 and elements 0 to 6, then j = 7 writes three blanks and elements 7 to 9,
  // giving a 33-character line.
  constexpr int kLead = 3;
  constexpr int kField = 10;
  char line[kLead + 7 * kField];
  // Only the first line of a column carries the 1-based row label k + 1.
  if (j == 0) {
    qel_fortran_write(line, kLead, 1, "(1X,I2)", {k + 1});
  } else {
    std::fill(line, line + kLead, ' ');
  }
  for (int t = 0; t < count; ++t) qel_fortran_write(line + kLead + t * kField, kField, 1, "(E10.2)", {col[j + t]});
  // Only the filled part is printed, kLead + count * kField characters, so a short last line has
  // no trailing blank fields.
  qel_print_line_f(unit, line, kLead + count * kField);
}

// The iteration of both workers: the checks, the passes and the
// monitoring on the unit; ucv(t, &u, &ud, &w, &wd) gives the weights.
template <const auto &Rows, class Ucv>
void user_iteration(RefWorkerFrame<Rows> &frame, bool derivatives, const char *theta_header, Ucv &&ucv,
                    const int *v_choice, const int *n, const int *m, const double *x, const int *ldx, double *cov,
                    double *a, double *wt, double *theta, const double *bl, const double *bd, const int *maxit,
                    const int *print_iter, const int *unit, const double *tol, int *nit, double *wk) {
  // The checks run in this order, and the first one that fails decides the single message
  // recorded.
  if (*m < 1) return frame.template fail_message<99999>(*m);
  if (*n < 2) return frame.template fail_message<99998>(*n);
  if (*n < *m) return frame.template fail_message<99997>(*n, *m);
  if (*ldx < *n) return frame.template fail_message<99996>(*ldx, *n);
  // zero_diagonal looks at the packed starting A, and any nonzero k it returns is reported as it
  // stands.
  if (const int k = robcov::zero_diagonal(*m, a); k != 0) return frame.template fail_message<99995>(k);
  // The negated form also rejects a NaN tolerance, as do the same checks on bl and bd.
  if (!(*tol > 0.0)) return frame.template fail_message<99994>(*tol);
  if (*maxit <= 0) return frame.template fail_message<99993>(*maxit);
  if (!(*bl > 0.0)) return frame.template fail_message<99992>(*bl);
  if (!(*bd > 0.0)) return frame.template fail_message<99991>(*bd);
  // x is read column-major: element stride 1, column stride ldx.
  const robcov::Data data{*n, *m, x, 1, *ldx};
  // The constant-column scan runs only after every scalar check has passed, and a nonzero j from
  // it is reported.
  if (const int j = robcov::constant_column(data); j != 0) return frame.template fail_message<99979>(j);
  if (*print_iter > 0) qel_print_formatted_f(*unit, "('                    ** Iteration Monitoring **')", {});
  // Only v_choice == 1 selects the first variant; every other value selects the second.
  const robcov::Settings settings{*v_choice == 1, derivatives, *bl, *bd, *tol, *maxit, *print_iter};
  // The monitoring callback goes to robcov::iterate together with print_iter inside settings.
  // Which passes call it is decided there.
  const robcov::Outcome out = robcov::iterate(
      data, settings, ucv,
      [&](int pass, double delta) {
        qel_print_formatted_f(*unit, "('  ')", {});
        qel_print_formatted_f(*unit, "(' Iteration ',I16,'  Maximum Delta = ',E13.5)", {pass, delta});
        qel_print_formatted_f(*unit, theta_header, {});
        for (int j = 0; j < *m; ++j) qel_print_formatted_f(*unit, "(' ',I16,'  ',E13.5)", {j + 1, theta[j]});
        qel_print_formatted_f(*unit, "(' Matrix A')", {});
        // packed(0, k) is the start of column k of the packed triangle. That column has k + 1
        // elements, printed five to a line. For example, k = 6 prints elements 0 to 4, then 5 to
        // 6.
        for (int k = 0; k < *m; ++k)
          for (int j = 0; j <= k; j += 5) {
            const double *col = a + robcov::packed(0, k);
            // The switch exists because the format call takes a fixed brace list. A short last
            // group therefore needs its own case.
            switch (std::min(5, k + 1 - j)) {
              case 1: qel_print_formatted_f(*unit, "(5('  ',E13.5))", {col[j]}); break;
              case 2: qel_print_formatted_f(*unit, "(5('  ',E13.5))", {col[j], col[j + 1]}); break;
              case 3: qel_print_formatted_f(*unit, "(5('  ',E13.5))", {col[j], col[j + 1], col[j + 2]}); break;
              case 4:
                qel_print_formatted_f(*unit, "(5('  ',E13.5))", {col[j], col[j + 1], col[j + 2], col[j + 3]});
                break;
              default:
                qel_print_formatted_f(*unit, "(5('  ',E13.5))",
                                      {col[j], col[j + 1], col[j + 2], col[j + 3], col[j + 4]});
            }
          }
      },
      cov, a, wt, theta, nit, wk);
  // Every outcome of the iteration maps to one failure message or to a plain return.
  switch (out.end) {
    case robcov::End::kConverged: return;
    case robcov::End::kNegativeU: return frame.template fail_message<99990>(out.t, out.value);
    case robcov::End::kNegativeW: return frame.template fail_message<99981>(out.t, out.value);
    case robcov::End::kZeroFirst: return frame.template fail_message<99978>();
    case robcov::End::kZeroSecond:
      // The update without derivatives has no second sum.
      if constexpr (std::size(Rows) == std::size(kG02hlfFailures)) return frame.template fail_message<99977>();
      return;
    case robcov::End::kZeroLocation: return frame.template fail_message<99980>();
    case robcov::End::kTooMany: return frame.template fail_message<99989>();
  }
}

}  // namespace

// G02HLF binds adaptor, ucv, comm_ref and extra into a lambda, so the iteration sees only t and
// the four outputs u, ud, w and wd.
void G02HLF(QelUcvFunction ucv, QelUcvAdaptor adaptor, const int *v_choice, const int *n, const int *m,
            const double *x, const int *ldx, double *cov, double *a, double *wt, double *theta, const double *bl,
            const double *bd, const int *maxit, const int *print_iter, const int *unit, const double *tol, int *nit,
            double *wk, void *const *comm_ref, const void *extra, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG02hlfFailures> frame("G02HLF", errbuf, errbuf_len);
  user_iteration(
      frame, true, "('                I       THETA(I)')",
      [&](double t, double *u, double *ud, double *w, double *wd) { adaptor(ucv, &t, u, ud, w, wd, comm_ref, extra); },
      v_choice, n, m, x, ldx, cov, a, wt, theta, bl, bd, maxit, print_iter, unit, tol, nit, wk);
  // finish runs after user_iteration whichever way it returned, so ifail is written on every path.
  frame.finish(ifail);
}

// The lambda drops ud and wd, and derivatives is false, so the update of A uses u and w only.
void G02HMF(QelUcvPairFunction ucv, QelUcvPairAdaptor adaptor, const int *v_choice, const int *n, const int *m,
            const double *x, const int *ldx, double *cov, double *a, double *wt, double *theta, const double *bl,
            const double *bd, const int *maxit, const int *print_iter, const int *unit, const double *tol, int *nit,
            double *wk, void *const *comm_ref, const void *extra, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG02hmfFailures> frame("G02HMF", errbuf, errbuf_len);
  // This is the same iteration as G02HLF with a different table of failures. The table also
  // decides, at compile time, how kZeroSecond is reported.
  user_iteration(
      frame, false, "('                I       Theta(I)')",
      [&](double t, double *u, double *, double *w, double *) { adaptor(ucv, &t, u, w, comm_ref, extra); },
      v_choice, n, m, x, ldx, cov, a, wt, theta, bl, bd, maxit, print_iter, unit, tol, nit, wk);
  frame.finish(ifail);
}

// G02HBF works on the packed A in place and writes z only when the iteration converges.
void G02HBF(QelScalarFunction ucv, QelUserFnAdaptor adaptor, const int *n, const int *m, const double *x,
            const int *ix, double *a, double *z, const double *bl, const double *bd, const double *tol,
            const int *maxit, const int *nitmon, const int *unit, int *nit, double *wk, void *const *comm_ref,
            const void *extra, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG02hbfFailures> frame("G02HBF", errbuf, errbuf_len);
  // The lambda is invoked at once so that each check can return early while finish still runs
  // afterwards.
  [&] {
    if (*m < 1) return frame.fail_message<99999>(*m);
    if (*n < 2) return frame.fail_message<99998>(*n);
    if (*n < *m) return frame.fail_message<99997>(*n, *m);
    if (*ix < *n) return frame.fail_message<99996>(*ix, *n);
    if (const int k = robcov::zero_diagonal(*m, a); k != 0) return frame.fail_message<99995>(k);
    if (!(*tol > 0.0)) return frame.fail_message<99994>(*tol);
    // maxit < 1 rejects the same values as the maxit <= 0 check in user_iteration.
    if (*maxit < 1) return frame.fail_message<99993>(*maxit);
    if (!(*bl > 0.0)) return frame.fail_message<99992>(*bl);
    if (!(*bd > 0.0)) return frame.fail_message<99991>(*bd);
    *nit = 0;
    if (*nitmon > 0) qel_print_formatted_f(*unit, "('                    ** Iteration Monitoring **')", {});
    // The column stride is widened so that j * ld is formed in ptrdiff_t and cannot overflow int.
    const std::ptrdiff_t ld = *ix;
    double bad_r = 0.0, bad_w = 0.0;
    // The passes and the final norms use the n doubles after the m(m+1)/2
    // of the update (n >= m), copied to z only on success: z stays
    // unwritten on failure.
    double *const row = wk + static_cast<std::ptrdiff_t>(*m) * (*m + std::ptrdiff_t{1}) / 2;
    const LeverageEnd end = qel_leverage_iteration(
        *n, *m,
        [&](int i, double *out) {
          for (std::ptrdiff_t j = 0; j < *m; ++j) out[j] = x[j * ld + i];
        },
        a, wk, row, *bl, *bd, *tol, *maxit, nit,
        [&](double r, double *w) {
          *w = adaptor(ucv, &r, comm_ref, extra);
          // A negative weight stops the iteration. The offending r and w are kept for the kRefused
          // message.
          if (*w >= 0.0) return true;
          bad_r = r;
          bad_w = *w;
          return false;
        },
        [&](int pass, double g) {
          // Monitoring happens at pass 1 and at every nitmon-th pass, and not at all when nitmon
          // <= 0. For example, nitmon = 3 prints passes 1, 3, 6, 9 and so on.
          if (*nitmon <= 0 || (pass % *nitmon != 0 && pass != 1)) return;
          qel_print_formatted_f(*unit, "(/,/,' Iteration ',I5,' Maximum Change = ',E13.5)", {pass, g});
          qel_print_formatted_f(*unit, "('       A')", {});
          qel_print_formatted_f(*unit, "(' Row')", {});
          for (int k = 0; k < *m; ++k) {
            const double *col = a + robcov::packed(0, k);
            // Each column prints in lines of at most seven elements. Only the first line of a
            // column is labelled.
            for (int j = 0; j <= k; j += 7) print_a_line(unit, k, col, j, std::min(k + 1 - j, 7));
          }
        });
    switch (end) {
      // The n values in row reach z only on convergence. On refusal or too many passes, z keeps
      // what the caller passed.
      case LeverageEnd::kConverged: std::copy(row, row + *n, z); return;
      case LeverageEnd::kRefused: return frame.fail_message<99990>(bad_r, bad_w);
      case LeverageEnd::kTooMany: return frame.fail_message<99989>(*maxit);
    }
  }();
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

// The workspace is 2m doubles, counted in 64 bits. ucv must be given, and the six arrays must be
// given.
extern "C" void g02hlc(Qel_StorageOrder order, QelUcvFunction ucv, int v_choice, int n, int m, const double x[],
                       int pdx, double cov[], double a[], double wt[], double theta[], double bl, double bd,
                       int maxit, int print_iter, const char *outfile, double tol, int *nit, void *comm,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g02hlc";
  user_robust_frame<kG02hlfFailures>(
      kName, fail, order, {{reinterpret_cast<const void *>(ucv), "ucv"}}, n, m, x, pdx,
      {{x, "x"}, {cov, "cov"}, {a, "a"}, {wt, "wt"}, {theta, "theta"}, {nit, "nit"}}, 2 * static_cast<std::int64_t>(m),
      outfile,
      [&](const int *unit, const int *ldx, const double *xc, double *wk, char *errbuf, int *ifail) {
        // extra is the adaptor's last argument. qel_ucv_adaptor ignores it.
        int extra = 0;
        // xc and ldx come from the frame. For row-major input they describe a column-major copy
        // with leading dimension n. comm is passed by address, which the adaptor undoes.
        G02HLF(ucv, &qel_ucv_adaptor, &v_choice, &n, &m, xc, ldx, cov, a, wt, theta, &bl, &bd, &maxit, &print_iter,
               unit, &tol, nit, wk, &comm, &extra, errbuf, kCodedErrorLength, ifail);
      });
}

extern "C" void g02hmc(Qel_StorageOrder order, QelUcvPairFunction ucv, int v_choice, int n, int m,
                       const double x[], int pdx, double cov[], double a[], double wt[], double theta[], double bl,
                       double bd, int maxit, int print_iter, const char *outfile, double tol, int *nit, void *comm,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g02hmc";
  user_robust_frame<kG02hmfFailures>(
      kName, fail, order, {{reinterpret_cast<const void *>(ucv), "ucv"}}, n, m, x, pdx,
      {{x, "x"}, {cov, "cov"}, {a, "a"}, {wt, "wt"}, {theta, "theta"}, {nit, "nit"}}, 2 * static_cast<std::int64_t>(m),
      outfile,
      [&](const int *unit, const int *ldx, const double *xc, double *wk, char *errbuf, int *ifail) {
        int extra = 0;
        // This is the same call as g02hlc, but through the pair adaptor, which takes no
        // derivatives.
        G02HMF(ucv, &qel_ucv_pair_adaptor, &v_choice, &n, &m, xc, ldx, cov, a, wt, theta, &bl, &bd, &maxit,
               &print_iter, unit, &tol, nit, wk, &comm, &extra, errbuf, kCodedErrorLength, ifail);
      });
}

extern "C" void g02hbc(Qel_StorageOrder order, QelScalarFunction ucv, int n, int m, const double x[], int pdx,
                       double a[], double z[], double bl, double bd, double tol, int maxit, int nitmon,
                       const char *outfile, int *nit, void *comm, QelErrorRecord *fail) {
  constexpr const char *kName = "g02hbc";
  // The workspace is m(m+1)/2 + n doubles, the update followed by the row area G02HBF locates. For
  // example, m = 4 and n = 10 give 20.
  user_robust_frame<kG02hbfFailures>(
      kName, fail, order, {{reinterpret_cast<const void *>(ucv), "ucv"}}, n, m, x, pdx,
      {{x, "x"}, {a, "a"}, {z, "z"}, {nit, "nit"}}, static_cast<std::int64_t>(m) * (m + std::int64_t{1}) / 2 + n,
      outfile,
      [&](const int *unit, const int *ldx, const double *xc, double *wk, char *errbuf, int *ifail) {
        int extra = 0;
        // G02HBF has no v_choice, cov, wt or theta. z receives the n values only on success.
        G02HBF(ucv, &qel_user_fn_adaptor, &n, &m, xc, ldx, a, z, &bl, &bd, &tol, &maxit, &nitmon, unit, nit, wk,
               &comm, &extra, errbuf, kCodedErrorLength, ifail);
      });
}
