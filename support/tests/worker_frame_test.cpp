// The support workers' frame beyond what the m01 routines use: several
// records, real values in the coded record, the first failure winning, and
// the by-value exit without a text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/worker_frame.h"
#include "testing.h"

namespace {

// errbuf holds 199 characters plus a terminating NUL, so the expected coded record is padded with
// spaces to 199.
std::string padded(const char *s) {
  std::string out = s;
  out.resize(199, ' ');
  return out;
}

// A record written after fail is dropped, and the second fail is ignored because the first failure
// wins, so ifail comes out as 5 with code 99995.
void four_record_worker(double tolx, int *ifail, char *errbuf) {
  qel::RefWorkerFrame frame("C05XYZ", errbuf, 200);
  frame.record("(' ** The tolerance TOLX has been set too small for the problem',/,"
               "'    being solved. However, the values X and Y returned may well',/,"
               "'    be good approximations to the zero.',/,'    TOLX =',E12.4,'.')",
               {tolx});
  frame.fail(5, 99995, "1X,E12.4", {tolx});
  frame.record("(' ** a later record is ignored')", {});
  frame.fail(6, 99990, "", {});
  frame.finish(ifail);
}

TEST(SortingWorkerFrame, FourRecordsAndARealValue) {
  char errbuf[200];
  // ifail = -1 on entry lets the message records reach stdout, where Capture collects them.
  int ifail = -1;
  qel::testing::Capture out(STDOUT_FILENO);
  four_record_worker(1e-6, &ifail, errbuf);
  EXPECT_EQ(ifail, 5);
  EXPECT_EQ(errbuf[199], '\0');
  // The coded record holds the name, ierror 5, message 99995, a value count of 1, then tolx in
  // E12.4.
  EXPECT_EQ(std::string(errbuf), padded("C05XYZ     5 99995     1   0.1000E-05"));
  EXPECT_EQ(out.text(),
            " ** The tolerance TOLX has been set too small for the problem\n"
            "    being solved. However, the values X and Y returned may well\n"
            "    be good approximations to the zero.\n"
            "    TOLX =  0.1000E-05.\n"
            " ** ABNORMAL EXIT from QEL Library routine C05XYZ: IFAIL =     5\n"
            " ** QEL soft failure - control returned\n");
}

TEST(SortingWorkerFrame, FailureWithoutValues) {
  char errbuf[200];
  int ifail = 1;
  {
    qel::RefWorkerFrame frame("C05XYZ", errbuf, 200);
    frame.record("(' ** On entry, f(X) and f(Y) have the same sign with f(X) .ne. 0.0.')", {});
    // A null value format leaves out the value field, so the count is 0.
    frame.fail(1, 99996, nullptr, {});
    EXPECT_TRUE(frame.failed());
    frame.finish(&ifail);
  }
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(std::string(errbuf), padded("C05XYZ     1 99996     0"));
}

TEST(SortingWorkerFrame, ByValueExit) {
  qel::testing::Capture out(STDOUT_FILENO);
  // ierror 0 returns 0 without printing the text; a null text prints only the exit lines; ifail 1
  // prints nothing, so only the second call shows in the output.
  EXPECT_EQ(qel::qel_byval_worker_exit(-1, 0, "C05XYZ", "never printed"), 0);
  EXPECT_EQ(qel::qel_byval_worker_exit(-1, 4, "C05XYZ", nullptr), 4);
  EXPECT_EQ(qel::qel_byval_worker_exit(1, 4, "C05XYZ", " ** silent"), 4);
  EXPECT_EQ(out.text(),
            " ** ABNORMAL EXIT from QEL Library routine C05XYZ: IFAIL =     4 **\n"
            " ** QEL soft failure - control returned\n");
}

}  // namespace
