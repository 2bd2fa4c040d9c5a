// A successful call ends with one success report, also when the record still
// holds a failure left by an earlier call: code 0, the success message, one
// call of the record's handler, the worker's outcome 0 in errnum and nothing
// printed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "foundation/error_codes.h"
#include "specfun/qel_specfun.h"
#include "testing.h"

namespace {

constexpr const char *kSuccess = "QE_NOERROR:\n  No error.";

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
  const SuccessCase cases[] = {
      {"s17alc",
       [](QelErrorRecord *f) {
         double x[3];
         s17alc(0.5, 3, 1, 1e-12, x, f);
       }},
      {"s17alc",  // zeros of J0', the first one at the origin
       [](QelErrorRecord *f) {
         double x[3];
         s17alc(0.0, 3, 3, 1e-12, x, f);
       }},
      {"s14afc", [](QelErrorRecord *f) { s14afc(QelComplex{1.5, 0.5}, 1, f); }},
      {"s14aec", [](QelErrorRecord *f) { s14aec(2.0, 1, f); }},
      {"s14aec", [](QelErrorRecord *f) { s14aec(-2.5, 0, f); }},
      {"s22aac",
       [](QelErrorRecord *f) {
         double p[4];
         s22aac(1, 0.5, 1, 3, p, f);
       }},
      {"s22aac",
       [](QelErrorRecord *f) {
         double p[6];
         s22aac(2, -0.25, -2, 5, p, f);
       }},
  };
  for (const SuccessCase &c : cases) {
    QelErrorRecord rec{};
    rec.code = QE_REAL;
    std::strcpy(rec.message, "left by an earlier call");
    rec.print = 1;
    rec.errnum = 3;
    rec.handler = &log_handler;
    g_log = HandlerLog{};
    qel::testing::Capture err(2);
    c.call(&rec);
    EXPECT_EQ(err.text(), "") << c.routine;
    EXPECT_EQ(rec.code, 0) << c.routine << ": " << rec.message;
    EXPECT_STREQ(rec.message, kSuccess) << c.routine;
    EXPECT_EQ(rec.errnum, 0) << c.routine;
    EXPECT_EQ(g_log.calls, 1) << c.routine;
    EXPECT_EQ(g_log.code, 0) << c.routine;
    EXPECT_EQ(g_log.message, kSuccess) << c.routine;
    EXPECT_EQ(g_log.routine, c.routine);
  }
}

}  // namespace
