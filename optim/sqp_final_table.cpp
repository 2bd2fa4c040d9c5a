// The final report of the SQP solver and of its QP problems: the
// multipliers and final states of every constraint, the exit line and the
// table of variables and constraints, or the same result handed to the
// caller's print function.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/enum_values.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

// Copies exactly k bytes from src and then writes a terminator at dst[k], so dst must have room
// for k + 1 chars and src need not be terminated within those k bytes; the table below uses it to
// cut two-character state labels out of kStates.
char *qel_copy_text_n(char *dst, const char *src, int k) {
  std::memcpy(dst, src, static_cast<std::size_t>(k));
  dst[k] = '\0';
  return dst;
}

namespace {

// Dot product of row i (0-based) of the row-major matrix a, whose rows are tdA apart, with the
// first n entries of x.
double row_times_x(const double a[], int tdA, int i, int n, const double x[]) {
  const double *row = a + static_cast<std::ptrdiff_t>(i) * tdA;
  double s = 0.0;
  for (int j = 0; j < n; ++j) s += row[j] * x[j];
  return s;
}

// Compares only the first two characters, so any problem type that begins with "FP" counts.
bool is_feasible_point_problem(const char *name) { return std::strncmp(name, "FP", 2) == 0; }

}  // namespace

// An optimal end of a problem whose type begins with "FP" is reported as feasible instead; every
// other end takes the end state stored in its own QP end row.
int qel_qp_end_state(QelQpEnd end, const char *prbtyp) {
  if (end == QelQpEnd::kOptimal && is_feasible_point_problem(prbtyp)) return Qel_Feasible;
  return qel_qp_end_row(end).end_state;
}

// Returns the state of the first row whose end matches, or Qel_EndStateNotSet when no row matches.
int qel_sqp_end_state(const QelSqpOutcome &outcome) {
  for (const QelSqpEndRow &row : kQelSqpEnds)
    if (row.end == outcome.end) return row.end_state;
  return Qel_EndStateNotSet;
}

void qel_sqp_final_table(int np, const char *name, Qel_PrintLevel print_level, int majits, int iters, int nfree,
                         int tdA, int n, int nclin, int nctotl, int status, int infeas, double objf, double bigbnd,
                         int nactiv, int istate[], const int kactiv[], const int kx[], const double a[],
                         const double bl[], const double bu[], const double c[], double clamda[],
                         const double rlamda[], const double featol[], const double x[],
                         const QelOptimiserOptions *opt, QelCallContext *comm, QelPrintRecord *rec,
                         QelIterationStatus *st, int *error_flag, double ax_work[]) {
  // The end that the number stands for, read from the ends' own rows.
  int end_state = Qel_EndStateNotSet;
  // np nonzero means an SQP result, looked up by status in the SQP rows; np zero means a QP
  // result, looked up by inform with name as the problem type. If several rows carry the same
  // number the last one wins, and an unknown number leaves the state unset.
  if (np != 0) {
    for (const QelSqpEndRow &row : kQelSqpEnds)
      if (row.status == status) end_state = qel_sqp_end_state(QelSqpOutcome{row.end, 0});
  } else {
    for (const QelQpEndRow &row : kQelQpEnds)
      if (row.inform == status) end_state = qel_qp_end_state(row.end, name);
  }
  qel_sqp_final_table_at(np, name, print_level, majits, iters, nfree, tdA, n, nclin, nctotl, end_state, infeas, objf,
                         bigbnd, nactiv, istate, kactiv, kx, a, bl, bu, c, clamda, rlamda, featol, x, opt, comm, rec,
                         st, error_flag, ax_work);
}

void qel_sqp_final_table_at(int np, const char *name, Qel_PrintLevel print_level, int majits, int iters, int nfree,
                            int tdA, int n, int nclin, int nctotl, int end_state, int infeas, double objf,
                            double bigbnd, int nactiv, int istate[], const int kactiv[], const int kx[],
                            const double a[], const double bl[], const double bu[], const double c[], double clamda[],
                            const double rlamda[], const double featol[], const double x[],
                            const QelOptimiserOptions *opt, QelCallContext *comm, QelPrintRecord *rec,
                            QelIterationStatus *st, int *error_flag, double ax_work[]) {
  *error_flag = 0;
  // Every multiplier is cleared first, so a constraint outside the working set and the fixed
  // variables ends with zero.
  for (int j = 0; j < nctotl; ++j) clamda[j] = 0.0;
  for (int k = 1; k <= nactiv + (n - nfree); ++k) {
    // The first nactiv entries of rlamda belong to general constraints (kactiv indexes them among
    // the rows after the n variables), the next n - nfree to fixed variables, listed in kx after
    // the free ones. Example: n = 3, nfree = 2, nactiv = 1, kactiv[0] = 2: k = 1 gives j = 5, k =
    // 2 gives j = kx[2].
    const int j = k <= nactiv ? n + kactiv[k - 1] : kx[nfree + k - nactiv - 1];
    clamda[j - 1] = rlamda[k - 1];
  }
  // The value of constraint j (1-based): each linear row is formed when it
  // is needed, so that no workspace is required and the final states are
  // always set.
  auto value = [&](int j) {
    if (j <= n) return x[j - 1];
    if (j <= n + nclin) return row_times_x(a, tdA, j - n - 1, n, x);
    return c[j - n - nclin - 1];
  };
  // A value more than tol above bu becomes -1 and one more than tol below bl becomes -2, the upper
  // test taking precedence; a constraint held at its lower (1) or upper (2) bound that has left it
  // by more than tol becomes free (0). Every other state is kept.
  for (int j = 1; j <= nctotl; ++j) {
    const double v = value(j);
    const double tol = featol[j - 1];
    int &is = istate[j - 1];
    if (bu[j - 1] - v < -tol) {
      is = -1;
    } else if (v - bl[j - 1] < -tol) {
      is = -2;
    } else if ((is == 1 && v - bl[j - 1] > tol) || (is == 2 && bu[j - 1] - v > tol)) {
      is = 0;
    }
  }

  // With a print function nothing is printed here: the status record gets pointers into the
  // caller's arrays and the function is called once, except at the levels that print no solution.
  if (opt->print_fun != nullptr) {
    if (print_level == Qel_NoPrint || print_level == Qel_Iter || print_level == Qel_Iter_Long) return;
    qel_iteration_status_clear(st);
    st->n = n;
    st->x = const_cast<double *>(x);
    st->f = objf;
    st->state = istate;
    st->iter = iters;
    st->nclin = nclin;
    st->ncnlin = nctotl - n - nclin;
    if (nclin > 0 && ax_work != nullptr) {
      for (int i = 0; i < nclin; ++i) ax_work[i] = row_times_x(a, tdA, i, n, x);
      st->ax = ax_work;
    }
    st->lambda = clamda;
    st->feasible = infeas == 0;
    st->bl = const_cast<double *>(bl);
    st->bu = const_cast<double *>(bu);
    st->end_state = end_state;
    // The comm flags tell the print function which report this is, the SQP solution (sqp_sol_prt)
    // or a QP solution (sol_prt); both are cleared after the call so later calls do not see them.
    comm->it_prt = 0;
    comm->maj_prt = 0;
    comm->reserved2 = 0;
    if (np != 0) {
      comm->sol_prt = 0;
      comm->sqp_sol_prt = 1;
      st->c = const_cast<double *>(c);
    } else {
      comm->sqp_sol_prt = 0;
      comm->sol_prt = 1;
      st->prob_name = const_cast<char *>(name);
    }
    opt->print_fun(st, comm);
    comm->sol_prt = 0;
    comm->sqp_sol_prt = 0;
    return;
  }

  // The exit line is printed at every level except Qel_Soln, and the table at every level except
  // Qel_Iter.
  if (print_level == Qel_NoPrint) return;
  if (print_level != Qel_Soln) {
    if (np != 0)
      qel_print<PrintE04::QM_QPNL_EX_MAJ_MIN>(rec, majits, iters);
    else
      qel_print<PrintE04::QM_QPNL_EX_MAJOR>(rec, name, iters);
  }
  if (print_level == Qel_Iter) return;
  // Two characters per state, indexed by state + 2: -2 "--", -1 "++", 0 "FR", 1 "LL", 2 "UL", 3
  // "EQ", 4 "TF"; a state outside -2..4 prints as "FR".
  static const char kStates[] = "--++FRLLULEQTF";
  qel_print<PrintE04::QM_QPNL_HEAD_V>(rec);
  // Rows run through variables (V), linear constraints (L) and nonlinear constraints (N), each
  // numbered from 1 within its group, with the group heading printed before its first row.
  for (int j = 1; j <= nctotl; ++j) {
    const char *group = "V";
    std::int64_t number = j;
    if (j > n + nclin) {
      if (j == n + nclin + 1) qel_print<PrintE04::QM_QPNL_HEAD_N>(rec);
      group = "N";
      number = j - n - nclin;
    } else if (j > n) {
      if (j == n + 1) qel_print<PrintE04::QM_QPNL_HEAD_L>(rec);
      group = "L";
      number = j - n;
    }
    const double v = value(j);
    const double lo = bl[j - 1], up = bu[j - 1];
    const double tol = featol[j - 1];
    const int is = istate[j - 1];
    double res;
    // The residual is taken from the nearer bound, or from the other one when the nearer is
    // infinite. Example: lo = 0, up = 10, v = 2 gives |8| > |2|, so res = v - lo = 2; with lo <=
    // -bigbnd it is up - v = 8.
    if (std::fabs(up - v) > std::fabs(v - lo))
      res = lo <= -bigbnd ? up - v : v - lo;
    else
      res = up >= bigbnd ? v - lo : up - v;
    const char *key = " ";
    // "I" marks a violated bound, "D" a free constraint lying within tol of a bound, and "A" an
    // active one whose multiplier is within tol of zero; "D" and "A" override "I".
    if (v - lo < -tol || up - v < -tol) key = "I";
    if (is == 0 && std::fabs(res) <= tol)
      key = "D";
    else if (is > 0 && std::fabs(clamda[j - 1]) <= tol)
      key = "A";
    char state[3];
    const int s = is >= -2 && is <= 4 ? is : 0;
    qel_copy_text_n(state, kStates + 2 * (s + 2), 2);
    char lower[16], upper[16], mult[16], resid[16];
    // Infinite bounds print as None, and a row with both bounds infinite leaves its multiplier and
    // residual blank.
    if (lo <= -bigbnd)
      std::snprintf(lower, sizeof lower, "     None    ");
    else
      std::snprintf(lower, sizeof lower, "%13.5e", lo);
    if (up >= bigbnd)
      std::snprintf(upper, sizeof upper, "     None    ");
    else
      std::snprintf(upper, sizeof upper, "%13.5e", up);
    if (lo <= -bigbnd && up >= bigbnd) {
      std::snprintf(mult, sizeof mult, "%12s", "");
      std::snprintf(resid, sizeof resid, "%12s", "");
    } else {
      std::snprintf(mult, sizeof mult, "%12.4e", clamda[j - 1]);
      std::snprintf(resid, sizeof resid, "%12.4e", res);
    }
    qel_print<PrintE04::QM_QPNL_VAR_CON_RES>(rec, group, number, key, state, v, lower, upper, mult, resid);
  }
}

}  // namespace qel
