/*
 * Output units of the library's workers: the standard output unit and the
 * attaching of a named file to a free unit.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* iflag 0: stores 6 (standard output) in *unit; any other iflag: nothing. */
void x04aaf_f(int iflag, int *unit);

/*
 * Attaches the file `filename` to the first free unit from 10 upwards in
 * `mode` (0 read an existing file, 1 write, 2 append) and stores the unit in
 * *unit.  A null or empty name, no free unit, a mode out of range or a file
 * that cannot be opened reports QE_NOT_WRITE_FILE to `fail`.
 */
void x04acy(const char *filename, int mode, int *unit, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
