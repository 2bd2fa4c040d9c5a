// Exports of the contingency-table chapter.  Each puts the file's
// trampoline in place of a script's error handler while its routine runs;
// the file keeps its interpreter handle and the saved handler per thread.
#include "foundation/host/zu_frame.h"
#include "nonparam/g11/qel_g11.h"

using qel::host::intercepting;

using Slots = qel::host::ThreadSlots<struct G11File>;

// The two-way table of counts.
QEL_EXPORT void g11aac_zudl(void *a) { intercepting<&g11aac, Slots>(a); }

// The multiway table of a statistic.
QEL_EXPORT void g11bac_zudl(void *a) { intercepting<&g11bac, Slots>(a); }

// The multiway table of a percentile.
QEL_EXPORT void g11bbc_zudl(void *a) { intercepting<&g11bbc, Slots>(a); }
