// Exports of the text output and the packed matrix printer.  Like every x04
// wrapper they keep the interpreter handle and cursor in locals of the call.
#include "foundation/host/zu_frame.h"
#include "foundation/qel_output.h"

using qel::host::local_handle;

QEL_EXPORT void x04bay_zudl(void *arglist) { local_handle<&x04bay>(arglist); }

// The count that x04bah returns is not handed back to the script.
QEL_EXPORT void x04bah_zudl(void *arglist) { (void)local_handle<&x04bah>(arglist); }

QEL_EXPORT void x04ccc_zudl(void *arglist) { local_handle<&x04ccc>(arglist); }
