/*
 * Correlation and regression: multiple linear regression by a QR
 * factorisation of the weighted design, and the updates of that
 * factorisation by observations, by variables and by a new response.
 *
 * Packed matrices hold the upper triangle by columns: element (j, k),
 * 0-based, j <= k, at index k(k+1)/2 + j.  q holds, row-major with stride
 * tdq: in column 0 Q^T times the weighted response, in columns 1..ip the
 * triangular factor R above the diagonal and the Householder vectors below
 * it; p holds the Householder scalars in its first ip elements and, after
 * a fit by singular value decomposition (*svd = 1), the singular values of
 * R (elements ip..2ip-1) and the ip by ip matrix P^T of R = Q_s D P^T
 * (from element 2ip, row-major, the first rank rows divided by their
 * singular values).
 */
#pragma once

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fits the weighted least-squares regression of y on a constant (mean
   Qel_MeanInclude) and the columns j of x with sx[j] > 0 (ip parameters in
   all), with the case weights wt (null: all 1).  When the condition number
   of R times tol exceeds 1 the fit uses the singular value decomposition
   of R and returns the minimum-length solution of rank *rank.  Returns the
   estimates b, their standard errors se and covariance cov (packed), the
   weighted residuals res (sqrt(w) times the residual), the leverages h,
   *rss and the residual degrees of freedom *df (positive weights less the
   rank), and the factorisation in q and p.  work holds
   ip*ip + 5(ip-1) doubles, at least 1: after a decomposition fit its first
   ip*ip elements hold the left singular vectors Q_s by columns. */
void g02dac(Qel_MeanTerm mean, int n, const double x[], int tdx, int m, const int sx[], int ip, const double y[],
            const double wt[], double *rss, double *df, double b[], double se[], double cov[], double res[],
            double h[], double q[], int tdq, int *svd, int *rank, double p[], double tol, double work[],
            QelErrorRecord *fail);

/* Adds (Qel_ObservAdd) or removes (Qel_ObservDel) the observation in row
   ix (from 1) of x, with response y and weight *wt (null: 1), to or from
   the factorisation R and the first ip elements of Q^T y held in q, and
   updates *rss.  A weight of 0 changes nothing. */
void g02dcc(Qel_UpdateObserv update, Qel_MeanTerm mean, int m, const int sx[], double q[], int tdq, int ip,
            const double x[], int nr, int tdx, int ix, double y, const double *wt, double *rss,
            QelErrorRecord *fail);

/* Estimates, standard errors and covariance from a factorisation of n
   observations held in q, as g02dac computes them; *rss > 0 on entry is
   used as it is, otherwise it is computed from q. */
void g02ddc(int n, int ip, double q[], int tdq, double *rss, double *df, double b[], double se[], double cov[],
            int *svd, int *rank, double p[], double tol, QelErrorRecord *fail);

/* Appends the variable x (weighted by wt, null: unweighted) to the
   factorisation of ip variables in q and p as column ip+1 and returns the
   new *rss; ip may be 0, with the raw response in column 0 of q. */
void g02dec(int n, int ip, double q[], int tdq, double p[], const double wt[], const double x[], double *rss,
            double tol, QelErrorRecord *fail);

/* Removes variable indx (from 1) from the factorisation of ip variables in
   q and adds its share of the response's sum of squares to *rss. */
void g02dfc(int ip, double q[], int tdq, int indx, double *rss, QelErrorRecord *fail);

/* Refits the design factorised by g02dac (q, p, and work holding Q_s after
   a decomposition fit, svd = 1) to the new response y with weights wt:
   estimates b, residuals res, the new *rss, and cov scaled by the ratio of
   the new rss to the old *rss, with se its diagonal's square roots. */
void g02dgc(int n, const double wt[], double *rss, int ip, int rank, double cov[], double q[], int tdq, int svd,
            const double p[], const double y[], double b[], double se[], double res[], const double work[],
            QelErrorRecord *fail);

/* Robust regression M-estimates theta (m) and scale *sigma of y on the n by
   m design x (row stride tdx): Huber type (regtype Qel_HuberReg, every
   observation weight 1) or the bounded-influence Mallows and Schweppe
   types, whose observation weights wgt fall with the leverage of each row,
   with the psi function psifun (constant cpsi, Hampel's hpsi[0..2]), the
   scale from the chi function (constant dchi), the median absolute
   residual or held at its initial value.  theta and *sigma are the initial
   values on entry.  c (m by m, row stride tdc) receives the standard errors
   on its diagonal, the correlations above it and the covariances below
   it; rs the residuals y - X theta; info the scale step's beta, the
   iterations of the weights and of theta and sigma, and the rank of the
   weighted design.  Every print_iter-th iteration is written to outfile
   (null or empty: standard output); 0 prints nothing. */
void g02hac(Qel_RegressionKind regtype, Qel_PsiKind psifun, Qel_SigmaKind sigma_est, Qel_CovMatKind covmat_est,
            int n, int m, const double x[], int tdx, const double y[], double cpsi, const double hpsi[],
            double cucv, double dchi, double theta[], double *sigma, double c[], int tdc, double rs[],
            double wgt[], double tol, int max_iter, int print_iter, const char *outfile, double info[],
            QelErrorRecord *fail);

#ifdef __cplusplus
}
#endif
