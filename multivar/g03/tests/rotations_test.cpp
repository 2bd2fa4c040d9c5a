// Orthomax rotations against R's varimax, an independent SVD iteration and
// (for a huge gamma or tiny loadings) the sweeps transcribed in mpmath,
// Procrustes rotations against numpy's SVD solution, factor score
// coefficients against their formula in numpy and mpmath, and the argument
// checks and reports of the three routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "multivar/g03/qel_g03.h"
#include "multivar/g03/tests/rotation_reference.h"
#include "testing/compare.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

// Column j of the reference, with its sign, that column c of flr matches
// (the criterion fixes the columns only up to order and sign).
double column_distance(const double *flr, int c, const double *ref, int j, int rows, int k, double sign) {
  double worst = 0.0;
  for (int i = 0; i < rows; ++i) worst = std::max(worst, std::fabs(flr[i * k + c] - sign * ref[i * k + j]));
  return worst;
}

TEST(OrthomaxRotation, AgreesWithReferenceUpToColumnOrderAndSign) {
  for (const auto &c : reference::kOrthomaxCases) {
    SCOPED_TRACE(std::string(c.source) + " gamma " + std::to_string(c.gamma) + (c.standardise ? " S" : " U") +
                 " k " + std::to_string(c.k));
    const int p = reference::kOrthomaxRows, k = c.k;
    std::vector<double> fl(c.fl, c.fl + p * k), flr(p * k), r(k * k);
    int iter = 0;
    QelErrorRecord rec{};
    g03bac(c.standardise ? Qel_RoLoadStand : Qel_RoLoadNotStand, c.gamma, p, k, fl.data(), k, flr.data(), r.data(),
           k, 0.0, 500, &iter, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    // fl is given back.
    testing::expect_abs_close(fl, std::span<const double>(c.fl, fl.size()), 1e-14, "fl restored");
    // Each rotated column is one of the reference's, with either sign.
    std::vector<bool> used(k, false);
    for (int col = 0; col < k; ++col) {
      double best = INFINITY;
      int best_j = -1;
      for (int j = 0; j < k; ++j)
        for (double sign : {1.0, -1.0}) {
          const double d = column_distance(flr.data(), col, c.flr, j, p, k, sign);
          if (!used[j] && d < best) {
            best = d;
            best_j = j;
          }
        }
      ASSERT_GE(best_j, 0);
      used[best_j] = true;
      // The sweeps stop on the criterion, to machine precision; near the
      // optimum the loadings are settled to about its square root.
      EXPECT_LE(best, 2e-8) << "column " << col;
    }
    // r is orthogonal and flr = fl r.
    for (int a = 0; a < k; ++a)
      for (int b = 0; b < k; ++b) {
        double s = 0.0;
        for (int l = 0; l < k; ++l) s += r[l * k + a] * r[l * k + b];
        EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-14);
      }
    for (int i = 0; i < p; ++i)
      for (int j = 0; j < k; ++j) {
        double s = 0.0;
        for (int l = 0; l < k; ++l) s += c.fl[i * k + l] * r[l * k + j];
        EXPECT_NEAR(flr[i * k + j], s, 1e-14);
      }
  }
}

// A huge gamma: the criterion, the pair angles and the final step are
// carried divided by gamma / nvar, so nothing overflows, and the rotation
// is the one the algorithm gives in exact arithmetic (one sweep, then the
// stop).  With two factors that is the limit that makes the columns' sums
// of squares equal.  A moderate gamma with gamma / nvar > 1 goes through
// the same scaling and converges to the optimum, settled to about the
// square root of the machine precision.  Unstandardised loadings of about
// 1e-211 stop before the first sweep (the criterion's test has an absolute
// floor) and their rotation is the final step's alone, whose products
// would underflow unless the loadings were scaled.
TEST(OrthomaxRotation, AgreesWithTheAlgorithmAtHighPrecision) {
  for (const auto &c : reference::kOrthomaxExactCases) {
    SCOPED_TRACE("gamma " + std::to_string(c.gamma) + (c.standardise ? " S" : " U") + " k " + std::to_string(c.k));
    const int p = reference::kOrthomaxRows, k = c.k;
    std::vector<double> fl(c.fl, c.fl + p * k), flr(p * k), r(k * k);
    int iter = 0;
    QelErrorRecord rec{};
    g03bac(c.standardise ? Qel_RoLoadStand : Qel_RoLoadNotStand, c.gamma, p, k, fl.data(), k, flr.data(), r.data(),
           k, 0.0, 500, &iter, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    // At most one sweep and a k by k decomposition: a few roundings of
    // values below 1 (the worst seen is 5e-16), relative to the size of
    // the loadings.
    double size = 0.0;
    for (int t = 0; t < p * k; ++t) size = std::max(size, std::fabs(c.fl[t]));
    const double tol = c.iter != 0 ? 2e-15 : 2e-8;
    if (c.iter != 0) {
      EXPECT_EQ(iter, c.iter);
    }
    testing::expect_abs_close(flr, std::span<const double>(c.flr, flr.size()), tol * size, "flr");
    testing::expect_abs_close(r, std::span<const double>(c.r, r.size()), tol, "r");
    testing::expect_abs_close(fl, std::span<const double>(c.fl, fl.size()), 1e-15 * size, "fl restored");
  }
}

// The rotation does not depend on the size of the loadings: scaled by
// 2^700 or 1e300 (their squares, or fourth powers, overflow) they give
// the reference rotation times that scale, and so do standardised rows
// scaled by 2^-700 or 1e-300 (their squares underflow), where each row's
// norm is taken with scaling.  (Unstandardised loadings that small stop
// before the first sweep, as the high-precision cases above show.)
TEST(OrthomaxRotation, LoadingsAtTheEndsOfTheRange) {
  for (const auto &c : reference::kOrthomaxCases) {
    for (double scale : {0x1p700, 1e300, 0x1p-700, 1e-300}) {
      if (scale < 1.0 && !c.standardise) continue;
      SCOPED_TRACE(std::string(c.source) + " gamma " + std::to_string(c.gamma) + (c.standardise ? " S" : " U") +
                   " k " + std::to_string(c.k) + " scale " + std::to_string(std::log10(scale)));
      const int p = reference::kOrthomaxRows, k = c.k;
      std::vector<double> fl(p * k), fl0(p * k), flr(p * k), r(k * k);
      for (int t = 0; t < p * k; ++t) fl0[t] = fl[t] = c.fl[t] * scale;
      int iter = 0;
      QelErrorRecord rec{};
      g03bac(c.standardise ? Qel_RoLoadStand : Qel_RoLoadNotStand, c.gamma, p, k, fl.data(), k, flr.data(),
             r.data(), k, 0.0, 500, &iter, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      for (int t = 0; t < p * k; ++t) EXPECT_NEAR(fl[t] / scale, fl0[t] / scale, 1e-14) << "fl restored " << t;
      for (double &v : flr) v /= scale;
      // Each rotated column is one of the reference's, with either sign,
      // to the accuracy of the reference test above.
      std::vector<bool> used(k, false);
      for (int col = 0; col < k; ++col) {
        double best = INFINITY;
        int best_j = -1;
        for (int j = 0; j < k; ++j)
          for (double sign : {1.0, -1.0}) {
            const double d = column_distance(flr.data(), col, c.flr, j, p, k, sign);
            if (!used[j] && d < best) {
              best = d;
              best_j = j;
            }
          }
        ASSERT_GE(best_j, 0);
        used[best_j] = true;
        EXPECT_LE(best, 2e-8) << "column " << col;
      }
    }
  }
}

// Loadings that are already a varimax solution: the sweeps stop at once
// and r is a signed permutation of the identity.
TEST(OrthomaxRotation, RotatedLoadingsAreAFixedPoint) {
  const auto &c = reference::kOrthomaxCases[0];
  const int p = reference::kOrthomaxRows, k = 2;
  std::vector<double> fl(c.flr, c.flr + p * k), flr(p * k), r(4);
  int iter = 0;
  QelErrorRecord rec{};
  g03bac(Qel_RoLoadNotStand, 1.0, p, k, fl.data(), k, flr.data(), r.data(), k, 1e-10, 10, &iter, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_LE(iter, 2);
  EXPECT_NEAR(std::fabs(r[0]) + std::fabs(r[1]), 1.0, 1e-7);
  EXPECT_NEAR(std::fabs(r[0] * r[3] - r[1] * r[2]), 1.0, 1e-14);
  EXPECT_NEAR(std::fabs(r[0] * r[1]), 0.0, 1e-7);
}

// One sweep allowed: the limit is reported after the second sweep, with
// the rotation formed from it.
TEST(OrthomaxRotation, IterationLimit) {
  const auto &c = reference::kOrthomaxCases[4];  // three factors
  const int p = reference::kOrthomaxRows, k = c.k;
  std::vector<double> fl(c.fl, c.fl + p * k), flr(p * k, -9.0), r(k * k, -9.0);
  int iter = 0;
  QelErrorRecord rec{};
  g03bac(Qel_RoLoadNotStand, 1.0, p, k, fl.data(), k, flr.data(), r.data(), k, 0.0, 1, &iter, &rec);
  EXPECT_EQ(rec.code, QE_ACC_ITER);
  EXPECT_STREQ(rec.message,
               "QE_ACC_ITER:\n  The algorithm to find R has failed to reach the required accuracy in\n  the given number "
               "of iterations, 1.");
  EXPECT_EQ(iter, 2);
  double det = r[0] * (r[4] * r[8] - r[5] * r[7]) - r[1] * (r[3] * r[8] - r[5] * r[6]) +
               r[2] * (r[3] * r[7] - r[4] * r[6]);
  EXPECT_NEAR(std::fabs(det), 1.0, 1e-13);
}

// A row of zeros with standardised rows stays zero and the other rows are
// rotated as they would be alone.
TEST(OrthomaxRotation, ZeroRowWithStandardisedRows) {
  const auto &c = reference::kOrthomaxCases[1];  // R varimax, normalised, k 2
  const int p = reference::kOrthomaxRows, k = 2;
  std::vector<double> fl(c.fl, c.fl + p * k);
  fl.insert(fl.end(), {0.0, 0.0});
  std::vector<double> flr((p + 1) * k), r(4);
  int iter = 0;
  QelErrorRecord rec{};
  g03bac(Qel_RoLoadStand, 1.0, p + 1, k, fl.data(), k, flr.data(), r.data(), k, 1e-12, 200, &iter, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(flr[p * k], 0.0);
  EXPECT_EQ(flr[p * k + 1], 0.0);
  for (double v : flr) EXPECT_FALSE(std::isnan(v));
}

TEST(OrthomaxRotation, Failures) {
  struct Args {
    int stand = Qel_RoLoadNotStand;
    double g = 1.0;
    int nvar = 3, k = 2, tdf = 2, tdr = 2;
    double acc = 1e-8;
    int maxit = 10;
    double *fl = nullptr;
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  static double kFl[6] = {0.9, 0.1, 0.2, 0.8, 0.5, 0.5};
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> rows = {
      {set(&Args::k, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, k must not be less than 2: k = 1."}},
      {set(&Args::nvar, 1), {QE_2_INT_ARG_LT, contains("nvar =  1 while k =  2")}},
      {set(&Args::tdf, 1), {QE_2_INT_ARG_LT, contains("tdf =  1 while k =  2")}},
      {set(&Args::tdr, 1), {QE_2_INT_ARG_LT, contains("tdr =  1 while k =  2")}},
      {set(&Args::g, -0.5), {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, g must not be less than 0.0: g = -0.5."}},
      {set(&Args::g, NAN), {QE_REAL_ARG_LT, contains("g must not be less than 0.0")}},
      // An infinite gamma leaves the criterion undefined; the largest
      // finite one is a valid gamma.
      {set(&Args::g, INFINITY),
       {QE_REAL_ARG_LT, "QE_REAL_ARG_LT:\n  On entry, g must not be less than 0.0: g = inf."}},
      {set(&Args::g, -INFINITY), {QE_REAL_ARG_LT, contains("g = -inf")}},
      {set(&Args::acc, -1.0), {QE_REAL_ARG_LT, contains("acc must not be less than 0.0")}},
      {set(&Args::maxit, 0),
       {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, maxit must not be less than or equal to 0: maxit = 0."}},
      {set(&Args::stand, 1407), {QE_BAD_PARAM, illegal_parameter("stand")}},
      {set(&Args::fl, nullptr).set(&Args::maxit, 5), {QE_BAD_PARAM, illegal_parameter("fl")}},
  };
  Args valid{};
  valid.fl = kFl;
  qel::testing::check_failures(
      valid,
      [](Args &a) {
        double flr[6] = {-7, -7, -7, -7, -7, -7}, r[4] = {-7, -7, -7, -7};
        int iter = -7;
        QelErrorRecord rec{};
        g03bac(a.stand, a.g, a.nvar, a.k, a.fl, a.tdf, flr, r, a.tdr, a.acc, a.maxit, &iter, &rec);
        EXPECT_EQ(iter, -7);
        return rec;
      },
      rows);
}

TEST(ProcrustesRotation, AgreesWithNumpySvdSolution) {
  for (const auto &c : reference::kProcrustesCases) {
    SCOPED_TRACE(std::string("stand ") + c.stand + (c.lsq ? " least-squares scale" : " no scale"));
    static constexpr char kLetters[] = "NZCUSM";
    const int stand = Qel_NoTransNorm + static_cast<int>(std::string(kLetters).find(c.stand));
    // Row strides wider than m.
    const int n = 7, m = 3, tdx = 4, tdy = 5, tdr = 4;
    std::vector<double> x(n * tdx, -5.0), y(n * tdy, -5.0), yhat(n * tdy, -5.0), r(m * tdr, -5.0), res(n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) {
        x[i * tdx + j] = reference::kProcrustesX[i * m + j];
        y[i * tdy + j] = reference::kProcrustesY[i * m + j];
      }
    double alpha = -5.0, rss = -5.0;
    QelErrorRecord rec{};
    g03bcc(stand, c.lsq ? Qel_LsqScale : Qel_NotLsqScale, n, m, x.data(), tdx, y.data(), tdy, yhat.data(), r.data(),
           tdr, &alpha, &rss, res.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < m; ++j) {
        EXPECT_NEAR(x[i * tdx + j], c.x[i * m + j], 1e-14) << "x " << i << " " << j;
        EXPECT_NEAR(y[i * tdy + j], c.y[i * m + j], 1e-14) << "y " << i << " " << j;
        EXPECT_NEAR(yhat[i * tdy + j], c.yhat[i * m + j], 1e-13) << "yhat " << i << " " << j;
      }
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) EXPECT_NEAR(r[i * tdr + j], c.r[i * m + j], 1e-13) << "r " << i << " " << j;
    if (c.lsq)
      EXPECT_NEAR(alpha, c.alpha, 1e-14 * c.alpha);
    else
      EXPECT_EQ(alpha, -5.0);
    EXPECT_NEAR(rss, c.rss, 1e-12 * c.rss);
    testing::expect_abs_close(res, std::span<const double>(c.res, res.size()), 1e-13, "res");
    EXPECT_EQ(x[tdx - 1], -5.0);  // padding untouched
  }
}

// y an exact rotation of x: r recovers it and nothing is left over.
TEST(ProcrustesRotation, RecoversAnExactRotation) {
  const double c = std::cos(0.7), s = std::sin(0.7);
  const double rot[4] = {c, s, -s, c};
  double x[8] = {1.0, 0.0, 0.0, 2.0, -1.0, 1.0, 3.0, -2.0}, y[8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) y[i * 2 + j] = x[i * 2] * rot[j] + x[i * 2 + 1] * rot[2 + j];
  double yhat[8], r[4], res[4], rss = -1.0;
  QelErrorRecord rec{};
  g03bcc(Qel_Orig, Qel_NotLsqScale, 4, 2, x, 2, y, 2, yhat, r, 2, nullptr, &rss, res, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], rot[i], 1e-15);
  EXPECT_NEAR(rss, 0.0, 1e-28);
}

TEST(ProcrustesRotation, Failures) {
  struct Args {
    int stand = Qel_OrigNorm, pscale = Qel_NotLsqScale;
    int n = 3, m = 2, tdx = 2, tdy = 2, tdr = 2;
    std::vector<double> x = {1.0, 0.0, 0.0, 1.0, 1.0, 1.0};
    std::vector<double> y = {0.0, 1.0, 1.0, 0.0, 2.0, 1.0};
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const std::vector<double> zeros(6, 0.0), same(6, 2.0);
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> rows = {
      {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
      {set(&Args::m, 0), {QE_INT_ARG_LT, contains("m must not be less than 1: m = 0")}},
      {set(&Args::n, 1),
       {QE_2_INT_ARG_GT, "QE_2_INT_ARG_GT:\n  On entry, m =  2 while n =  1.\n  These parameters must satisfy m <= n."}},
      {set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("tdx =  1 while m =  2")}},
      {set(&Args::tdy, 1), {QE_2_INT_ARG_LT, contains("tdy =  1 while m =  2")}},
      {set(&Args::tdr, 1), {QE_2_INT_ARG_LT, contains("tdr =  1 while m =  2")}},
      {set(&Args::stand, 1413), {QE_BAD_PARAM, illegal_parameter("stand")}},
      {set(&Args::pscale, 1412), {QE_BAD_PARAM, illegal_parameter("pscale")}},
      {set(&Args::x, zeros).set(&Args::stand, Qel_Norm),
       {QE_NORM_ZERO_PTS, "QE_NORM_ZERO_PTS:\n  The points cannot be normalised: they are all at the origin."}},
      {set(&Args::x, same), {QE_NORM_ZERO_PTS, nullptr}},  // all at the centroid
      {set(&Args::x, zeros).set(&Args::stand, Qel_NoTransNorm).set(&Args::pscale, Qel_LsqScale),
       {QE_LSQ_SCAL_ZERO_PTS,
        "QE_LSQ_SCAL_ZERO_PTS:\n  The points cannot be scaled by least squares: they are all at the origin."}},
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        double yhat[6], r[4], res[3], alpha = 0.0, rss = 0.0;
        QelErrorRecord rec{};
        g03bcc(a.stand, a.pscale, a.n, a.m, a.x.data(), a.tdx, a.y.data(), a.tdy, yhat, r, a.tdr, &alpha, &rss, res,
               &rec);
        return rec;
      },
      rows);
}

TEST(FactorScores, AgreeWithTheirFormula) {
  for (const auto &c : reference::kScoresCases) {
    SCOPED_TRACE(std::string(c.bartlett ? "Bartlett" : "regression") + (c.rotate ? ", rotated" : ""));
    const int tdfs = 3;
    std::vector<double> fs(4 * tdfs, -3.0);
    QelErrorRecord rec{};
    // With no rotation r is not read: null, and a stride that would fail.
    g03ccc(c.bartlett ? Qel_FacScoreBart : Qel_FacScoreRegsn, c.rotate ? Qel_FacRotate : Qel_FacNoRotate, 4, 2,
           reference::kScoresFl, 2, reference::kScoresPsi, reference::kScoresE, c.rotate ? reference::kScoresR : nullptr,
           c.rotate ? 2 : 0, fs.data(), tdfs, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(fs[i * tdfs + j], c.fs[i * 2 + j], 4e-16 * 8) << i << " " << j;
      EXPECT_EQ(fs[i * tdfs + 2], -3.0);
    }
  }
}

// Every uniqueness 1e-310, whose reciprocal overflows: each coefficient is
// the exact one rounded once where it lies within the double range
// (a few roundings: 4 ulps), and infinite beyond it.  Row 0 overflows
// before the rotation in its first column while its rotated values are
// within range: they are finite, not NaN from infinities meeting in the
// rotation's sums.
TEST(FactorScores, TinyUniquenessesAgreeWithHighPrecision) {
  const double psi[3] = {reference::kTinyPsi, reference::kTinyPsi, reference::kTinyPsi};
  for (const auto &c : reference::kTinyPsiCases) {
    SCOPED_TRACE(std::string(c.bartlett ? "Bartlett" : "regression") + (c.rotate ? ", rotated" : ""));
    double fs[6] = {-3, -3, -3, -3, -3, -3};
    QelErrorRecord rec{};
    g03ccc(c.bartlett ? Qel_FacScoreBart : Qel_FacScoreRegsn, c.rotate ? Qel_FacRotate : Qel_FacNoRotate, 3, 2,
           reference::kTinyPsiFl, 2, psi, reference::kTinyPsiE, reference::kTinyPsiR, 2, fs, 2, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int t = 0; t < 6; ++t) {
      if (std::isinf(c.fs[t])) {
        EXPECT_EQ(fs[t], c.fs[t]) << t;
      } else {
        EXPECT_NEAR(fs[t], c.fs[t], 4 * DBL_EPSILON * std::fabs(c.fs[t])) << t;
      }
    }
  }
}

TEST(FactorScores, Failures) {
  struct Args {
    int method = Qel_FacScoreBart, rotate = Qel_FacRotate;
    int nvar = 4, nfac = 2, tdfl = 2, tdr = 2, tdfs = 2;
    std::vector<double> psi = {0.55, 0.47, 0.6, 0.35};
    std::vector<double> e = {4.2, 1.5};
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> rows = {
      {set(&Args::nfac, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nfac must not be less than 1: nfac = 0."}},
      {set(&Args::nvar, 1), {QE_2_INT_ARG_LT, contains("nvar =  1 while nfac =  2")}},
      {set(&Args::tdfl, 1), {QE_2_INT_ARG_LT, contains("tdfl =  1 while nfac =  2")}},
      {set(&Args::tdfs, 1), {QE_2_INT_ARG_LT, contains("tdfs =  1 while nfac =  2")}},
      {set(&Args::method, 1420), {QE_BAD_PARAM, illegal_parameter("method")}},
      {set(&Args::tdr, 1),
       {QE_2_INT_ARG_ENUM_CONS, "QE_2_INT_ARG_ENUM_CONS:\n  On entry, tdr = 1 while nfac = 2 and rotate = "
                                "Qel_FacRotate.\n  These parameters must satisfy tdr >= nfac when rotate = "
                                "Qel_FacRotate."}},
      {set(&Args::rotate, 1419), {QE_BAD_PARAM, illegal_parameter("rotate")}},
      {set(&Args::e, std::vector<double>{4.2, 1.0}),
       {QE_REAL_ARRAY_INPUT, "QE_REAL_ARRAY_INPUT:\n  On entry, e[1] = 1.\n  Constraint: e[1] > 1."}},
      {set(&Args::e, std::vector<double>{NAN, 1.5}), {QE_REAL_ARRAY_INPUT, contains("e[0] = nan")}},
      {set(&Args::psi, std::vector<double>{0.55, 0.47, 0.0, 0.35}),
       {QE_REAL_ARRAY_INPUT, "QE_REAL_ARRAY_INPUT:\n  On entry, psi[2] = 0.\n  Constraint: psi[2] > 0."}},
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        double fs[8];
        QelErrorRecord rec{};
        g03ccc(a.method, a.rotate, a.nvar, a.nfac, reference::kScoresFl, a.tdfl, a.psi.data(), a.e.data(),
               reference::kScoresR, a.tdr, fs, a.tdfs, &rec);
        return rec;
      },
      rows);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
