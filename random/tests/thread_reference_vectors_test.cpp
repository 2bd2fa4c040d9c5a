// Reference vectors on the thread's generator: the multivariate Normal
// factor and draws against a model of the method, discrete draws against the
// inversion of the exact distribution, goodness of fit, the vectors handed
// out after failures, and the failure reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "random/internal.h"
#include "random/tests/random_reference.h"
#include "random/tests/thread_variate_reference.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = thread_variate_reference;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Releases a handed-out vector at the end of a scope.
struct Owned {
  // Holds a vector handed out by a set-up; the destructor gives it back through x04bdc when the
  // scope ends.
  double *v = nullptr;
  ~Owned() { x04bdc(reinterpret_cast<void **>(&v)); }
};

TEST(ThreadReferenceVectors, MultivariateNormalFactorAndDraws) {
  double c[9];
  // The 3 × 3 covariance is copied row by row into c, so c[i * 3 + j] is row i, column j.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i * 3 + j] = ref::kMvnCov[i][j];
  // Only the upper triangle is read.
  c[3] = c[6] = c[7] = kNaN;
  // Indices 3, 6 and 7, set to NaN next, are the elements below the diagonal in row-major order.
  Owned r;
  QelErrorRecord fail{};
  g05eac(ref::kMvnMean, 3, c, 3, ref::kMvnEps, &r.v, &fail);
  ASSERT_EQ(fail.code, 0);
  EXPECT_STREQ(fail.message, "QE_NOERROR:\n  No error.");
  // Word 0 must be 3.5, words 1 to 3 hold the mean, and words 4 to 9 hold the n(n + 1)/2 = 6
  // entries of the factor.
  EXPECT_EQ(r.v[0], 3.5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.v[1 + i], ref::kMvnMean[i]);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(r.v[4 + k], ref::kMvnFactor[k], 1e-15 * 4) << k;
  // Reseeding with 1 ties the three draws to the reference stream; each component must match to
  // 1e-13.
  g05cbc(1);
  for (int v = 0; v < 3; ++v) {
    double z[3];
    g05ezc(z, r.v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(z[k], ref::kMvnDraws[3 * v + k], 1e-13) << v << " " << k;
  }
}

TEST(ThreadReferenceVectors, MultivariateNormalEdges) {
  const double one = 4.0, mean = 2.0;
  Owned r;
  QelErrorRecord fail{};
  // 1 x 1 {4} with eps = 0: the tolerance is 4 (1 + 3) eps/2 + 4 eps.
  g05eac(&mean, 1, &one, 1, 0.0, &r.v, &fail);
  ASSERT_EQ(fail.code, 0);
  const double em = x02ajc();
  // For n = 1, word 2 holds the only factor entry. It must be the square root of the diagonal 4
  // plus the tolerance, with em as x02ajc returns it.
  EXPECT_EQ(r.v[2], std::sqrt(4 + 4 * (4 * em / 2 + em)));
  g05cbc(1);
  double z;
  g05ezc(&z, r.v);
  g05cbc(1);
  // Reseeding and drawing one g05ddc(0, 1) shows that a 1 × 1 draw is the mean plus the factor
  // times one standard Normal from the same stream.
  EXPECT_EQ(z, mean + g05ddc(0, 1) * r.v[2]);
  // eps exactly 1/(10n) is accepted.
  Owned r2;
  const double c2[4] = {1, 0, 0, 1}, a2[2] = {0, 0};
  // For n = 2 the bound 0.1/n is 0.05; 1.0 / 20 is that bound, and the 0.06 row in the failure
  // table is rejected against it.
  g05eac(a2, 2, c2, 2, 1.0 / 20, &r2.v, &fail);
  EXPECT_EQ(fail.code, 0);
  // A positive semi-definite matrix passes thanks to the tolerance.
  Owned r3;
  // The all-ones matrix has rank 1, so it is singular.
  const double c3[4] = {1, 1, 1, 1};
  g05eac(a2, 2, c3, 2, 0.0, &r3.v, &fail);
  EXPECT_EQ(fail.code, 0);
  // Infinities below the diagonal are not read: the factor is the identity's.
  Owned r4;
  const double c4[4] = {1, 0, std::numeric_limits<double>::infinity(), 1};
  g05eac(a2, 2, c4, 2, 0.0, &r4.v, &fail);
  EXPECT_EQ(fail.code, 0);
  // For n = 2, words 3 to 5 hold the factor. Word 4 is the off-diagonal entry, which must be 0,
  // and the equal diagonal entries are the square root of 1 plus the tolerance.
  EXPECT_EQ(r4.v[4], 0.0);
  EXPECT_EQ(r4.v[3], r4.v[5]);
  EXPECT_EQ(r4.v[3], std::sqrt(1 + (5 * em / 2 + 2 * em)));
}

// Failures of the set-ups, with what each hands out through r.
struct HandsOut {
  // The expected code and message the check compares with the record.
  testing::Reported report;
  // Whether the failing call is expected to replace r by a vector rather than by null.
  bool hands_out;

  // The record and whether a vector (or null) replaced the caller's r.
  struct Outcome {
    QelErrorRecord fail;
    bool handed_out;
  };
  // Compares the record with the expected report, then compares whether a vector came out.
  void check(const Outcome &o) const {
    report.check(o.fail);
    EXPECT_EQ(o.handed_out, hands_out);
  }
  std::string describe() const { return report.describe(); }
};

// The call of a set-up `set_up(args, &r, &fail)`; r starts at a sentinel
// that every failure replaces by null or a vector.
template <class Args, class SetUp>
auto set_up_call(SetUp set_up) {
  // r starts at a stack sentinel. EXPECT_NE requires every failure to replace it, and handed_out
  // records whether the replacement is non-null. Owned gives back any vector handed out.
  return [set_up](Args &a) {
    double sentinel = 0;
    Owned r;
    r.v = &sentinel;
    QelErrorRecord fail{};
    set_up(a, &r.v, &fail);
    EXPECT_NE(r.v, &sentinel);
    return HandsOut::Outcome{fail, r.v != nullptr};
  };
}

TEST(ThreadReferenceVectors, SetUpFailures) {
  // The arrays are static so the pointers stored in the rows and used inside the set-up lambdas
  // stay valid.
  static const double zero_diag[4] = {0, 0, 0, 0}, a2[2] = {0, 0}, ident[4] = {1, 0, 0, 1};
  static const double nan_c[4] = {kNaN, 0, 0, 1};
  // Only the upper triangle (row j, columns j..n-1) of c is read.
  static const double inf_first_diag[4] = {kInf, 0, 0, 1}, inf_last_diag[4] = {1, 0, 0, kInf},
                      minus_inf_diag[4] = {1, 0, 0, -kInf}, inf_off_diag[4] = {1, kInf, 0, 1},
                      minus_inf_off_diag[4] = {1, -kInf, 0, 1}, inf_everywhere[4] = {kInf, kInf, kInf, kInf};
  struct Eac {
    const double *c = ident;
    int n = 2, tdc = 2;
    double eps = 0;
  };
  // Argument errors hand out no vector, while a matrix that fails the factorisation hands one out.
  // For n = 70000 the count (70001 × 70002)/2 + 1 is about 2.45e9, above INT_MAX (2147483647). An
  // eps of 0.06 exceeds 0.1/2 = 0.05.
  testing::check_failures<HandsOut>(
      Eac{}, set_up_call<Eac>([](Eac &a, double **r, QelErrorRecord *f) { g05eac(a2, a.n, a.c, a.tdc, a.eps, r, f); }),
      {
          {set(&Eac::n, 0), {{QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}, false}},
          {set(&Eac::tdc, 1),
           {{QE_2_INT_ARG_LT,
             "QE_2_INT_ARG_LT:\n  On entry, tdc =  1 while n =  2.\n  These parameters must satisfy tdc >= n."},
            false}},
          {set(&Eac::eps, -0.001),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, eps must not be less than 0.0: eps = -0.001."}, false}},
          {set(&Eac::eps, kNaN),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, eps must not be less than 0.0: eps = nan."}, false}},
          {set(&Eac::eps, 0.06),
           {{QE_2_REAL_ARG_GT,
             "QE_2_REAL_ARG_GT:\n  On entry, eps = 0.06 while 0.1/n = 0.05.\n  These parameters must satisfy eps <= "
             "0.1/n."},
            false}},
          // (n + 1)(n + 2)/2 + 1 doubles do not fit the allocator's int size.
          {set(&Eac::n, 70000).set(&Eac::tdc, 70000),
           {{QE_ALLOC_FAIL, "QE_ALLOC_FAIL:\n  Memory allocation failed."}, false}},
          {set(&Eac::c, zero_diag).set(&Eac::eps, 0.01),
           {{QE_NOT_POS_SEM_DEF, "QE_NOT_POS_SEM_DEF:\n  Matrix C is not positive semi-definite."}, true}},
          {set(&Eac::c, nan_c),
           {{QE_NOT_POS_SEM_DEF, "QE_NOT_POS_SEM_DEF:\n  Matrix C is not positive semi-definite."}, true}},
          // An infinite element makes no covariance, as a NaN makes none.
          {set(&Eac::c, inf_first_diag),
           {{QE_NOT_POS_SEM_DEF, "QE_NOT_POS_SEM_DEF:\n  Matrix C is not positive semi-definite."}, true}},
          {set(&Eac::c, inf_last_diag), {{QE_NOT_POS_SEM_DEF}, true}},
          {set(&Eac::c, minus_inf_diag), {{QE_NOT_POS_SEM_DEF}, true}},
          {set(&Eac::c, inf_off_diag), {{QE_NOT_POS_SEM_DEF}, true}},
          {set(&Eac::c, minus_inf_off_diag), {{QE_NOT_POS_SEM_DEF}, true}},
          {set(&Eac::c, inf_everywhere).set(&Eac::eps, 0.05), {{QE_NOT_POS_SEM_DEF}, true}},
      });
  struct Ecc {
    double t = 1.0;
  };
  // t above 2.0e9, infinity included, gets the greater-than report. A NaN t gets the less-than
  // report.
  testing::check_failures<HandsOut>(
      Ecc{}, set_up_call<Ecc>([](Ecc &a, double **r, QelErrorRecord *f) { g05ecc(a.t, r, f); }),
      {
          {set(&Ecc::t, -1.0),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, t must not be less than 0.0: t = -1."}, false}},
          {set(&Ecc::t, kNaN),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, t must not be less than 0.0: t = nan."}, false}},
          {set(&Ecc::t, 1e300),
           {{QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, t must not be greater than 2.0e9: t = 1e+300."}, false}},
          {set(&Ecc::t, INFINITY),
           {{QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, t must not be greater than 2.0e9: t = inf."}, false}},
      });
  struct Edc {
    int n = 5;
    double p = 0.5;
  };
  testing::check_failures<HandsOut>(
      Edc{}, set_up_call<Edc>([](Edc &a, double **r, QelErrorRecord *f) { g05edc(a.n, a.p, r, f); }),
      {
          {set(&Edc::n, -1),
           {{QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 0: n = -1."}, false}},
          {set(&Edc::p, -0.5),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, p must not be less than 0.0: p = -0.5."}, false}},
          {set(&Edc::p, kNaN),
           {{QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, p must not be less than 0.0: p = nan."}, false}},
          {set(&Edc::p, 1.5),
           {{QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, p must not be greater than 1.0: p = 1.5."}, false}},
      });
  // The given distribution: each row gives its own probabilities and kind.
  static const double pdec[2] = {0.5, 0.4}, pneg0[2] = {-0.1, 0.5}, pnan[3] = {0.2, kNaN, 1.0};
  static const double pzero[3] = {0, 0, 0}, pnegpdf[3] = {0.5, -0.25, 0.75}, pgood[3] = {0.25, 0.25, 0.5};
  struct Exc {
    const double *p = pgood;
    int np = 3;
    Qel_DistFunction kind = Qel_PDF;
  };
  // Builds a row that sets the probabilities, their count and their kind in one go.
  auto given = [](const double *p, int np, Qel_DistFunction kind) {
    return set(&Exc::p, p).set(&Exc::np, np).set(&Exc::kind, kind);
  };
  const char *const kZero = "QE_ALL_PROB_ZERO:\n  All the probabilities in array p are zero.";
  // The increasing check compares the first entry with a 0 before it, reported as p[-1] = 0, so a
  // negative first value fails. A NaN fails as not increasing in a CDF and as negative in a PDF.
  // Every report in this group still hands out a vector.
  testing::check_failures<HandsOut>(
      Exc{}, set_up_call<Exc>([](Exc &a, double **r, QelErrorRecord *f) { g05exc(a.p, a.np, 0, a.kind, r, f); }),
      {
          {given(pdec, 2, Qel_CDF),
           {{QE_NOT_INCREASING, "QE_NOT_INCREASING:\n  The sequence p is not increasing:\n  p[0] = 0.5, p[1] = 0.4."},
            true}},
          {given(pneg0, 2, Qel_CDF),
           {{QE_NOT_INCREASING, "QE_NOT_INCREASING:\n  The sequence p is not increasing:\n  p[-1] = 0, p[0] = -0.1."},
            true}},
          {given(pnan, 3, Qel_CDF),
           {{QE_NOT_INCREASING, "QE_NOT_INCREASING:\n  The sequence p is not increasing:\n  p[0] = 0.2, p[1] = nan."},
            true}},
          {given(pnegpdf, 3, Qel_PDF),
           {{QE_NEG_PROB,
             "QE_NEG_PROB:\n  At least one of the probabilities in array p is negative,\n  p[1] = -0.25000."},
            true}},
          {given(pnan, 3, Qel_PDF),
           {{QE_NEG_PROB,
             "QE_NEG_PROB:\n  At least one of the probabilities in array p is negative,\n  p[1] =     nan."},
            true}},
          {given(pzero, 3, Qel_PDF), {{QE_ALL_PROB_ZERO, kZero}, true}},
          {given(pzero, 3, Qel_CDF), {{QE_ALL_PROB_ZERO, kZero}, true}},
      });
}

TEST(ThreadReferenceVectors, GivenDistributionFirstChecksLeaveTheVectorAlone) {
  const double p[2] = {0.5, 0.5};
  double sentinel = 0, *r = &sentinel;
  QelErrorRecord fail{};
  // np = 0 and an unknown kind are reported before r is touched, so the caller's pointer stays at
  // the sentinel. The second report names df.
  g05exc(p, 0, 0, Qel_PDF, &r, &fail);
  EXPECT_STREQ(fail.message, "QE_INT_ARG_LT:\n  On entry, np must not be less than 1: np = 0.");
  EXPECT_EQ(r, &sentinel);
  g05exc(p, 2, 0, 1234, &r, &fail);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter df had an illegal value.");
  EXPECT_EQ(r, &sentinel);
}

TEST(ThreadReferenceVectors, GivenDistributionExamples) {
  QelErrorRecord fail{};
  // PDF {0, 0, 1} from 5: always 7.
  const double p1[3] = {0, 0, 1};
  Owned r1;
  g05exc(p1, 3, 5, Qel_PDF, &r1.v, &fail);
  ASSERT_EQ(fail.code, 0);
  EXPECT_STREQ(fail.message, "QE_NOERROR:\n  No error.");
  // Values start at the given 5 and count by index, so the only entry with mass, index 2, gives 7
  // on each draw.
  for (int k = 0; k < 50; ++k) EXPECT_EQ(g05eyc(r1.v), 7);
  // CDF {0.2, 0.2, 1}: 0 at or below 0.2, else 2, never 1.
  const double p2[3] = {0.2, 0.2, 1.0};
  Owned r2;
  g05exc(p2, 3, 0, Qel_CDF, &r2.v, &fail);
  ASSERT_EQ(fail.code, 0);
  g05cbc(1);
  const double *u = random_reference::kSeededStreams[0].values;
  // A uniform exactly at 0.2 still gives 0. The zero-width step at index 1 is never chosen.
  for (int k = 0; k < 100; ++k) EXPECT_EQ(g05eyc(r2.v), u[k] <= 0.2 ? 0 : 2) << k;
  // PDF {0.5, 0.4}: the total is reported, the vector is finished and
  // normalised all the same.
  const double p3[2] = {0.5, 0.4};
  Owned r3;
  // The probabilities are divided by their total of 0.9, so a uniform at or below 0.5 / 0.9 ≈
  // 0.556 gives the first value, -3, and any larger one gives -2.
  g05exc(p3, 2, -3, Qel_PDF, &r3.v, &fail);
  EXPECT_EQ(fail.code, QE_PROB_NOT_ONE);
  EXPECT_STREQ(fail.message,
               "QE_PROB_NOT_ONE:\n  The total probability is not 1, may be due to rounding errors,\n"
               "  total probability = 0.90000.");
  ASSERT_NE(r3.v, nullptr);
  g05cbc(1);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(g05eyc(r3.v), u[k] <= 0.5 / 0.9 ? -3 : -2) << k;
  // CDF with values past 1: the first value reaching 1 ends the table.
  const double p4[4] = {0.25, 1.0, 1.0, 1.0};
  Owned r4;
  g05exc(p4, 4, 10, Qel_CDF, &r4.v, &fail);
  EXPECT_EQ(fail.code, 0);
  g05cbc(1);
  // Entries after the first 1.0 are never reached, so only 10 and 11 occur.
  for (int k = 0; k < 100; ++k) EXPECT_EQ(g05eyc(r4.v), u[k] <= 0.25 ? 10 : 11) << k;
}

TEST(ThreadReferenceVectors, GuideLayout) {
  // Poisson mean 0: only 0 with probability 1.
  Owned r;
  QelErrorRecord fail{};
  g05ecc(0, &r.v, &fail);
  ASSERT_EQ(fail.code, 0);
  const int nr = 20, ng = static_cast<int>(r.v[0]);
  EXPECT_EQ(ng, 9);                 // b = 12: NG = b - 3
  EXPECT_EQ(r.v[1], -12 - 0.5);     // A = HI - nr = 8 - 20
  // The nine guide words after the header must each hold 12.5.
  for (int j = 0; j < ng; ++j) EXPECT_EQ(r.v[2 + j], 12.5);
  // Words 11 to 19 must all hold 1.0 for this distribution.
  for (int i = 12; i <= nr; ++i) EXPECT_EQ(r.v[i - 1], 1.0);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(g05eyc(r.v), 0);
  // The largest Poisson mean and the largest number of trials: the values
  // and the table stay within int.
  Owned big;
  g05ecc(2.0e9, &big.v, &fail);
  ASSERT_EQ(fail.code, 0);
  // Ten standard deviations of a Poisson mean of 2e9 is 10 × sqrt(2e9) ≈ 447214.
  for (int k = 0; k < 20; ++k) EXPECT_NEAR(g05eyc(big.v), 2.0e9, 10 * std::sqrt(2.0e9));
  Owned bin;
  g05edc(INT_MAX, 0.5, &bin.v, &fail);
  ASSERT_EQ(fail.code, 0);
  // With INT_MAX trials at p = 0.5 the mean is about 1.07e9 and the standard deviation
  // sqrt(INT_MAX / 4) ≈ 23170; ten of them are allowed.
  for (int k = 0; k < 20; ++k) EXPECT_NEAR(g05eyc(bin.v), INT_MAX / 2.0, 10 * std::sqrt(INT_MAX / 4.0));
  // Binomial edges.
  for (const auto &c : {std::pair<int, double>{0, 0.3}, {9, 1.0}, {9, 0.0}}) {
    Owned b;
    g05edc(c.first, c.second, &b.v, &fail);
    ASSERT_EQ(fail.code, 0);
    // Zero trials or p = 0 must always give 0, and p = 1 must always give the number of trials.
    const int expect = c.second == 1.0 ? c.first : 0;
    for (int k = 0; k < 20; ++k) EXPECT_EQ(g05eyc(b.v), expect);
  }
}

TEST(ThreadReferenceVectors, DiscreteDrawsInvertTheExactDistribution) {
  for (const auto &c : ref::kDiscreteCases) {
    Owned r;
    QelErrorRecord fail{};
    if (c.kind == 0)
      g05ecc(c.t, &r.v, &fail);
    else
      g05edc(c.n, c.p, &r.v, &fail);
    ASSERT_EQ(fail.code, 0);
    // Each case reseeds with 1, so the 100 draws must equal the reference sequence exactly; the
    // first mismatch stops the test.
    g05cbc(1);
    for (int k = 0; k < 100; ++k)
      ASSERT_EQ(g05eyc(r.v), c.draws[k]) << "kind " << c.kind << " t " << c.t << " n " << c.n << " p " << c.p
                                         << " draw " << k;
  }
}

// The whole test shares one seeding: each case continues from the state the previous one left.
TEST(ThreadReferenceVectors, GoodnessOfFit) {
  g05cbc(20261214);
  for (const auto &c : ref::kDiscreteFits) {
    Owned r;
    QelErrorRecord fail{};
    if (c.kind == 0)
      g05ecc(c.t, &r.v, &fail);
    else
      g05edc(c.n, c.p, &r.v, &fail);
    ASSERT_EQ(fail.code, 0);
    std::vector<int> counts(static_cast<size_t>(c.ncells), 0);
    for (int k = 0; k < ref::kDiscreteFitDraws; ++k) {
      const int v = g05eyc(r.v);
      // The walk assumes the cells are in increasing order and that the last cell's `last` covers
      // every value that can be drawn.
      int cell = 0;
      while (v > c.cells[cell].last) ++cell;
      ++counts[static_cast<size_t>(cell)];
    }
    double chi = 0;
    for (int i = 0; i < c.ncells; ++i) {
      const double e = c.cells[i].prob * ref::kDiscreteFitDraws;
      chi += (counts[static_cast<size_t>(i)] - e) * (counts[static_cast<size_t>(i)] - e) / e;
    }
    EXPECT_LT(chi, c.critical) << "kind " << c.kind << " t " << c.t << " n " << c.n << " p " << c.p;
  }
  // A caller-given distribution over four values.
  const double p[4] = {0.1, 0.2, 0.3, 0.4};
  Owned r;
  QelErrorRecord fail{};
  g05exc(p, 4, -2, Qel_PDF, &r.v, &fail);
  ASSERT_EQ(fail.code, 0);
  int counts[4] = {0, 0, 0, 0};
  // Values start at -2, so adding 2 gives indices 0 to 3.
  for (int k = 0; k < ref::kDiscreteFitDraws; ++k) ++counts[g05eyc(r.v) + 2];
  double chi = 0;
  for (int i = 0; i < 4; ++i) {
    const double e = p[i] * ref::kDiscreteFitDraws;
    chi += (counts[i] - e) * (counts[i] - e) / e;
  }
  EXPECT_LT(chi, ref::kChiSquareCritical3);
  // Multivariate Normal: each margin on 20 equiprobable bins, and the
  // sample covariances.
  double c[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i * 3 + j] = ref::kMvnCov[i][j];
  Owned m;
  // This set-up uses eps 0, so the factor uses the tolerance as the edge cases above do.
  g05eac(ref::kMvnMean, 3, c, 3, 0.0, &m.v, &fail);
  ASSERT_EQ(fail.code, 0);
  const int n = ref::kDiscreteFitDraws;
  std::vector<double> z(3 * static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) g05ezc(&z[3 * static_cast<size_t>(k)], m.v);
  for (int i = 0; i < 3; ++i) {
    int bins[20] = {};
    // c[4 * i] is the diagonal element c[i * 3 + i].
    const double sd = std::sqrt(c[4 * i]);
    for (int k = 0; k < n; ++k) {
      const double x = (z[3 * static_cast<size_t>(k) + i] - ref::kMvnMean[i]) / sd;
      // pr is the standard Normal distribution function of the standardised value. Twenty equal
      // slices of it make equiprobable bins, and std::min keeps a pr of exactly 1 in bin 19.
      const double pr = 0.5 * std::erfc(-x / std::sqrt(2.0));
      ++bins[std::min(19, static_cast<int>(pr * 20))];
    }
    double s = 0;
    for (int b : bins) s += (b - n / 20.0) * (b - n / 20.0) / (n / 20.0);
    EXPECT_LT(s, ref::kChiSquareCritical19) << "margin " << i;
    for (int j = 0; j < i; ++j) {
      double cov = 0;
      for (int k = 0; k < n; ++k)
        cov += (z[3 * static_cast<size_t>(k) + i] - ref::kMvnMean[i]) *
               (z[3 * static_cast<size_t>(k) + j] - ref::kMvnMean[j]);
      // The mean subtracted is the true one, so dividing by n gives the covariance estimate. It is
      // compared with c[3 * j + i], an element of the upper triangle, with an allowance of 6 × 1.5
      // × sqrt(c_ii c_jj / n).
      cov /= n;
      // Standard error of a covariance is below sqrt(c_ii c_jj / n) * 1.5.
      EXPECT_NEAR(cov, c[3 * j + i], 6 * 1.5 * std::sqrt(c[4 * i] * c[4 * j] / n)) << i << j;
    }
  }
}

TEST(ThreadReferenceVectors, DeathWithoutRecord) {
  // With a null record the failure for t = -1 ends the process, and its output must contain the
  // code name QE_REAL_ARG_LT.
  EXPECT_DEATH(
      {
        double *r = nullptr;
        g05ecc(-1, &r, nullptr);
      },
      "QE_REAL_ARG_LT");
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
