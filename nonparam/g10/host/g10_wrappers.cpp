// Exports of the smoothing chapter.  Each puts the file's trampoline in
// place of a script's error handler while its routine runs; the file keeps
// its interpreter handle and the saved handler per thread.
#include "foundation/host/zu_frame.h"
#include "nonparam/g10/qel_g10.h"

using qel::host::intercepting;

using Slots = qel::host::ThreadSlots<struct G10File>;

// A series smoothed by running medians.
QEL_EXPORT void g10cac_zudl(void *a) { intercepting<&g10cac, Slots>(a); }

// Scattered data sorted and merged for the smoothing splines.
QEL_EXPORT void g10zac_zudl(void *a) { intercepting<&g10zac, Slots>(a); }

// A kernel density estimate on a grid.
QEL_EXPORT void g10bac_zudl(void *a) { intercepting<&g10bac, Slots>(a); }

// A smoothing spline for a given smoothing parameter.
QEL_EXPORT void g10abc_zudl(void *a) { intercepting<&g10abc, Slots>(a); }

// A smoothing spline with its smoothing parameter chosen.
QEL_EXPORT void g10acc_zudl(void *a) { intercepting<&g10acc, Slots>(a); }
