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
//     if (!(*x > 0.0)) frame.fail<99999>(*x);
//     ...
//     frame.finish(ifail);
//   }
//
//   // The public routine, after the worker returned a non-zero IFAIL:
//   qel_report_worker_failure<kS14acfFailures>(fail, "s14acc", ifail, errbuf);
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
// formats must parse, the values given to fail<>() must suit the edits in
// number and kind, and the public template must not ask for more values
// than the record carries.  The first failure wins: later fail<>() calls
// change nothing.
//
// By-value workers (IFAIL only) declare their failures as C templates:
//
//   constexpr ValueWorkerFailure kS14adfValueFailures[] = {
//       {1, " ** On entry, X.le.0.0 : X = %13.5e"}, ...};
//   ValueWorkerFrame<kS14adfValueFailures> frame("S14ADF");
//   if (!(x > 0.0)) frame.fail<0>(x);        // the row by its index
//   return *ifail = frame.finish(*ifail);
#ifndef QEL_FOUNDATION_WORKER_FRAME_H
#define QEL_FOUNDATION_WORKER_FRAME_H

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/fortran_format.h"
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

// One failure of a by-reference worker.
struct WorkerFailure {
  int ierror = 0;                // failure number, IFAIL on exit
  int message = 0;               // message number in the coded record
  const char *lines = nullptr;   // Fortran format of the message lines
  int code = 0;                  // public routine's code; 0: none decodes it
  const char *text = nullptr;    // public template ("%s" per value word); null: table text
  const char *record = nullptr;  // edits of the record's values; null: those of `lines`
  int count = -1;                // count written in the record; -1: the number of values
};

// One failure of a by-value worker: its failure number and its message, a
// C template (null: the exit prints no message line).
struct ValueWorkerFailure {
  int ierror = 0;
  const char *text = nullptr;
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

// The most value words a public routine reads back from a record.
inline constexpr int kMaxValueWords = 4;

constexpr bool row_is_valid(const WorkerFailure &row) {
  if (row.ierror == 0 || row.lines == nullptr) return false;
  const EditList lines = scan_format_edits(row.lines);
  if (!lines.valid) return false;
  if (row.record != nullptr && !same_kinds(lines, scan_item_edits(row.record))) return false;
  if (row.code == 0) return row.text == nullptr;
  const int words = text_conversions(public_template(row));
  return words >= 0 && words <= lines.count && words <= kMaxValueWords;
}

// `Rows`: a C array or a std::array of WorkerFailure.
template <class Rows>
constexpr bool rows_are_valid(const Rows &rows) {
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    if (!row_is_valid(rows[i])) return false;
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
  // carries a computed index, e.g. where an iteration stopped).
  void fail_with(const WorkerFailure &row, std::initializer_list<FortranItem> values, int ierror = 0);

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

// Reads the record back and reports the row's message (public side).
void report_worker_failure(QelErrorRecord *fail, const char *routine, int ifail, const char *errbuf,
                           const WorkerFailure *rows, std::size_t count);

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
  void fail(const V &...values) {
    fail_with(Rows[static_cast<std::size_t>(detail::row_index(Rows, Message))], {FortranItem(values)...});
  }

  // The same failure with a failure number computed at run time (an index
  // or a count) in place of the row's: IFAIL on exit and the coded record
  // both hold it; a number of 0 is no failure.
  template <int Message, class... V>
    requires(detail::ref_row_accepts<Rows, Message, V...>())
  void fail_numbered(int ierror, const V &...values) {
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
  detail::report_worker_failure(fail, routine, ifail, errbuf, std::data(Rows), std::size(Rows));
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
  void fail(const V &...values) {
    constexpr const char *text = Rows[Index].text;
    if (!take(static_cast<int>(Index), Rows[Index].ierror, text != nullptr)) return;
    if constexpr (text != nullptr) {
      constexpr Conversions c = parse_conversions(text);
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        fill(text, detail::pass<c.kind[I]>(values)...);
      }(std::index_sequence_for<V...>{});
    }
  }

  // The failure of row `Index`, which has no message text, with a failure
  // number computed at run time (non-zero) in place of the row's.
  template <std::size_t Index>
    requires(detail::value_row_accepts<Rows, Index>() && Rows[Index].text == nullptr)
  void fail_numbered(int ierror) {
    if (ierror != 0) take(static_cast<int>(Index), ierror, false);
  }
};

}  // namespace qel

#endif
