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

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "nonparam/g07/qel_g07.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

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
   the new rss to the old *rss, with se its diagonal's square roots.  After
   a fit without the decomposition (svd = 0) work is not read and may be
   null. */
void g02dgc(int n, const double wt[], double *rss, int ip, int rank, double cov[], double q[], int tdq, int svd,
            const double p[], const double y[], double b[], double se[], double res[], const double work[],
            QelErrorRecord *fail);

/* Simple linear regression of y on x, about the (weighted) means
   (Qel_AboutMean: y = a + b x) or about zero (Qel_AboutZero: y = b x),
   with case weights wt (null: all 1).  g02cac returns the coefficients, their
   standard errors, the coefficient of determination, the residual sum of
   squares and the residual degrees of freedom; g02cbc the fitted values,
   limits for the mean response (level clm) and for a new observation (level
   clp), the leverages, the residuals and the residual mean square. */
void g02cac(Qel_CentringKind mean, int n, const double x[], const double y[], const double wt[], double *a,
            double *b, double *se_a, double *se_b, double *rsq, double *rss, double *df, QelErrorRecord *fail);
void g02cbc(Qel_CentringKind mean, int n, const double x[], const double y[], const double wt[], double clm,
            double clp, double yhat[], double mean_lo[], double mean_hi[], double pred_lo[], double pred_hi[],
            double h[], double res[], double *rms, QelErrorRecord *fail);

/* Standardised residuals, Studentized residuals, Cook's distances and
   Atkinson's statistics (the four columns of resid_stats, nres rows) from
   nres residuals res, their leverages h and the residual mean square rms of
   a fit of ip parameters to n observations. */
void g02fac(int n, int ip, int nres, const double res[], const double h[], double rms, double resid_stats[],
            QelErrorRecord *fail);

/* The Durbin-Watson statistic *d of the n residuals res (in observation
   order) of a fit of p parameters, and the probabilities *pdl and *pdu that
   its lower and upper bounding statistics are below it. */
void g02fcc(int n, int p, const double res[], double *d, double *pdl, double *pdu, QelErrorRecord *fail);

/* The sum of weights *sw, the weighted means wmean and the packed matrix c
   of sums of squares and cross-products, about the means or about zero, of
   the m variables of the n observations in x (layout per order, stride
   pdx), with weights wt (null: all 1). */
void g02buc(Qel_StorageOrder order, Qel_CentringKind mean, int n, int m, const double x[], int pdx,
            const double wt[], double *sw, double wmean[], double c[], QelErrorRecord *fail);

/* Adds the observation x (m values, stride incx) with weight wt to the sum
   of weights *sw, the means xbar and the packed cross-products c; a
   negative weight removes an observation.  *sw = 0: no observation yet. */
void g02btc(Qel_CentringKind mean, int m, double wt, const double x[], int incx, double *sw, double xbar[],
            double c[], QelErrorRecord *fail);

/* The packed correlation matrix, in place, from the packed sums of squares
   and cross-products of m variables. */
void g02bwc(int m, double r[], QelErrorRecord *fail);

/* The sum of weights, weighted means, standard deviations, correlation
   matrix r and variance-covariance matrix v of the variables j of the n by
   m row-major x with sx[j] > 0 (sx null: all), with weights wt (null: 1). */
void g02bxc(int n, int m, const double x[], int tdx, const int sx[], const double wt[], double *sw,
            double wmean[], double std[], double r[], int tdr, double v[], int tdv, QelErrorRecord *fail);

/* The partial correlation matrix of the ny variables with isz[j] < 0 given
   the nx variables with isz[j] > 0, from the m by m correlation (or
   covariance) matrix r: p holds the partial variances on its diagonal, the
   partial correlations above it and the partial covariances below it. */
void g02byc(int m, int ny, int nx, const int isz[], const double r[], int tdr, double p[], int tdp,
            QelErrorRecord *fail);

/* Kendall's tau (below the diagonal of corr) and Spearman's coefficient
   (above it), both corrected for ties, of the variables j with svar[j] > 0
   (null: all) over the observations i with sobs[i] > 0 (null: all) of the
   n by m row-major x. */
void g02brc(int n, int m, const double x[], int tdx, const int svar[], const int sobs[], double corr[], int tdc,
            QelErrorRecord *fail);
/* Fits y on every subset of the free variables (sx[j] == 1), each with the
   forced ones (sx[j] >= 2) and a mean (Qel_MeanInclude), weighted by wt
   (null: unweighted).  Returns the 2^k models in *nmod slots: rss, the
   number of variables nterms (the mean not counted), the rank mrank of
   each rss (1 for the smallest), and in model the pointers of var_names
   that name each model's variables, model after model.  Sizes: rss
   max(2^k, q+1), nterms 2^k, mrank max(2^k, q), model 2^k J + k 2^(k-1)
   (J forced, k free, q = J + k). */
void g02eac(Qel_StorageOrder order, Qel_MeanTerm mean, int n, int m, const double x[], int pdx,
            const char *var_names[], const int sx[], const double y[], const double wt[], int *nmod,
            const char *model[], double rss[], int nterms[], int mrank[], QelErrorRecord *fail);

/* R^2 = 1 - rss/tss and Mallows' Cp = rss/sigsq - (n - 2p) of nmod models
   with nterms[i] variables (p counts the mean too with Qel_MeanInclude). */
void g02ecc(Qel_MeanTerm mean, int n, double sigsq, double tss, int nmod, const int nterms[], const double rss[],
            double rsq[], double cp[], QelErrorRecord *fail);

/* One step of forward selection: *istep = 0 sets up the regression on the
   forced variables (and a mean) in q and p; every call scores the
   remaining candidates by their reduction of the residual sum of squares
   (exss, the largest in *chrss with its F statistic *f) and adds the best
   one when *f > fin.  All state between calls lives in the caller's
   arguments; q holds n rows by maxip + 2 columns in the layout of order.
   The first call (*istep = 0) does not read the values of *nterm, *rss,
   *ifr, model and free_vars: it sets them; later calls pass them back as
   the previous call left them. */
void g02eec(Qel_StorageOrder order, int *istep, Qel_MeanTerm mean, int n, int m, const double x[], int pdx,
            const char *var_names[], const int sx[], int maxip, const double y[], const double wt[], double fin,
            int *addvar, const char **newvar, double *chrss, double *f, const char *model[], int *nterm,
            double *rss, int *idf, int *ifr, const char *free_vars[], double exss[], double q[], int pdq,
            double p[], QelErrorRecord *fail);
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
   monitored on outfile (null or "": standard output).  ex_power is read
   only with the link Qel_Expo (pass 0.0 with any other link). */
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
   (null or empty: standard output); 0 prints nothing.  A constant that a
   mode does not use is ignored (pass 0.0): cpsi serves only psifun
   Qel_HuberFun, dchi only sigma_est Qel_SigmaChi, cucv only Mallows and
   Schweppe regression; hpsi must hold three values in every mode but they
   are used only with Qel_HampelFun (pass zeros otherwise). */
void g02hac(Qel_RegressionKind regtype, Qel_PsiKind psifun, Qel_SigmaKind sigma_est, Qel_CovMatKind covmat_est,
            int n, int m, const double x[], int tdx, const double y[], double cpsi, const double hpsi[],
            double cucv, double dchi, double theta[], double *sigma, double c[], int tdc, double rs[],
            double wgt[], double tol, int max_iter, int print_iter, const char *outfile, double info[],
            QelErrorRecord *fail);

/* Robust location theta and packed covariance cov of the m variables of
   the n by m row-major x (stride tdx), resisting a proportion eps of gross
   errors (eps = 0: the means and the covariance with divisor n).
   Monitoring every print_iter iterations to outfile (null or "":
   standard output); *nit the iterations made.  With eps = 0 there is no
   iteration: nit is not written and may be null. */
void g02hkc(int n, int m, const double x[], int tdx, double eps, double cov[], double theta[], int max_iter,
            int print_iter, const char *outfile, double tol, int *nit, QelErrorRecord *fail);

/* The caller's weight functions of the robust covariance routines, called
   with t >= 0, the length of a transformed observation: a QelUcvFunction
   stores u(t), u'(t), w(t) and w'(t), a QelUcvPairFunction u(t) and w(t),
   each >= 0; comm is the caller's pointer, passed on unchanged. */
typedef void (*QelUcvFunction)(double t, double *u, double *ud, double *w, double *wd, void *comm);
typedef void (*QelUcvPairFunction)(double t, double *u, double *w, void *comm);

/* Robust location theta and packed covariance cov = (A A')^-1 from the
   caller's weight function ucv, starting triangle a (packed upper, by
   columns) and location theta, with correction bounds bl (off-diagonal)
   and bd (diagonal); v_choice 1 takes the update sums from u, any other
   value from 1.  Returns the final a, theta, the weights wt = u(t_i) and
   *nit; monitoring every print_iter iterations on outfile (null or "":
   standard output).  g02hmc needs no derivatives and uses the simpler
   update of A. */
void g02hlc(Qel_StorageOrder order, QelUcvFunction ucv, int v_choice, int n, int m, const double x[], int pdx,
            double cov[], double a[], double wt[], double theta[], double bl, double bd, int maxit, int print_iter,
            const char *outfile, double tol, int *nit, void *comm, QelErrorRecord *fail);
void g02hmc(Qel_StorageOrder order, QelUcvPairFunction ucv, int v_choice, int n, int m, const double x[], int pdx,
            double cov[], double a[], double wt[], double theta[], double bl, double bd, int maxit, int print_iter,
            const char *outfile, double tol, int *nit, void *comm, QelErrorRecord *fail);

/* Leverage matrix of bounded-influence regression with the caller's weight
   function ucv(t, comm) >= 0: the upper triangular a (packed by columns,
   starting matrix on entry) with (1/n) sum u(z_i) (A^T x_i)(A^T x_i)^T = I,
   corrections bounded by bl off and bd on the diagonal, and the norms
   z_i = ||A^T x_i||; monitoring every nitmon iterations on outfile (null
   or "": standard output). */
void g02hbc(Qel_StorageOrder order, QelScalarFunction ucv, int n, int m, const double x[], int pdx, double a[],
            double z[], double bl, double bd, double tol, int maxit, int nitmon, const char *outfile, int *nit,
            void *comm, QelErrorRecord *fail);

/* Robust regression M-estimates with the caller's psi(t, comm) and, for the
   scale from chi (sigma_est Qel_SigmaChi), chi(t, comm) >= 0; psip0 is
   psi'(0) and beta the consistency constant of the scale.  Mallows and
   Schweppe regression take the observation weights wgt (rows of weight
   <= 0 are left out and get a residual of 0).  theta and *sigma are the
   starting and final values; *k is the rank of the weighted design, rs the
   residuals, *nit the iterations; eps the solver's rank tolerance;
   monitoring every nitmon iterations on outfile (null or "": standard
   output).  x, y and wgt are not changed.  chi is called only with
   Qel_SigmaChi (otherwise it may be null), beta is not read with
   Qel_SigmaConst (pass 0.0), and Huber regression does not read wgt (any
   array of n doubles). */
void g02hdc(Qel_StorageOrder order, QelScalarFunction chi, QelScalarFunction psi, double psip0, double beta,
            Qel_RegressionKind regtype, Qel_SigmaKind sigma_est, int n, int m, const double x[], int pdx,
            const double y[], const double wgt[], double theta[], int *k, double *sigma, double rs[], double tol,
            double eps, int maxit, int nitmon, const char *outfile, int *nit, void *comm, QelErrorRecord *fail);

/* The asymptotic covariance matrix cov (m by m, stride pdc, both
   triangles) of robust regression estimates with the caller's psi(t, comm)
   and its derivative psp(t, comm), from sigma, the residuals rs and, for
   Mallows and Schweppe regression, the weights wgt (each >= 0).  comm_arr
   holds at least m(n + m + 1) + 2n doubles; for Mallows and Schweppe
   regression its first n receive the factors q_i of S1 and the next n the
   factors r_i of S2.  Huber regression reads neither wgt nor covmat_est
   and leaves comm_arr as it was: pass any array of n doubles for wgt and
   either value of covmat_est. */
void g02hfc(Qel_StorageOrder order, QelScalarFunction psi, QelScalarFunction psp, Qel_RegressionKind regtype,
            Qel_CovMatKind covmat_est, double sigma, int n, int m, const double x[], int pdx, const double rs[],
            const double wgt[], double cov[], int pdc, double comm_arr[], void *comm, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
