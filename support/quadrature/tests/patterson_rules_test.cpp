// The tables of Patterson's nested rules: the quoted leading entries, the
// agreement of the 10- and 21-point rules with mpmath's Gauss rule and the
// Kronrod table, and every stage's exactness on the even powers up to its
// degree (the odd ones hold by symmetry).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "support/quadrature/kronrod_rules.h"
#include "support/quadrature/patterson_rules.h"

namespace {
namespace QEL_UNITY_ID {

using namespace qel::quad;

#include "support/quadrature/tests/quadrature_gauss_reference.inc"

// std::pow rather than repeated products, whose rounding grows with k.
double power(double x, int k) { return std::pow(x, k); }

// Relative error of a rule's estimate of the integral of x^k over [-1, 1],
// in units of the rounding that the stored nodes alone bring: a node
// rounded to a double by one part in 2^53 changes x^k by k parts.
double power_error(double estimate, int k) {
  const double exact = 2.0 / (k + 1);
  return std::fabs(estimate - exact) / exact / ((k + 1) * 1.1102230246251565e-16);
}

TEST(PattersonRules, QuotedLeadingEntries) {
  EXPECT_EQ(kPatterson[0], 0.7745966692414834);  // sqrt(0.6)
  EXPECT_EQ(kPatterson[1], 5.0 / 9.0);
  EXPECT_EQ(kPatterson[2], 8.0 / 9.0);
  const int starts[] = {0, 3, 9, 21, 45, 93, 189};
  for (int s = 0; s < 7; ++s) EXPECT_EQ(kPattersonStageStart[s], starts[s]);
}

TEST(PattersonRules, EachStageOfTheSequenceTo255PointsIsExactToItsDegree) {
  // Degrees of the rules of 3, 7, ..., 255 points: (3N + 1)/2 after the
  // Gauss rule's 5.
  const int degree[] = {5, 11, 23, 47, 95, 191, 383};
  std::vector<double> kept;  // nodes of the pair sums, in the order formed
  for (int stage = 1; stage <= 7; ++stage) {
    const double *t = kPatterson + kPattersonStageStart[stage - 1];
    std::vector<double> reweight(t, t + kept.size());
    t += kept.size();
    std::vector<double> node, weight;
    for (int j = 0; j < (1 << (stage - 1)); ++j) {
      node.push_back(*t++);
      weight.push_back(*t++);
    }
    const double centre = *t++;
    const std::ptrdiff_t used = t - kPatterson;
    EXPECT_EQ(used, stage < 7 ? kPattersonStageStart[stage] : 381);
    // New nodes lie in (0, 1), decreasing.
    for (std::size_t j = 0; j < node.size(); ++j) {
      EXPECT_GT(node[j], 0.0);
      EXPECT_LT(node[j], 1.0);
      if (j > 0) {
        EXPECT_LT(node[j], node[j - 1]);
      }
    }
    double worst = 0.0;
    int worst_k = -1;
    for (int k = 0; k <= degree[stage - 1]; k += 2) {
      double sum = k == 0 ? centre : 0.0;
      for (std::size_t i = 0; i < kept.size(); ++i) sum += reweight[i] * 2.0 * power(kept[i], k);
      for (std::size_t j = 0; j < node.size(); ++j) sum += weight[j] * 2.0 * power(node[j], k);
      if (power_error(sum, k) > worst) {
        worst = power_error(sum, k);
        worst_k = k;
      }
    }
    EXPECT_LT(worst, 4.0) << "stage " << stage << ", worst at x^" << worst_k;
    kept.insert(kept.end(), node.begin(), node.end());
  }
  EXPECT_EQ(kept.size(), 127u);
}

TEST(PattersonRules, TenPointRuleIsGaussAndTwentyOneIsKronrod) {
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(kQngX1[k], kMpmathGaussNodes10[k]);
    EXPECT_EQ(kQngW10[k], kMpmathGaussWeights10[k]);
    // Gauss nodes sit at even places of the Kronrod abscissae, the others at odd ones.
    EXPECT_EQ(kQngX1[k], kXgk21[2 * k + 1]);
    EXPECT_EQ(kQngX2[k], kXgk21[2 * k]);
    EXPECT_EQ(kQngW21a[k], kWgk21[2 * k + 1]);
    EXPECT_EQ(kQngW21b[k], kWgk21[2 * k]);
  }
  EXPECT_EQ(kQngW21b[5], kWgk21[10]);
}

TEST(PattersonRules, EachStageOfTheSequenceTo87PointsIsExactToItsDegree) {
  struct Stage {
    int degree;
    std::vector<double> nodes, weights;  // positive nodes and their weights
    double centre;
  };
  std::vector<double> x12(kQngX1, kQngX1 + 5);
  x12.insert(x12.end(), kQngX2, kQngX2 + 5);
  std::vector<double> x123 = x12;
  x123.insert(x123.end(), kQngX3, kQngX3 + 11);
  std::vector<double> x1234 = x123;
  x1234.insert(x1234.end(), kQngX4, kQngX4 + 22);
  std::vector<double> w21(kQngW21a, kQngW21a + 5);
  w21.insert(w21.end(), kQngW21b, kQngW21b + 5);
  std::vector<double> w43(kQngW43a, kQngW43a + 10);
  w43.insert(w43.end(), kQngW43b, kQngW43b + 11);
  std::vector<double> w87(kQngW87a, kQngW87a + 21);
  w87.insert(w87.end(), kQngW87b, kQngW87b + 22);
  const Stage stages[] = {
      {19, std::vector<double>(kQngX1, kQngX1 + 5), std::vector<double>(kQngW10, kQngW10 + 5), 0.0},
      {31, x12, w21, kQngW21b[5]},
      {65, x123, w43, kQngW43b[11]},
      {131, x1234, w87, kQngW87b[22]},
  };
  for (const Stage &s : stages) {
    double worst = 0.0;
    for (int k = 0; k <= s.degree; k += 2) {
      double sum = k == 0 ? s.centre : 0.0;
      for (std::size_t i = 0; i < s.nodes.size(); ++i) sum += s.weights[i] * 2.0 * power(s.nodes[i], k);
      worst = std::max(worst, power_error(sum, k));
    }
    EXPECT_LT(worst, 4.0) << 2 * s.nodes.size() + (s.centre != 0.0 ? 1 : 0) << " points";
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
