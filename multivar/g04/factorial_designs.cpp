// Analysis of variance for complete factorial designs with equal
// replication, optionally in blocks: g04cac removes the block means, then
// the main effects (last factor first) and the interactions up to the
// chosen order, each from what the earlier terms left, and forms the table,
// the cell means, the effects and the standard errors of differences.  It
// allocates its six result arrays; g04czc releases them.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "multivar/g04/internal.h"
#include "nonparam/services.h"

namespace qel {
namespace {

constexpr const char *kName = "g04cac";

// Counts above INT_MAX are held at INT_MAX + 1, so that a sum or product
// of them stays beyond the allocator's reach without overflowing.
constexpr std::int64_t kBeyond = static_cast<std::int64_t>(INT_MAX) + 1;

std::int64_t capped(std::int64_t v) { return std::min(v, kBeyond); }

// The next combination of k factors out of nfac in lexicographic order;
// false after the last.
bool next_combination(int *idx, int k, int nfac) {
  int i = k - 1;
  while (i >= 0 && idx[i] == nfac - k + i) --i;
  if (i < 0) return false;
  ++idx[i];
  for (int j = i + 1; j < k; ++j) idx[j] = idx[j - 1] + 1;
  return true;
}

// The binomial coefficient C(n, k), held at kBeyond once it passes INT_MAX.
std::int64_t binomial(int n, int k) {
  std::int64_t b = 1;
  for (int i = 1; i <= k; ++i) {
    // b * (n - k + i) / i is exact at every step; a b already at kBeyond
    // stays there.
    if (b >= kBeyond) return kBeyond;
    b = b * (n - k + i) / i;
  }
  return capped(b);
}

// A result array of `count` elements handed to the caller, or null.
template <class T>
T *result_array(std::int64_t count) {
  Workspace<T> block(count);
  return block.release();
}

// How the analysis of g04cac ended: formed, or why not.
enum class Factorial {
  kFormed,
  kNoWorkspace,
  kFewLevels,
  kNotMultiple,
  kNotReplicates,
  kConstantY,
  kNoResidualDf,
};

// The outcome, and the factor (0-based) with fewer than two levels.
struct FactorialResult {
  Factorial outcome = Factorial::kFormed;
  int at = 0;
};

// The argument checks of g04cac; false after reporting a failure.
bool arguments_valid(int n, const double *y, int nfac, const int *lfac, int nblock, int inter, int irdf,
                     const int *table_rows, double *const *anova_table, double *const *cell_means,
                     const int *n_cells, double *const *effects, int *const *term_end, double *const *term_se,
                     double *const *block_means, const double *resid, QelErrorRecord *fail) {
  return qel_arrays_given(fail, kName,
                          {{y, "y"},
                           {lfac, "lfac"},
                           {table_rows, "table_rows"},
                           {anova_table, "anova_table"},
                           {cell_means, "cell_means"},
                           {n_cells, "n_cells"},
                           {effects, "effects"},
                           {term_end, "term_end"},
                           {term_se, "term_se"},
                           {block_means, "block_means"},
                           {resid, "resid"}}) &&
         qel_int_at_least(fail, kName, "n", n, 4, "4") && qel_int_at_least(fail, kName, "nfac", nfac, 1, "1") &&
         qel_int_at_least(fail, kName, "nblock", nblock, 0, "0") &&
         qel_int_at_least(fail, kName, "inter", inter, 0, "0") &&
         qel_int_at_most_arg(fail, kName, "inter", inter, "nfac", nfac) &&
         qel_int_at_least(fail, kName, "irdf", irdf, 0, "0");
}

// The analysis on checked arguments.  The result arrays are handed to the
// caller as they are allocated, so that g04czc releases whatever a failure
// leaves; the levels, the blocks (n a multiple of nblock) and the
// replication are checked as the sizes they give are needed.
FactorialResult factorial_analysis(int n, const double *y, int nfac, const int *lfac, int nblock, int inter,
                                   int irdf, int *table_rows, double **anova_table, double **cell_means,
                                   int *n_cells, double **effects, int **term_end, double **term_se,
                                   double **block_means, double *resid) {
  // 1. Workspace: the cell of each plot of the first block, the place
  //    values, the subscripts and the factors of a term.
  Workspace<int> iwork(static_cast<std::int64_t>(n) + 3 * static_cast<std::int64_t>(nfac));
  double *bm = result_array<double>(static_cast<std::int64_t>(nblock) + 1);
  if (bm != nullptr) *block_means = bm;
  if (!iwork || bm == nullptr) return {Factorial::kNoWorkspace};
  int *cell_of = iwork.get();
  int *place = cell_of + n;
  int *subs = place + nfac;
  int *idx = subs + nfac;

  // 2. Terms: nfac main effects and C(nfac, k) interactions of each order
  //    k = 2..inter; rows: blocks, the terms, residual, total.
  std::int64_t terms = nfac;
  for (int k = 2; k <= inter; ++k) terms = capped(terms + binomial(nfac, k));
  const std::int64_t rows = capped(terms + 3);
  if (rows > INT_MAX) return {Factorial::kNoWorkspace};
  *table_rows = static_cast<int>(rows);
  int *te = result_array<int>(rows);
  if (te != nullptr) *term_end = te;
  double *ts = result_array<double>(rows);
  if (ts != nullptr) *term_se = ts;
  double *table = result_array<double>(5 * rows);
  if (table != nullptr) *anova_table = table;
  if (te == nullptr || ts == nullptr || table == nullptr) return {Factorial::kNoWorkspace};
  std::fill(te, te + rows, 0);
  std::fill(ts, ts + rows, 0.0);
  std::fill(table, table + 5 * rows, 0.0);

  // 3. Levels and cells.
  for (int i = 0; i < nfac; ++i)
    if (!(lfac[i] >= 2)) return {Factorial::kFewLevels, i};
  std::int64_t cells = 0;
  for (int i = 0; i < nfac; ++i) cells = capped(cells + lfac[i]);
  for (int k = 2; k <= inter && cells < kBeyond; ++k) {
    for (int j = 0; j < k; ++j) idx[j] = j;
    do {
      std::int64_t product = 1;
      for (int j = 0; j < k; ++j) product = capped(product * lfac[idx[j]]);
      cells = capped(cells + product);
    } while (cells < kBeyond && next_combination(idx, k, nfac));
  }
  if (cells > INT_MAX) return {Factorial::kNoWorkspace};
  *n_cells = static_cast<int>(cells);
  double *eff = result_array<double>(cells);
  if (eff != nullptr) *effects = eff;
  double *cm = result_array<double>(cells);
  if (cm != nullptr) *cell_means = cm;
  if (eff == nullptr || cm == nullptr) return {Factorial::kNoWorkspace};
  std::fill(eff, eff + cells, 0.0);
  std::fill(cm, cm + cells, 0.0);
  // The rounding errors of the cell totals of resid and of y, for the
  // compensated totals of each term.
  Workspace<double> low(2 * cells);
  if (!low) return {Factorial::kNoWorkspace};

  // 4. Blocks of whole replicates of the treatment combinations.
  const bool blocked = nblock > 1;
  if (blocked && n % nblock != 0) return {Factorial::kNotMultiple};
  const int per_block = blocked ? n / nblock : n;
  std::int64_t combinations = 1;
  for (int i = 0; i < nfac; ++i) combinations = capped(combinations * lfac[i]);
  if (per_block % combinations != 0) return {Factorial::kNotReplicates};
  const int rep = static_cast<int>(per_block / combinations);

  // 5. Grand mean and total.
  const AnovaTotal total = qel_anova_centre(n, y, resid);
  const double mean = total.mean;
  const double total_ss = total.ss;
  // Tested by equality, so that a NaN in y reaches every result.
  if (total_ss == 0.0) return {Factorial::kConstantY};
  bm[0] = mean;
  auto row = [&](std::int64_t r, int col) -> double & { return table[r * 5 + col]; };
  const double total_df = irdf != 0 ? n - irdf : n - 1;
  row(rows - 1, 0) = total_df;
  row(rows - 1, 1) = total_ss;
  double resid_df = total_df;

  // 6. Blocks.
  if (blocked) {
    double block_ss = 0.0;
    qel_anova_block_adjust(nblock, per_block, resid, bm + 1, &block_ss, nullptr);
    for (int b = 1; b <= nblock; ++b) bm[b] += mean;
    row(0, 0) = nblock - 1;
    row(0, 1) = block_ss;
    resid_df -= nblock - 1;
  }

  // One term: its cells' totals of resid and y over the plots (the cell of
  // plot i of each block is cell_of[i]), compensated, the effects and means
  // with p plots per cell, its sum of squares, and the removal of its
  // effects.  The totals of y are taken about the grand mean, which is
  // added back to the cell means, so that a large common offset of the data
  // costs them no accuracy.
  const double shift = std::isfinite(mean) ? mean : 0.0;
  auto fit_term = [&](std::int64_t t, int first, int ncells, double df) {
    double *e = eff + first;
    double *m = cm + first;
    double *e_lo = low.get();
    double *m_lo = low.get() + ncells;
    std::fill(e_lo, e_lo + 2 * ncells, 0.0);
    for (int b = 0; b < n; b += per_block) {
      for (int i = 0; i < per_block; ++i) {
        const int cell = cell_of[i];
        qel_compensated_add(e[cell], e_lo[cell], resid[b + i]);
        qel_compensated_add(m[cell], m_lo[cell], y[b + i] - shift);
      }
    }
    for (int j = 0; j < ncells; ++j) {
      if (std::isfinite(e[j])) e[j] += e_lo[j];
      if (std::isfinite(m[j])) m[j] += m_lo[j];
    }
    const int p = n / ncells;
    // The sum of squares from the totals (less the square of their sum
    // over n, which takes out the rounding of the means removed before).
    AnovaBetween between;
    for (int j = 0; j < ncells; ++j) {
      between.add(e[j], p);
      e[j] /= p;
      m[j] = m[j] / p + shift;
    }
    const double ss = between.value();
    for (int b = 0; b < n; b += per_block)
      for (int i = 0; i < per_block; ++i) resid[b + i] -= e[cell_of[i]];
    ts[t] = std::sqrt(2.0 / p);
    te[t] = first + ncells;
    row(t + 1, 0) = df;
    row(t + 1, 1) = ss;
    resid_df -= df;
  };

  // 7. Main effects, the last factor first; factor f's cells start after
  //    those of the factors before it.
  int first = 0;
  for (int f = 0; f < nfac; ++f) first += lfac[f];
  int stride = 1;
  for (int f = nfac - 1; f >= 0; --f) {
    first -= lfac[f];
    for (int i = 0; i < per_block; ++i) cell_of[i] = (i / rep / stride) % lfac[f];
    fit_term(f, first, lfac[f], lfac[f] - 1.0);
    stride *= lfac[f];
  }

  // 8. Interactions, order by order, each order's factor combinations in
  //    lexicographic order; the cell of a plot from the subscripts of its
  //    treatment combination, the term's last factor fastest.
  place[0] = lfac[nfac - 1];
  for (int j = 1; j < nfac; ++j) place[j] = place[j - 1] * lfac[nfac - 1 - j];
  std::int64_t t = nfac;
  first = 0;
  for (int f = 0; f < nfac; ++f) first += lfac[f];
  for (int k = 2; k <= inter; ++k) {
    for (int j = 0; j < k; ++j) idx[j] = j;
    do {
      int ncells = 1;
      double df = 1.0;
      for (int j = 0; j < k; ++j) {
        ncells *= lfac[idx[j]];
        df *= lfac[idx[j]] - 1.0;
      }
      for (int i = 0; i < per_block; ++i) {
        int index = i / rep + 1;
        int fault = 0;
        qel_table_index_subscripts(1, 0, place, nfac, &index, subs, &fault);
        int cell = 0;
        for (int j = 0; j < k; ++j) cell = cell * lfac[idx[j]] + subs[idx[j]] - 1;
        cell_of[i] = cell;
      }
      fit_term(t, first, ncells, df);
      first += ncells;
      ++t;
    } while (next_combination(idx, k, nfac));
  }

  // 9. Residual; mean squares, F statistics and standard errors.
  QelCompensatedSum resid_squares;
  for (int i = 0; i < n; ++i) resid_squares.add(resid[i] * resid[i]);
  const double resid_ss = resid_squares.value();
  const std::int64_t res = rows - 2;
  row(res, 0) = resid_df;
  row(res, 1) = resid_ss;
  // Tested by equality, so that a NaN in y reaches every result.
  if (!(resid_df > 0) || resid_ss == 0.0) return {Factorial::kNoResidualDf};
  for (std::int64_t r = 0; r <= res; ++r)
    if (row(r, 0) > 0) row(r, 2) = row(r, 1) / row(r, 0);
  const double ms = row(res, 2);
  QelErrorRecord local{};
  for (std::int64_t r = 0; r < res; ++r) {
    if (!(row(r, 0) > 0)) continue;
    row(r, 3) = row(r, 2) / ms;
    local.code = 0;
    // A NaN F (from a NaN in y) has a NaN significance, which the F tail,
    // refusing the argument, would give as 0.
    row(r, 4) = std::isnan(row(r, 3)) ? row(r, 3) : g01edc(Qel_UpperTail, row(r, 3), row(r, 0), resid_df, &local);
  }
  const double s = std::sqrt(ms);
  for (std::int64_t j = 0; j < terms; ++j) ts[j] *= s;
  return {};
}

// The report of g04cac.
void report(QelErrorRecord *fail, const FactorialResult &result, int n, const int *lfac, int nblock) {
  switch (result.outcome) {
    case Factorial::kFormed: return qel_report_success(kName, fail);
    case Factorial::kNoWorkspace: return qel_report<QE_ALLOC_FAIL>(fail, kName);
    case Factorial::kFewLevels:
      return qel_report<QE_INTARR>(fail, kName, "lfac", result.at, lfac[result.at],
                                   "lfac[i-1] >= 2 for i = 1,2,...,nfac");
    case Factorial::kNotMultiple:
      return qel_report<QE_INT_2>(fail, kName, "nblock", nblock, "n", n,
                                  "n must be a multiple of nblock when nblock > 1.");
    case Factorial::kNotReplicates: return qel_report<QE_PLOT_TREAT>(fail, kName);
    case Factorial::kConstantY: return qel_report<QE_ARRAY_CONSTANT>(fail, kName, "y");
    case Factorial::kNoResidualDf: return qel_report<QE_G04CA_RES_DF>(fail, kName);
  }
}

// Frees one result array of g04cac and clears its pointer.
template <class T>
void release_result(T **array) {
  if (array == nullptr || *array == nullptr) return;
  void *p = *array;
  x04bdc(&p);
  *array = nullptr;
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void g04cac(int n, const double y[], int nfac, const int lfac[], int nblock, int inter, int irdf,
                       int *table_rows, double **anova_table, double **cell_means, int *n_cells, double **effects,
                       int **term_end, double **term_se, double **block_means, double resid[], QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!arguments_valid(n, y, nfac, lfac, nblock, inter, irdf, table_rows, anova_table, cell_means, n_cells, effects,
                       term_end, term_se, block_means, resid, fail))
    return;
  report(fail,
         factorial_analysis(n, y, nfac, lfac, nblock, inter, irdf, table_rows, anova_table, cell_means, n_cells,
                            effects, term_end, term_se, block_means, resid),
         n, lfac, nblock);
}

extern "C" void g04czc(double **anova_table, double **cell_means, double **effects, int **term_end, double **term_se,
                       double **block_means) {
  release_result(anova_table);
  release_result(cell_means);
  release_result(effects);
  release_result(term_end);
  release_result(term_se);
  release_result(block_means);
}
