// The iteration lines of the QP and, at the detailed print levels, the
// constraint states, factor diagonals and multipliers.
#include <cstddef>
#include <cstring>

#include "foundation/enum_values.h"
#include "optim/internal.h"
#include "optim/qp_kernel.h"

namespace qel {

namespace {

// Two-letter state of a constraint: blank, L, U, E, F or A.
const char *state_letters(int state) {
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
  if ((i + 1) % per == 0 || i + 1 == count) qel_e04_message(rec, 1);
}

void print_multipliers(const char *prbtyp, int nactiv, int nfree, int n, int nz, int nzr, const int kactiv[],
                       const int kx[], const double gq[], const double rlamda[], QelPrintRecord *rec) {
  if (nzr < nz) {
    qel_e04_message(rec, 297);
    for (int i = 0; i < nz - nzr; ++i) {
      qel_e04_message(rec, 298, gq[nzr + i]);
      close_line(rec, i, nz - nzr, 4);
    }
  }
  const int nfixed = n - nfree;
  if (nfixed > 0) {
    qel_e04_message(rec, 299, prbtyp);
    for (int k = 0; k < nfixed; ++k) {
      qel_e04_message(rec, 300, long(kx[nfree + k]));
      qel_e04_message(rec, 301, rlamda[nactiv + k]);
      close_line(rec, k, nfixed, 4);
    }
  }
  if (nactiv > 0) {
    qel_e04_message(rec, 302, prbtyp);
    for (int k = 0; k < nactiv; ++k) {
      qel_e04_message(rec, 303, long(kactiv[k]));
      qel_e04_message(rec, 304, rlamda[k]);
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
  const double objective = numinf > 0 ? suminf : ctx + ssq;
  // T(i, nz + nactiv - i + 1), i = 1..nactiv: the anti-diagonal of T.
  auto t_diag = [&](int i) {
    return t[static_cast<std::ptrdiff_t>(i - 1) * tdT + (nz + nactiv - i)];
  };
  auto r_diag = [&](int i) { return r[static_cast<std::ptrdiff_t>(i - 1) * tdR + (i - 1)]; };

  if (opt->print_fun != nullptr) {
    if (level == Qel_NoPrint || level == Qel_Soln) return;
    qel_iteration_status_clear(st);
    *warn = 0;
    // The multipliers are handed over in wrk: artificial constraints,
    // fixed variables, then the general constraints of the working set.
    (void)prbtyp;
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
      st->state = const_cast<int *>(kx + nfree);
      st->lambda = wrk;
      comm->it_prt = 0;
      comm->sol_prt = 0;
      opt->print_fun(st, comm);
      return;
    }
    st->n = n;
    st->iter = iter;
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
    if (nrank > 0 && comm->print_work != nullptr) {
      for (int i = 1; i <= nrank; ++i) comm->print_work[i - 1] = r_diag(i);
      st->r_diag = comm->print_work;
    }
    comm->it_prt = 1;
    opt->print_fun(st, comm);
    comm->it_prt = 0;
    return;
  }

  if (*warn) {
    if (level != Qel_NoPrint) qel_e04_message(rec, 99);
    *warn = 0;
  }
  if (multipliers) {
    if (detailed) print_multipliers(prbtyp, nactiv, nfree, n, nz, nzr, kactiv, kx, gq, rlamda, rec);
    return;
  }
  if (detailed) qel_e04_message(rec, 281, prbtyp, long(iter));
  if (level == Qel_NoPrint || level == Qel_Soln) return;
  if (level == Qel_Iter || level == Qel_Soln_Iter) {
    if (iter == 0) qel_e04_message(rec, 286);
    qel_e04_message(rec, 287, long(iter % 10000), alfa, long(numinf), objective, gzrnorm);
    return;
  }
  if (detailed || iter == 0) qel_e04_message(rec, nrank == 0 ? 282 : 283);
  char ldel[3] = "  ";
  char ladd[3] = "  ";
  long jdel_shown = jdel;
  if (jdel > 0) {
    std::memcpy(ldel, state_letters(istate_del), 2);
  } else if (jdel < 0) {
    std::memcpy(ldel, state_letters(5), 2);
    jdel_shown = nz - nzr + 1;
  }
  if (jadd > 0) std::memcpy(ladd, state_letters(istate[jadd - 1]), 2);
  const long bnd = n - nfree;
  const long art = nz - nzr;
  if (nrank == 0)
    qel_e04_message(rec, 284, long(iter % 10000), jdel_shown, ldel, long(jadd), ladd, alfa, long(numinf),
                    objective, bnd, long(nactiv), art, long(nzr % 10000), gzrnorm, gfnorm, condt);
  else
    qel_e04_message(rec, 285, long(iter % 10000), jdel_shown, ldel, long(jadd), ladd, alfa, long(numinf),
                    objective, bnd, long(nactiv), art, long(nzr % 10000), gzrnorm, gfnorm, condt, condrz);
  if (!detailed) return;
  qel_e04_message(rec, 288, prbtyp);
  for (int j = 0; j < n; ++j) qel_e04_message(rec, 289, x[j], long(istate[j]));
  if (ncqp > 0) {
    qel_e04_message(rec, 290);
    for (int i = 0; i < ncqp; ++i) qel_e04_message(rec, 291, ax[i], long(istate[n + i]));
  }
  if (level == Qel_Soln_Iter_Full) {
    if (nactiv > 0) {
      qel_e04_message(rec, 292, prbtyp);
      for (int i = 1; i <= nactiv; ++i) {
        qel_e04_message(rec, 293, t_diag(i));
        close_line(rec, i - 1, nactiv, 5);
      }
    }
    if (nrank > 0) {
      qel_e04_message(rec, 294, prbtyp);
      for (int i = 1; i <= nrank; ++i) {
        qel_e04_message(rec, 295, r_diag(i));
        close_line(rec, i - 1, nrank, 5);
      }
    }
  }
  qel_e04_message(rec, 296);
}

}  // namespace qel
