// The Fortran binding: every BLAS and LAPACK routine the library declares
// resolves at link time, and a few calls with hand-worked results show
// that arguments, results and hidden string lengths line up.
#include "linalg/interface/blas_lapack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
namespace QEL_UNITY_ID {

// Taking each routine's address makes the link fail if any declared symbol does not resolve. The
// run-time check catches an address that resolves to null.
TEST(BlasLapackBinding, EveryDeclaredRoutineLinks) {
  const void *routines[] = {
      reinterpret_cast<const void *>(&ddot_),   reinterpret_cast<const void *>(&daxpy_),
      reinterpret_cast<const void *>(&dcopy_),  reinterpret_cast<const void *>(&dscal_),
      reinterpret_cast<const void *>(&dswap_),  reinterpret_cast<const void *>(&drot_),
      reinterpret_cast<const void *>(&dnrm2_),  reinterpret_cast<const void *>(&dasum_),
      reinterpret_cast<const void *>(&idamax_), reinterpret_cast<const void *>(&zscal_),
      reinterpret_cast<const void *>(&dgemv_),  reinterpret_cast<const void *>(&dsymv_),
      reinterpret_cast<const void *>(&dspmv_),  reinterpret_cast<const void *>(&dtrmv_),
      reinterpret_cast<const void *>(&dtpmv_),  reinterpret_cast<const void *>(&dtrsv_),
      reinterpret_cast<const void *>(&dtpsv_),  reinterpret_cast<const void *>(&dger_),
      reinterpret_cast<const void *>(&dspr_),   reinterpret_cast<const void *>(&dspr2_),
      reinterpret_cast<const void *>(&dsyr2_),  reinterpret_cast<const void *>(&zgemv_),
      reinterpret_cast<const void *>(&ztrsv_),  reinterpret_cast<const void *>(&dgemm_),
      reinterpret_cast<const void *>(&dsymm_),  reinterpret_cast<const void *>(&dsyrk_),
      reinterpret_cast<const void *>(&dsyr2k_), reinterpret_cast<const void *>(&dtrmm_),
      reinterpret_cast<const void *>(&dtrsm_),  reinterpret_cast<const void *>(&dpotrf_),
      reinterpret_cast<const void *>(&dpotf2_), reinterpret_cast<const void *>(&dpotri_),
      reinterpret_cast<const void *>(&dpptrf_), reinterpret_cast<const void *>(&dpptri_),
      reinterpret_cast<const void *>(&dpptrs_), reinterpret_cast<const void *>(&dtrtri_),
      reinterpret_cast<const void *>(&dtrti2_), reinterpret_cast<const void *>(&dtptri_),
      reinterpret_cast<const void *>(&dtptrs_), reinterpret_cast<const void *>(&dlauum_),
      reinterpret_cast<const void *>(&dlauu2_), reinterpret_cast<const void *>(&dsytrd_),
      reinterpret_cast<const void *>(&dsytd2_), reinterpret_cast<const void *>(&dsptrd_),
      reinterpret_cast<const void *>(&dorgtr_), reinterpret_cast<const void *>(&dorgqr_),
      reinterpret_cast<const void *>(&dorg2r_), reinterpret_cast<const void *>(&dorgql_),
      reinterpret_cast<const void *>(&dorg2l_), reinterpret_cast<const void *>(&dopmtr_),
      reinterpret_cast<const void *>(&dsteqr_), reinterpret_cast<const void *>(&dsterf_),
      reinterpret_cast<const void *>(&dstebz_), reinterpret_cast<const void *>(&dlarf_),
      reinterpret_cast<const void *>(&dlarfg_), reinterpret_cast<const void *>(&dlarfb_),
      reinterpret_cast<const void *>(&dlarft_), reinterpret_cast<const void *>(&dlatrd_),
      reinterpret_cast<const void *>(&dlagtf_), reinterpret_cast<const void *>(&dlagts_),
      reinterpret_cast<const void *>(&dlaebz_), reinterpret_cast<const void *>(&dlae2_),
      reinterpret_cast<const void *>(&dlaev2_), reinterpret_cast<const void *>(&dlasr_),
      reinterpret_cast<const void *>(&dlartg_), reinterpret_cast<const void *>(&dlapy2_),
      reinterpret_cast<const void *>(&dlassq_), reinterpret_cast<const void *>(&dlange_),
      reinterpret_cast<const void *>(&dlansy_), reinterpret_cast<const void *>(&dlantr_),
  };
  for (const void *p : routines) EXPECT_NE(p, nullptr);
}

TEST(BlasLapackBinding, LevelOneResults) {
  // The Fortran binding takes every scalar by pointer, so n and the unit stride are named
  // variables.
  const int n = 3, one = 1;
  const double x[] = {1.0, -4.0, 2.0}, y[] = {3.0, 0.5, -1.0};
  // The dot product is 1*3 - 4*0.5 - 2*1 = -1, the absolute sum is 1 + 4 + 2 = 7 and the norm is
  // sqrt(1 + 16 + 4).
  EXPECT_DOUBLE_EQ(ddot_(&n, x, &one, y, &one), 3.0 - 2.0 - 2.0);
  EXPECT_DOUBLE_EQ(dasum_(&n, x, &one), 7.0);
  EXPECT_DOUBLE_EQ(dnrm2_(&n, x, &one), std::sqrt(21.0));
  // The element of largest magnitude is -4, the second element, and the index is counted from 1.
  EXPECT_EQ(idamax_(&n, x, &one), 2);  // 1-based
  const double a = 3.0, b = 4.0;
  // sqrt(3^2 + 4^2) = 5.
  EXPECT_DOUBLE_EQ(dlapy2_(&a, &b), 5.0);
}

TEST(BlasLapackBinding, CharacterArgumentsWithHiddenLengths) {
  // Cholesky factor of [[4, 2], [2, 5]] (lower): [[2, 0], [1, 2]].
  std::vector<double> m = {4.0, 2.0, -99.0, 5.0};  // column-major, upper part unused
  const int n = 2;
  // Info starts at -1, so a call that never writes it fails the check that follows.
  int info = -1;
  // The trailing 1 is the hidden length of "L", passed after all other arguments.
  dpotrf_("L", &n, m.data(), &n, &info, 1);
  EXPECT_EQ(info, 0);
  // l11 = sqrt(4) = 2, l21 = 2 / 2 = 1 and l22 = sqrt(5 - 1*1) = 2.
  EXPECT_DOUBLE_EQ(m[0], 2.0);
  EXPECT_DOUBLE_EQ(m[1], 1.0);
  EXPECT_DOUBLE_EQ(m[3], 2.0);
  EXPECT_EQ(m[2], -99.0);

  // One norm ('O') and infinity norm ('I') of [[1, -2], [3, 4]] (column-major).
  const double g[] = {1.0, 3.0, -2.0, 4.0};
  double work[2];
  // The one norm is the largest column sum of magnitudes, max(1 + 3, 2 + 4) = 6. The infinity norm
  // is the largest row sum, max(1 + 2, 3 + 4) = 7.
  EXPECT_DOUBLE_EQ(dlange_("O", &n, &n, g, &n, work, 1), 6.0);
  EXPECT_DOUBLE_EQ(dlange_("I", &n, &n, g, &n, work, 1), 7.0);

  // C := A^T B with the letters given as one-character strings.
  const double a[] = {1.0, 2.0, 3.0, 4.0};  // [[1, 3], [2, 4]]
  const double b[] = {1.0, 0.0, 1.0, 1.0};  // [[1, 1], [0, 1]]
  double c[4] = {};
  const double alpha = 1.0, beta = 0.0;
  // Two character arguments give two hidden lengths, in the order of the letters.
  dgemm_("T", "N", &n, &n, &n, &alpha, a, &n, b, &n, &beta, c, &n, 1, 1);
  // A^T = [[1, 2], [3, 4]]; A^T B = [[1, 3], [3, 7]].
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  // In column-major order the second element is row 2, column 1 of A^T B, which is 3*1 + 4*0 = 3.
  EXPECT_DOUBLE_EQ(c[1], 3.0);
  EXPECT_DOUBLE_EQ(c[2], 3.0);
  EXPECT_DOUBLE_EQ(c[3], 7.0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
