/*
 * Time series: differencing, autocorrelations and partial
 * autocorrelations, range-mean data, diagnostic checks on the residuals of
 * an ARIMA model, and the records that describe ARIMA and transfer-function
 * models and steer the multi-input model routines.
 */
#pragma once

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "optim/qel_e04.h"

#ifdef __cplusplus
extern "C" {
#endif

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

/* The record handed to the print function of the multi-input models. */
struct QelTsaStatus;
typedef void (*QelTsaPrintFunction)(const struct QelTsaStatus *st, QelCallContext *comm);

/* Options of the multi-input model routines, initialised by g13bxc.  It
   counts as initialised while marker1 holds -11111 and marker2 -23456; an
   integer member holding -11111, a double -11111.0 or an enum its NotSet
   value takes the routine's default.  An array member belongs to the
   library while its pointer equals its saved copy; g13xzc releases those. */
typedef struct QelTsaOptions {
  int arrays_assigned;
  char *name;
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

/* Diagnostic checks on the n residuals v of an ARIMA model with orders
   arima and parameters par: residual autocorrelations r at lags 1..m,
   their standard errors (diagonal) and correlations in rcm (row stride
   tdrc), the Box-Ljung statistic chi with idf = m - narma degrees of
   freedom and its upper-tail significance level siglev. */
void g13asc(const QelArimaOrders *arima, int n, const double v[], int m, const double par[], int narma, double r[],
            double rcm[], int tdrc, double *chi, int *idf, double *siglev, QelErrorRecord *fail);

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

#ifdef __cplusplus
}
#endif
