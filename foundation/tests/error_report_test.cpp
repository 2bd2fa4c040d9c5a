/*
 * Checks how qel_error_report prints, stores and hands on an error code and message. With a
 * record, it stores the code and a message of at most 511 characters, calls the record's handler,
 * and prints to standard error only when print is set and the code is nonzero. The header says
 * "Error" or "Warning" according to the message text. Without a record, success does nothing and
 * any failure aborts the process. The handler keeps its calls in g_calls and reads the record
 * through g_watched, so each test clears the one and sets the other before reporting.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

// A snapshot of one handler call: its arguments, plus the record's code and message as they stood
// during the call.
struct HandlerCall {
  std::string message;
  int code;
  std::string routine;
  int code_in_record;
  std::string message_in_record;
};
std::vector<HandlerCall> g_calls;
// Must point at the record under report while the handler runs. When it is null, the snapshot
// holds -1 and an empty text.
QelErrorRecord *g_watched = nullptr;

void recording_handler(const char *message, int code, const char *routine) {
  g_calls.push_back({message, code, routine, g_watched ? g_watched->code : -1,
                     g_watched ? g_watched->message : ""});
}

// The code 99 and "previous text" let the test see which fields the report has already overwritten
// by the time the handler runs.
QelErrorRecord fresh_record(int print, bool with_handler) {
  QelErrorRecord rec{};
  rec.print = print;
  rec.handler = with_handler ? &recording_handler : nullptr;
  std::strcpy(rec.message, "previous text");
  rec.code = 99;
  return rec;
}

struct ReportCase {
  const char *label;
  const char *message;  // null: table text
  int code;
  int print;
  const char *expected_stderr;
  const char *expected_message;
};

// The header is chosen from the message text. If a 'Q' lies in the first five characters, the
// character after it decides; otherwise the sixth character decides. 'E' means Error and anything
// else means Warning: "QW_" gives a warning, "xxxxQE" an error, "MATRIX" a warning (sixth
// character X), "ABCDEE" an error, and "Q" with nothing after it a warning. A null message takes
// the table text for the code, even for code 0.
const ReportCase kReportCases[] = {
    {"success is silent whatever print says", nullptr, 0, 1, "", "QE_NOERROR:\n  No error."},
    {"failure with print 0 is silent", nullptr, 73, 0, "", "QE_ALLOC_FAIL:\n  Memory allocation failed."},
    {"failure with print set is an error", nullptr, 73, 1,
     "Error detected by QEL routine r1:\nQE_ALLOC_FAIL:\n  Memory allocation failed.\n",
     "QE_ALLOC_FAIL:\n  Memory allocation failed."},
    {"QW_ text is a warning",
     "QW_SOME_PRECISION_LOSS:\n  The evaluation has been completed but some precision has been lost.", 711, 1,
     "Warning from QEL routine r1:\nQW_SOME_PRECISION_LOSS:\n  The evaluation has been completed but some "
     "precision has been lost.\n",
     "QW_SOME_PRECISION_LOSS:\n  The evaluation has been completed but some precision has been lost."},
    {"no Q in five characters: sixth character X gives a warning", "MATRIX_ILL_CONDITIONED:", 5, 1,
     "Warning from QEL routine r1:\nMATRIX_ILL_CONDITIONED:\n", "MATRIX_ILL_CONDITIONED:"},
    {"no Q in five characters: sixth character E gives an error", "ABCDEE_X:", 5, 1,
     "Error detected by QEL routine r1:\nABCDEE_X:\n", "ABCDEE_X:"},
    {"Q late in the first five characters", "xxxxQE_Y", 5, 1,
     "Error detected by QEL routine r1:\nxxxxQE_Y\n", "xxxxQE_Y"},
    {"Q at the sixth character is not looked at", "xxxxxQE", 5, 1, "Warning from QEL routine r1:\nxxxxxQE\n",
     "xxxxxQE"},
    {"message ending before the tested character is a warning", "Q", 5, 1, "Warning from QEL routine r1:\nQ\n",
     "Q"},
};

TEST(ErrorReport, BehaviourTable) {
  for (const auto &c : kReportCases) {
    SCOPED_TRACE(c.label);
    // Each case runs both without and with a handler. The printed text and the stored record must
    // come out the same either way.
    for (bool with_handler : {false, true}) {
      g_calls.clear();
      QelErrorRecord rec = fresh_record(c.print, with_handler);
      g_watched = &rec;
      qel::testing::Capture err(STDERR_FILENO);
      qel::qel_error_report(c.message, c.code, "r1", &rec);
      EXPECT_EQ(err.text(), c.expected_stderr);
      EXPECT_EQ(rec.code, c.code);
      EXPECT_STREQ(rec.message, c.expected_message);
      if (with_handler) {
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].message, c.expected_message);
        EXPECT_EQ(g_calls[0].code, c.code);
        EXPECT_EQ(g_calls[0].routine, "r1");
        // During the handler the code is already stored, the text is not.
        EXPECT_EQ(g_calls[0].code_in_record, c.code);
        EXPECT_EQ(g_calls[0].message_in_record, "previous text");
      } else {
        EXPECT_TRUE(g_calls.empty());
      }
      // rec goes out of scope at the end of this pass, so the handler must not keep reading it.
      g_watched = nullptr;
    }
  }
}

TEST(ErrorReport, SuccessWithoutRecordDoesNothing) {
  qel::testing::Capture err(STDERR_FILENO);
  qel::qel_error_report(nullptr, 0, "r1", nullptr);
  EXPECT_EQ(err.text(), "");
}

TEST(ErrorReport, LongMessageIsTruncatedAt511Characters) {
  // The text is 2008 characters long. The record keeps its first 511, and no error is raised for
  // the cut.
  std::string longtext = "QE_X:\n  " + std::string(2000, 'a');
  QelErrorRecord rec = fresh_record(0, false);
  qel::qel_error_report(longtext.c_str(), 5, "r1", &rec);
  EXPECT_EQ(std::strlen(rec.message), 511u);
  EXPECT_EQ(std::string(rec.message), longtext.substr(0, 511));
}

TEST(ErrorReport, TableTemplateIsFilledWithinTheBuffer) {
  QelErrorRecord rec = fresh_record(0, false);
  std::string huge(3000, 'n');
  // The name, value and constraint are filled into the template for QE_INT. A 3000-character name
  // still leaves a 511-character message that starts with the template's head. The second call
  // shows the whole template with short arguments.
  qel::qel_report<QE_INT>(&rec, "r1", huge.c_str(), 5L, "n >= 1");
  EXPECT_EQ(rec.code, QE_INT);
  EXPECT_EQ(std::strlen(rec.message), 511u);
  EXPECT_EQ(std::string(rec.message).substr(0, 20), "QE_INT:\n  On entry, ");

  qel::qel_report<QE_INT>(&rec, "r1", "n", 0, "n >= 1");
  EXPECT_STREQ(rec.message, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1.");
}

TEST(ErrorReport, SuccessReportOnlyWhenCodeStillZero) {
  g_calls.clear();
  QelErrorRecord rec = fresh_record(0, true);
  rec.code = 0;
  // A success report happens only while the stored code is 0. It then calls the handler with code
  // 0 and stores the no-error text. Once code 73 is stored, it does nothing, and a null record is
  // accepted.
  qel::qel_report_success("r2", &rec);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].code, 0);
  EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
  g_calls.clear();
  rec.code = 73;
  qel::qel_report_success("r2", &rec);
  EXPECT_TRUE(g_calls.empty());
  qel::qel_report_success("r2", nullptr);
}

using ErrorReportDeathTest = ::testing::Test;

TEST_F(ErrorReportDeathTest, FailureWithoutRecordAborts) {
  // abort(): the process is aborted (SIGABRT; exit code 3 on Windows), not
  // ended with an exit status of the library's.
  EXPECT_EXIT(qel::qel_error_report(nullptr, 73, "r3", nullptr), qel::testing::Aborted(),
              "Error detected by QEL routine r3:\nQE_ALLOC_FAIL:\n  Memory allocation failed.\n"
              "\\.\\.\\.Program Aborted\n");
  // A warning-class message also aborts when there is no record.
  EXPECT_EXIT(qel::qel_error_report("QW_W:\n  w", 711, "r3", nullptr), qel::testing::Aborted(),
              "Warning from QEL routine r3:\nQW_W:\n  w\n\\.\\.\\.Program Aborted");
}

}  // namespace QEL_UNITY_ID
}  // namespace
