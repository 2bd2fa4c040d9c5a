// The one worker frame of the library.
//
// A worker declares each of its failures once, as a row, and the frame
// builds everything else from the rows: the message records, the coded
// error record, the exit, and, on the public routine's side, the report.
//
// By-reference workers (coded record and IFAIL):
//
//   constexpr WorkerFailure kS14acfFailures[] = {
//       {.ierror = 1, .message = 99999,
//        .lines = "(' ** On entry, X .le. 0.0: X =',1PE13.5,'.')",
//        .code = QE_REAL, .text = "QE_REAL:\n    On entry, x = %s.\nConstraint: x > 0.0."},
//       ...};
//
//   double S14ACF(const double *x, char *errbuf, int errbuf_len, int *ifail) {
//     RefWorkerFrame<kS14acfFailures> frame("S14ACF", errbuf, errbuf_len);
//     if (!(*x > 0.0)) frame.fail_message<99999>(*x);
//     ...
//     frame.finish(ifail);
//   }
//
//   // The public routine, after the worker returned a non-zero IFAIL:
//   qel_report_worker_failure<kS14acfFailures>(fail, kName, ifail, errbuf);
//
// A row holds the failure number (IFAIL on exit), the message number of
// the coded record, the Fortran format of the message lines with one data
// edit per value, and the public routine's code and template (one "%s" per
// value word it shows, the first values in order; null: the table text of
// the code; code 0: no public routine decodes this failure).  The coded
// record is "(A,3(1X,I5)" followed by "1X," and the edit of each value, as
// the message line edits it, unless the row gives the record's edits
// itself (`record`); its count is the number of values unless the row
// states it (`count`: a complex value written as two parts counts once).  Every row is checked when the worker compiles: the
// formats must parse, the values given to fail_message<>() must suit the edits in
// number and kind, and the public template must not ask for more values
// than the record carries.  The first failure wins: later calls
// change nothing.
//
// A public template may also show a value word typed and changed: a "%ld"
// conversion takes an integer word as a number, and `shown` names, for
// each conversion in order, the word it shows and whether a 1-based index
// is shown 0-based; the words may be shown in any order:
//
//   {.ierror = 1, .message = 99998, .lines = "(' ** IC(',I16,') = ',I16)",
//    .code = QE_INT_ARRAY,
//    .text = "QE_INT_ARRAY:\n    On entry, ic[%ld] is invalid, it contains %s.",
//    .shown = shown(zero_based(0), as_read(1))},
//
// The rows are checked at compile time against the words' edits: an
// integer conversion needs an integer edit, a real one a real edit, and
// only an integer may be shifted.  A word that does not read as its
// conversion needs at run time is reported as QE_INTERNAL_ERROR.
//
// By-value workers (IFAIL only) declare their failures as C templates:
//
//   constexpr ValueWorkerFailure kS14adfValueFailures[] = {
//       {1, " ** On entry, X.le.0.0 : X = %13.5e"}, ...};
//   ValueWorkerFrame<kS14adfValueFailures> frame("S14ADF");
//   if (!(x > 0.0)) frame.fail_row<0>(x);        // the row by its index
//   return *ifail = frame.finish(*ifail);
//
// A worker whose two flavours share one body raises its failures by row
// position (`fail_row<i>(frame, ...)`) on either frame, the two tables
// paired by `TwinFrames`, which checks that they list the same failures.
//
// Each way of naming a failure has its own spelling, so that a line copied
// from one kind of worker to another does not compile instead of raising
// another failure: `fail_message<m>` names a by-reference row by its
// message number, `fail_row<i>` a row by its position (a by-value frame,
// or either frame of twins), and `PlainOutcome::fail_number<n>` a failure
// by its number (foundation/plain_worker.h).
//
// Workers without rows leave through the exits at the end of this file:
// the count record of the workers that count their invalid parameters
// (`qel_parameter_count_exit_f`, `qel_parameter_count_exit`), and the
// silent exit (`qel_silent_exit_f`) of auxiliaries that write no message
// records and of workers that pass on an inner call's failure number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "foundation/fortran_format.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/worker.h"

namespace qel {

// ---------------------------------------------------------------------------
// Data edits of a Fortran format, read at compile time

enum class EditKind : unsigned char { kInteger, kReal, kText };

struct DataEdit {
  EditKind kind = EditKind::kInteger;
  int scale = 0;    // scale factor in force (real edits)
  int begin = 0;    // the edit's text within the format, e.g. "E13.5"
  int length = 0;
};

inline constexpr int kMaxEdits = 8;

struct EditList {
  bool valid = true;
  int count = 0;
  DataEdit edit[kMaxEdits] = {};
};

namespace detail {

// A small reader of the formats that qel_fortran_write accepts: literals,
// nX, kP, /, :, Iw[.m], Fw.d, Ew.d, A[w] and repeated groups.  Only the
// data edits are kept, each as often as its repeat counts say.
class EditScanner {
 public:
  constexpr explicit EditScanner(const char *text) : text_(text) {}

  constexpr EditList scan_format() {
    EditList list;
    skip_blanks();
    if (at() != '(') return invalid();
    ++pos_;
    list = scan_list(true);
    if (!list.valid) return list;
    skip_blanks();
    if (at() != '\0') return invalid();
    return list;
  }

  // A list of edits without the outer parentheses ("1X,E13.5").
  constexpr EditList scan_items() {
    EditList list = scan_list(false);
    if (list.valid && at() != '\0') return invalid();
    return list;
  }

 private:
  static constexpr EditList invalid() {
    EditList list;
    list.valid = false;
    return list;
  }
  constexpr char at() const { return text_[pos_]; }
  static constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
  static constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
  constexpr void skip_blanks() {
    while (at() == ' ' || at() == '\t') ++pos_;
  }
  constexpr bool read_number(int &value) {
    skip_blanks();
    if (!is_digit(at())) return false;
    value = 0;
    while (is_digit(at())) {
      value = value * 10 + (at() - '0');
      if (value > 100000) return false;
      ++pos_;
    }
    return true;
  }
  static constexpr bool append(EditList &list, const DataEdit &e) {
    if (list.count == kMaxEdits) return false;
    list.edit[list.count++] = e;
    return true;
  }

  // Items up to the closing parenthesis (closed) or the end of the text.
  constexpr EditList scan_list(bool closed) {
    EditList list;
    for (;;) {
      skip_blanks();
      const char c = at();
      if (c == '\0') return closed ? invalid() : list;
      if (c == ')') {
        if (!closed) return invalid();
        ++pos_;
        return list;
      }
      if (c == ',' || c == '/' || c == ':') {
        ++pos_;
        continue;
      }
      if (c == '\'' || c == '"') {
        ++pos_;
        for (;;) {
          if (at() == '\0') return invalid();
          if (at() == c) {
            ++pos_;
            if (at() == c) {
              ++pos_;
              continue;
            }
            break;
          }
          ++pos_;
        }
        continue;
      }
      bool negative = false;
      if (c == '-' || c == '+') {
        negative = c == '-';
        ++pos_;
      }
      int count = 1;
      const bool has_count = read_number(count);
      skip_blanks();
      const char e = upper(at());
      if (e == 'P') {
        if (!has_count) return invalid();
        ++pos_;
        scale_ = negative ? -count : count;
        continue;
      }
      if (negative || count < 1) {
        if (!(e == 'X' && !negative)) return invalid();
      }
      if (e == 'X') {
        ++pos_;
        continue;
      }
      if (e == '(') {
        ++pos_;
        EditList group = scan_list(true);
        if (!group.valid) return group;
        for (int r = 0; r < count; ++r)
          for (int i = 0; i < group.count; ++i)
            if (!append(list, group.edit[i])) return invalid();
        continue;
      }
      DataEdit edit;
      edit.begin = pos_;
      ++pos_;
      int w = 0;
      int d = 0;
      switch (e) {
        case 'I':
          edit.kind = EditKind::kInteger;
          if (!read_number(w)) return invalid();
          if (at() == '.') {
            ++pos_;
            if (!read_number(d)) return invalid();
          }
          break;
        case 'E':
        case 'F':
          edit.kind = EditKind::kReal;
          edit.scale = scale_;
          if (!read_number(w) || at() != '.') return invalid();
          ++pos_;
          if (!read_number(d)) return invalid();
          break;
        case 'A':
          edit.kind = EditKind::kText;
          read_number(w);
          break;
        default:
          return invalid();
      }
      edit.length = pos_ - edit.begin;
      for (int r = 0; r < count; ++r)
        if (!append(list, edit)) return invalid();
    }
  }

  const char *text_;
  int pos_ = 0;
  int scale_ = 0;
};

}  // namespace detail

// The data edits of a format with its parentheses ("(' ** X =',1PE13.5)").
constexpr EditList scan_format_edits(const char *format) {
  if (format == nullptr) {
    EditList list;
    list.valid = false;
    return list;
  }
  return detail::EditScanner(format).scan_format();
}

// The data edits of a bare list of edits ("1X,E13.5,1X,I16").
constexpr EditList scan_item_edits(const char *items) {
  if (items == nullptr) return EditList{};
  return detail::EditScanner(items).scan_items();
}

// ---------------------------------------------------------------------------
// Rows

// The most value words a public routine reads back from a record.
inline constexpr int kMaxValueWords = 4;

// How one conversion of a public template takes a value word of the coded
// record: which word (0-based among the values; -1: the conversion's own
// position) and what is subtracted from an integer word before it is shown
// (1: a worker's 1-based index shown 0-based, as the public routine counts).
struct ShownValue {
  int word = -1;
  int less = 0;
};

// The value words a public template shows, one per conversion; empty: the
// conversions take the words in order, as read.
struct ShownValues {
  int count = 0;
  ShownValue value[kMaxValueWords] = {};
};

// A value word shown as the record holds it.
constexpr ShownValue as_read(int word) { return {word, 0}; }
// An integer value word, a 1-based index, shown 0-based ("ic[%ld]").
constexpr ShownValue zero_based(int word) { return {word, 1}; }
// The words a template shows, in the order of its conversions.
template <class... S>
constexpr ShownValues shown(S... values) {
  static_assert(sizeof...(S) <= kMaxValueWords, "a public template shows at most four value words");
  return ShownValues{static_cast<int>(sizeof...(S)), {values...}};
}

// The message number of a coded record whose worker failed but could not
// build its message for want of memory: never a row's number.
inline constexpr int kAllocationFailedMessage = -1;

// One failure of a by-reference worker.
struct WorkerFailure {
  int ierror = 0;                // failure number, IFAIL on exit
  int message = 0;               // message number in the coded record
  const char *lines = nullptr;   // Fortran format of the message lines
  int code = 0;                  // public routine's code; 0: none decodes it
  const char *text = nullptr;    // public template ("%s" per value word); null: table text
  const char *record = nullptr;  // edits of the record's values; null: those of `lines`
  int count = -1;                // count written in the record; -1: the number of values
  ShownValues shown = {};        // the words the public template shows; empty: in order
};

namespace detail {

constexpr bool same_kinds(const EditList &a, const EditList &b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count; ++i)
    if (a.edit[i].kind != b.edit[i].kind) return false;
  return true;
}

// The template a public routine fills for `row` (null when none).
constexpr const char *public_template(const WorkerFailure &row) {
  if (row.code == 0) return nullptr;
  if (row.text != nullptr) return row.text;
  if (row.code < 0 || row.code >= kMessageTableSize - 1) return nullptr;
  return kMessageTable[static_cast<std::size_t>(row.code)];
}

// The value word that conversion `k` of a row's public template shows.
constexpr ShownValue shown_at(const WorkerFailure &row, int k) {
  if (row.shown.count == 0) return as_read(k);
  const ShownValue v = row.shown.value[k];
  return v.word >= 0 ? v : ShownValue{k, v.less};
}

// True when a conversion of `kind` can show a value word written with an
// edit of `edit` (less: subtracted from it): a text conversion shows any
// word as read, an integer conversion an integer word, a real conversion a
// real word, a character conversion the first character of a text word.
constexpr bool conversion_shows(ArgKind kind, EditKind edit, int less) {
  switch (kind) {
    case ArgKind::kText:
      return less == 0;
    case ArgKind::kInt:
    case ArgKind::kLong:
      return edit == EditKind::kInteger;
    case ArgKind::kReal:
      return edit == EditKind::kReal && less == 0;
    case ArgKind::kChar:
      return edit == EditKind::kText && less == 0;
  }
  return false;
}

// The value words a row's public template needs read (the highest it shows).
constexpr int words_needed(const WorkerFailure &row) {
  const Conversions c = parse_conversions(public_template(row));
  int needed = 0;
  for (int k = 0; k < c.count; ++k)
    if (shown_at(row, k).word + 1 > needed) needed = shown_at(row, k).word + 1;
  return needed;
}

constexpr bool row_is_valid(const WorkerFailure &row) {
  if (row.ierror == 0 || row.lines == nullptr) return false;
  const EditList lines = scan_format_edits(row.lines);
  if (!lines.valid) return false;
  if (row.record != nullptr && !same_kinds(lines, scan_item_edits(row.record))) return false;
  if (row.code == 0) return row.text == nullptr && row.shown.count == 0;
  const Conversions c = parse_conversions(public_template(row));
  if (!c.valid || c.count > kMaxValueWords) return false;
  if (row.shown.count != 0 && row.shown.count != c.count) return false;
  for (int k = 0; k < c.count; ++k) {
    const ShownValue v = shown_at(row, k);
    if (v.word < 0 || v.word >= lines.count || v.word >= kMaxValueWords) return false;
    if (!conversion_shows(c.kind[k], lines.edit[v.word].kind, v.less)) return false;
  }
  return true;
}

// `Rows`: a C array or a std::array of WorkerFailure.
template <class Rows>
constexpr bool rows_are_valid(const Rows &rows) {
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    if (!row_is_valid(rows[i])) return false;
    if (rows[i].message == kAllocationFailedMessage) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (rows[j].message == rows[i].message) return false;
  }
  return true;
}

template <class Rows>
constexpr int row_index(const Rows &rows, int message) {
  for (std::size_t i = 0; i < std::size(rows); ++i)
    if (rows[i].message == message) return static_cast<int>(i);
  return -1;
}

// A text item of a write: a C text, one character, or a text with its length.
template <class T>
inline constexpr bool is_fortran_text_v =
    is_text_v<T> || std::is_same_v<T, char> || std::is_same_v<T, std::string_view> || std::is_same_v<T, std::string>;

template <class T>
constexpr bool value_suits(EditKind kind) {
  using U = std::remove_cvref_t<T>;
  switch (kind) {
    case EditKind::kInteger:
      return std::is_integral_v<U> && !std::is_same_v<U, bool> && !std::is_same_v<U, char>;
    case EditKind::kReal:
      return std::is_floating_point_v<U>;
    case EditKind::kText:
      return is_fortran_text_v<U>;
  }
  return false;
}

template <class... V>
constexpr bool values_suit(const EditList &edits) {
  if (!edits.valid || edits.count != static_cast<int>(sizeof...(V))) return false;
  int i = 0;
  return (value_suits<V>(edits.edit[i++].kind) && ...);
}

// True when a failure with message number `Message` and values V... can be
// raised on a frame with rows `Rows`.
template <const auto &Rows, int Message, class... V>
constexpr bool ref_row_accepts() {
  const int index = row_index(Rows, Message);
  return index >= 0 && values_suit<V...>(scan_format_edits(Rows[static_cast<std::size_t>(index)].lines));
}

// The same for row `Index` of a by-value worker's rows.
template <const auto &Rows, std::size_t Index, class... V>
constexpr bool value_row_accepts() {
  if (Index >= std::size(Rows)) return false;
  const ValueWorkerFailure &row = Rows[Index];
  if (row.ierror == 0) return false;
  if (row.text == nullptr) return sizeof...(V) == 0;
  return all_fit<V...>(parse_conversions(row.text));
}

// Run-time state of a by-reference worker's call.
class RefFrameState {
 public:
  static constexpr int kMaxRecords = 8;

  RefFrameState(const char *name, char *errbuf, int errbuf_len);
  RefFrameState(const RefFrameState &) = delete;
  RefFrameState &operator=(const RefFrameState &) = delete;

  bool failed() const { return ierror_ != 0; }
  int ierror() const { return ierror_; }
  void finish(int *ifail);

 protected:
  // ierror != 0 replaces the row's failure number (a worker whose IFAIL
  // carries a computed index, e.g. where an iteration stopped).  When the
  // memory to build the message runs out, the failure is kept without its
  // message lines and the coded record names the allocation failure
  // (kAllocationFailedMessage), which the public routine reports as
  // QE_ALLOC_FAIL.
  void fail_with(const WorkerFailure &row, std::initializer_list<FortranItem> values, int ierror = 0) noexcept;

 private:
  const char *name_;
  char *errbuf_;
  int ierror_ = 0;
  int nrec_ = 0;
  char records_[kMaxRecords * kMessageRecordLength];
};

// Run-time state of a by-value worker's call.
class ValueFrameState {
 public:
  explicit ValueFrameState(const char *name) : name_(name) { text_[0] = '\0'; }
  ValueFrameState(const ValueFrameState &) = delete;
  ValueFrameState &operator=(const ValueFrameState &) = delete;

  bool failed() const { return ierror_ != 0; }
  int ierror() const { return ierror_; }
  // The index of the row that failed (-1 while none has): several rows may
  // share a failure number, and a public routine reports by row.
  int row() const { return row_; }
  // The by-value exit: 0 at once for success, else what it returns.
  int finish(int ifail);

 protected:
  // Takes the failure when it is the first; the text is then filled.
  bool take(int row, int ierror, bool has_text);
  void fill(const char *format, ...);

 private:
  const char *name_;
  int ierror_ = 0;
  int row_ = -1;
  bool has_text_ = false;
  char text_[kMessageSize];
};

// The public side's reading of a record: stores IFAIL in fail->errnum
// (non-null record) and returns the index of the row whose message number
// the record holds; -1 after reporting QE_ALLOC_FAIL when the record says
// the message could not be built for want of memory, or QE_INTERNAL_ERROR
// when the record cannot be read or no row with a public template has its
// number.
int worker_failure_row(QelErrorRecord *fail, const char *routine, int ifail, const char *errbuf,
                       const WorkerFailure *rows, std::size_t count);

// The value of a word as a conversion of `kind` takes it, `less`
// subtracted from an integer (read whole, in 64 bits); false when the word
// does not read as one.
bool integer_word(const char *word, int less, std::int64_t *value);
bool real_word(const char *word, double *value);

template <ArgKind kind, ShownValue v>
auto word_value(const CodedErrorValues &values, bool &ok) {
  const char *word = values.value[v.word];
  if constexpr (kind == ArgKind::kText) {
    return word;
  } else if constexpr (kind == ArgKind::kInt || kind == ArgKind::kLong) {
    std::int64_t value = 0;
    if (!integer_word(word, v.less, &value)) ok = false;
    if constexpr (kind == ArgKind::kInt) {
      if (value < INT32_MIN || value > INT32_MAX) ok = false;
      return ok ? static_cast<int>(value) : 0;
    } else {
      return value;
    }
  } else if constexpr (kind == ArgKind::kReal) {
    double value = 0.0;
    if (!real_word(word, &value)) ok = false;
    return value;
  } else {
    return static_cast<int>(word[0]);
  }
}

// The public template of row `I` of `Rows` as the formatter reads it
// ("%ld" takes 64 bits).
template <const auto &Rows, std::size_t I>
inline constexpr auto kPublicFormatOf =
    widened<widen_template(public_template(Rows[I]), nullptr)>(public_template(Rows[I]));

// The C template of row `I` of a by-value worker's `Rows`, the same way.
template <const auto &Rows, std::size_t I>
inline constexpr auto kValueFormatOf = widened<widen_template(Rows[I].text, nullptr)>(Rows[I].text);

// Reports row `I` of `Rows` from the record: its template filled with the
// value words it shows, each as its conversion takes it.
template <const auto &Rows, std::size_t I>
void report_worker_row(QelErrorRecord *fail, const char *routine, const char *errbuf) {
  constexpr const WorkerFailure &row = Rows[I];
  constexpr const char *text = public_template(row);
  constexpr Conversions c = parse_conversions(text);
  if constexpr (c.count == 0) {
    qel_error_report(text, row.code, routine, fail);
  } else {
    constexpr int needed = words_needed(row);
    CodedErrorValues values{};
    if (qel_coded_error_read_values(errbuf, needed, &values) != 4 + needed) {
      qel_error_report(nullptr, QE_INTERNAL_ERROR, routine, fail);
      return;
    }
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      bool ok = true;
      const auto args = std::make_tuple(word_value<c.kind[K], shown_at(row, static_cast<int>(K))>(values, ok)...);
      if (!ok) {
        qel_error_report(nullptr, QE_INTERNAL_ERROR, routine, fail);
        return;
      }
      report_filled(fail, routine, row.code, kPublicFormatOf<Rows, I>.text, std::get<K>(args)...);
    }(std::make_index_sequence<static_cast<std::size_t>(c.count)>{});
  }
}

}  // namespace detail

// One call of a by-reference worker with the failures `Rows`.  The
// constructor checks the record's length (fatal below 200) and sets it to
// "NONE"; finish() terminates the record and leaves through the
// by-reference exit, storing what it returns in IFAIL.
template <const auto &Rows>
class RefWorkerFrame : public detail::RefFrameState {
  static_assert(detail::rows_are_valid(Rows),
                "a failure row does not parse, repeats a message number or fills its public "
                "template with more values than its record carries");

 public:
  RefWorkerFrame(const char *name, char *errbuf, int errbuf_len) : RefFrameState(name, errbuf, errbuf_len) {}

  // The failure whose row has message number `Message`, with its values,
  // which must suit the data edits of the row's message lines.
  template <int Message, class... V>
    requires(detail::ref_row_accepts<Rows, Message, V...>())
  void fail_message(const V &...values) {
    fail_with(Rows[static_cast<std::size_t>(detail::row_index(Rows, Message))], {FortranItem(values)...});
  }

  // The same failure with a failure number computed at run time (an index
  // or a count) in place of the row's: IFAIL on exit and the coded record
  // both hold it; a number of 0 is no failure.
  template <int Message, class... V>
    requires(detail::ref_row_accepts<Rows, Message, V...>())
  void fail_message_numbered(int ierror, const V &...values) {
    if (ierror == 0) return;
    fail_with(Rows[static_cast<std::size_t>(detail::row_index(Rows, Message))], {FortranItem(values)...},
              ierror);
  }
};

// The report of a public routine whose by-reference worker (failures
// `Rows`) returned IFAIL != 0: stores IFAIL in fail->errnum (non-null
// record), reads the coded record, and reports the row of its message
// number with the template filled by the record's value words.  A record
// that cannot be read, or a message number without a public row, is
// reported as QE_INTERNAL_ERROR.
template <const auto &Rows>
void qel_report_worker_failure(QelErrorRecord *fail, const char *routine, int ifail, const char *errbuf) {
  static_assert(detail::rows_are_valid(Rows), "invalid failure rows");
  const int index = detail::worker_failure_row(fail, routine, ifail, errbuf, std::data(Rows), std::size(Rows));
  if (index < 0) return;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((index == static_cast<int>(I) ? detail::report_worker_row<Rows, I>(fail, routine, errbuf) : void()), ...);
  }(std::make_index_sequence<std::size(Rows)>{});
}

// One call of a by-value worker with the failures `Rows`.
template <const auto &Rows>
class ValueWorkerFrame : public detail::ValueFrameState {
 public:
  explicit ValueWorkerFrame(const char *name) : ValueFrameState(name) {}

  // The failure of row `Index`, its template filled with the values, which
  // must suit the template's conversions.
  template <std::size_t Index, class... V>
    requires(detail::value_row_accepts<Rows, Index, V...>())
  void fail_row(const V &...values) {
    constexpr const char *text = Rows[Index].text;
    if (!take(static_cast<int>(Index), Rows[Index].ierror, text != nullptr)) return;
    if constexpr (text != nullptr) {
      constexpr Conversions c = parse_conversions(text);
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        fill(detail::kValueFormatOf<Rows, Index>.text, detail::pass<c.kind[I]>(values)...);
      }(std::index_sequence_for<V...>{});
    }
  }

  // The failure of row `Index`, which has no message text, with a failure
  // number computed at run time (non-zero) in place of the row's.
  template <std::size_t Index>
    requires(detail::value_row_accepts<Rows, Index>() && Rows[Index].text == nullptr)
  void fail_row_numbered(int ierror) {
    if (ierror != 0) take(static_cast<int>(Index), ierror, false);
  }
};

// ---------------------------------------------------------------------------
// One body for both flavours

// True when the by-reference rows and the by-value rows list the same
// failures in the same order (row i has the same failure number in both).
template <class RefRows, class ValueRows>
constexpr bool twin_rows_agree(const RefRows &ref, const ValueRows &value) {
  if (std::size(ref) != std::size(value)) return false;
  for (std::size_t i = 0; i < std::size(ref); ++i)
    if (ref[i].ierror != value[i].ierror) return false;
  return true;
}

// The two frames of a worker whose flavours share one body: the body takes
// either frame and raises failures by row position with fail_row<i>.
//
//   using G01fef = TwinFrames<kG01fefFailures, kG01fefValueFailures>;
//   template <class S, class Frame> double body(Frame &frame, ...) { ... fail_row<1>(frame, a, b); }
//   G01fef::Ref frame("G01FEF", errbuf, errbuf_len);    // by reference
//   G01fef::Value frame("G01FEF");                      // by value
//
// The entries run the body on their flavour's frame and leave through its
// exit, returning what the body returns:
//
//   double G01FEF(const double *p, ..., char *errbuf, int errbuf_len, int *ifail) {
//     return G01fef::run_ref("G01FEF", errbuf, errbuf_len, ifail,
//                            [&](auto &frame) { return body<BetaRefFlavour>(frame, *p, ...); });
//   }
template <const auto &RefRows, const auto &ValueRows>
struct TwinFrames {
  static_assert(twin_rows_agree(RefRows, ValueRows),
                "the two flavours' rows must list the same failures in the same order");
  using Ref = RefWorkerFrame<RefRows>;
  using Value = ValueWorkerFrame<ValueRows>;

  // By reference: the record in errbuf, the exit's IFAIL in *ifail.
  template <class Body>
  static auto run_ref(const char *name, char *errbuf, int errbuf_len, int *ifail, Body &&body) {
    Ref frame(name, errbuf, errbuf_len);
    if constexpr (std::is_void_v<decltype(body(frame))>) {
      body(frame);
      frame.finish(ifail);
    } else {
      const auto result = body(frame);
      frame.finish(ifail);
      return result;
    }
  }

  // By value: the exit's IFAIL in *ifail.
  template <class Body>
  static auto run_value(const char *name, int *ifail, Body &&body) {
    Value frame(name);
    if constexpr (std::is_void_v<decltype(body(frame))>) {
      body(frame);
      *ifail = frame.finish(*ifail);
    } else {
      const auto result = body(frame);
      *ifail = frame.finish(*ifail);
      return result;
    }
  }
};

// Row `Index` of a by-reference worker's table, named by its position.
template <std::size_t Index, const auto &Rows, class... V>
void fail_row(RefWorkerFrame<Rows> &frame, const V &...values) {
  frame.template fail_message<Rows[Index].message>(values...);
}

// Row `Index` of a by-value worker's table.
template <std::size_t Index, const auto &Rows, class... V>
void fail_row(ValueWorkerFrame<Rows> &frame, const V &...values) {
  frame.template fail_row<Index>(values...);
}

// The failure of row `Index` whose value is a letter argument: the
// by-reference row edits the character itself (A1), the by-value template
// takes it as a one-character text.
template <std::size_t Index, const auto &Rows>
void fail_row_letter(RefWorkerFrame<Rows> &frame, char letter) {
  fail_row<Index>(frame, letter);
}

template <std::size_t Index, const auto &Rows>
void fail_row_letter(ValueWorkerFrame<Rows> &frame, char letter) {
  const char text[2] = {letter, '\0'};
  fail_row<Index>(frame, static_cast<const char *>(text));
}

// ---------------------------------------------------------------------------
// Exits without rows
//
// Count-style parameter checks: a worker that tests every parameter and
// prints each invalid one through the invalid-parameter printers, counting
// them, leaves with one count record when the count is not 0.  Both return
// true when they took the exit (the worker then returns at once).

// By reference: the 46-character record "    The input parameters
// contained nn error(s)" and the by-reference exit with failure number -1.
bool qel_parameter_count_exit_f(const char *name, int count, int *ifail);

// By value: " ** The input parameters contained nn error(s)" and the by-value
// exit with failure number 1.
bool qel_parameter_count_exit(const char *name, int count, int *ifail);

// A by-reference worker that writes no message records: a silent auxiliary
// (an eigenvalue or refinement kernel, the Normal deviate of the
// distribution workers) whose caller reads only the failure number, and a
// worker that passes on the failure number of an inner call as its own.
// Takes the by-reference exit with `ierror` (0: success, silently) and no
// records, under the caller's IFAIL on entry, and returns the new IFAIL.
int qel_silent_exit_f(const char *name, int ierror, int caller_ifail);

}  // namespace qel
