// Internal interface of the analysis of variance: the by-value workers, and
// the sums and steps of the treatment analysis that the block, row-column
// and factorial analyses share.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/double_double.h"
#include "multivar/g04/qel_g04.h"

namespace qel {

// The sum of squares of deviations in groups, each group's about its own
// mean: sum v^2 - sum over groups of (sum v)^2 / count.  The deviations
// are taken from a computed mean, whose rounding adds the same small
// amount to every deviation of its group and count times its square to the
// group's squares; the second term removes exactly that.  The squares
// need only a compensated sum (they are all positive: nothing cancels),
// the correction, small beside them, only a plain one.  Where the squares
// are not finite, they are the result.
class AnovaSquares {
 public:
  void add(double v) {
    squares_.add(v * v);
    sum_ += v;
  }
  // Ends a group of `count` deviations.
  void centre(double count) {
    correction_ += sum_ * sum_ / count;
    sum_ = 0.0;
  }
  double value() const { return squares_.finite() ? squares_.value() - correction_ : squares_.value(); }

 private:
  QelCompensatedSum squares_;
  double sum_ = 0.0;
  double correction_ = 0.0;
};

// The sum of squares between groups from the groups' totals T_g (of
// deviations) and counts r_g: sum T_g^2 / r_g - (sum T_g)^2 / sum r_g.  The
// second term is zero but for the rounding of the mean the deviations were
// taken from (and of any means removed before); it takes that out.  Each
// sum compensated.
class AnovaBetween {
 public:
  void add(double total, double count) {
    squares_.add(total * total / count);
    totals_.add(total);
    count_ += count;
  }
  double value() const {
    if (!squares_.finite() || !totals_.finite()) return squares_.value();
    const double t = totals_.value();
    return squares_.value() - t * t / count_;
  }

 private:
  QelCompensatedSum squares_;
  QelCompensatedSum totals_;
  double count_ = 0.0;
};

// The grand mean of n values y (summed with compensation, so that a large
// common offset of the data does not reach the residuals), the residuals
// resid = y - mean, the total sum of squares: that of the residuals about
// their own mean (which takes out the rounding of the grand mean), and its
// degrees of freedom, n - irdf where irdf > 0, else n - 1.  Finite data
// all equal have a total of 0 exactly, whatever the rounding of their
// mean; infinite or NaN data give a total that is not finite.
struct AnovaTotal {
  double mean;
  double ss;
  double df;
};
AnovaTotal qel_anova_centre(std::int64_t n, const double *y, double *resid, int irdf);

// The treatment totals of resid: totals[j] is the sum of resid[i] over the
// plots with it[i] = j + 1 (n plots, nt treatments), each compensated, so
// that the means formed from them are within a rounding of the exact ones.
// work: nt doubles.
void qel_anova_treatment_totals(std::int64_t n, const double *resid, const int *it, int nt, double *totals,
                                double *work);

// The end of compensated totals (qel_compensated_add): each of the count
// totals takes back its rounding error err, where it is finite.
void qel_anova_settle_totals(int count, double *totals, const double *err);

// Block adjustment of resid (|nblock| blocks of k plots; nblock > 0: block
// b is plots b*k .. b*k+k-1, nblock < 0: block b is plots b, b + |nblock|,
// ...): each block's mean goes to means[b] (means may be null), the sum of
// squares between the blocks (from their totals, as AnovaBetween forms
// it) to *block_ss, and every plot loses its block's mean.  Where
// remaining_ss is not null, the sum of the squared adjusted values, each
// block's about their own mean (which removes the rounding of the block
// means), goes to it.
void qel_anova_block_adjust(int nblock, std::int64_t k, double *resid, double *means, double *block_ss,
                            double *remaining_ss);

// resid[i] -= means[it[i] - 1] for the n plots, with means the treatment
// means of resid (nt treatments, reps[j] plots of treatment j); returns the
// sum of the squared results, each treatment's about their own mean (which
// removes the rounding of the means).  work: nt doubles.
double qel_anova_remove_treatment_means(std::int64_t n, double *resid, const int *it, const double *means, int nt,
                                        const int *reps, double *work);

// The intra-block solution from the eigen-decomposition of an nt by nt
// information matrix: c holds the orthonormal eigenvectors as its columns
// (element (i, j) at c[i * row_step + j * col_step]), e the eigenvalues,
// 0 for those dropped; treat_means holds the adjusted treatment totals Q.
// On return treat_means holds the effects V diag(1/e) V' Q, *treat_ss the
// adjusted treatment sum of squares Q' V diag(1/e) V' Q (a sum of
// positive terms (v'Q)^2 / e, so that nothing cancels), c the
// generalised inverse G = V diag(1/e) V' on and above the diagonal and the
// standard errors of differences sqrt(G_ii + G_jj - 2 G_ij) below it (0
// where that argument is not positive, and then the result is false).
// work: 2 nt doubles.
bool qel_anova_intra_block_solution(int nt, double *c, std::int64_t row_step, std::int64_t col_step, const double *e,
                                    double *treat_means, double *treat_ss, double *work);

// The treatments of a block or row-column design and their results: it[i]
// the treatment (1 to nt) of plot i, reps[j] the plots of treatment j;
// the analysis writes means and eff_factors (nt each) and the nt by nt
// matrix c, element (i, j) at c[i * row_step + j * col_step].
struct AnovaTreatments {
  int nt;
  const int *it;
  const int *reps;
  double *means;
  double *eff_factors;
  double *c;
  std::int64_t row_step;
  std::int64_t col_step;
  double &c_at(int i, int j) const { return c[i * row_step + j * col_step]; }
};

// The treatments' line of the table and what it leaves: the degrees of
// freedom and sum of squares, the residual sum of squares once the
// treatments (and the blocks) are removed, and the value the effects are
// taken about (added to them for the means).
struct AnovaTreatmentFit {
  double df = 0.0;
  double ss = 0.0;
  double resid_ss = 0.0;
  double base = 0.0;
};

// The direct analysis of a design in which each block (each row and each
// column) holds every treatment equally often.  t.means holds the
// treatment totals Q of resid (n plots) on entry and their means on
// return; fit.ss the sum of squares between them (as AnovaBetween forms
// it), fit.df nt - 1; the efficiency factors are 1; c holds the variances
// and covariances of the means, 1/r_j - 1/n and -1/n, on and above the
// diagonal and the standard errors of their differences, sqrt(1/r_j +
// 1/r_l), below it (each still to be scaled by the residual mean square);
// resid loses the treatment means and fit.resid_ss is the sum of its
// squares (qel_anova_remove_treatment_means).  work: nt doubles.
void qel_anova_direct_treatments(std::int64_t n, const AnovaTreatments &t, double *resid, AnovaTreatmentFit &fit,
                                 double *work);

// Keeps the eigenvalues e (nt) above limit, and sets the others to 0;
// returns how many are kept.
int qel_anova_keep_eigenvalues(int nt, double *e, double limit);

// The intra-block analysis from the eigen-decomposition of the
// information matrix: t.eff_factors holds its eigenvalues (0 for those
// dropped), c its eigenvectors as columns, t.means the adjusted treatment
// totals Q.  The solution of qel_anova_intra_block_solution (the effects
// in t.means, fit.ss, c), the efficiency factors (the eigenvalues over the
// mean replication n / nt), resid = y less the effects over the n plots,
// and fit.base their mean (compensated).  False where a standard error is
// zero.  work: 2 nt doubles.
bool qel_anova_intra_block_effects(std::int64_t n, const double *y, const AnovaTreatments &t, double *resid,
                                   AnovaTreatmentFit &fit, double *work);

// The treatment means, the effects plus fit.base, and a treatment sum of
// squares not below 0.
void qel_anova_treatment_means(const AnovaTreatments &t, AnovaTreatmentFit &fit);

// c scaled by the residual mean square ms: on and above the diagonal by
// ms, below it (the standard errors of differences) by sqrt(ms).
void qel_anova_scale_c(const AnovaTreatments &t, double ms);

namespace byval {

// Row-column analysis in column order: anova_table 6 by 5 with leading
// dimension ldt >= 6, c nt by nt with leading dimension ldc >= nt, wk 3 nt
// doubles.  *ifail: 0 success; 1 bad arguments; 2 an invalid or missing
// treatment; 3 constant y; 4 a zero standard error or no convergence of
// the eigenvalues; 5 treatments confounded; 6 no residual df or mean
// square; 7 disconnected design (the analysis completed).
void G04BCF(int nrep, int nrow, int ncol, const double *y, int nt, const int *it, double *grand_mean,
            double *treat_means, double *anova_table, int ldt, double *c, int ldc, int *treat_reps, double *rep_means,
            double *row_means, double *col_means, double *resid, double *eff_factors, double tol, int irdf,
            double *wk, int *ifail);

// Simultaneous intervals; type 'T', 'B', 'D', 'L' or 'S' (either case); c
// column order with leading dimension ldc, its strict lower triangle the
// standard errors.  *ifail: 0; 1 bad arguments; 2 a standard error not
// positive; 3 no studentized range deviate.
void G04DBF(const char *type, int nt, const double *treat_means, double rdf, const double *c, int ldc, double clevel,
            double *ci_low, double *ci_high, int *signif_flag, int *ifail, int type_len);

// Dummy variables in column order (x with leading dimension ldx >= n);
// type 'P', 'H', 'F', 'L' or 'C' (either case).  *ifail: 0; 1 bad
// arguments; 2 v not distinct, a level out of range or a level missing;
// 3 an orthogonal polynomial with all values zero.
void G04EAF(const char *type, int n, int levels, const int *factor, double *x, int ldx, const double *v,
            double *level_counts, int *ifail, int type_len);

}  // namespace byval

}  // namespace qel
