/*
 * Output: plain text on the library's standard output or appended to a named
 * file, single lines on a caller's stream, the packed triangular matrix
 * printer, and the print record through which the statistics chapters send
 * their print messages.
 */
#pragma once

#include "foundation/qel_public.h"

#include <stdio.h>

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/*
 * Where a chapter's print messages go, and the first failure in writing
 * them.  The caller clears the four flags and `error`, copies the output
 * name into `outfile` ("stdout", "stderr" or a file name) and sets
 * `chapter` to the prefix of its message table.
 */
typedef struct QelPrintRecord {
  int opened;          /* 1 once the first message has tried to open the output */
  int to_stdout;       /* 1 once the output was found to be "stdout" */
  int to_stderr;       /* 1 once the output was found to be "stderr" */
  int reserved;        /* cleared by the caller, read by nobody */
  char outfile[512];   /* "stdout", "stderr" or a file name, NUL-terminated */
  const char *chapter; /* "E04", "G13", "G02", "G03" or "H02" */
  int error;           /* 0, or 78 (cannot open), 79 (cannot close), 80 (write error) */
} QelPrintRecord;

/*
 * Writes `text` unchanged (no newline added, not a format) on the library's
 * standard output when `outfile` is null, else appends it to the file named
 * `outfile`.  A failure to open, write or close ends the process with exit
 * status 1 after a line beginning "Unable To " on standard error.
 */
void x04bay(const char *outfile, const char *text);

/*
 * Writes the first `length` characters of `text` (fewer if its NUL comes
 * first) without trailing blanks, and a newline, on `stream`.  Returns the
 * number of characters written, or -1 when the stream reports an error; then
 * *ierr is 1, else 0.
 */
int x04bah(FILE *stream, const char *text, int length, int *ierr);

/*
 * Prints the n by n triangular matrix held in packed storage in `a`
 * (`order` Qel_RowMajor or Qel_ColMajor, `uplo` Qel_Upper or Qel_Lower,
 * `diag` Qel_NonRefDiag, Qel_NonUnitDiag or Qel_UnitDiag), with `title`
 * (null: none) and row and column numbers, in blocks of columns that fit an
 * 80-character line, on standard output (`outfile` null) or appended to the
 * file `outfile`.
 */
void x04ccc(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_DiagonalKind diag, int n,
            const double *a, const char *title, const char *outfile, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
