// Small helpers the special-function tests share: calls of the public
// routines and the by-reference workers that must succeed, a comparison of
// two doubles bit for bit, and the failure tables of the one-argument
// routines and their by-reference workers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <source_location>
#include <string>

#include "foundation/qel_foundation.h"
#include "foundation/worker.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace qel::specfun_test {

// Exact text of a double's bits, for tests that compare two routines bit
// for bit.
inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// f(x, record) with a fresh error record, which must report success.
inline double with_record(double (*f)(double, QelErrorRecord *), double x) {
  QelErrorRecord rec{};
  const double v = f(x, &rec);
  EXPECT_EQ(rec.code, 0) << x;
  return v;
}

// A by-reference worker of one argument, called with IFAIL 1; it must
// succeed.
inline double by_reference(double (*worker)(const double *, char *, int, int *), double x) {
  QelCodedError buf = {};
  int ifail = 1;
  const double v = worker(&x, buf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0) << x;
  return v;
}

// ---- Failure tables of the one-argument routines
//
// A routine of one argument x has one valid call and rows that each give
// another x:
//
//   check_public_failures(public_call("s01bac", s01bac, Value::kWithin4Eps),
//                         {{at(-1.0), {{6, "QE_REAL_ARG_LE:..."}, 0.0}}});
//
// The value a row names is what the routine returns with its failure.

struct OneArgument {
  double x = 1.0;
};

inline testing::Change<OneArgument> at(double x) { return testing::set(&OneArgument::x, x); }

// How a table compares the value a failing routine returns: exactly, or (a
// value other than 0) within 4 eps relative.  An expected NaN wants NaN.
enum class Value { kExact, kWithin4Eps };

inline void expect_value(double got, double want, Value how) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << got;
  } else if (how == Value::kExact || want == 0.0) {
    EXPECT_EQ(got, want);
  } else {
    EXPECT_NEAR(got, want, std::fabs(want) * 4 * DBL_EPSILON);
  }
}

// What a public routine f(x, record) gives on a failure: its report and the
// value it returns.
struct PublicFailure {
  testing::Reported report;
  double value = 0.0;
  std::string describe() const { return report.describe(); }
};

// The reports a record's handler is called with: how many, and the routine
// of the last.
struct HandlerCalls {
  int count = 0;
  std::string routine;
};
inline HandlerCalls &handler_calls() {
  static thread_local HandlerCalls calls;
  return calls;
}
inline void count_handler(const char *, int, const char *routine) {
  ++handler_calls().count;
  handler_calls().routine = routine;
}

// What a table checks of the record's handler besides the report: nothing,
// that it is called once (a failure is reported once, with no success
// report after it), or that it is called once for the routine `name` and
// nothing is printed on standard error.
enum class Reports { kUnchecked, kOnce, kOnceForTheRoutine };

// The call of a public routine f(x, record) for a table.
inline auto public_call(const char *name, double (*f)(double, QelErrorRecord *), Value how,
                        Reports reports = Reports::kOnceForTheRoutine) {
  return [name, f, how, reports](OneArgument &a, const PublicFailure &e) {
    QelErrorRecord rec{};
    if (reports != Reports::kUnchecked) {
      rec.handler = count_handler;
      handler_calls() = {};
    }
    testing::Capture err(STDERR_FILENO);
    const double v = f(a.x, &rec);
    const std::string printed = err.text();
    e.report.check(rec);
    expect_value(v, e.value, how);
    if (reports != Reports::kUnchecked) {
      EXPECT_EQ(handler_calls().count, 1);
    }
    if (reports == Reports::kOnceForTheRoutine) {
      EXPECT_EQ(handler_calls().routine, name);
      EXPECT_EQ(printed, "");
    }
  };
}

// What a by-reference worker F(&x, errbuf, length, &ifail) gives on a
// failure: IFAIL, the coded record (the text before its trailing blanks),
// the lines it prints with IFAIL -1 (its message lines; the exit lines are
// added) and its value.
struct TwinFailure {
  int ierror;
  const char *record;
  const char *lines;
  double value = 0.0;
  std::string describe() const { return record; }
};

// The call of a by-reference worker for a table: with IFAIL 1 it prints
// nothing and fills the coded record (200 characters, the last a NUL); with
// IFAIL -1 it prints its lines.  `both` checks the record and the value with
// IFAIL -1 as well.
inline auto twin_call(const char *name, double (*f)(const double *, char *, int, int *), Value how, bool both = true) {
  return [name, f, how, both](OneArgument &a, const TwinFailure &e) {
    for (int ifail_in : {1, -1}) {
      SCOPED_TRACE("IFAIL " + std::to_string(ifail_in));
      QelCodedError buf;
      std::memset(buf, 'z', sizeof buf);
      int ifail = ifail_in;
      testing::Capture out(STDOUT_FILENO);
      const double v = f(&a.x, buf, kCodedErrorLength, &ifail);
      EXPECT_EQ(out.text(), ifail_in == 1 ? "" : testing::soft_failure_output(e.lines, name, e.ierror));
      EXPECT_EQ(ifail, e.ierror);
      if (ifail_in == 1 || both) {
        EXPECT_EQ(testing::record_text(buf), testing::coded_record(e.record));
        EXPECT_EQ(buf[kCodedErrorLength - 1], '\0');
        expect_value(v, e.value, how);
      }
    }
  };
}

// The tables themselves: every row gives its own x.
template <class Call>
void check_public_failures(Call call, std::initializer_list<testing::FailureRow<OneArgument, PublicFailure>> rows,
                           std::source_location where = std::source_location::current()) {
  testing::check_failures<PublicFailure>(OneArgument{}, call, rows, where);
}

template <class Call>
void check_twin_failures(Call call, std::initializer_list<testing::FailureRow<OneArgument, TwinFailure>> rows,
                         std::source_location where = std::source_location::current()) {
  testing::check_failures<TwinFailure>(OneArgument{}, call, rows, where);
}

}  // namespace qel::specfun_test
