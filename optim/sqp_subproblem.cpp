// The QP subproblem of a major iteration of the SQP solver: the bounds of
// the QP shifted to the current point, the infeasibility weights, the
// Jacobian rows appended to the linear ones and the nonlinear part of the
// working set rebuilt, the starting step, at most two QP solves, and from
// the QP solution the step, its products with the Hessian factor, the
// multipliers, the slacks and the directions of the multiplier estimates
// and slacks.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/qel_foundation.h"
#include "linalg/services.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

namespace {

inline double &el(double *a, int td, int i, int j) { return a[static_cast<std::ptrdiff_t>(i - 1) * td + (j - 1)]; }
inline double el(const double *a, int td, int i, int j) {
  return a[static_cast<std::ptrdiff_t>(i - 1) * td + (j - 1)];
}

// adx := Aqp dx over ncqp rows.
void row_products(int ncqp, int n, int tdA, const double a[], const double dx[], double adx[]) {
  for (int i = 1; i <= ncqp; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += el(a, tdA, i, j) * dx[j - 1];
    adx[i - 1] = s;
  }
}

// Five values to a line on the debug file, each line ended by "\n".
void trace_vector(int n, const double v[], const char *format) {
  for (int i = 0; i < n; i += 5) {
    for (int k = i; k < std::min(n, i + 5); ++k) qel_optimiser_debug_printf(format, v[k]);
    qel_optimiser_debug_write("\n");
  }
}

}  // namespace

void e04ucm(int unitq, int ncqp, int nactiv, int nfree, int nz, int n, int nrank, int nctotl, int tdQ, int tdAqp,
            int tdR, int tdT, const int istate[], const int kactiv[], const int kx[], double *dxnorm, double *gdx,
            const double aqp[], double adx[], const double qpbl[], const double qpbu[], double res[],
            double res0[], double dx[], const double cq[], const double r[], const double t[], const double q[],
            double wrk[], const int debug[6]) {
  (void)nctotl;
  *gdx = 0.0;
  for (int j = 0; j < n; ++j) dx[j] = 0.0;
  for (int i = 0; i < nrank; ++i) res[i] = res0[i] = 0.0;
  const int nfixed = n - nfree;
  if (nfixed + nactiv > 0) {
    // The fixed variables on their bounds of the QP.
    for (int k = nfree + 1; k <= n; ++k) {
      const int j = kx[k - 1];
      if (istate[j - 1] < 4) {
        const double b = istate[j - 1] == 2 ? qpbu[j - 1] : qpbl[j - 1];
        dx[j - 1] = b;
        wrk[k - 1] = b;
      } else {
        wrk[k - 1] = 0.0;
      }
    }
    // The working-set rows met exactly: T y = the residuals of the rows.
    for (int k = 1; k <= nactiv; ++k) {
      const int i = kactiv[k - 1];
      const double b = istate[n + i - 1] == 2 ? qpbu[n + i - 1] : qpbl[n + i - 1];
      double s = 0.0;
      for (int j = 1; j <= n; ++j) s += el(aqp, tdAqp, i, j) * dx[j - 1];
      wrk[nz + k - 1] = b - s;
    }
    if (nactiv > 0) qel_qp_solve_t(1, tdT, nactiv, &t[nz], &wrk[nz]);
    // dq, held in dx: nothing along Z.
    for (int k = 0; k < nz; ++k) dx[k] = 0.0;
    for (int k = nz; k < n; ++k) dx[k] = wrk[k];
    for (int k = nz; k < n; ++k) *gdx += cq[k] * dx[k];
    // res := -R dq (R upper triangular, dq zero in its first nz places).
    for (int i = 1; i <= nrank; ++i) {
      double s = 0.0;
      for (int j = std::max(i, nz + 1); j <= n; ++j) s += el(r, tdR, i, j) * dx[j - 1];
      res[i - 1] = -s;
    }
    qel_qp_apply_q(2, n, nz, nfree, tdQ, unitq, kx, dx, q, wrk);
  }
  *dxnorm = qel_qp_two_norm(n, dx);
  if (ncqp > 0) row_products(ncqp, n, tdAqp, aqp, dx, adx);
  if (qel_ws_trace(debug, 2)) {
    qel_optimiser_debug_write("E04UCM\n Variables after E04UCM ...\n");
    trace_vector(n, dx, "%12.3e");
  }
}

namespace {

// One SQP subproblem: the records it works on, the parts of the QP's work
// array and what its phases hand on.  Each member function is one phase.
struct Subproblem {
  // The data at x.
  int n, nclin, ncnlin, tdcj, tdAqp, tdR;
  const int *majits;
  const double *ax, *bl, *bu, *c, *cjac, *featol, *x;
  double *aqp, *anorm, *r, *rho, *wtinf;
  // The working set.
  const QelQpWorkingSetRefs &ws;
  int *unitq, *nactiv, *nfree, *nz, *istate, *kactiv, *kx;
  // The results.
  const QelSqpSubproblemResult &out;
  int *feasqp, *nlnact, *numinf;
  double *dxnorm, *gdx, *qpcurv;
  double *adx, *clamda, *cmul, *cs, *dlam, *dslk, *dx, *qpbl, *qpbu, *slk, *violn;
  // The records shared with the QP.
  const QelQpShared &sh;
  QelOptimiserOptions *opt;
  int *qp_debug, *active_debug;
  QelWsSize *size;
  QelMeritRecord *merit;
  const int *major_debug;

  int ncqp, nctotl, tdT, tdQ;
  double *res, *res0, *gq, *cq, *t, *q, *wrk;
  // The direction and its R-product are free until the QP runs: they serve
  // as scratch (the rotations of the re-added rows, the step in the Q basis).
  double *scratch1, *scratch2;
  double eps, bigbnd = 0.0;
  int saved_debug_iter = 0;
  double ssq = 0.0;

  Subproblem(const QelSqpSubproblem &sp, const QelQpWorkingSetRefs &ws_, const QelSqpSubproblemResult &out_,
             const QelQpShared &sh_, QelMeritRecord *merit_, const int major_debug_[6]);
  void begin();
  void shift_bounds();
  void rebuild_nonlinear_rows();
  void order_nonlinear_rows(int nlin);
  void starting_step();
  void solve();
  void counts_and_products();
  void null_space_step();
  void slacks_and_directions();
  void end();
};

Subproblem::Subproblem(const QelSqpSubproblem &sp, const QelQpWorkingSetRefs &ws_, const QelSqpSubproblemResult &out_,
                       const QelQpShared &sh_, QelMeritRecord *merit_, const int major_debug_[6])
    : n(sp.n), nclin(sp.nclin), ncnlin(sp.ncnlin), tdcj(sp.tdcj), tdAqp(sp.tdAqp), tdR(sp.tdR), majits(sp.majits),
      ax(sp.ax), bl(sp.bl), bu(sp.bu), c(sp.c), cjac(sp.cjac), featol(sp.featol), x(sp.x), aqp(sp.aqp),
      anorm(sp.anorm), r(sp.r), rho(sp.rho), wtinf(sp.wtinf), ws(ws_), unitq(ws_.unitq), nactiv(ws_.nactiv),
      nfree(ws_.nfree), nz(ws_.nz), istate(ws_.istate), kactiv(ws_.kactiv), kx(ws_.kx), out(out_),
      feasqp(out_.feasqp), nlnact(out_.nlnact), numinf(out_.numinf), dxnorm(out_.dxnorm), gdx(out_.gdx),
      qpcurv(out_.qpcurv), adx(out_.adx), clamda(out_.clamda), cmul(out_.cmul), cs(out_.cs), dlam(out_.dlam),
      dslk(out_.dslk), dx(out_.dx), qpbl(out_.qpbl), qpbu(out_.qpbu), slk(out_.slk), violn(out_.violn), sh(sh_),
      opt(sh_.opt), qp_debug(sh_.qp_debug), active_debug(sh_.active_debug), size(sh_.size), merit(merit_),
      major_debug(major_debug_) {
  ncqp = nclin + ncnlin;
  nctotl = n + ncqp;
  tdT = sh.strides->tdT;
  tdQ = sh.strides->tdQ;
  double *w = sh.w;
  const int *loc = sh.loc;
  res = w + (loc[kQpLocRes] - 1);
  res0 = w + (loc[kQpLocRes0] - 1);
  gq = w + (loc[kQpLocGq] - 1);
  cq = w + (loc[kQpLocCq] - 1);
  t = w + (loc[kQpLocT] - 1);
  q = w + (loc[kQpLocQ] - 1);
  wrk = w + (loc[kQpLocWrk] - 1);
  scratch1 = w + (loc[kQpLocP] - 1);
  scratch2 = w + (loc[kQpLocRpq] - 1);
  eps = x02ajc();
  *feasqp = 1;
}

// The QP traces follow the major iteration's switch; the heading.
void Subproblem::begin() {
  saved_debug_iter = opt->debug_iter;
  opt->debug_iter = major_debug[5] != 0 ? 0 : qel_iteration_after(opt->minor_max_iter);
  qp_debug[5] = major_debug[5];
  active_debug[5] = major_debug[5];
  for (int k = 0; k < 5; ++k) active_debug[k] = qp_debug[k];
  if (opt->print_fun == nullptr && opt->minor_print_level != Qel_NoPrint)
    qel_print<PrintE04::QM_QPNL_ucu_maj_itn_head>(sh.rec, *majits);
}

// The bounds shifted to x and the weights of the infeasibilities.
void Subproblem::shift_bounds() {
  bigbnd = opt->inf_bound;
  double biggest = -1.0;
  for (int j = 1; j <= nctotl; ++j) {
    const bool nonlinear = j > n + nclin;
    const double v = j <= n ? x[j - 1] : (nonlinear ? c[j - n - nclin - 1] : ax[j - n - 1]);
    double lower = bl[j - 1] > -bigbnd ? bl[j - 1] - v : bl[j - 1];
    double upper = bu[j - 1] < bigbnd ? bu[j - 1] - v : bu[j - 1];
    if (!nonlinear) {
      if (std::fabs(lower) <= featol[j - 1]) lower = 0.0;
      if (std::fabs(upper) <= featol[j - 1]) upper = 0.0;
      wtinf[j - 1] = 1.0;
    } else {
      const int i = j - n - nclin;
      double weight = 1.0;
      if (bl[j - 1] > -bigbnd && lower > 0.0) {
        violn[i - 1] = lower;
        weight = rho[i - 1] > 0.0 ? lower * rho[i - 1] : lower;
        biggest = std::max(biggest, weight);
      } else if (bu[j - 1] < bigbnd && upper < 0.0) {
        violn[i - 1] = upper;
        weight = rho[i - 1] > 0.0 ? -(upper * rho[i - 1]) : -upper;
        biggest = std::max(biggest, weight);
      } else {
        violn[i - 1] = 0.0;
      }
      wtinf[j - 1] = weight;
    }
    qpbl[j - 1] = lower;
    qpbu[j - 1] = upper;
  }
  if (biggest > 0.0)
    for (int j = 0; j < nctotl; ++j) wtinf[j] /= biggest;
  double wmax = 0.0;
  for (int j = 0; j < nctotl; ++j) wmax = std::max(wmax, std::fabs(wtinf[j]));
  const double wfloor = math::pow(eps, 0.9) * wmax;
  for (int j = 0; j < nctotl; ++j) wtinf[j] = std::max(wtinf[j], wfloor);
}

// The Jacobian rows appended to the linear ones, and the nonlinear part of
// the working set factorised again: the linear rows to the front, the
// factorisation cut back to the rows before the first nonlinear one, and
// the rest added again in the order of their shifted bounds.
void Subproblem::rebuild_nonlinear_rows() {
  const double condmax = std::max(math::pow(eps, -0.33), 100.0);
  if (ncnlin <= 0) return;
  for (int i = 1; i <= ncnlin; ++i) {
    for (int j = 1; j <= n; ++j) el(aqp, tdAqp, nclin + i, j) = el(cjac, tdcj, i, j);
    anorm[nclin + i - 1] = qel_qp_two_norm(n, &aqp[static_cast<std::ptrdiff_t>(nclin + i - 1) * tdAqp]);
  }
  // Linear rows to the front; the first nonlinear position as it stood.
  size->asize = 0.0;
  int nlin = 0, first = *nactiv + 1;
  for (int k = 1; k <= *nactiv; ++k) {
    const int kk = kactiv[k - 1];
    size->asize = std::max(size->asize, anorm[kk - 1]);
    if (kk <= nclin) {
      ++nlin;
      std::swap(kactiv[nlin - 1], kactiv[k - 1]);
    } else {
      first = std::min(first, k);
    }
  }
  if (*nactiv <= 1) {
    size->asize = 0.0;
    for (int i = 0; i < ncqp; ++i) size->asize = std::max(size->asize, anorm[i]);
  }
  order_nonlinear_rows(nlin);
  const int old_nactiv = *nactiv;
  *nactiv = first - 1;
  *nz = *nfree - *nactiv;
  if (first <= old_nactiv) {
    int inform = 0, nrejtd = 0;
    qel_qp_add_constraints(unitq, &inform, first, old_nactiv, nactiv, nz, nfree, n, &nrejtd, 0, 1, n, tdQ, tdAqp, tdR,
                           tdT, istate, kactiv, kx, condmax, aqp, r, t, res, cq, q, wrk, scratch1, scratch2, sh.fail,
                           active_debug, size);
  }
}

// The nonlinear rows of the working set (after the nlin linear ones) in
// non-increasing order of |shifted bound|; an entry passes only strictly
// smaller keys, so equal keys keep their order.
void Subproblem::order_nonlinear_rows(int nlin) {
  auto key = [&](int k) {
    const int j = n + kactiv[k - 1];
    return istate[j - 1] >= 2 ? std::fabs(qpbu[j - 1]) : std::fabs(qpbl[j - 1]);
  };
  for (int k = nlin + 2; k <= *nactiv; ++k) {
    const int entry = kactiv[k - 1];
    const double kv = key(k);
    int l = k;
    while (l > nlin + 1 && key(l - 1) < kv) {
      kactiv[l - 1] = kactiv[l - 2];
      --l;
    }
    kactiv[l - 1] = entry;
  }
}

// The starting step from the working set.
void Subproblem::starting_step() {
  e04ucm(*unitq, ncqp, *nactiv, *nfree, *nz, n, n, nctotl, tdQ, tdAqp, tdR, tdT, istate, kactiv, kx, dxnorm, gdx,
         aqp, adx, qpbl, qpbu, res, res0, dx, cq, r, t, q, wrk, major_debug);
}

// At most two solves: a QP left infeasible in a bound or a linear row is
// solved once more from an empty working set.  The QP runs with the minor
// iterations' print level and limit.
void Subproblem::solve() {
  double suminf = 0.0;
  int nzr = 0;
  for (int attempt = 1;;) {
    const Qel_PrintLevel saved_level = opt->print_level;
    const int saved_max_iter = opt->max_iter;
    opt->print_level = opt->minor_print_level;
    opt->max_iter = opt->minor_max_iter;
    *out.qp_end = qel_qp_solve(
        QelQpProblem{"QP subproblem", 1, n + nclin, ncqp, nctotl, n, n, tdAqp, tdR, 0.0, qpbl, qpbu, aqp, featol}, ws,
        QelQpState{out.minits, &nzr, numinf, gdx, &ssq, &suminf, dxnorm, clamda, adx, r, dx}, sh);
    opt->print_level = saved_level;
    opt->max_iter = saved_max_iter;
    if (qel_ws_trace(major_debug, 1))
      qel_optimiser_debug_printf("E04UCU\n  NQPERR = %1" PRId64 "\n", std::int64_t{qel_qp_inform(*out.qp_end)});
    bool linear_violated = false;
    for (int j = 0; j < n + nclin; ++j) linear_violated = linear_violated || istate[j] < 0;
    if (!(*numinf > 0 && linear_violated)) break;
    ++attempt;
    *unitq = 1;
    *nactiv = 0;
    *nfree = n;
    *nz = n;
    for (int j = 0; j < nctotl; ++j) istate[j] = 0;
    starting_step();
    if (attempt > 2) break;
  }
}

// The counts of the final working set (multipliers of the nonlinear rows
// at a bound get the sign of that bound); res := R dq, gq := Q'H p and the
// curvature dx'H dx.
void Subproblem::counts_and_products() {
  *nlnact = 0;
  for (int k = 1; k <= *nactiv; ++k) {
    const int i = kactiv[k - 1];
    if (i <= nclin) continue;
    ++*nlnact;
    const int j = n + i;
    if (istate[j - 1] == 1) clamda[j - 1] = std::max(clamda[j - 1], 0.0);
    if (istate[j - 1] == 2) clamda[j - 1] = std::min(clamda[j - 1], 0.0);
  }
  *out.linact = *nactiv - *nlnact;
  for (int i = 0; i < n; ++i) {
    res[i] = -res[i];
    gq[i] -= cq[i];
  }
  *qpcurv = 2.0 * ssq;
}

// After an infeasible QP the null-space part of the step is recomputed as
// the minimiser of the QP along Z from the part the QP left in Y, with its
// products.
void Subproblem::null_space_step() {
  double *v = scratch1;
  const int nzv = *nz;
  for (int j = 0; j < n; ++j) v[j] = dx[j];
  qel_qp_apply_q(6, n, nzv, *nfree, tdQ, *unitq, kx, v, q, wrk);
  for (int i = 0; i < nzv; ++i) v[i] = cq[i];
  // v(1..nz) := R_Z'^-1 v(1..nz).
  for (int i = 1; i <= nzv; ++i) {
    double s = v[i - 1];
    for (int k = 1; k < i; ++k) s -= el(r, tdR, k, i) * v[k - 1];
    v[i - 1] = s / el(r, tdR, i, i);
  }
  for (int i = 0; i < nzv; ++i) v[i] += res[i];
  // v(1..nz) := R_Z^-1 v(1..nz).
  for (int i = nzv; i >= 1; --i) {
    double s = v[i - 1];
    for (int k = i + 1; k <= nzv; ++k) s -= el(r, tdR, i, k) * v[k - 1];
    v[i - 1] = s / el(r, tdR, i, i);
  }
  for (int i = 0; i < nzv; ++i) v[i] = -v[i];
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = i; j <= n; ++j) s += el(r, tdR, i, j) * v[j - 1];
    res[i - 1] = s;
  }
  *gdx = 0.0;
  for (int j = 0; j < n; ++j) *gdx += cq[j] * v[j];
  *qpcurv = 0.0;
  for (int j = 0; j < n; ++j) *qpcurv += res[j] * res[j];
  for (int j = 0; j < n; ++j) dx[j] = v[j];
  qel_qp_apply_q(3, n, nzv, *nfree, tdQ, *unitq, kx, dx, q, wrk);
  *dxnorm = qel_qp_two_norm(n, dx);
  if (ncqp > 0) row_products(ncqp, n, tdAqp, aqp, dx, adx);
  if (qel_ws_trace(major_debug, 2)) {
    qel_optimiser_debug_write("DX recomputed with null space portion...\n");
    trace_vector(n, dx, " %12.3e");
  }
}

// Slacks and the directions of the multipliers and slacks; after an
// infeasible QP the step, gq := R'res and the penalty parameters of the
// violated constraints first.
void Subproblem::slacks_and_directions() {
  if (ncnlin <= 0) return;
  const bool infeasible = *numinf > 0;
  if (infeasible) {
    *feasqp = 0;
    for (int j = 0; j < nctotl; ++j) clamda[j] = 0.0;
    if (*nz > 0) null_space_step();
    for (int j = 1; j <= n; ++j) {
      double s = 0.0;
      for (int i = 1; i <= j; ++i) s += el(r, tdR, i, j) * res[i - 1];
      gq[j - 1] = s;
    }
  }
  for (int i = 1; i <= ncnlin; ++i) {
    const int j = n + nclin + i;
    if (infeasible && violn[i - 1] != 0.0 && rho[i - 1] <= 0.0) rho[i - 1] = 1.0;
    // The minimiser of the merit function in the slack, clipped to the
    // constraint's bounds.
    int overflow = 0;
    const double qi = qel_safe_div(cmul[i - 1], merit->scale * rho[i - 1], &overflow);
    if (bl[j - 1] > -bigbnd && -qi <= qpbl[j - 1])
      slk[i - 1] = bl[j - 1];
    else if (bu[j - 1] < bigbnd && -qi >= qpbu[j - 1])
      slk[i - 1] = bu[j - 1];
    else
      slk[i - 1] = c[i - 1] - qi;
    cs[i - 1] = c[i - 1] - slk[i - 1];
    dslk[i - 1] = cs[i - 1] + adx[nclin + i - 1];
    if (!infeasible) {
      dlam[i - 1] = clamda[j - 1] - cmul[i - 1];
      if (dlam[i - 1] * cs[i - 1] >= 0.0) {
        cmul[i - 1] = clamda[j - 1];
        dlam[i - 1] = 0.0;
      }
    } else {
      dlam[i - 1] = 0.0;
      if (istate[j - 1] < 0 || violn[i - 1] != 0.0) dslk[i - 1] = 0.0;
    }
  }
  if (infeasible) merit->rhonrm = qel_qp_two_norm(ncnlin, rho);
  if (qel_ws_trace(major_debug, 2)) {
    qel_optimiser_debug_write("E04UCU\n Violations = \n");
    trace_vector(ncnlin, violn, " %15.6e");
    qel_optimiser_debug_write("E04UCU\n Slacks = \n");
    trace_vector(ncnlin, slk, " %15.6e");
  }
}

// The debug scheduling of the major iteration again.
void Subproblem::end() {
  opt->debug_iter = saved_debug_iter;
  for (int k = 0; k < 5; ++k) active_debug[k] = major_debug[k];
}

}  // namespace

void qel_sqp_subproblem(const QelSqpSubproblem &sp, const QelQpWorkingSetRefs &ws,
                        const QelSqpSubproblemResult &out, const QelQpShared &sh, QelMeritRecord *merit,
                        const int major_debug[6]) {
  Subproblem sub(sp, ws, out, sh, merit, major_debug);
  sub.begin();
  sub.shift_bounds();
  sub.rebuild_nonlinear_rows();
  sub.starting_step();
  sub.solve();
  sub.counts_and_products();
  sub.slacks_and_directions();
  sub.end();
}

void e04ucu(int *feasqp, int *unitq, int *nqperr, const int *majits, int *minits, int n, int nclin, int ncnlin,
            int tdcj, int tdAqp, int tdR, int *linact, int *nlnact, int *nactiv, int *nfree, int *nz, int *numinf,
            int istate[], int kactiv[], int kx[], double *dxnorm, double *gdx, double *qpcurv, double aqp[],
            double adx[], double anorm[], const double ax[], const double bl[], const double bu[], const double c[],
            const double cjac[], double clamda[], double cmul[], double cs[], double dlam[], double dslk[],
            double dx[], double qpbl[], double qpbu[], const double featol[], double r[], double rho[],
            double slk[], double violn[], const double x[], double wtinf[], double w[], QelOptimiserOptions *opt,
            QelCallContext *comm, QelPrintRecord *rec, QelIterationStatus *st, QelErrorRecord *fail,
            const int loc[15], const QelQpStrides *strides, int qp_debug[6], QelWsSize *size,
            QelMeritRecord *merit, int active_debug[6], const int major_debug[6], int *alloc_fail) {
  QelQpEnd qp_end = QelQpEnd::kOptimal;
  qel_sqp_subproblem(
      QelSqpSubproblem{n, nclin, ncnlin, tdcj, tdAqp, tdR, majits, ax, bl, bu, c, cjac, featol, x, aqp, anorm, r, rho,
                       wtinf},
      QelQpWorkingSetRefs{unitq, nactiv, nfree, nz, istate, kactiv, kx},
      QelSqpSubproblemResult{feasqp, &qp_end, minits, linact, nlnact, numinf, dxnorm, gdx, qpcurv, adx, clamda, cmul,
                             cs, dlam, dslk, dx, qpbl, qpbu, slk, violn},
      QelQpShared{opt, comm, rec, st, fail, w, loc, strides, qp_debug, size, active_debug, alloc_fail}, merit,
      major_debug);
  *nqperr = qel_qp_inform(qp_end);
}

}  // namespace qel
