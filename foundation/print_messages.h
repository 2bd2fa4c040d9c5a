// Chapter print messages: the per-chapter tables of message templates and
// the writer that sends one message to the output a QelPrintRecord names.
#pragma once

#include <cstdio>

#include "foundation/qel_output.h"

namespace qel {

// The tables, indexed by message number.  Each ends with an empty entry
// ("G13" also holds one at 37, before the survival-analysis section).
inline constexpr int kPrintMessagesE04Size = 426;
inline constexpr int kPrintMessagesG13Size = 42;
inline constexpr int kPrintMessagesG02Size = 21;
inline constexpr int kPrintMessagesG03Size = 9;
inline constexpr int kPrintMessagesH02Size = 91;
extern const char *const kPrintMessagesE04[kPrintMessagesE04Size];
extern const char *const kPrintMessagesG13[kPrintMessagesG13Size];
extern const char *const kPrintMessagesG02[kPrintMessagesG02Size];
extern const char *const kPrintMessagesG03[kPrintMessagesG03Size];
extern const char *const kPrintMessagesH02[kPrintMessagesH02Size];

struct PrintMessageTable {
  const char *const *entries;
  int size;
};

// The table whose prefix equals `chapter` exactly ("E04", "G13", "G02",
// "G03", "H02"); entries null and size 0 for any other prefix.
PrintMessageTable qel_print_message_table(const char *chapter);

// A caller's hook on the messages of a record: while `print` is 0 the
// messages are not printed; `fn`, when set, receives every message (its
// text, name included), its number and `user`.  No routine of the library
// passes one.
struct PrintHook {
  int print;
  void *user;
  void (*fn)(const char *text, int msgno, void *user);
};

// Prints one message on the record's output: `text` is the formatted
// message (name, colon, separator, text), or null for the template at
// `msgno` of the record's chapter table.  The name, its colon and the one
// character after the colon are not printed.  A failure to open, write or
// close the output is stored in rec->error (78, 80, 79), after which the
// record prints nothing more.
void qel_print_message(QelPrintRecord *rec, const char *text, int msgno, const PrintHook *hook);

// Prepares the print record of a routine that prints on `outfile`: the four
// flags and the error cleared, the output name `outfile`, or "stdout" when
// it is null or empty, and the chapter prefix (not copied: a literal such as
// "G02").  A name longer than the record's field holds (511 characters)
// would be cut and might name another file: it is refused with
// QE_NOT_APPEND_FILE naming it under `routine`, the record is left as it
// was and false is returned.
bool qel_prepare_print_record(QelErrorRecord *fail, const char *routine, QelPrintRecord *rec,
                              const char *outfile, const char *chapter);

// A non-empty `outfile` must name a file that opens for appending ("stdin"
// does not) and closes again: otherwise QE_NOT_APPEND_FILE or
// QE_NOT_CLOSE_FILE naming it under `routine`, and false.  A null or empty
// name passes.
bool qel_check_append_file(QelErrorRecord *fail, const char *routine, const char *outfile);

// qel_prepare_print_record, then, for a named output (outfile neither null
// nor empty), the check that it opens for appending and closes again:
// "stdin" or a file that does not open is refused with QE_NOT_APPEND_FILE,
// one that does not close with QE_NOT_CLOSE_FILE, each naming it under
// `routine`, and false is returned.
bool qel_prepare_print_file(QelErrorRecord *fail, const char *routine, QelPrintRecord *rec, const char *outfile,
                            const char *chapter);

// Opens the record's output for one message into *out ("stdout" and
// "stderr" name the library's streams, anything else a file opened for
// appending), or stores 78 in rec->error.
void qel_open_print_output(std::FILE **out, QelPrintRecord *rec);

}  // namespace qel
