// A successful call after an earlier failure left in the record: the call
// must end with one success report, whatever the record held.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "testing.h"

namespace qel::testing {

inline constexpr const char *kSuccessMessage = "QE_NOERROR:\n  No error.";

// What a record's handler was called with: how often, and the code, message
// and routine of the last report.
struct ReportLog {
  int calls = 0;
  int code = -1;
  std::string message, routine;
};

inline ReportLog &report_log() {
  static thread_local ReportLog log;
  return log;
}

// A handler that writes to report_log().
inline void log_report(const char *message, int code, const char *routine) {
  ReportLog &log = report_log();
  ++log.calls;
  log.code = code;
  log.message = message;
  log.routine = routine;
}

// A record that still holds a failure of an earlier call (`code`, a message
// of its own, `errnum`), asks for printing and reports to log_report.
template <class Record>
Record record_from_an_earlier_failure(int code, int errnum) {
  Record rec{};
  rec.code = code;
  std::strcpy(rec.message, "left by an earlier call");
  rec.print = 1;
  rec.errnum = errnum;
  rec.handler = &log_report;
  return rec;
}

// A successful call of `routine` made with a fresh record.
template <class Record>
struct SuccessCall {
  const char *routine;
  std::function<void(Record *)> call;
};

// `call` on a record from an earlier failure (`earlier_code`,
// `earlier_errnum`) ends with code 0 and the success message, one call of
// the handler with them for `routine`, nothing printed on standard error,
// and errnum `errnum_after`.
template <class Record>
void expect_success_over_a_failure(const SuccessCall<Record> &c, int earlier_code, int earlier_errnum,
                                   int errnum_after) {
  SCOPED_TRACE(c.routine);
  Record rec = record_from_an_earlier_failure<Record>(earlier_code, earlier_errnum);
  report_log() = ReportLog{};
  Capture err(STDERR_FILENO);
  c.call(&rec);
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_STREQ(rec.message, kSuccessMessage);
  EXPECT_EQ(rec.errnum, errnum_after);
  EXPECT_EQ(report_log().calls, 1);
  EXPECT_EQ(report_log().code, 0);
  EXPECT_EQ(report_log().message, kSuccessMessage);
  EXPECT_EQ(report_log().routine, c.routine);
}

}  // namespace qel::testing
