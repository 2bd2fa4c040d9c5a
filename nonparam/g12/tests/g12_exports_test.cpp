// The survival chapter's export without a routine in the library, called
// through the stand-in host.
#include <gtest/gtest.h>

#include "nonparam/g12/qel_g12.h"
#include "testing.h"
#include "testing/success_report.h"

namespace {
namespace QEL_UNITY_ID {

// Calls library exports by name through qel::testing::library() with arguments packed in a
// zu::ArgList, then checks how many arguments each export read and that the call ended once. The
// first test passes twelve alternating integers and addresses to an export with no routine, and
// expects the pointed-to words to be left as they were. The next two pass the full argument lists
// of g12aac and g12bac and check a few of their results. The last test runs both routines directly
// through expect_success_over_a_failure, with a record that already holds a failure code.
TEST(G12Exports, AbsentRoutineReadsItsTwelveArguments) {
  int words[12];
  for (int k = 0; k < 12; ++k) words[k] = 100 + k;
  zu::ArgList args;
  // Even k goes in by value and odd k by the address of its word; the final loop expects those
  // addressed words to be unchanged.
  for (int k = 0; k < 12; ++k) k % 2 == 0 ? args.i32(words[k]) : args.ptr(&words[k]);
  qel::testing::library().call<void>("g12aaf_f_zudl", args);
  EXPECT_EQ(args.read(), 12);
  EXPECT_EQ(args.started(), 1);
  EXPECT_EQ(args.ended(), 1);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(words[k], 100 + k);
}

TEST(G12Exports, ProductLimitEstimate) {
  QelErrorRecord rec{};
  const double t[4] = {1, 2, 2, 3};
  const int ic[4] = {0, 0, 1, 0};
  double etime[4] = {}, surv[4] = {}, se[4] = {};
  int nd = -1;
  zu::ArgList args;
  // Nine arguments in g12aac's order: n, t, ic, a null frequency array, nd, the three output
  // arrays, then the error record.
  args.i32(4).ptr(t).ptr(ic).ptr(nullptr).ptr(&nd).ptr(etime).ptr(surv).ptr(se).ptr(&rec);
  qel::testing::library().call<void>("g12aac_zudl", args);
  EXPECT_EQ(args.read(), 9);
  EXPECT_EQ(args.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  // Times 1, 2, 2, 3 with one of the 2s censored give three failure times, and after time 2 the
  // estimate is 3/4 * 2/3 = 0.5.
  EXPECT_EQ(nd, 3);
  EXPECT_EQ(surv[1], 0.5);
}

TEST(G12Exports, ProportionalHazards) {
  QelErrorRecord rec{};
  const double z[6] = {0.5, -1.0, 2.0, 0.0, 1.0, -0.5};
  const int sz[1] = {1};
  const double t[6] = {1, 2, 2, 2, 3, 4};
  const int ic[6] = {0, 0, 0, 1, 0, 1};
  double dev = -1, b = 0, se = -1, sc = -1, cov = -1, res[6], etime[6], surv[6];
  int nd = -1;
  zu::ArgList args;
  // Twenty-seven arguments in g12bac's order; max_iter is 0, so no Newton step is taken, the
  // record ends with QE_G12BA_CONV and b keeps its starting value of 0.
  args.i32(6).i32(1).i32(0).ptr(z).i32(1).ptr(sz).i32(1).ptr(t).ptr(ic).ptr(nullptr).ptr(nullptr).ptr(&dev).ptr(&b)
      .ptr(&se).ptr(&sc).ptr(&cov).ptr(res).ptr(&nd).ptr(etime).ptr(surv).i32(1).i32(6).f64(1e-10).i32(0).i32(0)
      .ptr(nullptr).ptr(&rec);
  qel::testing::library().call<void>("g12bac_zudl", args);
  EXPECT_EQ(args.read(), 27);
  EXPECT_EQ(args.ended(), 1);
  EXPECT_EQ(rec.code, QE_G12BA_CONV);
  EXPECT_EQ(nd, 3);
  EXPECT_EQ(b, 0.0);
}

// Each routine, called with a record that still holds an earlier failure,
// ends a successful call with one success report.
TEST(G12Exports, SuccessOverAnEarlierFailure) {
  using Call = qel::testing::SuccessCall<QelErrorRecord>;
  const double t[] = {1, 2, 2, 3, 4, 5, 6, 7};
  const int ic[] = {0, 0, 1, 0, 1, 0, 0, 1};
  const double z[] = {0.5, -1.0, 2.0, 0.0, 1.0, -0.5, 0.25, 1.5};
  const int sz[] = {1};
  static int nd;
  static double etime[8], surv[8], se[8], dev, b, sd, sc, cov, res[8];
  const Call calls[] = {
      {"g12aac", [&](QelErrorRecord *r) { g12aac(8, t, ic, nullptr, &nd, etime, surv, se, r); }},
      {"g12bac",
       [&](QelErrorRecord *r) {
         // g12bac starts from the b it is given and leaves its estimate there, so b is reset each
         // time the helper runs this call.
         b = 0;
         g12bac(8, 1, 0, z, 1, sz, 1, t, ic, nullptr, nullptr, &dev, &b, &sd, &sc, &cov, res, &nd, etime, surv, 1, 8,
                1e-10, 50, 0, nullptr, r);
       }},
  };
  for (const Call &call : calls) qel::testing::expect_success_over_a_failure(call, QE_INT_ARG_LT, 5, 5);
}

}  // namespace QEL_UNITY_ID
}  // namespace
