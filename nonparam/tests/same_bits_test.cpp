// The nonparametric results that every build must give bit for bit (see
// testing/same_bits.h): robust estimates, the rank, sign,
// distribution and randomness tests with their exact and approximate
// probabilities, smoothing and density estimation, contingency tables and
// survival analysis.  Every input is a literal or made from literals by
// exact arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nonparam/g07/qel_g07.h"
#include "nonparam/g08/qel_g08.h"
#include "nonparam/g10/qel_g10.h"
#include "nonparam/g11/qel_g11.h"
#include "nonparam/g12/qel_g12.h"
#include "nonparam/tests/same_bits_table.h"
#include "testing/same_bits.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
namespace table = qel::testing::same_bits_table;

// The fail codes of a section's calls, in call order: recorded as one row.
using Codes = qel::testing::FailCodes<QelErrorRecord>;

// Twenty observations with ties and an outlier, and a second sample.
const std::vector<double> kX = {4.5, 2.25, 7.0, 2.25,  9.5, 1.0, 6.75, 3.5, 4.5, 8.0,
                                0.5, 5.25, 4.5, 31.75, 3.0, 6.0, 2.0,  7.5, 1.5, 5.0};
// Runs each nonparametric routine on fixed inputs and hands every result to SameBits, under a
// label within one section of table::kTable. Each TEST opens a section and gathers the outputs of
// a group of calls into a row of doubles or ints, which it adds under a label. Every call goes
// through Codes, which records each call's fail code in order, and the section ends with those
// codes as one more row. kX and kY are the shared samples. uniform_points makes larger uniform
// samples in exact integer steps, and huber_psi and huber_chi are the user functions that g07dcc
// calls.
const std::vector<double> kY = {5.5, 3.25, 8.0, 6.75, 10.5, 4.0, 7.25, 9.0, 4.5, 12.0, 6.0, 2.5, 7.0, 11.25, 8.5};

// n points in [0, 1) from a multiplicative congruential generator in exact
// integer arithmetic.
std::vector<double> uniform_points(int n, std::int64_t seed) {
  // For a seed from 1 to m - 1, s stays in that range and s * a stays below m * a, well inside 64
  // bits, so every step is exact on every build; a seed of 0 gives all zeros.
  constexpr std::int64_t m = 2147483647, a = 48271;
  std::vector<double> x;
  std::int64_t s = seed;
  for (int i = 0; i < n; ++i) {
    s = s * a % m;
    // For a nonzero seed the quotient lies strictly between 0 and 1.
    x.push_back(static_cast<double>(s) / static_cast<double>(m));
  }
  return x;
}

// Clipping at 1.5: 2.0 becomes 1.5, -3 becomes -1.5, and 0.4 stays as it is.
double clipped(double t) { return t < -1.5 ? -1.5 : (t > 1.5 ? 1.5 : t); }
double huber_psi(double t, void *) { return clipped(t); }
// Half the square of the clipped value: t = 2.0 gives 1.5 * 1.5 / 2 = 1.125.
double huber_chi(double t, void *) {
  const double c = clipped(t);
  return c * c / 2.0;
}

TEST(SameBits, RobustEstimates) {
  SameBits bits(table::kTable, "g07");
  Codes codes;
  const int n = static_cast<int>(kX.size());
  std::vector<double> row;
  {
    // y is the routine's work array; only the three summaries are kept.
    std::vector<double> y(kX.size());
    double xme = -1.0, xmd = -1.0, xsd = -1.0;
    codes.call([&](QelErrorRecord *f) { g07dac(n, kX.data(), y.data(), &xme, &xmd, &xsd, f); });
    row = {xme, xmd, xsd};
    // The second call covers all 15 values of kY.
    codes.call([&](QelErrorRecord *f) { g07dac(15, kY.data(), y.data(), &xme, &xmd, &xsd, f); });
    row.insert(row.end(), {xme, xmd, xsd});
    bits.add("g07dac", row);
  }
  // Each psi function, estimating sigma or holding it, from the median
  // start and from given values.
  row.clear();
  std::vector<int> iterations;
  // Four psi kinds by two sigma modes by two starting sigmas: 16 calls of three values each.
  for (Qel_PsiKind psi : {Qel_Lsq, Qel_HuberFun, Qel_HampelFun, Qel_AndrewFun})
    for (Qel_SigmaUpdateKind sig : {Qel_SigmaSimul, Qel_SigmaBypas})
      for (double sigma0 : {0.0, 2.5}) {
        // Declared inside the loop, so each call starts from 4.0 and sigma0 rather than the last
        // estimate.
        double theta = 4.0, sigma = sigma0;
        std::vector<double> rs(kX.size()), sorted(kX.size());
        int nit = -1;
        codes.call([&](QelErrorRecord *f) {
          g07dbc(sig, n, kX.data(), psi, 1.5, 1.5, 3.0, 4.5, 1.5, &theta, &sigma, 100, 1e-10, rs.data(), &nit,
                 sorted.data(), f);
        });
        // rs[13] belongs to the outlier 31.75 in kX.
        row.insert(row.end(), {theta, sigma, rs[13]});
        // Iteration counts are kept apart from the doubles and added as a row of their own.
        iterations.push_back(nit);
      }
  bits.add("g07dbc", row);
  row.clear();
  for (int isigma : {1, 0}) {
    double theta = 0.0, sigma = 0.0;
    std::vector<double> rs(kX.size());
    int nit = -1;
    codes.call([&](QelErrorRecord *f) {
      // huber_chi and huber_psi ignore their void pointer, so nothing is passed for it.
      g07dcc(huber_chi, huber_psi, isigma, n, kX.data(), 0.3893, &theta, &sigma, 100, 1e-10, rs.data(), &nit, nullptr,
             f);
    });
    // rs[0] is an ordinary observation and rs[13] the outlier.
    row.insert(row.end(), {theta, sigma, rs[0], rs[13]});
    iterations.push_back(nit);
  }
  bits.add("g07dcc", row);
  bits.add("g07dbc g07dcc iterations", iterations);
  // Two-sample t test from summaries, each tail, equal and unequal
  // variances.
  row.clear();
  // Two variance kinds by three tails: six groups of five values.
  for (Qel_PopVariance equal : {Qel_PopVarEqual, Qel_PopVarNotEqual})
    for (Qel_TailKind tail : {Qel_TwoTail, Qel_LowerTail, Qel_UpperTail}) {
      double t = -1.0, df = -1.0, prob = -1.0, dl = -1.0, du = -1.0;
      codes.call([&](QelErrorRecord *f) {
        g07cac(tail, equal, 12, 9, 3.25, 4.75, 1.5, 2.625, 0.95, &t, &df, &prob, &dl, &du, f);
      });
      row.insert(row.end(), {t, df, prob, dl, du});
    }
  bits.add("g07cac", row);
  row.clear();
  // Four trimming proportions from 0 to 0.45; k is stored as a double so it can share the row.
  for (double alpha : {0.0, 0.1, 0.25, 0.45}) {
    double tmean = -1.0, wmean = -1.0, tvar = -1.0, wvar = -1.0;
    int k = -1;
    std::vector<double> sx(kX.size());
    codes.call([&](QelErrorRecord *f) { g07ddc(n, kX.data(), alpha, &tmean, &wmean, &tvar, &wvar, &k, sx.data(), f); });
    row.insert(row.end(), {tmean, wmean, tvar, wvar, static_cast<double>(k)});
  }
  bits.add("g07ddc", row);
  // Censored Normal sample: exact, right-, left- and interval-censored
  // observations, by EM and by Newton-Raphson.
  row.clear();
  {
    const double x[12] = {4.5, 2.25, 7.0, 6.0, 9.5, 1.0, 6.75, 3.5, 5.0, 8.0, 0.5, 5.25};
    // xc is nonzero only for the two observations with ic 3, pairing 6.0 with 7.5 and 5.0 with
    // 6.25.
    const double xc[12] = {0, 0, 0, 7.5, 0, 0, 0, 0, 6.25, 0, 0, 0};
    // By code: six 0s, and two each of 1, 2 and 3.
    const int ic[12] = {0, 0, 1, 3, 1, 2, 0, 0, 3, 0, 2, 0};
    for (Qel_CensoredMethod method : {Qel_CE_EM, Qel_CE_NR}) {
      // xmu and xsig start at 0 for both methods, so neither method starts from the other's
      // estimate.
      double xmu = 0.0, xsig = 0.0, sexmu = -1.0, sexsig = -1.0, corr = -1.0, dev = -1.0;
      int nobs[4] = {-1, -1, -1, -1}, nit = -1;
      codes.call([&](QelErrorRecord *f) {
        g07bbc(method, 12, x, xc, ic, &xmu, &xsig, 1e-8, 200, &sexmu, &sexsig, &corr, &dev, nobs, &nit, f);
      });
      row.insert(row.end(), {xmu, xsig, sexmu, sexsig, corr, dev});
      row.insert(row.end(), nobs, nobs + 4);
    }
  }
  bits.add("g07bbc", row);
  // Hodges-Lehmann estimates and rank intervals, exact and by search.
  row.clear();
  for (Qel_RankCIMethod method : {Qel_RCI_Exact, Qel_RCI_Approx}) {
    // The six outputs are gathered in one array and written as a block; g07ebc reuses the same
    // array.
    double v[6] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
    codes.call(
        [&](QelErrorRecord *f) { g07eac(method, n, kX.data(), 0.95, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], f); });
    row.insert(row.end(), v, v + 6);
    codes.call([&](QelErrorRecord *f) {
      // The two-sample interval uses all of kX and kY at 0.9 instead of 0.95.
      g07ebc(method, n, kX.data(), 15, kY.data(), 0.9, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], f);
    });
    row.insert(row.end(), v, v + 6);
  }
  bits.add("g07eac g07ebc", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, RankAndSignTests) {
  SameBits bits(table::kTable, "g08 rank");
  Codes codes;
  const int n = static_cast<int>(kX.size());
  std::vector<double> row;
  {
    int is = -1, non_tied = -1;
    double p = -1.0;
    // The first 15 values of kX paired with all of kY.
    codes.call([&](QelErrorRecord *f) { g08aac(15, kX.data(), kY.data(), &is, &p, &non_tied, f); });
    row = {p, static_cast<double>(is), static_cast<double>(non_tied)};
    int i1 = -1, i2 = -1;
    codes.call([&](QelErrorRecord *f) { g08acc(n, kX.data(), 15, kY.data(), &i1, &i2, &p, f); });
    row.insert(row.end(), {p, static_cast<double>(i1), static_cast<double>(i2)});
    // The first 8 of kX against the first 6 of kY give a small-sample case.
    codes.call([&](QelErrorRecord *f) { g08acc(8, kX.data(), 6, kY.data(), &i1, &i2, &p, f); });
    row.insert(row.end(), {p, static_cast<double>(i1), static_cast<double>(i2)});
    bits.add("g08aac g08acc", row);
  }
  {
    double fr = -1.0, p = -1.0, h = -1.0, q = -1.0;
    // The first 18 values of kX read as a 3 by 6 array with leading dimension 6.
    codes.call([&](QelErrorRecord *f) { g08aec(3, 6, kX.data(), 6, &fr, &p, f); });
    // Group sizes 6, 8 and 6 add up to all 20 observations.
    const int l[3] = {6, 8, 6};
    codes.call([&](QelErrorRecord *f) { g08afc(3, l, kX.data(), n, &h, &q, f); });
    bits.add("g08aec g08afc", {fr, p, h, q});
  }
  // Signed ranks: exact (at most 80 differences) and Normal (more), each
  // tail, zero differences ranked or left out.
  row.clear();
  std::vector<double> long_sample;
  // i * 37 mod 101 differs for every i below 101, so the 95 values have no ties; the value at i =
  // 59 equals 4.5 and gives a zero difference, as do kX's three 4.5s.
  for (int i = 0; i < 95; ++i) long_sample.push_back(((i * 37) % 101) * 0.25 - 11.0);
  // kX gives 20 differences, within the exact limit; long_sample gives 95, beyond it.
  for (const std::vector<double> *x : {&kX, static_cast<const std::vector<double> *>(&long_sample)})
    for (Qel_SignZerosKind zeros : {Qel_IncSignZerosY, Qel_IncSignZerosN})
      for (Qel_TailKind tail : {Qel_TwoTail, Qel_LowerTail, Qel_UpperTail}) {
        double w = -1.0, z = -1.0, p = -1.0;
        int n1 = -1;
        codes.call([&](QelErrorRecord *f) {
          g08agc(static_cast<int>(x->size()), x->data(), 4.5, tail, zeros, &w, &z, &p, &n1, f);
        });
        row.insert(row.end(), {w, z, p, static_cast<double>(n1)});
      }
  bits.add("g08agc", row);
  row.clear();
  for (Qel_ProbMethod exact : {Qel_CompProbExact, Qel_CompProbApprox})
    for (Qel_TailKind tail : {Qel_TwoTail, Qel_LowerTail, Qel_UpperTail}) {
      double u = -1.0, z = -1.0, p = -1.0;
      codes.call([&](QelErrorRecord *f) { g08amc(n, kX.data(), 15, kY.data(), tail, exact, &u, &z, &p, f); });
      row.insert(row.end(), {u, z, p});
      // The last six values of kX against the first five of kY.
      codes.call([&](QelErrorRecord *f) { g08amc(6, kX.data() + 14, 5, kY.data(), tail, exact, &u, &z, &p, f); });
      row.insert(row.end(), {u, z, p});
    }
  bits.add("g08amc", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, DistributionTests) {
  SameBits bits(table::kTable, "g08 distribution");
  Codes codes;
  std::vector<double> row;
  // Forty uniform points for the Uniform(0, 1) test.
  const std::vector<double> u = uniform_points(40, 12345);
  std::vector<double> pos;  // positive values for the gamma and exponential
  // Halving and adding 0.125 keeps every value above 0: the smallest, 0.5, becomes 0.375.
  for (double v : kX) pos.push_back(v * 0.5 + 0.125);
  struct Ks {
    const std::vector<double> *x;
    Qel_DistributionKind dist;
    double par[2];
    Qel_ParaEstimKind estima;
  };
  const Ks ks[] = {
      {&u, Qel_Uniform, {0.0, 1.0}, Qel_ParaSupplied},        {&kX, Qel_Normal, {5.0, 3.0}, Qel_ParaSupplied},
      {&kX, Qel_Normal, {0.0, 0.0}, Qel_ParaEstimated},       {&pos, Qel_Gamma, {2.0, 1.5}, Qel_ParaSupplied},
      {&pos, Qel_Exponential, {0.0, 0.0}, Qel_ParaEstimated}, {&kY, Qel_Poisson, {7.0, 0.0}, Qel_ParaSupplied}};
  for (const Ks &k : ks)
    for (Qel_TestStatisticsKind dtype : {Qel_TestStatisticsDAbs, Qel_TestStatisticsDPos, Qel_TestStatisticsDNeg}) {
      // par is copied fresh for each call and recorded after it, so any values the routine writes
      // there are compared as well.
      double par[2] = {k.par[0], k.par[1]}, d = -1.0, z = -1.0, p = -1.0;
      codes.call([&](QelErrorRecord *f) {
        g08cbc(static_cast<int>(k.x->size()), k.x->data(), k.dist, par, k.estima, dtype, &d, &z, &p, f);
      });
      row.insert(row.end(), {d, z, p, par[0], par[1]});
    }
  bits.add("g08cbc", row);
  row.clear();
  for (Qel_TestStatisticsKind dtype : {Qel_TestStatisticsDAbs, Qel_TestStatisticsDPos, Qel_TestStatisticsDNeg}) {
    double d = -1.0, z = -1.0, p = -1.0;
    codes.call([&](QelErrorRecord *f) { g08cdc(20, kX.data(), 15, kY.data(), dtype, &d, &z, &p, f); });
    row.insert(row.end(), {d, z, p});
    // The 40 uniform points against the first seven values of kY: samples of different size and
    // scale.
    codes.call([&](QelErrorRecord *f) { g08cdc(40, u.data(), 7, kY.data(), dtype, &d, &z, &p, f); });
    row.insert(row.end(), {d, z, p});
  }
  bits.add("g08cdc", row);
  // Chi-square goodness of fit: Normal and exponential with supplied and
  // estimated parameters, and class probabilities.
  row.clear();
  {
    // Six classes, 50 observations in all, split by the five boundaries of cint or cexp.
    const int ifreq[6] = {4, 9, 15, 12, 7, 3};
    const double cint[5] = {-1.5, -0.5, 0.25, 1.0, 2.0};
    const double cexp[5] = {0.25, 0.5, 1.0, 1.75, 3.0};
    const double npar[2] = {0.125, 1.0}, epar[1] = {1.25};
    // The class probabilities 1/16, 3/16, 1/4, 1/4, 3/16 and 1/16 add up to 1.
    const double prob[6] = {0.0625, 0.1875, 0.25, 0.25, 0.1875, 0.0625};
    struct Gof {
      const double *cint;
      Qel_DistributionKind dist;
      const double *par;
      int npest;
      const double *prob;
    };
    for (const Gof g : {Gof{cint, Qel_Normal, npar, 0, nullptr}, Gof{cint, Qel_Normal, npar, 2, nullptr},
                        Gof{cexp, Qel_Exponential, epar, 0, nullptr}, Gof{cint, Qel_UserProb, nullptr, 0, prob}}) {
      double chisq = -1.0, p = -1.0, eval[6] = {-1, -1, -1, -1, -1, -1}, chisqi[6] = {-1, -1, -1, -1, -1, -1};
      int ndf = -1;
      codes.call([&](QelErrorRecord *f) {
        g08cgc(6, ifreq, g.cint, g.dist, g.par, g.npest, g.prob, &chisq, &p, &ndf, eval, chisqi, f);
      });
      row.insert(row.end(), {chisq, p, static_cast<double>(ndf)});
      row.insert(row.end(), eval, eval + 6);
      row.insert(row.end(), chisqi, chisqi + 6);
    }
  }
  bits.add("g08cgc", row);
  // Randomness: runs up, pairs, triplets and gaps.
  row.clear();
  {
    // 1200 points from another seed, shared by every randomness test below.
    const std::vector<double> v = uniform_points(1200, 271828);
    double chi = -1.0, df = -1.0, p = -1.0;
    int nruns = -1;
    codes.call([&](QelErrorRecord *f) { g08eac(1200, v.data(), 6, &nruns, &chi, &df, &p, f); });
    row.insert(row.end(), {chi, df, p, static_cast<double>(nruns)});
    codes.call([&](QelErrorRecord *f) { g08ebc(1200, v.data(), 4, 1, &chi, &df, &p, f); });
    row.insert(row.end(), {chi, df, p});
    codes.call([&](QelErrorRecord *f) { g08ebc(1200, v.data(), 3, 5, &chi, &df, &p, f); });
    row.insert(row.end(), {chi, df, p});
    codes.call([&](QelErrorRecord *f) { g08ecc(1200, v.data(), 3, &chi, &df, &p, f); });
    row.insert(row.end(), {chi, df, p});
    codes.call([&](QelErrorRecord *f) { g08edc(1200, v.data(), 0, 8, 0.0, 0.25, 1.0, &chi, &df, &p, f); });
    row.insert(row.end(), {chi, df, p});
    codes.call([&](QelErrorRecord *f) { g08edc(1200, v.data(), 50, 6, 0.5, 0.875, 1.0, &chi, &df, &p, f); });
    row.insert(row.end(), {chi, df, p});
  }
  bits.add("g08eac g08ebc g08ecc g08edc", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, RankRegression) {
  SameBits bits(table::kTable, "g08 regression");
  Codes codes;
  // Two samples of 7 and 5 observations, two covariates, row-major.
  const int nv[2] = {7, 5};
  const double y[12] = {3.5, 1.25, 4.0, 2.0, 6.5, 1.25, 5.0, 2.5, 0.75, 3.0, 4.25, 1.5};
  // 24 values: 12 rows of p = 2 covariates.
  const double x[24] = {1.0, 0.5, 2.0, -0.25, 1.5, 1.0,  0.5,  0.0,  3.0,  0.75, 0.25, -1.0,
                        2.5, 0.5, 1.0, 1.25,  0.5, -0.5, 1.75, 0.25, 2.25, 1.5,  0.75, 0.0};
  // Censoring flags for g08rbc: observations 2 and 5 in the first sample and 9 in the second.
  const int icen[12] = {0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0};
  // nmax is the larger sample size, 7; it sizes zin, eta and the packed vapvec of 7 * 8 / 2 = 28
  // entries.
  const int p = 2, nmax = 7;
  for (int idist : {1, 2, 3, 4}) {
    // parvar holds (p + 1) * p = 6 values and parest 4 * p + 1 = 9; parvar and zin are appended to
    // parest to form one row per idist.
    std::vector<double> parvar((p + 1) * p), zin(nmax), eta(nmax), vapvec(nmax * (nmax + 1) / 2), parest(4 * p + 1);
    std::vector<int> irank(nmax);
    codes.call([&](QelErrorRecord *f) {
      g08rac(Qel_RowMajor, 2, nv, y, p, x, p, idist, nmax, 1e-6, parvar.data(), p, irank.data(), zin.data(), eta.data(),
             vapvec.data(), parest.data(), f);
    });
    parest.insert(parest.end(), parvar.begin(), parvar.end());
    parest.insert(parest.end(), zin.begin(), zin.end());
    bits.add("g08rac idist " + std::to_string(idist), parest);
  }
  // gamma 0 and 1 select the two score kinds named in the row labels.
  for (double gamma : {0.0, 1.0}) {
    std::vector<double> parvar((p + 1) * p), zin(nmax), eta(nmax), vapvec(nmax * (nmax + 1) / 2), parest(4 * p + 1);
    std::vector<int> irank(nmax);
    codes.call([&](QelErrorRecord *f) {
      g08rbc(Qel_RowMajor, 2, nv, y, p, x, p, icen, gamma, nmax, 1e-6, parvar.data(), p, irank.data(), zin.data(),
             eta.data(), vapvec.data(), parest.data(), f);
    });
    parest.insert(parest.end(), parvar.begin(), parvar.end());
    parest.insert(parest.end(), vapvec.begin(), vapvec.end());
    bits.add(gamma == 0.0 ? "g08rbc hazard scores" : "g08rbc product scores", parest);
  }
  bits.add("fail codes", codes.v);
}

TEST(SameBits, Smoothing) {
  SameBits bits(table::kTable, "g10");
  Codes codes;
  // Scattered points merged by x, unweighted and weighted.
  {
    // Ten points on six distinct x values: 0.5, 1, 2, 3, 4.25 and 5.5.
    const double x[10] = {3.0, 1.0, 2.0, 3.0, 1.0, 5.5, 2.0, 4.25, 3.0, 0.5};
    const double y[10] = {1.5, 0.25, 2.0, 2.5, 0.75, 4.0, 1.0, 3.5, 2.0, -0.5};
    // The point at x = 5.5 has weight 0.
    const double w[10] = {1.0, 2.0, 0.5, 1.0, 1.0, 0.0, 3.0, 1.0, 2.0, 1.0};
    std::vector<double> row;
    for (const double *weights : {static_cast<const double *>(nullptr), w}) {
      double xs[10] = {}, ys[10] = {}, ws[10] = {}, rss = -1.0;
      int nord = -1;
      codes.call([&](QelErrorRecord *f) { g10zac(10, x, y, weights, &nord, xs, ys, ws, &rss, f); });
      // nord is clamped to 0..10 before slicing, so a failed call that leaves it at -1 gives an
      // empty slice instead of a bad range.
      const int m = std::clamp(nord, 0, 10);
      row.insert(row.end(), xs, xs + m);
      row.insert(row.end(), ys, ys + m);
      row.insert(row.end(), ws, ws + m);
      row.insert(row.end(), {rss, static_cast<double>(nord)});
    }
    bits.add("g10zac", row);
  }
  // Running medians, both compound smoothers.
  {
    std::vector<double> row;
    for (int smoother : {Qel_4253H, Qel_3RSSH}) {
      std::vector<double> smooth(kX.size()), rough(kX.size());
      codes.call([&](QelErrorRecord *f) {
        g10cac(smoother, static_cast<int>(kX.size()), kX.data(), smooth.data(), rough.data(), f);
      });
      row.insert(row.end(), smooth.begin(), smooth.end());
      row.insert(row.end(), rough.begin(), rough.end());
    }
    bits.add("g10cac", row);
  }
  // Kernel density through the FFT: grids of 64 and 90 (factors 2, 3, 5)
  // points, and one too narrow for the data (the warning).
  {
    std::vector<double> row;
    struct Grid {
      double window, low, high;
      int ns;
    };
    // 64 is a power of two and 90 = 2 * 3 * 3 * 5; the third grid, [0, 12], leaves out the outlier
    // 31.75.
    for (const Grid g : {Grid{1.5, -8.0, 40.0, 64}, Grid{0.75, -5.0, 17.5, 90}, Grid{2.0, 0.0, 12.0, 32}}) {
      std::vector<double> smooth(static_cast<std::size_t>(g.ns)), t(static_cast<std::size_t>(g.ns));
      codes.call([&](QelErrorRecord *f) {
        g10bac(static_cast<int>(kX.size()), kX.data(), g.window, g.low, g.high, g.ns, smooth.data(), t.data(), f);
      });
      row.insert(row.end(), smooth.begin(), smooth.end());
      // Only the last value of t is kept.
      row.push_back(t[static_cast<std::size_t>(g.ns - 1)]);
    }
    bits.add("g10bac", row);
  }
  // Smoothing splines: full fits, a partial fit then a quick refit, and
  // the smoothing parameter chosen by each criterion.
  {
    constexpr int n = 12;
    const double x[n] = {0.0, 0.5, 1.0, 1.75, 2.0, 3.0, 3.5, 4.25, 5.0, 6.0, 6.5, 8.0};
    const double y[n] = {4.25, 2.75, 2.5, 1.0, 1.25, 0.0, 0.25, -0.25, 0.5, 0.75, 1.75, 3.75};
    const double w[n] = {1.0, 2.0, 1.0, 0.5, 1.0, 1.0, 3.0, 1.0, 1.0, 0.25, 1.0, 1.0};
    std::vector<double> row;
    // c and comm live outside the loop, so each fit sees what the one before it left there; the
    // quick fit follows the partial one. The sizes are 3 * 11 = 33 and 9 * 12 + 13 = 121.
    std::vector<double> c(3 * (n - 1)), comm(9 * n + 13);
    struct Fit {
      Qel_SmoothFitMode mode;
      const double *weights;
      double rho;
    };
    for (const Fit fit : {Fit{Qel_SmoothFitFull, nullptr, 0.0}, Fit{Qel_SmoothFitFull, w, 0.5},
                          Fit{Qel_SmoothFitPartial, w, 2.0}, Fit{Qel_SmoothFitQuick, w, 40.0}}) {
      double yhat[n] = {}, res[n] = {}, h[n] = {}, rss = -1.0, df = -1.0;
      codes.call([&](QelErrorRecord *f) {
        g10abc(fit.mode, n, x, y, fit.weights, fit.rho, yhat, c.data(), &rss, &df, res, h, comm.data(), f);
      });
      row.insert(row.end(), yhat, yhat + n);
      row.insert(row.end(), h, h + n);
      row.insert(row.end(), {rss, df});
    }
    // c is recorded once, after the last fit.
    row.insert(row.end(), c.begin(), c.end());
    bits.add("g10abc", row);
    row.clear();
    // The two cross-validation minima inside [0, u], the generalised one
    // beyond a smaller u (the warning), and a target sum of leverages.
    struct Choice {
      Qel_SmoothParamMethod method;
      double u;
    };
    for (const Choice ch : {Choice{Qel_SmoothParamCV, 10.0}, Choice{Qel_SmoothParamGCV, 10.0},
                            Choice{Qel_SmoothParamGCV, 5.0}, Choice{Qel_SmoothParamDF, 100.0}}) {
      // crit is set to 5.5 before each call and recorded after it.
      double yhat[n] = {}, res[n] = {}, h[n] = {}, rss = -1.0, df = -1.0, crit = 5.5, rho = -1.0;
      std::vector<double> cc(3 * (n - 1));
      codes.call([&](QelErrorRecord *f) {
        g10acc(ch.method, n, x, y, w, yhat, cc.data(), &rss, &df, res, h, &crit, &rho, ch.u, 1e-5, 200, f);
      });
      row.insert(row.end(), yhat, yhat + n);
      row.insert(row.end(), {rss, df, crit, rho});
    }
    bits.add("g10acc", row);
  }
  bits.add("fail codes", codes.v);
}

TEST(SameBits, ContingencyTables) {
  SameBits bits(table::kTable, "g11");
  Codes codes;
  std::vector<double> row;
  // A 3 by 4 table, a 2 by 2 table with Fisher's exact test and one too
  // large for it.
  struct Two {
    int nrow, ncol;
    std::vector<int> counts;
  };
  for (const Two &t :
       {Two{3, 4, {12, 5, 7, 9, 3, 14, 6, 2, 8, 4, 10, 11}}, Two{2, 2, {3, 9, 8, 2}}, Two{2, 2, {30, 12, 18, 25}}}) {
    const std::size_t cells = t.counts.size();
    std::vector<double> expected(cells), contrib(cells);
    double prob = -1.0, chisq = -1.0, lrstat = -1.0, df = -1.0;
    codes.call([&](QelErrorRecord *f) {
      // The counts are laid out row by row with leading dimension ncol.
      g11aac(t.nrow, t.ncol, t.counts.data(), t.ncol, expected.data(), contrib.data(), &prob, &chisq, &lrstat, &df, f);
    });
    row.insert(row.end(), {prob, chisq, lrstat, df});
    row.insert(row.end(), expected.begin(), expected.end());
    row.insert(row.end(), contrib.begin(), contrib.end());
  }
  bits.add("g11aac", row);
  // Multiway tables: 14 observations on three factors (2, 3 and 2
  // levels), the first and third selected.
  const int lfac[3] = {2, 3, 2};
  // sf selects factors 1 and 3, of 2 levels each, so every table has 2 * 2 = 4 cells.
  const int sf[3] = {1, 0, 1};
  // 14 rows of three factor levels, row by row; factor + 27 starts at row 9, since 27 = 9 * 3.
  const int factor[42] = {1, 1, 1, 2, 3, 2, 1, 2, 2, 2, 1, 1, 1, 3, 1, 2, 2, 2, 1, 1, 2,
                          2, 3, 1, 1, 2, 1, 2, 1, 2, 1, 3, 2, 2, 2, 1, 1, 1, 1, 2, 3, 2};
  const double y[14] = {3.5, 2.0, 7.25, 1.5, 4.0, 6.0, 2.75, 5.5, 9.0, 0.5, 3.0, 8.25, 4.5, 6.5};
  // Observation 4 has weight 0.
  const double wt[14] = {1.0, 2.0, 0.5, 1.0, 0.0, 1.5, 1.0, 1.0, 2.0, 1.0, 0.25, 1.0, 3.0, 1.0};
  row.clear();
  std::vector<int> counts;
  struct Stat {
    Qel_TableStatKind stat;
    Qel_WeightKind weight;
  };
  for (const Stat s : {Stat{Qel_TableStatsNObs, Qel_NoWeights}, Stat{Qel_TableStatsTotal, Qel_Weights},
                       Stat{Qel_TableStatsAv, Qel_Weights}, Stat{Qel_TableStatsVar, Qel_Weights},
                       Stat{Qel_TableStatsVar, Qel_Weightsvar}, Stat{Qel_TableStatsLarge, Qel_NoWeights},
                       Stat{Qel_TableStatsSmall, Qel_Weights}}) {
    // tab and icount hold the 4 cells; auxt, twice that size, persists from the first call to the
    // update.
    double tab[4] = {}, auxt[8] = {};
    int ncells = -1, ndim = -1, idim[3] = {}, icount[4] = {};
    const double *w = s.weight == Qel_NoWeights ? nullptr : wt;
    // The first nine observations, then the other five added.
    codes.call([&](QelErrorRecord *f) {
      g11bac(s.stat, Qel_TableUpdateI, s.weight, 9, 3, sf, lfac, factor, 3, y, w, tab, 4, &ncells, &ndim, idim, icount,
             auxt, f);
    });
    // The update adds observations 9 to 13 to the table that the first call left in tab and auxt.
    codes.call([&](QelErrorRecord *f) {
      // w + 9 keeps the weights aligned with y + 9; without weights the pointer stays null.
      g11bac(s.stat, Qel_TableUpdateU, s.weight, 5, 3, sf, lfac, factor + 27, 3, y + 9, w ? w + 9 : nullptr, tab, 4,
             &ncells, &ndim, idim, icount, auxt, f);
    });
    row.insert(row.end(), tab, tab + 4);
    counts.insert(counts.end(), icount, icount + 4);
  }
  bits.add("g11bac", row);
  row.clear();
  // Two variable kinds, three percentages, with and without weights: 12 calls.
  for (Qel_TabulateVarKind type : {Qel_TabulateVarDiscr, Qel_TabulateVarCont})
    for (double percnt : {25.0, 50.0, 90.0})
      for (const double *w : {static_cast<const double *>(nullptr), wt}) {
        double tab[4] = {};
        int ncells = -1, ndim = -1, idim[3] = {}, icount[4] = {};
        codes.call([&](QelErrorRecord *f) {
          g11bbc(type, 14, 3, sf, lfac, factor, 3, percnt, y, w, tab, 4, &ncells, &ndim, idim, icount, f);
        });
        row.insert(row.end(), tab, tab + 4);
        counts.insert(counts.end(), icount, icount + 4);
      }
  bits.add("g11bbc", row);
  // The integer counts from both routines go into one int row.
  bits.add("g11bac g11bbc counts", counts);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, Survival) {
  SameBits bits(table::kTable, "g12");
  Codes codes;
  constexpr int n = 16;
  // Failures at 6 (three of them), 7, 10, 13, 16, 22 and 23 give seven distinct failure times; the
  // censored times 6 and 10 tie with failures.
  const double t[n] = {6.0, 6.0, 6.0, 7.0, 10.0, 13.0, 16.0, 22.0, 23.0, 6.0, 9.0, 10.0, 11.0, 17.0, 19.0, 20.0};
  const int ic[n] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
  // With frequencies there are four failures at 6, three at 10, and two censored observations at
  // 9.
  const int freq[n] = {1, 2, 1, 1, 3, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1};
  std::vector<double> row;
  for (const int *ifreq : {static_cast<const int *>(nullptr), freq}) {
    double etime[n] = {}, surv[n] = {}, se[n] = {};
    int nd = -1;
    codes.call([&](QelErrorRecord *f) { g12aac(n, t, ic, ifreq, &nd, etime, surv, se, f); });
    // Clamped as above, so a failed call that leaves nd at -1 adds nothing.
    const int m = std::clamp(nd, 0, n);
    row.insert(row.end(), etime, etime + m);
    row.insert(row.end(), surv, surv + m);
    row.insert(row.end(), se, se + m);
  }
  bits.add("g12aac", row);
  // Proportional hazards: two of three covariates, without strata, and
  // with two strata and offsets.
  const double z[3 * n] = {1.0, 0.5,  0.25, 0.0, 1.5,  -0.5, 1.0, -1.0, 0.75,  0.0, 0.25, 1.0,
                           1.0, 2.0,  0.5,  0.0, -0.5, 0.0,  1.0, 1.0,  -0.25, 0.0, 0.75, 0.5,
                           1.0, -1.5, 1.25, 0.0, 0.5,  0.75, 1.0, 0.0,  -0.5,  0.0, -1.0, 0.25,
                           1.0, 1.25, 0.0,  0.0, 0.0,  1.5,  1.0, -0.5, 1.0,   0.0, 2.0,  -0.75};
  // sz keeps the first two columns, the first of which alternates 1 and 0, and drops the third; ip
  // = 2 matches.
  const int sz[3] = {1, 1, 0};
  const double offset[n] = {0.0, 0.125, -0.25, 0.0,  0.5, 0.0,   -0.125, 0.25,
                            0.0, 0.0,   0.375, -0.5, 0.0, 0.125, 0.0,    0.25};
  // Observation 13 has stratum 0 and is left out of the stratified fit; the others split between
  // strata 1 and 2.
  const int isi[n] = {1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 0, 2, 2};
  for (int ns : {0, 2}) {
    double dev = -1.0, b[2] = {0.0, 0.0}, se[2] = {}, sc[2] = {}, cov[3] = {}, res[n] = {}, etime[n] = {},
           surv[2 * n] = {};
    int nd = -1;
    // tdsur is 1 for the plain fit and 2 for two strata, the least that tdsur >= ns allows.
    const int tdsur = ns == 0 ? 1 : ns;
    codes.call([&](QelErrorRecord *f) {
      // Offsets and strata are passed only when ns is 2; ndmax of n is enough, since nd cannot
      // exceed the number of observations.
      g12bac(n, 3, ns, z, 3, sz, 2, t, ic, ns == 0 ? nullptr : offset, ns == 0 ? nullptr : isi, &dev, b, se, sc, cov,
             res, &nd, etime, surv, tdsur, n, 1e-10, 50, 0, nullptr, f);
    });
    row = {dev, b[0], b[1], se[0], se[1], sc[0], sc[1], cov[0], cov[1], cov[2]};
    row.insert(row.end(), res, res + n);
    const int m = std::clamp(nd, 0, n);
    row.insert(row.end(), etime, etime + m);
    // m rows of tdsur survivor values each.
    row.insert(row.end(), surv, surv + m * tdsur);
    bits.add(ns == 0 ? "g12bac" : "g12bac strata", row);
  }
  bits.add("fail codes", codes.v);
}

}  // namespace QEL_UNITY_ID
}  // namespace
