// Hierarchical clustering (g03ecc) against the plain scan over every active
// pair at every step, kept here as the oracle: the same merges, merge
// distances (to the bit), updated distances, dendrogram order and report
// for every update rule, on random points, on integer points with many
// equal distances, on all distances equal, on a chain, and on infinite
// distances whose updates turn into NaN; then against R's hclust on 200
// points; a NaN distance is refused before any clustering.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "multivar/g03/internal_clustering.h"
#include "multivar/g03/qel_g03.h"
#include "multivar/g03/tests/hierarchical_clustering_reference.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Outcome {
  std::vector<int> low, high, order;
  std::vector<double> cd, dord, d;
  int code = -1;
};

// The scan as the clustering is defined: at every step every active pair
// (i = 2..n, j = 1..i-1) is looked at and a pair <= the smallest so far
// replaces it; then the Lance-Williams update of every other active
// cluster's distance to the merged one.
Outcome plain_scan(int method, int n, std::vector<double> d) {
  Outcome o;
  o.low.assign(n - 1, 0);
  o.high.assign(n - 1, 0);
  o.cd.assign(n - 1, 0.0);
  o.order.assign(n, 0);
  o.dord.assign(n, 0.0);
  auto at = [&d](int i, int j) -> double & {
    return i > j ? d[static_cast<std::size_t>(i) * (i - 1) / 2 + j] : d[static_cast<std::size_t>(j) * (j - 1) / 2 + i];
  };
  std::vector<int> size(n, 1);
  bool decreasing = false;
  for (int step = 0; step < n - 1; ++step) {
    int bi = -1, bj = -1;
    double best = 0.0;
    for (int i = 1; i < n; ++i) {
      if (size[i] == 0) continue;
      for (int j = 0; j < i; ++j) {
        if (size[j] == 0) continue;
        if (bi < 0 || at(i, j) <= best) {
          best = at(i, j);
          bi = i;
          bj = j;
        }
      }
    }
    o.low[step] = bj + 1;
    o.high[step] = bi + 1;
    o.cd[step] = best;
    if (step > 0 && o.cd[step] < o.cd[step - 1]) decreasing = true;
    if (step == n - 2) break;
    for (int h = 0; h < n; ++h) {
      if (size[h] == 0 || h == bi || h == bj) continue;
      at(h, bj) = qel::qel_lance_williams(method, at(h, bj), at(h, bi), best, size[bj], size[bi], size[h]);
    }
    size[bj] += size[bi];
    size[bi] = 0;
  }
  std::vector<int> iwk(2 * n);
  const bool placed = qel::qel_dendrogram_order(n, o.low.data(), o.high.data(), o.cd.data(), o.order.data(),
                                                o.dord.data(), iwk.data());
  o.code = !placed ? QE_INTERNAL_ERROR : decreasing ? QE_DENDROGRAM : 0;
  o.d = std::move(d);
  return o;
}

Outcome run(int method, int n, std::vector<double> d) {
  Outcome o;
  o.low.assign(n - 1, -9);
  o.high.assign(n - 1, -9);
  o.cd.assign(n - 1, -9.0);
  o.order.assign(n, -9);
  o.dord.assign(n, -9.0);
  QelErrorRecord rec{};
  g03ecc(Qel_SingleLink + method - 1, n, d.data(), o.low.data(), o.high.data(), o.cd.data(), o.order.data(),
         o.dord.data(), &rec);
  o.code = rec.code;
  o.d = std::move(d);
  return o;
}

// Equal to the bit (NaN payloads aside), with the first difference named.
void expect_same_bits(const std::vector<double> &got, const std::vector<double> &want, const char *what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t k = 0; k < got.size(); ++k) {
    const bool same = (std::isnan(got[k]) && std::isnan(want[k])) ||
                      std::bit_cast<std::uint64_t>(got[k]) == std::bit_cast<std::uint64_t>(want[k]);
    ASSERT_TRUE(same) << what << "[" << k << "]: " << got[k] << " against the scan's " << want[k];
  }
}

void expect_as_the_scan(int method, int n, const std::vector<double> &d) {
  const Outcome want = plain_scan(method, n, d);
  const Outcome got = run(method, n, d);
  EXPECT_EQ(got.code, want.code);
  for (int k = 0; k < n - 1; ++k) {
    ASSERT_EQ(got.low[k], want.low[k]) << "merge " << k;
    ASSERT_EQ(got.high[k], want.high[k]) << "merge " << k;
  }
  expect_same_bits(got.cd, want.cd, "cd");
  EXPECT_EQ(got.order, want.order);
  expect_same_bits(got.dord, want.dord, "dord");
  expect_same_bits(got.d, want.d, "d");
}

// Packed distances of points (rows of dim coordinates): euclidean as R's
// dist forms it, optionally squared afterwards as dist(x)^2; or the sum of
// absolute differences.
enum class Metric { Euclid, Squared, Manhattan };
std::vector<double> distances(const std::vector<double> &x, int n, int dim, Metric metric) {
  std::vector<double> d;
  d.reserve(static_cast<std::size_t>(n) * (n - 1) / 2);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      double s = 0.0;
      for (int v = 0; v < dim; ++v) {
        const double t = x[static_cast<std::size_t>(i) * dim + v] - x[static_cast<std::size_t>(j) * dim + v];
        s += metric == Metric::Manhattan ? std::fabs(t) : t * t;
      }
      if (metric != Metric::Manhattan) {
        s = std::sqrt(s);
        if (metric == Metric::Squared) s *= s;
      }
      d.push_back(s);
    }
  return d;
}

// The centroid and median rules on squared distances, the others on
// distances (as hclust is used).
Metric metric_for(int method) { return method == 4 || method == 5 ? Metric::Squared : Metric::Euclid; }

TEST(HierarchicalClusteringScan, RandomPointsEveryRule) {
  std::mt19937_64 gen(20261215);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int n = 300, dim = 4;
  std::vector<double> x(n * dim);
  for (double &t : x) t = unit(gen);
  // A chain: points on a line with growing gaps, each nearest to the one
  // before, so that nearest pairs move along the whole line.
  const int chain = 150;
  std::vector<double> line(chain);
  for (int i = 0; i < chain; ++i) line[i] = std::pow(1.03, i) + 1e-3 * unit(gen);
  for (int method = 1; method <= 6; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    expect_as_the_scan(method, n, distances(x, n, dim, metric_for(method)));
    expect_as_the_scan(method, chain, distances(line, chain, 1, metric_for(method)));
  }
}

// Integer coordinates on a small grid: many coinciding points (distance 0)
// and many exactly equal distances, so the tie rule decides most merges.
TEST(HierarchicalClusteringScan, ManyEqualDistancesEveryRule) {
  std::mt19937_64 gen(7);
  std::uniform_int_distribution<int> coordinate(0, 4);
  const int n = 160, dim = 3;
  std::vector<double> x(n * dim);
  for (double &t : x) t = coordinate(gen);
  const std::vector<double> all_equal(60 * 59 / 2, 1.0);
  for (int method = 1; method <= 6; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    expect_as_the_scan(method, n, distances(x, n, dim, Metric::Squared));
    expect_as_the_scan(method, n, distances(x, n, dim, Metric::Manhattan));
    expect_as_the_scan(method, 60, all_equal);
  }
}

// Three groups infinitely far apart: once a merge distance is infinite the
// centroid, median and minimum-variance updates give NaN (inf - inf), and
// the clustering still ends after n - 1 steps with the scan's history; a
// scattering of infinite distances among finite ones likewise.
TEST(HierarchicalClusteringScan, InfiniteDistancesEveryRule) {
  const int n = 30;
  std::vector<double> groups;
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) groups.push_back(i % 3 == j % 3 ? 1.0 + (i * 7 + j * 3) % 5 : kInf);
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int method = 1; method <= 6; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    expect_as_the_scan(method, n, groups);
    // From a few infinite distances to mostly infinite ones.
    for (double share : {0.2, 0.5, 0.8, 0.95}) {
      SCOPED_TRACE("share " + std::to_string(share));
      for (int repeat = 0; repeat < 5; ++repeat) {
        std::vector<double> scattered(n * (n - 1) / 2);
        for (double &t : scattered) t = unit(gen) < share ? kInf : std::floor(4.0 * unit(gen));
        expect_as_the_scan(method, n, scattered);
      }
    }
  }
  // The centroid rule on the groups: two merges at infinity, the second
  // at the NaN that the first left.
  const Outcome centroid = run(4, n, groups);
  EXPECT_EQ(centroid.cd[n - 3], kInf);
  EXPECT_TRUE(std::isnan(centroid.cd[n - 2]));
}

TEST(HierarchicalClusteringScan, NanDistanceIsRefused) {
  std::vector<double> d(45, 2.0);
  d[17] = std::nan("");
  for (int method = 1; method <= 6; ++method) {
    QelErrorRecord rec{};
    std::vector<int> low(9, -9), high(9, -9), order(10, -9);
    std::vector<double> cd(9, -9.0), dord(10, -9.0);
    g03ecc(Qel_SingleLink + method - 1, 10, d.data(), low.data(), high.data(), cd.data(), order.data(), dord.data(),
           &rec);
    EXPECT_EQ(rec.code, QE_REALARR) << method;
    EXPECT_NE(std::string(rec.message).find("d[17] = "), std::string::npos) << rec.message;
    EXPECT_EQ(low, std::vector<int>(9, -9));
    EXPECT_EQ(cd, std::vector<double>(9, -9.0));
  }
}

// hclust's merges (in the library's numbering) and heights in merge order;
// the heights to a few rounding errors of the update arithmetic.
TEST(HierarchicalClusteringScan, AgreesWithRHclust) {
  const std::vector<double> x(ref::kHclustPoints, ref::kHclustPoints + ref::kHclustN * ref::kHclustDim);
  const int n = ref::kHclustN;
  for (const ref::HclustCase &c : ref::kHclustCases) {
    SCOPED_TRACE("method " + std::to_string(c.method));
    const Outcome got =
        run(c.method, n, distances(x, n, ref::kHclustDim, c.squared ? Metric::Squared : Metric::Euclid));
    bool increasing = true;
    for (int k = 0; k < n - 1; ++k) {
      EXPECT_EQ(got.low[k], c.low[k]) << "merge " << k;
      EXPECT_EQ(got.high[k], c.high[k]) << "merge " << k;
      EXPECT_NEAR(got.cd[k], c.height[k], 1e-13 * c.height[k]) << "merge " << k;
      if (k > 0 && c.height[k] < c.height[k - 1]) increasing = false;
    }
    EXPECT_EQ(got.code, increasing ? 0 : QE_DENDROGRAM);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
