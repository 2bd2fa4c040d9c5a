// The signed-rank test against R (wilcox.test, exactRankTests, coin) and
// against the enumeration of every sign assignment; its exact distribution
// past the table of undoubled ranks; the two flavours of its worker, their
// records and message lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "nonparam/g08/internal.h"
#include "nonparam/g08/tests/rank_tests_reference.h"
#include "specfun/qel_specfun.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::cases_of;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::rank_tests::kRegions;
using qel::reference::rank_tests::kSamples;
using qel::reference::rank_tests::kSigned;
using qel::testing::coded_record;
using qel::testing::illegal_parameter;
using qel::testing::set;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr Qel_TailKind kTails[] = {Qel_LowerTail, Qel_UpperTail, Qel_TwoTail};

struct SignedResult {
  double w = -1, z = -1, p = -1;
  int n1 = -1;
  std::vector<double> wrk;
  QelErrorRecord rec{};
  int ifail = 0;
};

SignedResult routine(const std::vector<double> &x, double xme, Qel_TailKind tail, Qel_SignZerosKind zeros) {
  SignedResult r;
  g08agc(static_cast<int>(x.size()), x.data(), xme, tail, zeros, &r.w, &r.z, &r.p, &r.n1, &r.rec);
  return r;
}

SignedResult by_value(const std::vector<double> &x, double xme, const char *tail, const char *zeros) {
  SignedResult r;
  r.wrk.assign(3 * x.size(), -7.0);
  r.ifail = 1;
  qel::byval::G08AGF(static_cast<int>(x.size()), x.data(), xme, tail, zeros, &r.w, &r.z, &r.p, &r.n1, r.wrk.data(),
                     &r.ifail);
  return r;
}

SignedResult by_reference(const std::vector<double> &x, double xme, const std::string &tail,
                          const std::string &zeros) {
  SignedResult r;
  r.wrk.assign(3 * x.size(), -7.0);
  const int n = static_cast<int>(x.size());
  char errbuf[200];
  r.ifail = 1;
  qel::G08AGF(&n, x.data(), &xme, tail.data(), static_cast<int>(tail.size()), zeros.data(),
              static_cast<int>(zeros.size()), &r.w, &r.z, &r.p, &r.n1, r.wrk.data(), errbuf, 200, &r.ifail);
  return r;
}

SignedResult reference_case(const ReferenceCase &c) {
  const auto &sc = kSigned[static_cast<int>(c.arg[0])];
  const auto &s = kSamples[sc.sample];
  return routine(std::vector<double>(s.x, s.x + s.n), sc.xme, kTails[static_cast<int>(c.arg[1])],
                 sc.zeros == 1 ? Qel_IncSignZerosY : Qel_IncSignZerosN);
}

// W and n1 are exact; z has a few roundings.  The exact probabilities are
// sums of up to 2^80 halvings, within a few units of R's; beyond 80 non-zero
// differences the Normal tail.  Among the cases, 80 untied differences
// above 41 zeros and 80 with one tie above one zero (doubled ranks) need
// the distribution past value 3240.
TEST(SignedRank, AgainstR) {
  const std::vector<qel::accuracy::RegionBound> exact = {{"exact", 0}, {"exact_ties", 0}, {"normal", 0}};
  sweep(kRegions, "signed_w", "g08agc w", exact, [](const ReferenceCase &c) { return reference_case(c).w; });
  sweep(kRegions, "signed_n1", "g08agc n1", exact,
        [](const ReferenceCase &c) { return static_cast<double>(reference_case(c).n1); });
  sweep(kRegions, "signed_z", "g08agc z", {{"exact", 8}, {"exact_ties", 8}, {"normal", 8}},
        [](const ReferenceCase &c) { return reference_case(c).z; });
  sweep(kRegions, "signed_p", "g08agc p", {{"exact", 64}, {"exact_ties", 64}, {"normal", 64}},
        [](const ReferenceCase &c) {
          const SignedResult r = reference_case(c);
          EXPECT_EQ(r.rec.code, 0);
          return r.p;
        });
}

// x = (1, 2, 3) about 0: w = 6 = M, so the upper tail is P(T >= 6) = 1/8,
// the lower tail 1 and the two tails 2/8.  x = (-1, 1, 2): |d| = 1, 1 tie,
// the exact distribution runs on the doubled ranks (3, 3, 6), 2w = 9.
TEST(SignedRank, WorkedExamples) {
  EXPECT_EQ(routine({1, 2, 3}, 0.0, Qel_UpperTail, Qel_IncSignZerosN).p, 0.125);
  EXPECT_EQ(routine({1, 2, 3}, 0.0, Qel_LowerTail, Qel_IncSignZerosN).p, 1.0);
  EXPECT_EQ(routine({1, 2, 3}, 0.0, Qel_TwoTail, Qel_IncSignZerosN).p, 0.25);
  const SignedResult tied = by_value({-1, 1, 2}, 0.0, "U", "N");
  EXPECT_EQ(tied.w, 4.5);
  EXPECT_EQ(tied.n1, 3);
  // The doubled statistic 9 of ranks (3, 3, 6): P(T >= 9) = 3/8 (the sums
  // 3 + 6, 3' + 6 and 3 + 3' + 6).
  EXPECT_EQ(tied.p, 0.375);
  EXPECT_EQ(std::vector<double>(tied.wrk.begin() + 3, tied.wrk.begin() + 6), (std::vector<double>{1.5, 1.5, 3}));
  EXPECT_EQ(std::vector<double>(tied.wrk.begin() + 6, tied.wrk.end()), (std::vector<double>{-1, 1, 1}));
}

// The ranks |x - xme| and the signed-rank statistic of every assignment of
// signs to the non-zero differences: the exact tail probabilities by
// counting, on samples with ties and zeros, each way of treating the zeros.
struct Enumerated {
  double w = 0;
  double lower = 0, upper = 0;
  std::vector<double> rank;  // of the non-zero differences
};

Enumerated enumerate(const std::vector<double> &x, double xme, bool zeros_ranked) {
  std::vector<double> d, a;
  for (double v : x) d.push_back(v - xme);
  for (double v : d)
    if (zeros_ranked || v != 0) a.push_back(std::fabs(v));
  Enumerated e;
  std::vector<double> sign;
  for (std::size_t i = 0; i < a.size(); ++i) {
    double below = 0, equal = 0;
    for (double v : a) {
      below += v < a[i];
      equal += v == a[i];
    }
    if (a[i] != 0) e.rank.push_back(below + (equal + 1) / 2);
  }
  for (double v : d)
    if (v != 0) sign.push_back(v > 0 ? 1 : -1);
  for (std::size_t i = 0; i < sign.size(); ++i)
    if (sign[i] > 0) e.w += e.rank[i];
  const std::size_t n1 = e.rank.size();
  double at_most = 0, at_least = 0;
  for (unsigned long mask = 0; mask < (1ul << n1); ++mask) {
    double t = 0;
    for (std::size_t i = 0; i < n1; ++i)
      if (mask & (1ul << i)) t += e.rank[i];
    at_most += t <= e.w;
    at_least += t >= e.w;
  }
  e.lower = at_most / static_cast<double>(1ul << n1);
  e.upper = at_least / static_cast<double>(1ul << n1);
  return e;
}

TEST(SignedRank, AgainstEveryAssignmentOfSigns) {
  const std::vector<std::vector<double>> samples = {
      {0.5, -1.5, 2.5, 3.5, -4.5, 5.5, 6.5},
      {1, -1, 2, 2, -2, 3, 0, 4, -4, 4},
      {0, 0, 0, 1, -2, 2, 3, -3, 5, 6, 7, -7, 8},
      {-3, -3, -3, 1, 1, 2, 0, 0},
      {2, 2, 2, 2, -2, 1},
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -13, 14},
  };
  for (const auto &x : samples) {
    for (bool ranked : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(x) + (ranked ? " zeros ranked" : " zeros left out"));
      const Enumerated e = enumerate(x, 0.0, ranked);
      const double m = std::accumulate(e.rank.begin(), e.rank.end(), 0.0);
      const char *zeros = ranked ? "Y" : "N";
      const SignedResult lower = by_value(x, 0.0, "L", zeros);
      const SignedResult upper = by_value(x, 0.0, "u", zeros);
      const SignedResult two = by_value(x, 0.0, "t", zeros);
      ASSERT_EQ(lower.ifail, 0);
      EXPECT_EQ(lower.w, e.w);
      EXPECT_EQ(lower.n1, static_cast<int>(e.rank.size()));
      EXPECT_NEAR(lower.p, e.w == m ? 1.0 : e.lower, 4 * DBL_EPSILON);
      EXPECT_NEAR(upper.p, e.w == 0 ? 1.0 : e.upper, 4 * DBL_EPSILON);
      EXPECT_NEAR(two.p, std::min(1.0, 2 * (2 * e.w <= m ? e.lower : e.upper)), 8 * DBL_EPSILON);
    }
  }
}

// The by-reference flavour gives what the by-value one gives, with the
// workspace; its Normal tail is its own twin of s15abc.  Letters of either
// case and longer texts ("UPPER") are taken by their first letter.
TEST(SignedRank, TheTwoFlavoursAgree) {
  for (const auto &sc : kSigned) {
    const auto &s = kSamples[sc.sample];
    const std::vector<double> x(s.x, s.x + s.n);
    const char *zeros = sc.zeros == 1 ? "Y" : "N";
    for (const auto &[value_tail, ref_tail] :
         {std::pair{"L", "LOWER"}, std::pair{"U", "UPPER"}, std::pair{"T", "t"}}) {
      SCOPED_TRACE(std::string(s.name) + " " + value_tail);
      const SignedResult v = by_value(x, sc.xme, value_tail, zeros);
      const SignedResult r = by_reference(x, sc.xme, ref_tail, sc.zeros == 1 ? "y" : "n");
      EXPECT_EQ(r.ifail, 0);
      EXPECT_EQ(r.w, v.w);
      EXPECT_EQ(r.z, v.z);
      EXPECT_EQ(r.n1, v.n1);
      EXPECT_NEAR(r.p, v.p, 2 * DBL_EPSILON * v.p);
      EXPECT_EQ(r.wrk, v.wrk);
    }
  }
}

// Beyond the table the distribution takes a table of its own: scores 1 to
// 170 sum to 14535, odd, so P(T <= 7267) = 1/2 by symmetry.  A table that
// cannot be had gives NaN.
TEST(SignedRankDistribution, PastTheTable) {
  std::vector<int> scores(170);
  std::iota(scores.begin(), scores.end(), 1);
  double p = -1;
  qel::qel_signed_rank_cdf(170, scores.data(), 7267, &p);
  EXPECT_NEAR(p, 0.5, 4 * DBL_EPSILON);
  const int n = 170, a = 7266;
  qel::qel_signed_rank_cdf_f(&n, scores.data(), &a, &p);
  EXPECT_LT(p, 0.5);
  EXPECT_GT(p, 0.49);
  qel::qel_signed_rank_cdf(170, scores.data(), INT_MAX, &p);
  EXPECT_TRUE(std::isnan(p));
  qel::qel_signed_rank_cdf(170, scores.data(), -1, &p);
  EXPECT_EQ(p, 0.0);
  // A term beyond a: every later term must be absent.  Scores (1, 2, 10):
  // P(T <= 3) = P(B3 = 0) P(B1 + 2 B2 <= 3) = 1/2.
  const int three[3] = {1, 2, 10};
  qel::qel_signed_rank_cdf(3, three, 3, &p);
  EXPECT_EQ(p, 0.5);
}

// With more zeros than a table for the exact distribution reaches (80
// non-zero differences above 200 zeros: the middle of W is past the
// table), the Normal approximation is used.
TEST(SignedRank, ZerosBeyondTheTableUseTheNormalApproximation) {
  std::vector<double> x(200, 0.0);
  for (int i = 1; i <= 80; ++i) x.push_back(i % 3 == 0 ? -i : i);
  const SignedResult r = routine(x, 0.0, Qel_LowerTail, Qel_IncSignZerosY);
  EXPECT_EQ(r.rec.code, 0);
  EXPECT_EQ(r.n1, 80);
  // Ranks 201..280; the positive ones are those of i not divisible by 3.
  double w = 0, m = 0, v = 0;
  for (int i = 1; i <= 80; ++i) {
    m += 200 + i;
    v += (200.0 + i) * (200.0 + i);
    if (i % 3 != 0) w += 200 + i;
  }
  EXPECT_EQ(r.w, w);
  EXPECT_NEAR(r.p, s15abc((2 * w - m + 1) / std::sqrt(v)), 16 * DBL_EPSILON);
}

TEST(SignedRank, NotANumber) {
  const SignedResult r = routine({1, kNaN, -2, 3}, 0.0, Qel_TwoTail, Qel_IncSignZerosN);
  EXPECT_EQ(r.rec.code, 0);
  EXPECT_TRUE(std::isnan(r.w));
  EXPECT_TRUE(std::isnan(r.z));
  EXPECT_TRUE(std::isnan(r.p));
  EXPECT_EQ(r.n1, 4);
  // inf - inf has no sign either.
  const SignedResult inf = routine({INFINITY, 2, 3}, INFINITY, Qel_UpperTail, Qel_IncSignZerosN);
  EXPECT_TRUE(std::isnan(inf.p));
}

TEST(SignedRank, RoutineFailures) {
  struct Args {
    std::vector<double> x = {1, 2, -3};
    int n = 3;
    Qel_TailKind tail = Qel_LowerTail;
    Qel_SignZerosKind zeros = Qel_IncSignZerosN;
    bool null_n1 = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        SignedResult r;
        g08agc(a.n, a.x.data(), 0.0, a.tail, a.zeros, &r.w, &r.z, &r.p, a.null_n1 ? nullptr : &r.n1, &r.rec);
        EXPECT_EQ(r.p, -1.0);
        return r.rec;
      },
      {
          {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
          {set(&Args::n, 0).set(&Args::tail, 7), {QE_INT_ARG_LT, nullptr}},
          {set(&Args::tail, Qel_TwoTailSignif), {QE_BAD_PARAM, illegal_parameter("tail")}},
          {set(&Args::tail, -9999).set(&Args::zeros, 0), {QE_BAD_PARAM, illegal_parameter("tail")}},
          {set(&Args::zeros, Qel_UpperTail), {QE_BAD_PARAM, illegal_parameter("zeros")}},
          {set(&Args::null_n1, true), {QE_BAD_PARAM, illegal_parameter("n1")}},
      });
}

// Every value equal to xme: the routine's own message.
TEST(SignedRank, WholeSampleAtTheLocation) {
  const SignedResult r = routine({0.5, 0.5}, 0.5, Qel_LowerTail, Qel_IncSignZerosY);
  EXPECT_EQ(r.rec.code, QE_G08AG_SAMP_IDEN);
  EXPECT_STREQ(r.rec.message,
               "QE_G08AG_SAMP_IDEN:\n  The whole sample is identical to the given median test value.");
  EXPECT_EQ(r.w + r.z + r.p, -3.0);
  EXPECT_EQ(r.n1, -1);
}

// The failures of both flavours: the coded record and message line of the
// by-reference worker, the message line of the by-value one, each printed
// with the exit lines when IFAIL is -1 on entry.
TEST(SignedRank, WorkerRecordsAndMessages) {
  struct Case {
    std::vector<double> x;
    const char *tail, *zeros;
    int ifail;
    std::string record, ref_line, value_line;
  };
  char n_line[80];
  std::snprintf(n_line, sizeof n_line, " ** On entry, N .lt. 1: N = %16d.\n", 0);
  const Case cases[] = {
      {{1, 2}, "X", "Q", 1, coded_record("G08AGF     1 99999     1 X"),
       " ** On entry, TAIL is not valid: TAIL = X.\n", " ** On entry, TAIL is not valid: TAIL = X\n"},
      {{1, 2}, "t", "q", 1, coded_record("G08AGF     1 99998     1 q"),
       " ** On entry, ZEROS is not valid: ZEROS = q.\n", " ** On entry, ZEROS is not valid: ZEROS = q\n"},
      {{}, "U", "Y", 2, coded_record("G08AGF", 2, 99997, {0}), n_line,
       " ** On entry, N.lt.1 : N =                0\n"},
      {{3, 3, 3}, "L", "N", 3, coded_record("G08AGF     3 99996     0"),
       " ** All elements of the sample equal XME, i.e. (Variance = 0).\n",
       " ** All elements of the sample equal XME, i.e. (Variance = 0)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record.substr(0, 30));
    const int n = static_cast<int>(c.x.size());
    const double xme = 3.0;
    double w = -1, z = -1, p = -1, wrk[9];
    int n1 = -1;
    const auto outcome = qel::testing::by_reference_outcome(-1, [&](char *errbuf, int *ifail) {
      qel::G08AGF(&n, c.x.data(), &xme, c.tail, 1, c.zeros, 1, &w, &z, &p, &n1, wrk, errbuf, 200, ifail);
    });
    qel::testing::WorkerFailed{c.ifail, c.record, qel::testing::soft_failure_output(c.ref_line, "G08AGF", c.ifail)}
        .check(outcome);
    EXPECT_EQ(w + z + p, -3.0);
    EXPECT_EQ(n1, -1);
    int ifail = 1;
    EXPECT_EQ(qel::byval::G08AGF(n, c.x.data(), xme, c.tail, c.zeros, &w, &z, &p, &n1, wrk, &ifail), c.ifail);
    EXPECT_EQ(ifail, c.ifail);
    qel::testing::Capture out(1);
    ifail = -1;
    qel::byval::G08AGF(n, c.x.data(), xme, c.tail, c.zeros, &w, &z, &p, &n1, wrk, &ifail);
    EXPECT_EQ(out.text(), qel::testing::by_value_soft_failure_output(c.value_line, "G08AGF", c.ifail));
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
