// Exports of the random number generators.  The file keeps, per thread, the
// interpreter handle and the saved error handler of the call in progress;
// the exports whose routine takes an error record put the file's trampoline
// in place of a script's handler while the routine runs.
#include "foundation/host/zu_frame.h"
#include "random/qel_random.h"

using qel::host::absent;
using qel::host::intercepting;
using qel::host::no_argument;
using qel::host::plain;

using Slots = qel::host::ThreadSlots<struct RandomFile>;

// The thread's basic generator.
QEL_EXPORT double g05cac_zudl(void *a) { return no_argument<&g05cac>(a); }
QEL_EXPORT void g05caz_zudl(void *a) { plain<&g05caz, Slots>(a); }
QEL_EXPORT void g05cbc_zudl(void *a) { plain<&g05cbc, Slots>(a); }
QEL_EXPORT void g05ccc_zudl(void *a) { no_argument<&g05ccc>(a); }
QEL_EXPORT void g05cfc_zudl(void *a) { plain<&g05cfc, Slots>(a); }
QEL_EXPORT void g05cgc_zudl(void *a) { intercepting<&g05cgc, Slots>(a); }
QEL_EXPORT void g05fac_zudl(void *a) { plain<&g05fac, Slots>(a); }

// Variates from the thread's generator.
QEL_EXPORT double g05dac_zudl(void *a) { return plain<&g05dac, Slots>(a); }
QEL_EXPORT double g05dbc_zudl(void *a) { return plain<&g05dbc, Slots>(a); }
QEL_EXPORT double g05ddc_zudl(void *a) { return plain<&g05ddc, Slots>(a); }
QEL_EXPORT int g05dyc_zudl(void *a) { return plain<&g05dyc, Slots>(a); }
QEL_EXPORT void g05ehc_zudl(void *a) { intercepting<&g05ehc, Slots>(a); }
QEL_EXPORT void g05ejc_zudl(void *a) { intercepting<&g05ejc, Slots>(a); }

// Reference vectors allocated for the caller, and draws from them.
QEL_EXPORT void g05eac_zudl(void *a) { intercepting<&g05eac, Slots>(a); }
QEL_EXPORT void g05ecc_zudl(void *a) { intercepting<&g05ecc, Slots>(a); }
QEL_EXPORT void g05edc_zudl(void *a) { intercepting<&g05edc, Slots>(a); }
QEL_EXPORT void g05exc_zudl(void *a) { intercepting<&g05exc, Slots>(a); }
QEL_EXPORT int g05eyc_zudl(void *a) { return plain<&g05eyc, Slots>(a); }
QEL_EXPORT void g05ezc_zudl(void *a) { plain<&g05ezc, Slots>(a); }

// Beta and Gamma variates from the thread's generator.
QEL_EXPORT void g05fec_zudl(void *a) { intercepting<&g05fec, Slots>(a); }
QEL_EXPORT void g05ffc_zudl(void *a) { intercepting<&g05ffc, Slots>(a); }

// ARMA and GARCH-type series from the thread's generator.
QEL_EXPORT void g05hac_zudl(void *a) { intercepting<&g05hac, Slots>(a); }
QEL_EXPORT void g05hkc_zudl(void *a) { intercepting<&g05hkc, Slots>(a); }
QEL_EXPORT void g05hlc_zudl(void *a) { intercepting<&g05hlc, Slots>(a); }
QEL_EXPORT void g05hmc_zudl(void *a) { intercepting<&g05hmc, Slots>(a); }

// Seeded generators.
QEL_EXPORT double g05kac_zudl(void *a) { return plain<&g05kac, Slots>(a); }
QEL_EXPORT void g05kbc_zudl(void *a) { plain<&g05kbc, Slots>(a); }
QEL_EXPORT void g05kcc_zudl(void *a) { plain<&g05kcc, Slots>(a); }

// Discrete variates on the seeded generators.
QEL_EXPORT void g05mac_zudl(void *a) { intercepting<&g05mac, Slots>(a); }
QEL_EXPORT void g05mbc_zudl(void *a) { intercepting<&g05mbc, Slots>(a); }
QEL_EXPORT void g05mdc_zudl(void *a) { intercepting<&g05mdc, Slots>(a); }
QEL_EXPORT void g05mec_zudl(void *a) { intercepting<&g05mec, Slots>(a); }
QEL_EXPORT void g05mjc_zudl(void *a) { intercepting<&g05mjc, Slots>(a); }
QEL_EXPORT void g05mcc_zudl(void *a) { intercepting<&g05mcc, Slots>(a); }
QEL_EXPORT void g05mkc_zudl(void *a) { intercepting<&g05mkc, Slots>(a); }
QEL_EXPORT void g05mlc_zudl(void *a) { intercepting<&g05mlc, Slots>(a); }
QEL_EXPORT void g05mzc_zudl(void *a) { intercepting<&g05mzc, Slots>(a); }
QEL_EXPORT void g05mrc_zudl(void *a) { intercepting<&g05mrc, Slots>(a); }
QEL_EXPORT void g05qdc_zudl(void *a) { intercepting<&g05qdc, Slots>(a); }

// Without a routine in the library: the arguments are read (none; 8 8;
// 8 8 4; 8 4; 8 8 4 4) and nothing else happens.
QEL_EXPORT void g05cxc_zudl(void *a) { absent<0>(a); }
QEL_EXPORT double g05dfc_zudl(void *a) { return absent<2, double>(a); }
QEL_EXPORT double g05dgc_zudl(void *a) { return absent<3, double>(a); }
QEL_EXPORT int g05drc_zudl(void *a) { return absent<2, int>(a); }
QEL_EXPORT void g05fdc_zudl(void *a) { absent<4>(a); }

// Variates on the seeded generators.
QEL_EXPORT int g05kec_zudl(void *a) { return intercepting<&g05kec, Slots>(a); }
QEL_EXPORT void g05lac_zudl(void *a) { intercepting<&g05lac, Slots>(a); }
QEL_EXPORT void g05lbc_zudl(void *a) { intercepting<&g05lbc, Slots>(a); }
QEL_EXPORT void g05lcc_zudl(void *a) { intercepting<&g05lcc, Slots>(a); }
QEL_EXPORT void g05ldc_zudl(void *a) { intercepting<&g05ldc, Slots>(a); }
QEL_EXPORT void g05lec_zudl(void *a) { intercepting<&g05lec, Slots>(a); }
QEL_EXPORT void g05lfc_zudl(void *a) { intercepting<&g05lfc, Slots>(a); }
QEL_EXPORT void g05lgc_zudl(void *a) { intercepting<&g05lgc, Slots>(a); }
QEL_EXPORT void g05lhc_zudl(void *a) { intercepting<&g05lhc, Slots>(a); }
QEL_EXPORT void g05ljc_zudl(void *a) { intercepting<&g05ljc, Slots>(a); }
QEL_EXPORT void g05lkc_zudl(void *a) { intercepting<&g05lkc, Slots>(a); }
QEL_EXPORT void g05llc_zudl(void *a) { intercepting<&g05llc, Slots>(a); }
QEL_EXPORT void g05lmc_zudl(void *a) { intercepting<&g05lmc, Slots>(a); }
QEL_EXPORT void g05lnc_zudl(void *a) { intercepting<&g05lnc, Slots>(a); }
QEL_EXPORT void g05lpc_zudl(void *a) { intercepting<&g05lpc, Slots>(a); }

// Multivariate ARMA series on the seeded generators.
QEL_EXPORT void g05pcc_zudl(void *a) { intercepting<&g05pcc, Slots>(a); }

// Exponential mixtures and multivariate Normal vectors.
QEL_EXPORT void g05lqc_zudl(void *a) { intercepting<&g05lqc, Slots>(a); }
QEL_EXPORT void g05lzc_zudl(void *a) { intercepting<&g05lzc, Slots>(a); }

// Quasi-random sequences.
QEL_EXPORT void g05yac_zudl(void *a) { intercepting<&g05yac, Slots>(a); }

// Permutations, samples, ARMA series and random matrices on the seeded
// generators.
QEL_EXPORT void g05nac_zudl(void *a) { intercepting<&g05nac, Slots>(a); }
QEL_EXPORT void g05nbc_zudl(void *a) { intercepting<&g05nbc, Slots>(a); }
QEL_EXPORT void g05pac_zudl(void *a) { intercepting<&g05pac, Slots>(a); }
QEL_EXPORT void g05qac_zudl(void *a) { intercepting<&g05qac, Slots>(a); }
QEL_EXPORT void g05qbc_zudl(void *a) { intercepting<&g05qbc, Slots>(a); }
