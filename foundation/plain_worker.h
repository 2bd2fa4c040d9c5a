// Workers that tell their public routine which failure occurred by IFAIL
// alone: the public side of their failures, declared once as rows.
//
// A worker that writes no coded record (a by-value worker, an internal
// worker of a chapter) returns a bare failure number.  Its rows say how the
// public routine reports each number: the public code, its template (null:
// the code's table text) and the arguments that fill the template, each a
// fixed text given in the row or a value word that the worker supplies when
// it fails:
//
//   inline constexpr PlainFailure kKmeansFailures[] = {
//       {.ierror = 2, .code = QE_NEG_WEIGHT_ELEMENT, .args = args("wt", word(0), word(1), "wt")},
//       {.ierror = 3, .code = QE_VAR_INCL_INDICATED, .args = args("nvar", word(0), "", "isx", word(1))},
//       {.ierror = 4, .code = QE_CLUSTER_EMPTY},
//   };
//
// A worker with value words fails through its outcome, whose values are
// checked at compile time against the conversions that show them; the
// first failure wins:
//
//   void qel_kmeans_worker(..., PlainOutcome<kKmeansFailures> &out) {
//     if (!(wt[i] >= 0.0)) return out.fail_number<2>(i, wt[i]);
//     ...
//   }
//
//   PlainOutcome<kKmeansFailures> out;                 // in the public routine
//   qel_kmeans_worker(..., out);
//   if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
//
// A by-value worker (its own interface, a message line per failure) gives
// each of its ValueWorkerFailure rows the public side that its routine
// reports, and the routine decodes the number it returned from the
// worker's own rows:
//
//   byval::G08EAF(..., &ifail);
//   if (qel_ifail_succeeded<byval::kG08eafFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
//
// (a row may also give a fixed integer, `args("ns", "ns", 20)`, and the
// routine may supply words of its own after the IFAIL).
//
// Both report the row of a non-zero number and return false, or return true
// for 0 and report nothing, leaving the success report to the routine.  A
// number without a row is reported as QE_INTERNAL_ERROR.  Every row is
// checked when the rows compile: its
// template must parse, its arguments must match its conversions in number,
// fixed texts may only fill "%s" conversions, a value word must show as one
// kind of conversion wherever it is used, and failure numbers are non-zero
// and distinct.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "foundation/message_table.h"
#include "foundation/report.h"

namespace qel {

// One argument of a public template: a fixed text, a fixed integer
// (`is_number`), or value word `word`.
struct PlainArgument {
  const char *text = nullptr;
  int word = -1;
  std::int64_t number = 0;
  bool is_number = false;
};

// A value word of the worker's failure, by its position among the values
// the worker passes (0-based).
struct PlainWord {
  int index;
};
constexpr PlainWord word(int index) { return PlainWord{index}; }

// The arguments of a row's template, in the order of its conversions.
struct PlainArguments {
  int count = 0;
  PlainArgument item[kMaxConversions] = {};
};

namespace detail {
constexpr PlainArgument plain_argument(const char *text) { return PlainArgument{text, -1, 0, false}; }
constexpr PlainArgument plain_argument(PlainWord w) { return PlainArgument{nullptr, w.index, 0, false}; }
constexpr PlainArgument plain_argument(int n) { return PlainArgument{nullptr, -1, n, true}; }
constexpr PlainArgument plain_argument(std::int64_t n) { return PlainArgument{nullptr, -1, n, true}; }
}  // namespace detail

template <class... A>
constexpr PlainArguments args(A... items) {
  static_assert(sizeof...(A) <= kMaxConversions, "too many arguments for one template");
  return PlainArguments{static_cast<int>(sizeof...(A)), {detail::plain_argument(items)...}};
}

// One failure of a worker that returns a bare IFAIL.
struct PlainFailure {
  int ierror = 0;              // failure number, IFAIL on exit
  int code = 0;                // the public routine's code
  const char *text = nullptr;  // the public template; null: the table text of `code`
  PlainArguments args = {};    // what fills the template's conversions
};

// One failure of a by-value worker: its failure number and its message, a
// C template (null: the exit prints no message line), and, where a public
// routine decodes the failure, how that routine reports it (`code`, the
// template `report`, null: the code's table text, and its `args`, as in a
// PlainFailure row).  A failure number is reported by the one row of that
// number that carries a code (rows sharing a number share its report); a
// number none of whose rows carries one is a failure the routine's checks
// exclude.  The public routine decodes the worker's own rows, so each
// failure is declared once:
//
//   constexpr ValueWorkerFailure kG08eafFailures[] = {
//       ...
//       {.ierror = 7, .text = " ** There are ties present in the sample ", .code = QE_G08EA_TIE},
//       ...};
//   if (qel_ifail_succeeded<byval::kG08eafFailures>(fail, kName, ifail)) ...
struct ValueWorkerFailure {
  int ierror = 0;
  const char *text = nullptr;
  int code = 0;
  const char *report = nullptr;
  PlainArguments args = {};
};

// The most value words a worker passes with one failure.
inline constexpr int kMaxPlainWords = 6;

namespace detail {

constexpr const char *plain_template(const PlainFailure &row) {
  if (row.text != nullptr) return row.text;
  if (row.code < 0 || row.code >= kMessageTableSize - 1) return nullptr;
  return kMessageTable[static_cast<std::size_t>(row.code)];
}

constexpr bool same_family(ArgKind a, ArgKind b) {
  const bool ai = a == ArgKind::kInt || a == ArgKind::kLong;
  const bool bi = b == ArgKind::kInt || b == ArgKind::kLong;
  return ai ? bi : a == b;
}

// The number of value words a row uses (one more than the highest index);
// -1 when the row is malformed.
constexpr int plain_word_count(const PlainFailure &row) {
  const char *text = plain_template(row);
  if (text == nullptr) return -1;
  const Conversions c = parse_conversions(text);
  if (!c.valid || c.count != row.args.count) return -1;
  int words = 0;
  ArgKind kinds[kMaxPlainWords] = {};
  bool seen[kMaxPlainWords] = {};
  for (int i = 0; i < c.count; ++i) {
    const PlainArgument &a = row.args.item[i];
    if (a.is_number) {
      if (c.kind[i] != ArgKind::kInt && c.kind[i] != ArgKind::kLong) return -1;
      continue;
    }
    if (a.word < 0) {
      if (a.text == nullptr || c.kind[i] != ArgKind::kText) return -1;
      continue;
    }
    if (a.word >= kMaxPlainWords) return -1;
    if (seen[a.word] && !same_family(kinds[a.word], c.kind[i])) return -1;
    seen[a.word] = true;
    kinds[a.word] = c.kind[i];
    if (a.word + 1 > words) words = a.word + 1;
  }
  for (int w = 0; w < words; ++w)
    if (!seen[w]) return -1;
  return words;
}

// The kind of conversion that shows value word `w` of a row.
constexpr ArgKind plain_word_kind(const PlainFailure &row, int w) {
  const Conversions c = parse_conversions(plain_template(row));
  for (int i = 0; i < c.count; ++i)
    if (row.args.item[i].word == w) return c.kind[i];
  return ArgKind::kText;
}

template <class R>
constexpr bool plain_rows_are_valid(const R &rows) {
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    if (rows[i].ierror == 0 || rows[i].code <= 0) return false;
    if (plain_word_count(rows[i]) < 0) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (rows[j].ierror == rows[i].ierror) return false;
  }
  return true;
}

template <class R>
constexpr int plain_row_index(const R &rows, int ierror) {
  for (std::size_t i = 0; i < std::size(rows); ++i)
    if (rows[i].ierror == ierror) return static_cast<int>(i);
  return -1;
}

template <class R>
constexpr bool plain_rows_without_words(const R &rows) {
  for (std::size_t i = 0; i < std::size(rows); ++i)
    if (plain_word_count(rows[i]) != 0) return false;
  return true;
}

// True when failure `Ierror` of `Rows` can be raised with values V....
template <const auto &Rows, int Ierror, class... V>
constexpr bool plain_row_accepts() {
  const int index = plain_row_index(Rows, Ierror);
  if (index < 0) return false;
  const PlainFailure &row = Rows[static_cast<std::size_t>(index)];
  if (plain_word_count(row) != static_cast<int>(sizeof...(V))) return false;
  int w = 0;
  return (fits<V>(plain_word_kind(row, w++)) && ...);
}

// The public side of a by-value worker's rows, as plain rows: each row
// that carries a code, once per failure number.  Plain rows are kept as
// they are.
template <class R>
constexpr std::size_t public_row_count(const R &rows) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < std::size(rows); ++i)
    if (rows[i].code != 0) ++n;
  return n;
}

template <class R>
constexpr bool public_sides_are_single(const R &rows) {
  for (std::size_t i = 0; i < std::size(rows); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (rows[i].code != 0 && rows[j].code != 0 && rows[i].ierror == rows[j].ierror) return false;
  return true;
}

template <const auto &Rows>
constexpr auto make_plain_rows() {
  using Row = std::remove_cvref_t<decltype(*std::begin(Rows))>;
  if constexpr (std::is_same_v<Row, PlainFailure>) {
    std::array<PlainFailure, std::size(Rows)> out{};
    for (std::size_t i = 0; i < std::size(Rows); ++i) out[i] = Rows[i];
    return out;
  } else {
    static_assert(public_sides_are_single(Rows), "a failure number may carry one public report only");
    std::array<PlainFailure, public_row_count(Rows)> out{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::size(Rows); ++i)
      if (Rows[i].code != 0) out[n++] = PlainFailure{Rows[i].ierror, Rows[i].code, Rows[i].report, Rows[i].args};
    return out;
  }
}

template <const auto &Rows>
inline constexpr auto kPlainRowsOf = make_plain_rows<Rows>();

// A value word as the worker gave it.
struct PlainValue {
  std::int64_t integer = 0;
  double real = 0.0;
  const char *text = nullptr;
};

// Stored by the value's own type; the row checks have made sure that the
// conversion showing it reads the same field.
template <class T>
PlainValue plain_value(const T &v) {
  using U = std::remove_cvref_t<T>;
  PlainValue out;
  if constexpr (is_text_v<U>) {
    out.text = v;
  } else if constexpr (std::is_floating_point_v<U>) {
    out.real = static_cast<double>(v);
  } else {
    out.integer = static_cast<std::int64_t>(v);
  }
  return out;
}

// True when every row that shows value words accepts V... as its words.
template <const auto &Rows, class... V>
constexpr bool plain_rows_accept_all() {
  for (std::size_t r = 0; r < std::size(Rows); ++r) {
    const int words = plain_word_count(Rows[r]);
    if (words == 0) continue;
    if (words != static_cast<int>(sizeof...(V))) return false;
    int w = 0;
    if (!(fits<V>(plain_word_kind(Rows[r], w++)) && ...)) return false;
  }
  return true;
}

// Conversion `I` of row `Row`'s template as the formatter takes it.
template <const PlainFailure &Row, int I>
auto plain_pass(const PlainValue *words) {
  constexpr Conversions c = parse_conversions(plain_template(Row));
  constexpr PlainArgument a = Row.args.item[I];
  if constexpr (a.is_number) {
    if constexpr (c.kind[I] == ArgKind::kLong) {
      return a.number;
    } else {
      return static_cast<int>(a.number);
    }
  } else if constexpr (a.word < 0) {
    return a.text;
  } else if constexpr (c.kind[I] == ArgKind::kText) {
    return pass<ArgKind::kText>(words[a.word].text);
  } else if constexpr (c.kind[I] == ArgKind::kReal) {
    return words[a.word].real;
  } else if constexpr (c.kind[I] == ArgKind::kLong) {
    return words[a.word].integer;
  } else {
    return static_cast<int>(words[a.word].integer);
  }
}

// The template of row `Row` as the formatter reads it ("%ld" takes 64 bits).
template <const PlainFailure &Row>
inline constexpr auto kPlainFormatOf = widened<widen_template(plain_template(Row), nullptr)>(plain_template(Row));

template <const PlainFailure &Row>
void report_plain_row(QelErrorRecord *fail, const char *routine, const PlainValue *words) {
  constexpr const char *text = plain_template(Row);
  constexpr int count = Row.args.count;
  if constexpr (count == 0) {
    qel_error_report(text, Row.code, routine, fail);
  } else {
    [&]<int... I>(std::integer_sequence<int, I...>) {
      report_filled(fail, routine, Row.code, kPlainFormatOf<Row>.text, plain_pass<Row, I>(words)...);
    }(std::make_integer_sequence<int, count>{});
  }
}

template <const auto &Rows>
bool report_plain(QelErrorRecord *fail, const char *routine, int ierror, const PlainValue *words) {
  static_assert(plain_rows_are_valid(Rows), "invalid plain failure rows");
  if (ierror == 0) return true;
  const int index = plain_row_index(Rows, ierror);
  if (index < 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, routine);
    return false;
  }
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((index == static_cast<int>(I) ? report_plain_row<Rows[I]>(fail, routine, words) : void()), ...);
  }(std::make_index_sequence<std::size(Rows)>{});
  return false;
}

}  // namespace detail

// The outcome of one call of a worker with rows `Rows`: its failure number
// (0: success) and the value words of its failure.
template <const auto &Rows>
class PlainOutcome {
  static_assert(detail::plain_rows_are_valid(Rows), "invalid plain failure rows");

 public:
  PlainOutcome() = default;
  PlainOutcome(const PlainOutcome &) = delete;
  PlainOutcome &operator=(const PlainOutcome &) = delete;

  int ierror() const { return ierror_; }
  bool failed() const { return ierror_ != 0; }

  // Failure `Ierror` with its value words, which must suit the conversions
  // that show them.  Only the first failure is kept.
  template <int Ierror, class... V>
    requires(detail::plain_row_accepts<Rows, Ierror, V...>())
  void fail_number(const V &...values) {
    if (ierror_ != 0) return;
    ierror_ = Ierror;
    [&]<std::size_t... W>(std::index_sequence<W...>) {
      ((words_[W] = detail::plain_value(values)), ...);
    }(std::index_sequence_for<V...>{});
  }

  const detail::PlainValue *words() const { return words_; }

 private:
  int ierror_ = 0;
  detail::PlainValue words_[kMaxPlainWords] = {};
};

// Reports the outcome of a worker with value words: true for success (nothing
// reported), else the failure's row and false.
template <const auto &Rows>
bool qel_plain_succeeded(QelErrorRecord *fail, const char *routine, const PlainOutcome<Rows> &outcome) {
  return detail::report_plain<Rows>(fail, routine, outcome.ierror(), outcome.words());
}

// Reports the IFAIL of a by-value worker: true for 0 (nothing reported),
// else the failure's row and false.  The rows' value words, if any, are
// values the routine holds (an argument of the call), the same for every
// row that shows words, given after the IFAIL and checked against each such
// row at compile time:
//
//   if (qel_ifail_succeeded<kG08afcFailures>(fail, kName, ifail, lx)) ...
//
// `Rows` may also be the by-value worker's own rows (ValueWorkerFailure),
// whose public sides are then decoded.
template <const auto &Rows, class... V>
  requires(detail::plain_rows_accept_all<detail::kPlainRowsOf<Rows>, V...>())
bool qel_ifail_succeeded(QelErrorRecord *fail, const char *routine, int ifail, const V &...values) {
  static_assert(sizeof...(V) > 0 || detail::plain_rows_without_words(detail::kPlainRowsOf<Rows>),
                "these rows show value words: pass the routine's values");
  const detail::PlainValue words[kMaxPlainWords] = {detail::plain_value(values)...};
  return detail::report_plain<detail::kPlainRowsOf<Rows>>(fail, routine, ifail, words);
}

// The rows of a worker whose failures the public routine's own checks
// exclude: any failure it still returns is reported as QE_INTERNAL_ERROR.
inline constexpr std::array<PlainFailure, 0> kNoPlainFailures{};

}  // namespace qel
