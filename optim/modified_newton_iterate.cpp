// The iteration of the bound-constrained modified-Newton minimiser.  Every
// variable is either free or fixed at a bound; modified Newton steps are
// taken in the subspace of the free variables, variables that reach a bound
// are fixed there, fixed variables whose Lagrange-multiplier estimates show
// that f decreases away from the bound are released, and points where the
// projected Hessian may be indefinite are left along a direction of
// negative curvature.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "optim/internal.h"

namespace qel {

namespace {

double norm2(int n, const double *a) { return std::sqrt(qel_vec_dot(n, a, a)); }

// Numbers the free variables 1, 2, ... in index order; returns their count.
int renumber_free(int n, int *state) {
  int nfree = 0;
  for (int j = 0; j < n; ++j)
    if (state[j] >= 1) state[j] = ++nfree;
  return nfree;
}

// The stages of the iteration: each leads to the next one to run.
enum class Stage { kIterate, kTests, kStep, kRelease, kAfterEscape, kFinish, kEnd };

// The run's arrays, scalars and flags, shared by its stages.
struct Run {
  int n;
  QelObjectiveFunction objfun;
  QelHessianFunction hessfun;
  Qel_PrintLevel print_level;
  double *bl, *bu, *x, *hesl, *hesd, *g;
  int *state;
  QelOptimiserOptions *options;
  QelPrintRecord *prec;
  QelCallContext *comm;

  // Workspace parts (see qel_bound_newton_iterate).
  double *trial, *trial2, *trial3, *d, *gF, *p, *hdiag, *hlow;

  double eps, sqeps, big;

  // The settings of the iteration and its outcome.
  int max_iter = 0;
  double eta = 0.0, step_max = 0.0;
  double c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0;  // the convergence tests' tolerances
  QelBoundNewtonOutcome outcome{QelBoundNewtonEnd::kConverged, 0};
  double *objf = nullptr;
  double fs = 1.0;  // 1 + |f| at the start of the iteration

  double f = 0.0, fprev = 0.0, xnorm = 0.0, alpha = 0.0, dnorm = 0.0, gnorm2 = 0.0, gtd = 0.0;
  double delta = 0.0;
  int k = 0, nfree = 0, nconst = 0, iter = 0, r = 0;
  bool posdef = false, current = false, conv = false, zstep = false;

  // The run ends with `end`; or stopped by the user's flag.
  void end_with(QelBoundNewtonEnd end) { outcome = {end, 0}; }
  void stopped() { outcome = {QelBoundNewtonEnd::kUserStop, comm->flag}; }

  // The objective at x into f and g, counted; false on a user stop.
  bool evaluate() {
    comm->flag = 2;
    comm->nf += 1;
    objfun(n, x, &f, g, comm);
    xnorm = norm2(n, x);
    return comm->flag >= 0;
  }

  // Second derivatives at x, projected and factorised afresh; false on a
  // user stop.
  bool factorise_afresh() {
    std::copy(g, g + n, hdiag);
    hessfun(n, x, hlow, hdiag, comm);
    if (comm->flag < 0) return false;
    qel_project_hessian(n, state, g, hdiag, hlow, gF, hesd, hesl);
    delta = eps;
    qel_modchol_factor(nfree, &delta, hesl, hesd, &k);
    return true;
  }

  void append(int j) { qel_modchol_append(n, nfree, j, state, g, hdiag, hlow, gF, hesd, hesl, &delta, &k, trial); }

  double condition() {
    int overflow = 0;
    const double c = qel_hessian_condition(hesd, nfree, big, &overflow);
    return overflow ? big : c;
  }

  void print(double gnorm, double cond, bool final) {
    comm->it_prt = final ? 0 : 1;
    comm->sol_prt = final ? 1 : 0;
    options->nf = comm->nf;
    const double step = alpha, xk = alpha * dnorm;
    qel_bound_newton_print(n, x, f, g, gnorm, cond, posdef ? 1 : 0, step, xk, options, prec, comm);
  }

  bool no_lower_point() const { return outcome.end == QelBoundNewtonEnd::kNoLowerPoint; }

  bool inside(const double *y) const {
    for (int j = 0; j < n; ++j)
      if (y[j] < bl[j] || y[j] > bu[j]) return false;
    return true;
  }

  // The escape from a possible saddle point (candidates marked -4, -5):
  // leaves comm->flag negative (a stop), 5 (no lower point) or 2 (x moved,
  // to be evaluated again).
  void escape() {
    double u = math::pow(eps, 0.25);
    bool modified = false;
    int j = 0;
    for (; j < n; ++j) {
      if (state[j] != -4 && state[j] != -5) continue;
      r = j + 1;
      state[j] = ++nfree;
      conv = false;
      comm->flag = 1;
      if (current) {
        append(j);
      } else {
        if (!factorise_afresh()) return;
        current = true;
      }
      if (k > 0) {
        modified = true;
        break;
      }
    }
    if (!modified) {
      comm->flag = 5;
      return;
    }
    for (int q = j + 1; q < n; ++q) {
      if (state[q] == -4) state[q] = -1;
      if (state[q] == -5) state[q] = -2;
    }
    double *v = trial, *y = trial2, *gy = trial3;
    qel_negcurv_direction(nfree, k, hesl, p);
    qel_free_scatter(n, state, p, 1.0, v);
    comm->flag = 5;
    for (int i = 0; i < n; ++i) y[i] = x[i] + u * v[i];
    if (!inside(y)) return;
    double fy = 0.0;
    comm->flag = 2;
    comm->nf += 1;
    objfun(n, y, &fy, gy, comm);
    if (comm->flag < 0) return;
    if (fy >= f) {
      comm->flag = 5;
      return;
    }
    do {
      current = false;
      f = fy;
      std::copy(y, y + n, x);
      u *= 9.0;
      for (int i = 0; i < n; ++i) y[i] = x[i] + u * v[i];
      if (!inside(y)) return;
      comm->flag = 2;
      comm->nf += 1;
      objfun(n, y, &fy, gy, comm);
    } while (comm->flag >= 0 && fy < f && qel_vec_dot(n, v, gy) <= 0.0);
  }

  // The start: each variable free, or fixed at (and moved onto) a bound;
  // the objective at x; the stage to begin with.
  Stage start() {
    for (int j = 0; j < n; ++j) {
      const double tl = sqeps * (1.0 + std::fabs(bl[j])), tu = sqeps * (1.0 + std::fabs(bu[j]));
      if (x[j] - bl[j] > tl && bu[j] - x[j] > tu) {
        state[j] = 1;
        continue;
      }
      double tol;
      if (x[j] - bl[j] <= tl) {
        x[j] = bl[j];
        state[j] = -2;
        tol = tl;
      } else {
        x[j] = bu[j];
        state[j] = -1;
        tol = tu;
      }
      if (bu[j] - bl[j] <= tol) {
        state[j] = -3;
        ++nconst;
      }
    }
    nfree = renumber_free(n, state);

    Stage stage = Stage::kIterate;
    const bool first_ok = evaluate();
    options->nf = comm->nf;
    if (!first_ok) {
      stopped();
      stage = Stage::kFinish;
    } else {
      *objf = f;
      if (nconst == n) {
        stage = Stage::kFinish;
      } else if (nfree == 0) {
        gnorm2 = 0.0;
        stage = Stage::kRelease;
      }
    }
    fs = 1.0 + std::fabs(f);
    return stage;
  }

  // A new iteration: the factorisation brought up to date and the direction
  // (Newton, or of negative curvature where the projected Hessian is not
  // positive definite); the limit on the iterations ends the run.
  Stage iterate() {
    end_with(QelBoundNewtonEnd::kConverged);
    *objf = f;
    if (iter >= max_iter) {
      end_with(QelBoundNewtonEnd::kIterationLimit);
      return Stage::kFinish;
    }
    comm->flag = 1;
    fs = 1.0 + std::fabs(f);
    if (current) {
      if (r == 0) return Stage::kTests;
      if (r > 0) append(r - 1);
    } else if (!factorise_afresh()) {
      stopped();
      return Stage::kFinish;
    }
    posdef = k == 0;
    gnorm2 = qel_vec_dot(nfree, gF, gF);
    if (gnorm2 > fs * fs * sqeps || posdef) {
      qel_newton_direction(nfree, hesl, hesd, gF, p);
      gtd = -qel_vec_dot(nfree, gF, p);
      qel_free_scatter(n, state, p, -1.0, d);
    } else {
      qel_negcurv_direction(nfree, k, hesl, p);
      gtd = qel_vec_dot(nfree, gF, p);
      double sign = 1.0;
      if (gtd > 0.0) {
        sign = -1.0;
        gtd = -gtd;
      }
      qel_free_scatter(n, state, p, sign, d);
    }
    current = true;
    return posdef ? Stage::kTests : Stage::kStep;
  }

  // The convergence tests, and whether to release a variable from its bound
  // before the next step.
  Stage tests() {
    const double df = fprev - f;
    if (r != 0) {
      if (zstep) return Stage::kStep;
      if (gnorm2 > 0.01 * fs * fs && (iter == 0 || df > 0.1 * (1.0 + std::fabs(fprev)))) return Stage::kStep;
      if (n - nfree > nconst) return Stage::kRelease;
    }
    if ((iter > 0 && alpha * dnorm < c1 * (1.0 + xnorm) && std::fabs(df) < c2 * fs && gnorm2 < c3 * fs * fs) ||
        gnorm2 < c4 * fs * fs) {
      conv = true;
      return Stage::kRelease;
    }
    return Stage::kStep;
  }

  // The release of variables whose multiplier estimates show that f
  // decreases away from their bound; several candidates at a possible
  // saddle point are left by the escape.
  Stage release() {
    *objf = f;
    if (n - nfree <= nconst) return Stage::kFinish;
    double lmin = -sqeps;
    int m = 0;
    r = 0;
    for (int j = 0; j < n; ++j) {
      if (state[j] != -1 && state[j] != -2) continue;
      const double sgn = state[j] == -1 ? -1.0 : 1.0;
      const double h = sgn * g[j];
      if (h > sqeps) continue;
      double corr = 0.0;
      const bool formed = !no_lower_point() && nfree > 0 && !conv;
      if (formed) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
          if (state[i] >= 1) sum += (i > j ? hlow[qel_packed_offset(i, j)] : hlow[qel_packed_offset(j, i)]) * d[i];
        corr = sgn * sum;
      }
      const double l = h + corr;
      const bool candidate =
          l <= sqeps && (!formed || (h + 2.0 * std::fabs(corr) < 0.0 && l + 2.0 * std::fabs(corr) < 0.0));
      if (!candidate) continue;
      state[j] -= 3;
      ++m;
      if (l < lmin) {
        r = j + 1;
        lmin = l;
      }
    }
    const bool done = m == 0;
    if (r > 0) {
      double avg = sqeps;
      if (nfree > 0) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j)
          if (state[j] >= 1) sum += g[j] * g[j];
        avg = std::sqrt(sum) / nfree;
      }
      if (avg >= std::fabs(lmin)) r = 0;
    }
    if (r > 0 || (!conv && !no_lower_point() && nfree > 0)) {
      for (int j = 0; j < n; ++j) {
        if (state[j] == -4) state[j] = -1;
        if (state[j] == -5) state[j] = -2;
      }
      m = 0;
    }
    if (done && (conv || nfree == 0 || no_lower_point())) return Stage::kFinish;
    if (m > 0) {
      escape();
      return Stage::kAfterEscape;
    }
    if (r > 0) {
      state[r - 1] = ++nfree;
      conv = false;
    }
    return Stage::kIterate;
  }

  // After the escape: a stop or no escape ends the run, else x is
  // evaluated again.
  Stage after_escape() {
    if (comm->flag == 5) {
      end_with(QelBoundNewtonEnd::kSaddlePoint);
      return Stage::kFinish;
    }
    if (comm->flag < 0 || !evaluate()) {
      stopped();
      return Stage::kFinish;
    }
    return Stage::kIterate;
  }

  // The step: printed, taken by the line search within the bounds and
  // step_max, and the variables that reached a bound fixed there.
  Stage step() {
    const double gnorm = std::sqrt(gnorm2);
    if (print_level != Qel_NoPrint && print_level != Qel_Soln) print(gnorm, condition(), false);
    r = -1;
    dnorm = norm2(nfree, p);
    fprev = f;
    alpha = 1.0;
    int dfail = 0;
    double alpha_max = qel_safe_div(step_max, dnorm, &dfail);
    for (int j = 0; j < n; ++j) {
      if (std::fabs(d[j]) < eps) continue;
      const double t = ((d[j] > 0.0 ? bu[j] : bl[j]) - x[j]) / d[j];
      alpha_max = std::min(alpha_max, t);
    }
    alpha = std::min(1.0, alpha_max);
    const double fp = 10.0 * eps * fs;
    const double t0 = 10.0 * eps / (std::sqrt(10.0 * eps) - qel_safe_div(eta * gtd, gnorm * dnorm, &dfail));
    const double tolrel = std::max(eps, t0);
    const double tolabs =
        std::max(qel_safe_div(eps * (1.0 + xnorm), dnorm, &dfail),
                 qel_safe_div(t0 * xnorm + fp / (std::sqrt(fp) - qel_safe_div(gtd, dnorm, &dfail)), dnorm, &dfail));
    zstep = false;
    int count = 0, failure = 0;
    qel_newton_linesearch(n, objfun, tolrel, tolabs, eta, alpha_max, d, gtd, x, &f, &alpha, g, &count, &failure, comm);
    if (alpha_max == 0.0) {
      failure = 0;
      alpha = 0.0;
      zstep = true;
    }
    ++iter;
    options->iter += 1;
    options->nf = comm->nf;
    if (comm->flag < 0) {
      stopped();
      return Stage::kFinish;
    }
    if (failure) {
      end_with(QelBoundNewtonEnd::kNoLowerPoint);
      return Stage::kRelease;
    }
    current = false;
    xnorm = norm2(n, x);
    bool reevaluate = false;
    for (int j = 0; j < n; ++j) {
      if (state[j] < 1) continue;
      if (d[j] > 0.0 && bu[j] - x[j] <= sqeps * (1.0 + std::fabs(bu[j]))) {
        if (bu[j] - x[j] >= 10.0 * eps * (1.0 + std::fabs(bu[j]))) reevaluate = true;
        x[j] = bu[j];
        state[j] = -1;
      } else if (d[j] <= 0.0 && x[j] - bl[j] <= sqeps * (1.0 + std::fabs(bl[j]))) {
        if (x[j] - bl[j] >= 10.0 * eps * (1.0 + std::fabs(bl[j]))) reevaluate = true;
        x[j] = bl[j];
        state[j] = -2;
      }
    }
    nfree = renumber_free(n, state);
    if (reevaluate && !evaluate()) {
      stopped();
      return Stage::kEnd;  // no final print after a stop here
    }
    if (nfree == 0) {
      gnorm2 = 0.0;
      return Stage::kRelease;
    }
    return Stage::kIterate;
  }

  // The final report.
  Stage finish() {
    if (print_level != Qel_NoPrint) {
      const double cond = nfree > 0 ? condition() : 0.0;
      print(std::sqrt(gnorm2), cond, true);
    }
    return Stage::kEnd;
  }

  // Runs the stages from `stage` until the run ends.
  void run_from(Stage stage) {
    while (stage != Stage::kEnd) {
      switch (stage) {
        case Stage::kIterate: stage = iterate(); break;
        case Stage::kTests: stage = tests(); break;
        case Stage::kRelease: stage = release(); break;
        case Stage::kAfterEscape: stage = after_escape(); break;
        case Stage::kStep: stage = step(); break;
        case Stage::kFinish: stage = finish(); break;
        case Stage::kEnd: break;
      }
    }
  }
};

}  // namespace

QelBoundNewtonOutcome qel_bound_newton_iterate(int n, QelObjectiveFunction objfun, QelHessianFunction hessfun,
                                               Qel_PrintLevel print_level, int max_iter, double eta, double xtol,
                                               double step_max, int bound, double *bl, double *bu, double *x,
                                               double *hesl, double *hesd, int *state, double *objf, double *g,
                                               QelOptimiserOptions *options, QelPrintRecord *prec,
                                               QelCallContext *comm) {
  // Workspace: trial point / escape direction, trial gradient / escape
  // point, best gradient / gradient at the escape point, the direction d
  // over all variables, the projected gradient, the free direction, the
  // diagonal and the packed lower triangle of the full Hessian.
  const std::int64_t nn = n > 0 ? n : 0;
  const std::int64_t size = std::max<std::int64_t>(8, nn * (nn - 1) / 2 + 7 * nn);
  Workspace<double> work(size);
  if (!work) return {QelBoundNewtonEnd::kNoWorkspace, 0};
  std::fill(work.get(), work.get() + size, 0.0);

  const double eps = x02ajc(), sqeps = std::sqrt(eps);
  const double xt = std::fabs(xtol) < eps ? 10.0 * sqeps : xtol;
  bool ok = n >= 1 && xt >= 0.0 && eta >= 0.0 && eta < 1.0 && step_max >= xt && bound >= 0 && bound <= 3;
  if (ok && bound == 0)
    for (int j = 0; j < n && ok; ++j) ok = bl[j] <= bu[j];
  if (ok && bound == 3) ok = bl[0] <= bu[0];
  if (!ok) return {QelBoundNewtonEnd::kArgumentsRefused, 0};
  comm->opt_work = work.get();

  constexpr double kBigBound = 1e10;
  for (int j = 0; j < n; ++j) {
    if (bound == 1) {
      bl[j] = -kBigBound;
      bu[j] = kBigBound;
    } else if (bound == 2) {
      bl[j] = 0.0;
      bu[j] = kBigBound;
    } else if (bound == 3 && j > 0) {
      bl[j] = bl[0];
      bu[j] = bu[0];
    }
  }
  Run s{n, objfun, hessfun, print_level, bl, bu, x, hesl, hesd, g, state, options, prec, comm,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, eps, sqeps, x02alc()};
  double *w = work.get();
  s.trial = w;
  s.trial2 = w + nn;
  s.trial3 = w + 2 * nn;
  s.d = w + 3 * nn;
  s.gF = w + 4 * nn;
  s.p = w + 5 * nn;
  s.hdiag = w + 6 * nn;
  s.hlow = w + 7 * nn;

  s.max_iter = max_iter;
  s.eta = eta;
  s.step_max = step_max;
  s.c1 = xt + sqeps;
  s.c2 = xt * xt + eps;
  s.c3 = xt * xt + math::pow(eps, 0.6666);
  s.c4 = 0.0001 * eps;
  s.objf = objf;

  s.run_from(s.start());
  comm->opt_work = nullptr;
  return s.outcome;
}

}  // namespace qel
