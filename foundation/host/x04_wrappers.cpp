// Exports of the machine constants (x02) and the utilities (x04).  The x04
// wrappers keep the interpreter handle and cursor in locals of each call.
#include "foundation/host/zu_frame.h"
#include "foundation/services.h"

using qel::host::absent;
using qel::host::local_handle;
using qel::host::no_argument;

// Machine constants: no arguments, the handle is not used.
QEL_EXPORT double x02ajc_zudl(void *arglist) { return no_argument<&x02ajc>(arglist); }
QEL_EXPORT double x02akc_zudl(void *arglist) { return no_argument<&x02akc>(arglist); }
QEL_EXPORT double x02alc_zudl(void *arglist) { return no_argument<&x02alc>(arglist); }

// Allocation.
QEL_EXPORT void *x04bbc_zudl(void *arglist) { return local_handle<&x04bbc>(arglist); }
QEL_EXPORT void *x04bcc_zudl(void *arglist) { return local_handle<&x04bcc>(arglist); }
QEL_EXPORT void x04bdc_zudl(void *arglist) { local_handle<&x04bdc>(arglist); }

// Exports whose routine the library does not contain: they read their
// arguments and touch nothing; those with a result hand back 0.
QEL_EXPORT void x04bcz_zudl(void *arglist) { absent<1>(arglist); }
QEL_EXPORT int x04mac_zudl(void *arglist) { return absent<1, int>(arglist); }
QEL_EXPORT int x04mbc_zudl(void *arglist) { return absent<1, int>(arglist); }
QEL_EXPORT void x04cac_zudl(void *arglist) { absent<10>(arglist); }
QEL_EXPORT void x04cbc_zudl(void *arglist) { absent<17>(arglist); }
QEL_EXPORT void x04cdc_zudl(void *arglist) { absent<15>(arglist); }
QEL_EXPORT void x04cec_zudl(void *arglist) { absent<10>(arglist); }
QEL_EXPORT void x04cfc_zudl(void *arglist) { absent<17>(arglist); }
QEL_EXPORT void x04dac_zudl(void *arglist) { absent<10>(arglist); }
QEL_EXPORT void x04dbc_zudl(void *arglist) { absent<18>(arglist); }
QEL_EXPORT void x04dcc_zudl(void *arglist) { absent<8>(arglist); }
QEL_EXPORT void x04ddc_zudl(void *arglist) { absent<16>(arglist); }
QEL_EXPORT void x04dec_zudl(void *arglist) { absent<10>(arglist); }
QEL_EXPORT void x04dfc_zudl(void *arglist) { absent<18>(arglist); }
