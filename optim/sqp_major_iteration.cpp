// The major iterations of the SQP solver: at each point a QP subproblem
// gives a search direction and multiplier estimates, the convergence tests
// are made, an augmented Lagrangian merit function is formed, a line search
// along the direction takes a step, and the quasi-Newton factor of the
// Lagrangian's Hessian is updated (and refactorised when it has become
// ill-conditioned).  Also the constraint violations and the merit function.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "linalg/services.h"
#include "optim/internal.h"
#include "optim/qp_kernel.h"

namespace qel {

namespace {

double dot(int n, const double *a, const double *b) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// What the inform of the line search e04ucr says: a user stop
// (its negative flag), a step taken (1 to 3), or a failed search (4 to 8).
enum class SearchEnd { kUserStop, kStepTaken, kFailed };

SearchEnd search_end(int inform) {
  if (inform < 0) return SearchEnd::kUserStop;
  return inform > 3 ? SearchEnd::kFailed : SearchEnd::kStepTaken;
}

}  // namespace

int qel_sqp_table_status(const QelSqpOutcome &outcome) {
  switch (outcome.end) {
    case QelSqpEnd::kOptimal: return 0;
    case QelSqpEnd::kNotConverged: return 1;
    case QelSqpEnd::kNonlinearInfeasible: return 3;
    case QelSqpEnd::kIterationLimit: return 4;
    case QelSqpEnd::kConditionsNotMet: return 6;
    case QelSqpEnd::kUserStop: return outcome.user_flag;
  }
  return 0;
}

void e04ucw(int n, int nclin, int ncnlin, const int istate[], double bigbnd, double *cvnorm, double *errmax,
            int *jmax, int *nviol, const double ax[], const double bl[], const double bu[], const double c[],
            const double featol[], const double x[], double work[], const int debug[6]) {
  const int nctotl = n + nclin + ncnlin;
  *nviol = 0;
  for (int j = 1; j <= nctotl; ++j) {
    const bool nonlinear = j > n + nclin;
    const double v = j <= n ? x[j - 1] : (nonlinear ? c[j - n - nclin - 1] : ax[j - n - 1]);
    const double feasj = featol[j - 1];
    const double tolj = nonlinear ? 0.0 : feasj;
    double res = 0.0;
    bool decided = false;
    if (bl[j - 1] > -bigbnd) {
      res = bl[j - 1] - v;
      if (res > feasj) ++*nviol;
      decided = res > tolj;
    }
    if (!decided && bu[j - 1] < bigbnd) {
      res = bu[j - 1] - v;
      if (res < -feasj) ++*nviol;
      decided = res < -tolj;
    }
    if (!decided) {
      const int is = istate[j - 1];
      if (is == 0)
        res = 0.0;
      else if (is == 1 || is <= -2)
        res = bl[j - 1] - v;
      else
        res = bu[j - 1] - v;
      if (std::fabs(res) > feasj) ++*nviol;
    }
    work[j - 1] = res;
  }
  const int one = 1;
  *jmax = nctotl > 0 ? idamax_(&nctotl, work, &one) : 0;
  *errmax = *jmax > 0 ? std::fabs(work[*jmax - 1]) : 0.0;
  if (qel_ws_trace(debug, 1)) {
    qel_optimiser_debug_write("e04ucw:\n");
    qel_optimiser_debug_printf("E04UCW - The maximum violation is %14.2e in constraint %1" PRId64 "\n", *errmax,
                               std::int64_t{*jmax});
  }
  *cvnorm = qel_qp_two_norm(nctotl, work);
}

void e04ucn(int feasqp, int n, int nclin, int ncnlin, double *objalf, double *grdalf, double qpcurv,
            const int istate[], const double cjdx[], const double cmul[], const double cs[], const double dlam[],
            double rho[], const double violn[], double work1[], double work2[], QelMeritRecord *merit,
            const int debug[6]) {
  const double rtmin = std::sqrt(x02akc());
  *objalf -= dot(ncnlin, cmul, cs);
  *grdalf -= dot(ncnlin, dlam, cs);
  for (int i = 0; i < ncnlin; ++i) work1[i] = cs[i];
  if (!feasqp) {
    for (int i = 0; i < ncnlin; ++i)
      if (istate[n + nclin + i] < 0 || violn[i] != 0.0) work1[i] = -cjdx[i];
  }
  *grdalf += dot(ncnlin, work1, cmul);
  if (qel_ws_trace(debug, 1)) {
    qel_optimiser_debug_write("e04ucn:\n");
    qel_optimiser_debug_write("E04UCN \n        QPCURV        GRDALF\n");
    qel_optimiser_debug_printf("        %14.2e  %14.2e\n", qpcurv, *grdalf);
  }
  double pterm2 = 0.0;
  if (feasqp) {
    // The smallest penalty parameters that make the merit function's
    // derivative at most -qpcurv/2, approached with damping.
    for (int i = 0; i < ncnlin; ++i) work2[i] = std::fabs(cs[i]) > rtmin ? cs[i] * cs[i] : 0.0;
    const double qnorm = qel_qp_two_norm(ncnlin, work2);
    int overflow = 0;
    const double tscl = qel_safe_div(*grdalf + 0.5 * qpcurv, qnorm, &overflow);
    if (std::fabs(tscl) <= merit->rhomax && overflow == 0) {
      merit->scale = 1.0;
      for (int i = 0; i < ncnlin; ++i) {
        const double rhomin = std::max(work2[i] / qnorm * tscl, 0.0);
        double rhoi = rho[i];
        const double rhonew = std::sqrt(rhoi * (rhomin + merit->rhodmp));
        if (rhonew < 0.5 * rhoi) rhoi = rhonew;
        if (rhoi < rhomin) rhoi = rhomin;
        rho[i] = rhoi;
      }
      const double rho1 = merit->rhonrm;
      merit->rhonrm = qel_qp_two_norm(ncnlin, rho);
      if ((merit->incrun != 0 && merit->rhonrm < rho1) || (merit->incrun == 0 && merit->rhonrm > rho1)) {
        merit->rhodmp *= 2.0;
        merit->incrun = merit->incrun != 0 ? 0 : 1;
      }
    }
    if (qel_ws_trace(debug, 2)) {
      qel_optimiser_debug_write("e04ucn:\n");
      qel_optimiser_debug_write("E04UCN \n  Penalty parameters = \n");
      for (int i = 0; i < ncnlin; i += 5) {
        for (int k = i; k < std::min(ncnlin, i + 5); ++k) qel_optimiser_debug_printf(" %15.6e", rho[k]);
        qel_optimiser_debug_write("\n");
      }
    }
  } else {
    // The penalty parameters stay; the largest scale is used.
    for (int i = 0; i < ncnlin; ++i) work1[i] *= rho[i];
    pterm2 = dot(ncnlin, work1, cs);
    merit->scale = merit->rhomax;
    for (int i = 0; i < ncnlin; ++i) work1[i] = cs[i];
  }
  for (int i = 0; i < ncnlin; ++i) work1[i] *= rho[i];
  const double pterm = dot(ncnlin, work1, cs);
  *objalf += 0.5 * merit->scale * pterm;
  *grdalf -= merit->scale * (feasqp ? pterm : pterm2);
  if (qel_ws_trace(debug, 1)) {
    qel_optimiser_debug_write("e04nch:\n");
    qel_optimiser_debug_write("E04UCN \n         SCALE        RHONRM        GRDALF\n");
    qel_optimiser_debug_printf("        %14.2e  %14.2e  %14.2e\n", merit->scale, merit->rhonrm, *grdalf);
  }
}

QelSqpOutcome e04ucz(const QelSqpProblem &pb, QelSqpState *s, QelDiffControl *control, QelOptimiserOptions *opt,
                     QelCallContext *comm, QelPrintRecord *rec, QelIterationStatus *st, QelErrorRecord *qp_fail,
                     const QelQpStrides *strides, int qp_debug[6], QelWsSize *size, QelMeritRecord *merit,
                     QelHessCondition *cond, int active_debug[6], int major_debug[6], int *error_flag) {
  const int n = pb.n, nclin = pb.nclin, ncnlin = pb.ncnlin, nctotl = pb.nctotl;
  const int tdR = n, tdcj = n, tdAqp = pb.tdAqp;
  const int tdT = strides->tdT, tdQ = strides->tdQ;
  const int *ql = pb.qp_loc;
  const int *nl = pb.np_loc;
  double *w = pb.w;
  auto wv = [&](int loc) { return w + (loc - 1); };
  double *anorm = wv(ql[kQpLocAnorm]);
  double *hpq = wv(ql[kQpLocGq]);   // the QP leaves H dx in its gradient's place
  double *gq = wv(ql[kQpLocCq]);    // Q'grad, the QP's linear term
  double *rlamda = wv(ql[kQpLocRlamda]);
  double *t = wv(ql[kQpLocT]);
  double *q = wv(ql[kQpLocQ]);
  double *zeta = wv(ql[kQpLocP]);
  double *rpq = wv(ql[kQpLocRes]);  // R dx; with res0 after it, 2n doubles of scratch for a reset
  double *wtinf = wv(ql[kQpLocWtinf]);
  double *wrk = wv(ql[kQpLocWrk]);
  double *featol = wv(ql[kQpLocFeatol]);
  double *adx = wv(nl[kNpLocAdx]);
  double *qpbl = wv(nl[kNpLocQpbl]);
  double *qpbu = wv(nl[kNpLocQpbu]);
  double *dx = wv(nl[kNpLocDx]);
  double *gq1 = wv(nl[kNpLocGq1]);
  double *wrk1 = wv(nl[kNpLocWrk1]);
  double *x1 = wv(nl[kNpLocX1]);
  double *wrk2 = wv(nl[kNpLocWrk2]);
  double *cmul = wv(nl[kNpLocCmul]);
  double *cmul1 = wv(nl[kNpLocCmul1]);
  double *cjdx1 = wv(nl[kNpLocCjdx1]);
  double *cs1 = wv(nl[kNpLocCs1]);
  double *cs2 = wv(nl[kNpLocCs2]);
  double *dlam = wv(nl[kNpLocDlam]);
  double *dslk = wv(nl[kNpLocDslk]);
  double *rho = wv(nl[kNpLocRho]);
  double *slk = wv(nl[kNpLocSlk]);
  double *slk1 = wv(nl[kNpLocSlk1]);
  double *violn = wv(nl[kNpLocVioln]);
  double *cjac = wv(nl[kNpLocCjac]);
  double *grad = wv(nl[kNpLocGrad]);
  int *kactiv = pb.iw + (ql[kQpLocKactiv] - 1);
  int *kx = pb.iw + (nl[kNpLocKx] - 1);
  int *perm = pb.iw + (nl[kNpLocPerm] - 1);
  int *needc = pb.iw + (nl[kNpLocNeedc] - 1);
  double *aqp = pb.aqp;
  double *cjdx = adx + nclin;
  double *qpmul = pb.clamda + n + nclin;
  double *x = pb.x;
  double *r = pb.r;
  int *istate = pb.istate;

  // 1. Constants and the reduced printing before the debug iteration.
  const double eps = x02ajc();
  const double epspt3 = math::pow(eps, 0.33);
  const double epspt8 = math::pow(eps, 0.8);
  const double flmax = 1.0 / x02akc();
  const double rtmax = std::sqrt(flmax);
  const double rtftol = std::sqrt(opt->optim_tol);
  const double rootn = std::sqrt(static_cast<double>(n));
  const double bigbnd = opt->inf_bound;
  const bool needfd = opt->obj_deriv == 0 || (opt->con_deriv == 0 && ncnlin > 0);
  const Qel_PrintLevel saved_print = opt->print_level;
  const Qel_PrintLevel saved_minor = opt->minor_print_level;
  if (qel_trace_starts_within(opt->debug_iter, opt->max_iter)) {
    const bool silent = opt->print_level == Qel_NoPrint || opt->print_level == Qel_Soln;
    opt->print_level = opt->minor_print_level = silent ? Qel_NoPrint : Qel_Iter;
  }
  auto quiet = [&] { return opt->print_level == Qel_NoPrint || opt->print_level == Qel_Soln; };
  comm->first = 0;

  QelDiffProblem dp{n, ncnlin, tdcj, n, pb.confun, pb.objfun, needc, bigbnd, opt->f_prec, pb.bl, pb.bu, comm};
  auto diff_arrays = [&] {
    return QelDiffArrays{s->objf, pb.c, wrk1, wrk2, cjac, pb.cjacu, grad, pb.gradu, wv(nl[kNpLocFwdInt]),
                         wv(nl[kNpLocCenInt])};
  };
  auto to_q_basis = [&](double *v) { qel_qp_apply_q(6, n, s->nz, s->nfree, tdQ, s->unitq, kx, v, q, wrk); };

  char msg[6] = "     ";
  const int majit0 = s->majits;
  int total_qp = 0, nqpinf = 0, linact = 0, nlnact = 0, numinf = 0, nqperr = 0, feasqp = 1;
  int newgq = 0, alloc_fail = 0;
  double alfa = 0.0, alfdx = 0.0, dxnorm = 0.0, gdx = 0.0, qpcurv = 0.0;
  const QelQpWorkingSetRefs working_set{&s->unitq, &s->nactiv, &s->nfree, &s->nz, istate, kactiv, kx};
  const QelQpShared qp_shared{opt, comm, rec, st, qp_fail, w, ql, strides, qp_debug, size, active_debug, &alloc_fail};
  QelSqpOutcome outcome{QelSqpEnd::kOptimal, 0};
  auto stopped = [&](int flag) { outcome = {QelSqpEnd::kUserStop, flag}; };

  for (;;) {
    // 2. A search direction from the QP subproblem.
    int minits = 0;
    bool centrl = false;
    double gznorm = 0.0, gfnorm = 0.0;
    for (;;) {
      centrl = control->diff_level == 2;
      if (newgq != 0) {
        if (needfd) {
          qel_fd_missing_derivs(centrl, dp, opt->c_diff_int, opt->f_diff_int, &s->fdnorm, diff_arrays(), x,
                                control->mode, control->missing_j);
          if (comm->flag < 0) {
            stopped(comm->flag);
            goto finish;
          }
        }
        std::copy(grad, grad + n, gq);
        to_q_basis(gq);
        newgq = 0;
      }
      int qpits = 0;
      qel_sqp_subproblem(QelSqpSubproblem{n, nclin, ncnlin, tdcj, tdAqp, tdR, &s->majits, pb.ax, pb.bl, pb.bu, pb.c,
                                          cjac, featol, x, aqp, anorm, r, rho, wtinf},
                         working_set,
                         QelSqpSubproblemResult{&feasqp, &nqperr, &qpits, &linact, &nlnact, &numinf, &dxnorm, &gdx,
                                                &qpcurv, adx, pb.clamda, cmul, cs1, dlam, dslk, dx, qpbl, qpbu, slk,
                                                violn},
                         qp_shared, merit, major_debug);
      minits += qpits;
      total_qp += qpits;
      if (feasqp != 0) {
        nqpinf = 0;
      } else {
        msg[1] = 'I';
        ++nqpinf;
      }
      gznorm = s->nz > 0 ? qel_qp_two_norm(s->nz, gq) : 0.0;
      gfnorm = s->nfree > 0 && s->nactiv > 0 ? qel_qp_two_norm(s->nfree, gq) : gznorm;
      // Forward differences too coarse for the Lagrangian's gradient: switch
      // to central differences and solve the QP again.
      if (needfd && !centrl) {
        const double glnorm = qel_qp_two_norm(n, hpq);
        const double cnorm = ncnlin > 0 ? qel_qp_two_norm(ncnlin, pb.c) : 0.0;
        if ((std::fabs(s->objf) + cnorm + 1.0) * opt->f_prec / s->fdnorm >= glnorm) {
          msg[2] = 'C';
          newgq = 1;
          control->diff_level = 2;
          if (!quiet() && minits != 0) qel_print<PrintE04::QM_QPNL_ucz_minor_itn_head>(rec, minits);
          continue;
        }
      }
      break;
    }

    // 3. The tests at the current point.
    double cvnorm = 0.0, errmax = 0.0;
    int jmax = 0, nviol = 0;
    e04ucw(n, nclin, ncnlin, istate, bigbnd, &cvnorm, &errmax, &jmax, &nviol, pb.ax, pb.bl, pb.bu, pb.c, featol, x,
           wrk1, major_debug);
    const double xsize = s->xnorm + 1.0;
    const double gtest = std::max(std::fabs(s->objf) + 1.0, gfnorm);
    const double dinky = rtftol * gtest;
    int overflow = 0;
    double condt = 0.0;
    if (s->nactiv == 1)
      condt = size->dtmin;
    else if (s->nactiv > 1)
      condt = qel_safe_div(size->dtmax, size->dtmin, &overflow);
    auto condition = [&](int k) {
      double dmax = 0.0, dmin = 0.0;
      int of = 0;
      qel_vec_abs_max_min(k, r, tdR + 1, &dmax, &dmin);
      const double ratio = qel_safe_div(dmax, dmin, &of);
      return ratio < rtmax ? ratio * ratio : flmax;
    };
    const double condh = condition(n);
    const double condhz = s->nz == 0 ? 1.0 : (s->nz == n ? condh : condition(s->nz));
    const bool convpt = dxnorm <= epspt8 * gtest && nviol == 0 && qel_qp_at_minimum(nqperr);
    const int kt[2] = {gznorm < dinky, nviol == 0};
    const bool optiml = kt[0] != 0 && kt[1] != 0;
    const bool convrg = s->majits > 0 && alfdx <= rtftol * xsize;
    const bool infeas = (convrg && feasqp == 0) || nqpinf > 7;
    const bool done = convpt || (convrg && optiml) || infeas;
    double objalf = s->objf, grdalf = gdx, glf1 = gdx, glf2 = 0.0;
    if (ncnlin > 0) {
      glf1 -= dot(ncnlin, cjdx, qpmul);
      e04ucn(feasqp, n, nclin, ncnlin, &objalf, &grdalf, qpcurv, istate, cjdx, cmul, cs1, dlam, rho, violn, wrk1,
             wrk2, merit, major_debug);
    }
    qel_sqp_print_iteration(kt, convrg, msg, tdR, tdT, n, nclin, ncnlin, nctotl, s->nactiv, linact, nlnact, s->nz,
                            s->nfree, majit0, s->majits, minits, istate, alfa, s->nfun, condhz, condh, condt, objalf,
                            s->objf, gfnorm, gznorm, cvnorm, pb.ax, pb.c, r, t, violn, x, wrk, opt, comm, st, merit,
                            rec);
    alfa = 0.0;

    // 4. Stop, or take a step.
    if (done) {
      outcome.end = convrg && optiml ? QelSqpEnd::kOptimal
                                     : (convpt ? QelSqpEnd::kNotConverged : QelSqpEnd::kNonlinearInfeasible);
      break;
    }
    if (s->majits >= opt->max_iter) {
      outcome.end = QelSqpEnd::kIterationLimit;
      break;
    }
    s->majits += 1;
    if (s->majits == opt->debug_iter) {
      major_debug[5] = 1;
      active_debug[5] = 1;
      opt->print_level = saved_print;
      opt->minor_print_level = saved_minor;
    }
    std::copy(x, x + n, x1);
    std::copy(gq, gq + n, gq1);
    if (ncnlin > 0) {
      std::copy(cjdx, cjdx + ncnlin, cjdx1);
      std::copy(cmul, cmul + ncnlin, cmul1);
      std::copy(slk, slk + ncnlin, slk1);
    }

    // The bounds on the step.
    const double alfmin = feasqp != 0 ? 1.0 : 0.0;
    double alfmax = 1.0;
    if (!(ncnlin > 0 && needfd)) {
      const double limit = qel_safe_div(opt->inf_step, dxnorm, &overflow);
      int info = 0;
      e04udt(&info, n, nclin, ncnlin, &alfmax, alfmin, limit, bigbnd, dxnorm, anorm, adx, pb.ax, pb.bl, pb.bu, dslk,
             dx, slk, x, major_debug);
      if (alfmax < 1.0 + epspt3 && feasqp != 0) alfmax = 1.0;
    }
    double alfbnd = ncnlin == 0 ? alfmax : std::min(1.0, alfmax);
    double alfsml = 0.0;
    if (needfd && !centrl) alfsml = std::min(qel_safe_div(s->fdnorm, dxnorm, &overflow), alfmax);
    const double alflim = qel_safe_div((1.0 + s->xnorm) * opt->step_limit, dxnorm, &overflow);
    alfa = std::min(alflim, 1.0);

    // The line search on the merit function.
    int inform = 0;
    qel_sqp_linesearch(QelSqpSearchProblem{needfd ? 1 : 0, n, ncnlin, tdcj, n, pb.confun, pb.objfun, alfsml, dxnorm,
                                           opt->f_prec, opt->linesearch_tol, grdalf, glf1, qpcurv, s->xnorm, cmul1,
                                           cs1, dx, dlam, dslk, qpmul, rho, slk1, x1, merit, major_debug, comm},
                       QelSqpSearchSteps{&inform, &s->nfun, &s->ngrad, needc, &alfa, &alfbnd, &alfmax},
                       QelSqpSearchPoint{&gdx, &glf2, &s->objf, &objalf, pb.c, wrk1, cjac, pb.cjacu, cjdx, wrk2, cmul,
                                         cs2, grad, pb.gradu, slk, x, wrk});
    const SearchEnd search = search_end(inform);
    if (search == SearchEnd::kUserStop) {
      stopped(inform);
      break;
    }
    if (alfa > alflim) msg[3] = 'L';
    if (search == SearchEnd::kFailed) {
      if (!needfd || centrl || optiml) {
        outcome.end = s->majits >= opt->max_iter
                          ? QelSqpEnd::kIterationLimit
                          : (optiml ? QelSqpEnd::kNotConverged : QelSqpEnd::kConditionsNotMet);
        break;
      }
      // Forward differences may have misled the search: central ones from
      // here on, and the iteration again.
      msg[2] = 'C';
      newgq = 1;
      control->diff_level = 2;
      if (!quiet() && minits != 0) qel_print<PrintE04::QM_QPNL_ucz_minor_itn_head>(rec, minits);
      continue;
    }

    // The derivatives at the new point when some are estimated.
    if (needfd) {
      comm->flag = 2;
      s->ngrad += 1;
      if (ncnlin > 0) {
        for (int i = 0; i < ncnlin; ++i) needc[i] = 1;
        pb.confun(n, ncnlin, needc, x, wrk1, pb.cjacu, comm);
        if (comm->flag < 0) {
          stopped(comm->flag);
          break;
        }
        std::copy(pb.cjacu, pb.cjacu + static_cast<std::ptrdiff_t>(ncnlin) * n, cjac);
      }
      comm->nf += 1;
      double fscratch = 0.0;
      pb.objfun(n, x, &fscratch, pb.gradu, comm);
      if (comm->flag < 0) {
        stopped(comm->flag);
        break;
      }
      std::copy(pb.gradu, pb.gradu + n, grad);
      qel_fd_missing_derivs(control->diff_level == 2, dp, opt->c_diff_int, opt->f_diff_int, &s->fdnorm,
                            diff_arrays(), x, control->mode, control->missing_j);
      if (comm->flag < 0) {
        stopped(comm->flag);
        break;
      }
      gdx = dot(n, grad, dx);
      glf2 = gdx;
      if (ncnlin > 0) {
        for (int i = 0; i < ncnlin; ++i) cjdx[i] = dot(n, cjac + static_cast<std::ptrdiff_t>(i) * tdcj, dx);
        glf2 -= dot(ncnlin, cjdx, qpmul);
      }
    }
    std::copy(grad, grad + n, gq);
    to_q_basis(gq);
    s->xnorm = qel_qp_two_norm(n, x);
    if (ncnlin > 0 && alfa >= 1.0) std::copy(qpmul, qpmul + ncnlin, cmul);
    for (int i = 0; i < nclin; ++i) pb.ax[i] += alfa * adx[i];
    alfdx = alfa * dxnorm;

    // The quasi-Newton update; R refactorised when it has become
    // ill-conditioned.
    qel_sqp_hessian_update(msg, s->unitq, n, ncnlin, s->nfree, s->nz, tdAqp, tdcj, tdQ, tdR, kx, alfa, glf1, glf2,
                           qpcurv, aqp + static_cast<std::ptrdiff_t>(nclin) * tdAqp, cjac, cjdx1, cjdx, cs1, cs2, gq1,
                           gq, hpq, rpq, qpmul, r, wrk, q, wrk1, wrk2, merit, cond);
    qel_vec_abs_max_min(n, r, tdR + 1, &cond->drmax, &cond->drmin);
    const double rcond = qel_safe_div(cond->drmax, cond->drmin, &overflow);
    if (rcond > cond->rcndbd || 100.0 * rootn * cond->drmax < cond->rfrobn) {
      if (qel_ws_trace(major_debug, 1)) {
        qel_optimiser_debug_write("e04ucz:\n");
        qel_optimiser_debug_write("E04UCZ\n       RFROBN         DRMAX        DRMIN\n");
        qel_optimiser_debug_printf(" %14.2e %14.2e %14.2e\n", cond->rfrobn, cond->drmax, cond->drmin);
        qel_optimiser_debug_write("E04UCZ\nCOND        RCNDBD\n");
        qel_optimiser_debug_printf(" %14.2e %14.2e\n", rcond, cond->rcndbd);
      }
      msg[4] = 'R';
      qel_hess_refactor(s->unitq, n, s->nfree, s->nz, tdQ, tdR, perm, kx, gq, r, q, zeta, rpq, cond);
    }
  }

finish:
  // 5. The print levels as they were, and the final table.
  opt->print_level = saved_print;
  opt->minor_print_level = saved_minor;
  qel_sqp_final_table(1, "NP", opt->print_level, s->majits, total_qp, s->nfree, tdAqp, n, nclin, nctotl,
                      qel_sqp_table_status(outcome), outcome.end == QelSqpEnd::kNonlinearInfeasible, s->objf,
                      bigbnd, s->nactiv, istate, kactiv, kx, aqp, pb.bl, pb.bu, pb.c, pb.clamda, rlamda, featol, x, opt, comm, rec, st, error_flag, nullptr);
  if (ncnlin > 0) std::copy(cmul, cmul + ncnlin, pb.clamda + n + nclin);
  return outcome;
}

}  // namespace qel
