// A successful call ends with one success report, also when the record still
// holds a failure left by an earlier call: code 0, the success message, one
// call of the record's handler, errnum untouched and nothing printed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "foundation/error_codes.h"
#include "linalg/lu/qel_lu.h"
#include "linalg/qel_f02.h"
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
  // Well-conditioned 2 by 2 systems: the factorisations cannot fail.
  const SuccessCase cases[] = {
      {"f02wuc",
       [](QelErrorRecord *f) {
         double a[2][2] = {{2.0, 1.0}, {0.0, 1.0}};
         double b[2] = {1.0, 1.0};
         double q[2][2], sv[2], e[1];
         int iter = 0, failinfo = 0;
         f02wuc(2, &a[0][0], 2, 1, b, 1, 1, &q[0][0], 2, sv, 1, &iter, e, &failinfo, f);
       }},
      {"f02wuc",  // n = 0: nothing to do
       [](QelErrorRecord *f) {
         int iter = 0, failinfo = 0;
         f02wuc(0, nullptr, 1, 0, nullptr, 1, 0, nullptr, 1, nullptr, 0, &iter, nullptr, &failinfo, f);
       }},
      {"f03afc",
       [](QelErrorRecord *f) {
         double a[2][2] = {{2.0, 1.0}, {1.0, 3.0}};
         int pivot[2], dete = 0;
         double det1 = 0.0;
         f03afc(2, &a[0][0], 2, pivot, &det1, &dete, f);
       }},
      {"f03aec",
       [](QelErrorRecord *f) {
         double a[2][2] = {{4.0, 2.0}, {2.0, 3.0}};
         double p[2], det1 = 0.0;
         int dete = 0;
         f03aec(2, &a[0][0], 2, p, &det1, &dete, f);
       }},
      {"f03ahc",
       [](QelErrorRecord *f) {
         QelComplex a[2][2] = {{{2.0, 1.0}, {1.0, 0.0}}, {{0.0, 1.0}, {3.0, -1.0}}};
         int pivot[2], dete = 0;
         QelComplex det{};
         f03ahc(2, &a[0][0], 2, pivot, &det, &dete, f);
       }},
      {"f04adc",
       [](QelErrorRecord *f) {
         QelComplex a[2][2] = {{{2.0, 1.0}, {1.0, 0.0}}, {{0.0, 1.0}, {3.0, -1.0}}};
         const QelComplex b[2] = {{1.0, 0.0}, {0.0, 1.0}};
         QelComplex x[2];
         f04adc(2, 1, &a[0][0], 2, b, 1, x, 1, f);
       }},
  };
  for (const SuccessCase &c : cases) {
    QelErrorRecord rec{};
    rec.code = QE_SINGULAR;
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
