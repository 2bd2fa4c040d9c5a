// The line search of the SQP major iteration and its step bound: searches
// on one-dimensional merit functions against their minimisers in closed
// form, the first-call refusals, the cramped and short-interval endings,
// the replacement of a first trial beyond the bound, and the step bound on
// hand cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

// One-dimensional objectives f(x) with their minimiser on [0, alfmax]
// worked out by hand: (x - 0.7)^2 has its minimum at 0.7; (x - 2)^4 + x
// at 2 - 4^(-1/3) (where 4 (x - 2)^3 = -1); (x - 5)^2 decreases up to the
// bound 1.
struct Objective1d {
  const char *name;
  double (*f)(double);
  double (*g)(double);
  double alfmax;
  double minimiser;
  bool at_bound;
};

double quad_f(double x) { return (x - 0.7) * (x - 0.7); }
double quad_g(double x) { return 2.0 * (x - 0.7); }
double quart_f(double x) { return std::pow(x - 2.0, 4) + x; }
double quart_g(double x) { return 4.0 * std::pow(x - 2.0, 3) + 1.0; }
double far_f(double x) { return (x - 5.0) * (x - 5.0); }
double far_g(double x) { return 2.0 * (x - 5.0); }

const Objective1d kObjectives[] = {
    {"quadratic", quad_f, quad_g, 2.0, 0.7, false},
    {"quartic", quart_f, quart_g, 3.0, 2.0 - std::cbrt(0.25), false},
    {"minimum beyond the bound", far_f, far_g, 1.0, 1.0, true},
};

struct Search {
  const Objective1d *obj;
  int evaluations = 0;
};

void objfun(int, const double x[], double *objf, double g[], QelCallContext *comm) {
  auto *s = static_cast<Search *>(comm->user[0]);
  ++s->evaluations;
  *objf = s->obj->f(x[0]);
  if (comm->flag == 2) g[0] = s->obj->g(x[0]);
}

struct SearchResult {
  int inform;
  double alfa;
  double x;
  double objf;
  double grad;
  int nfun;
  int evaluations;
};

SearchResult run_search(const Objective1d &obj, int needfd, double eta, double first_step) {
  Search s{&obj};
  QelCallContext comm{};
  comm.user[0] = &s;
  const double x1 = 0.0, dx = 1.0;
  double x = x1, objf = obj.f(x1), objalf = objf, grad = obj.g(x1), gradu = 0.0;
  double alfa = first_step, alfbnd = obj.alfmax, alfmax = obj.alfmax, gdx = grad * dx, glf2 = 0.0;
  int inform = -99, nfun = 0, ngrad = 0, needc = 0;
  double none = 0.0;
  QelMeritRecord merit{1.0 / x02ajc(), 0.0, 1.0, 1.0, 1};
  const int debug[6] = {0, 0, 0, 0, 0, 0};
  e04ucr(needfd, &inform, 1, 0, 1, 1, &nfun, &ngrad, &needc, nullptr, objfun, &alfa, &alfbnd, &alfmax, 1e-10, 1.0,
         1e-15, eta, &gdx, grad * dx, grad * dx, &glf2, &objf, &objalf, 1.0, 0.0, &none, &none, &none, &none, &none,
         &none, &none, &none, &none, &none, &dx, &none, &none, &grad, &gradu, &none, &none, &none, &none, &x1, &x,
         &none, &merit, debug, &comm);
  return {inform, alfa, x, objf, grad, nfun, s.evaluations};
}

TEST(SqpLinesearch, WithDerivativesMeetsTheSlopeTestNearTheMinimiser) {
  const double eta = 0.01;
  for (const auto &obj : kObjectives) {
    SCOPED_TRACE(obj.name);
    const SearchResult r = run_search(obj, 0, eta, 1.0);
    const double g0 = obj.g(0.0);
    EXPECT_EQ(r.x, r.alfa);
    EXPECT_EQ(r.objf, obj.f(r.alfa));
    EXPECT_EQ(r.nfun, r.evaluations);
    // Sufficient decrease.
    EXPECT_LE(obj.f(r.alfa) - obj.f(0.0) - 0.0001 * g0 * r.alfa, 0.0);
    if (obj.at_bound) {
      // The bound is evaluated and kept: the merit function still falls there.
      EXPECT_EQ(r.alfa, obj.alfmax);
      EXPECT_EQ(r.inform, 3);
      EXPECT_EQ(r.grad, obj.g(obj.alfmax));
    } else {
      EXPECT_EQ(r.inform, 1);
      // The search ends when |psi'| <= (eta - 0.0001)|f'(0)|.
      const double targtg = (0.0001 - eta) * g0;
      EXPECT_LE(std::fabs(obj.g(r.alfa) - 0.0001 * g0), targtg);
      EXPECT_EQ(r.grad, obj.g(r.alfa));
      // The minimiser lies within that slope divided by the least curvature
      // between the two points.
      const double lo = std::min(r.alfa, obj.minimiser), hi = std::max(r.alfa, obj.minimiser);
      double curvature = 2.0;  // the quadratic's
      if (obj.f == quart_f) curvature = 12.0 * std::min(std::pow(lo - 2.0, 2), std::pow(hi - 2.0, 2));
      EXPECT_LE(std::fabs(r.alfa - obj.minimiser), (targtg + 0.0001 * std::fabs(g0)) / curvature);
    }
  }
}

TEST(SqpLinesearch, WithValuesOnlyFindsADecreasingStepNearTheMinimiser) {
  const double eta = 0.01;
  for (const auto &obj : kObjectives) {
    SCOPED_TRACE(obj.name);
    const SearchResult r = run_search(obj, 1, eta, 1.0);
    EXPECT_EQ(r.x, r.alfa);
    EXPECT_EQ(r.objf, obj.f(r.alfa));
    EXPECT_EQ(r.nfun, r.evaluations);
    EXPECT_LE(r.evaluations, 15);
    EXPECT_LE(obj.f(r.alfa) - obj.f(0.0) - 0.0001 * obj.g(0.0) * r.alfa, 0.0);
    if (obj.at_bound) {
      EXPECT_EQ(r.alfa, obj.alfmax);
    } else {
      EXPECT_TRUE(r.inform == 1 || r.inform == 3) << r.inform;
      // The best value found lies below every value on a grid of the
      // interval except within a step of the fit's accuracy of the minimiser:
      // the brute-force minimum on 20001 points differs by less than the
      // decrease the search still had to gain (eta |f'(0)| |step|).
      double fmin = obj.f(0.0);
      for (int k = 0; k <= 20000; ++k) fmin = std::min(fmin, obj.f(obj.alfmax * k / 20000.0));
      EXPECT_LE(obj.f(r.alfa) - fmin, eta * std::fabs(obj.g(0.0)) * obj.minimiser);
    }
  }
}

struct StepCall {
  int first = 1, done = 0, imprvd = 0, inform = -1, numf = -1;
  double tolabs, alfa, alfbst = -1.0, fbest = 0.0, gbest;
  QelSqpLinesearchState st{};
};

void call_step(bool values_only, StepCall &c, double alfmax, double alfsml, double g0, double toltny, double ftry,
               double gtry) {
  if (values_only)
    e04ucj(&c.first, false, &c.done, &c.imprvd, &c.inform, 100, &c.numf, alfmax, alfsml, 1e-14, g0, 0.9 * -g0,
           ftry, &c.tolabs, 1e-12, toltny, &c.alfa, &c.alfbst, &c.fbest, &c.st);
  else
    e04uck(&c.first, false, &c.done, &c.imprvd, &c.inform, 100, &c.numf, alfmax, 1e-14, g0, 0.9 * -g0, ftry, gtry,
           &c.tolabs, 1e-12, toltny, &c.alfa, &c.alfbst, &c.fbest, &c.gbest, &c.st);
}

TEST(SqpLinesearch, FirstCallRefusesAnAscentDirectionOrATinyBound) {
  struct Case {
    double g0, alfmax, toltny;
  } cases[] = {{0.0, 1.0, 1e-10}, {2.0, 1.0, 1e-10}, {-1.0, 1e-10, 1e-10}, {-1.0, 1e-12, 1e-10}};
  for (bool values_only : {false, true}) {
    for (const auto &k : cases) {
      StepCall c;
      c.tolabs = 1e-8;
      c.alfa = 0.5;
      c.gbest = k.g0;
      call_step(values_only, c, k.alfmax, 0.0, k.g0, k.toltny, 0.0, 0.0);
      EXPECT_EQ(c.done, 1);
      EXPECT_EQ(c.inform, 8);
      EXPECT_EQ(c.numf, 0);
      EXPECT_EQ(c.alfa, 0.5);  // no trial step is proposed
      EXPECT_EQ(c.alfbst, 0.0);
    }
  }
}

TEST(SqpLinesearch, AFirstTrialBeyondTheBoundIsTheBound) {
  for (bool values_only : {false, true}) {
    for (double trial : {2.0, 5.0, 2.0 - 1e-14}) {
      StepCall c;
      c.tolabs = 1e-8;
      c.alfa = trial;
      c.gbest = -1.0;
      call_step(values_only, c, 2.0, 0.0, -1.0, 1e-12, 0.0, 0.0);
      EXPECT_EQ(c.done, 0);
      EXPECT_EQ(c.alfa, 2.0);
      EXPECT_EQ(c.st.braktd, 1);
      EXPECT_EQ(c.st.xtry, 2.0);
    }
  }
}

TEST(SqpLinesearch, CrampedSearchWithoutProgressEndsWithFour) {
  for (bool values_only : {false, true}) {
    StepCall c;
    c.tolabs = 1e-2;
    c.alfa = 1e-3;
    c.gbest = -1.0;
    call_step(values_only, c, 1e-3, 0.0, -1.0, 1e-6, 0.0, 0.0);
    ASSERT_EQ(c.done, 0);
    EXPECT_EQ(c.st.crampd, 1);
    int calls = 0;
    while (c.done == 0 && calls < 50) {
      call_step(values_only, c, 1e-3, 0.0, -1.0, 1e-6, 1.0, 1.0);  // every trial worse than the start
      ++calls;
    }
    EXPECT_EQ(c.done, 1);
    EXPECT_EQ(c.inform, 4);
    EXPECT_EQ(c.alfbst, 0.0);
    EXPECT_LE(c.tolabs, 1e-6);  // reduced tenfold per short interval until toltny
  }
}

TEST(SqpLinesearch, ValuesOnlyEndsWithFiveBelowTheSmallestStep) {
  StepCall c;
  c.tolabs = 1e-10;
  c.alfa = 1.0;
  c.gbest = -1.0;
  call_step(true, c, 1.0, 0.25, -1.0, 1e-14, 0.0, 0.0);
  int calls = 0;
  std::vector<double> trials;
  while (c.done == 0 && calls < 50) {
    trials.push_back(c.alfa);
    call_step(true, c, 1.0, 0.25, -1.0, 1e-14, 1.0, 0.0);
    ++calls;
  }
  EXPECT_EQ(c.done, 1);
  EXPECT_EQ(c.inform, 5);
  EXPECT_EQ(c.alfbst, 0.0);
  // The last trial (now the right end) is at most alfsml; the one before
  // was above it.
  ASSERT_GE(trials.size(), 2u);
  EXPECT_LE(trials.back(), 0.25);
  EXPECT_GT(trials[trials.size() - 2], 0.25);
}

TEST(SqpLinesearch, StepBoundOnHandCases) {
  // n = 2 variables, one linear row (norm 1), one slack.
  const double bl[4] = {-1.0, -1e20, 0.0, -2.0};
  const double bu[4] = {1.0, 1e20, 3.0, 2.0};
  const double x[2] = {0.0, 0.0}, ax[1] = {1.0}, slk[1] = {1.5}, anorm[1] = {1.0};
  const int debug[6] = {0, 0, 0, 0, 0, 0};
  struct Case {
    double dx[2], adx[1], dslk[1], alfa;
    int info;
  } cases[] = {
      {{2.0, 0.0}, {0.0}, {0.0}, 0.5, 0},    // the variable's upper bound at step 0.5
      {{0.0, 5.0}, {0.0}, {0.0}, 10.0, 1},   // an infinite bound does not limit the step
      {{0.0, 0.0}, {-4.0}, {0.0}, 0.25, 0},  // the linear row's lower bound 0 from Ax = 1
      {{0.0, 0.0}, {0.0}, {1.0}, 0.5, 0},    // the slack's upper bound 2
      {{-0.5, 0.0}, {1.0}, {-7.0}, 0.5, 0},  // the slack's lower bound -2 comes first
      {{1e-20, -1e-20}, {1e-19}, {-1e-20}, 10.0, 1},  // every |atp| within tolpiv: no finite step
  };
  for (const auto &k : cases) {
    double alfa = -1.0;
    int info = -1;
    e04udt(&info, 2, 1, 1, &alfa, 0.0, 10.0, 1e20, 1.0, anorm, k.adx, ax, bl, bu, k.dslk, k.dx, slk, x, debug);
    EXPECT_DOUBLE_EQ(alfa, k.alfa);
    EXPECT_EQ(info, k.info);
  }
  // alfmin is a floor.
  double alfa = -1.0;
  int info = -1;
  const double dx[2] = {2.0, 0.0}, zero[1] = {0.0};
  e04udt(&info, 2, 1, 1, &alfa, 0.75, 10.0, 1e20, 1.0, anorm, zero, ax, bl, bu, zero, dx, slk, x, debug);
  EXPECT_EQ(alfa, 0.75);
  EXPECT_EQ(info, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel

namespace qel {
namespace {
namespace QEL_UNITY_ID {

// One variable, the objective (x - 5)^2 and one nonlinear constraint c(x) =
// x, searched from x1 = 0 along dx = 1 with derivatives.
void far_objective(int, const double x[], double *objf, double g[], QelCallContext *comm) {
  *objf = (x[0] - 5.0) * (x[0] - 5.0);
  if (comm->flag == 2) g[0] = 2.0 * (x[0] - 5.0);
}
void identity_constraint(int, int, const int needc[], const double x[], double conf[], double cjac[],
                         QelCallContext *) {
  if (needc[0] != 0) {
    conf[0] = x[0];
    cjac[0] = 1.0;
  }
}

struct ConstrainedSearch {
  double alfa = 1.0, alfbnd, alfmax = 2.0;
  double cmul1, rho, dlam, dslk, slk1 = 0.0;
  double qpcurv;
  int inform = -99;
  double x = 0.0, objf = 25.0, objalf, c = 0.0, slk = 0.0, cmul = 0.0, cs2 = 0.0;

  void run() {
    QelCallContext comm{};
    QelMeritRecord merit{1.0 / x02ajc(), 0.0, 1.0, 1.0, 1};
    const int debug[6] = {};
    const double x1 = 0.0, dx = 1.0, cs1 = 0.0 - slk1, qpmul = 0.0;
    // The merit function's slope at 0: f'(0) - cmul1 (J dx - dslk) - dlam cs1
    // + rho cs1 (J dx - dslk).
    const double grdalf = -10.0 - cmul1 * (1.0 - dslk) - dlam * cs1 + rho * cs1 * (1.0 - dslk);
    objalf = 25.0 - cmul1 * cs1 + 0.5 * rho * cs1 * cs1;
    double grad = -10.0, gradu = 0.0, gdx = -10.0, glf2 = 0.0, c2 = 0.0, cjac = 1.0, cjacu = 0.0, cjdx = 1.0,
           cjdx2 = 0.0, work = 0.0;
    int nfun = 0, ngrad = 0, needc = 0;
    cmul = cmul1;
    slk = slk1;
    e04ucr(0, &inform, 1, 1, 1, 1, &nfun, &ngrad, &needc, identity_constraint, far_objective, &alfa, &alfbnd,
           &alfmax, 1e-10, 1.0, 1e-15, 0.01, &gdx, grdalf, -10.0, &glf2, &objf, &objalf, qpcurv, 0.0, &c, &c2, &cjac,
           &cjacu, &cjdx, &cjdx2, &cmul1, &cmul, &cs1, &cs2, &dx, &dlam, &dslk, &grad, &gradu, &qpmul, &rho, &slk1,
           &slk, &x1, &x, &work, &merit, debug, &comm);
  }
};

TEST(SqpLinesearch, LowCurvatureEndsTheSearchOrLetsTheBoundGrow) {
  // With no curvature expected (qpcurv 0) the first step beyond alfbnd = 0
  // becomes the end of the interval; with a large one the bound doubles
  // (capped at alfmax) and the search goes on to alfmax, the merit
  // function decreasing all the way.
  struct Case {
    double qpcurv, alfmax, alfbnd, alfa;
  } cases[] = {{0.0, 1.0, 0.0, 1.0}, {100.0, 2.0, 2.0, 2.0}};
  for (const auto &k : cases) {
    ConstrainedSearch s;
    s.alfbnd = 0.0;
    s.cmul1 = 0.0;
    s.rho = 0.0;
    s.dlam = 0.0;
    s.dslk = 1.0;
    s.qpcurv = k.qpcurv;
    s.run();
    EXPECT_EQ(s.alfmax, k.alfmax);
    EXPECT_EQ(s.alfbnd, k.alfbnd);
    EXPECT_EQ(s.alfa, k.alfa);
    EXPECT_EQ(s.x, k.alfa);
    EXPECT_GE(s.inform, 1);
    EXPECT_LE(s.inform, 3);
  }
}

TEST(SqpLinesearch, MeritFunctionAndPathAtTheAcceptedStep) {
  // cmul1 = 0.3, rho = 2, dlam = 0.1, slacks 0.2 + 0.5 alfa: at the accepted
  // step the objective, constraint, slack, multiplier and the merit value
  // f - cmul cs + rho cs^2 / 2 (scale 1) are those of that step.
  ConstrainedSearch s;
  s.alfbnd = 2.0;
  s.cmul1 = 0.3;
  s.rho = 2.0;
  s.dlam = 0.1;
  s.dslk = 0.5;
  s.slk1 = 0.2;
  s.qpcurv = 1.0;
  s.run();
  ASSERT_GE(s.inform, 1);
  ASSERT_LE(s.inform, 3);
  const double a = s.alfa;
  EXPECT_GT(a, 0.0);
  EXPECT_EQ(s.x, a);
  EXPECT_DOUBLE_EQ(s.objf, (a - 5.0) * (a - 5.0));
  EXPECT_EQ(s.c, a);
  EXPECT_DOUBLE_EQ(s.slk, 0.2 + 0.5 * a);
  EXPECT_DOUBLE_EQ(s.cmul, a <= 1.0 ? 0.3 + 0.1 * a : s.cmul);
  const double cs = a - (0.2 + 0.5 * a);
  EXPECT_DOUBLE_EQ(s.cs2, cs);
  EXPECT_NEAR(s.objalf, (a - 5.0) * (a - 5.0) - s.cmul * cs + cs * cs, 1e-13);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
