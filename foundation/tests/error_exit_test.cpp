// The workers' error exits, line writers and units: what is printed where
// for each IFAIL class, and the hard failure of a by-reference worker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/qel_units.h"
#include "foundation/worker.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::Capture;

// The closing line of every exit that prints the abnormal-exit line: kSoft follows IFAIL -1 and 21
// below, and kHard follows IFAIL 0, 10 and 32.
const std::string kSoft = " ** QEL soft failure - control returned\n";
const std::string kHard = " ** QEL hard failure - execution terminated\n";

// Output units are reset before and after each test, so a test that moves the error unit to
// standard error or to -1 does not change where the next test's lines go.
class ErrorExit : public ::testing::Test {
 protected:
  void SetUp() override { qel::qel_reset_output_units_for_testing(); }
  void TearDown() override { qel::qel_reset_output_units_for_testing(); }
};

struct Printed {
  int result;
  std::string out, err;
};

// Captures standard error and standard output around one call of f, so each case can check the
// return value and both streams together.
template <class F>
Printed run(F f) {
  Capture err(STDERR_FILENO);
  Capture out(STDOUT_FILENO);
  int r = f();
  std::string o = out.text();
  return {r, o, err.text()};
}

// By-value exit: one row per IFAIL class.
TEST_F(ErrorExit, ByValueExit) {
  // The trailing blanks of the text record are not printed: the expected message line below ends
  // at "0.".
  const std::string text = " ** On entry, N .lt. 1: N = 0.   ";
  const std::string abnormal = " ** ABNORMAL EXIT from QEL Library routine G01ABF: IFAIL =     3 **\n";
  const std::string message = " ** On entry, N .lt. 1: N = 0.\n";
  struct Case {
    int ifail;
    std::string expected;
  };
  // The same call is made under each IFAIL value. 1, 2 and -5 print nothing, -13 prints only the
  // message, and -1, 21, 0 and 10 add the abnormal-exit line and then kSoft or kHard; every case
  // returns ierror 3 and writes nothing on standard error.
  const Case cases[] = {
      {1, ""},
      {-1, message + abnormal + kSoft},
      {0, message + abnormal + kHard},  // a hard failure still returns here
      {-13, message},
      {21, message + abnormal + kSoft},
      {10, message + abnormal + kHard},
      {2, ""},
      {-5, ""},
  };
  for (const auto &c : cases) {
    Printed p = run([&] { return qel::qel_error_exit(c.ifail, 3, "G01ABF", 1, text.c_str(), 6, 80); });
    EXPECT_EQ(p.result, 3) << c.ifail;
    EXPECT_EQ(p.out, c.expected) << c.ifail;
    EXPECT_EQ(p.err, "") << c.ifail;
  }
}

TEST_F(ErrorExit, ByValueExitEdges) {
  // With ierror 0 nothing is printed even under IFAIL 0, which prints kHard when ierror is 3, and
  // the call returns 0.
  Printed p = run([] { return qel::qel_error_exit(0, 0, "G01ABF", 1, "text", 0, 0); });
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.out, "");
  // No records (or no text): only the abnormal-exit and soft lines.
  p = run([] { return qel::qel_error_exit(-1, 2, "S15ABF", 0, "unused", 0, 0); });
  EXPECT_EQ(p.out, " ** ABNORMAL EXIT from QEL Library routine S15ABF: IFAIL =     2 **\n" + kSoft);
  p = run([] { return qel::qel_error_exit(-1, 2, "S15ABF", 1, nullptr, 0, 0); });
  EXPECT_EQ(p.out, " ** ABNORMAL EXIT from QEL Library routine S15ABF: IFAIL =     2 **\n" + kSoft);
}

TEST_F(ErrorExit, ByValueNamedExit) {
  // Here the message text goes to standard error while the abnormal-exit and soft lines go to
  // standard output, and the value comes back as the result.
  Printed p = run([] { return qel::qel_error_exit_named(-1, 4, "DPOTRF", "INFO  ", 1, "message text", 0, 0, 0); });
  EXPECT_EQ(p.result, 4);
  EXPECT_EQ(p.err, "message text\n");
  EXPECT_EQ(p.out, " ** ABNORMAL EXIT from QEL Library routine DPOTRF: INFO   =      4\n" + kSoft);
  // Routine names cut or right-justified to 6 characters; blank variable.
  p = run([] { return qel::qel_error_exit_named(0, 1, "AB", "   ", 0, nullptr, 0, 0, 0); });
  // A blank variable name drops the ": name = value" part, and "AB" is right-justified in six
  // columns.
  EXPECT_EQ(p.out, " ** ABNORMAL EXIT from QEL Library routine     AB\n" + kHard);
  // IFAIL -13 prints only the message text, as in the by-value exit.
  p = run([] { return qel::qel_error_exit_named(-13, 1, "LONGNAME", "X", 1, "only this", 0, 0, 0); });
  EXPECT_EQ(p.err, "only this\n");
  EXPECT_EQ(p.out, "");
  p = run([] { return qel::qel_error_exit_named(-1, 1, "LONGNAME", "X", 0, nullptr, 0, 0, 0); });
  // "LONGNAME" is cut to its first six characters, "LONGNA".
  EXPECT_EQ(p.out, " ** ABNORMAL EXIT from QEL Library routine LONGNA: X =      1\n" + kSoft);
  p = run([] { return qel::qel_error_exit_named(1, 5, "DPOTRF", "INFO", 1, "silent", 0, 0, 0); });
  EXPECT_EQ(p.result, 5);
  EXPECT_EQ(p.out + p.err, "");
  EXPECT_EQ(qel::qel_error_exit_named(0, 0, "DPOTRF", "INFO", 1, "x", 0, 0, 0), 0);
}

// Two 80-column records as a by-reference worker writes them.
struct Records {
  // The '/' edit splits the text into two records, and I16 writes 5 as 15 blanks and "5". Each
  // record is blank-padded to 80 columns with no terminator.
  char rec[2][80];
  Records() {
    qel::qel_fortran_write(rec[0], 80, 2, "(' ** On entry, NR not large enough',/,'   NR = ',I16,'.')", {5});
  }
};

TEST_F(ErrorExit, ByReferenceExitSoftClasses) {
  Records r;
  const std::string records = " ** On entry, NR not large enough\n   NR = " + std::string(15, ' ') + "5.\n";
  // Unlike the by-value exit, this abnormal-exit line ends at the IFAIL value, with no trailing "
  // **".
  const std::string abnormal = " ** ABNORMAL EXIT from QEL Library routine S14ACF: IFAIL =     1\n";
  struct Case {
    int ifail;
    std::string expected;
  };
  // Only the classes that return are listed here: a hard class ends the process and is tested in
  // the death tests below.
  const Case cases[] = {
      {1, ""}, {-1, records + abnormal + kSoft}, {-13, records}, {21, records + abnormal + kSoft}, {2, ""}, {-7, ""},
  };
  for (const auto &c : cases) {
    const int ierror = 1;
    const int nrec = 2;
    // The arguments are passed by pointer, with the name length (6) and the record length (80)
    // given separately.
    Printed p = run([&] { return qel::qel_error_exit_f(&c.ifail, &ierror, "S14ACF", 6, &nrec, r.rec[0], 80); });
    EXPECT_EQ(p.result, 1) << c.ifail;
    EXPECT_EQ(p.out, c.expected) << c.ifail;
  }
  const int zero = 0, ierror0 = 0, nrec = 2;
  Printed p = run([&] { return qel::qel_error_exit_f(&zero, &ierror0, "S14ACF", 6, &nrec, r.rec[0], 80); });
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.out, "");
}

TEST_F(ErrorExit, ByReferenceExitFollowsTheErrorUnit) {
  Records r;
  int unit = 0;
  const int one = 1;
  // Flag 1 makes unit 0 the error unit, so records and exit lines move to standard error. With
  // nrec 1 only the first record is printed.
  qel::qel_error_unit(&one, &unit);  // error messages now on standard error
  const int ifail = -1, ierror = 2, nrec = 1;
  Printed p = run([&] { return qel::qel_error_exit_f(&ifail, &ierror, "G05XXF", 6, &nrec, r.rec[0], 80); });
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, " ** On entry, NR not large enough\n"
                   " ** ABNORMAL EXIT from QEL Library routine G05XXF: IFAIL =     2\n" +
                       kSoft);
  unit = -1;
  // After this call the whole exit, records included, prints nothing on either stream.
  qel::qel_error_unit(&one, &unit);  // a negative unit prints nothing
  p = run([&] { return qel::qel_error_exit_f(&ifail, &ierror, "G05XXF", 6, &nrec, r.rec[0], 80); });
  EXPECT_EQ(p.out + p.err, "");
}

TEST_F(ErrorExit, ByReferenceNamedExit) {
  Records r;
  const int ifail = -1, ierror = 3, nrec = 1;
  Printed p = run([&] {
    // The routine name is printed with all 13 of its given characters, trailing blanks included,
    // while the variable "INCX  " is trimmed to "INCX".
    return qel::qel_error_exit_named_f(&ifail, &ierror, "F06PAF       ", 13, "INCX  ", 6, &nrec, r.rec[0], 80);
  });
  EXPECT_EQ(p.result, 3);
  EXPECT_EQ(p.out, " ** On entry, NR not large enough\n"
                   " ** ABNORMAL EXIT from QEL Library routine F06PAF       : INCX =     3\n" +
                       kSoft);
  // An all-blank variable name ends the abnormal-exit line at the routine name.
  p = run([&] { return qel::qel_error_exit_named_f(&ifail, &ierror, "F06PAF", 6, "    ", 4, &nrec, r.rec[0], 80); });
  EXPECT_EQ(p.out, " ** On entry, NR not large enough\n ** ABNORMAL EXIT from QEL Library routine F06PAF\n" + kSoft);
}

TEST_F(ErrorExit, ByReferenceLineIsCutAt72Columns) {
  // nrec 0 with null records prints no message. The fixed text takes 43 columns, so a 40-character
  // name makes the line overrun 72 columns: only 29 N's are kept, and ": IFAIL = 123456" is lost.
  const int ifail = -1, ierror = 123456, nrec = 0;
  const std::string name(40, 'N');
  Printed p = run([&] { return qel::qel_error_exit_f(&ifail, &ierror, name.c_str(), 40, &nrec, nullptr, 80); });
  const std::string line = " ** ABNORMAL EXIT from QEL Library routine " + name;
  EXPECT_EQ(p.out, line.substr(0, 72) + "\n" + kSoft);
}

using ErrorExitDeathTest = ErrorExit;

// A hard failure of a by-reference worker ends the process with status 1
// after its lines (written on standard error here, so the test can see them).
void hard_failure(int ifail) {
  // Moving the error unit to standard error lets EXPECT_EXIT match the printed lines, because it
  // matches only standard error.
  int unit = 0;
  const int one = 1;
  qel::qel_error_unit(&one, &unit);
  Records r;
  const int ierror = 4;
  const int nrec = 1;
  // For hard classes this call does not return: the process ends with status 1.
  qel::qel_error_exit_f(&ifail, &ierror, "S14ACF", 6, &nrec, r.rec[0], 80);
}

void named_hard_failure() {
  int unit = 0;
  const int one = 1;
  qel::qel_error_unit(&one, &unit);
  const int ifail = 0;
  const int ierror = 2;
  const int nrec = 0;
  // With no records, only the abnormal-exit and hard lines are written.
  qel::qel_error_exit_named_f(&ifail, &ierror, "DGEMV ", 6, "INFO", 4, &nrec, nullptr, 80);
}

TEST_F(ErrorExitDeathTest, ByReferenceHardFailureEndsTheProcess) {
  for (int ifail : {0, 10, 32}) {
    EXPECT_EXIT(hard_failure(ifail), ::testing::ExitedWithCode(1),
                " \\*\\* On entry, NR not large enough\n"
                " \\*\\* ABNORMAL EXIT from QEL Library routine S14ACF: IFAIL =     4\n"
                " \\*\\* QEL hard failure - execution terminated\n")
        << ifail;
  }
}

TEST_F(ErrorExitDeathTest, ByReferenceNamedHardFailureEndsTheProcess) {
  EXPECT_EXIT(named_hard_failure(), ::testing::ExitedWithCode(1),
              "routine DGEMV : INFO =     2\n \\*\\* QEL hard failure");
}

// The by-value writer trims trailing blanks and cuts the text at the given length. Every
// non-negative unit, 3 included, writes to standard output, and a negative unit prints nothing.
TEST_F(ErrorExit, LineWriters) {
  Printed p = run([] {
    qel::qel_print_line(6, "abc   ", 6);
    qel::qel_print_line(3, "any unit goes to standard output", 32);
    qel::qel_print_line(6, "     ", 5);  // all blank: an empty line
    qel::qel_print_line(-1, "never", 5);
    qel::qel_print_line(6, "cut here", 3);
    return 0;
  });
  EXPECT_EQ(p.out, "abc\nany unit goes to standard output\n\ncut\n");

  // The by-reference writer differs. An all-blank or empty text prints one blank, unit 0 writes to
  // standard error, and unit -1 or an unattached unit such as 42 prints nothing.
  p = run([] {
    const int six = 6, zero = 0, minus = -1, unattached = 42;
    qel::qel_print_line_f(&six, "abc   ", 6);
    qel::qel_print_line_f(&six, "     ", 5);  // all blank: one blank
    qel::qel_print_line_f(&six, "", 0);
    qel::qel_print_line_f(&zero, "to standard error", 17);
    qel::qel_print_line_f(&minus, "never", 5);
    qel::qel_print_line_f(&unattached, "nowhere", 7);
    char recs[3][5];
    // These are three 5-column records with no terminators, where "three" fills its record
    // exactly. A count of 3 prints all three, and a count of 0 prints none.
    std::memcpy(recs, "one  two  three", 15);
    const int n = 3, none = 0;
    qel::qel_print_lines_f(&six, &n, recs[0], 5);
    qel::qel_print_lines_f(&six, &none, recs[0], 5);
    return 0;
  });
  EXPECT_EQ(p.out, "abc\n \n \none\ntwo\nthree\n");
  EXPECT_EQ(p.err, "to standard error\n");
}

TEST_F(ErrorExit, FormattedMonitoringLines) {
  Printed p = run([] {
    qel::qel_print_formatted_f(6, "(/,/,' Iteration ',I5,' Maximum Change = ',E13.5)", {1, 0.125});
    return 0;
  });
  // Each '/' gives an empty record, which is printed as a single blank. E13.5 writes 0.125 as "
  // 0.12500E+00".
  EXPECT_EQ(p.out, " \n \n Iteration     1 Maximum Change =   0.12500E+00\n");
}

TEST_F(ErrorExit, Units) {
  int unit = -5;
  const int zero = 0, one = 1, two = 2;
  // Flag 0 reads the current error unit into unit, and 6 comes back after the reset. Flag 1 then
  // sets it from unit (11).
  qel::qel_error_unit(&zero, &unit);
  EXPECT_EQ(unit, 6);
  unit = 11;
  qel::qel_error_unit(&one, &unit);
  unit = -5;
  qel::qel_error_unit(&two, &unit);  // other flags do nothing
  EXPECT_EQ(unit, -5);
  qel::qel_error_unit(&zero, &unit);
  EXPECT_EQ(unit, 11);

  unit = -5;
  // The advisory unit takes its flag by value but otherwise works the same way. It defaults to 6,
  // is set to 0 by flag 1, and is left alone by flag 7.
  qel::qel_advisory_unit(0, &unit);
  EXPECT_EQ(unit, 6);
  unit = 0;
  qel::qel_advisory_unit(1, &unit);
  unit = -5;
  qel::qel_advisory_unit(7, &unit);
  EXPECT_EQ(unit, -5);
  qel::qel_advisory_unit(0, &unit);
  EXPECT_EQ(unit, 0);

  unit = -5;
  // With flag 0, x04aaf_f reads 6 here although the error unit was set to 11 above. With flag 1,
  // it leaves its argument at -5.
  x04aaf_f(0, &unit);
  EXPECT_EQ(unit, 6);
  unit = -5;
  x04aaf_f(1, &unit);
  EXPECT_EQ(unit, -5);
  qel::qel_stop();
}

// This test calls x04aaf through the exported wrapper by name, packing an int flag and the unit
// pointer into an argument list. Flag 3 leaves the unit untouched.
TEST(ErrorExitExport, X04aafThroughTheHost) {
  int unit = -5;
  zu::ArgList args;
  args.i32(0).ptr(&unit);
  qel::testing::library().call<void>("x04aaf_f_zudl", args);
  EXPECT_EQ(unit, 6);
  unit = -5;
  zu::ArgList other;
  other.i32(3).ptr(&unit);
  qel::testing::library().call<void>("x04aaf_f_zudl", other);
  EXPECT_EQ(unit, -5);
}

}  // namespace QEL_UNITY_ID
}  // namespace
