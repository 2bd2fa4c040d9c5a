// g13bec's covariance of the estimates of autoregressive models: the
// Gauss-Newton matrix of the exact sum of squares, the squares of the
// residuals less those of the autoregressive initial terms, against an
// independent transcription in R (explicit matrices, complex-step
// derivatives) on Lake Huron's levels (AR(2) with a mean), on Nottingham's
// temperatures ((1,0,0)(1,0,0) of period 12 with a mean) and on the airline
// passengers ((1,1,0)(1,1,0) of period 12); and, for Lake Huron, the
// standard deviations of a full fit against R's standard errors and
// against a parametric bootstrap of R's estimates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "timeseries/multi_input/tests/exact_covariance_reference.h"
#include "timeseries/multi_input/tests/lake_huron_bootstrap.h"
#include "timeseries/qel_g13.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::exact_covariance;
namespace boot = qel::reference::lake_huron_bootstrap;

// g13bec on one case through a quiet option record, from the parameters
// `start`, with the constant estimated when the case has a mean.
struct CaseFit {
  const ref::AutoregressiveCase &c;
  QelTsaOptions o{};
  std::vector<double> para, sd;
  double rss = 0, objf = 0, df = 0;
  QelErrorRecord fail{};

  CaseFit(const ref::AutoregressiveCase &c, const double *start, int max_iter)
      : c(c), para(start, start + c.npara), sd(c.npara, -1.0) {
    g13bxc(&o);
    o.print_level = Qel_NoPrint;
    o.list = 0;
    o.cfixed = c.mean ? 0 : 1;
    o.max_iter = max_iter;
    QelArimaOrders a{c.orders[0], c.orders[1], c.orders[2], c.orders[3], c.orders[4], c.orders[5], c.orders[6]};
    g13bec(&a, 1, nullptr, para.data(), c.npara, c.n, c.y, 1, sd.data(), &rss, &objf, &df, &o, &fail);
  }
  ~CaseFit() { g13xzc(&o); }
  CaseFit(const CaseFit &) = delete;
  CaseFit &operator=(const CaseFit &) = delete;
  double corr(int j, int k) const { return o.par_corr[j * o.tdpar_corr + k]; }
};

const ref::AutoregressiveCase &lake_huron() {
  for (const auto &c : ref::kCases)
    if (std::string(c.name) == "lake_huron") return c;
  return ref::kCases[0];
}

// At R's autoregressive estimates with the mean at its least sum of
// squares (where g13bec's exact solve of the constant leaves it), with no
// iteration: the standard deviations and correlations are the
// transcription's, and rss is the exact sum of squares.  Both sides
// differentiate exactly and sum at most 240 products per element of M
// (about 3e-14 relative); M^-1 amplifies that by at most M's condition
// (2900 for Nottingham's model, below 70 for the others), so the results
// agree to 1e-10.
TEST(TsaExactCovariance, AutoregressiveModelsMatchAnIndependentTranscription) {
  for (const auto &c : ref::kCases) {
    SCOPED_TRACE(c.name);
    CaseFit f(c, c.para, 0);
    ASSERT_EQ(f.fail.code, 0) << f.fail.message;
    EXPECT_EQ(f.o.iter, 0);
    EXPECT_NEAR(f.rss, c.rss, 1.0e-12 * c.rss);
    const int nest = c.npara - (c.mean ? 0 : 1);
    for (int j = 0; j < c.npara; ++j) {
      if (j < nest)
        EXPECT_NEAR(f.sd[j], c.sd[j], 1.0e-10 * c.sd[j]) << j;
      else
        EXPECT_EQ(f.sd[j], 0.0) << j;
      for (int k = 0; k < c.npara; ++k)
        EXPECT_NEAR(f.corr(j, k), c.corr[j * c.npara + k], 1.0e-10) << j << "," << k;
    }
  }
}

// The fit from a neutral start on Lake Huron's levels: the estimates are
// R's exact maximum-likelihood ones (to a thousandth of their standard
// deviations, as the optimisers' stopping rules leave them); se(mean) is
// within 2% of R's (from its numerical Hessian: a different estimate of
// the same variance); and every standard deviation is within 5% of the
// spread of R's estimates over the parametric bootstrap (5000 replicates,
// each standard deviation known to about 1%: about 5 of its standard
// errors).
TEST(TsaExactCovariance, LakeHuronStandardDeviationsMatchRAndTheBootstrap) {
  const auto &c = lake_huron();
  const double start[3] = {0.1, 0.1, 0.0};
  CaseFit f(c, start, -11111);
  ASSERT_EQ(f.fail.code, 0) << f.fail.message;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.para[k], c.r_para[k], 1.0e-3 * c.r_se[k]) << k;
  EXPECT_NEAR(f.sd[2], c.r_se[2], 0.02 * c.r_se[2]);
  ASSERT_EQ(boot::kKept, boot::kReplicates);
  for (int k = 0; k < 3; ++k) {
    EXPECT_LT(boot::kSdError[k], 0.012 * boot::kSd[k]) << k;
    EXPECT_NEAR(f.sd[k], boot::kSd[k], 0.05 * boot::kSd[k]) << k;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
