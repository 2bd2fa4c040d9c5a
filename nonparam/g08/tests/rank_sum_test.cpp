// The rank-sum test against R (wilcox.test, exactRankTests, coin) and
// against the enumeration of every split of the pooled sample; the exact
// distributions with and without ties; the two flavours of its workers,
// their records and message lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "nonparam/g08/internal.h"
#include "nonparam/g08/tests/rank_tests_reference.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::rank_tests::kRankSum;
using qel::reference::rank_tests::kRegions;
using qel::reference::rank_tests::kSamples;
using qel::testing::coded_record;
using qel::testing::illegal_parameter;
using qel::testing::set;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr Qel_TailKind kTails[] = {Qel_LowerTail, Qel_UpperTail, Qel_TwoTail};

struct RankSumResult {
  double u = -1, z = -1, p = -1;
  QelErrorRecord rec{};
};

RankSumResult routine(const std::vector<double> &x, const std::vector<double> &y, Qel_TailKind tail,
                      Qel_ProbMethod method) {
  RankSumResult r;
  g08amc(static_cast<int>(x.size()), x.data(), static_cast<int>(y.size()), y.data(), tail, method, &r.u, &r.z, &r.p,
         &r.rec);
  return r;
}

std::vector<double> sample(int index) {
  const auto &s = kSamples[index];
  return {s.x, s.x + s.n};
}

RankSumResult reference_case(const ReferenceCase &c, Qel_ProbMethod method) {
  const auto &pair = kRankSum[static_cast<int>(c.arg[0])];
  return routine(sample(pair.x), sample(pair.y), kTails[static_cast<int>(c.arg[1])], method);
}

// U is exact, z has a few roundings, the Normal tails are those of
// wilcox.test with its continuity correction.  The exact distributions:
// without ties the generating function, with ties the recursion over the
// doubled ranks, the smaller sample's upper tail taken on reflected ranks
// so that a small tail is not a difference of two numbers near 1.
TEST(RankSum, AgainstR) {
  for (Qel_ProbMethod method : {Qel_CompProbApprox, Qel_CompProbExact}) {
    sweep(kRegions, "ranksum_u", "g08amc u", {{"untied", 0}, {"ties", 0}},
          [method](const ReferenceCase &c) { return reference_case(c, method).u; });
    sweep(kRegions, "ranksum_z", "g08amc z", {{"untied", 8}, {"ties", 8}},
          [method](const ReferenceCase &c) { return reference_case(c, method).z; });
  }
  sweep(kRegions, "ranksum_p_normal", "g08amc p (Normal)", {{"untied", 64}, {"ties", 64}},
        [](const ReferenceCase &c) {
          const RankSumResult r = reference_case(c, Qel_CompProbApprox);
          EXPECT_EQ(r.rec.code, 0);
          return r.p;
        });
  sweep(kRegions, "ranksum_p_exact", "g08amc p (exact)", {{"untied", 64}, {"ties", 64}},
        [](const ReferenceCase &c) {
          const RankSumResult r = reference_case(c, Qel_CompProbExact);
          EXPECT_EQ(r.rec.code, 0);
          return r.p;
        });
}

// x = (1, 2) below y = (3, 4, 5): u = 0, P(U <= 0) = 1/10, the upper tail 1
// and the two tails 2/10; x above y: u = 6 = n1 n2 and the lower tail 1.
TEST(RankSum, WorkedExamples) {
  const std::vector<double> x = {1, 2}, y = {3, 4, 5};
  RankSumResult r = routine(x, y, Qel_LowerTail, Qel_CompProbExact);
  EXPECT_EQ(r.u, 0.0);
  EXPECT_NEAR(r.p, 0.1, DBL_EPSILON);
  EXPECT_EQ(routine(x, y, Qel_UpperTail, Qel_CompProbExact).p, 1.0);
  EXPECT_NEAR(routine(x, y, Qel_TwoTail, Qel_CompProbExact).p, 0.2, 2 * DBL_EPSILON);
  r = routine(y, x, Qel_LowerTail, Qel_CompProbExact);
  EXPECT_EQ(r.u, 6.0);
  EXPECT_EQ(r.p, 1.0);
  // A tie across the samples: ranks (1, 2.5, 2.5, 4), doubled (2, 5, 5, 8);
  // U = 0.5 and P(U <= 0.5) = 2/6 (of the six splits, {1, 2} gives 0.5 and
  // {1, 2'} 0.5; every other split more).
  double u = -1, z = -1, p = -1, ranks[4], wrk[4];
  int ties = -1, ifail = 1;
  qel::byval::G08AHF(2, x.data(), 2, std::vector<double>{2, 3}.data(), "L", &u, &z, &p, &ties, ranks, wrk, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(ties, 1);
  EXPECT_EQ(u, 0.5);
  EXPECT_EQ(std::vector<double>(ranks, ranks + 4), (std::vector<double>{1, 2.5, 2.5, 4}));
  EXPECT_NEAR(routine(x, {2, 3}, Qel_LowerTail, Qel_CompProbExact).p, 1.0 / 3, DBL_EPSILON);
}

// Every split of the pooled sample into samples of n1 and n2: the exact tail
// probabilities by counting.
struct Split {
  double u = 0, lower = 0, upper = 0;
};

Split enumerate(const std::vector<double> &x, const std::vector<double> &y) {
  std::vector<double> pooled = x;
  pooled.insert(pooled.end(), y.begin(), y.end());
  const std::size_t n = pooled.size(), n1 = x.size();
  std::vector<double> rank(n);
  for (std::size_t i = 0; i < n; ++i) {
    double below = 0, equal = 0;
    for (double v : pooled) {
      below += v < pooled[i];
      equal += v == pooled[i];
    }
    rank[i] = below + (equal + 1) / 2;
  }
  const double shift = static_cast<double>(n1 * (n1 + 1)) / 2;
  Split s;
  for (std::size_t i = 0; i < n1; ++i) s.u += rank[i];
  s.u -= shift;
  double total = 0, at_most = 0, at_least = 0;
  for (unsigned long mask = 0; mask < (1ul << n); ++mask) {
    if (static_cast<std::size_t>(__builtin_popcountl(mask)) != n1) continue;
    double u = -shift;
    for (std::size_t i = 0; i < n; ++i)
      if (mask & (1ul << i)) u += rank[i];
    total += 1;
    at_most += u <= s.u;
    at_least += u >= s.u;
  }
  s.lower = at_most / total;
  s.upper = at_least / total;
  return s;
}

TEST(RankSum, AgainstEverySplit) {
  const std::vector<std::pair<std::vector<double>, std::vector<double>>> pairs = {
      {{1, 2, 4, 7}, {3, 5, 6, 8, 9}},                       // untied
      {{5, 9, 11, 2, 13, 14}, {1, 3, 4, 6, 7, 8, 10, 12}},    // untied, n1 < n2
      {{1, 2, 2, 3, 5}, {2, 3, 3, 4, 6, 6}},                 // ties
      {{4, 4, 4, 1, 2, 9, 9}, {4, 1, 9, 3}},                 // ties, n1 > n2
      {{0, 0, 1, 1, 2, 2, 3}, {3, 3, 4, 4, 5, 5, 6}},        // ties, far apart
      {{7, 8, 8, 9, 9, 9, 10, 11}, {1, 2, 2, 3, 8, 9}},      // ties, n1 > n2, far apart
  };
  for (const auto &[x, y] : pairs) {
    SCOPED_TRACE(::testing::PrintToString(x) + " " + ::testing::PrintToString(y));
    const Split s = enumerate(x, y);
    const double n1n2 = static_cast<double>(x.size() * y.size());
    const double lower = routine(x, y, Qel_LowerTail, Qel_CompProbExact).p;
    const double upper = routine(x, y, Qel_UpperTail, Qel_CompProbExact).p;
    const double two = routine(x, y, Qel_TwoTail, Qel_CompProbExact).p;
    EXPECT_EQ(routine(x, y, Qel_TwoTail, Qel_CompProbExact).u, s.u);
    EXPECT_NEAR(lower, s.lower, 64 * DBL_EPSILON * s.lower);
    EXPECT_NEAR(upper, s.upper, 64 * DBL_EPSILON * s.upper);
    EXPECT_NEAR(two, std::min(1.0, 2 * (s.u <= n1n2 / 2 ? s.lower : s.upper)), 128 * DBL_EPSILON * two);
  }
}

// Two samples of 520: the number of arrangements, about 1e311, is past the
// largest double; the counts are scaled down on the way.  Against the exact
// counts.  The product of the generating function subtracts counts, and
// this limits the accuracy of the method itself: in double precision it
// keeps 12 to 13 digits 4 standard deviations below the middle, 10 at 2
// (6e-11 measured).
TEST(RankSumDistribution, LargeSamples) {
  std::vector<double> wrk(520 * 520 / 2 + 1);
  sweep(kRegions, "ranksum_cdf_large", "qel_rank_sum_cdf", {{"tail", 2048}, {"near_middle", 1e-10 / DBL_EPSILON}},
        [&wrk](const ReferenceCase &c) {
          double p = -1;
          qel::qel_rank_sum_cdf(520, 520, static_cast<int>(c.arg[2]), &p, wrk.data(), static_cast<int>(wrk.size()));
          return p;
        });
  // The exact worker on the same distribution: lower and upper tails mirror.
  double lower = -1, upper = -1;
  int ifail = 1;
  qel::byval::G08AJF(520, 520, "L", 125000, &lower, wrk.data(), static_cast<int>(wrk.size()), &ifail);
  EXPECT_EQ(ifail, 0);
  qel::byval::G08AJF(520, 520, "U", 520 * 520 - 125000, &upper, wrk.data(), static_cast<int>(wrk.size()), &ifail);
  EXPECT_EQ(lower, upper);
  EXPECT_GT(lower, 0.0175);
  EXPECT_LT(lower, 0.0177);
}

// The by-reference copies give what the by-value ones give.
TEST(RankSum, TheTwoFlavoursAgree) {
  for (const auto &pair : kRankSum) {
    const std::vector<double> x = sample(pair.x), y = sample(pair.y);
    const int n1 = static_cast<int>(x.size()), n2 = static_cast<int>(y.size());
    for (const char *tail : {"L", "u", "T"}) {
      SCOPED_TRACE(std::string(kSamples[pair.x].name) + " " + tail);
      double uv = -1, zv = -1, pv = -1, ur = -1, zr = -1, pr = -1;
      int tv = -1, tr = -1, ifail = 1;
      std::vector<double> rv(x.size() + y.size()), wv(rv.size()), rr(rv.size()), wr(rv.size());
      qel::byval::G08AHF(n1, x.data(), n2, y.data(), tail, &uv, &zv, &pv, &tv, rv.data(), wv.data(), &ifail);
      ASSERT_EQ(ifail, 0);
      char errbuf[200];
      qel::G08AHF(&n1, x.data(), &n2, y.data(), tail, 1, &ur, &zr, &pr, &tr, rr.data(), wr.data(), errbuf, 200,
                  &ifail);
      ASSERT_EQ(ifail, 0);
      EXPECT_EQ(ur, uv);
      EXPECT_EQ(zr, zv);
      EXPECT_NEAR(pr, pv, 2 * DBL_EPSILON * pv);
      EXPECT_EQ(tr, tv);
      EXPECT_EQ(rr, rv);
      EXPECT_EQ(wr, wv);
      if (tv == 1) continue;
      const int lwrk = n1 * n2 / 2 + 1;
      std::vector<double> ev(static_cast<std::size_t>(lwrk)), er(ev.size());
      double exact_v = -1, exact_r = -1;
      const int mode = 0;
      qel::byval::G08AJF(n1, n2, tail, uv, &exact_v, ev.data(), lwrk, &ifail);
      ASSERT_EQ(ifail, 0);
      qel::G08AJF(&mode, &n1, &n2, tail, 1, &uv, &exact_r, er.data(), &lwrk, errbuf, 200, &ifail);
      ASSERT_EQ(ifail, 0);
      EXPECT_EQ(exact_r, exact_v);
    }
  }
}

// The distribution without ties in both flavours: P(U <= c) for samples of
// 5 and 7 at every c, the by-reference twin equal, and symmetric about the
// middle n1 n2 / 2 = 17.5.
TEST(RankSumDistribution, TwinsAndSymmetry) {
  double w1[36], w2[36];
  const int n1 = 5, n2 = 7, lwrk = 36;
  std::vector<double> cdf;
  for (int c = 0; c <= 35; ++c) {
    double p = -1, q = -1;
    qel::qel_rank_sum_cdf(n1, n2, c, &p, w1, lwrk);
    qel::qel_rank_sum_cdf_f(&n1, &n2, &c, &q, w2, &lwrk);
    EXPECT_EQ(p, q) << c;
    cdf.push_back(p);
  }
  EXPECT_EQ(cdf[0], 1.0 / 792);  // one arrangement of C(12, 5)
  EXPECT_NEAR(cdf[35], 1.0, 4 * DBL_EPSILON);
  for (int c = 0; c < 35; ++c) EXPECT_NEAR(cdf[static_cast<std::size_t>(c)] + cdf[static_cast<std::size_t>(34 - c)], 1.0, 4 * DBL_EPSILON) << c;
}

// MODE 1 asks the by-reference G08AJF for its workspace: WRK(1) = n1 n2 / 2
// + 1, formed in 64 bits; 1.0 with a failure when the arguments are not
// valid.
TEST(RankSum, WorkspaceQuery) {
  const int mode = 1, lwrk = 0;
  const double u = 3.0;
  char errbuf[200];
  struct Case {
    int n1, n2;
    double wrk, p;
    int ifail;
  };
  for (const Case &c : {Case{3, 5, 8, -1, 0}, Case{50000, 60001, 1500025001.0, -1, 0}, Case{0, 5, 1.0, -1, 1}}) {
    double wrk = -1, p = -1;
    int ifail = 1;
    qel::G08AJF(&mode, &c.n1, &c.n2, "L", 1, &u, &p, &wrk, &lwrk, errbuf, 200, &ifail);
    EXPECT_EQ(ifail, c.ifail);
    EXPECT_EQ(wrk, c.wrk);
    EXPECT_EQ(p, c.p);
  }
}

// The failures of the workers: records and message lines of the
// by-reference copies, message lines of the by-value ones, each printed with
// the exit lines when IFAIL is -1 on entry.
TEST(RankSum, WorkerRecordsAndMessages) {
  const std::vector<double> x = {1, 2, 3}, y = {2, 4, 5, 6};
  const std::vector<double> same = {2, 2, 2};
  double u = -1, z = -1, p = -1, ranks[7], wrk[7];
  int ties = -1;
  struct StatCase {
    int n1, n2;
    const char *tail;
    const std::vector<double> *y;
    int ifail;
    std::string record, ref_lines, value_line;
  };
  const StatCase stat_cases[] = {
      {0, 3, "L", &y, 1, coded_record("G08AHF", 1, 99999, {0, 3}),
       " ** On entry, N1 .lt. 1 or N2 .lt. 1:\n    N1 =                0 , N2 =                3.\n",
       " ** On entry, N1.lt.1 or N2.lt.1, N1 =                0 , N2 =                3\n"},
      {3, 4, "Q", &y, 2, coded_record("G08AHF     2 99998     1 Q"), " ** On entry, TAIL is not valid: TAIL = Q.\n",
       " ** On entry, TAIL is not valid: TAIL = Q\n"},
      {3, 3, "U", &same, 3, coded_record("G08AHF     3 99997     1   0.00000E+00"),
       " ** Variance of the sample =   0.00000E+00.\n", " ** Variance of the sample =   0.00000e+00\n"},
  };
  for (const StatCase &c : stat_cases) {
    SCOPED_TRACE(c.record.substr(0, 30));
    const std::vector<double> &xs = c.y == &same ? same : x;
    const auto outcome = qel::testing::by_reference_outcome(-1, [&](char *errbuf, int *ifail) {
      qel::G08AHF(&c.n1, xs.data(), &c.n2, c.y->data(), c.tail, 1, &u, &z, &p, &ties, ranks, wrk, errbuf, 200,
                  ifail);
    });
    qel::testing::WorkerFailed{c.ifail, c.record, qel::testing::soft_failure_output(c.ref_lines, "G08AHF", c.ifail)}
        .check(outcome);
    qel::testing::Capture out(1);
    int ifail = -1;
    qel::byval::G08AHF(c.n1, xs.data(), c.n2, c.y->data(), c.tail, &u, &z, &p, &ties, ranks, wrk, &ifail);
    EXPECT_EQ(out.text(), qel::testing::by_value_soft_failure_output(c.value_line, "G08AHF", c.ifail));
    EXPECT_EQ(ifail, c.ifail);
  }
  EXPECT_EQ(z + p, -2.0);

  struct ExactCase {
    int n1, n2;
    const char *tail;
    double u;
    int lwrk, ifail;
    std::string record, ref_lines, value_line, ties_line;
  };
  const ExactCase exact_cases[] = {
      {3, -1, "L", 1.0, 100, 1, coded_record("G08AJF", 1, 99999, {3, -1}),
       " ** On entry, N1 .lt. 1 or N2 .lt. 1:\n    N1 =                3 , N2 =               -1.\n",
       " ** On entry, N1.lt.1 or N2.lt.1, N1 =                3 , N2 =               -1\n",
       " ** On entry, N1.lt.1 or N2.lt.1 : N1 =                3  and N2 =               -1\n"},
      {3, 4, "x", 1.0, 100, 2, coded_record("G08AJF     2 99998     1 x"),
       " ** On entry, TAIL is not valid: TAIL = x.\n", " ** On entry, TAIL is not valid: TAIL = x\n",
       " ** On entry, TAIL is not valid: TAIL = x\n"},
      {3, 4, "T", -1.0, 100, 3, coded_record("G08AJF     3 99997     1  -0.10000E+01"),
       " ** On entry, U .lt. zero: U =  -0.10000E+01.\n", " ** On entry, U.lt.zero : U =  -1.00000e+00\n",
       " ** On entry, U.lt.0.0 : U =  -1.00000e+00\n"},
      {3, 4, "T", kNaN, 100, 3, coded_record("G08AJF     3 99997     1           NaN"),
       " ** On entry, U .lt. zero: U =           NaN.\n", " ** On entry, U.lt.zero : U =           nan\n",
       " ** On entry, U.lt.0.0 : U =           nan\n"},
      {3, 4, "U", 1.0, 2, 4, coded_record("G08AJF", 4, 99996, {2, 7}),
       " ** On entry, the workspace provided in WRK is not large enough.\n"
       "    LWRK was                2 but should be at least                7.\n",
       " ** On entry, the workspace provided in WRK is not large enough.\n"
       "    LWRK was                2 but should be at least                7\n",
       " ** On entry, the workspace provided in WRK is not large enough.\n"
       "    LWRK was                2 but should be at least               60\n"},
  };
  for (const ExactCase &c : exact_cases) {
    SCOPED_TRACE(c.record.substr(0, 30));
    std::vector<double> work(static_cast<std::size_t>(std::max(c.lwrk, 1)));
    int iwrk[16];
    const int mode = 0;
    double pe = -1;
    const auto outcome = qel::testing::by_reference_outcome(-1, [&](char *errbuf, int *ifail) {
      qel::G08AJF(&mode, &c.n1, &c.n2, c.tail, 1, &c.u, &pe, work.data(), &c.lwrk, errbuf, 200, ifail);
    });
    qel::testing::WorkerFailed{c.ifail, c.record, qel::testing::soft_failure_output(c.ref_lines, "G08AJF", c.ifail)}
        .check(outcome);
    {
      qel::testing::Capture out(1);
      int ifail = -1;
      qel::byval::G08AJF(c.n1, c.n2, c.tail, c.u, &pe, work.data(), c.lwrk, &ifail);
      EXPECT_EQ(out.text(), qel::testing::by_value_soft_failure_output(c.value_line, "G08AJF", c.ifail));
      EXPECT_EQ(ifail, c.ifail);
    }
    // G08AKF, with its own texts; its workspace for 3 and 4 is 60 doubles.
    const double rank_of[7] = {1, 2, 3, 4, 5, 6, 7};
    qel::testing::Capture out(1);
    int ifail = -1;
    qel::byval::G08AKF(c.n1, c.n2, c.tail, rank_of, c.u, &pe, work.data(), c.lwrk == 100 ? 100 : 2, iwrk, &ifail);
    EXPECT_EQ(out.text(), qel::testing::by_value_soft_failure_output(c.ties_line, "G08AKF", c.ifail));
    EXPECT_EQ(pe, -1.0);
  }
}

TEST(RankSum, RoutineFailures) {
  struct Args {
    std::vector<double> x = {1, 2, 3}, y = {4, 5};
    int n1 = 3, n2 = 2;
    Qel_TailKind tail = Qel_UpperTail;
    Qel_ProbMethod exact = Qel_CompProbExact;
    bool null_y = false, null_z = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        RankSumResult r;
        g08amc(a.n1, a.x.data(), a.n2, a.null_y ? nullptr : a.y.data(), a.tail, a.exact, &r.u,
               a.null_z ? nullptr : &r.z, &r.p, &r.rec);
        EXPECT_EQ(r.p, -1.0);
        return r.rec;
      },
      {
          {set(&Args::n1, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n1 must not be less than 1: n1 = 0."}},
          {set(&Args::n2, 0).set(&Args::tail, 0),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n2 must not be less than 1: n2 = 0."}},
          {set(&Args::tail, Qel_TwoTailConfid), {QE_BAD_PARAM, illegal_parameter("tail")}},
          {set(&Args::exact, Qel_LowerTail), {QE_BAD_PARAM, illegal_parameter("exact")}},
          {set(&Args::x, std::vector<double>{4, 4, 4}).set(&Args::y, std::vector<double>{4, 4}),
           {QE_G08AH_SAMP_IDEN,
            "QE_G08AH_SAMP_IDEN:\n  The pooled sample values are all the same, that is the variance of u = 0.0."}},
          {set(&Args::null_y, true), {QE_BAD_PARAM, illegal_parameter("y")}},
          {set(&Args::null_z, true), {QE_BAD_PARAM, illegal_parameter("z")}},
      });
}

// With every value tied the variance correction equals the variance exactly,
// for sizes well past the small cases.
TEST(RankSum, AllTiedIsRecognisedForLargeSamples) {
  for (int n : {7, 100, 999, 5000}) {
    const std::vector<double> x(static_cast<std::size_t>(n), 3.25), y(static_cast<std::size_t>(n + 3), 3.25);
    EXPECT_EQ(routine(x, y, Qel_LowerTail, Qel_CompProbApprox).rec.code, QE_G08AH_SAMP_IDEN) << n;
  }
}

TEST(RankSum, NotANumber) {
  for (Qel_ProbMethod method : {Qel_CompProbApprox, Qel_CompProbExact}) {
    const RankSumResult r = routine({1, kNaN, 3}, {2, 5}, Qel_LowerTail, method);
    EXPECT_EQ(r.rec.code, 0);
    EXPECT_TRUE(std::isnan(r.u));
    EXPECT_TRUE(std::isnan(r.z));
    EXPECT_TRUE(std::isnan(r.p));
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
