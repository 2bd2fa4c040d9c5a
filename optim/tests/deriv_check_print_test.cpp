// The printed report of the derivative checks, written to a file and
// compared with the text it must produce.
#include <gtest/gtest.h>

#include <string>

#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "optim/internal.h"
#include "testing.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using qel::testing::read_file;
using qel::testing::TempDir;

// Prints through a record on a file of a fresh directory; returns the text.
template <class Print>
std::string printed(Print print) {
  // Each call prints into a new directory, so the file read back holds only this print's text.
  TempDir dir;
  const std::string file = dir.path() + "/report.txt";
  QelPrintRecord rec;
  QelErrorRecord fail{};
  // EXPECT rather than ASSERT: if the set-up fails, the print still runs and the failure also
  // shows up as a text mismatch below.
  EXPECT_TRUE(qel_prepare_print_record(&fail, "e04dgc", &rec, file.c_str(), "E04"));
  print(&rec);
  // The record's error must still be zero after printing, which is checked before the file is read
  // back.
  EXPECT_EQ(rec.error, 0);
  return read_file(file);
}

// Every other field is zero, so counts such as missing_g start at zero and the pointer fields
// start null until a test sets them.
QelDerivInfo blank_info() {
  QelDerivInfo info{};
  info.level = Qel_AllG_AllJ;
  info.level_start = Qel_AllG_AllJ;
  return info;
}

TEST(DerivCheckReport, ComponentWiseObjectiveCheckInFull) {
  QelDerivComp comp[3] = {};
  // As the expected text shows, each row supplies, in order, dx, the difference approximation, the
  // iteration count, the OK flag, the comment, the zero-constant flag and the relative error.
  comp[0] = {1, 0, 1e-5, 2.0000001, 1, 1, "", 0, 5e-8};
  comp[1] = {1, 0, 2e-5, -3.0, 3, 0, "Too nonlinear?", 0, 1.5};
  // A zero gradient element flagged constant is left out of the table and listed instead as "The
  // zero element is  3."
  comp[2] = {1, 0, 3e-5, 0.0, 3, 1, "Constant?", 1, 0.0};
  QelDerivInfo info = blank_info();
  info.f_comp = comp;
  // With g_ok zero, the report prints the "XXX ... seems to be incorrect" line and then counts the
  // elements whose OK flag is zero: here only comp[1], which is printed as BAD?.
  info.g_ok = 0;
  info.g_dir = 1.5;
  info.g_dir_diff = 2.0;
  // Full printing adds the component-wise table, which the simple-check test below does not print.
  info.print_deriv = Qel_D_Full;
  const double x[3] = {1.0, -2.0, 0.5}, g[3] = {2.0, 3.0, 0.0};
  // The second and third values give the column range that the summary quotes as "columns 1
  // through 3".
  const QelDerivCheckRanges ranges{Qel_CheckObj, 1, 3, 1, 3};
  const std::string text =
      printed([&](QelPrintRecord *rec) { qel_deriv_check_print(ranges, 3, x, g, 0, nullptr, 3, &info, rec); });
  // The largest relative error, 1.50e+00, is comp[1]'s last field, and it is reported as element 2
  // because elements are numbered from one.
  EXPECT_EQ(text,
            "\n\nVerification of the objective gradients.\n"
            "----------------------------------------\n"
            "\nAll objective gradient elements have been set.\n"
            "\nXXX The objective gradient seems to be incorrect.\n"
            "\nDirectional derivative of the objective     1.50000000e+00\n"
            "Difference approximation                    2.00000000e+00\n"
            "\n\nComponent-wise check:\n"
            "\n   i     x[i]       dx[i]         g[i]       Difference approxn.   Itns.\n"
            "   1   1.00e+00   1.00e-05   2.00000000e+00   2.00000010e+00 OK     1 \n"
            "   2  -2.00e+00   2.00e-05   3.00000000e+00  -3.00000000e+00 BAD?   3 Too nonlinear?\n"
            "\nOne zero assigned gradient element has been checked and\nconfirmed as constant. Element is"
            "\nThe zero element is  3.\n"
            "\nXXX There seem to be 1 incorrect objective gradient elements out of\n"
            "the 3 assigned set in columns 1 through 3.\n"
            "\nThe largest relative error was 1.50e+00 in element 2  \n");
}

TEST(DerivCheckReport, SimpleChecksOfObjectiveAndConstraints) {
  QelDerivComp comp[2] = {};
  QelDerivInfo info = blank_info();
  info.f_comp = comp;
  info.g_ok = 1;
  info.g_dir = 0.25;
  info.g_dir_diff = 0.25;
  info.j_cols = 2;
  info.j_ok = 1;
  info.j_err = 1.25e-9;
  info.j_row = 1;
  // Qel_D_Print keeps the directional derivatives and the summary lines but prints no
  // component-wise table.
  info.print_deriv = Qel_D_Print;
  const double x[2] = {1.0, 2.0}, g[2] = {0.5, 0.5}, cjac[2] = {1.0, 1.0};
  // Qel_SimpleCheck puts a "Simple Check:" heading before both the objective verdict and the
  // constraint verdict.
  const QelDerivCheckRanges ranges{Qel_SimpleCheck, 1, 2, 1, 2};
  const std::string text =
      printed([&](QelPrintRecord *rec) { qel_deriv_check_print(ranges, 2, x, g, 1, cjac, 2, &info, rec); });
  // j_err and j_row produce the last line, "1.25e-09 in constraint 1".
  EXPECT_EQ(text,
            "\n\nVerification of the objective gradients.\n"
            "----------------------------------------\n"
            "\nAll objective gradient elements have been set.\n"
            "\nSimple Check:\n"
            "\nThe objective gradient seems to be ok.\n"
            "\nDirectional derivative of the objective     2.50000000e-01\n"
            "Difference approximation                    2.50000000e-01\n"
            "\n\nVerification of the constraint gradients.\n"
            "-----------------------------------------\n"
            "\nAll constraint gradient elements have been set.\n"
            "\nSimple Check:\n"
            "\nThe Jacobian seems to be ok.\n"
            "\nThe largest relative error was 1.25e-09 in constraint 1  \n");
}

TEST(DerivCheckReport, JacobianElementsAndIntervalTableInFull) {
  QelDerivComp fcomp[2] = {};
  QelDerivComp ccomp[2] = {};
  // Only the second Jacobian element carries a checked record, so the table shows element 2 alone,
  // and its last field gives the largest error, 5.00e-08 at row 1 column 2.
  ccomp[1] = {1, 0, 4e-6, 3.0000002, 1, 1, "", 0, 5e-8};
  // The table holds three values per variable: forward interval, central interval and error
  // estimate. The first triple prints as 1.000000e-07, 1.000000e-06 and 2.000000e-09.
  double fd_table[6] = {1e-7, 1e-6, 2e-9, 0.0, 0.0, 0.0};
  QelDerivInfo info = blank_info();
  // A level that sets only some Jacobian elements, together with missing_j = 1, replaces "All
  // constraint gradient elements have been set" with the "user sets 1 out of 2" lines.
  info.level = info.level_start = Qel_AllG_SomeJ;
  info.missing_j = 1;
  info.f_comp = fcomp;
  info.c_comp = ccomp;
  info.fd_table = fd_table;
  info.j_cols = 1;
  info.j_ok = 1;
  info.j_err = 2.5e-8;
  info.j_row = 1;
  info.print_deriv = Qel_D_Full;
  const double x[2] = {0.5, -1.5}, g[2] = {1.0, 1.0}, cjac[2] = {-11111.0, 3.0};
  const QelDerivCheckRanges ranges{Qel_CheckCon, 1, 2, 1, 2};
  const std::string text =
      printed([&](QelPrintRecord *rec) { qel_deriv_check_print(ranges, 2, x, g, 1, cjac, 2, &info, rec); });
  EXPECT_EQ(text,
            "\n\nVerification of the constraint gradients.\n"
            "-----------------------------------------\n"
            "\nThe user sets 1 out of 2 constraint gradient elements.\n"
            "Each iteration, 1 gradient elements will be estimated numerically.\n"
            "\nThe Jacobian seems to be ok.\n"
            "\nThe largest relative error was 2.50e-08 in constraint 1  \n"
            "\n\nComponent-wise check:\n"
            "\nConstraint 1\n"
            "  Elem.   x[j]     dx[j]     Jacobian value  Difference approxn.  Itns.\n"
            "   2  -1.50e+00   4.00e-06   3.00000000e+00   3.00000020e+00 OK     1 \n"
            "\n1 Jacobian elements out of the 1\nset in cols 1 through 2 seem to be ok.\n"
            "\nThe largest relative error was 5.00e-08 in row 1 column 2\n"
            "\n\nFinite difference intervals.\n----------------------------\n"
            "    j     x[j]       Forward dx[j]    Central dx[j]    Error Est.\n"
            "    1   5.00e-01     1.000000e-07     1.000000e-06     2.000000e-09\n"
            "    2  -1.50e+00     0.000000e+00     0.000000e+00     0.000000e+00\n");
}

TEST(DerivCheckReport, ManyZeroElementsBreakTheirLine) {
  // 30 checked elements confirmed constant: items " %2ld" joined by ",",
  // a line broken after an item that ends past its 70th character.
  constexpr int n = 30;
  QelDerivComp comp[n] = {};
  double x[n] = {}, g[n] = {};
  // Each of the 30 elements has a zero gradient and is flagged constant, so all 30 go into the
  // zero list and the OK summary counts 30 of 30.
  for (auto &c : comp) c = {1, 0, 1e-6, 0.0, 3, 1, "Constant?", 1, 0.0};
  QelDerivInfo info = blank_info();
  info.f_comp = comp;
  info.g_ok = 1;
  info.print_deriv = Qel_D_Full;
  const QelDerivCheckRanges ranges{Qel_CheckObj, 1, n, 1, n};
  const std::string text =
      printed([&](QelPrintRecord *rec) { qel_deriv_check_print(ranges, n, x, g, 0, nullptr, n, &info, rec); });
  // Each item " %2ld," takes four characters. Item 17 ends at character 68, still within 70, and
  // item 18 ends at 72, so the first line ends after 18.
  const std::string expected_list =
      "\nThe 30 zero assigned gradient elements have been checked and\nconfirmed as constants. Elements are:\n"
      "\nThe zero elements are:\n"
      "  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15, 16, 17, 18,\n"
      " 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30.\n"
      "\n30 objective gradient elements out of the 30 assigned,\n"
      "set in columns 1 through 30, seem to be ok.\n";
  EXPECT_NE(text.find(expected_list), std::string::npos) << text;
}

TEST(DerivCheckReport, ZeroJacobianElementsListedByRowAndColumn) {
  // Items " %2ld,%2ld" (constraint, variable): three-digit columns make each
  // item seven characters wide, so the ninth ends past the 70th character
  // and the line breaks after it.
  constexpr int n = 110;
  QelDerivComp fcomp[n] = {};
  QelDerivComp ccomp[n] = {};
  // Only variables 101 to 110 of constraint 1 are flagged. The other records stay zeroed and
  // appear in no list.
  for (int j = 100; j < n; ++j) ccomp[j] = {1, 0, 1e-6, 0.0, 3, 1, "Constant?", 1, 0.0};
  QelDerivInfo info = blank_info();
  info.f_comp = fcomp;
  info.c_comp = ccomp;
  info.j_cols = 1;
  info.j_ok = 1;
  info.j_row = 1;
  info.print_deriv = Qel_D_Full;
  double x[n] = {}, g[n] = {}, cjac[n] = {};
  const QelDerivCheckRanges ranges{Qel_CheckCon, 1, n, 1, n};
  const std::string text =
      printed([&](QelPrintRecord *rec) { qel_deriv_check_print(ranges, n, x, g, 1, cjac, n, &info, rec); });
  // With its joining comma, each item takes eight characters: the eighth ends at 64 and the ninth
  // at 72, so 110 falls on the second line.
  EXPECT_NE(text.find("\nThe zero elements are:\n"
                      "  1,101,  1,102,  1,103,  1,104,  1,105,  1,106,  1,107,  1,108,  1,109,\n"
                      "  1,110.\n"),
            std::string::npos)
      << text;
}

TEST(DerivCheckReport, EmptyRangePrintsTheOkSummaryWithZeros) {
  QelDerivComp comp[2] = {};
  QelDerivInfo info = blank_info();
  info.f_comp = comp;
  info.g_ok = 1;
  const double x[2] = {0, 0}, g[2] = {0, 0};
  // A reversed range (first 2, last 1) checks nothing, so the summary prints zero counts, element
  // 0, and the range exactly as given.
  const QelDerivCheckRanges ranges{Qel_CheckObj, 2, 1, 1, 2};
  const std::string text =
      printed([&](QelPrintRecord *rec) { qel_deriv_check_print(ranges, 2, x, g, 0, nullptr, 2, &info, rec); });
  EXPECT_NE(text.find("\n0 objective gradient elements out of the 0 assigned,\n"
                      "set in columns 2 through 1, seem to be ok.\n"
                      "\nThe largest relative error was 0.00e+00 in element 0  \n"),
            std::string::npos)
      << text;
}

TEST(DerivCheckReport, LevelLine) {
  struct Case {
    Qel_DerivLevel level;
    const char *text;
  };
  // Only the three levels that set all of one kind of derivative print a change line.
  // Qel_SomeG_SomeJ and Qel_DerivNotSet print nothing.
  const Case cases[] = {{Qel_AllG_SomeJ, "Derivative level changed to Qel_AllG_SomeJ.\n"},
                        {Qel_SomeG_AllJ, "Derivative level changed to Qel_SomeG_AllJ.\n"},
                        {Qel_AllG_AllJ, "Derivative level changed to Qel_AllG_AllJ.\n"},
                        {Qel_SomeG_SomeJ, ""},
                        {Qel_DerivNotSet, ""}};
  // Each case prints into its own fresh file, so an empty expectation really does mean that
  // nothing was written.
  for (const Case &c : cases)
    EXPECT_EQ(printed([&](QelPrintRecord *rec) { qel_deriv_level_print(rec, c.level); }), c.text);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
