// Exports of the special functions.  The file keeps one slot per thread,
// the interpreter handle; no wrapper here intercepts the error handler, so a
// handler in a record is called by the reporter directly.
#include "foundation/host/zu_frame.h"
#include "specfun/internal_complex_bessel.h"
#include "specfun/qel_specfun.h"

using qel::host::complex_result;
using qel::host::plain;
using qel::host::worker_style;

using Slots = qel::host::ThreadSlots<struct SpecfunFile>;

namespace {

// s23aac_zudl has no routine in the library: its arguments (three complex
// values and nine 4-byte words) are read and nothing else happens.
void s23aac_absent(QelComplex, QelComplex, QelComplex, int, int, int, int, int, int, int, int, int) {}

// The by-value Y and J workers return their failure number, which is also
// stored through ifail; their exports hand back nothing, so the script
// reads the number from its own ifail.
void s17dcf_by_value(double fnu, QelComplex z, int n, const char *scal, QelComplex *cy, int *nz, QelComplex *cwrk,
                     int *ifail, int scal_len) {
  qel::byval::S17DCF(fnu, z, n, scal, cy, nz, cwrk, ifail, scal_len);
}
void s17def_by_value(double fnu, QelComplex z, int n, const char *scal, QelComplex *cy, int *nz, int *ifail,
                     int scal_len) {
  qel::byval::S17DEF(fnu, z, n, scal, cy, nz, ifail, scal_len);
}

}  // namespace

// Elementary functions.
QEL_EXPORT double s01bac_zudl(void *a) { return plain<&s01bac, Slots>(a); }
QEL_EXPORT double s07aac_zudl(void *a) { return plain<&s07aac, Slots>(a); }
QEL_EXPORT double s10aac_zudl(void *a) { return plain<&s10aac, Slots>(a); }
QEL_EXPORT double s10abc_zudl(void *a) { return plain<&s10abc, Slots>(a); }
QEL_EXPORT double s10acc_zudl(void *a) { return plain<&s10acc, Slots>(a); }
QEL_EXPORT double s11aac_zudl(void *a) { return plain<&s11aac, Slots>(a); }
QEL_EXPORT double s11abc_zudl(void *a) { return plain<&s11abc, Slots>(a); }
QEL_EXPORT double s11acc_zudl(void *a) { return plain<&s11acc, Slots>(a); }

// Error function, Normal tails, Dawson's integral.
QEL_EXPORT double s15abc_zudl(void *a) { return plain<&s15abc, Slots>(a); }
QEL_EXPORT double s15acc_zudl(void *a) { return plain<&s15acc, Slots>(a); }
QEL_EXPORT double s15adc_zudl(void *a) { return plain<&s15adc, Slots>(a); }
QEL_EXPORT double s15aec_zudl(void *a) { return plain<&s15aec, Slots>(a); }
QEL_EXPORT double s15afc_zudl(void *a) { return plain<&s15afc, Slots>(a); }

// Gamma, log-gamma, incomplete gamma ratios, psi and its derivatives.
QEL_EXPORT double s14aac_zudl(void *a) { return plain<&s14aac, Slots>(a); }
QEL_EXPORT double s14abc_zudl(void *a) { return plain<&s14abc, Slots>(a); }
QEL_EXPORT void s14bac_zudl(void *a) { plain<&s14bac, Slots>(a); }
QEL_EXPORT double s14acc_zudl(void *a) { return plain<&s14acc, Slots>(a); }
QEL_EXPORT void s14adc_zudl(void *a) { plain<&s14adc, Slots>(a); }
QEL_EXPORT double s14aec_zudl(void *a) { return plain<&s14aec, Slots>(a); }

// Bessel functions J0, J1, Y0, Y1; Airy functions; modified Bessel functions.
QEL_EXPORT double s17acc_zudl(void *a) { return plain<&s17acc, Slots>(a); }
QEL_EXPORT double s17adc_zudl(void *a) { return plain<&s17adc, Slots>(a); }
QEL_EXPORT double s17aec_zudl(void *a) { return plain<&s17aec, Slots>(a); }
QEL_EXPORT double s17afc_zudl(void *a) { return plain<&s17afc, Slots>(a); }
QEL_EXPORT double s17agc_zudl(void *a) { return plain<&s17agc, Slots>(a); }
QEL_EXPORT double s17ahc_zudl(void *a) { return plain<&s17ahc, Slots>(a); }
QEL_EXPORT double s17ajc_zudl(void *a) { return plain<&s17ajc, Slots>(a); }
QEL_EXPORT double s17akc_zudl(void *a) { return plain<&s17akc, Slots>(a); }
QEL_EXPORT double s18acc_zudl(void *a) { return plain<&s18acc, Slots>(a); }
QEL_EXPORT double s18adc_zudl(void *a) { return plain<&s18adc, Slots>(a); }
QEL_EXPORT double s18aec_zudl(void *a) { return plain<&s18aec, Slots>(a); }
QEL_EXPORT double s18afc_zudl(void *a) { return plain<&s18afc, Slots>(a); }
QEL_EXPORT double s18ccc_zudl(void *a) { return plain<&s18ccc, Slots>(a); }
QEL_EXPORT double s18cdc_zudl(void *a) { return plain<&s18cdc, Slots>(a); }
QEL_EXPORT double s18cec_zudl(void *a) { return plain<&s18cec, Slots>(a); }
QEL_EXPORT double s18cfc_zudl(void *a) { return plain<&s18cfc, Slots>(a); }

// Zeros of Bessel functions, Carlson's elliptic integrals, Jacobian elliptic
// functions, Legendre functions.
QEL_EXPORT void s17alc_zudl(void *a) { plain<&s17alc, Slots>(a); }
QEL_EXPORT double s21bac_zudl(void *a) { return plain<&s21bac, Slots>(a); }
QEL_EXPORT double s21bbc_zudl(void *a) { return plain<&s21bbc, Slots>(a); }
QEL_EXPORT double s21bcc_zudl(void *a) { return plain<&s21bcc, Slots>(a); }
QEL_EXPORT double s21bdc_zudl(void *a) { return plain<&s21bdc, Slots>(a); }
QEL_EXPORT void s21cac_zudl(void *a) { plain<&s21cac, Slots>(a); }
QEL_EXPORT void s22aac_zudl(void *a) { plain<&s22aac, Slots>(a); }

// Functions of a complex argument: the result is written through the
// host's result pointer.
QEL_EXPORT QelComplex *s14afc_zudl(QelComplex *r, void *a) { return complex_result<&s14afc, Slots>(r, a); }
QEL_EXPORT QelComplex *s14agc_zudl(QelComplex *r, void *a) { return complex_result<&s14agc, Slots>(r, a); }
QEL_EXPORT QelComplex *s15ddc_zudl(QelComplex *r, void *a) { return complex_result<&s15ddc, Slots>(r, a); }

// Exponential, cosine and sine integrals; Kelvin functions; Fresnel integrals.
QEL_EXPORT double s13aac_zudl(void *a) { return plain<&s13aac, Slots>(a); }
QEL_EXPORT double s13acc_zudl(void *a) { return plain<&s13acc, Slots>(a); }
QEL_EXPORT double s13adc_zudl(void *a) { return plain<&s13adc, Slots>(a); }
QEL_EXPORT double s19aac_zudl(void *a) { return plain<&s19aac, Slots>(a); }
QEL_EXPORT double s19abc_zudl(void *a) { return plain<&s19abc, Slots>(a); }
QEL_EXPORT double s19acc_zudl(void *a) { return plain<&s19acc, Slots>(a); }
QEL_EXPORT double s19adc_zudl(void *a) { return plain<&s19adc, Slots>(a); }
QEL_EXPORT double s20acc_zudl(void *a) { return plain<&s20acc, Slots>(a); }
QEL_EXPORT double s20adc_zudl(void *a) { return plain<&s20adc, Slots>(a); }

// Bessel, Hankel and modified Bessel sequences and the Airy functions of
// complex argument; J of orders stepping from a fraction.
QEL_EXPORT void s17dcc_zudl(void *a) { plain<&s17dcc, Slots>(a); }
QEL_EXPORT void s17dec_zudl(void *a) { plain<&s17dec, Slots>(a); }
QEL_EXPORT void s17dlc_zudl(void *a) { plain<&s17dlc, Slots>(a); }
QEL_EXPORT void s18dcc_zudl(void *a) { plain<&s18dcc, Slots>(a); }
QEL_EXPORT void s17dgc_zudl(void *a) { plain<&s17dgc, Slots>(a); }
QEL_EXPORT void s17dhc_zudl(void *a) { plain<&s17dhc, Slots>(a); }
QEL_EXPORT void s18gkc_zudl(void *a) { plain<&s18gkc, Slots>(a); }

// The by-value Y and J workers with the script's own failure value: their
// messages are printed as that value asks, and a hard failure returns.
QEL_EXPORT void s17dcf_f_zudl(void *a) { worker_style<&s17dcf_by_value, Slots>(a); }
QEL_EXPORT void s17def_f_zudl(void *a) { worker_style<&s17def_by_value, Slots>(a); }

// Without a routine in the library.
QEL_EXPORT void s23aac_zudl(void *a) { plain<&s23aac_absent, Slots>(a); }
