// d01wcc and its adaptive loop: Genz's test families against closed forms
// in 2 to 6 dimensions, the degree of the basic rule, the budget and
// minimum of evaluations, refinement in place once the heap is full, a
// region that cannot be refined again, and the argument failures.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/quadrature/internal.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using namespace qel;

#include "support/quadrature/tests/multidim_integrals.inc"

constexpr double kPi = 3.14159265358979323846;

struct Genz {
  std::string family;
  int calls = 0;
};

// The families with a_j = 1 + j/4, u_j = j/(n + 2) (as in the generator).
double genz(int n, const double z[], void *comm) {
  auto *g = static_cast<Genz *>(comm);
  ++g->calls;
  double s = 0.0;
  double p = 1.0;
  for (int j = 1; j <= n; ++j) {
    const double a = 1.0 + j / 4.0;
    const double u = static_cast<double>(j) / (n + 2);
    const double x = z[j - 1];
    if (g->family == "oscillatory") s += a * x;
    if (g->family == "product_peak") p *= 1.0 / (1.0 / (a * a) + (x - u) * (x - u));
    if (g->family == "gaussian") s += a * a * (x - u) * (x - u);
    if (g->family == "corner_peak") s += a * x;
  }
  if (g->family == "oscillatory") return std::cos(2.0 * kPi / (n + 2) + s);
  if (g->family == "product_peak") return p;
  if (g->family == "gaussian") return std::exp(-s);
  return std::pow(1.0 + s, -(n + 1));
}

int rule_points(int n) { return (1 << n) + 2 * n * n + 2 * n + 1; }

TEST(MultidimensionalQuadrature, GenzFamiliesInTwoToSixDimensions) {
  for (const GenzIntegral &ref : kGenzIntegrals) {
    // The six-dimensional corner peak (values from 1 down to 11.5^-7) needs
    // far more points than the others for the same accuracy.
    const bool hardest = std::string(ref.family) == "corner_peak" && ref.ndim == 6;
    const double eps = hardest ? 1e-3 : 1e-4;
    Genz g{ref.family};
    const std::vector<double> a(ref.ndim, 0.0), b(ref.ndim, 1.0);
    int minpts = 0;
    double result = 0.0, acc = -1.0;
    QelErrorRecord fail{};
    d01wcc(ref.ndim, genz, a.data(), b.data(), &minpts, 500000, eps, &result, &acc, &g, &fail);
    const std::string what = ref.family + std::string(" n=") + std::to_string(ref.ndim);
    EXPECT_EQ(fail.code, 0) << what;
    EXPECT_LE(acc, eps) << what;
    EXPECT_EQ(minpts, g.calls) << what;
    // The rule pair's error estimate is a heuristic: on the corner peak
    // the true error reaches a few times the estimate.
    EXPECT_LE(std::fabs(result - ref.value), 10.0 * eps * std::fabs(ref.value)) << what << ": " << result;
  }
}

// Sum of c_i prod_j x_j^(e_ij) for a few monomials.
struct Polynomial {
  std::vector<std::vector<int>> exponents;
  std::vector<double> coefficients;
};

double polynomial(int n, const double z[], void *comm) {
  const auto *p = static_cast<const Polynomial *>(comm);
  double s = 0.0;
  for (std::size_t i = 0; i < p->exponents.size(); ++i) {
    double t = p->coefficients[i];
    for (int j = 0; j < n; ++j) t *= std::pow(z[j], p->exponents[i][j]);
    s += t;
  }
  return s;
}

double polynomial_integral(const Polynomial &p, const std::vector<double> &a, const std::vector<double> &b) {
  double s = 0.0;
  for (std::size_t i = 0; i < p.exponents.size(); ++i) {
    double t = p.coefficients[i];
    for (std::size_t j = 0; j < a.size(); ++j) {
      const int e = p.exponents[i][j];
      t *= (std::pow(b[j], e + 1) - std::pow(a[j], e + 1)) / (e + 1);
    }
    s += t;
  }
  return s;
}

TEST(MultidimensionalQuadrature, BasicRuleIsExactToDegreeSeven) {
  struct Case {
    Polynomial p;
    std::vector<double> a, b;
    bool exact;
  };
  const Case cases[] = {
      {{{{7, 0}, {3, 4}, {0, 6}, {1, 1}}, {1.0, -2.0, 0.5, 3.0}}, {-0.5, 0.25}, {1.5, 2.0}, true},
      {{{{2, 2, 3}, {0, 7, 0}, {1, 0, 5}}, {1.0, 1.0, -1.0}}, {0.0, -1.0, 0.5}, {2.0, 1.0, 1.0}, true},
      {{{{1, 2, 1, 3}, {0, 0, 0, 7}, {2, 2, 2, 0}}, {2.0, 1.0, 1.0}}, {0.0, 0.0, -1.0, 0.5}, {1.0, 2.0, 1.0, 1.5}, true},
      {{{{1, 1, 1, 1, 3}, {6, 0, 0, 0, 1}}, {1.0, 1.0}}, {0.1, 0.2, 0.3, 0.4, 0.5}, {1.0, 1.1, 1.2, 1.3, 1.4}, true},
      // Degree 8 is beyond the rule.
      {{{{8, 0}}, {1.0}}, {-1.0, 0.0}, {1.0, 1.0}, false},
      {{{{4, 4}}, {1.0}}, {-1.0, -1.0}, {1.0, 1.0}, false},
  };
  for (const Case &c : cases) {
    const int n = static_cast<int>(c.a.size());
    int minpts = 0;
    double result = 0.0, acc = 0.0;
    QelErrorRecord fail{};
    d01wcc(n, polynomial, c.a.data(), c.b.data(), &minpts, rule_points(n), 1e-12, &result, &acc,
           const_cast<Polynomial *>(&c.p), &fail);
    const double exact = polynomial_integral(c.p, c.a, c.b);
    if (c.exact) {
      EXPECT_NEAR(result, exact, 1e-13 * std::fabs(exact)) << "n " << n;
    } else {
      EXPECT_GT(std::fabs(result - exact), 1e-6 * std::fabs(exact)) << "n " << n;
    }
    // One application: the accuracy is not reached.
    EXPECT_EQ(fail.code, QE_QUAD_MAX_INTEGRAND_EVAL);
    EXPECT_STREQ(fail.message, "QE_QUAD_MAX_INTEGRAND_EVAL:\n  maxpts was too small to obtain the required accuracy.");
    EXPECT_EQ(minpts, rule_points(n));
    EXPECT_GT(acc, 1e-12);
  }
}

double constant_one(int, const double[], void *comm) {
  ++*static_cast<int *>(comm);
  return 1.0;
}

TEST(MultidimensionalQuadrature, ConstantAndTheMinimumOfEvaluations) {
  const double a[] = {0.0, 0.0}, b[] = {1.0, 1.0};
  struct Case {
    int minpts_in;
    int minpts_out;
  };
  // Each bisection costs two rule applications: 17 + 34 k points.
  for (const Case c : {Case{0, 17}, Case{17, 17}, Case{18, 51}, Case{200, 221}}) {
    int calls = 0;
    int minpts = c.minpts_in;
    double result = 0.0, acc = -1.0;
    QelErrorRecord fail{};
    fail.code = 99;  // not cleared at entry, but success reports code 0
    d01wcc(2, constant_one, a, b, &minpts, 1000, 1e-6, &result, &acc, &calls, &fail);
    EXPECT_EQ(fail.code, 0);
    EXPECT_EQ(minpts, c.minpts_out);
    EXPECT_EQ(calls, c.minpts_out);
    EXPECT_NEAR(result, 1.0, 1e-14);
    EXPECT_LE(acc, 1e-14);
  }
}

TEST(MultidimensionalQuadrature, BudgetRunsOut) {
  Genz g{"product_peak"};
  const double a[] = {0.0, 0.0, 0.0}, b[] = {1.0, 1.0, 1.0};
  int minpts = 0;
  double result = 0.0, acc = 0.0;
  QelErrorRecord fail{};
  d01wcc(3, genz, a, b, &minpts, 1000, 1e-10, &result, &acc, &g, &fail);
  EXPECT_EQ(fail.code, QE_QUAD_MAX_INTEGRAND_EVAL);
  // 33 + 66 k points up to the last that fits in 1000.
  EXPECT_EQ(minpts, 33 + 66 * 14);
  EXPECT_EQ(g.calls, minpts);
  EXPECT_GT(acc, 1e-10);
  EXPECT_NEAR(result, 6.114880721571753, 0.1);
}

TEST(MultidimensionalQuadrature, RefinesInPlaceOnceTheHeapIsFull) {
  // The loop on a workspace of 3 regions (n = 2: 8 doubles per region):
  // after two bisections every step refines the worst region in place on a
  // finer grid, and the estimate still converges.
  for (const std::int64_t regions : {1, 3}) {
    Genz g{"gaussian"};
    const double a[] = {0.0, 0.0}, b[] = {1.0, 1.0};
    std::vector<double> work(static_cast<std::size_t>(8 * regions));
    int minpts = 0;
    double result = 0.0, acc = 0.0;
    const MultidimStatus status = qel_multidim_adaptive(2, genz, a, b, &minpts, 10000000, 1e-8, work.data(),
                                                        8 * regions, &result, &acc, &g);
    EXPECT_EQ(status, MultidimStatus::kSuccess);
    EXPECT_NEAR(result, 0.6890576700097322, 1e-8 * 0.69) << regions << " regions";
    EXPECT_EQ(g.calls, minpts);
    // Refinement in place doubles a region's cost each time: beyond what
    // bisection alone could have spent with this heap.
    EXPECT_GT(minpts, 17 * (2 * regions - 1));
    // Every record holds a code of several digits (in base 3).
    for (std::int64_t k = 0; k < regions; ++k) EXPECT_GE(work[regions + k * 7 + 2], 3.0 + 1.0);
  }
}

double last_coordinate_sixth(int n, const double z[], void *comm) {
  ++*static_cast<int *>(comm);
  return std::pow(z[n - 1], 6);
}

TEST(MultidimensionalQuadrature, RegionThatCannotBeRefinedAgainIsAFailure) {
  // One region refined in place along coordinate 4 each time: its code
  // 5^k - 1 (k digits 4 in base 5) exceeds (INT_MAX - 4)/5 after 13 digits,
  // and the next refinement marks it as final.
  const double a[] = {0.0, 0.0, 0.0, 0.0}, b[] = {1.0, 1.0, 1.0, 1.0};
  std::vector<double> work(12);
  int calls = 0;
  int minpts = 0;
  double result = 0.0, acc = 0.0;
  const MultidimStatus status = qel_multidim_adaptive(4, last_coordinate_sixth, a, b, &minpts, INT_MAX, 1e-300,
                                                      work.data(), 12, &result, &acc, &calls);
  EXPECT_EQ(status, MultidimStatus::kNoRefinement);
  EXPECT_EQ(minpts, 57 * ((1 << 14) - 1));
  EXPECT_EQ(calls, minpts);
  EXPECT_LT(work[1 + 2], 0.0);
  EXPECT_NEAR(result, 1.0 / 7.0, 1e-15);
}

TEST(MultidimensionalQuadrature, BudgetTestIsFormedIn64Bits) {
  EXPECT_TRUE(qel_multidim_exceeds(INT_MAX - 10, 100, INT_MAX));
  EXPECT_FALSE(qel_multidim_exceeds(INT_MAX - 100, 100, INT_MAX));
  EXPECT_TRUE(qel_multidim_exceeds(INT_MAX, INT_MAX, INT_MAX));
}

TEST(MultidimensionalQuadrature, ArgumentFailures) {
  struct Args {
    int ndim = 2, minpts = 0, maxpts = 100000;
    double eps = 1e-6;
  };
  const std::vector<double> a(16, 0.0), b(16, 1.0);
  using qel::testing::set;
  const char *const kMaxpts = "\n  Constraint: maxpts >= pow(2, ndim) + 2*ndim*ndim + 2*ndim + 1.";
  // Nothing is computed and no call is made; minpts is set to 0.
  qel::testing::check_failures(
      Args{},
      [&](Args &c) {
        int calls = 0;
        int minpts = c.minpts;
        double result = -7.0, acc = -7.0;
        QelErrorRecord fail{};
        d01wcc(c.ndim, constant_one, a.data(), b.data(), &minpts, c.maxpts, c.eps, &result, &acc, &calls, &fail);
        EXPECT_EQ(minpts, 0);
        EXPECT_EQ(result, -7.0);
        EXPECT_EQ(acc, -7.0);
        EXPECT_EQ(calls, 0);
        return fail;
      },
      {
          {set(&Args::ndim, 16),
           {QE_INVALID_INT_RANGE_2,
            "QE_INVALID_INT_RANGE_2:\n  Value 16 given to ndim is not valid.\n  Correct range is 2 <= ndim <=  15."}},
          {set(&Args::ndim, 1),
           {QE_INVALID_INT_RANGE_2,
            "QE_INVALID_INT_RANGE_2:\n  Value 1 given to ndim is not valid.\n  Correct range is 2 <= ndim <=  15."}},
          {set(&Args::minpts, 200).set(&Args::maxpts, 100),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, maxpts = 100 while minpts = 200.\n  These parameters must satisfy maxpts >= "
            "minpts."}},
          {set(&Args::maxpts, 100).set(&Args::eps, 0.0),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, eps must not be less than or equal to 0.0: eps = 0."}},
          {set(&Args::maxpts, 100).set(&Args::eps, std::nan("")),
           {QE_REAL_ARG_LE, "QE_REAL_ARG_LE:\n  On entry, eps must not be less than or equal to 0.0: eps = nan."}},
          {set(&Args::maxpts, 16),
           {QE_QUAD_MAX_INTEGRAND_CONS, std::string("QE_QUAD_MAX_INTEGRAND_CONS:\n  maxpts <  17.") + kMaxpts}},
          {set(&Args::ndim, 3).set(&Args::maxpts, 32),
           {QE_QUAD_MAX_INTEGRAND_CONS, std::string("QE_QUAD_MAX_INTEGRAND_CONS:\n  maxpts <  33.") + kMaxpts}},
          {set(&Args::ndim, 15).set(&Args::maxpts, 33248),
           {QE_QUAD_MAX_INTEGRAND_CONS, std::string("QE_QUAD_MAX_INTEGRAND_CONS:\n  maxpts <  33249.") + kMaxpts}},
      });
  int minpts = 0;
  double result = 0.0, acc = 0.0;
  QelErrorRecord fail{};
  d01wcc(2, nullptr, a.data(), b.data(), &minpts, 100, 1e-6, &result, &acc, nullptr, &fail);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter f had an illegal value.");
}

}  // namespace QEL_UNITY_ID
}  // namespace
