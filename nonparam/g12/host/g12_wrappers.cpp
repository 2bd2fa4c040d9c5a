// Exports of the survival-analysis chapter.  Each of the library's routines
// puts the file's trampoline in place of a script's error handler while it
// runs; the file keeps its interpreter handle and the saved handler per
// thread.
#include "foundation/host/zu_frame.h"
#include "nonparam/g12/qel_g12.h"

using qel::host::absent;
using qel::host::intercepting;

using Slots = qel::host::ThreadSlots<struct G12File>;

// The product-limit estimate.
QEL_EXPORT void g12aac_zudl(void *a) { intercepting<&g12aac, Slots>(a); }

// Without a routine in the library: its twelve 4-byte arguments are read
// and nothing else happens.
QEL_EXPORT void g12aaf_f_zudl(void *a) { absent<12>(a); }

// The proportional hazards fit.
QEL_EXPORT void g12bac_zudl(void *a) { intercepting<&g12bac, Slots>(a); }
