// Uniform integer, geometric and logarithmic variates on the seeded
// generators: each variate against the inverse of scipy's distribution
// function at its uniform, goodness of fit, the reference-vector modes, the
// failure messages and the values at extreme parameters.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "random/internal.h"
#include "random/qel_random.h"
#include "random/tests/discrete_variates_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = discrete_reference;

using Seed = testing::SeededAt<0, ref::kSeed>;

// Length of vector each routine assumes.
int vector_length(const std::string &routine, double param) {
  // Geometric p gives trunc(42/p + 6) and logarithmic a gives trunc(40/(1 - a) + 10). For example,
  // p = 0.3 gives 146, p = 1.0 gives 48, a = 0.7 gives 143 and a = 1e-3 gives 50.
  return routine == "g05mbc" ? static_cast<int>(42.0 / param + 6.0) : static_cast<int>(40.0 / (1.0 - param) + 10.0);
}

// Any routine name other than "g05mbc" is sent to g05mdc.
void call(const std::string &routine, int mode, double param, int n, int *x, testing::SeededGenerator &s, double *r,
          QelErrorRecord *fail) {
  if (routine == "g05mbc") {
    g05mbc(mode, param, n, x, s.igen, s.iseed, r, fail);
  } else {
    g05mdc(mode, param, n, x, s.igen, s.iseed, r, fail);
  }
}

// For each reference case, kCount variates are drawn in the case's mode and compared with the
// expected values, skipping entries flagged near.
TEST(SeededDiscrete, EachVariateInvertsTheDistributionFunction) {
  for (const ref::InversionCase &c : ref::kInversion) {
    SCOPED_TRACE(c.name);
    Seed s;
    // Geometric and logarithmic variates are at least 1, so an entry left at -1 can never pass as
    // written.
    std::vector<int> x(ref::kCount, -1);
    std::vector<double> r(static_cast<size_t>(vector_length(c.routine, c.parameter)), 0.0);
    QelErrorRecord rec{};
    call(c.routine, c.mode, c.parameter, ref::kCount, x.data(), s, r.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    int compared = 0;
    for (int i = 0; i < ref::kCount; ++i) {
      if (c.near[i]) continue;
      ASSERT_EQ(x[i], c.expected[i]) << "variate " << i;
      ++compared;
    }
    // At most four entries may be skipped through the near flags.
    EXPECT_GT(compared, ref::kCount - 5);
  }
}

// Exact g05mac variates for each reference range follow, then the two cases that must leave the
// generator where it was.
TEST(SeededDiscrete, UniformIntegersExact) {
  for (const ref::UniformIntCase &c : ref::kUniformInt) {
    SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
    Seed s;
    std::vector<int> x(ref::kCount, -1);
    QelErrorRecord rec{};
    g05mac(c.a, c.b, ref::kCount, x.data(), s.igen, s.iseed, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int i = 0; i < ref::kCount; ++i) ASSERT_EQ(x[i], c.expected[i]) << "variate " << i;
  }
  // a = b uses no uniform.
  Seed s;
  const Seed before = s;
  int x[3] = {0, 0, 0};
  QelErrorRecord rec{};
  // Here the range holds one value, -9.
  g05mac(-9, -9, 3, x, s.igen, s.iseed, &rec);
  EXPECT_EQ(rec.code, 0);
  for (int v : x) EXPECT_EQ(v, -9);
  EXPECT_TRUE(same_state(s, before));
  // n = 0 draws nothing.
  g05mac(1, 2, 0, x, s.igen, s.iseed, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_TRUE(same_state(s, before));
}

// Chi-square of counts of 1, 2, ... against probabilities pmf[k - 1], the
// bins from the first with an expected count below 5 pooled into a tail.
void expect_fit(const std::vector<int> &x, const double *pmf, int npmf) {
  // The bins are counted from the front of pmf and stop at the first entry whose expected count
  // falls below 5. With n = 20000, an entry of 0.0003 expects 6 and is kept, while one of 0.0002
  // expects 4 and ends the bins.
  const double n = static_cast<double>(x.size());
  int bins = 0;
  while (bins < npmf && n * pmf[bins] >= 5.0) ++bins;
  // There is one cell per bin, plus a last cell for the pooled tail.
  std::vector<double> observed(static_cast<size_t>(bins) + 1, 0.0);
  for (int v : x) {
    // A value below 1 would index before observed; ASSERT leaves expect_fit at once.
    ASSERT_GE(v, 1);
    // Any value of bins + 1 or more is counted in the tail cell.
    observed[static_cast<size_t>(std::min(v, bins + 1) - 1)] += 1.0;
  }
  // The tail probability is 1 minus the summed probabilities of the kept bins.
  double tail = 1.0, stat = 0.0;
  for (int k = 0; k < bins; ++k) {
    const double e = n * pmf[k];
    stat += (observed[k] - e) * (observed[k] - e) / e;
    tail -= pmf[k];
  }
  const double e = n * tail;
  stat += (observed[bins] - e) * (observed[bins] - e) / e;
  // The limit is looked up by bins, one less than the number of cells.
  EXPECT_LT(stat, ref::kChiSquare999[bins]) << "bins " << bins + 1;
}

// Each family is tried in modes 3 and 2 on 20000 variates, with 30 probabilities given.
TEST(SeededDiscrete, GoodnessOfFit) {
  struct Case {
    const char *routine;
    int mode;
    double param;
    const double *pmf;
  };
  const Case cases[] = {{"g05mbc", 3, 0.3, ref::kGeometric03},     {"g05mbc", 2, 0.3, ref::kGeometric03},
                        {"g05mdc", 3, 0.7, ref::kLogarithmic07},   {"g05mdc", 2, 0.7, ref::kLogarithmic07},
                        {"g05mdc", 3, 0.99, ref::kLogarithmic099}, {"g05mdc", 2, 0.99, ref::kLogarithmic099}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.routine) + " mode " + std::to_string(c.mode) + " " + std::to_string(c.param));
    Seed s;
    std::vector<int> x(20000);
    // Mode 3 leaves r untouched, as the set-up test shows, but r is still sized as for the other
    // modes.
    std::vector<double> r(static_cast<size_t>(vector_length(c.routine, c.param)));
    QelErrorRecord rec{};
    call(c.routine, c.mode, c.param, static_cast<int>(x.size()), x.data(), s, r.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    expect_fit(x, c.pmf, 30);
  }
}

// Mode 0 followed by two mode 1 calls of 100 and 200 variates must equal one mode 2 call of 300
// from the same seed. The stored vector layout and mode 3 are checked as well.
TEST(SeededDiscrete, SetUpThenDrawEqualsOneCall) {
  // The parameters include the edges p = 1 and a = 1e-3.
  const std::pair<const char *, double> cases[] = {{"g05mbc", 0.3}, {"g05mbc", 1.0}, {"g05mdc", 0.7}, {"g05mdc", 1e-3}};
  for (const auto &[routine, param] : cases) {
    SCOPED_TRACE(std::string(routine) + " " + std::to_string(param));
    const int nr = vector_length(routine, param);
    std::vector<double> r0(static_cast<size_t>(nr), 0.0), r2(static_cast<size_t>(nr), 0.0);
    // The -5 fill shows which entries a call has written.
    std::vector<int> x1(300, -5), x2(300, -5);
    Seed s1, s2;
    const Seed before = s1;
    QelErrorRecord rec{};
    call(routine, 0, param, 300, x1.data(), s1, r0.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_TRUE(same_state(s1, before));  // mode 0 leaves x and iseed
    // Mode 0 writes no variate.
    EXPECT_EQ(x1[0], -5);
    call(routine, 1, param, 100, x1.data(), s1, r0.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    // The second batch continues the stream where the first left off.
    call(routine, 1, param, 200, x1.data() + 100, s1, r0.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    call(routine, 2, param, 300, x2.data(), s2, r2.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_EQ(x1, x2);
    EXPECT_TRUE(same_state(s1, s2));
    // Layout: table size, first value 1, normalised last entry, guide.
    const int nt = static_cast<int>(r2[2]);
    // Truncating r2[2] gives the table size nt; in the next test, 1.5 gives 1.
    EXPECT_EQ(r2[3], 0.5);
    // Table entries start at index 5, so the last one is r[5 + nt - 1].
    EXPECT_EQ(r2[5 + nt - 1], 1.0);
    // The guide size is whatever remains after the five header entries and nt table entries. For p
    // = 1.0 and nr = 48 with nt = 1, that is 42.
    EXPECT_EQ(r2[4], static_cast<double>(nr - nt - 5));
    EXPECT_GE(nr - nt - 5, 1);
    EXPECT_TRUE(qel_ref_vector_sound(r2.data(), nr));
    // Mode 3 leaves r untouched.
    const std::vector<double> kept = r2;
    call(routine, 3, param, 50, x2.data(), s2, r2.data(), &rec);
    ASSERT_EQ(rec.code, 0);
    EXPECT_EQ(r2, kept);
  }
}

TEST(SeededDiscrete, GeometricTableLayout) {
  // p = 1: a table of one entry, every variate 1.
  const int nr = 48;
  std::vector<double> r(nr, 0.0);
  std::vector<int> x(20, 0);
  Seed s;
  QelErrorRecord rec{};
  g05mbc(2, 1.0, 20, x.data(), s.igen, s.iseed, r.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  // This truncates to a table of one entry.
  EXPECT_EQ(r[2], 1.5);
  EXPECT_EQ(r[5], 1.0);
  for (int v : x) EXPECT_EQ(v, 1);
  // p = 0.5: stops at the first k with 0.5^k < 40 eps, before trunc(30/p).
  const double eps = qel_machine_precision();
  // If eps were 2^-52, 40 eps would be about 2^-46.7, so stop would be 47.
  int stop = 1;
  while (!(std::ldexp(1.0, -stop) < 40.0 * eps)) ++stop;
  // The length is trunc(42/0.5 + 6) = 90.
  std::vector<double> r2(static_cast<size_t>(42.0 / 0.5 + 6.0), 0.0);
  // Mode 0 only builds the table; n = 1 draws nothing.
  g05mbc(0, 0.5, 1, x.data(), s.igen, s.iseed, r2.data(), &rec);
  ASSERT_EQ(rec.code, 0);
  // 60 is trunc(30/0.5), the other bound on the table length.
  EXPECT_EQ(static_cast<int>(r2[2]), std::min(stop, 60));
  // Entry k at r[4 + k] is 1 - 0.5^k scaled by the same at nt, so the last entry would be exactly
  // 1. That last entry is left out of this loop.
  for (int k = 1; k < static_cast<int>(r2[2]); ++k)
    EXPECT_DOUBLE_EQ(r2[4 + k], (1.0 - std::ldexp(1.0, -k)) / (1.0 - std::ldexp(1.0, -static_cast<int>(r2[2]))));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One valid call of each routine (mode 3, parameter 0.5, five variates)
// and the failures of its arguments.
struct FailureArgs {
  const char *routine;
  int mode = 3;
  double param = 0.5;
  int n = 5;
};

// Every failing call must leave the generator, x and r[2] as they were filled.
QelErrorRecord failing_call(FailureArgs &a) {
  testing::WatchedGenerator s{Seed{}};
  testing::FilledArray<int, 4> x(-7);
  testing::FilledArray<double, 64> r(-3.0);
  r[0] = 0.25;  // a vector set up for another parameter
  QelErrorRecord rec{};
  call(a.routine, a.mode, a.param, a.n, x.data(), s, r.data(), &rec);
  EXPECT_TRUE(s.unmoved());
  EXPECT_TRUE(x.kept());
  // In mode 1, r is only read.
  if (a.mode != 1) {
    EXPECT_EQ(r[2], -3.0);
  }
  return rec;
}

TEST(SeededDiscrete, FailuresReportTheRoutinesMessages) {
  using A = FailureArgs;
  // For p = 1e-9, the vector would need 42/1e-9 ≈ 4.2e10 entries, past INT_MAX. The mode 1 message
  // prints 0.25 from r[0] as the previous value.
  testing::check_failures(
      A{"g05mbc"}, failing_call,
      {
          {set(&A::n, 0), {QE_INT, "QE_INT:\nOn entry, n = 0.\nConstraint: n >= 1.", 1}},
          {set(&A::param, 1e-17),
           {QE_REAL, "QE_REAL:\n    On entry, p < machine precision or p > 1.0: p = 0.1000000E-16.", 3}},
          {set(&A::param, 1.5),
           {QE_REAL, "QE_REAL:\n    On entry, p < machine precision or p > 1.0: p = 0.1500000E+01.", 3}},
          {set(&A::param, kNaN), {QE_REAL, nullptr, 3}},
          {set(&A::mode, 4), {QE_INT, "QE_INT:\n  On entry, mode = 4.\n  Constraint: 0 <= mode <= 3.", 0}},
          {set(&A::mode, 0).set(&A::param, 1e-9),
           {2037,
            "QE_DIM_INFEASIBLE:\n    p is so small that the reference vector length would exceed integer range\nWe "
            "recommend setting mode = 3. p = 0.1000000E-08.",
            5}},
          {set(&A::mode, 1),
           {QE_PREV_CALL,
            "QE_PREV_CALL:\n    p is not the same as when r was set up in a previous call.\nPrevious value = "
            "0.2500000E+00, p = 0.5000000E+00.",
            6}},
      });
  // For a = 1 - 1e-12 the length would be 40/1e-12 = 4e13. The seven-digit format prints a as
  // 0.1000000E+01.
  testing::check_failures(
      A{"g05mdc"}, failing_call,
      {
          {set(&A::n, -1), {QE_INT, "QE_INT:\nOn entry, n = -1.\nConstraint: n >= 1.", 1}},
          {set(&A::param, 1.0), {QE_REAL, "QE_REAL:\n    On entry, a <= 0.0 or a >= 1.0: a = 0.1000000E+01.", 3}},
          {set(&A::param, 0.0), {QE_REAL, "QE_REAL:\n    On entry, a <= 0.0 or a >= 1.0: a = 0.0000000E+00.", 3}},
          {set(&A::param, kNaN), {QE_REAL, nullptr, 3}},
          {set(&A::mode, -1), {QE_INT, "QE_INT:\n  On entry, mode = -1.\n  Constraint: 0 <= mode <= 3.", 0}},
          {set(&A::mode, 2).set(&A::param, 1.0 - 1e-12),
           {2037,
            "QE_DIM_INFEASIBLE:\n    a is such that the reference vector length would exceed\ninteger range. We "
            "recommend setting mode = 3. a = 0.1000000E+01.",
            5}},
          {set(&A::mode, 1),
           {QE_PREV_CALL,
            "QE_PREV_CALL:\n    a is not the same as when r was set up in a previous call.\nPrevious value of a = "
            "0.2500000E+00, a = 0.5000000E+00.",
            6}},
      });
  QelErrorRecord rec{};
  Seed s;
  int x[2];
  // g05mac accepts n = 0, as the exact test shows, so only negative n is refused here.
  g05mac(1, 5, -1, x, s.igen, s.iseed, &rec);
  EXPECT_EQ(rec.code, QE_INT);
  EXPECT_STREQ(rec.message, "QE_INT:\n    On entry, n = -1.\nConstraint: n >= 0. ");
  g05mac(5, 1, 2, x, s.igen, s.iseed, &rec);
  EXPECT_EQ(rec.code, QE_INT_2);
  EXPECT_STREQ(rec.message, "QE_INT_2:\n    On entry, a = 5 and b = 1.\nConstraint: b >= a.");
  double r[8];
  // A null r is refused even in mode 3, which never writes r.
  g05mbc(3, 0.5, 2, x, s.igen, s.iseed, nullptr, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter r had an illegal value.");
  g05mdc(3, 0.5, 2, x, s.igen, nullptr, r, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter iseed had an illegal value.");
}

TEST(SeededDiscrete, CorruptVectorIsRefused) {
  for (const auto &[routine, param] : {std::pair<const char *, double>{"g05mbc", 0.3}, {"g05mdc", 0.7}}) {
    SCOPED_TRACE(routine);
    // Setting r[2] to 1e9 makes the table size exceed the vector length.
    testing::expect_corrupt_vector_refused<Seed>(
        static_cast<std::size_t>(vector_length(routine, param)),
        [&](int mode, double *r, int *x, Seed &s, QelErrorRecord *rec) { call(routine, mode, param, 5, x, s, r, rec); },
        [](std::vector<double> &r) { r[2] = 1e9; });  // a table size beyond the vector
  }
}

TEST(SeededDiscrete, ExtremeParametersStayInRange) {
  Seed s;
  std::vector<int> x(500);
  QelErrorRecord rec{};
  // p near eps: most geometric variates lie beyond the int range.
  double r0[1];
  // Mode 3 works with a one-entry r.
  g05mbc(3, 2.5e-16, 500, x.data(), s.igen, s.iseed, r0, &rec);
  ASSERT_EQ(rec.code, 0);
  int capped = 0;
  for (int v : x) {
    EXPECT_GE(v, 1);
    // Counting INT_MAX shows that out-of-range variates are capped there rather than wrapped.
    capped += v == INT_MAX;
  }
  EXPECT_GT(capped, 400);
  // a near 1: long logarithmic tails, delivered within range.
  double r1[1];
  g05mdc(3, 1.0 - 1e-15, 500, x.data(), s.igen, s.iseed, r1, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int v : x) EXPECT_GE(v, 1);
  // The widest range of g05mac keeps every value inside it (both signs occur).
  g05mac(INT_MIN, INT_MAX, 500, x.data(), s.igen, s.iseed, &rec);
  ASSERT_EQ(rec.code, 0);
  int negative = 0;
  for (int v : x) negative += v < 0;
  // About half of 500 should be negative; the bounds 150 and 350 leave a wide margin.
  EXPECT_GT(negative, 150);
  EXPECT_LT(negative, 350);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
