// Poisson variates with individual means: goodness of fit in each regime
// (product of uniforms, rejection with the factorial-root table, rejection
// with Stirling's series), the uniforms a mean of 0 uses, the candidate
// bound, the failure messages and the export.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "random/internal.h"
#include "random/poisson_factorial_roots.h"
#include "random/qel_random.h"
#include "random/tests/poisson_variates_reference.h"
#include "random/tests/seeded_fixture.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using testing::set;

namespace ref = poisson_reference;

// Compares four table entries for exact equality, at indices 0, 1, 2 and 169, so any change in how
// the table is computed or stored shows up to the last bit.
TEST(PoissonMeans, FactorialRootsTable) {
  EXPECT_EQ(kFactorialRoots[0], 1.0);
  EXPECT_EQ(kFactorialRoots[1], 0.7071067811865476);
  EXPECT_EQ(kFactorialRoots[2], 0.5503212081491045);
  EXPECT_EQ(kFactorialRoots[169], 0.015665222816164847);
}

// Each fit case is run on both generators from the same four seed words. kCount variates share one
// mean, are binned by the case's edges, and must give a chi-square statistic below the case's own
// critical value.
TEST(PoissonMeans, GoodnessOfFitInEachRegime) {
  for (const ref::FitCase &c : ref::kFit) {
    for (int igen : {0, 1}) {
      SCOPED_TRACE("mean " + std::to_string(c.mean) + " igen " + std::to_string(igen));
      int iseed[4] = {4711, 4712, 4713, 4714};
      g05kbc(&igen, iseed);
      std::vector<double> means(ref::kCount, c.mean);
      // Prefilling with -1 makes any element the routine leaves unwritten fail the ASSERT_GE
      // below.
      std::vector<int> x(ref::kCount, -1);
      QelErrorRecord rec{};
      g05mec(ref::kCount, means.data(), x.data(), igen, iseed, &rec);
      // Stops the case on a failure report, since x would then hold no variates worth binning.
      ASSERT_EQ(rec.code, 0);
      std::vector<double> observed(static_cast<size_t>(c.bins), 0.0);
      for (int v : x) {
        ASSERT_GE(v, 0);
        // The walk puts v in the last bin whose lower edge it reaches, and edges[0] is never
        // compared: with edges {0, 2, 5} and 3 bins, v = 4 passes 2 but not 5 and lands in bin 1,
        // while v = 9 lands in bin 2.
        int b = 0;
        while (b + 1 < c.bins && v >= c.edges[b + 1]) ++b;
        observed[static_cast<size_t>(b)] += 1.0;
      }
      double stat = 0.0;
      for (int b = 0; b < c.bins; ++b) {
        // The expected count for bin b is kCount times prob[b], so each bin of a case needs a
        // probability above 0 or the division fails.
        const double e = ref::kCount * c.prob[b];
        stat += (observed[b] - e) * (observed[b] - e) / e;
      }
      EXPECT_LT(stat, c.critical);
    }
  }
}

TEST(PoissonMeans, MixedMeansAndUniformCounts) {
  // A mean of 0 gives 0 from exactly one uniform.
  int igen = 0, iseed[4] = {99, 0, 0, 0};
  g05kbc(&igen, iseed);
  // The copy holds the state before g05mec draws. Drawing three uniforms from it must then
  // reproduce iseed after the three zero means, which shows that each mean of 0 took one uniform.
  int copy[4] = {iseed[0], iseed[1], iseed[2], iseed[3]};
  const double zero[3] = {0.0, 0.0, 0.0};
  int x[3] = {-1, -1, -1};
  QelErrorRecord rec{};
  g05mec(3, zero, x, igen, iseed, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int v : x) EXPECT_EQ(v, 0);
  double u[3];
  const int three = 3;
  qel_seeded_uniform_vector(&three, u, &igen, copy);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(iseed[k], copy[k]);
  // The largest mean is accepted and gives values near it.
  const double big[2] = {1073741823.0, 5e8};
  int y[2];
  g05mec(2, big, y, igen, iseed, &rec);
  ASSERT_EQ(rec.code, 0);
  // The allowance is eight Poisson standard deviations, sqrt(mean). For 1073741823 that is about 8
  // × 32768 = 262144.
  EXPECT_LT(std::fabs(y[0] - big[0]), 8.0 * std::sqrt(big[0]));
  EXPECT_LT(std::fabs(y[1] - big[1]), 8.0 * std::sqrt(big[1]));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PoissonMeans, FailuresReportTheRoutinesMessages) {
  const char *negative = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, at least one element of vlamda < 0.0.";
  const char *too_big =
      "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, 2*vlamda[i-1] > maxint for at least one\nvalue of i = 1,2, ... ,m.";
  using V = std::vector<double>;
  // The defaults, one mean of 1.0, make a valid call; each row below changes only the fields it
  // sets.
  struct Args {
    int m = 1;
    V means = {1.0};
  };
  // The rows show that the first bad element decides the report. With -0.5 before 2e9 the negative
  // message comes with errnum 2, and with 2e9 before -0.5 the bound message comes with errnum 3. A
  // NaN mean gets the negative message.
  testing::check_failures(
      Args{},
      [](Args &c) {
        testing::WatchedGenerator s{testing::SeededAt<0, 5>{}};
        testing::FilledArray<int, 3> x(-7);
        QelErrorRecord rec{};
        g05mec(c.m, c.means.data(), x.data(), s.igen, s.iseed, &rec);
        // Both expectations require that a rejected call writes no result and leaves the generator
        // where it was.
        EXPECT_TRUE(x.kept());
        EXPECT_TRUE(s.unmoved());
        return rec;
      },
      {
          {set(&Args::m, 0), {QE_INT, "QE_INT:\n    On entry, m = 0.\nConstraint: m >= 1.", 1}},
          {set(&Args::m, -3), {QE_INT, "QE_INT:\n    On entry, m = -3.\nConstraint: m >= 1.", 1}},
          {set(&Args::m, 3).set(&Args::means, V{1.0, -0.5, 2e9}), {QE_REAL_ARRAY_ELEM_CONS, negative, 2}},
          {set(&Args::m, 3).set(&Args::means, V{1.0, 2e9, -0.5}), {QE_REAL_ARRAY_ELEM_CONS, too_big, 3}},
          {set(&Args::m, 2).set(&Args::means, V{1073741824.0, 1.0}), {QE_REAL_ARRAY_ELEM_CONS, too_big, 3}},
          {set(&Args::m, 2).set(&Args::means, V{1.0, kNaN}), {QE_REAL_ARRAY_ELEM_CONS, negative, 2}},
      });
  QelErrorRecord rec{};
  int iseed[4] = {1, 0, 0, 0}, x[1];
  // A null means array is reported as a bad value of vlamda, outside the table because the table
  // always passes a vector's data.
  g05mec(1, nullptr, x, 0, iseed, &rec);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter vlamda had an illegal value.");
}

TEST(PoissonMeans, ExportMatchesDirectCall) {
  testing::SeededAt<1, 31, 32, 33, 34> hosted, direct;
  const double means[4] = {0.3, 9.0, 120.0, 0.0};
  int x[4] = {}, y[4] = {};
  QelErrorRecord rec{};
  zu::ArgList args;
  // The arguments are pushed in g05mec's own order: count, means, results, igen, iseed, record.
  args.i32(4).ptr(means).ptr(x).i32(hosted.igen).ptr(hosted.iseed).ptr(&rec);
  qel::testing::library().call<void>("g05mec_zudl", args);
  // Six values were pushed above, and the test requires read() to give 6.
  EXPECT_EQ(args.read(), 6);
  EXPECT_EQ(rec.code, 0);
  // The direct call gets a null record. Its results and final generator state must equal those of
  // the exported call, element by element.
  g05mec(4, means, y, direct.igen, direct.iseed, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(x[i], y[i]);
  EXPECT_TRUE(same_state(hosted, direct));
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
