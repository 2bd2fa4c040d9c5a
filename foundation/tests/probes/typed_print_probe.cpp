// A typed print call whose argument suits its template, or, with
// QEL_PROBE_WRONG_KIND, one that passes a real for an integer conversion:
// the second must not compile (see foundation/CMakeLists.txt).
#include "foundation/print_messages.h"

void qel_probe_print(QelPrintRecord *rec) {
#ifdef QEL_PROBE_WRONG_KIND
  qel::qel_print<qel::PrintE04::QM_NUM_VAR>(rec, 3.0);
#else
  qel::qel_print<qel::PrintE04::QM_NUM_VAR>(rec, 3);
#endif
}
