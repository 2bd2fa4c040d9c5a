// Tables of failures, shared by the tests of every subsystem.
//
// A table is one valid call and, per row, the change the row makes to it
// (one argument, or a few where the row checks the order of the checks) and
// what the row expects.  The runner copies the valid arguments for each
// row, applies the row's change, makes the call and checks the row:
//
//   struct Args {
//     int n = 3, tda = 3;
//     const double *a = kA;
//   };
//   using qel::testing::set;
//   qel::testing::check_failures(
//       Args{},
//       [](Args &c) {
//         qel::testing::FilledArray<double, 3> out(-1.0);
//         QelErrorRecord rec{};
//         f00xyc(c.n, c.a, c.tda, out.data(), &rec);
//         EXPECT_TRUE(out.kept());  // holds for every row
//         return rec;
//       },
//       {
//           {set(&Args::n, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 1: n = 0."}},
//           {set(&Args::n, 4).set(&Args::tda, 2), {QE_2_INT_ARG_LT, contains("tda =  2 while n =  4"), 2}},
//           {set(&Args::a, nullptr), {QE_BAD_PARAM, illegal_parameter("a")}},
//       });
//
// A public routine's row expects `Reported` (the code, the message, the
// failure number); a worker's row `WorkerFailed` (IFAIL, the coded record,
// what it printed).  The call either returns the outcome, which the row's
// expectation checks (`expect.check(outcome)`), or takes the expectation
// as a second argument and checks it itself: so does a table that checks
// more per row (a result, two flavours of one routine) with its own
// expectation struct.  `returning<Record>(value, routine)` is the call of a
// public routine that returns `value` with every failure.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qel::testing {

// ---- Texts

// What a row expects of a text (a message, a coded record, printed lines):
// nothing, the whole text, a part of it or its beginning.  A plain string
// is the whole text; nullptr leaves the text unchecked.
class Text {
 public:
  enum class Match { kNone, kExact, kContains, kStartsWith };

  Text() = default;
  Text(std::nullptr_t) {}
  Text(const char *exact) : match_(exact == nullptr ? Match::kNone : Match::kExact), text_(exact ? exact : "") {}
  Text(const std::string &exact) : match_(Match::kExact), text_(exact) {}
  Text(Match match, std::string text) : match_(match), text_(std::move(text)) {}

  bool checked() const { return match_ != Match::kNone; }
  const std::string &text() const { return text_; }

  // Checks `got`; `what` names it in a failure.
  void expect(const std::string &got, const char *what) const {
    switch (match_) {
      case Match::kNone:
        break;
      case Match::kExact:
        EXPECT_EQ(got, text_) << what;
        break;
      case Match::kContains:
        EXPECT_NE(got.find(text_), std::string::npos) << what << " lacks \"" << text_ << "\":\n" << got;
        break;
      case Match::kStartsWith:
        EXPECT_EQ(got.substr(0, text_.size()), text_) << what << " does not start so:\n" << got;
        break;
    }
  }

 private:
  Match match_ = Match::kNone;
  std::string text_;
};

// A text that must contain `part`.
inline Text contains(std::string part) { return Text(Text::Match::kContains, std::move(part)); }
// A text that must begin with `head`.
inline Text starts_with(std::string head) { return Text(Text::Match::kStartsWith, std::move(head)); }

// ---- Rows

// The change a row makes to the valid arguments: any callable on Args &,
// or set(&Args::member, value), which chains:
// set(&Args::m, 3).set(&Args::n, 5).
template <class Args>
class Change {
 public:
  Change() = default;
  template <class F, class = decltype(std::declval<F &>()(std::declval<Args &>()))>
  Change(F f) : apply_(std::move(f)) {}

  void operator()(Args &args) const {
    if (apply_) apply_(args);
  }

  template <class M, class V>
  Change set(M Args::*member, V value) const {
    Change first = *this;
    M v = static_cast<M>(value);
    return Change([first, member, v](Args &a) {
      first(a);
      a.*member = v;
    });
  }

 private:
  std::function<void(Args &)> apply_;
};

template <class Args, class M, class V>
Change<Args> set(M Args::*member, V value) {
  return Change<Args>().set(member, std::move(value));
}

template <class Args, class Expect>
struct FailureRow {
  Change<Args> change;
  Expect expect;
};

// ---- Outputs a refused call leaves

// An output array filled with a value that the routine must not write: a
// call that is refused leaves every element as it was.
template <class T, std::size_t N>
class FilledArray {
 public:
  explicit FilledArray(T fill) : fill_(fill) {
    for (T &v : v_) v = fill;
  }
  T *data() { return v_; }
  T &operator[](std::size_t i) { return v_[i]; }
  T operator[](std::size_t i) const { return v_[i]; }

  // Whether the elements from `first` to `last` (not included; by default
  // the end) still hold the fill.
  ::testing::AssertionResult kept(std::size_t first = 0, std::size_t last = N) const {
    for (std::size_t i = first; i < last; ++i)
      if (!(v_[i] == fill_)) return ::testing::AssertionFailure() << "element " << i << " is " << v_[i];
    return ::testing::AssertionSuccess();
  }

 private:
  T v_[N];
  T fill_;
};

// ---- Public routines

// The message of an argument that a routine refuses as such (a null array,
// a value outside its enumeration), reported with QE_BAD_PARAM.
inline std::string illegal_parameter(const std::string &name) {
  return "QE_BAD_PARAM:\n  On entry, parameter " + name + " had an illegal value.";
}

// What a row expects of a public routine's error record: the code, the
// message and the worker's failure number, each unchecked when left out
// ({} for the code).  Any record with the members code, message and
// errnum will do.
struct Reported {
  std::optional<int> code = {};
  Text message = {};
  std::optional<int> errnum = {};

  template <class Record>
  void check(const Record &rec) const {
    if (code) {
      EXPECT_EQ(rec.code, *code) << rec.message;
    }
    message.expect(rec.message, "message");
    if (errnum) {
      EXPECT_EQ(rec.errnum, *errnum) << "errnum";
    }
  }

  std::string describe() const {
    return (code ? "code " + std::to_string(*code) + " " : std::string()) + message.text();
  }
};

// The call of a public routine for a table whose rows all return `value`:
// `routine(args, &record)` with a fresh record, whose report goes to the
// row.
template <class Record, class Value, class Routine>
auto returning(Value value, Routine routine) {
  return [value, routine](auto &args) {
    Record rec{};
    EXPECT_EQ(routine(args, &rec), value) << "the value returned with the failure";
    return rec;
  };
}

// ---- Workers

// The length of a by-reference worker's coded record (the caller's buffer,
// foundation's kCodedErrorLength): the text, blanks up to the last
// character but one, then a NUL.
inline constexpr std::size_t kCodedRecordLength = 200;

// A coded record as a worker leaves it: the text and blanks up to 199
// characters (the NUL after them is not part of the string).
inline std::string coded_record(const std::string &text) {
  std::string s = text;
  if (s.size() < kCodedRecordLength - 1) s.append(kCodedRecordLength - 1 - s.size(), ' ');
  return s;
}

// A coded record from its parts: the routine's name in six columns, the
// failure number, the message number and the count of values in five
// columns each, then each value right-aligned in `width` columns; blanks to
// 199 characters.
inline std::string coded_record(const char *name, int ierror, int message, std::initializer_list<std::int64_t> values = {},
                                int width = 16) {
  char head[64];
  std::snprintf(head, sizeof head, "%-6s %5d %5d %5d", name, ierror, message, static_cast<int>(values.size()));
  std::string s = head;
  for (std::int64_t v : values) {
    char word[64];
    std::snprintf(word, sizeof word, " %*" PRId64, width, v);
    s += word;
  }
  return coded_record(s);
}

// The text of a coded record buffer, up to its NUL (at most the whole
// buffer).
inline std::string record_text(const char *buffer, std::size_t length = kCodedRecordLength) {
  return std::string(buffer, strnlen(buffer, length));
}

// What a by-reference worker prints on a soft failure when IFAIL is -1 on
// entry: its message lines (each ending in a newline), the abnormal-exit
// line and the soft-failure line.
inline std::string soft_failure_output(const std::string &lines, const char *name, int ierror) {
  char exit_line[96];
  std::snprintf(exit_line, sizeof exit_line, " ** ABNORMAL EXIT from QEL Library routine %s: IFAIL =%6d\n", name,
                ierror);
  return lines + exit_line + " ** QEL soft failure - control returned\n";
}

// What a by-value worker prints on a soft failure when IFAIL is -1 on
// entry: its message lines, then the exit lines, which end in " **".
inline std::string by_value_soft_failure_output(const std::string &lines, const char *name, int ierror) {
  char exit_line[96];
  std::snprintf(exit_line, sizeof exit_line, " ** ABNORMAL EXIT from QEL Library routine %s: IFAIL =%6d **\n", name,
                ierror);
  return lines + exit_line + " ** QEL soft failure - control returned\n";
}

// What a worker's call gave: IFAIL on return and, where the call has them,
// the coded record (a by-reference worker) and what it printed (a call
// made with IFAIL -1).
struct WorkerOutcome {
  int ifail = 0;
  std::optional<std::string> record = {};
  std::optional<std::string> printed = {};
};

// A by-reference worker's call `call(errbuf, &ifail)` with IFAIL `ifail` on
// entry: IFAIL on return, the coded record and what it printed on standard
// output.
template <class Call>
WorkerOutcome by_reference_outcome(int ifail, Call call) {
  char errbuf[kCodedRecordLength] = {};
  ::testing::internal::CaptureStdout();
  call(errbuf, &ifail);
  std::string printed = ::testing::internal::GetCapturedStdout();
  return {ifail, record_text(errbuf), std::move(printed)};
}

// What a row expects of a worker: IFAIL on return, the coded record and what
// it printed.  Each is unchecked when left out, and a text is checked only
// against an outcome that has it, so that one row serves the by-value and
// the by-reference flavour, called silently or printing.
struct WorkerFailed {
  std::optional<int> ifail = {};
  Text record = {};
  Text printed = {};

  void check(const WorkerOutcome &got) const {
    if (ifail) {
      EXPECT_EQ(got.ifail, *ifail) << "ifail";
    }
    if (got.record) record.expect(*got.record, "coded record");
    if (got.printed) printed.expect(*got.printed, "printed");
  }

  std::string describe() const {
    return (ifail ? "ifail " + std::to_string(*ifail) + " " : std::string()) + record.text();
  }
};

// A row of a routine whose public form and workers fail together: the
// public routine's report and what each worker gives (for a call that
// checks both itself).
struct PublicAndWorker {
  Reported report;
  WorkerFailed worker;

  std::string describe() const { return report.describe(); }
};

// ---- The runner

// For each row: a copy of `valid` with the row's change, then the call on
// it.  A call `Outcome call(Args &)` hands its outcome to the row's
// expectation (`expect.check(outcome)`); a call `void call(Args &, const
// Expect &)` checks the row's expectation itself.  A failure names the table
// (where check_failures is called) and the row by its place in the table,
// counted from 0.  The rows are a braced list or, for rows that tables
// share, a vector.
template <class Expect = Reported, class Args, class Call>
void check_failures(const Args &valid, Call call, std::span<const FailureRow<Args, Expect>> rows,
                    std::source_location where = std::source_location::current()) {
  std::size_t index = 0;
  for (const FailureRow<Args, Expect> &row : rows) {
    std::string what = "failure row " + std::to_string(index++);
    if constexpr (requires { row.expect.describe(); }) what += ": " + row.expect.describe();
    const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()), what);
    Args args = valid;
    row.change(args);
    if constexpr (std::is_invocable_v<Call &, Args &, const Expect &>) {
      call(args, row.expect);
    } else {
      row.expect.check(call(args));
    }
  }
}

template <class Expect = Reported, class Args, class Call>
void check_failures(const Args &valid, Call call, std::initializer_list<FailureRow<Args, Expect>> rows,
                    std::source_location where = std::source_location::current()) {
  check_failures<Expect>(valid, call, std::span<const FailureRow<Args, Expect>>(rows.begin(), rows.size()), where);
}

template <class Expect = Reported, class Args, class Call>
void check_failures(const Args &valid, Call call, const std::vector<FailureRow<Args, Expect>> &rows,
                    std::source_location where = std::source_location::current()) {
  check_failures<Expect>(valid, call, std::span<const FailureRow<Args, Expect>>(rows.data(), rows.size()), where);
}

}  // namespace qel::testing
