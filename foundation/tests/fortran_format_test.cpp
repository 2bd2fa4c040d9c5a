// Fortran-style edits and format texts, against strings worked out by hand
// from the edit rules (field width, digits, exponent form, justification).
#include "foundation/fortran_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace QEL_UNITY_ID {

using qel::qel_edit_exponent;
using qel::qel_edit_fixed;
using qel::qel_edit_integer;
using qel::qel_edit_text;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct IntCase {
  long long value;
  int w, m;
  const char *expected;
};

TEST(FortranFormat, IntegerEdit) {
  const IntCase cases[] = {
      {42, 5, -1, "   42"},
      {-42, 5, -1, "  -42"},
      {42, 16, -1, "              42"},
      {42, 4, -1, "  42"},
      {99999, 5, -1, "99999"},
      {123, 2, -1, "**"},
      {-99, 3, -1, "-99"},
      {-10, 2, -1, "**"},
      {7, 5, 3, "  007"},
      {-7, 5, 3, " -007"},
      {0, 4, 0, "    "},
      {-123, 0, -1, "-123"},
      {INT_MIN, 16, -1, "     -2147483648"},
      {LLONG_MIN, 20, -1, "-9223372036854775808"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(qel_edit_integer(c.value, c.w, c.m), c.expected) << c.value << " I" << c.w << "." << c.m;
  }
}

struct RealCase {
  double value;
  int w, d, k;
  const char *expected;
};

TEST(FortranFormat, ExponentEdit) {
  const RealCase cases[] = {
      // Ew.d: no digit before the point.
      {1.23456789, 13, 5, 0, "  0.12346E+01"},
      {-1.23456789, 13, 5, 0, " -0.12346E+01"},
      {0.0, 13, 5, 0, "  0.00000E+00"},
      {-0.0, 13, 5, 0, " -0.00000E+00"},
      {0.5, 13, 5, 0, "  0.50000E+00"},
      {999999.6, 13, 5, 0, "  0.10000E+07"},  // rounding carries into the exponent
      {1.0e-300, 13, 5, 0, "  0.10000-299"},  // three-digit exponent without E
      {1.0e300, 13, 5, 0, "  0.10000+301"},
      {4.9406564584124654e-324, 13, 5, 0, "  0.49407-323"},
      {1.7976931348623157e308, 13, 5, 0, "  0.17977+309"},
      {1.0e-99, 13, 5, 0, "  0.10000E-98"},
      {1.0e99, 13, 5, 0, "  0.10000+100"},
      {3.141592653589793, 15, 7, 0, "  0.3141593E+01"},
      {1234.5, 10, 2, 0, "  0.12E+04"},
      {-1234.5, 10, 2, 0, " -0.12E+04"},
      {1.0, 10, 4, 0, "0.1000E+01"},
      {-1.0, 10, 4, 0, "-.1000E+01"},  // the optional zero gives way
      {-1.0, 9, 4, 0, "*********"},
      // 1PEw.d: one digit before the point, d after.
      {1.23456789, 13, 5, 1, "  1.23457E+00"},
      {1.23456789, 12, 5, 1, " 1.23457E+00"},
      {-2.0, 12, 4, 1, " -2.0000E+00"},
      {1.0e-300, 13, 5, 1, "  1.00000-300"},
      {0.0, 13, 5, 1, "  0.00000E+00"},
      {9.999996, 12, 4, 1, "  1.0000E+01"},
      // Other scale factors.
      {123.456, 12, 4, 2, "  12.346E+01"},
      {123.456, 12, 4, -1, "  0.0123E+04"},
      // Special values.
      {kNaN, 13, 5, 0, "          NaN"},
      {kInf, 13, 5, 0, "     Infinity"},
      {-kInf, 13, 5, 0, "    -Infinity"},
      {kInf, 5, 1, 0, "  Inf"},
      {-kInf, 5, 1, 0, " -Inf"},
      {-kInf, 3, 1, 0, "***"},
      {kNaN, 2, 1, 0, "**"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(qel_edit_exponent(c.value, c.w, c.d, c.k), c.expected)
        << c.value << " " << c.k << "PE" << c.w << "." << c.d;
  }
  // A field wider than any usual conversion keeps all its digits and its
  // exponent: 1.0 and 0.75 are exact in binary, so every further digit is 0.
  EXPECT_EQ(qel_edit_exponent(1.0, 80, 70), "    0.1" + std::string(69, '0') + "E+01");
  EXPECT_EQ(qel_edit_exponent(-0.75, 90, 80, 1), "   -7.5" + std::string(79, '0') + "E-01");
}

TEST(FortranFormat, FixedEdit) {
  const RealCase cases[] = {
      {3.14159, 8, 3, 0, "   3.142"},
      {-3.14159, 8, 3, 0, "  -3.142"},
      {0.5, 5, 2, 0, " 0.50"},
      {0.5, 4, 2, 0, "0.50"},
      {0.5, 3, 2, 0, ".50"},
      {-0.5, 4, 2, 0, "-.50"},
      {-0.5, 3, 2, 0, "***"},
      {2.0, 5, 0, 0, "   2."},
      {0.04, 6, 1, 0, "   0.0"},
      {2.675, 5, 2, 0, " 2.67"},  // 2.675 is stored as 2.67499999...
      {1.0e10, 10, 3, 0, "**********"},
      {2.5, 0, 3, 0, "2.500"},
      {1.5, 8, 3, 1, "  15.000"},
      {kNaN, 8, 2, 0, "     NaN"},
      {kInf, 8, 2, 0, "Infinity"},
      {-kInf, 8, 2, 0, "    -Inf"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(qel_edit_fixed(c.value, c.w, c.d, c.k), c.expected) << c.value << " F" << c.w << "." << c.d;
  }
}

TEST(FortranFormat, TextEdit) {
  EXPECT_EQ(qel_edit_text("S13ACF", -1), "S13ACF");
  EXPECT_EQ(qel_edit_text("S13ACF", 8), "  S13ACF");
  EXPECT_EQ(qel_edit_text("S13ACF", 3), "S13");
  EXPECT_EQ(qel_edit_text("", 2), "  ");
}

struct FormatCase {
  const char *format;
  std::vector<qel::FortranItem> items;
  std::vector<std::string> expected;
};

TEST(FortranFormat, FormatTexts) {
  const std::string b14(14, ' ');
  const std::string b15(15, ' ');
  const FormatCase cases[] = {
      // A coded record with one real value in the 12-column one-digit form.
      {"(A,3(1X,I5),1X,1P,E12.4)", {"S13ACF", 1, 99999, 1, -2.0}, {"S13ACF     1 99999     1  -2.0000E+00"}},
      {"(A,3(1X,I5),1X,E13.5)", {"G01XXF", 2, 99998, 1, 1.0e-300}, {"G01XXF     2 99998     1   0.10000-299"}},
      {"(A,3(1X,I5),1X,I16,1X,I16)",
       {"G05XXF", 3, 99997, 2, 5, -6},
       {"G05XXF     3 99997     2 " + b15 + "5 " + b14 + "-6"}},
      {"(A,3(1X,I5),1X,A1)", {"G01XXF", 1, 99999, 1, 'U'}, {"G01XXF     1 99999     1 U"}},
      // Message records, the scale factor written next to its edit.
      {"(' ** On entry, X .le. 0.0: X =',1PE12.4,'.')", {-2.0}, {" ** On entry, X .le. 0.0: X = -2.0000E+00."}},
      {"(' ** On entry, N .lt. 1: N = ',I16,'.')", {0}, {" ** On entry, N .lt. 1: N = " + b15 + "0."}},
      // Record breaks.
      {"(' ** On entry, NR not large enough',/,'   NR = ',I16,' Mi','nimum length required = ',I16,'.')",
       {5, 10},
       {" ** On entry, NR not large enough", "   NR = " + b15 + "5 Minimum length required = " + b14 + "10."}},
      {"(/,/,' Iteration ',I5,' Maximum Change = ',E13.5)",
       {3, 0.25},
       {"", "", " Iteration     3 Maximum Change =   0.25000E+00"}},
      {"(1X,I2,7E10.2)", {2, 1.0, -2.5}, {"  2  0.10E+01 -0.25E+01"}},
      {"(3X,2E10.2)", {1.0, 2.0}, {"     0.10E+01  0.20E+01"}},
      // Literals with doubled quotes, blanks, and both quote characters.
      {"(' ** The matrix L''BL is not positive')", {}, {" ** The matrix L'BL is not positive"}},
      {"(4X,\"say \"\"hi\"\"\")", {}, {"    say \"hi\""}},
      // The write stops at the first data edit without an item, after the
      // literal text before it; a colon stops it earlier.
      {"(' A=',I3,' B=',I3)", {1}, {" A=  1 B="}},
      {"(' A=',I3,:,' B=',I3)", {1}, {" A=  1"}},
      {"(5('  ',E13.5))", {1.0, 2.0}, {"    0.10000E+01    0.20000E+01  "}},
      // Items left at the end: a new record from the last outer group.
      {"(A,2(1X,I3))", {"X", 1, 2, 3, 4}, {"X   1   2", "   3   4"}},
      {"(I2)", {1, 2, 3}, {" 1", " 2", " 3"}},
      // Lower-case edits and blanks inside the format are accepted.
      {"( i 3 , 1x , e10.2 )", {7, 1.0}, {"  7   0.10E+01"}},
      // Items of another kind are converted.
      {"(I4,1X,E10.2)", {2.9, 3}, {"   2   0.30E+01"}},
      // A malformed format stops where it cannot be read.
      {"(I5,Q5)", {1, 2}, {"    1"}},
      {"(I5", {1, 2}, {"    1"}},
      {"I5", {1}, {""}},
      {"(I5)", {"text"}, {"*****"}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(qel::qel_fortran_lines(c.format, c.items), c.expected) << c.format;
  }
}

TEST(FortranFormat, FixedRecordsAreBlankPaddedAndBounded) {
  char records[3][10];
  std::memset(records, '#', sizeof records);
  int n = qel::qel_fortran_write(records[0], 10, 2, "('ABCDEFGHIJKLMN',/,'X',/,'never')", {});
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::string(records[0], 10), "ABCDEFGHIJ");
  EXPECT_EQ(std::string(records[1], 10), "X         ");
  EXPECT_EQ(std::string(records[2], 10), "##########");  // beyond max_records
  EXPECT_EQ(qel::qel_fortran_write(records[0], 0, 2, "('A')", {}), 0);
  EXPECT_EQ(qel::qel_fortran_write(records[0], 10, 0, "('A')", {}), 0);
}

TEST(FortranFormat, ItemsKeepTheirTextAcrossCopies) {
  // A one-character item copied inside a vector still names its character.
  std::vector<qel::FortranItem> items;
  for (char c : {'a', 'b', 'c'}) items.emplace_back(c);
  std::vector<qel::FortranItem> copy = items;
  items.clear();
  EXPECT_EQ(qel::qel_fortran_lines("(3A1)", copy), std::vector<std::string>{"abc"});
}

}  // namespace QEL_UNITY_ID
}  // namespace
