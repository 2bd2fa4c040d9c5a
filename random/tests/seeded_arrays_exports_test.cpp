// The permutation, sample, ARMA and random matrix exports, called through
// the stand-in host: the same results and final state as the direct calls,
// and a failure reaching a script's handler.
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

// Each block builds two generators from the same seed, sends one through the exported entry point
// with an argument list and the other through the direct function with a null error record, then
// compares the outputs and the final generator states.
TEST(SeededArraysExports, SameResultsAsDirectCalls) {
  {
    Seed s, t;
    int a[7] = {1, 2, 3, 4, 5, 6, 7}, b[7] = {1, 2, 3, 4, 5, 6, 7};
    QelErrorRecord rec{};
    zu::ArgList args;
    // Arguments are pushed in the direct function's parameter order, and args.read() must equal
    // the count pushed (5 here), so an export that reads too few or too many values fails.
    args.ptr(a).i32(7).i32(s.igen).ptr(s.iseed).ptr(&rec);
    lib().call<void>("g05nac_zudl", args);
    EXPECT_EQ(args.read(), 5);
    g05nac(b, 7, t.igen, t.iseed, nullptr);
    EXPECT_EQ(rec.code, 0);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(a[i], b[i]);
    EXPECT_TRUE(same_state(s, t));
  }
  {
    Seed s, t;
    const int pop[9] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    int a[4] = {}, b[4] = {};
    QelErrorRecord rec{};
    zu::ArgList args;
    args.ptr(pop).i32(9).ptr(a).i32(4).i32(s.igen).ptr(s.iseed).ptr(&rec);
    lib().call<void>("g05nbc_zudl", args);
    EXPECT_EQ(args.read(), 7);
    g05nbc(pop, 9, b, 4, t.igen, t.iseed, nullptr);
    EXPECT_EQ(rec.code, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]);
    EXPECT_TRUE(same_state(s, t));
  }
  {
    Seed s, t;
    const double phi[2] = {0.5, -0.3}, theta[1] = {0.4};
    double x[6] = {}, y[6] = {}, r[12] = {}, q[12] = {}, var = 0.0, var2 = 0.0;
    QelErrorRecord rec{};
    zu::ArgList args;
    // Mode 2 sets up r and draws in one call, so the 12-element reference vector is compared along
    // with the six values and var.
    args.i32(2).f64(1.5).i32(2).ptr(phi).i32(1).ptr(theta).f64(2.0).ptr(&var).i32(6).ptr(x).i32(s.igen).ptr(s.iseed)
        .ptr(r).ptr(&rec);
    lib().call<void>("g05pac_zudl", args);
    EXPECT_EQ(args.read(), 14);
    g05pac(2, 1.5, 2, phi, 1, theta, 2.0, &var2, 6, y, t.igen, t.iseed, q, nullptr);
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(var, var2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(x[i], y[i]);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r[i], q[i]);
    EXPECT_TRUE(same_state(s, t));
  }
  {
    Seed s, t;
    double a[12] = {}, b[12] = {};
    QelErrorRecord rec{};
    zu::ArgList args;
    args.i32(Qel_RowMajor).i32(Qel_RightSide).i32(Qel_InitializeI).i32(3).i32(4).ptr(a).i32(4).i32(s.igen)
        .ptr(s.iseed).ptr(&rec);
    lib().call<void>("g05qac_zudl", args);
    EXPECT_EQ(args.read(), 10);
    g05qac(Qel_RowMajor, Qel_RightSide, Qel_InitializeI, 3, 4, b, 4, t.igen, t.iseed, nullptr);
    EXPECT_EQ(rec.code, 0);
    // The two matrix routines are compared to within 1e-15 rather than exactly.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(a[i], b[i], 1e-15);
    EXPECT_TRUE(same_state(s, t));
  }
  {
    Seed s, t;
    const double d[3] = {0.5, 1.0, 1.5};
    double a[9] = {}, b[9] = {};
    QelErrorRecord rec{};
    zu::ArgList args;
    args.i32(Qel_ColMajor).i32(3).ptr(d).ptr(a).i32(3).f64(1e-12).i32(s.igen).ptr(s.iseed).ptr(&rec);
    lib().call<void>("g05qbc_zudl", args);
    EXPECT_EQ(args.read(), 9);
    g05qbc(Qel_ColMajor, 3, d, b, 3, 1e-12, t.igen, t.iseed, nullptr);
    EXPECT_EQ(rec.code, 0);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a[i], b[i], 1e-15);
    EXPECT_TRUE(same_state(s, t));
  }
}

// The helper expects code 2045 from g05qbc and hands the lambda the record pointer to pass through
// the export; the returned record must carry error number 2.
TEST(SeededArraysExports, FailureReachesTheScriptHandler) {
  int iseed[4] = {1, 0, 0, 0};
  const double d[2] = {1.0, 1.5};
  double c[4];
  const QelErrorRecord rec =
      qel::testing::report_through_script<QelErrorRecord>(2045, "g05qbc", [&](QelErrorRecord *record) {
        zu::ArgList args;
        args.i32(Qel_ColMajor).i32(2).ptr(d).ptr(c).i32(2).f64(1e-10).i32(0).ptr(iseed).ptr(record);
        lib().call<void>("g05qbc_zudl", args);
      });
  EXPECT_EQ(rec.errnum, 2);
}

}  // namespace QEL_UNITY_ID
}  // namespace
