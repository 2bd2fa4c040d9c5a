/*
 * Time series: differencing, autocorrelations and partial
 * autocorrelations, range-mean data, diagnostic checks on the residuals of
 * an ARIMA model, and the records that describe ARIMA and transfer-function
 * models and steer the multi-input model routines.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "optim/qel_e04.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

typedef int Qel_Criteria;    /* Qel_CriteriaNotSet, Qel_LeastSquares, Qel_Exact, Qel_Marginal */
typedef int Qel_GroupSpread; /* Qel_UseRange, Qel_UseSD */

/* Orders of a seasonal ARIMA model: non-seasonal autoregressive,
   differencing and moving-average orders, the seasonal ones, and the
   seasonal period s (0: no seasonal part). */
typedef struct QelArimaOrders {
  int p;
  int d;
  int q;
  int bigp;
  int bigd;
  int bigq;
  int s;
} QelArimaOrders;

/* Orders of one transfer function: the delay qel_b, the numerator order
   qel_q and the denominator order qel_p; the other words are not read. */
typedef struct QelTransfOrders {
  int unused1;
  int unused2;
  int qel_b;
  int unused4;
  int qel_q;
  int unused6;
  int qel_p;
} QelTransfOrders;

/* Orders of the transfer functions of nseries - 1 input series, made by
   g13byc: b, q, p and r (input type 1 to 3) lie in one block of
   4(nseries - 1) integers.  An array belongs to the library while its
   pointer equals its saved copy. */
typedef struct QelTransfOrdersArray {
  int marker;
  int *b;
  int *b_saved;
  int *q;
  int *q_saved;
  int *p;
  int *p_saved;
  int *r;
  int *r_saved;
} QelTransfOrdersArray;

/* The record handed to the print function of the multi-input models: the
   iteration number, the residual sum of squares, the objective, the current
   parameters and their standard deviations, the degrees of freedom, the
   parameter count, the number estimated (npara - 1, plus 1 when the
   constant is estimated), and per parameter its label code (1 phi, 2 theta,
   3 Phi, 4 Theta, 5 the coefficient of a type-1 input, 6 omega, 7 delta,
   8 the constant) and its series number (0 for the noise parameters and
   the constant, 1 .. nseries - 1 for the inputs). */
typedef struct QelTsaStatus {
  int iter;
  double rss;
  double objf;
  const double *para;
  const double *sd;
  double df;
  int npara;
  int nest;
  const int *kind;
  const int *series;
} QelTsaStatus;
typedef void (*QelTsaPrintFunction)(const QelTsaStatus *st, QelCallContext *comm);

/* Options of the multi-input model routines, initialised by g13bxc.  It
   counts as initialised while marker1 holds -11111 and marker2 -23456; an
   integer member holding -11111, a double -11111.0 or an enum its NotSet
   value takes the routine's default.  An array member belongs to the
   library while its pointer equals its saved copy; g13xzc releases those. */
typedef struct QelTsaOptions {
  int arrays_assigned;
  const char *name; /* routine that last used the record */
  int marker1;
  int marker2;
  int cfixed;
  Qel_Criteria criteria;
  int max_iter;
  double alpha;
  double beta;
  double delta;
  double gamma;
  int iter;
  double *par_corr;
  int tdpar_corr;
  double *par_corr_saved;
  double *res;
  int nres;
  double *res_saved;
  double *filtered_inputs;
  int tdfiltered_inputs;
  double *filtered_inputs_saved;
  double *noise;
  double *noise_saved;
  int lenstate;
  double *state;
  double *state_saved;
  int nstate;
  Qel_PrintLevel print_level;
  int list;
  QelTsaPrintFunction print_fun;
  char outfile[512];
} QelTsaOptions;

/* Differences x[0..nx-1] d times, then seasonally (period s) ds times,
   each in place from the front; xd (nx elements, all used as work space)
   receives the nxd = nx - d - ds*s values. */
void g13aac(const double x[], int nx, int d, int ds, int s, double xd[], int *nxd, QelErrorRecord *fail);

/* Mean, variance (divisor nx - 1), autocorrelations r[k-1] at lags
   k = 1..nk (sums of lagged products over the sum of squares about the
   mean) and the statistic stat = nx * sum r^2 of x[0..nx-1]. */
void g13abc(const double x[], int nx, int nk, double *xmean, double *xvar, double r[], double *stat,
            QelErrorRecord *fail);

/* Partial autocorrelations pacf, relative one-step prediction error
   variances pevar and the autoregressive coefficients arcoef of order nl
   from the autocorrelations r[0..nk-1] (Durbin-Levinson); nvalid counts
   the valid orders. */
void g13acc(const double r[], int nk, int nl, double pacf[], double pevar[], double arcoef[], int *nvalid,
            QelErrorRecord *fail);

/* Means and ranges (Qel_UseRange) or standard deviations (Qel_UseSD) of
   the floor(n/m) consecutive groups of m values that end at z[n-1]. */
void g13auc(int n, const double z[], int m, Qel_GroupSpread rs, double y[], double mean[], QelErrorRecord *fail);

/* Sets every member of the option record to its initial value. */
void g13bxc(QelTsaOptions *options);

/* Releases the arrays the library placed in an initialised option record. */
void g13xzc(QelTsaOptions *options);

/* Makes the orders array record for nseries series (nseries - 1 inputs). */
void g13byc(int nseries, QelTransfOrdersArray *transfv, QelErrorRecord *fail);

/* Releases the block of an orders array record made by g13byc. */
void g13bzc(QelTransfOrdersArray *transfv);

/* Filters the series y[0..ny-1] by the inverse of the ARIMA model arimaf
   (parameters par: phi, theta, Phi, Theta), into b[0..blen-1].  Without
   arimav the first p + s*bigp + d + s*bigd values of b are 0; with the
   series' own model arimav (its parameters after the filter's, constant
   yconst) the series is first extended backwards by back-forecasts and all
   ny filtered values are defined.  Without arimav (null), yconst is not
   read: pass 0. */
void g13bac(const double y[], int ny, QelArimaOrders *arimaf, QelArimaOrders *arimav, double par[], int npar,
            double yconst, double b[], int blen, QelErrorRecord *fail);

/* Passes the series y[0..ny-1] through the transfer function with delay
   transfv->qel_b, numerator order qel_q and denominator order qel_p
   (parameters par: omega0..omegaq, delta1..deltap), into b[0..blen-1];
   with the series' model arimas (its parameters after, constant xconst)
   after back-forecasts, else with b[0 .. b+q-1] set to 0.  Without arimas
   (null), xconst is not read: pass 0. */
void g13bbc(const double y[], int ny, QelTransfOrders *transfv, QelArimaOrders *arimas, double par[], int npar,
            double xconst, double b[], int blen, QelErrorRecord *fail);

/* Diagnostic checks on the n residuals v of an ARIMA model with orders
   arima and parameters par: residual autocorrelations r at lags 1..m,
   their standard errors (diagonal) and correlations in rcm (row stride
   tdrc), the Box-Ljung statistic chi with idf = m - narma degrees of
   freedom and its upper-tail significance level siglev. */
void g13asc(const QelArimaOrders *arima, int n, const double v[], int m, const double par[], int narma, double r[],
            double rcm[], int tdrc, double *chi, int *idf, double *siglev, QelErrorRecord *fail);

/* ---- Square root Kalman filters and the Hessenberg forms they exploit. */

typedef int Qel_AbForm;          /* Qel_ab_prod, Qel_ab_sep */
typedef int Qel_ObserverShape;   /* Qel_UH_Observer, Qel_LH_Observer */
typedef int Qel_ControllerShape; /* Qel_UH_Controller, Qel_LH_Controller */

/* One step of the square root covariance filter for x(i+1) = A x(i) + B w(i),
   y(i) = C x(i) + v(i): the lower triangular s (P = S S') becomes the square
   root of the predicted covariance; with k given, k receives the gain
   A P C' H^-1 and h the lower triangular square root of H = C P C' + R R'.
   q (lower, Q Q' the process noise covariance) may be null for I; tdq is
   then not read.  Without k (null) the gain is not formed: h may be null,
   and tdk, tdh and tol are not read (pass 0). */
void g13eac(int n, int m, int p, double s[], int tds, const double a[], int tda, const double b[], int tdb,
            const double q[], int tdq, const double c[], int tdc, const double r[], int tdr, double k[], int tdk,
            double h[], int tdh, double tol, QelErrorRecord *fail);

/* The step of g13eac for (A, C) in lower observer Hessenberg form; the
   same arguments may be left out. */
void g13ebc(int n, int m, int p, double s[], int tds, const double a[], int tda, const double b[], int tdb,
            const double q[], int tdq, const double c[], int tdc, const double r[], int tdr, double k[], int tdk,
            double h[], int tdh, double tol, QelErrorRecord *fail);

/* One step of the square root information filter for x(i+1) = A x(i) +
   B w(i), y(i+1) = C x(i+1) + v(i+1): the upper triangular t (T'T = P^-1)
   and the state estimate x advance through the transition and the
   measurement r_inv_y (= R^-1/2 y).  b holds A^-1 B (Qel_ab_prod) or B
   (Qel_ab_sep); r_inv may be null for I, and tdr is then not read. */
void g13ecc(int n, int m, int p, Qel_AbForm inp_ab, double t[], int tdt, const double a_inv[], int tda,
            const double b[], int tdb, const double r_inv[], int tdr, const double c[], int tdc,
            const double q_inv[], int tdq, double x[], const double r_inv_y[], const double w_mean[], double tol,
            QelErrorRecord *fail);

/* The step of g13ecc for (A^-1, A^-1 B) in upper controller Hessenberg
   form; r_inv may be null for I, and tdr is then not read. */
void g13edc(int n, int m, int p, double t[], int tdt, const double a_inv[], int tda, const double a_inv_b[],
            int tdai, const double r_inv[], int tdr, const double c[], int tdc, const double q_inv[], int tdq,
            double x[], const double r_inv_y[], const double w_mean[], double tol, QelErrorRecord *fail);

/* Brings (A, C) to upper or lower observer Hessenberg form by an orthogonal
   change of state coordinates, in place; u (or null) := u U0.  Without u,
   tdu is not read. */
void g13ewc(int n, int p, Qel_ObserverShape reduceto, double a[], int tda, double c[], int tdc, double u[],
            int tdu, QelErrorRecord *fail);

/* Brings (A, B) to upper or lower controller Hessenberg form, in place;
   u (or null) as in g13ewc. */
void g13exc(int n, int m, Qel_ControllerShape reduceto, double a[], int tda, double b[], int tdb, double u[],
            int tdu, QelErrorRecord *fail);
/* Spectral estimation of one series. */
typedef int Qel_SeriesCorrection; /* Qel_NoCorrection, Qel_Mean, Qel_Trend */
typedef int Qel_SpectrumLogging;  /* Qel_Unlogged, Qel_Logged */

/* Lag-window spectrum of one series: the autocovariances c[0..nc-1] are
   computed from the series in xg[0..nx-1] (ic = 0: corrected by mtx, split
   cosine tapered over the proportion px, transforms of length kc) or
   supplied (ic != 0: mtx and kc are not read, pass 0; px still scales the
   estimates for the taper); they are smoothed by the lag window iw (1
   rectangular, 2 Bartlett, 3 Tukey, 4 Parzen) of cut-off mw and
   transformed with l frequency divisions.  xg receives the ng = l/2 + 1
   estimates at 2 pi j / l and zeros up to nxg; stats the degrees of
   freedom, the lower and upper 95% confidence limit factors and the
   bandwidth. */
void g13cac(int nx, int mtx, double px, int iw, int mw, int ic, int nc, double c[], int kc, int l,
            Qel_SpectrumLogging lg_spect, int nxg, double xg[], int *ng, double stats[], QelErrorRecord *fail);

/* Smoothed periodogram of the series x[0..nx-1], corrected and tapered as
   in g13cac, from a transform of length kc; smoothed by the trapezium
   frequency window of width set by mw with flat proportion pw (mw = nx:
   the raw periodogram, pw not read) and given at the ng = l/2 + 1 frequencies
   2 pi j / l.  *g receives an array of ng estimates allocated by the
   library (release it with x04bdc), or null; stats as in g13cac. */
void g13cbc(int nx, Qel_SeriesCorrection mt_correction, double px, int mw, double pw, int l, int kc,
            Qel_SpectrumLogging lg_spect, const double x[], double **g, int *ng, double stats[], QelErrorRecord *fail);
/* ---- Vector series ---- */

typedef int Qel_LagMatrixKind; /* Qel_AutoCov, Qel_AutoCorr */

/* Whittle's recursion on the ns by ns autocovariance matrices c0 (lag 0,
   upper triangle read) and c (lags 1..nl, column by column): forward and
   backward vector autoregressions of orders 1..nk.  p, v: the determinant
   summaries per order; v0 = det c0; d: the forward error covariance of
   every order; db: the backward one of the last order; w, wb: the forward
   and backward coefficient matrices of the last order; nvp: the orders
   completed. */
void g13dbc(const double c0[], const double c[], int ns, int nl, int nk, double p[], double *v0, double v[],
            double d[], double db[], double w[], double wb[], int *nvp, QelErrorRecord *fail);

/* Transforms (tr: 0 none, 1 logarithm, -1 square root) and differences
   each of the k series of z (value of series i at time t at (t-1)k + i-1)
   by its own operator (id[i] coefficients in delta) into w, nd values. */
void g13dlc(int k, int n, const double z[], const int tr[], const int id[], const double delta[], double w[],
            int *nd, QelErrorRecord *fail);

/* Means wmean, lag-0 matrix r0 and lag matrices r (lags 1..m) of the k
   series of w: cross-covariances (Qel_AutoCov) or cross-correlations
   (Qel_AutoCorr, standard deviations on the diagonal of r0). */
void g13dmc(Qel_LagMatrixKind matrix, int k, int n, int m, const double w[], double wmean[], double r0[],
            double r[], QelErrorRecord *fail);

/* Partial lag correlation matrices parlag of lags 1..maxlag from the
   correlation matrices of g13dmc, with the chi-square statistics x and
   their significance levels pvalue. */
void g13dnc(int k, int n, int m, const double r0[], const double r[], int *maxlag, double parlag[], double x[],
            double pvalue[], QelErrorRecord *fail);

/* Partial autoregression matrices of lags 1..m of the k series z by least
   squares, with their standard errors se, the residual covariance matrices
   qq, the likelihood-ratio statistics x with their significance levels and
   the log-likelihoods of the fits; maxlag: the lags with results. */
void g13dpc(int k, int n, const double z[], int m, int *maxlag, double parlag[], double se[], double qq[],
            double x[], double pvalue[], double loglhd[], QelErrorRecord *fail);

/* The k ip eigenvalues (rr + i ri, moduli rmod) of the companion matrix of
   the operator with the ip k by k parameter matrices par. */
void g13dxc(int k, int ip, const double par[], double rr[], double ri[], double rmod[], QelErrorRecord *fail);

/* Cross spectrum of the series x and y as co-spectrum (re) and quadrature
   spectrum (im) at the ng = l/2 + 1 frequencies 2 pi j / l, from the
   cross-covariances cxy[k] (x leading y by k) and cyx[k], k = 0 .. nc-1,
   computed from the first nxy values of x and y (ic = 0: corrected by
   mtxy_correction, split cosine tapered over the proportion pxy,
   transforms of length kc) or supplied (ic != 0: x, y and kc are not read,
   x and y may be null; mtxy_correction must still be one of its values and
   pxy still scales the estimates for the taper), and smoothed by the lag
   window iw (1 rectangular, 2 Bartlett, 3 Tukey, 4 Parzen) of cut-off mw
   centred at lag ish. */
void g13ccc(int nxy, Qel_SeriesCorrection mtxy_correction, double pxy, int iw, int mw, int ish, int ic, int nc,
            double cxy[], double cyx[], int kc, int l, const double x[], const double y[], QelComplex g[], int *ng,
            QelErrorRecord *fail);

/* Cross spectrum of x[0..nxy-1] and y[0..nxy-1] from their cross
   periodogram (transforms of length kc), smoothed by the trapezium
   frequency window of width set by mw with flat proportion pw (mw = nxy:
   unsmoothed, pw not read) and aligned by the shift is, at the ng = l/2 + 1 frequencies
   2 pi j / l.  *g receives an array of ng values allocated by the library
   (release it with x04bdc), or null. */
void g13cdc(int nxy, Qel_SeriesCorrection mt_correction, double pxy, int mw, int is, double pw, int l, int kc,
            const double x[], const double y[], QelComplex **g, int *ng, QelErrorRecord *fail);

/* Bivariate spectral statistics from the univariate spectra xg, yg and the
   cross spectrum xyg at ng frequencies; stats holds the degrees of freedom,
   the two limit factors and the bandwidth of the univariate estimates.
   g13cec: cross amplitude and squared coherency with 95% limits, and the
   squared coherency above which zero coherency is rejected at 5%. */
void g13cec(const double xg[], const double yg[], const QelComplex xyg[], int ng, const double stats[],
            double amp[], double amp_lo[], double amp_hi[], double *coh_crit, double coh[], double coh_lo[],
            double coh_hi[], QelErrorRecord *fail);

/* Gain of y on x and phase in [0, 2 pi), with 95% limits. */
void g13cfc(const double xg[], const double yg[], const QelComplex xyg[], int ng, const double stats[],
            double gain[], double gain_lo[], double gain_hi[], double phase[], double phase_lo[], double phase_hi[],
            QelErrorRecord *fail);

/* Noise spectrum of the regression of y on x with 95% limit factors, and
   the impulse response at lags 0 .. l-1 (ng = l/2 + 1) with its standard
   error; n is the number of observations behind the spectra. */
void g13cgc(const double xg[], const double yg[], const QelComplex xyg[], int ng, const double stats[], int l, int n,
            double noise[], double *noise_lo, double *noise_hi, double impulse[], double *impulse_se,
            QelErrorRecord *fail);

/* ---- Multi-input models: estimation. */

/* Fits the multi-input model: the output series (column nseries of xxy,
   nxxy rows of stride tdxxy) as a constant, plus the nseries - 1 input
   series (columns 1 .. nseries - 1) each through its transfer function
   (orders in transfv), plus noise following the ARIMA model arimav.  para
   (npara: phi, theta, Phi, Theta, each input's coefficients, the constant)
   holds the starting values and receives the estimates, sd their standard
   deviations, rss, objf and df the residual sum of squares, the objective
   and the degrees of freedom.  options (or null) steers the fit and
   receives the correlation matrix, the residuals, the filtered inputs, the
   noise and the state set for forecasting.  With nseries = 1 (no inputs)
   transfv is not read and may be null. */
void g13bec(QelArimaOrders *arimav, int nseries, QelTransfOrdersArray *transfv, double para[], int npara, int nxxy,
            const double xxy[], int tdxxy, double sd[], double *rss, double *objf, double *df, QelTsaOptions *options,
            QelErrorRecord *fail);

/* Forecasts the output series of the multi-input model of g13bec nfv steps
   beyond its nxxy observations: para (npara, the estimates as g13bec lays
   them out) gives the model; rows nxxy + 1 .. nxxy + nfv of xxy hold the
   inputs' future values.  resvar holds the residual variances of the
   inputs' own ARIMA models (orders in column i of mrx, 7 rows of stride
   tdmrx; parameters in column i of parx, ldparx rows of stride tdparx; a
   variance <= 0 leaves that input's forecast error out) and receives the
   noise model's residual variance in entry nseries.  fcast and fcast_sd
   receive the nfv forecasts and their standard errors; options (or null)
   receives the filtered inputs, the noise (both over the data and the
   forecasts) and the state set at the end of the data.  With nseries = 1
   (no inputs) transfv, mrx and parx are not read and may be null, nor are
   tdmrx, ldparx and tdparx (pass 1). */
void g13bjc(QelArimaOrders *arimav, int nseries, QelTransfOrdersArray *transfv, double para[], int npara, int nxxy,
            int nfv, double xxy[], int tdxxy, double resvar[], int mrx[], int tdmrx, double parx[], int ldparx,
            int tdparx, double fcast[], double fcast_sd[], QelTsaOptions *options, QelErrorRecord *fail);

/* ---- GARCH-type regression models. */

typedef int Qel_GarchStationarity; /* Qel_Garch_Stationary_True, Qel_Garch_Stationary_False */
typedef int Qel_GarchInitEstimate; /* Qel_Garch_Est_Initial_True, Qel_Garch_Est_Initial_False */

/* The model as the likelihood sees it: the series length, the orders q
   (lagged innovations) and p (lagged variances), final_pass (1 for the
   evaluation at the estimates, which also forms the information matrix and
   its inverse), the regressor count, mn (1: a mean), asym (1: the
   asymmetry gamma) and status (0, or the failure number of the Cholesky
   factorisation or inversion of the information matrix). */
typedef struct QelGarchModel {
  int num;
  int q;
  int p;
  int final_pass;
  int nreg;
  int mn;
  int asym;
  int status;
} QelGarchModel;

/* Fits y(t) = mu + sum b(k) x(t,k) + e(t), t = 1..num, with conditionally
   Normal errors of variance h(t) = a0 + sum_{i<=q} a(i) (e(t-i) + gamma)^2
   + sum_{j<=p} beta(j) h(t-j), by maximum likelihood.  param (npar = 1 + p
   + q + isym + mn + nreg: a0, a(1..q), beta(1..p), gamma when isym = 1, mu
   when mn = 1, b(1..nreg)) holds the start and receives the estimates;
   param_se, score and param_cov (row stride tdc) their standard errors,
   the gradient of the negative log-likelihood and their covariance; h0 is
   the pre-sample variance: read, or, with Qel_Garch_Est_Initial_True and
   max_iter > 0, estimated together with the starting values of mu and
   b(1..nreg), whose entries of param are then not read; resid, condvar
   and loglik the residuals, conditional variances and log-likelihood at
   the estimates.  x has num rows of stride tdx; with nreg = 0 it is not
   read and may be null.  max_iter = 0 evaluates the model at the given
   param and h0. */
void g13fac(const double y[], const double x[], int tdx, int num, int p, int q, int nreg, int mn, int isym,
            double param[], double param_se[], double score[], double param_cov[], int tdc, double *h0,
            double resid[], double condvar[], double *loglik, Qel_GarchStationarity stat_opt,
            Qel_GarchInitEstimate est_opt, int max_iter, double tol, QelErrorRecord *fail);

/* As g13fac with the asymmetric innovation term a(i) (|e| + gamma e)^2 and
   gamma always present (npar = 2 + p + q + mn + nreg); h0 and the starting
   mean parameters are estimated with Qel_Garch_Est_Initial_True whatever
   max_iter. */
void g13fcc(const double y[], const double x[], int tdx, int num, int p, int q, int nreg, int mn, double param[],
            double param_se[], double score[], double param_cov[], int tdc, double *h0, double resid[],
            double condvar[], double *loglik, Qel_GarchStationarity stat_opt, Qel_GarchInitEstimate est_opt,
            int max_iter, double tol, QelErrorRecord *fail);

/* As g13fcc with the GJR innovation term (a(i) + gamma [e < 0]) e^2 and
   gamma > 0; h0 and the starting mean parameters are estimated with
   Qel_Garch_Est_Initial_True and max_iter > 0, as in g13fac. */
void g13fec(const double y[], const double x[], int tdx, int num, int p, int q, int nreg, int mn, double param[],
            double param_se[], double score[], double param_cov[], int tdc, double *h0, double resid[],
            double condvar[], double *loglik, Qel_GarchStationarity stat_opt, Qel_GarchInitEstimate est_opt,
            int max_iter, double tol, QelErrorRecord *fail);

/* Conditional variances fcvar[0..nt-1] forecast for times num+1..num+nt
   from param (a0, a(1..q), beta(1..p)), gamma and the last max(p,q)
   residuals and conditional variances of a fitted model: g13fbc for the
   model of g13fac, g13fdc for that of g13fcc, g13ffc for that of g13fec. */
void g13fbc(int num, int nt, int p, int q, const double param[], double gamma, double fcvar[],
            const double condvar[], const double resid[], QelErrorRecord *fail);
void g13fdc(int num, int nt, int p, int q, const double param[], double gamma, double fcvar[],
            const double condvar[], const double resid[], QelErrorRecord *fail);
void g13ffc(int num, int nt, int p, int q, const double param[], double gamma, double fcvar[],
            const double condvar[], const double resid[], QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
