// The public side of workers that return a bare IFAIL: rows checked at
// compile time, failures decoded into the routine's report.
#include <gtest/gtest.h>

#include <string>

#include "foundation/plain_worker.h"

namespace {
namespace QEL_UNITY_ID {

using qel::args;
using qel::PlainFailure;
using qel::word;

// The routine name handed to each decode.
constexpr const char *kName = "g99xyc";

// Each row maps a worker's failure number to a public code and lists the message's arguments: a
// string is literal text, and word(n) is the nth value passed to fail_number. For example, row 7
// with fail_number<7>(2.5, "big") shows word(1) as "big" and word(0) as 2.5.
inline constexpr PlainFailure kRows[] = {
    {.ierror = 2, .code = QE_NEG_WEIGHT_ELEMENT, .args = args("wt", word(0), word(1), "wt")},
    {.ierror = 3, .code = QE_VAR_INCL_INDICATED, .args = args("nvar", word(0), "", "isx", word(1))},
    {.ierror = 4, .code = QE_ACC_ITER, .args = args("R", word(0))},
    {.ierror = 5, .code = QE_G08CG_FREQ},
    {.ierror = 6, .code = QE_ARRAY_INPUT, .args = args("par")},
    {.ierror = 7, .code = 2001, .text = "QE_OWN:\n    Value %s of %s at %g.", .args = args(word(1), "x", word(0))},
};

// These rows use no word, so a bare ifail is enough to decode them.
inline constexpr PlainFailure kFixedRows[] = {
    {.ierror = 5, .code = QE_G08CG_FREQ},
    {.ierror = 6, .code = QE_ARRAY_INPUT, .args = args("par")},
};

// Rows that must not compile into a decode.
inline constexpr PlainFailure kTooFewArguments[] = {{.ierror = 2, .code = QE_ARRAY_INPUT}};
// A text given where the message's conversion needs a number.
inline constexpr PlainFailure kTextAtNumber[] = {{.ierror = 2, .code = QE_ACC_ITER, .args = args("R", "7")}};
// The same word shown at places that want different kinds of value.
inline constexpr PlainFailure kWordTwoKinds[] = {
    {.ierror = 2, .code = QE_INTARR_INT, .args = args("a", word(0), word(0), "n", word(1), "c")},
    {.ierror = 3, .code = QE_REALARR, .args = args(word(0), word(1), word(1), "c")}};
// word(1) is used although no word(0) is.
inline constexpr PlainFailure kWordMissing[] = {{.ierror = 2, .code = QE_ACC_ITER, .args = args("R", word(1))}};
// Two rows with the same failure number.
inline constexpr PlainFailure kSameNumber[] = {{.ierror = 2, .code = QE_G08CG_FREQ}, {.ierror = 2, .code = QE_G08CG_FREQ}};
// Number 0 is the number of success, so it cannot be a failure row.
inline constexpr PlainFailure kZeroNumber[] = {{.ierror = 0, .code = QE_G08CG_FREQ}};
// A row with no code.
inline constexpr PlainFailure kNoCode[] = {{.ierror = 2}};

// plain_rows_are_valid runs at compile time, so a bad table stops the build.
static_assert(qel::detail::plain_rows_are_valid(kRows));
static_assert(qel::detail::plain_rows_are_valid(kWordTwoKinds) == false);
static_assert(!qel::detail::plain_rows_are_valid(kTooFewArguments));
static_assert(!qel::detail::plain_rows_are_valid(kTextAtNumber));
static_assert(!qel::detail::plain_rows_are_valid(kWordMissing));
static_assert(!qel::detail::plain_rows_are_valid(kSameNumber));
static_assert(!qel::detail::plain_rows_are_valid(kZeroNumber));
static_assert(!qel::detail::plain_rows_are_valid(kNoCode));

// A worker's values must suit the conversions that show them.
template <int Ierror, class... V>
concept Raisable = requires(qel::PlainOutcome<kRows> &out, V... v) { out.template fail_number<Ierror>(v...); };
// Row 2 takes an integer for word(0) and a real for word(1); both int and long fit the integer,
// and both double and float fit the real.
static_assert(Raisable<2, int, double>);
static_assert(Raisable<2, long, float>);
static_assert(!Raisable<2, double, double>);  // a real for "%ld"
static_assert(!Raisable<2, int>);             // too few
static_assert(!Raisable<2, int, double, int>);
// Row 3 needs integers for both of its words.
static_assert(Raisable<3, int, long>);
// Row 5 shows no word, so it takes no values.
static_assert(Raisable<5>);
static_assert(!Raisable<5, int>);
// No row has number 9.
static_assert(!Raisable<9>);  // no such failure
// Row 7 shows word(1) with "%s" and word(0) with "%g", so the real comes first.
static_assert(Raisable<7, double, const char *>);
static_assert(!Raisable<7, const char *, double>);

// Raises one failure on a fresh outcome, checks that the stored number is Ierror, and returns the
// record that the failed success check filled in.
template <int Ierror>
QelErrorRecord decoded(auto raise) {
  QelErrorRecord rec{};
  qel::PlainOutcome<kRows> out;
  raise(out);
  EXPECT_EQ(out.ierror(), Ierror);
  EXPECT_FALSE(qel::qel_plain_succeeded(&rec, kName, out));
  return rec;
}

TEST(PlainWorker, FailuresAreReportedWithTheirWordsAndTexts) {
  // Traced: 4 fills wt[%ld] and -0.5 prints as -0.500000.
  QelErrorRecord rec = decoded<2>([](auto &out) { out.template fail_number<2>(4, -0.5); });
  EXPECT_EQ(rec.code, QE_NEG_WEIGHT_ELEMENT);
  EXPECT_STREQ(rec.message,
               "QE_NEG_WEIGHT_ELEMENT:\n  On entry, wt[4] = -0.500000.\n"
               "  Constraint: when referenced, all elements of wt must be non-negative.");

  // The empty text between the words leaves "nvar in the analysis = 3," and "via array isx = 2."
  // in the message.
  rec = decoded<3>([](auto &out) { out.template fail_number<3>(3, 2L); });
  EXPECT_EQ(rec.code, QE_VAR_INCL_INDICATED);
  EXPECT_NE(std::string(rec.message).find("nvar in the analysis = 3,"), std::string::npos) << rec.message;
  EXPECT_NE(std::string(rec.message).find("via array isx = 2."), std::string::npos) << rec.message;

  rec = decoded<7>([](auto &out) { out.template fail_number<7>(2.5, "big"); });
  EXPECT_EQ(rec.code, 2001);
  EXPECT_STREQ(rec.message, "QE_OWN:\n    Value big of x at 2.5.");

  rec = decoded<5>([](auto &out) { out.template fail_number<5>(); });
  EXPECT_EQ(rec.code, QE_G08CG_FREQ);
}

TEST(PlainWorker, FirstFailureWins) {
  // The second failure, 5, is ignored once 4 is stored, so the report is about 4.
  QelErrorRecord rec = decoded<4>([](auto &out) {
    out.template fail_number<4>(50);
    out.template fail_number<5>();
  });
  EXPECT_EQ(rec.code, QE_ACC_ITER);
  EXPECT_NE(std::string(rec.message).find("iterations, 50."), std::string::npos) << rec.message;
}

// Success leaves the record alone; code 77 must survive both forms of the check.
TEST(PlainWorker, SuccessReportsNothing) {
  QelErrorRecord rec{};
  rec.code = 77;
  qel::PlainOutcome<kRows> out;
  EXPECT_TRUE(qel::qel_plain_succeeded(&rec, kName, out));
  EXPECT_EQ(rec.code, 77);
  EXPECT_TRUE(qel::qel_ifail_succeeded<kFixedRows>(&rec, kName, 0));
  EXPECT_EQ(rec.code, 77);
}

TEST(PlainWorker, IfailAloneDecodesFixedRows) {
  struct Case {
    int ifail;
    int code;
    const char *message;
  };
  // An ifail with no row, here 9 or -1, is reported as QE_INTERNAL_ERROR.
  const Case cases[] = {
      {6, QE_ARRAY_INPUT, "QE_ARRAY_INPUT:\n  On entry, the values provided in par are invalid."},
      {5, QE_G08CG_FREQ, nullptr},
      {9, QE_INTERNAL_ERROR, nullptr},  // a number without a row
      {-1, QE_INTERNAL_ERROR, nullptr},
  };
  for (const Case &c : cases) {
    QelErrorRecord rec{};
    EXPECT_FALSE(qel::qel_ifail_succeeded<kFixedRows>(&rec, kName, c.ifail));
    EXPECT_EQ(rec.code, c.code) << c.ifail;
    if (c.message != nullptr) {
      EXPECT_STREQ(rec.message, c.message);
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace

namespace {
namespace QEL_UNITY_ID {

// Values the routine holds fill the words of every row that shows them; a
// row may give a fixed integer.
inline constexpr PlainFailure kHeldRows[] = {
    {.ierror = 3, .code = QE_INT, .args = args("lx", word(0), "lx = sum of l")},
    {.ierror = 4, .code = QE_C06_FACTORS, .args = args("ns", "ns", 20)},
    {.ierror = 5, .code = QE_G08CG_FREQ},
};
// A bare number where the message needs a text.
inline constexpr PlainFailure kNumberAtText[] = {{.ierror = 2, .code = QE_ARRAY_INPUT, .args = args(7)}};
static_assert(!qel::detail::plain_rows_are_valid(kNumberAtText));

// Decoding from ifail takes the values the routine still holds. Row 3 shows one word as an
// integer, so exactly one integer is needed.
template <class... V>
concept HeldDecodes = requires(QelErrorRecord *r, int ifail, V... v) {
  qel::qel_ifail_succeeded<kHeldRows>(r, "x", ifail, v...);
};
static_assert(HeldDecodes<int>);
static_assert(!HeldDecodes<>);        // the rows show a word
static_assert(!HeldDecodes<double>);  // a real for "%ld"
static_assert(!HeldDecodes<int, int>);

TEST(PlainWorker, RoutineValuesAndFixedNumbersFillTheRows) {
  QelErrorRecord rec{};
  // 12 fills "lx = 12.". For failure 4, the same 12 is passed but the row's fixed 20 is what gets
  // printed.
  EXPECT_FALSE(qel::qel_ifail_succeeded<kHeldRows>(&rec, kName, 3, 12));
  EXPECT_EQ(rec.code, QE_INT);
  EXPECT_NE(std::string(rec.message).find("lx = 12."), std::string::npos) << rec.message;
  EXPECT_FALSE(qel::qel_ifail_succeeded<kHeldRows>(&rec, kName, 4, 12));
  EXPECT_EQ(rec.code, QE_C06_FACTORS);
  EXPECT_NE(std::string(rec.message).find("has more than 20 prime factors."), std::string::npos) << rec.message;
  // With kNoPlainFailures, only 0 succeeds; any other ifail is an internal error.
  EXPECT_TRUE(qel::qel_ifail_succeeded<qel::kNoPlainFailures>(&rec, kName, 0));
  EXPECT_FALSE(qel::qel_ifail_succeeded<qel::kNoPlainFailures>(&rec, kName, 2));
  EXPECT_EQ(rec.code, QE_INTERNAL_ERROR);
}

}  // namespace QEL_UNITY_ID
}  // namespace

namespace {
namespace QEL_UNITY_ID {

using qel::ValueWorkerFailure;

// A by-value worker's rows that carry their public report: the routine
// decodes the worker's own rows, and rows without a code (failures its
// checks exclude) are not decoded.  Failure 4 has two messages, one report.
inline constexpr ValueWorkerFailure kWorkerRows[] = {
    {1, " ** On entry, N.lt.1 : N =%16ld"},
    {.ierror = 2, .text = " ** There are ties present in the sample ", .code = QE_G08CG_FREQ},
    {.ierror = 3, .text = " ** LX =%16ld", .code = QE_INT, .args = args("lx", word(0), "lx = sum of l")},
    {4, " ** First cause of failure 4"},
    {.ierror = 4,
     .text = " ** Second cause of failure 4",
     .code = 2001,
     .report = "QE_OWN:\n    Cause %ld.",
     .args = args(word(0))},
};
// One number reported under two codes; public_sides_are_single rejects this.
inline constexpr ValueWorkerFailure kTwoReportsForOneNumber[] = {
    {.ierror = 2, .text = " ** a", .code = QE_G08CG_FREQ},
    {.ierror = 2, .text = " ** b", .code = QE_ACC_ITER},
};
// Failure 4 has two rows but only one of them has a code, so each number still has at most one
// report.
static_assert(qel::detail::public_sides_are_single(kWorkerRows));
static_assert(!qel::detail::public_sides_are_single(kTwoReportsForOneNumber));
// Only rows with a code become plain rows: those for 2, 3 and the second row for 4.
static_assert(qel::detail::kPlainRowsOf<kWorkerRows>.size() == 3);

template <class... V>
concept WorkerRowsDecode = requires(QelErrorRecord *r, int ifail, V... v) {
  qel::qel_ifail_succeeded<kWorkerRows>(r, "x", ifail, v...);
};
// A decode needs a value because row 3 shows word(0) as an integer.
static_assert(!WorkerRowsDecode<>);  // row 3 shows a word
static_assert(!WorkerRowsDecode<double>);

TEST(PlainWorker, ValueWorkerRowsCarryTheirPublicReport) {
  struct Case {
    int ifail;
    int code;
    const char *message;
  };
  // Row 1 has no code, so ifail 1 decodes to the internal error, as 9 does. For ifail 4, the value
  // 7 fills "Cause %ld.".
  const Case cases[] = {
      {2, QE_G08CG_FREQ, nullptr},
      {3, QE_INT, nullptr},
      {4, 2001, "QE_OWN:\n    Cause 7."},
      {1, QE_INTERNAL_ERROR, nullptr},  // excluded by the routine's checks
      {9, QE_INTERNAL_ERROR, nullptr},  // no such failure
  };
  for (const Case &c : cases) {
    QelErrorRecord rec{};
    EXPECT_FALSE(qel::qel_ifail_succeeded<kWorkerRows>(&rec, kName, c.ifail, 7)) << c.ifail;
    EXPECT_EQ(rec.code, c.code) << c.ifail;
    if (c.message != nullptr) {
      EXPECT_STREQ(rec.message, c.message);
    }
  }
  QelErrorRecord rec{};
  EXPECT_FALSE(qel::qel_ifail_succeeded<kWorkerRows>(&rec, kName, 3, 12));
  EXPECT_NE(std::string(rec.message).find("lx = 12."), std::string::npos) << rec.message;
  rec.code = 77;
  // Success with a value passed still leaves code 77.
  EXPECT_TRUE(qel::qel_ifail_succeeded<kWorkerRows>(&rec, kName, 0, 12));
  EXPECT_EQ(rec.code, 77);
}

}  // namespace QEL_UNITY_ID
}  // namespace
