// Exports of the survival-analysis chapter.
#include "foundation/host/zu_frame.h"

using qel::host::absent;

// Without a routine in the library: its twelve 4-byte arguments are read
// and nothing else happens.
QEL_EXPORT void g12aaf_f_zudl(void *a) { absent<12>(a); }
