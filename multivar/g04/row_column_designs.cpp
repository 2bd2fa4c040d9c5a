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

// The argument checks of G04BCF; false after a failure.
bool arguments_valid(ValueWorkerFrame<kG04bcfFailures> &frame, int nrep, int nrow, int ncol, int nt, int ldt, int ldc,
                     double tol, int irdf) {
  if (nrep < 1) frame.fail<kBadNrep>(nrep);
  else if (nrow < 2) frame.fail<kBadNrow>(nrow);
  else if (ncol < 2) frame.fail<kBadNcol>(ncol);
  else if (nt < 1) frame.fail<kBadNt>(nt);
  else if (ldt < 6) frame.fail<kShortLdt>(ldt);
  else if (ldc < nt) frame.fail<kShortLdc>(ldc, nt);
  else if (!(tol >= 0.0)) frame.fail<kBadTol>(tol);
  else if (irdf < 0) frame.fail<kBadIrdf>(irdf);
  return !frame.failed();
}

// The analysis of G04BCF on checked arguments, in column order.
RowColumnResult row_column_analysis(int nrep, int nrow, int ncol, const double *y, int nt, const int *it,
                                    double *grand_mean, double *treat_means, double *anova_table, int ldt, double *c,
                                    int ldc, int *treat_reps, double *rep_means, double *row_means,
                                    double *col_means, double *resid, double *eff_factors, double tol, int irdf,
                                    double *wk) {
  if (tol == 0.0) tol = 1e-5;
  const std::int64_t lt = ldt;
  const std::int64_t lc = ldc;
  auto table = [&](int row, int col) -> double & { return anova_table[row + col * lt]; };
  auto cm = [&](int i, int j) -> double & { return c[i + j * lc]; };
  qel_matrix_load_char("G", 6, 5, 0.0, 0.0, anova_table, ldt, 1);

  const std::int64_t plots_per_rep = static_cast<std::int64_t>(nrow) * ncol;
  const std::int64_t n = nrep * plots_per_rep;
  auto plot = [&](int p, int i, int j) { return p * plots_per_rep + static_cast<std::int64_t>(i) * ncol + j; };

  // 2. Replication; a complete design has every treatment equally often in
  //    every row and every column.
  bool complete = false;
  if (nt > 1) {
    std::fill(treat_reps, treat_reps + nt, 0);
    double *counts = wk;
    std::fill(counts, counts + nt, 0.0);
    bool rows_balanced = true;
    for (int p = 0; p < nrep; ++p) {
      for (int i = 0; i < nrow; ++i) {
        for (int j = 0; j < ncol; ++j) {
          const std::int64_t e = plot(p, i, j);
          if (it[e] < 1 || it[e] > nt) return {kBadTreatment, e + 1};
          ++treat_reps[it[e] - 1];
          counts[it[e] - 1] += 1.0;
        }
        if (!all_equal(counts, nt)) rows_balanced = false;
      }
      for (int t = 0; t < nt; ++t)
        if (treat_reps[t] == 0) return {kMissingTreatment, t + 1};
    }
    if (rows_balanced) {
      bool cols_balanced = true;
      std::fill(counts, counts + nt, 0.0);
      for (int p = 0; p < nrep; ++p)
        for (int j = 0; j < ncol; ++j) {
          for (int i = 0; i < nrow; ++i) counts[it[plot(p, i, j)] - 1] += 1.0;
          if (!all_equal(counts, nt)) cols_balanced = false;
        }
      complete = cols_balanced;
    }
  }

  // 3. Grand mean and total sum of squares.
  const AnovaTotal total = qel_anova_centre(n, y, resid);
  const double mean = total.mean;
  *grand_mean = mean;
  const double total_ss = total.ss;
  // Tested by equality, so that a NaN in y reaches every result.
  if (total_ss == 0.0) return {kConstantY};
  const double total_df = irdf > 0 ? static_cast<double>(n - irdf) : static_cast<double>(n - 1);
  table(5, 0) = total_df;
  table(5, 1) = total_ss;

  // 4. Replicates, 5. columns within replicates, 6. rows.
  double ss = 0.0;
  if (nrep >= 2) {
    qel_anova_block_adjust(nrep, plots_per_rep, resid, rep_means, &ss, nullptr);
    for (int p = 0; p < nrep; ++p) rep_means[p] += mean;
    table(0, 0) = nrep - 1;
    table(0, 1) = ss;
    table(0, 2) = ss / (nrep - 1);
  }
  double col_ss = 0.0;
  for (int p = 0; p < nrep; ++p) {
    qel_anova_block_adjust(-ncol, nrow, resid + p * plots_per_rep, col_means + static_cast<std::int64_t>(p) * ncol,
                           &ss, nullptr);
    col_ss += ss;
  }
  for (std::int64_t j = 0; j < static_cast<std::int64_t>(nrep) * ncol; ++j) col_means[j] += mean;
  table(2, 0) = static_cast<double>(nrep) * (ncol - 1);
  table(2, 1) = col_ss;
  table(2, 2) = col_ss / table(2, 0);
  qel_anova_block_adjust(nrep * nrow, ncol, resid, row_means, &ss, nullptr);
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(nrep) * nrow; ++i) row_means[i] += mean;
  table(1, 0) = static_cast<double>(nrep) * (nrow - 1);
  table(1, 1) = ss;
  table(1, 2) = ss / table(1, 0);
  double resid_df = total_df - (static_cast<double>(nrep) * (nrow + ncol - 1) - 1);

  // 7. Treatments: the adjusted totals Q.
  if (nt == 1) return {};
  //    (The first nt doubles of wk their workspace.)
  qel_anova_treatment_totals(n, resid, it, nt, treat_means, wk);
  double treat_df = 0.0;
  double treat_ss = 0.0;
  double resid_ss = 0.0;
  double base = mean;
  RowColumnResult result;
  if (complete) {
    // 8. Every treatment R times.  The treatment sum of squares from the
    //    totals, sum Q^2 / R (less the square of their sum over n, which
    //    takes out the rounding of the means removed before).
    const double r = treat_reps[0];
    AnovaBetween between;
    for (int i = 0; i < nt; ++i) between.add(treat_means[i], r);
    treat_ss = between.value();
    for (int i = 0; i < nt; ++i) {
      treat_means[i] /= r;
      eff_factors[i] = 1.0;
      for (int j = 0; j < nt; ++j) {
        if (i == j) cm(i, i) = 1.0 / r - 1.0 / static_cast<double>(n);
        else if (i < j) cm(i, j) = -1.0 / static_cast<double>(n);
        else cm(i, j) = std::sqrt(2.0 / r);
      }
    }
    treat_df = nt - 1;
    resid_ss = qel_anova_remove_treatment_means(n, resid, it, treat_means, nt, treat_reps, wk);
  } else {
    // 9. A = diag(r) - Nrow Nrow'/ncol - Ncol Ncol'/nrow + Nrep Nrep'/(nrow ncol),
    //    each product added group by group from the group's counts.
    double *counts = wk;
    for (int i = 0; i < nt; ++i)
      for (int j = 0; j < nt; ++j) cm(i, j) = i == j ? treat_reps[i] : 0.0;
    auto add_group = [&](double weight) {
      for (int i = 0; i < nt; ++i) {
        if (counts[i] == 0.0) continue;
        for (int j = 0; j < nt; ++j)
          if (counts[j] != 0.0) cm(i, j) += weight * counts[i] * counts[j];
      }
    };
    for (int p = 0; p < nrep; ++p) {
      for (int i = 0; i < nrow; ++i) {
        std::fill(counts, counts + nt, 0.0);
        for (int j = 0; j < ncol; ++j) counts[it[plot(p, i, j)] - 1] += 1.0;
        add_group(-1.0 / ncol);
      }
      for (int j = 0; j < ncol; ++j) {
        std::fill(counts, counts + nt, 0.0);
        for (int i = 0; i < nrow; ++i) counts[it[plot(p, i, j)] - 1] += 1.0;
        add_group(-1.0 / nrow);
      }
      std::fill(counts, counts + nt, 0.0);
      for (std::int64_t e = 0; e < plots_per_rep; ++e) counts[it[p * plots_per_rep + e] - 1] += 1.0;
      add_group(1.0 / static_cast<double>(plots_per_rep));
    }
    int eig_fail = 1;
    byval::F02FAF("V", "L", nt, c, ldc, eff_factors, wk, 3 * nt, &eig_fail, 1, 1);
    if (eig_fail != 0) return {kNoConvergence};
    int kept = 0;
    for (int e = 0; e < nt; ++e) {
      if (eff_factors[e] > tol) ++kept;
      else eff_factors[e] = 0.0;
    }
    if (kept == 0) return {kConfounded};
    treat_df = kept;
    const bool zero_se = !qel_anova_intra_block_solution(nt, c, 1, ldc, eff_factors, treat_means, &treat_ss, wk);
    const double mean_reps = static_cast<double>(n) / nt;
    for (int e = 0; e < nt; ++e) eff_factors[e] /= mean_reps;
    // Residuals: y less the effects, less the replicate, column and row
    // means.
    for (std::int64_t e = 0; e < n; ++e) resid[e] = y[e] - treat_means[it[e] - 1];
    base = qel_compensated_sum(n, [&](std::int64_t e) { return resid[e]; }) / static_cast<double>(n);
    qel_anova_block_adjust(nrep, plots_per_rep, resid, nullptr, &ss, nullptr);
    for (int p = 0; p < nrep; ++p)
      qel_anova_block_adjust(-ncol, nrow, resid + p * plots_per_rep, nullptr, &ss, nullptr);
    qel_anova_block_adjust(nrep * nrow, ncol, resid, nullptr, &ss, &resid_ss);
    if (zero_se) return {kZeroStdErr};
    // A disconnected design is analysed all the same.
    if (treat_df < nt - 1) result.row = kDisconnected;
  }

  // 10. Treatment and residual rows, F statistics, scaling of c.
  for (int i = 0; i < nt; ++i) treat_means[i] += base;
  treat_ss = std::max(treat_ss, 0.0);
  table(3, 0) = treat_df;
  table(3, 1) = treat_ss;
  table(3, 2) = treat_ss / treat_df;
  resid_df -= treat_df;
  table(4, 0) = resid_df;
  table(4, 1) = resid_ss;
  if (resid_df <= 0) return first(result, kNoResidualDf);
  const double ms = resid_ss / resid_df;
  table(4, 2) = ms;
  // Tested by equality, so that a NaN in y reaches every result.
  if (ms == 0.0) return first(result, kZeroResidualMs);
  for (int r = nrep >= 2 ? 0 : 1; r <= 3; ++r) {
    table(r, 3) = table(r, 2) / ms;
    int f_fail = 1;
    // A NaN F (from a NaN in y) has a NaN significance, which the F tail,
    // refusing the argument, would give as 0.
    table(r, 4) = std::isnan(table(r, 3)) ? table(r, 3)
                                          : byval::G01EDF("U", table(r, 3), table(r, 0), resid_df, &f_fail, 1);
  }
  const double sd = std::sqrt(ms);
  for (int j = 0; j < nt; ++j)
    for (int i = 0; i < nt; ++i) cm(i, j) *= i <= j ? ms : sd;
  return result;
}

// The report of G04BCF: the row of each outcome but success.
void report(ValueWorkerFrame<kG04bcfFailures> &frame, const RowColumnResult &result) {
  switch (result.row) {
    case kBadTreatment: return frame.fail<kBadTreatment>(result.at);
    case kMissingTreatment: {
      char suffix[4] = "-th";
      qel_ordinal_suffix(static_cast<int>(result.at), suffix, 4);
      return frame.fail<kMissingTreatment>(result.at, static_cast<const char *>(suffix));
    }
    case kConstantY: return frame.fail<kConstantY>();
    case kZeroStdErr: return frame.fail<kZeroStdErr>();
    case kNoConvergence: return frame.fail<kNoConvergence>();
    case kConfounded: return frame.fail<kConfounded>();
    case kNoResidualDf: return frame.fail<kNoResidualDf>();
    case kZeroResidualMs: return frame.fail<kZeroResidualMs>();
    case kDisconnected: return frame.fail<kDisconnected>();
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
  if (arguments_valid(frame, nrep, nrow, ncol, nt, ldt, ldc, tol, irdf))
    report(frame, row_column_analysis(nrep, nrow, ncol, y, nt, it, grand_mean, treat_means, anova_table, ldt, c, ldc,
                                      treat_reps, rep_means, row_means, col_means, resid, eff_factors, tol, irdf, wk));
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
