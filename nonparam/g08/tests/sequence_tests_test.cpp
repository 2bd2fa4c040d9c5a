// The runs-up, pairs, triplets and gaps tests: the moments of the run
// counts against enumeration of permutations, the counts against direct
// counts (reference table), sequences split into pieces against one call,
// worked cases and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "nonparam/g08/internal.h"
#include "nonparam/g08/tests/distribution_tests_reference.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::cases_of;
using qel::reference::ReferenceCase;
using namespace qel::reference::distribution_tests;
using qel::testing::set;

// Counts of the runs up of a sequence of distinct values that is cut into
// runs entirely (the last run counted too), by length 1..r-1 and r or more.
std::vector<int> run_counts(const std::vector<int> &v, int r) {
  std::vector<int> c(r, 0);
  int len = 1;
  for (std::size_t i = 1; i <= v.size(); ++i) {
    if (i < v.size() && v[i] > v[i - 1]) {
      ++len;
    } else {
      ++c[std::min(len, r) - 1];
      len = 1;
    }
  }
  return c;
}

// Means and covariances of the run counts over all n! permutations.
TEST(RunsMoments, AgainstEnumeration) {
  for (int n = 1; n <= 8; ++n) {
    for (int r = 1; r <= std::min(n - 1, 4); ++r) {
      std::vector<int> v(n);
      std::iota(v.begin(), v.end(), 0);
      std::vector<double> sum(r, 0.0), sum2(r * r, 0.0);
      double count = 0.0;
      do {
        const std::vector<int> c = run_counts(v, r);
        for (int k = 0; k < r; ++k) {
          sum[k] += c[k];
          for (int l = 0; l < r; ++l) sum2[k + r * l] += static_cast<double>(c[k]) * c[l];
        }
        count += 1.0;
      } while (std::next_permutation(v.begin(), v.end()));
      std::vector<double> ex(r, -1.0), cov(r * r, -1.0), wrk(r * (r + 5) / 2 + 1);
      ASSERT_TRUE(
          qel::qel_runs_moments(n, r, ex.data(), cov.data(), r, wrk.data(), static_cast<int>(wrk.size())));
      for (int k = 0; k < r; ++k) {
        const double mean = sum[k] / count;
        EXPECT_NEAR(ex[k], mean, 1e-12 * std::max(1.0, mean)) << "n " << n << " r " << r << " k " << k;
        for (int l = 0; l < r; ++l) {
          const double c = sum2[k + r * l] / count - mean * (sum[l] / count);
          EXPECT_NEAR(cov[k + r * l], c, 1e-11 * std::max(1.0, std::fabs(c)))
              << "n " << n << " r " << r << " (" << k << ", " << l << ")";
        }
      }
    }
  }
  std::vector<double> ex(2), cov(4), wrk(8);
  EXPECT_FALSE(qel::qel_runs_moments(0, 2, ex.data(), cov.data(), 2, wrk.data(), 8));
  EXPECT_FALSE(qel::qel_runs_moments(5, 2, ex.data(), cov.data(), 2, wrk.data(), 7));
}

// x' A^-1 x of a positive definite matrix from either triangle, and the
// outcome of an indefinite one and of a bad argument.
TEST(QuadraticFormInverse, BothTrianglesAndIndefinite) {
  // A = [[4, 2, 0], [2, 5, 1], [0, 1, 3]], x = (1, 2, 3): by Cramer's rule
  // (det 44) A^-1 x = (8, 6, 42) / 44, so x' A^-1 x = 146 / 44.
  double lower_only[9] = {4, 2, 0, -9, 5, 1, -9, -9, 3};
  double upper_only[9] = {4, -9, -9, 2, 5, -9, 0, 1, 3};
  const double x[3] = {1, 2, 3};
  const double expected = 146.0 / 44.0;
  std::vector<double> wrk(3 * 8 / 2 + 1);
  double q = -1;
  using qel::QuadraticForm;
  EXPECT_EQ(qel::qel_quadratic_form_inverse("L", 3, lower_only, 3, x, &q, wrk.data()), QuadraticForm::kDone);
  EXPECT_NEAR(q, expected, 1e-14);
  EXPECT_EQ(qel::qel_quadratic_form_inverse("u", 3, upper_only, 3, x, &q, wrk.data()), QuadraticForm::kDone);
  EXPECT_NEAR(q, expected, 1e-14);
  const double indefinite[4] = {1, 2, 2, 1};
  EXPECT_EQ(qel::qel_quadratic_form_inverse("L", 2, indefinite, 2, x, &q, wrk.data()),
            QuadraticForm::kNotPositiveDefinite);
  const double one = 4.0;
  qel::qel_quadratic_form_inverse("L", 1, &one, 1, x, &q, wrk.data());
  EXPECT_EQ(q, 0.25);
  EXPECT_EQ(qel::qel_quadratic_form_inverse("X", 1, &one, 1, x, &q, wrk.data()), QuadraticForm::kBadArgument);
}

struct RunsResult {
  int nruns = -1;
  double chi = -1, df = -1, p = -1;
  QelErrorRecord rec{};
};

RunsResult runs_up(const std::vector<double> &x, int max_run) {
  RunsResult r;
  g08eac(static_cast<int>(x.size()), x.data(), max_run, &r.nruns, &r.chi, &r.df, &r.p, &r.rec);
  return r;
}

// The worked cases; a long sequence whose chi-square is formed from its
// counts, the enumerated moments' formula and an independent solve.
TEST(RunsUpTest, WorkedCasesAndFailures) {
  EXPECT_EQ(runs_up({1, 2, 3}, 1).rec.code, QE_G08EA_RUNS_LENGTH);
  // (1, 3) and (2, 4, 5) complete, (0) open: counts (0, 2), total 5.
  std::vector<double> ex(2), cov(4), wrk(8);
  qel::qel_runs_moments(5, 2, ex.data(), cov.data(), 2, wrk.data(), 8);
  const RunsResult worked = runs_up({1, 3, 2, 4, 5, 0}, 2);
  EXPECT_EQ(worked.rec.code, 0);
  EXPECT_EQ(worked.nruns, 2);
  EXPECT_EQ(worked.df, 2.0);
  // chi = d' C^-1 d with d = (0 - ex1, 2 - ex2), by the 2 by 2 inverse.
  const double d1 = -ex[0], d2 = 2.0 - ex[1];
  const double det = cov[0] * cov[3] - cov[1] * cov[2];
  EXPECT_NEAR(worked.chi, (cov[3] * d1 * d1 - 2 * cov[1] * d1 * d2 + cov[0] * d2 * d2) / det, 1e-13 * worked.chi);
  const RunsResult tie = runs_up({1, 3, 2, 2, 5, 0}, 2);
  EXPECT_EQ(tie.rec.code, QE_G08EA_TIE);
  EXPECT_EQ(tie.nruns, 1);
  // max_run = n - 1 is accepted; five classes for a run length of 5 give a
  // singular covariance.
  EXPECT_EQ(runs_up({1, 3, 2, 4, 5, 0}, 5).rec.code, QE_G08EA_COVAR);
  const RunsResult ge = runs_up({1, 3, 2, 4, 5, 0}, 6);
  EXPECT_EQ(ge.rec.code, QE_2_INT_ARG_GE);
  EXPECT_EQ(std::string(ge.rec.message),
            "QE_2_INT_ARG_GE:\n  On entry, max_run =  6 while n =  6.\n  These parameters must satisfy max_run < n.");
  EXPECT_EQ(runs_up({1, 3, 2, 4, 5, 0}, 0).rec.code, QE_INT_ARG_LT);
  EXPECT_EQ(runs_up({1, 3}, 1).rec.code, QE_INT_ARG_LT);
}

// A sequence given in first, intermediate and last pieces gives what one
// call gives; the first value of a piece continues the run of the last.
TEST(RunsUpTest, PiecesEqualOneCall) {
  const double *x = kSamples[kSequences[0]].x;
  const int n = kSamples[kSequences[0]].n;
  const int r = 4;
  auto call = [&](const char *cl, int from, int to, int *nruns, int *ncount, double *chi, double *p) {
    std::vector<double> ex(r), cov(r * r), wrk(r * (r + 5) / 2 + 1);
    double df = 0;
    int ifail = 1;
    qel::byval::G08EAF(cl, to - from, x + from, 0, r, nruns, ncount, ex.data(), cov.data(), r, chi, &df, p,
                       wrk.data(), static_cast<int>(wrk.size()), &ifail);
    return ifail;
  };
  int nruns1 = 0, count1[r];
  double chi1 = -1, p1 = -1;
  ASSERT_EQ(call("S", 0, n, &nruns1, count1, &chi1, &p1), 0);
  const int cuts[][2] = {{0, 17}, {17, 18}, {18, 101}, {101, n}};
  int nruns2 = 0, count2[r];
  double chi2 = -1, p2 = -1;
  ASSERT_EQ(call("F", cuts[0][0], cuts[0][1], &nruns2, count2, &chi2, &p2), 0);
  ASSERT_EQ(call("i", cuts[1][0], cuts[1][1], &nruns2, count2, &chi2, &p2), 0);
  ASSERT_EQ(call("I", cuts[2][0], cuts[2][1], &nruns2, count2, &chi2, &p2), 0);
  EXPECT_EQ(chi2, -1.0);  // no statistic before the last piece
  ASSERT_EQ(call("L", cuts[3][0], cuts[3][1], &nruns2, count2, &chi2, &p2), 0);
  EXPECT_EQ(nruns1, nruns2);
  EXPECT_EQ(std::vector<int>(count1, count1 + r), std::vector<int>(count2, count2 + r));
  EXPECT_EQ(chi1, chi2);
  EXPECT_EQ(p1, p2);
  // The counts against a direct count of the completed runs.
  std::vector<int> direct(r, 0);
  int len = 1, runs = 0;
  for (int i = 1; i < n; ++i) {
    if (x[i] > x[i - 1]) {
      ++len;
    } else {
      ++direct[std::min(len, r) - 1];
      ++runs;
      len = 1;
    }
  }
  EXPECT_EQ(std::vector<int>(count1, count1 + r), direct);
  EXPECT_EQ(nruns1, runs);
}

// ---------------------------------------------------------------------------
// Pairs, triplets, gaps

struct ChiResult {
  double chi = -1, df = -1, p = -1;
  QelErrorRecord rec{};
};

std::vector<double> sequence(int s) {
  const auto &q = kSamples[kSequences[s]];
  return {q.x, q.x + q.n};
}

TEST(PairsTripletsGaps, AgainstDirectCounts) {
  for (const ReferenceCase &c : cases_of(kRegions, "pairs_chi")) {
    const std::vector<double> x = sequence(static_cast<int>(c.arg[0]));
    ChiResult r;
    g08ebc(static_cast<int>(x.size()), x.data(), static_cast<int>(c.arg[1]), static_cast<int>(c.arg[2]), &r.chi, &r.df,
           &r.p, &r.rec);
    EXPECT_NEAR(r.chi, c.hi, 1e-13 * c.scale) << c.arg[0] << " " << c.arg[1] << " " << c.arg[2];
    EXPECT_EQ(r.df, c.arg[1] * c.arg[1] - 1);
    EXPECT_TRUE(r.rec.code == 0 || r.rec.code == QE_G08EB_CELL);
  }
  for (const ReferenceCase &c : cases_of(kRegions, "triplets_chi")) {
    const std::vector<double> x = sequence(static_cast<int>(c.arg[0]));
    ChiResult r;
    g08ecc(static_cast<int>(x.size()), x.data(), static_cast<int>(c.arg[1]), &r.chi, &r.df, &r.p, &r.rec);
    EXPECT_NEAR(r.chi, c.hi, 1e-13 * c.scale) << c.arg[0] << " " << c.arg[1];
    EXPECT_EQ(r.df, c.arg[1] * c.arg[1] * c.arg[1] - 1);
  }
  for (const ReferenceCase &c : cases_of(kRegions, "gaps_chi")) {
    const std::vector<double> x = sequence(static_cast<int>(c.arg[0]));
    ChiResult r;
    g08edc(static_cast<int>(x.size()), x.data(), 0, static_cast<int>(c.arg[1]), c.arg[2], c.arg[3], 1.0, &r.chi,
           &r.df, &r.p, &r.rec);
    EXPECT_NEAR(r.chi, c.hi, 1e-12 * c.scale) << c.arg[0] << " " << c.arg[1];
    EXPECT_EQ(r.df, c.arg[1] - 1);
  }
  // The tails: the chi-square tail's relative tolerance 5e-6.
  const char *tails[] = {"pairs_p", "triplets_p", "gaps_p"};
  for (const char *name : tails) {
    for (const ReferenceCase &c : cases_of(kRegions, name)) {
      const std::vector<double> x = sequence(static_cast<int>(c.arg[0]));
      ChiResult r;
      const int n = static_cast<int>(x.size());
      const int m = static_cast<int>(c.arg[1]);
      if (name[0] == 'p')
        g08ebc(n, x.data(), m, static_cast<int>(c.arg[2]), &r.chi, &r.df, &r.p, &r.rec);
      else if (name[0] == 't')
        g08ecc(n, x.data(), m, &r.chi, &r.df, &r.p, &r.rec);
      else
        g08edc(n, x.data(), 0, m, c.arg[2], c.arg[3], 1.0, &r.chi, &r.df, &r.p, &r.rec);
      EXPECT_NEAR(r.p, c.hi, 5e-6 * c.scale) << name << " " << c.arg[0] << " " << c.arg[1];
    }
  }
}

// The worked cases: the pairs of lag 2 in seven values, the upper cell of a
// boundary value, two triplets of eight values, the gaps of five values.
TEST(PairsTripletsGaps, WorkedCases) {
  // Lag 2, n = 7: pairs (x1, x3), (x2, x4), (x5, x7); with two cells.
  const double x7[7] = {0.1, 0.6, 0.2, 0.7, 0.5, 0.9, 1.0};
  int count[4] = {-1, -1, -1, -1};
  double ex = -1, chi = -1, df = -1, p = -1, wrk[4];
  int ifail = 1;
  qel::byval::G08EBF("S", 7, x7, 2, 2, count, 2, &ex, &chi, &df, &p, wrk, &ifail);
  // (0.1, 0.2) cell (1, 1); (0.6, 0.7) cell (2, 2); (0.5, 1.0) cell (2, 2).
  EXPECT_EQ(std::vector<int>(count, count + 4), (std::vector<int>{1, 0, 0, 2}));
  EXPECT_EQ(ex, 0.75);
  EXPECT_EQ(ifail, 8);  // few pairs: results set
  EXPECT_NEAR(chi, (0.25 * 0.25 + 0.75 * 0.75 * 2 + 1.25 * 1.25) / 0.75, 1e-15);
  EXPECT_EQ(df, 3.0);
  ChiResult few;
  g08ebc(7, x7, 2, 2, &few.chi, &few.df, &few.p, &few.rec);
  EXPECT_EQ(few.rec.code, QE_G08EB_CELL);
  EXPECT_EQ(few.chi, chi);
  EXPECT_EQ(few.df, 3.0);
  EXPECT_GT(few.p, 0.0);
  // Eight values: two triplets, the last two values in none.
  const double x8[8] = {0.1, 0.2, 0.3, 0.9, 0.8, 0.7, 0.6, 0.6};
  int cube[8];
  ifail = 1;
  qel::byval::G08ECF("S", 8, x8, 2, cube, 2, &ex, &chi, &df, &p, &ifail);
  EXPECT_EQ(ex, 0.25);
  EXPECT_EQ(std::vector<int>(cube, cube + 8), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ifail, 7);
  EXPECT_EQ(df, 7.0);
  // Gaps in (0.2, 0.6) of (0.1, 0.3, 0.9, 0.95, 0.4): lengths 1 and 2.
  const double x5[5] = {0.1, 0.3, 0.9, 0.95, 0.4};
  int ngaps = -1, ncount[3];
  double gex[3];
  ifail = 1;
  qel::byval::G08EDF("S", 5, x5, 0, 3, 0.2, 0.6, 1.0, &ngaps, ncount, gex, &chi, &df, &p, &ifail);
  EXPECT_EQ(ngaps, 2);
  EXPECT_EQ(std::vector<int>(ncount, ncount + 3), (std::vector<int>{0, 1, 1}));
  EXPECT_NEAR(gex[0], 2 * 0.4, 1e-15);
  EXPECT_NEAR(gex[1], 2 * 0.4 * 0.6, 1e-15);
  EXPECT_NEAR(gex[2], 2 * 0.6 * 0.6, 1e-15);
  EXPECT_EQ(ifail, 9);  // every class below one
  // Fewer gaps than requested; all gaps counted when num_gaps is 0.
  ChiResult short_of;
  g08edc(5, x5, 4, 3, 0.2, 0.6, 1.0, &short_of.chi, &short_of.df, &short_of.p, &short_of.rec);
  EXPECT_EQ(short_of.rec.code, QE_G08ED_FREQ_LT_ONE);
  EXPECT_EQ(short_of.df, 2.0);
}

// Each worker given a sequence in pieces (first, intermediate, last) gives
// what one call gives; the pieces cut through pairs, blocks and triplets.
TEST(PairsTripletsGaps, PiecesEqualOneCall) {
  const std::vector<double> x = sequence(1);
  const int n = static_cast<int>(x.size());
  const int cuts[] = {0, 5, 6, 250, 251, 700, n};
  const char *kinds[] = {"F", "I", "I", "i", "I", "l"};
  const int pieces = 6;
  {
    const int m = 3, lag = 4;
    int one[9], split[9];
    double ex1, ex2, chi1, chi2, df1, df2, p1, p2, wrk[8];
    int ifail = 1;
    qel::byval::G08EBF("S", n, x.data(), m, lag, one, m, &ex1, &chi1, &df1, &p1, wrk, &ifail);
    EXPECT_EQ(ifail, 0);
    for (int k = 0; k < pieces; ++k) {
      ifail = 1;
      qel::byval::G08EBF(kinds[k], cuts[k + 1] - cuts[k], x.data() + cuts[k], m, lag, split, m, &ex2, &chi2, &df2, &p2,
                         wrk, &ifail);
      EXPECT_EQ(ifail, 0);
    }
    EXPECT_EQ(std::vector<int>(one, one + 9), std::vector<int>(split, split + 9));
    EXPECT_EQ(chi1, chi2);
    EXPECT_EQ(p1, p2);
  }
  {
    const int m = 2;
    int one[8], split[8];
    double ex1, ex2, chi1, chi2, df1, df2, p1, p2;
    int ifail = 1;
    qel::byval::G08ECF("S", n, x.data(), m, one, m, &ex1, &chi1, &df1, &p1, &ifail);
    for (int k = 0; k < pieces; ++k) {
      ifail = 1;
      qel::byval::G08ECF(kinds[k], cuts[k + 1] - cuts[k], x.data() + cuts[k], m, split, m, &ex2, &chi2, &df2, &p2,
                         &ifail);
    }
    EXPECT_EQ(std::vector<int>(one, one + 8), std::vector<int>(split, split + 8));
    EXPECT_EQ(chi1, chi2);
    EXPECT_EQ(p1, p2);
  }
  {
    const int maxg = 8;
    int ng1, ng2, one[maxg], split[maxg];
    double ex1[maxg], ex2[maxg], chi1, chi2, df1, df2, p1, p2;
    int ifail = 1;
    qel::byval::G08EDF("S", n, x.data(), 0, maxg, 0.0, 0.25, 1.0, &ng1, one, ex1, &chi1, &df1, &p1, &ifail);
    for (int k = 0; k < pieces; ++k) {
      ifail = 1;
      qel::byval::G08EDF(kinds[k], cuts[k + 1] - cuts[k], x.data() + cuts[k], 0, maxg, 0.0, 0.25, 1.0, &ng2, split,
                         ex2, &chi2, &df2, &p2, &ifail);
    }
    EXPECT_EQ(ng1, ng2);
    EXPECT_EQ(std::vector<int>(one, one + maxg), std::vector<int>(split, split + maxg));
    EXPECT_EQ(chi1, chi2);
    EXPECT_EQ(p1, p2);
  }
}

// A NaN in a sequence: no run or gap can be told, every statistic is NaN;
// the pairs and triplets tests reject it as a value outside [0, 1].
TEST(PairsTripletsGaps, NotANumber) {
  const double nan = std::nan("");
  const RunsResult runs = runs_up({1, 3, nan, 4, 5, 0}, 2);
  EXPECT_EQ(runs.rec.code, 0);
  EXPECT_TRUE(std::isnan(runs.chi) && std::isnan(runs.p));
  const double x[5] = {0.1, 0.3, nan, 0.95, 0.4};
  ChiResult gaps;
  g08edc(5, x, 0, 3, 0.2, 0.6, 1.0, &gaps.chi, &gaps.df, &gaps.p, &gaps.rec);
  EXPECT_EQ(gaps.rec.code, 0);
  EXPECT_TRUE(std::isnan(gaps.chi) && std::isnan(gaps.p));
  ChiResult pairs;
  g08ebc(5, x, 2, 1, &pairs.chi, &pairs.df, &pairs.p, &pairs.rec);
  EXPECT_EQ(pairs.rec.code, QE_REAL_ARRAY_CONS);
  ChiResult triplets;
  g08ecc(5, x, 2, &triplets.chi, &triplets.df, &triplets.p, &triplets.rec);
  EXPECT_EQ(triplets.rec.code, QE_REAL_ARRAY_CONS);
}

// The workers' letters in either case; any other letter is failure 1.
TEST(PairsTripletsGaps, WorkerLetters) {
  const double x[6] = {0.1, 0.5, 0.9, 0.3, 0.7, 0.2};
  const char *letters[] = {"s", "S", "x", "Q", ""};
  for (const char *cl : letters) {
    const bool valid = cl[0] == 's' || cl[0] == 'S';
    int count[8], ifail = 1, ngaps = 0, ncount[3], nruns = 0, rcount[2];
    double ex = 0, chi = 0, df = 0, p = 0, wrk[2], gex[3], rex[2], cov[4], rwrk[8];
    qel::byval::G08EBF(cl, 6, x, 2, 1, count, 2, &ex, &chi, &df, &p, wrk, &ifail);
    EXPECT_EQ(ifail == 1, !valid) << "G08EBF " << cl;
    ifail = 1;
    qel::byval::G08ECF(cl, 6, x, 2, count, 2, &ex, &chi, &df, &p, &ifail);
    EXPECT_EQ(ifail == 1, !valid) << "G08ECF " << cl;
    ifail = 1;
    qel::byval::G08EDF(cl, 6, x, 0, 3, 0.0, 0.5, 1.0, &ngaps, ncount, gex, &chi, &df, &p, &ifail);
    EXPECT_EQ(ifail == 1, !valid) << "G08EDF " << cl;
    ifail = 1;
    qel::byval::G08EAF(cl, 6, x, 0, 2, &nruns, rcount, rex, cov, 2, &chi, &df, &p, rwrk, 8, &ifail);
    EXPECT_EQ(ifail == 1, !valid) << "G08EAF " << cl;
  }
}

TEST(PairsTripletsGaps, Failures) {
  struct Args {
    std::vector<double> x = {0.1, 0.5, 0.9, 0.3};
    int n = 4, max_count = 2, lag = 1;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        ChiResult r;
        g08ebc(a.n, a.x.data(), a.max_count, a.lag, &r.chi, &r.df, &r.p, &r.rec);
        return r.rec;
      },
      {
          {set(&Args::n, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
          {set(&Args::lag, 4), {QE_INT_2, "QE_INT_2:\n  On entry, lag = 4, n = 4.\n  Constraint: 1 <= lag < n."}},
          {set(&Args::max_count, 1),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, max_count must not be less than or equal to 1: max_count = 1."}},
          {set(&Args::x, std::vector<double>{0.1, 0.5, 1.5, 0.3}),
           {QE_REAL_ARRAY_CONS,
            "QE_REAL_ARRAY_CONS:\n  On entry, x[2] = 1.5.\n  Constraint: 0.0 <= x[i] <= 1.0, for i=0,1,...,n-1.."}},
      });
  ChiResult r;
  const double x[4] = {0.1, -0.5, 0.9, 0.3};
  g08ecc(4, x, 2, &r.chi, &r.df, &r.p, &r.rec);
  EXPECT_EQ(r.rec.code, QE_REAL_ARRAY_CONS);
  g08ecc(2, x, 2, &r.chi, &r.df, &r.p, &r.rec);
  EXPECT_EQ(r.rec.code, QE_INT_ARG_LT);
  struct Gap {
    int n = 5, num_gaps = 0, max_gap = 3;
    double lower = 0.2, upper = 0.6, length = 1.0;
  };
  const double x5[5] = {0.1, 0.3, 0.9, 0.95, 0.4};
  qel::testing::check_failures(
      Gap{},
      [&](Gap &a) {
        ChiResult g;
        g08edc(a.n, x5, a.num_gaps, a.max_gap, a.lower, a.upper, a.length, &g.chi, &g.df, &g.p, &g.rec);
        return g.rec;
      },
      {
          {set(&Gap::n, 0), {QE_INT_ARG_LT}},
          {set(&Gap::num_gaps, 6), {QE_2_INT_ARG_GT}},
          {set(&Gap::max_gap, 1), {QE_INT_2, "QE_INT_2:\n  On entry, max_gap = 1, n = 5.\n  Constraint: 1 <= max_gap <= n."}},
          {set(&Gap::length, 0.0), {QE_REAL_ARG_LE}},
          {set(&Gap::lower, 0.6), {QE_2_REAL_ARG_GE}},
          {set(&Gap::length, 0.3), {QE_3_REAL_ARG_CONS}},
          {set(&Gap::lower, 0.96), {QE_2_REAL_ARG_GE}},
          {[](Gap &a) {
             a.lower = 0.96;
             a.upper = 0.99;
           },
           {QE_G08ED_GAPS_ZERO}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
