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

// A robust regression with a built-in psi function.
QEL_EXPORT void g02hac_zudl(void *a) { intercepting<&g02hac, Slots>(a); }
