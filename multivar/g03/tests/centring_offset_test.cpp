// The routines that centre their variables about means, on two variables
// that share a large common offset (1e12 and 1e13, spread about 0.1),
// against sums of squares and products computed exactly in rational
// arithmetic.
//
// What double precision permits: each mean is a double near the offset,
// within one spacing `unit` of the doubles there of the exact mean, so each
// centred column carries a constant error delta with |delta| <= unit, and a
// sum of squares or products of n centred values carries n delta_j delta_k,
// at most E = n unit^2, beyond the rounding of the computation itself
// (bounded here by 4 n u of the value, u = 2^-53).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "multivar/g03/qel_g03.h"
#include "regression/tests/offset_reference.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::offset;
using qel::testing::expect_abs_close;

constexpr double kU = 0x1p-53;

// x: n rows of (x1, x2); group: 1 or 2.
template <class C>
struct Data {
  std::vector<double> x = std::vector<double>(2 * static_cast<std::size_t>(C::n));
  std::vector<int> group = std::vector<int>(C::n);
  Data() {
    ref::centring_data<C>([&](int i, int g, double x1, double x2) {
      group[i] = g;
      x[2 * i] = x1;
      x[2 * i + 1] = x2;
    });
  }
  bool matches() const { return x[2 * (C::n - 1)] == C::x1_last && x[2 * (C::n - 1) + 1] == C::x2_last; }
};

template <class C>
constexpr double kE = C::n * C::unit * C::unit;

// The eigenvalues of the variance-covariance matrix: S + n delta delta' has
// eigenvalues within |n delta delta'| <= 2E of those of S.
template <class C>
void principal_components() {
  SCOPED_TRACE(C::n);
  const Data<C> d;
  ASSERT_TRUE(d.matches());
  const int isx[2] = {1, 1};
  double e[12], p[4];
  std::vector<double> v(2 * static_cast<std::size_t>(C::n));
  QelErrorRecord rec{};
  g03aac(Qel_MatVarCovar, Qel_ScoresNotStand, C::n, 2, d.x.data(), 2, isx, nullptr, nullptr, 2, e, 6, p, 2, v.data(),
         2, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  for (int k = 0; k < 2; ++k)
    expect_abs_close(e[6 * k], C::eigenvalues[k], 2.0 * kE<C> / (C::n - 1) + 4.0 * C::n * kU * C::eigenvalues[0],
                  "eigenvalue");
}

// The canonical correlation of x1 with x2, S12 / sqrt(S11 S22), its
// sums each within E.
template <class C>
void canonical_correlation() {
  SCOPED_TRACE(C::n);
  const Data<C> d;
  ASSERT_TRUE(d.matches());
  const int isz[2] = {1, -1};
  double e[6], cvx[1], cvy[1];
  int ncv = 0;
  QelErrorRecord rec{};
  g03adc(C::n, 2, d.x.data(), 2, isz, 1, 1, nullptr, e, 6, &ncv, cvx, 1, cvy, 1, 0.0, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  ASSERT_EQ(ncv, 1);
  const double r = C::correlation;
  const double bound = kE<C> * (1.0 / std::sqrt(C::s11 * C::s22) + r / (2.0 * C::s11) + r / (2.0 * C::s22)) +
                       4.0 * C::n * kU * r;
  expect_abs_close(e[0], r, bound, "canonical correlation");
}

// The group means of x1, within a unit of the exact ones, and the
// log-determinants ln(S_g / (n_g - 1)), S_g within n_g unit^2.
template <class C>
void within_group_covariances() {
  SCOPED_TRACE(C::n);
  const Data<C> d;
  ASSERT_TRUE(d.matches());
  const int isx[2] = {1, 0};
  int nig[2];
  double means[2], logdet[2], r[3], stat, df, signif;
  QelErrorRecord rec{};
  g03dac(C::n, 2, d.x.data(), 2, isx, 1, d.group.data(), 2, nullptr, nig, means, 1, logdet, r, &stat, &df, &signif,
         &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  for (int g = 0; g < 2; ++g) {
    EXPECT_EQ(nig[g], C::group_n[g]);
    expect_abs_close(means[g], C::group_means[g], C::unit, "group mean");
    expect_abs_close(logdet[g], C::logdet[g], C::group_n[g] * C::unit * C::unit / C::group_ss[g] + 4.0 * C::n * kU,
                  "log-determinant");
  }
}

// The Procrustes fit of x2 by x1, both centred, with the least-squares
// scale alpha = |S12|/S11: rss = S22 - S12^2/S11.  Shifted columns raise
// the minimum by at most n (delta_2 - b delta_1)^2 <= E (1 + alpha)^2.
template <class C>
void procrustes() {
  SCOPED_TRACE(C::n);
  const Data<C> d;
  ASSERT_TRUE(d.matches());
  std::vector<double> x(C::n), y(C::n), yhat(C::n), res(C::n);
  for (int i = 0; i < C::n; ++i) {
    x[i] = d.x[2 * i];
    y[i] = d.x[2 * i + 1];
  }
  double r[1], alpha = 0.0, rss = 0.0;
  QelErrorRecord rec{};
  g03bcc(Qel_Orig, Qel_LsqScale, C::n, 1, x.data(), 1, y.data(), 1, yhat.data(), r, 1, &alpha, &rss, res.data(),
         &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  const double a = C::fit_scale;
  expect_abs_close(rss, C::fit_rss, kE<C> * (1.0 + a) * (1.0 + a) + 4.0 * C::n * kU * C::s22, "rss");
  expect_abs_close(alpha, a, kE<C> * (1.0 + a) / C::s11 + 4.0 * C::n * kU * a, "alpha");
}

// k-means from centres at the offset and 10 above it: the clusters are the
// groups; each centre within a unit of the exact group mean, each
// within-cluster sum of squares within 2 n_g unit^2 (two variables).
template <class C>
void kmeans() {
  SCOPED_TRACE(C::n);
  const Data<C> d;
  ASSERT_TRUE(d.matches());
  const int isx[2] = {1, 1};
  double centres[4] = {C::offset, C::offset, C::offset + 10.0, C::offset + 10.0};
  std::vector<int> cluster_of(C::n);
  int size[2];
  double ss[2], wsum[2];
  QelErrorRecord rec{};
  g03efc(C::n, 2, d.x.data(), 2, isx, 2, 2, centres, 2, nullptr, cluster_of.data(), size, ss, wsum, 10, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  for (int i = 0; i < C::n; ++i) ASSERT_EQ(cluster_of[i], d.group[i]) << i;
  for (int t = 0; t < 4; ++t) expect_abs_close(centres[t], C::centres[t], C::unit, "centre");
  for (int g = 0; g < 2; ++g) {
    EXPECT_EQ(size[g], C::cluster_size[g]);
    expect_abs_close(ss[g], C::cluster_ss[g], 2.0 * size[g] * C::unit * C::unit + 4.0 * C::n * kU * C::cluster_ss[g],
                  "within-cluster sum of squares");
  }
}

TEST(CentringOffset, KMeans) {
  kmeans<ref::KMeans12>();
  kmeans<ref::KMeans13>();
}

TEST(CentringOffset, PrincipalComponents) {
  principal_components<ref::Offset12>();
  principal_components<ref::Offset13>();
}

TEST(CentringOffset, CanonicalCorrelation) {
  canonical_correlation<ref::Offset12>();
  canonical_correlation<ref::Offset13>();
}

TEST(CentringOffset, WithinGroupCovariances) {
  within_group_covariances<ref::Offset12>();
  within_group_covariances<ref::Offset13>();
}

TEST(CentringOffset, ProcrustesRotation) {
  procrustes<ref::Offset12>();
  procrustes<ref::Offset13>();
}

}  // namespace QEL_UNITY_ID
}  // namespace
