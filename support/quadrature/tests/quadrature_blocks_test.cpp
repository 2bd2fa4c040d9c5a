// The building blocks of the adaptive quadrature: the rule tables, the 21-
// and 15-point Gauss-Kronrod rules, one epsilon step and the ordering of
// the error list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "foundation/services.h"
#include "platform/fpu_mode.h"
#include "support/quadrature/internal.h"
#include "support/quadrature/kronrod_rules.h"

namespace {
namespace QEL_UNITY_ID {

#include "quadrature_gauss_reference.inc"

using namespace qel;

// ---------------------------------------------------------------------------
// Rule tables

TEST(QuadratureTables, GaussPartAgreesWithMpmathGaussLegendre) {
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(quad::kXgk21[2 * j + 1], kMpmathGaussNodes10[j]) << j;
    EXPECT_EQ(quad::kWg10[j], kMpmathGaussWeights10[j]) << j;
  }
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(quad::kXgk15[2 * j + 1], kMpmathGaussNodes7[j]) << j;
    EXPECT_EQ(quad::kWg15[2 * j + 1], kMpmathGaussWeights7[j]) << j;
    EXPECT_EQ(quad::kWg15[2 * j], 0.0) << j;
  }
}

// Entries of the published QUADPACK tables (routines QK21 and QK15I), as
// printed there with 33 digits.
TEST(QuadratureTables, KronrodEntriesAgreeWithThePublishedTables) {
  struct Entry {
    const double *table;
    int index;
    double published;
  } entries[] = {
      {quad::kXgk21, 0, 0.995657163025808080735527280689003},
      {quad::kXgk21, 4, 0.780817726586416897063717578345042},
      {quad::kXgk21, 8, 0.294392862701460198131126603103866},
      {quad::kWgk21, 0, 0.011694638867371874278064396062192},
      {quad::kWgk21, 6, 0.123491976262065851077958109831074},
      {quad::kWgk21, 10, 0.149445554002916905664936468389821},
      {quad::kXgk15, 0, 0.991455371120812639206854697526329},
      {quad::kXgk15, 4, 0.586087235467691130294144845693013},
      {quad::kWgk15, 2, 0.104790010322250183839876322541518},
      {quad::kWgk15, 7, 0.209482141084727828012999174891714},
  };
  for (const Entry &e : entries) EXPECT_EQ(e.table[e.index], e.published) << e.index;
  EXPECT_EQ(quad::kXgk21[10], 0.0);
  EXPECT_EQ(quad::kXgk15[7], 0.0);
  // The weights of each rule sum to the length of [-1, 1].
  double s21 = quad::kWgk21[10], s15 = quad::kWgk15[7];
  for (int j = 0; j < 10; ++j) s21 += 2.0 * quad::kWgk21[j];
  for (int j = 0; j < 7; ++j) s15 += 2.0 * quad::kWgk15[j];
  EXPECT_NEAR(s21, 2.0, 4e-16);
  EXPECT_NEAR(s15, 2.0, 4e-16);
}

// ---------------------------------------------------------------------------
// The rules

struct Monomial {
  int k;
  std::vector<double> *points = nullptr;
};

double monomial(double x, void *comm) {
  Monomial *m = static_cast<Monomial *>(comm);
  if (m->points != nullptr) m->points->push_back(x);
  return std::pow(x, m->k);
}

double monomial_ref(const double *x, void *u1, void *) { return monomial(*x, u1); }

// Integral of x^k over [a, b], evaluated in long double (at the x87 unit's
// 64-bit precision, whatever the host's word).
double monomial_integral(int k, double a, double b) {
  const qel::QelExtendedPrecision extended;
  const long double A = a, B = b;
  return static_cast<double>((std::pow(B, k + 1) - std::pow(A, k + 1)) / (k + 1));
}

TEST(QuadratureKronrod21, PolynomialsAndTheErrorFloor) {
  const double a = -0.3, b = 1.7;
  const double eps = x02ajc();
  const double eps_ref = qel_machine_precision();
  for (int k = 0; k <= 31; ++k) {
    Monomial m{k};
    double R, E, A, D;
    int count = 0;
    qel_quad_kronrod21(monomial, a, b, &R, &E, &A, &D, &count, &m);
    EXPECT_EQ(count, 21);
    const double exact = monomial_integral(k, a, b);
    EXPECT_LE(std::fabs(R - exact), 8 * eps * A) << "degree " << k;
    if (k <= 19) {
      EXPECT_EQ(E, 50.0 * eps * A) << "degree " << k;
    } else {
      EXPECT_GT(E, 50.0 * eps * A) << "degree " << k;
    }
    if (k == 0) {
      EXPECT_LE(D, 4 * eps * A);
    }

    // The by-reference rule: the same sums, its own machine precision.
    double Rr, Er, Ar, Dr;
    qel_quad_kronrod21_f(qel_quad_user_function(&monomial_ref), qel_call_integrand, &a, &b, &Rr, &Er, &Ar, &Dr, &m,
                         nullptr);
    EXPECT_EQ(Rr, R);
    EXPECT_EQ(Ar, A);
    EXPECT_EQ(Dr, D);
    if (k <= 19) {
      EXPECT_EQ(Er, 50.0 * eps_ref * Ar) << "degree " << k;
    }
  }
  // Degree 32 is beyond the rule: on [-1, 1] it misses by about 4.4e-12.
  Monomial m{32};
  double R, E, A, D;
  int count = 0;
  qel_quad_kronrod21(monomial, -1.0, 1.0, &R, &E, &A, &D, &count, &m);
  EXPECT_GT(std::fabs(R - 2.0 / 33.0), 1e3 * eps * A);
}

TEST(QuadratureKronrod21, EvaluationOrderAndReversedInterval) {
  std::vector<double> points;
  Monomial m{3, &points};
  const double a = 2.0, b = -1.0;  // reversed: the result changes sign
  double R, E, A, D;
  int count = 0;
  qel_quad_kronrod21(monomial, a, b, &R, &E, &A, &D, &count, &m);
  const double mid = 0.5, h = -1.5;
  std::vector<double> expected = {mid};
  for (int j = 1; j <= 9; j += 2) expected.insert(expected.end(), {mid - h * quad::kXgk21[j], mid + h * quad::kXgk21[j]});
  for (int j = 0; j <= 8; j += 2) expected.insert(expected.end(), {mid - h * quad::kXgk21[j], mid + h * quad::kXgk21[j]});
  EXPECT_EQ(points, expected);
  EXPECT_NEAR(R, -monomial_integral(3, -1.0, 2.0), 1e-14);
  EXPECT_GT(A, 0.0);
  EXPECT_GT(D, 0.0);
}

// x^(k+2) of 1/(1 + x) mapped onto t = 1/(1 + x): the integrand in t is t^k.
struct MappedPower {
  int k;
  std::vector<double> *points = nullptr;
};

double mapped_power(double x, void *comm) {
  MappedPower *m = static_cast<MappedPower *>(comm);
  if (m->points != nullptr) m->points->push_back(x);
  return std::pow(1.0 / (1.0 + std::fabs(x)), m->k + 2);
}

double mapped_power_ref(const double *x, void *u1, void *) { return mapped_power(*x, u1); }

double mapped_power_ref4(QuadUserFunction fn, const double *x, void *u1, void *u2, void *u3, void *u4) {
  // The four words arrive unchanged: u2..u4 point at 2, 3 and 4.
  EXPECT_EQ(*static_cast<int *>(u2), 2);
  EXPECT_EQ(*static_cast<int *>(u3), 3);
  EXPECT_EQ(*static_cast<int *>(u4), 4);
  return reinterpret_cast<QuadRefIntegrand>(fn)(x, u1, nullptr);
}

TEST(QuadratureKronrod15, MappedPolynomialsAndTheErrorFloor) {
  const double a = 0.2, b = 0.9, bound = 0.0;
  const double eps = x02ajc();
  for (int k = 0; k <= 22; ++k) {
    MappedPower m{k};
    double R, E, A, D;
    int count = 0;
    qel_quad_kronrod15_infinite(mapped_power, bound, 1, a, b, &R, &E, &A, &D, &count, &m);
    EXPECT_EQ(count, 15);
    EXPECT_LE(std::fabs(R - monomial_integral(k, a, b)), 16 * eps * A) << "degree " << k;
    if (k <= 13) {
      EXPECT_EQ(E, 50.0 * eps * A) << "degree " << k;
    } else if (k == 14) {
      EXPECT_GT(E, 50.0 * eps * A);
    }

    // Both by-reference forms give the same sums.
    const int inf = 1;
    double R2, E2, A2, D2, R4, E4, A4, D4;
    int two = 2, three = 3, four = 4;
    qel_quad_kronrod15_infinite_f2(qel_quad_user_function(&mapped_power_ref), qel_call_integrand, &bound, &inf, &a,
                                   &b, &R2, &E2, &A2, &D2, &m, nullptr);
    qel_quad_kronrod15_infinite_f(qel_quad_user_function(&mapped_power_ref), mapped_power_ref4, &bound, &inf, &a,
                                  &b, &R4, &E4, &A4, &D4, &m, &two, &three, &four);
    EXPECT_EQ(R2, R);
    EXPECT_EQ(D2, D);
    EXPECT_EQ(R4, R2);
    EXPECT_EQ(E4, E2);
    EXPECT_EQ(A4, A2);
    EXPECT_EQ(D4, D2);
  }
}

TEST(QuadratureKronrod15, MappingAndEvaluationOrder) {
  const double a = 0.25, b = 0.75;
  const double mid = 0.5, h = 0.25;
  auto x_of = [](double bound, double s, double t) { return bound + s * (1.0 - t) / t; };

  // Above and below a bound: 15 evaluations, centre first, then the pairs.
  for (int inf : {1, -1}) {
    std::vector<double> points;
    MappedPower m{0, &points};
    double R, E, A, D;
    int count = 0;
    const double bound = 3.0, s = inf;
    qel_quad_kronrod15_infinite(mapped_power, bound, inf, a, b, &R, &E, &A, &D, &count, &m);
    std::vector<double> expected = {x_of(bound, s, mid)};
    for (int j = 0; j < 7; ++j)
      expected.insert(expected.end(), {x_of(bound, s, mid - h * quad::kXgk15[j]), x_of(bound, s, mid + h * quad::kXgk15[j])});
    EXPECT_EQ(count, 15);
    EXPECT_EQ(points, expected) << "inf " << inf;
  }

  // The whole line: f(x) + f(-x) at every node, 30 evaluations, in the
  // order x1, x2, -x1, -x2 for each pair.
  std::vector<double> points;
  MappedPower m{0, &points};
  double R, E, A, D;
  int count = 0;
  qel_quad_kronrod15_infinite(mapped_power, 0.0, 2, a, b, &R, &E, &A, &D, &count, &m);
  const double xc = x_of(0.0, 1.0, mid);
  std::vector<double> expected = {xc, -xc};
  for (int j = 0; j < 7; ++j) {
    const double x1 = x_of(0.0, 1.0, mid - h * quad::kXgk15[j]);
    const double x2 = x_of(0.0, 1.0, mid + h * quad::kXgk15[j]);
    expected.insert(expected.end(), {x1, x2, -x1, -x2});
  }
  EXPECT_EQ(count, 30);
  EXPECT_EQ(points, expected);
  // f is even, so the whole line doubles the half line: 2 (b - a) here.
  EXPECT_NEAR(R, 1.0, 1e-15);
}

TEST(QuadratureEvaluator, CallsTheFunctionWithItsThreeArguments) {
  struct Seen {
    const double *p1;
    void *p2, *p3;
  };
  static Seen seen;
  double (*fn)(const double *, void *, void *) = [](const double *x, void *u1, void *u2) {
    seen = {x, u1, u2};
    return *x * 2.0;
  };
  const double x = 1.25;
  int w1 = 0, w2 = 0;
  EXPECT_EQ(qel_call_integrand(qel_quad_user_function(fn), &x, &w1, &w2), 2.5);
  EXPECT_EQ(seen.p1, &x);
  EXPECT_EQ(seen.p2, &w1);
  EXPECT_EQ(seen.p3, &w2);
}

// ---------------------------------------------------------------------------
// The epsilon step

using ExtrapolateFn = void (*)(int *, double *, double *, double *, double *, int *);

struct EpsilonFlavour {
  const char *name;
  ExtrapolateFn step;
  double eps;
  double oflow;
};

std::vector<EpsilonFlavour> epsilon_flavours() {
  return {{"by value", qel_quad_extrapolate, x02ajc(), 1.0 / x02akc()},
          {"by reference", qel_quad_extrapolate_f, qel_machine_precision(), 1.0 / qel_safe_range()}};
}

TEST(QuadratureEpsilon, ThreeTermsGiveAitkensValueAndOflowUntilTheFourthCall) {
  for (const EpsilonFlavour &fl : epsilon_flavours()) {
    // Geometric partial sums L - 1, L - 1/2, L - 1/4 extrapolate to L
    // exactly; the error is oflow for the first three calls, then the
    // spread of the last four results.
    double res3la[3] = {};
    int nres = 0;
    const double limits[] = {2.0, 3.0, 5.0, 7.0, 7.0};
    const double expected_err[] = {fl.oflow, fl.oflow, fl.oflow, 2.0 + 4.0 + 5.0, 0.0 + 2.0 + 4.0};
    for (int call = 0; call < 5; ++call) {
      const double L = limits[call];
      double table[kEpsilonTableSize] = {L - 1.0, L - 0.5, L - 0.25};
      int n = 3;
      double result = 0.0, abserr = 0.0;
      fl.step(&n, table, &result, &abserr, res3la, &nres);
      EXPECT_EQ(nres, call + 1) << fl.name;
      EXPECT_EQ(result, L) << fl.name << " call " << call;
      EXPECT_EQ(abserr, expected_err[call]) << fl.name << " call " << call;
      EXPECT_EQ(n, 3) << fl.name;
      // The table now starts with the extrapolated value.
      EXPECT_EQ(table[0], L) << fl.name;
      EXPECT_EQ(table[1], L - 0.5) << fl.name;
      EXPECT_EQ(table[2], L - 0.25) << fl.name;
    }
  }
}

TEST(QuadratureEpsilon, ShortTableAndTheHalfEpsilonFloor) {
  for (const EpsilonFlavour &fl : epsilon_flavours()) {
    // Fewer than three elements: the newest is the result, the error oflow.
    double table[kEpsilonTableSize] = {1.0, 3.0};
    double res3la[3] = {};
    int n = 2, nres = 0;
    double result = 0.0, abserr = 0.0;
    fl.step(&n, table, &result, &abserr, res3la, &nres);
    EXPECT_EQ(result, 3.0);
    EXPECT_EQ(abserr, fl.oflow);

    // Three equal elements: convergence at once, error 0 raised to the
    // floor 0.5 eps |result| (not 5 eps), even on the first call.
    double same[kEpsilonTableSize] = {-6.0, -6.0, -6.0};
    n = 3;
    nres = 0;
    fl.step(&n, same, &result, &abserr, res3la, &nres);
    EXPECT_EQ(result, -6.0) << fl.name;
    EXPECT_EQ(abserr, 0.5 * fl.eps * 6.0) << fl.name;
    EXPECT_EQ(n, 3) << fl.name;
  }
}

// Partial sums that the epsilon algorithm cannot settle (irregular values):
// the table grows until the step cuts it to 49 elements.
std::vector<double> irregular_sums(int n) {
  std::vector<double> v(kEpsilonTableSize, 0.0);
  std::uint32_t state = 12345;
  for (int i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    v[i] = 1.0 + (state >> 8) / 16777216.0;
  }
  return v;
}

TEST(QuadratureEpsilon, TheTableIsCutTo49Elements) {
  for (const EpsilonFlavour &fl : epsilon_flavours()) {
    for (int size : {49, 50}) {
      std::vector<double> table = irregular_sums(size);
      double res3la[3] = {};
      int n = size, nres = 0;
      double result = 0.0, abserr = 0.0;
      fl.step(&n, table.data(), &result, &abserr, res3la, &nres);
      EXPECT_EQ(n, 49) << fl.name << " size " << size;
      EXPECT_TRUE(std::isfinite(result));
    }
    // A convergence found in a full table also leaves room for the next
    // element and the two places the step writes beyond it.
    std::vector<double> table(kEpsilonTableSize, 4.0);
    double res3la[3] = {};
    int n = 50, nres = 0;
    double result = 0.0, abserr = 0.0;
    fl.step(&n, table.data(), &result, &abserr, res3la, &nres);
    EXPECT_EQ(result, 4.0);
    EXPECT_EQ(n, 49) << fl.name;
  }
}

// ---------------------------------------------------------------------------
// Ordering of the error list

using OrderFn = void (*)(int, int, int *, double *, const double *, int *, int *);

void order_by_reference(int limit, int last, int *maxerr, double *errmax, const double *elist, int *iord,
                        int *nrmax) {
  qel_quad_order_errors_f(&limit, &last, maxerr, errmax, elist, iord, nrmax);
}

const OrderFn kOrderFlavours[] = {qel_quad_order_errors, order_by_reference};

TEST(QuadratureOrder, TwoSubintervals) {
  for (OrderFn order : kOrderFlavours) {
    double elist[2] = {1.0, 5.0};
    int iord[2] = {0, 0};
    int maxerr = 1, nrmax = 1;
    double errmax = 0.0;
    order(10, 2, &maxerr, &errmax, elist, iord, &nrmax);
    EXPECT_EQ(iord[0], 1);
    EXPECT_EQ(iord[1], 2);
    EXPECT_EQ(maxerr, 1);
    EXPECT_EQ(errmax, 1.0);
  }
}

// While last <= limit/2 + 2 the whole list is kept in descending order:
// a random run of bisections against a sort of the estimates.
TEST(QuadratureOrder, FullListStaysSortedWhileRoomRemains) {
  for (OrderFn order : kOrderFlavours) {
    const int limit = 100;
    std::vector<double> elist(limit, 0.0);
    std::vector<int> iord(limit, 0);
    std::uint32_t state = 99;
    auto next = [&state]() {
      state = state * 1664525u + 1013904223u;
      return (state >> 8) / 16777216.0;
    };
    elist[0] = 1.0;
    iord[0] = 1;
    int maxerr = 1, nrmax = 1;
    double errmax = 1.0;
    for (int last = 2; last <= limit / 2 + 2; ++last) {
      // Bisect maxerr: both halves get smaller estimates, and the larger
      // stays with maxerr, as in the adaptive loop.
      const double e1 = errmax * (0.1 + 0.8 * next());
      const double e2 = errmax * (0.1 + 0.8 * next());
      elist[maxerr - 1] = std::max(e1, e2);
      elist[last - 1] = std::min(e1, e2);
      order(limit, last, &maxerr, &errmax, elist.data(), iord.data(), &nrmax);
      std::vector<int> expected(last);
      std::iota(expected.begin(), expected.end(), 1);
      std::sort(expected.begin(), expected.end(), [&](int p, int q) { return elist[p - 1] > elist[q - 1]; });
      ASSERT_EQ(std::vector<int>(iord.begin(), iord.begin() + last), expected) << "last " << last;
      EXPECT_EQ(maxerr, expected[0]);
      EXPECT_EQ(errmax, elist[expected[0] - 1]);
      EXPECT_EQ(nrmax, 1);
    }
  }
}

// Hand-worked steps of the ordering on lists of five and six estimates.
TEST(QuadratureOrder, HandWorkedSteps) {
  struct Case {
    const char *what;
    int limit, last, maxerr, nrmax;
    std::vector<double> elist;  // after the bisection
    std::vector<int> iord;      // before the call
    std::vector<int> expected;  // after the call
    int maxerr_after, nrmax_after;
  } cases[] = {
      // The bisected subinterval 1 keeps the larger half (5), the new
      // subinterval 6 the smaller (3).  maxerr walks down past 8 and 6 and
      // stops above the 4; last walks up from the bottom past the 2.
      {"insert both", 20, 6, 1, 1, {5, 8, 6, 4, 2, 3}, {1, 2, 3, 4, 5}, {2, 3, 1, 4, 6, 5}, 2, 1},
      // An equal estimate stops the walk: maxerr (4) goes directly before
      // subinterval 4 (also 4).
      {"equal stops the walk", 20, 6, 1, 1, {4, 8, 6, 4, 2, 1}, {1, 2, 3, 4, 5}, {2, 3, 1, 4, 5, 6}, 2, 1},
      // nrmax > 1: maxerr, now 9, moves up past the 7 above it and stops
      // below the 10.
      {"move up", 20, 6, 3, 3, {10, 7, 9, 4, 2, 1}, {1, 2, 3, 4, 5}, {1, 3, 2, 4, 5, 6}, 3, 2},
      // last > limit/2 + 2: only the first three positions are kept; the
      // walk of maxerr ends without stopping, so maxerr goes to position 2
      // and last to position 3, whatever the estimates further down.
      {"short list", 6, 6, 1, 1, {5, 8, 6, 4, 2, 3}, {1, 2, 3, 4, 5}, {2, 1, 6, 4, 5}, 2, 1},
  };
  for (OrderFn order : kOrderFlavours) {
    for (const Case &c : cases) {
      std::vector<double> elist = c.elist;
      std::vector<int> iord = c.iord;
      iord.resize(static_cast<std::size_t>(c.limit), 0);
      int maxerr = c.maxerr, nrmax = c.nrmax;
      double errmax = -1.0;
      order(c.limit, c.last, &maxerr, &errmax, elist.data(), iord.data(), &nrmax);
      EXPECT_EQ(std::vector<int>(iord.begin(), iord.begin() + static_cast<long>(c.expected.size())), c.expected)
          << c.what;
      EXPECT_EQ(maxerr, c.maxerr_after) << c.what;
      EXPECT_EQ(nrmax, c.nrmax_after) << c.what;
      EXPECT_EQ(errmax, elist[static_cast<std::size_t>(maxerr - 1)]) << c.what;
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
