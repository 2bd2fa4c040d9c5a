// The workers of the least-squares family that fail without message
// records (F01QAV, F01LZV, F02SZY, and F04JGF's refused back substitution):
// a printing IFAIL shows only the exit lines under the worker's name, a
// silent IFAIL nothing, and the failure number comes back either way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "foundation/worker.h"
#include "linalg/qel_lsq.h"
#include "linalg/svd/internal.h"
#include "testing/testing.h"

namespace {
namespace QEL_UNITY_ID {

using namespace qel;

struct Case {
  const char *name;
  std::function<void(int *ifail)> call;  // a call that fails with IFAIL 1
};

TEST(SilentExits, FailurePrintsOnlyTheExitLines) {
  const int zero = 0, one = 1, two = 2, three = 3;
  const Case cases[] = {
      {"F01QAV",
       [&](int *ifail) {
         // M < N.
         double a[6] = {1, 2, 3, 4, 5, 6}, zeta[3];
         F01QAV(&one, &two, &three, a, &two, a, &two, zeta, ifail);
       }},
      {"F01LZV",
       [&](int *ifail) {
         // LDA < N.
         double a[9] = {}, c[9] = {}, d[3], e[3], y[1], z[1];
         F01LZV(&zero, &three, a, &two, c, &three, &zero, nullptr, &zero, &zero, y, &one, &one, &zero, z, &one,
                &one, d, e, y, z, ifail);
       }},
      {"F02SZY",
       [&](int *ifail) {
         // N = 0.
         double d[1] = {1}, e[1] = {0}, sv[1], y[1], z[1], work[1], cw[1], sw[1];
         F02SZY(&one, &zero, d, e, sv, &zero, nullptr, &zero, y, &one, &one, &zero, z, &one, &one, work, cw, sw,
                ifail);
       }},
      {"F04JGF",
       [&](int *ifail) {
         // R = 1e-300 I is perfectly conditioned, but x = 1e310 would
         // overflow: the back substitution refuses a division.
         double a[4] = {1e-300, 0.0, 0.0, 1e-300}, b[2] = {1e10, 1e10}, work[8], sigma, tol = 1e-8;
         int svd = -1, irank = -1;
         const int lwork = 8;
         QelCodedError errbuf;
         F04JGF(&two, &two, a, &two, b, &tol, &svd, &sigma, &irank, work, &lwork, errbuf, kCodedErrorLength, ifail);
       }},
  };
  for (const Case &c : cases) {
    for (const int ifail_in : {-1, 1}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(ifail_in));
      int ifail = ifail_in;
      qel::testing::Capture out(STDOUT_FILENO);
      c.call(&ifail);
      EXPECT_EQ(ifail, 1);
      EXPECT_EQ(out.text(), ifail_in == 1 ? ""
                                          : std::string(" ** ABNORMAL EXIT from QEL Library routine ") + c.name +
                                                ": IFAIL =     1\n ** QEL soft failure - control returned\n");
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
