// The product-limit estimate against R's survfit, its edge cases and its
// failures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nonparam/g12/qel_g12.h"
#include "nonparam/g12/tests/survival_reference.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::survival::kRegions;
using qel::reference::survival::kSurvivalSamples;
using qel::testing::illegal_parameter;
using qel::testing::set;

// Tests g12aac, the product-limit survivor estimate, through estimate(). estimate() sizes every
// output to the number of observations, fills each one with -1 so that untouched entries show, and
// returns them with nd and the error record. reference_sample() runs the estimate on a stored
// sample chosen by a reference case, and the AgainstR sweeps compare its nd, times, survivor
// values and standard errors with reference values. Hand-checked tests cover a censored
// observation tied with a failure, all-censored and reordered input, frequencies, NaN times, and
// argument failures in which the outputs must stay untouched.
struct Estimate {
  int nd = -1;
  std::vector<double> etime, surv, se;
  QelErrorRecord rec{};
};

Estimate estimate(const std::vector<double> &t, const std::vector<int> &ic, const int *freq = nullptr) {
  Estimate e;
  const std::size_t n = t.size();
  e.etime.assign(n, -1.0);
  e.surv.assign(n, -1.0);
  e.se.assign(n, -1.0);
  // A null freq counts each observation once; the Frequencies test checks this against explicit
  // copies.
  g12aac(static_cast<int>(n), t.data(), ic.data(), freq, &e.nd, e.etime.data(), e.surv.data(), e.se.data(), &e.rec);
  return e;
}

Estimate reference_sample(const ReferenceCase &c) {
  // c.arg[0] picks the stored sample; the sweeps read c.arg[1] to pick an output row.
  const auto &s = kSurvivalSamples[static_cast<int>(c.arg[0])];
  const Estimate e = estimate({s.t, s.t + s.n}, {s.ic, s.ic + s.n}, s.freq);
  EXPECT_EQ(e.rec.code, 0);
  return e;
}

// Products and sums of a few dozen ratios.
TEST(G12aac, AgainstR) {
  // Each case reruns the estimate from scratch, so no case's outputs depend on another's.
  sweep(kRegions, "g12aac_nd", "g12aac", {{"samples", 0}},
        [](const ReferenceCase &c) { return static_cast<double>(reference_sample(c).nd); });
  sweep(kRegions, "g12aac_time", "g12aac", {{"samples", 0}},
        [](const ReferenceCase &c) { return reference_sample(c).etime[static_cast<int>(c.arg[1])]; });
  sweep(kRegions, "g12aac_surv", "g12aac", {{"samples", 64}},
        [](const ReferenceCase &c) { return reference_sample(c).surv[static_cast<int>(c.arg[1])]; });
  sweep(kRegions, "g12aac_se", "g12aac", {{"samples", 128}},
        [](const ReferenceCase &c) { return reference_sample(c).se[static_cast<int>(c.arg[1])]; });
}

// A censored observation at a failure time is at risk at it; everyone at
// risk failing gives 0 and a standard error of 0.
TEST(G12aac, CensoredAtAFailureTimeAndLastFailure) {
  const Estimate e = estimate({1, 2, 2, 3}, {0, 0, 1, 0});
  EXPECT_EQ(e.rec.code, 0);
  // ASSERT stops the test when nd is wrong, so the indexed checks below never read rows that were
  // not written.
  ASSERT_EQ(e.nd, 3);
  EXPECT_EQ(e.etime[0], 1.0);
  EXPECT_EQ(e.surv[0], 0.75);
  EXPECT_EQ(e.etime[1], 2.0);
  EXPECT_EQ(e.surv[1], 0.5);
  EXPECT_EQ(e.etime[2], 3.0);
  EXPECT_EQ(e.surv[2], 0.0);
  EXPECT_EQ(e.se[2], 0.0);
  // Greenwood at time 1: sqrt(1 / (4 * 3)) * 0.75.
  EXPECT_NEAR(e.se[0], 0.75 * std::sqrt(1.0 / 12.0), 4 * DBL_EPSILON);
  // Only nd rows are written, so the fourth row keeps estimate()'s -1 fill.
  EXPECT_EQ(e.etime[3], -1.0);
}

TEST(G12aac, AllCensoredAndOrderFree) {
  // With no failure at all, no row is written and nd is 0, yet the call succeeds.
  const Estimate none = estimate({3, 1, 2}, {1, 1, 1});
  EXPECT_EQ(none.rec.code, 0);
  EXPECT_EQ(none.nd, 0);
  // The same five observations in two orders: failures at 3, 1 and 2, and censored at 2 and 5 in
  // both.
  const Estimate a = estimate({2, 3, 1, 2, 5}, {1, 0, 0, 0, 1});
  const Estimate b = estimate({5, 2, 2, 1, 3}, {1, 0, 1, 0, 0});
  ASSERT_EQ(a.nd, 3);
  ASSERT_EQ(b.nd, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(a.etime[k], b.etime[k]);
    EXPECT_EQ(a.surv[k], b.surv[k]);
    EXPECT_EQ(a.se[k], b.se[k]);
  }
}

// A frequency of 3 is three copies; 0 makes the observation count nowhere.
TEST(G12aac, Frequencies) {
  const int freq[] = {3, 1, 0, 2};
  // Frequency 3 at time 4, 1 at time 1, 0 at time 2 and 2 at the censored time 6 expand to the six
  // observations below; the observation at time 2 disappears.
  const Estimate f = estimate({4, 1, 2, 6}, {0, 0, 0, 1}, freq);
  const Estimate copies = estimate({4, 4, 4, 1, 6, 6}, {0, 0, 0, 0, 1, 1});
  EXPECT_EQ(f.rec.code, 0);
  ASSERT_EQ(f.nd, copies.nd);
  for (int k = 0; k < f.nd; ++k) {
    EXPECT_EQ(f.etime[k], copies.etime[k]);
    EXPECT_EQ(f.surv[k], copies.surv[k]);
    EXPECT_EQ(f.se[k], copies.se[k]);
  }
}

// A NaN time has no place among the others, so no number at risk is known:
// every estimate is NaN, in bounded time (one NaN among ten used to hang
// the grouping of equal times).  With a frequency of 0 it counts nowhere.
TEST(G12aac, NaNTime) {
  const std::vector<double> t{6, 3, 8, 1, NAN, 4, 9, 2, 7, 5};
  for (int code : {0, 1}) {
    SCOPED_TRACE(code);
    std::vector<int> ic{0, 0, 1, 0, code, 0, 0, 1, 0, 0};
    const Estimate e = estimate(t, ic);
    EXPECT_EQ(e.rec.code, 0);
    // The seven finite failures (6, 3, 1, 4, 9, 7, 5) give seven rows, and a NaN failure adds an
    // eighth.
    ASSERT_EQ(e.nd, code == 0 ? 8 : 7);
    for (int k = 0; k < e.nd; ++k) EXPECT_TRUE(std::isnan(e.surv[k]) && std::isnan(e.se[k])) << k;
  }
  const int freq[] = {1, 1, 0};
  // With the NaN observation at frequency 0, the two remaining failures give exactly 1/2 and then
  // 0.
  const Estimate zero = estimate({1, 2, NAN}, {0, 0, 0}, freq);
  EXPECT_EQ(zero.rec.code, 0);
  ASSERT_EQ(zero.nd, 2);
  EXPECT_EQ(zero.surv[0], 0.5);
  EXPECT_EQ(zero.surv[1], 0.0);
}

TEST(G12aac, Failures) {
  struct Args {
    int n = 3;
    std::vector<double> t{1, 2, 3};
    std::vector<int> ic{0, 1, 0};
    std::vector<int> freq{1, 1, 1};
    bool null_se = false;
  };
  // Each row changes the default Args through set() and pairs the change with the expected code
  // and message.
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        double etime[3] = {-1, -1, -1}, surv[3] = {-1, -1, -1}, se[3] = {-1, -1, -1};
        int nd = -1;
        QelErrorRecord rec{};
        g12aac(a.n, a.t.data(), a.ic.data(), a.freq.data(), &nd, etime, surv, a.null_se ? nullptr : se, &rec);
        EXPECT_EQ(etime[0], -1.0);
        // nd may be 0 only when the failure is QE_INVALID_FREQ; with every other failure nd keeps
        // -1, and etime[0] keeps -1 in all cases.
        EXPECT_TRUE(nd == -1 || (nd == 0 && rec.code == QE_INVALID_FREQ));
        return rec;
      },
      {
          {set(&Args::n, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
          {set(&Args::ic, std::vector<int>{0, 2, 0}),
           {QE_INVALID_CENSOR_CODE,
            "QE_INVALID_CENSOR_CODE:\n  On entry, ic[1] = 2.\n  The censor code for an observation must be either 0 or "
            "1."}},
          {set(&Args::freq, std::vector<int>{1, 1, -4}),
           {QE_INVALID_FREQ,
            "QE_INVALID_FREQ:\n  On entry, ifreq[2] = -4.\n  The value of frequency for an observation must be >= 0."}},
          {set(&Args::null_se, true), {QE_BAD_PARAM, illegal_parameter("se")}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
