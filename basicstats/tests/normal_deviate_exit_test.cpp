// The by-reference Normal deviate beneath the distribution workers writes no
// message records: for p outside (0, 1) it leaves with failure number 1 and
// only the exit lines that its caller's IFAIL asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "basicstats/internal.h"
#include "foundation/worker.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::Capture;

class NormalDeviateExit : public ::testing::Test {
 protected:
  void SetUp() override { qel::qel_reset_output_units_for_testing(); }
  void TearDown() override { qel::qel_reset_output_units_for_testing(); }
};

TEST_F(NormalDeviateExit, SoftFailuresWriteOnlyTheExitLines) {
  struct Case {
    double p;
    int ifail;
    const char *out;
  };
  const Case cases[] = {
      {0.0, 1, ""},
      {1.0, -1,
       " ** ABNORMAL EXIT from QEL Library routine G01FAZ: IFAIL =     1\n"
       " ** QEL soft failure - control returned\n"},
      {NAN, -1,
       " ** ABNORMAL EXIT from QEL Library routine G01FAZ: IFAIL =     1\n"
       " ** QEL soft failure - control returned\n"},
      {-2.0, 1, ""},
  };
  for (const Case &c : cases) {
    int ifail = c.ifail;
    Capture err(STDERR_FILENO);
    Capture out(STDOUT_FILENO);
    const double x = qel::G01FAZ(&c.p, &ifail);
    const std::string printed = out.text();
    EXPECT_EQ(err.text(), "") << c.p;
    EXPECT_EQ(x, 0.0) << c.p;
    EXPECT_EQ(ifail, 1) << c.p;
    EXPECT_EQ(printed, c.out) << c.p;
  }
  // Success is silent and sets IFAIL to 0 whatever it held.
  for (const int on_entry : {1, -1, 0}) {
    int ifail = on_entry;
    const double p = 0.5;
    Capture out(STDOUT_FILENO);
    EXPECT_EQ(qel::G01FAZ(&p, &ifail), 0.0);
    EXPECT_EQ(ifail, 0);
    EXPECT_EQ(out.text(), "");
  }
}

using NormalDeviateExitDeathTest = NormalDeviateExit;

// A hard failure (IFAIL 0 on entry) ends the process with status 1 after the
// exit lines (written on standard error here, so the test can see them).
void hard_failure() {
  int unit = 0;
  const int one = 1;
  qel::qel_error_unit(&one, &unit);
  int ifail = 0;
  const double p = 0.0;
  qel::G01FAZ(&p, &ifail);
}

TEST_F(NormalDeviateExitDeathTest, HardFailureEndsTheProcess) {
  EXPECT_EXIT(hard_failure(), ::testing::ExitedWithCode(1),
              "^ \\*\\* ABNORMAL EXIT from QEL Library routine G01FAZ: IFAIL =     1\n"
              " \\*\\* QEL hard failure - execution terminated\n$");
}

}  // namespace QEL_UNITY_ID
}  // namespace
