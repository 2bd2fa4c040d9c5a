// The simple statistics and distributions that every build must give bit
// for bit (see testing/same_bits.h): summaries, frequency tables,
// ranks and scores, Shapiro and Wilk's test, and the distribution functions
// and their inverses in every tail, at central and extreme arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/same_bits_table.h"
#include "random/qel_random.h"
#include "testing/same_bits.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
namespace table = qel::testing::same_bits_table;

// The fail codes of a section's calls, in call order: recorded as one row.
using Codes = qel::testing::FailCodes<QelErrorRecord>;

// Twenty observations with ties, and weights (one of them 0).
const std::vector<double> kSample = {4.5, 2.25, 7.0, 2.25,  9.5, 1.0, 6.75, 3.5, 4.5, 8.0,
                                     0.5, 5.25, 4.5, 10.75, 3.0, 6.0, 2.0,  7.5, 1.5, 5.0};
// Weights line up index by index with kSample; the 0 falls on the observation 6.75.
const std::vector<double> kWeights = {1.0, 2.0,  0.5, 1.0, 1.0, 3.0, 0.0, 1.0, 2.0, 1.0,
                                      1.0, 0.25, 1.0, 1.0, 2.0, 1.0, 1.0, 0.5, 1.0, 1.0};

// Tail kinds each continuous routine is run over; kTwoTails serves the routines that take only the
// lower and upper tail.
constexpr Qel_TailKind kFourTails[] = {Qel_LowerTail, Qel_UpperTail, Qel_TwoTailSignif, Qel_TwoTailConfid};
constexpr Qel_TailKind kTwoTails[] = {Qel_LowerTail, Qel_UpperTail};

// Each section appends rows of doubles under a label to the "summaries" part of the table; the
// fail codes of every call are added as the last row.
TEST(SameBits, Summaries) {
  SameBits bits(table::kTable, "summaries");
  Codes codes;
  const int n = static_cast<int>(kSample.size());
  // g01aac runs twice: unweighted with a null weight pointer, then weighted, so both paths get
  // their own row.
  for (const double *wt : {static_cast<const double *>(nullptr), kWeights.data()}) {
    int valid = -1;
    // Outputs are preset to -1, so any output the call leaves unwritten shows in the row as -1
    // rather than as leftover memory.
    double v[7] = {-1, -1, -1, -1, -1, -1, -1};
    codes.call([&](QelErrorRecord *f) {
      g01aac(n, kSample.data(), wt, &valid, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], f);
    });
    std::vector<double> row(v, v + 7);
    // The valid count goes in as a double at the end of the row, after the seven outputs.
    row.push_back(valid);
    bits.add(wt ? "g01aac weighted" : "g01aac", row);
  }
  {
    double s[5] = {}, t[5] = {};
    codes.call([&](QelErrorRecord *f) { g01alc(n, kSample.data(), s, f); });
    // A second call on the seven observations starting at kSample[3] covers a shorter, offset
    // input; both five-value results share one ten-value row.
    codes.call([&](QelErrorRecord *f) { g01alc(7, kSample.data() + 3, t, f); });
    std::vector<double> row(s, s + 5);
    row.insert(row.end(), t, t + 5);
    bits.add("g01alc", row);
  }
  {
    const double x[6] = {0.0, 1.5, 2.0, 4.0, 7.25, 10.0};
    // Five frequencies for the six values in x, one for each gap between consecutive values.
    const int ifreq[5] = {3, 8, 12, 5, 2};
    double v[4] = {-1, -1, -1, -1};
    int total = -1;
    codes.call([&](QelErrorRecord *f) { g01adc(6, x, ifreq, &v[0], &v[1], &v[2], &v[3], &total, f); });
    std::vector<double> row(v, v + 4);
    row.push_back(total);
    bits.add("g01adc", row);
  }
  {
    std::vector<double> row;
    std::vector<int> freq;
    double cint[5] = {1.0, 3.0, 4.5, 6.0, 9.0};
    int ifreq[6] = {};
    double lo = -1.0, hi = -1.0;
    // First call with Qel_ClassBoundaryUser; ifreq's six counts and lo, hi are copied out before
    // the next call reuses the same buffers.
    codes.call(
        [&](QelErrorRecord *f) { g01aec(n, kSample.data(), 6, Qel_ClassBoundaryUser, cint, ifreq, &lo, &hi, f); });
    freq.insert(freq.end(), ifreq, ifreq + 6);
    row.insert(row.end(), {lo, hi});
    // Second call with Qel_ClassBoundaryComp; cint is appended after it, so whatever the call
    // leaves in cint is part of the row.
    codes.call(
        [&](QelErrorRecord *f) { g01aec(n, kSample.data(), 6, Qel_ClassBoundaryComp, cint, ifreq, &lo, &hi, f); });
    freq.insert(freq.end(), ifreq, ifreq + 6);
    row.insert(row.end(), cint, cint + 5);
    row.insert(row.end(), {lo, hi});
    bits.add("g01aec", row);
    // The counts are added as a separate integer row instead of being converted into the double
    // row.
    bits.add("g01aec frequencies", freq);
  }
  // Added after every section, so the row covers each call made in this test.
  bits.add("fail codes", codes.v);
}

TEST(SameBits, RanksAndScores) {
  SameBits bits(table::kTable, "scores");
  Codes codes;
  const int n = static_cast<int>(kSample.size());
  // Every score with every tie rule; random ties from a seeded thread
  // generator.
  struct Score {
    Qel_ScoreKind kind;
    const char *name;
  };
  // Six score kinds, each giving one row of five result vectors of 20 values, one vector per tie
  // rule.
  for (const Score score : {Score{Qel_RankScores, "ranks"}, Score{Qel_NormalScores, "Normal"},
                            Score{Qel_BlomScores, "Blom"}, Score{Qel_TukeyScores, "Tukey"},
                            Score{Qel_WaerdenScores, "van der Waerden"}, Score{Qel_SavageScores, "Savage"}}) {
    const Qel_ScoreKind s = score.kind;
    std::vector<double> row;
    // Reseeded inside the loop, before each score kind, so Qel_RandomTies draws the same sequence
    // for every kind whatever ran before it.
    g05cbc(97);
    for (Qel_TieKind t : {Qel_AverageTies, Qel_LowestTies, Qel_HighestTies, Qel_RandomTies, Qel_IgnoreTies}) {
      std::vector<double> r(kSample.size());
      codes.call([&](QelErrorRecord *f) { g01dhc(s, t, n, kSample.data(), r.data(), f); });
      row.insert(row.end(), r.begin(), r.end());
    }
    bits.add(std::string("g01dhc ") + score.name, row);
  }
  // Normal scores by integration and approximation, and the covariance of
  // the order statistics.
  {
    std::vector<double> row;
    // Sizes 2, 7, 20 and 51 mix even and odd counts; each appends m integrated values, m
    // approximated values and the error estimate, 2m + 1 values in all.
    for (int m : {2, 7, 20, 51}) {
      std::vector<double> pp(static_cast<std::size_t>(m)), qq(static_cast<std::size_t>(m));
      double errest = -1.0;
      codes.call([&](QelErrorRecord *f) { g01dac(m, pp.data(), 1e-10, &errest, f); });
      codes.call([&](QelErrorRecord *f) { g01dbc(m, qq.data(), f); });
      row.insert(row.end(), pp.begin(), pp.end());
      row.insert(row.end(), qq.begin(), qq.end());
      row.push_back(errest);
    }
    bits.add("g01dac g01dbc", row);
    // Eight scores at the tighter tolerance 1e-12 feed g01dcc, which receives the last two scores
    // and their sum of squares.
    const int m = 8;
    std::vector<double> pp(m);
    double errest = -1.0;
    codes.call([&](QelErrorRecord *f) { g01dac(m, pp.data(), 1e-12, &errest, f); });
    double sumsq = 0.0;
    for (double v : pp) sumsq += v * v;
    // Packed triangle of an 8 by 8 matrix: 8 * 9 / 2 = 36 values.
    std::vector<double> vec(m * (m + 1) / 2);
    codes.call([&](QelErrorRecord *f) { g01dcc(m, pp[m - 1], pp[m - 2], sumsq, vec.data(), f); });
    bits.add("g01dcc", vec);
  }
  // Shapiro and Wilk: the sorted sample, weights computed then reused, a
  // small sample and a large one.
  {
    std::vector<double> sorted = kSample;
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> row, a(sorted.size());
    double w = -1.0, pw = -1.0;
    // Flag 1 with the sorted sample fills a; only its first n / 2 = 10 entries are stored, with w
    // and pw.
    codes.call([&](QelErrorRecord *f) { g01ddc(n, sorted.data(), 1, a.data(), &w, &pw, f); });
    row.insert(row.end(), a.begin(), a.begin() + n / 2);
    row.insert(row.end(), {w, pw});
    // Every value is positive (the least is 0.5), so squaring keeps the order, and the a computed
    // above is passed again with flag 0 on the new data.
    std::vector<double> shifted(sorted);
    for (double &v : shifted) v = v * v;
    codes.call([&](QelErrorRecord *f) { g01ddc(n, shifted.data(), 0, a.data(), &w, &pw, f); });
    row.insert(row.end(), {w, pw});
    // Three observations, the smallest sample here; only a3[0] is kept with w and pw.
    const double three[3] = {1.0, 2.0, 4.0};
    double a3[3] = {};
    codes.call([&](QelErrorRecord *f) { g01ddc(3, three, 1, a3, &w, &pw, f); });
    row.insert(row.end(), {a3[0], w, pw});
    std::vector<double> big(1200), abig(1200);
    // A grid of step 0.125 with a bump of (i % 7)^2 * 0.0625: i = 3 gives -74.625 + 0.5625 =
    // -74.0625, i = 6 gives -72, and i = 7 gives -74.125, which breaks the order, so the values
    // are sorted before the call.
    for (int i = 0; i < 1200; ++i) big[static_cast<std::size_t>(i)] = (i - 600) * 0.125 + (i % 7) * (i % 7) * 0.0625;
    std::sort(big.begin(), big.end());
    codes.call([&](QelErrorRecord *f) { g01ddc(1200, big.data(), 1, abig.data(), &w, &pw, f); });
    // abig[0] and abig[599], the first and middle of the 1200 weights, stand in the row for the
    // whole vector.
    row.insert(row.end(), {abig[0], abig[599], w, pw});
    bits.add("g01ddc", row);
  }
  bits.add("fail codes", codes.v);
}

TEST(SameBits, Normal) {
  SameBits bits(table::kTable, "normal");
  Codes codes;
  // Arguments run from -40 in the far lower tail through -1e-300 and 0 to 37.5; four tails times
  // 13 give 52 values.
  const double xs[] = {-40.0, -38.5, -20.0, -8.25, -1.96, -0.5, -1e-300, 0.0, 0.25, 1.0, 3.5, 9.0, 37.5};
  std::vector<double> row;
  for (Qel_TailKind t : kFourTails)
    for (double x : xs) row.push_back(codes.call([&](QelErrorRecord *f) { return g01eac(t, x, f); }));
  bits.add("g01eac", row);
  // Probabilities run from 1e-300 up to the double nearest 0.9999999999999999, just below 1.
  const double ps[] = {1e-300, 1e-20, 1e-8, 0.025, 0.3, 0.5, 0.75, 0.975, 0.9999999999999999};
  row.clear();
  for (Qel_TailKind t : kFourTails)
    for (double p : ps) row.push_back(codes.call([&](QelErrorRecord *f) { return g01fac(t, p, f); }));
  // g01cec takes no tail kind, so it runs once over the same nine probabilities, appended to the
  // g01fac row.
  for (double p : ps) row.push_back(codes.call([&](QelErrorRecord *f) { return g01cec(p, f); }));
  bits.add("g01fac g01cec", row);
  row.clear();
  // g01mbc takes no error record and is called directly, so it adds nothing to the fail codes; its
  // arguments reach 1e300.
  for (double x : {-40.0, -5.0, -1.0, 0.0, 0.5, 2.0, 8.0, 30.0, 1e10, 1e300}) row.push_back(g01mbc(x));
  bits.add("g01mbc", row);
  row.clear();
  const double rhos[] = {-1.0, -0.75, 0.0, 0.5, 0.99, 1.0};
  const double xy[][2] = {{0.0, 0.0}, {-1.5, 2.0}, {1.25, 0.75}, {-6.0, -7.5}, {9.0, -0.25}};
  // Six correlations, including both -1 and 1, at five points give 30 values.
  for (double rho : rhos)
    for (const auto &p : xy) row.push_back(codes.call([&](QelErrorRecord *f) { return g01hac(p[0], p[1], rho, f); }));
  bits.add("g01hac", row);
  // Multivariate Normal in two to five dimensions, each tail.
  row.clear();
  for (int n : {2, 3, 4, 5}) {
    // sig is n by n and filled by rows: diagonal 1 + 0.5 i, entries with i + j == 3 are -0.25, the
    // rest 0.375; for n = 4, entries (0,3) and (1,2) are -0.25 and (0,1) is 0.375.
    std::vector<double> a(n), b(n), mean(n), sig(static_cast<std::size_t>(n * n));
    for (int i = 0; i < n; ++i) {
      a[static_cast<std::size_t>(i)] = -1.0 - 0.25 * i;
      b[static_cast<std::size_t>(i)] = 0.5 + 0.5 * i;
      mean[static_cast<std::size_t>(i)] = 0.125 * i;
      for (int j = 0; j < n; ++j)
        sig[static_cast<std::size_t>(i * n + j)] = i == j ? 1.0 + 0.5 * i : (i + j == 3 ? -0.25 : 0.375);
    }
    // Three tail kinds for each n from 2 to 5: 12 values.
    for (Qel_TailKind t : {Qel_Central, Qel_LowerTail, Qel_UpperTail})
      row.push_back(codes.call([&](QelErrorRecord *f) {
        // The argument after sig is n, the row length of its dense n by n layout; 1e-4 and 4000
        // are the same for every n.
        return g01hbc(t, n, a.data(), b.data(), mean.data(), sig.data(), n, 1e-4, 4000, f);
      }));
  }
  bits.add("g01hbc", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, ContinuousTails) {
  SameBits bits(table::kTable, "continuous tails");
  Codes codes;
  std::vector<double> row;
  // Four tails, five degrees of freedom from 1 to 1e7 and eight values of t from -1e5 to 1e5: 160
  // values.
  const double ts[] = {-1e5, -50.0, -2.5, 0.0, 0.75, 3.0, 12.0, 1e5};
  for (Qel_TailKind tail : kFourTails)
    for (double df : {1.0, 2.5, 10.0, 300.0, 1e7})
      for (double t : ts) row.push_back(codes.call([&](QelErrorRecord *f) { return g01ebc(tail, t, df, f); }));
  bits.add("g01ebc t", row);
  row.clear();
  for (Qel_TailKind tail : kTwoTails)
    for (double df : {0.5, 1.0, 7.0, 60.5, 5000.0})
      for (double x : {0.0, 1e-10, 0.5, 6.25, 40.0, 900.0, 1e5})
        row.push_back(codes.call([&](QelErrorRecord *f) { return g01ecc(tail, x, df, f); }));
  bits.add("g01ecc chi-square", row);
  row.clear();
  for (Qel_TailKind tail : kTwoTails)
    for (const auto &ab : {std::pair{0.25, 1.0}, std::pair{1.0, 2.0}, std::pair{4.5, 0.5}, std::pair{1e4, 1e-4}})
      for (double g : {0.0, 1e-8, 0.125, 1.0, 2.75, 80.0})
        row.push_back(codes.call([&](QelErrorRecord *f) { return g01efc(tail, g, ab.first, ab.second, f); }));
  bits.add("g01efc gamma", row);
  row.clear();
  for (Qel_TailKind tail : kTwoTails)
    for (const auto &df : {std::pair{1.0, 1.0}, std::pair{3.0, 12.5}, std::pair{40.0, 2.0}, std::pair{0.5, 900.0}})
      for (double fv : {0.0, 1e-6, 0.5, 1.0, 4.25, 300.0, 1e8})
        row.push_back(codes.call([&](QelErrorRecord *f) { return g01edc(tail, fv, df.first, df.second, f); }));
  bits.add("g01edc F", row);
  row.clear();
  for (const auto &ab : {std::pair{0.5, 0.5}, std::pair{2.0, 3.0}, std::pair{0.125, 40.0}, std::pair{1e3, 2.5e3}})
    for (double x : {0.0, 1e-12, 0.125, 0.4, 0.5, 0.875, 1.0}) {
      // g01eec returns p, q and pdf through pointers, each preset to -1; x covers both 0 and 1.
      double p = -1.0, q = -1.0, pdf = -1.0;
      codes.call([&](QelErrorRecord *f) { g01eec(x, ab.first, ab.second, 1e-10, &p, &q, &pdf, f); });
      row.insert(row.end(), {p, q, pdf});
    }
  bits.add("g01eec beta", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, ContinuousDeviates) {
  SameBits bits(table::kTable, "deviates");
  Codes codes;
  const double ps[] = {1e-100, 1e-10, 0.01, 0.25, 0.5, 0.8, 0.999, 0.9999999999999999};
  std::vector<double> row;
  // Four tails, four degrees of freedom and eight probabilities: 128 values.
  for (Qel_TailKind tail : kFourTails)
    for (double df : {1.0, 3.5, 20.0, 1e6})
      for (double p : ps) row.push_back(codes.call([&](QelErrorRecord *f) { return g01fbc(tail, p, df, f); }));
  bits.add("g01fbc t", row);
  row.clear();
  // g01fcc, g01fdc, g01fec and g01ffc take no tail kind; each runs the eight probabilities for
  // every parameter set.
  for (double df : {0.25, 1.0, 9.0, 150.0})
    for (double p : ps) row.push_back(codes.call([&](QelErrorRecord *f) { return g01fcc(p, df, f); }));
  bits.add("g01fcc chi-square", row);
  row.clear();
  for (const auto &df : {std::pair{1.0, 1.0}, std::pair{5.0, 2.5}, std::pair{30.0, 60.0}})
    for (double p : ps) row.push_back(codes.call([&](QelErrorRecord *f) { return g01fdc(p, df.first, df.second, f); }));
  bits.add("g01fdc F", row);
  row.clear();
  for (const auto &ab : {std::pair{0.5, 0.5}, std::pair{2.0, 7.0}, std::pair{0.1, 3.0}, std::pair{60.0, 45.0}})
    for (double p : ps)
      row.push_back(codes.call([&](QelErrorRecord *f) { return g01fec(p, ab.first, ab.second, 1e-12, f); }));
  bits.add("g01fec beta", row);
  row.clear();
  for (const auto &ab : {std::pair{0.05, 1.0}, std::pair{1.0, 3.0}, std::pair{7.5, 0.5}, std::pair{400.0, 2.0}})
    for (double p : ps)
      row.push_back(codes.call([&](QelErrorRecord *f) { return g01ffc(p, ab.first, ab.second, 1e-12, f); }));
  bits.add("g01ffc gamma", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, Discrete) {
  SameBits bits(table::kTable, "discrete");
  Codes codes;
  std::vector<double> row;
  struct Binomial {
    int n;
    double p;
    int k;
  };
  // Cases include p = 0 and p = 1 and k at the ends, as in (7, 0.0, 0), (200, 0.99, 199) and (7,
  // 1.0, 6); each case adds le, gt and eq.
  for (const Binomial c : {Binomial{10, 0.5, 3}, Binomial{10, 0.5, 5}, Binomial{60, 0.125, 0}, Binomial{60, 0.125, 20},
                           Binomial{1000, 0.3, 300}, Binomial{5000, 1e-4, 2}, Binomial{200, 0.99, 199},
                           Binomial{7, 0.0, 0}, Binomial{7, 1.0, 6}}) {
    double le = -1.0, gt = -1.0, eq = -1.0;
    codes.call([&](QelErrorRecord *f) { g01bjc(c.n, c.p, c.k, &le, &gt, &eq, f); });
    row.insert(row.end(), {le, gt, eq});
  }
  bits.add("g01bjc binomial", row);
  row.clear();
  struct Poisson {
    double lambda;
    int k;
  };
  for (const Poisson c : {Poisson{0.5, 0}, Poisson{3.5, 2}, Poisson{3.5, 12}, Poisson{120.0, 100}, Poisson{120.0, 160},
                          Poisson{1e5, 100500}, Poisson{1e-6, 1}}) {
    double le = -1.0, gt = -1.0, eq = -1.0;
    codes.call([&](QelErrorRecord *f) { g01bkc(c.lambda, c.k, &le, &gt, &eq, f); });
    row.insert(row.end(), {le, gt, eq});
  }
  bits.add("g01bkc Poisson", row);
  row.clear();
  struct Hyper {
    int n, l, m, k;
  };
  // Five cases, including k = 0 and a large symmetric case (600, 300, 300, 150), three values
  // each.
  for (const Hyper c : {Hyper{20, 7, 5, 2}, Hyper{20, 7, 5, 0}, Hyper{100, 40, 30, 18}, Hyper{1000, 10, 500, 9},
                        Hyper{600, 300, 300, 150}}) {
    double le = -1.0, gt = -1.0, eq = -1.0;
    codes.call([&](QelErrorRecord *f) { g01blc(c.n, c.l, c.m, c.k, &le, &gt, &eq, f); });
    row.insert(row.end(), {le, gt, eq});
  }
  bits.add("g01blc hypergeometric", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, NonCentral) {
  SameBits bits(table::kTable, "noncentral");
  Codes codes;
  std::vector<double> row;
  // Four deltas, including 0, at five values of t with 7.5, 1e-8 and 200 fixed: 20 values.
  for (double delta : {-2.0, 0.0, 1.5, 8.0})
    for (double t : {-3.0, 0.0, 1.0, 6.5, 40.0})
      row.push_back(codes.call([&](QelErrorRecord *f) { return g01gbc(t, 7.5, delta, 1e-8, 200, f); }));
  bits.add("g01gbc t", row);
  row.clear();
  // lambda = 0.0 is included; four values of x each, 16 values.
  for (double lambda : {0.0, 0.75, 12.0, 150.0})
    for (double x : {0.5, 4.0, 20.0, 160.0})
      row.push_back(codes.call([&](QelErrorRecord *f) { return g01gcc(x, 3.0, lambda, 1e-8, 500, f); }));
  bits.add("g01gcc chi-square", row);
  row.clear();
  for (double lambda : {0.0, 2.5, 30.0})
    for (double fv : {0.25, 1.0, 3.5, 20.0})
      row.push_back(codes.call([&](QelErrorRecord *f) { return g01gdc(fv, 4.0, 13.0, lambda, 1e-8, 500, f); }));
  bits.add("g01gdc F", row);
  row.clear();
  for (double lambda : {0.0, 1.0, 25.0})
    for (double x : {0.1, 0.5, 0.75, 0.95})
      row.push_back(codes.call([&](QelErrorRecord *f) { return g01gec(x, 2.5, 1.5, lambda, 1e-8, 500, f); }));
  bits.add("g01gec beta", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, StudentizedRange) {
  SameBits bits(table::kTable, "studentized range");
  Codes codes;
  std::vector<double> row;
  // Three values of ir, four of v and three of q: 36 values.
  for (int ir : {2, 5, 20})
    for (double v : {2.0, 10.0, 120.0, 1e4})
      for (double q : {0.5, 3.0, 6.5})
        row.push_back(codes.call([&](QelErrorRecord *f) { return g01emc(q, v, ir, f); }));
  bits.add("g01emc", row);
  row.clear();
  // Two values of ir, two of v and four probabilities: 16 values.
  for (int ir : {2, 8})
    for (double v : {3.0, 40.0})
      for (double p : {0.05, 0.5, 0.95, 0.999})
        row.push_back(codes.call([&](QelErrorRecord *f) { return g01fmc(p, v, ir, f); }));
  bits.add("g01fmc", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, LandauAndVavilov) {
  SameBits bits(table::kTable, "landau vavilov");
  Codes codes;
  const double xs[] = {-6.0, -3.5, -1.0, -0.2225, 0.0, 1.0, 4.5, 12.0, 90.0, 1500.0, 1e8};
  std::vector<double> row;
  // Five one-argument routines called through a function pointer over the same 11 arguments; none
  // takes an error record, so none adds fail codes.
  for (double (*fn)(double) : {g01etc, g01mtc, g01ptc, g01qtc, g01rtc})
    for (double x : xs) row.push_back(fn(x));
  bits.add("g01etc g01mtc g01ptc g01qtc g01rtc", row);
  row.clear();
  for (double p : {1e-100, 1e-6, 0.01, 0.25, 0.5, 0.9, 0.999, 0.9999999})
    row.push_back(codes.call([&](QelErrorRecord *f) { return g01ftc(p, f); }));
  bits.add("g01ftc", row);
  row.clear();
  struct Kb {
    double kappa, beta2;
  };
  for (const Kb c : {Kb{0.01, 0.0}, Kb{0.25, 0.75}, Kb{1.0, 0.5}, Kb{10.0, 1.0}}) {
    for (int mode : {0, 1}) {
      // A fresh zeroed buffer of 322 values for each kappa, beta2 and mode; g01zuc fills it and
      // g01muc or g01euc reads it.
      std::vector<double> comm(322, 0.0);
      double xl = 0.0, xu = 0.0;
      codes.call([&](QelErrorRecord *f) { g01zuc(c.kappa, c.beta2, mode, &xl, &xu, comm.data(), f); });
      row.insert(row.end(), {xl, xu});
      for (int k = 0; k <= 8; ++k) {
        // Nine evenly spaced points from xl to xu inclusive: k = 0 gives xl, k = 4 the midpoint, k
        // = 8 gives xu.
        const double x = xl + (xu - xl) * (k / 8.0);
        // mode 0 pairs with g01muc and mode 1 with g01euc, each reading comm as g01zuc set it up
        // for that mode.
        row.push_back(mode == 0 ? g01muc(x, comm.data()) : g01euc(x, comm.data()));
      }
    }
  }
  bits.add("g01zuc g01muc g01euc", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, DurbinWatsonVonMisesKolmogorovSmirnov) {
  SameBits bits(table::kTable, "dw vm ks");
  Codes codes;
  std::vector<double> row;
  // Two values of n, two of ip and four of d: 16 cases, each adding pdl and pdu.
  for (int n : {10, 50})
    for (int ip : {2, 5})
      for (double d : {0.5, 1.5, 2.5, 3.75}) {
        double pdl = -1.0, pdu = -1.0;
        codes.call([&](QelErrorRecord *f) { g01epc(n, ip, d, &pdl, &pdu, f); });
        row.insert(row.end(), {pdl, pdu});
      }
  bits.add("g01epc", row);
  row.clear();
  for (double vk : {0.0, 0.001, 1.0, 10.0, 100.0, 5000.0})
    for (double t : {-3.0, -1.0, 0.0, 0.5, 3.125, 10.0})
      row.push_back(codes.call([&](QelErrorRecord *f) { return g01erc(t, vk, f); }));
  bits.add("g01erc", row);
  row.clear();
  // n = 1 and d = 0.0 are included among 20 cases.
  for (int n : {1, 5, 40, 2000})
    for (double d : {0.0, 0.01, 0.15, 0.5, 0.99})
      row.push_back(codes.call([&](QelErrorRecord *f) { return g01eyc(n, d, f); }));
  bits.add("g01eyc", row);
  row.clear();
  struct Sizes {
    int n1, n2;
  };
  // Four size pairs, equal and unequal, at four values of d: 16 values.
  for (const Sizes s : {Sizes{3, 5}, Sizes{10, 10}, Sizes{25, 40}, Sizes{120, 90}})
    for (double d : {0.1, 0.3, 0.55, 0.8})
      row.push_back(codes.call([&](QelErrorRecord *f) { return g01ezc(s.n1, s.n2, d, f); }));
  bits.add("g01ezc", row);
  bits.add("fail codes", codes.v);
}

TEST(SameBits, QuadraticForms) {
  SameBits bits(table::kTable, "quadratic forms");
  Codes codes;
  std::vector<double> row;
  {
    const double a[3] = {1.0, 0.5, 2.5};
    const int mult[3] = {1, 2, 3};
    const double lambda[3] = {0.0, 1.5, 0.25};
    // Three terms, passed with count 3, at five values of c starting at 0; each adds p and pdf.
    for (double c : {0.0, 0.5, 3.0, 12.0, 40.0}) {
      double p = -1.0, pdf = -1.0;
      codes.call([&](QelErrorRecord *f) { g01jcc(a, mult, lambda, 3, c, &p, &pdf, 1e-8, 200, f); });
      row.insert(row.end(), {p, pdf});
    }
    bits.add("g01jcc", row);
  }
  row.clear();
  {
    // rlam has one negative entry, -0.25.
    const double rlam[5] = {2.0, 1.0, 0.5, -0.25, 3.0};
    // Three methods at three values of c, one of them negative: 9 values.
    for (Qel_LCCMethod m : {Qel_LCCPan, Qel_LCCImhof, Qel_LCCDefault})
      for (double c : {-1.0, 1.5, 6.0}) {
        double p = -1.0;
        codes.call([&](QelErrorRecord *f) { g01jdc(m, 5, rlam, 0.125, c, &p, f); });
        row.push_back(p);
      }
    bits.add("g01jdc", row);
  }
  // Symmetric matrices, column-major: A, B positive definite, C, and Sigma.
  const double a[9] = {2.0, 0.5, -0.25, 0.5, 1.5, 0.75, -0.25, 0.75, 3.0};
  const double b[9] = {1.0, 0.25, 0.0, 0.25, 2.0, -0.5, 0.0, -0.5, 1.5};
  const double c[9] = {0.5, 0.0, 0.125, 0.0, 1.0, 0.0, 0.125, 0.0, 0.75};
  const double sigma[9] = {1.0, 0.25, 0.125, 0.25, 1.25, 0.0, 0.125, 0.0, 0.75};
  const double emu[3] = {0.5, -1.0, 0.25};
  const double ela[3] = {1.0, 0.5, -0.5};
  row.clear();
  // Both mean terms; each appends the six values of rkum and then the six of rmom.
  for (Qel_MeanTerm mean : {Qel_MeanZero, Qel_MeanInclude}) {
    double rkum[6] = {}, rmom[6] = {};
    codes.call([&](QelErrorRecord *f) {
      g01nac(Qel_ColMajor, Qel_ComputeMoments, mean, 3, a, 3, emu, sigma, 3, 6, rkum, rmom, f);
    });
    row.insert(row.end(), rkum, rkum + 6);
    row.insert(row.end(), rmom, rmom + 6);
  }
  bits.add("g01nac", row);
  row.clear();
  for (Qel_RatioType kind : {Qel_RatioMoments, Qel_LinearRatio, Qel_QuadRatio})
    for (Qel_MeanTerm mean : {Qel_MeanZero, Qel_MeanInclude}) {
      // Three ratio types and two mean terms: each of the six combinations adds three values of
      // rmom, abserr and lmax as a double, 30 values in all.
      double rmom[3] = {-1.0, -1.0, -1.0}, abserr = -1.0;
      int lmax = -1;
      codes.call([&](QelErrorRecord *f) {
        g01nbc(Qel_ColMajor, kind, mean, 3, a, 3, b, 3, c, 3, ela, emu, sigma, 3, 1, 3, &lmax, rmom, &abserr, 1e-8, f);
      });
      row.insert(row.end(), {rmom[0], rmom[1], rmom[2], abserr, static_cast<double>(lmax)});
    }
  bits.add("g01nbc", row);
  bits.add("fail codes", codes.v);
}

}  // namespace QEL_UNITY_ID
}  // namespace
