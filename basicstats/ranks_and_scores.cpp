// Ranks of a sample and the scores that depend on them (expected Normal
// order statistics, Blom's, Tukey's and van der Waerden's approximations to
// them, Savage's exponential scores), with five rules for tied values.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "basicstats/internal.h"
#include "basicstats/sample_data.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "random/qel_random.h"
#include "support/ranking/qel_sorting.h"
#include "support/services.h"

namespace qel {
namespace {

// The expected k-th smallest of n standard Normal variables, k <= n/2, by
// one pass of the integration of step h without error control; c is the
// logarithm of n!/((k-1)!(n-k)!) less ln sqrt(2 pi).
double normal_score_of_position(int k, int n, double c, const ScorePassLimits &lim) {
  const double h = n < 300 ? 0.02 : (n < 1100 ? 0.01 : 0.005);
  double s = 0.0, mass = 0.0;
  normal_scores_pass(n, k, k, &c, h, lim, &s, &mass);
  return s;
}

// The scores of positions 1..n of the sorted sample into r[0..n-1].
void scores_by_position(Qel_ScoreKind kind, int n, double *r) {
  const double dn = n;
  switch (kind) {
    case Qel_RankScores:
      for (int k = 1; k <= n; ++k) r[k - 1] = k;
      return;
    case Qel_SavageScores: {
      double sum = 0.0;
      for (int k = 1; k <= n; ++k) {
        sum += 1.0 / (static_cast<std::int64_t>(n) + 1 - k);
        r[k - 1] = sum;
      }
      return;
    }
    case Qel_NormalScores: {
      ScorePassLimits lim;
      lim.lambda = x02akc();
      lim.log_lambda = math::log(lim.lambda);
      lim.tau = std::max(1.5 * math::log(x02ajc()), lim.log_lambda);
      lim.pi = M_PI;
      // Positions 1..n/2 in turn, the log constant carried from each to the
      // next (the sum over j < k of ln(n - j) - ln j, added in the order of
      // j); the upper half by symmetry, the middle of an odd sample 0.
      const int half = n / 2;
      double c = math::log(dn) - 0.5 * math::log(2.0 * lim.pi);
      for (int k = 1; k <= half; ++k) {
        if (k > 1) c += math::log(static_cast<double>(n - (k - 1))) - math::log(static_cast<double>(k - 1));
        r[k - 1] = normal_score_of_position(k, n, c, lim);
      }
      if (n % 2 == 1) r[half] = 0.0;
      for (int k = n - half + 1; k <= n; ++k) r[k - 1] = -r[n - k];
      return;
    }
    default:
      break;
  }
  for (int k = 1; k <= n; ++k) {
    double p;
    if (kind == Qel_BlomScores)
      p = (k - 0.375) / (dn + 0.25);
    else if (kind == Qel_TukeyScores)
      p = (k - 0.3333333333333333) / (dn + 0.3333333333333333);
    else
      p = k / (dn + 1.0);
    r[k - 1] = qel_normal_deviate(p);  // 0 < p < 1 for every rank
  }
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g01dhc(Qel_ScoreKind scores, Qel_TieKind ties, int n, const double x[], double r[],
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g01dhc";
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1")) return;
  if (!qel_enum_in(fail, kName, "ties", ties,
                   {Qel_AverageTies, Qel_LowestTies, Qel_HighestTies, Qel_RandomTies, Qel_IgnoreTies}))
    return;
  if (!qel_enum_in(fail, kName, "scores", scores,
                   {Qel_RankScores, Qel_NormalScores, Qel_BlomScores, Qel_TukeyScores, Qel_WaerdenScores,
                    Qel_SavageScores}))
    return;
  if (!qel_arrays_given(fail, kName, {{x, "x"}, {r, "r"}})) return;
  if (holds_nan(n, x)) {
    // A NaN has no rank, and where it would stand decides every other
    // observation's rank: every score is undefined.
    for (int i = 0; i < n; ++i) r[i] = std::numeric_limits<double>::quiet_NaN();
    qel_report_success(kName, fail);
    return;
  }
  Workspace<int> rank(n);
  Workspace<int> index(n);
  if (!rank || !index) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  QelErrorRecord local{};
  local.print = 0;
  auto internal_error = [&] { qel_report<QE_INTERNAL_ERROR>(fail, kName); };

  m01dsc(x, n, static_cast<int>(sizeof(double)), qel_compare_double, Qel_Ascending, rank.get(), &local);
  if (local.code != 0) return internal_error();
  m01zac(rank.get(), n, &local);  // rank now holds the index vector
  if (local.code != 0) return internal_error();
  for (int k = 0; k < n; ++k) index[k] = rank[k] + 1;

  // Tied runs: maximal stretches of sorted positions with equal values.
  auto run_end = [&](int f) {
    int l = f;
    while (l + 1 < n && qel_compare_double(&x[index[l] - 1], &x[index[l + 1] - 1]) == 0) ++l;
    return l;
  };

  if (ties == Qel_AverageTies && scores == Qel_RankScores) {
    for (int f = 0; f < n;) {
      const int l = run_end(f);
      const double v = (static_cast<std::int64_t>(f) + l + 2) / 2.0;
      for (int k = f; k <= l; ++k) r[k] = v;
      f = l + 1;
    }
  } else {
    scores_by_position(scores, n, r);
    if (ties == Qel_AverageTies) {
      for (int f = 0; f < n;) {
        const int l = run_end(f);
        if (l > f) {
          double sum = 0.0;
          for (int k = f; k <= l; ++k) sum += r[k];
          const double v = sum / (l - f + 1);
          for (int k = f; k <= l; ++k) r[k] = v;
        }
        f = l + 1;
      }
    } else if (ties == Qel_LowestTies || ties == Qel_HighestTies) {
      for (int f = 0; f < n;) {
        const int l = run_end(f);
        const double v = ties == Qel_LowestTies ? r[f] : r[l];
        for (int k = f; k <= l; ++k) r[k] = v;
        f = l + 1;
      }
    } else if (ties == Qel_RandomTies) {
      for (int f = 0; f < n;) {
        const int l = run_end(f);
        if (l > f) {
          g05ehc(&index[f], l - f + 1, &local);
          if (local.code != 0) return internal_error();
        }
        f = l + 1;
      }
    }
  }

  // Back to ranks, and each observation gets the score of its rank.
  for (int k = 0; k < n; ++k) rank[k] = index[k] - 1;
  m01zac(rank.get(), n, &local);
  if (local.code != 0) return internal_error();
  m01esc(r, n, static_cast<int>(sizeof(double)), static_cast<int>(sizeof(double)), rank.get(), &local);
  if (local.code != 0) return internal_error();
  qel_report_success(kName, fail);
}
