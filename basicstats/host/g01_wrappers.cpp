// Exports of the simple statistics and probability distributions.  The file
// keeps, per thread, the interpreter handle and the saved error handler of
// the call in progress; the exports whose routine takes an error record put
// the file's trampoline in place of a script's handler while it runs.
#include "basicstats/qel_basicstats.h"
#include "basicstats/internal.h"
#include "foundation/host/zu_frame.h"

using qel::host::absent;
using qel::host::intercepting;
using qel::host::worker_style;

using Slots = qel::host::ThreadSlots<struct G01File>;

// Summaries of a sample.
QEL_EXPORT void g01aac_zudl(void *a) { intercepting<&g01aac, Slots>(a); }
QEL_EXPORT void g01alc_zudl(void *a) { intercepting<&g01alc, Slots>(a); }

// The Normal distribution.
QEL_EXPORT double g01cec_zudl(void *a) { return intercepting<&g01cec, Slots>(a); }
QEL_EXPORT double g01eac_zudl(void *a) { return intercepting<&g01eac, Slots>(a); }
QEL_EXPORT double g01fac_zudl(void *a) { return intercepting<&g01fac, Slots>(a); }

// Beta, chi-square and gamma tails.
QEL_EXPORT double g01ecc_zudl(void *a) { return intercepting<&g01ecc, Slots>(a); }
QEL_EXPORT void g01eec_zudl(void *a) { intercepting<&g01eec, Slots>(a); }
QEL_EXPORT double g01efc_zudl(void *a) { return intercepting<&g01efc, Slots>(a); }

// Student's t and F tails; the F worker gets the script's failure value.
QEL_EXPORT double g01ebc_zudl(void *a) { return intercepting<&g01ebc, Slots>(a); }
QEL_EXPORT double g01edc_zudl(void *a) { return intercepting<&g01edc, Slots>(a); }
QEL_EXPORT double g01edf_f_zudl(void *a) { return worker_style<&qel::byval::G01EDF, Slots>(a); }

// Binomial, Poisson and hypergeometric probabilities.
QEL_EXPORT void g01bjc_zudl(void *a) { intercepting<&g01bjc, Slots>(a); }
QEL_EXPORT void g01bkc_zudl(void *a) { intercepting<&g01bkc, Slots>(a); }
QEL_EXPORT void g01blc_zudl(void *a) { intercepting<&g01blc, Slots>(a); }

// Non-central t, chi-square, F and beta probabilities.
QEL_EXPORT double g01gbc_zudl(void *a) { return intercepting<&g01gbc, Slots>(a); }
QEL_EXPORT double g01gcc_zudl(void *a) { return intercepting<&g01gcc, Slots>(a); }
QEL_EXPORT double g01gdc_zudl(void *a) { return intercepting<&g01gdc, Slots>(a); }
QEL_EXPORT double g01gec_zudl(void *a) { return intercepting<&g01gec, Slots>(a); }

// Gamma and chi-square deviates.
QEL_EXPORT double g01ffc_zudl(void *a) { return intercepting<&g01ffc, Slots>(a); }
QEL_EXPORT double g01fcc_zudl(void *a) { return intercepting<&g01fcc, Slots>(a); }

// Beta, Student's t and F deviates.
QEL_EXPORT double g01fec_zudl(void *a) { return intercepting<&g01fec, Slots>(a); }
QEL_EXPORT double g01fbc_zudl(void *a) { return intercepting<&g01fbc, Slots>(a); }
QEL_EXPORT double g01fdc_zudl(void *a) { return intercepting<&g01fdc, Slots>(a); }

// Bivariate and multivariate Normal probabilities.
QEL_EXPORT double g01hac_zudl(void *a) { return intercepting<&g01hac, Slots>(a); }
QEL_EXPORT double g01hbc_zudl(void *a) { return intercepting<&g01hbc, Slots>(a); }

// The studentized range; the by-value worker gets the script's failure value.
QEL_EXPORT double g01emc_zudl(void *a) { return intercepting<&g01emc, Slots>(a); }
QEL_EXPORT double g01emf_c_zudl(void *a) { return worker_style<&qel::byval::G01EMF, Slots>(a); }
QEL_EXPORT double g01fmc_zudl(void *a) { return intercepting<&g01fmc, Slots>(a); }

// Positive combinations of non-central chi-square variables.
QEL_EXPORT void g01jcc_zudl(void *a) { intercepting<&g01jcc, Slots>(a); }

// Without a routine in the library: the arguments are read (8 4 4;
// 4 4 8 4 4; 4 8 8 4 4), nothing else happens, and a double result is 0.
QEL_EXPORT double g01bcc_zudl(void *a) { return absent<3, double>(a); }
QEL_EXPORT void g01dac_0_zudl(void *a) { absent<5>(a); }
QEL_EXPORT double g01ebf_f_zudl(void *a) { return absent<5, double>(a); }

// Normal scores and the covariances of Normal order statistics, Shapiro
// and Wilk's test, ranks and scores, frequency tables.
QEL_EXPORT void g01dac_zudl(void *a) { intercepting<&g01dac, Slots>(a); }
QEL_EXPORT void g01dcc_zudl(void *a) { intercepting<&g01dcc, Slots>(a); }
QEL_EXPORT void g01ddc_zudl(void *a) { intercepting<&g01ddc, Slots>(a); }
QEL_EXPORT void g01dhc_zudl(void *a) { intercepting<&g01dhc, Slots>(a); }
QEL_EXPORT void g01adc_zudl(void *a) { intercepting<&g01adc, Slots>(a); }
QEL_EXPORT void g01aec_zudl(void *a) { intercepting<&g01aec, Slots>(a); }

// Linear combinations of chi-square variables, and moments of quadratic
// forms and of their ratios.
QEL_EXPORT void g01jdc_zudl(void *a) { intercepting<&g01jdc, Slots>(a); }
QEL_EXPORT void g01nac_zudl(void *a) { intercepting<&g01nac, Slots>(a); }
QEL_EXPORT void g01nbc_zudl(void *a) { intercepting<&g01nbc, Slots>(a); }

// Durbin-Watson bounds, the von Mises distribution and Kolmogorov-Smirnov
// probabilities.
QEL_EXPORT void g01epc_zudl(void *a) { intercepting<&g01epc, Slots>(a); }
QEL_EXPORT double g01erc_zudl(void *a) { return intercepting<&g01erc, Slots>(a); }
QEL_EXPORT double g01eyc_zudl(void *a) { return intercepting<&g01eyc, Slots>(a); }
QEL_EXPORT double g01ezc_zudl(void *a) { return intercepting<&g01ezc, Slots>(a); }

// The Landau and Vavilov distributions and the reciprocal Mills ratio; the
// routines without an error record are called as they are.
QEL_EXPORT double g01etc_zudl(void *a) { return qel::host::plain<&g01etc, Slots>(a); }
QEL_EXPORT double g01mtc_zudl(void *a) { return qel::host::plain<&g01mtc, Slots>(a); }
QEL_EXPORT double g01ptc_zudl(void *a) { return qel::host::plain<&g01ptc, Slots>(a); }
QEL_EXPORT double g01qtc_zudl(void *a) { return qel::host::plain<&g01qtc, Slots>(a); }
QEL_EXPORT double g01rtc_zudl(void *a) { return qel::host::plain<&g01rtc, Slots>(a); }
QEL_EXPORT double g01ftc_zudl(void *a) { return intercepting<&g01ftc, Slots>(a); }
QEL_EXPORT double g01mbc_zudl(void *a) { return qel::host::plain<&g01mbc, Slots>(a); }
QEL_EXPORT void g01zuc_zudl(void *a) { intercepting<&g01zuc, Slots>(a); }
QEL_EXPORT double g01euc_zudl(void *a) { return qel::host::plain<&g01euc, Slots>(a); }
QEL_EXPORT double g01muc_zudl(void *a) { return qel::host::plain<&g01muc, Slots>(a); }
