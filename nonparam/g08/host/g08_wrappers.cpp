// Exports of the nonparametric-tests chapter.  Each puts the file's
// trampoline in place of a script's error handler while its routine runs;
// the file keeps its interpreter handle and the saved handler per thread.
#include "foundation/host/zu_frame.h"
#include "nonparam/g08/qel_g08.h"

using qel::host::intercepting;

using Slots = qel::host::ThreadSlots<struct G08File>;

// Sign and median tests; Friedman's and the Kruskal-Wallis tests.
QEL_EXPORT void g08aac_zudl(void *a) { intercepting<&g08aac, Slots>(a); }
QEL_EXPORT void g08acc_zudl(void *a) { intercepting<&g08acc, Slots>(a); }
QEL_EXPORT void g08aec_zudl(void *a) { intercepting<&g08aec, Slots>(a); }
QEL_EXPORT void g08afc_zudl(void *a) { intercepting<&g08afc, Slots>(a); }

// The signed-rank and rank-sum tests.
QEL_EXPORT void g08agc_zudl(void *a) { intercepting<&g08agc, Slots>(a); }
QEL_EXPORT void g08amc_zudl(void *a) { intercepting<&g08amc, Slots>(a); }

// Regression on ranks, without and with censoring.
QEL_EXPORT void g08rac_zudl(void *a) { intercepting<&g08rac, Slots>(a); }
QEL_EXPORT void g08rbc_zudl(void *a) { intercepting<&g08rbc, Slots>(a); }
