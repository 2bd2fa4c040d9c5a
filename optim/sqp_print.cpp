// The printed output of the SQP solver: the list of its options and the
// report of each major iteration, printed through the chapter's messages or
// handed to the caller's print function.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/enum_values.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

namespace {

// Pads the true text to the width of "FALSE", so both take five characters in the option list.
const char *truth(int v) { return v != 0 ? " TRUE" : "FALSE"; }
// One letter per flag, for the convergence columns of the long iteration line.
const char *tf(int v) { return v != 0 ? "T" : "F"; }

// Only Cold, Warm and Hot have a text, each padded to ten characters; any other value prints as an
// empty field.
const char *start_text(int v) {
  if (v == Qel_Cold) return "  Qel_Cold";
  if (v == Qel_Warm) return "  Qel_Warm";
  if (v == Qel_Hot) return "   Qel_Hot";
  return "";
}

// Each check kind has its own dot-leader text; a value outside the listed kinds prints as an empty
// string.
const char *verify_grad_text(Qel_GradientCheck v) {
  switch (v) {
    case Qel_NoCheck: return "...  Qel_NoCheck";
    case Qel_SimpleCheck: return ". Qel_SimpleCheck";
    case Qel_CheckObj: return "...  Qel_CheckObj";
    case Qel_CheckCon: return "...  Qel_CheckCon";
    case Qel_CheckObjCon: return ". Qel_CheckObjCon";
    case Qel_XSimpleCheck: return " Qel_XSimpleCheck";
    case Qel_XCheckObj: return "... Qel_XCheckObj";
    case Qel_XCheckCon: return "... Qel_XCheckCon";
    case Qel_XCheckObjCon: return " Qel_XCheckObjCon";
    default: return "";
  }
}

// Unknown values, including the unset one, give an empty string.
const char *print_deriv_text(Qel_DerivPrint v) {
  if (v == Qel_D_NoPrint) return " Qel_D_NoPrint";
  if (v == Qel_D_Sum) return ".... Qel_D_Sum";
  if (v == Qel_D_Full) return "... Qel_D_Full";
  return "";
}

// Texts for the major print level; an unlisted value gives an empty string.
const char *print_level_text(Qel_PrintLevel v) {
  switch (v) {
    case Qel_NoPrint: return "......   Qel_NoPrint";
    case Qel_Soln: return "......      Qel_Soln";
    case Qel_Iter: return "......      Qel_Iter";
    case Qel_Iter_Long: return "...... Qel_Iter_Long";
    case Qel_Soln_Iter: return "...... Qel_Soln_Iter";
    case Qel_Soln_Iter_Long: return ". Qel_Soln_Iter_Long";
    case Qel_Soln_Iter_Const: return " Qel_Soln_Iter_Const";
    case Qel_Soln_Iter_Full: return ". Qel_Soln_Iter_Full";
    default: return "";
  }
}

// A table of its own: the minor level's field in the option list takes different padding from the
// major one.
const char *minor_print_level_text(Qel_PrintLevel v) {
  switch (v) {
    case Qel_NoPrint: return ".. Qel_NoPrint";
    case Qel_Soln: return "....  Qel_Soln";
    case Qel_Iter: return "....  Qel_Iter";
    case Qel_Iter_Long: return " Qel_Iter_Long";
    case Qel_Soln_Iter: return " Qel_Soln_Iter";
    case Qel_Soln_Iter_Long: return " Qel_Soln_Iter_Long";
    case Qel_Soln_Iter_Const: return " Qel_Soln_Iter_Const";
    case Qel_Soln_Iter_Full: return " Qel_Soln_Iter_Full";
    default: return "";
  }
}

// Ends a line of five items after item i (0-based) of count.
void close_five(QelPrintRecord *rec, int i, int count) {
  // Ends the line after every fifth item and after the last. With count 7, lines end after i = 4
  // and i = 6; with count 5, only once, after i = 4.
  if ((i + 1) % 5 == 0 || i + 1 == count) qel_print<PrintE04::QM_END_LINE>(rec);
}

}  // namespace

// Prints every option in a fixed order from the merged record; start_options calls it only when
// the list option is 1.
void qel_sqp_option_list(int n, int nclin, int ncnlin, const QelOptimiserOptions *opt, QelPrintRecord *rec) {
  qel_print<PrintE04::QM_PARAM_TITLE>(rec, opt->name != nullptr ? opt->name : "");
  qel_print<PrintE04::QM_NUM_VAR>(rec, n);
  qel_print<PrintE04::QM_NUM_LIN_CON>(rec, nclin);
  qel_print<PrintE04::QM_NUM_NONLIN_CON>(rec, ncnlin);
  qel_print<PrintE04::QM_START>(rec, start_text(opt->start));
  qel_print<PrintE04::QM_STEP_LIMIT>(rec, opt->step_limit);
  // Machine precision is printed from x02ajc, not from the record.
  qel_print<PrintE04::QM_MACH_PREC>(rec, x02ajc());
  qel_print<PrintE04::QM_LIN_FEAS_TOL>(rec, opt->lin_feas_tol);
  qel_print<PrintE04::QM_NONLIN_FEAS_TOL>(rec, opt->nonlin_feas_tol);
  qel_print<PrintE04::QM_OPTIM_TOL>(rec, opt->optim_tol);
  qel_print<PrintE04::QM_LINESEARCH_TOL>(rec, opt->linesearch_tol);
  qel_print<PrintE04::QM_CRASH_TOL_L>(rec, opt->crash_tol);
  qel_print<PrintE04::QM_F_PREC>(rec, opt->f_prec);
  qel_print<PrintE04::QM_INF_BOUND>(rec, opt->inf_bound);
  qel_print<PrintE04::QM_INF_STEP>(rec, opt->inf_step);
  qel_print<PrintE04::QM_MAX_ITER_1>(rec, opt->max_iter);
  qel_print<PrintE04::QM_MINOR_MAX_ITER>(rec, opt->minor_max_iter);
  qel_print<PrintE04::QM_HESSIAN>(rec, truth(opt->hessian));
  qel_print<PrintE04::QM_END_LINE>(rec);
  // Zero, negative or unset intervals print the automatic entry rather than a value.
  if (opt->f_diff_int > 0.0)
    qel_print<PrintE04::QM_F_DIFF_INT>(rec, opt->f_diff_int);
  else
    qel_print<PrintE04::QM_F_DIFF_INT_AUTO>(rec);
  if (opt->c_diff_int > 0.0)
    qel_print<PrintE04::QM_C_DIFF_INT>(rec, opt->c_diff_int);
  else
    qel_print<PrintE04::QM_C_DIFF_INT_AUTO>(rec);
  qel_print<PrintE04::QM_OBJ_DERIV>(rec, truth(opt->obj_deriv));
  qel_print<PrintE04::QM_CON_DERIV>(rec, truth(opt->con_deriv));
  qel_print<PrintE04::QM_VERIFY_GRAD>(rec, verify_grad_text(opt->verify_grad));
  qel_print<PrintE04::QM_PRINT_DERIV>(rec, print_deriv_text(opt->print_deriv));
  qel_print<PrintE04::QM_PRINT_LEVEL>(rec, print_level_text(opt->print_level));
  qel_print<PrintE04::QM_MINOR_PRINT_LEVEL>(rec, minor_print_level_text(opt->minor_print_level));
  // The output file is named unless both the iteration print and the derivative print are off.
  if (!(opt->print_level == Qel_NoPrint && opt->print_deriv == Qel_D_NoPrint))
    qel_print<PrintE04::QM_OUTFILE>(rec, rec->outfile);
  // The debug line appears only when debug is on, always as " TRUE" with the iteration it starts
  // at.
  if (opt->debug != 0) qel_print<PrintE04::QM_DEBUG>(rec, " TRUE", opt->debug_iter);
}

// Either hands the iteration's status to the caller's print function or prints it through rec, by
// print level. Each exit leaves msg as five blanks, so msg must hold six characters.
void qel_sqp_print_iteration(const int kt[2], int convrg, char msg[6], int ldR, int ldT, int n, int nclin,
                             int ncnlin, int nctotl, int nactiv, int linact, int nlnact, int nz, int nfree,
                             int majit0, int majits, int minits, const int istate[], double alfa, int nfun,
                             double condhz, double condh, double condt, double merit, double objf, double gfnorm,
                             double gznorm, double cvnorm, const double ax[], const double c[], const double r[],
                             const double t[], const double violn[], const double x[], double work[],
                             const QelOptimiserOptions *opt, QelCallContext *comm, QelIterationStatus *st,
                             const QelMeritRecord *merit_rec, QelPrintRecord *rec) {
  (void)nctotl;
  const Qel_PrintLevel level = opt->print_level;
  // Only the Const and Full levels add the variable and constraint listing after the iteration
  // line.
  const bool detailed = level == Qel_Soln_Iter_Const || level == Qel_Soln_Iter_Full;
  // True at the first major iteration of this run, which forces a header.
  const bool first = majits == majit0;
  // Diagonal k (1-based) of T, taken from its last row to its first.
  auto t_diag = [&](int k) { return t[static_cast<std::ptrdiff_t>(nactiv - k) * ldT + (nz + k - 1)]; };
  // R is read with row stride ldR; element k of the result is R(k-1, k-1).
  auto r_diag = [&](int k) { return r[static_cast<std::ptrdiff_t>(k - 1) * ldR + (k - 1)]; };
  auto reset_message = [&] {
    std::memset(msg, ' ', 5);
    msg[5] = '\0';
  };

  // With a print function nothing is printed here; at the NoPrint and Soln levels the function is
  // not called either.
  if (opt->print_fun != nullptr) {
    if (level == Qel_NoPrint || level == Qel_Soln) {
      reset_message();
      return;
    }
    // Clearing first leaves the fields that are not set below at their cleared values, such as
    // t_diag when nactiv is 0 or the nonlinear fields when ncnlin is 0.
    qel_iteration_status_clear(st);
    st->n = n;
    st->x = const_cast<double *>(x);
    st->objf = objf;
    if (nactiv > 0) {
      // work must hold nactiv doubles. With nactiv = 3 and nz = 2, k = 1 reads row 2, column 2 and
      // k = 3 reads row 0, column 4.
      for (int k = 1; k <= nactiv; ++k) work[k - 1] = t_diag(k);
      st->t_diag = work;
    }
    st->step = alfa;
    st->cond_h = condh;
    st->cond_hz = condhz;
    st->cond_t = condt;
    st->conv_step = convrg;
    st->conv_grad = kt[0];
    st->conv_feas = kt[1];
    // Each of the five message positions is one flag, true only for its letter: M, I, C, L, R.
    st->update_skipped = msg[0] == 'M';
    st->qp_infeasible = msg[1] == 'I';
    st->central_diff = msg[2] == 'C';
    st->step_limited = msg[3] == 'L';
    st->hessian_reset = msg[4] == 'R';
    if (ncnlin > 0) {
      st->violn_norm = qel_qp_two_norm(ncnlin, violn);
      st->violtn = cvnorm;
      // The penalty shown is the merit record's scale times rhonrm, the same value the long
      // printed line shows.
      st->penalty = merit_rec->scale * merit_rec->rhonrm;
      st->nln = nlnact;
      st->c = const_cast<double *>(c);
    }
    st->state = const_cast<int *>(istate);
    st->iter = majits;
    st->minor_iter = minits;
    st->merit = merit;
    st->nf = nfun;
    st->nclin = nclin;
    st->ncnlin = ncnlin;
    st->nactiv = nactiv;
    // The count of variables that are not free.
    st->bnd = n - nfree;
    st->lin = linact;
    // print_work holds n doubles only when the solver reserved it for a print function; without it
    // r_diag stays cleared.
    if (comm->print_work != nullptr) {
      for (int k = 1; k <= n; ++k) comm->print_work[k - 1] = r_diag(k);
      st->r_diag = comm->print_work;
    }
    st->nz = nz;
    st->gz_norm = gznorm;
    st->gf_norm = gfnorm;
    if (nclin > 0) st->ax = const_cast<double *>(ax);
    st->first_line = first;
    comm->it_prt = 0;
    // maj_prt is 1 only for the duration of the call, so the function can tell a major-iteration
    // report from the derivative and QP reports.
    comm->maj_prt = 1;
    opt->print_fun(st, comm);
    comm->maj_prt = 0;
    reset_message();
    return;
  }

  // The detailed levels head each iteration with its number before the summary line.
  if (detailed) qel_print<PrintE04::QM_QPNL_uct_maj_iter_head>(rec, majits);
  if (level != Qel_NoPrint && level != Qel_Soln) {
    // Only the last three digits are shown: a count of 1234 prints as 234.
    const std::int64_t maj = majits % 1000, mnr = minits % 1000, nf = nfun % 1000;
    // Iter and Soln_Iter use the short line; Iter_Long, Soln_Iter_Long, Const and Full use the
    // long one.
    if (level == Qel_Iter || level == Qel_Soln_Iter) {
      // The header repeats before every line while minor printing is on; otherwise it appears only
      // at the first major iteration.
      if (opt->minor_print_level != Qel_NoPrint || first) {
        if (ncnlin == 0)
          qel_print<PrintE04::QM_QPNL_uct_prthdr_Nnlncon_def>(rec);
        else
          qel_print<PrintE04::QM_QPNL_uct_prthdr_nlncon_def>(rec);
      }
      if (ncnlin == 0)
        qel_print<PrintE04::QM_QPNL_uct_Nnlncon_def>(rec, maj, mnr, alfa, merit, gznorm, condhz, msg);
      else
        qel_print<PrintE04::QM_QPNL_uct_nlncon_def>(rec, maj, mnr, alfa, merit, cvnorm, gznorm, condhz, msg);
    } else {
      if (opt->minor_print_level != Qel_NoPrint || first || detailed) {
        if (ncnlin == 0)
          qel_print<PrintE04::QM_QPNL_uct_prthdr_Nlncon>(rec);
        else
          qel_print<PrintE04::QM_QPNL_uct_prthdr_nlncon>(rec);
      }
      // nz is cut to three digits like the counts; the number of bounds in the working set is not.
      const std::int64_t nzp = nz % 1000, bnd = n - nfree;
      if (ncnlin == 0)
        qel_print<PrintE04::QM_QPNL_uct_Nnlncon_line1>(rec, maj, mnr, alfa, nf, merit, gznorm, nzp, bnd, linact, gfnorm,
                                                       condh, condhz, condt, tf(convrg), tf(kt[0]), tf(kt[1]), msg);
      else
        qel_print<PrintE04::QM_QPNL_uct_nlncon_line1>(rec, maj, mnr, alfa, nf, merit, cvnorm, gznorm, nzp, bnd, linact,
                                                      nlnact, merit_rec->scale * merit_rec->rhonrm, gfnorm, condh,
                                                      condhz, condt, tf(convrg), tf(kt[0]), tf(kt[1]), msg);
    }
  }
  // Nonlinear problems also get the two-norm of the constraint violations.
  if (detailed) {
    if (ncnlin > 0) {
      qel_print<PrintE04::QM_QPNL_uct_ncnln_Nzero_obj>(rec, objf);
      qel_print<PrintE04::QM_QPNL_uct_ncnln_Nzero_cons>(rec, qel_qp_two_norm(ncnlin, violn));
    } else {
      qel_print<PrintE04::QM_QPNL_uct_ncnln_zero_obj>(rec, objf);
    }
    qel_print<PrintE04::QM_QPNL_uct_cons_head>(rec);
    // istate is laid out as the n variables, then the nclin linear constraints from n, then the
    // nonlinear ones from n + nclin.
    for (int j = 0; j < n; ++j) {
      qel_print<PrintE04::QM_QPNL_uct_cons_istate>(rec, x[j], istate[j]);
      close_five(rec, j, n);
    }
    if (nclin > 0) {
      qel_print<PrintE04::QM_QPNL_uct_gen_cons_head>(rec);
      for (int i = 0; i < nclin; ++i) {
        qel_print<PrintE04::QM_QPNL_uct_gen_cons_istate>(rec, ax[i], istate[n + i]);
        close_five(rec, i, nclin);
      }
    }
    if (ncnlin > 0) {
      qel_print<PrintE04::QM_QPNL_uct_nlin_head>(rec);
      for (int i = 0; i < ncnlin; ++i) {
        qel_print<PrintE04::QM_QPNL_uct_nlin_state>(rec, c[i], istate[n + nclin + i]);
        close_five(rec, i, ncnlin);
      }
    }
    // Only the Full level adds the diagonals; T's block is skipped when no constraint is active,
    // R's always has n values.
    if (level == Qel_Soln_Iter_Full) {
      if (nactiv > 0) {
        qel_print<PrintE04::QM_QPNL_uct_diag_t_head>(rec);
        for (int k = 1; k <= nactiv; ++k) {
          qel_print<PrintE04::QM_QPNL_uct_diag_t_val>(rec, t_diag(k));
          close_five(rec, k - 1, nactiv);
        }
      }
      qel_print<PrintE04::QM_QPNL_uct_diag_r_head>(rec);
      for (int k = 1; k <= n; ++k) {
        qel_print<PrintE04::QM_QPNL_uct_diag_r_val>(rec, r_diag(k));
        close_five(rec, k - 1, n);
      }
    }
    // A dashed line closes each detailed iteration.
    qel_print<PrintE04::QM_QPNL_uct_dashed>(rec);
  }
  // The message is cleared for the next iteration on this path too.
  reset_message();
}

}  // namespace qel
