// The analyses of variance on data whose treatment effects dwarf the noise
// (levels 2e8 apart, noise below 5e-5), against the exact analysis of the
// stored doubles rounded once (tools/gen_dominant_effects_reference.py).
// Every deviation from the grand mean is exact, but a treatment mean, some
// 3e8 from it, carries a rounding up to a thousandth of the noise's
// spread: the residuals about the computed treatment means keep their
// digits only if the sum of their squares takes that rounding out, as it
// does the grand mean's.  The bound is that of the reference-data tests:
// all but half a digit of a double's, 10^0.5 u (u = 2^-53), and for F,
// the ratio of two mean squares so bounded, rounded once more.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "multivar/g04/qel_g04.h"
#include "multivar/g04/tests/dominant_effects_reference.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

namespace ref = qel::reference::dominant_effects;
using qel::testing::correct_digits;
using qel::testing::kCeilingDigits;

const double kWantDigits = kCeilingDigits - 0.5;
const double kWantFDigits = -std::log10(2.0 * std::pow(10.0, -kWantDigits) + 3.0 * 0x1p-53);

struct Check {
  const char *what;
  double got, want, digits;
};

void expect_digits(const char *design, const std::vector<Check> &checks) {
  for (const Check &c : checks)
    EXPECT_GE(correct_digits(c.got, c.want), c.digits)
        << design << " " << c.what << ": " << c.got << " against " << c.want;
}

// g04bbc on the 100 plots, plot i with treatment i mod 4 + 1, without
// blocks and in 25 complete blocks of 4 consecutive plots: the residual sum
// of squares about the treatment means.
TEST(DominantEffects, BlockDesignsKeepTheResidualDigits) {
  constexpr int n = 100, nt = 4;
  std::vector<double> y(n);
  std::vector<int> it(n);
  for (int i = 0; i < n; ++i) {
    it[i] = i % nt + 1;
    y[i] = ref::value(it[i], i);
  }
  ASSERT_EQ(y.front(), ref::kOneWayFirst);
  ASSERT_EQ(y.back(), ref::kOneWayLast);
  for (const bool blocked : {false, true}) {
    double grand = 0.0;
    std::vector<double> block_means(25), treat_means(nt), t(20), c(nt * nt), resid(n), eff(nt);
    std::vector<int> reps(nt);
    QelErrorRecord rec{};
    g04bbc(n, y.data(), blocked ? Qel_SerialBlocks : Qel_NoBlocks, blocked ? 25 : 0, nt, it.data(), &grand,
           blocked ? block_means.data() : nullptr, treat_means.data(), t.data(), c.data(), nt, reps.data(),
           resid.data(), eff.data(), 0.0, 0, &rec);
    ASSERT_EQ(rec.code, 0) << rec.message;
    // Rows: blocks, treatments, residual, total; columns: df, SS, MS, F, p.
    if (blocked) {
      expect_digits("complete blocks", {{"block SS", t[1], ref::kBlockedBlockSs, kWantDigits},
                                        {"treatment SS", t[6], ref::kBlockedTreatSs, kWantDigits},
                                        {"residual SS", t[11], ref::kBlockedResidSs, kWantDigits},
                                        {"treatment F", t[8], ref::kBlockedTreatF, kWantFDigits}});
    } else {
      expect_digits("one-way", {{"treatment SS", t[6], ref::kOneWayTreatSs, kWantDigits},
                                {"residual SS", t[11], ref::kOneWayResidSs, kWantDigits},
                                {"total SS", t[16], ref::kOneWayTotalSs, kWantDigits},
                                {"treatment F", t[8], ref::kOneWayTreatF, kWantFDigits}});
    }
  }
}

// g04bcc on three replicates of a 4 by 4 Latin square (12 plots per
// treatment: a mean over a power of 2 plots would be exact).
TEST(DominantEffects, LatinSquaresKeepTheResidualDigits) {
  constexpr int nrep = 3, k = 4, n = nrep * k * k;
  std::vector<double> y(n);
  std::vector<int> it(n);
  for (int p = 0; p < nrep; ++p)
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        const int e = (p * k + i) * k + j;
        it[e] = (i + j + p) % k + 1;
        y[e] = ref::value(it[e], e);
      }
  ASSERT_EQ(y.front(), ref::kLatinFirst);
  ASSERT_EQ(y.back(), ref::kLatinLast);
  double grand = 0.0;
  std::vector<double> treat_means(k), t(30), c(k * k), rep_means(nrep), row_means(nrep * k), col_means(nrep * k),
      resid(n), eff(k);
  std::vector<int> reps(k);
  QelErrorRecord rec{};
  g04bcc(nrep, k, k, y.data(), k, it.data(), &grand, treat_means.data(), t.data(), c.data(), k, reps.data(),
         rep_means.data(), row_means.data(), col_means.data(), resid.data(), eff.data(), 0.0, 0, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  // Rows: replicates, rows, columns, treatments, residual, total.
  expect_digits("Latin squares", {{"replicate SS", t[1], ref::kLatinRepSs, kWantDigits},
                                  {"row SS", t[6], ref::kLatinRowSs, kWantDigits},
                                  {"column SS", t[11], ref::kLatinColSs, kWantDigits},
                                  {"treatment SS", t[16], ref::kLatinTreatSs, kWantDigits},
                                  {"residual SS", t[21], ref::kLatinResidSs, kWantDigits},
                                  {"total SS", t[26], ref::kLatinTotalSs, kWantDigits},
                                  {"treatment F", t[18], ref::kLatinTreatF, kWantFDigits}});
}

}  // namespace QEL_UNITY_ID
}  // namespace
