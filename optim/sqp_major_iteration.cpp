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
#include "optim/internal_qp.h"

namespace qel {

namespace {

double dot(int n, const double *a, const double *b) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

}  // namespace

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

namespace {

// One run of the major iterations: the records, the parts of the work
// arrays, the constants of the run and the state that one iteration hands
// to the next.  Each member function is one phase of an iteration.
struct MajorRun {
  // The problem and the records shared with the driver and the QP.
  const QelSqpProblem &pb;
  QelSqpState *s;
  QelDiffControl *control;
  QelOptimiserOptions *opt;
  QelCallContext *comm;
  QelPrintRecord *rec;
  QelIterationStatus *st;
  QelWsSize *size;
  QelMeritRecord *merit;
  QelHessCondition *cond;
  int *active_debug, *major_debug;
  int n, nclin, ncnlin, nctotl;
  int tdR, tdcj, tdAqp, tdT, tdQ;

  // The parts of the work arrays.
  double *anorm, *hpq, *gq, *rlamda, *t, *q, *zeta, *rpq, *wtinf, *wrk, *featol;
  double *adx, *qpbl, *qpbu, *dx, *gq1, *wrk1, *x1, *wrk2, *cmul, *cmul1, *cjdx1, *cs1, *cs2, *dlam, *dslk, *rho;
  double *slk, *slk1, *violn, *cjac, *grad;
  int *kactiv, *kx, *perm, *needc;
  double *aqp, *cjdx, *qpmul, *x, *r;
  int *istate;

  // The constants of the run.
  double eps, epspt3, epspt8, flmax, rtmax, rtftol, rootn, bigbnd;
  bool needfd;
  Qel_PrintLevel saved_print, saved_minor;
  QelDiffProblem dp{};
  int majit0;
  QelQpWorkingSetRefs working_set{};
  QelQpShared qp_shared{};

  // The state that one iteration hands to the next.
  char msg[6] = "     ";
  int total_qp = 0, nqpinf = 0, linact = 0, nlnact = 0, numinf = 0, feasqp = 1;
  QelQpEnd qp_end = QelQpEnd::kOptimal;
  int newgq = 0, alloc_fail = 0;
  double alfa = 0.0, alfdx = 0.0, dxnorm = 0.0, gdx = 0.0, qpcurv = 0.0;
  QelSqpOutcome outcome{QelSqpEnd::kOptimal, 0};

  // The iteration's own: the QP's minor iterations and the gradient norms,
  // the optimality test, the merit function and the bounds on the step.
  int minits = 0;
  bool centrl = false, optiml = false;
  double gznorm = 0.0, gfnorm = 0.0;
  double objalf = 0.0, grdalf = 0.0, glf1 = 0.0, glf2 = 0.0;
  double alfmax = 1.0, alfbnd = 1.0, alfsml = 0.0, alflim = 0.0;

  // How the line search of an iteration ends: the step is taken, the
  // iteration is made again with central differences, or the run ends.
  enum class SearchResult { kStepTaken, kRetry, kRunEnds };

  MajorRun(const QelSqpProblem &pb_, QelSqpState *s_, QelDiffControl *control_, QelOptimiserOptions *opt_,
           QelCallContext *comm_, QelPrintRecord *rec_, QelIterationStatus *st_, QelErrorRecord *qp_fail,
           const QelQpStrides *strides, int qp_debug[6], QelWsSize *size_, QelMeritRecord *merit_,
           QelHessCondition *cond_, int active_debug_[6], int major_debug_[6]);
  void place_work();
  double *wv(int loc) const { return pb.w + (loc - 1); }
  bool quiet() const { return opt->print_level == Qel_NoPrint || opt->print_level == Qel_Soln; }
  void stopped(int flag) { outcome = {QelSqpEnd::kUserStop, flag}; }
  QelDiffArrays diff_arrays() const {
    return QelDiffArrays{s->objf, pb.c, wrk1, wrk2, cjac, pb.cjacu, grad, pb.gradu, wv(pb.np_loc[kNpLocFwdInt]),
                         wv(pb.np_loc[kNpLocCenInt])};
  }
  void to_q_basis(double *v) { qel_qp_apply_q(6, n, s->nz, s->nfree, tdQ, s->unitq, kx, v, q, wrk); }
  void central_differences_from_here();

  bool search_direction();
  void solve_subproblem();
  bool converged();
  double condition(int k) const;
  void merit_and_report(const int kt[2], bool convrg);
  void start_step();
  void step_bounds();
  SearchResult line_search();
  bool derivatives_at_new_point();
  void move_to_new_point();
  void update_hessian();
  void iterate();
  QelSqpOutcome finish(int *error_flag);
};

// Set-up: the parts of the work arrays, the constants, the reduced printing
// before the debug iteration and the records shared with the QP.
MajorRun::MajorRun(const QelSqpProblem &pb_, QelSqpState *s_, QelDiffControl *control_, QelOptimiserOptions *opt_,
                   QelCallContext *comm_, QelPrintRecord *rec_, QelIterationStatus *st_, QelErrorRecord *qp_fail,
                   const QelQpStrides *strides, int qp_debug[6], QelWsSize *size_, QelMeritRecord *merit_,
                   QelHessCondition *cond_, int active_debug_[6], int major_debug_[6])
    : pb(pb_), s(s_), control(control_), opt(opt_), comm(comm_), rec(rec_), st(st_), size(size_), merit(merit_),
      cond(cond_), active_debug(active_debug_), major_debug(major_debug_), n(pb_.n), nclin(pb_.nclin),
      ncnlin(pb_.ncnlin), nctotl(pb_.nctotl), tdR(pb_.n), tdcj(pb_.n), tdAqp(pb_.tdAqp), tdT(strides->tdT),
      tdQ(strides->tdQ) {
  place_work();
  eps = x02ajc();
  epspt3 = math::pow(eps, 0.33);
  epspt8 = math::pow(eps, 0.8);
  flmax = 1.0 / x02akc();
  rtmax = std::sqrt(flmax);
  rtftol = std::sqrt(opt->optim_tol);
  rootn = std::sqrt(static_cast<double>(n));
  bigbnd = opt->inf_bound;
  needfd = opt->obj_deriv == 0 || (opt->con_deriv == 0 && ncnlin > 0);
  saved_print = opt->print_level;
  saved_minor = opt->minor_print_level;
  if (qel_trace_starts_within(opt->debug_iter, opt->max_iter)) {
    const bool silent = opt->print_level == Qel_NoPrint || opt->print_level == Qel_Soln;
    opt->print_level = opt->minor_print_level = silent ? Qel_NoPrint : Qel_Iter;
  }
  comm->first = 0;

  dp = QelDiffProblem{n, ncnlin, tdcj, n, pb.confun, pb.objfun, needc, bigbnd, opt->f_prec, pb.bl, pb.bu, comm};
  majit0 = s->majits;
  working_set = QelQpWorkingSetRefs{&s->unitq, &s->nactiv, &s->nfree, &s->nz, istate, kactiv, kx};
  qp_shared =
      QelQpShared{opt, comm, rec, st, qp_fail, pb.w, pb.qp_loc, strides, qp_debug, size, active_debug, &alloc_fail};
}

// The parts of the work arrays.
void MajorRun::place_work() {
  const int *ql = pb.qp_loc;
  const int *nl = pb.np_loc;
  anorm = wv(ql[kQpLocAnorm]);
  hpq = wv(ql[kQpLocGq]);  // the QP leaves H dx in its gradient's place
  gq = wv(ql[kQpLocCq]);   // Q'grad, the QP's linear term
  rlamda = wv(ql[kQpLocRlamda]);
  t = wv(ql[kQpLocT]);
  q = wv(ql[kQpLocQ]);
  zeta = wv(ql[kQpLocP]);
  rpq = wv(ql[kQpLocRes]);  // R dx; with res0 after it, 2n doubles of scratch for a reset
  wtinf = wv(ql[kQpLocWtinf]);
  wrk = wv(ql[kQpLocWrk]);
  featol = wv(ql[kQpLocFeatol]);
  adx = wv(nl[kNpLocAdx]);
  qpbl = wv(nl[kNpLocQpbl]);
  qpbu = wv(nl[kNpLocQpbu]);
  dx = wv(nl[kNpLocDx]);
  gq1 = wv(nl[kNpLocGq1]);
  wrk1 = wv(nl[kNpLocWrk1]);
  x1 = wv(nl[kNpLocX1]);
  wrk2 = wv(nl[kNpLocWrk2]);
  cmul = wv(nl[kNpLocCmul]);
  cmul1 = wv(nl[kNpLocCmul1]);
  cjdx1 = wv(nl[kNpLocCjdx1]);
  cs1 = wv(nl[kNpLocCs1]);
  cs2 = wv(nl[kNpLocCs2]);
  dlam = wv(nl[kNpLocDlam]);
  dslk = wv(nl[kNpLocDslk]);
  rho = wv(nl[kNpLocRho]);
  slk = wv(nl[kNpLocSlk]);
  slk1 = wv(nl[kNpLocSlk1]);
  violn = wv(nl[kNpLocVioln]);
  cjac = wv(nl[kNpLocCjac]);
  grad = wv(nl[kNpLocGrad]);
  kactiv = pb.iw + (ql[kQpLocKactiv] - 1);
  kx = pb.iw + (nl[kNpLocKx] - 1);
  perm = pb.iw + (nl[kNpLocPerm] - 1);
  needc = pb.iw + (nl[kNpLocNeedc] - 1);
  aqp = pb.aqp;
  cjdx = adx + nclin;
  qpmul = pb.clamda + n + nclin;
  x = pb.x;
  r = pb.r;
  istate = pb.istate;
}

// Forward differences too coarse: central ones from here on, the gradient
// estimated again, and the QP's minor iterations so far reported.
void MajorRun::central_differences_from_here() {
  msg[2] = 'C';
  newgq = 1;
  control->diff_level = 2;
  if (!quiet() && minits != 0) qel_print<PrintE04::QM_QPNL_ucz_minor_itn_head>(rec, minits);
}

// A search direction from the QP subproblem, solved again with central
// differences when forward ones are too coarse for the Lagrangian's
// gradient.  False after a user stop.
bool MajorRun::search_direction() {
  minits = 0;
  centrl = false;
  gznorm = 0.0;
  gfnorm = 0.0;
  for (;;) {
    centrl = control->diff_level == 2;
    if (newgq != 0) {
      if (needfd) {
        qel_fd_missing_derivs(centrl, dp, opt->c_diff_int, opt->f_diff_int, &s->fdnorm, diff_arrays(), x,
                              control->mode, control->missing_j);
        if (comm->flag < 0) {
          stopped(comm->flag);
          return false;
        }
      }
      std::copy(grad, grad + n, gq);
      to_q_basis(gq);
      newgq = 0;
    }
    solve_subproblem();
    if (needfd && !centrl) {
      const double glnorm = qel_qp_two_norm(n, hpq);
      const double cnorm = ncnlin > 0 ? qel_qp_two_norm(ncnlin, pb.c) : 0.0;
      if ((std::fabs(s->objf) + cnorm + 1.0) * opt->f_prec / s->fdnorm >= glnorm) {
        central_differences_from_here();
        continue;
      }
    }
    return true;
  }
}

// One solve of the QP subproblem, its counts and the gradient norms.
void MajorRun::solve_subproblem() {
  int qpits = 0;
  qel_sqp_subproblem(QelSqpSubproblem{n, nclin, ncnlin, tdcj, tdAqp, tdR, &s->majits, pb.ax, pb.bl, pb.bu, pb.c, cjac,
                                      featol, x, aqp, anorm, r, rho, wtinf},
                     working_set,
                     QelSqpSubproblemResult{&feasqp, &qp_end, &qpits, &linact, &nlnact, &numinf, &dxnorm, &gdx,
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
}

// The condition estimate of the leading k diagonal elements of R, squared.
double MajorRun::condition(int k) const {
  double dmax = 0.0, dmin = 0.0;
  int of = 0;
  qel_vec_abs_max_min(k, r, tdR + 1, &dmax, &dmin);
  const double ratio = qel_safe_div(dmax, dmin, &of);
  return ratio < rtmax ? ratio * ratio : flmax;
}

// The tests at the current point, the merit function and the iteration's
// report; true when the run ends here (converged, infeasible or at the
// iteration limit).
bool MajorRun::converged() {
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
  const double condh = condition(n);
  const double condhz = s->nz == 0 ? 1.0 : (s->nz == n ? condh : condition(s->nz));
  const bool convpt = dxnorm <= epspt8 * gtest && nviol == 0 && qel_qp_at_minimum(qp_end);
  const int kt[2] = {gznorm < dinky, nviol == 0};
  optiml = kt[0] != 0 && kt[1] != 0;
  const bool convrg = s->majits > 0 && alfdx <= rtftol * xsize;
  const bool infeas = (convrg && feasqp == 0) || nqpinf > 7;
  const bool done = convpt || (convrg && optiml) || infeas;
  objalf = s->objf;
  grdalf = gdx;
  glf1 = gdx;
  glf2 = 0.0;
  if (ncnlin > 0) {
    glf1 -= dot(ncnlin, cjdx, qpmul);
    e04ucn(feasqp, n, nclin, ncnlin, &objalf, &grdalf, qpcurv, istate, cjdx, cmul, cs1, dlam, rho, violn, wrk1, wrk2,
           merit, major_debug);
  }
  qel_sqp_print_iteration(kt, convrg, msg, tdR, tdT, n, nclin, ncnlin, nctotl, s->nactiv, linact, nlnact, s->nz,
                          s->nfree, majit0, s->majits, minits, istate, alfa, s->nfun, condhz, condh, condt, objalf,
                          s->objf, gfnorm, gznorm, cvnorm, pb.ax, pb.c, r, t, violn, x, wrk, opt, comm, st, merit, rec);
  alfa = 0.0;

  if (done) {
    outcome.end = convrg && optiml ? QelSqpEnd::kOptimal
                                   : (convpt ? QelSqpEnd::kNotConverged : QelSqpEnd::kNonlinearInfeasible);
    return true;
  }
  if (s->majits >= opt->max_iter) {
    outcome.end = QelSqpEnd::kIterationLimit;
    return true;
  }
  return false;
}

// The next major iteration starts: the debug switches at its number, and
// the point, gradient and multiplier estimates at the start of the step.
void MajorRun::start_step() {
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
}

// The bounds on the step and the first trial step.
void MajorRun::step_bounds() {
  int overflow = 0;
  const double alfmin = feasqp != 0 ? 1.0 : 0.0;
  alfmax = 1.0;
  if (!(ncnlin > 0 && needfd)) {
    const double limit = qel_safe_div(opt->inf_step, dxnorm, &overflow);
    int info = 0;
    e04udt(&info, n, nclin, ncnlin, &alfmax, alfmin, limit, bigbnd, dxnorm, anorm, adx, pb.ax, pb.bl, pb.bu, dslk,
           dx, slk, x, major_debug);
    if (alfmax < 1.0 + epspt3 && feasqp != 0) alfmax = 1.0;
  }
  alfbnd = ncnlin == 0 ? alfmax : std::min(1.0, alfmax);
  alfsml = 0.0;
  if (needfd && !centrl) alfsml = std::min(qel_safe_div(s->fdnorm, dxnorm, &overflow), alfmax);
  alflim = qel_safe_div((1.0 + s->xnorm) * opt->step_limit, dxnorm, &overflow);
  alfa = std::min(alflim, 1.0);
}

// The line search on the merit function, and what its end means for the
// run: a failed search with forward differences that may have misled it
// makes the iteration again with central ones.
MajorRun::SearchResult MajorRun::line_search() {
  QelSqpSearchEnd search = QelSqpSearchEnd::kConditionsMet;
  qel_sqp_linesearch(QelSqpSearchProblem{needfd ? 1 : 0, n, ncnlin, tdcj, n, pb.confun, pb.objfun, alfsml, dxnorm,
                                         opt->f_prec, opt->linesearch_tol, grdalf, glf1, qpcurv, s->xnorm, cmul1, cs1,
                                         dx, dlam, dslk, qpmul, rho, slk1, x1, merit, major_debug, comm},
                     QelSqpSearchSteps{&search, &s->nfun, &s->ngrad, needc, &alfa, &alfbnd, &alfmax},
                     QelSqpSearchPoint{&gdx, &glf2, &s->objf, &objalf, pb.c, wrk1, cjac, pb.cjacu, cjdx, wrk2, cmul,
                                       cs2, grad, pb.gradu, slk, x, wrk});
  if (search == QelSqpSearchEnd::kUserStop) {
    stopped(comm->flag);
    return SearchResult::kRunEnds;
  }
  if (alfa > alflim) msg[3] = 'L';
  if (qel_sqp_search_moved(search)) return SearchResult::kStepTaken;
  if (!needfd || centrl || optiml) {
    outcome.end = s->majits >= opt->max_iter ? QelSqpEnd::kIterationLimit
                                             : (optiml ? QelSqpEnd::kNotConverged : QelSqpEnd::kConditionsNotMet);
    return SearchResult::kRunEnds;
  }
  central_differences_from_here();
  return SearchResult::kRetry;
}

// The derivatives at the new point when some are estimated.  False after
// a user stop.
bool MajorRun::derivatives_at_new_point() {
  comm->flag = 2;
  s->ngrad += 1;
  if (ncnlin > 0) {
    for (int i = 0; i < ncnlin; ++i) needc[i] = 1;
    pb.confun(n, ncnlin, needc, x, wrk1, pb.cjacu, comm);
    if (comm->flag < 0) {
      stopped(comm->flag);
      return false;
    }
    std::copy(pb.cjacu, pb.cjacu + static_cast<std::ptrdiff_t>(ncnlin) * n, cjac);
  }
  comm->nf += 1;
  double fscratch = 0.0;
  pb.objfun(n, x, &fscratch, pb.gradu, comm);
  if (comm->flag < 0) {
    stopped(comm->flag);
    return false;
  }
  std::copy(pb.gradu, pb.gradu + n, grad);
  qel_fd_missing_derivs(control->diff_level == 2, dp, opt->c_diff_int, opt->f_diff_int, &s->fdnorm, diff_arrays(), x,
                        control->mode, control->missing_j);
  if (comm->flag < 0) {
    stopped(comm->flag);
    return false;
  }
  gdx = dot(n, grad, dx);
  glf2 = gdx;
  if (ncnlin > 0) {
    for (int i = 0; i < ncnlin; ++i) cjdx[i] = dot(n, cjac + static_cast<std::ptrdiff_t>(i) * tdcj, dx);
    glf2 -= dot(ncnlin, cjdx, qpmul);
  }
  return true;
}

// The gradient in the Q basis, ||x||, the multipliers after a full step and
// A x at the new point.
void MajorRun::move_to_new_point() {
  std::copy(grad, grad + n, gq);
  to_q_basis(gq);
  s->xnorm = qel_qp_two_norm(n, x);
  if (ncnlin > 0 && alfa >= 1.0) std::copy(qpmul, qpmul + ncnlin, cmul);
  for (int i = 0; i < nclin; ++i) pb.ax[i] += alfa * adx[i];
  alfdx = alfa * dxnorm;
}

// The quasi-Newton update; R refactorised when it has become
// ill-conditioned.
void MajorRun::update_hessian() {
  qel_sqp_hessian_update(msg, s->unitq, n, ncnlin, s->nfree, s->nz, tdAqp, tdcj, tdQ, tdR, kx, alfa, glf1, glf2, qpcurv,
                         aqp + static_cast<std::ptrdiff_t>(nclin) * tdAqp, cjac, cjdx1, cjdx, cs1, cs2, gq1, gq, hpq,
                         rpq, qpmul, r, wrk, q, wrk1, wrk2, merit, cond);
  qel_vec_abs_max_min(n, r, tdR + 1, &cond->drmax, &cond->drmin);
  int overflow = 0;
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

// The iterations until one of them ends the run.
void MajorRun::iterate() {
  for (;;) {
    if (!search_direction() || converged()) return;
    start_step();
    step_bounds();
    const SearchResult search = line_search();
    if (search == SearchResult::kRunEnds) return;
    if (search == SearchResult::kRetry) continue;
    if (needfd && !derivatives_at_new_point()) return;
    move_to_new_point();
    update_hessian();
  }
}

// The print levels as they were, the final table, and the multipliers of
// the nonlinear constraints.
QelSqpOutcome MajorRun::finish(int *error_flag) {
  opt->print_level = saved_print;
  opt->minor_print_level = saved_minor;
  qel_sqp_final_table_at(1, "NP", opt->print_level, s->majits, total_qp, s->nfree, tdAqp, n, nclin, nctotl,
                         qel_sqp_end_state(outcome), outcome.end == QelSqpEnd::kNonlinearInfeasible, s->objf, bigbnd,
                         s->nactiv, istate, kactiv, kx, aqp, pb.bl, pb.bu, pb.c, pb.clamda, rlamda, featol, x, opt,
                         comm, rec, st, error_flag, nullptr);
  if (ncnlin > 0) std::copy(cmul, cmul + ncnlin, pb.clamda + n + nclin);
  return outcome;
}

}  // namespace

QelSqpOutcome e04ucz(const QelSqpProblem &pb, QelSqpState *s, QelDiffControl *control, QelOptimiserOptions *opt,
                     QelCallContext *comm, QelPrintRecord *rec, QelIterationStatus *st, QelErrorRecord *qp_fail,
                     const QelQpStrides *strides, int qp_debug[6], QelWsSize *size, QelMeritRecord *merit,
                     QelHessCondition *cond, int active_debug[6], int major_debug[6], int *error_flag) {
  MajorRun run(pb, s, control, opt, comm, rec, st, qp_fail, strides, qp_debug, size, merit, cond, active_debug,
               major_debug);
  run.iterate();
  return run.finish(error_flag);
}

}  // namespace qel
