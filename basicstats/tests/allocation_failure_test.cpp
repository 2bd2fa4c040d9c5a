// Memory that runs out: every allocation a public routine makes is failed
// in turn through the allocation seam, and the routine must report its
// allocation failure, leave nothing allocated (LeakSanitizer checks at the
// end of the run) and work again once memory is back.  The routines are of
// the different shapes a public routine takes: a by-reference worker behind
// qel_public_routine, a by-value worker, computing cores returning outcomes,
// and a routine without a worker.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "foundation/error_codes.h"
#include "foundation/workspace.h"
#include "linalg/qel_lsq.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

// Turns the seam off when a test ends, however it ends.
struct SeamOff {
  ~SeamOff() { qel::qel_fail_allocation(0); }
};

struct Shape {
  const char *name;
  // Runs the routine on a fixed problem and returns its record's code.
  std::function<int()> call;
};

// g01nac: the by-reference worker G01NAF behind qel_public_routine; row-major
// input makes the routine copy both matrices before the worker's workspace.
int quadratic_form_moments() {
  const double a[9] = {2.0, 0.5, 0.0, 0.5, 1.0, 0.25, 0.0, 0.25, 3.0};
  const double sigma[9] = {1.0, 0.2, 0.1, 0.2, 2.0, 0.3, 0.1, 0.3, 1.5};
  const double emu[3] = {0.5, -1.0, 2.0};
  double rkum[4] = {}, rmom[4] = {};
  QelErrorRecord fail{};
  fail.print = 0;
  g01nac(Qel_RowMajor, Qel_ComputeMoments, Qel_MeanInclude, 3, a, 3, emu, sigma, 3, 4, rkum, rmom, &fail);
  return fail.code;
}

// g01hbc: the by-value worker G01HBF, after the routine's own workspace and
// the transposed copy of sigma.
int multivariate_normal() {
  const double a[3] = {-1.0, -0.5, -2.0}, b[3] = {1.0, 1.5, 0.5}, mean[3] = {0.0, 0.0, 0.0};
  const double sig[9] = {1.0, 0.3, 0.2, 0.3, 1.0, 0.1, 0.2, 0.1, 1.0};
  QelErrorRecord fail{};
  fail.print = 0;
  (void)g01hbc(Qel_Central, 3, a, b, mean, sig, 3, 1e-4, 2000, &fail);
  return fail.code;
}

// g01hbc with four variables: the worker integrates over two of them with
// the multidimensional integrator instead of the one-dimensional one.
int multivariate_normal_4() {
  const double a[4] = {-1.0, -0.5, -2.0, -1.5}, b[4] = {1.0, 1.5, 0.5, 1.0}, mean[4] = {};
  const double sig[16] = {1.0, 0.3, 0.2, 0.1, 0.3, 1.0, 0.1, 0.2, 0.2, 0.1, 1.0, 0.3, 0.1, 0.2, 0.3, 1.0};
  QelErrorRecord fail{};
  fail.print = 0;
  (void)g01hbc(Qel_Central, 4, a, b, mean, sig, 4, 1e-3, 4000, &fail);
  return fail.code;
}

// f02wdc: computing cores that return whether they found their workspace
// (QR factorisation, Q'b, the forms of Q and P').
int least_squares_svd() {
  constexpr int m = 5, n = 3;
  double a[m * n] = {4.0, 1.0, 2.0, 1.0, 3.0, 0.5, 2.0, 0.5, 5.0, 1.0, 1.0, 1.0, 0.0, 2.0, 1.0};
  double b[m] = {1.0, 2.0, 3.0, 4.0, 5.0};
  double z[n], sv[n], r[n * n], pt[n * n], work[3 * n];
  int svd = 1, irank = 0;
  QelErrorRecord fail{};
  fail.print = 0;
  f02wdc(m, n, a, n, 1, b, 1e-10, &svd, &irank, z, sv, 1, r, n, 1, pt, n, work, 3 * n, &fail);
  return fail.code;
}

// g01alc: no worker; the routine sorts an index of the data itself.
int five_number_summary() {
  const double x[9] = {3.0, -1.0, 4.0, 1.5, 9.0, 2.5, 6.0, 5.0, 0.5};
  double summary[5];
  QelErrorRecord fail{};
  fail.print = 0;
  g01alc(9, x, summary, &fail);
  return fail.code;
}

const std::vector<Shape> &shapes() {
  static const std::vector<Shape> table = {
      {"g01nac", quadratic_form_moments},
      {"g01hbc", multivariate_normal},
      {"g01hbc n = 4", multivariate_normal_4},
      {"f02wdc", least_squares_svd},
      {"g01alc", five_number_summary},
  };
  return table;
}

TEST(AllocationFailure, EveryAllocationThatFailsIsReportedAndNothingLeaks) {
  SeamOff off;
  for (const Shape &shape : shapes()) {
    SCOPED_TRACE(shape.name);
    // How many allocations a successful call makes.
    qel::qel_fail_allocation(INT_MAX);
    ASSERT_EQ(shape.call(), QE_NOERROR);
    const int made = qel::qel_allocations_made();
    ASSERT_GT(made, 0) << "the routine allocates nothing: this test would show nothing";
    for (int n = 1; n <= made; ++n) {
      qel::qel_fail_allocation(n);
      EXPECT_EQ(shape.call(), QE_ALLOC_FAIL) << "allocation " << n << " of " << made << " failed";
    }
    qel::qel_fail_allocation(0);
    EXPECT_EQ(shape.call(), QE_NOERROR);
  }
}

TEST(AllocationFailure, SeamIsOffUnlessArmed) {
  SeamOff off;
  qel::qel_fail_allocation(0);
  for (const Shape &shape : shapes()) EXPECT_EQ(shape.call(), QE_NOERROR) << shape.name;
  EXPECT_EQ(qel::qel_allocations_made(), 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
