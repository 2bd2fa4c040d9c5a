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
