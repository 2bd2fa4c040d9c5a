// Internal interface of the analysis of variance: the by-value workers and
// the two operations that the block and row-column analyses share.
#pragma once

#include <cstdint>

#include "multivar/g04/qel_g04.h"

namespace qel {

// Block adjustment of resid (|nblock| blocks of k plots; nblock > 0: block
// b is plots b*k .. b*k+k-1, nblock < 0: block b is plots b, b + |nblock|,
// ...): each block's mean goes to means[b] (means may be null), the sum of
// the squared block totals divided by k to *block_ss, every plot loses its
// block's mean, and the sum of the squared adjusted values goes to
// *remaining_ss.
void qel_anova_block_adjust(int nblock, std::int64_t k, double *resid, double *means, double *block_ss,
                            double *remaining_ss);

// resid[i] -= value[it[i] - 1] for the n plots; returns the sum of the
// squared results.
double qel_anova_remove_treatments(std::int64_t n, double *resid, const int *it, const double *value);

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
