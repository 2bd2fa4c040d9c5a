// Exports of the multivariate methods.  Each puts the file's trampoline in
// place of a script's error handler while its routine runs; the file keeps
// its interpreter handle and the saved handler per thread.
#include "foundation/host/zu_frame.h"
#include "multivar/g03/qel_g03.h"

using qel::host::intercepting;

using Slots = qel::host::ThreadSlots<struct G03File>;

// Non-metric multidimensional scaling.
QEL_EXPORT void g03fcc_zudl(void *a) { intercepting<&g03fcc, Slots>(a); }

// Principal components, standardisation, canonical variates and canonical
// correlation, discriminant analysis.
QEL_EXPORT void g03aac_zudl(void *a) { intercepting<&g03aac, Slots>(a); }
QEL_EXPORT void g03zac_zudl(void *a) { intercepting<&g03zac, Slots>(a); }
QEL_EXPORT void g03acc_zudl(void *a) { intercepting<&g03acc, Slots>(a); }
QEL_EXPORT void g03adc_zudl(void *a) { intercepting<&g03adc, Slots>(a); }
QEL_EXPORT void g03dac_zudl(void *a) { intercepting<&g03dac, Slots>(a); }
QEL_EXPORT void g03dbc_zudl(void *a) { intercepting<&g03dbc, Slots>(a); }
QEL_EXPORT void g03dcc_zudl(void *a) { intercepting<&g03dcc, Slots>(a); }
