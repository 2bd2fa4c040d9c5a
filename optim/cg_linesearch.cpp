// The line search of the conjugate-gradient minimiser: a safeguarded
// search with function values and directional derivatives, choosing each
// trial step by a cubic or parabolic fit inside a bracket, and its driver,
// which evaluates the objective along the direction.
#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/qel_foundation.h"
#include "linalg/services.h"
#include "optim/internal.h"

namespace qel {

namespace {

// Sufficient-decrease parameter.
constexpr double kGtol = 0.0001;
// Evaluations after which a search ends.
constexpr int kMaxEvaluations = 15;

const char *truth(int b) { return b ? "TRUE" : "FALSE"; }

bool strict_same_sign(double a, double b) { return (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0); }

// One call of the step: its arguments as one record.
struct CgStep {
  bool debug;
  int *done, *first, *imprvd;
  QelCgSearchEnd *end;
  double alfmax, epsaf, eta;
  double *xtry;
  double ftry, gtry, oldf, oldg;
  double *tolabs;
  double tolrel, toltny;
  double *alfa, *albst, *fbest, *gbest;
  QelCgLinesearchState *st;
};

// The numerator s and denominator q of a polynomial step (s / q) xw from
// the best point.
struct CgFit {
  double s, q;
};

// The first call: the search's state, or the end when alfmax is too small
// or the direction does not descend.
void start_search(const CgStep &c) {
  QelCgLinesearchState *st = c.st;
  *c.first = 0;
  st->numf = 0;
  st->rtmin = std::sqrt(DBL_MIN);
  *c.albst = 0.0;
  *c.fbest = c.oldf;
  *c.gbest = c.oldg;
  st->crampd = c.alfmax <= *c.tolabs;
  *c.done = c.alfmax <= c.toltny || c.oldg >= 0.0;
  st->moved = 0;
  *c.imprvd = 0;
  if (*c.done) return;
  st->alfuzz = c.alfmax;
  st->braktd = st->extrap = st->wset = st->nsamea = st->nsameb = 0;
  if (2.0 * c.epsaf < -kGtol * c.alfmax * c.oldg) st->alfuzz = -2.0 * c.epsaf / (kGtol * c.oldg);
  st->a = 0.0;
  st->factor = 5.0;
  st->tolmax = c.alfmax * c.tolrel + *c.tolabs;
  st->b = c.alfmax + st->tolmax;
  st->tol = *c.tolabs;
  *c.xtry = *c.alfa;
  if (c.debug) {
    qel_optimiser_debug_printf("\nalfmax = %22.14e  oldf = %22.14e  oldg = %16.8e", c.alfmax, c.oldf, c.oldg);
    qel_optimiser_debug_printf("  tolabs = %16.8e\n", *c.tolabs);
    qel_optimiser_debug_printf("st->alfuzz = %22.14e  epsaf = %22.14e", st->alfuzz, c.epsaf);
    qel_optimiser_debug_printf("                      tolrel = %16.8e\n", c.tolrel);
    qel_optimiser_debug_write(st->crampd ? "st->crampd = TRUE\n" : "st->crampd = FALSE\n");
    qel_optimiser_debug_write("\n");
  }
}

// The point *alfa has been evaluated: whether it is the best so far, and
// the interval of uncertainty and the points best and w updated.  Returns
// whether its value is close to the best one.
bool take_trial_point(const CgStep &c) {
  QelCgLinesearchState *st = c.st;
  ++st->numf;
  ++st->nsamea;
  ++st->nsameb;
  if (!st->braktd) {
    st->tolmax = c.alfmax * c.tolrel + *c.tolabs;
    st->b = c.alfmax - *c.albst + st->tolmax;
  }
  const double ctry = c.ftry - c.oldf - kGtol * c.oldg * *c.alfa;
  const bool ok = st->alfuzz < *c.alfa ? ctry <= c.epsaf : c.ftry - c.oldf <= c.epsaf;
  const bool closef = std::fabs(c.ftry - *c.fbest) <= c.epsaf;
  bool better = c.ftry - *c.fbest <= -c.epsaf;
  if (closef) better = better || std::fabs(c.gtry) <= std::fabs(*c.gbest);
  *c.imprvd = better && ok;
  if (c.debug) {
    qel_optimiser_debug_printf("\n*alfa = %22.14e  ftry = %22.14e   gtry = %16.8e", *c.alfa, c.ftry, c.gtry);
    qel_optimiser_debug_printf("  ctry = %16.8e\n\n", ctry);
  }

  if (!*c.imprvd) {
    // The trial point shortens the interval of uncertainty.
    if (*c.xtry > 0.0) {
      st->b = *c.xtry;
      st->nsameb = 0;
      st->braktd = 1;
    } else {
      st->a = *c.xtry;
      st->nsamea = 0;
    }
    if (!st->wset || c.ftry <= st->fw + c.epsaf || !st->extrap) {
      st->xw = *c.xtry;
      st->fw = c.ftry;
      st->gw = c.gtry;
      st->wset = 1;
      st->extrap = 0;
    }
    return closef;
  }
  // The trial point becomes the best; the old best becomes w.
  st->fw = *c.fbest;
  *c.fbest = c.ftry;
  st->gw = *c.gbest;
  *c.gbest = c.gtry;
  *c.albst = *c.alfa;
  st->moved = 1;
  st->a -= *c.xtry;
  st->b -= *c.xtry;
  st->xw = -*c.xtry;
  st->wset = 1;
  st->extrap = strict_same_sign(st->xw, *c.gbest);
  if (c.gtry > 0.0) {
    st->b = 0.0;
    st->nsameb = 0;
    st->braktd = 1;
  } else {
    st->a = 0.0;
    st->nsamea = 0;
  }
  return closef;
}

// The convergence test: the interval small enough, or a better point that
// meets the conditions of the search.
bool converged(const CgStep &c, bool closef) {
  QelCgLinesearchState *st = c.st;
  st->tol = c.tolrel * *c.albst + *c.tolabs;
  const double cbest = *c.fbest - c.oldf - kGtol * c.oldg * *c.albst;
  const bool okb = st->alfuzz < *c.albst ? cbest <= c.epsaf : *c.fbest - c.oldf <= c.epsaf;
  const bool conv1 = st->b - st->a <= 2.0 * st->tol;
  const bool conv2 = st->moved && okb && std::fabs(*c.gbest) <= c.eta * std::fabs(c.oldg);
  if (c.debug) {
    qel_optimiser_debug_printf("st->a = %22.14e  st->b = %22.14e", st->a + *c.albst, st->b + *c.albst);
    qel_optimiser_debug_printf("  st->b - st->a = %16.8e", st->b - st->a);
    qel_optimiser_debug_printf("  tol = %16.8e\n", st->tol);
    qel_optimiser_debug_printf("st->nsamea = %1" PRId64 "  st->nsameb = %1" PRId64, std::int64_t{st->nsamea},
                               std::int64_t{st->nsameb});
    qel_optimiser_debug_printf("  st->braktd = %s", truth(st->braktd));
    qel_optimiser_debug_printf("  closef = %s\n", truth(closef));
    qel_optimiser_debug_printf("imprvd = %s", truth(*c.imprvd));
    qel_optimiser_debug_printf("  conv1 = %s", truth(conv1));
    qel_optimiser_debug_printf("  conv2 = %s", truth(conv2));
    qel_optimiser_debug_printf("  st->extrap = %s\n", truth(st->extrap));
    qel_optimiser_debug_printf("albst = %22.14e", *c.albst);
    qel_optimiser_debug_printf("  fbest = %22.14e", *c.fbest);
    qel_optimiser_debug_printf("  gbest = %22.14e", *c.gbest);
    qel_optimiser_debug_printf("  cbest = %16.8e\n", cbest);
    qel_optimiser_debug_printf("alfaw = %22.14e", st->xw + *c.albst);
    qel_optimiser_debug_printf("  st->fw = %22.14e", st->fw);
    qel_optimiser_debug_printf("  st->gw = %22.14e\n", st->gw);
  }
  return conv1 || conv2;
}

// Whether the search ends: at the evaluation limit, or converged after a
// move; converged without one, the tolerance shrinks and the search goes
// on while the far end still differs.
void decide_end(const CgStep &c, bool conv) {
  QelCgLinesearchState *st = c.st;
  if (st->numf >= kMaxEvaluations) {
    *c.done = 1;
  } else if (conv) {
    if (st->moved) {
      *c.done = 1;
    } else {
      st->tol *= 0.1;
      *c.tolabs = st->tol;
      *c.done = !(std::fabs(st->fw - c.oldf) > c.epsaf && st->tol > c.toltny);
    }
  }
}

// The minimiser of the cubic (or parabola) through the best point and w.
CgFit fit_through_best_and_w(const CgStep &c, bool closef) {
  const QelCgLinesearchState *st = c.st;
  CgFit f{0.0, 0.0};
  if (closef) {
    if (c.debug) qel_optimiser_debug_write("Parabola\n");
    f.s = *c.gbest;
    f.q = *c.gbest - st->gw;
    return f;
  }
  if (c.debug) qel_optimiser_debug_write("Cubic\n");
  const double z = 3.0 * (*c.fbest - st->fw) / st->xw + *c.gbest + st->gw;
  const double w = std::sqrt(std::fabs(*c.gbest)) * std::sqrt(std::fabs(st->gw));
  double r = std::fabs(z);
  if (w > st->rtmin) {
    if (strict_same_sign(-st->gw, *c.gbest)) {
      const double big = std::max(std::fabs(z), w), small = std::min(std::fabs(z), w);
      const double ratio = small / big;
      r = big * st->rtmin > small ? qel_scaled_norm(big, 1.0) : qel_scaled_norm(big, 1.0 + ratio * ratio);
    } else if (std::fabs(z) < w) {
      return f;
    } else {
      r = std::sqrt(std::fabs(z) + w) * std::sqrt(std::fabs(z) - w);
    }
  }
  if (st->xw < 0.0) r = -r;
  f.s = *c.gbest - z - r;
  f.q = *c.gbest - st->gw - 2.0 * r;
  return f;
}

// The safeguarded step (extrapolation, bisection or geometric bisection)
// and the interval a polynomial step must lie in; the polynomial step when
// it does.
void safeguarded_step(const CgStep &c, CgFit f) {
  QelCgLinesearchState *st = c.st;
  const double xmidpt = 0.5 * (st->a + st->b);
  double artifa = st->a, artifb = st->b;
  if (!st->braktd) {
    *c.xtry = -st->xw * st->factor;
    artifb = *c.xtry;
    if (*c.xtry + *c.albst < c.alfmax) st->factor *= 5.0;
  } else if (!st->extrap) {
    *c.xtry = xmidpt;
    if (c.debug) qel_optimiser_debug_printf("Bisection, xmidpt = %22.14e\n", xmidpt);
    if (st->nsamea < 3 && st->nsameb < 3) {
      st->factor = 1.0;
    } else {
      st->factor *= 0.2;
      f.s *= st->factor;
    }
  } else {
    const double daux = std::fabs(st->xw), dtry = st->b - st->a;
    if (daux < dtry)
      *c.xtry = 0.5 * std::sqrt(daux) * std::sqrt(dtry);
    else
      *c.xtry = (dtry / daux + 0.1) * dtry * 0.4545454545454546;
    if (st->xw > 0.0) *c.xtry = -*c.xtry;
    if (c.debug) {
      qel_optimiser_debug_write("Geo. bisection.\n");
      qel_optimiser_debug_printf("xtry = %22.14e, daux = %22.14e, dtry = %22.14e\n", *c.xtry, daux, dtry);
    }
    if (*c.xtry <= 0.0)
      artifa = *c.xtry;
    else
      artifb = *c.xtry;
  }

  if (f.q == 0.0) return;
  if (f.q < 0.0) {
    f.s = -f.s;
    f.q = -f.q;
  }
  if (artifa * f.q <= f.s * st->xw && f.s * st->xw <= artifb * f.q) {
    *c.xtry = std::fabs(f.s * st->xw) >= f.q * st->tol ? (f.s / f.q) * st->xw : 0.0;
    if (c.debug) qel_optimiser_debug_printf("Polynomial fit accepted, xtry = %22.14e\n", *c.xtry);
  }
}

// The next trial step, kept inside the interval and at least tol from its
// ends; or the outcome of the search.
void next_step_or_outcome(const CgStep &c, bool conv) {
  QelCgLinesearchState *st = c.st;
  if (!*c.done) {
    *c.alfa = *c.albst + *c.xtry;
    if (st->braktd || *c.alfa < c.alfmax - st->tolmax) {
      if (*c.xtry <= st->a + st->tol || *c.xtry >= st->b - st->tol) {
        *c.xtry = 0.5 * (st->a + st->b) <= 0.0 ? -st->tol : st->tol;
        *c.alfa = *c.albst + *c.xtry;
      }
    } else {
      st->braktd = 1;
      *c.xtry = c.alfmax - *c.albst;
      *c.alfa = c.alfmax;
    }
  } else if (st->moved) {
    *c.end = conv ? (*c.alfa == c.alfmax ? QelCgSearchEnd::kConditionsMetAtMax : QelCgSearchEnd::kConditionsMet)
                  : QelCgSearchEnd::kEvaluationLimit;
  } else if (c.oldg >= 0.0 || c.alfmax < c.toltny) {
    *c.end = QelCgSearchEnd::kNotDownhill;
  } else {
    *c.end = st->crampd ? QelCgSearchEnd::kStepBoundTooSmall : QelCgSearchEnd::kNoDecrease;
  }
}

}  // namespace

void qel_cg_linesearch_step(bool debug, int *done, int *first, int *imprvd, QelCgSearchEnd *end, double alfmax,
                            double epsaf, double eta, double *xtry, double ftry, double gtry, double oldf,
                            double oldg, double *tolabs, double tolrel, double toltny, double *alfa, double *albst,
                            double *fbest, double *gbest, QelCgLinesearchState *st) {
  const CgStep c{debug, done, first,  imprvd, end,    alfmax, epsaf, eta,   xtry,  ftry, gtry,
                 oldf,  oldg, tolabs, tolrel, toltny, alfa,   albst, fbest, gbest, st};
  bool conv = false;
  if (*first) {
    start_search(c);
  } else {
    const bool closef = take_trial_point(c);
    conv = converged(c, closef);
    decide_end(c, conv);
    if (!*done) safeguarded_step(c, fit_through_best_and_w(c, closef));
  }
  next_step_or_outcome(c, conv);
  if (debug) qel_optimiser_debug_write("_________________________________________________________\n");
}

void qel_linesearch_driver(bool debug, int n, QelObjectiveFunction objfun, double alfmax, double f_prec, double eta,
                           double pnorm, double xnorm, const double *p, double *alpha, double *objf, double *gtp,
                           double *g, double *x, QelCgSearchEnd *end, int *nf, double *gtrial, const double *xold,
                           QelCallContext *comm) {
  comm->first = 0;
  for (int i = 0; i < n; ++i) gtrial[i] = 0.0;
  const double eps = x02ajc();
  const double eps8 = math::pow(eps, 0.8);
  const double epsaf = f_prec * (1.0 + std::fabs(*objf));
  const double tolrel = std::max(eps8, eps);
  const double tolx = (1.0 + xnorm) * eps8;
  int ignored = 0;
  double tolabs = tolx < pnorm * alfmax ? qel_safe_div(tolx, pnorm, &ignored) : alfmax;
  double rmax = 0.0;
  for (int i = 0; i < n; ++i) rmax = std::max(rmax, std::fabs(p[i]) / (eps8 * (1.0 + std::fabs(x[i]))));
  const double toltny = rmax * tolabs > 1.0 ? 1.0 / rmax : tolabs;

  const double oldf = *objf, oldg = *gtp;
  comm->flag = 2;
  int first = 1, done = 0, imprvd = 0;
  QelCgSearchEnd search_end = QelCgSearchEnd::kConditionsMet;
  double alfa = *alpha, xtry = 0.0, ftry = 0.0, gtry = 0.0, albst = 0.0, fbest = oldf, gbest = oldg;
  QelCgLinesearchState st{};
  bool evaluated = false;
  for (;;) {
    qel_cg_linesearch_step(debug, &done, &first, &imprvd, &search_end, alfmax, epsaf, eta, &xtry, ftry, gtry, oldf,
                           oldg, &tolabs, tolrel, toltny, &alfa, &albst, &fbest, &gbest, &st);
    if (imprvd)
      for (int i = 0; i < n; ++i) g[i] = gtrial[i];
    if (done) break;
    for (int i = 0; i < n; ++i) x[i] = xold[i] + alfa * p[i];
    ++comm->nf;
    ++*nf;
    objfun(n, x, &ftry, gtrial, comm);
    evaluated = true;
    if (comm->flag < 0) return;
    gtry = 0.0;
    for (int i = 0; i < n; ++i) gtry += gtrial[i] * p[i];
  }
  *end = search_end;
  *alpha = albst;
  *objf = fbest;
  *gtp = gbest;
  if (!(evaluated && imprvd))
    for (int i = 0; i < n; ++i) x[i] = xold[i] + albst * p[i];
}

}  // namespace qel
