// A successful call ends with one success report, also when the record still
// holds a failure left by an earlier call: code 0, the success message, one
// call of the record's handler, errnum untouched and nothing printed.
#include "testing/success_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "foundation/error_codes.h"
#include "linalg/lu/qel_lu.h"
#include "linalg/qel_f02.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

constexpr int kEarlierErrnum = 7;

using SuccessCase = qel::testing::SuccessCall<QelErrorRecord>;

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
  for (const SuccessCase &c : cases)
    qel::testing::expect_success_over_a_failure(c, QE_SINGULAR, kEarlierErrnum, kEarlierErrnum);
}

}  // namespace QEL_UNITY_ID
}  // namespace
