// The binomial, negative binomial, Poisson, hypergeometric, caller-given
// distribution, multinomial and two-way table exports, called through the
// stand-in host: the same variates, vector and final state as the direct
// calls, and a failure reaching a script's handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "random/qel_random.h"
#include "random/tests/seeded_fixture.h"
#include "testing.h"
#include "testing/script_handler.h"

namespace {
namespace QEL_UNITY_ID {

zu::Library &lib() { return qel::testing::library(); }

using Seed = qel::testing::SeededAt<1, 31, 32, 33, 34>;

TEST(SeededBinomialFamilyExports, SameVariatesAsDirectCalls) {
  for (const char *name : {"g05mjc", "g05mcc", "g05mkc", "g05mlc", "g05mzc", "g05mrc", "g05qdc"}) {
    SCOPED_TRACE(name);
    const std::string n = name;
    Seed hosted, direct;
    const int igen = hosted.igen;
    int *iseed = hosted.iseed, *direct_seed = direct.iseed;
    int x[6] = {}, y[6] = {};
    double r[200] = {}, s[200] = {};
    QelErrorRecord rec{};
    zu::ArgList args;
    if (n == "g05mjc") {
      args.i32(2).i32(40).f64(0.3).i32(6).ptr(x).i32(igen).ptr(iseed).ptr(r).ptr(&rec);
      g05mjc(2, 40, 0.3, 6, y, igen, direct_seed, s, nullptr);
    } else if (n == "g05mcc") {
      args.i32(2).i32(6).f64(0.4).i32(6).ptr(x).i32(igen).ptr(iseed).ptr(r).ptr(&rec);
      g05mcc(2, 6, 0.4, 6, y, igen, direct_seed, s, nullptr);
    } else if (n == "g05qdc") {
      // Row totals {3, 3} and column totals {2, 4} both sum to 6, so the margins describe a
      // consistent 2-by-2 table.
      static const int totr[] = {3, 3}, totc[] = {2, 4};
      // The argument chain continues on the next line; splitting it does not change the order.
      args.i32(Qel_RowMajor).i32(2).i32(2).i32(2).ptr(totr).ptr(totc).ptr(x).i32(2).i32(igen).ptr(iseed).ptr(r);
      args.i32(200).ptr(&rec);
      g05qdc(Qel_RowMajor, 2, 2, 2, totr, totc, y, 2, igen, direct_seed, s, 200, nullptr);
    } else if (n == "g05mrc") {
      static const double p[] = {0.5, 0.5};
      args.i32(Qel_RowMajor).i32(2).i32(9).i32(2).ptr(p).i32(3).ptr(x).i32(2).i32(igen).ptr(iseed).ptr(r).ptr(&rec);
      g05mrc(Qel_RowMajor, 2, 9, 2, p, 3, y, 2, igen, direct_seed, s, nullptr);
    } else if (n == "g05mzc") {
      static const double p[] = {0.1, 0.2, 0.3, 0.4};
      args.i32(2).ptr(p).i32(4).i32(-2).i32(Qel_Compute_1).i32(6).ptr(x).i32(igen).ptr(iseed).ptr(r).ptr(&rec);
      g05mzc(2, p, 4, -2, Qel_Compute_1, 6, y, igen, direct_seed, s, nullptr);
    } else if (n == "g05mlc") {
      args.i32(2).i32(30).i32(90).i32(40).i32(6).ptr(x).i32(igen).ptr(iseed).ptr(r).ptr(&rec);
      g05mlc(2, 30, 90, 40, 6, y, igen, direct_seed, s, nullptr);
    } else {
      args.i32(2).f64(12.5).i32(6).ptr(x).i32(igen).ptr(iseed).ptr(r).ptr(&rec);
      g05mkc(2, 12.5, 6, y, igen, direct_seed, s, nullptr);
    }
    // Each export is the direct routine's name with "_zudl" appended.
    lib().call<void>((n + "_zudl").c_str(), args);
    // Each count is the number of values pushed in that routine's branch: 8 for g05mkc, 10 for
    // g05mlc, 11 for g05mzc, 12 for g05mrc, 13 for g05qdc, and 9 for g05mjc and g05mcc.
    EXPECT_EQ(args.read(), n == "g05mkc" ? 8 : n == "g05mlc" ? 10 : n == "g05mzc" ? 11 : n == "g05mrc" ? 12 : n == "g05qdc" ? 13 : 9);  // every argument read
    EXPECT_EQ(rec.code, 0);
    // Both arrays start zeroed, so entries a routine does not fill still compare equal.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(x[i], y[i]);
    EXPECT_TRUE(same_state(hosted, direct));
    // All 200 entries are compared, including any tail that set-up leaves zero in both vectors.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(r[i], s[i]);
  }
}

TEST(SeededBinomialFamilyExports, FailureReachesTheScriptHandler) {
  int iseed[4] = {1, 0, 0, 0};
  int x[2];
  double r[4];
  const QelErrorRecord rec =
      qel::testing::report_through_script<QelErrorRecord>(QE_REAL, "g05mkc", [&](QelErrorRecord *record) {
        zu::ArgList args;
        // Mode 3 with lambda = -1.0 fails the lambda >= 0 check, and the handler must receive that
        // exact message.
        args.i32(3).f64(-1.0).i32(2).ptr(x).i32(0).ptr(iseed).ptr(r).ptr(record);
        lib().call<void>("g05mkc_zudl", args);
      });
  EXPECT_STREQ(rec.message, "QE_REAL:\n    On entry, lambda = -0.1000000E+01.\nConstraint: lambda >= 0.0.");
}

}  // namespace QEL_UNITY_ID
}  // namespace
