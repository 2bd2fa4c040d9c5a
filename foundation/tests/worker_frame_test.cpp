// The worker frame: rows checked at compile time, message records, coded
// records and exits built from the rows, the first failure winning, and the
// public routine's report decoded from the record.
#include "foundation/worker_frame.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::EditKind;
using qel::RefWorkerFrame;
using qel::ValueWorkerFailure;
using qel::ValueWorkerFrame;
using qel::WorkerFailure;

// ---------------------------------------------------------------------------
// Reading the data edits of a format

static_assert(qel::scan_format_edits("(' ** X =',1PE13.5,'.')").count == 1);
// The quoted text is not a data edit, so the only edit is 1PE13.5: it reads as a real edit, and
// its 1P prefix gives a scale of 1.
static_assert(qel::scan_format_edits("(' ** X =',1PE13.5,'.')").edit[0].kind == EditKind::kReal);
static_assert(qel::scan_format_edits("(' ** X =',1PE13.5,'.')").edit[0].scale == 1);
// I16 and A give one edit each, and the group 2(1X,I4) repeats I4 twice, so there are 1 + 1 + 2 =
// 4 edits; 1X only moves the position and carries no value.
static_assert(qel::scan_format_edits("(' I =',I16,', A =',A,', B =',2(1X,I4))").count == 4);
// A doubled quote inside a quoted string, and a double-quoted string holding one quote, are both
// text. So A1 is edit 0 and E12.4 is edit 1, while 3X takes no value.
static_assert(qel::scan_format_edits("(' it''s ',A1,\"\"\"\",3X,E12.4)").edit[1].kind == EditKind::kReal);
// A slash starts a new output line but carries no value, so a format made only of text has no
// edits.
static_assert(qel::scan_format_edits("(' ** none'/'    at all.')").count == 0);
static_assert(!qel::scan_format_edits("(' ** unclosed").valid);
// Q5 is rejected by the scanner, and so is an E edit without its digit count after the width.
static_assert(!qel::scan_format_edits("(' ** ',Q5)").valid);
static_assert(!qel::scan_format_edits("(' ** ',E13)").valid);
// scan_item_edits reads a bare item list with no parentheses; the two 1X edits drop out, leaving
// E13.5 and I16.
static_assert(qel::scan_item_edits("1X,E13.5,1X,I16").count == 2);

// Rows that must not compile into a frame: a format that does not parse, a
// repeated message number, a public template asking for more values than
// the record carries.  (A typed conversion over a word of its kind is
// valid: public_frame_test.cpp checks those.)
constexpr WorkerFailure kGoodRows[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** X =',E13.5)", .code = QE_REAL, .text = "QE_REAL:\n x = %s."},
    {.ierror = 2, .message = 99998, .lines = "(' ** none')", .code = QE_ALLOC_FAIL},
};
// Each row set below is checked by rows_are_valid at compile time. This one fails because its
// format does not scan.
constexpr WorkerFailure kBadFormat[] = {{.ierror = 1, .message = 99999, .lines = "(' ** X =',Z13)"}};
// Both rows share message 99999, so a fail_message<99999> call could not pick a single row.
constexpr WorkerFailure kRepeatedMessage[] = {{.ierror = 1, .message = 99999, .lines = "('a')"},
                                              {.ierror = 2, .message = 99999, .lines = "('b')"}};
// The public template needs two values, but the format's single E13.5 records only one.
constexpr WorkerFailure kTooManyWords[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** X =',E13.5)", .code = QE_REAL, .text = "%s and %s"}};
constexpr WorkerFailure kTypedWord[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** N =',I16)", .code = QE_INT, .text = "n = %ld"}};
// With no text of its own, the row takes the QE_INT table text. That text asks for %s %ld %s,
// which does not suit the single I16 word, so the row is rejected.
constexpr WorkerFailure kTableTextWithKinds[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** N =',I16)", .code = QE_INT}};  // %s %ld %s
// The row's own record edit is a real edit, but its lines write an integer.
constexpr WorkerFailure kRecordOfOtherKind[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** N =',I16)", .record = "1X,E13.5"}};
static_assert(qel::detail::rows_are_valid(kGoodRows));
static_assert(!qel::detail::rows_are_valid(kBadFormat));
static_assert(!qel::detail::rows_are_valid(kRepeatedMessage));
static_assert(!qel::detail::rows_are_valid(kTooManyWords));
static_assert(qel::detail::rows_are_valid(kTypedWord));
static_assert(!qel::detail::rows_are_valid(kTableTextWithKinds));
static_assert(!qel::detail::rows_are_valid(kRecordOfOtherKind));

// Values given to a failure must suit its edits in number and kind.
constexpr qel::EditList kRealThenInt = qel::scan_format_edits("(1PE13.5,I16)");
static_assert(qel::detail::values_suit<double, int>(kRealThenInt));
static_assert(qel::detail::values_suit<float, long>(kRealThenInt));
// An int cannot fill the real edit, and a missing or extra value fails as well.
static_assert(!qel::detail::values_suit<int, int>(kRealThenInt));
static_assert(!qel::detail::values_suit<double>(kRealThenInt));
static_assert(!qel::detail::values_suit<double, int, int>(kRealThenInt));
static_assert(!qel::detail::values_suit<double, const char *>(kRealThenInt));
static_assert(qel::detail::values_suit<char>(qel::scan_format_edits("(A)")));
static_assert(!qel::detail::values_suit<bool>(qel::scan_format_edits("(I5)")));

// And so must the values of a by-value row's C template.
template <const auto &Rows, std::size_t Index, class... V>
concept ValueFailureCompiles = requires(ValueWorkerFrame<Rows> &frame, V... v) {
  // The requires expression turns a rejected fail_row call into a false concept rather than a
  // compile error, so each static_assert below can test a rejection.
  frame.template fail_row<Index>(v...);
};
// Row 0 needs a double for %13.5e and then an integer for %16ld. Row 1 has no text and takes no
// value. Index 2 lies past the two rows.
constexpr ValueWorkerFailure kValueRows[] = {{1, " ** X = %13.5e, N =%16ld"}, {2, nullptr}};
static_assert(ValueFailureCompiles<kValueRows, 0, double, int>);
static_assert(!ValueFailureCompiles<kValueRows, 0, int, int>);
static_assert(!ValueFailureCompiles<kValueRows, 0, double>);
static_assert(ValueFailureCompiles<kValueRows, 1>);
static_assert(!ValueFailureCompiles<kValueRows, 1, int>);
static_assert(!ValueFailureCompiles<kValueRows, 2>);

// ---------------------------------------------------------------------------
// By-reference workers

using qel::testing::coded_record;

// Each row ties a worker failure number (ierror) and a message number to a Fortran format, and
// optionally to a public code and template. Row 7 records its value under its own I4 edit instead
// of I16. Row 8 writes two real edits but counts them as one value.
constexpr WorkerFailure kZeroFinderFailures[] = {
    {.ierror = 1,
     .message = 99996,
     .lines = "(' ** On entry, f(X) and f(Y) have the same sign with f(X) .ne. 0.0.')",
     .code = QE_NO_SIGN_CHANGE},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** The tolerance TOLX has been set too small for the problem',/,"
              "'    being solved. However, the values X and Y returned may well',/,"
              "'    be good approximations to the zero.',/,'    TOLX =',E12.4,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    tolx = %s is too small."},
    {.ierror = 6,
     .message = 99994,
     .lines = "(' ** N =',I16,', name ',A,', x =',1PE13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    n = %s, name %s, x = %s."},
    {.ierror = 7, .message = 99993, .lines = "(' ** N =',I16,'.')", .record = "1X,I4"},
    // A complex value written as its two parts counts once.
    {.ierror = 8, .message = 99992, .lines = "(' ** Z = (',1PE13.5,',',1PE13.5,').')", .count = 1},
};

// A failure with values that do not suit its row does not compile.
template <const auto &Rows, int Message, class... V>
concept RefFailureCompiles = requires(RefWorkerFrame<Rows> &frame, V... v) {
  frame.template fail_message<Message>(v...);
};
// Message 99994 needs an integer, a string and a real, in that order; 99996 takes no values, and
// 12345 has no row.
static_assert(RefFailureCompiles<kZeroFinderFailures, 99994, int, const char *, double>);
static_assert(!RefFailureCompiles<kZeroFinderFailures, 99994, double, const char *, double>);
static_assert(!RefFailureCompiles<kZeroFinderFailures, 99994, int, const char *>);
static_assert(!RefFailureCompiles<kZeroFinderFailures, 99996, int>);
static_assert(!RefFailureCompiles<kZeroFinderFailures, 12345>);

// A worker with the rows above: fails as asked, twice when `twice`.
void zero_finder(int which, bool twice, char *errbuf, int *ifail) {
  // The frame writes its coded record into the caller's 200-byte errbuf; the tests below check
  // that the last byte is always a terminator.
  RefWorkerFrame<kZeroFinderFailures> frame("C05XYZ", errbuf, 200);
  if (which == 1) frame.fail_message<99996>();
  if (which == 5) frame.fail_message<99995>(1e-6);
  if (which == 6) frame.fail_message<99994>(42, "ab", -0.5);
  if (which == 7) frame.fail_message<99993>(12);
  if (which == 8) frame.fail_message<99992>(1.5, -2.0);
  // This second failure comes after any first one. The tests show that only the first is kept.
  if (twice) frame.fail_message<99994>(1, "zz", 1.0);
  // finish puts the kept failure's number into ifail and writes the record. It writes "NONE" when
  // no failure occurred.
  frame.finish(ifail);
}

TEST(WorkerFrame, RecordsCodedRecordAndExitFromTheRow) {
  char errbuf[200];
  // An ifail of -1 on entry makes finish print the format's lines and the exit lines.
  int ifail = -1;
  qel::testing::Capture out(STDOUT_FILENO);
  zero_finder(5, false, errbuf, &ifail);
  EXPECT_EQ(ifail, 5);
  EXPECT_EQ(errbuf[199], '\0');
  // The record holds the routine name, ifail 5, message 99995, a value count of 1, and then 1e-6
  // written under E12.4 as "0.1000E-05".
  EXPECT_EQ(std::string(errbuf), coded_record("C05XYZ     5 99995     1   0.1000E-05"));
  // Each slash in the format starts a new printed line, and the E12.4 value prints in place in the
  // last one.
  EXPECT_EQ(out.text(),
            " ** The tolerance TOLX has been set too small for the problem\n"
            "    being solved. However, the values X and Y returned may well\n"
            "    be good approximations to the zero.\n"
            "    TOLX =  0.1000E-05.\n"
            " ** ABNORMAL EXIT from QEL Library routine C05XYZ: IFAIL =     5\n"
            " ** QEL soft failure - control returned\n");
}

TEST(WorkerFrame, CodedRecordCarriesEachValueUnderItsEdit) {
  struct Case {
    int which;
    const char *record;
  };
  // In case 6, 42 is written under I16, "ab" under A and -0.5 under 1PE13.5 as -5.00000E-01. Case
  // 7 writes 12 under the row's I4, and case 8 gives a count of 1 for its two parts.
  const Case cases[] = {
      {1, "C05XYZ     1 99996     0"},
      {6, "C05XYZ     6 99994     3               42 ab  -5.00000E-01"},
      {7, "C05XYZ     7 99993     1   12"},  // the row's own record edit
      {8, "C05XYZ     8 99992     1   1.50000E+00  -2.00000E+00"},  // the row's own count
  };
  for (const Case &c : cases) {
    char errbuf[200];
    int ifail = 1;
    // ifail enters as 1 and leaves as the row's ierror.
    zero_finder(c.which, false, errbuf, &ifail);
    EXPECT_EQ(ifail, c.which);
    EXPECT_EQ(std::string(errbuf), coded_record(c.record)) << c.which;
  }
}

TEST(WorkerFrame, FirstFailureWinsAndSuccessLeavesNone) {
  char errbuf[200];
  int ifail = -1;
  {
    qel::testing::Capture out(STDOUT_FILENO);
    // Row 1 fails first and twice adds a failure for 99994. The output and record show only row 1,
    // so the later call changes nothing.
    zero_finder(1, true, errbuf, &ifail);
    EXPECT_EQ(out.text(),
              " ** On entry, f(X) and f(Y) have the same sign with f(X) .ne. 0.0.\n"
              " ** ABNORMAL EXIT from QEL Library routine C05XYZ: IFAIL =     1\n"
              " ** QEL soft failure - control returned\n");
  }
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(std::string(errbuf), coded_record("C05XYZ     1 99996     0"));

  // The buffer is filled with 'x' so the check shows that finish writes a whole terminated record
  // even on success.
  std::memset(errbuf, 'x', sizeof errbuf);
  ifail = -1;
  qel::testing::Capture out(STDOUT_FILENO);
  // which = 0 matches no branch, so no failure is recorded: ifail becomes 0, the record is "NONE"
  // and nothing prints.
  zero_finder(0, false, errbuf, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(std::string(errbuf), coded_record("NONE"));
  EXPECT_EQ(out.text(), "");
}

// ---------------------------------------------------------------------------
// The public routine's side

QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  // Each report in these tests is read back from the record alone.
  rec.print = 0;
  return rec;
}

// This is the report for any record the public side cannot decode.
const char kInternalError[] =
    "QE_INTERNAL_ERROR:\n  An internal error has occurred in this function.\n  Check the function call and "
    "any array sizes. If the call is correct\n  then please consult QEL for assistance.";

TEST(WorkerFrame, PublicRoutineReportsTheRowsMessage) {
  struct Case {
    int which;
    int code;
    const char *message;
  };
  // Row 5's %s receives the value's text exactly as written under E12.4, and row 6's three %s take
  // the three field texts. Row 1, with no template, reports its table text. Row 7 has no public
  // code, so it becomes an internal error.
  const Case cases[] = {
      {5, QE_REAL, "QE_REAL:\n    tolx = 0.1000E-05 is too small."},
      {6, QE_REAL, "QE_REAL:\n    n = 42, name ab, x = -5.00000E-01."},
      {1, QE_NO_SIGN_CHANGE, qel::kMessageTable[QE_NO_SIGN_CHANGE]},  // the table text
      {7, QE_INTERNAL_ERROR, kInternalError},                         // no public row
  };
  for (const Case &c : cases) {
    char errbuf[200];
    int ifail = 1;
    zero_finder(c.which, false, errbuf, &ifail);
    QelErrorRecord rec = quiet_record();
    qel::qel_report_worker_failure<kZeroFinderFailures>(&rec, "c05xyc", ifail, errbuf);
    EXPECT_EQ(rec.code, c.code) << c.which;
    // errnum carries the worker's ifail through unchanged.
    EXPECT_EQ(rec.errnum, c.which);
    EXPECT_STREQ(rec.message, c.message);
  }
}

TEST(WorkerFrame, UnreadableOrUnknownRecordsAreInternalErrors) {
  struct Case {
    const char *format;
    std::vector<qel::FortranItem> items;
  };
  // Each case writes a record the frame would never produce: "NONE" despite an ifail of 9, a
  // message number with no row, and value counts too small for the row's template (0 of 1, then 2
  // of 3).
  const Case cases[] = {
      {"('NONE')", {}},                                           // no failure written
      {"(A,3(1X,I5),1X,I16)", {"C05XYZ", 4, 12345, 1, 7}},        // unknown message number
      {"(A,3(1X,I5))", {"C05XYZ", 5, 99995, 0}},                  // its value missing
      {"(A,3(1X,I5),1X,I16,1X,A)", {"C05XYZ", 6, 99994, 2, 1, "a"}},  // third value missing
  };
  for (const auto &c : cases) {
    qel::QelCodedError errbuf = {};
    qel::qel_fortran_write(errbuf, qel::kCodedErrorLength, 1, c.format, c.items);
    // The terminator is forced at the last byte, matching what the frame guarantees.
    errbuf[199] = '\0';
    QelErrorRecord rec = quiet_record();
    qel::qel_report_worker_failure<kZeroFinderFailures>(&rec, "c05xyc", 9, errbuf);
    EXPECT_EQ(rec.code, QE_INTERNAL_ERROR) << c.format;
    EXPECT_STREQ(rec.message, kInternalError);
    EXPECT_EQ(rec.errnum, 9);
  }
}

// ---------------------------------------------------------------------------
// By-value workers

constexpr ValueWorkerFailure kValueFailures[] = {
    {1, " ** On entry, N.lt.0 : N =%16ld"},
    {4, " ** X = %13.5e and %s"},
    {4, nullptr},
};

// A failure number computed at run time replaces the row's ierror both in ifail and in the
// record's second field, so 131 appears there. A count of 0 leaves no failure, and the record
// reads "NONE".
TEST(WorkerFrame, FailureNumberComputedAtRunTime) {
  // A count in place of the row's failure number, in IFAIL and the record;
  // a count of 0 is no failure.
  for (const int count : {131, 0}) {
    char errbuf[200];
    int ifail = 1;
    RefWorkerFrame<kZeroFinderFailures> frame("C05XYZ", errbuf, 200);
    frame.fail_message_numbered<99994>(count, 42, "ab", -0.5);
    frame.finish(&ifail);
    EXPECT_EQ(ifail, count);
    EXPECT_EQ(std::string(errbuf),
              coded_record(count == 0 ? "NONE" : "C05XYZ   131 99994     3               42 ab  -5.00000E-01"));
  }
  for (const int count : {131, 0}) {
    ValueWorkerFrame<kValueFailures> frame("C05XYZ");
    // Row 2 has no text; the count replaces its ierror of 4, and finish(1) returns that count.
    frame.fail_row_numbered<2>(count);
    EXPECT_EQ(frame.finish(1), count);
  }
}

// A by-value frame takes ifail on entry to finish and returns the failure number, which is 0 when
// no row failed.
int value_worker(int which, bool twice, int ifail) {
  ValueWorkerFrame<kValueFailures> frame("C05XYZ");
  if (which == 0) frame.fail_row<0>(-3);
  if (which == 1) frame.fail_row<1>(2.5, "more");
  if (which == 2) frame.fail_row<2>();
  if (twice) frame.fail_row<0>(-9);
  return frame.finish(ifail);
}

// A -1 on entry prints the row's text and the exit lines. For example, -3 under %16ld gives
// fourteen blanks and then -3. An ifail of 1 prints nothing, and a row with no text prints only
// the exit lines.
TEST(WorkerFrame, ByValueTextsAndExit) {
  qel::testing::Capture out(STDOUT_FILENO);
  EXPECT_EQ(value_worker(-1, false, -1), 0);
  // The first failure, N = -3, is kept and the later -9 is dropped, so only -3 appears in the
  // output.
  EXPECT_EQ(value_worker(0, true, -1), 1);
  EXPECT_EQ(value_worker(1, false, -1), 4);
  EXPECT_EQ(value_worker(2, false, -1), 4);
  EXPECT_EQ(value_worker(1, false, 1), 4);  // silent
  EXPECT_EQ(out.text(),
            " ** On entry, N.lt.0 : N =              -3\n"
            " ** ABNORMAL EXIT from QEL Library routine C05XYZ: IFAIL =     1 **\n"
            " ** QEL soft failure - control returned\n"
            " ** X =   2.50000e+00 and more\n"
            " ** ABNORMAL EXIT from QEL Library routine C05XYZ: IFAIL =     4 **\n"
            " ** QEL soft failure - control returned\n"
            " ** ABNORMAL EXIT from QEL Library routine C05XYZ: IFAIL =     4 **\n"
            " ** QEL soft failure - control returned\n");
}

}  // namespace QEL_UNITY_ID
}  // namespace
