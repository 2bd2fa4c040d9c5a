// The by-value workers' failures: the failure number and, with a noisy
// soft failure (ifail -1 on entry), the message line and the exit line
// naming the worker.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "multivar/g04/internal.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

// One failing call to a by-value worker, made twice by the loop below through call, which receives
// the ifail to pass in; ifail is the failure number expected back, line a fragment of the printed
// message, and routine the name expected on the exit line.
struct WorkerCase {
  const char *what;
  std::function<void(int *)> call;
  int ifail;
  const char *line;
  const char *routine;
};

TEST(AnovaWorkers, FailureNumbersAndMessages) {
  const double y[8] = {1.0, 2.0, 3.5, 2.5, 4.0, 3.0, 2.0, 5.0};
  // With 2 by 2 plots per replicate, late holds treatment 3 only from element 5, the second
  // replicate; bad holds 4, beyond nt = 3, at element 8, which is the 1-based number the message
  // reports.
  const int late[8] = {1, 2, 2, 1, 3, 1, 1, 3};
  const int bad[8] = {1, 2, 3, 1, 3, 1, 1, 4};
  double grand, tm[3], table[30], c[9], rm[2], rowm[4], colm[4], resid[8], eff[3], wk[9];
  int reps[3];
  const double means[3] = {1.0, 2.0, 3.0};
  // Read as C(i,j) with leading dimension 3, C(2,1) and C(3,1) are 1 and C(3,2) is 0, the element
  // that the "s" call reports.
  const double se[9] = {0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  double lo[3], hi[3];
  int flag[3];
  // Element 3 is 5, outside the 3 levels given to G04EAF.
  const int factor[4] = {1, 2, 5, 2};
  const double v[3] = {1.0, 2.0, 3.0};
  double x[12], counts[3];
  const WorkerCase cases[] = {
      {"a treatment first in the second replicate",
       [&](int *ifail) {
         qel::byval::G04BCF(2, 2, 2, y, 3, late, &grand, tm, table, 6, c, 3, reps, rm, rowm, colm, resid, eff, 0.0, 0,
                            wk, ifail);
       },
       2, " ** On entry, the                3-rd treatment is not present", "G04BCF"},
      {"an invalid treatment",
       [&](int *ifail) {
         qel::byval::G04BCF(2, 2, 2, y, 3, bad, &grand, tm, table, 6, c, 3, reps, rm, rowm, colm, resid, eff, 0.0, 0,
                            wk, ifail);
       },
       2, " ** On entry, element                8 of IT is invalid", "G04BCF"},
      {"a short table",
       [&](int *ifail) {
         // Still uses the late treatment, but LDT = 5 is reported, with failure number 1 rather
         // than 2.
         qel::byval::G04BCF(2, 2, 2, y, 3, late, &grand, tm, table, 5, c, 3, reps, rm, rowm, colm, resid, eff, 0.0, 0,
                            wk, ifail);
       },
       1, " ** On entry, LDT .lt. 6: LDT =                5", "G04BCF"},
      {"a letter of no method",
       [&](int *ifail) { qel::byval::G04DBF("x", 3, means, 5.0, se, 3, 0.95, lo, hi, flag, ifail, 1); }, 1,
       " ** On entry, TYPE is not valid: TYPE = X", "G04DBF"},
      {"a standard error of zero",
       [&](int *ifail) { qel::byval::G04DBF("s", 3, means, 5.0, se, 3, 0.95, lo, hi, flag, ifail, 1); }, 2,
       " ** On entry, C(i,j) .le. 0.0: i =                3, j =                2", "G04DBF"},
      {"a level outside the factor's",
       [&](int *ifail) { qel::byval::G04EAF("h", 4, 3, factor, x, 4, v, counts, ifail, 1); }, 2,
       " ** On entry, element                3 of IFACT is not valid", "G04EAF"},
  };
  for (const WorkerCase &w : cases) {
    // Soft failure with ifail 1 on entry: nothing is expected from its output, only the failure
    // number written back.
    int quiet = 1;
    w.call(&quiet);
    EXPECT_EQ(quiet, w.ifail) << w.what;
    int noisy = -1;
    // Both standard output and standard error are captured, and the search below runs over the two
    // joined.
    qel::testing::Capture out(1), err(2);
    w.call(&noisy);
    const std::string printed = out.text() + err.text();
    EXPECT_EQ(noisy, w.ifail) << w.what;
    EXPECT_NE(printed.find(w.line), std::string::npos) << w.what << ":\n" << printed;
    EXPECT_NE(printed.find(std::string("ABNORMAL EXIT from QEL Library routine ") + w.routine), std::string::npos)
        << w.what << ":\n" << printed;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
