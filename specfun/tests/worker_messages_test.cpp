// The messages of workers whose two flavours raise their failures from one
// body (S14ADF, S17DGF, S17DLF, S17DEF: each row printed by the by-value
// flavour, the letter rows recorded by the by-reference one), and the
// by-reference Y worker S17DCF, which passes on the failure number of a
// Hankel call as its own without message records of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/worker.h"
#include "specfun/internal.h"
#include "specfun/internal_complex_bessel.h"
#include "specfun/tests/call_helpers.h"

namespace {
namespace QEL_UNITY_ID {

using qel::QelCodedError;
using qel::testing::coded_record;

// What a by-value worker prints with IFAIL -1 for failure `ierror`.
std::string value_output(const std::string &text, const char *name, int ierror) {
  char exit_line[96];
  std::snprintf(exit_line, sizeof exit_line, " ** ABNORMAL EXIT from QEL Library routine %s: IFAIL =%6d **\n", name,
                ierror);
  return text + "\n" + exit_line + " ** QEL soft failure - control returned\n";
}

// One call of a by-value worker with IFAIL -1: the IFAIL it leaves and what
// it prints.
struct Printed {
  int ifail;
  std::string text;
};

template <class Call>
Printed printed(Call call) {
  int ifail = -1;
  testing::internal::CaptureStdout();
  call(&ifail);
  return {ifail, testing::internal::GetCapturedStdout()};
}

struct ValueRow {
  const char *label;
  Printed got;
  int ierror;
  const char *text;
};

void check_rows(const char *name, const std::vector<ValueRow> &rows) {
  for (const ValueRow &r : rows) {
    EXPECT_EQ(r.got.ifail, r.ierror) << r.label;
    EXPECT_EQ(r.got.text, value_output(r.text, name, r.ierror)) << r.label;
  }
}

TEST(TwinWorkerMessages, ByValuePsiDerivatives) {
  double ans[4];
  auto s14adf = [&](double x, int n, int m) {
    return printed([&](int *ifail) { qel::byval::S14ADF(x, n, m, ans, ifail); });
  };
  check_rows("S14ADF",
             {
                 {"x = 0", s14adf(0.0, 0, 1), 1, " ** On entry, X.le.0.0 : X =   0.00000e+00"},
                 {"x = NaN", s14adf(NAN, 0, 1), 1, " ** On entry, X.le.0.0 : X =           nan"},
                 {"n < 0", s14adf(1.0, -4, 1), 2, " ** On entry, N.lt.0 : N =              -4"},
                 {"m < 1", s14adf(1.0, 0, 0), 3, " ** On entry, M.lt.1 : M =               0"},
                 {"underflow", s14adf(1e300, 5, 2), 4,
                  " ** Computation halted due to likelihood of underflow. Either X or N + M - 1 is\n"
                  "    too large. X =  1.00000e+300, N =               5, M =               2"},
                 {"overflow", s14adf(1e-300, 5, 2), 5,
                  " ** Computation halted due to likelihood of overflow. Either X is too small or\n"
                  "    N + M - 1 is too large.\n"
                  "    X =  1.00000e-300, N =               5, M =               2"},
             });
}

TEST(TwinWorkerMessages, ByValueComplexAiry) {
  QelComplex ai;
  int nz = 0;
  auto s17dgf = [&](const char *deriv, QelComplex z, const char *scal) {
    return printed([&](int *ifail) { qel::byval::S17DGF(deriv, z, scal, &ai, &nz, ifail, 1, 1); });
  };
  // z = 110 exp(2 pi i/3): zeta = (2/3) z^(3/2) = -(2/3) 110^(3/2), so
  // exp(-zeta) overflows.
  const double r = 110.0;
  const QelComplex overflowing = {-r / 2.0, r * std::sqrt(3.0) / 2.0};
  check_rows("S17DGF",
             {
                 {"deriv", s17dgf("x", {1.0, 0.0}, "U"), 1, " ** On entry, DERIV has illegal value: DERIV = 'x'"},
                 {"scal", s17dgf("D", {1.0, 0.0}, "?"), 1, " ** On entry, SCALE has illegal value: SCALE = '?'"},
                 {"|z| too large", s17dgf("F", {2.0e6, 0.0}, "S"), 4,
                  " ** No computation because abs(Z) =   2.00000e+06 .GT.  1.04858e+06"},
                 {"overflow", s17dgf("F", overflowing, "U"), 2,
                  " ** No computation because real(ZTA) too large, where ZTA = (2/3)*Z**(3/2)."},
                 {"NaN", s17dgf("F", {NAN, 0.0}, "U"), 5,
                  " ** No computation - algorithm termination condition not met."},
             });
}

TEST(TwinWorkerMessages, ByValueHankelAndJ) {
  QelComplex cy[2];
  int nz = 0;
  const QelComplex z = {1.0, 1.0};
  auto s17dlf = [&](int m, double fnu, QelComplex zz, int n, const char *scal) {
    return printed([&](int *ifail) { qel::byval::S17DLF(m, fnu, zz, n, scal, cy, &nz, ifail, 1); });
  };
  auto s17def = [&](double fnu, QelComplex zz, int n, const char *scal) {
    return printed([&](int *ifail) { qel::byval::S17DEF(fnu, zz, n, scal, cy, &nz, ifail, 1); });
  };
  check_rows("S17DLF",
             {
                 {"z = 0", s17dlf(1, 0.5, {0.0, 0.0}, 2, "U"), 1, " ** On entry, Z = (0.0,0.0)"},
                 {"fnu", s17dlf(1, -1.0, z, 2, "U"), 1, " ** On entry, FNU .LT. 0: FNU =  -1.00000e+00"},
                 {"scal", s17dlf(1, 0.5, z, 2, "Qx"), 1, " ** On entry, SCALE has an illegal value: SCALE = 'Q'"},
                 {"n", s17dlf(1, 0.5, z, 0, "U"), 1, " ** On entry, N .LE. 0: N =                0"},
                 {"m", s17dlf(3, 0.5, z, 2, "U"), 1, " ** On entry, M has illegal value: M =                3"},
             });
  check_rows("S17DEF",
             {
                 {"fnu", s17def(-1.0, z, 2, "U"), 1, " ** On entry, FNU .LT. 0: FNU =  -1.00000e+00"},
                 {"scal", s17def(0.5, z, 2, "Qx"), 1, " ** On entry, SCALE has an illegal value: SCALE = 'Q'"},
                 {"n", s17def(0.5, z, -2, "U"), 1, " ** On entry, N .LE. 0: N =               -2"},
                 {"NaN", s17def(0.5, {NAN, 1.0}, 2, "U"), 5,
                  " ** No computation - algorithm termination condition not met."},
             });
}

// The by-reference letter rows record the first character of the letter.
TEST(TwinWorkerMessages, ByReferenceLetterRecords) {
  QelComplex cy[2];
  int nz = 0;
  const QelComplex z = {1.0, 1.0};
  const double fnu = 0.5;
  const int n = 2;
  const int m = 1;
  QelCodedError buf = {};
  int ifail = 1;
  qel::S17DLF(&m, &fnu, &z, &n, "Q", 1, cy, &nz, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(std::string(buf), coded_record("S17DLF     1 99997     1 Q"));
  ifail = 1;
  qel::S17DEF(&fnu, &z, &n, "Q", 1, cy, &nz, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(std::string(buf), coded_record("S17DEF     1 99998     1 Q"));
  QelComplex ai;
  ifail = 1;
  qel::S17DGF("F", 1, &z, "Q", 1, &ai, &nz, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(std::string(buf), coded_record("S17DGF     1 99998     1 Q"));
}

// S17DCF passes on the failure number of its Hankel call: silent with
// IFAIL 1 (the record is the Hankel call's), and with IFAIL -1 the Hankel
// call's message line followed by S17DCF's own exit lines.
TEST(TwinWorkerMessages, ByReferenceYPassesOnTheHankelFailure) {
  QelComplex cy[1];
  QelComplex cwrk[1];
  int nz = 0;
  const double fnu = 0.5;
  const QelComplex z = {NAN, 1.0};
  const int n = 1;
  QelCodedError buf = {};
  int ifail = 1;
  testing::internal::CaptureStdout();
  qel::S17DCF(&fnu, &z, &n, "U", 1, cy, &nz, cwrk, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ifail, 6);
  EXPECT_EQ(std::string(buf), coded_record("S17DLF     6 99992     0"));
  ifail = -1;
  testing::internal::CaptureStdout();
  qel::S17DCF(&fnu, &z, &n, "U", 1, cy, &nz, cwrk, buf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            qel::testing::soft_failure_output(
                " ** No computation - algorithm termination condition not met.\n", "S17DCF", 6));
  EXPECT_EQ(ifail, 6);
}

}  // namespace QEL_UNITY_ID
}  // namespace
