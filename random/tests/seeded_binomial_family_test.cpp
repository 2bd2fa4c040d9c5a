// Binomial, negative binomial and Poisson variates on the seeded
// generators: each variate against the inverse of scipy's distribution
// function at its uniform, goodness of fit, the reference-vector modes and
// layout, degenerate parameters, and the failure messages.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "foundation/worker.h"
#include "random/internal.h"
#include "random/qel_random.h"
#include "random/tests/discrete_families_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = discrete_families_reference;

using Seed = testing::SeededAt<0, ref::kSeed>;

// The length of vector each routine assumes (g05mlc: ns and np too).
int vector_length(const std::string &routine, int m, double p, int ns = 0, int np = 0) {
  // Hypergeometric length from ns*m*(np-m)*(np-ns)/(np^2*(np-1)), taken as 0 when np <= 1. For
  // ns=30, np=90, m=40: 3600000/720900 ≈ 4.994, sqrt ≈ 2.235, and 20*2.235+22 ≈ 66.7, truncated to
  // 66.
  if (routine == "g05mlc") {
    const double v = np > 1 ? static_cast<double>(ns) * m * (np - m) * (np - ns) / (double(np) * np * (np - 1.0)) : 0.0;
    return static_cast<int>(20.0 * std::sqrt(v) + 22.0);
  }
  // Binomial length 20*sqrt(m*p*(1-p))+22, truncated. For m=20, p=0.3: sqrt(4.2) ≈ 2.049, which
  // gives 62.99 and so 62.
  if (routine == "g05mjc") return static_cast<int>(20.0 * std::sqrt(p * (1.0 - p) * m) + 22.0);
  // Negative binomial length (20*sqrt(m*p)+30*p)/(1-p)+20. For m=5, p=0.4: (28.28+12)/0.6+20 ≈
  // 87.1, which gives 87.
  if (routine == "g05mcc") return static_cast<int>((20.0 * std::sqrt(m * p) + 30.0 * p) / (1.0 - p) + 20.0);
  // Any other name is treated as Poisson, with p carrying lambda and m unused. For lambda=3.5:
  // 20*1.871+22 ≈ 59.4, which gives 59.
  return static_cast<int>(20.0 * std::sqrt(p) + 22.0);
}

// Dispatches by routine name. p is lambda for g05mkc, whose m is dropped; ns and np reach only
// g05mlc, whose order is mode, ns, np, m.
void call(const std::string &routine, int mode, int m, double p, int n, int *x, testing::SeededGenerator &s, double *r,
          QelErrorRecord *fail, int ns = 0, int np = 0) {
  if (routine == "g05mlc") {
    g05mlc(mode, ns, np, m, n, x, s.igen, s.iseed, r, fail);
  } else if (routine == "g05mjc") {
    g05mjc(mode, m, p, n, x, s.igen, s.iseed, r, fail);
  } else if (routine == "g05mcc") {
    g05mcc(mode, m, p, n, x, s.igen, s.iseed, r, fail);
  } else {
    g05mkc(mode, p, n, x, s.igen, s.iseed, r, fail);
  }
}

// For each reference case, variates are compared with the table's expected values, skipping those
// the table flags as near. Mode 3 is given a one-element r, while other modes get the full
// computed length.
TEST(SeededBinomialFamily, EachVariateInvertsTheDistributionFunction) {
  for (const ref::InversionCase &c : ref::kInversion) {
    SCOPED_TRACE(c.name);
    Seed s;
    std::vector<int> x(ref::kCount, -1);
    std::vector<double> r(
        c.mode == 3 ? 1 : static_cast<size_t>(vector_length(c.routine, c.m, c.parameter, c.ns, c.np)), 0.0);
    QelErrorRecord rec{};
    call(c.routine, c.mode, c.m, c.parameter, ref::kCount, x.data(), s, r.data(), &rec, c.ns, c.np);
    ASSERT_EQ(rec.code, 0) << rec.message;
    int compared = 0;
    for (int i = 0; i < ref::kCount; ++i) {
      // ASSERT ends this case at the first mismatching variate, so later differences are not
      // reported.
      if (c.near[i]) continue;
      ASSERT_EQ(x[i], c.expected[i]) << "variate " << i;
      ++compared;
    }
    // Requires more than half the variates to be compared, so a case where most are flagged cannot
    // pass with little checked.
    EXPECT_GT(compared, ref::kCount / 2);
  }
}

// Chi-squared check: kFitCount variates drawn in mode 3 and then in mode 2 are binned, and the
// statistic must stay below the case's critical value.
TEST(SeededBinomialFamily, GoodnessOfFit) {
  for (const ref::FitCase &c : ref::kFit) {
    for (int mode : {3, 2}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      Seed s;
      std::vector<int> x(ref::kFitCount);
      std::vector<double> r(static_cast<size_t>(vector_length(c.routine, c.m, c.parameter, c.ns, c.np)));
      QelErrorRecord rec{};
      call(c.routine, mode, c.m, c.parameter, ref::kFitCount, x.data(), s, r.data(), &rec, c.ns, c.np);
      ASSERT_EQ(rec.code, 0) << rec.message;
      std::vector<double> observed(static_cast<size_t>(c.bins), 0.0);
      for (int v : x) {
        ASSERT_GE(v, 0);
        int b = 0;
        while (b < c.bins && v > c.bin[b].last) ++b;
        ASSERT_LT(b, c.bins);
        observed[static_cast<size_t>(b)] += 1.0;
      }
      double stat = 0.0;
      for (int b = 0; b < c.bins; ++b) {
        // Expected count is kFitCount times the bin probability; the statistic sums (observed -
        // expected)^2 / expected.
        const double e = ref::kFitCount * c.bin[b].probability;
        stat += (observed[static_cast<size_t>(b)] - e) * (observed[static_cast<size_t>(b)] - e) / e;
      }
      EXPECT_LT(stat, c.critical);
    }
  }
}

struct Params {
  const char *routine;
  int m;
  double p;
};

// Zero starts, mode starts, the top start, shifted and degenerate ranges.
const Params kSetUps[] = {{"g05mjc", 20, 0.3},   {"g05mjc", 1000, 0.3}, {"g05mjc", 1000, 0.8},
                          {"g05mjc", 30, 0.9},   {"g05mjc", 5, 0.0},    {"g05mjc", 7, 1.0},
                          {"g05mjc", 0, 0.4},    {"g05mjc", 200, 0.5},  {"g05mjc", 200, 0.5000001},
                          {"g05mcc", 5, 0.4},    {"g05mcc", 500, 0.7},  {"g05mcc", 0, 0.5},
                          {"g05mcc", 4, 0.0},    {"g05mcc", 20, 0.999}, {"g05mkc", 0, 3.5},
                          {"g05mkc", 0, 60.0},   {"g05mkc", 0, 0.0},    {"g05mkc", 0, 1e6}};

// A mode-0 set-up, then mode-1 continuations of 150 and 250, must give the same 400 variates,
// final state and vector as one mode-2 call.
TEST(SeededBinomialFamily, SetUpThenDrawEqualsOneCall) {
  for (const Params &c : kSetUps) {
    SCOPED_TRACE(std::string(c.routine) + " " + std::to_string(c.m) + " " + std::to_string(c.p));
    // Called without ns and np, which only the hypergeometric formula uses.
    const int nr = vector_length(c.routine, c.m, c.p);
    std::vector<double> r0(static_cast<size_t>(nr), 0.0), r2(static_cast<size_t>(nr), 0.0);
    std::vector<int> x1(400, -5), x2(400, -5);
    Seed s1, s2;
    const Seed before = s1;
    QelErrorRecord rec{};
    call(c.routine, 0, c.m, c.p, 400, x1.data(), s1, r0.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_TRUE(same_state(s1, before));  // mode 0 leaves x and iseed
    EXPECT_EQ(x1[0], -5);
    call(c.routine, 1, c.m, c.p, 150, x1.data(), s1, r0.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    call(c.routine, 1, c.m, c.p, 250, x1.data() + 150, s1, r0.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    call(c.routine, 2, c.m, c.p, 400, x2.data(), s2, r2.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_EQ(x1, x2);
    EXPECT_TRUE(same_state(s1, s2));
    EXPECT_EQ(r0, r2);
    // Layout: parameters, table size, offset, normalised last entry, guide.
    const std::string routine = c.routine;
    // The header keeps the parameter itself in r[0], and in r[1] either m+0.5 or, for the Poisson
    // routine, 0.01.
    EXPECT_EQ(r2[0], c.p);
    EXPECT_EQ(r2[1], routine == "g05mkc" ? 0.01 : c.m + 0.5);
    // The table size is stored with a half added, so truncating it gives nt back exactly.
    const int nt = static_cast<int>(r2[2]);
    EXPECT_EQ(r2[2], nt + 0.5);
    const double off = r2[3];
    // The offset is -1.5 or a non-negative value ending in .5. The lowest variate is trunc(off)+1,
    // so -1.5 gives 0 and 3.5 gives 4.
    EXPECT_TRUE(off == -1.5 || (off >= 0.5 && off - std::trunc(off) == 0.5)) << off;
    // Entries r[5] to r[5+nt-1] must be nondecreasing and end at exactly 1.0, as a cumulative
    // distribution does.
    EXPECT_EQ(r2[5 + nt - 1], 1.0);
    for (int k = 1; k < nt; ++k) EXPECT_LE(r2[5 + k - 1], r2[5 + k]);
    // r[4] holds the length of what follows the five header values and the nt table entries, and
    // it must be at least one.
    EXPECT_EQ(r2[4], static_cast<double>(nr - nt - 5));
    EXPECT_GE(nr - nt - 5, 1);
    // The library's own vector check must also accept the freshly set-up vector.
    EXPECT_TRUE(qel_ref_vector_sound(r2.data(), nr));
    // Every variate lies in the tabulated range.
    const int lo = static_cast<int>(off) + 1;
    for (int v : x2) {
      EXPECT_GE(v, lo);
      EXPECT_LE(v, lo + nt - 1);
    }
    // Mode 3 leaves r untouched.
    const std::vector<double> kept = r2;
    // Mode 3 draws directly, so a vector set up earlier must come back unchanged.
    call(c.routine, 3, c.m, c.p, 50, x2.data(), s2, r2.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_EQ(r2, kept);
  }
}

// p = 0 or m = 0 must give only 0, and a binomial with p = 1 must give exactly m, up to INT_MAX.
// Both vector and direct modes are checked.
TEST(SeededBinomialFamily, DegenerateParametersGiveOneValue) {
  const struct {
    const char *routine;
    int m;
    double p;
    int value;
  } cases[] = {{"g05mjc", 9, 0.0, 0}, {"g05mjc", 0, 0.7, 0},   {"g05mjc", 9, 1.0, 9},
               {"g05mjc", INT_MAX, 1.0, INT_MAX}, {"g05mcc", 9, 0.0, 0}, {"g05mcc", 0, 0.9, 0},
               {"g05mkc", 0, 0.0, 0}};
  for (const auto &c : cases) {
    for (int mode : {2, 3}) {
      if (c.m == INT_MAX && mode == 2) continue;  // no vector that long
      SCOPED_TRACE(std::string(c.routine) + " mode " + std::to_string(mode));
      Seed s;
      std::vector<int> x(300, -1);
      std::vector<double> r(static_cast<size_t>(vector_length(c.routine, c.m, c.p)) + 1, 0.0);
      QelErrorRecord rec{};
      call(c.routine, mode, c.m, c.p, 300, x.data(), s, r.data(), &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      for (int v : x) ASSERT_EQ(v, c.value);
    }
  }
}

// After a mode-0 set-up, a mode-1 call whose parameter moved by 10*eps is accepted, but a move of
// 1e-12 (thousands of eps) is refused as QE_PREV_CALL.
TEST(SeededBinomialFamily, ChangedParameterWithinTwentyEpsIsAccepted) {
  const double eps = qel_machine_precision();
  for (const Params &c : {Params{"g05mjc", 50, 0.3}, Params{"g05mcc", 50, 0.3}, Params{"g05mkc", 0, 30.0}}) {
    SCOPED_TRACE(c.routine);
    std::vector<double> r(static_cast<size_t>(vector_length(c.routine, c.m, c.p)) + 8, 0.0);
    Seed s;
    int x[5];
    QelErrorRecord rec{};
    call(c.routine, 0, c.m, c.p, 5, x, s, r.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    call(c.routine, 1, c.m, c.p + 10.0 * eps, 5, x, s, r.data(), &rec);
    EXPECT_EQ(rec.code, 0);
    call(c.routine, 1, c.m, c.p + 1e-12, 5, x, s, r.data(), &rec);
    EXPECT_EQ(rec.code, QE_PREV_CALL);
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One valid call of each routine (five variates, drawn directly) and the
// failures of its arguments.
struct FailureArgs {
  const char *routine;
  int m;
  double p;
  int mode = 3, n = 5;
};

// r is prefilled as if set up for p = 0.25 and m = 7 (7.5 truncated), so a mode-1 call meets a
// mismatched vector. Every failure must leave the generator, x and r[2] untouched.
QelErrorRecord failing_call(FailureArgs &a) {
  testing::WatchedGenerator s{Seed{}};
  testing::FilledArray<int, 4> x(-7);
  testing::FilledArray<double, 64> r(-3.0);
  r[0] = 0.25;  // a vector set up for other parameters
  r[1] = 7.5;
  QelErrorRecord rec{};
  call(a.routine, a.mode, a.m, a.p, a.n, x.data(), s, r.data(), &rec);
  EXPECT_TRUE(s.unmoved());
  EXPECT_TRUE(x.kept());
  EXPECT_EQ(r[2], -3.0);
  return rec;
}

TEST(SeededBinomialFamily, FailuresReportTheRoutinesMessages) {
  using A = FailureArgs;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Each row changes the valid default call (mode 3, n 5) and gives the expected code, message and
  // error number. A null message appears where only the code and number are expected.
  testing::check_failures(
      A{"g05mjc", 5, 0.5}, failing_call,
      {
          {set(&A::n, 0), {QE_INT, "QE_INT:\nOn entry, n = 0.\nConstraint: n >= 1.", 1}},
          {set(&A::p, -0.5), {QE_REAL, "QE_REAL:\n    On entry, p < 0.0 or p > 1.0: p = -0.5000000E+00.", 3}},
          {set(&A::p, kNaN), {QE_REAL, nullptr, 3}},
          {set(&A::m, -2), {QE_INT, "QE_INT:\n  On entry, m = -2.\n  Constraint: m >= 0.", 0}},
          {set(&A::mode, 4), {QE_INT, "QE_INT:\n  On entry, mode = 4.\n  Constraint: 0 <= mode <= 3.", 0}},
          {set(&A::mode, 1),
           {QE_PREV_CALL,
            "QE_PREV_CALL:\n    p or m is not the same as when r was set up in a previous call.\nPrevious value of p "
            "= 0.2500000E+00, p = 0.5000000E+00.\nPrevious value of m = 7, m = 5.",
            6}},
      });
  testing::check_failures(
      A{"g05mcc", 5, 0.4}, failing_call,
      {
          {set(&A::n, -3), {QE_INT, "QE_INT:\nOn entry, n = -3.\nConstraint: n >= 1.", 1}},
          {set(&A::p, 1.0), {QE_REAL, "QE_REAL:\n    On entry, p < 0.0 or p >= 1.0: p = 0.1000000E+01.", 3}},
          {set(&A::mode, -1), {QE_INT, "QE_INT:\n  On entry, mode = -1.\n  Constraint: 0 <= mode <= 3.", 0}},
          {set(&A::mode, 0).set(&A::m, 1000).set(&A::p, 1.0 - 1e-13),
           {2037,
            "QE_DIM_INFEASIBLE:\n    p and m are such that the reference vector length would exceed\ninteger range. "
            "We recommend setting mode = 3.",
            6}},
          {set(&A::m, 1000000000).set(&A::p, 0.9),
           {2037, "QE_DIM_INFEASIBLE:\n    p and m are such that the variates would exceed\ninteger range.", 9}},
          {set(&A::mode, 2).set(&A::m, 1000000000).set(&A::p, 0.9), {2037, nullptr, 9}},
          {set(&A::mode, 1).set(&A::m, 7).set(&A::p, 0.5),
           {QE_PREV_CALL,
            "QE_PREV_CALL:\n    p or m is not the same as when r was set up in a previous call.\nPrevious value of p "
            "= 0.2500000E+00, p = 0.5000000E+00.\nPrevious value of m = 7, m = 7.",
            7}},
      });
  // For the Poisson routine p carries lambda and m is 0.
  testing::check_failures(
      A{"g05mkc", 0, 2.0}, failing_call,
      {
          {set(&A::n, 0), {QE_INT, "QE_INT:\nOn entry, n = 0.\nConstraint: n >= 1.", 1}},
          {set(&A::p, -1.0),
           {QE_REAL, "QE_REAL:\n    On entry, lambda = -0.1000000E+01.\nConstraint: lambda >= 0.0.", 3}},
          {set(&A::p, kNaN), {QE_REAL, nullptr, 3}},
          {set(&A::mode, 5), {QE_INT, "QE_INT:\n  On entry, mode = 5.\n  Constraint: 0 <= mode <= 3.", 0}},
          {set(&A::mode, 0).set(&A::p, 1e17),
           {2037,
            "QE_DIM_INFEASIBLE:\n    lambda is so large that the reference vector length would exceed\ninteger "
            "range. We recommend setting mode = 3. lambda = 0.1000000E+18.",
            5}},
          {set(&A::p, 2.2e9),
           {2037,
            "QE_DIM_INFEASIBLE:\n    lambda is so large that the variates would exceed\ninteger range. lambda = "
            "0.2200000E+10.",
            7}},
          {set(&A::mode, 2).set(&A::p, 2.2e9), {2037, nullptr, 7}},
          {set(&A::p, kInf), {2037, nullptr, 7}},
          {set(&A::mode, 1).set(&A::p, 0.5),
           {QE_PREV_CALL,
            "QE_PREV_CALL:\n    lambda has changed since r was set up in a previous call.\nPrevious value of lambda = "
            "0.2500000E+00, lambda = 0.5000000E+00.",
            6}},
      });
}

// The first three calls pass null for x, iseed and r in turn; each error message must name the
// null argument.
TEST(SeededBinomialFamily, NullPointersAndShortVectors) {
  Seed s;
  int x[2];
  double r[64];
  QelErrorRecord rec{};
  g05mjc(3, 5, 0.5, 2, nullptr, s.igen, s.iseed, r, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter x had an illegal value.");
  g05mcc(3, 5, 0.5, 2, x, s.igen, nullptr, r, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter iseed had an illegal value.");
  g05mkc(3, 5.0, 2, x, s.igen, s.iseed, nullptr, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter r had an illegal value.");
  // The workers refuse a vector shorter than the table needs (number 2),
  // before touching it.
  char errbuf[kCodedErrorLength];
  // nr = 40 is far below each needed length: about 311 for the binomial (m=1000, p=0.3), 527 for
  // the negative binomial, and 222 for lambda = 100.
  int ifail = 1;
  const int mode = 0, m = 1000, n = 1, nr = 40;
  const double p = 0.3, lambda = 100.0;
  for (double &v : r) v = -3.0;
  G05MJF(&mode, &m, &p, &n, x, &s.igen, s.iseed, r, &nr, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 2);
  ifail = 1;
  G05MCF(&mode, &m, &p, &n, x, &s.igen, s.iseed, r, &nr, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 2);
  ifail = 1;
  G05MKF(&mode, &lambda, &n, x, &s.igen, s.iseed, r, &nr, errbuf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 2);
  // r was filled with -3.0 and must still hold it, so the refusal came before any write.
  for (double v : r) EXPECT_EQ(v, -3.0);
}

// Each set-up vector has one field corrupted: the table size, the offset, the guide count, or the
// first guide entry. The helper checks that a continuation is refused.
TEST(SeededBinomialFamily, CorruptVectorIsRefused) {
  for (const Params &c : {Params{"g05mjc", 100, 0.3}, Params{"g05mcc", 10, 0.5}, Params{"g05mkc", 0, 80.0}}) {
    for (int field : {2, 3, 4, -1}) {
      SCOPED_TRACE(std::string(c.routine) + " field " + std::to_string(field));
      const int nr = vector_length(c.routine, c.m, c.p);
      testing::expect_corrupt_vector_refused<Seed>(
          static_cast<std::size_t>(nr),
          [&](int mode, double *r, int *x, Seed &s, QelErrorRecord *rec) {
            call(c.routine, mode, c.m, c.p, 5, x, s, r, rec);
          },
          [&](std::vector<double> &r) {
            const int nt = static_cast<int>(r[2]);
            if (field == 2) r[2] = 1e9;             // table beyond the vector
            if (field == 3) r[3] = 2147483640.5;    // values beyond the int range
            if (field == 4) r[4] = kNaN;            // guide count
            // Points the first guide entry 100 past the vector's end.
            if (field == -1) r[5 + nt] = nr + 100;  // first guide entry
          });
    }
  }
}

TEST(SeededBinomialFamily, LargeMeansStayInRange) {
  // The largest Poisson mean whose range fits, drawn directly and through a
  // vector; a binomial with m = INT_MAX.
  Seed s;
  std::vector<int> x(300);
  QelErrorRecord rec{};
  const double lambda = 2.1e9;
  double r0[1];
  // Mode 3 draws directly, so a one-element r is enough.
  g05mkc(3, lambda, 300, x.data(), s.igen, s.iseed, r0, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  double sum = 0.0;
  for (int v : x) sum += v;
  // The mean of 300 variates must lie within five standard errors, 5*sqrt(2.1e9/300) ≈ 13229, of
  // lambda.
  EXPECT_NEAR(sum / 300.0, lambda, 5.0 * std::sqrt(lambda / 300.0));
  std::vector<double> r(static_cast<size_t>(vector_length("g05mkc", 0, lambda)));
  g05mkc(2, lambda, 300, x.data(), s.igen, s.iseed, r.data(), &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  // Every variate drawn through the vector must exceed 2.09e9 while still fitting in an int.
  for (int v : x) EXPECT_GT(v, 2.09e9);
  g05mjc(3, INT_MAX, 0.5, 300, x.data(), s.igen, s.iseed, r0, &rec);
  ASSERT_EQ(rec.code, 0);
  sum = 0.0;
  for (int v : x) sum += v;
  // Binomial mean INT_MAX*0.5 with variance INT_MAX*0.25, so the tolerance is five standard errors
  // of the mean of 300, about 6689.
  EXPECT_NEAR(sum / 300.0, INT_MAX * 0.5, 5.0 * std::sqrt(INT_MAX * 0.25 / 300.0));
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
