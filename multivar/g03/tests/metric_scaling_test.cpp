// Metric scaling against R's cmdscale (coordinates up to the sign of each
// dimension, eigenvalues over their sum), the reproduction of euclidean
// distances, the draws of the inverse iteration from the basic generator,
// and the failure reports.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "multivar/g03/internal_scaling.h"
#include "multivar/g03/qel_g03.h"
#include "multivar/g03/tests/metric_scaling_reference.h"
#include "random/qel_random.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference;

struct Scaling {
  std::vector<double> x, eval;
  QelErrorRecord rec{};
};

Scaling scale(int roots, int n, const double *d, int ndim, int tdx) {
  Scaling s;
  s.x.assign(static_cast<std::size_t>(n) * tdx, -99.0);
  s.eval.assign(n, -99.0);
  g03fac(roots, n, d, ndim, s.x.data(), tdx, s.eval.data(), &s.rec);
  return s;
}

TEST(MetricScaling, AgreesWithRCmdscale) {
  for (const auto &c : ref::kMetricScalingCases) {
    for (int roots : {Qel_AllEigVals, Qel_LargeEigVals}) {
      SCOPED_TRACE(std::string(c.euclidean ? "euclidean" : "not euclidean") +
                   (roots == Qel_AllEigVals ? ", all" : ", largest"));
      const int tdx = 4;  // one column beyond the three
      const Scaling s = scale(roots, 7, c.d, 3, tdx);
      ASSERT_EQ(s.rec.code, 0) << s.rec.message;
      const int count = roots == Qel_AllEigVals ? 7 : 3;
      for (int k = 0; k < count; ++k) EXPECT_NEAR(s.eval[k], c.eig[k], 1e-13) << "eval " << k;
      for (int k = 0; k < 3; ++k) {
        // The sign of a dimension is free: match it on the largest element.
        double sign = 0.0;
        for (int i = 0; i < 7; ++i)
          if (std::fabs(c.points[i * 3 + k]) > 0.5) sign = s.x[i * tdx + k] * c.points[i * 3 + k] > 0 ? 1.0 : -1.0;
        for (int i = 0; i < 7; ++i) EXPECT_NEAR(sign * s.x[i * tdx + k], c.points[i * 3 + k], 1e-12) << i << "," << k;
      }
      for (int i = 0; i < 7; ++i) EXPECT_EQ(s.x[i * tdx + 3], -99.0);
      if (!c.euclidean) continue;
      // Euclidean distances are reproduced by the coordinates.
      int p = 0;
      for (int i = 1; i < 7; ++i)
        for (int j = 0; j < i; ++j, ++p) {
          double t = 0.0;
          for (int k = 0; k < 3; ++k) t += std::pow(s.x[i * tdx + k] - s.x[j * tdx + k], 2);
          EXPECT_NEAR(std::sqrt(t), c.d[p], 1e-12 * c.d[p]) << i << "," << j;
        }
    }
  }
}

TEST(MetricScaling, TwoObjects) {
  const double d[1] = {2.0};
  const Scaling s = scale(Qel_AllEigVals, 2, d, 1, 1);
  ASSERT_EQ(s.rec.code, 0);
  EXPECT_NEAR(std::fabs(s.x[0]), 1.0, 1e-15);
  EXPECT_NEAR(s.x[0] + s.x[1], 0.0, 1e-15);
  EXPECT_NEAR(s.eval[0], 1.0, 1e-15);
  EXPECT_NEAR(s.eval[1], 0.0, 1e-15);
}

// The inverse iteration draws n uniforms on (-1, 1) per vector from the
// basic generator: after a scaling the generator is where those draws
// leave it, and a repeated seed repeats the scaling exactly.
TEST(MetricScaling, StartVectorsComeFromTheSeededGenerator) {
  const auto &c = ref::kMetricScalingCases[0];
  g05cbc(4321);
  const Scaling first = scale(Qel_AllEigVals, 7, c.d, 3, 3);
  double after = 0.0;
  g05fac(0.0, 1.0, 1, &after);
  g05cbc(4321);
  std::vector<double> v(7);
  for (int k = 0; k < 3; ++k) g05fac(-1.0, 1.0, 7, v.data());
  double expected = 0.0;
  g05fac(0.0, 1.0, 1, &expected);
  EXPECT_EQ(after, expected);
  g05cbc(4321);
  const Scaling again = scale(Qel_AllEigVals, 7, c.d, 3, 3);
  EXPECT_EQ(again.x, first.x);
}

TEST(MetricScaling, Failures) {
  const double zeros[3] = {0, 0, 0};
  Scaling s = scale(Qel_AllEigVals, 3, zeros, 1, 1);
  EXPECT_EQ(std::string(s.rec.message),
            "QE_NEG_OR_ZERO_ARRAY:\n  On entry, all the elements of d are negative or zero.\n  At least one element of d "
            "must be positive.");
  const double neg[3] = {1, -0.25, 1};
  s = scale(Qel_AllEigVals, 3, neg, 1, 1);
  EXPECT_EQ(std::string(s.rec.message),
            "QE_REALARR:\n  On entry, d[1] = -0.25.\n  Constraint: d[i-1] >= 0.0, i=1,2,...,n*(n-1)/2.");
  EXPECT_EQ(s.eval[0], -99.0);
  const double nan[3] = {1, 1, NAN};
  EXPECT_EQ(scale(Qel_AllEigVals, 3, nan, 1, 1).rec.code, QE_REALARR);
  EXPECT_EQ(scale(Qel_AllEigVals, 3, neg, 3, 3).rec.code, QE_2_INT_ARG_LE);
  EXPECT_EQ(scale(Qel_AllEigVals, 3, neg, 2, 1).rec.code, QE_2_INT_ARG_LT);
  EXPECT_EQ(scale(Qel_AllEigVals, 3, neg, 0, 1).rec.code, QE_INT_ARG_LT);
  EXPECT_EQ(scale(Qel_Stress, 3, neg, 1, 1).rec.code, QE_BAD_PARAM);

  // Dissimilarities far from euclidean: the doubly centred matrix has
  // eigenvalues 12.501020059485, 10.134911280884, 0, -1.566691226137,
  // -10.243740114231
  // and trace 10.8255 (numpy), so four positive ones cannot be had; the
  // first two columns are scaled to the square roots of theirs.
  const double d[10] = {5, 1.1, 0.9, 1.2, 1.0, 4.5, 1.05, 0.95, 1.3, 0.85};
  const double lambda[2] = {12.501020059485, 10.134911280884};
  s = scale(Qel_LargeEigVals, 5, d, 4, 4);
  EXPECT_EQ(std::string(s.rec.message),
            "QE_NONZERO_EIGVALS:\n  There are fewer than ndim eigenvalues greater than zero.");
  for (int k = 0; k < 2; ++k) {
    double norm2 = 0.0;
    for (int i = 0; i < 5; ++i) norm2 += s.x[i * 4 + k] * s.x[i * 4 + k];
    EXPECT_NEAR(norm2, lambda[k], 1e-11);
    EXPECT_NEAR(s.eval[k], lambda[k] / 10.8255, 1e-11);
  }
}

// The workspace of n(n+17)/2 - 1 doubles is sized in 64 bits: too large a
// block is an allocation failure, not a wrapped size.
TEST(MetricScaling, OversizedWorkspaceIsAnAllocationFailure) {
  const double d[1] = {1.0};  // not read
  double x[1], eval[1];
  QelErrorRecord rec{};
  g03fac(Qel_LargeEigVals, 40000, d, 1, x, 1, eval, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
}

// The inverse iteration's argument errors, by position.
TEST(InverseIteration, ArgumentErrors) {
  const double dg[3] = {2, 2, 2}, off[2] = {1, 1};
  const int isplit[1] = {3};
  double z[9], work[15];
  int iwork[3], ifail[4], info = 0;  // ifail is cleared for all m
  struct Row {
    int n, m, ldz;
    double w[2];
    int iblock[2];
    int info;
  };
  const Row rows[] = {
      {-1, 1, 1, {1, 2}, {1, 1}, -1}, {3, 4, 4, {1, 2}, {1, 1}, -4}, {3, 2, 1, {1, 2}, {1, 1}, -9},
      {3, 2, 2, {1, 2}, {2, 1}, -6},  {3, 2, 2, {2, 1}, {1, 1}, -5}, {3, 2, 2, {1, 2}, {1, 1}, 0},
  };
  for (const Row &r : rows) {
    qel::F08JKF(r.n, dg, off, r.m, r.w, r.iblock, isplit, z, r.ldz, work, iwork, ifail, &info);
    EXPECT_EQ(info, r.info) << r.n << " " << r.m << " " << r.ldz;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
