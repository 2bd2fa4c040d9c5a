// A successful call ends with one success report, also when the record still
// holds a failure left by an earlier call: code 0, the success message, one
// call of the record's handler, errnum untouched and nothing printed.
#include "testing/success_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "foundation/error_codes.h"
#include "support/fft/qel_fft.h"
#include "support/quadrature/qel_quadrature.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

constexpr int kEarlierErrnum = 7;

double constant_one(int, const double[], void *) { return 1.0; }

using SuccessCase = qel::testing::SuccessCall<QelErrorRecord>;

TEST(SuccessReport, SuccessAfterAnEarlierFailureIsReportedOnce) {
  const SuccessCase cases[] = {
      {"c06eac",
       [](QelErrorRecord *f) {
         double x[6] = {1.0, 2.0, 0.5, -1.0, 3.0, 0.25};
         c06eac(6, x, f);
       }},
      {"c06ebc",
       [](QelErrorRecord *f) {
         double x[6] = {1.0, 2.0, 0.5, -1.0, 3.0, 0.25};
         c06ebc(6, x, f);
       }},
      {"c06gbc",
       [](QelErrorRecord *f) {
         double x[6] = {1.0, 2.0, 0.5, -1.0, 3.0, 0.25};
         c06gbc(6, x, f);
       }},
      {"d01wcc",
       [](QelErrorRecord *f) {
         const double a[2] = {0.0, 0.0}, b[2] = {1.0, 1.0};
         int minpts = 0;
         double result = 0.0, acc = 0.0;
         d01wcc(2, constant_one, a, b, &minpts, 1000, 1e-6, &result, &acc, nullptr, f);
       }},
  };
  for (const SuccessCase &c : cases)
    qel::testing::expect_success_over_a_failure(c, QE_ALLOC_FAIL, kEarlierErrnum, kEarlierErrnum);
}

// The integrand of d01wcc reaches the caller's record through comm and makes
// a failing call with it on its first evaluation.  The integration itself
// succeeds, and that is what the record says at the end: the failure of the
// inner call does not stand as d01wcc's outcome, and the handler hears of
// the inner failure and of d01wcc's success.
struct SharedRecord {
  QelErrorRecord *rec;
  bool reported = false;
};

double reporting_integrand(int, const double[], void *comm) {
  auto *shared = static_cast<SharedRecord *>(comm);
  if (!shared->reported) {
    double x[1] = {0.0};
    c06eac(1, x, shared->rec);  // n must exceed 1
    shared->reported = true;
  }
  return 1.0;
}

TEST(SuccessReport, IntegrandReportingIntoTheCallersRecordDoesNotHideTheSuccess) {
  QelErrorRecord rec = qel::testing::record_from_an_earlier_failure<QelErrorRecord>(QE_ALLOC_FAIL, kEarlierErrnum);
  rec.print = 0;
  SharedRecord shared{&rec};
  qel::testing::report_log() = {};
  const double a[2] = {0.0, 0.0}, b[2] = {1.0, 1.0};
  int minpts = 0;
  double result = 0.0, acc = 0.0;
  d01wcc(2, reporting_integrand, a, b, &minpts, 1000, 1e-6, &result, &acc, &shared, &rec);
  ASSERT_TRUE(shared.reported);
  EXPECT_NEAR(result, 1.0, 1e-14);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_STREQ(rec.message, qel::testing::kSuccessMessage);
  EXPECT_EQ(qel::testing::report_log().calls, 2);
  EXPECT_EQ(qel::testing::report_log().code, 0);
  EXPECT_EQ(qel::testing::report_log().routine, "d01wcc");
}

}  // namespace QEL_UNITY_ID
}  // namespace
