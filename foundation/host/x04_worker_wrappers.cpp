// Exports of the worker unit query and the enum names.  Both wrappers keep
// the interpreter handle and cursor in locals of each call.
#include "foundation/enum_values.h"
#include "foundation/host/zu_frame.h"
#include "foundation/qel_units.h"

using qel::host::local_handle;

// Two words: the flag (passed on as a value) and the address of the unit.
QEL_EXPORT void x04aaf_f_zudl(void *arglist) { local_handle<&x04aaf_f>(arglist); }

// The enum value and the caller's buffer; hands back the buffer.
QEL_EXPORT char *x04mcc_zudl(void *arglist) { return local_handle<&x04mcc>(arglist); }
