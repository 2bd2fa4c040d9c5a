// The worker failure protocol, the error exits and the output units.
//
// A worker is a function with column-major matrices that reports failure by
// a failure number.  A by-reference worker takes every argument by pointer,
// each character argument followed by its length, and ends with the coded
// error record (QelCodedError, 200 characters) and IFAIL; a by-value worker
// takes its scalars by value and ends with IFAIL.  IFAIL on entry says what a
// failure does:
//   1                        silent, control returns (what public routines pass)
//   -1                       printed, control returns
//   0                        printed, then hard failure
//   -13                      only the message records printed, control returns
//   positive, tens digit 0   silent, control returns
//   positive, tens digit >0  printed; last digit 1 returns, others: hard failure
//   other negative           silent, control returns
// A hard failure ends the process (status 1) in a by-reference exit and
// returns in a by-value exit.  On exit IFAIL holds the failure number
// (IERROR), 0 for success.
//
// Workers are written on the worker frame (foundation/worker_frame.h),
// which declares each failure once as a row and calls the primitives below:
// the coded record, the message records and the exits.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "foundation/fortran_format.h"
#include "foundation/qel_foundation.h"
#include "foundation/qel_units.h"

namespace qel {

// ---------------------------------------------------------------------------
// IFAIL conventions

// Length of the coded error record and of a worker's message record.
inline constexpr int kCodedErrorLength = 200;
inline constexpr int kMessageRecordLength = 80;

// The coded error record of a by-reference worker.  A public routine zeroes
// one (`QelCodedError errbuf = {};`) and passes it with kCodedErrorLength.
typedef char QelCodedError[kCodedErrorLength];

// True when an exit with this IFAIL prints the failure (-1, 0, -13, or
// positive with a non-zero tens digit).
bool qel_ifail_prints(int ifail);
// True when the failure is soft: |ifail mod 10| = 1 (truncating remainder).
bool qel_ifail_is_soft(int ifail);

// ---------------------------------------------------------------------------
// Character arguments and the coded error record

// Fatal check of a character argument of a by-reference routine: when
// `actual` is below `declared`, prints
// "CHARACTER actual arg LEN=<actual> shorter than dummy arg LEN=<declared>"
// on the standard error stream and ends the process with status 1.
void qel_check_char_length(int actual, int declared);

// Length of a character argument given with its length, without its
// trailing blanks (0 for a null text or a length that is not positive).
std::size_t qel_trimmed_length(const char *text, int length);

// Entry of a by-reference worker: checks that the record holds at least 200
// characters (fatal otherwise, as above) and sets it to "NONE" and 196
// blanks.
void qel_coded_error_start(char *errbuf, int errbuf_len);

// Writes a failure into the record from its first character: the items
// under `format` (e.g. "(A,3(1X,I5),1X,E13.5)" with the name, IERROR, the
// message number, the count and the values), blanks after them, and NUL in
// the 200th place.  Nothing is written past the 200 characters: a longer
// text (a long file name) is cut.
void qel_coded_error_write(char *errbuf, const char *format, std::initializer_list<FortranItem> items);

// Sets the 200th character to NUL (every path of a by-reference worker).
void qel_coded_error_finish(char *errbuf);

// The reading side.  The record is read as a text of at most 199
// characters whatever its 200th character holds.
struct CodedErrorHead {
  char name[7];  // at most 6 characters and NUL
  int ierror;
  int message;
};
// Reads "%6s %d %d"; true when all three items were read.
bool qel_coded_error_read_head(const char *errbuf, CodedErrorHead *head);

struct CodedErrorValues {
  char name[7];
  int ierror;
  int message;
  int count;
  char value[4][20];  // value words of at most 19 characters
};
// Reads "%6s %d %d %d" and `nvalues` (0 to 4) words " %19s"; returns the
// number of items read (4 + nvalues when the record holds what is expected).
int qel_coded_error_read_values(const char *errbuf, int nvalues, CodedErrorValues *out);

// ---------------------------------------------------------------------------
// Matrices

// b[j*ldb + i] = a[i*tda + j] for j < ncols, i < nrows: a row-major matrix
// with row stride tda into column-major storage with column stride ldb (or
// back, with the roles exchanged).  Nothing is written when ncols or nrows
// is not positive.
void qel_transpose_copy(int ncols, int nrows, const double *a, int tda, double *b, int ldb);

// ---------------------------------------------------------------------------
// Error exits.  All return IERROR (0 at once, silently, when IERROR is 0).

// By-value workers: prints on standard output; a hard failure returns too.
// The two trailing lengths are not used.
int qel_error_exit(int ifail, int ierror, const char *name, int nrec, const char *text, int name_len = 0,
                   int rec_len = 0);

// By-reference workers: prints the nrec records (rec_len characters each)
// on the error-message unit; a hard failure ends the process with status 1.
int qel_error_exit_f(const int *ifail, const int *ierror, const char *name, int name_len, const int *nrec,
                     const char *records, int rec_len);

// As qel_error_exit, naming a status variable in the abnormal-exit line; the
// message text goes to the standard error stream.  Trailing ints unused.
int qel_error_exit_named(int ifail, int ierror, const char *name, const char *variable, int nrec,
                         const char *text, int name_len = 0, int variable_len = 0, int rec_len = 0);

// As qel_error_exit_f, naming a status variable in the abnormal-exit line.
int qel_error_exit_named_f(const int *ifail, const int *ierror, const char *name, int name_len,
                           const char *variable, int variable_len, const int *nrec, const char *records,
                           int rec_len);

// The stop of a by-value hard failure: does nothing.
void qel_stop();

// ---------------------------------------------------------------------------
// Line writers

// By-value: a negative unit prints nothing; otherwise the first `length`
// characters of `text`, trailing blanks dropped, and a newline go to
// standard output, whatever the unit number.
void qel_print_line(int unit, const char *text, int length);

// By-reference: a negative unit prints nothing; otherwise the text without
// trailing blanks (at least one character: an all-blank text is one blank)
// is one line on the unit: 6 standard output, 0 standard error, a unit from
// 10 the file attached to it.  A unit with no file writes nothing.
void qel_print_line_f(const int *unit, const char *text, int length);

// `*n` records of `length` characters each, one after the other.
void qel_print_lines_f(const int *unit, const int *n, const char *records, int length);

// Formats the items (fortran_format.h) into lines and writes each with
// qel_print_line_f; used for the workers' monitoring lines.
void qel_print_formatted_f(int unit, const char *format, std::initializer_list<FortranItem> items) noexcept;

// ---------------------------------------------------------------------------
// Units

// Error-message unit of the by-reference side (initially 6): flag 0 stores
// it in *unit, flag 1 sets it from *unit, other flags do nothing.
void qel_error_unit(const int *iflag, int *unit);

// Advisory unit (initially 6): same flags, the flag by value.
void qel_advisory_unit(int iflag, int *unit);

// The unit table of the by-reference side: unit numbers 0 to kHighestUnit
// exist; 0 (standard error), 5 (standard input) and 6 (standard output)
// are connected from the start; files are attached from unit 10 upwards.
inline constexpr int kHighestUnit = 99;

// Prepares the unit table (nothing to do after the first call).
void qel_prepare_output_units();

// By-reference workers of the unit table (IFAIL convention above).
// X04ACZ: the first free unit from 10 (-1 and IFAIL 1 when none exists).
void X04ACZ(int *unit, char *errbuf, int errbuf_len, int *ifail);
// X04ACF: connects the file (filename_len characters) to the unit; mode 0
// read an existing file, 1 write, 2 append.
void X04ACF(int *unit, const char *filename, int filename_len, int *mode, char *errbuf, int errbuf_len,
            int *ifail);
// X04ADF: disconnects the unit.
void X04ADF(int *unit, char *errbuf, int errbuf_len, int *ifail);

// Test support: closes every attached file, resets the error-message and
// advisory units to 6.
void qel_reset_output_units_for_testing();

}  // namespace qel
