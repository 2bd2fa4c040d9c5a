// Typed reporting: every table text's conversions are known at compile
// time, and a report whose arguments do not match them does not compile.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/services.h"

namespace {
namespace QEL_UNITY_ID {

// Every text of the table has conversions the typed report can check.
consteval bool every_text_parses() {
  for (int k = 0; k < qel::kMessageTableSize; ++k)
    if (!qel::parse_conversions(qel::kMessageTable[k]).valid) return false;
  return true;
}
static_assert(every_text_parses());

static_assert(qel::parse_conversions("%s = %2ld, %g, %13.5e, %%").count == 4);
static_assert(qel::parse_conversions("%s = %2ld").kind[1] == qel::ArgKind::kLong);
static_assert(!qel::parse_conversions("%n").valid);
static_assert(!qel::parse_conversions("%*d").valid);
static_assert(!qel::parse_conversions("trailing %").valid);

// Compile-only checks: a report compiles exactly when its arguments suit
// the template of its code.
template <int Code, class... A>
concept Reportable = requires(QelErrorRecord *fail, A... a) { qel::qel_report<Code>(fail, "r", a...); };

// QE_REAL_ARG_GT: "On entry, %s must not be greater than %s: %s = %g."
static_assert(Reportable<QE_REAL_ARG_GT, const char *, const char *, const char *, double>);
static_assert(Reportable<QE_REAL_ARG_GT, char *, const char *, const char *, float>);
static_assert(!Reportable<QE_REAL_ARG_GT, const char *, const char *, const char *, const char *>);
static_assert(!Reportable<QE_REAL_ARG_GT, const char *, const char *, const char *, int>);
static_assert(!Reportable<QE_REAL_ARG_GT, const char *, const char *, const char *>);
static_assert(!Reportable<QE_REAL_ARG_GT, const char *, const char *, const char *, double, double>);
// QE_INT: "On entry, %s = %ld.\n  Constraint: %s."
static_assert(Reportable<QE_INT, const char *, long, const char *>);
static_assert(Reportable<QE_INT, const char *, std::int64_t, const char *>);
static_assert(Reportable<QE_INT, const char *, long long, const char *>);
static_assert(Reportable<QE_INT, const char *, unsigned, const char *>);
static_assert(Reportable<QE_INT, const char *, int, const char *>);
static_assert(!Reportable<QE_INT, const char *, double, const char *>);
static_assert(!Reportable<QE_INT, const char *, std::uint64_t, const char *>);  // may not fit 64 signed bits
static_assert(!Reportable<QE_INT, const char *, bool, const char *>);
static_assert(!Reportable<QE_INT, const char *, char, const char *>);
static_assert(!Reportable<QE_INT, long, const char *, const char *>);
// A code without conversions takes no argument; a code outside the table
// is no code.
static_assert(Reportable<QE_ALLOC_FAIL>);
static_assert(!Reportable<QE_ALLOC_FAIL, const char *>);
static_assert(!Reportable<726>);
static_assert(!Reportable<-1>);

QelErrorRecord quiet_record() {
  QelErrorRecord rec{};
  rec.print = 0;
  return rec;
}

TEST(TypedReport, FillsTheTableTemplate) {
  QelErrorRecord rec = quiet_record();
  qel::qel_report<QE_REAL_ARG_GT>(&rec, "s14aac", "x", "  2e+02", "x", 171.5);
  EXPECT_EQ(rec.code, QE_REAL_ARG_GT);
  EXPECT_STREQ(rec.message, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   2e+02: x = 171.5.");
  qel::qel_report<QE_2_INT_ARG_LT>(&rec, "m01esc", "|stride|", 2u, "size", 3, "|stride|", "size");
  EXPECT_STREQ(rec.message,
               "QE_2_INT_ARG_LT:\n  On entry, |stride| =  2 while size =  3.\n"
               "  These parameters must satisfy |stride| >= size.");
  qel::qel_report<QE_ALLOC_FAIL>(&rec, "m01esc");
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
  EXPECT_STREQ(rec.message, "QE_ALLOC_FAIL:\n  Memory allocation failed.");
}

TEST(TypedReport, NullTextPrintsAsEmptyAndLongArgumentsAreCut) {
  QelErrorRecord rec = quiet_record();
  const char *none = nullptr;
  qel::qel_report<QE_BAD_PARAM>(&rec, "r", none);
  EXPECT_STREQ(rec.message, "QE_BAD_PARAM:\n  On entry, parameter  had an illegal value.");
  const std::string huge(3000, 'n');
  qel::qel_report<QE_BAD_PARAM>(&rec, "r", huge.c_str());
  EXPECT_EQ(std::strlen(rec.message), 511u);
}

}  // namespace QEL_UNITY_ID
}  // namespace
