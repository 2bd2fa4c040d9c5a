// Non-metric scaling: the isotonic regression against R's isoreg, the
// criterion and its fitted values at a fixed configuration against numpy,
// the gradient against differences of the criterion, a scaling against
// MASS::isoMDS from the same start, and the argument checks and reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "multivar/g03/internal_scaling.h"
#include "multivar/g03/tests/nonmetric_scaling_reference.h"
#include "optim/services.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

std::vector<double> rows_to_columns(const double *rows, int n, int ndim) {
  std::vector<double> cols(static_cast<std::size_t>(n) * ndim);
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < ndim; ++c) cols[static_cast<std::size_t>(c) * n + i] = rows[i * ndim + c];
  return cols;
}

// The information block for the dissimilarities d: the 1-based rank of each
// pair, ties in their order of position, missing (negative) ones first.
std::vector<int> info_block(int n, int ndim, const double *d, int nd, bool squared) {
  std::vector<int> order(nd);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return d[a] < d[b]; });
  std::vector<int> info(4 + nd);
  info[0] = n;
  info[1] = ndim;
  info[2] = static_cast<int>(std::count_if(d, d + nd, [](double v) { return !(v >= 0.0); }));
  info[3] = squared ? 1 : 0;
  for (int r = 0; r < nd; ++r) info[4 + order[r]] = r + 1;
  return info;
}

TEST(IsotonicRegression, AgreesWithRIsoreg) {
  for (const auto &c : reference::kIsotonicCases) {
    std::vector<double> y(c.y, c.y + c.m), fit(c.m, -99.0), w(c.m);
    qel_isotonic_regression(c.m, y.data(), fit.data(), std::ldexp(1.0, -53), w.data());
    for (int i = 0; i < c.m; ++i) EXPECT_NEAR(fit[i], c.fit[i], 1e-15 * (1.0 + std::fabs(c.fit[i]))) << i;
  }
}

// STRESS and SSTRESS at a fixed configuration with a missing and a tied
// dissimilarity: the value and all four sections of the fitted values.
TEST(NonmetricCriterion, ValueAndFittedValuesAtAFixedConfiguration) {
  const int n = 6, ndim = 2, nd = 15;
  const std::vector<double> x = rows_to_columns(&reference::kCriterionConfig[0][0], n, ndim);
  for (const auto &c : reference::kCriterionCases) {
    SCOPED_TRACE(c.squared ? "SSTRESS" : "STRESS");
    const std::vector<int> info = info_block(n, ndim, reference::kCriterionDissim, nd, c.squared);
    std::vector<double> dfit(4 * nd, -99.0), g(n * ndim);
    std::vector<int> work(nd);
    double f = -1.0;
    qel_stress_and_gradient(2, n * ndim, x.data(), &f, g.data(), info.data(), dfit.data(), work.data());
    EXPECT_NEAR(f, c.criterion, 1e-14 * c.criterion);
    // Section 2 holds what the isotonic regression left there; the other
    // three are the results.
    for (int k = 0; k < 4 * nd; ++k) {
      if (k >= nd && k < 2 * nd) continue;
      EXPECT_NEAR(dfit[k], c.dfit[k], 1e-14 * (1.0 + std::fabs(c.dfit[k]))) << "dfit[" << k << "]";
    }
  }
}

// The gradient equals central differences of the criterion (the fitted
// values minimise the numerator, so their movement adds nothing to first
// order), for both criteria.
TEST(NonmetricCriterion, GradientMatchesDifferencesOfTheCriterion) {
  const int n = 6, ndim = 2, nd = 15, nx = n * ndim;
  const std::vector<double> x0 = rows_to_columns(&reference::kCriterionConfig[0][0], n, ndim);
  for (bool squared : {false, true}) {
    SCOPED_TRACE(squared ? "SSTRESS" : "STRESS");
    const std::vector<int> info = info_block(n, ndim, reference::kCriterionDissim, nd, squared);
    std::vector<double> dfit(4 * nd), g(nx), gdummy(nx);
    std::vector<int> work(nd);
    double f = 0.0;
    qel_stress_and_gradient(2, nx, x0.data(), &f, g.data(), info.data(), dfit.data(), work.data());
    const double h = 1e-6;
    for (int i = 0; i < nx; ++i) {
      std::vector<double> x = x0;
      double fp = 0, fm = 0;
      x[i] = x0[i] + h;
      qel_stress_and_gradient(0, nx, x.data(), &fp, gdummy.data(), info.data(), dfit.data(), work.data());
      x[i] = x0[i] - h;
      qel_stress_and_gradient(0, nx, x.data(), &fm, gdummy.data(), info.data(), dfit.data(), work.data());
      EXPECT_NEAR(g[i], (fp - fm) / (2 * h), 1e-7) << "g[" << i << "]";
    }
  }
}

// Two coincident points: their pair adds nothing to the STRESS gradient,
// which stays finite, and the scaling runs from there.
TEST(NonmetricCriterion, CoincidentPointsGiveAFiniteGradient) {
  const int n = 4, ndim = 2, nd = 6, nx = n * ndim;
  const double rows[8] = {0, 0, 1, 0, 1, 0, 0, 1};  // points 1 and 2 coincide
  const double d[6] = {1.0, 1.4, 2.0, 1.1, 3.0, 2.5};
  const std::vector<double> x = rows_to_columns(rows, n, ndim);
  const std::vector<int> info = info_block(n, ndim, d, nd, false);
  std::vector<double> dfit(4 * nd), g(nx);
  std::vector<int> work(nd);
  double f = 0.0;
  qel_stress_and_gradient(2, nx, x.data(), &f, g.data(), info.data(), dfit.data(), work.data());
  ASSERT_GT(f, 0.0);
  for (int i = 0; i < nx; ++i) EXPECT_TRUE(std::isfinite(g[i])) << i;

  double conf[8];
  std::copy(rows, rows + 8, conf);
  double stress = -1, out[24];
  QelErrorRecord fail{};
  g03fcc(Qel_Stress, n, ndim, d, conf, ndim, &stress, out, nullptr, &fail);
  EXPECT_TRUE(fail.code == 0 || fail.code == QW_TOO_MANY_ITER) << fail.message;
  EXPECT_TRUE(std::isfinite(stress));
  EXPECT_LT(stress, f);
}

// Procrustes alignment of `a` onto `b` (n points in two dimensions, rows):
// both centred, a rotated or reflected and scaled; the largest distance
// between matching points relative to the spread of b.
double procrustes_misfit(std::vector<double> a, std::vector<double> b, int n) {
  for (auto *v : {&a, &b}) {
    double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
      mx += (*v)[2 * i];
      my += (*v)[2 * i + 1];
    }
    for (int i = 0; i < n; ++i) {
      (*v)[2 * i] -= mx / n;
      (*v)[2 * i + 1] -= my / n;
    }
  }
  double spread = 0, best = INFINITY;
  for (int i = 0; i < 2 * n; ++i) spread += b[i] * b[i];
  spread = std::sqrt(spread / n);
  for (double reflect : {1.0, -1.0}) {
    std::vector<double> r = a;
    for (int i = 0; i < n; ++i) r[2 * i + 1] *= reflect;
    double sxx = 0, sxy = 0, norm2 = 0;
    for (int i = 0; i < n; ++i) {
      const double ax = r[2 * i], ay = r[2 * i + 1], bx = b[2 * i], by = b[2 * i + 1];
      sxx += ax * bx + ay * by;
      sxy += ax * by - ay * bx;
      norm2 += ax * ax + ay * ay;
    }
    const double theta = std::atan2(sxy, sxx), c = std::cos(theta), s = std::sin(theta);
    const double scale = (c * sxx + s * sxy) / norm2;
    double worst = 0;
    for (int i = 0; i < n; ++i) {
      const double ax = r[2 * i], ay = r[2 * i + 1];
      const double px = scale * (c * ax - s * ay), py = scale * (s * ax + c * ay);
      worst = std::max(worst, std::hypot(px - b[2 * i], py - b[2 * i + 1]));
    }
    best = std::min(best, worst / spread);
  }
  return best;
}

// From the classical scaling start, the configuration and STRESS that
// MASS::isoMDS reaches.  Both minimisers stop on their own tolerances
// (isoMDS on a relative change of 1e-10 in STRESS, ours on optim_tol
// 1e-12), which bound the agreement.
TEST(NonmetricScaling, AgreesWithIsoMdsFromTheSameStart) {
  const int n = reference::kScalingN, ndim = 2, nd = n * (n - 1) / 2;
  std::vector<double> x(reference::kScalingStart, reference::kScalingStart + 2 * n), dfit(4 * nd);
  QelOptimiserOptions o;
  qel_optimiser_options_init(&o);
  o.optim_tol = 1e-12;
  o.max_iter = 5000;
  o.list = 0;
  double stress = -1;
  QelErrorRecord fail{};
  g03fcc(Qel_Stress, n, ndim, reference::kScalingDissim, x.data(), ndim, &stress, dfit.data(), &o, &fail);
  ASSERT_EQ(fail.code, 0) << fail.message;
  EXPECT_NEAR(stress, reference::kScalingStress, 1e-9);
  const std::vector<double> final_config(reference::kScalingFinal, reference::kScalingFinal + 2 * n);
  EXPECT_LT(procrustes_misfit(x, final_config, n), 1e-4);
  // Section 1 holds the distances of the final configuration.
  int k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k)
      EXPECT_NEAR(dfit[k], std::hypot(x[2 * i] - x[2 * j], x[2 * i + 1] - x[2 * j + 1]), 1e-13) << k;
}

// SSTRESS from the same start: a run to convergence, the first section the
// squared distances and the fourth the fitted values, whose criterion is
// the one reported.
TEST(NonmetricScaling, SStressRunReportsItsCriterion) {
  const int n = reference::kScalingN, ndim = 2, nd = n * (n - 1) / 2;
  std::vector<double> x(reference::kScalingStart, reference::kScalingStart + 2 * n), dfit(4 * nd);
  double stress = -1;
  QelErrorRecord fail{};
  g03fcc(Qel_SStress, n, ndim, reference::kScalingDissim, x.data(), ndim, &stress, dfit.data(), nullptr, &fail);
  ASSERT_EQ(fail.code, 0) << fail.message;
  double a = 0, t = 0;
  int k = 0;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j, ++k) {
      const double d2 = std::pow(x[2 * i] - x[2 * j], 2) + std::pow(x[2 * i + 1] - x[2 * j + 1], 2);
      EXPECT_NEAR(dfit[k], d2, 1e-12 * (1 + d2)) << k;
      a += std::pow(d2 - dfit[3 * nd + k], 2);
      t += d2 * d2;
    }
  EXPECT_NEAR(stress, std::sqrt(a / t), 1e-12);
}

// A missing dissimilarity: its pair stands first in sections 2 and 3, with
// 0 as its fitted value in sections 3 and 4.
TEST(NonmetricScaling, MissingDissimilarityIsLeftOut) {
  const int n = 6, ndim = 2, nd = 15;
  double x[12];
  std::copy(&reference::kCriterionConfig[0][0], &reference::kCriterionConfig[0][0] + 12, x);
  std::vector<double> dfit(4 * nd);
  double stress = -1;
  QelErrorRecord fail{};
  g03fcc(Qel_Stress, n, ndim, reference::kCriterionDissim, x, ndim, &stress, dfit.data(), nullptr, &fail);
  ASSERT_TRUE(fail.code == 0 || fail.code == QW_TOO_MANY_ITER) << fail.message;
  const int missing = 3;  // the pair (3, 0)
  EXPECT_EQ(dfit[nd], dfit[missing]);
  EXPECT_EQ(dfit[2 * nd], 0.0);
  EXPECT_EQ(dfit[3 * nd + missing], 0.0);
  EXPECT_DOUBLE_EQ(dfit[missing], std::hypot(x[6] - x[0], x[7] - x[1]));
  // A NaN dissimilarity is missing too: same ranks, same result.
  double d_nan[15];
  std::copy(reference::kCriterionDissim, reference::kCriterionDissim + 15, d_nan);
  d_nan[missing] = NAN;
  double x2[12];
  std::copy(&reference::kCriterionConfig[0][0], &reference::kCriterionConfig[0][0] + 12, x2);
  std::vector<double> dfit2(4 * nd);
  double stress2 = -1;
  g03fcc(Qel_Stress, n, ndim, d_nan, x2, ndim, &stress2, dfit2.data(), nullptr, &fail);
  EXPECT_EQ(stress2, stress);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(x2[i], x[i]);
}

// A configuration whose distances already follow the dissimilarities: the
// criterion is 0 and the minimiser's report comes back under g03fcc.
TEST(NonmetricScaling, PerfectStartReportsTheMinimisersCode) {
  const double x0[6] = {0, 0, 1, 0, 0, 2};  // distances 1, 2, sqrt 5
  const double d[3] = {1.0, 2.0, 3.0};
  double x[6], stress = -1, dfit[12];
  std::copy(x0, x0 + 6, x);
  QelErrorRecord fail{};
  g03fcc(Qel_Stress, 3, 2, d, x, 2, &stress, dfit, nullptr, &fail);
  EXPECT_EQ(fail.code, QE_GRAD_TOO_SMALL);
  EXPECT_STREQ(fail.message, "QE_GRAD_TOO_SMALL:\n  The gradient is too small: the initial point may be a minimum.");
  EXPECT_EQ(stress, 0.0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(x[i], x0[i]);
}

TEST(NonmetricScaling, ArgumentChecksAndMessages) {
  struct Case {
    const char *what;
    Qel_StressKind type;
    int n, ndim, tdx;
    double d0;
    int code;
    const char *message;
  };
  const Case cases[] = {
      {"ndim 0", Qel_Stress, 3, 0, 2, 1.0, QE_INT_ARG_LT,
       "QE_INT_ARG_LT:\n  On entry, ndim must not be less than 1: ndim = 0."},
      {"ndim = n", Qel_Stress, 3, 3, 3, 1.0, QE_2_INT_ARG_LE,
       "QE_2_INT_ARG_LE:\n  On entry, n =  3 while ndim =  3.\n  These parameters must satisfy n > ndim."},
      {"tdx < ndim", Qel_Stress, 3, 2, 1, 1.0, QE_2_INT_ARG_LT,
       "QE_2_INT_ARG_LT:\n  On entry, tdx =  1 while ndim =  2.\n  These parameters must satisfy tdx >= ndim."},
      {"type", 1454, 3, 2, 2, 1.0, QE_BAD_PARAM, "QE_BAD_PARAM:\n  On entry, parameter type had an illegal value."},
      {"no positive dissimilarity", Qel_SStress, 3, 2, 2, 0.0, QE_NEG_OR_ZERO_ARRAY,
       "QE_NEG_OR_ZERO_ARRAY:\n  On entry, all the elements of d are negative or zero.\n"
       "  At least one element of d must be positive."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const double d[3] = {c.d0, -1.0, 0.0};
    double x[6] = {0, 0, 1, 0, 0, 1}, stress = -7, dfit[12];
    QelErrorRecord fail{};
    g03fcc(c.type, c.n, c.ndim, d, x, c.tdx, &stress, dfit, nullptr, &fail);
    EXPECT_EQ(fail.code, c.code);
    EXPECT_STREQ(fail.message, c.message);
    EXPECT_EQ(stress, -7.0);
    EXPECT_EQ(x[2], 1.0);
  }
  // Null arrays.
  const double d[3] = {1, 2, 3};
  double x[6] = {0, 0, 1, 0, 0, 1}, stress, dfit[12];
  QelErrorRecord fail{};
  g03fcc(Qel_Stress, 3, 2, d, x, 2, &stress, nullptr, nullptr, &fail);
  EXPECT_EQ(fail.code, QE_BAD_PARAM);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter dfit had an illegal value.");
  g03fcc(Qel_Stress, 3, 2, nullptr, x, 2, &stress, dfit, nullptr, &fail);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter d had an illegal value.");
}

// Options: the caller's unset members get the routine's defaults (the
// iteration limit max(50, 5 n ndim)), a record whose markers are not set is
// refused by the minimiser under g03fcc's name, null options print nothing
// and a caller's record with the list on prints the minimiser's list.
TEST(NonmetricScaling, OptionsOfTheMinimiser) {
  const int ns[2] = {4, 10};
  const int limits[2] = {50, 100};
  for (int c = 0; c < 2; ++c) {
    const int n = ns[c], nd = n * (n - 1) / 2;
    std::vector<double> x(2 * n), d(nd), dfit(4 * nd);
    for (int i = 0; i < n; ++i) {
      x[2 * i] = std::cos(i * 1.3);
      x[2 * i + 1] = std::sin(i * 0.7);
    }
    for (int k = 0; k < nd; ++k) d[k] = 1.0 + std::fmod(k * 0.37, 1.0);
    QelOptimiserOptions o;
    qel_optimiser_options_init(&o);
    o.list = 0;
    double stress;
    QelErrorRecord fail{};
    g03fcc(Qel_Stress, n, 2, d.data(), x.data(), 2, &stress, dfit.data(), &o, &fail);
    EXPECT_EQ(o.max_iter, limits[c]);
    EXPECT_EQ(o.optim_tol, 1e-5);
    EXPECT_EQ(o.verify_grad, Qel_NoCheck);
    EXPECT_EQ(o.print_level, Qel_NoPrint);
    EXPECT_LE(o.iter, limits[c]);
  }

  const double d[3] = {1, 2, 3};
  double x[6] = {0, 0, 1, 0.5, 0.2, 1}, stress, dfit[12];
  QelOptimiserOptions raw{};
  QelErrorRecord fail{};
  g03fcc(Qel_Stress, 3, 2, d, x, 2, &stress, dfit, &raw, &fail);
  EXPECT_EQ(fail.code, QE_OPT_NOT_INIT);
  EXPECT_STREQ(fail.message, "QE_OPT_NOT_INIT:\n  Options structure not initialized.");

  ::testing::internal::CaptureStdout();
  g03fcc(Qel_Stress, 3, 2, d, x, 2, &stress, dfit, nullptr, &fail);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  QelOptimiserOptions listed;
  qel_optimiser_options_init(&listed);
  ::testing::internal::CaptureStdout();
  g03fcc(Qel_Stress, 3, 2, d, x, 2, &stress, dfit, &listed, &fail);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("\nParameters to e04dgc\n", 0), 0u) << out;
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
