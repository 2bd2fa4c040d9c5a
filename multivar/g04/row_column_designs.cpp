// Analysis of variance for row-column designs (replicated Latin squares and
// the like) with one treatment factor: g04bcc checks its arguments and
// provides workspace; the by-value worker G04BCF removes replicate, column
// and row means, and analyses the treatments directly when every row and
// every column holds every treatment equally often, otherwise through the
// eigen-decomposition of the treatment information matrix.  The worker
// works in column order; g04bcc turns its table and matrix into row order.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/text_output.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "multivar/g04/internal.h"

namespace qel {
namespace {

enum : std::size_t {
  kBadNrep,
  kBadNrow,
  kBadNcol,
  kBadNt,
  kShortLdt,
  kShortLdc,
  kBadTol,
  kBadIrdf,
  kBadTreatment,
  kMissingTreatment,
  kConstantY,
  kZeroStdErr,
  kNoConvergence,
  kConfounded,
  kNoResidualDf,
  kZeroResidualMs,
  kDisconnected,
};

constexpr ValueWorkerFailure kG04bcfFailures[] = {
    {1, " ** On entry, NREP .lt. 1: NREP = %16ld"},
    {1, " ** On entry, NROW .lt. 2: NROW = %16ld"},
    {1, " ** On entry, NCOL .lt. 2: NCOL = %16ld"},
    {1, " ** On entry, NT .lt. 1: NT = %16ld"},
    {1, " ** On entry, LDT .lt. 6: LDT = %16ld"},
    {1, " ** On entry, LDC .lt. NT: LDC = %16ld NT = %16ld"},
    {1, " ** On entry, TOL .lt. 0.0: TOL = %13.5e"},
    {1, " ** On entry, IRDF .lt. 0: IRDF = %16ld"},
    // The failures that g04bcc's checks leave possible carry its report;
    // rows that share a failure number share its report.
    {.ierror = 2,
     .text = " ** On entry, element %16ld of IT is invalid",
     .code = QE_ARRAY_CONS,
     .args = args("it", "some value of it = j for all j = 1,2,...nt")},
    {2, " ** On entry, the %16ld%3.3s treatment is not present"},
    {.ierror = 3, .text = " ** On entry, the elements in Y are constant", .code = QE_ARRAY_CONSTANT, .args = args("y")},
    {.ierror = 4, .text = " ** A computed standard error is zero", .code = QE_G04BC_ST_ERR},
    {4, " ** The computation of the eigenvalues has failed to converge"},
    {.ierror = 5, .text = " ** The treatments are totally confounded with blocks", .code = QE_G04BC_REPS},
    {.ierror = 6, .text = " ** The residual degrees of freedom is 0", .code = QE_G04BC_RESD},
    {6, " ** The residual mean square is zero"},
    {.ierror = 7, .text = " ** The design is disconnected", .code = QE_G04BC_DISCON},
};

// Whether G04BCF formed the matrix c: all its failures but a refused
// treatment or a constant y leave it formed.
bool matrix_formed(int ifail) {
  return ifail != kG04bcfFailures[kBadTreatment].ierror && ifail != kG04bcfFailures[kConstantY].ierror;
}

bool all_equal(const double *counts, int nt) {
  for (int j = 1; j < nt; ++j)
    if (counts[j] != counts[0]) return false;
  return true;
}

// How the analysis of a row-column design ended: the row of G04BCF it
// fails with (kFormed: none; a disconnected design is analysed all the
// same), and the element of it or the treatment that row names (1-based).
constexpr std::size_t kFormed = std::size(kG04bcfFailures);
struct RowColumnResult {
  std::size_t row = kFormed;
  std::int64_t at = 0;
};

// The first failure wins: a later one changes nothing.
RowColumnResult first(RowColumnResult earlier, std::size_t later) {
  return earlier.row != kFormed ? earlier : RowColumnResult{later};
}

// The design and data of G04BCF: nrep replicates of nrow by ncol plots, in
// row order within each replicate.
struct RowColumnDesign {
  int nrep;
  int nrow;
  int ncol;
  const double *y;
  int nt;
  const int *it;
  double tol;
  int irdf;
  std::int64_t plots_per_rep() const { return static_cast<std::int64_t>(nrow) * ncol; }
  std::int64_t plots() const { return nrep * plots_per_rep(); }
  // Plot (i, j) of replicate p.
  std::int64_t plot(int p, int i, int j) const { return p * plots_per_rep() + static_cast<std::int64_t>(i) * ncol + j; }
};

// Where the results of G04BCF go, in column order.
struct RowColumnOutputs {
  double *grand_mean;
  double *treat_means;
  double *anova_table;
  int ldt;
  double *c;
  int ldc;
  int *treat_reps;
  double *rep_means;
  double *row_means;
  double *col_means;
  double *resid;
  double *eff_factors;
  double *wk;
};

// The table in column order: the lines replicates, rows, columns,
// treatments, residual and total; the columns df, sum of squares, mean
// square, F and its significance.
struct RowColumnTable {
  double *a;
  std::int64_t ld;
  double &operator()(int row, int col) const { return a[row + col * ld]; }
};

// The argument checks of G04BCF; false after a failure.
bool arguments_valid(ValueWorkerFrame<kG04bcfFailures> &frame, const RowColumnDesign &d, const RowColumnOutputs &o) {
  if (d.nrep < 1) frame.fail_row<kBadNrep>(d.nrep);
  else if (d.nrow < 2) frame.fail_row<kBadNrow>(d.nrow);
  else if (d.ncol < 2) frame.fail_row<kBadNcol>(d.ncol);
  else if (d.nt < 1) frame.fail_row<kBadNt>(d.nt);
  else if (o.ldt < 6) frame.fail_row<kShortLdt>(o.ldt);
  else if (o.ldc < d.nt) frame.fail_row<kShortLdc>(o.ldc, d.nt);
  else if (!(d.tol >= 0.0)) frame.fail_row<kBadTol>(d.tol);
  else if (d.irdf < 0) frame.fail_row<kBadIrdf>(d.irdf);
  return !frame.failed();
}

AnovaTreatments treatments_of(const RowColumnDesign &d, const RowColumnOutputs &o) {
  return {d.nt, d.it, o.treat_reps, o.treat_means, o.eff_factors, o.c, 1, o.ldc};
}

// Whether every column holds every treatment equally often (counts: nt
// doubles).
bool columns_balanced(const RowColumnDesign d, double *counts) {
  bool balanced = true;
  std::fill(counts, counts + d.nt, 0.0);
  for (int p = 0; p < d.nrep; ++p)
    for (int j = 0; j < d.ncol; ++j) {
      for (int i = 0; i < d.nrow; ++i) counts[d.it[d.plot(p, i, j)] - 1] += 1.0;
      if (!all_equal(counts, d.nt)) balanced = false;
    }
  return balanced;
}

// 2. The replication of the treatments in treat_reps, and whether the
//    design is complete: every treatment equally often in every row and
//    every column (counts: nt doubles).
RowColumnResult replication(const RowColumnDesign d, int *treat_reps, double *counts, bool *complete) {
  const int nt = d.nt;
  const int *it = d.it;
  std::fill(treat_reps, treat_reps + nt, 0);
  std::fill(counts, counts + nt, 0.0);
  bool rows_balanced = true;
  for (int p = 0; p < d.nrep; ++p) {
    for (int i = 0; i < d.nrow; ++i) {
      for (int j = 0; j < d.ncol; ++j) {
        const std::int64_t e = d.plot(p, i, j);
        if (it[e] < 1 || it[e] > nt) return {kBadTreatment, e + 1};
        ++treat_reps[it[e] - 1];
        counts[it[e] - 1] += 1.0;
      }
      if (!all_equal(counts, nt)) rows_balanced = false;
    }
    for (int t = 0; t < nt; ++t)
      if (treat_reps[t] == 0) return {kMissingTreatment, t + 1};
  }
  *complete = rows_balanced && columns_balanced(d, counts);
  return {};
}

// 4. Replicates, 5. columns within replicates, 6. rows: their lines of the
//    table and their means, resid losing them.
void remove_strata(const RowColumnDesign &d, const RowColumnOutputs &o, const RowColumnTable &table, double mean) {
  const int nrep = d.nrep;
  const std::int64_t plots_per_rep = d.plots_per_rep();
  double ss = 0.0;
  if (nrep >= 2) {
    qel_anova_block_adjust(nrep, plots_per_rep, o.resid, o.rep_means, &ss, nullptr);
    for (int p = 0; p < nrep; ++p) o.rep_means[p] += mean;
    table(0, 0) = nrep - 1;
    table(0, 1) = ss;
    table(0, 2) = ss / (nrep - 1);
  }
  double col_ss = 0.0;
  for (int p = 0; p < nrep; ++p) {
    qel_anova_block_adjust(-d.ncol, d.nrow, o.resid + p * plots_per_rep,
                           o.col_means + static_cast<std::int64_t>(p) * d.ncol, &ss, nullptr);
    col_ss += ss;
  }
  for (std::int64_t j = 0; j < static_cast<std::int64_t>(nrep) * d.ncol; ++j) o.col_means[j] += mean;
  table(2, 0) = static_cast<double>(nrep) * (d.ncol - 1);
  table(2, 1) = col_ss;
  table(2, 2) = col_ss / table(2, 0);
  qel_anova_block_adjust(nrep * d.nrow, d.ncol, o.resid, o.row_means, &ss, nullptr);
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(nrep) * d.nrow; ++i) o.row_means[i] += mean;
  table(1, 0) = static_cast<double>(nrep) * (d.nrow - 1);
  table(1, 1) = ss;
  table(1, 2) = ss / table(1, 0);
}

// A = diag(r) - Nrow Nrow'/ncol - Ncol Ncol'/nrow + Nrep Nrep'/(nrow ncol)
// in c, each product added group by group from the group's counts
// (counts: nt doubles).
void information_matrix(const RowColumnDesign d, const AnovaTreatments &t, double *counts) {
  const int nt = d.nt;
  const std::int64_t plots_per_rep = d.plots_per_rep();
  for (int i = 0; i < nt; ++i)
    for (int j = 0; j < nt; ++j) t.c_at(i, j) = i == j ? t.reps[i] : 0.0;
  auto add_group = [&](double weight) {
    for (int i = 0; i < nt; ++i) {
      if (counts[i] == 0.0) continue;
      for (int j = 0; j < nt; ++j)
        if (counts[j] != 0.0) t.c_at(i, j) += weight * counts[i] * counts[j];
    }
  };
  for (int p = 0; p < d.nrep; ++p) {
    for (int i = 0; i < d.nrow; ++i) {
      std::fill(counts, counts + nt, 0.0);
      for (int j = 0; j < d.ncol; ++j) counts[d.it[d.plot(p, i, j)] - 1] += 1.0;
      add_group(-1.0 / d.ncol);
    }
    for (int j = 0; j < d.ncol; ++j) {
      std::fill(counts, counts + nt, 0.0);
      for (int i = 0; i < d.nrow; ++i) counts[d.it[d.plot(p, i, j)] - 1] += 1.0;
      add_group(-1.0 / d.nrow);
    }
    std::fill(counts, counts + nt, 0.0);
    for (std::int64_t e = 0; e < plots_per_rep; ++e) counts[d.it[p * plots_per_rep + e] - 1] += 1.0;
    add_group(1.0 / static_cast<double>(plots_per_rep));
  }
}

// 9. The intra-block analysis: the effects from the eigen-decomposition of
//    the information matrix, and the residuals, y less the effects, less
//    the replicate, column and row means.  A disconnected design is
//    analysed all the same (kDisconnected).
RowColumnResult intra_block(const RowColumnDesign &d, const RowColumnOutputs &o, AnovaTreatmentFit &fit) {
  const int nt = d.nt;
  const std::int64_t plots_per_rep = d.plots_per_rep();
  const AnovaTreatments t = treatments_of(d, o);
  information_matrix(d, t, o.wk);
  int eig_fail = 1;
  byval::F02FAF("V", "L", nt, o.c, o.ldc, o.eff_factors, o.wk, 3 * nt, &eig_fail, 1, 1);
  if (eig_fail != 0) return {kNoConvergence};
  const int kept = qel_anova_keep_eigenvalues(nt, o.eff_factors, d.tol == 0.0 ? 1e-5 : d.tol);
  if (kept == 0) return {kConfounded};
  fit.df = kept;
  const bool zero_se = !qel_anova_intra_block_effects(d.plots(), d.y, t, o.resid, fit, o.wk);
  double ss = 0.0;
  qel_anova_block_adjust(d.nrep, plots_per_rep, o.resid, nullptr, &ss, nullptr);
  for (int p = 0; p < d.nrep; ++p)
    qel_anova_block_adjust(-d.ncol, d.nrow, o.resid + p * plots_per_rep, nullptr, &ss, nullptr);
  qel_anova_block_adjust(d.nrep * d.nrow, d.ncol, o.resid, nullptr, &ss, &fit.resid_ss);
  if (zero_se) return {kZeroStdErr};
  if (fit.df < nt - 1) return {kDisconnected};
  return {};
}

// 10. Treatment and residual lines, F statistics, scaling of c; result
//     tells a disconnected design, which a later failure does not replace.
RowColumnResult complete_table(const RowColumnDesign &d, const AnovaTreatments &t, AnovaTreatmentFit &fit,
                               const RowColumnTable &table, RowColumnResult result) {
  qel_anova_treatment_means(t, fit);
  table(3, 0) = fit.df;
  table(3, 1) = fit.ss;
  table(3, 2) = fit.ss / fit.df;
  // The total line holds its degrees of freedom.
  double resid_df = table(5, 0) - (static_cast<double>(d.nrep) * (d.nrow + d.ncol - 1) - 1);
  resid_df -= fit.df;
  table(4, 0) = resid_df;
  table(4, 1) = fit.resid_ss;
  if (resid_df <= 0) return first(result, kNoResidualDf);
  const double ms = fit.resid_ss / resid_df;
  table(4, 2) = ms;
  // Tested by equality, so that a NaN in y reaches every result.
  if (ms == 0.0) return first(result, kZeroResidualMs);
  for (int r = d.nrep >= 2 ? 0 : 1; r <= 3; ++r) {
    table(r, 3) = table(r, 2) / ms;
    int f_fail = 1;
    // A NaN F (from a NaN in y) has a NaN significance, which the F tail,
    // refusing the argument, would give as 0.
    table(r, 4) = std::isnan(table(r, 3)) ? table(r, 3)
                                          : byval::G01EDF("U", table(r, 3), table(r, 0), resid_df, &f_fail, 1);
  }
  qel_anova_scale_c(t, ms);
  return result;
}

// The analysis of G04BCF on checked arguments, in column order.
RowColumnResult row_column_analysis(const RowColumnDesign &d, const RowColumnOutputs &o) {
  const RowColumnTable table{o.anova_table, o.ldt};
  qel_matrix_load_char("G", 6, 5, 0.0, 0.0, o.anova_table, o.ldt, 1);

  // 2. Replication, completeness.
  bool complete = false;
  if (d.nt > 1)
    if (const RowColumnResult r = replication(d, o.treat_reps, o.wk, &complete); r.row != kFormed) return r;

  // 3. Grand mean and total sum of squares.
  const std::int64_t n = d.plots();
  const AnovaTotal total = qel_anova_centre(n, d.y, o.resid, d.irdf);
  *o.grand_mean = total.mean;
  // Tested by equality, so that a NaN in y reaches every result.
  if (total.ss == 0.0) return {kConstantY};
  table(5, 0) = total.df;
  table(5, 1) = total.ss;

  remove_strata(d, o, table, total.mean);

  // 7. Treatments: the adjusted totals Q (the first nt doubles of wk their
  //    workspace), then 8. the direct analysis of a complete design (every
  //    treatment R times) or 9. the intra-block one.
  if (d.nt == 1) return {};
  qel_anova_treatment_totals(n, o.resid, d.it, d.nt, o.treat_means, o.wk);
  AnovaTreatmentFit fit{.base = total.mean};
  RowColumnResult result;
  if (complete) {
    qel_anova_direct_treatments(n, treatments_of(d, o), o.resid, fit, o.wk);
  } else {
    result = intra_block(d, o, fit);
    if (result.row != kFormed && result.row != kDisconnected) return result;
  }
  return complete_table(d, treatments_of(d, o), fit, table, result);
}

// The report of G04BCF: the row of each outcome but success.
void report(ValueWorkerFrame<kG04bcfFailures> &frame, const RowColumnResult &result) {
  switch (result.row) {
    case kBadTreatment: return frame.fail_row<kBadTreatment>(result.at);
    case kMissingTreatment: {
      char suffix[4] = "-th";
      qel_ordinal_suffix(static_cast<int>(result.at), suffix, 4);
      return frame.fail_row<kMissingTreatment>(result.at, static_cast<const char *>(suffix));
    }
    case kConstantY: return frame.fail_row<kConstantY>();
    case kZeroStdErr: return frame.fail_row<kZeroStdErr>();
    case kNoConvergence: return frame.fail_row<kNoConvergence>();
    case kConfounded: return frame.fail_row<kConfounded>();
    case kNoResidualDf: return frame.fail_row<kNoResidualDf>();
    case kZeroResidualMs: return frame.fail_row<kZeroResidualMs>();
    case kDisconnected: return frame.fail_row<kDisconnected>();
    default: return;  // formed
  }
}

}  // namespace

namespace byval {

void G04BCF(int nrep, int nrow, int ncol, const double *y, int nt, const int *it, double *grand_mean,
            double *treat_means, double *anova_table, int ldt, double *c, int ldc, int *treat_reps, double *rep_means,
            double *row_means, double *col_means, double *resid, double *eff_factors, double tol, int irdf,
            double *wk, int *ifail) {
  ValueWorkerFrame<kG04bcfFailures> frame("G04BCF");
  const RowColumnDesign design{nrep, nrow, ncol, y, nt, it, tol, irdf};
  const RowColumnOutputs outputs{grand_mean, treat_means, anova_table, ldt,   c,           ldc, treat_reps,
                                 rep_means,  row_means,   col_means,   resid, eff_factors, wk};
  if (arguments_valid(frame, design, outputs)) report(frame, row_column_analysis(design, outputs));
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g04bcc(int nrep, int nrow, int ncol, const double y[], int nt, const int it[], double *grand_mean,
                       double treat_means[], double anova_table[], double c[], int tdc, int treat_reps[],
                       double rep_means[], double row_means[], double col_means[], double resid[],
                       double eff_factors[], double tol, int irdf, QelErrorRecord *fail) {
  constexpr const char *kName = "g04bcc";
  qel_clear_record(fail);
  const bool treatments = nt > 1;
  if (!qel_arrays_given(fail, kName,
                        {{y, "y"},
                         {it, "it", treatments},
                         {grand_mean, "grand_mean"},
                         {treat_means, "treat_means", treatments},
                         {anova_table, "anova_table"},
                         {c, "c"},
                         {treat_reps, "treat_reps", treatments},
                         {rep_means, "rep_means", nrep >= 2},
                         {row_means, "row_means"},
                         {col_means, "col_means"},
                         {resid, "resid"},
                         {eff_factors, "eff_factors", treatments}}))
    return;
  if (!qel_int_at_least(fail, kName, "nrep", nrep, 1, "1")) return;
  if (!qel_int_at_least(fail, kName, "nrow", nrow, 2, "2")) return;
  if (!qel_int_at_least(fail, kName, "ncol", ncol, 2, "2")) return;
  if (!qel_int_at_least(fail, kName, "nt", nt, 1, "1")) return;
  if (!qel_int_at_least_arg(fail, kName, "tdc", tdc, "nt", nt)) return;
  if (!qel_real_at_least(fail, kName, "tol", tol, 0.0, "0.0")) return;
  if (!qel_int_at_least(fail, kName, "irdf", irdf, 0, "0")) return;
  const std::int64_t n = static_cast<std::int64_t>(nrep) * nrow * ncol;
  if (treatments)
    for (std::int64_t e = 0; e < n; ++e)
      if (!qel_check<QE_ARRAY_CONS>(it[e] >= 1 && it[e] <= nt, fail, kName, "it",
                                    "if nt >= 2, 1 <= it[i] <= nt, for i=0,1,2,...nrep*nrow*ncol"))
        return;

  const std::int64_t nt64 = nt;
  Workspace<double> cw(nt64 * nt64);
  Workspace<double> tw(30);
  Workspace<double> wk(3 * nt64);
  if (!cw || !tw || !wk) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  std::fill(cw.get(), cw.get() + nt64 * nt64, 0.0);
  std::fill(tw.get(), tw.get() + 30, 0.0);
  int ifail = 1;
  byval::G04BCF(nrep, nrow, ncol, y, nt, it, grand_mean, treat_means, tw.get(), 6, cw.get(), nt, treat_reps,
                rep_means, row_means, col_means, resid, eff_factors, tol, irdf, wk.get(), &ifail);

  // The matrix c is formed unless the treatments or y were refused.
  QelErrorRecord local{};
  if (matrix_formed(ifail)) {
    f01crc(cw.get(), nt, nt, &local);
    if (local.code != 0) {
      qel_report<QE_INTERNAL_ERROR>(fail, kName);
      return;
    }
    qel_matrix_copy(General, nt, nt, cw.get(), nt, c, tdc);
  }
  f01crc(tw.get(), 6, 5, &local);
  if (local.code != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return;
  }
  qel_matrix_copy(General, 6, 5, tw.get(), 5, anova_table, 5);
  if (qel_ifail_succeeded<kG04bcfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
