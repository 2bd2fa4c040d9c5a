// Globally adaptive bisection with extrapolation by the epsilon algorithm,
// over a finite interval (21-point rule) and over an infinite range mapped
// onto (0, 1] (15-point rule), in both flavours.
//
// The subinterval with the largest error estimate is bisected until the
// sum of the estimates meets the tolerance.  From the moment the largest
// errors sit in the smallest subintervals, the sequence of partial sums is
// extrapolated; a limit on subintervals, round-off, an interval too small
// for its position or divergence ends the loop with a status.
#include <algorithm>
#include <cmath>

#include "foundation/flavour.h"
#include "foundation/services.h"
#include "support/quadrature/internal.h"

namespace qel {

namespace {

struct LoopConstants {
  double eps;
  double uflow;
  double oflow;
};

// The constants of a flavour (foundation/flavour.h).
template <class Flavour>
LoopConstants loop_constants() {
  return {Flavour::precision(), Flavour::safe(), 1.0 / Flavour::safe()};
}

struct LoopArrays {
  double *alist;
  double *blist;
  double *elist;
  double *rlist;
  int *iord;
  int limit;
};

// What the loop hands back beside result and abserr.
struct LoopOutcome {
  int ier = 0;   // final status, 0 .. 5
  int last = 0;  // number of subintervals
  double a1 = 0.0;  // the interval bisected last
  double b2 = 0.0;
};

// The loop.  rule(u, v, R, E, A, D) applies the rule to [u, v]; extrap(...)
// is the flavour's epsilon step and order(...) its ordering.  `a`, `b` are
// the interval (0 and 1 for a mapped range).  `plain_step17` selects the
// reading of the choice between the extrapolated and the summed result
// that the by-value finite loop uses.
template <class Rule, class Extrap, class Order>
LoopOutcome adaptive_loop(Rule &&rule, Extrap &&extrap, Order &&order, double a, double b, double epsabs,
                          double epsrel, const LoopArrays &arr, double *result, double *abserr,
                          const LoopConstants &m, bool plain_step17) {
  auto AL = [&](int k) -> double & { return arr.alist[k - 1]; };
  auto BL = [&](int k) -> double & { return arr.blist[k - 1]; };
  auto EL = [&](int k) -> double & { return arr.elist[k - 1]; };
  auto RL = [&](int k) -> double & { return arr.rlist[k - 1]; };
  auto IO = [&](int k) -> int & { return arr.iord[k - 1]; };
  const int limit = arr.limit;

  LoopOutcome out;
  int ier = 0;
  int last = 0;
  *result = 0.0;
  *abserr = 0.0;
  AL(1) = a;
  BL(1) = b;
  RL(1) = 0.0;
  EL(1) = 0.0;
  IO(1) = 0;

  // First application.
  double defabs = 0.0;  // A of the first application
  double resabs = 0.0;  // D of the first application
  rule(a, b, result, abserr, &defabs, &resabs);
  const double dres = std::fabs(*result);
  double errbnd = std::max(epsabs, epsrel * dres);
  last = 1;
  RL(1) = *result;
  EL(1) = *abserr;
  IO(1) = 1;

  auto finish = [&]() {
    IO(1) = last;
    if (ier > 2) ier -= 1;
    out.ier = ier;
    out.last = last;
    return out;
  };

  if ((*abserr <= errbnd && *abserr != resabs) || *abserr == 0.0) return finish();
  if (limit == 1) ier = 1;
  if (*abserr <= 100.0 * m.eps * defabs && *abserr > errbnd) ier = 2;
  if (ier != 0) return finish();

  double rlist2[kEpsilonTableSize] = {};
  int numrl2 = 2;
  rlist2[0] = *result;
  double errmax = *abserr;
  int maxerr = 1;
  double area = *result;
  double errsum = *abserr;
  *abserr = m.oflow;
  int nrmax = 1;
  int nres = 0;
  int ktmin = 0;
  int iroff1 = 0, iroff2 = 0, iroff3 = 0;
  int ierro = 0;
  bool extrap_on = false;
  bool noext = false;
  const int ksgn = dres >= (1.0 - 50.0 * m.eps) * defabs ? 1 : -1;
  double small = 0.0, erlarg = 0.0, ertest = 0.0, correc = 0.0;
  double res3la[3] = {0.0, 0.0, 0.0};

  bool sum_up = false;  // leave the loop for the summed result
  for (last = 2; last <= limit; ++last) {
    // Bisect the subinterval with the largest error estimate.
    const double a1 = AL(maxerr);
    const double b2 = BL(maxerr);
    const double b1 = 0.5 * (a1 + b2);
    const double a2 = b1;
    out.a1 = a1;
    out.b2 = b2;
    const double erlast = errmax;
    double area1, error1, defab1, area2, error2, defab2, unused;
    rule(a1, b1, &area1, &error1, &unused, &defab1);
    rule(a2, b2, &area2, &error2, &unused, &defab2);
    const double area12 = area1 + area2;
    const double erro12 = error1 + error2;
    errsum = errsum + erro12 - errmax;
    area = area + area12 - RL(maxerr);
    if (!(defab1 == error1 || defab2 == error2)) {
      if (std::fabs(RL(maxerr) - area12) <= 1.0e-5 * std::fabs(area12) && erro12 >= 0.99 * errmax) {
        if (extrap_on) {
          ++iroff2;
        } else {
          ++iroff1;
        }
      }
      if (last > 10 && erro12 > errmax) ++iroff3;
    }
    errbnd = std::max(epsabs, epsrel * std::fabs(area));
    // The half with the larger error keeps the number maxerr.
    if (error2 > error1) {
      AL(maxerr) = a2;
      AL(last) = a1;
      BL(last) = b1;
      RL(maxerr) = area2;
      RL(last) = area1;
      EL(maxerr) = error2;
      EL(last) = error1;
    } else {
      AL(last) = a2;
      BL(maxerr) = b1;
      BL(last) = b2;
      RL(maxerr) = area1;
      RL(last) = area2;
      EL(maxerr) = error1;
      EL(last) = error2;
    }
    order(limit, last, &maxerr, &errmax, arr.elist, arr.iord, &nrmax);
    if (errsum <= errbnd) {
      sum_up = true;
      break;
    }
    if (last == limit) ier = 1;
    if (iroff1 + iroff2 >= 10 || iroff3 >= 20) ier = 2;
    if (iroff2 >= 5) ierro = 3;
    // The interval has become too small for its position.
    if (std::max(std::fabs(a1), std::fabs(b2)) <= (1.0 + 1000.0 * m.eps) * (std::fabs(a2) + 1000.0 * m.uflow))
      ier = 4;
    if (ier > 1) break;
    if (last == 2) {
      small = 0.375 * std::fabs(b - a);
      erlarg = errsum;
      ertest = errbnd;
      rlist2[1] = area;
      continue;
    }
    if (noext) continue;
    erlarg -= erlast;
    if (std::fabs(b1 - a1) > small) erlarg += erro12;
    if (!extrap_on) {
      // Bisect the large intervals first.
      if (std::fabs(BL(maxerr) - AL(maxerr)) > small) continue;
      extrap_on = true;
      nrmax = 2;
    }
    if (ierro != 3 && erlarg > ertest) {
      // Large intervals among those with the largest errors are bisected
      // before the next extrapolation.
      const int id = nrmax;
      const int jupbnd = last > 2 + limit / 2 ? limit + 3 - last : last;
      bool wide = false;
      for (int k = id; k <= jupbnd; ++k) {
        maxerr = IO(nrmax);
        errmax = EL(maxerr);
        if (std::fabs(BL(maxerr) - AL(maxerr)) > small) {
          wide = true;
          break;
        }
        ++nrmax;
      }
      if (wide) continue;
    }
    // Extrapolate.
    ++numrl2;
    rlist2[numrl2 - 1] = area;
    double reseps = 0.0, abseps = 0.0;
    extrap(&numrl2, rlist2, &reseps, &abseps, res3la, &nres);
    ++ktmin;
    if (ktmin > 5 && *abserr < 1.0e-3 * errsum) ier = 5;
    if (abseps < *abserr) {
      ktmin = 0;
      *abserr = abseps;
      *result = reseps;
      correc = erlarg;
      ertest = std::max(epsabs, epsrel * std::fabs(reseps));
      if (*abserr <= ertest) {
        if (ier == 1) ier = 0;
        break;
      }
    }
    if (numrl2 == 1) noext = true;
    if (ier == 5 || ier == 1) break;
    maxerr = IO(1);
    errmax = EL(maxerr);
    nrmax = 1;
    extrap_on = false;
    small *= 0.5;
    erlarg = errsum;
  }
  if (last > limit) last = limit;

  if (!sum_up) {
    // Assessment: the extrapolated or the summed result, and the test for
    // divergence.
    bool test_divergence = false;
    if (*abserr == m.oflow) {
      sum_up = true;
    } else if (ier + ierro == 0) {
      test_divergence = true;
    } else {
      if (ierro == 3) *abserr += correc;
      if (ier == 0) ier = 3;
      if (plain_step17) {
        if (*result == 0.0 || area == 0.0) {
          test_divergence = true;
        } else if (*abserr / std::fabs(*result) > errsum / std::fabs(area) || *abserr > errsum) {
          sum_up = true;
        } else {
          test_divergence = true;
        }
      } else if (*result != 0.0 && area != 0.0) {
        if (*abserr / std::fabs(*result) > errsum / std::fabs(area)) {
          sum_up = true;
        } else {
          test_divergence = true;
        }
      } else if (*abserr > errsum) {
        sum_up = true;
      } else if (area == 0.0) {
        return finish();
      } else {
        test_divergence = true;
      }
    }
    if (test_divergence) {
      if (ksgn == -1 && std::max(std::fabs(*result), std::fabs(area)) <= 0.01 * defabs) return finish();
      if (0.01 > *result / area || *result / area > 100.0 || errsum > std::fabs(area)) ier = 6;
      return finish();
    }
  }
  // The summed result.
  *result = 0.0;
  for (int k = 1; k <= last; ++k) *result += RL(k);
  *abserr = errsum;
  return finish();
}

LoopArrays arrays(double *alist, double *blist, double *elist, double *rlist, int *iord, int limit) {
  return LoopArrays{alist, blist, elist, rlist, iord, limit};
}

// Maps the t-interval of a bad-behaviour failure back to x: y1 from a1,
// y2 from b2.
void map_back(double bound, int inf, double a1, double b2, double *y1, double *y2) {
  if (inf == 2) {
    *y1 = (1.0 - a1) / a1;
    *y2 = (1.0 - b2) / b2;
  } else {
    const double s = inf;
    *y1 = bound + s * (1.0 - a1) / a1;
    *y2 = bound + s * (1.0 - b2) / b2;
  }
}

// The by-reference error ordering in the by-value shape that adaptive_loop
// calls.
void order_errors_by_reference(int lim, int last, int *maxerr, double *errmax, const double *el, int *io,
                               int *nrmax) {
  qel_quad_order_errors_f(&lim, &last, maxerr, errmax, el, io, nrmax);
}

}  // namespace

void qel_quad_adaptive(QelIntegrand f, double a, double b, double epsabs, double epsrel, double *alist,
                       double *blist, double *elist, double *rlist, int limit, int *iord, double *result,
                       double *abserr, int *neval, int *ier, int *count, char *message, void *comm) {
  auto rule = [&](double u, double v, double *R, double *E, double *A, double *D) {
    qel_quad_kronrod21(f, u, v, R, E, A, D, count, comm);
  };
  const LoopOutcome out = adaptive_loop(rule, qel_quad_extrapolate, qel_quad_order_errors, a, b, epsabs, epsrel,
                                        arrays(alist, blist, elist, rlist, iord, limit), result, abserr,
                                        loop_constants<ValueFlavour>(), true);
  *neval = 42 * out.last - 21;
  *ier = out.ier;
  if (out.ier == 3) qel_format<QE_QUAD_BAD_SUBDIV>(message, kMessageSize, out.a1, out.b2);
}

void qel_quad_adaptive_infinite(QelIntegrand f, double bound, int inf, double epsabs, double epsrel, double *alist,
                                double *blist, double *elist, double *rlist, int limit, int *iord, double *result,
                                double *abserr, int *neval, int *ier, int *count, char *message, void *comm) {
  const double boun = inf == 2 ? 0.0 : bound;
  auto rule = [&](double u, double v, double *R, double *E, double *A, double *D) {
    qel_quad_kronrod15_infinite(f, boun, inf, u, v, R, E, A, D, count, comm);
  };
  const LoopOutcome out = adaptive_loop(rule, qel_quad_extrapolate, qel_quad_order_errors, 0.0, 1.0, epsabs,
                                        epsrel, arrays(alist, blist, elist, rlist, iord, limit), result, abserr,
                                        loop_constants<ValueFlavour>(), false);
  *neval = 30 * out.last - 15;
  if (inf == 2) *neval *= 2;
  *ier = out.ier;
  if (out.ier == 3) {
    double y1, y2;
    map_back(boun, inf, out.a1, out.b2, &y1, &y2);
    if (inf == 2) {
      *ier = 7;
      qel_format<QE_QUAD_BAD_SUBDIV_INTS>(message, kMessageSize, y2, y1, -y1, -y2);
    } else {
      qel_format<QE_QUAD_BAD_SUBDIV>(message, kMessageSize, std::min(y1, y2), std::max(y1, y2));
    }
  }
}

void qel_quad_adaptive_f(QuadUserFunction F, QuadEvaluator ev, const double *a, const double *b,
                         const double *epsabs, const double *epsrel, double *alist, double *blist, double *elist,
                         double *rlist, const int *limit, int *iord, double *result, double *abserr, int *neval,
                         int *ier, double *x1, double *x2, void *u1, void *u2) {
  auto rule = [&](double u, double v, double *R, double *E, double *A, double *D) {
    qel_quad_kronrod21_f(F, ev, &u, &v, R, E, A, D, u1, u2);
  };
  const LoopOutcome out = adaptive_loop(rule, qel_quad_extrapolate_f, order_errors_by_reference, *a, *b,
                                        *epsabs, *epsrel, arrays(alist, blist, elist, rlist, iord, *limit), result,
                                        abserr, loop_constants<RefFlavour>(), false);
  *neval = 42 * out.last - 21;
  *ier = out.ier;
  if (out.ier == 3) {
    *x1 = out.a1;
    *x2 = out.b2;
  }
}

void qel_quad_adaptive_infinite_f(QuadUserFunction F, QuadEvaluator ev, const double *bound, const int *inf,
                                  const double *epsabs, const double *epsrel, double *alist, double *blist,
                                  double *elist, double *rlist, const int *limit, int *iord, double *result,
                                  double *abserr, int *neval, int *ier, double *x1, double *x2, double *x3,
                                  double *x4, void *u1, void *u2) {
  const int range = *inf;
  const double boun = range == 2 ? 0.0 : *bound;
  auto rule = [&](double u, double v, double *R, double *E, double *A, double *D) {
    qel_quad_kronrod15_infinite_f2(F, ev, &boun, &range, &u, &v, R, E, A, D, u1, u2);
  };
  const LoopOutcome out = adaptive_loop(rule, qel_quad_extrapolate_f, order_errors_by_reference, 0.0, 1.0,
                                        *epsabs, *epsrel, arrays(alist, blist, elist, rlist, iord, *limit), result,
                                        abserr, loop_constants<RefFlavour>(), false);
  *neval = 30 * out.last - 15;
  if (range == 2) *neval *= 2;
  *ier = out.ier;
  if (out.ier == 3) {
    double y1, y2;
    map_back(boun, range, out.a1, out.b2, &y1, &y2);
    if (range == 2) {
      *x1 = y2;
      *x2 = y1;
      *x3 = -y1;
      *x4 = -y2;
    } else {
      *x1 = std::min(y1, y2);
      *x2 = std::max(y1, y2);
    }
  }
}

void qel_quad_semi_infinite(QuadUserFunction F, QuadEvaluator4 ev, const double *bound, const int *inf,
                            const double *epsabs, const double *epsrel, double *result, double *abserr, int *ier,
                            void *u1, void *u2, void *u3, void *u4) {
  constexpr int kLimit = 200;
  double alist[kLimit], blist[kLimit], elist[kLimit], rlist[kLimit];
  int iord[kLimit];
  const int range = *inf;
  const double boun = range == 2 ? 0.0 : *bound;
  auto rule = [&](double u, double v, double *R, double *E, double *A, double *D) {
    qel_quad_kronrod15_infinite_f(F, ev, &boun, &range, &u, &v, R, E, A, D, u1, u2, u3, u4);
  };
  const LoopOutcome out = adaptive_loop(rule, qel_quad_extrapolate_f, order_errors_by_reference, 0.0, 1.0, *epsabs,
                                        *epsrel, arrays(alist, blist, elist, rlist, iord, kLimit), result, abserr,
                                        loop_constants<RefFlavour>(), false);
  *ier = out.ier;
}

}  // namespace qel
