// Tests of the message table: every slot carries its code's name line and a
// text in the table layout, names are unique, and a set of texts is compared
// character for character.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "foundation/message_table.h"

namespace {
namespace QEL_UNITY_ID {

struct NamedCode {
  int code;
  const char *name;
};

// Every code of the list with the name it is spelled by, in list order.
const NamedCode kNamedCodes[] = {
#define QEL_ERROR(number, name, text) {name, #name},
#include "foundation/error_list.h"
#undef QEL_ERROR
};

constexpr int kNamedCount = static_cast<int>(sizeof kNamedCodes / sizeof kNamedCodes[0]);

// The lines of a text after its name line ("NAME:\n"); a trailing newline
// does not open another line.
std::vector<std::string> body_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = text.find(":\n");
  if (start == std::string::npos) return lines;
  start += 2;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::size_t leading_blanks(const std::string &line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

TEST(MessageTable, EveryCodeIndexesItsOwnNameLine) {
  ASSERT_EQ(kNamedCount, 726);
  for (int k = 0; k < kNamedCount; ++k) {
    SCOPED_TRACE(kNamedCodes[k].name);
    EXPECT_EQ(kNamedCodes[k].code, k);
    const std::string text = qel::kMessageTable[k];
    const std::string prefix = std::string(kNamedCodes[k].name) + ":\n";
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
  }
}

TEST(MessageTable, NamesAreUniqueAndMarkErrorsAndWarnings) {
  std::set<std::string> seen;
  int warnings = 0;
  for (int k = 0; k < 726; ++k) {
    const std::string text = qel::kMessageTable[k];
    const std::size_t colon = text.find(":\n");
    ASSERT_NE(colon, std::string::npos) << k;
    const std::string name = text.substr(0, colon);
    EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
    const bool error = name.compare(0, 3, "QE_") == 0;
    const bool warning = name.compare(0, 3, "QW_") == 0;
    EXPECT_TRUE(error || warning) << name;
    for (char c : name) {
      const unsigned char u = static_cast<unsigned char>(c);
      EXPECT_TRUE(std::isupper(u) || std::isdigit(u) || c == '_') << name;
    }
    if (warning) ++warnings;
  }
  EXPECT_EQ(seen.size(), 726u);
  EXPECT_EQ(warnings, 38);
}

// The codes whose texts the routines supply: above the table, in increasing
// order, and no name shared with a table code.
TEST(MessageTable, RoutineCodesLieAboveTheTableWithTheirOwnNames) {
  const NamedCode routine_codes[] = {
#define QEL_ROUTINE_CODE(number, name) {name, #name},
#include "foundation/routine_code_list.h"
#undef QEL_ROUTINE_CODE
  };
  std::set<std::string> table_names;
  for (const NamedCode &c : kNamedCodes) table_names.insert(c.name);
  int previous = 2000;
  for (const NamedCode &c : routine_codes) {
    SCOPED_TRACE(c.name);
    EXPECT_GT(c.code, previous);
    previous = c.code;
    EXPECT_EQ(table_names.count(c.name), 0u);
    EXPECT_EQ(std::string(c.name).compare(0, 3, "QE_"), 0);
  }
}

// The codes that the estimation, nonparametric and regression chapters
// report with texts of their own, each with its number and name.
TEST(MessageTable, RoutineCodesOfTheEstimationAndRegressionChapters) {
  const NamedCode expected[] = {
      {2013, "QE_SUM_WEIGHT"},        {2014, "QE_ZERO_VARIANCE"},     {2015, "QE_INDEP_VARS_OBS"},
      {2016, "QE_FREE_VARS"},         {2017, "QE_FULL_RANK"},         {2018, "QE_INT_ARRAY_ELEM_CONS"},
      {2019, "QE_MODEL_PARAMETERS"},  {2020, "QE_ZERO_VARS"},         {2022, "QE_ZERO_DF"},
      {2023, "QE_DENOM_ZERO"},        {2024, "QE_RESID_IDEN"},        {2025, "QE_RESID_MEAN"},
      {2026, "QE_FUN_RET_VAL"},       {2027, "QE_ZERO_DIAGONAL"},     {2028, "QE_CONVERGENCE_THETA"},
      {2029, "QE_CONVERGENCE_SOL"},   {2030, "QE_ZERO_VALUE"},        {2031, "QE_CHI"},
      {2032, "QE_CORRECTION_FACTOR"}, {2033, "QE_ZERO_SUM"},          {2050, "QE_STANDARD_ERRORS"},
      {2051, "QE_DIVERGENCE"},        {2052, "QE_EM_PROCESS"},        {2053, "QE_OBSERVATIONS"},
      {2055, "QE_ZERO_RESID"},        {2056, "QE_SIGMA_NEGATIVE"},    {2057, "QE_SAMPLE_IDEN"},
      {2058, "QE_SAMPLE"},            {2059, "QE_MAT_ILL_DEFINED"},   {2073, "QE_INT_REAL"},
  };
  const NamedCode listed[] = {
#define QEL_ROUTINE_CODE(number, name) {name, #name},
#include "foundation/routine_code_list.h"
#undef QEL_ROUTINE_CODE
  };
  for (const NamedCode &e : expected) {
    SCOPED_TRACE(e.name);
    int found = 0;
    for (const NamedCode &c : listed) {
      if (c.code != e.code) continue;
      ++found;
      EXPECT_STREQ(c.name, e.name);
    }
    EXPECT_EQ(found, 1);
  }
  // Two of them by their constants.
  static_assert(QE_FUN_RET_VAL == 2026 && QE_SIGMA_NEGATIVE == 2056);
}

// The codes that the univariate spectrum routines report with texts of
// their own.
TEST(MessageTable, RoutineCodesOfTheUnivariateSpectra) {
  static_assert(QE_PRIME_FACTOR == 2072 && QE_CONFID_LIMITS == 2074 && QE_SPECTRAL_ESTIMATES == 2075);
  const NamedCode listed[] = {
#define QEL_ROUTINE_CODE(number, name) {name, #name},
#include "foundation/routine_code_list.h"
#undef QEL_ROUTINE_CODE
  };
  int found = 0;
  for (const NamedCode &c : listed)
    if (c.code == 2072 || c.code == 2074 || c.code == 2075) ++found;
  EXPECT_EQ(found, 3);
}

// The table layout: each line after the name line is indented by two blanks.
// The few texts kept with other spacing are listed here; a text with a
// four-blank indent would be a routine's own text, which does not belong here.
TEST(MessageTable, LinesAreIndentedByTwoBlanksExceptTheKeptOddities) {
  struct Oddity {
    int code;
    std::size_t line;
    std::size_t blanks;
  };
  const Oddity oddities[] = {{72, 1, 1}, {110, 0, 3}, {435, 1, 1}, {712, 0, 3}};
  for (int k = 0; k < 726; ++k) {
    SCOPED_TRACE(k);
    const std::vector<std::string> lines = body_lines(qel::kMessageTable[k]);
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::size_t expected = 2;
      for (const Oddity &o : oddities)
        if (o.code == k && o.line == i) expected = o.blanks;
      EXPECT_EQ(leading_blanks(lines[i]), expected) << "line " << i << ": \"" << lines[i] << '"';
    }
  }
}

TEST(MessageTable, OnlyTheKeptTextsEndWithANewline) {
  for (int k = 0; k < 726; ++k) {
    const std::size_t n = std::strlen(qel::kMessageTable[k]);
    ASSERT_GT(n, 0u) << k;
    const bool ends_with_newline = qel::kMessageTable[k][n - 1] == '\n';
    EXPECT_EQ(ends_with_newline, k == 324 || k == 326) << k;
  }
}

// Every '%' starts a conversion that a caller can fill with snprintf:
// flags, width, precision, an optional 'l', then one of s d g e f c.
TEST(MessageTable, PlaceholdersAreWellFormedConversions) {
  for (int k = 0; k < 727; ++k) {
    const char *p = qel::kMessageTable[k];
    while ((p = std::strchr(p, '%')) != nullptr) {
      ++p;
      while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#') ++p;
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
      if (*p == '.') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
      }
      const bool is_long = *p == 'l';
      if (is_long) ++p;
      ASSERT_NE(*p, '\0') << "code " << k << ": '%' at the end";
      const char *allowed = is_long ? "d" : "sdgefc";
      EXPECT_NE(std::strchr(allowed, *p), nullptr) << "code " << k << ": conversion '" << *p << "'";
      ++p;
    }
  }
}

TEST(MessageTable, TextsFitTheRecordMessage) {
  std::size_t longest = 0;
  int longest_code = -1;
  for (int k = 0; k < 727; ++k) {
    const std::size_t n = std::strlen(qel::kMessageTable[k]);
    if (n > longest) {
      longest = n;
      longest_code = k;
    }
  }
  EXPECT_LE(longest, 424u) << "code " << longest_code;
}

TEST(MessageTable, LastSlotIsEmptyAndLookupIsBounded) {
  EXPECT_STREQ(qel::kMessageTable[726], "");
  for (int k = 0; k < qel::kMessageTableSize; ++k)
    EXPECT_EQ(qel::qel_message_text(k), qel::kMessageTable[k]) << k;
  EXPECT_EQ(qel::qel_message_text(-1), nullptr);
  EXPECT_EQ(qel::qel_message_text(727), nullptr);
  EXPECT_EQ(qel::qel_message_text(2001), nullptr);
}

struct ExactText {
  int code;
  const char *text;
};

// Texts compared character for character, among them the ones with odd
// spacing or spelling that must be kept as they are.
const ExactText kExactTexts[] = {
    {0,
     "QE_NOERROR:\n"
         "  No error."},
    {72,
     "QE_ARG_INVALID:\n"
         "  On entry, %s = %1ld.\n"
         " Constraint: %s must be one of %s."},
    {74,
     "QE_INTERNAL_ERROR:\n"
         "  An internal error has occurred in this function.\n"
         "  Check the function call and any array sizes. If the call is correct\n"
         "  then please consult QEL for assistance."},
    {110,
     "QE_CONSTRAINT:\n"
         "   General constraint: %s"},
    {324,
     "QW_OVERFLOW_WARN:\n"
         "  Serious ill-conditioning in the working set after adding constraint %1ld.\n"
         "  Overflow may occur in subsequent iterations.\n"},
    {326,
     "QE_STR_UNKNOWN:\n"
         "  string supplied, %s, does not match name of any\n"
         "  pointer in the options structure.\n"},
    {375,
     "QE_QR_NOT_CONV:\n"
         "  The QR algorithm has failed to converge in %1ld iterations.\n"
         "  Singular values 1, 2, ... , failinfo may not have been found \n"
         "  correctly and the remaining singular values may not be the smallest."},
    {432,
     "QE_POISSON_WEIGHT:\n"
         "  The initial value of the Poisson weight used in the summation of (1) (see the\n"
         "  function document, section 3) was too small to be calculated. The computed \n"
         "  probability is likely to be zero."},
    {434,
     "QE_CHI_PROB:\n"
         "  The calcualations for the central chi-square probability has failed to converge.\n"
         "  A larger value of tol should be used."},
    {435,
     "QE_CONV:\n"
         "  The solution has failed to converge in %ld iterations, consider increasing\n"
         " %s."},
    {478,
     "QE_LSQ_ITER_NOT_CONV:\n"
         "  The iterative weighted least-squares has failed to converge in \n"
         "  max_iter = %ld iterations. The value of max_iter could be increased \n"
         "  but it may be advantageous to examine the convergence using the print_iter\n"
         "  option. This may indicate that the convergence is slow because the\n"
         "  solution is at a boundary in which case it may be better to reformulate\n"
         "  the model."},
    {565,
     "QE_STATE_CORRUPT:\n"
         "  istate or xstate has been corrupted since the previous call to \n"
         "  qel_save_random_state (g05cfc)."},
    {632,
     "QE_INVALID_NSER:\n"
         "  On entry, nseries = 1 and there are no parameters in the\n"
         "  model (p = q = P = Q = 0 and options.cfixed = TRUE)."},
    {646,
     "QE_UNIVAR_SPECTRAL_ESTIM_ZERO:\n"
         "  A bivariate spectral estimate is zero."},
    {701,
     "QE_BAD_RANK:\n"
         "  Invalid %s vector."},
    {712,
     "QE_TOTAL_PRECISION_LOSS:\n"
         "   The evaluation has been abandoned due to total loss of precision."},
    {713,
     "QE_TERMINATION_FAILURE:\n"
         "  The evaluation has been abandoned due to failure to satisfy the termination  condition."},
};

TEST(MessageTable, TextsMatchCharacterForCharacter) {
  for (const ExactText &e : kExactTexts) {
    SCOPED_TRACE(e.code);
    const std::string actual = qel::kMessageTable[e.code];
    const std::string expected = e.text;
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(actual, expected);
  }
}

// The whole table, all 727 texts with their terminating NULs, hashed with
// 64-bit FNV-1a: the value was computed from the table as it stood before
// it was generated from the list, so any change to any text shows here.
TEST(MessageTable, WholeTableIsUnchanged) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (int k = 0; k < qel::kMessageTableSize; ++k) {
    const char *p = qel::kMessageTable[k];
    do {
      hash ^= static_cast<unsigned char>(*p);
      hash *= 0x100000001b3u;
    } while (*p++ != '\0');
  }
  EXPECT_EQ(hash, 0x79c0424a30a6b04bu);
}

}  // namespace QEL_UNITY_ID
}  // namespace
