// The two-phase active-set QP core: phase 1 minimises a weighted sum of
// infeasibilities, phase 2 the quadratic objective, on a working set whose
// factorisation is updated as constraints enter and leave; and the
// gradient of the current phase.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "linalg/services.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

namespace {

inline double rel(const double *a, int td, int i, int j) {
  return a[static_cast<std::ptrdiff_t>(i - 1) * td + (j - 1)];
}

bool is_fp(const char *prbtyp) { return std::strncmp(prbtyp, "FP", 2) == 0; }

}  // namespace

void qel_qp_set_gradient(const char *prbtyp, int linear, int *singular, int *unitgz, int unitq, int n, int nclin,
                         int nfree, int tdA, int tdQ, int tdR, int nrank, int nz, int *nzr, int istate[],
                         const int kx[], double bigbnd, double tolrank, int *numinf, double *suminf,
                         const double bl[], const double bu[], const double a[], const double res[],
                         const double featol[], double gq[], const double cq[], const double r[], const double x[],
                         const double wtinf[], const double q[], double wrk[]) {
  *numinf = 0;
  *suminf = 0.0;
  for (int j = 0; j < n; ++j) gq[j] = 0.0;
  for (int j = 1; j <= n + nclin; ++j) {
    if (istate[j - 1] > 0) continue;
    double value;
    if (j <= n) {
      value = x[j - 1];
    } else {
      value = 0.0;
      for (int k = 1; k <= n; ++k) value += rel(a, tdA, j - n, k) * x[k - 1];
    }
    istate[j - 1] = 0;
    double weight, violation;
    if (bl[j - 1] > -bigbnd && bl[j - 1] - value > featol[j - 1]) {
      istate[j - 1] = -2;
      weight = -wtinf[j - 1];
      violation = bl[j - 1] - value;
    } else if (bu[j - 1] < bigbnd && value - bu[j - 1] > featol[j - 1]) {
      istate[j - 1] = -1;
      weight = wtinf[j - 1];
      violation = value - bu[j - 1];
    } else {
      continue;
    }
    *numinf += 1;
    *suminf += violation * std::fabs(weight);
    if (j <= n) {
      gq[j - 1] = weight;
    } else {
      for (int k = 1; k <= n; ++k) gq[k - 1] += weight * rel(a, tdA, j - n, k);
    }
  }
  *singular = 0;
  *unitgz = 1;
  if (*numinf >= 1) {
    qel_qp_apply_q(6, n, nz, nfree, tdQ, unitq, kx, gq, q, wrk);
    return;
  }
  if (is_fp(prbtyp)) {
    for (int j = 0; j < n; ++j) gq[j] = 0.0;
    return;
  }
  if (nrank > 0) {
    // gq := -R(1..nrank, 1..n)' res(1..nrank).
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      const int top = std::min(j, nrank);
      for (int i = 1; i <= top; ++i) s += rel(r, tdR, i, j) * res[i - 1];
      gq[j - 1] = -s;
    }
    if (linear != 0) {
      for (int j = 0; j < n; ++j) gq[j] += cq[j];
    }
    *unitgz = 0;
    const double rnorm = qel_qp_two_norm(n, r);
    if (rnorm > tolrank && std::fabs(r[0]) > rnorm * tolrank)
      *nzr = qel_vec_rank_count(std::min(nrank, nz), r, tdR + 1, tolrank);
    else
      *nzr = 0;
  } else {
    for (int j = 0; j < n; ++j) gq[j] = linear != 0 ? cq[j] : 0.0;
    *nzr = 0;
  }
}

namespace {

// One run of the QP core: the records it works on, the parts of the work
// array, the constants of the run and the state of its iterations.  Each
// member function is one phase of an iteration.
struct QpRun {
  // The problem.
  const char *prbtyp;
  int linear, jinf, ncqp, nctotl, nrank, n, tdA, tdR;
  double ssq1;
  const double *bl, *bu, *a, *featol;
  // The working set.
  int *unitq, *nactiv, *nfree, *nz, *istate, *kactiv, *kx;
  // The point and the results.
  int *iter, *nzr, *numinf;
  double *ctx, *ssq, *suminf, *xnorm, *clamda, *ax, *r, *x;
  // The records shared with the solver.
  QelOptimiserOptions *opt;
  QelCallContext *comm;
  QelPrintRecord *rec;
  QelIterationStatus *st;
  QelErrorRecord *fail;
  int *qp_debug, *active_debug, *alloc_fail;
  QelWsSize *size;

  // The parts of the work array.
  bool fp;
  int tdT, tdQ;
  double *anorm, *ap, *p, *res, *res0, *rpq, *gq, *cq, *rlamda, *t, *q, *wtinf, *wrk;

  // The constants of the run.
  double eps, eps08, eps09, flmax;
  int nres, ngq;
  double bigbnd, tolrank;
  int itmax;
  Qel_PrintLevel saved_level;

  // The state of the iterations.
  int irefn = 0, nstall = 0, firstv = 0, unitgz = 1, singular = 0;
  bool print_now = true, recompute = true, no_hit = false, phase2_limit = false;
  bool done = false, unbounded = false, stalled = false;
  int jdel = -1, jadd = -1, istate_del = 0;
  int jsmlst = 0, ksmlst = 0, jtiny = 0, jbigst = 0, kbigst = 0;
  int warn = 0;
  double alfa = 0.0, drzmax = 1.0, drzmin = 1.0, trulam = 0.0, dinky = 0.0;
  double gzrnorm = 0.0, gfnorm = 0.0, condrz = 0.0, condt = 0.0;
  // The end that a failed refinement leaves: what the last step's ratio
  // test and working-set update answered (an unbounded ratio test reads as
  // infeasible, a rejected constraint as a weak minimum).
  QelQpEnd step_end = QelQpEnd::kOptimal;

  QpRun(const QelQpProblem &pb, const QelQpWorkingSetRefs &ws, const QelQpState &qs, const QelQpShared &sh);
  void objective_and_gradient();
  void singularity_and_conditions();
  void print_line(int with_multipliers);
  void zero_gradient_tolerance();
  bool step_taken();
  void add_constraint(int hitlow);
  void refine();
  void multipliers(bool nothing_to_delete);
  bool delete_constraint(bool nothing_to_delete);
  QelQpEnd finish();
};

// Set-up: the records, the parts of the work array, the constants, the
// print level of the run and the starting values of the results.
QpRun::QpRun(const QelQpProblem &pb, const QelQpWorkingSetRefs &ws, const QelQpState &qs, const QelQpShared &sh)
    : prbtyp(pb.prbtyp), linear(pb.linear), jinf(pb.jinf), ncqp(pb.ncqp), nctotl(pb.nctotl), nrank(pb.nrank),
      n(pb.n), tdA(pb.tdA), tdR(pb.tdR), ssq1(pb.ssq1), bl(pb.bl), bu(pb.bu), a(pb.a), featol(pb.featol),
      unitq(ws.unitq), nactiv(ws.nactiv), nfree(ws.nfree), nz(ws.nz), istate(ws.istate), kactiv(ws.kactiv),
      kx(ws.kx), iter(qs.iter), nzr(qs.nzr), numinf(qs.numinf), ctx(qs.ctx), ssq(qs.ssq), suminf(qs.suminf),
      xnorm(qs.xnorm), clamda(qs.clamda), ax(qs.ax), r(qs.r), x(qs.x), opt(sh.opt), comm(sh.comm), rec(sh.rec),
      st(sh.st), fail(sh.fail), qp_debug(sh.qp_debug), active_debug(sh.active_debug), alloc_fail(sh.alloc_fail),
      size(sh.size) {
  double *w = sh.w;
  const int *loc = sh.loc;
  fp = is_fp(prbtyp);
  tdT = sh.strides->tdT;
  tdQ = sh.strides->tdQ;
  anorm = w + (loc[kQpLocAnorm] - 1);
  ap = w + (loc[kQpLocAp] - 1);
  p = w + (loc[kQpLocP] - 1);
  res = w + (loc[kQpLocRes] - 1);
  res0 = w + (loc[kQpLocRes0] - 1);
  rpq = w + (loc[kQpLocRpq] - 1);
  gq = w + (loc[kQpLocGq] - 1);
  cq = w + (loc[kQpLocCq] - 1);
  rlamda = w + (loc[kQpLocRlamda] - 1);
  t = w + (loc[kQpLocT] - 1);
  q = w + (loc[kQpLocQ] - 1);
  wtinf = w + (loc[kQpLocWtinf] - 1);
  wrk = w + (loc[kQpLocWrk] - 1);

  eps = x02ajc();
  eps08 = math::pow(eps, 0.8);
  eps09 = math::pow(eps, 0.9);
  flmax = 1.0 / x02akc();
  nres = nrank > 0 ? 2 : 0;
  ngq = linear != 0 ? 2 : 1;
  bigbnd = opt->inf_bound;
  tolrank = opt->rank_tol;
  itmax = fp ? opt->max_iter : opt->minor_iter_limit;
  saved_level = opt->print_level;
  if (qel_trace_starts_within(opt->debug_iter, itmax)) opt->print_level = Qel_NoPrint;

  *iter = 0;
  *numinf = -1;
  *nzr = 0;
  // ctx is the linear term's value at the start point: the caller's (the
  // SQP subproblem starts from a step that meets its working set, whose
  // value it has formed), 0 without a linear term.  Every step then adds
  // its own part.
  if (linear == 0) *ctx = 0.0;
  *ssq = 0.0;
  *suminf = 0.0;
}

// The objective and the gradient of the phase; the phase-2 iterations are
// counted from the first feasible point.
void QpRun::objective_and_gradient() {
  if (nrank > 0) {
    const double rn = qel_qp_two_norm(nrank, res);
    *ssq = 0.5 * (ssq1 * ssq1 + rn * rn);
  }
  if (*numinf != 0) {
    qel_qp_set_gradient(prbtyp, linear, &singular, &unitgz, *unitq, n, ncqp, *nfree, tdA, tdQ, tdR, nrank, *nz, nzr,
                        istate, kx, bigbnd, tolrank, numinf, suminf, bl, bu, a, res, featol, gq, cq, r, x, wtinf, q,
                        wrk);
    if (*numinf == 0 && !fp && !phase2_limit) {
      itmax = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(opt->max_iter) + *iter, INT_MAX));
      phase2_limit = true;
    }
  }
}

// The norms of the reduced gradient, the singularity of the reduced
// Hessian and the condition estimates.
void QpRun::singularity_and_conditions() {
  const double gznorm = qel_qp_two_norm(*nz, gq);
  gzrnorm = *nzr == *nz ? gznorm : qel_qp_two_norm(*nzr, gq);
  gfnorm = *nfree > 0 && *nactiv > 0 ? qel_qp_two_norm(*nfree, gq) : gznorm;

  double rzz1 = 0.0;
  if (*nzr == 0) {
    singular = 0;
  } else if (*numinf > 0 || *nzr > nrank) {
    singular = 1;
  } else {
    qel_vec_abs_max_min(*nzr, r, tdR + 1, &drzmax, &drzmin);
    rzz1 = std::fabs(rel(r, tdR, *nzr, *nzr));
    const double rnorm = qel_qp_two_norm(n, r);
    singular = rzz1 <= drzmax * tolrank || rnorm <= tolrank || std::fabs(r[0]) <= rnorm * tolrank;
  }
  if (qel_ws_trace(qp_debug, 1)) {
    qel_optimiser_debug_printf("\nE04NCZ  SINGLR   ABS(RZZ1)      DRZMAX      DRZMIN\n");
    qel_optimiser_debug_printf("E04NCZ     %d %12.4e %12.4e %12.4e\n", singular, rzz1, drzmax, drzmin);
  }

  int overflow = 0;
  condrz = qel_safe_div(drzmax, drzmin, &overflow);
  condt = *nactiv == 0 ? 1.0 : qel_safe_div(size->dtmax, size->dtmin, &overflow);
}

// The iteration line, with the multipliers or without.
void QpRun::print_line(int with_multipliers) {
  qel_qp_print_iteration(prbtyp, istate_del, *iter, jadd, jdel, *nactiv, *nfree, n, ncqp, nrank, tdR, tdT, *nz, *nzr,
                         istate, alfa, condrz, condt, gfnorm, gzrnorm, *numinf, *suminf, *ctx, *ssq, ax, r, t, x, wrk,
                         kactiv, kx, gq, rlamda, with_multipliers, opt, comm, st, &warn, rec);
}

// The tolerance of a zero gradient, and whether the reduced gradient is
// taken as zero after a step that hit nothing.
void QpRun::zero_gradient_tolerance() {
  if (*numinf > 0) {
    dinky = 0.0;
  } else {
    double big = std::fabs(*ctx + *ssq) + 1.0;
    big = std::max(big, gfnorm);
    if (*nactiv > 0) big = std::max(big, size->dtmax);
    dinky = eps08 * big;
  }
  if (no_hit) unitgz = gzrnorm <= dinky ? 1 : 0;
  no_hit = false;
  if (qel_ws_trace(qp_debug, 1)) {
    qel_optimiser_debug_printf("E04NCZ\n  UNITGZ   IREFN     GRZNRM    DINKY \n");
    qel_optimiser_debug_printf("E04NCZ %s %6" PRId64 " %11.2e %11.2e\n", unitgz != 0 ? "TRUE" : "FALSE",
                               std::int64_t{irefn}, gzrnorm, dinky);
  }
}

// A step along a new direction: the direction, the ratio test, the step,
// the constraint it hits and the refinement of x.  True when the run ends
// (unbounded, stalled, or a refinement that failed).
bool QpRun::step_taken() {
  print_now = true;
  irefn += 1;
  *iter += 1;
  if (*iter == opt->debug_iter) {
    qp_debug[5] = 1;
    active_debug[5] = 1;
    opt->print_level = saved_level;
  }
  double ctp = 0.0, pnorm = 0.0;
  e04ncq(linear, singular, unitgz, *unitq, n, ncqp, *nfree, tdA, tdQ, tdR, nrank, *numinf, *nzr, kx, &ctp, &pnorm, a,
         ap, res, rpq, p, gq, cq, r, q, wrk, qp_debug);
  int overflow = 0;
  const double bigalf = qel_safe_div(opt->inf_step, pnorm, &overflow);
  int hitlow = 0, unread_inform = 0;
  double palfa = 0.0, atphit = 0.0;
  e04ucg(firstv, &hitlow, istate, &unread_inform, &jadd, n, nctotl, *numinf, &alfa, &palfa, &atphit, bigalf, bigbnd,
         pnorm, anorm, ap, ax, bl, bu, featol, p, x, active_debug);
  // The ratio test's unbounded step (alfa >= bigalf) reads as infeasible.
  step_end = alfa >= bigalf ? QelQpEnd::kInfeasible : QelQpEnd::kOptimal;
  const int hitcon = singular != 0 || alfa <= 1.0;
  if (!hitcon) {
    alfa = 1.0;
    jadd = 0;
  }
  unbounded = alfa >= bigalf;
  if (std::fabs(alfa * pnorm) <= eps09 * *xnorm) {
    nstall += 1;
    stalled = nstall > 50;
  } else {
    nstall = 0;
  }
  if (unbounded || stalled) {
    done = true;
    return true;
  }
  if (alfa != 0.0)
    qel_qp_take_step(hitcon, hitlow, linear, unitgz, ncqp, nrank, *nzr, n, tdR, jadd, *numinf, alfa, ctp, ctx, xnorm,
                     ap, ax, bl, bu, gq, rpq, p, res, r, x, wrk);
  if (hitcon != 0) {
    add_constraint(hitlow);
    irefn = 0;
  } else {
    no_hit = true;
  }
  refine();
  return done;
}

// The constraint jadd that the step hit joins the working set.
void QpRun::add_constraint(int hitlow) {
  istate[jadd - 1] = bl[jadd - 1] == bu[jadd - 1] ? 3 : (hitlow != 0 ? 1 : 2);
  int ifix = 0, iadd = 0;
  if (jadd <= n) {
    for (int k = 1; k <= *nfree; ++k) {
      if (kx[k - 1] == jadd) {
        ifix = k;
        break;
      }
    }
  } else {
    iadd = jadd - n;
  }
  // p and Rpq serve as the rotations' cosines and sines.
  const bool rejected = qel_ws_add(unitq, ifix, iadd, jadd, *nactiv, *nz, *nfree, nrank, nres, ngq, n, tdA, tdQ, tdR,
                                   tdT, kx, flmax, a, r, t, res, gq, q, wrk, p, rpq, fail, active_debug,
                                   size) == QelWsAdd::kRejected;
  if (rejected) step_end = QelQpEnd::kWeakMinimum;
  if (jadd > n && rejected) {
    // A general row is refused only when its condition estimate
    // overflows, and then the factorisation is left as it was: the
    // counts and lists stay, and the row leaves the working set.
    istate[jadd - 1] = 0;
  } else {
    *nzr -= 1;
    *nz -= 1;
    if (jadd <= n) {
      *nfree -= 1;
    } else {
      kactiv[*nactiv] = iadd;
      *nactiv += 1;
    }
  }
}

// The residuals of the bounds and the general constraints, and x put back
// on its working set when one lies beyond its tolerance; a refinement that
// fails ends the run.
void QpRun::refine() {
  double cvnorm = 0.0, errmax = 0.0;
  int jmax = 0, nviol = 0;
  e04ncr(n, ncqp, istate, bigbnd, &cvnorm, &errmax, &jmax, &nviol, ax, bl, bu, featol, x, wrk, qp_debug);
  if (!(jmax >= 1 && errmax > featol[jmax - 1])) return;
  int rowerr = 0, jworst = 0;
  double errafter = 0.0;
  e04nch(linear, &rowerr, *unitq, ncqp, *nactiv, *nfree, nrank, *nz, n, nctotl, tdQ, tdA, tdR, tdT, istate, kactiv,
         kx, &jworst, &errafter, ctx, xnorm, a, ax, bl, bu, cq, res, res0, featol, r, t, x, q, p, wrk, qp_debug);
  if (qel_ws_trace(qp_debug, 1)) {
    qel_optimiser_debug_printf("XXX  Iterative refinement.  Maximum errors\n");
    qel_optimiser_debug_printf(" before and after refinement are\n");
    qel_optimiser_debug_printf("%14.2e %14.2e\n", errmax, errafter);
  }
  if (rowerr != 0) {
    *numinf = 1;
    warn = 1;
    done = true;
  } else {
    irefn = 0;
    *numinf = -1;
    no_hit = false;
  }
}

// The multipliers of the working set, with their report.
void QpRun::multipliers(bool nothing_to_delete) {
  jsmlst = ksmlst = jtiny = jbigst = kbigst = 0;
  if (nothing_to_delete) {
    for (int i = 0; i < n - *nz; ++i) rlamda[i] = 0.0;
    return;
  }
  e04nck(n, *nactiv, *nfree, tdA, tdT, *numinf, *nz, *nzr, istate, kactiv, kx, dinky, &jsmlst, &ksmlst, jinf, &jtiny,
         &jbigst, &kbigst, &trulam, a, anorm, gq, rlamda, t, wtinf, qp_debug);
  comm->reserved1[0] = 1;
  print_line(1);
  comm->reserved1[0] = 0;
}

// The constraint to delete: the one of the most negative multiplier, an
// artificial one, or in phase 1 one made elastic.  True when one left.
bool QpRun::delete_constraint(bool nothing_to_delete) {
  if (done || nothing_to_delete || singular != 0) return false;
  bool deleted = false;
  int kdel = 0;
  if (jsmlst > 0) {
    jdel = jsmlst;
    kdel = ksmlst;
    istate_del = istate[jdel - 1];
    istate[jdel - 1] = 0;
    deleted = true;
  } else if (jsmlst < 0) {
    jdel = jsmlst;
    deleted = true;
  } else if (*numinf > 0 && jbigst > 0) {
    // The constraint is made elastic: it may now be violated.
    jdel = jbigst;
    kdel = kbigst;
    istate_del = istate[jdel - 1];
    istate[jdel - 1] = trulam > 0.0 ? -2 : -1;
    *numinf += 1;
    firstv = 1;
    deleted = true;
  }
  if (deleted)
    e04nct(*unitq, n, nactiv, nfree, nres, ngq, nz, nzr, tdA, tdQ, tdR, tdT, nrank, jdel, kdel, kactiv, kx, a, res, r,
           t, gq, q, p, rpq, active_debug, size);
  return deleted;
}

// The end of the run, the print level as it was, and the final table.
QelQpEnd QpRun::finish() {
  const bool weak = jtiny > 0 || singular != 0;
  QelQpEnd end;
  if (done) {
    if (unbounded)
      end = *numinf > 0 ? QelQpEnd::kInfeasible : QelQpEnd::kUnbounded;
    else if (*iter >= itmax)
      end = QelQpEnd::kIterationLimit;
    else if (stalled)
      end = QelQpEnd::kTinySteps;
    else
      end = step_end;
  } else {
    end = QelQpEnd::kOptimal;
    if (*numinf > 0)
      end = QelQpEnd::kInfeasible;
    else if (!fp && weak)
      end = QelQpEnd::kWeakMinimum;
  }
  opt->print_level = saved_level;
  const double objective = *numinf > 0 ? *suminf : *ctx + *ssq;
  qel_sqp_final_table_at(0, prbtyp, opt->print_level, 0, *iter, *nfree, tdA, n, ncqp, nctotl,
                         qel_qp_end_state(end, prbtyp), *numinf > 0, objective, bigbnd, *nactiv, istate, kactiv, kx,
                         a, bl, bu, nullptr, clamda, rlamda, featol, x, opt, comm, rec, st, alloc_fail, wrk);
  return end;
}

}  // namespace

QelQpEnd qel_qp_solve(const QelQpProblem &pb, const QelQpWorkingSetRefs &ws, const QelQpState &qs,
                      const QelQpShared &sh) {
  QpRun run(pb, ws, qs, sh);
  for (;;) {
    if (run.recompute) run.objective_and_gradient();
    run.singularity_and_conditions();
    if (run.print_now) {
      run.print_line(0);
      run.jdel = 0;
      run.jadd = 0;
      run.alfa = 0.0;
    }
    run.zero_gradient_tolerance();

    // A step along a new direction while the reduced gradient is not zero
    // and the iteration limit allows; the next pass unless the step ended
    // the run.
    if ((run.singular != 0 || run.gzrnorm > run.dinky) && run.irefn <= 1) {
      if (*run.iter >= run.itmax) {
        run.done = true;
      } else if (!run.step_taken()) {
        run.recompute = run.alfa != 0.0;
        continue;
      }
    }

    // A minimum on the working set (or the end): the multipliers, and a
    // constraint to delete.
    const bool nothing_to_delete = run.fp && *run.numinf == 0;
    run.multipliers(nothing_to_delete);
    const bool deleted = run.delete_constraint(nothing_to_delete);
    run.irefn = 0;
    run.print_now = false;
    if (!deleted || run.done) break;
    run.recompute = false;
  }
  return run.finish();
}

void e04ncz(const char *prbtyp, int linear, int *unitq, int *inform, int *iter, int jinf, int ncqp, int nctotl,
            int *nactiv, int *nfree, int nrank, int *nz, int *nzr, int n, int tdA, int tdR, int istate[],
            int kactiv[], int kx[], double *ctx, double *ssq, double ssq1, double *suminf, int *numinf,
            double *xnorm, const double bl[], const double bu[], const double a[], double clamda[], double ax[],
            const double featol[], double r[], double x[], double w[], QelOptimiserOptions *opt,
            QelCallContext *comm, QelPrintRecord *rec, QelIterationStatus *st, QelErrorRecord *fail,
            const int loc[15], const QelQpStrides *strides, int qp_debug[6], QelWsSize *size, int active_debug[6],
            int *alloc_fail) {
  const QelQpEnd end =
      qel_qp_solve(QelQpProblem{prbtyp, linear, jinf, ncqp, nctotl, nrank, n, tdA, tdR, ssq1, bl, bu, a, featol},
                   QelQpWorkingSetRefs{unitq, nactiv, nfree, nz, istate, kactiv, kx},
                   QelQpState{iter, nzr, numinf, ctx, ssq, suminf, xnorm, clamda, ax, r, x},
                   QelQpShared{opt, comm, rec, st, fail, w, loc, strides, qp_debug, size, active_debug, alloc_fail});
  *inform = qel_qp_inform(end);
}

}  // namespace qel
