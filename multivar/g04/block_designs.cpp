// Analysis of variance for a completely randomised design or a block design
// with one treatment factor (g04bbc), and the intra-block solution it
// shares with the row-column analysis.  A design without blocks or with
// complete blocks is analysed directly; any other block design by an
// intra-block analysis through the eigen-decomposition of the treatment
// information matrix A = diag(r) - N N' / k.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "multivar/g04/internal.h"

namespace qel {

bool qel_anova_intra_block_solution(int nt, double *c, std::int64_t row_step, std::int64_t col_step, const double *e,
                                    double *treat_means, double *treat_ss, double *work) {
  auto cm = [&](int i, int j) -> double & { return c[i * row_step + j * col_step]; };
  // The effects V w, w = V'Q / e over the kept eigenvalues, and the sum of
  // squares (V'Q)' w.
  double *w = work;
  double *effects = work + nt;
  QelCompensatedSum ss;
  for (int k = 0; k < nt; ++k) {
    w[k] = 0.0;
    if (e[k] == 0.0) continue;
    double s = 0.0;
    for (int i = 0; i < nt; ++i) s += cm(i, k) * treat_means[i];
    w[k] = s / e[k];
    ss.add(s * w[k]);
  }
  *treat_ss = ss.value();
  for (int i = 0; i < nt; ++i) {
    double s = 0.0;
    for (int k = 0; k < nt; ++k) s += cm(i, k) * w[k];
    effects[i] = s;
  }
  std::copy(effects, effects + nt, treat_means);
  // G = B B' with B = V scaled by 1/sqrt(e) (0 for the dropped values),
  // formed in place: row i of G, on and right of the diagonal, needs only
  // rows i.. of B, and replaces the part of row i of B that no later row
  // needs.
  for (int k = 0; k < nt; ++k) {
    const double f = e[k] == 0.0 ? 0.0 : 1.0 / std::sqrt(e[k]);
    for (int i = 0; i < nt; ++i) cm(i, k) *= f;
  }
  double *row = work;
  for (int i = 0; i < nt; ++i) {
    for (int j = i; j < nt; ++j) {
      double s = 0.0;
      for (int k = 0; k < nt; ++k) s += cm(i, k) * cm(j, k);
      row[j] = s;
    }
    for (int j = i; j < nt; ++j) cm(i, j) = row[j];
  }
  bool positive = true;
  for (int i = 1; i < nt; ++i)
    for (int j = 0; j < i; ++j) {
      const double arg = cm(i, i) + cm(j, j) - 2.0 * cm(j, i);
      if (arg > 0.0) {
        cm(i, j) = std::sqrt(arg);
      } else {
        cm(i, j) = 0.0;
        positive = false;
      }
    }
  return positive;
}

namespace {

constexpr const char *kName = "g04bbc";

// How the analysis of g04bbc ended: formed, or why not.
enum class BlockAnalysis {
  kFormed,
  kNoWorkspace,
  kNotMultiple,
  kBadTreatment,
  kMissingTreatment,
  kConstantY,
  kZeroStdErr,
  kNoConvergence,
  kConfounded,
  kNoResidualDf,
};

// The outcome, the plot of a refused treatment (0-based), and whether the
// design is disconnected (told whatever the outcome; such a design is
// analysed all the same).
struct BlockResult {
  BlockAnalysis outcome = BlockAnalysis::kFormed;
  std::int64_t at = 0;
  bool disconnected = false;
};

// The argument checks of g04bbc; false after reporting a failure.
bool arguments_valid(int n, const double *y, Qel_BlockKind blocks, int iblock, int nt, const int *it,
                     const double *grand_mean, const double *block_means, const double *treat_means,
                     const double *anova_table, const double *c, int tdc, const int *treat_reps, const double *resid,
                     const double *eff_factors, double tol, int irdf, QelErrorRecord *fail) {
  const bool has_blocks = blocks != Qel_NoBlocks;
  const bool treatments = nt > 1;
  return qel_arrays_given(fail, kName,
                          {{y, "y"},
                           {it, "it", treatments},
                           {grand_mean, "grand_mean"},
                           {block_means, "block_means", has_blocks},
                           {treat_means, "treat_means", treatments},
                           {anova_table, "anova_table"},
                           {c, "c", treatments},
                           {treat_reps, "treat_reps", treatments},
                           {resid, "resid"},
                           {eff_factors, "eff_factors", treatments}}) &&
         qel_enum_in(fail, kName, "blocks", blocks, {Qel_NoBlocks, Qel_SerialBlocks, Qel_ParallelBlocks}) &&
         qel_int_at_least(fail, kName, "n", n, 2, "2") && qel_int_at_least(fail, kName, "nt", nt, 1, "1") &&
         (!has_blocks ||
          qel_check<QE_INT>(iblock >= 2, fail, kName, "iblock", iblock, "iblock >= 2 when blocks != Qel_NoBlocks")) &&
         (has_blocks || qel_check<QE_INT>(nt >= 2, fail, kName, "nt", nt, "nt >= 2 when blocks = Qel_NoBlocks")) &&
         qel_int_at_least_arg(fail, kName, "tdc", tdc, "nt", nt) &&
         qel_real_at_least(fail, kName, "tol", tol, 0.0, "0.0") && qel_int_at_least(fail, kName, "irdf", irdf, 0, "0");
}

// The analysis on checked arguments: the workspace, the blocks (n a
// multiple of iblock) and the treatments of the plots, then the table, the
// effects and c.
BlockResult block_analysis(int n, const double *y, Qel_BlockKind blocks, int iblock, int nt, const int *it,
                           double *grand_mean, double *block_means, double *treat_means, double *anova_table,
                           double *c, int tdc, int *treat_reps, double *resid, double *eff_factors, double tol,
                           int irdf) {
  const bool has_blocks = blocks != Qel_NoBlocks;
  const bool treatments = nt > 1;
  const std::int64_t nt64 = nt;
  Workspace<double> work(nt64 * (nt64 + 1));
  if (!work) return {BlockAnalysis::kNoWorkspace};
  for (int i = 0; i < 20; ++i) anova_table[i] = 0.0;
  auto table = [&](int row, int col) -> double & { return anova_table[row * 5 + col]; };
  const std::int64_t ldc = tdc;
  auto cm = [&](int i, int j) -> double & { return c[i * ldc + j]; };

  // 1. Blocks of k plots.
  if (has_blocks && n % iblock != 0) return {BlockAnalysis::kNotMultiple};
  const int k = has_blocks ? n / iblock : n;
  const int signed_blocks = blocks == Qel_ParallelBlocks ? -iblock : iblock;
  // Plot p of block b.
  auto plot_of = [&](int b, int p) -> std::int64_t {
    return blocks == Qel_ParallelBlocks ? b + static_cast<std::int64_t>(p) * iblock
                                        : static_cast<std::int64_t>(b) * k + p;
  };

  // 2. Replication, completeness of the blocks.
  bool complete = true;
  if (treatments) {
    std::fill(treat_reps, treat_reps + nt, 0);
    const int nb = has_blocks ? iblock : 1;
    for (int b = 0; b < nb; ++b) {
      for (int p = 0; p < k; ++p) {
        const std::int64_t i = plot_of(b, p);
        if (!(it[i] >= 1 && it[i] <= nt)) return {BlockAnalysis::kBadTreatment, i};
        ++treat_reps[it[i] - 1];
      }
      if (has_blocks)
        for (int j = 1; j < nt; ++j)
          if (treat_reps[j] != treat_reps[0]) complete = false;
    }
    for (int j = 0; j < nt; ++j)
      if (treat_reps[j] == 0) return {BlockAnalysis::kMissingTreatment};
  }

  // 3. Grand mean and total sum of squares.
  const AnovaTotal total = qel_anova_centre(n, y, resid);
  const double mean = total.mean;
  *grand_mean = mean;
  const double total_ss = total.ss;
  // Tested by equality, so that a NaN in y reaches every result.
  if (total_ss == 0.0) return {BlockAnalysis::kConstantY};
  const double total_df = irdf > 0 ? n - irdf : n - 1;
  table(3, 0) = total_df;
  table(3, 1) = total_ss;

  // 4. Blocks.
  double block_df = 0.0;
  if (has_blocks) {
    double block_ss = 0.0;
    qel_anova_block_adjust(signed_blocks, k, resid, block_means, &block_ss, nullptr);
    block_df = iblock - 1;
    table(0, 0) = block_df;
    table(0, 1) = block_ss;
    table(0, 2) = block_ss / block_df;
    for (int b = 0; b < iblock; ++b) block_means[b] += mean;
  }
  if (!treatments) return {};

  // 5. Treatments: the adjusted treatment totals Q (the last nt doubles
  //    of work their workspace).
  qel_anova_treatment_totals(n, resid, it, nt, treat_means, &work[nt64 * nt64]);
  double treat_df = 0.0;
  double treat_ss = 0.0;
  double resid_ss = 0.0;
  double base = mean;
  bool disconnected = false;
  if (!has_blocks || complete) {
    // The treatment sum of squares from the totals, sum Q^2 / r (less the
    // square of their sum over n, which takes out the rounding of the
    // means removed before).
    AnovaBetween between;
    for (int j = 0; j < nt; ++j) between.add(treat_means[j], treat_reps[j]);
    treat_ss = between.value();
    for (int j = 0; j < nt; ++j) {
      treat_means[j] /= treat_reps[j];
      eff_factors[j] = 1.0;
      for (int l = 0; l < nt; ++l) {
        if (l == j) cm(j, j) = 1.0 / treat_reps[j] - 1.0 / n;
        else if (j < l) cm(j, l) = -1.0 / n;
        else cm(j, l) = std::sqrt(1.0 / treat_reps[j] + 1.0 / treat_reps[l]);
      }
    }
    treat_df = nt - 1;
    resid_ss = qel_anova_remove_treatment_means(n, resid, it, treat_means, nt, treat_reps, &work[nt64 * nt64]);
  } else {
    // Intra-block analysis.  A = diag(r) - N N'/k, built block by block
    // from each block's treatment counts (the last nt doubles of work).
    double *counts = &work[nt64 * nt64];
    for (int i = 0; i < nt; ++i)
      for (int j = 0; j < nt; ++j) cm(i, j) = i == j ? treat_reps[i] : 0.0;
    for (int b = 0; b < iblock; ++b) {
      std::fill(counts, counts + nt, 0.0);
      for (int p = 0; p < k; ++p) counts[it[plot_of(b, p)] - 1] += 1.0;
      for (int i = 0; i < nt; ++i) {
        if (counts[i] == 0.0) continue;
        for (int j = 0; j < nt; ++j)
          if (counts[j] != 0.0) cm(i, j) -= counts[i] * counts[j] / k;
      }
    }
    int info = 0;
    qel_sym_eigen("V", "L", nt, c, tdc, eff_factors, work.get(), static_cast<int>(std::min<std::int64_t>(
                                                                     nt64 * (nt64 + 1), 2147483647)),
                  &info);
    if (info != 0) return {BlockAnalysis::kNoConvergence};
    const double limit = (tol == 0.0 ? 1e-5 : tol) * eff_factors[nt - 1];
    int kept = 0;
    for (int e = 0; e < nt; ++e) {
      if (eff_factors[e] > limit) ++kept;
      else eff_factors[e] = 0.0;
    }
    treat_df = kept;
    if (kept == 0) return {BlockAnalysis::kConfounded};
    const bool zero_se =
        !qel_anova_intra_block_solution(nt, c, tdc, 1, eff_factors, treat_means, &treat_ss, work.get());
    const double mean_reps = static_cast<double>(n) / nt;
    for (int e = 0; e < nt; ++e) eff_factors[e] /= mean_reps;
    // A disconnected design is analysed all the same.
    disconnected = !zero_se && treat_df < nt - 1;
    // Residuals: y less the effects, less the block means.
    for (int i = 0; i < n; ++i) resid[i] = y[i] - treat_means[it[i] - 1];
    base = qel_compensated_sum(n, [&](std::int64_t i) { return resid[i]; }) / n;
    double ignored = 0.0;
    qel_anova_block_adjust(signed_blocks, k, resid, nullptr, &ignored, &resid_ss);
    if (zero_se) return {BlockAnalysis::kZeroStdErr};
  }

  for (int j = 0; j < nt; ++j) treat_means[j] += base;
  treat_ss = std::max(treat_ss, 0.0);
  table(1, 0) = treat_df;
  table(1, 1) = treat_ss;
  table(1, 2) = treat_ss / treat_df;
  const double resid_df = total_df - block_df - treat_df;
  table(2, 0) = resid_df;
  table(2, 1) = resid_ss;
  if (resid_df < 1) return {BlockAnalysis::kNoResidualDf, 0, disconnected};
  const double s2 = resid_ss / resid_df;
  table(2, 2) = s2;
  // Tested by equality, so that a NaN in y reaches every result.
  if (s2 == 0.0) return {BlockAnalysis::kNoResidualDf, 0, disconnected};
  QelErrorRecord local{};
  table(1, 3) = table(1, 2) / s2;
  // A NaN F (from a NaN in y) has a NaN significance, which the F tail,
  // refusing the argument, would give as 0.
  table(1, 4) = std::isnan(table(1, 3)) ? table(1, 3) : g01edc(Qel_UpperTail, table(1, 3), treat_df, resid_df, &local);
  if (has_blocks) {
    table(0, 3) = table(0, 2) / s2;
    table(0, 4) =
        std::isnan(table(0, 3)) ? table(0, 3) : g01edc(Qel_UpperTail, table(0, 3), block_df, resid_df, &local);
  }
  const double s = std::sqrt(s2);
  for (int i = 0; i < nt; ++i)
    for (int j = 0; j < nt; ++j) cm(i, j) *= i <= j ? s2 : s;
  return {BlockAnalysis::kFormed, 0, disconnected};
}

// The report of g04bbc: a disconnected design first, then the outcome.
void report(QelErrorRecord *fail, const BlockResult &result, int n, int iblock, const int *it) {
  if (result.disconnected) qel_report<QE_G04BB_DESIGN>(fail, kName);
  switch (result.outcome) {
    case BlockAnalysis::kFormed:
      if (!result.disconnected) qel_report_success(kName, fail);
      return;
    case BlockAnalysis::kNoWorkspace: return qel_report<QE_ALLOC_FAIL>(fail, kName);
    case BlockAnalysis::kNotMultiple:
      return qel_report<QE_INT_2>(fail, kName, "n", n, "iblock", iblock,
                                  "when iblock >=2, n must be a multiple of iblock");
    case BlockAnalysis::kBadTreatment:
      return qel_report<QE_INTARR>(fail, kName, "it", result.at, it[result.at],
                                   "1 <= it[i-1] <= nt, for i = 1,2,...,n");
    case BlockAnalysis::kMissingTreatment: return qel_report<QE_IT_ARRAY>(fail, kName);
    case BlockAnalysis::kConstantY: return qel_report<QE_ARRAY_CONSTANT>(fail, kName, "y");
    case BlockAnalysis::kZeroStdErr: return qel_report<QE_G04BB_STDERR>(fail, kName);
    case BlockAnalysis::kNoConvergence: return qel_report<QE_G04BB_CONV>(fail, kName);
    case BlockAnalysis::kConfounded: return qel_report<QE_G04BB_TREAT>(fail, kName);
    case BlockAnalysis::kNoResidualDf: return qel_report<QE_G04BB_RES_DF>(fail, kName);
  }
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g04bbc(int n, const double y[], Qel_BlockKind blocks, int iblock, int nt, const int it[],
                       double *grand_mean, double block_means[], double treat_means[], double anova_table[],
                       double c[], int tdc, int treat_reps[], double resid[], double eff_factors[], double tol,
                       int irdf, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!arguments_valid(n, y, blocks, iblock, nt, it, grand_mean, block_means, treat_means, anova_table, c, tdc,
                       treat_reps, resid, eff_factors, tol, irdf, fail))
    return;
  report(fail,
         block_analysis(n, y, blocks, iblock, nt, it, grand_mean, block_means, treat_means, anova_table, c, tdc,
                        treat_reps, resid, eff_factors, tol, irdf),
         n, iblock, it);
}
