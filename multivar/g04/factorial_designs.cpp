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

// The design and data of g04cac.
struct FactorialDesign {
  int n;
  const double *y;
  int nfac;
  const int *lfac;
  int nblock;
  int inter;
  int irdf;
};

// Where the results of g04cac go.
struct FactorialOutputs {
  int *table_rows;
  double **anova_table;
  double **cell_means;
  int *n_cells;
  double **effects;
  int **term_end;
  double **term_se;
  double **block_means;
  double *resid;
};

// The argument checks of g04cac; false after reporting a failure.
bool arguments_valid(const FactorialDesign &d, const FactorialOutputs &o, QelErrorRecord *fail) {
  return qel_arrays_given(fail, kName,
                          {{d.y, "y"},
                           {d.lfac, "lfac"},
                           {o.table_rows, "table_rows"},
                           {o.anova_table, "anova_table"},
                           {o.cell_means, "cell_means"},
                           {o.n_cells, "n_cells"},
                           {o.effects, "effects"},
                           {o.term_end, "term_end"},
                           {o.term_se, "term_se"},
                           {o.block_means, "block_means"},
                           {o.resid, "resid"}}) &&
         qel_int_at_least(fail, kName, "n", d.n, 4, "4") && qel_int_at_least(fail, kName, "nfac", d.nfac, 1, "1") &&
         qel_int_at_least(fail, kName, "nblock", d.nblock, 0, "0") &&
         qel_int_at_least(fail, kName, "inter", d.inter, 0, "0") &&
         qel_int_at_most_arg(fail, kName, "inter", d.inter, "nfac", d.nfac) &&
         qel_int_at_least(fail, kName, "irdf", d.irdf, 0, "0");
}

// The result arrays as they are handed to the caller, and their sizes.
struct FactorialArrays {
  // Main effects and interactions; lines of the table (blocks, the terms,
  // residual, total); cells of all the terms.
  std::int64_t terms = 0;
  std::int64_t rows = 0;
  std::int64_t cells = 0;
  double *bm = nullptr;
  int *te = nullptr;
  double *ts = nullptr;
  double *table = nullptr;
  double *eff = nullptr;
  double *cm = nullptr;
  double &row(std::int64_t r, int col) const { return table[r * 5 + col]; }
};

// The integer workspace: the cell of each plot of the first block, the
// place values, the subscripts and the factors of a term.
struct FactorialIndices {
  int *cell_of;
  int *place;
  int *subs;
  int *idx;
};

// 2. Terms: nfac main effects and C(nfac, k) interactions of each order
//    k = 2..inter; the table's arrays, cleared.
FactorialResult table_arrays(const FactorialDesign &d, const FactorialOutputs &o, FactorialArrays &a) {
  std::int64_t terms = d.nfac;
  for (int k = 2; k <= d.inter; ++k) terms = capped(terms + binomial(d.nfac, k));
  const std::int64_t rows = capped(terms + 3);
  if (rows > INT_MAX) return {Factorial::kNoWorkspace};
  *o.table_rows = static_cast<int>(rows);
  a.terms = terms;
  a.rows = rows;
  a.te = result_array<int>(rows);
  if (a.te != nullptr) *o.term_end = a.te;
  a.ts = result_array<double>(rows);
  if (a.ts != nullptr) *o.term_se = a.ts;
  a.table = result_array<double>(5 * rows);
  if (a.table != nullptr) *o.anova_table = a.table;
  if (a.te == nullptr || a.ts == nullptr || a.table == nullptr) return {Factorial::kNoWorkspace};
  std::fill(a.te, a.te + rows, 0);
  std::fill(a.ts, a.ts + rows, 0.0);
  std::fill(a.table, a.table + 5 * rows, 0.0);
  return {};
}

// 3. Levels (at least two a factor) and cells: the arrays of the effects
//    and cell means, cleared.  idx: nfac ints.
FactorialResult cell_arrays(const FactorialDesign &d, const FactorialOutputs &o, int *idx, FactorialArrays &a) {
  const int nfac = d.nfac;
  const int *lfac = d.lfac;
  for (int i = 0; i < nfac; ++i)
    if (!(lfac[i] >= 2)) return {Factorial::kFewLevels, i};
  std::int64_t cells = 0;
  for (int i = 0; i < nfac; ++i) cells = capped(cells + lfac[i]);
  for (int k = 2; k <= d.inter && cells < kBeyond; ++k) {
    for (int j = 0; j < k; ++j) idx[j] = j;
    do {
      std::int64_t product = 1;
      for (int j = 0; j < k; ++j) product = capped(product * lfac[idx[j]]);
      cells = capped(cells + product);
    } while (cells < kBeyond && next_combination(idx, k, nfac));
  }
  if (cells > INT_MAX) return {Factorial::kNoWorkspace};
  *o.n_cells = static_cast<int>(cells);
  a.cells = cells;
  a.eff = result_array<double>(cells);
  if (a.eff != nullptr) *o.effects = a.eff;
  a.cm = result_array<double>(cells);
  if (a.cm != nullptr) *o.cell_means = a.cm;
  if (a.eff == nullptr || a.cm == nullptr) return {Factorial::kNoWorkspace};
  std::fill(a.eff, a.eff + cells, 0.0);
  std::fill(a.cm, a.cm + cells, 0.0);
  return {};
}

// The plots in blocks (blocked: nblock > 1) of per_block plots, each a
// whole number rep of replicates of the treatment combinations.
struct FactorialLayout {
  bool blocked;
  int per_block;
  int rep;
};

// 4. Blocks of whole replicates of the treatment combinations.
FactorialResult layout(const FactorialDesign &d, FactorialLayout &l) {
  l.blocked = d.nblock > 1;
  if (l.blocked && d.n % d.nblock != 0) return {Factorial::kNotMultiple};
  l.per_block = l.blocked ? d.n / d.nblock : d.n;
  std::int64_t combinations = 1;
  for (int i = 0; i < d.nfac; ++i) combinations = capped(combinations * d.lfac[i]);
  if (l.per_block % combinations != 0) return {Factorial::kNotReplicates};
  l.rep = static_cast<int>(l.per_block / combinations);
  return {};
}

// What fitting the terms reads and writes: the n plots in blocks of
// per_block (the cell of plot i of each block in cell_of[i]), y taken about
// shift, resid, the result arrays, the rounding errors of a term's cell
// totals (low: 2 cells doubles), and the residual degrees of freedom left.
struct TermFitter {
  int n;
  int per_block;
  const double *y;
  double shift;
  double *resid;
  const int *cell_of;
  double *low;
  FactorialArrays a;
  double resid_df;
};

// The compensated totals of resid (in e) and of y less shift (in m) over
// the ncells cells of a term, block by block.
void cell_totals(const TermFitter &f, double *e, double *m, int ncells) {
  const int n = f.n;
  const int per_block = f.per_block;
  const int *cell_of = f.cell_of;
  const double *resid = f.resid;
  const double *y = f.y;
  const double shift = f.shift;
  double *e_lo = f.low;
  double *m_lo = f.low + ncells;
  std::fill(e_lo, e_lo + 2 * ncells, 0.0);
  for (int b = 0; b < n; b += per_block) {
    for (int i = 0; i < per_block; ++i) {
      const int cell = cell_of[i];
      qel_compensated_add(e[cell], e_lo[cell], resid[b + i]);
      qel_compensated_add(m[cell], m_lo[cell], y[b + i] - shift);
    }
  }
  qel_anova_settle_totals(ncells, e, e_lo);
  qel_anova_settle_totals(ncells, m, m_lo);
}

// One term t, its cells from first on: its cells' totals of resid and y,
// the effects and means with p plots per cell, its sum of squares, and the
// removal of its effects.  The totals of y are taken about the grand mean,
// which is added back to the cell means, so that a large common offset of
// the data costs them no accuracy.
void fit_term(TermFitter &f, std::int64_t t, int first, int ncells, double df) {
  double *e = f.a.eff + first;
  double *m = f.a.cm + first;
  cell_totals(f, e, m, ncells);
  const int p = f.n / ncells;
  // The sum of squares from the totals (less the square of their sum
  // over n, which takes out the rounding of the means removed before).
  AnovaBetween between;
  for (int j = 0; j < ncells; ++j) {
    between.add(e[j], p);
    e[j] /= p;
    m[j] = m[j] / p + f.shift;
  }
  const double ss = between.value();
  const int n = f.n;
  const int per_block = f.per_block;
  const int *cell_of = f.cell_of;
  double *resid = f.resid;
  for (int b = 0; b < n; b += per_block)
    for (int i = 0; i < per_block; ++i) resid[b + i] -= e[cell_of[i]];
  f.a.ts[t] = std::sqrt(2.0 / p);
  f.a.te[t] = first + ncells;
  f.a.row(t + 1, 0) = df;
  f.a.row(t + 1, 1) = ss;
  f.resid_df -= df;
}

// 7. Main effects, the last factor first; factor g's cells start after
//    those of the factors before it.
void main_effects(const FactorialDesign &d, int rep, int *cell_of, TermFitter &f) {
  const int *lfac = d.lfac;
  int first = 0;
  for (int g = 0; g < d.nfac; ++g) first += lfac[g];
  const int per_block = f.per_block;
  int stride = 1;
  for (int g = d.nfac - 1; g >= 0; --g) {
    first -= lfac[g];
    for (int i = 0; i < per_block; ++i) cell_of[i] = (i / rep / stride) % lfac[g];
    fit_term(f, g, first, lfac[g], lfac[g] - 1.0);
    stride *= lfac[g];
  }
}

// 8. Interactions, order by order, each order's factor combinations in
//    lexicographic order; the cell of a plot from the subscripts of its
//    treatment combination, the term's last factor fastest.
void interactions(const FactorialDesign &d, int rep, const FactorialIndices &ix, TermFitter &f) {
  const int nfac = d.nfac;
  const int *lfac = d.lfac;
  const int per_block = f.per_block;
  int *idx = ix.idx;
  ix.place[0] = lfac[nfac - 1];
  for (int j = 1; j < nfac; ++j) ix.place[j] = ix.place[j - 1] * lfac[nfac - 1 - j];
  std::int64_t t = nfac;
  int first = 0;
  for (int g = 0; g < nfac; ++g) first += lfac[g];
  for (int k = 2; k <= d.inter; ++k) {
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
        qel_table_index_subscripts(1, 0, ix.place, nfac, &index, ix.subs, &fault);
        int cell = 0;
        for (int j = 0; j < k; ++j) cell = cell * lfac[idx[j]] + ix.subs[idx[j]] - 1;
        ix.cell_of[i] = cell;
      }
      fit_term(f, t, first, ncells, df);
      first += ncells;
      ++t;
    } while (next_combination(idx, k, nfac));
  }
}

// 9. The residual line; mean squares, F statistics and standard errors.
FactorialResult residual_line(int n, const double *resid, const FactorialArrays &a, double resid_df) {
  QelCompensatedSum resid_squares;
  for (int i = 0; i < n; ++i) resid_squares.add(resid[i] * resid[i]);
  const double resid_ss = resid_squares.value();
  const std::int64_t res = a.rows - 2;
  a.row(res, 0) = resid_df;
  a.row(res, 1) = resid_ss;
  // Tested by equality, so that a NaN in y reaches every result.
  if (!(resid_df > 0) || resid_ss == 0.0) return {Factorial::kNoResidualDf};
  for (std::int64_t r = 0; r <= res; ++r)
    if (a.row(r, 0) > 0) a.row(r, 2) = a.row(r, 1) / a.row(r, 0);
  const double ms = a.row(res, 2);
  QelErrorRecord local{};
  for (std::int64_t r = 0; r < res; ++r) {
    if (!(a.row(r, 0) > 0)) continue;
    a.row(r, 3) = a.row(r, 2) / ms;
    local.code = 0;
    // A NaN F (from a NaN in y) has a NaN significance, which the F tail,
    // refusing the argument, would give as 0.
    a.row(r, 4) =
        std::isnan(a.row(r, 3)) ? a.row(r, 3) : g01edc(Qel_UpperTail, a.row(r, 3), a.row(r, 0), resid_df, &local);
  }
  const double s = std::sqrt(ms);
  for (std::int64_t j = 0; j < a.terms; ++j) a.ts[j] *= s;
  return {};
}

// The analysis on checked arguments.  The result arrays are handed to the
// caller as they are allocated, so that g04czc releases whatever a failure
// leaves; the levels, the blocks (n a multiple of nblock) and the
// replication are checked as the sizes they give are needed.
FactorialResult factorial_analysis(const FactorialDesign &d, const FactorialOutputs &o) {
  // 1. Workspace: the indices, and the block means.
  Workspace<int> iwork(static_cast<std::int64_t>(d.n) + 3 * static_cast<std::int64_t>(d.nfac));
  FactorialArrays a;
  a.bm = result_array<double>(static_cast<std::int64_t>(d.nblock) + 1);
  if (a.bm != nullptr) *o.block_means = a.bm;
  if (!iwork || a.bm == nullptr) return {Factorial::kNoWorkspace};
  int *cell_of = iwork.get();
  const FactorialIndices ix{cell_of, cell_of + d.n, cell_of + d.n + d.nfac, cell_of + d.n + 2 * d.nfac};

  if (const FactorialResult r = table_arrays(d, o, a); r.outcome != Factorial::kFormed) return r;
  if (const FactorialResult r = cell_arrays(d, o, ix.idx, a); r.outcome != Factorial::kFormed) return r;
  // The rounding errors of the cell totals of resid and of y, for the
  // compensated totals of each term.
  Workspace<double> low(2 * a.cells);
  if (!low) return {Factorial::kNoWorkspace};
  FactorialLayout l{};
  if (const FactorialResult r = layout(d, l); r.outcome != Factorial::kFormed) return r;

  // 5. Grand mean and total.
  const AnovaTotal total = qel_anova_centre(d.n, d.y, o.resid, d.irdf);
  // Tested by equality, so that a NaN in y reaches every result.
  if (total.ss == 0.0) return {Factorial::kConstantY};
  a.bm[0] = total.mean;
  a.row(a.rows - 1, 0) = total.df;
  a.row(a.rows - 1, 1) = total.ss;
  TermFitter fitter{.n = d.n,
                    .per_block = l.per_block,
                    .y = d.y,
                    .shift = std::isfinite(total.mean) ? total.mean : 0.0,
                    .resid = o.resid,
                    .cell_of = cell_of,
                    .low = low.get(),
                    .a = a,
                    .resid_df = total.df};

  // 6. Blocks.
  if (l.blocked) {
    double block_ss = 0.0;
    qel_anova_block_adjust(d.nblock, l.per_block, o.resid, a.bm + 1, &block_ss, nullptr);
    for (int b = 1; b <= d.nblock; ++b) a.bm[b] += total.mean;
    a.row(0, 0) = d.nblock - 1;
    a.row(0, 1) = block_ss;
    fitter.resid_df -= d.nblock - 1;
  }

  main_effects(d, l.rep, cell_of, fitter);
  interactions(d, l.rep, ix, fitter);
  return residual_line(d.n, o.resid, a, fitter.resid_df);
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
  const FactorialDesign design{n, y, nfac, lfac, nblock, inter, irdf};
  const FactorialOutputs outputs{table_rows, anova_table, cell_means,  n_cells, effects,
                                 term_end,   term_se,     block_means, resid};
  if (!arguments_valid(design, outputs, fail)) return;
  report(fail, factorial_analysis(design, outputs), n, lfac, nblock);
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
