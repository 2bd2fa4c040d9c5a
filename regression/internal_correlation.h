// Cross-products, correlations and residual diagnostics: their workers, and
// the ranks and tie terms of the rank correlations.
#pragma once

#include "regression/internal.h"

namespace qel {

// g02buc_0, the cross-products that other subsystems call, is declared in
// regression/services.h.

// By-reference workers.  MEAN is 'M' (about the means) or 'Z' (about
// zero), WEIGHT 'U' (unweighted) or 'W' (weighted), either case; X is N by
// M column-major.  IFAIL 1 N, M or LDX, 2 MEAN, 3 WEIGHT, 4 a negative
// weight.
void G02BUF(const char *mean, int mean_len, const char *weight, int weight_len, const int *n, const int *m,
            const double x[], const int *ldx, const double wt[], double *sw, double wmean[], double c[],
            char *errbuf, int errbuf_len, int *ifail);
// One observation of weight WT added to SW, XBAR and C.  IFAIL 1 INCX or
// M, 2 SW < 0, 3 SW + WT < 0, 4 MEAN.
void G02BTF(const char *mean, int mean_len, const int *m, const double *wt, const double x[], const int *incx,
            double *sw, double xbar[], double c[], char *errbuf, int errbuf_len, int *ifail);
// The packed correlations, in place, from packed cross-products.  IFAIL 1
// M < 1, 2 a variable of zero variance (the matrix is still converted).
void G02BWF(const int *m, double r[], char *errbuf, int errbuf_len, int *ifail);
// The Durbin-Watson statistic and its bound probabilities; WORK of N
// doubles.  IFAIL 1 IP or N, 2 the mean of RES is not near 0, 3 all
// residuals identical.
void G02FCF(const int *n, const int *ip, const double res[], double *d, double *pdl, double *pdu, double work[],
            char *errbuf, int errbuf_len, int *ifail);

// By-value worker of the partial correlations: r and p column-major, wk of
// ny*nx + nx(nx+1)/2 doubles.  Failure 1 or 2 an argument, 3 the
// correlations of the fixed variables singular, 4 a zero partial variance
// or a partial correlation above one.  Returns the failure number.
int G02BYF(int m, int ny, int nx, const int isz[], const double r[], int ldr, double p[], int ldp, double wk[],
           int *ifail);

// The 0-based ranks of the k values y, ties receiving the mean of their
// ranks, from the index vector (index[s] is the item at sorted position s),
// and the tie terms *p = k(k-1)/2 - sum t(t-1)/2 and *q = (k^3-k)/2 -
// sum (t^3-t)/2 over the runs of t tied values.
void qel_rank_ties(int k, const double y[], const int index[], double rank[], double *p, double *q);

// Kendall's tau (*tau) and Spearman's coefficient (*rho), corrected for
// ties, of two variables with ranks u and w and tie terms pu, qu, pw, qw
// from qel_rank_ties; 0 when a variable is constant.
void qel_rank_pair_corr(int k, const double u[], const double w[], double pu, double qu, double pw, double qw,
                        double *tau, double *rho);

}  // namespace qel
