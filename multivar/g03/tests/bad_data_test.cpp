// NaN in the data of the multivariate routines: NaN in every result that
// depends on it (or the routine's own failure for a value it constrains),
// never a degenerate-case answer, and in bounded time.  NaN weights are
// refused as negative ones are; scales near the ends of the double range
// give the results that the exact arithmetic gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "multivar/g03/qel_g03.h"
#include "multivar/g03/tests/multivariate_fixture.h"
#include "multivar/g03/tests/multivariate_reference.h"
#include "optim/services.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

namespace ref = reference;

constexpr int kTd = mvtest::kWideTd;
// The observation given a NaN: row 17 (group 2), variable 1 (the second
// used one).
constexpr int kNanRow = 17;
constexpr int kNanGroup = 2;

std::vector<double> data_with_nan() {
  std::vector<double> x = mvtest::wide_data();
  x[kNanRow * kTd + 1] = NAN;
  return x;
}

// Every element of the rows x cols block (row stride td) is NaN.
void expect_all_nan(const double *a, int rows, int cols, int td, const char *what) {
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) EXPECT_TRUE(std::isnan(a[i * td + j])) << what << "[" << i << "][" << j << "]";
}

// ---- Distances

// A NaN anywhere in a used column: with standard-deviation or range
// scaling that column's scale is NaN and so is every distance, wherever
// the NaN stands (first, middle or last row); without scaling only the
// distances of the NaN row are NaN.  A column constant but for the NaN is
// not a constant column.
TEST(BadData, DistancesOfNaNData) {
  const int n = 5;
  for (int scale : {Qel_VarScaleStd, Qel_VarScaleRange, Qel_NoVarScale}) {
    for (int row : {0, 1, 2, 4}) {
      for (bool constant : {false, true}) {
        const int dist = constant ? Qel_DistAbs : row == 1 ? Qel_DistSquared : Qel_DistEuclid;
        SCOPED_TRACE("scale " + std::to_string(scale) + " dist " + std::to_string(dist) + " row " +
                     std::to_string(row) + (constant ? " constant column" : ""));
        std::vector<double> x = {1, 5, 2, 5, 4, 5, 3, 5, 7, 5};
        if (!constant)
          for (int i = 0; i < n; ++i) x[i * 2 + 1] = i * i;
        x[row * 2 + 1] = NAN;
        const int isx[2] = {1, 1};
        std::vector<double> s(2, -1.0), d(10, -1.0);
        QelErrorRecord rec{};
        g03eac(Qel_NoMatUp, dist, scale, n, 2, x.data(), 2, isx, s.data(), d.data(), &rec);
        ASSERT_EQ(rec.code, 0) << rec.message;
        EXPECT_TRUE(std::isfinite(s[0]));
        EXPECT_EQ(std::isnan(s[1]), scale != Qel_NoVarScale);
        for (int i = 1; i < n; ++i)
          for (int j = 0; j < i; ++j) {
            const bool involved = scale != Qel_NoVarScale || i == row || j == row;
            EXPECT_EQ(std::isnan(d[i * (i - 1) / 2 + j]), involved) << i << " " << j;
          }
      }
    }
  }
}

// ---- Weights

// A NaN weight is refused with the negative-weight failure, naming it, by
// every routine that takes weights (k-means does not drop the observation
// and report success).
TEST(BadData, NaNWeightIsRefused) {
  const std::vector<double> x = mvtest::wide_data();
  std::vector<double> wt(30, 1.0);
  wt[3] = NAN;
  const std::string message =
      "QE_NEG_WEIGHT_ELEMENT:\n  On entry, wt[3] = nan.\n  Constraint: when referenced, all elements of wt must be "
      "non-negative.";
  {
    SCOPED_TRACE("g03efc");
    // Ten points in two clear clusters.
    const double pts[10] = {1, 1.2, 0.8, 1.1, 0.9, 5, 5.2, 4.8, 5.1, 4.9};
    double w[10] = {1, 1, 1, NAN, 1, 1, 1, 1, 1, 1};
    double centres[2] = {0, 6}, ss[2] = {-1, -1}, cw[2] = {-1, -1};
    int isx[1] = {1}, cluster_of[10], size[2] = {-1, -1};
    std::fill(cluster_of, cluster_of + 10, -7);
    QelErrorRecord rec{};
    g03efc(10, 1, pts, 1, isx, 1, 2, centres, 1, w, cluster_of, size, ss, cw, 10, &rec);
    EXPECT_EQ(rec.message, message);
    EXPECT_EQ(size[0], -1);
  }
  {
    SCOPED_TRACE("g03aac");
    std::vector<double> s(5, 1.0), e(4 * 7), p(4 * 5), v(30 * 5);
    QelErrorRecord rec{};
    g03aac(Qel_MatVarCovar, Qel_ScoresNotStand, 30, 5, x.data(), kTd, mvtest::kWideIsx, s.data(), wt.data(), 4,
           e.data(), 7, p.data(), 5, v.data(), 5, &rec);
    EXPECT_EQ(rec.message, message);
  }
  {
    SCOPED_TRACE("g03acc");
    int nig[3], ncv = -1, rank = -1;
    std::vector<double> cvm(3 * 4), e(3 * 6), cvx(4 * 2);
    QelErrorRecord rec{};
    g03acc(Qel_Weightsfreq, 30, 5, x.data(), kTd, mvtest::kWideIsx, 4, ref::kMvGroup, 3, wt.data(), nig, cvm.data(),
           4, e.data(), 6, &ncv, cvx.data(), 2, 0.0, &rank, &rec);
    EXPECT_EQ(rec.message, message);
  }
  {
    SCOPED_TRACE("g03adc");
    const int isz[5] = {1, 1, 0, -1, -1};
    std::vector<double> e(2 * 6), cvx(2 * 2), cvy(2 * 2);
    int ncv = -1;
    QelErrorRecord rec{};
    g03adc(30, 5, x.data(), kTd, isz, 2, 2, wt.data(), e.data(), 6, &ncv, cvx.data(), 2, cvy.data(), 2, 0.0, &rec);
    EXPECT_EQ(rec.message, message);
  }
  {
    SCOPED_TRACE("g03cac");
    QelOptimiserOptions o{};
    qel_optimiser_options_init(&o);
    o.print_level = Qel_NoPrint;
    o.list = 0;
    std::vector<double> e(4), stat(4), com(4), psi(4), res(6), fl(4);
    QelErrorRecord rec{};
    g03cac(Qel_DataCorr, 30, 5, x.data(), kTd, 4, mvtest::kWideIsx, 1, wt.data(), e.data(), stat.data(), com.data(),
           psi.data(), res.data(), fl.data(), 1, &o, 1e-6, &rec);
    EXPECT_EQ(rec.message, message);
  }
  {
    SCOPED_TRACE("g03dac");
    int nig[3];
    double means[3 * 4], logdet[3], r[4 * 10], stat, df, signif;
    QelErrorRecord rec{};
    g03dac(30, 5, x.data(), kTd, mvtest::kWideIsx, 4, ref::kMvGroup, 3, wt.data(), nig, means, 4, logdet, r, &stat,
           &df, &signif, &rec);
    EXPECT_EQ(rec.message, message);
  }
}

// ---- Dendrogram order

// An order that is not a permutation of 1..n indexes the caller's array
// out of range: it is refused, naming the first bad element, and nothing
// is written.
TEST(BadData, ClusterCutRefusesAnOrderThatIsNotAPermutation) {
  const double cd[4] = {1, 2, 2, 4}, dord[5] = {1, 2, 2, 4, 4};
  struct Case {
    std::vector<int> order;
    const char *message;
  };
  const Case cases[] = {
      {{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN}, "QE_INTARR:\n  On entry, dend_order[0] = -2147483648.\n"
                                                      "  Constraint: dend_order holds each of 1,2,...,n once."},
      {{1, 2, 3, 2, 5}, "QE_INTARR:\n  On entry, dend_order[3] = 2.\n"
                        "  Constraint: dend_order holds each of 1,2,...,n once."},
      {{1, 2, 0, 4, 5}, "QE_INTARR:\n  On entry, dend_order[2] = 0.\n"
                        "  Constraint: dend_order holds each of 1,2,...,n once."},
      {{1, 2, 3, 4, 6}, "QE_INTARR:\n  On entry, dend_order[4] = 6.\n"
                        "  Constraint: dend_order holds each of 1,2,...,n once."},
  };
  for (const Case &c : cases) {
    for (int k : {3, 0}) {
      int kk = k, cluster_of[5] = {-7, -7, -7, -7, -7};
      double level = 1.5;
      QelErrorRecord rec{};
      g03ejc(5, cd, c.order.data(), dord, &kk, &level, cluster_of, &rec);
      EXPECT_STREQ(rec.message, c.message) << "k " << k;
      for (int v : cluster_of) EXPECT_EQ(v, -7);
    }
  }
  // A permutation that does not start with object 1 places every object:
  // the first position starts the first cluster.
  const int order[5] = {3, 1, 2, 5, 4};
  int k = 0, cluster_of[5] = {-7, -7, -7, -7, -7};
  double level = 1.5;
  QelErrorRecord rec{};
  g03ejc(5, cd, order, dord, &k, &level, cluster_of, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  EXPECT_EQ(std::vector<int>(cluster_of, cluster_of + 5), (std::vector<int>{1, 2, 1, 4, 3}));
}

// The code of cutting five objects in order 1..5 into three clusters.
int cut_code(const double *cd, const double *dord) {
  const int order[5] = {1, 2, 3, 4, 5};
  int k = 3, cluster_of[5];
  double level = 0;
  QelErrorRecord rec{};
  g03ejc(5, cd, order, dord, &k, &level, cluster_of, &rec);
  return rec.code;
}

// A NaN merge distance is neither in order nor the largest.
TEST(BadData, ClusterCutAndDendrogramRefuseNaNDistances) {
  const double good_cd[4] = {1, 2, 2, 4}, good_dord[5] = {1, 2, 2, 4, 4};
  for (int at = 0; at < 4; ++at) {
    double cd[4] = {1, 2, 2, 4};
    cd[at] = NAN;
    EXPECT_EQ(cut_code(cd, good_dord), QE_NOT_INCREASING) << at;
  }
  for (int at = 0; at < 5; ++at) {
    double dord[5] = {1, 2, 2, 4, 4};
    dord[at] = NAN;
    EXPECT_EQ(cut_code(good_cd, dord), QE_INCOMP_ARRAYS) << at;
    QelErrorRecord rec{};
    char **out = nullptr;
    g03ehc(Qel_DendNorth, 5, dord, 0, 1, 4, &out, &rec);
    EXPECT_EQ(rec.code, QE_DENDROGRAM_ARRAY) << at;
    EXPECT_EQ(out, nullptr);
  }
}

// ---- Scales near the ends of the range

// A scale whose reciprocal overflows: a value at the location is 0, and a
// difference of 3/2 scales is 3/2 (powers of two: exact).
TEST(BadData, StandardiseWithASubnormalScale) {
  const double tiny = std::ldexp(1.0, -1030);
  const double x[3] = {5.0, 5.0 + 1.5 * tiny, 5.0};
  const double s[1] = {1e-310}, s2[1] = {tiny}, loc[1] = {5.0};
  const int isx[1] = {1};
  double z[3] = {-1, -1, -1};
  QelErrorRecord rec{};
  g03zac(3, 1, x, 1, 1, isx, s, loc, z, 1, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(z[0], 0.0);
  EXPECT_EQ(z[2], 0.0);
  // 5 + 1.5 tiny rounds to 5: the difference is 0.
  EXPECT_EQ(z[1], 0.0);
  const double xt[3] = {tiny, 2.5 * tiny, -0.5 * tiny}, loc0[1] = {tiny};
  g03zac(3, 1, xt, 1, 1, isx, s2, loc0, z, 1, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(z[0], 0.0);
  EXPECT_EQ(z[1], 1.5);
  EXPECT_EQ(z[2], -1.5);
}

// fs(i,j) = fl(i,j) / (psi(i) (e(j) - b)) with psi(0) subnormal: Bartlett
// scores with e = {2, 3} make the divisors psi and 2 psi.
TEST(BadData, FactorScoresWithASubnormalUniqueness) {
  const double tiny = std::ldexp(1.0, -1030);
  const double fl[4] = {0.0, 0.75 * tiny, 0.5, 0.25}, psi[2] = {tiny, 0.5}, e[2] = {2.0, 3.0};
  double fs[4] = {-1, -1, -1, -1};
  QelErrorRecord rec{};
  g03ccc(Qel_FacScoreBart, Qel_FacNoRotate, 2, 2, fl, 2, psi, e, nullptr, 0, fs, 2, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(fs[0], 0.0);
  EXPECT_EQ(fs[1], 0.375);
  EXPECT_EQ(fs[2], 1.0);
  EXPECT_EQ(fs[3], 0.25);
  // Rotated by r = [[0.6, 0.8], [-0.8, 0.6]]: row 0 becomes (-0.3, 0.225).
  const double r[4] = {0.6, 0.8, -0.8, 0.6};
  g03ccc(Qel_FacScoreBart, Qel_FacRotate, 2, 2, fl, 2, psi, e, r, 2, fs, 2, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_NEAR(fs[0], -0.3, 1e-16);
  EXPECT_NEAR(fs[1], 0.225, 1e-16);
}

// y = 2 x R with R the quarter turn, x subnormal or near the top of the
// range: r = R, alpha = 2, the fit is exact.  Without translation or
// normalisation the products of the coordinates underflow or overflow
// unless they are scaled first.  Subnormal coordinates (and norms) carry
// an absolute rounding of 2^-1074, which bounds the accuracy there.
TEST(BadData, ProcrustesAtTheEndsOfTheRange) {
  for (int e : {-1030, 1000}) {
    SCOPED_TRACE("scale 2^" + std::to_string(e));
    const double g = std::ldexp(1.0, e);
    const double floor = e < 0 ? std::ldexp(1.0, -1074) / g : 0.0;  // relative to g
    const double tol = 1e-14 + 16 * floor;
    const double a[6] = {1, 0, 0, 2, 3, 1};
    double x[6], y[6], yhat[6], r[4], res[3], alpha = -1, rss = -1;
    for (int i = 0; i < 3; ++i) {
      x[2 * i] = a[2 * i] * g;
      x[2 * i + 1] = a[2 * i + 1] * g;
      // (p, q) R = (-q, p)
      y[2 * i] = -2 * a[2 * i + 1] * g;
      y[2 * i + 1] = 2 * a[2 * i] * g;
    }
    const std::vector<double> y0(y, y + 6);
    QelErrorRecord rec{};
    g03bcc(Qel_NoTransNorm, Qel_LsqScale, 3, 2, x, 2, y, 2, yhat, r, 2, &alpha, &rss, res, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    const double quarter[4] = {0, 1, -1, 0};
    for (int t = 0; t < 4; ++t) EXPECT_NEAR(r[t], quarter[t], 1e-15) << t;
    EXPECT_NEAR(alpha, 2.0, 2 * tol);
    for (int t = 0; t < 6; ++t) EXPECT_NEAR(yhat[t] / g, y0[t] / g, 6 * tol) << t;
    // Each residual distance is finite; their sum of squares overflows at
    // the top of the range unless the fit is exact to the last bit.
    for (int i = 0; i < 3; ++i) EXPECT_LE(res[i] / g, 6 * tol) << i;
    if (e < 0) {
      EXPECT_LE(rss / g / g, 3 * 36 * tol * tol);
    }
    // Normalised only: x and y divided by their norms, not multiplied by
    // reciprocals that overflow.
    for (int i = 0; i < 6; ++i) x[i] = y[i] = 3 * g;
    g03bcc(Qel_Norm, Qel_NotLsqScale, 3, 2, x, 2, y, 2, yhat, r, 2, nullptr, &rss, res, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    // The norm sqrt(6) 3g, stored to within 2^-1074.
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(x[i], 1.0 / std::sqrt(6.0), tol);
      EXPECT_NEAR(yhat[i], 1.0 / std::sqrt(6.0), 2 * tol);
    }
    EXPECT_LE(rss, 6 * 4 * tol * tol);
  }
}

// Configurations far apart in size: y = 2 x R (R the quarter turn) with x
// and y at scales whose ratio, and so the least-squares scale alpha (or
// the factor that takes x to the size of y), overflows or underflows.  The
// fitted values are y itself (centred y for centring alone), finite and
// exact to rounding; alpha is 2 gy / gx, infinite or 0 beyond the range.
// The column means of the points a are whole numbers, so centring is
// exact even with subnormal coordinates.  Subnormal coordinates carry an
// absolute rounding of 2^-1074, which bounds the accuracy there.
TEST(BadData, ProcrustesOfConfigurationsFarApartInSize) {
  struct Row {
    int ex, ey;  // x at 2^ex, y at 2^ey
    int stand;
    bool lsq;
  };
  const Row rows[] = {
      {-1030, 0, Qel_NoTransNorm, true},
      {-1030, 0, Qel_Orig, true},
      {-1030, 0, Qel_OrigCentroid, true},
      {-1030, 0, Qel_OrigNormCentroid, true},
      {-1030, 0, Qel_OrigNormCentroid, false},
      {1000, -1030, Qel_NoTransNorm, true},
      {1000, -1030, Qel_OrigCentroid, true},
      {1000, -1030, Qel_OrigNormCentroid, true},
      {1000, -1030, Qel_OrigNormCentroid, false},
      {-1000, 1000, Qel_NoTransNorm, true},
  };
  const double a[6] = {1, 0, 0, 3, 2, 0};  // column means 1 and 1
  for (const Row &row : rows) {
    SCOPED_TRACE("x at 2^" + std::to_string(row.ex) + ", y at 2^" + std::to_string(row.ey) + ", stand " +
                 std::to_string(row.stand) + (row.lsq ? ", least squares" : ""));
    const double gx = std::ldexp(1.0, row.ex), gy = std::ldexp(1.0, row.ey);
    // The absolute rounding of subnormal coordinates (and norms),
    // relative to the smaller scale.
    const double small = std::min(gx, gy);
    const double floor = small < 0x1p-1000 ? std::ldexp(1.0, -1074) / small : 0.0;
    const double tol = 1e-14 + 2 * floor;
    double x[6], y[6], yhat[6], r[4], res[3], alpha = -1, rss = -1;
    for (int i = 0; i < 3; ++i) {
      x[2 * i] = a[2 * i] * gx;
      x[2 * i + 1] = a[2 * i + 1] * gx;
      y[2 * i] = -2 * a[2 * i + 1] * gy;
      y[2 * i + 1] = 2 * a[2 * i] * gy;
    }
    std::vector<double> want(y, y + 6);
    if (row.stand == Qel_Orig)
      for (int i = 0; i < 3; ++i) {
        want[2 * i] -= -2 * gy;  // the column means of y: (-2, 2) gy
        want[2 * i + 1] -= 2 * gy;
      }
    QelErrorRecord rec{};
    g03bcc(row.stand, row.lsq ? Qel_LsqScale : Qel_NotLsqScale, 3, 2, x, 2, y, 2, yhat, r, 2, &alpha, &rss, res,
           &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    const double quarter[4] = {0, 1, -1, 0};
    for (int t = 0; t < 4; ++t) EXPECT_NEAR(r[t], quarter[t], 1e-15) << t;
    for (int t = 0; t < 6; ++t) EXPECT_NEAR(yhat[t] / gy, want[t] / gy, tol) << t;
    for (int i = 0; i < 3; ++i) EXPECT_LE(res[i] / gy, 2 * tol) << i;
    if (row.lsq && row.stand == Qel_NoTransNorm) {
      const double exact = std::ldexp(2.0, row.ey - row.ex);
      if (std::isfinite(exact) && exact > 0.0) {
        EXPECT_NEAR(alpha, exact, 4 * tol * exact);
      } else {
        EXPECT_EQ(alpha, exact);
      }
    }
  }
  // Every point of x at 1e-310: without translation the least-squares fit
  // puts every point at the centroid of y (alpha r^T p is then free), and
  // alpha, about |centroid| / 1e-310, overflows; centred, the points are
  // all at the origin and cannot be scaled.
  const double y0[6] = {0.5, -1.0, 2.0, -3.0, -1.0, 0.25};
  const double cy[2] = {1.5 / 3, -3.75 / 3};
  for (int stand : {Qel_NoTransNorm, Qel_Orig, Qel_OrigCentroid}) {
    SCOPED_TRACE("all at 1e-310, stand " + std::to_string(stand));
    double x[6], y[6], yhat[6], r[4], res[3], alpha = -1, rss = -1;
    for (int t = 0; t < 6; ++t) {
      x[t] = 1e-310;
      y[t] = y0[t];
    }
    QelErrorRecord rec{};
    g03bcc(stand, Qel_LsqScale, 3, 2, x, 2, y, 2, yhat, r, 2, &alpha, &rss, res, &rec);
    if (stand != Qel_NoTransNorm) {
      EXPECT_EQ(rec.code, QE_LSQ_SCAL_ZERO_PTS);
      continue;
    }
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(alpha, INFINITY);
    double want_rss = 0.0;
    for (int i = 0; i < 3; ++i) {
      double d2 = 0.0;
      for (int j = 0; j < 2; ++j) {
        EXPECT_NEAR(yhat[2 * i + j], cy[j], 1e-14) << i << " " << j;
        d2 += (y0[2 * i + j] - cy[j]) * (y0[2 * i + j] - cy[j]);
      }
      EXPECT_NEAR(res[i], std::sqrt(d2), 1e-14) << i;
      want_rss += d2;
    }
    EXPECT_NEAR(rss, want_rss, 1e-14 * want_rss);
  }
}

// ---- NaN rows of the analyses

TEST(BadData, PrincipalComponentsOfNaNData) {
  const std::vector<double> x = data_with_nan();
  for (int matrix : {Qel_MatCorrelation, Qel_MatSumSq, Qel_MatVarCovar}) {
    SCOPED_TRACE("matrix " + std::to_string(matrix));
    std::vector<double> s(5, 1.0), e(4 * 7, -7.0), p(4 * 5, -7.0), v(30 * 5, -7.0);
    QelErrorRecord rec{};
    g03aac(matrix, Qel_ScoresNotStand, 30, 5, x.data(), kTd, mvtest::kWideIsx, s.data(), nullptr, 4, e.data(), 7,
           p.data(), 5, v.data(), 5, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_all_nan(e.data(), 4, 6, 7, "e");
    expect_all_nan(p.data(), 4, 4, 5, "p");
    expect_all_nan(v.data(), 30, 4, 5, "v");
    if (matrix == Qel_MatCorrelation) {
      EXPECT_TRUE(std::isnan(s[1]));
      EXPECT_TRUE(std::isfinite(s[0]));
    }
  }
}

// A NaN in an observation of weight 0 (row 17) changes nothing: that
// observation takes no part.
TEST(BadData, NaNInAnObservationOfWeightZeroIsIgnored) {
  ASSERT_EQ(ref::kMvWeight[kNanRow], 0.0);
  const std::vector<double> good = mvtest::wide_data(), x = data_with_nan();
  std::vector<double> e[2], p[2];
  for (int t = 0; t < 2; ++t) {
    std::vector<double> s(5, 1.0), v(30 * 5);
    e[t].assign(4 * 7, -7.0);
    p[t].assign(4 * 5, -7.0);
    QelErrorRecord rec{};
    g03aac(Qel_MatCorrelation, Qel_ScoresNotStand, 30, 5, (t == 0 ? good : x).data(), kTd, mvtest::kWideIsx, s.data(),
           ref::kMvWeight, 4, e[t].data(), 7, p[t].data(), 5, v.data(), 5, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
  }
  EXPECT_EQ(e[0], e[1]);
  EXPECT_EQ(p[0], p[1]);
  double means[2][12], logdet[2][3], r[2][40], stat[2], df, signif[2];
  for (int t = 0; t < 2; ++t) {
    int nig[3];
    QelErrorRecord rec{};
    g03dac(30, 5, (t == 0 ? good : x).data(), kTd, mvtest::kWideIsx, 4, ref::kMvGroup, 3, ref::kMvWeight, nig,
           means[t], 4, logdet[t], r[t], &stat[t], &df, &signif[t], &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
  }
  for (int k = 0; k < 12; ++k) EXPECT_EQ(means[0][k], means[1][k]) << k;
  for (int k = 0; k < 40; ++k) EXPECT_EQ(r[0][k], r[1][k]) << k;
  EXPECT_EQ(stat[0], stat[1]);
}

// The NaN does not make the rank 0 (QE_RANK_ZERO, QE_MAT_RANK_ZERO).
TEST(BadData, CanonicalAnalysesOfNaNData) {
  const std::vector<double> x = data_with_nan();
  {
    int nig[3] = {-1, -1, -1}, ncv = -1, rank = -1;
    std::vector<double> cvm(3 * 4, -7.0), e(2 * 6, -7.0), cvx(4 * 2, -7.0);
    QelErrorRecord rec{};
    g03acc(Qel_NoWeights, 30, 5, x.data(), kTd, mvtest::kWideIsx, 4, ref::kMvGroup, 3, nullptr, nig, cvm.data(), 4,
           e.data(), 6, &ncv, cvx.data(), 2, 0.0, &rank, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(rank, 4);
    EXPECT_EQ(ncv, 2);
    EXPECT_EQ(std::vector<int>(nig, nig + 3), (std::vector<int>{12, 10, 8}));
    expect_all_nan(e.data(), 2, 6, 6, "e");
    expect_all_nan(cvx.data(), 4, 2, 2, "cvx");
    expect_all_nan(cvm.data(), 3, 2, 4, "cvm");
  }
  {
    const int isz[5] = {1, 1, 0, -1, -1};
    std::vector<double> e(2 * 6, -7.0), cvx(2 * 2, -7.0), cvy(2 * 2, -7.0);
    int ncv = -1;
    QelErrorRecord rec{};
    g03adc(30, 5, x.data(), kTd, isz, 2, 2, nullptr, e.data(), 6, &ncv, cvx.data(), 2, cvy.data(), 2, 0.0, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(ncv, 2);
    expect_all_nan(e.data(), 2, 6, 6, "e");
    expect_all_nan(cvx.data(), 2, 2, 2, "cvx");
    expect_all_nan(cvy.data(), 2, 2, 2, "cvy");
  }
}

// The NaN is not reported as a matrix not of full rank.
TEST(BadData, FactorAnalysisOfNaNData) {
  QelOptimiserOptions o{};
  qel_optimiser_options_init(&o);
  o.print_level = Qel_NoPrint;
  o.list = 0;
  const std::vector<double> x = data_with_nan();
  // The data, and a covariance matrix with one NaN in its used triangle.
  std::vector<double> s(5 * 5, 0.0);
  for (int i = 0; i < 5; ++i) s[i * 5 + i] = 1.0 + i;
  s[0 * 5 + 3] = NAN;
  struct Input {
    int matrix;
    const double *x;
    int tdx;
  };
  for (const Input &in : {Input{Qel_DataCorr, x.data(), kTd}, Input{Qel_DataCovar, x.data(), kTd},
                          Input{Qel_MatCorr_Covar, s.data(), 5}}) {
    SCOPED_TRACE("matrix " + std::to_string(in.matrix));
    std::vector<double> e(4, -9), stat(4, -9), com(4, -9), psi(4, -9), res(6, -9), fl(4, -9);
    QelErrorRecord rec{};
    g03cac(in.matrix, 30, 5, in.x, in.tdx, 4, mvtest::kWideIsx, 1, nullptr, e.data(), stat.data(), com.data(),
           psi.data(), res.data(), fl.data(), 1, &o, 1e-6, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (const auto *v : {&e, &stat, &com, &psi, &res, &fl})
      expect_all_nan(v->data(), 1, static_cast<int>(v->size()), 0, "result");
  }
}

// The rotation depends on every loading: r and every rotated loading are
// NaN; the caller's loadings come back as they were.
TEST(BadData, RotationsOfNaNLoadings) {
  for (int stand : {Qel_RoLoadStand, Qel_RoLoadNotStand}) {
    double fl[8] = {0.8, 0.3, 0.7, NAN, 0.2, 0.9, 0.3, 0.8}, flr[8], r[4];
    int iter = -1;
    QelErrorRecord rec{};
    g03bac(stand, 1.0, 4, 2, fl, 2, flr, r, 2, 0.0, 50, &iter, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(iter, 1);
    expect_all_nan(flr, 4, 2, 2, "flr");
    expect_all_nan(r, 2, 2, 2, "r");
    EXPECT_EQ(fl[2], 0.7);
    EXPECT_EQ(fl[7], 0.8);
  }
  for (int stand = Qel_NoTransNorm; stand <= Qel_OrigNormCentroid; ++stand) {
    SCOPED_TRACE("stand " + std::to_string(stand));
    double x[8] = {1, 2, 3, NAN, 0, 1, 5, 2}, y[8] = {2, 1, 3, 3, 1, 0, 2, 5}, yhat[8], r[4], alpha, rss, res[4];
    QelErrorRecord rec{};
    g03bcc(stand, Qel_LsqScale, 4, 2, x, 2, y, 2, yhat, r, 2, &alpha, &rss, res, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_all_nan(r, 2, 2, 2, "r");
    expect_all_nan(yhat, 4, 2, 2, "yhat");
    EXPECT_TRUE(std::isnan(alpha));
    EXPECT_TRUE(std::isnan(rss));
  }
  // Factor scores are formed row by row: only the NaN loading's row.
  const double fl[4] = {0.5, NAN, 0.3, 0.1}, psi[2] = {0.2, 0.3}, e[2] = {3, 2};
  double fs[4];
  QelErrorRecord rec{};
  g03ccc(Qel_FacScoreRegsn, Qel_FacNoRotate, 2, 2, fl, 2, psi, e, nullptr, 0, fs, 2, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_NEAR(fs[0], 0.5 / (0.2 * 3), 1e-15);
  EXPECT_TRUE(std::isnan(fs[1]));
  EXPECT_NEAR(fs[2], 0.3 / (0.3 * 3), 1e-15);
  EXPECT_NEAR(fs[3], 0.1 / (0.3 * 2), 1e-15);
}

// NaN in one observation of group 2: that group's mean of the variable, its
// log-determinant, the factors from that variable's column on and Box's
// test are NaN; the other groups keep their values.  The distances and
// posterior probabilities of a NaN point are NaN, its atypicality indices
// too (not an internal error), and it is allocated to no group.
TEST(BadData, DiscriminantAnalysisOfNaNData) {
  const std::vector<double> good = mvtest::wide_data(), x = data_with_nan();
  int nig[3];
  double means[3 * 4], logdet[3], r[4 * 10], stat, df, signif;
  QelErrorRecord rec{};
  g03dac(30, 5, x.data(), kTd, mvtest::kWideIsx, 4, ref::kMvGroup, 3, nullptr, nig, means, 4, logdet, r, &stat, &df,
         &signif, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(std::isnan(means[j * 4 + k]), j == kNanGroup - 1 && k == 1) << j << k;
  EXPECT_TRUE(std::isnan(logdet[kNanGroup - 1]));
  EXPECT_TRUE(std::isfinite(logdet[0]));
  EXPECT_TRUE(std::isfinite(logdet[2]));
  EXPECT_TRUE(std::isnan(stat));
  EXPECT_TRUE(std::isnan(signif));
  // Packed by columns: column 0 is element 0; columns 1..3 the rest.
  for (int t : {0, 1 + 10, 0 + 20}) EXPECT_TRUE(std::isfinite(r[t])) << t;
  for (int t = 1; t < 10; ++t) {
    EXPECT_TRUE(std::isnan(r[t])) << "pooled " << t;
    EXPECT_TRUE(std::isnan(r[kNanGroup * 10 + t])) << "group " << t;
    EXPECT_TRUE(std::isfinite(r[10 + t])) << "group 1 " << t;
  }

  // Distances and allocation of the NaN data from the clean fit.
  int gnig[3];
  double gmeans[3 * 4], glogdet[3], gr[4 * 10];
  g03dac(30, 5, good.data(), kTd, mvtest::kWideIsx, 4, ref::kMvGroup, 3, nullptr, gnig, gmeans, 4, glogdet, gr, &stat,
         &df, &signif, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int equal : {Qel_EqualCovar, Qel_NotEqualCovar}) {
    std::vector<double> d(30 * 3, -7.0);
    g03dbc(equal, Qel_SamplePoints, 4, 3, gmeans, 4, gr, 30, 5, mvtest::kWideIsx, x.data(), kTd, d.data(), 3, &rec);
    ASSERT_EQ(rec.code, 0);
    for (int i = 0; i < 30; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(std::isnan(d[i * 3 + j]), i == kNanRow) << i << j;
    for (int type : {Qel_DiscrimEstimate, Qel_DiscrimPredict}) {
      std::vector<double> p(30 * 3, -7.0), atyp(30 * 3, -7.0);
      int agroup[30];
      double prior[3];
      g03dcc(type, equal, Qel_GroupSizePrior, 4, 3, gnig, gmeans, 4, gr, glogdet, 30, 5, mvtest::kWideIsx, x.data(),
             kTd, prior, p.data(), 3, agroup, 1, atyp.data(), &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      for (int i = 0; i < 30; ++i) {
        for (int j = 0; j < 3; ++j) {
          EXPECT_EQ(std::isnan(p[i * 3 + j]), i == kNanRow) << i << j;
          EXPECT_EQ(std::isnan(atyp[i * 3 + j]), i == kNanRow) << i << j;
        }
        if (i == kNanRow)
          EXPECT_EQ(agroup[i], -1);
        else
          EXPECT_GE(agroup[i], 1);
      }
    }
  }
}

// k-means on NaN data ends (not at the iteration limit, every pass moving
// the NaN observation): the NaN observation's cluster has a NaN centre
// and sum of squares, and every observation keeps a cluster.
TEST(BadData, KMeansOfNaNData) {
  for (int row : {0, 2, 17, 29}) {
    SCOPED_TRACE("row " + std::to_string(row));
    std::vector<double> x = mvtest::wide_data();
    x[row * kTd + 1] = NAN;
    const int isx[5] = {1, 1, 0, 0, 0};
    for (const double *wt : {static_cast<const double *>(nullptr), ref::kMvWeight}) {
      SCOPED_TRACE(wt != nullptr ? "weighted" : "unweighted");
      double centres[6] = {5, 3.4, 6, 2.8, 7, 3}, ss[3], cw[3];
      int cluster_of[30], size[3];
      std::fill(cluster_of, cluster_of + 30, -7);
      QelErrorRecord rec{};
      g03efc(30, 5, x.data(), kTd, isx, 2, 3, centres, 2, wt, cluster_of, size, ss, cw, 50, &rec);
      ASSERT_EQ(rec.code, 0) << rec.message;
      if (wt != nullptr && wt[row] == 0.0) {
        // An observation of weight 0 takes no part, NaN or not.
        EXPECT_EQ(cluster_of[row], -7);
        for (int t = 0; t < 3; ++t) EXPECT_TRUE(std::isfinite(ss[t]) && std::isfinite(centres[2 * t + 1])) << t;
        continue;
      }
      const int l = cluster_of[row] - 1;
      ASSERT_TRUE(l >= 0 && l < 3);
      EXPECT_TRUE(std::isnan(centres[l * 2 + 1]));
      EXPECT_TRUE(std::isnan(ss[l]));
      if (wt == nullptr) {
        EXPECT_EQ(size[0] + size[1] + size[2], 30);
        for (int v : cluster_of) EXPECT_TRUE(v >= 1 && v <= 3);
      }
    }
  }
}

// Standardisation is element by element: only the NaN element.
TEST(BadData, StandardiseNaNData) {
  const std::vector<double> x = data_with_nan();
  const std::vector<double> s(5, 2.0), loc(5, 1.0);
  std::vector<double> z(30 * 4, -7.0);
  QelErrorRecord rec{};
  g03zac(30, 5, x.data(), kTd, 4, mvtest::kWideIsx, s.data(), loc.data(), z.data(), 4, &rec);
  ASSERT_EQ(rec.code, 0);
  for (int i = 0; i < 30; ++i)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(std::isnan(z[i * 4 + c]), i == kNanRow && c == 1) << i << c;
}

// A NaN in the starting configuration of the non-metric scaling: the
// criterion and the fitted values are NaN (the minimiser does not report
// errors in the derivatives), and the configuration is left as given.
TEST(BadData, NonmetricScalingFromANaNStart) {
  const double d[6] = {1, 2, 3, 2.5, 1.5, 2};
  for (int type : {Qel_Stress, Qel_SStress}) {
    double x[8] = {0, 0, 1, NAN, 0, 1, 1, 1}, stress = -1, dfit[24];
    QelErrorRecord rec{};
    g03fcc(type, 4, 2, d, x, 2, &stress, dfit, nullptr, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_TRUE(std::isnan(stress));
    expect_all_nan(dfit, 1, 24, 0, "dfit");
    EXPECT_EQ(x[2], 1.0);
    EXPECT_EQ(x[7], 1.0);
  }
}

// An infinity that leaves a result undefined gives NaN there, as NaN does;
// where the result has a limit it is the limit.  Every call ends with
// code 0 and the caller's loadings come back unchanged.
TEST(BadData, InfiniteData) {
  {
    double fl[8] = {0.8, 0.3, 0.7, INFINITY, 0.2, 0.9, 0.3, 0.8}, flr[8], r[4];
    int iter = -1;
    QelErrorRecord rec{};
    g03bac(Qel_RoLoadStand, 1.0, 4, 2, fl, 2, flr, r, 2, 0.0, 50, &iter, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_all_nan(r, 2, 2, 2, "r");
    EXPECT_EQ(fl[2], 0.7);
    EXPECT_EQ(fl[3], INFINITY);
  }
  {
    double x[8] = {1, 2, 3, INFINITY, 0, 1, 5, 2}, y[8] = {2, 1, 3, 3, 1, 0, 2, 5}, yhat[8], r[4], rss, res[4];
    QelErrorRecord rec{};
    g03bcc(Qel_NoTransNorm, Qel_NotLsqScale, 4, 2, x, 2, y, 2, yhat, r, 2, nullptr, &rss, res, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    expect_all_nan(r, 2, 2, 2, "r");
  }
  {
    // A point infinitely far from every group in its last variable (the
    // triangular solve meets no inf - inf): its distances are infinite and
    // its atypicality indices the limit 1 (not an internal error from
    // inf/inf).
    const std::vector<double> good = mvtest::wide_data();
    std::vector<double> x = good;
    x[kNanRow * kTd + 4] = INFINITY;
    int nig[3];
    double means[12], logdet[3], r[40], stat, df, signif;
    QelErrorRecord rec{};
    g03dac(30, 5, good.data(), kTd, mvtest::kWideIsx, 4, ref::kMvGroup, 3, nullptr, nig, means, 4, logdet, r, &stat,
           &df, &signif, &rec);
    ASSERT_EQ(rec.code, 0);
    std::vector<double> p(90), atyp(90), d(90);
    int agroup[30];
    double prior[3];
    g03dbc(Qel_EqualCovar, Qel_SamplePoints, 4, 3, means, 4, r, 30, 5, mvtest::kWideIsx, x.data(), kTd, d.data(), 3,
           &rec);
    ASSERT_EQ(rec.code, 0);
    g03dcc(Qel_DiscrimEstimate, Qel_EqualCovar, Qel_EqualPrior, 4, 3, nig, means, 4, r, logdet, 30, 5,
           mvtest::kWideIsx, x.data(), kTd, prior, p.data(), 3, agroup, 1, atyp.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    for (int j = 0; j < 3; ++j) {
      ASSERT_EQ(d[kNanRow * 3 + j], INFINITY) << j;
      EXPECT_EQ(atyp[kNanRow * 3 + j], 1.0) << j;
      EXPECT_EQ(p[kNanRow * 3 + j], 0.0) << j;
    }
    EXPECT_EQ(agroup[kNanRow], -1);
  }
  {
    const double d[6] = {1, 2, 3, 2.5, 1.5, 2};
    double x[8] = {0, 0, 1, INFINITY, 0, 1, 1, 1}, stress = -1, dfit[24];
    QelErrorRecord rec{};
    g03fcc(Qel_Stress, 4, 2, d, x, 2, &stress, dfit, nullptr, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_TRUE(std::isnan(stress));
    EXPECT_EQ(x[3], INFINITY);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
