// A successful call ends with one success report, also when the record still
// holds a failure left by an earlier call: code 0, the success message, one
// call of the record's handler, errnum untouched and nothing printed.
#include "testing/success_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "basicstats/qel_basicstats.h"
#include "foundation/error_codes.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

// This errnum is planted by the earlier failure, and a later success must leave it unchanged.
constexpr int kEarlierErrnum = 7;

using SuccessCase = qel::testing::SuccessCall<QelErrorRecord>;

TEST(SuccessReport, SuccessAfterAnEarlierFailureIsReportedOnce) {
  // Sorted, not all equal, with a tie.
  static const double kSample[8] = {0.5, 1.25, 1.25, 2.0, 3.5, 4.0, 6.5, 9.0};
  // Each case names a routine and calls it on the record it is given. Some routines appear twice
  // so that both branches of a choice are reported: computed and user boundaries, rank and Normal
  // scores, both tails, and large and small samples.
  const SuccessCase cases[] = {
      {"g01aec",
       [](QelErrorRecord *f) {
         // Four classes need three boundaries in cint and four counts in ifreq.
         double cint[3], smallest = 0.0, largest = 0.0;
         int ifreq[4];
         g01aec(8, kSample, 4, Qel_ClassBoundaryComp, cint, ifreq, &smallest, &largest, f);
       }},
      {"g01aec",
       [](QelErrorRecord *f) {
         // With Qel_ClassBoundaryUser the two boundaries are inputs, so they must be set before
         // the call.
         double cint[2] = {1.0, 3.0}, smallest = 0.0, largest = 0.0;
         int ifreq[3];
         g01aec(8, kSample, 3, Qel_ClassBoundaryUser, cint, ifreq, &smallest, &largest, f);
       }},
      {"g01dbc",
       [](QelErrorRecord *f) {
         double pp[7];
         g01dbc(7, pp, f);
       }},
      {"g01eac", [](QelErrorRecord *f) { g01eac(Qel_UpperTail, 1.5, f); }},
      {"g01cec", [](QelErrorRecord *f) { g01cec(0.3, f); }},
      {"g01fac", [](QelErrorRecord *f) { g01fac(Qel_LowerTail, 0.3, f); }},
      {"g01fac", [](QelErrorRecord *f) { g01fac(Qel_TwoTailSignif, 0.05, f); }},
      {"g01ddc",  // weights from the Normal scores
       [](QelErrorRecord *f) {
         double a[8], w = 0.0, pw = 0.0;
         g01ddc(8, kSample, 1, a, &w, &pw, f);
       }},
      {"g01ddc",  // tabulated weights of a small sample
       [](QelErrorRecord *f) {
         // Here n = 5 takes only the first five sorted values, so this case reaches the
         // small-sample branch of the weights.
         double a[5], w = 0.0, pw = 0.0;
         g01ddc(5, kSample, 1, a, &w, &pw, f);
       }},
      {"g01dhc",
       [](QelErrorRecord *f) {
         double r[8];
         g01dhc(Qel_RankScores, Qel_AverageTies, 8, kSample, r, f);
       }},
      {"g01dhc",
       [](QelErrorRecord *f) {
         double r[8];
         g01dhc(Qel_NormalScores, Qel_HighestTies, 8, kSample, r, f);
       }},
      {"g01bjc",
       [](QelErrorRecord *f) {
         // All three outputs start unset. Only the call writes them.
         double le, gt, eq;
         g01bjc(10, 0.35, 4, &le, &gt, &eq, f);
       }},
      {"g01bkc",
       [](QelErrorRecord *f) {
         double le, gt, eq;
         g01bkc(2.5, 3, &le, &gt, &eq, f);
       }},
      {"g01blc",
       [](QelErrorRecord *f) {
         double le, gt, eq;
         g01blc(10, 4, 5, 2, &le, &gt, &eq, f);
       }},
      {"g01gbc", [](QelErrorRecord *f) { g01gbc(1.0, 5.0, 0.5, 0.0, 100, f); }},
      {"g01gcc", [](QelErrorRecord *f) { g01gcc(1.0, 3.0, 0.5, 0.0, 100, f); }},
      {"g01gdc", [](QelErrorRecord *f) { g01gdc(1.0, 2.0, 3.0, 0.5, 0.0, 100, f); }},
      {"g01gec", [](QelErrorRecord *f) { g01gec(0.5, 2.0, 2.0, 0.5, 0.0, 100, f); }},
  };
  // Each case runs over a record already holding QE_INTERNAL_ERROR. kEarlierErrnum is passed
  // twice: once as the errnum the failure left behind, and once as the errnum the success must
  // keep.
  for (const SuccessCase &c : cases)
    qel::testing::expect_success_over_a_failure(c, QE_INTERNAL_ERROR, kEarlierErrnum, kEarlierErrnum);
}

}  // namespace QEL_UNITY_ID
}  // namespace
