// The discrete variate exports, called through the stand-in host: the same
// variates and final state as the direct calls, and a failure reaching a
// script's handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "random/qel_random.h"
#include "random/tests/seeded_fixture.h"
#include "testing.h"
#include "testing/script_handler.h"

namespace {
namespace QEL_UNITY_ID {

// Every hosted call in this file goes through the one library object that qel::testing::library()
// returns.
zu::Library &lib() { return qel::testing::library(); }

using Seed = qel::testing::SeededAt<1, 21, 22, 23, 24>;

// Each routine runs twice from the same seed. One run goes through its export with an argument
// list, the other is a direct call with no error record. The two runs must agree in x, in r and in
// the final generator state.
TEST(SeededDiscreteExports, SameVariatesAsDirectCalls) {
  for (const char *name : {"g05mac", "g05mbc", "g05mdc"}) {
    SCOPED_TRACE(name);
    const std::string n = name;
    Seed hosted, direct;
    const int igen = hosted.igen;
    int *iseed = hosted.iseed, *direct_seed = direct.iseed;
    int x[6] = {}, y[6] = {};
    // Two hundred entries cover both reference vectors: g05mbc at 0.4 needs trunc(42/0.4 + 6) =
    // 111 and g05mdc at 0.6 needs trunc(40/0.4 + 10) = 110. g05mac takes no vector, so r and s
    // stay all zero.
    double r[200] = {}, s[200] = {};
    QelErrorRecord rec{};
    zu::ArgList args;
    if (n == "g05mac") {
      args.i32(-3).i32(40).i32(6).ptr(x).i32(igen).ptr(iseed).ptr(&rec);
      g05mac(-3, 40, 6, y, igen, direct_seed, nullptr);
    } else if (n == "g05mbc") {
      args.i32(2).f64(0.4).i32(6).ptr(x).i32(igen).ptr(iseed).ptr(r).ptr(&rec);
      g05mbc(2, 0.4, 6, y, igen, direct_seed, s, nullptr);
    } else {
      args.i32(2).f64(0.6).i32(6).ptr(x).i32(igen).ptr(iseed).ptr(r).ptr(&rec);
      g05mdc(2, 0.6, 6, y, igen, direct_seed, s, nullptr);
    }
    // The export name is the routine name with "_zudl" appended.
    lib().call<void>((n + "_zudl").c_str(), args);
    // g05mac has no r, so its list holds seven arguments; the other two routines take eight.
    EXPECT_EQ(args.read(), n == "g05mac" ? 7 : 8);  // every argument read
    EXPECT_EQ(rec.code, 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(x[i], y[i]);
    EXPECT_TRUE(same_state(hosted, direct));
    for (int i = 0; i < 200; ++i) EXPECT_EQ(r[i], s[i]);
  }
}

TEST(SeededDiscreteExports, FailureReachesTheScriptHandler) {
  int iseed[4] = {1, 0, 0, 0};
  int x[2];
  const QelErrorRecord rec =
      qel::testing::report_through_script<QelErrorRecord>(QE_INT_2, "g05mac", [&](QelErrorRecord *record) {
        zu::ArgList args;
        // a = 5 lies above b = 1, which breaks b >= a, so the call fails with QE_INT_2, the code
        // handed to the helper above.
        args.i32(5).i32(1).i32(2).ptr(x).i32(0).ptr(iseed).ptr(record);
        lib().call<void>("g05mac_zudl", args);
      });
  // This is the same text the direct g05mac call gives for these arguments in the discrete tests.
  EXPECT_STREQ(rec.message, "QE_INT_2:\n    On entry, a = 5 and b = 1.\nConstraint: b >= a.");
}

}  // namespace QEL_UNITY_ID
}  // namespace
