// Chapter print messages: the per-chapter tables of message templates, the
// typed call that prints one of them, and the writer that sends a message to
// the output a QelPrintRecord names.
//
// A routine prints a message by its name; the template's conversions are
// read at compile time, and a call whose arguments do not suit them, in
// number or in kind, does not compile:
//
//   qel_print<PrintE04::QM_NUM_VAR>(rec, n);              // "... %3ld\n"
//   qel_print<PrintG02::QM_G02_A>(rec, a, last ? '\n' : ' ');  // "%10.2e%c"
//   qel_print<PrintE04::QM_SOLN_RES>(rec);                 // no conversion
#pragma once

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <utility>

#include "foundation/qel_output.h"
#include "foundation/report.h"

namespace qel {

// ---------------------------------------------------------------------------
// The tables, generated from one list per chapter (foundation/print_list_*.h)

// The names of each chapter's messages, valued by message number:
// PrintE04::QM_OPT_RES is message 2 of the table "E04".  Unused messages
// have no name, so that nothing prints them.
#define QEL_PRINT_MESSAGE(number, name, text) name = number,
#define QEL_PRINT_UNUSED(number, name)
#define QEL_PRINT_DUMMY(number, text)
#define QEL_PRINT_END(number)
enum class PrintE04 : int {
#include "foundation/print_list_e04.h"
};
enum class PrintG13 : int {
#include "foundation/print_list_g13.h"
};
enum class PrintG02 : int {
#include "foundation/print_list_g02.h"
};
enum class PrintG03 : int {
#include "foundation/print_list_g03.h"
};
enum class PrintH02 : int {
#include "foundation/print_list_h02.h"
};
#undef QEL_PRINT_MESSAGE
#undef QEL_PRINT_UNUSED
#undef QEL_PRINT_DUMMY
#undef QEL_PRINT_END

// The templates, indexed by message number.  Each table ends with an empty
// entry ("G13" also holds one at 37, before the survival-analysis section).
#define QEL_PRINT_MESSAGE(number, name, text) #name ":" text,
#define QEL_PRINT_UNUSED(number, name) "",
#define QEL_PRINT_DUMMY(number, text) ":" text,
#define QEL_PRINT_END(number) "",
inline constexpr const char *kPrintMessagesE04[] = {
#include "foundation/print_list_e04.h"
};
inline constexpr const char *kPrintMessagesG13[] = {
#include "foundation/print_list_g13.h"
};
inline constexpr const char *kPrintMessagesG02[] = {
#include "foundation/print_list_g02.h"
};
inline constexpr const char *kPrintMessagesG03[] = {
#include "foundation/print_list_g03.h"
};
inline constexpr const char *kPrintMessagesH02[] = {
#include "foundation/print_list_h02.h"
};
#undef QEL_PRINT_MESSAGE
#undef QEL_PRINT_UNUSED
#undef QEL_PRINT_DUMMY
#undef QEL_PRINT_END

// The message numbers as the lists give them, to check that every list
// numbers its entries 0, 1, 2, ... without a gap.
#define QEL_PRINT_MESSAGE(number, name, text) number,
#define QEL_PRINT_UNUSED(number, name) number,
#define QEL_PRINT_DUMMY(number, text) number,
#define QEL_PRINT_END(number) number,
namespace detail {
inline constexpr int kPrintNumbersE04[] = {
#include "foundation/print_list_e04.h"
};
inline constexpr int kPrintNumbersG13[] = {
#include "foundation/print_list_g13.h"
};
inline constexpr int kPrintNumbersG02[] = {
#include "foundation/print_list_g02.h"
};
inline constexpr int kPrintNumbersG03[] = {
#include "foundation/print_list_g03.h"
};
inline constexpr int kPrintNumbersH02[] = {
#include "foundation/print_list_h02.h"
};

template <std::size_t N>
constexpr bool numbered_in_order(const int (&numbers)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (numbers[i] != static_cast<int>(i)) return false;
  return true;
}
}  // namespace detail
#undef QEL_PRINT_MESSAGE
#undef QEL_PRINT_UNUSED
#undef QEL_PRINT_DUMMY
#undef QEL_PRINT_END

static_assert(detail::numbered_in_order(detail::kPrintNumbersE04), "E04 print messages out of order");
static_assert(detail::numbered_in_order(detail::kPrintNumbersG13), "G13 print messages out of order");
static_assert(detail::numbered_in_order(detail::kPrintNumbersG02), "G02 print messages out of order");
static_assert(detail::numbered_in_order(detail::kPrintNumbersG03), "G03 print messages out of order");
static_assert(detail::numbered_in_order(detail::kPrintNumbersH02), "H02 print messages out of order");

inline constexpr int kPrintMessagesE04Size = static_cast<int>(std::size(kPrintMessagesE04));
inline constexpr int kPrintMessagesG13Size = static_cast<int>(std::size(kPrintMessagesG13));
inline constexpr int kPrintMessagesG02Size = static_cast<int>(std::size(kPrintMessagesG02));
inline constexpr int kPrintMessagesG03Size = static_cast<int>(std::size(kPrintMessagesG03));
inline constexpr int kPrintMessagesH02Size = static_cast<int>(std::size(kPrintMessagesH02));

// Each chapter's table, by the type of its names.
template <class Entry>
struct PrintChapter;
template <>
struct PrintChapter<PrintE04> {
  static constexpr const char *const *entries = kPrintMessagesE04;
  static constexpr int size = kPrintMessagesE04Size;
};
template <>
struct PrintChapter<PrintG13> {
  static constexpr const char *const *entries = kPrintMessagesG13;
  static constexpr int size = kPrintMessagesG13Size;
};
template <>
struct PrintChapter<PrintG02> {
  static constexpr const char *const *entries = kPrintMessagesG02;
  static constexpr int size = kPrintMessagesG02Size;
};
template <>
struct PrintChapter<PrintG03> {
  static constexpr const char *const *entries = kPrintMessagesG03;
  static constexpr int size = kPrintMessagesG03Size;
};
template <>
struct PrintChapter<PrintH02> {
  static constexpr const char *const *entries = kPrintMessagesH02;
  static constexpr int size = kPrintMessagesH02Size;
};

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

// ---------------------------------------------------------------------------
// The typed print call

// Size of the buffer in which one message is formatted: a template with an
// output file name (at most 511 characters) and fixed-point values of any
// magnitude fits; a longer text is cut at kPrintMessageSize - 1 characters.
inline constexpr std::size_t kPrintMessageSize = 1536;

template <auto Entry>
inline constexpr const char *kPrintTemplate = PrintChapter<decltype(Entry)>::entries[static_cast<int>(Entry)];

template <auto Entry>
inline constexpr Conversions kPrintConversionsOf = parse_conversions(kPrintTemplate<Entry>);

// The template of `Entry` as the formatter reads it ("%ld" takes 64 bits).
template <auto Entry>
inline constexpr auto kPrintFormatOf =
    detail::widened<detail::widen_template(kPrintTemplate<Entry>, nullptr)>(kPrintTemplate<Entry>);

// True when qel_print<Entry> with arguments of types A... compiles: Entry
// names a message of a chapter table, and the arguments suit its template.
template <auto Entry, class... A>
concept PrintArguments = requires { PrintChapter<decltype(Entry)>::size; } && kPrintConversionsOf<Entry>.valid &&
                         detail::all_fit<A...>(kPrintConversionsOf<Entry>);

// Prints message `Entry` on the record's output, its template filled with
// the arguments ("%ld" takes any integer, "%e" any real, "%s" a text, "%c"
// a character).
template <auto Entry, class... A>
  requires PrintArguments<Entry, A...>
void qel_print(QelPrintRecord *rec, const A &...args) {
  constexpr int number = static_cast<int>(Entry);
  if constexpr (sizeof...(A) == 0) {
    qel_print_message(rec, kPrintTemplate<Entry>, number, nullptr);
  } else {
    char text[kPrintMessageSize];
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      constexpr Conversions c = kPrintConversionsOf<Entry>;
      detail::format_filled(text, sizeof text, kPrintFormatOf<Entry>.text, detail::pass<c.kind[I]>(args)...);
    }(std::index_sequence_for<A...>{});
    qel_print_message(rec, text, number, nullptr);
  }
}

}  // namespace qel
