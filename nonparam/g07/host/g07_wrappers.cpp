// Exports of the estimation chapter.  The file keeps, per thread, two sets
// of slots: the interpreter handle and saved error handler of the exports
// that put the file's trampoline in place of a script's handler while their
// routine runs, and the interpreter handle and the script's chi and psi
// functions of g07dcc_zudl, whose routine gets trampolines in their place
// (its error record is passed on unchanged).
#include "foundation/host/zu_frame.h"
#include "nonparam/g07/qel_g07.h"

using qel::host::intercepting;
using qel::host::user_function;

using Slots = qel::host::ThreadSlots<struct G07File>;
using G07dccSlots = qel::host::ThreadSlots<struct G07dccCall, qel::host::UserSlots<2>>;

// Median and MAD; location and scale M-estimates.
QEL_EXPORT void g07dac_zudl(void *a) { intercepting<&g07dac, Slots>(a); }
QEL_EXPORT void g07dbc_zudl(void *a) { intercepting<&g07dbc, Slots>(a); }
QEL_EXPORT void g07dcc_zudl(void *a) { user_function<&g07dcc, G07dccSlots>(a); }

// Two-sample t test; trimmed and Winsorised means.
QEL_EXPORT void g07cac_zudl(void *a) { intercepting<&g07cac, Slots>(a); }
QEL_EXPORT void g07ddc_zudl(void *a) { intercepting<&g07ddc, Slots>(a); }

// Censored Normal estimates; rank confidence intervals for a location and
// for a difference in location.
QEL_EXPORT void g07bbc_zudl(void *a) { intercepting<&g07bbc, Slots>(a); }
QEL_EXPORT void g07eac_zudl(void *a) { intercepting<&g07eac, Slots>(a); }
QEL_EXPORT void g07ebc_zudl(void *a) { intercepting<&g07ebc, Slots>(a); }
