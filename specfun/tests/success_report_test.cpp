// A successful call ends with one success report, also when the record still
// holds a failure left by an earlier call: code 0, the success message, one
// call of the record's handler, the worker's outcome 0 in errnum and nothing
// printed.
#include "testing/success_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "foundation/error_codes.h"
#include "specfun/qel_specfun.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using SuccessCase = qel::testing::SuccessCall<QelErrorRecord>;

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
  for (const SuccessCase &c : cases) qel::testing::expect_success_over_a_failure(c, QE_REAL, 3, 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
