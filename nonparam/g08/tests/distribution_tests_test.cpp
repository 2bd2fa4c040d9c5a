// The one- and two-sample Kolmogorov-Smirnov tests against R's exact
// ks.test, the goodness-of-fit test against R's distribution functions and
// chisq.test, their worked cases and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "basicstats/services.h"
#include "nonparam/g08/internal.h"
#include "nonparam/g08/tests/distribution_tests_reference.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::cases_of;
using qel::reference::ReferenceCase;
using namespace qel::reference::distribution_tests;
using qel::testing::illegal_parameter;
using qel::testing::set;

constexpr Qel_TestStatisticsKind kTypes[] = {0, Qel_TestStatisticsDAbs, Qel_TestStatisticsDPos,
                                             Qel_TestStatisticsDNeg};

struct KsResult {
  double d = -1, z = -1, p = -1;
  double par[2] = {0, 0};
  QelErrorRecord rec{};
};

KsResult one_sample(const std::vector<double> &x, int dist, std::vector<double> par, bool estimated, int ntype) {
  KsResult r;
  r.par[0] = par[0];
  r.par[1] = par[1];
  g08cbc(static_cast<int>(x.size()), x.data(), dist, r.par, estimated ? Qel_ParaEstimated : Qel_ParaSupplied,
         kTypes[ntype], &r.d, &r.z, &r.p, &r.rec);
  return r;
}

std::vector<double> sample(int i) { return {kSamples[i].x, kSamples[i].x + kSamples[i].n}; }

// Every statistic and tail against R; the estimated Normal parameters
// against R's mean and var.  D is a difference of distribution values (to
// a few units of 1e-16); the tails are the Birnbaum-Tingey sum, which
// loses a few digits to its alternating terms.
TEST(KolmogorovSmirnovOneSample, AgainstR) {
  for (const ReferenceCase &c : cases_of(kRegions, "ks1_d")) {
    const OneSampleCase &k = kOneSample[static_cast<int>(c.arg[0])];
    const int ntype = static_cast<int>(c.arg[1]);
    const KsResult r = one_sample(sample(k.sample), k.dist, {k.par[0], k.par[1]}, k.estimated, ntype);
    SCOPED_TRACE(kSamples[k.sample].name);
    ASSERT_EQ(r.rec.code, 0) << r.rec.message;
    EXPECT_NEAR(r.d, c.hi, 1e-13) << "ntype " << ntype;
    EXPECT_NEAR(r.z, std::sqrt(kSamples[k.sample].n) * c.hi, 1e-12);
  }
  for (const ReferenceCase &c : cases_of(kRegions, "ks1_p")) {
    const OneSampleCase &k = kOneSample[static_cast<int>(c.arg[0])];
    const int ntype = static_cast<int>(c.arg[1]);
    const KsResult r = one_sample(sample(k.sample), k.dist, {k.par[0], k.par[1]}, k.estimated, ntype);
    EXPECT_NEAR(r.p, c.hi, 1e-9 * c.scale) << kSamples[k.sample].name << " ntype " << ntype;
  }
  for (const ReferenceCase &c : cases_of(kRegions, "ks1_par")) {
    const OneSampleCase &k = kOneSample[static_cast<int>(c.arg[0])];
    const KsResult r = one_sample(sample(k.sample), k.dist, {9.0, 9.0}, true, 1);
    EXPECT_NEAR(r.par[static_cast<int>(c.arg[1])], c.hi, 1e-14 * c.scale);
  }
}

// Worked cases: D+ and D- of three points against the uniform on (0, 1);
// a constant sample (estimating fails, supplied parameters are tested);
// binomial and Poisson distances at the observed values.
TEST(KolmogorovSmirnovOneSample, WorkedCases) {
  const KsResult plus = one_sample({0.1, 0.5, 0.9}, Qel_Uniform, {0, 1}, false, 2);
  const KsResult minus = one_sample({0.1, 0.5, 0.9}, Qel_Uniform, {0, 1}, false, 3);
  EXPECT_NEAR(plus.d, 0.7 / 3.0, 1e-15);
  EXPECT_NEAR(minus.d, 0.7 / 3.0, 1e-15);
  EXPECT_EQ(one_sample({2, 2, 2}, Qel_Normal, {0, 0}, true, 1).rec.code, QE_G08CB_SAMPLE);
  const KsResult constant = one_sample({2, 2, 2}, Qel_Normal, {2, 1}, false, 1);
  EXPECT_EQ(constant.rec.code, 0);
  EXPECT_NEAR(constant.d, 0.5, 1e-15);  // Phi(0) against 0 and 1
  // Poisson mean 1 at (0, 1, 1, 3): G(0) = 1/e is compared with 1/4 on the
  // move to 1, G(1) = 2/e with 3/4 on the move to 3, G(3) = 8/(3e) with 1.
  const double e1 = std::exp(-1.0);
  const KsResult poisson_minus = one_sample({0, 1, 1, 3}, Qel_Poisson, {1, 0}, false, 3);
  const KsResult poisson_plus = one_sample({0, 1, 1, 3}, Qel_Poisson, {1, 0}, false, 2);
  // The Poisson distribution function is good to about 1e-9 here.
  EXPECT_NEAR(poisson_minus.d, e1 - 0.25, 1e-9);
  EXPECT_NEAR(poisson_plus.d, 1.0 - 8.0 / 3.0 * e1, 1e-9);
  // Binomial n = 4, p = 1/2 at (1, 2, 2): G(0) = 1/16 against 0, G(1) = 5/16
  // against 1/3, G(2) = 11/16 against 2/3 (the last observation moves too)
  // and against 1.
  const KsResult binomial_minus = one_sample({1, 2, 2}, Qel_Binomial, {4, 0.5}, false, 3);
  const KsResult binomial_plus = one_sample({1, 2, 2}, Qel_Binomial, {4, 0.5}, false, 2);
  EXPECT_NEAR(binomial_minus.d, 1.0 / 16.0, 1e-15);
  EXPECT_NEAR(binomial_plus.d, 5.0 / 16.0, 1e-15);
  // Binomial n = 4, p = 0.05 at (0, 0, 0): no move but the last one, where
  // G(0) = 0.95^4 meets 2/3; the Poisson sample (0, 0, 0) meets only 1.
  EXPECT_NEAR(one_sample({0, 0, 0}, Qel_Binomial, {4, 0.05}, false, 3).d, 0.81450625 - 2.0 / 3.0, 1e-15);
  EXPECT_NEAR(one_sample({0, 0, 0}, Qel_Binomial, {4, 0.05}, false, 2).d, 1.0 - 0.81450625, 1e-15);
  EXPECT_EQ(one_sample({0, 0, 0}, Qel_Poisson, {0.05, 0}, false, 3).d, 0.0);
}

// Estimates that the binomial and Poisson probability routines would
// reject (every observation at the number of trials: p = 1; a mean above
// 1000000) and a beta fit to a sample more spread than any beta
// distribution are reported as parameters out of range, with nothing
// computed from them.
TEST(KolmogorovSmirnovOneSample, EstimatesOutOfRange) {
  struct Case {
    std::vector<double> x;
    int dist;
    std::vector<double> par;
  };
  const Case cases[] = {
      {{5, 5, 5, 5}, Qel_Binomial, {5, 0}},
      {{2e6, 3e6, 2.5e6}, Qel_Poisson, {0, 0}},
      {{0, 1, 0, 1, 0, 1}, Qel_Beta, {0, 0}},
  };
  for (const Case &c : cases) {
    const KsResult r = one_sample(c.x, c.dist, c.par, true, 1);
    EXPECT_EQ(r.rec.code, QE_G08CB_PARAM) << c.dist;
    EXPECT_EQ(r.p, -1.0);
  }
}

struct TwoResult {
  double d = -1, z = -1, p = -1;
  QelErrorRecord rec{};
};

// A NaN observation gives NaN statistics; a NaN parameter fails its check.
TEST(KolmogorovSmirnovOneSample, NotANumber) {
  const double nan = std::nan("");
  const KsResult r = one_sample({0.2, nan, 0.7}, Qel_Uniform, {0, 1}, false, 1);
  EXPECT_EQ(r.rec.code, 0);
  EXPECT_TRUE(std::isnan(r.d) && std::isnan(r.z) && std::isnan(r.p));
  EXPECT_TRUE(std::isnan(one_sample({0.2, 0.3, nan}, Qel_Normal, {0, 0}, true, 2).p));
  EXPECT_EQ(one_sample({0.2, 0.3, 0.7}, Qel_Normal, {0, nan}, false, 1).rec.code, QE_G08CB_PARAM);
  EXPECT_EQ(one_sample({0.2, 0.3, 0.7}, Qel_Uniform, {nan, 1}, false, 1).rec.code, QE_G08CB_PARAM);
  TwoResult two;
  const double x[2] = {1, nan}, y[3] = {0, 2, 3};
  g08cdc(2, x, 3, y, Qel_TestStatisticsDAbs, &two.d, &two.z, &two.p, &two.rec);
  EXPECT_EQ(two.rec.code, 0);
  EXPECT_TRUE(std::isnan(two.d) && std::isnan(two.p));
}

// The worker takes U, N, G, E and P by their first letter and beta and
// binomial by both, in any mixture of case.
TEST(KolmogorovSmirnovOneSample, WorkerLetters) {
  struct Case {
    const char *dist;
    int ifail;
  };
  const Case cases[] = {{"un", 0}, {"Ux", 0}, {"bE", 0}, {"Be", 0}, {"bI", 0}, {"BX", 2}, {"x", 2}, {"b", 2}};
  const double x[3] = {0.2, 0.4, 0.7};
  double sx[3], d, z, p;
  for (const Case &c : cases) {
    double par[2] = {1.0, 0.5};
    int ifail = 1;
    qel::byval::G08CBF(3, x, c.dist, par, "e", 1, &d, &z, &p, sx, &ifail, static_cast<int>(std::strlen(c.dist)));
    EXPECT_EQ(ifail, c.ifail) << c.dist;
  }
  double par[2] = {0.0, 1.0};
  int ifail = 1;
  qel::byval::G08CBF(3, x, "U", par, "q", 1, &d, &z, &p, sx, &ifail, 1);
  EXPECT_EQ(ifail, 4);
  ifail = 1;
  qel::byval::G08CBF(3, x, "U", par, "s", 4, &d, &z, &p, sx, &ifail, 1);
  EXPECT_EQ(ifail, 3);
}

TEST(KolmogorovSmirnovOneSample, Failures) {
  struct Args {
    std::vector<double> x = {0.2, 0.4, 0.7};
    int n = 3;
    int dist = Qel_Uniform;
    double par[2] = {0, 1};
    int estima = Qel_ParaSupplied;
    int dtype = Qel_TestStatisticsDAbs;
    bool null_p = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        KsResult r;
        g08cbc(a.n, a.x.data(), a.dist, a.par, a.estima, a.dtype, &r.d, &r.z, a.null_p ? nullptr : &r.p, &r.rec);
        EXPECT_EQ(r.p, -1.0);
        return r.rec;
      },
      {
          {set(&Args::n, 2), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 3: n = 2."}},
          {set(&Args::dist, Qel_ChiSquare), {QE_BAD_PARAM, illegal_parameter("dist")}},
          {set(&Args::estima, 7), {QE_BAD_PARAM, illegal_parameter("estima")}},
          {set(&Args::dtype, Qel_Uniform), {QE_BAD_PARAM, illegal_parameter("dtype")}},
          {set(&Args::null_p, true), {QE_BAD_PARAM, illegal_parameter("p")}},
          {set(&Args::x, std::vector<double>{0.2, 1.4, 0.7}), {QE_G08CB_DATA}},
          {set(&Args::dist, Qel_Gamma), {QE_G08CB_PARAM}},  // shape 0
          {set(&Args::dist, Qel_Binomial), {QE_G08CB_PARAM}},  // n = 0 trials
      });
  // A binomial variance above 1000000.
  EXPECT_EQ(one_sample({1, 2, 3}, Qel_Binomial, {1e8, 0.5}, false, 1).rec.code, QE_G08CB_VARIANCE);
}

TwoResult two_sample(const std::vector<double> &x, const std::vector<double> &y, int ntype) {
  TwoResult r;
  g08cdc(static_cast<int>(x.size()), x.data(), static_cast<int>(y.size()), y.data(), kTypes[ntype], &r.d, &r.z, &r.p,
         &r.rec);
  return r;
}

// Statistics and exact two-sided tails against R (the one-sided tails are
// half the two-sided one); disjoint samples and the switch to the series.
TEST(KolmogorovSmirnovTwoSample, AgainstR) {
  for (const ReferenceCase &c : cases_of(kRegions, "ks2_d")) {
    const Pair &k = kTwoSample[static_cast<int>(c.arg[0])];
    const int ntype = static_cast<int>(c.arg[1]);
    const TwoResult r = two_sample(sample(k.x), sample(k.y), ntype);
    ASSERT_EQ(r.rec.code, 0);
    EXPECT_NEAR(r.d, c.hi, 1e-15);
    const double n1 = kSamples[k.x].n, n2 = kSamples[k.y].n;
    EXPECT_NEAR(r.z, c.hi * std::sqrt(n1 * n2 / (n1 + n2)), 1e-14);
  }
  for (const ReferenceCase &c : cases_of(kRegions, "ks2_p")) {
    const Pair &k = kTwoSample[static_cast<int>(c.arg[0])];
    EXPECT_NEAR(two_sample(sample(k.x), sample(k.y), 1).p, c.hi, 1e-10 * c.scale);
    const TwoResult plus = two_sample(sample(k.x), sample(k.y), 2);
    const TwoResult minus = two_sample(sample(k.x), sample(k.y), 3);
    // The one-sided tails are half the two-sided tail at their own D.
    qel::KsTail tail = qel::KsTail::kDone;
    int n1 = kSamples[k.x].n, n2 = kSamples[k.y].n;
    EXPECT_EQ(plus.p, 0.5 * qel::qel_ks_two_sample_tail(&n1, &n2, &plus.d, &tail));
    EXPECT_EQ(minus.p, 0.5 * qel::qel_ks_two_sample_tail(&n1, &n2, &minus.d, &tail));
  }
  const TwoResult disjoint = two_sample({1, 2, 3}, {4, 5, 6}, 2);
  EXPECT_EQ(disjoint.d, 1.0);
  EXPECT_EQ(two_sample({1, 2, 3}, {4, 5, 6}, 3).d, 0.0);
  EXPECT_NEAR(two_sample({1, 2, 3}, {4, 5, 6}, 1).p, 0.1, 1e-15);  // 2 / C(6, 3)
  // Ties across the samples advance both together: x = (1, 2, 2), y = (2, 3).
  EXPECT_NEAR(two_sample({1, 2, 2}, {2, 3}, 2).d, 1.0 / 3.0 + 2.0 / 3.0 - 0.5, 1e-15);
  EXPECT_NEAR(two_sample({1, 2, 2}, {2, 3}, 3).d, 0.0, 1e-15);
}

TEST(KolmogorovSmirnovTwoSample, Failures) {
  struct Args {
    int n1 = 2, n2 = 2;
    int dtype = Qel_TestStatisticsDAbs;
  };
  const double x[2] = {1, 2}, y[2] = {3, 4};
  qel::testing::check_failures(
      Args{},
      [&](Args &a) {
        TwoResult r;
        g08cdc(a.n1, x, a.n2, y, a.dtype, &r.d, &r.z, &r.p, &r.rec);
        EXPECT_EQ(r.p, -1.0);
        return r.rec;
      },
      {
          {set(&Args::n1, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n1 must not be less than 1: n1 = 0."}},
          {set(&Args::n2, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n2 must not be less than 1: n2 = 0."}},
          {set(&Args::dtype, 3), {QE_BAD_PARAM, illegal_parameter("dtype")}},
      });
}

// ---------------------------------------------------------------------------
// Goodness of fit on class frequencies

struct ClassResult {
  double chisq = -1, p = -1;
  int ndf = -1;
  std::vector<double> eval, chisqi;
  QelErrorRecord rec{};
};

ClassResult class_test(int nclass, const int *ifreq, const double *cint, int dist, const double *par, int npest,
                       const double *prob) {
  ClassResult r;
  r.eval.assign(nclass, -1.0);
  r.chisqi.assign(nclass, -1.0);
  g08cgc(nclass, ifreq, cint, dist, par, npest, prob, &r.chisq, &r.p, &r.ndf, r.eval.data(), r.chisqi.data(),
         &r.rec);
  return r;
}

ClassResult class_case(const ClassCase &k) {
  return class_test(k.nclass, k.ifreq, k.cint, k.dist, k.par, k.npest, k.prob);
}

// Expected frequencies, statistic and tail against R; the last case has
// classes far in the upper tail whose frequencies 1 - F would lose.
TEST(ClassFrequencyTest, AgainstR) {
  for (const ReferenceCase &c : cases_of(kRegions, "cg_eval")) {
    const ClassResult r = class_case(kClassCases[static_cast<int>(c.arg[0])]);
    EXPECT_NEAR(r.eval[static_cast<int>(c.arg[1])], c.hi, 1e-13 * c.scale) << c.arg[0] << " class " << c.arg[1];
  }
  for (const ReferenceCase &c : cases_of(kRegions, "cg_chisq")) {
    const ClassCase &k = kClassCases[static_cast<int>(c.arg[0])];
    const ClassResult r = class_case(k);
    EXPECT_NEAR(r.chisq, c.hi, 1e-12 * c.scale) << c.arg[0];
    EXPECT_EQ(r.ndf, k.nclass - k.npest - 1);
    double sum = 0.0;
    for (double v : r.chisqi) sum += v;
    EXPECT_NEAR(sum, r.chisq, 1e-14 * r.chisq);
  }
  for (const ReferenceCase &c : cases_of(kRegions, "cg_p")) {
    const ClassResult r = class_case(kClassCases[static_cast<int>(c.arg[0])]);
    if (c.hi > 1e-300) {
      // The chi-square tail is evaluated to the relative tolerance 5e-6.
      EXPECT_NEAR(r.p, c.hi, 5e-6 * c.scale) << c.arg[0];
    }
  }
}

TEST(ClassFrequencyTest, WorkedCasesAndWarnings) {
  const int f1[2] = {10, 30};
  const double half[2] = {0.5, 0.5};
  const double boundary[1] = {0.0};
  const ClassResult user = class_test(2, f1, boundary, Qel_UserProb, nullptr, 0, half);
  EXPECT_EQ(user.rec.code, 0);
  EXPECT_EQ(user.eval, (std::vector<double>{20, 20}));
  EXPECT_EQ(user.chisqi, (std::vector<double>{5, 5}));
  EXPECT_EQ(user.chisq, 10.0);
  EXPECT_EQ(user.ndf, 1);
  const int ones[4] = {1, 1, 1, 1}, last[4] = {0, 0, 0, 1};
  const double cint[3] = {1, 2, 3}, par[2] = {0, 4};
  const ClassResult even = class_test(4, ones, cint, Qel_Uniform, par, 0, nullptr);
  EXPECT_EQ(even.rec.code, 0);
  EXPECT_EQ(even.chisq, 0.0);
  const ClassResult small = class_test(4, last, cint, Qel_Uniform, par, 0, nullptr);
  EXPECT_EQ(small.rec.code, QE_G08CG_CLASS_VAL);
  EXPECT_EQ(small.eval, (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
  EXPECT_EQ(small.ndf, 3);
  EXPECT_GE(small.p, 0.0);
  // Classes beyond the reach of the Normal tail: an expected frequency 0
  // with a positive frequency stops the sum there.
  const int f3[4] = {5, 1, 1, 0};
  const double far[3] = {0, 40, 50}, normal[2] = {0, 1};
  const ClassResult zero = class_test(4, f3, far, Qel_Normal, normal, 0, nullptr);
  EXPECT_EQ(zero.rec.code, QE_G08CG_FREQ);
  EXPECT_EQ(zero.eval[2], 0.0);
  EXPECT_EQ(zero.ndf, -1);
  EXPECT_EQ(zero.p, -1.0);
  EXPECT_EQ(zero.chisq, zero.chisqi[0] + zero.chisqi[1]);
}

// A NaN class boundary of two classes (no order to check) or a NaN mean:
// NaN expected frequencies, statistic and tail (the tail used to be 0).  A
// NaN boundary among three or more is out of order, and one that must not
// be negative fails that constraint.
TEST(ClassFrequencyTest, NaNBoundaryOrParameter) {
  const double nan = std::nan("");
  const int f[3] = {10, 30, 5};
  const double normal[2] = {0, 1}, nan_mean[2] = {nan, 1}, one[1] = {nan}, two[2] = {0.5, 1.5};
  for (const auto &[cint, par, nclass] : {std::tuple{one, normal, 2}, std::tuple{two, nan_mean, 3}}) {
    {
      const ClassResult r = class_test(nclass, f, cint, Qel_Normal, par, 0, nullptr);
      EXPECT_EQ(r.rec.code, 0) << r.rec.message;
      EXPECT_TRUE(std::isnan(r.eval[0]) && std::isnan(r.chisq) && std::isnan(r.p)) << r.p;
    }
  }
  const double three[2] = {0.5, nan};
  EXPECT_EQ(class_test(3, f, three, Qel_Normal, normal, 0, nullptr).rec.code, QE_NOT_STRICTLY_INCREASING);
  // A lower bound of 0 is a constraint on the first boundary.
  const double rate[1] = {2};
  EXPECT_EQ(class_test(2, f, one, Qel_Exponential, rate, 0, nullptr).rec.code, QE_REAL_ARRAY_ELEM_CONS);
}

TEST(ClassFrequencyTest, Failures) {
  struct Args {
    int nclass = 3;
    int ifreq[3] = {4, 5, 6};
    double cint[2] = {1.0, 2.0};
    int dist = Qel_Exponential;
    double par[2] = {1.0, 0.0};
    int npest = 0;
    double prob[3] = {0.25, 0.25, 0.5};
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        ClassResult r = class_test(a.nclass, a.ifreq, a.cint, a.dist, a.par, a.npest, a.prob);
        EXPECT_EQ(r.p, -1.0);
        return r.rec;
      },
      {
          {set(&Args::nclass, 1),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nclass must not be less than 2: nclass = 1."}},
          {set(&Args::dist, Qel_Beta), {QE_BAD_PARAM, illegal_parameter("dist")}},
          {set(&Args::npest, 2),
           {QE_INT_2, "QE_INT_2:\n  On entry, npest = 2, nclass = 3.\n  Constraint: 0 <= npest < nclass - 1."}},
          {[](Args &a) { a.ifreq[1] = -1; },
           {QE_INT_ARRAY_CONS,
            "QE_INT_ARRAY_CONS:\n  On entry, ifreq[1] = -1.\n  Constraint:  ifreq[1]  >= 0, for i=0,1,...,nclass-1."}},
          {[](Args &a) { a.cint[1] = 1.0; },
           {QE_NOT_STRICTLY_INCREASING,
            "QE_NOT_STRICTLY_INCREASING:\n  The sequence cint is not strictly increasing:\n  cint[1] = 1, cint[0] = 1."}},
          {[](Args &a) { a.cint[0] = -1.0; }, {QE_REAL_ARRAY_ELEM_CONS}},
          {[](Args &a) { a.par[0] = 0.0; },
           {QE_ARRAY_INPUT, "QE_ARRAY_INPUT:\n  On entry, the values provided in par are invalid."}},
          {[](Args &a) {
             a.dist = Qel_UserProb;
             a.prob[0] = 0.0;
           },
           {QE_REAL_ARRAY_CONS}},
          {[](Args &a) {
             a.dist = Qel_UserProb;
             a.prob[0] = 0.3;
           },
           {QE_ARRAY_CONS}},
          {[](Args &a) {
             a.dist = Qel_Uniform;
             a.par[0] = 1.5;
             a.par[1] = 4.0;
           },
           {QE_ARRAY_INPUT}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
