// "%ld" conversions take any signed integer up to 64 bits and print it
// whole on every platform, also where long has 32 bits: through the table
// reports and formats, the print messages, the worker frame's public
// templates and by-value texts, the plain workers' rows and the argument
// checks.  A value that fits in 32 bits prints as it always did.  The
// expected texts are written out by hand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/argument_checks.h"
#include "foundation/plain_worker.h"
#include "foundation/print_messages.h"
#include "foundation/worker_frame.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::WorkerFailure;

constexpr std::int64_t kMax64 = INT64_MAX;
constexpr std::int64_t kMin64 = INT64_MIN;

QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  rec.print = 0;
  return rec;
}

// The copy of a template that the formatter reads: every character kept
// but the length modifier of "%ld" and "%li", which becomes that of a
// 64-bit integer ("ld" where long has 64 bits, the text itself).
template <std::size_t N>
constexpr bool widens_to(const char (&text)[N], const char *expected) {
  constexpr std::size_t kRoom = N + 4 * qel::kMaxConversions;
  const std::size_t n = qel::detail::widen_template(text, nullptr);
  if (n > kRoom) return false;
  char copy[kRoom] = {};
  qel::detail::widen_template(text, copy);
  return std::char_traits<char>::length(expected) + 1 == n && std::char_traits<char>::compare(copy, expected, n) == 0;
}
static_assert(widens_to("%s = %2ld, %-3li, %d, %%ld, %g, %ld",
                        "%s = %2" PRId64 ", %-3" PRIi64 ", %d, %%ld, %g, %" PRId64));
static_assert(widens_to("no conversion", "no conversion"));
static_assert(widens_to("", ""));
static_assert(std::char_traits<char>::compare(qel::kFormatOf<QE_ALLOC_FAIL>.text, qel::kMessageTable[QE_ALLOC_FAIL],
                                              sizeof qel::kFormatOf<QE_ALLOC_FAIL>.text) == 0);

TEST(WideIntegerReport, TableTemplateShowsEveryValueWhole) {
  struct Case {
    std::int64_t value;
    const char *shown;
  };
  const Case cases[] = {
      {0, "0"},
      {-1, "-1"},
      {2147483647, "2147483647"},
      {-2147483647 - 1, "-2147483648"},
      {2147483648LL, "2147483648"},
      {-2147483649LL, "-2147483649"},
      {4294967296LL, "4294967296"},
      {-4294967297LL, "-4294967297"},
      {kMax64, "9223372036854775807"},
      {kMin64, "-9223372036854775808"},
  };
  for (const Case &c : cases) {
    QelErrorRecord rec = quiet_record();
    qel::qel_report<QE_INT>(&rec, "g99xyc", "n", c.value, "n >= 1");
    EXPECT_EQ(rec.code, QE_INT);
    EXPECT_EQ(std::string(rec.message),
              std::string("QE_INT:\n  On entry, n = ") + c.shown + ".\n  Constraint: n >= 1.");
  }
}

TEST(WideIntegerReport, WidthsSignsAndSeveralValues) {
  struct Case {
    std::int64_t a, b;
    const char *message;
  };
  // QE_2_INT_ARG_LT: "%s = %2ld while %s = %2ld": a width of two is a
  // least width; a wide value takes what it needs.
  const Case cases[] = {
      {3, 5000000000LL,
       "QE_2_INT_ARG_LT:\n  On entry, tdq =  3 while ip+1 = 5000000000.\n  These parameters must satisfy tdq >= ip+1."},
      {-6000000000LL, 7,
       "QE_2_INT_ARG_LT:\n  On entry, tdq = -6000000000 while ip+1 =  7.\n  These parameters must satisfy tdq >= "
       "ip+1."},
      {1, 2, "QE_2_INT_ARG_LT:\n  On entry, tdq =  1 while ip+1 =  2.\n  These parameters must satisfy tdq >= ip+1."},
  };
  for (const Case &c : cases) {
    QelErrorRecord rec = quiet_record();
    qel::qel_report<QE_2_INT_ARG_LT>(&rec, "g99xyc", "tdq", c.a, "ip+1", c.b, "tdq", "ip+1");
    EXPECT_STREQ(rec.message, c.message);
  }
  // Values of different types in one template, into a caller's buffer.
  char buffer[qel::kMessageSize];
  const unsigned u = 4000000000u;
  qel::qel_format<QE_INT_2>(buffer, sizeof buffer, "a", u, "b", -3000000000LL, "a > b");
  EXPECT_STREQ(buffer, "QE_INT_2:\n  On entry, a = 4000000000, b = -3000000000.\n  Constraint: a > b.");
  // A short buffer still cuts the text, the wide value included.
  char cut[36];
  qel::qel_format<QE_INT_2>(cut, sizeof cut, "a", u, "b", -3000000000LL, "a > b");
  EXPECT_STREQ(cut, "QE_INT_2:\n  On entry, a = 400000000");
}

TEST(WideIntegerReport, PrintMessageShowsTheValueWhole) {
  qel::testing::TempDir dir;
  const std::string path = dir.file("wide.txt");
  QelPrintRecord rec;
  std::memset(&rec, 0, sizeof rec);
  std::snprintf(rec.outfile, sizeof rec.outfile, "%s", path.c_str());
  rec.chapter = "E04";
  // " Number of variables........... %3ld\n\n", printed after its first blank.
  qel::qel_print<qel::PrintE04::QM_NUM_VAR>(&rec, std::int64_t{12345678901});
  qel::qel_print<qel::PrintE04::QM_NUM_VAR>(&rec, -2147483649LL);
  qel::qel_print<qel::PrintE04::QM_NUM_VAR>(&rec, 7);
  EXPECT_EQ(qel::testing::read_file(path),
            "Number of variables........... 12345678901\n\n"
            "Number of variables........... -2147483649\n\n"
            "Number of variables...........   7\n\n");
}

// ---------------------------------------------------------------------------
// The argument checks compare and show 64-bit values: a bound such as
// ip + 1 with ip = INT_MAX does not wrap round to a negative number.

TEST(WideIntegerReport, ArgumentChecksTakeSixtyFourBitValuesAndBounds) {
  struct Case {
    const char *what;
    bool (*check)(QelErrorRecord *);
    bool passes;
    int code;
    const char *message;
  };
  const Case cases[] = {
      {"at least, below a 64-bit bound",
       [](QelErrorRecord *f) { return qel::qel_int_at_least(f, "g99xyc", "lwork", 2999999999LL, 3000000000LL, "3*n"); },
       false, QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, lwork must not be less than 3*n: lwork = 2999999999."},
      {"at least, at the bound",
       [](QelErrorRecord *f) { return qel::qel_int_at_least(f, "g99xyc", "lwork", 3000000000LL, 3000000000LL, "3*n"); },
       true, 0, ""},
      {"above, at 2^32",
       [](QelErrorRecord *f) { return qel::qel_int_above(f, "g99xyc", "m", 4294967296LL, 4294967296LL, "2^32"); },
       false, QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, m must not be less than or equal to 2^32: m = 4294967296."},
      {"at most, beyond the bound",
       [](QelErrorRecord *f) { return qel::qel_int_at_most(f, "g99xyc", "k", -5000000000LL, -5000000001LL, "-5e9-1"); },
       false, QE_INT_ARG_GT, "QE_INT_ARG_GT:\n  On entry, k must not be greater than -5e9-1: k = -5000000000."},
      {"below, the most negative value passes",
       [](QelErrorRecord *f) { return qel::qel_int_below(f, "g99xyc", "k", kMin64, kMin64 + 1, "min+1"); }, true, 0,
       ""},
      {"at least another argument of 2^31",
       [](QelErrorRecord *f) {
         return qel::qel_int_at_least_arg(f, "g99xyc", "tdq", INT32_MAX, "ip+1", std::int64_t{INT32_MAX} + 1);
       },
       false, QE_2_INT_ARG_LT,
       "QE_2_INT_ARG_LT:\n  On entry, tdq = 2147483647 while ip+1 = 2147483648.\n"
       "  These parameters must satisfy tdq >= ip+1."},
      {"above another argument",
       [](QelErrorRecord *f) { return qel::qel_int_above_arg(f, "g99xyc", "n", 10, "p*q", 6000000000LL); }, false,
       QE_2_INT_ARG_LE,
       "QE_2_INT_ARG_LE:\n  On entry, n = 10 while p*q = 6000000000.\n  These parameters must satisfy n > p*q."},
      {"at most another argument",
       [](QelErrorRecord *f) { return qel::qel_int_at_most_arg(f, "g99xyc", "n", kMax64, "m", kMax64); }, true, 0, ""},
      {"below another argument",
       [](QelErrorRecord *f) { return qel::qel_int_below_arg(f, "g99xyc", "i", kMax64, "n", kMax64); }, false,
       QE_2_INT_ARG_GE,
       "QE_2_INT_ARG_GE:\n  On entry, i = 9223372036854775807 while n = 9223372036854775807.\n  These parameters must "
       "satisfy i < n."},
  };
  for (const Case &c : cases) {
    QelErrorRecord rec = quiet_record();
    rec.code = -1;
    EXPECT_EQ(c.check(&rec), c.passes) << c.what;
    if (c.passes) {
      EXPECT_EQ(rec.code, -1) << c.what;  // nothing reported
    } else {
      EXPECT_EQ(rec.code, c.code) << c.what;
      EXPECT_STREQ(rec.message, c.message) << c.what;
    }
  }
}

// ---------------------------------------------------------------------------
// The worker frame: a value word beyond 32 bits travels through the coded
// record and is shown whole by a "%ld" conversion.

constexpr WorkerFailure kWideWord[] = {{.ierror = 1,
                                        .message = 99999,
                                        .lines = "(' ** N =',I16,', I =',I16)",
                                        .code = QE_INT_2,
                                        .text = "QE_INT_2:\n    n = %ld, i = %ld.",
                                        .shown = qel::shown(qel::as_read(0), qel::zero_based(1))}};
constexpr WorkerFailure kWordAsInt[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** N =',I16)", .code = QE_INT, .text = "n = %d"}};

template <const auto &Rows, class... V>
QelErrorRecord reported(const V &...values) {
  qel::QelCodedError errbuf = {};
  qel::RefWorkerFrame<Rows> frame("G99XYF", errbuf, qel::kCodedErrorLength);
  frame.template fail_message<99999>(values...);
  int ifail = 1;
  frame.finish(&ifail);
  QelErrorRecord rec = quiet_record();
  qel::qel_report_worker_failure<Rows>(&rec, "g99xyc", ifail, errbuf);
  return rec;
}

TEST(WideIntegerReport, WorkerFrameShowsWordsBeyondThirtyTwoBits) {
  struct Case {
    std::int64_t n, i;
    const char *message;
  };
  const Case cases[] = {
      {5000000000LL, 4294967297LL, "QE_INT_2:\n    n = 5000000000, i = 4294967296."},
      {-2147483649LL, 2147483649LL, "QE_INT_2:\n    n = -2147483649, i = 2147483648."},
      {-2147483647 - 1, 1, "QE_INT_2:\n    n = -2147483648, i = 0."},
      {999999999999999LL, -999999999999999LL, "QE_INT_2:\n    n = 999999999999999, i = -1000000000000000."},
  };
  for (const Case &c : cases) {
    const QelErrorRecord rec = reported<kWideWord>(c.n, c.i);
    EXPECT_EQ(rec.code, QE_INT_2) << c.n;
    EXPECT_STREQ(rec.message, c.message);
  }
  // A "%d" conversion takes an int: a word beyond its range is no value it
  // can show, and the report is an internal error.
  EXPECT_EQ(reported<kWordAsInt>(2147483647).code, QE_INT);
  EXPECT_STREQ(reported<kWordAsInt>(-2147483647 - 1).message, "n = -2147483648");
  EXPECT_EQ(reported<kWordAsInt>(2147483648LL).code, QE_INTERNAL_ERROR);
}

TEST(WideIntegerReport, IntegerWordsReadInSixtyFourBits) {
  struct Case {
    const char *word;
    int less;
    bool reads;
    std::int64_t value;
  };
  const Case cases[] = {
      {"4294967296", 0, true, 4294967296LL},
      {"-2147483648", 1, true, -2147483649LL},
      {"9223372036854775807", 0, true, kMax64},
      {"-9223372036854775808", 0, true, kMin64},
      {"-9223372036854775807", 1, true, kMin64},
      {"-9223372036854775808", 1, false, 0},  // shifting it leaves the range
      {"9223372036854775808", 0, false, 0},   // beyond the range
      {"****************", 0, false, 0},
  };
  for (const Case &c : cases) {
    std::int64_t v = 0;
    EXPECT_EQ(qel::detail::integer_word(c.word, c.less, &v), c.reads) << c.word;
    if (c.reads) {
      EXPECT_EQ(v, c.value) << c.word;
    }
  }
}

// ---------------------------------------------------------------------------
// A by-value worker's text and a plain worker's row.

constexpr qel::ValueWorkerFailure kValueRows[] = {{1, " ** On entry, N.lt.0 : N =%16ld, M =%3ld"}};

TEST(WideIntegerReport, ByValueTextShowsTheValueWhole) {
  qel::testing::Capture out(STDOUT_FILENO);
  qel::ValueWorkerFrame<kValueRows> frame("G99XYZ");
  frame.fail_row<0>(-5000000000LL, 12);
  EXPECT_EQ(frame.finish(-1), 1);
  EXPECT_EQ(out.text(),
            " ** On entry, N.lt.0 : N =     -5000000000, M = 12\n"
            " ** ABNORMAL EXIT from QEL Library routine G99XYZ: IFAIL =     1 **\n"
            " ** QEL soft failure - control returned\n");
}

inline constexpr qel::PlainFailure kPlainRows[] = {
    {.ierror = 4, .code = QE_INT, .args = qel::args("n", qel::word(0), "n >= 1")},
    {.ierror = 5, .code = QE_INT_2, .args = qel::args("a", std::int64_t{6000000000}, "b", qel::word(0), "a < b")},
};

TEST(WideIntegerReport, PlainRowsShowWordsAndFixedNumbersWhole) {
  {
    QelErrorRecord rec = quiet_record();
    qel::PlainOutcome<kPlainRows> out;
    out.fail_number<4>(-4294967296LL);
    EXPECT_FALSE(qel::qel_plain_succeeded(&rec, "g99xyc", out));
    EXPECT_STREQ(rec.message, "QE_INT:\n  On entry, n = -4294967296.\n  Constraint: n >= 1.");
  }
  {
    QelErrorRecord rec = quiet_record();
    qel::PlainOutcome<kPlainRows> out;
    out.fail_number<5>(3);
    EXPECT_FALSE(qel::qel_plain_succeeded(&rec, "g99xyc", out));
    EXPECT_STREQ(rec.message, "QE_INT_2:\n  On entry, a = 6000000000, b = 3.\n  Constraint: a < b.");
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
