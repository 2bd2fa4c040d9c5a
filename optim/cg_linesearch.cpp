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

}  // namespace

void qel_cg_linesearch_step(bool debug, int *done, int *first, int *imprvd, int *inform, double alfmax,
                            double epsaf, double eta, double *xtry, double ftry, double gtry, double oldf,
                            double oldg, double *tolabs, double tolrel, double toltny, double *alfa, double *albst,
                            double *fbest, double *gbest, QelCgLinesearchState *st) {
  bool conv = false;
  if (*first) {
    *first = 0;
    st->numf = 0;
    st->rtmin = std::sqrt(DBL_MIN);
    *albst = 0.0;
    *fbest = oldf;
    *gbest = oldg;
    st->crampd = alfmax <= *tolabs;
    *done = alfmax <= toltny || oldg >= 0.0;
    st->moved = 0;
    *imprvd = 0;
    if (!*done) {
      st->alfuzz = alfmax;
      st->braktd = st->extrap = st->wset = st->nsamea = st->nsameb = 0;
      if (2.0 * epsaf < -kGtol * alfmax * oldg) st->alfuzz = -2.0 * epsaf / (kGtol * oldg);
      st->a = 0.0;
      st->factor = 5.0;
      st->tolmax = alfmax * tolrel + *tolabs;
      st->b = alfmax + st->tolmax;
      st->tol = *tolabs;
      *xtry = *alfa;
      if (debug) {
        qel_optimiser_debug_printf("\nalfmax = %22.14e  oldf = %22.14e  oldg = %16.8e", alfmax, oldf, oldg);
        qel_optimiser_debug_printf("  tolabs = %16.8e\n", *tolabs);
        qel_optimiser_debug_printf("st->alfuzz = %22.14e  epsaf = %22.14e", st->alfuzz, epsaf);
        qel_optimiser_debug_printf("                      tolrel = %16.8e\n", tolrel);
        qel_optimiser_debug_write(st->crampd ? "st->crampd = TRUE\n" : "st->crampd = FALSE\n");
        qel_optimiser_debug_write("\n");
      }
    }
  } else {
    // The point *alfa has been evaluated.
    ++st->numf;
    ++st->nsamea;
    ++st->nsameb;
    if (!st->braktd) {
      st->tolmax = alfmax * tolrel + *tolabs;
      st->b = alfmax - *albst + st->tolmax;
    }
    const double ctry = ftry - oldf - kGtol * oldg * *alfa;
    const bool ok = st->alfuzz < *alfa ? ctry <= epsaf : ftry - oldf <= epsaf;
    const bool closef = std::fabs(ftry - *fbest) <= epsaf;
    bool better = ftry - *fbest <= -epsaf;
    if (closef) better = better || std::fabs(gtry) <= std::fabs(*gbest);
    *imprvd = better && ok;
    if (debug) {
      qel_optimiser_debug_printf("\n*alfa = %22.14e  ftry = %22.14e   gtry = %16.8e", *alfa, ftry, gtry);
      qel_optimiser_debug_printf("  ctry = %16.8e\n\n", ctry);
    }

    if (!*imprvd) {
      // The trial point shortens the interval of uncertainty.
      if (*xtry > 0.0) {
        st->b = *xtry;
        st->nsameb = 0;
        st->braktd = 1;
      } else {
        st->a = *xtry;
        st->nsamea = 0;
      }
      if (!st->wset || ftry <= st->fw + epsaf || !st->extrap) {
        st->xw = *xtry;
        st->fw = ftry;
        st->gw = gtry;
        st->wset = 1;
        st->extrap = 0;
      }
    } else {
      // The trial point becomes the best; the old best becomes w.
      st->fw = *fbest;
      *fbest = ftry;
      st->gw = *gbest;
      *gbest = gtry;
      *albst = *alfa;
      st->moved = 1;
      st->a -= *xtry;
      st->b -= *xtry;
      st->xw = -*xtry;
      st->wset = 1;
      st->extrap = strict_same_sign(st->xw, *gbest);
      if (gtry > 0.0) {
        st->b = 0.0;
        st->nsameb = 0;
        st->braktd = 1;
      } else {
        st->a = 0.0;
        st->nsamea = 0;
      }
    }

    st->tol = tolrel * *albst + *tolabs;
    const double cbest = *fbest - oldf - kGtol * oldg * *albst;
    const bool okb = st->alfuzz < *albst ? cbest <= epsaf : *fbest - oldf <= epsaf;
    const bool conv1 = st->b - st->a <= 2.0 * st->tol;
    const bool conv2 = st->moved && okb && std::fabs(*gbest) <= eta * std::fabs(oldg);
    conv = conv1 || conv2;
    if (debug) {
      qel_optimiser_debug_printf("st->a = %22.14e  st->b = %22.14e", st->a + *albst, st->b + *albst);
      qel_optimiser_debug_printf("  st->b - st->a = %16.8e", st->b - st->a);
      qel_optimiser_debug_printf("  tol = %16.8e\n", st->tol);
      qel_optimiser_debug_printf("st->nsamea = %1" PRId64 "  st->nsameb = %1" PRId64, std::int64_t{st->nsamea},
                                 std::int64_t{st->nsameb});
      qel_optimiser_debug_printf("  st->braktd = %s", truth(st->braktd));
      qel_optimiser_debug_printf("  closef = %s\n", truth(closef));
      qel_optimiser_debug_printf("imprvd = %s", truth(*imprvd));
      qel_optimiser_debug_printf("  conv1 = %s", truth(conv1));
      qel_optimiser_debug_printf("  conv2 = %s", truth(conv2));
      qel_optimiser_debug_printf("  st->extrap = %s\n", truth(st->extrap));
      qel_optimiser_debug_printf("albst = %22.14e", *albst);
      qel_optimiser_debug_printf("  fbest = %22.14e", *fbest);
      qel_optimiser_debug_printf("  gbest = %22.14e", *gbest);
      qel_optimiser_debug_printf("  cbest = %16.8e\n", cbest);
      qel_optimiser_debug_printf("alfaw = %22.14e", st->xw + *albst);
      qel_optimiser_debug_printf("  st->fw = %22.14e", st->fw);
      qel_optimiser_debug_printf("  st->gw = %22.14e\n", st->gw);
    }

    // Ending.
    if (st->numf >= kMaxEvaluations) {
      *done = 1;
    } else if (conv) {
      if (st->moved) {
        *done = 1;
      } else {
        // Nothing better than the start within the bracket: shrink the
        // tolerance and go on while the far end still differs.
        st->tol *= 0.1;
        *tolabs = st->tol;
        *done = !(std::fabs(st->fw - oldf) > epsaf && st->tol > toltny);
      }
    }

    if (!*done) {
      // Minimiser of the cubic (or parabola) through the best point and w:
      // the step (s / q) xw from the best point.
      const double xmidpt = 0.5 * (st->a + st->b);
      double s = 0.0, q = 0.0;
      if (closef) {
        if (debug) qel_optimiser_debug_write("Parabola\n");
        s = *gbest;
        q = *gbest - st->gw;
      } else {
        if (debug) qel_optimiser_debug_write("Cubic\n");
        const double z = 3.0 * (*fbest - st->fw) / st->xw + *gbest + st->gw;
        const double w = std::sqrt(std::fabs(*gbest)) * std::sqrt(std::fabs(st->gw));
        double r = std::fabs(z);
        bool fit = true;
        if (w > st->rtmin) {
          if (strict_same_sign(-st->gw, *gbest)) {
            const double big = std::max(std::fabs(z), w), small = std::min(std::fabs(z), w);
            const double ratio = small / big;
            r = big * st->rtmin > small ? qel_scaled_norm(big, 1.0) : qel_scaled_norm(big, 1.0 + ratio * ratio);
          } else if (std::fabs(z) < w) {
            fit = false;
          } else {
            r = std::sqrt(std::fabs(z) + w) * std::sqrt(std::fabs(z) - w);
          }
        }
        if (fit) {
          if (st->xw < 0.0) r = -r;
          s = *gbest - z - r;
          q = *gbest - st->gw - 2.0 * r;
        }
      }

      // The safeguarded step and the interval a polynomial step must lie in.
      double artifa = st->a, artifb = st->b;
      if (!st->braktd) {
        *xtry = -st->xw * st->factor;
        artifb = *xtry;
        if (*xtry + *albst < alfmax) st->factor *= 5.0;
      } else if (!st->extrap) {
        *xtry = xmidpt;
        if (debug) qel_optimiser_debug_printf("Bisection, xmidpt = %22.14e\n", xmidpt);
        if (st->nsamea < 3 && st->nsameb < 3) {
          st->factor = 1.0;
        } else {
          st->factor *= 0.2;
          s *= st->factor;
        }
      } else {
        const double daux = std::fabs(st->xw), dtry = st->b - st->a;
        if (daux < dtry)
          *xtry = 0.5 * std::sqrt(daux) * std::sqrt(dtry);
        else
          *xtry = (dtry / daux + 0.1) * dtry * 0.4545454545454546;
        if (st->xw > 0.0) *xtry = -*xtry;
        if (debug) {
          qel_optimiser_debug_write("Geo. bisection.\n");
          qel_optimiser_debug_printf("xtry = %22.14e, daux = %22.14e, dtry = %22.14e\n", *xtry, daux, dtry);
        }
        if (*xtry <= 0.0)
          artifa = *xtry;
        else
          artifb = *xtry;
      }

      if (q != 0.0) {
        if (q < 0.0) {
          s = -s;
          q = -q;
        }
        if (artifa * q <= s * st->xw && s * st->xw <= artifb * q) {
          *xtry = std::fabs(s * st->xw) >= q * st->tol ? (s / q) * st->xw : 0.0;
          if (debug) qel_optimiser_debug_printf("Polynomial fit accepted, xtry = %22.14e\n", *xtry);
        }
      }
    }
  }

  // The next trial step, kept inside the interval and at least tol from its
  // ends; or the outcome.
  if (!*done) {
    *alfa = *albst + *xtry;
    if (st->braktd || *alfa < alfmax - st->tolmax) {
      if (*xtry <= st->a + st->tol || *xtry >= st->b - st->tol) {
        *xtry = 0.5 * (st->a + st->b) <= 0.0 ? -st->tol : st->tol;
        *alfa = *albst + *xtry;
      }
    } else {
      st->braktd = 1;
      *xtry = alfmax - *albst;
      *alfa = alfmax;
    }
  } else if (st->moved) {
    *inform = conv ? (*alfa == alfmax ? 2 : 1) : 3;
  } else if (oldg >= 0.0 || alfmax < toltny) {
    *inform = 7;
  } else {
    *inform = st->crampd ? 4 : 6;
  }
  if (debug) qel_optimiser_debug_write("_________________________________________________________\n");
}

void qel_linesearch_driver(bool debug, int n, QelObjectiveFunction objfun, double alfmax, double f_prec, double eta,
                           double pnorm, double xnorm, const double *p, double *alpha, double *objf, double *gtp,
                           double *g, double *x, int *state, int *nf, double *gtrial, const double *xold,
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
  int first = 1, done = 0, imprvd = 0, inform = 0;
  double alfa = *alpha, xtry = 0.0, ftry = 0.0, gtry = 0.0, albst = 0.0, fbest = oldf, gbest = oldg;
  QelCgLinesearchState st{};
  bool evaluated = false;
  for (;;) {
    qel_cg_linesearch_step(debug, &done, &first, &imprvd, &inform, alfmax, epsaf, eta, &xtry, ftry, gtry, oldf,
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
  *state = inform;
  *alpha = albst;
  *objf = fbest;
  *gtp = gbest;
  if (!(evaluated && imprvd))
    for (int i = 0; i < n; ++i) x[i] = xold[i] + albst * p[i];
}

}  // namespace qel
