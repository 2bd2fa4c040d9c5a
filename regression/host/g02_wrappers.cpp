// Exports of the correlation and regression chapter.  Each puts the file's
// trampoline in place of a script's error handler while its routine runs;
// the file keeps its interpreter handle and the saved handler per thread.
#include "foundation/host/zu_frame.h"
#include "regression/qel_g02.h"

using qel::host::intercepting;

using Slots = qel::host::ThreadSlots<struct G02File>;

// A weighted multiple linear regression.
QEL_EXPORT void g02dac_zudl(void *a) { intercepting<&g02dac, Slots>(a); }

// An observation added to or removed from a regression's factorisation.
QEL_EXPORT void g02dcc_zudl(void *a) { intercepting<&g02dcc, Slots>(a); }

// Estimates from an updated factorisation.
QEL_EXPORT void g02ddc_zudl(void *a) { intercepting<&g02ddc, Slots>(a); }

// A variable added to a regression's factorisation.
QEL_EXPORT void g02dec_zudl(void *a) { intercepting<&g02dec, Slots>(a); }

// A variable removed from a regression's factorisation.
QEL_EXPORT void g02dfc_zudl(void *a) { intercepting<&g02dfc, Slots>(a); }

// The same design refitted to a new response.
QEL_EXPORT void g02dgc_zudl(void *a) { intercepting<&g02dgc, Slots>(a); }

// Kendall's and Spearman's rank correlations.
QEL_EXPORT void g02brc_zudl(void *a) { intercepting<&g02brc, Slots>(a); }

// One observation added to or removed from sums of cross-products.
QEL_EXPORT void g02btc_zudl(void *a) { intercepting<&g02btc, Slots>(a); }

// Means and sums of squares and cross-products of a data matrix.
QEL_EXPORT void g02buc_zudl(void *a) { intercepting<&g02buc, Slots>(a); }

// Correlations from sums of squares and cross-products.
QEL_EXPORT void g02bwc_zudl(void *a) { intercepting<&g02bwc, Slots>(a); }

// Means, standard deviations, correlations and covariances of a data matrix.
QEL_EXPORT void g02bxc_zudl(void *a) { intercepting<&g02bxc, Slots>(a); }

// Partial correlations from a correlation matrix.
QEL_EXPORT void g02byc_zudl(void *a) { intercepting<&g02byc, Slots>(a); }

// A straight line fitted with its standard errors.
QEL_EXPORT void g02cac_zudl(void *a) { intercepting<&g02cac, Slots>(a); }

// A straight line's fitted values with confidence and prediction limits.
QEL_EXPORT void g02cbc_zudl(void *a) { intercepting<&g02cbc, Slots>(a); }

// Standardised residuals and influence statistics.
QEL_EXPORT void g02fac_zudl(void *a) { intercepting<&g02fac, Slots>(a); }

// The Durbin-Watson statistic and its bounds.
QEL_EXPORT void g02fcc_zudl(void *a) { intercepting<&g02fcc, Slots>(a); }
// Every subset of the free variables fitted.
QEL_EXPORT void g02eac_zudl(void *a) { intercepting<&g02eac, Slots>(a); }

// R^2 and Mallows' Cp of fitted models.
QEL_EXPORT void g02ecc_zudl(void *a) { intercepting<&g02ecc, Slots>(a); }

// One step of forward selection.
QEL_EXPORT void g02eec_zudl(void *a) { intercepting<&g02eec, Slots>(a); }
// Generalised linear models with normal, binomial, Poisson and gamma errors.
QEL_EXPORT void g02gac_zudl(void *a) { intercepting<&g02gac, Slots>(a); }
QEL_EXPORT void g02gbc_zudl(void *a) { intercepting<&g02gbc, Slots>(a); }
QEL_EXPORT void g02gcc_zudl(void *a) { intercepting<&g02gcc, Slots>(a); }
QEL_EXPORT void g02gdc_zudl(void *a) { intercepting<&g02gdc, Slots>(a); }

// Constrained estimates after a linear regression and after a generalised
// linear model.
QEL_EXPORT void g02dkc_zudl(void *a) { intercepting<&g02dkc, Slots>(a); }
QEL_EXPORT void g02gkc_zudl(void *a) { intercepting<&g02gkc, Slots>(a); }

// An estimable function after a linear regression and after a generalised
// linear model.
QEL_EXPORT void g02dnc_zudl(void *a) { intercepting<&g02dnc, Slots>(a); }
QEL_EXPORT void g02gnc_zudl(void *a) { intercepting<&g02gnc, Slots>(a); }
// A robust regression with a built-in psi function.
QEL_EXPORT void g02hac_zudl(void *a) { intercepting<&g02hac, Slots>(a); }

// Robust location and covariance with Huber-type weights.
QEL_EXPORT void g02hkc_zudl(void *a) { intercepting<&g02hkc, Slots>(a); }

// Robust location and covariance with a script's weight function: the
// function is kept in a slot of its own group and a trampoline passed in
// its place; the error record is passed on unchanged.
using G02hlcSlots = qel::host::ThreadSlots<struct G02hlcCall, qel::host::UserSlots<1>>;
using G02hmcSlots = qel::host::ThreadSlots<struct G02hmcCall, qel::host::UserSlots<1>>;
QEL_EXPORT void g02hlc_zudl(void *a) { qel::host::user_function<&g02hlc, G02hlcSlots>(a); }
QEL_EXPORT void g02hmc_zudl(void *a) { qel::host::user_function<&g02hmc, G02hmcSlots>(a); }

// Leverage weights with a script's weight function.
using G02hbcSlots = qel::host::ThreadSlots<struct G02hbcCall, qel::host::UserSlots<1>>;
QEL_EXPORT void g02hbc_zudl(void *a) { qel::host::user_function<&g02hbc, G02hbcSlots>(a); }

// Robust regression with a script's chi and psi, and the covariance of its
// estimates with a script's psi and psi': each function in its own slot,
// reached only through its own trampoline.
using G02hdcSlots = qel::host::ThreadSlots<struct G02hdcCall, qel::host::UserSlots<2>>;
using G02hfcSlots = qel::host::ThreadSlots<struct G02hfcCall, qel::host::UserSlots<2>>;
QEL_EXPORT void g02hdc_zudl(void *a) { qel::host::user_function<&g02hdc, G02hdcSlots>(a); }
QEL_EXPORT void g02hfc_zudl(void *a) { qel::host::user_function<&g02hfc, G02hfcSlots>(a); }
