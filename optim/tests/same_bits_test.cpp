// The optimisers' results that every build must give bit for bit (see
// testing/same_bits.h): the conjugate-gradient minimiser, the
// bound-constrained modified-Newton minimiser and the SQP solver on fixed
// smooth problems, with the final point, value, gradient, multipliers,
// iteration and evaluation counts and the failure code.  The objectives
// use exact arithmetic and the library's own elementary functions only;
// nothing is printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/elementary.h"
#include "foundation/qel_foundation.h"
#include "optim/qel_e04.h"
#include "optim/tests/same_bits_table.h"
#include "testing/same_bits.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
namespace table = qel::testing::same_bits_table;
namespace m = qel::math;

using Vec = std::vector<double>;

Vec operator+(Vec a, const Vec &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An option record that prints nothing; released when it goes.
struct QuietOptions {
  QelOptimiserOptions o;
  QuietOptions() {
    qel_optimiser_options_init(&o);
    o.list = 0;
    o.print_level = Qel_NoPrint;
    o.print_gcheck = 0;
    o.print_deriv = Qel_D_NoPrint;
  }
  ~QuietOptions() {
    QelErrorRecord ignore{};
    e04xzc(&o, "", &ignore);
  }
  QuietOptions(const QuietOptions &) = delete;
  QuietOptions &operator=(const QuietOptions &) = delete;
};

void rosenbrock(int, const double x[], double *objf, double g[], QelCallContext *) {
  const double t = x[1] - x[0] * x[0], u = 1.0 - x[0];
  *objf = 100.0 * t * t + u * u;
  g[0] = -400.0 * x[0] * t - 2.0 * u;
  g[1] = 200.0 * t;
}

void rosenbrock_hessian(int, const double x[], double hesl[], double hesd[], QelCallContext *) {
  hesd[0] = 1200.0 * x[0] * x[0] - 400.0 * x[1] + 2.0;
  hesd[1] = 200.0;
  hesl[0] = -400.0 * x[0];
}

// A smooth convex sum of exponentials in two variables.
void exp_sum(int, const double x[], double *objf, double g[], QelCallContext *) {
  const double a = m::exp(x[0] + 3.0 * x[1] - 0.1), b = m::exp(x[0] - 3.0 * x[1] - 0.1), c = m::exp(-x[0] - 0.1);
  *objf = a + b + c;
  g[0] = a + b - c;
  g[1] = 3.0 * a - 3.0 * b;
}

// Four variables, with cosines coupling them.
void trig_quartic(int n, const double x[], double *objf, double g[], QelCallContext *) {
  *objf = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = x[i] - 0.5 * (i + 1);
    const double c = m::cos(x[i] - x[(i + 1) % n]);
    *objf += d * d * d * d + d * d - c;
    g[i] = 4.0 * d * d * d + 2.0 * d;
  }
  for (int i = 0; i < n; ++i) {
    const double s = m::sin(x[i] - x[(i + 1) % n]);
    g[i] += s;
    g[(i + 1) % n] -= s;
  }
}

// The final point, value and gradient, the counts and the failure code.
Vec outcome(const Vec &x, double objf, const Vec &g, const QelOptimiserOptions &o, int code) {
  return x + Vec{objf} + g +
         Vec{static_cast<double>(o.iter), static_cast<double>(o.nf), static_cast<double>(code)};
}

TEST(SameBits, ConjugateGradient) {
  SameBits bits(table::kTable, "e04dgc");
  struct Case {
    const char *name;
    QelObjectiveFunction f;
    Vec start;
  };
  const Case cases[] = {
      {"Rosenbrock", rosenbrock, {-1.2, 1.0}},
      {"sum of exponentials", exp_sum, {1.0, -0.5}},
      {"quartic with cosines", trig_quartic, {3.0, -1.0, 0.0, 2.5}},
  };
  for (const Case &c : cases) {
    const int n = static_cast<int>(c.start.size());
    QuietOptions opt;
    opt.o.max_iter = 500;
    Vec x = c.start, g(n);
    double objf = 0.0;
    QelCallContext comm{};
    QelErrorRecord fail{};
    e04dgc(n, c.f, x.data(), &objf, g.data(), &opt.o, &comm, &fail);
    bits.add(c.name, outcome(x, objf, g, opt.o, fail.code));
  }
  // Stopped by the iteration limit.
  QuietOptions opt;
  opt.o.max_iter = 5;
  Vec x = {-1.2, 1.0}, g(2);
  double objf = 0.0;
  QelCallContext comm{};
  QelErrorRecord fail{};
  e04dgc(2, rosenbrock, x.data(), &objf, g.data(), &opt.o, &comm, &fail);
  bits.add("Rosenbrock, five iterations", outcome(x, objf, g, opt.o, fail.code));
}

TEST(SameBits, ModifiedNewton) {
  SameBits bits(table::kTable, "e04lbc");
  // Rosenbrock with the upper bound of x1 active at the solution, and
  // without bounds.
  for (const auto &[name, kind] : {std::pair{"Rosenbrock bounded", Qel_Bounds},
                                   std::pair{"Rosenbrock unbounded", Qel_NoBounds}}) {
    QuietOptions opt;
    Vec bl = {-2.0, -1.5}, bu = {0.75, 2.0}, x = {-1.2, 1.0}, g(2);
    double objf = 0.0;
    QelCallContext comm{};
    QelErrorRecord fail{};
    e04lbc(2, rosenbrock, rosenbrock_hessian, kind, bl.data(), bu.data(), x.data(), &objf, g.data(), &opt.o, &comm,
           &fail);
    bits.add(name, outcome(x, objf, g, opt.o, fail.code) + Vec{opt.o.hesd[0], opt.o.hesd[1], opt.o.hesl[0]});
    bits.add(std::string(name) + " states", opt.o.state, 2);
  }
}

// Hock and Schittkowski's problem 71.
void hs71_objective(int, const double x[], double *objf, double g[], QelCallContext *) {
  const double s = x[0] + x[1] + x[2];
  *objf = x[0] * x[3] * s + x[2];
  g[0] = x[3] * (s + x[0]);
  g[1] = x[0] * x[3];
  g[2] = x[0] * x[3] + 1.0;
  g[3] = x[0] * s;
}

void hs71_constraints(int n, int, const int needc[], const double x[], double conf[], double conjac[],
                      QelCallContext *) {
  if (needc[0] != 0) {
    conf[0] = x[0] * x[1] * x[2] * x[3];
    conjac[0] = x[1] * x[2] * x[3];
    conjac[1] = x[0] * x[2] * x[3];
    conjac[2] = x[0] * x[1] * x[3];
    conjac[3] = x[0] * x[1] * x[2];
  }
  if (needc[1] != 0) {
    conf[1] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3];
    for (int j = 0; j < 4; ++j) conjac[n + j] = 2.0 * x[j];
  }
}

// A convex quadratic in two variables with three linear inequalities, of
// which one is active at the solution (1.4, 1.7).
void quadratic(int, const double x[], double *objf, double g[], QelCallContext *) {
  const double u = x[0] - 1.0, v = x[1] - 2.5;
  *objf = u * u + v * v;
  g[0] = 2.0 * u;
  g[1] = 2.0 * v;
}

// A nonlinear objective with one linear equality and a nonlinear
// inequality using the library's exponential.
void exp_objective(int, const double x[], double *objf, double g[], QelCallContext *) {
  const double e = m::exp(x[0] * x[1] * x[2]);
  *objf = e + x[0] * x[0] - x[2];
  g[0] = x[1] * x[2] * e + 2.0 * x[0];
  g[1] = x[0] * x[2] * e;
  g[2] = x[0] * x[1] * e - 1.0;
}

void exp_constraints(int, int, const int needc[], const double x[], double conf[], double conjac[],
                     QelCallContext *) {
  if (needc[0] != 0) {
    conf[0] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
    for (int j = 0; j < 3; ++j) conjac[j] = 2.0 * x[j];
  }
}

TEST(SameBits, SequentialQuadraticProgramming) {
  SameBits bits(table::kTable, "e04ucc");
  constexpr double kInf = 1e25;
  struct Case {
    const char *name;
    int n, nclin, ncnlin;
    Vec a, bl, bu, start;
    QelObjectiveFunction f;
    QelConstraintFunction c;
  };
  const Case cases[] = {
      {"HS71", 4, 0, 2, {0.0}, {1.0, 1.0, 1.0, 1.0, 25.0, 40.0}, {5.0, 5.0, 5.0, 5.0, kInf, 40.0},
       {1.0, 5.0, 5.0, 1.0}, hs71_objective, hs71_constraints},
      {"quadratic with linear constraints", 2, 3, 0, {1.0, -2.0, -1.0, -2.0, -1.0, 2.0},
       {0.0, 0.0, -2.0, -6.0, -2.0}, {kInf, kInf, kInf, kInf, kInf}, {2.0, 0.0}, quadratic, nullptr},
      {"exponential with both kinds", 3, 1, 1, {1.0, 1.0, 1.0}, {-3.0, -3.0, -3.0, 1.0, -kInf},
       {3.0, 3.0, 3.0, 1.0, 2.0}, {0.5, 0.25, 0.25}, exp_objective, exp_constraints},
  };
  for (const Case &c : cases) {
    QuietOptions opt;
    Vec x = c.start, g(c.n);
    double objf = 0.0;
    QelCallContext comm{};
    QelErrorRecord fail{};
    e04ucc(c.n, c.nclin, c.ncnlin, c.a.data(), c.n, c.bl.data(), c.bu.data(), c.f, c.c, x.data(), &objf, g.data(),
           &opt.o, &comm, &fail);
    const int nctotl = c.n + c.nclin + c.ncnlin;
    bits.add(std::string(c.name), outcome(x, objf, g, opt.o, fail.code));
    bits.add(std::string(c.name) + " multipliers", opt.o.lambda, nctotl);
    bits.add(std::string(c.name) + " states", opt.o.state, nctotl);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
