// D01DAF in both flavours: regions with closed-form integrals, the count of
// evaluations, the order in which the limits and the integrand are called,
// and the failure counts with their records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/worker.h"
#include "support/quadrature/internal.h"
#include "support/quadrature/patterson_rules.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::coded_record;

using namespace qel;

#include "support/quadrature/tests/multidim_integrals.inc"

double reference(const char *name) {
  for (const NamedIntegral &r : kRegionIntegrals)
    if (std::string(name) == r.name) return r.value;
  ADD_FAILURE() << name;
  return 0.0;
}

// A problem given as std::functions, called by both flavours through
// plain function pointers with the problem as the pass-through word.
struct Problem {
  Problem(std::function<double(double)> lower, std::function<double(double)> upper,
          std::function<double(double, double)> integrand)
      : phi1(std::move(lower)), phi2(std::move(upper)), f(std::move(integrand)) {}
  std::function<double(double)> phi1, phi2;
  std::function<double(double, double)> f;
  std::vector<std::string> calls;  // "phi1 y", "phi2 y", "f x y" when logging
  bool log = false;
};

double by_value_phi1(double y, void *comm) {
  auto *p = static_cast<Problem *>(comm);
  if (p->log) p->calls.push_back("phi1 " + std::to_string(y));
  return p->phi1(y);
}
double by_value_phi2(double y, void *comm) {
  auto *p = static_cast<Problem *>(comm);
  if (p->log) p->calls.push_back("phi2 " + std::to_string(y));
  return p->phi2(y);
}
double by_value_f(double x, double y, void *comm) {
  auto *p = static_cast<Problem *>(comm);
  if (p->log) p->calls.push_back("f " + std::to_string(x) + " " + std::to_string(y));
  return p->f(x, y);
}

// By reference: the limits are QuadRefIntegrand (called by
// qel_call_integrand), the integrand goes through its own evaluator.
double ref_phi1(const double *y, void *u1, void *) { return by_value_phi1(*y, u1); }
double ref_phi2(const double *y, void *u1, void *) { return by_value_phi2(*y, u1); }
using RefIntegrand2 = double (*)(const double *x, const double *y, void *u1, void *u2);
double ref_f(const double *x, const double *y, void *u1, void *) { return by_value_f(*x, *y, u1); }
double evaluate_f(QuadUserFunction fn, const double *x, const double *y, void *u1, void *u2) {
  return reinterpret_cast<RefIntegrand2>(fn)(x, y, u1, u2);
}

struct Outcome {
  double ans = -7.0;
  int npts = -7;
  int ifail = 1;
  std::string record;
};

Outcome run(bool by_reference, Problem &p, double ya, double yb, double absacc, int ifail = 1) {
  Outcome o;
  o.ifail = ifail;
  if (by_reference) {
    QelCodedError errbuf = {};
    D01DAF(&ya, &yb, qel_quad_user_function(&ref_phi1), qel_call_integrand, qel_quad_user_function(&ref_phi2),
           qel_call_integrand, qel_quad_user_function(&ref_f), evaluate_f, &absacc, &o.ans, &o.npts, &p, nullptr,
           errbuf, kCodedErrorLength, &o.ifail);
    o.record.assign(errbuf);
  } else {
    byval::D01DAF(ya, yb, by_value_phi1, by_value_phi2, by_value_f, absacc, &o.ans, &o.npts, &p, &o.ifail);
  }
  return o;
}

TEST(TwoDimensionalQuadrature, RegionsWithClosedFormIntegrals) {
  struct Case {
    const char *name;
    Problem problem;
    double ya, yb;
    double sign;  // -1: the limits of y exchanged
  };
  const double half_pi = 1.5707963267948966;
  std::vector<Case> cases = {
      {"xy_triangle", {[](double) { return 0.0; }, [](double y) { return y; }, [](double x, double y) { return x * y; }},
       0.0, 1.0, 1.0},
      {"xy_triangle", {[](double) { return 0.0; }, [](double y) { return y; }, [](double x, double y) { return x * y; }},
       1.0, 0.0, -1.0},
      {"exp_parabola",
       {[](double) { return 0.0; }, [](double y) { return y * y; }, [](double x, double y) { return std::exp(x + y); }},
       0.0, 1.0, 1.0},
      {"cos_between_curves",
       {[](double y) { return std::sin(y); }, [](double y) { return 1.0 + y; },
        [](double x, double) { return std::cos(x); }},
       0.0, half_pi, 1.0},
  };
  for (Case &c : cases) {
    for (const bool by_reference : {false, true}) {
      const Outcome o = run(by_reference, c.problem, c.ya, c.yb, 1e-10);
      EXPECT_EQ(o.ifail, 0) << c.name;
      EXPECT_NEAR(o.ans, c.sign * reference(c.name), 1e-10) << c.name << (by_reference ? " by reference" : "");
      EXPECT_GT(o.npts, 0);
      if (by_reference) {
        EXPECT_EQ(o.record.substr(0, 4), "NONE");
      }
    }
  }
}

TEST(TwoDimensionalQuadrature, ConstantOnTheUnitSquareTakesNinePoints) {
  Problem p{[](double) { return 0.0; }, [](double) { return 1.0; }, [](double, double) { return 1.0; }};
  for (const bool by_reference : {false, true}) {
    const Outcome o = run(by_reference, p, 0.0, 1.0, 1e-8);
    EXPECT_NEAR(o.ans, 1.0, 1e-15);
    EXPECT_EQ(o.npts, 9);  // 3 points for each of the 3 outer points
    EXPECT_EQ(o.ifail, 0);
  }
}

TEST(TwoDimensionalQuadrature, OrderOfCalls) {
  Problem p{[](double) { return 0.0; }, [](double) { return 1.0; }, [](double, double) { return 1.0; }};
  p.log = true;
  run(false, p, 0.0, 1.0, 1e-8);
  const double xi = qel::quad::kPatterson[0];
  auto s = [](double v) { return std::to_string(v); };
  std::vector<std::string> expected;
  // Outer centre first, then the upper point before the lower; within each
  // inner integral phi1, phi2, the centre, then the lower point first.
  for (const double y : {0.5, 0.5 + 0.5 * xi, 0.5 - 0.5 * xi}) {
    expected.push_back("phi1 " + s(y));
    expected.push_back("phi2 " + s(y));
    expected.push_back("f " + s(0.5) + " " + s(y));
    expected.push_back("f " + s(0.5 - 0.5 * xi) + " " + s(y));
    expected.push_back("f " + s(0.5 + 0.5 * xi) + " " + s(y));
  }
  EXPECT_EQ(p.calls, expected);
}

TEST(TwoDimensionalQuadrature, EqualLimitsOfYAndAnEmptyInnerInterval) {
  int f_calls = 0;
  int limit_calls = 0;
  Problem p{[&](double) { ++limit_calls; return 0.0; }, [&](double) { ++limit_calls; return 1.0; },
            [&](double, double) { ++f_calls; return 1.0; }};
  for (const bool by_reference : {false, true}) {
    const Outcome o = run(by_reference, p, 0.25, 0.25, 1e-8, -1);
    EXPECT_EQ(o.ans, 0.0);
    EXPECT_EQ(o.npts, 0);
    EXPECT_EQ(o.ifail, 0);
  }
  EXPECT_EQ(f_calls + limit_calls, 0);

  // Upper limit 4 (y - 1/2)^2 meets the lower one at the outer centre:
  // that inner integral is 0 and f is not called for it.
  Problem q{[](double) { return 0.0; }, [](double y) { return 4.0 * (y - 0.5) * (y - 0.5); },
            [](double, double y) {
              EXPECT_NE(y, 0.5);
              return 1.0;
            }};
  for (const bool by_reference : {false, true}) {
    const Outcome o = run(by_reference, q, 0.0, 1.0, 1e-10);
    EXPECT_NEAR(o.ans, 1.0 / 3.0, 1e-14);
    EXPECT_EQ(o.ifail, 0);
    EXPECT_EQ(o.npts % 3, 0);
    EXPECT_EQ(o.npts, 3 * 6);  // outer 7-point stage: 6 points off the centre
  }
}

// The outer points of the 255-point stage on [0, 1], largest first.
std::vector<double> outer_points() {
  std::vector<double> y = {0.5};
  const double *t = qel::quad::kPatterson;
  int kept = 0;
  for (int stage = 1; stage <= 7; ++stage) {
    const double *s = t + qel::quad::kPattersonStageStart[stage - 1] + kept;
    for (int j = 0; j < (1 << (stage - 1)); ++j) {
      const double xi = s[2 * j];
      y.push_back(0.5 + 0.5 * xi);
      y.push_back(0.5 - 0.5 * xi);
    }
    kept += 1 << (stage - 1);
  }
  std::sort(y.rbegin(), y.rend());
  return y;
}

TEST(TwoDimensionalQuadrature, FailureCounts) {
  const std::vector<double> ys = outer_points();
  ASSERT_EQ(ys.size(), 255u);
  const double above_13 = (ys[12] + ys[13]) / 2.0;  // exactly 13 outer points above
  // Inner integrals of sin(5000 x) over [0, 1] never settle with 255 points;
  // one of sin(1000 y), constant in x, settles at once while the outer
  // integral of it does not.
  struct Case {
    const char *what;
    std::function<double(double, double)> f;
    int ifail;
    int npts;
    const char *record;
    const char *lines;
  };
  const Case cases[] = {
      {"outer only", [](double, double y) { return std::sin(1000.0 * y); }, 1, 255 * 3,
       "D01DAF     1 99999     0", " ** The outer integral has not converged with 255 points.\n"},
      {"three inner", [](double x, double) { return std::sin(5000.0 * x); }, 30, 3 * 255,
       "D01DAF    30 99998     1                3",
       " ** The outer integral has converged, but N of the inner integrals\n"
       "    have not converged with 255 points: N =               3.\n"},
      {"thirteen inner and the outer",
       [above_13](double x, double y) { return y > above_13 ? std::sin(5000.0 * x) : std::sin(1000.0 * y); }, 131,
       13 * 255 + 242 * 3, "D01DAF   131 99997     1               13",
       " ** The outer integral has not converged, and N of the inner integrals\n"
       "    have not converged with 255 points: N =              13.\n"},
  };
  for (const Case &c : cases) {
    Problem p{[](double) { return 0.0; }, [](double) { return 1.0; }, c.f};
    const Outcome v = run(false, p, 0.0, 1.0, 1e-8);
    EXPECT_EQ(v.ifail, c.ifail) << c.what;
    EXPECT_EQ(v.npts, c.npts) << c.what;
    Outcome r;
    {
      qel::testing::Capture out(STDOUT_FILENO);
      r = run(true, p, 0.0, 1.0, 1e-8, -1);
      EXPECT_EQ(out.text(), std::string(c.lines) + " ** ABNORMAL EXIT from QEL Library routine D01DAF: IFAIL = " +
                                std::string(5 - std::to_string(c.ifail).size(), ' ') + std::to_string(c.ifail) +
                                "\n ** QEL soft failure - control returned\n")
          << c.what;
    }
    EXPECT_EQ(r.ifail, c.ifail) << c.what;
    EXPECT_EQ(r.npts, c.npts) << c.what;
    EXPECT_EQ(r.record, coded_record(c.record)) << c.what;
    // The answer is written all the same: the last stage's estimates agree.
    EXPECT_EQ(v.ans, r.ans) << c.what;
  }
}

TEST(TwoDimensionalQuadrature, NanCountsAsConverged) {
  Problem p{[](double) { return 0.0; }, [](double) { return 1.0; },
            [](double, double) { return std::nan(""); }};
  const Outcome o = run(false, p, 0.0, 1.0, 1e-8);
  EXPECT_TRUE(std::isnan(o.ans));
  EXPECT_EQ(o.npts, 9);
  EXPECT_EQ(o.ifail, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
