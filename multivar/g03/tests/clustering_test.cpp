// Distances against R's dist of the scaled data, hierarchical clustering
// against hclust's merge heights and cutree's partitions, k-means against
// kmeans (Hartigan-Wong) and, weighted, against the data with replicated
// rows; the dendrogram text of worked examples; the failure reports.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "multivar/g03/internal_clustering.h"
#include "multivar/g03/qel_g03.h"
#include "multivar/g03/tests/clustering_reference.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::contains;
using qel::testing::illegal_parameter;
using qel::testing::set;
namespace ref = qel::reference;

constexpr int kScales[] = {Qel_VarScaleStd, Qel_VarScaleRange, Qel_VarScaleUser, Qel_NoVarScale};
constexpr int kDists[] = {Qel_DistAbs, Qel_DistEuclid, Qel_DistSquared};

// Every pair of objects is together in one partition exactly when it is in
// the other (cluster numbers differ between R and the library).
void expect_same_partition(const int *a, const int *b, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) EXPECT_EQ(a[i] == a[j], b[i] == b[j]) << "objects " << i << ", " << j;
}

TEST(DistanceMatrix, AgreesWithRDistOfTheScaledData) {
  for (const auto &c : ref::kDistanceCases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + " dist " + std::to_string(c.dist));
    double s[4];
    std::copy(ref::kDistanceUserScale, ref::kDistanceUserScale + 4, s);
    s[2] = -5.0;  // excluded: neither read nor written
    std::vector<double> d(28, 99.0);
    QelErrorRecord rec{};
    g03eac(Qel_NoMatUp, kDists[c.dist], kScales[c.scale], 8, 4, &ref::kDistanceData[0][0], 4, ref::kDistanceIsx, s,
           d.data(), &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    const int used[3] = {0, 1, 3};
    for (int v = 0; v < 3; ++v) EXPECT_NEAR(s[used[v]], c.s[v], 1e-15 * c.s[v]) << v;
    EXPECT_EQ(s[2], -5.0);
    for (int k = 0; k < 28; ++k) EXPECT_NEAR(d[k], c.d[k], 1e-14 * c.d[k]) << "d[" << k << "]";
  }
}

// Qel_MatUp adds to what d holds; Qel_NoMatUp ignores it.
TEST(DistanceMatrix, UpdateAddsToTheMatrix) {
  const auto &c = ref::kDistanceCases[9];  // absolute, no scaling
  double s[4] = {};
  std::vector<double> d(28, 1.5);
  QelErrorRecord rec{};
  g03eac(Qel_MatUp, Qel_DistAbs, Qel_NoVarScale, 8, 4, &ref::kDistanceData[0][0], 4, ref::kDistanceIsx, s, d.data(),
         &rec);
  ASSERT_EQ(rec.code, 0);
  for (int k = 0; k < 28; ++k) EXPECT_NEAR(d[k], c.d[k] + 1.5, 1e-14 * c.d[k]) << k;
}

TEST(DistanceMatrix, Failures) {
  struct Args {
    int update = Qel_MatUp, dist = Qel_DistEuclid, scale = Qel_VarScaleRange;
    int n = 3, m = 2, tdx = 2;
    std::vector<double> x{1, 5, 2, 5, 4, 5};
    std::vector<int> isx{1, 0};
    std::vector<double> s{1, 1};
    std::vector<double> d{0, 0, 0};
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        QelErrorRecord rec{};
        g03eac(a.update, a.dist, a.scale, a.n, a.m, a.x.data(), a.tdx, a.isx.data(), a.s.data(), a.d.data(), &rec);
        return rec;
      },
      {
          {set(&Args::n, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
          {set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("tdx =  1 while m =  2")}},
          {set(&Args::m, 0), {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, m must not be less than or equal to 0: m = 0."}},
          {set(&Args::update, Qel_DistAbs), {QE_BAD_PARAM, illegal_parameter("update")}},
          {set(&Args::dist, Qel_MatUp), {QE_BAD_PARAM, illegal_parameter("dist")}},
          {set(&Args::scale, Qel_SingleLink), {QE_BAD_PARAM, illegal_parameter("scale")}},
          {set(&Args::isx, std::vector<int>{0, -1}),
           {QE_INTARR, "QE_INTARR:\n  On entry, isx[0] = 0.\n  Constraint: isx[i-1] > 0, for at least one i, i=1,2,...,m."}},
          {set(&Args::d, std::vector<double>{0, -2, 0}), {QE_REALARR, contains("d[1] = -2.")}},
          {set(&Args::scale, Qel_VarScaleUser).set(&Args::s, std::vector<double>{0, 1}), {QE_REALARR, contains("s[0] = 0.")}},
          // A NaN scale or distance fails the constraint on it.
          {set(&Args::scale, Qel_VarScaleUser).set(&Args::s, std::vector<double>{NAN, 1}),
           {QE_REALARR, contains("s[0] = nan.")}},
          {set(&Args::d, std::vector<double>{0, NAN, 0}), {QE_REALARR, contains("d[1] = nan.")}},
          // The second column is constant but excluded; included, it fails.
          {set(&Args::isx, std::vector<int>{1, 1}), {QE_IDEN_ELEM_COND}},
          {set(&Args::isx, std::vector<int>{0, 1}).set(&Args::scale, Qel_VarScaleStd), {QE_IDEN_ELEM_COND}},
      });
}

struct Clustering {
  std::vector<int> low, high, order;
  std::vector<double> cd, dord;
  QelErrorRecord rec{};
};

Clustering cluster(int method, int n, std::vector<double> d) {
  Clustering c;
  c.low.assign(n - 1, 0);
  c.high.assign(n - 1, 0);
  c.cd.assign(n - 1, 0);
  c.order.assign(n, 0);
  c.dord.assign(n, 0);
  g03ecc(method, n, d.data(), c.low.data(), c.high.data(), c.cd.data(), c.order.data(), c.dord.data(), &c.rec);
  return c;
}

TEST(HierarchicalClustering, MergeHeightsAndCutsAgreeWithR) {
  for (const auto &rc : ref::kClusterCases) {
    SCOPED_TRACE("method " + std::to_string(rc.method));
    const Clustering c = cluster(Qel_SingleLink + rc.method - 1, 10, std::vector<double>(rc.d, rc.d + 45));
    // Centroid and median may merge below an earlier merge.
    bool increasing = true;
    for (int k = 0; k < 9; ++k) {
      EXPECT_NEAR(c.cd[k], rc.height[k], 1e-13 * rc.height[k]) << "step " << k;
      if (k > 0 && rc.height[k] < rc.height[k - 1]) increasing = false;
    }
    EXPECT_EQ(c.rec.code, increasing ? 0 : QE_DENDROGRAM);
    // The order is a permutation of the objects starting with object 1, and
    // dord[n-1] is the last merge.
    std::vector<int> seen(10, 0);
    for (int o : c.order) ++seen[o - 1];
    EXPECT_EQ(seen, std::vector<int>(10, 1));
    EXPECT_EQ(c.order[0], 1);
    EXPECT_EQ(c.dord[9], c.cd[8]);
    if (!increasing) continue;

    int k = 4, out[10];
    double level = 0.0;
    QelErrorRecord rec{};
    g03ejc(10, c.cd.data(), c.order.data(), c.dord.data(), &k, &level, out, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(k, 4);
    EXPECT_EQ(level, c.cd[5]);
    expect_same_partition(out, rc.by_k, 10);

    k = 0;
    level = rc.level;
    g03ejc(10, c.cd.data(), c.order.data(), c.dord.data(), &k, &level, out, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    EXPECT_EQ(k, 4);  // the level lies between the sixth and seventh merges
    expect_same_partition(out, rc.by_h, 10);
  }
}

TEST(HierarchicalClustering, SmallHistories) {
  // Two objects: one merge, no update.
  Clustering two = cluster(Qel_MinVariance, 2, {2.5});
  EXPECT_EQ(two.rec.code, 0);
  EXPECT_EQ(two.low, (std::vector<int>{1}));
  EXPECT_EQ(two.high, (std::vector<int>{2}));
  EXPECT_EQ(two.order, (std::vector<int>{1, 2}));
  EXPECT_EQ(two.dord, (std::vector<double>{2.5, 2.5}));
  // Equal distances: the pair with the higher i, then the higher j, first.
  Clustering tied = cluster(Qel_SingleLink, 3, {1, 1, 1});
  EXPECT_EQ(tied.low, (std::vector<int>{2, 1}));
  EXPECT_EQ(tied.high, (std::vector<int>{3, 2}));
  EXPECT_EQ(tied.order, (std::vector<int>{1, 2, 3}));
  // Centroid on squared distances of (0,0), (2,0), (1,1.8): the midpoint of
  // the first two lies 1.8 from the third, so the second merge is lower;
  // the history is still complete.
  Clustering down = cluster(Qel_Centroid, 3, {4.0, 4.24, 4.24});
  EXPECT_EQ(down.rec.code, QE_DENDROGRAM);
  EXPECT_EQ(down.low, (std::vector<int>{1, 1}));
  EXPECT_EQ(down.high, (std::vector<int>{2, 3}));
  EXPECT_NEAR(down.cd[1], 1.8 * 1.8, 1e-15);
  EXPECT_EQ(down.order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(down.dord[0], 4.0);
  EXPECT_EQ(down.dord[1], down.cd[1]);
  // The Lance-Williams rules at one point, by hand: A = 3, B = 5, C = 2,
  // sizes nj = 1, ni = 3, nh = 2.
  const double want[6] = {3, 5, 4.5, (3 + 15 - 2 * 3.0 / 4) / 4, 3.5, (3 * 3 + 5 * 5 - 2 * 2) / 6.0};
  for (int m = 1; m <= 6; ++m) EXPECT_DOUBLE_EQ(qel::qel_lance_williams(m, 3, 5, 2, 1, 3, 2), want[m - 1]) << m;
}

TEST(HierarchicalClustering, Failures) {
  const Clustering bad = cluster(Qel_SingleLink, 3, {1, -0.5, 2});
  EXPECT_EQ(bad.rec.code, QE_REALARR);
  EXPECT_EQ(std::string(bad.rec.message),
            "QE_REALARR:\n  On entry, d[1] = -0.5.\n  Constraint: d[i-1] >= 0, i=1,2,...,n*(n-1)/2.");
  EXPECT_EQ(cluster(Qel_DendNorth, 3, {1, 1, 1}).rec.code, QE_BAD_PARAM);
  EXPECT_EQ(cluster(Qel_SingleLink, 1, {1}).rec.code, QE_INT_ARG_LT);
}

std::vector<std::string> draw(int orient, std::vector<double> dord, double dmin, double dstep, int nsym, int *code) {
  char **out = nullptr;
  QelErrorRecord rec{};
  g03ehc(orient, static_cast<int>(dord.size()), dord.data(), dmin, dstep, nsym, &out, &rec);
  *code = rec.code;
  std::vector<std::string> lines;
  if (out == nullptr) return lines;
  const int count = orient == Qel_DendNorth || orient == Qel_DendSouth ? nsym : static_cast<int>(dord.size());
  for (int i = 0; i < count; ++i) lines.emplace_back(out[i]);
  g03xzc(&out);
  EXPECT_EQ(out, nullptr);
  return lines;
}

TEST(Dendrogram, WorkedExamples) {
  int code = -1;
  // Two objects merging at 1, bands of 0.5 from 0: the last position
  // closes the bar with "-  ".
  EXPECT_EQ(draw(Qel_DendNorth, {1, 1}, 0, 0.5, 3, &code), (std::vector<std::string>{"I  I  ", "I  I  ", "----  "}));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(draw(Qel_DendSouth, {1, 1}, 0, 0.5, 3, &code), (std::vector<std::string>{"----  ", "I  I  ", "I  I  "}));
  // Three objects in dendrogram order merging at 1 (positions 0, 1) and 2;
  // the band above the last merge is blank.
  const std::vector<double> dord{1, 2, 2};
  EXPECT_EQ(draw(Qel_DendNorth, dord, 0.5, 1, 3, &code),
            (std::vector<std::string>{"---*  I  ", "   ----  ", "         "}));
  EXPECT_EQ(draw(Qel_DendWest, dord, 0.5, 1, 3, &code), (std::vector<std::string>{"   ", ")  ", ".) "}));
  EXPECT_EQ(draw(Qel_DendEast, dord, 0.5, 1, 3, &code), (std::vector<std::string>{"   ", "  (", " (."}));
  // dord[n-1] not the largest.
  EXPECT_TRUE(draw(Qel_DendNorth, {3, 1}, 0, 1, 2, &code).empty());
  EXPECT_EQ(code, QE_DENDROGRAM_ARRAY);
  const double low_last[3] = {1, 3, 2};
  char **out = nullptr;
  QelErrorRecord rec{};
  g03ehc(Qel_DendNorth, 3, low_last, 0, 1, 2, &out, &rec);
  EXPECT_STREQ(rec.message, "QE_DENDROGRAM_ARRAY:\n  On entry, n = 3, dord[2] = 2.\n"
                            "  Constraint: dord[n-1] >= dord[i-1], i=1,2,...,n-1.");
  EXPECT_EQ(out, nullptr);
}

// A text too large for the allocator's size is an allocation failure: the
// size of lines x (length + 1) is formed without wrapping.
TEST(Dendrogram, OversizedTextIsAnAllocationFailure) {
  int code = -1;
  EXPECT_TRUE(draw(Qel_DendEast, {1, 1}, 0, 1, INT_MAX, &code).empty());
  EXPECT_EQ(code, QE_ALLOC_FAIL);
  EXPECT_TRUE(draw(Qel_DendNorth, {1, 1}, 0, 1, INT_MAX / 4, &code).empty());
  EXPECT_EQ(code, QE_ALLOC_FAIL);
  char **none = nullptr;
  g03xzc(&none);
  g03xzc(nullptr);
  EXPECT_EQ(none, nullptr);
}

TEST(Dendrogram, Failures) {
  int code = -1;
  draw(Qel_DendNorth, {1}, 0, 1, 1, &code);
  EXPECT_EQ(code, QE_INT_ARG_LT);
  draw(Qel_DendNorth, {1, 1}, 0, 1, 0, &code);
  EXPECT_EQ(code, QE_INT_ARG_LT);
  draw(Qel_DendNorth, {1, 1}, -1, 1, 1, &code);
  EXPECT_EQ(code, QE_REAL_ARG_LT);
  draw(Qel_DendNorth, {1, 1}, NAN, 1, 1, &code);
  EXPECT_EQ(code, QE_REAL_ARG_LT);
  draw(Qel_DendNorth, {1, 1}, 0, 0, 1, &code);
  EXPECT_EQ(code, QE_REAL_ARG_LE);
  draw(Qel_SingleLink, {1, 1}, 0, 1, 1, &code);
  EXPECT_EQ(code, QE_BAD_PARAM);
}

struct Cut {
  int k;
  double level;
  std::vector<int> cluster_of;
  QelErrorRecord rec{};
};

// Five objects merging at 1, 2, 2, 4: (1,2) at 1, (3,4) at 2, (1,3) at 2,
// (1,5) at 4; dendrogram order 1 2 3 4 5.
Cut cut(int k, double level, std::vector<double> cd = {1, 2, 2, 4}) {
  const int order[5] = {1, 2, 3, 4, 5};
  const double dord[5] = {1, 2, 2, 4, 4};
  Cut c{k, level, std::vector<int>(5, -7)};
  g03ejc(5, cd.data(), order, dord, &c.k, &c.level, c.cluster_of.data(), &c.rec);
  return c;
}

TEST(ClusterExtraction, TiesTrivialCutsAndFailures) {
  const Cut tied = cut(3, 0);
  EXPECT_EQ(tied.rec.code, QE_CLUSTER);
  EXPECT_EQ(tied.k, 2);
  EXPECT_EQ(tied.level, 2.0);
  EXPECT_EQ(tied.cluster_of, (std::vector<int>{1, 1, 1, 1, 2}));
  EXPECT_NE(std::string(tied.rec.message).find("produced is 2."), std::string::npos);

  const Cut below = cut(0, 0.5);
  EXPECT_EQ(below.rec.code, QW_REAL_REALARR);
  EXPECT_EQ(below.k, 5);
  EXPECT_EQ(below.cluster_of, (std::vector<int>{1, 2, 3, 4, 5}));
  // Cutting above every merge: one cluster, and *k says so.
  const Cut above = cut(-3, 9.0);
  EXPECT_EQ(above.rec.code, QW_REAL_REALARR);
  EXPECT_EQ(above.k, 1);
  EXPECT_EQ(above.cluster_of, (std::vector<int>{1, 1, 1, 1, 1}));
  const Cut one = cut(1, 1.5);
  EXPECT_EQ(one.rec.code, QW_INT);
  EXPECT_EQ(one.cluster_of, (std::vector<int>{1, 1, 1, 1, 1}));
  const Cut all = cut(5, 1.0);
  EXPECT_EQ(all.rec.code, QW_2_INT);
  EXPECT_EQ(all.cluster_of, (std::vector<int>{1, 2, 3, 4, 5}));
  const Cut mid = cut(0, 1.5);
  EXPECT_EQ(mid.rec.code, 0);
  EXPECT_EQ(mid.k, 4);
  EXPECT_EQ(mid.cluster_of, (std::vector<int>{1, 1, 2, 3, 4}));

  EXPECT_EQ(cut(6, 0).rec.code, QE_2_INT_ARG_GT);
  const Cut nolevel = cut(0, 0);
  EXPECT_EQ(nolevel.rec.code, QE_REAL_INT);
  EXPECT_EQ(nolevel.cluster_of, std::vector<int>(5, -7));
  const Cut down = cut(2, 0, {1, 3, 2, 4});
  EXPECT_EQ(std::string(down.rec.message),
            "QE_NOT_INCREASING:\n  The sequence cd is not increasing:\n  cd[2] = 2, cd[1] = 3.");
  EXPECT_EQ(cut(2, 0, {1, 2, 2, 3}).rec.code, QE_INCOMP_ARRAYS);
}

// The warning of a trivial cut is told by where *dlevel lies after the
// call, whichever way the cut was asked for.
TEST(ClusterExtraction, TrivialCutWarningsFollowTheLevel) {
  struct Case {
    int k;
    double level;
    const char *message;
  };
  const Case cases[] = {
      {0, 0.5, "QW_REAL_REALARR:\n  On entry, dlevel = 0.5, cd[0] = 1.\n  Trivial solution returned."},
      {-3, 9.0, "QW_REAL_REALARR:\n  On entry, dlevel = 9, cd[3] = 4.\n  Trivial solution returned."},
      {1, 1.5, "QW_INT:\n  On exit, k = 1.\n  Trivial solution returned."},
      {5, 1.0, "QW_2_INT:\n  On exit, k = 5, n = 5.\n  Trivial solution returned."},
      // By number, the level given is kept, and it still chooses.
      {1, 0.5, "QW_REAL_REALARR:\n  On entry, dlevel = 0.5, cd[0] = 1.\n  Trivial solution returned."},
      {5, 4.0, "QW_REAL_REALARR:\n  On entry, dlevel = 4, cd[3] = 4.\n  Trivial solution returned."},
  };
  for (const Case &c : cases) {
    const Cut got = cut(c.k, c.level);
    EXPECT_STREQ(got.rec.message, c.message) << "k " << c.k << " level " << c.level;
  }
}

struct KMeansResult {
  std::vector<double> centres;
  std::vector<int> cluster_of, size;
  std::vector<double> ss, wt;
  QelErrorRecord rec{};
};

KMeansResult kmeans(const double *wt, int maxit = 50, int nvar = 2, const double *start = &ref::kKMeansStart[0][0]) {
  KMeansResult r;
  r.centres.assign(start, start + 6);
  r.cluster_of.assign(12, -7);
  r.size.assign(3, -1);
  r.ss.assign(3, -1);
  r.wt.assign(3, -1);
  const int isx[3] = {1, 0, 1};
  g03efc(12, 3, &ref::kKMeansData[0][0], 3, isx, nvar, 3, r.centres.data(), 2, wt, r.cluster_of.data(), r.size.data(),
         r.ss.data(), r.wt.data(), maxit, &r.rec);
  return r;
}

TEST(KMeans, AgreesWithRHartiganWong) {
  const KMeansResult r = kmeans(nullptr);
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  EXPECT_EQ(r.cluster_of, std::vector<int>(ref::kKMeansCluster, ref::kKMeansCluster + 12));
  EXPECT_EQ(r.size, std::vector<int>(ref::kKMeansSize, ref::kKMeansSize + 3));
  for (int l = 0; l < 3; ++l) {
    EXPECT_NEAR(r.ss[l], ref::kKMeansWithinSS[l], 1e-14 * ref::kKMeansWithinSS[l]);
    EXPECT_EQ(r.wt[l], ref::kKMeansSize[l]);
  }
  for (int t = 0; t < 6; ++t) EXPECT_NEAR(r.centres[t], ref::kKMeansCentres[t], 1e-14 * 10) << t;
  // Unit weights give the null-weight clustering.
  const double ones[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const KMeansResult u = kmeans(ones);
  EXPECT_EQ(u.rec.code, 0);
  EXPECT_EQ(u.cluster_of, r.cluster_of);
  for (int t = 0; t < 6; ++t) EXPECT_NEAR(u.centres[t], r.centres[t], 1e-14 * 10);
}

TEST(KMeans, IntegerWeightsAgreeWithReplicatedRows) {
  const KMeansResult r = kmeans(ref::kKMeansWeight);
  ASSERT_EQ(r.rec.code, 0) << r.rec.message;
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(r.wt[l], ref::kKMeansRepSize[l]);
    EXPECT_NEAR(r.ss[l], ref::kKMeansRepWithinSS[l], 1e-14 * ref::kKMeansRepWithinSS[l]);
  }
  for (int t = 0; t < 6; ++t) EXPECT_NEAR(r.centres[t], ref::kKMeansRepCentres[t], 1e-14 * 10) << t;
  // A zero weight: that observation's cluster number is left alone and it
  // is counted nowhere.
  double w[12];
  std::copy(ref::kKMeansWeight, ref::kKMeansWeight + 12, w);
  w[11] = 0.0;
  const KMeansResult z = kmeans(w);
  ASSERT_EQ(z.rec.code, 0) << z.rec.message;
  EXPECT_EQ(z.cluster_of[11], -7);
  EXPECT_EQ(z.size[0] + z.size[1] + z.size[2], 11);
}

TEST(KMeans, Failures) {
  const double far[6] = {1, 1, 3, 3, 100, 100};
  EXPECT_EQ(kmeans(nullptr, 50, 2, far).rec.code, QE_CLUSTER_EMPTY);
  double w[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  w[4] = -0.5;
  const KMeansResult neg = kmeans(w);
  EXPECT_EQ(std::string(neg.rec.message),
            "QE_NEG_WEIGHT_ELEMENT:\n  On entry, wt[4] = -0.500000.\n  Constraint: when referenced, all elements of "
            "wt must be non-negative.");
  const double single[12] = {0, 0, 0, 2};
  EXPECT_EQ(kmeans(single).rec.code, QE_WT_ZERO);
  // The first negative weight is reported, before the count of positive
  // ones.
  const double negatives[12] = {0, 0, 0, -1, 2, 0, 0, -3};
  EXPECT_EQ(std::string(kmeans(negatives).rec.message),
            "QE_NEG_WEIGHT_ELEMENT:\n  On entry, wt[3] = -1.000000.\n  Constraint: when referenced, all elements of "
            "wt must be non-negative.");
  const KMeansResult vars = kmeans(nullptr, 50, 1);
  EXPECT_EQ(vars.rec.code, QE_VAR_INCL_INDICATED);
  EXPECT_EQ(std::string(vars.rec.message),
            "QE_VAR_INCL_INDICATED:\n  The number of variables, nvar in the analysis = 1,\n  while number of  "
            "variables included in the analysis via array isx = 2.\n  Constraint: these two numbers must be the same.");
  // One iteration is not enough from these centres; the results of that
  // iteration are returned.
  const KMeansResult once = kmeans(nullptr, 1);
  EXPECT_EQ(once.rec.code, QE_TOO_MANY);
  EXPECT_STREQ(once.rec.message, "QE_TOO_MANY:\n  Too many iterations (1).");
  EXPECT_NE(once.cluster_of[0], -7);
  EXPECT_EQ(kmeans(nullptr, 0).rec.code, QE_INT_ARG_LE);
}

}  // namespace QEL_UNITY_ID
}  // namespace
