// The line search of the SQP major iteration: the step bound that keeps
// bounds, linear constraints and slacks feasible, two safeguarded step
// routines driven by reverse communication (cubic fits on values and
// derivatives, parabolic fits on values alone), and the driver that
// evaluates the problem functions and the augmented Lagrangian merit
// function along the search direction.
#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/qel_foundation.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

namespace {

// Sufficient-decrease parameter of the shifted function psi.
constexpr double kMu = 0.0001;
// 5/11: the weight of the geometric bisection.
constexpr double kFiveElevenths = 0.4545454545454546;
// The rule that closes each debug trace of the two step routines.
constexpr const char *kRule = "-----------------------------------\n\n";

const char *truth(int b) { return b != 0 ? "TRUE" : "FALSE"; }

// Plain dot product of the first n entries; n <= 0 gives 0.
double dot(int n, const double *x, const double *y) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += x[i] * y[i];
  return s;
}

// The polynomial step s/q xw when it lies inside the artificial interval;
// a step below tol is taken as zero (the safeguard then moves it by tol).
void polynomial_step(double s, double q, double xw, double artifa, double artifb, double tol, double *xtry,
                     bool debug, const char *text) {
  // With q zero the trial step is left as it is. Making q positive keeps the interval test as
  // artifa <= s xw / q <= artifb without a division. Example: s = 1, q = 2, xw = -4, artifa = -3,
  // artifb = 0 gives sxw = -4 within [-6, 0], so xtry = -2.
  if (q == 0.0) return;
  if (q < 0.0) {
    s = -s;
    q = -q;
  }
  const double sxw = s * xw;
  if (q * artifa <= sxw && sxw <= q * artifb) {
    *xtry = q * tol > std::fabs(sxw) ? 0.0 : (s / q) * xw;
    if (debug) qel_optimiser_debug_printf(text, *xtry);
  }
}

// The first call's set-up shared by both step routines; returns done.
bool first_call(int *first, int *numf, int *imprvd, double alfmax, double g0, double tolabs, double tolrel,
                double toltny, double alfa, double *alfbst, bool *badfun, QelSqpLinesearchState *st) {
  *first = 0;
  *numf = 0;
  *imprvd = 0;
  *alfbst = 0.0;
  *badfun = alfmax <= toltny || g0 >= 0.0;
  // moved is cleared even for bad input, so that search_end does not report a better point.
  st->moved = 0;
  // The search ends at once when alfmax is no larger than toltny or g0 >= 0, since then no descent
  // along the direction can be expected.
  if (*badfun) return true;
  st->braktd = 0;
  st->crampd = alfmax <= tolabs ? 1 : 0;
  st->extrap = 0;
  st->wset = 0;
  st->vset = 0;
  st->fa = 0.0;
  st->nsamea = st->nsameb = 0;
  // a and b are offsets from the best step (zero at the start); b lies tolmax beyond alfmax so
  // that alfmax stays inside the interval. The first trial is the alfa passed in, and factor 5
  // sets the growth of unbracketed extrapolation.
  st->tolmax = tolabs + tolrel * alfmax;
  st->a = 0.0;
  st->b = alfmax + st->tolmax;
  st->factor = 5.0;
  st->xtry = alfa;
  return false;
}

void first_trace(const char *name, double g0, double tolabs, double alfmax, double targtg, double tolrel,
                 double epsaf, int crampd) {
  qel_optimiser_debug_write(name);
  qel_optimiser_debug_printf("  G0  TOLABS  ALFMAX\n %22.14e %22.14e %16.8e\n", g0, tolabs, alfmax);
  qel_optimiser_debug_printf("  TARGTG  TOLREL   EPSAF\n %22.14e %22.14e %16.8e\n", targtg, tolrel, epsaf);
  qel_optimiser_debug_printf(" CRAMPD\n     %s\n", truth(crampd));
}

// The counts of a later call and the right end while nothing is bracketed.
void count_call(int *numf, double alfmax, double alfbst, double tolabs, double tolrel, QelSqpLinesearchState *st) {
  *numf += 1;
  // Each count holds the number of calls since its end last moved; it is reset when that end is
  // replaced, and a count above 2 makes the bisection shrink its step.
  st->nsamea += 1;
  st->nsameb += 1;
  // Until a minimum is bracketed, the right end follows alfmax as seen from the current best step,
  // with the same slack tolmax.
  if (st->braktd == 0) {
    st->tolmax = tolabs + tolrel * alfmax;
    st->b = alfmax - alfbst + st->tolmax;
  }
}

// An interval too short to search before any progress: the tolerance is
// reduced tenfold; the search ends only when fw is within epsaf or the
// tolerance reaches toltny.
bool interval_test(double *tol, double *tolabs, double epsaf, double toltny, const QelSqpLinesearchState *st) {
  // The interval is too short once it is no wider than 2 tol. Example: tol = 1e-3, a = 0, b =
  // 1.5e-3 is too short; without any move tol and tolabs drop to 1e-4, and tolabs keeps that value
  // for later calls.
  bool quiti = st->b - st->a <= 2.0 * *tol;
  if (quiti && st->moved == 0) {
    *tol = 0.1 * *tol;
    *tolabs = *tol;
    quiti = std::fabs(st->fw) <= epsaf || *tol <= toltny;
  }
  return quiti;
}

// The final safeguard of a new trial step: the boundary alfmax is taken
// once when the step reaches it; a step within tol of an end of the
// interval is replaced by a step of tol toward the interval's middle.
void safeguard(double alfmax, double alfbst, double tol, double *alfa, QelSqpLinesearchState *st) {
  *alfa = alfbst + st->xtry;
  // Sets alfa = alfbst + xtry, then adjusts it. Reaching alfmax marks the interval bracketed, so
  // alfmax is taken only once. Example: a = 0, b = 1, tol = 0.01, xtry = 0.995 lies within tol of
  // b; the midpoint 0.5 is positive, so xtry becomes 0.01.
  if (st->braktd == 0 && *alfa >= alfmax - st->tolmax) {
    st->braktd = 1;
    st->xtry = alfmax - alfbst;
    *alfa = alfmax;
  } else if (st->xtry <= st->a + tol || st->xtry >= st->b - tol) {
    st->xtry = 0.5 * (st->a + st->b) > 0.0 ? tol : -tol;
    *alfa = alfbst + st->xtry;
  }
}

// The end of a finished search.
QelSqpSearchEnd search_end(bool badfun, bool quits, bool found, bool at_alfmax, bool quitf,
                           const QelSqpLinesearchState *st) {
  // The first condition that holds decides the end, so bad input outranks everything, and a better
  // point outranks running out of evaluations.
  if (badfun) return QelSqpSearchEnd::kBadInput;
  if (quits) return QelSqpSearchEnd::kIntervalTooSmall;
  if (found) return at_alfmax ? QelSqpSearchEnd::kConditionsMetAtMax : QelSqpSearchEnd::kConditionsMet;
  if (st->moved != 0) return QelSqpSearchEnd::kBetterPoint;
  if (quitf) return QelSqpSearchEnd::kEvaluationLimit;
  if (st->crampd != 0) return QelSqpSearchEnd::kBoundTooSmall;
  return QelSqpSearchEnd::kNoUsefulStep;
}

void interval_trace(double alfbst, double tol, int numf, int closef, int imprvd, const QelSqpLinesearchState *st) {
  qel_optimiser_debug_printf(" A       B       B - A   TOL\n%22.4e %22.4e %16.4e %16.4e\n", alfbst + st->a,
                             alfbst + st->b, st->b - st->a, tol);
  qel_optimiser_debug_printf(" NSAMEA  NSAMEB  NUMF\n%3" PRId64 " %3" PRId64 " %3" PRId64 "\n",
                             std::int64_t{st->nsamea}, std::int64_t{st->nsameb}, std::int64_t{numf});
  qel_optimiser_debug_printf(" BRAKTD  EXTRAP  CLOSEF  IMPRVD\n %4d %4d %4d %4d\n", st->braktd, st->extrap, closef,
                             imprvd);
}

}  // namespace

// Starts from alfmax and shrinks alfa to the first bound met along the direction by a variable, a
// linear constraint or a slack. Components whose change falls within tolpiv are ignored, and the
// loop stops once alfa is no longer above alfmin. The result is raised to alfmin, and info = 1
// when no constraint limited it.
void e04udt(int *info, int n, int nclin, int ncnlin, double *alfa, double alfmin, double alfmax, double bigbnd,
            double dxnorm, const double anorm[], const double adx[], const double ax[], const double bl[],
            const double bu[], const double dslk[], const double dx[], const double slk[], const double x[],
            const int debug[6]) {
  const bool trace3 = qel_ws_trace(debug, 3);
  if (trace3) {
    qel_optimiser_debug_write("e04udt:\n");
    qel_optimiser_debug_write("E04UDT entered\n");
    qel_optimiser_debug_write("   J            RES             AP           ALFA\n");
  }
  const double epspt9 = math::pow(x02ajc(), 0.9);
  const int nctotl = n + nclin + ncnlin;
  *alfa = alfmax;
  for (int j = 1; j <= nctotl && *alfa > alfmin; ++j) {
    double atx, atp, an = 1.0;
    if (j <= n) {
      atx = x[j - 1];
      atp = dx[j - 1];
    } else if (j <= n + nclin) {
      const int i = j - n;
      atx = ax[i - 1];
      atp = adx[i - 1];
      // A linear row's pivot tolerance is scaled by its norm plus one.
      an = anorm[i - 1] + 1.0;
    } else {
      const int i = j - n - nclin;
      atx = slk[i - 1];
      atp = dslk[i - 1];
    }
    double res = -1.0;
    const double tolpiv = an * epspt9 * dxnorm;
    // A decrease toward the lower bound is turned positive so both cases share one ratio test; an
    // infinite bound leaves res at -1. Example: atx = 3, bl = 1, atp = -0.5, alfa = 10 gives res =
    // 2 < 5, so alfa = 4.
    if (atp <= -tolpiv) {
      atp = -atp;
      if (bl[j - 1] > -bigbnd) res = atx - bl[j - 1];
    } else if (atp > tolpiv && bu[j - 1] < bigbnd) {
      res = bu[j - 1] - atx;
    }
    // A component already on or past its bound (res <= 0) never limits the step.
    if (res > 0.0 && res < atp * *alfa) *alfa = res / atp;
    if (trace3) {
      qel_optimiser_debug_write("e04utt:\n");
      qel_optimiser_debug_printf(" %4" PRId64 " %15.5e %15.5e %15.5e\n", std::int64_t{j}, res, atp, *alfa);
    }
  }
  *alfa = std::max(*alfa, alfmin);
  *info = *alfa >= alfmax ? 1 : 0;
  if (*info == 1 && qel_ws_trace(debug, 1)) {
    qel_optimiser_debug_write("e04udt:\n");
    qel_optimiser_debug_write("E04UDT   No finite step.\n");
    qel_optimiser_debug_printf("         ALFA = %15.4e\n", *alfa);
  }
}

// Works by reverse communication: the first call sets up and returns the first trial alfa; each
// later call takes ftry and gtry at that alfa and returns the next alfa or done. a, b, xw and xtry
// are offsets from the best step alfbst, so an improvement shifts all of them.
void qel_sqp_search_step(int *first, bool debug, int *done, int *imprvd, QelSqpSearchEnd *end, int maxf, int *numf,
                         double alfmax, double epsaf, double g0, double targtg, double ftry, double gtry,
                         double *tolabs, double tolrel, double toltny, double *alfa, double *alfbst, double *fbest,
                         double *gbest, QelSqpLinesearchState *st) {
  bool badfun = false, found = false, quitf = false;
  int closef = 0;
  double tol = *tolabs;
  if (*first != 0) {
    *done = first_call(first, numf, imprvd, alfmax, g0, *tolabs, tolrel, toltny, *alfa, alfbst, &badfun, st) ? 1 : 0;
    if (*done == 0 && debug) first_trace("e04uck:\n", g0, *tolabs, alfmax, targtg, tolrel, epsaf, st->crampd);
  } else {
    if (debug) {
      qel_optimiser_debug_write("e04uck:\n");
      qel_optimiser_debug_printf("  ALFA    FTRY    GTRY\n %22.14e %21.4e %16.8e\n", *alfa, ftry, gtry);
    }
    count_call(numf, alfmax, *alfbst, *tolabs, tolrel, st);
    // When the new value is within epsaf of the best, improvement is judged by the smaller |gtry|
    // instead of the lower value.
    closef = std::fabs(ftry - *fbest) <= epsaf ? 1 : 0;
    *imprvd = closef != 0 ? (std::fabs(gtry) <= std::fabs(*gbest) ? 1 : 0) : (ftry < *fbest ? 1 : 0);
    // The old best becomes the point w at -xtry and the interval is shifted so the new best sits
    // at 0. extrap is set when w lies on the side the slope at the best point descends toward, so
    // the minimum is sought beyond w.
    if (*imprvd != 0) {
      st->fw = *fbest;
      *fbest = ftry;
      st->gw = *gbest;
      *gbest = gtry;
      *alfbst = *alfa;
      st->moved = 1;
      st->a -= st->xtry;
      st->b -= st->xtry;
      st->xw = -st->xtry;
      st->wset = 1;
      st->extrap = (st->xw < 0.0 && *gbest < 0.0) || (st->xw > 0.0 && *gbest > 0.0) ? 1 : 0;
      // A positive slope at the new best puts the minimum to its left, so b = 0 closes the
      // bracket.
      if (gtry > 0.0) {
        st->b = 0.0;
        st->nsameb = 0;
        st->braktd = 1;
      } else {
        st->a = 0.0;
        st->nsamea = 0;
      }
    } else {
      // A worse trial replaces the end of the interval on its side, and replaces w when there is
      // no w yet, when it is better than w, or when the search is not extrapolating.
      if (st->xtry > 0.0) {
        st->b = st->xtry;
        st->nsameb = 0;
        st->braktd = 1;
      } else {
        st->a = st->xtry;
        st->nsamea = 0;
      }
      if (st->wset == 0 || ftry < st->fw || st->extrap == 0) {
        st->xw = st->xtry;
        st->fw = ftry;
        st->gw = gtry;
        st->wset = 1;
        st->extrap = 0;
      }
    }
    // Termination.
    tol = *tolabs + tolrel * *alfbst;
    // The search succeeds once |gbest| is no larger than targtg.
    found = std::fabs(*gbest) <= targtg;
    quitf = *numf >= maxf;
    const bool quiti = interval_test(&tol, tolabs, epsaf, toltny, st);
    *done = quitf || quiti || found ? 1 : 0;
    if (debug) {
      qel_optimiser_debug_write("e04uck:\n");
      interval_trace(*alfbst, tol, *numf, closef, *imprvd, st);
      qel_optimiser_debug_printf(" FOUND   QUITI\n %s   %s\n", truth(found), truth(quiti));
      qel_optimiser_debug_printf(" ALFBST  FBEST   GBEST\n %22.14e %22.14e %22.14e\n", *alfbst, *fbest, *gbest);
      qel_optimiser_debug_printf(" ALFAW   FW    GW\n %22.14e %22.14e %22.14e\n", *alfbst + st->xw, st->fw, st->gw);
    }
    if (*done == 0) {
      // A new trial step.
      const double xmidpt = 0.5 * (st->a + st->b);
      double s = 0.0, q = 0.0;
      // With nearly equal values the step comes from a secant on the two slopes; otherwise a cubic
      // through best and w, using values and slopes, supplies s and q.
      if (closef != 0) {
        if (debug) qel_optimiser_debug_write(" Parabola.\n");
        s = *gbest;
        q = *gbest - st->gw;
      } else {
        if (debug) qel_optimiser_debug_write("Cubic.\n");
        const double r = 3.0 * (*fbest - st->fw) / st->xw + *gbest + st->gw;
        const double absr = std::fabs(r);
        s = std::sqrt(std::fabs(*gbest)) * std::sqrt(std::fabs(st->gw));
        bool kept = true;
        // With slopes of opposite sign q is sqrt(r^2 + s^2), computed after scaling by r + s to
        // avoid overflow. With the same sign and |r| < s the cubic has no real minimiser, and q =
        // 0 leaves the step to the fallback rules below.
        if ((st->gw > 0.0 && *gbest < 0.0) || (st->gw < 0.0 && *gbest > 0.0)) {
          const double sc = absr + s;
          q = sc == 0.0 ? 0.0 : sc * std::sqrt((s / sc) * (s / sc) + (absr / sc) * (absr / sc));
        } else if (absr >= s) {
          q = std::sqrt(absr - s) * std::sqrt(absr + s);
        } else {
          kept = false;
          q = 0.0;
        }
        if (kept) {
          if (st->xw < 0.0) q = -q;
          s = *gbest - r - q;
          q = *gbest - st->gw - 2.0 * q;
        }
      }
      double artifa = st->a, artifb = st->b;
      // Unbracketed: xtry extrapolates to factor times the distance to w on the far side, and
      // factor grows fivefold while the step stays below alfmax. Example: xw = -1, factor 5 gives
      // xtry = 5.
      if (st->braktd == 0) {
        st->xtry = -st->factor * st->xw;
        artifb = st->xtry;
        if (*alfbst + st->xtry < alfmax) st->factor *= 5.0;
      } else if (st->extrap != 0) {
        const double daux = std::fabs(st->xw);
        const double dtry = st->b - st->a;
        // Geometric bisection toward the far end. Example: daux = 4, dtry = 1 gives 1 * (0.25 +
        // 0.1) * 5/11, about 0.159, negated when w lies to the right.
        st->xtry = daux >= dtry ? dtry * (dtry / daux + 0.1) * kFiveElevenths : 0.5 * std::sqrt(daux) * std::sqrt(dtry);
        if (st->xw > 0.0) st->xtry = -st->xtry;
        if (debug) {
          qel_optimiser_debug_write(" Geo. bisection. XTRY,DAUX,DTRY\n");
          qel_optimiser_debug_printf(" %22.14e %22.14e %22.14e\n", st->xtry, daux, dtry);
        }
        if (st->xtry <= 0.0)
          artifa = st->xtry;
        else
          artifb = st->xtry;
      } else {
        st->xtry = xmidpt;
        if (debug) qel_optimiser_debug_printf("Bisection.  XMIDPT = %22.14e\n", xmidpt);
        // When an end has stayed unchanged for more than two calls, factor shrinks by 0.2 and
        // scales s, which shortens the polynomial step; otherwise factor returns to 1.
        if (st->nsamea > 2 || st->nsameb > 2) {
          st->factor *= 0.2;
          s *= st->factor;
        } else {
          st->factor = 1.0;
        }
      }
      // The polynomial step replaces the bisection or extrapolation step only when it falls inside
      // [artifa, artifb].
      polynomial_step(s, q, st->xw, artifa, artifb, tol, &st->xtry, debug,
                      "Polynomial fit accepted.  XTRY = %22.14e\n");
    }
  }
  // An open search always passes its new trial through the safeguard; a finished one is
  // classified, and this routine never reports a too-small interval.
  if (*done == 0) {
    safeguard(alfmax, *alfbst, tol, alfa, st);
  } else {
    *end = search_end(badfun, false, found, *alfbst >= alfmax, quitf, st);
  }
  if (debug) {
    qel_optimiser_debug_write("e04uck:\n");
    qel_optimiser_debug_write(kRule);
  }
}

// inform is written only once the search is done.
void e04uck(int *first, bool debug, int *done, int *imprvd, int *inform, int maxf, int *numf, double alfmax,
            double epsaf, double g0, double targtg, double ftry, double gtry, double *tolabs, double tolrel,
            double toltny, double *alfa, double *alfbst, double *fbest, double *gbest, QelSqpLinesearchState *st) {
  QelSqpSearchEnd end = QelSqpSearchEnd::kConditionsMet;
  qel_sqp_search_step(first, debug, done, imprvd, &end, maxf, numf, alfmax, epsaf, g0, targtg, ftry, gtry, tolabs,
                      tolrel, toltny, alfa, alfbst, fbest, gbest, st);
  if (*done != 0) *inform = qel_sqp_search_inform(end, 0);
}

// The same reverse communication as qel_sqp_search_step, but driven by values alone: it keeps the
// best point, w and a third point v, and fits parabolas through them.
void qel_sqp_search_step_values(int *first, bool debug, int *done, int *imprvd, QelSqpSearchEnd *end, int maxf,
                                int *numf, double alfmax, double alfsml, double epsaf, double g0, double targtg,
                                double ftry, double *tolabs, double tolrel, double toltny, double *alfa,
                                double *alfbst, double *fbest, QelSqpLinesearchState *st) {
  bool badfun = false, found = false, quitf = false, quits = false;
  int closef = 0;
  double tol = *tolabs;
  if (*first != 0) {
    *done = first_call(first, numf, imprvd, alfmax, g0, *tolabs, tolrel, toltny, *alfa, alfbst, &badfun, st) ? 1 : 0;
    if (*done == 0 && debug) first_trace("e04ucj:\n", g0, *tolabs, alfmax, targtg, tolrel, epsaf, st->crampd);
  } else {
    if (debug) {
      qel_optimiser_debug_write("e04ucj:\n");
      qel_optimiser_debug_printf("  ALFA    FTRY\n %22.14e %21.4e\n", *alfa, ftry);
    }
    count_call(numf, alfmax, *alfbst, *tolabs, tolrel, st);
    const double xtry = st->xtry;
    // True when the trial lay between the old best and w, on w's side.
    const bool xinxw = st->wset != 0 && ((0.0 < xtry && xtry <= st->xw) || (st->xw <= xtry && xtry < 0.0));
    *imprvd = ftry < *fbest ? 1 : 0;
    closef = st->vset != 0 && std::fabs(*fbest - st->fv) <= epsaf ? 1 : 0;
    bool quitfz = false;
    // On improvement the old w moves to v and its offset is shifted by xtry with everything else;
    // the old best becomes w at -xtry.
    if (*imprvd != 0) {
      if (st->wset != 0) {
        st->xv = st->xw - xtry;
        st->fv = st->fw;
        st->vset = 1;
      }
      st->xw = -xtry;
      st->fw = *fbest;
      st->wset = 1;
      *fbest = ftry;
      *alfbst = *alfa;
      st->moved = 1;
      st->extrap = xinxw ? 0 : 1;
      st->a -= xtry;
      st->b -= xtry;
      // A trial at or right of the old best puts the old best on the left, so it becomes a, with
      // fa recording its value for the success test.
      if (xtry >= 0.0) {
        st->a = st->xw;
        st->fa = st->fw;
        st->nsamea = 0;
      } else {
        st->b = st->xw;
        st->nsameb = 0;
        st->braktd = 1;
      }
    } else if (closef != 0 && ftry - *fbest < epsaf) {
      quitfz = true;
    } else {
      if (xtry >= 0.0) {
        st->b = xtry;
        st->nsameb = 0;
        st->braktd = 1;
      } else {
        st->a = xtry;
        st->fa = ftry;
        st->nsamea = 0;
      }
      if (st->wset == 0) {
        st->xw = xtry;
        st->fw = ftry;
        st->wset = 1;
      } else if (ftry < st->fw) {
        st->xv = st->xw;
        st->fv = st->fw;
        st->vset = 1;
        st->xw = xtry;
        st->fw = ftry;
        if (st->moved != 0) st->extrap = xinxw ? 1 : 0;
      } else if (st->moved == 0) {
        st->xw = xtry;
        st->fw = ftry;
      } else if (!(st->vset != 0 && ftry >= st->fv && st->extrap != 0)) {
        if (st->vset != 0 && xinxw) {
          st->xw = st->xv;
          st->fw = st->fv;
        }
        st->xv = xtry;
        st->fv = ftry;
        st->vset = 1;
      }
    }
    // Termination.
    tol = *tolabs + tolrel * *alfbst;
    // Success needs a move, with the decrease from the left end a to the best no greater than
    // -targtg * a; quits holds when the whole interval lies within alfsml.
    found = st->moved != 0 && std::fabs(st->fa - *fbest) <= -targtg * st->a;
    quitf = *numf >= maxf;
    quits = *alfbst + st->b <= alfsml;
    const bool quiti = interval_test(&tol, tolabs, epsaf, toltny, st);
    *done = quitf || quitfz || quits || quiti || found ? 1 : 0;
    if (debug) {
      qel_optimiser_debug_write("e04ucj:\n");
      interval_trace(*alfbst, tol, *numf, closef, *imprvd, st);
      qel_optimiser_debug_printf(" FOUND   QUITI   QUITFZ  QUITS\n %s   %s   %s   %s\n", truth(found), truth(quiti),
                                 truth(quitfz), truth(quits));
      qel_optimiser_debug_printf(" ALFBST  FBEST\n %22.14e %22.14e\n", *alfbst, *fbest);
      qel_optimiser_debug_printf(" ALFAW   FW\n %22.14e %22.14e\n", *alfbst + st->xw, st->fw);
      if (st->vset != 0) qel_optimiser_debug_printf(" ALFAV   FV\n %22.14e %22.14e\n", *alfbst + st->xv, st->fv);
    }
    if (*done == 0) {
      // A new trial step from a parabola through the points known.
      const double xmidpt = 0.5 * (st->a + st->b);
      // gw is the secant slope from the best point to w. With v known after a move, a three-point
      // parabola is used; otherwise g0 joins w in a two-point fit.
      const double gw = (st->fw - *fbest) / st->xw;
      double s, q;
      if (st->moved != 0 && st->vset != 0) {
        const double gv = (st->fv - *fbest) / st->xv;
        s = gv - gw * (st->xv / st->xw);
        q = 2.0 * (gv - gw);
        if (debug) qel_optimiser_debug_write(" Parabolic fit,  three points.\n");
      } else {
        if (st->moved != 0) {
          s = g0 - 2.0 * gw;
          q = 2.0 * (g0 - gw);
        } else {
          s = g0;
          q = 2.0 * (g0 - gw);
        }
        if (debug) qel_optimiser_debug_write(" Parabolic fit,  two points.\n");
      }
      double artifa = st->a, artifb = st->b;
      if (st->braktd == 0) {
        st->xtry = -st->factor * st->xw;
        artifb = st->xtry;
        if (*alfbst + st->xtry < alfmax) st->factor *= 5.0;
      } else if (st->vset != 0 && st->moved != 0) {
        double t;
        if (st->extrap != 0) {
          t = st->xw < 0.0 ? st->b : st->a;
        } else {
          if (st->nsamea > 2 || st->nsameb > 2) {
            st->factor *= 0.2;
            s *= st->factor;
          } else {
            st->factor = 1.0;
          }
          t = xmidpt > 0.0 ? st->b : st->a;
          if (st->nsamea > 2) t = st->a;
          if (st->nsameb > 2) t = st->b;
        }
        const double daux = std::fabs(t);
        const double dtry = st->b - st->a - daux;
        // daux is the distance to the chosen end t and dtry the rest of the interval; the step is
        // the damped ratio form when daux <= dtry, else half the geometric mean, pointed toward t.
        st->xtry = daux <= dtry ? daux * (daux / dtry + 0.1) * kFiveElevenths : 0.5 * std::sqrt(dtry) * std::sqrt(daux);
        if (t < 0.0) st->xtry = -st->xtry;
        if (debug) {
          qel_optimiser_debug_write(" Geo. bisection. XTRY,DAUX,DTRY\n");
          qel_optimiser_debug_printf(" %22.14e %22.14e %22.14e\n", st->xtry, dtry, daux);
        }
        if (st->extrap != 0) {
          if (st->xtry > 0.0)
            artifb = st->xtry;
          else
            artifa = st->xtry;
        }
      } else {
        // Without both v and a move the step is either the mirror of w (extrapolating) or a tenth
        // of the way toward w.
        st->xtry = st->extrap != 0 ? -st->xw : 0.1 * st->xw;
        if (debug) qel_optimiser_debug_printf(" Exponent reduced.  Trial point = %22.14e\n", st->xtry);
      }
      polynomial_step(s, q, st->xw, artifa, artifb, tol, &st->xtry, debug,
                      " Polynomial fit accepted.  XTRY = %22.14e\n");
    }
  }
  if (*done == 0) {
    safeguard(alfmax, *alfbst, tol, alfa, st);
    // Unlike the derivative routine, this one also lifts any trial shorter than tol to tol, toward
    // the interval's middle.
    if (std::fabs(st->xtry) < tol) {
      st->xtry = 0.5 * (st->a + st->b) > 0.0 ? tol : -tol;
      *alfa = *alfbst + st->xtry;
    }
  } else {
    *end = search_end(badfun, quits, found, *alfbst >= alfmax, quitf, st);
  }
  if (debug) {
    qel_optimiser_debug_write("e04ucj:\n");
    qel_optimiser_debug_write(kRule);
  }
}

void e04ucj(int *first, bool debug, int *done, int *imprvd, int *inform, int maxf, int *numf, double alfmax,
            double alfsml, double epsaf, double g0, double targtg, double ftry, double *tolabs, double tolrel,
            double toltny, double *alfa, double *alfbst, double *fbest, QelSqpLinesearchState *st) {
  QelSqpSearchEnd end = QelSqpSearchEnd::kConditionsMet;
  qel_sqp_search_step_values(first, debug, done, imprvd, &end, maxf, numf, alfmax, alfsml, epsaf, g0, targtg, ftry,
                             tolabs, tolrel, toltny, alfa, alfbst, fbest, st);
  if (*done != 0) *inform = qel_sqp_search_inform(end, 0);
}

// Each pass calls the step routine chosen by needfd, keeps the data of an improved point, stops
// when done, and otherwise evaluates the functions at x1 + alfa dx. ftry is the merit function
// shifted by oldf and by kMu grdalf alfa, so sufficient decrease means ftry < 0.
void qel_sqp_linesearch(const QelSqpSearchProblem &pb, const QelSqpSearchSteps &sv, const QelSqpSearchPoint &pt) {
  // The problem.
  const int needfd = pb.needfd, n = pb.n, ncnlin = pb.ncnlin, tdcj = pb.tdcj, tdcju = pb.tdcju;
  const QelConstraintFunction confun = pb.confun;
  const QelObjectiveFunction objfun = pb.objfun;
  const double alfsml = pb.alfsml, dxnorm = pb.dxnorm, epsrf = pb.epsrf, eta = pb.eta, grdalf = pb.grdalf;
  const double glf1 = pb.glf1, qpcurv = pb.qpcurv, xnorm = pb.xnorm;
  const double *cmul1 = pb.cmul1, *cs1 = pb.cs1, *dx = pb.dx, *dlam = pb.dlam, *dslk = pb.dslk;
  const double *qpmul = pb.qpmul, *rho = pb.rho, *slk1 = pb.slk1, *x1 = pb.x1;
  const QelMeritRecord *merit = pb.merit;
  const int *debug = pb.debug;
  QelCallContext *comm = pb.comm;
  // The end, counts and steps.
  QelSqpSearchEnd *end = sv.end;
  int *nfun = sv.nfun, *ngrad = sv.ngrad, *needc = sv.needc;
  double *alfa = sv.alfa, *alfbnd = sv.alfbnd, *alfmax = sv.alfmax;
  // The point.
  double *gdx = pt.gdx, *glf2 = pt.glf2, *objf = pt.objf, *objalf = pt.objalf;
  double *c = pt.c, *c2 = pt.c2, *cjac = pt.cjac, *cjacu = pt.cjacu, *cjdx = pt.cjdx, *cjdx2 = pt.cjdx2;
  double *cmul = pt.cmul, *cs2 = pt.cs2, *grad = pt.grad, *gradu = pt.gradu, *slk = pt.slk, *x = pt.x;
  double *work = pt.work;

  const bool trace = qel_ws_trace(debug, 1);
  const bool step_trace = qel_ws_trace(debug, 4);
  const double eps = x02ajc();
  const double rhomax = merit->rhomax;
  const double scale = merit->scale;
  auto jac = [](double *m, int td, int i) { return m + static_cast<std::ptrdiff_t>(i) * td; };

  // Set-up.
  double curvlf = DBL_MAX, cs1jdx = DBL_MAX;
  // cs1jdx is needed only for the curvature test below, which runs only with derivatives and
  // nonlinear constraints; otherwise it stays DBL_MAX.
  if (needfd == 0 && ncnlin > 0) cs1jdx = dot(ncnlin, cs1, cjdx);
  comm->first = 0;
  const double oldf = *objalf;
  // Searching with values alone is allowed 15 evaluations, with derivatives 10.
  const int maxf = needfd != 0 ? 15 : 10;
  const double epsaf = (std::fabs(*objalf) + 1.0) * epsrf;
  const double tolrx = math::pow(eps, 0.8);
  // tolabs turns the relative tolerance into a step length, capped at alfmax. Example: xnorm = 9,
  // tolrx = 1e-12, dxnorm = 2, alfmax = 1 gives 1e-11 < 2, so tolabs = 5e-12.
  double tolabs = (xnorm + 1.0) * tolrx < dxnorm * *alfmax ? (xnorm + 1.0) * tolrx / dxnorm : *alfmax;
  const double tolrel = std::max(tolrx, eps);
  double t = 0.0;
  // t is the largest relative change of any variable per unit step; when tolabs would move some
  // variable by more than tolrx, toltny is cut to 1 / t.
  for (int j = 0; j < n; ++j) t = std::max(t, std::fabs(dx[j]) / (tolrx * (std::fabs(x[j]) + 1.0)));
  const double toltny = t * tolabs > 1.0 ? 1.0 / t : tolabs;
  // g0 and the starting best slope are 0.9999 grdalf; targtg scales grdalf by kMu - eta.
  double alfbst = 0.0, fbest = 0.0, gbest = 0.9999 * grdalf;
  const double targtg = (kMu - eta) * grdalf;
  const double g0 = gbest;
  if (ncnlin > 0)
    for (int i = 0; i < ncnlin; ++i) needc[i] = 1;
  int first = 1;
  // comm->flag is set to 2 when gradients are wanted (needfd zero) and to 0 otherwise.
  comm->flag = needfd != 0 ? 0 : 2;

  QelSqpLinesearchState st{};
  int done = 0, imprvd = 0, numf = 0;
  double ftry = 0.0, gtry = 0.0, tobj = 0.0, merit_value = 0.0, trial_gdx = 0.0, trial_glf2 = 0.0;
  for (;;) {
    if (needfd != 0)
      qel_sqp_search_step_values(&first, step_trace, &done, &imprvd, end, maxf, &numf, *alfmax, alfsml, epsaf, g0,
                                 targtg, ftry, &tolabs, tolrel, toltny, alfa, &alfbst, &fbest, &st);
    else
      qel_sqp_search_step(&first, step_trace, &done, &imprvd, end, maxf, &numf, *alfmax, epsaf, g0, targtg, ftry,
                          gtry, &tolabs, tolrel, toltny, alfa, &alfbst, &fbest, &gbest, &st);
    // The trial's results are held in separate arrays (tobj, merit_value, c2, gradu, cjacu) and
    // copied to the caller's only once the step routine reports them best, so those arrays always
    // describe the best point. This runs before the done test so a final improvement is kept.
    if (imprvd != 0) {
      // The point evaluated last is the best so far: keep what belongs to it.
      *objf = tobj;
      *objalf = merit_value;
      if (ncnlin > 0)
        for (int i = 0; i < ncnlin; ++i) c[i] = c2[i];
      if (needfd == 0) {
        for (int j = 0; j < n; ++j) grad[j] = gradu[j];
        *gdx = trial_gdx;
        *glf2 = trial_glf2;
        if (ncnlin > 0) {
          for (int i = 0; i < ncnlin; ++i) {
            cjdx[i] = cjdx2[i];
            for (int j = 0; j < n; ++j) jac(cjac, tdcj, i)[j] = jac(cjacu, tdcju, i)[j];
          }
        }
      }
    }
    if (done != 0) break;

    // Evaluate the problem functions at the trial step.
    for (int j = 0; j < n; ++j) x[j] = x1[j] + *alfa * dx[j];
    double fterm = 0.0;
    if (ncnlin > 0) {
      // Multipliers move along dlam only for steps up to 1; a longer step keeps their previous
      // values.
      if (*alfa <= 1.0)
        for (int i = 0; i < ncnlin; ++i) cmul[i] = cmul1[i] + *alfa * dlam[i];
      for (int i = 0; i < ncnlin; ++i) slk[i] = slk1[i] + *alfa * dslk[i];
      comm->first = 0;
      confun(n, ncnlin, needc, x, c2, cjacu, comm);
      // A negative flag from the user's function ends the search at once, without adding the
      // evaluations to nfun or ngrad.
      if (comm->flag < 0) {
        *end = QelSqpSearchEnd::kUserStop;
        return;
      }
      for (int i = 0; i < ncnlin; ++i) {
        cs2[i] = c2[i] - slk[i];
        work[i] = rho[i] * cs2[i];
      }
      // fterm = cmul . cs2 - (scale / 2) sum rho_i cs2_i^2, so the merit value tobj - fterm is the
      // augmented Lagrangian at the trial.
      fterm = dot(ncnlin, cmul, cs2) - scale * dot(ncnlin, work, cs2) / 2.0;
    }
    comm->nf += 1;
    objfun(n, x, &tobj, gradu, comm);
    if (comm->flag < 0) {
      *end = QelSqpSearchEnd::kUserStop;
      return;
    }
    merit_value = ncnlin > 0 ? tobj - fterm : tobj;
    ftry = merit_value - oldf - kMu * grdalf * *alfa;

    // The directional derivative of the merit function.
    if (needfd == 0) {
      // The derivative of the merit function along dx: g . dx - cmul . (J dx - dslk), minus dlam .
      // cs2 for steps up to 1, plus scale sum rho_i (J dx - dslk)_i cs2_i; the final kMu grdalf
      // term matches the shift in ftry.
      gtry = dot(n, gradu, dx);
      trial_gdx = gtry;
      trial_glf2 = gtry;
      if (ncnlin > 0) {
        for (int i = 0; i < ncnlin; ++i) {
          cjdx2[i] = dot(n, jac(cjacu, tdcju, i), dx);
          work[i] = cjdx2[i] - dslk[i];
        }
        gtry -= dot(ncnlin, cmul, work);
        if (*alfa <= 1.0) gtry -= dot(ncnlin, dlam, cs2);
        for (int i = 0; i < ncnlin; ++i) work[i] *= rho[i];
        gtry += scale * dot(ncnlin, work, cs2);
        trial_glf2 = trial_gdx - dot(ncnlin, cjdx2, qpmul);
        // Only for steps in [alfbnd, alfmax): when the curvature of the Lagrangian falls short of
        // 0.1 qpcurv by more than rhomax times the change in cs . J dx, the bound doubles, capped
        // at alfmax; otherwise alfmax shrinks to alfa, so no longer step is tried.
        if (*alfbnd <= *alfa && *alfa < *alfmax) {
          // The curvature of the Lagrangian along dx: a step where it is
          // too small either lets the bound grow or ends the search here.
          const double csjdx = dot(ncnlin, cs2, cjdx2);
          if (trace) {
            qel_optimiser_debug_write("e04ucr:\n");
            qel_optimiser_debug_write("E04UCR\n");
            qel_optimiser_debug_write("  CSJDX        CS1JDX         CURVLF\n");
            qel_optimiser_debug_printf(" %14.2e %14.2e %14.2e\n", csjdx, cs1jdx, curvlf);
          }
          curvlf = trial_glf2 - glf1;
          const double rhobfs = std::max(0.1 * qpcurv - curvlf, 0.0);
          if (rhobfs > std::fabs(csjdx - cs1jdx) * rhomax)
            *alfbnd = std::min(2.0 * *alfa, *alfmax);
          else
            *alfmax = *alfa;
          if (trace) {
            qel_optimiser_debug_write("e04ucr:\n");
            qel_optimiser_debug_write("E04UCR\n");
            qel_optimiser_debug_write("ALFBND          ALFA        ALFMAX\n");
            qel_optimiser_debug_printf(" %14.2e %14.2e %14.2e\n", *alfbnd, *alfa, *alfmax);
          }
        }
      }
      gtry -= kMu * grdalf;
    }
  }

  // The accepted step.
  *nfun += numf;
  if (needfd == 0) *ngrad += numf;
  *alfa = alfbst;
  // When the last trial was not the best, x, the multipliers and the slacks are rebuilt at alfbst,
  // and cs2 from c, which already holds the best point's constraint values.
  if (imprvd == 0) {
    for (int j = 0; j < n; ++j) x[j] = x1[j] + *alfa * dx[j];
    if (ncnlin > 0) {
      if (*alfa <= 1.0)
        for (int i = 0; i < ncnlin; ++i) cmul[i] = cmul1[i] + *alfa * dlam[i];
      for (int i = 0; i < ncnlin; ++i) {
        slk[i] = slk1[i] + *alfa * dslk[i];
        cs2[i] = c[i] - slk[i];
      }
    }
  }
  if (trace) {
    qel_optimiser_debug_write("e04nch:\n");
    qel_optimiser_debug_printf("E04UCR - INFORM = %1" PRId64 "\n",
                               std::int64_t{qel_sqp_search_inform(*end, comm->flag)});
  }
}

// Packs the arguments into the three records; inform combines the search end with comm->flag, so a
// user stop is reported as well.
void e04ucr(int needfd, int *inform, int n, int ncnlin, int tdcj, int tdcju, int *nfun, int *ngrad, int needc[],
            QelConstraintFunction confun, QelObjectiveFunction objfun, double *alfa, double *alfbnd,
            double *alfmax, double alfsml, double dxnorm, double epsrf, double eta, double *gdx, double grdalf,
            double glf1, double *glf2, double *objf, double *objalf, double qpcurv, double xnorm, double c[],
            double c2[], double cjac[], double cjacu[], double cjdx[], double cjdx2[], const double cmul1[],
            double cmul[], const double cs1[], double cs2[], const double dx[], const double dlam[],
            const double dslk[], double grad[], double gradu[], const double qpmul[], const double rho[],
            const double slk1[], double slk[], const double x1[], double x[], double work[],
            const QelMeritRecord *merit, const int debug[6], QelCallContext *comm) {
  QelSqpSearchEnd end = QelSqpSearchEnd::kConditionsMet;
  qel_sqp_linesearch(QelSqpSearchProblem{needfd, n, ncnlin, tdcj, tdcju, confun, objfun, alfsml, dxnorm, epsrf, eta,
                                         grdalf, glf1, qpcurv, xnorm, cmul1, cs1, dx, dlam, dslk, qpmul, rho, slk1, x1,
                                         merit, debug, comm},
                     QelSqpSearchSteps{&end, nfun, ngrad, needc, alfa, alfbnd, alfmax},
                     QelSqpSearchPoint{gdx, glf2, objf, objalf, c, c2, cjac, cjacu, cjdx, cjdx2, cmul, cs2, grad, gradu,
                                       slk, x, work});
  *inform = qel_sqp_search_inform(end, comm->flag);
}

}  // namespace qel
