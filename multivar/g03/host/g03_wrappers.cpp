// Exports of the multivariate methods.  Each puts the file's trampoline in
// place of a script's error handler while its routine runs; the file keeps
// its interpreter handle and the saved handler per thread.
#include "foundation/host/zu_frame.h"
#include "multivar/g03/qel_g03.h"

using qel::host::intercepting;

using Slots = qel::host::ThreadSlots<struct G03File>;

// Non-metric multidimensional scaling.
QEL_EXPORT void g03fcc_zudl(void *a) { intercepting<&g03fcc, Slots>(a); }
