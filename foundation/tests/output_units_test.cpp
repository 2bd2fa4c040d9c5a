// Files on output units: attaching named files to free units in each mode,
// writing on them, detaching, and every failure of x04acy, X04ACZ, X04ACF
// and X04ADF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/qel_units.h"
#include "foundation/worker.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

namespace fs = std::filesystem;

// Each test starts with every unit detached and gets its own empty directory, so no test sees
// files or attachments left by another test or an earlier run.
class OutputUnits : public ::testing::Test {
 protected:
  void SetUp() override {
    // Detaching everything first means the first free unit is 10 in every test, which the expected
    // unit numbers below rely on.
    qel::qel_reset_output_units_for_testing();
    // For example, owner 1234 and test BusyUnitsAreSkipped give the directory
    // qel_units_1234_BusyUnitsAreSkipped under the system temporary directory.
    dir_ = fs::temp_directory_path() / ("qel_units_" + owner() + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier run with the same process id and test name is emptied, so the
    // checks on file contents and on an empty directory start clean.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The units are reset before the directory is removed, so no unit still refers to a file
    // inside it.
    qel::qel_reset_output_units_for_testing();
    fs::remove_all(dir_);
  }

  // Builds a path inside the test's own directory, so every file a test names is removed with that
  // directory.
  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  // The process whose test owns the directory: this one, or the parent of
  // a death test's child on Windows, which is a new process that runs the
  // test from its start (SetUp included) and must find the parent's files.
  // The child inherits the parent's id in the environment.
  static const std::string &owner() {
    // The lambda runs once per process; the first call also puts the id into the environment, so a
    // process started later by this one finds it there.
    static const std::string id = [] {
      const char *inherited = std::getenv("QEL_OUTPUT_UNITS_TEST_OWNER");
      // A process that finds the variable already set uses the inherited id and names the same
      // directory as the process that set it.
      if (inherited != nullptr) return std::string(inherited);
      std::string own = std::to_string(::getpid());
#if defined(_WIN32)
      _putenv_s("QEL_OUTPUT_UNITS_TEST_OWNER", own.c_str());
#else
      // The final 1 overwrites any value already present, matching what _putenv_s does on Windows.
      setenv("QEL_OUTPUT_UNITS_TEST_OWNER", own.c_str(), 1);
#endif
      return own;
    }();
    return id;
  }

  // Reads the whole file as text; a file that cannot be opened gives an empty string, so the
  // checks compare text and never fail on the read itself.
  static std::string contents(const std::string &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The temporary stream truncates the file and is closed at the end of the statement, so the text
  // is on disk before the unit under test opens the file.
  static void write_file(const std::string &p, const std::string &text) { std::ofstream(p) << text; }

  // ifail is set to 1 before the call, so the check passes only if X04ADF itself writes 0.
  static void detach(int unit) {
    qel::QelCodedError errbuf = {};
    int ifail = 1;
    qel::X04ADF(&unit, errbuf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, 0);
  }

  static void line(int unit, const std::string &text) {
    // The length is passed separately, so the text needs no terminator.
    qel::qel_print_line_f(&unit, text.data(), static_cast<int>(text.size()));
  }

  fs::path dir_;
};

// Code -1 is not what any call here writes, so a check on fail.code shows what the call under test
// stored.
QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  rec.code = -1;
  return rec;
}

TEST_F(OutputUnits, AttachWriteDetachInAppendMode) {
  const std::string file = path("monitor.txt");
  write_file(file, "earlier\n");
  QelErrorRecord fail = quiet_record();
  // -5 is a value no attach returns, so the check below proves x04acy wrote the unit.
  int unit = -5;
  x04acy(file.c_str(), 2, &unit, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_EQ(unit, 10);
  line(unit, "first line   ");
  // As the expected text shows, the trailing blanks of "first line   " are dropped, and a line
  // made only of blanks is written as a single blank.
  line(unit, "    ");
  // Traced: 1X gives a blank, I2 gives " 1", and E10.2 gives "  0.10E+01" for 1.0 and " -0.25E+01"
  // for -2.5, so the line is "  1  0.10E+01 -0.25E+01". The remaining E10.2 fields go unused once
  // the values run out.
  qel::qel_print_formatted_f(unit, "(1X,I2,7E10.2)", {1, 1.0, -2.5});
  detach(unit);
  EXPECT_EQ(contents(file), "earlier\nfirst line\n \n  1  0.10E+01 -0.25E+01\n");
  // After detaching the unit is free again, and writing on it goes nowhere.
  line(10, "lost");
  EXPECT_EQ(contents(file), "earlier\nfirst line\n \n  1  0.10E+01 -0.25E+01\n");
  // Mode 2 appends, so the second attach keeps all the earlier lines and adds "appended" after
  // them.
  x04acy(file.c_str(), 2, &unit, &fail);
  EXPECT_EQ(unit, 10);
  line(unit, "appended");
  detach(unit);
  EXPECT_EQ(contents(file), "earlier\nfirst line\n \n  1  0.10E+01 -0.25E+01\nappended\n");
}

// x04acy reports its success like every routine with a record: the code,
// the handler and the message of the last report are those of success.
int g_handler_calls = 0;
// Starts at -1 so that the check below proves the handler received code 0.
int g_handler_code = -1;
void count_reports(const char *, int code, const char *) {
  ++g_handler_calls;
  g_handler_code = code;
}

TEST_F(OutputUnits, SuccessIsReportedToTheRecord) {
  QelErrorRecord fail = quiet_record();
  // The stale message must be replaced by the message for success.
  std::strcpy(fail.message, "stale");
  fail.handler = count_reports;
  g_handler_calls = 0;
  int unit = -5;
  x04acy(path("ok.txt").c_str(), 2, &unit, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_STREQ(fail.message, "QE_NOERROR:\n  No error.");
  EXPECT_EQ(g_handler_calls, 1);
  EXPECT_EQ(g_handler_code, 0);
  detach(unit);
}

TEST_F(OutputUnits, NullUnitIsNamed) {
  QelErrorRecord fail = quiet_record();
  // A null unit pointer is refused before any file is opened; the check on the file proves that.
  x04acy(path("never.txt").c_str(), 2, nullptr, &fail);
  EXPECT_EQ(fail.code, QE_BAD_PARAM);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter unit had an illegal value.");
  EXPECT_FALSE(fs::exists(path("never.txt")));
}

TEST_F(OutputUnits, WriteModeReplacesAndReadModeWritesNothing) {
  const std::string file = path("data.txt");
  write_file(file, "old contents\n");
  QelErrorRecord fail = quiet_record();
  int unit = -5;
  // Mode 1 truncates "old contents". Mode 0, below, opens the file for reading, so a line written
  // on that unit leaves the file unchanged.
  x04acy(file.c_str(), 1, &unit, &fail);
  EXPECT_EQ(fail.code, 0);
  line(unit, "new");
  detach(unit);
  EXPECT_EQ(contents(file), "new\n");

  x04acy(file.c_str(), 0, &unit, &fail);
  EXPECT_EQ(fail.code, 0);
  EXPECT_EQ(unit, 10);
  line(unit, "not written on a unit opened for reading");
  detach(unit);
  EXPECT_EQ(contents(file), "new\n");
}

// Units are handed out from the lowest free number. Once 11 is detached, the next attach takes 11
// rather than 13. Because b was detached before any writes, it stays empty and d receives "to d".
TEST_F(OutputUnits, BusyUnitsAreSkipped) {
  std::vector<int> units;
  for (const char *name : {"a", "b", "c"}) {
    QelErrorRecord fail = quiet_record();
    int unit = -5;
    x04acy(path(name).c_str(), 2, &unit, &fail);
    EXPECT_EQ(fail.code, 0);
    units.push_back(unit);
  }
  EXPECT_EQ(units, (std::vector<int>{10, 11, 12}));
  detach(11);
  QelErrorRecord fail = quiet_record();
  int unit = -5;
  x04acy(path("d").c_str(), 2, &unit, &fail);
  EXPECT_EQ(unit, 11);
  line(10, "to a");
  line(11, "to d");
  line(12, "to c");
  EXPECT_EQ(contents(path("a")), "to a\n");
  EXPECT_EQ(contents(path("b")), "");
  EXPECT_EQ(contents(path("c")), "to c\n");
  EXPECT_EQ(contents(path("d")), "to d\n");
}

TEST_F(OutputUnits, FailuresReportNotWriteFile) {
  const std::string missing_dir = path("no/such/dir/file.txt");
  const std::string missing_file = path("absent.txt");
  struct Case {
    const char *name;
    int mode;
    bool unit_touched;
  };
  // A null or empty name leaves the unit as it was (1234). The other failures store 10, the unit
  // they tried, before reporting.
  const Case cases[] = {
      {nullptr, 2, false},
      {"", 2, false},
      {missing_file.c_str(), 3, true},   // mode out of range
      {missing_file.c_str(), -1, true},
      {missing_dir.c_str(), 2, true},    // directory does not exist
      {missing_dir.c_str(), 1, true},
      {missing_file.c_str(), 0, true},   // reading a file that does not exist
  };
  for (const auto &c : cases) {
    QelErrorRecord fail = quiet_record();
    int unit = 1234;
    x04acy(c.name, c.mode, &unit, &fail);
    EXPECT_EQ(fail.code, QE_NOT_WRITE_FILE) << c.mode;
    // rfind with position 0 is a starts-with check, so the file name and the rest of the message
    // may vary.
    EXPECT_EQ(std::string(fail.message).rfind("QE_NOT_WRITE_FILE:\n  Cannot open file ", 0), 0u);
    EXPECT_EQ(unit, c.unit_touched ? 10 : 1234) << c.mode;
  }
  // Neither the out-of-range modes nor the read attempt created the missing file.
  EXPECT_FALSE(fs::exists(missing_file));
  // Nothing stayed attached: the next attach still gets unit 10.
  QelErrorRecord fail = quiet_record();
  int unit = -5;
  x04acy(path("ok").c_str(), 2, &unit, &fail);
  EXPECT_EQ(unit, 10);
}

TEST_F(OutputUnits, FailureWithoutRecordEndsTheProcess) {
  int unit = 0;
  // With no record, the failure ends the process. The empty name leaves two blanks in "file  for".
  EXPECT_DEATH(x04acy("", 2, &unit, nullptr), "Cannot open file  for writing.\n...Program Aborted");
}

TEST_F(OutputUnits, WritingOnAnUnattachedUnitCreatesNoFile) {
  const fs::path cwd = fs::current_path();
  // The working directory is the test's own directory only while the lines are written, and it is
  // restored before the check. Any file created under a relative name would therefore show up in
  // dir_.
  fs::current_path(dir_);
  for (int unit : {1, 7, 10, 42, 99, 100, 5000}) line(unit, "nowhere");
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir_));
}

// The workers themselves, with messages printed (IFAIL -1) so their records
// can be compared with the layouts.
TEST_F(OutputUnits, X04acfFailureRecords) {
  // Integers appear in fields 16 wide: 5 becomes fifteen blanks then "5", and 10 becomes fourteen
  // blanks then "10".
  const std::string b15(15, ' ');
  const std::string name = path("missing/x.txt");
  struct Case {
    int mode;
    std::string message, coded;
  };
  const Case cases[] = {
      {5, " ** On entry, MODE is out of range: MODE = " + b15 + "5.", "X04ACF     1 99999     1 " + b15 + "5"},
      {0, " ** Unable to open \"" + name + "\" for reading on channel " + std::string(14, ' ') + "10.",
       "X04ACF     2 99997     2 " + name + " " + std::string(14, ' ') + "10"},
      {1, " ** Unable to open \"" + name + "\" for writing on channel " + std::string(14, ' ') + "10.",
       "X04ACF     3 99998     2 " + name + " " + std::string(14, ' ') + "10"},
      {2, " ** Unable to open \"" + name + "\" for appending on channel " + std::string(14, ' ') + "10.",
       "X04ACF     4 99996     2 " + name + " " + std::string(14, ' ') + "10"},
  };
  for (const auto &c : cases) {
    qel::QelCodedError errbuf = {};
    int unit = 10;
    int mode = c.mode;
    int ifail = -1;
    // With ifail -1 the messages are printed, so standard output is captured for comparison.
    qel::testing::Capture out(STDOUT_FILENO);
    qel::X04ACF(&unit, name.c_str(), static_cast<int>(name.size()), &mode, errbuf, qel::kCodedErrorLength, &ifail);
    std::string printed = out.text();
    // The failure number depends on the mode: 5 (out of range) gives 1, 0 gives 2, 1 gives 3, and
    // 2 gives 4.
    int ierror = c.mode == 5 ? 1 : c.mode + 2;
    EXPECT_EQ(ifail, ierror);
    // Records of 80 columns: a long message is cut there, and the printed
    // record drops its trailing blanks.
    std::string record = c.message.substr(0, 80);
    // If the record were all blanks, find_last_not_of would return npos, and npos + 1 wraps to 0,
    // clearing it. The messages here always have text, so that case does not arise.
    record.erase(record.find_last_not_of(' ') + 1);
    EXPECT_EQ(printed, record + "\n ** ABNORMAL EXIT from QEL Library routine X04ACF: IFAIL =     " +
                           std::to_string(ierror) + "\n ** QEL soft failure - control returned\n");
    // The coded record is padded with blanks to 199 characters.
    EXPECT_EQ(std::string(errbuf), c.coded + std::string(199 - c.coded.size(), ' '));
  }
}

TEST_F(OutputUnits, LongFileNameIsCutInBothRecords) {
  // In a directory that does not exist, and too long for the records.
  const std::string name = path("missing/" + std::string(250, 'n'));
  char errbuf[300];
  // Filling with '#' shows which bytes X04ACF writes. The bytes past the length of 200 passed to
  // it must stay '#'.
  std::memset(errbuf, '#', sizeof errbuf);
  int unit = 10;
  int mode = 2;
  int ifail = -1;
  qel::testing::Capture out(STDOUT_FILENO);
  qel::X04ACF(&unit, name.c_str(), static_cast<int>(name.size()), &mode, errbuf, 200, &ifail);
  std::string printed = out.text();
  EXPECT_EQ(ifail, 4);
  EXPECT_EQ(printed.substr(0, printed.find('\n')), (" ** Unable to open \"" + name).substr(0, 80));
  // The coded record is cut to 199 characters, with its terminator in the last byte of the given
  // length.
  EXPECT_EQ(errbuf[199], '\0');
  EXPECT_EQ(std::string(errbuf), ("X04ACF     4 99996     2 " + name).substr(0, 199));
  EXPECT_EQ(std::string(errbuf + 200, 100), std::string(100, '#'));
}

TEST_F(OutputUnits, X04acfRefusesAConnectedOrMissingUnit) {
  const std::string name = path("f.txt");
  // Every target is refused with failure number 4, the number for appending in mode 2, and no file
  // is created.
  for (int target : {6, 0, 5, 100, -1}) {
    qel::QelCodedError errbuf = {};
    int unit = target;
    int mode = 2;
    int ifail = 1;
    qel::X04ACF(&unit, name.c_str(), static_cast<int>(name.size()), &mode, errbuf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, 4) << target;
  }
  EXPECT_FALSE(fs::exists(name));
  // Trailing blanks of a name given with its length are not part of the name.
  qel::QelCodedError errbuf = {};
  int unit = 3;
  int mode = 2;
  int ifail = 1;
  // The three blanks count in the given length, but they are dropped, so the file opened is f.txt
  // itself.
  const std::string padded = name + "   ";
  qel::X04ACF(&unit, padded.c_str(), static_cast<int>(padded.size()), &mode, errbuf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0);
  line(3, "on unit 3");
  detach(3);
  EXPECT_EQ(contents(name), "on unit 3\n");
}

TEST_F(OutputUnits, NoFreeUnitLeft) {
  std::vector<int> units;
  // Every unit from 10 through kHighestUnit is attached in turn, and each attach must get the next
  // number. Afterwards no unit is free.
  for (int k = 10; k <= qel::kHighestUnit; ++k) {
    QelErrorRecord fail = quiet_record();
    int unit = -5;
    x04acy(path("u" + std::to_string(k)).c_str(), 2, &unit, &fail);
    ASSERT_EQ(fail.code, 0);
    ASSERT_EQ(unit, k);
  }
  qel::QelCodedError errbuf = {};
  int unit = 0;
  int ifail = -1;
  qel::testing::Capture out(STDOUT_FILENO);
  // With no unit free, X04ACZ stores -1, returns failure 1, and its message names unit 100.
  qel::X04ACZ(&unit, errbuf, qel::kCodedErrorLength, &ifail);
  std::string printed = out.text();
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(unit, -1);
  EXPECT_EQ(printed, " ** Unit " + std::string(13, ' ') +
                         "100 does not exist.\n ** ABNORMAL EXIT from QEL Library routine X04ACZ: IFAIL =     1\n"
                         " ** QEL soft failure - control returned\n");
  const std::string coded = "X04ACZ     1 99998     1 " + std::string(13, ' ') + "100";
  EXPECT_EQ(std::string(errbuf), coded + std::string(199 - coded.size(), ' '));

  QelErrorRecord fail = quiet_record();
  unit = 1234;
  // x04acy then fails the same way: it stores -1 and creates no file.
  x04acy(path("one_more").c_str(), 2, &unit, &fail);
  EXPECT_EQ(fail.code, QE_NOT_WRITE_FILE);
  EXPECT_EQ(unit, -1);
  EXPECT_FALSE(fs::exists(path("one_more")));
}

TEST_F(OutputUnits, X04adf) {
  // A unit that exists but holds no file closes without complaint.
  for (int target : {50, 6, 0}) {
    qel::QelCodedError errbuf = {};
    int unit = target;
    int ifail = -1;
    qel::X04ADF(&unit, errbuf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, 0) << target;
    EXPECT_EQ(std::string(errbuf, 4), "NONE");
    EXPECT_EQ(errbuf[199], '\0');
  }
  // Standard output is still there after closing unit 6.
  {
    qel::testing::Capture out(STDOUT_FILENO);
    line(6, "still here");
    EXPECT_EQ(out.text(), "still here\n");
  }
  // A unit that does not exist cannot be closed.
  for (int target : {100, -1}) {
    qel::QelCodedError errbuf = {};
    int unit = target;
    int ifail = 1;
    qel::X04ADF(&unit, errbuf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, 1);
    // qel_edit_integer(100, 16) gives thirteen blanks then "100", the same 16-wide field the
    // printed message uses.
    const std::string coded = "X04ADF     1 99999     1 " + qel::qel_edit_integer(target, 16);
    EXPECT_EQ(std::string(errbuf), coded + std::string(199 - coded.size(), ' '));
  }
  qel::QelCodedError errbuf = {};
  int unit = 100;
  int ifail = -1;
  qel::testing::Capture out(STDOUT_FILENO);
  // With ifail -1 the failure is also printed; only its first line is compared.
  qel::X04ADF(&unit, errbuf, qel::kCodedErrorLength, &ifail);
  const std::string printed = out.text();
  EXPECT_EQ(printed.substr(0, printed.find('\n') + 1),
            " ** Unable to close file associated with channel " + std::string(13, ' ') + "100.\n");
}

// A report made while x04acy holds its lock runs the record's handler; a
// handler that attaches a file itself must not deadlock.
int g_nested_unit = -5;
std::string g_nested_file;
// Success reports (code 0) are ignored. A failure report attaches another file, with a record of
// its own, while the outer x04acy is still running.
void attaching_handler(const char *, int code, const char *) {
  if (code == 0) return;
  QelErrorRecord inner{};
  x04acy(g_nested_file.c_str(), 2, &g_nested_unit, &inner);
}

TEST_F(OutputUnits, HandlerUnderTheLockMayAttach) {
  g_nested_file = path("nested.txt");
  QelErrorRecord fail{};
  fail.handler = attaching_handler;
  int unit = -5;
  // The empty name fails. By then the outer call holds no unit, so the nested attach receives unit
  // 10.
  x04acy("", 2, &unit, &fail);
  EXPECT_EQ(fail.code, QE_NOT_WRITE_FILE);
  EXPECT_EQ(g_nested_unit, 10);
  line(g_nested_unit, "nested");
  detach(g_nested_unit);
  EXPECT_EQ(contents(g_nested_file), "nested\n");
}

TEST_F(OutputUnits, ConcurrentAttachesGetDistinctUnits) {
  // Eight threads attach at once. The sorted units must be exactly 10 through 17, and each file
  // must hold only its own thread's 20 lines.
  constexpr int kThreads = 8;
  std::vector<int> units(kThreads, -5);
  std::vector<int> codes(kThreads, -5);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value; each thread writes only its own slot of units and codes.
    threads.emplace_back([&, t] {
      QelErrorRecord fail{};
      x04acy(path("t" + std::to_string(t)).c_str(), 2, &units[t], &fail);
      codes[t] = fail.code;
      for (int i = 0; i < 20; ++i) line(units[t], "thread " + std::to_string(t));
    });
  }
  // All threads are joined before any slot is read.
  for (auto &th : threads) th.join();
  std::vector<int> sorted = units;
  std::sort(sorted.begin(), sorted.end());
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(codes[t], 0);
    EXPECT_EQ(sorted[t], 10 + t);
    std::string expected;
    for (int i = 0; i < 20; ++i) expected += "thread " + std::to_string(t) + "\n";
    // The unit is detached before its file is read, so the file is closed first.
    detach(units[t]);
    EXPECT_EQ(contents(path("t" + std::to_string(t))), expected);
  }
}

// A hard failure with a file attached: the lines reach the file, which is
// closed before the process ends with status 1.
void hard_failure_on_unit(const std::string &file) {
  QelErrorRecord fail{};
  int unit = -5;
  x04acy(file.c_str(), 2, &unit, &fail);
  const int one = 1;
  // As the file's expected contents show, this sends the failure messages to the attached unit.
  qel::qel_error_unit(&one, &unit);
  char rec[80];
  // Formats the one-line record into rec and returns the number of records written, which is
  // passed on as nrec.
  const int nrec = qel::qel_fortran_write(rec, 80, 1, "(' ** Worker failed.')", {});
  const int ifail = 0;
  const int ierror = 2;
  // With ifail 0 the failure is hard, so the call prints the records and ends the process.
  qel::qel_error_exit_f(&ifail, &ierror, "G02HBF", 6, &nrec, rec, 80);
}

using OutputUnitsDeathTest = OutputUnits;

TEST_F(OutputUnitsDeathTest, HardFailureClosesTheFiles) {
  const std::string file = path("hard.txt");
  // The child process ends with status 1. The parent then reads the file, so its full contents
  // prove the child wrote and closed it before exiting.
  EXPECT_EXIT(hard_failure_on_unit(file), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(contents(file),
            " ** Worker failed.\n ** ABNORMAL EXIT from QEL Library routine G02HBF: IFAIL =     2\n"
            " ** QEL hard failure - execution terminated\n");
}

}  // namespace QEL_UNITY_ID
}  // namespace
