// Internal interface of the analysis of variance: the by-value workers and
// the two operations that the block and row-column analyses share.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/double_double.h"
#include "multivar/g04/qel_g04.h"

namespace qel {

// A sum of squares of values v carried in double-double: each square is
// formed exactly (v = hi + lo, v^2 = hi^2 + 2 hi lo to a rounding of the
// small part), and the values' own sums are kept too, so that the squares
// can be taken about the values' means, sum v^2 - (sum v)^2 / count, which
// removes what the rounding of a computed mean adds to every deviation
// (count times its square).  The plain sum of squares is kept beside it:
// where that is not finite (an infinite or NaN value, or overflow), it is
// the result, as the plain sum gives it.
class AnovaSquareSum {
 public:
  void add(double hi, double lo = 0.0) {
    squares_ = qel_dd_add(squares_, qel_two_product(hi, hi));
    squares_ = qel_dd_add(squares_, 2.0 * hi * lo);
    sum_ = qel_dd_add(qel_dd_add(sum_, hi), lo);
    plain_ += hi * hi;
  }
  // Takes the values added since the last call (count of them) about
  // their own mean.
  void centre(double count) {
    const double s = sum_.hi + sum_.lo;
    correction_ = qel_dd_add(correction_, s * s / count);
    sum_ = {0.0, 0.0};
  }
  DoubleDouble value() const {
    if (!std::isfinite(plain_) || !qel_dd_finite(squares_)) return {plain_, 0.0};
    return qel_dd_add(squares_, qel_dd_neg(correction_));
  }

 private:
  DoubleDouble squares_{0.0, 0.0};
  DoubleDouble sum_{0.0, 0.0};
  DoubleDouble correction_{0.0, 0.0};
  double plain_ = 0.0;
};

inline double anova_rounded(DoubleDouble v) { return v.hi + v.lo; }

// a - b in double-double, rounded once.
inline double anova_difference(DoubleDouble a, DoubleDouble b) {
  if (!std::isfinite(a.hi) || !std::isfinite(b.hi)) return a.hi - b.hi;
  return anova_rounded(qel_dd_add(a, qel_dd_neg(b)));
}

// Block adjustment of resid (|nblock| blocks of k plots; nblock > 0: block
// b is plots b*k .. b*k+k-1, nblock < 0: block b is plots b, b + |nblock|,
// ...): each block's mean goes to means[b] (means may be null), the sum of
// the squared block totals divided by k to *block_ss (less the square of
// their sum over the number of plots, which is 0 but for the rounding of a
// mean the values were taken about), every plot loses its block's mean,
// and the sum of the squared adjusted values, each block's about their own
// mean (which removes the rounding of the block means), goes to
// *remaining_ss.
void qel_anova_block_adjust(int nblock, std::int64_t k, double *resid, double *means, double *block_ss,
                            double *remaining_ss);

// The same with the remaining sum of squares in double-double.
void qel_anova_block_adjust_dd(int nblock, std::int64_t k, double *resid, double *means, double *block_ss,
                               DoubleDouble *remaining_ss);

// resid[i] -= means[it[i] - 1] for the n plots, with means the treatment
// means of resid (nt treatments, reps[j] plots of treatment j); returns, in
// double-double, the sum of the squared results, each treatment's about
// their own mean (which removes the rounding of the means).  work: nt
// doubles.
DoubleDouble qel_anova_remove_treatment_means(std::int64_t n, double *resid, const int *it, const double *means,
                                              int nt, const int *reps, double *work);

// The intra-block solution from the eigen-decomposition of an nt by nt
// information matrix: c holds the orthonormal eigenvectors as its columns
// (element (i, j) at c[i * row_step + j * col_step]), e the eigenvalues,
// 0 for those dropped; treat_means holds the adjusted treatment totals Q.
// On return treat_means holds the effects V diag(1/e) V' Q, c the
// generalised inverse G = V diag(1/e) V' on and above the diagonal and the
// standard errors of differences sqrt(G_ii + G_jj - 2 G_ij) below it (0
// where that argument is not positive, and then the result is false).
// work: 2 nt doubles.
bool qel_anova_intra_block_solution(int nt, double *c, std::int64_t row_step, std::int64_t col_step, const double *e,
                                    double *treat_means, double *work);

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
