// The iteration lines of the QP and, at the detailed print levels, the
// constraint states, factor diagonals and multipliers.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/enum_values.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

namespace {

// Two-letter state of a constraint: blank, L, U, E, F or A.
const char *state_letters(int state) {
  // The letters come in pairs indexed by state: blank, L, U, E, F, A. An out-of-range state shows
  // as blank. The thread_local buffer is overwritten by the next call, so callers copy the letters
  // out.
  static const char kLetters[] = "  L U E F A ";
  static thread_local char out[3];
  const int k = state >= 0 && state <= 5 ? state : 0;
  out[0] = kLetters[2 * k];
  out[1] = kLetters[2 * k + 1];
  out[2] = '\0';
  return out;
}

// Closes a line of `per` items after item i (0-based) of `count`.
void close_line(QelPrintRecord *rec, int i, int count, int per) {
  // With per = 4 and count = 6, lines end after items 3 and 5.
  if ((i + 1) % per == 0 || i + 1 == count) qel_print<PrintE04::QM_END_LINE>(rec);
}

// Prints, four to a line, the artificial multipliers from gq, then each fixed variable's index
// with its multiplier, then each working-set constraint with its multiplier.
void print_multipliers(const char *prbtyp, int nactiv, int nfree, int n, int nz, int nzr, const int kactiv[],
                       const int kx[], const double gq[], const double rlamda[], QelPrintRecord *rec) {
  if (nzr < nz) {
    qel_print<PrintE04::QM_QPNL_ncj_head6>(rec);
    for (int i = 0; i < nz - nzr; ++i) {
      qel_print<PrintE04::QM_QPNL_ncj_gq_val>(rec, gq[nzr + i]);
      close_line(rec, i, nz - nzr, 4);
    }
  }
  const int nfixed = n - nfree;
  if (nfixed > 0) {
    qel_print<PrintE04::QM_QPNL_ncj_head7>(rec, prbtyp);
    for (int k = 0; k < nfixed; ++k) {
      qel_print<PrintE04::QM_QPNL_ncj_kx_free_k>(rec, kx[nfree + k]);
      qel_print<PrintE04::QM_QPNL_ncj_rlamda_activ>(rec, rlamda[nactiv + k]);
      close_line(rec, k, nfixed, 4);
    }
  }
  if (nactiv > 0) {
    qel_print<PrintE04::QM_QPNL_ncj_head8>(rec, prbtyp);
    for (int k = 0; k < nactiv; ++k) {
      qel_print<PrintE04::QM_QPNL_ncj_kactiv>(rec, kactiv[k]);
      qel_print<PrintE04::QM_QPNL_ncj_rlamda_k>(rec, rlamda[k]);
      close_line(rec, k, nactiv, 4);
    }
  }
}

}  // namespace

void qel_qp_print_iteration(const char *prbtyp, int istate_del, int iter, int jadd, int jdel, int nactiv,
                            int nfree, int n, int ncqp, int nrank, int tdR, int tdT, int nz, int nzr,
                            const int istate[], double alfa, double condrz, double condt, double gfnorm,
                            double gzrnorm, int numinf, double suminf, double ctx, double ssq, const double ax[],
                            const double r[], const double t[], const double x[], double wrk[],
                            const int kactiv[], const int kx[], const double gq[], const double rlamda[],
                            int multipliers, const QelOptimiserOptions *opt, QelCallContext *comm,
                            QelIterationStatus *st, int *warn, QelPrintRecord *rec) {
  const Qel_PrintLevel level = opt->print_level;
  const bool detailed = level == Qel_Soln_Iter_Const || level == Qel_Soln_Iter_Full;
  // The objective shown is the sum of infeasibilities while any remain, and ctx + ssq otherwise.
  const double objective = numinf > 0 ? suminf : ctx + ssq;
  // T(i, nz + nactiv - i + 1), i = 1..nactiv: the anti-diagonal of T.
  auto t_diag = [&](int i) {
    // Row i of T has its diagonal at column nz + nactiv - i + 1, which is 0-based offset nz +
    // nactiv - i.
    return t[static_cast<std::ptrdiff_t>(i - 1) * tdT + (nz + nactiv - i)];
  };
  auto r_diag = [&](int i) { return r[static_cast<std::ptrdiff_t>(i - 1) * tdR + (i - 1)]; };

  // A print callback takes the place of the record output; print levels NoPrint and Soln suppress
  // it.
  if (opt->print_fun != nullptr) {
    if (level == Qel_NoPrint || level == Qel_Soln) return;
    qel_iteration_status_clear(st);
    *warn = 0;
    // The multipliers are handed over in wrk: artificial constraints,
    // fixed variables, then the general constraints of the working set.
    if (multipliers) {
      const int nart = nz - nzr;
      const int nfixed = n - nfree;
      for (int i = 0; i < nart; ++i) wrk[i] = gq[nzr + i];
      for (int k = 0; k < nfixed; ++k) wrk[nart + k] = rlamda[nactiv + k];
      for (int k = 0; k < nactiv; ++k) wrk[nart + nfixed + k] = rlamda[k];
      st->n = n;
      st->nclin = ncqp;
      st->nz = nart;
      st->bnd = nfixed;
      st->nactiv = nactiv;
      // state points at the tail of kx, the indices of the fixed variables, not at istate.
      st->state = const_cast<int *>(kx + nfree);
      st->lambda = wrk;
      comm->it_prt = 0;
      comm->sol_prt = 0;
      opt->print_fun(st, comm);
      return;
    }
    st->n = n;
    st->iter = iter;
    // The callback fields are reused: minor_iter carries jdel and lin carries jadd.
    st->minor_iter = jdel;
    st->first_line = iter == 0;
    st->step = alfa;
    st->lin = jadd;
    st->violn_norm = numinf;
    st->nz = nzr;
    st->nln = nz - nzr;
    st->gz_norm = gzrnorm;
    st->gf_norm = gfnorm;
    st->bnd = n - nfree;
    st->cond_t = condt;
    st->f = objective;
    st->cond_h = nrank;
    st->nactiv = nactiv;
    if (nrank > 0) st->cond_hz = condrz;
    st->x = const_cast<double *>(x);
    st->state = const_cast<int *>(istate);
    if (ncqp > 0) st->ax = const_cast<double *>(ax);
    if (nactiv > 0) {
      for (int i = 1; i <= nactiv; ++i) wrk[i - 1] = t_diag(i);
      st->t_diag = wrk;
    }
    // The diagonal of R is handed over only when a print_work buffer exists.
    if (nrank > 0 && comm->print_work != nullptr) {
      for (int i = 1; i <= nrank; ++i) comm->print_work[i - 1] = r_diag(i);
      st->r_diag = comm->print_work;
    }
    // it_prt is set only for the duration of the callback.
    comm->it_prt = 1;
    opt->print_fun(st, comm);
    comm->it_prt = 0;
    return;
  }

  // The warning is shown once and then cleared.
  if (*warn) {
    if (level != Qel_NoPrint) qel_print<PrintE04::QM_NOT_SATISFY>(rec);
    *warn = 0;
  }
  if (multipliers) {
    if (detailed) print_multipliers(prbtyp, nactiv, nfree, n, nz, nzr, kactiv, kx, gq, rlamda, rec);
    return;
  }
  if (detailed) qel_print<PrintE04::QM_QPNL_ncj_iter>(rec, prbtyp, iter);
  if (level == Qel_NoPrint || level == Qel_Soln) return;
  if (level == Qel_Iter || level == Qel_Soln_Iter) {
    if (iter == 0) qel_print<PrintE04::QM_QPNL_ncj_head3>(rec);
    // iter is reduced modulo 10000 to fit its column.
    qel_print<PrintE04::QM_QPNL_ncj_iter_line_3>(rec, iter % 10000, alfa, numinf, objective, gzrnorm);
    return;
  }
  // At the detailed levels the heading is repeated every iteration; otherwise it appears only at
  // iteration 0.
  if (detailed || iter == 0) {
    if (nrank == 0)
      qel_print<PrintE04::QM_QPNL_ncj_head1>(rec);
    else
      qel_print<PrintE04::QM_QPNL_ncj_head2>(rec);
  }
  char ldel[3] = "  ";
  char ladd[3] = "  ";
  std::int64_t jdel_shown = jdel;
  // A positive jdel takes its letters from istate_del. A negative jdel is an artificial
  // constraint, shown as A with number nz - nzr + 1; for example, nz = 5 and nzr = 3 gives 3.
  if (jdel > 0) {
    std::memcpy(ldel, state_letters(istate_del), 2);
  } else if (jdel < 0) {
    std::memcpy(ldel, state_letters(5), 2);
    jdel_shown = nz - nzr + 1;
  }
  // The added constraint's letters come from its current state.
  if (jadd > 0) std::memcpy(ladd, state_letters(istate[jadd - 1]), 2);
  const std::int64_t bnd = n - nfree;
  const std::int64_t art = nz - nzr;
  if (nrank == 0)
    qel_print<PrintE04::QM_QPNL_ncj_iter_line_1>(rec, iter % 10000, jdel_shown, ldel, jadd, ladd, alfa, numinf,
                                                 objective, bnd, nactiv, art, nzr % 10000, gzrnorm, gfnorm, condt);
  else
    qel_print<PrintE04::QM_QPNL_ncj_iter_line_2>(rec, iter % 10000, jdel_shown, ldel, jadd, ladd, alfa, numinf,
                                                 objective, bnd, nactiv, art, nzr % 10000, gzrnorm, gfnorm, condt,
                                                 condrz);
  if (!detailed) return;
  qel_print<PrintE04::QM_QPNL_ncj_head4>(rec, prbtyp);
  // Each variable is printed with its value and state, then each general constraint with its ax
  // value.
  for (int j = 0; j < n; ++j) qel_print<PrintE04::QM_QPNL_ncj_state_1>(rec, x[j], istate[j]);
  if (ncqp > 0) {
    qel_print<PrintE04::QM_QPNL_ncj_head5>(rec);
    for (int i = 0; i < ncqp; ++i) qel_print<PrintE04::QM_QPNL_ncj_state_2>(rec, ax[i], istate[n + i]);
  }
  // Only the full level adds the diagonals of T and R, five to a line.
  if (level == Qel_Soln_Iter_Full) {
    if (nactiv > 0) {
      qel_print<PrintE04::QM_QPNL_ncj_work_set_fac1>(rec, prbtyp);
      for (int i = 1; i <= nactiv; ++i) {
        qel_print<PrintE04::QM_QPNL_ncj_work>(rec, t_diag(i));
        close_line(rec, i - 1, nactiv, 5);
      }
    }
    if (nrank > 0) {
      qel_print<PrintE04::QM_QPNL_ncj_diag_triang_r>(rec, prbtyp);
      for (int i = 1; i <= nrank; ++i) {
        qel_print<PrintE04::QM_QPNL_ncj_val_diag_elem_r>(rec, r_diag(i));
        close_line(rec, i - 1, nrank, 5);
      }
    }
  }
  qel_print<PrintE04::QM_QPNL_ncj_dash_1>(rec);
}

}  // namespace qel
