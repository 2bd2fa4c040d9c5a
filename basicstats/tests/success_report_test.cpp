// A successful call ends with one success report, also when the record still
// holds a failure left by an earlier call: code 0, the success message, one
// call of the record's handler, errnum untouched and nothing printed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "basicstats/qel_basicstats.h"
#include "foundation/error_codes.h"
#include "testing.h"

namespace {

constexpr const char *kSuccess = "QE_NOERROR:\n  No error.";
constexpr int kEarlierErrnum = 7;

struct HandlerLog {
  int calls = 0;
  int code = -1;
  std::string message, routine;
};
HandlerLog g_log;

void log_handler(const char *message, int code, const char *routine) {
  ++g_log.calls;
  g_log.code = code;
  g_log.message = message;
  g_log.routine = routine;
}

struct SuccessCase {
  const char *routine;
  std::function<void(QelErrorRecord *)> call;
};

TEST(SuccessReport, SuccessAfterAnEarlierFailureIsReportedOnce) {
  // Sorted, not all equal, with a tie.
  static const double kSample[8] = {0.5, 1.25, 1.25, 2.0, 3.5, 4.0, 6.5, 9.0};
  const SuccessCase cases[] = {
      {"g01aec",
       [](QelErrorRecord *f) {
         double cint[3], smallest = 0.0, largest = 0.0;
         int ifreq[4];
         g01aec(8, kSample, 4, Qel_ClassBoundaryComp, cint, ifreq, &smallest, &largest, f);
       }},
      {"g01aec",
       [](QelErrorRecord *f) {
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
  };
  for (const SuccessCase &c : cases) {
    QelErrorRecord rec{};
    rec.code = QE_INTERNAL_ERROR;
    std::strcpy(rec.message, "left by an earlier call");
    rec.print = 1;
    rec.errnum = kEarlierErrnum;
    rec.handler = &log_handler;
    g_log = HandlerLog{};
    qel::testing::Capture err(2);
    c.call(&rec);
    EXPECT_EQ(err.text(), "") << c.routine;
    EXPECT_EQ(rec.code, 0) << c.routine << ": " << rec.message;
    EXPECT_STREQ(rec.message, kSuccess) << c.routine;
    EXPECT_EQ(rec.errnum, kEarlierErrnum) << c.routine;
    EXPECT_EQ(g_log.calls, 1) << c.routine;
    EXPECT_EQ(g_log.code, 0) << c.routine;
    EXPECT_EQ(g_log.message, kSuccess) << c.routine;
    EXPECT_EQ(g_log.routine, c.routine);
  }
}

}  // namespace
