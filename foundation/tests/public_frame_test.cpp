// The public side of the frame: typed public templates and the words they
// show, typed formatting into a buffer, the argument checks, the one
// call-and-decode frame of the public routines, the exits without rows
// and the pairing of twin flavours' rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/worker_frame.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::as_read;
using qel::shown;
using qel::ValueWorkerFailure;
using qel::WorkerFailure;
using qel::zero_based;

// Zero-initialises an error record and sets print to 0. Every test below then reads code, errnum
// and message straight from the record.
QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  rec.print = 0;
  return rec;
}

// ---------------------------------------------------------------------------
// Typed public templates, checked against the words' edits at compile time

constexpr const char *kIcText = "QE_INT_ARRAY:\n    On entry, ic[%ld] is invalid, it contains %s.";

// The worker writes the 1-based IC index as word 0 and its contents as word 1. zero_based(0) shows
// word 0 less one, and as_read(1) shows word 1 as written. For example, 3 and -7 show as ic[2] and
// -7.
constexpr WorkerFailure kShiftedIndex[] = {{.ierror = 1,
                                            .message = 99998,
                                            .lines = "(' ** IC(',I16,') = ',I16)",
                                            .code = QE_INT_ARRAY,
                                            .text = kIcText,
                                            .shown = shown(zero_based(0), as_read(1))}};
// The words in the other order.
constexpr WorkerFailure kSwappedWords[] = {{.ierror = 1,
                                            .message = 99998,
                                            .lines = "(' ** X =',1PE13.5,', LDC =',I16)",
                                            .code = QE_INT_2,
                                            .text = "QE_INT_2:\n ldc = %ld, x = %s.",
                                            .shown = shown(as_read(1), as_read(0))}};
// A real word under a real conversion, an integer under a plain int.
constexpr WorkerFailure kRealAndInt[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** X =',E13.5,' N =',I6)", .code = QE_REAL,
     .text = "x = %g, n = %d"}};
// rows_are_valid is constexpr, so a row whose conversions disagree with its edits fails the build
// here instead of producing a bad message at run time.
static_assert(qel::detail::rows_are_valid(kShiftedIndex));
static_assert(qel::detail::rows_are_valid(kSwappedWords));
static_assert(qel::detail::rows_are_valid(kRealAndInt));

// Rows that must not compile: a "%ld" over a real word, a "%g" over an
// integer word, a shifted real or text word, a word the record does not
// carry, a list of shown words that does not match the conversions.
constexpr WorkerFailure kLongOverReal[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** X =',E13.5)", .code = QE_REAL, .text = "x = %ld"}};
// The integer edit I16 writes a word that a "%g" conversion is not allowed to read.
constexpr WorkerFailure kRealOverInteger[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** N =',I16)", .code = QE_INT, .text = "n = %g"}};
// A shift applies only to integer words, so zero_based over a "%s" conversion is refused.
constexpr WorkerFailure kShiftedText[] = {{.ierror = 1, .message = 99999, .lines = "(' ** N =',I16)",
                                           .code = QE_INT, .text = "n = %s", .shown = shown(zero_based(0))}};
// A real word cannot be shifted either, even under a matching "%g".
constexpr WorkerFailure kShiftedReal[] = {{.ierror = 1, .message = 99999, .lines = "(' ** X =',E13.5)",
                                           .code = QE_REAL, .text = "x = %g", .shown = shown(zero_based(0))}};
// The edit list writes one word, so word 1 does not exist in the record.
constexpr WorkerFailure kMissingWord[] = {{.ierror = 1, .message = 99999, .lines = "(' ** N =',I16)",
                                           .code = QE_INT, .text = "n = %s", .shown = shown(as_read(1))}};
// Two "%s" conversions need two shown entries, but only one is listed.
constexpr WorkerFailure kShownCountMismatch[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** N =',I16,I16)", .code = QE_INT, .text = "n = %s, %s",
     .shown = shown(as_read(1))}};
// Without a code there is no text for the shown words to fill, so listing them is refused.
constexpr WorkerFailure kShownWithoutCode[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** N =',I16)", .shown = shown(as_read(0))}};
// The negated asserts pin each rule above: if a check were loosened, its row would become valid
// and the build would stop here.
static_assert(!qel::detail::rows_are_valid(kLongOverReal));
static_assert(!qel::detail::rows_are_valid(kRealOverInteger));
static_assert(!qel::detail::rows_are_valid(kShiftedText));
static_assert(!qel::detail::rows_are_valid(kShiftedReal));
static_assert(!qel::detail::rows_are_valid(kMissingWord));
static_assert(!qel::detail::rows_are_valid(kShownCountMismatch));
static_assert(!qel::detail::rows_are_valid(kShownWithoutCode));

// The shown words as the frame resolves them.
static_assert(qel::detail::shown_at(kShiftedIndex[0], 0).less == 1);
// In kSwappedWords the first conversion ("ldc = %ld") takes word 1. The words are therefore placed
// by their shown entry, not by the order the worker wrote them.
static_assert(qel::detail::shown_at(kSwappedWords[0], 0).word == 1);
// A row with no shown list maps conversion i to word i, so the second conversion of kRealAndInt
// reads word 1.
static_assert(qel::detail::shown_at(kRealAndInt[0], 1).word == 1);
// Two words are needed because the highest word referenced is 1, even though the first conversion
// refers to it.
static_assert(qel::detail::words_needed(kSwappedWords[0]) == 2);

// A coded record as a worker writes it, with the rows' edits.
template <const auto &Rows, class... V>
void write_record(char *errbuf, const V &...values) {
  // The frame writes into errbuf, bounded by the coded record length, under the routine name given
  // here.
  qel::RefWorkerFrame<Rows> frame("G07XYF", errbuf, qel::kCodedErrorLength);
  // Rows[0].message selects which row's edits format the values, so the record holds the words
  // exactly as that edit list writes them.
  frame.template fail_message<Rows[0].message>(values...);
  // finish is called with ifail 1, the same value each decode call below passes back in.
  int ifail = 1;
  frame.finish(&ifail);
}

TEST(TypedPublicTemplate, ShowsWordsTypedShiftedAndInAnyOrder) {
  {
    qel::QelCodedError errbuf = {};
    // Word 0 is the 1-based 3, which the zero_based entry turns into ic[2].
    write_record<kShiftedIndex>(errbuf, 3, -7);  // the worker's 1-based index 3
    QelErrorRecord rec = quiet_record();
    qel::qel_report_worker_failure<kShiftedIndex>(&rec, "g07xyc", 1, errbuf);
    EXPECT_EQ(rec.code, QE_INT_ARRAY);
    EXPECT_STREQ(rec.message, "QE_INT_ARRAY:\n    On entry, ic[2] is invalid, it contains -7.");
  }
  {
    qel::QelCodedError errbuf = {};
    // The real is written under 1PE13.5, which is why it reads back as 2.50000E-01. The template
    // shows ldc first even though the worker wrote x first.
    write_record<kSwappedWords>(errbuf, 0.25, 4);
    QelErrorRecord rec = quiet_record();
    qel::qel_report_worker_failure<kSwappedWords>(&rec, "g07xyc", 1, errbuf);
    EXPECT_STREQ(rec.message, "QE_INT_2:\n ldc = 4, x = 2.50000E-01.");
  }
  {
    qel::QelCodedError errbuf = {};
    // Under a "%g" conversion the decoded double is printed again by printf. A value near the
    // bottom of the exponent range therefore comes back as -1.5e-300.
    write_record<kRealAndInt>(errbuf, -1.5e-300, 12);
    QelErrorRecord rec = quiet_record();
    qel::qel_report_worker_failure<kRealAndInt>(&rec, "g07xyc", 1, errbuf);
    EXPECT_STREQ(rec.message, "x = -1.5e-300, n = 12");
  }
}

TEST(TypedPublicTemplate, ReadsRealWordsInEveryFormTheEditsWrite) {
  struct Case {
    const char *word;
    double value;
  };
  // The cases cover the forms a real edit can write. They include D exponents, and exponents
  // written without a letter once they outgrow two digits ("1.00000-306"). Signed and unsigned
  // infinities are covered too.
  const Case cases[] = {
      {"-1.25000E+00", -1.25}, {"0.123D+02", 12.3},  {"1.00000-306", 1e-306},
      {"2.5+100", 2.5e100},    {"0.5", 0.5},         {"-Infinity", -INFINITY},
      {"Inf", INFINITY},
  };
  for (const Case &c : cases) {
    double v = 0.0;
    ASSERT_TRUE(qel::detail::real_word(c.word, &v)) << c.word;
    EXPECT_EQ(v, c.value) << c.word;
  }
  double v = 0.0;
  EXPECT_TRUE(qel::detail::real_word("NaN", &v));
  EXPECT_TRUE(std::isnan(v));
  // A star-filled field (an overflowed edit), an empty field, trailing characters and a bare
  // exponent all fail to read.
  for (const char *bad : {"*************", "", "1.5x", "E+05"}) EXPECT_FALSE(qel::detail::real_word(bad, &v)) << bad;
  std::int64_t n = 0;
  // The second argument is subtracted from the value read. So -2147483648 less 1 gives
  // -2147483649, which shows that the result is held in 64 bits without wrapping.
  EXPECT_TRUE(qel::detail::integer_word("-2147483648", 1, &n));
  EXPECT_EQ(n, -2147483649LL);
  // A decimal point, trailing letters, stars or an empty field make the word no integer.
  for (const char *bad : {"****", "12.5", "", "7a"}) EXPECT_FALSE(qel::detail::integer_word(bad, 0, &n)) << bad;
}

// A word that cannot be read does not become a garbled message. The record gets QE_INTERNAL_ERROR,
// while errnum keeps the failure number 1 that was passed in.
TEST(TypedPublicTemplate, WordThatDoesNotReadIsAnInternalError) {
  // An I2 edit overflows into stars: the word is no integer.
  static constexpr WorkerFailure kNarrow[] = {{.ierror = 1, .message = 99998, .lines = "(' ** IC(',I2,')')",
                                               .code = QE_INT_ARRAY, .text = "ic[%ld]",
                                               .shown = shown(zero_based(0))}};
  qel::QelCodedError errbuf = {};
  // 12345 needs five digits, so the I2 edit writes "**".
  write_record<kNarrow>(errbuf, 12345);
  QelErrorRecord rec = quiet_record();
  qel::qel_report_worker_failure<kNarrow>(&rec, "g07xyc", 1, errbuf);
  EXPECT_EQ(rec.code, QE_INTERNAL_ERROR);
  EXPECT_EQ(rec.errnum, 1);
}

// ---------------------------------------------------------------------------
// Typed formatting into a caller's buffer

template <int Code, class... A>
concept Formattable = requires(char *b, A... a) { qel::qel_format<Code>(b, 10, a...); };
// The concept checks at compile time that the argument types match the code's template.
// QE_QUAD_BAD_SUBDIV takes two doubles, so a string in first place, or a missing second argument,
// is refused.
static_assert(Formattable<QE_QUAD_BAD_SUBDIV, double, double>);
static_assert(!Formattable<QE_QUAD_BAD_SUBDIV, const char *, double>);
static_assert(!Formattable<QE_QUAD_BAD_SUBDIV, double>);

TEST(TypedFormat, FillsTheTableTextAndCutsAtTheBuffer) {
  char message[qel::kMessageSize];
  qel::qel_format<QE_INT>(message, sizeof message, "n", 0, "n >= 1");
  EXPECT_STREQ(message, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1.");
  // small is filled with 'x' first, so a missing terminator or an overrun would show in the
  // comparison.
  char small[8];
  std::memset(small, 'x', sizeof small);
  qel::qel_format<QE_INT>(small, sizeof small, "n", 0, "n >= 1");
  // With 8 bytes, the text is cut to its first 7 characters followed by a terminator.
  EXPECT_STREQ(small, "QE_INT:");
}

// ---------------------------------------------------------------------------
// Argument checks: true when the argument passes, a report otherwise; NaN
// fails every real range check.

struct CheckCase {
  // The label printed with a failed expectation.
  const char *what;
  // The check's return value.
  bool passed;
  const char *message;  // null: passes, record untouched
};

// Asserts that a check returned true exactly when no message is expected. A passing check must
// leave the sentinel code -1 in its record.
void expect_checks(const CheckCase *cases, std::size_t n, const QelErrorRecord *records) {
  for (std::size_t i = 0; i < n; ++i) {
    const CheckCase &c = cases[i];
    EXPECT_EQ(c.passed, c.message == nullptr) << c.what;
    if (c.message == nullptr)
      EXPECT_EQ(records[i].code, -1) << c.what;
    else
      EXPECT_STREQ(records[i].message, c.message) << c.what;
  }
}

TEST(ArgumentChecks, PassOrReportWithTheTableText) {
  // There is one record per case, indexed as in cases, so each check writes only its own record.
  QelErrorRecord r[16];
  for (QelErrorRecord &rec : r) {
    rec = quiet_record();
    // -1 is the sentinel that shows a passing check did not touch the record.
    rec.code = -1;
  }
  const double nan = std::nan("");
  int x = 0;
  // An array entry is {pointer, name, needed flag}. The flag defaults to needed, so null b with
  // false passes, while null c fails and is named in the message.
  const CheckCase cases[] = {
      {"arrays", qel::qel_arrays_given(&r[0], "f01xyc", {{&x, "a"}, {nullptr, "b", false}, {nullptr, "c"}}),
       "QE_BAD_PARAM:\n  On entry, parameter c had an illegal value."},
      {"arrays ok", qel::qel_arrays_given(&r[1], "f01xyc", {{&x, "a"}, {nullptr, "b", false}}), nullptr},
      {"enum", qel::qel_enum_in(&r[2], "f01xyc", "order", 7, {101, 102}),
       "QE_BAD_PARAM:\n  On entry, parameter order had an illegal value."},
      {"int at least", qel::qel_int_at_least(&r[3], "f01xyc", "n", -1, 0, "0"),
       "QE_INT_ARG_LT:\n  On entry, n must not be less than 0: n = -1."},
      {"int above", qel::qel_int_above(&r[4], "f01xyc", "n", 0, 0, "0"),
       "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 0: n = 0."},
      {"int at most", qel::qel_int_at_most(&r[5], "f01xyc", "n", 3, 3, "3"), nullptr},
      {"int below", qel::qel_int_below(&r[6], "f01xyc", "n", 3, 3, "3"),
       "QE_INT_ARG_GE:\n  On entry, n must not be greater than or equal to 3: n = 3."},
      {"int at least arg", qel::qel_int_at_least_arg(&r[7], "f01xyc", "tda", 2, "max(n,ncolq)", 5),
       "QE_2_INT_ARG_LT:\n  On entry, tda =  2 while max(n,ncolq) =  5.\n"
       "  These parameters must satisfy tda >= max(n,ncolq)."},
      {"int at most arg", qel::qel_int_at_most_arg(&r[8], "f01xyc", "ncolq", 6, "m", 5),
       "QE_2_INT_ARG_GT:\n  On entry, ncolq =  6 while m =  5.\n  These parameters must satisfy ncolq <= m."},
      {"real above nan", qel::qel_real_above(&r[9], "g01xyc", "tol", nan, 0.0, "0.0"),
       "QE_REAL_ARG_LE:\n  On entry, tol must not be less than or equal to 0.0: tol = nan."},
      {"real at least nan", qel::qel_real_at_least(&r[10], "g01xyc", "p", nan, 0.0, "0.0"),
       "QE_REAL_ARG_LT:\n  On entry, p must not be less than 0.0: p = nan."},
      {"real below nan", qel::qel_real_below(&r[11], "g01xyc", "p", nan, 1.0, "1.0"),
       "QE_REAL_ARG_GE:\n  On entry, p must not be greater than or equal to 1.0: p = nan."},
      {"real at most nan", qel::qel_real_at_most(&r[12], "g01xyc", "p", nan, 1.0, "1.0"),
       "QE_REAL_ARG_GT:\n  On entry, p must not be greater than 1.0: p = nan."},
      {"real at most", qel::qel_real_at_most(&r[13], "g01xyc", "p", 1.0, 1.0, "1.0"), nullptr},
      {"check", qel::qel_check<QE_INT>(false, &r[14], "g01xyc", "n", 0, "n >= 1"),
       "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1."},
      {"check passes", qel::qel_check<QE_INT>(true, &r[15], "g01xyc", "n", 0, "n >= 1"), nullptr},
  };
  expect_checks(cases, std::size(cases), r);
}

// qel_first_bad_weight returns the index of the first negative or NaN weight, or -1 when every
// weight is usable.
TEST(ArgumentChecks, WeightsRefuseNegativeAndNaN) {
  const double nan = std::nan("");
  struct Case {
    const char *what;
    std::vector<double> wt;
    std::ptrdiff_t stride;
    std::ptrdiff_t first_bad;
  };
  const Case cases[] = {
      {"all usable", {0.0, 1.0, 2.5}, 1, -1},
      {"negative", {1.0, -0.5, 2.0}, 1, 1},
      {"NaN", {1.0, 2.0, nan}, 1, 2},
      {"negative zero is usable", {-0.0, 1.0}, 1, -1},
      {"stride skips the others", {1.0, nan, 2.0, nan}, 2, -1},
      {"stride finds", {1.0, 0.0, nan, 0.0}, 2, 1},
  };
  for (const Case &c : cases) {
    // The element count is size over stride. For example, 4 values at stride 2 give n = 2,
    // checking wt[0] and wt[2]. "stride finds" then expects 1, the element index, not the offset
    // 2.
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(c.wt.size()) / c.stride;
    EXPECT_EQ(qel::qel_first_bad_weight(c.wt.data(), n, c.stride), c.first_bad) << c.what;
  }
  // Negative zero passes, but the subnormal -1e-310 is refused, as is NaN. Infinity is accepted.
  EXPECT_FALSE(qel::qel_weight_valid(nan));
  EXPECT_FALSE(qel::qel_weight_valid(-1e-310));
  EXPECT_TRUE(qel::qel_weight_valid(std::numeric_limits<double>::infinity()));
}

// ---------------------------------------------------------------------------
// The call-and-decode frame of the public routines

constexpr WorkerFailure kToyFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** N =',I16)", .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 1."},
    {.ierror = 2, .message = 99998, .lines = "(' ** X(',I16,') < 0')", .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, x[%ld] < 0.", .shown = shown(zero_based(0))},
};

// A toy worker: n < 1 fails, a negative element fails with its 1-based index.
void TOYF(const int *n, const double *x, double *sum, char *errbuf, int errbuf_len, int *ifail) {
  // The frame is built from the same rows the public routine decodes with, so message numbers and
  // edits stay in step.
  qel::RefWorkerFrame<kToyFailures> frame("TOYF", errbuf, errbuf_len);
  *sum = 0.0;
  // n is written under row 99999's I16 edit and shown as "%s", unshifted.
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else {
    for (int i = 0; i < *n; ++i) {
      if (x[i] < 0.0) {
        // The worker reports i + 1, the 1-based index. Row 99998 shifts it back, so for x = {1, 2,
        // -3, 4} it writes 3 and the message shows x[2].
        frame.fail_message<99998>(i + 1);
        // Only the first negative element is reported; scanning stops there.
        break;
      }
      *sum += x[i];
    }
  }
  // finish sets *ifail from whichever row failed, if any. The decode step relies on this value.
  frame.finish(ifail);
}

// The routine as the frame writes it; `own_check` makes a check of its own.
void toyc(int n, const double x[], double *sum, QelErrorRecord *fail, bool own_check = false) {
  // x is required only when n > 0, while sum is always required. Each entry that is null and
  // required makes the routine report QE_BAD_PARAM without calling the lambda.
  qel::qel_public_routine<kToyFailures>("toyc", fail, {{x, "x", n > 0}, {sum, "sum"}},
                                        [&](char *errbuf, int *ifail) {
                                          // Returning false after a failed check leaves that
                                          // check's report in the record, and the worker is never
                                          // called.
                                          if (own_check && !qel::qel_int_at_most(fail, "toyc", "n", n, 3, "3"))
                                            return false;
                                          TOYF(&n, x, sum, errbuf, qel::kCodedErrorLength, ifail);
                                          return true;
                                        });
}

// The presets show which fields the routine writes. errnum stays -5 on success, on argument
// failures and on the routine's own check. Only a worker failure sets errnum, to the worker's
// ifail (1 or 2).
TEST(PublicRoutine, ClearsChecksCallsDecodesAndReportsSuccess) {
  const double x[] = {1.0, 2.0, -3.0, 4.0};
  struct Case {
    const char *what;
    int n;
    const double *x;
    bool sum_given;
    bool own_check;
    int code;
    int errnum;
    const char *message;
  };
  const Case cases[] = {
      {"success", 2, x, true, false, 0, -5, "QE_NOERROR:\n  No error."},
      {"null x", 2, nullptr, true, false, QE_BAD_PARAM, -5, "QE_BAD_PARAM:\n  On entry, parameter x had an illegal value."},
      {"null x not needed", 0, nullptr, true, false, QE_INT, 1, "QE_INT:\n    On entry, n = 0.\nConstraint: n >= 1."},
      {"null sum", 2, x, false, false, QE_BAD_PARAM, -5,
       "QE_BAD_PARAM:\n  On entry, parameter sum had an illegal value."},
      {"index shown 0-based", 4, x, true, false, QE_REAL_ARRAY_ELEM_CONS, 2,
       "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, x[2] < 0."},
      {"own check", 4, x, true, true, QE_INT_ARG_GT, -5,
       "QE_INT_ARG_GT:\n  On entry, n must not be greater than 3: n = 4."},
  };
  for (const Case &c : cases) {
    QelErrorRecord rec = quiet_record();
    // Code 99 and errnum -5 are presets that a correct routine must overwrite or knowingly keep.
    rec.code = 99;
    rec.errnum = -5;
    // -1.0 is a preset that the worker overwrites whenever it runs.
    double sum = -1.0;
    toyc(c.n, c.x, c.sum_given ? &sum : nullptr, &rec, c.own_check);
    EXPECT_EQ(rec.code, c.code) << c.what;
    EXPECT_EQ(rec.errnum, c.errnum) << c.what;
    EXPECT_STREQ(rec.message, c.message) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Exits without rows

TEST(ExitsWithoutRows, CountRecordsOfBothFlavours) {
  {
    // The _f flavour with ifail -1 prints the count and exit lines, returns true and leaves ifail
    // at -1.
    int ifail = -1;
    qel::testing::Capture out(STDOUT_FILENO);
    EXPECT_TRUE(qel::qel_parameter_count_exit_f("F01QCZ", 2, &ifail));
    EXPECT_EQ(ifail, -1);
    EXPECT_EQ(out.text(),
              "    The input parameters contained  2 error(s)\n"
              " ** ABNORMAL EXIT from QEL Library routine F01QCZ: IFAIL =    -1\n"
              " ** QEL soft failure - control returned\n");
  }
  {
    int ifail = -1;
    qel::testing::Capture out(STDOUT_FILENO);
    // The other flavour with ifail -1 sets ifail to 1 and prints its own line shapes, which end
    // with "**".
    EXPECT_TRUE(qel::qel_parameter_count_exit("F02FAF", 3, &ifail));
    EXPECT_EQ(ifail, 1);
    EXPECT_EQ(out.text(),
              " ** The input parameters contained  3 error(s)\n"
              " ** ABNORMAL EXIT from QEL Library routine F02FAF: IFAIL =     1 **\n"
              " ** QEL soft failure - control returned\n");
  }
  int ifail = 1;
  qel::testing::Capture out(STDOUT_FILENO);
  // A count of zero returns false in both flavours and prints nothing.
  EXPECT_FALSE(qel::qel_parameter_count_exit_f("F01QCZ", 0, &ifail));
  EXPECT_FALSE(qel::qel_parameter_count_exit("F02FAF", 0, &ifail));
  // With ifail 1 the _f flavour still returns true for a nonzero count. It turns ifail into -1 and
  // prints nothing.
  EXPECT_TRUE(qel::qel_parameter_count_exit_f("F01QCZ", 1, &ifail));  // silent value
  EXPECT_EQ(ifail, -1);
  EXPECT_EQ(out.text(), "");
}

TEST(ExitsWithoutRows, SilentExitPrintsOnlyTheExitLines) {
  {
    qel::testing::Capture out(STDOUT_FILENO);
    // The result is always the code passed in. The exit lines appear only when the code is nonzero
    // and ifail is -1, which is the only printing case below.
    EXPECT_EQ(qel::qel_silent_exit_f("F02AMZ", 1, 1), 1);
    EXPECT_EQ(qel::qel_silent_exit_f("F02AMZ", 0, -1), 0);
    EXPECT_EQ(out.text(), "");
  }
  qel::testing::Capture out(STDOUT_FILENO);
  EXPECT_EQ(qel::qel_silent_exit_f("S17DCF", 4, -1), 4);
  EXPECT_EQ(out.text(),
            " ** ABNORMAL EXIT from QEL Library routine S17DCF: IFAIL =     4\n"
            " ** QEL soft failure - control returned\n");
}

// ---------------------------------------------------------------------------
// Twin flavours: one body, rows paired by position

constexpr WorkerFailure kTwinRef[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** X =',E13.5)"},
    {.ierror = 2, .message = 99998, .lines = "(' ** no convergence')"},
};
// Value rows pair with reference rows by position, and agree only when each pair carries the same
// ierror.
constexpr ValueWorkerFailure kTwinValue[] = {{1, " ** X = %13.5e"}, {2, " ** no convergence"}};
constexpr ValueWorkerFailure kTwinValueOtherOrder[] = {{2, " ** no convergence"}, {1, " ** X = %13.5e"}};
static_assert(qel::twin_rows_agree(kTwinRef, kTwinValue));
// The same rows in the other order fail the pairing, so reordering one table breaks the build.
static_assert(!qel::twin_rows_agree(kTwinRef, kTwinValueOtherOrder));

using Twin = qel::TwinFrames<kTwinRef, kTwinValue>;

template <class Frame>
void twin_body(Frame &frame, double x) {
  // The negated test also sends NaN to row 0.
  if (!(x > 0.0))
    qel::fail_row<0>(frame, x);
  else if (x > 10.0)
    qel::fail_row<1>(frame);
}

TEST(TwinFrames, OneBodyRaisesTheSameFailureInBothFlavours) {
  // The three values cover row 0, row 1 and success.
  for (const double x : {-1.0, 20.0, 5.0}) {
    char errbuf[200];
    int ref_ifail = 1;
    int value_ifail = 1;
    Twin::run_ref("TWINF", errbuf, 200, &ref_ifail, [&](auto &frame) { twin_body(frame, x); });
    // run_value passes the lambda's result through, so the body's return value is kept whether or
    // not a row failed.
    const double twice = Twin::run_value("TWINF", &value_ifail, [&](auto &frame) {
      twin_body(frame, x);
      return 2 * x;
    });
    EXPECT_EQ(twice, 2 * x);
    EXPECT_EQ(value_ifail, ref_ifail) << x;
    // The expected ifail is the ierror of the row raised: -1 gives 1, 20 gives 2 and 5 gives 0.
    EXPECT_EQ(ref_ifail, x < 0 ? 1 : x > 10 ? 2 : 0) << x;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
