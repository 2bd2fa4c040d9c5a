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

// The distribution and goodness-of-fit tests; the runs-up, pairs, triplets
// and gaps tests of a sequence.
QEL_EXPORT void g08cbc_zudl(void *a) { intercepting<&g08cbc, Slots>(a); }
QEL_EXPORT void g08cdc_zudl(void *a) { intercepting<&g08cdc, Slots>(a); }
QEL_EXPORT void g08cgc_zudl(void *a) { intercepting<&g08cgc, Slots>(a); }
QEL_EXPORT void g08eac_zudl(void *a) { intercepting<&g08eac, Slots>(a); }
QEL_EXPORT void g08ebc_zudl(void *a) { intercepting<&g08ebc, Slots>(a); }
QEL_EXPORT void g08ecc_zudl(void *a) { intercepting<&g08ecc, Slots>(a); }
QEL_EXPORT void g08edc_zudl(void *a) { intercepting<&g08edc, Slots>(a); }

// Regression on ranks, without and with censoring.
QEL_EXPORT void g08rac_zudl(void *a) { intercepting<&g08rac, Slots>(a); }
QEL_EXPORT void g08rbc_zudl(void *a) { intercepting<&g08rbc, Slots>(a); }
