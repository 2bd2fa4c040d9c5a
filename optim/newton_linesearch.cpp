// The line search of the bound-constrained modified-Newton iteration: a
// driver that evaluates the objective along the direction, and a step
// generator that works by reverse communication.  The generator brackets
// the minimum, fits a cubic through the last two points, falls back to
// safeguarded extrapolation or interval reduction, keeps within the
// maximum step, and ends with a sufficient-decrease test that reduces the
// step when it fails.  Steps are measured from the start of the search;
// the interval of uncertainty is held relative to the best point.
#include <algorithm>
#include <cmath>

#include "optim/internal.h"

namespace qel {

namespace {

// The final phase from its second step on (states 3 and 4 enter here).
QelNewtonStep final_tests(double tolabs, double alpha_max, QelNewtonLsState *s, bool after_reevaluation) {
  if (!after_reevaluation) {
    if (std::fabs(s->xmin - alpha_max) < s->tol && s->xmin != tolabs) {
      if (s->scxbnd < 0.0 && s->gmin < 0.0) s->xmin = alpha_max;
      if (s->step >= 0.0) {
        s->u = 0.0;
        s->state = 3;
        return QelNewtonStep::kEvaluate;
      }
    }
  }
  if (s->oldf - s->fu > s->gtest1 * s->xmin) {
    s->fmin = s->fu;
    s->gmin = s->gu;
    return QelNewtonStep::kSuccess;
  }
  if (s->xmin != tolabs) {
    s->xmin = std::max(s->factor * s->rr, tolabs);
    s->rr *= s->rr;
    s->u = 0.0;
    s->state = 4;
    return QelNewtonStep::kEvaluate;
  }
  return QelNewtonStep::kNoAcceptableStep;
}

// Limits the proposed step to the maximum and to at least tol in size.
QelNewtonStep finish_step(double tolrel, double tolabs, double alpha_max, QelNewtonLsState *s) {
  if (s->step >= s->scxbnd) {
    s->step = s->scxbnd;
    s->scxbnd -= (tolrel * std::fabs(alpha_max) + tolabs) / (1.0 + tolrel);
  }
  s->u = s->step;
  if (std::fabs(s->step) < s->tol) s->u = s->step < 0.0 ? -s->tol : s->tol;
  return QelNewtonStep::kEvaluate;
}

}  // namespace

QelNewtonStep qel_newton_linesearch_step(double tolrel, double tolabs, double eta, double alpha_max, double alpha,
                                         double g0, QelNewtonLsState *s) {
  if (s->state == 1) {
    s->tol = tolabs;
    if (alpha <= 0.0 || alpha_max * 0.5 <= tolabs || g0 > 0.0) return QelNewtonStep::kRefused;
    s->xmin = 0.0;
    s->a = 0.0;
    s->xw = 0.0;
    s->oldf = s->fw = s->fmin;
    s->gmin = s->gw = g0;
    s->step = alpha;
    s->factor = -1.0;
    s->scxbnd = alpha_max;
    s->b = s->e = s->b1 = alpha_max + tolrel * std::fabs(alpha_max) + tolabs;
    s->gtest1 = -0.0001 * g0;
    s->gtest2 = -eta * g0;
    s->state = 2;
    return finish_step(tolrel, tolabs, alpha_max, s);
  }
  if (s->state == 3) return final_tests(tolabs, alpha_max, s, true);
  if (s->state == 4) return final_tests(tolabs, alpha_max, s, false);

  // Main search: take in the evaluation at xmin + u.
  const double u = s->u;
  if (s->fu <= s->fmin) {
    s->fw = s->fmin;
    s->fmin = s->fu;
    s->gw = s->gmin;
    s->gmin = s->gu;
    s->xmin += u;
    s->a -= u;
    s->b -= u;
    s->xw = -u;
    s->scxbnd -= u;
    if (s->gu > 0.0) {
      s->b = 0.0;
      s->factor = 1.0;
    } else {
      s->a = 0.0;
    }
    s->tol = tolrel * std::fabs(s->xmin) + tolabs;
  } else {
    if (u >= 0.0) {
      s->b = u;
      s->factor = 1.0;
    } else {
      s->a = u;
    }
    s->xw = u;
    s->fw = s->fu;
    s->gw = s->gu;
  }

  const double xmid = (s->a + s->b) / 2.0;
  bool final = std::fabs(xmid) <= 2.0 * s->tol - (s->b - s->a) / 2.0;
  if (!final && std::fabs(s->gmin) <= s->gtest2 && s->fmin < s->oldf &&
      (std::fabs(s->xmin - alpha_max) > s->tol || s->factor < 0.0))
    final = true;
  if (final) {
    s->step = s->factor;
    s->factor = s->xmin;
    s->rr = 0.5;
    s->fu = s->fmin;
    s->gu = s->gmin;
    if (s->xmin == 0.0) s->xmin = tolabs;
    return final_tests(tolabs, alpha_max, s, false);
  }

  // Cubic through the best point and the other point of the last pair.
  double sc = 0.0, q = 0.0, olde = 0.0;
  if (std::fabs(s->e) > s->tol) {
    const double r = 3.0 * (s->fmin - s->fw) / s->xw + s->gmin + s->gw;
    const double scale = std::max({std::fabs(r), std::fabs(s->gw), std::fabs(s->gmin)});
    const double disc =
        scale == 0.0 ? 0.0 : (r / scale) * (r / scale) - (s->gw / scale) * (s->gmin / scale);
    if (disc >= 0.0) {
      double sq = scale * std::sqrt(disc);
      if (s->xw < 0.0) sq = -sq;
      sc = (s->gmin - r - sq) * s->xw;
      q = 2.0 * sq + s->gw - s->gmin;
      if (q > 0.0)
        sc = -sc;
      else
        q = -q;
      olde = s->e;
      if (s->b1 != s->step || s->factor > 0.0) s->e = s->step;
    }
  }

  // Default step: bisection, or a safeguarded extrapolation.
  double lo = s->a;
  s->b1 = s->b;
  s->step = xmid;
  bool extrapolated = false;
  if (s->factor > 0.0) {
    if ((s->a == 0.0 && s->xw < 0.0) || (s->b == 0.0 && s->xw > 0.0)) {
      const double end = s->a != 0.0 ? s->a : s->b;
      const double ratio = -s->xw / end;
      s->step = ratio >= 1.0 ? (1.0 / ratio + 0.1) * end * 0.4545454545454546 : std::sqrt(ratio) * end * 0.5;
      extrapolated = true;
    }
  } else {
    s->step = std::min(-4.0 * s->xw, s->scxbnd);
    extrapolated = true;
  }
  if (extrapolated) {
    if (s->step <= 0.0)
      lo = s->step;
    else
      s->b1 = s->step;
  }

  if (std::fabs(q * olde * 0.5) > std::fabs(sc) && sc > lo * q && q * s->b1 > sc) {
    s->step = sc / q;
    if ((s->step - s->a) / 2.0 < s->tol || (s->b - s->step) / 2.0 < s->tol) s->step = xmid > 0.0 ? s->tol : -s->tol;
  } else {
    s->e = s->b - s->a;
  }
  return finish_step(tolrel, tolabs, alpha_max, s);
}

void qel_newton_linesearch(int n, QelObjectiveFunction objfun, double tolrel, double tolabs, double eta,
                           double alpha_max, const double *d, double g0, double *x, double *f, double *alpha,
                           double *g, int *count, int *failure, QelCallContext *comm) {
  double *work = static_cast<double *>(comm->opt_work);
  double *y = work, *gy = work + n, *gbest = work + 2 * n;
  QelNewtonLsState s{};
  s.u = *alpha;
  s.fu = *f;
  s.gu = g0;
  s.fmin = *f;
  s.state = 1;
  *count = 0;
  *failure = 1;
  // A NaN value or slope gives the step generator nothing to compare: it
  // would propose steps without end.  The search fails instead, at the
  // start or at the first trial point that gives one.
  if (std::isnan(*f) || std::isnan(g0)) return;
  bool kept = false;
  QelNewtonStep next = qel_newton_linesearch_step(tolrel, tolabs, eta, alpha_max, *alpha, g0, &s);
  while (next == QelNewtonStep::kEvaluate) {
    const double at = s.xmin + s.u;
    for (int j = 0; j < n; ++j) y[j] = x[j] + at * d[j];
    comm->nf += 1;
    comm->flag = 2;
    objfun(n, y, &s.fu, gy, comm);
    comm->first = 0;
    *count += 1;
    if (comm->flag < 0) return;
    double gu = 0.0;
    for (int j = 0; j < n; ++j) gu += d[j] * gy[j];
    s.gu = gu;
    if (std::isnan(s.fu) || std::isnan(gu)) return;
    if (!(s.fu > s.fmin && s.state == 2)) {
      std::copy(gy, gy + n, gbest);
      kept = true;
    }
    next = qel_newton_linesearch_step(tolrel, tolabs, eta, alpha_max, *alpha, g0, &s);
  }
  if (next != QelNewtonStep::kSuccess) return;
  *alpha = s.xmin;
  for (int j = 0; j < n; ++j) x[j] += s.xmin * d[j];
  if (kept) std::copy(gbest, gbest + n, g);
  *f = s.fmin;
  *failure = 0;
}

}  // namespace qel
