// Exports of the time-series chapter.  Those with an error record put the
// file's trampoline in place of a script's error handler while their
// routine runs; the record routines without one pass their word on.  The
// file keeps its interpreter handle and the saved handler per thread.
#include "foundation/host/zu_frame.h"
#include "timeseries/qel_g13.h"

using qel::host::intercepting;
using qel::host::plain;

using Slots = qel::host::ThreadSlots<struct G13File>;

// Initialisation of the option record of the multi-input models.
QEL_EXPORT void g13bxc_zudl(void *a) { plain<&g13bxc, Slots>(a); }

// Release of an orders array record.
QEL_EXPORT void g13bzc_zudl(void *a) { plain<&g13bzc, Slots>(a); }

// Release of the library's arrays in an option record.
QEL_EXPORT void g13xzc_zudl(void *a) { plain<&g13xzc, Slots>(a); }

// Ordinary and seasonal differences of a series.
QEL_EXPORT void g13aac_zudl(void *a) { intercepting<&g13aac, Slots>(a); }

// Mean, variance and autocorrelations of a series.
QEL_EXPORT void g13abc_zudl(void *a) { intercepting<&g13abc, Slots>(a); }

// Partial autocorrelations and autoregressive coefficients.
QEL_EXPORT void g13acc_zudl(void *a) { intercepting<&g13acc, Slots>(a); }

// Diagnostic checks on the residuals of an ARIMA model.
QEL_EXPORT void g13asc_zudl(void *a) { intercepting<&g13asc, Slots>(a); }

// Range-mean or standard deviation-mean data.
QEL_EXPORT void g13auc_zudl(void *a) { intercepting<&g13auc, Slots>(a); }

// The orders array record of a multi-input model.
QEL_EXPORT void g13byc_zudl(void *a) { intercepting<&g13byc, Slots>(a); }

// One step of the square root covariance Kalman filter.
QEL_EXPORT void g13eac_zudl(void *a) { intercepting<&g13eac, Slots>(a); }

// The same step for a system in lower observer Hessenberg form.
QEL_EXPORT void g13ebc_zudl(void *a) { intercepting<&g13ebc, Slots>(a); }

// One step of the square root information Kalman filter.
QEL_EXPORT void g13ecc_zudl(void *a) { intercepting<&g13ecc, Slots>(a); }

// The same step for a system in upper controller Hessenberg form.
QEL_EXPORT void g13edc_zudl(void *a) { intercepting<&g13edc, Slots>(a); }

// Reduction of (A, C) to observer Hessenberg form.
QEL_EXPORT void g13ewc_zudl(void *a) { intercepting<&g13ewc, Slots>(a); }

// Reduction of (A, B) to controller Hessenberg form.
QEL_EXPORT void g13exc_zudl(void *a) { intercepting<&g13exc, Slots>(a); }
// Lag-window spectrum of one series.
QEL_EXPORT void g13cac_zudl(void *a) { intercepting<&g13cac, Slots>(a); }

// Smoothed periodogram of one series.
QEL_EXPORT void g13cbc_zudl(void *a) { intercepting<&g13cbc, Slots>(a); }

// ---- Vector series

// Vector autoregressions from autocovariance matrices.
QEL_EXPORT void g13dbc_zudl(void *a) { intercepting<&g13dbc, Slots>(a); }

// Transformation and differencing of a vector series.
QEL_EXPORT void g13dlc_zudl(void *a) { intercepting<&g13dlc, Slots>(a); }

// Cross-covariance or cross-correlation matrices of a vector series.
QEL_EXPORT void g13dmc_zudl(void *a) { intercepting<&g13dmc, Slots>(a); }

// Partial lag correlation matrices of a vector series.
QEL_EXPORT void g13dnc_zudl(void *a) { intercepting<&g13dnc, Slots>(a); }

// Partial autoregression matrices of a vector series.
QEL_EXPORT void g13dpc_zudl(void *a) { intercepting<&g13dpc, Slots>(a); }

// Zeros of a vector autoregressive or moving-average operator.
QEL_EXPORT void g13dxc_zudl(void *a) { intercepting<&g13dxc, Slots>(a); }

// Filtering by the inverse of an ARIMA model.
QEL_EXPORT void g13bac_zudl(void *a) { intercepting<&g13bac, Slots>(a); }

// Passing a series through a transfer function.
QEL_EXPORT void g13bbc_zudl(void *a) { intercepting<&g13bbc, Slots>(a); }

// Cross spectrum of two series by a lag window.
QEL_EXPORT void g13ccc_zudl(void *a) { intercepting<&g13ccc, Slots>(a); }

// Cross spectrum of two series by a frequency window.
QEL_EXPORT void g13cdc_zudl(void *a) { intercepting<&g13cdc, Slots>(a); }

// Cross amplitude and squared coherency.
QEL_EXPORT void g13cec_zudl(void *a) { intercepting<&g13cec, Slots>(a); }

// Gain and phase.
QEL_EXPORT void g13cfc_zudl(void *a) { intercepting<&g13cfc, Slots>(a); }

// Noise spectrum and impulse response.
QEL_EXPORT void g13cgc_zudl(void *a) { intercepting<&g13cgc, Slots>(a); }

// ---- Multi-input models

// Estimation of a multi-input model.
QEL_EXPORT void g13bec_zudl(void *a) { intercepting<&g13bec, Slots>(a); }

// Forecasting from a multi-input model.
QEL_EXPORT void g13bjc_zudl(void *a) { intercepting<&g13bjc, Slots>(a); }
