// Exports of the analysis of variance.  Each routine with an error record
// puts the file's trampoline in place of a script's error handler while it
// runs; g04czc takes no record.  The file keeps its interpreter handle and
// the saved handler per thread.
#include "foundation/host/zu_frame.h"
#include "multivar/g04/qel_g04.h"

using qel::host::intercepting;
using qel::host::plain;

using Slots = qel::host::ThreadSlots<struct G04File>;

// Release of the factorial analysis' result arrays.
QEL_EXPORT void g04czc_zudl(void *a) { plain<&g04czc, Slots>(a); }
// Block designs.
QEL_EXPORT void g04bbc_zudl(void *a) { intercepting<&g04bbc, Slots>(a); }
// Row-column designs.
QEL_EXPORT void g04bcc_zudl(void *a) { intercepting<&g04bcc, Slots>(a); }
// Complete factorial designs.
QEL_EXPORT void g04cac_zudl(void *a) { intercepting<&g04cac, Slots>(a); }
// Simultaneous intervals for treatment differences.
QEL_EXPORT void g04dbc_zudl(void *a) { intercepting<&g04dbc, Slots>(a); }
// Dummy variables for a factor.
QEL_EXPORT void g04eac_zudl(void *a) { intercepting<&g04eac, Slots>(a); }
