// The thread's basic generator against a big-integer model, seeding, the
// per-thread state, save and restore, and g05fac.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "foundation/services.h"
#include "foundation/workspace.h"
#include "platform/platform.h"
#include "random/internal.h"
#include "random/tests/random_reference.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using random_reference::kDefaultStream;
using random_reference::kSeededStreams;

TEST(BasicGenerator, FreshThreadStartsFromTheDefaultSeed) {
  // Whatever this thread did, a new thread draws the default stream.
  g05cbc(99);
  (void)g05cac();
  std::vector<double> got;
  std::thread t([&] {
    for (int k = 0; k < 130; ++k) got.push_back(g05cac());
  });
  t.join();
  for (int k = 0; k < 130; ++k) EXPECT_EQ(got[k], kDefaultStream[k]) << k;
  EXPECT_EQ(got[0], 0.18629807732689174);
  EXPECT_EQ(got[1], 0.1288061072480965);
  EXPECT_EQ(got[2], 0.3948132489443775);
}

TEST(BasicGenerator, SeededStreamsMatchTheModelAcrossBatches) {
  for (const auto &s : kSeededStreams) {
    g05cbc(s.seed);
    for (int k = 0; k < 131; ++k) ASSERT_EQ(g05cac(), s.values[k]) << "seed " << s.seed << " value " << k;
  }
  g05cbc(1);
  EXPECT_EQ(g05cac(), 0.38537207475475027);
  EXPECT_EQ(g05cac(), 0.6771517073363665);
  EXPECT_EQ(g05cac(), 0.1138408107073485);
  g05cbc(0);
  EXPECT_EQ(g05cac(), 0.7951240249182501);
}

TEST(BasicGenerator, MostNegativeSeedTakenExactly) {
  g05cbc(-2147483647 - 1);
  int status = 1, *words = nullptr;
  double *pair = nullptr, *scale = nullptr;
  QelRandomBatch *batch = nullptr;
  g05caz(&status, &words, &pair, &batch, &scale);
  EXPECT_EQ(status, 0);
  // Slot 0 holds 2^33 + 2: limbs 2, 2^33 / 2^15 mod 2^15 = 0, 2^33 / 2^30 = 8, 0.
  EXPECT_EQ(words[0], 2);
  EXPECT_EQ(words[64], 0);
  EXPECT_EQ(words[128], 8);
  EXPECT_EQ(words[192], 0);
  EXPECT_EQ(pair[0], 1.0);
  EXPECT_EQ(pair[1], -1.0);
  EXPECT_EQ(*scale, 256.0);
  EXPECT_EQ(batch->pos, 1);
}

TEST(BasicGenerator, UniformCapIsTheLargestDoubleBelowOne) {
  EXPECT_EQ(1.0 - x02ajc(), 1.0 - 0x1p-53);
  EXPECT_EQ(1.0 - qel_machine_precision(), 1.0 - 0x1p-53);
  EXPECT_EQ(limbs_to_uniform(Limbs{{32767, 32767, 32767, 32767}}), 1.0 - 0x1p-53);
  EXPECT_EQ(limbs_to_uniform(Limbs{{2, 0, 0, 0}}), 0x1p-59);
}

TEST(BasicGenerator, SaveAndRestoreRepeatTheRun) {
  g05cbc(7);
  for (int k = 0; k < 40; ++k) (void)g05cac();
  int istate[9];
  double xstate[4];
  g05cfc(istate, xstate);
  std::vector<double> first;
  for (int k = 0; k < 100; ++k) first.push_back(g05cac());
  first.push_back(g05ddc(1.0, 2.0));
  for (int k = 0; k < 5; ++k) first.push_back(g05ddc(0.0, 1.0));
  QelErrorRecord fail{};
  g05cgc(istate, xstate, &fail);
  EXPECT_EQ(fail.code, 0);
  std::vector<double> again;
  for (int k = 0; k < 100; ++k) again.push_back(g05cac());
  again.push_back(g05ddc(1.0, 2.0));
  for (int k = 0; k < 5; ++k) again.push_back(g05ddc(0.0, 1.0));
  EXPECT_EQ(first, again);
}

TEST(BasicGenerator, SaveRightAfterSeedingGivesTheSecondValue) {
  const auto &s = kSeededStreams[0];
  ASSERT_EQ(s.seed, 1);
  g05cbc(1);
  int istate[9];
  double xstate[4];
  g05cfc(istate, xstate);
  (void)g05cac();
  (void)g05cac();
  g05cgc(istate, xstate, nullptr);
  EXPECT_EQ(g05cac(), s.values[0]);
  // The check values of the save.
  int sum = 0;
  for (int k = 1; k <= 8; ++k) sum += istate[k];
  EXPECT_EQ(istate[0], sum);
  EXPECT_EQ(xstate[1], 256.0);
  EXPECT_EQ(xstate[2], 1.0);
  EXPECT_EQ(xstate[3], -1.0);
  EXPECT_EQ(istate[6] + istate[7] + istate[8], 0);
}

TEST(BasicGenerator, CorruptStatesAreRefusedAndLeaveTheStream) {
  g05cbc(3);
  struct State {
    int istate[9];
    double xstate[4];
  };
  State good;
  g05cfc(good.istate, good.xstate);
  const testing::Reported corrupt{QE_STATE_CORRUPT,
                                  "QE_STATE_CORRUPT:\n  istate or xstate has been corrupted since the previous call to "
                                  "\n  qel_save_random_state (g05cfc)."};
  testing::check_failures(
      good,
      [](State &s) {
        g05cbc(11);
        QelErrorRecord fail{};
        g05cgc(s.istate, s.xstate, &fail);
        // The stream is where it was: the first value after g05cbc(11).
        const double next = g05cac();
        g05cbc(11);
        EXPECT_EQ(next, g05cac());
        return fail;
      },
      {
          {[](State &s) { s.istate[0] += 1; }, corrupt},                          // check sum
          {[](State &s) { s.xstate[0] *= 1 + 1e-14; }, corrupt},                  // check value
          {[](State &s) { s.xstate[2] = NAN; }, corrupt},                         // NaN value
          {[](State &s) { s.istate[2] += 4096, s.istate[3] -= 4096; }, corrupt},  // digit out of range
          {[](State &s) { s.istate[5] += 1, s.istate[4] -= 1; }, corrupt},        // even y
          {[](State &s) { s.istate[1] += 2048, s.istate[2] -= 2048; }, corrupt},  // top digit
          // All digits zero with matching check values would restore x = 0.
          {[](State &s) {
             for (int &d : s.istate) d = 0;
             s.xstate[0] = (s.xstate[1] + s.xstate[2]) + s.xstate[3];
           },
           corrupt},
      });
  // The check value's tolerance is 4 eps relative, strictly.
  State s = good;
  s.xstate[0] *= 1 + 2 * 0x1p-53;
  QelErrorRecord fail{};
  g05cgc(s.istate, s.xstate, &fail);
  EXPECT_EQ(fail.code, 0);
}

TEST(BasicGenerator, RestoreWithNullRecordAbortsOnCorruption) {
  int istate[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  double xstate[4] = {0, 0, 0, 0};
  EXPECT_DEATH(g05cgc(istate, xstate, nullptr), "istate or xstate has been corrupted");
}

TEST(BasicGenerator, ClockSeedsDifferWithinOneSecond) {
  g05ccc();
  const double a = g05cac();
  g05ccc();
  const double b = g05cac();
  EXPECT_NE(a, b);
  // A clock that fails ends the process through x05aac's report.
  EXPECT_DEATH(
      {
        platform::set_clock_failure(true);
        g05ccc();
      },
      "Call to system function to obtain time has failed");
}

TEST(BasicGenerator, UniformVectorFollowsTheStream) {
  const auto &s = kSeededStreams[0];
  g05cbc(1);
  std::vector<double> x(70);
  g05fac(0.0, 1.0, 70, x.data());  // lo = 0: hi * U = U
  for (int k = 0; k < 70; ++k) EXPECT_EQ(x[k], s.values[k]) << k;
  EXPECT_EQ(g05cac(), s.values[70]);
  // Interleaved with g05cac it continues one stream.
  g05cbc(1);
  int k = 0;
  for (int round = 0; round < 10; ++round) {
    EXPECT_EQ(g05cac(), s.values[k++]);
    double y[7];
    g05fac(0.0, 1.0, 7, y);
    for (double v : y) EXPECT_EQ(v, s.values[k++]);
  }
}

TEST(BasicGenerator, UniformVectorBounds) {
  const auto &s = kSeededStreams[0];
  double x[4];
  g05cbc(1);
  g05fac(3.0, 0.0, 4, x);  // lo = 0, hi = 3: 3U
  for (int k = 0; k < 4; ++k) EXPECT_EQ(x[k], 3.0 * s.values[k]);
  g05cbc(1);
  g05fac(-2.0, 0.0, 4, x);  // hi = 0: lo (1 - U)
  for (int k = 0; k < 4; ++k) EXPECT_EQ(x[k], -2.0 * (1.0 - s.values[k]));
  g05cbc(1);
  g05fac(5.0, 2.0, 4, x);  // bounds exchanged
  double y[4];
  g05cbc(1);
  g05fac(2.0, 5.0, 4, y);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(x[k], y[k]);
    EXPECT_EQ(x[k], 2.0 * (1.0 - s.values[k]) + 5.0 * s.values[k]);
  }
  g05cbc(1);
  g05fac(1.5, 1.5, 4, x);
  for (double v : x) EXPECT_EQ(v, 1.5);
  // Huge bounds stay finite.
  g05fac(-1.7e308, 1.7e308, 4, x);
  for (double v : x) EXPECT_TRUE(std::isfinite(v));
}

TEST(BasicGenerator, UniformVectorOfNothingDoesNotMakeTheState) {
  std::thread t([] {
    double x = 5;
    g05fac(0, 1, 0, &x);
    EXPECT_EQ(x, 5);
    // Still the default stream afterwards.
    EXPECT_EQ(g05cac(), kDefaultStream[0]);
  });
  t.join();
}

TEST(BasicGenerator, BlocksOutliveTheirThreads) {
  double *pair = nullptr;
  std::thread t([&] {
    int status, *words;
    double *scale;
    QelRandomBatch *batch;
    g05caz(&status, &words, &pair, &batch, &scale);
  });
  t.join();
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair[0], 1.0);  // still readable after the thread ended
}

// A thread's block comes from the library's allocator; without it no
// routine of the generator has a record to report to, and the process ends
// with a message.
TEST(BasicGeneratorDeathTest, StateWithoutMemoryEndsTheProcess) {
  EXPECT_DEATH(
      {
        std::thread t([] {
          qel_fail_allocation(1);
          (void)g05cac();
        });
        t.join();
      },
      "QEL: the random number generator's state could not be allocated");
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
