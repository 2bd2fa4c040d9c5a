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

/* Generalised linear models of y on a constant (mean Qel_MeanInclude) and
   the columns j of x with sx[j] > 0 (ip parameters), fitted by iteratively
   reweighted least squares, with optional prior weights wt and offset
   (null: none).  Normal (g02gac), binomial with totals binom_t (g02gbc),
   Poisson (g02gcc) and gamma (g02gdc) errors; the links Qel_Expo (eta =
   mu^ex_power), Qel_Iden, Qel_Log, Qel_Sqrt and Qel_Reci, and for the
   binomial Qel_Logistic, Qel_Probit and Qel_Compl.  Returns the deviance,
   the residual degrees of freedom, the estimates b of rank *rank with
   their standard errors and covariance (packed; times *scale, which 0 on
   entry estimates), and in v (stride tdv >= ip+6) per observation: eta,
   mu, the variance factor, the root working weight, the residual, the
   leverage, and in columns 6.. of the first ip rows the final
   factorisation (R, or S^-1 P^T over the rest of P^T when the fit used a
   singular value decomposition).  Every print_iter-th iteration is
   monitored on outfile (null or "": standard output). */
void g02gac(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m, const int sx[], int ip,
            const double y[], const double wt[], const double offset[], double *scale, double ex_power, double *dev,
            double *df, double b[], int *rank, double se[], double cov[], double v[], int tdv, double tol,
            int max_iter, int print_iter, const char *outfile, double eps, QelErrorRecord *fail);
void g02gbc(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m, const int sx[], int ip,
            const double y[], const double binom_t[], const double wt[], const double offset[], double *dev,
            double *df, double b[], int *rank, double se[], double cov[], double v[], int tdv, double tol,
            int max_iter, int print_iter, const char *outfile, double eps, QelErrorRecord *fail);
void g02gcc(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m, const int sx[], int ip,
            const double y[], const double wt[], const double offset[], double ex_power, double *dev, double *df,
            double b[], int *rank, double se[], double cov[], double v[], int tdv, double tol, int max_iter,
            int print_iter, const char *outfile, double eps, QelErrorRecord *fail);
void g02gdc(Qel_LinkFunction link, Qel_MeanTerm mean, int n, const double x[], int tdx, int m, const int sx[], int ip,
            const double y[], const double wt[], const double offset[], double *scale, double ex_power, double *dev,
            double *df, double b[], int *rank, double se[], double cov[], double v[], int tdv, double tol,
            int max_iter, int print_iter, const char *outfile, double eps, QelErrorRecord *fail);

/* Estimates of a rank-deficient fit under the iconst (nclin) constraints
   c_k^T b = 0, the columns of c (ip rows, stride tdc), which must number ip
   less the rank: b in, the minimum-length estimates, out, the constrained
   ones, with their standard errors and covariance (packed) scaled by
   rss/df (g02dkc, after g02dac, p its factorisation) or scale (g02gkc,
   after the generalised linear models, v their factorisation). */
void g02dkc(int ip, int iconst, const double p[], const double c[], int tdc, double b[], double rss, double df,
            double se[], double cov[], QelErrorRecord *fail);
void g02gkc(int ip, int nclin, const double v[], int tdv, const double c[], int tdc, double b[], double scale,
            double se[], double cov[], QelErrorRecord *fail);

/* Whether f^T beta is estimable from a fit of the given rank (*est 1) and,
   if so, its estimate *stat, standard error *sestat and t statistic *t;
   tol (<= 0: the square root of the machine precision) bounds the norm of
   f's part in the undetermined directions.  g02dnc after g02dac, g02gnc
   after the generalised linear models. */
void g02dnc(int ip, int rank, const double b[], const double cov[], const double p[], const double f[], int *est,
            double *stat, double *sestat, double *t, double tol, QelErrorRecord *fail);
void g02gnc(int ip, int rank, const double b[], const double cov[], const double v[], int tdv, const double f[],
            int *est, double *stat, double *sestat, double *t, double tol, QelErrorRecord *fail);

#ifdef __cplusplus
}
#endif
