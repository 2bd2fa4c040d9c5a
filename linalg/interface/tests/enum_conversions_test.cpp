// Conversions between the option families and to the BLAS letters: every
// listed value maps as tabulated, every other integer (or letter) to the
// out-of-range marker -9999.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "linalg/interface/internal.h"

namespace {
namespace QEL_UNITY_ID {

using Conversion = int (*)(int);

// Sweeps every integer near the library's option values, a few far ones
// and the marker itself.
std::vector<int> sweep() {
  // The extremes, -1, 0, 1 and the marker itself lie outside every table, so each of them must
  // come back as -9999.
  std::vector<int> v = {INT_MIN, INT_MIN + 1, -9999, -1, 0, 1, INT_MAX - 1, INT_MAX};
  // 90 to 1300 covers the checked family (101 to 192) and the unprefixed one (1001 to 1262) with a
  // margin, so the neighbours of every legal value are tried too.
  for (int i = 90; i <= 1300; ++i) v.push_back(i);
  return v;
}

// Only the keys of table are legal inputs; every other swept value, including neighbours such as
// 1000 or 1010, must give -9999, and what and the value label each failure.
void expect_mapping(const char *what, Conversion f, const std::map<int, int> &table) {
  for (int value : sweep()) {
    auto it = table.find(value);
    const int expected = it == table.end() ? -9999 : it->second;
    EXPECT_EQ(f(value), expected) << what << " of " << value;
  }
}

TEST(EnumConversions, ValuesOfTheLibraryFamilies) {
  // The values are the library-wide constants; spot-check both families.
  EXPECT_EQ(Qel_RowMajor, 101);
  EXPECT_EQ(Qel_ColMajor, 102);
  EXPECT_EQ(Qel_ConjTrans, 113);
  EXPECT_EQ(Qel_NonRefDiag, 130);
  EXPECT_EQ(Qel_BothSides, 143);
  EXPECT_EQ(Qel_TwoNorm, 173);
  EXPECT_EQ(Qel_RealMaxNorm, 178);
  EXPECT_EQ(Qel_NoConj, 192);
  EXPECT_EQ(NoTranspose, 1001);
  EXPECT_EQ(UnitTriangular, 1006);
  EXPECT_EQ(LeftSide, 1008);
  EXPECT_EQ(HermitianLower, 1026);
  EXPECT_EQ(Qel_ElementsSeparate, 1262);
  // The two families use different numbers for the same option, which is why the conversions below
  // are needed.
  EXPECT_NE(LeftSide, Qel_LeftSide);
  EXPECT_EQ(qel::kEnumOutOfRange, -9999);
}

// Each table maps an unprefixed choice to its checked value, e.g. NoTranspose 1001 to 111.
TEST(EnumConversions, UnprefixedToChecked) {
  expect_mapping("transpose", [](int v) { return qel::qel_transpose_from_choice(v); },
                 {{1001, 111}, {1002, 112}, {1003, 113}});
  expect_mapping("triangle", [](int v) { return qel::qel_triangle_from_choice(v); },
                 {{1004, 121}, {1005, 122}});
  // Unit first in one family, last in the other.
  expect_mapping("diagonal", [](int v) { return qel::qel_diagonal_from_choice(v); },
                 {{1006, 132}, {1007, 131}});
  expect_mapping("side", [](int v) { return qel::qel_side_from_choice(v); },
                 {{1008, 141}, {1009, 142}});
  expect_mapping("norm", [](int v) { return qel::qel_norm_from_choice(v); },
                 {{1016, 171}, {1017, 174}, {1018, 177}, {1019, 175}});
  // All six shapes reduce to a triangle: 1021, 1023 and 1025 to 121, and the even ones,
  // HermitianLower 1026 among them, to 122.
  expect_mapping("shape", [](int v) { return qel::qel_triangle_from_shape(v); },
                 {{1021, 121}, {1022, 122}, {1023, 121}, {1024, 122}, {1025, 121}, {1026, 122}});
}

TEST(EnumConversions, ATransposeChoiceOfAnotherTypeIsNotAccepted) {
  // 1004 is UpperTriangle: as a transposition it is unknown.
  EXPECT_EQ(qel::qel_transpose_from_choice(UpperTriangle), -9999);
  // Qel_LeftSide already belongs to the checked family, so it is not accepted as a side choice.
  EXPECT_EQ(qel::qel_side_from_choice(Qel_LeftSide), -9999);
  // General names no triangle, so it has no shape conversion.
  EXPECT_EQ(qel::qel_triangle_from_shape(General), -9999);
}

// The counter is an int because a char counter could never exceed CHAR_MAX and the loop would not
// end; every char value is tried, whether char is signed or not.
void expect_letters(const char *what, int (*f)(char), const std::map<char, int> &table) {
  for (int c = CHAR_MIN; c <= CHAR_MAX; ++c) {
    auto it = table.find(static_cast<char>(c));
    const int expected = it == table.end() ? -9999 : it->second;
    EXPECT_EQ(f(static_cast<char>(c)), expected) << what << " of character " << c;
  }
}

TEST(EnumConversions, LettersToChecked) {
  // Upper and lower case are both accepted; any other letter, digit or control character gives
  // -9999.
  expect_letters("triangle", [](char c) { return qel::qel_triangle_from_letter(c); },
                 {{'U', 121}, {'u', 121}, {'L', 122}, {'l', 122}});
  expect_letters("transpose", [](char c) { return qel::qel_transpose_from_letter(c); },
                 {{'N', 111}, {'n', 111}, {'T', 112}, {'t', 112}, {'C', 113}, {'c', 113}});
  expect_letters("diagonal", [](char c) { return qel::qel_diagonal_from_letter(c); },
                 {{'N', 131}, {'n', 131}, {'U', 132}, {'u', 132}});
  expect_letters("side", [](char c) { return qel::qel_side_from_letter(c); },
                 {{'L', 141}, {'l', 141}, {'R', 142}, {'r', 142}});
  // Several letters share a value: '1', 'O' and 'o' give 171, and 'E', 'F' and their lower case
  // give 174.
  expect_letters("norm", [](char c) { return qel::qel_norm_from_letter(c); },
                 {{'1', 171}, {'O', 171}, {'o', 171}, {'E', 174}, {'e', 174}, {'F', 174},
                  {'f', 174}, {'I', 175}, {'i', 175}, {'M', 177}, {'m', 177}});
}

// qel_blas_letter returns a one-letter string for each key here and nullptr for every other value;
// 172, 176 and 178 share letters with 171, 175 and 177, while 173 has none.
TEST(EnumConversions, CheckedToBlasLetters) {
  const std::map<int, std::string> table = {
      {121, "U"}, {122, "L"}, {111, "N"}, {112, "T"}, {113, "C"}, {131, "N"}, {132, "U"},
      {141, "L"}, {142, "R"}, {171, "O"}, {172, "O"}, {174, "F"}, {175, "I"}, {176, "I"},
      {177, "M"}, {178, "M"}};
  for (int value : sweep()) {
    const char *letter = qel::qel_blas_letter(value);
    auto it = table.find(value);
    if (it == table.end()) {
      EXPECT_EQ(letter, nullptr) << value;
    } else {
      // ASSERT ends the test here, so the string and strlen below never see nullptr.
      ASSERT_NE(letter, nullptr) << value;
      EXPECT_EQ(std::string(letter), it->second) << value;
      EXPECT_EQ(std::strlen(letter), 1u);
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
