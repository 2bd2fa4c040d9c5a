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

/* ---- Square root Kalman filters and the Hessenberg forms they exploit. */

typedef int Qel_AbForm;          /* Qel_ab_prod, Qel_ab_sep */
typedef int Qel_ObserverShape;   /* Qel_UH_Observer, Qel_LH_Observer */
typedef int Qel_ControllerShape; /* Qel_UH_Controller, Qel_LH_Controller */

/* One step of the square root covariance filter for x(i+1) = A x(i) + B w(i),
   y(i) = C x(i) + v(i): the lower triangular s (P = S S') becomes the square
   root of the predicted covariance; with k given, k receives the gain
   A P C' H^-1 and h the lower triangular square root of H = C P C' + R R'.
   q (lower, Q Q' the process noise covariance) may be null for I. */
void g13eac(int n, int m, int p, double s[], int tds, const double a[], int tda, const double b[], int tdb,
            const double q[], int tdq, const double c[], int tdc, const double r[], int tdr, double k[], int tdk,
            double h[], int tdh, double tol, QelErrorRecord *fail);

/* The step of g13eac for (A, C) in lower observer Hessenberg form. */
void g13ebc(int n, int m, int p, double s[], int tds, const double a[], int tda, const double b[], int tdb,
            const double q[], int tdq, const double c[], int tdc, const double r[], int tdr, double k[], int tdk,
            double h[], int tdh, double tol, QelErrorRecord *fail);

/* One step of the square root information filter for x(i+1) = A x(i) +
   B w(i), y(i+1) = C x(i+1) + v(i+1): the upper triangular t (T'T = P^-1)
   and the state estimate x advance through the transition and the
   measurement r_inv_y (= R^-1/2 y).  b holds A^-1 B (Qel_ab_prod) or B
   (Qel_ab_sep); r_inv may be null for I. */
void g13ecc(int n, int m, int p, Qel_AbForm inp_ab, double t[], int tdt, const double a_inv[], int tda,
            const double b[], int tdb, const double r_inv[], int tdr, const double c[], int tdc,
            const double q_inv[], int tdq, double x[], const double r_inv_y[], const double w_mean[], double tol,
            QelErrorRecord *fail);

/* The step of g13ecc for (A^-1, A^-1 B) in upper controller Hessenberg form. */
void g13edc(int n, int m, int p, double t[], int tdt, const double a_inv[], int tda, const double a_inv_b[],
            int tdai, const double r_inv[], int tdr, const double c[], int tdc, const double q_inv[], int tdq,
            double x[], const double r_inv_y[], const double w_mean[], double tol, QelErrorRecord *fail);

/* Brings (A, C) to upper or lower observer Hessenberg form by an orthogonal
   change of state coordinates, in place; u (or null) := u U0. */
void g13ewc(int n, int p, Qel_ObserverShape reduceto, double a[], int tda, double c[], int tdc, double u[],
            int tdu, QelErrorRecord *fail);

/* Brings (A, B) to upper or lower controller Hessenberg form, in place. */
void g13exc(int n, int m, Qel_ControllerShape reduceto, double a[], int tda, double b[], int tdb, double u[],
            int tdu, QelErrorRecord *fail);

#ifdef __cplusplus
}
#endif
