// Chapter print messages: the tables, the cut after the message name, the
// three kinds of output and the silence after the first output failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/print_messages.h"
#include "platform/console.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::TempDir;
using qel::testing::read_file;

namespace fs = std::filesystem;

// A cleared record with its output and chapter filled in, as the calling
// routines prepare it.
QelPrintRecord make_record(const std::string &outfile, const char *chapter) {
  QelPrintRecord rec;
  std::memset(&rec, 0, sizeof rec);
  std::snprintf(rec.outfile, sizeof rec.outfile, "%s", outfile.c_str());
  rec.chapter = chapter;
  return rec;
}

// --- the tables ----------------------------------------------------------------

struct Table {
  const char *prefix;
  int size;
};
const Table kTables[] = {{"E04", 426}, {"G13", 42}, {"G02", 21}, {"G03", 9}, {"H02", 91}};

TEST(PrintMessageTables, SizesAndEndMarkers) {
  for (const Table &t : kTables) {
    qel::PrintMessageTable table = qel::qel_print_message_table(t.prefix);
    ASSERT_NE(table.entries, nullptr) << t.prefix;
    EXPECT_EQ(table.size, t.size) << t.prefix;
    EXPECT_STREQ(table.entries[t.size - 1], "") << t.prefix;
  }
  EXPECT_STREQ(qel::kPrintMessagesG13[37], "");
}

TEST(PrintMessageTables, PrefixMustMatchExactly) {
  for (const char *chapter : {"e04", "E04 ", "E0", "G12", ""})
    EXPECT_EQ(qel::qel_print_message_table(chapter).entries, nullptr) << chapter;
  EXPECT_EQ(qel::qel_print_message_table(nullptr).entries, nullptr);
}

TEST(PrintMessageTables, DummyAndTellingEntries) {
  EXPECT_STREQ(qel::kPrintMessagesE04[0], ": Dummy message for Chapter e04\n");
  EXPECT_STREQ(qel::kPrintMessagesG13[0], ": Dummy message for Chapter g13\n");
  EXPECT_STREQ(qel::kPrintMessagesG13[38], ": Dummy message for Chapter g12\n");
  EXPECT_STREQ(qel::kPrintMessagesG03[0], ": Dummy message for Chapter g03\n");
  EXPECT_STREQ(qel::kPrintMessagesH02[0], ": Dummy message for Chapter h02");
  EXPECT_STREQ(qel::kPrintMessagesE04[1], "QM_END_LINE: \n");
  EXPECT_STREQ(qel::kPrintMessagesE04[2], "QM_OPT_RES: \nResults from %s:\n-------------------\n");
}

// Entries looked up by the number their callers pass.
TEST(PrintMessageTables, EntriesSitAtTheirNumbers) {
  struct Case {
    const char *const *table;
    int index;
    const char *name;
  } cases[] = {
      {qel::kPrintMessagesE04, 99, "QM_NOT_SATISFY"},
      {qel::kPrintMessagesE04, 161, "QM_PARAM_TITLE"},
      {qel::kPrintMessagesE04, 228, "QM_MINOR_PRINT_LEVEL"},
      {qel::kPrintMessagesE04, 279, "QM_QPNL_VAR_CON_RES"},
      {qel::kPrintMessagesE04, 296, "QM_QPNL_ncj_dash_1"},
      {qel::kPrintMessagesE04, 339, "QM_QPNL_ucu_maj_itn_head"},
      {qel::kPrintMessagesE04, 340, "QM_QPNL_ucz_minor_itn_head"},
      {qel::kPrintMessagesG13, 1, "QM_ITC_S_D"},
      {qel::kPrintMessagesG13, 36, "QM_G13BEC_DF"},
      {qel::kPrintMessagesG13, 39, "QM_G12BAZ_IT_DEV"},
      {qel::kPrintMessagesG13, 40, "QM_G12BAZ_BETA"},
      {qel::kPrintMessagesG02, 0, "QM_G02_MON_BANNER"},
      {qel::kPrintMessagesG02, 19, "QM_G02_MON_JTR"},
      {qel::kPrintMessagesG03, 1, "QM_G03CAZ_IT_FUN"},
      {qel::kPrintMessagesG03, 7, "QM_G03CAZ_RES_4"},
  };
  for (const Case &c : cases) {
    std::string entry = c.table[c.index];
    EXPECT_EQ(entry.substr(0, std::strlen(c.name) + 1), std::string(c.name) + ":")
        << c.name << " at " << c.index << ": " << entry;
  }
}

// Whole templates, as the chapters that print them quote them: some with
// their name, some by number, some only by their printed text (the entry
// then follows from the message's name).
TEST(PrintMessageTables, TemplatesAsTheChaptersQuoteThem) {
  struct Case {
    const char *const *table;
    int index;
    const char *text;
  } cases[] = {
      {qel::kPrintMessagesG02, 16,
       "QM_G02_IT_MON_THETA:\n                 ** Iteration monitoring for theta **\n\n"},
      {qel::kPrintMessagesG02, 15, "QM_G02_A: %10.2e%c"},
      {qel::kPrintMessagesG13, 32,
       "QM_G13BEC_SOLN_TITLE: The final values of the parameters and their standard deviations "
       "are\n\n   i            para[i]                 sd\n"},
      {qel::kPrintMessagesG13, 39, "QM_G12BAZ_IT_DEV: \nIteration = %ld, Deviance = %13.5e\n"},
      {qel::kPrintMessagesG03, 3,
       "QM_G03CAZ_HEAD: \n%13sVariable    Standardized\n%25sCommunalities\n"},
      {qel::kPrintMessagesE04, 99,
       "QM_NOT_SATISFY: \n XXX Warning. Cannot satisfy the constraints to the accuracy "
       "requested.\n"},
      {qel::kPrintMessagesE04, 296,
       "QM_QPNL_ncj_dash_1:  --------------------------------------------------\n"},
      {qel::kPrintMessagesE04, 298, "QM_QPNL_ncj_gq_val:      %11.2e"},
      {qel::kPrintMessagesE04, 322,
       "QM_QPNL_uct_prthdr_Nnlncon_def:   Maj  Mnr    Step      Objective Norm Gz Cond Hz\n"},
      {qel::kPrintMessagesE04, 31, "QM_WARNING: \nN.B. Warning state occured during solution.\n"},
      {qel::kPrintMessagesE04, 172, "QM_F_EST: f_est................... %9.2e"},
      {qel::kPrintMessagesE04, 194, "QM_HESD:     hesd...................       %s\n"},
      {qel::kPrintMessagesE04, 151, "QM_CHANGE_DER_LEVEL: Derivative level changed to %s.\n"},
      {qel::kPrintMessagesE04, 417,
       "QM_INIT_ITER_VALS_MODN_1: %4ld %5ld %12.4e %9.1e %9.1e                     %9.1e  %s\n"},
  };
  for (const Case &c : cases) EXPECT_STREQ(c.table[c.index], c.text) << c.index;
}

// Every filled entry is a name of upper-case words (or nothing, for a
// dummy), a colon and one separating blank or newline, so that the cut after
// the colon drops exactly the separator.
TEST(PrintMessageTables, EveryEntryHasNameColonAndSeparator) {
  for (const Table &t : kTables) {
    qel::PrintMessageTable table = qel::qel_print_message_table(t.prefix);
    for (int k = 0; k < table.size; ++k) {
      std::string e = table.entries[k];
      if (e.empty()) continue;
      std::size_t colon = e.find(':');
      ASSERT_NE(colon, std::string::npos) << t.prefix << " " << k;
      std::string name = e.substr(0, colon);
      if (!name.empty()) {
        EXPECT_EQ(name.rfind("QM_", 0), 0u) << t.prefix << " " << k << ": " << e;
      }
      for (char ch : name) {
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')
            << t.prefix << " " << k << ": " << e;
      }
      ASSERT_LT(colon + 1, e.size()) << t.prefix << " " << k;
      EXPECT_TRUE(e[colon + 1] == ' ' || e[colon + 1] == '\n') << t.prefix << " " << k << ": " << e;
    }
  }
}

// --- printing --------------------------------------------------------------------

// What one message prints on standard output.
std::string printed(const char *chapter, const char *text, int msgno) {
  QelPrintRecord rec = make_record("stdout", chapter);
  qel::testing::Capture cap(STDOUT_FILENO);
  qel::qel_print_message(&rec, text, msgno, nullptr);
  std::string out = cap.text();
  EXPECT_EQ(rec.error, 0);
  return out;
}

TEST(PrintMessage, CutAfterTheNameColonAndSeparator) {
  struct Case {
    const char *chapter;
    const char *text;
    int msgno;
    std::string expected;
  } cases[] = {
      {"G02", "QM_X: \nabc\n", 0, "\nabc\n"},
      {"G02", "QM_X:\nabc\n", 0, "abc\n"},
      {"G02", "no colon at all\n", 0, "no colon at all\n"},
      {"G02", "QM_X: 50%d and %s\n", 0, "50%d and %s\n"},  // printed, not formatted
      {"G02", "QM_X: a: b\n", 0, "a: b\n"},                // only the first colon counts
      {"G02", "QM_X:", 0, ""},                             // nothing after the colon
      {"G02", "QM_X: ", 0, ""},
      {"G02", nullptr, 0, std::string(20, ' ') + "** Iteration Monitoring **"},
      {"G02", nullptr, 6, "\n"},
      {"E04", nullptr, 0, "Dummy message for Chapter e04\n"},
      {"E04", nullptr, 1, "\n"},
      {"E04", nullptr, 2, "\nResults from %s:\n-------------------\n"},
      {"G13", nullptr, 38, "Dummy message for Chapter g12\n"},
      {"H02", nullptr, 0, "Dummy message for Chapter h02"},
      {"G03", nullptr, 2, "Criterion = %16.6e\n"},
      // A chapter without a table prints the texts it is given.
      {"G12", "QM_G12BAZ_BETA: Beta(1) =   1.00000e+00\n", 0, "Beta(1) =   1.00000e+00\n"},
      {"G12", nullptr, 1, ""},
      {"E04", nullptr, 426, ""},  // past the table: no template
      {"E04", nullptr, -1, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(printed(c.chapter, c.text, c.msgno), c.expected)
        << c.chapter << " " << (c.text ? c.text : "(template)") << " " << c.msgno;
}

TEST(PrintMessage, StandardOutputMakesTheConsoleStandardErrorDoesNot) {
  qel::platform::reset_console_for_tests();
  QelPrintRecord err = make_record("stderr", "G02");
  {
    qel::testing::Capture cap(STDERR_FILENO);
    qel::qel_print_message(&err, "QM_X: to stderr\n", 0, nullptr);
    EXPECT_EQ(cap.text(), "to stderr\n");
  }
  EXPECT_EQ(err.opened, 1);
  EXPECT_EQ(err.to_stderr, 1);
  EXPECT_EQ(err.to_stdout, 0);
  EXPECT_FALSE(qel::platform::console_flag());

  QelPrintRecord out = make_record("stdout", "G02");
  qel::testing::Capture cap(STDOUT_FILENO);
  qel::qel_print_message(&out, "QM_X: one\n", 0, nullptr);
  qel::qel_print_message(&out, "QM_X: two\n", 0, nullptr);
  EXPECT_EQ(cap.text(), "one\ntwo\n");
  EXPECT_EQ(out.to_stdout, 1);
  EXPECT_TRUE(qel::platform::console_flag());
  EXPECT_EQ(qel::platform::console_requests(), 1);
}

TEST(PrintMessage, FileMessagesAreAppendedInOrder) {
  TempDir dir;
  std::string path = dir.file("print.txt");
  {
    std::ofstream pre(path);
    pre << "earlier\n";
  }
  QelPrintRecord rec = make_record(path, "G02");
  qel::qel_print_message(&rec, "QM_A: first\n", 0, nullptr);
  // Each message is closed again: the file holds it before the next one.
  EXPECT_EQ(read_file(path), "earlier\nfirst\n");
  qel::qel_print_message(&rec, nullptr, 7, nullptr);  // a template, printed unformatted
  EXPECT_EQ(read_file(path), "earlier\nfirst\nIteration %ld   Deviance = %13.5e\n");
  EXPECT_EQ(rec.opened, 1);
  EXPECT_EQ(rec.to_stdout, 0);
  EXPECT_EQ(rec.to_stderr, 0);
  EXPECT_EQ(rec.error, 0);
}

// A hook that counts what it is handed.
struct HookLog {
  std::vector<std::string> texts;
  std::vector<int> numbers;
};
void log_hook(const char *text, int msgno, void *user) {
  auto *log = static_cast<HookLog *>(user);
  log->texts.push_back(text);
  log->numbers.push_back(msgno);
}

TEST(PrintMessage, StdinIsRefusedAndTheRecordStaysSilent) {
  QelPrintRecord rec = make_record("stdin", "E04");
  HookLog log;
  qel::PrintHook hook{1, &log, &log_hook};
  qel::testing::Capture out(STDOUT_FILENO);
  qel::testing::Capture err(STDERR_FILENO);
  qel::qel_print_message(&rec, "QM_X: a\n", 5, &hook);
  qel::qel_print_message(&rec, nullptr, 1, &hook);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(rec.error, 78);
  EXPECT_EQ(rec.opened, 1);
  EXPECT_TRUE(log.texts.empty());
}

TEST(PrintMessage, UnopenableFileGives78) {
  QelPrintRecord rec = make_record("/nonexistent_qel_dir/p.txt", "G13");
  qel::qel_print_message(&rec, "QM_X: a\n", 0, nullptr);
  EXPECT_EQ(rec.error, 78);
  EXPECT_FALSE(fs::exists("/nonexistent_qel_dir"));
}

TEST(PrintMessage, FailedCloseGives79AndSilence) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no full device (/dev/full) that a file can be opened on";
#endif
  // A short text stays buffered until the close, which the full device fails.
  QelPrintRecord rec = make_record("/dev/full", "G02");
  qel::qel_print_message(&rec, "QM_X: short\n", 0, nullptr);
  EXPECT_EQ(rec.error, 79);
  HookLog log;
  qel::PrintHook hook{1, &log, &log_hook};
  qel::qel_print_message(&rec, "QM_X: again\n", 0, &hook);
  EXPECT_EQ(rec.error, 79);
  EXPECT_TRUE(log.texts.empty());
}

TEST(PrintMessage, FailedWriteGives80EvenWhenTheCloseFailsToo) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no full device (/dev/full) that a file can be opened on";
#endif
  // A text longer than the buffer is written at once and refused; the close
  // that follows fails as well, and the write error is what stays.
  std::string big = "QM_X: " + std::string(1 << 17, 'x');
  QelPrintRecord rec = make_record("/dev/full", "G02");
  qel::qel_print_message(&rec, big.c_str(), 0, nullptr);
  EXPECT_EQ(rec.error, 80);
}

TEST(PrintMessage, HookGetsTheWholeTextAlsoWhenItsFlagStopsPrinting) {
  QelPrintRecord rec = make_record("stdout", "G02");
  HookLog log;
  qel::PrintHook quiet{0, &log, &log_hook};
  qel::PrintHook loud{1, &log, &log_hook};
  qel::testing::Capture cap(STDOUT_FILENO);
  qel::qel_print_message(&rec, "QM_X: hidden\n", 3, &quiet);
  EXPECT_EQ(rec.opened, 0);  // a message kept from printing opens nothing
  qel::qel_print_message(&rec, nullptr, 13, &loud);
  EXPECT_EQ(cap.text(), "Row\n");
  ASSERT_EQ(log.texts.size(), 2u);
  EXPECT_EQ(log.texts[0], "QM_X: hidden\n");
  EXPECT_EQ(log.numbers[0], 3);
  EXPECT_EQ(log.texts[1], "QM_G02_ROW_LAB: Row\n");
  EXPECT_EQ(log.numbers[1], 13);
}

TEST(PrintMessage, OpenStoresTheStreamOrTheError) {
  QelPrintRecord rec = make_record("stderr", "G02");
  std::FILE *out = nullptr;
  qel::qel_open_print_output(&out, &rec);
  EXPECT_EQ(out, stderr);
  out = nullptr;
  qel::qel_open_print_output(&out, &rec);  // later messages reuse the decision
  EXPECT_EQ(out, stderr);

  TempDir dir;
  QelPrintRecord file = make_record(dir.file("o.txt"), "G02");
  out = nullptr;
  qel::qel_open_print_output(&out, &file);
  ASSERT_NE(out, nullptr);
  EXPECT_NE(out, stdout);
  EXPECT_EQ(file.error, 0);
  std::fclose(out);
  EXPECT_TRUE(fs::exists(dir.file("o.txt")));
}

// --- preparing a routine's record ------------------------------------------------

// A record whose every field holds something other than what preparing it
// writes.
QelPrintRecord used_record() {
  QelPrintRecord rec;
  std::memset(&rec, 0x5a, sizeof rec);
  rec.chapter = "H02";
  return rec;
}

TEST(PreparePrintRecord, NameOrStandardOutputFlagsClearedAndChapter) {
  TempDir dir;
  const std::string path = dir.file("monitor.txt");
  struct Case {
    const char *outfile;
    std::string name;
  };
  const Case cases[] = {{nullptr, "stdout"}, {"", "stdout"}, {"stderr", "stderr"}, {path.c_str(), path}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QelPrintRecord rec = used_record();
    QelErrorRecord fail{};
    fail.code = 17;  // nothing is reported on success
    ASSERT_TRUE(qel::qel_prepare_print_record(&fail, "g02hac", &rec, c.outfile, "G02"));
    EXPECT_EQ(fail.code, 17);
    EXPECT_EQ(rec.opened, 0);
    EXPECT_EQ(rec.to_stdout, 0);
    EXPECT_EQ(rec.to_stderr, 0);
    EXPECT_EQ(rec.reserved, 0);
    EXPECT_EQ(rec.error, 0);
    EXPECT_EQ(std::string(rec.outfile), c.name);
    EXPECT_STREQ(rec.chapter, "G02");
  }
  EXPECT_FALSE(fs::exists(path));  // preparing opens nothing
}

// The record holds 511 characters of a name: a longer one would be cut to a
// name of another file, so it is refused, and the record stays as it was.
TEST(PreparePrintRecord, NameLongerThanTheFieldIsRefused) {
  const std::string fits(511, 'f');
  QelPrintRecord rec = used_record();
  QelErrorRecord fail{};
  ASSERT_TRUE(qel::qel_prepare_print_record(&fail, "g12bac", &rec, fits.c_str(), "G12"));
  EXPECT_EQ(std::string(rec.outfile), fits);

  // The name of a directory that exists, followed by more than the field
  // holds: cut, it would name the directory's file "x...x".
  const std::string too_long = "/tmp/" + std::string(507, 'x') + "/y";
  ASSERT_EQ(too_long.size(), 514u);
  QelPrintRecord kept = used_record();
  QelPrintRecord refused = used_record();
  ASSERT_TRUE(qel::qel_prepare_print_record(&fail, "g12bac", &refused, nullptr, "G12") &&
              qel::qel_prepare_print_record(&fail, "g12bac", &kept, nullptr, "G12"));
  ASSERT_FALSE(qel::qel_prepare_print_record(&fail, "g12bac", &refused, too_long.c_str(), "G02"));
  EXPECT_EQ(std::memcmp(&refused, &kept, sizeof refused), 0) << "the record is not written";
  EXPECT_EQ(fail.code, QE_NOT_APPEND_FILE);
  const std::string message = fail.message;
  EXPECT_EQ(message.size(), 511u);  // cut at the record's message size
  EXPECT_EQ(message, ("QE_NOT_APPEND_FILE:\n  Cannot open file " + too_long).substr(0, 511));
}

// The name reaches the message as text, never as a format.
TEST(PreparePrintRecord, RefusedNameIsShownAsText) {
  const std::string name = "%s%n%d" + std::string(600, 'p');
  QelPrintRecord rec = used_record();
  QelErrorRecord fail{};
  ASSERT_FALSE(qel::qel_prepare_print_record(&fail, "g02gac", &rec, name.c_str(), "G02"));
  const std::string head = "QE_NOT_APPEND_FILE:\n  Cannot open file %s%n%dppp";
  EXPECT_EQ(std::string(fail.message).substr(0, head.size()), head);
}

// A routine that writes on a named file checks it first: it opens for
// appending (an existing file keeps its text) and closes; "stdin" and a
// file that cannot be opened are refused with QE_NOT_APPEND_FILE naming
// it; no name, or an empty one, means standard output and opens nothing.
TEST(PreparePrintRecord, NamedFileIsCheckedForAppending) {
  const fs::path path = fs::temp_directory_path() / ("qel_print_file_" + std::to_string(getpid()));
  fs::remove(path);
  struct Case {
    std::string name;
    bool given, accepted;
    const char *shown;
  };
  const Case cases[] = {
      {path.string(), true, true, nullptr},
      {"stdin", true, false, "QE_NOT_APPEND_FILE:\n  Cannot open file stdin for appending."},
      {"/nonexistent-dir/qel/out.txt", true, false,
       "QE_NOT_APPEND_FILE:\n  Cannot open file /nonexistent-dir/qel/out.txt for appending."},
      {"", true, true, nullptr},
      {"", false, true, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QelPrintRecord rec = used_record();
    QelErrorRecord fail{};
    const bool ok = qel::qel_prepare_print_file(&fail, "g02hac", &rec, c.given ? c.name.c_str() : nullptr, "G02");
    EXPECT_EQ(ok, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(fail.code, 0);
      EXPECT_EQ(std::string(rec.outfile), c.name.empty() ? "stdout" : c.name);
    } else {
      EXPECT_EQ(fail.code, QE_NOT_APPEND_FILE);
      EXPECT_STREQ(fail.message, c.shown);
    }
  }
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  { std::ofstream(path, std::ios::app | std::ios::binary) << "kept\n"; }  // five bytes on every system
  QelPrintRecord rec = used_record();
  QelErrorRecord fail{};
  EXPECT_TRUE(qel::qel_prepare_print_file(&fail, "g12bac", &rec, path.string().c_str(), "G12"));
  EXPECT_EQ(fs::file_size(path), 5u);
  fs::remove(path);
}


// --- the typed print call ---------------------------------------------------------

namespace typed {

using qel::PrintArguments;
using qel::PrintE04;
using qel::PrintG02;
using qel::PrintG03;
using qel::PrintG13;

// A call compiles exactly when its arguments suit the template's conversions.
static_assert(PrintArguments<PrintE04::QM_NUM_VAR, int>);           // "%3ld"
static_assert(PrintArguments<PrintE04::QM_NUM_VAR, long>);
static_assert(!PrintArguments<PrintE04::QM_NUM_VAR, double>);       // a real for "%ld"
static_assert(!PrintArguments<PrintE04::QM_NUM_VAR>);               // too few
static_assert(!PrintArguments<PrintE04::QM_NUM_VAR, int, int>);     // too many
static_assert(PrintArguments<PrintE04::QM_OPT_RES, const char *>);  // "%s"
static_assert(!PrintArguments<PrintE04::QM_OPT_RES, int>);
static_assert(PrintArguments<PrintE04::QM_SOLN_RES>);               // no conversion
static_assert(!PrintArguments<PrintE04::QM_SOLN_RES, int>);
static_assert(PrintArguments<PrintG02::QM_G02_A, double, char>);    // "%10.2e%c"
static_assert(!PrintArguments<PrintG02::QM_G02_A, double, const char *>);
static_assert(PrintArguments<PrintG13::QM_G12BAZ_IT_DEV, int, double>);
static_assert(!PrintArguments<PrintG13::QM_G12BAZ_IT_DEV, double, int>);  // shifted
static_assert(PrintArguments<PrintG03::QM_G03CAZ_RES_1, long, const char *, double>);

// Every named message is the entry of its number, "<name>:" first.
TEST(PrintTyped, NamesAreTheirTableEntries) {
  EXPECT_EQ(static_cast<int>(PrintE04::QM_OPT_RES), 2);
  EXPECT_STREQ(qel::kPrintTemplate<PrintE04::QM_OPT_RES>, "QM_OPT_RES: \nResults from %s:\n-------------------\n");
  EXPECT_EQ(static_cast<int>(PrintG13::QM_G12BAZ_BETA), 40);
  EXPECT_STREQ(qel::kPrintTemplate<PrintG13::QM_G12BAZ_BETA>, "QM_G12BAZ_BETA: Beta(%ld) = %13.5e\n");
  EXPECT_EQ(static_cast<int>(PrintG02::QM_G02_MON_BANNER), 0);
  EXPECT_EQ(static_cast<int>(PrintG03::QM_G03CAZ_RES_4), 7);
}

TEST(PrintTyped, FillsTheTemplateAndPrintsAfterTheName) {
  TempDir dir;
  const std::string path = dir.file("typed.txt");
  QelPrintRecord rec = make_record(path, "G02");
  qel::qel_print<PrintG13::QM_G12BAZ_IT_DEV>(&rec, 3, 12.5);
  qel::qel_print<PrintG02::QM_G02_A>(&rec, -1.25, '\n');
  qel::qel_print<PrintE04::QM_SOLN_RES>(&rec);
  qel::qel_print<PrintE04::QM_NUM_VAR>(&rec, 7L);
  EXPECT_EQ(read_file(path),
            "\nIteration = 3, Deviance =   1.25000e+01\n"
            " -1.25e+00\n"
            "\nFinal solution:\n"
            "Number of variables...........   7\n\n");
}

// An output file name of the longest length the record holds is printed in
// full; the buffer holds it beside the template.
TEST(PrintTyped, LongestFileNameIsNotCut) {
  TempDir dir;
  const std::string path = dir.file("names.txt");
  QelPrintRecord rec = make_record(path, "E04");
  const std::string name(511, 'n');
  qel::qel_print<PrintE04::QM_OUTFILE>(&rec, name.c_str());
  EXPECT_EQ(read_file(path), "outfile................. " + name + "\n");
}

}  // namespace typed

}  // namespace QEL_UNITY_ID
}  // namespace
