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

// The design and data of g04bbc.
struct BlockDesign {
  int n;
  const double *y;
  Qel_BlockKind blocks;
  int iblock;
  int nt;
  const int *it;
  double tol;
  int irdf;
};

// Where the results of g04bbc go.
struct BlockOutputs {
  double *grand_mean;
  double *block_means;
  double *treat_means;
  double *anova_table;
  double *c;
  int tdc;
  int *treat_reps;
  double *resid;
  double *eff_factors;
};

// The argument checks of g04bbc; false after reporting a failure.
bool arguments_valid(const BlockDesign &d, const BlockOutputs &o, QelErrorRecord *fail) {
  const bool has_blocks = d.blocks != Qel_NoBlocks;
  const bool treatments = d.nt > 1;
  return qel_arrays_given(fail, kName,
                          {{d.y, "y"},
                           {d.it, "it", treatments},
                           {o.grand_mean, "grand_mean"},
                           {o.block_means, "block_means", has_blocks},
                           {o.treat_means, "treat_means", treatments},
                           {o.anova_table, "anova_table"},
                           {o.c, "c", treatments},
                           {o.treat_reps, "treat_reps", treatments},
                           {o.resid, "resid"},
                           {o.eff_factors, "eff_factors", treatments}}) &&
         qel_enum_in(fail, kName, "blocks", d.blocks, {Qel_NoBlocks, Qel_SerialBlocks, Qel_ParallelBlocks}) &&
         qel_int_at_least(fail, kName, "n", d.n, 2, "2") && qel_int_at_least(fail, kName, "nt", d.nt, 1, "1") &&
         (!has_blocks || qel_check<QE_INT>(d.iblock >= 2, fail, kName, "iblock", d.iblock,
                                           "iblock >= 2 when blocks != Qel_NoBlocks")) &&
         (has_blocks || qel_check<QE_INT>(d.nt >= 2, fail, kName, "nt", d.nt, "nt >= 2 when blocks = Qel_NoBlocks")) &&
         qel_int_at_least_arg(fail, kName, "tdc", o.tdc, "nt", d.nt) &&
         qel_real_at_least(fail, kName, "tol", d.tol, 0.0, "0.0") &&
         qel_int_at_least(fail, kName, "irdf", d.irdf, 0, "0");
}

// The plots in blocks of k: block b is plots b k .. b k + k - 1 (serial
// blocks) or b, b + iblock, ... (parallel blocks); without blocks, one
// block of all the plots.  complete: every block holds every treatment
// equally often (true without blocks).
struct BlockLayout {
  bool has_blocks;
  bool parallel;
  int iblock;
  int k;
  bool complete;
  // The block count as qel_anova_block_adjust takes it.
  int signed_blocks() const { return parallel ? -iblock : iblock; }
  // Plot p of block b.
  std::int64_t plot(int b, int p) const {
    return parallel ? b + static_cast<std::int64_t>(p) * iblock : static_cast<std::int64_t>(b) * k + p;
  }
};

// g04bbc's table: the lines blocks, treatments, residual and total; the
// columns df, sum of squares, mean square, F and its significance.
struct BlockTable {
  double *a;
  double &operator()(int row, int col) const { return a[row * 5 + col]; }
};

AnovaTreatments treatments_of(const BlockDesign &d, const BlockOutputs &o) {
  return {d.nt, d.it, o.treat_reps, o.treat_means, o.eff_factors, o.c, o.tdc, 1};
}

// The replication of the treatments in treat_reps, and l.complete.
BlockResult replication(const BlockDesign &d, BlockLayout &l, int *treat_reps) {
  const int nt = d.nt;
  const int *it = d.it;
  const int k = l.k;
  const BlockLayout layout = l;
  std::fill(treat_reps, treat_reps + nt, 0);
  const int nb = l.has_blocks ? l.iblock : 1;
  bool complete = true;
  for (int b = 0; b < nb; ++b) {
    for (int p = 0; p < k; ++p) {
      const std::int64_t i = layout.plot(b, p);
      if (!(it[i] >= 1 && it[i] <= nt)) return {BlockAnalysis::kBadTreatment, i};
      ++treat_reps[it[i] - 1];
    }
    if (layout.has_blocks)
      for (int j = 1; j < nt; ++j)
        if (treat_reps[j] != treat_reps[0]) complete = false;
  }
  l.complete = complete;
  for (int j = 0; j < nt; ++j)
    if (treat_reps[j] == 0) return {BlockAnalysis::kMissingTreatment};
  return {};
}

// The blocks' line of the table and their means, resid losing them.
void remove_blocks(const BlockLayout &l, double mean, const BlockOutputs &o, const BlockTable &table) {
  double block_ss = 0.0;
  qel_anova_block_adjust(l.signed_blocks(), l.k, o.resid, o.block_means, &block_ss, nullptr);
  const double block_df = l.iblock - 1;
  table(0, 0) = block_df;
  table(0, 1) = block_ss;
  table(0, 2) = block_ss / block_df;
  for (int b = 0; b < l.iblock; ++b) o.block_means[b] += mean;
}

// The information matrix A = diag(r) - N N'/k in c, built block by block
// from each block's treatment counts (counts: nt doubles).
void information_matrix(const BlockDesign &d, const BlockLayout &l, const AnovaTreatments &t, double *counts) {
  const int nt = d.nt;
  for (int i = 0; i < nt; ++i)
    for (int j = 0; j < nt; ++j) t.c_at(i, j) = i == j ? t.reps[i] : 0.0;
  for (int b = 0; b < l.iblock; ++b) {
    std::fill(counts, counts + nt, 0.0);
    for (int p = 0; p < l.k; ++p) counts[d.it[l.plot(b, p)] - 1] += 1.0;
    for (int i = 0; i < nt; ++i) {
      if (counts[i] == 0.0) continue;
      for (int j = 0; j < nt; ++j)
        if (counts[j] != 0.0) t.c_at(i, j) -= counts[i] * counts[j] / l.k;
    }
  }
}

// The intra-block analysis (work: nt (nt + 1) doubles): the effects from
// the eigen-decomposition of the information matrix, and the residuals,
// y less the effects, less the block means.  A disconnected design is
// analysed all the same.
BlockResult intra_block(const BlockDesign &d, const BlockOutputs &o, const BlockLayout &l, double *work,
                        AnovaTreatmentFit &fit) {
  const int nt = d.nt;
  const std::int64_t nt64 = nt;
  const AnovaTreatments t = treatments_of(d, o);
  information_matrix(d, l, t, work + nt64 * nt64);
  int info = 0;
  qel_sym_eigen("V", "L", nt, o.c, o.tdc, o.eff_factors, work,
                static_cast<int>(std::min<std::int64_t>(nt64 * (nt64 + 1), 2147483647)), &info);
  if (info != 0) return {BlockAnalysis::kNoConvergence};
  const double limit = (d.tol == 0.0 ? 1e-5 : d.tol) * o.eff_factors[nt - 1];
  const int kept = qel_anova_keep_eigenvalues(nt, o.eff_factors, limit);
  fit.df = kept;
  if (kept == 0) return {BlockAnalysis::kConfounded};
  const bool zero_se = !qel_anova_intra_block_effects(d.n, d.y, t, o.resid, fit, work);
  double ignored = 0.0;
  qel_anova_block_adjust(l.signed_blocks(), l.k, o.resid, nullptr, &ignored, &fit.resid_ss);
  if (zero_se) return {BlockAnalysis::kZeroStdErr};
  return {BlockAnalysis::kFormed, 0, fit.df < nt - 1};
}

// The treatment and residual lines of the table (the total and block lines
// hold their degrees of freedom), the F statistics and c scaled by the
// residual mean square.
BlockResult complete_table(const AnovaTreatments &t, AnovaTreatmentFit &fit, bool has_blocks, const BlockTable &table,
                           bool disconnected) {
  qel_anova_treatment_means(t, fit);
  const double treat_df = fit.df;
  table(1, 0) = treat_df;
  table(1, 1) = fit.ss;
  table(1, 2) = fit.ss / treat_df;
  const double block_df = table(0, 0);
  const double resid_df = table(3, 0) - block_df - treat_df;
  table(2, 0) = resid_df;
  table(2, 1) = fit.resid_ss;
  if (resid_df < 1) return {BlockAnalysis::kNoResidualDf, 0, disconnected};
  const double s2 = fit.resid_ss / resid_df;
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
  qel_anova_scale_c(t, s2);
  return {BlockAnalysis::kFormed, 0, disconnected};
}

// The analysis on checked arguments: the workspace, the blocks (n a
// multiple of iblock) and the treatments of the plots, then the table, the
// effects and c.
BlockResult block_analysis(const BlockDesign &d, const BlockOutputs &o) {
  const bool has_blocks = d.blocks != Qel_NoBlocks;
  const std::int64_t nt64 = d.nt;
  Workspace<double> work(nt64 * (nt64 + 1));
  if (!work) return {BlockAnalysis::kNoWorkspace};
  for (int i = 0; i < 20; ++i) o.anova_table[i] = 0.0;
  const BlockTable table{o.anova_table};

  // 1. Blocks of k plots.
  if (has_blocks && d.n % d.iblock != 0) return {BlockAnalysis::kNotMultiple};
  BlockLayout l{has_blocks, d.blocks == Qel_ParallelBlocks, d.iblock, has_blocks ? d.n / d.iblock : d.n, true};

  // 2. Replication, completeness of the blocks.
  if (d.nt > 1)
    if (const BlockResult r = replication(d, l, o.treat_reps); r.outcome != BlockAnalysis::kFormed) return r;

  // 3. Grand mean and total sum of squares.
  const AnovaTotal total = qel_anova_centre(d.n, d.y, o.resid, d.irdf);
  *o.grand_mean = total.mean;
  // Tested by equality, so that a NaN in y reaches every result.
  if (total.ss == 0.0) return {BlockAnalysis::kConstantY};
  table(3, 0) = total.df;
  table(3, 1) = total.ss;

  // 4. Blocks.
  if (has_blocks) remove_blocks(l, total.mean, o, table);
  if (d.nt == 1) return {};

  // 5. Treatments: the adjusted treatment totals Q (the last nt doubles
  //    of work their workspace), then the direct analysis or the
  //    intra-block one.
  double *last = work.get() + nt64 * nt64;
  qel_anova_treatment_totals(d.n, o.resid, d.it, d.nt, o.treat_means, last);
  AnovaTreatmentFit fit{.base = total.mean};
  BlockResult result;
  if (!has_blocks || l.complete) {
    qel_anova_direct_treatments(d.n, treatments_of(d, o), o.resid, fit, last);
  } else {
    result = intra_block(d, o, l, work.get(), fit);
    if (result.outcome != BlockAnalysis::kFormed) return result;
  }

  // 6. The table, the means and c.
  return complete_table(treatments_of(d, o), fit, has_blocks, table, result.disconnected);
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
  const BlockDesign design{n, y, blocks, iblock, nt, it, tol, irdf};
  const BlockOutputs outputs{grand_mean, block_means, treat_means, anova_table, c, tdc, treat_reps, resid, eff_factors};
  if (!arguments_valid(design, outputs, fail)) return;
  report(fail, block_analysis(design, outputs), n, iblock, it);
}
