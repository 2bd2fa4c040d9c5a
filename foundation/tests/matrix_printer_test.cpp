// The packed matrix printer: x04ccc and the general printer behind it.
// Expected pages are worked out by hand from the layout rules: a row label
// right-justified in v characters, one blank, then fields of `pitch`
// characters, each ending with the blank of its format; trailing blanks
// dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "foundation/matrix_printer.h"
#include "foundation/message_table.h"
#include "foundation/qel_output.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::TempDir;
using qel::testing::read_file;

namespace fs = std::filesystem;

// Builds the runs of blanks in the expected lines. For example, sp(13) in kExample is one blank,
// the one-character label position, the blank after it, and the ten blanks that right-justify
// column number 1 in an 11-character field.
std::string sp(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Joins the expected lines into one page. Each line ends with a newline, so page({}) is empty and
// a blank line comes out as "\n".
std::string page(const std::vector<std::string> &lines) {
  std::string s;
  for (const auto &l : lines) s += l + "\n";
  return s;
}

// The memset zeroes every byte, message included, before the code is set to -1. A test that later
// reads 0 therefore knows x04ccc wrote the code itself.
QelErrorRecord cleared_record() {
  QelErrorRecord r;
  std::memset(&r, 0, sizeof r);
  r.code = -1;  // x04ccc must clear it
  return r;
}

// x04ccc on standard output; returns what it printed.
std::string x04ccc_page(int order, int uplo, int diag, int n, const double *a, const char *title,
                        QelErrorRecord *fail) {
  // Capture collects what is written to standard output while it is alive. The outfile argument is
  // nullptr, so x04ccc prints there, and cap.text() returns the whole page.
  qel::testing::Capture cap(STDOUT_FILENO);
  x04ccc(order, uplo, diag, n, a, title, nullptr, fail);
  return cap.text();
}

// Packed storage of the triangle of a full n by n matrix m (row-major,
// m[(i-1)*n + (j-1)]), filled in the storage order of each layout.
std::vector<double> pack(int order, int uplo, int n, const std::vector<double> &m) {
  std::vector<double> a;
  auto at = [&](int i, int j) { return m[static_cast<std::size_t>((i - 1) * n + (j - 1))]; };
  for (int outer = 1; outer <= n; ++outer) {
    for (int inner = 1; inner <= n; ++inner) {
      // In row-major order the outer loop walks rows, and in column-major order it walks columns.
      // For n = 3, column-major and upper, this stores (1,1), (1,2), (2,2), (1,3), (2,3), (3,3),
      // which is why {1,2,3,4,5,6} is the matrix printed in kExample.
      int i = order == Qel_RowMajor ? outer : inner;
      int j = order == Qel_RowMajor ? inner : outer;
      if (uplo == Qel_Upper ? i <= j : i >= j) a.push_back(at(i, j));
    }
  }
  return a;
}

// Rows are "%11.4f " fields of pitch 12 behind a three-character prefix. Row 2 gets 1 + 12 + 5 =
// 18 blanks before 3.0000, because its column-1 field is empty below the diagonal.
const std::string kExample = page({
    " T",
    "",
    sp(13) + "1" + sp(11) + "2" + sp(11) + "3",
    " 1" + sp(6) + "1.0000" + sp(6) + "2.0000" + sp(6) + "4.0000",
    " 2" + sp(18) + "3.0000" + sp(6) + "5.0000",
    " 3" + sp(30) + "6.0000",
});

TEST(X04ccc, WorkedExample) {
  // Column-major, upper, n = 3: a[0] is (1,1), a[1] is (1,2), a[2] is (2,2), and so on, as pack()
  // would produce.
  const double a[] = {1, 2, 3, 4, 5, 6};
  QelErrorRecord fail = cleared_record();
  EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 3, a, "T", &fail), kExample);
  EXPECT_EQ(fail.code, 0);
  EXPECT_STREQ(fail.message, qel::qel_message_text(0));
}

TEST(X04ccc, WorkedExampleThroughTheHost) {
  const double a[] = {1, 2, 3, 4, 5, 6};
  QelErrorRecord fail = cleared_record();
  zu::ArgList args;
  // Eight arguments are pushed in the order of x04ccc's parameters. The null pointer in the
  // seventh place stands for outfile, so the page goes to standard output.
  args.i32(Qel_ColMajor).i32(Qel_Upper).i32(Qel_NonUnitDiag).i32(3).ptr(a).str("T").ptr(nullptr).ptr(
      &fail);
  qel::testing::Capture cap(STDOUT_FILENO);
  qel::testing::library().call<void>("x04ccc_zudl", args);
  EXPECT_EQ(cap.text(), kExample);
  // Checks that the call through the host read all eight arguments that were pushed, no more and
  // no fewer.
  EXPECT_EQ(args.read(), 8);
  EXPECT_EQ(fail.code, 0);
}

// n = 10 with "%11.4f ": v = 3, pitch 12, six columns per block.
TEST(X04ccc, TwoBlocksOfColumns) {
  // The packed upper triangle of a 10 by 10 matrix holds 10·11/2 = 55 values.
  std::vector<double> a(55);
  for (int k = 0; k < 55; ++k) a[k] = k + 1;  // (i, j) holds (j-1)j/2 + i
  // Both title and fail are null, so the page starts directly with the first block's header line.
  std::string out = x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 10, a.data(), nullptr,
                                nullptr);
  std::vector<std::string> lines;
  std::stringstream ss(out);
  for (std::string l; std::getline(ss, l);) lines.push_back(l);
  // There are two blocks of a header and ten rows each, with one blank line between them: 11 + 1 +
  // 11 = 23. Six columns fit in the first block because 4 + 6·12 = 76 stays within the width of
  // 80, and a seventh column would reach 88.
  ASSERT_EQ(lines.size(), 23u) << out;
  EXPECT_EQ(lines[0], sp(14) + "1" + sp(11) + "2" + sp(11) + "3" + sp(11) + "4" + sp(11) + "5" +
                          sp(11) + "6");
  EXPECT_EQ(lines[1], "  1" + sp(6) + "1.0000" + sp(6) + "2.0000" + sp(6) + "4.0000" + sp(6) +
                          "7.0000" + sp(5) + "11.0000" + sp(5) + "16.0000");
  // Row 6 first prints at column 6, value (5·6)/2 + 6 = 21. That gives 1 + 5·12 + 4 = 65 blanks,
  // since a seven-character value leaves four leading blanks in its 11-character field.
  EXPECT_EQ(lines[6], "  6" + sp(65) + "21.0000");
  EXPECT_EQ(lines[7], "  7");  // nothing of row 7 in columns 1 to 6
  EXPECT_EQ(lines[10], " 10");
  EXPECT_EQ(lines[11], "");
  // The two-digit column number 10 takes one more character of its field, so only ten blanks
  // precede it.
  EXPECT_EQ(lines[12], sp(14) + "7" + sp(11) + "8" + sp(11) + "9" + sp(10) + "10");
  EXPECT_EQ(lines[13], "  1" + sp(5) + "22.0000" + sp(5) + "29.0000" + sp(5) + "37.0000" + sp(5) +
                           "46.0000");
  EXPECT_EQ(lines[19], "  7" + sp(5) + "28.0000" + sp(5) + "35.0000" + sp(5) + "43.0000" + sp(5) +
                           "52.0000");
  EXPECT_EQ(lines[20], "  8" + sp(17) + "36.0000" + sp(5) + "44.0000" + sp(5) + "53.0000");
  // Row 10 only reaches column 10, the last of the second block, which holds 45 + 10 = 55.
  EXPECT_EQ(lines[22], " 10" + sp(41) + "55.0000");
}

TEST(X04ccc, RowAndColumnMajorPrintTheSame) {
  const int n = 4;
  std::vector<double> m(n * n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) m[(i - 1) * n + (j - 1)] = 10 * i + j;
  for (int uplo : {Qel_Upper, Qel_Lower}) {
    auto col = pack(Qel_ColMajor, uplo, n, m);
    auto row = pack(Qel_RowMajor, uplo, n, m);
    // Both storage orders describe the same triangle, so the two pages must be identical for the
    // upper and the lower case alike.
    EXPECT_EQ(x04ccc_page(Qel_ColMajor, uplo, Qel_NonUnitDiag, n, col.data(), "M", nullptr),
              x04ccc_page(Qel_RowMajor, uplo, Qel_NonUnitDiag, n, row.data(), "M", nullptr))
        << "uplo " << uplo;
  }
  // A lower triangle prints row i up to column i.
  auto low = pack(Qel_RowMajor, Qel_Lower, 3, {11, 0, 0, 21, 22, 0, 31, 32, 33});
  // The zeros above the diagonal of the full matrix are never packed. Row-major lower storage of
  // order 3 holds 11, 21, 22, 31, 32, 33.
  EXPECT_EQ(x04ccc_page(Qel_RowMajor, Qel_Lower, Qel_NonUnitDiag, 3, low.data(), nullptr, nullptr),
            page({sp(13) + "1" + sp(11) + "2" + sp(11) + "3", " 1" + sp(5) + "11.0000",
                  " 2" + sp(5) + "21.0000" + sp(5) + "22.0000",
                  " 3" + sp(5) + "31.0000" + sp(5) + "32.0000" + sp(5) + "33.0000"}));
}

// The default format by the magnitudes, shown on a 1 by 1 matrix.
TEST(X04ccc, DefaultFormatFollowsTheValues) {
  // Each case lists one value, the header and row lines expected for it, and, through the
  // comments, the format it selects. The pitch follows from the header: "%8.4f " puts the 1 after
  // 10 blanks, "%11.4f " after 13, and "%13.4e " after 15.
  struct Case {
    double value;
    std::string header, row;
  } cases[] = {
      {0.5, sp(10) + "1", " 1" + sp(3) + "0.5000"},           // "%8.4f "
      {0.001, sp(10) + "1", " 1" + sp(3) + "0.0010"},
      {1.0, sp(10) + "1", " 1" + sp(3) + "1.0000"},
      {0.0, sp(10) + "1", " 1" + sp(3) + "0.0000"},
      {1.5, sp(13) + "1", " 1" + sp(6) + "1.5000"},           // "%11.4f "
      {-2.0, sp(13) + "1", " 1" + sp(5) + "-2.0000"},
      {9999.9, sp(13) + "1", " 1" + sp(3) + "9999.9000"},
      {9999.9999, sp(13) + "1", " 1" + sp(3) + "9999.9999"},   // below 9999.99991
      {9999.99991, sp(15) + "1", " 1" + sp(4) + "1.0000e+04"}, // "%13.4e "
      {12345.0, sp(15) + "1", " 1" + sp(4) + "1.2345e+04"},
      {0.0009, sp(15) + "1", " 1" + sp(4) + "9.0000e-04"},
      {-0.0005, sp(15) + "1", " 1" + sp(3) + "-5.0000e-04"},
  };
  // The order is 1, so the packed triangle is the single value c.value, and the page is a header
  // line plus one row.
  for (const Case &c : cases) {
    EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 1, &c.value, nullptr, nullptr),
              page({c.header, c.row}))
        << c.value;
  }
}

TEST(X04ccc, DiagonalKinds) {
  // 5e6 and 7e6 alone would force the e-format. Under unit diagonal the page uses "%8.4f " (header
  // 1 after 10 blanks), so only 0.5 decides the format there.
  const double a[] = {5e6, 0.5, 7e6};  // (1,1), (1,2), (2,2)
  // Unit: ones on the diagonal; the stored diagonal neither prints nor
  // widens the format.
  EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_UnitDiag, 2, a, nullptr, nullptr),
            page({sp(10) + "1" + sp(8) + "2", " 1" + sp(3) + "1.0000" + sp(3) + "0.5000",
                  " 2" + sp(12) + "1.0000"}));
  // Not referenced: the diagonal stays blank.
  EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonRefDiag, 2, a, nullptr, nullptr),
            page({sp(10) + "1" + sp(8) + "2", " 1" + sp(12) + "0.5000", " 2"}));
  // Stored: the diagonal counts for the format too.
  EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 2, a, nullptr, nullptr),
            page({sp(15) + "1" + sp(13) + "2",
                  " 1" + sp(4) + "5.0000e+06" + sp(4) + "5.0000e-01",
                  " 2" + sp(18) + "7.0000e+06"}));
}

TEST(X04ccc, Titles) {
  const double a[] = {0.5};
  const std::string body = page({sp(10) + "1", " 1" + sp(3) + "0.5000"});
  // Order 0 with a title prints just the title line and the blank line after it. Without a title
  // it prints nothing at all.
  EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 0, a, "T", nullptr), " T\n\n");
  EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 0, a, nullptr, nullptr), "");
  // A title made only of blanks prints no title lines. A title with text keeps its leading blanks,
  // gets one more in front, and loses its trailing blanks.
  EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 1, a, "    ", nullptr), body);
  EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 1, a, "  x  ", nullptr),
            "   x\n\n" + body);
  // Cut into lines of 79 characters after one blank; no word wrapping.
  std::string t79(79, 'A');
  EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 0, a, t79.c_str(), nullptr),
            " " + t79 + "\n\n");
  // The title is 79 + 20 + 1 = 100 characters long, so it splits into a first line of 79
  // characters and a second line of 21.
  std::string t100 = t79 + std::string(20, 'B') + "C";
  EXPECT_EQ(x04ccc_page(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 0, a, t100.c_str(), nullptr),
            " " + t79 + "\n " + std::string(20, 'B') + "C\n\n");
}

TEST(X04ccc, BadArgumentsAreReportedAndPrintNothing) {
  const double a[] = {1, 2, 3};
  struct Case {
    int order, uplo, diag;
    const char *name;
  } cases[] = {
      {103, Qel_Upper, Qel_NonUnitDiag, "order"},
      {Qel_RowMajor, 120, Qel_NonUnitDiag, "uplo"},
      {Qel_RowMajor, Qel_Lower, 133, "diag"},
      {0, 0, 0, "order"},  // the first bad argument is named
  };
  for (const Case &c : cases) {
    QelErrorRecord fail = cleared_record();
    // Every refused call leaves standard output empty and fills the record with the QE_BAD_PARAM
    // text naming the argument.
    EXPECT_EQ(x04ccc_page(c.order, c.uplo, c.diag, 2, a, "T", &fail), "");
    EXPECT_EQ(fail.code, 70);
    EXPECT_EQ(std::string(fail.message),
              std::string("QE_BAD_PARAM:\n  On entry, parameter ") + c.name +
                  " had an illegal value.");
  }
}

// A null matrix of positive order is named before anything else; a matrix
// of order 0 is not read and may be null.
TEST(X04ccc, NullMatrixIsNamed) {
  QelErrorRecord fail = cleared_record();
  EXPECT_EQ(x04ccc_page(103, Qel_Upper, Qel_NonUnitDiag, 2, nullptr, "T", &fail), "");
  EXPECT_EQ(fail.code, QE_BAD_PARAM);
  EXPECT_STREQ(fail.message, "QE_BAD_PARAM:\n  On entry, parameter a had an illegal value.");
  fail = cleared_record();
  // Valid arguments with order 0 and a null matrix give code 0, so the matrix is not checked when
  // there is nothing to read.
  x04ccc_page(Qel_RowMajor, Qel_Upper, Qel_NonUnitDiag, 0, nullptr, "T", &fail);
  EXPECT_EQ(fail.code, 0);
}

TEST(X04ccc, FileOutputAppendsWholeMatrices) {
  TempDir dir;
  std::string path = dir.file("m.txt");
  const double a[] = {1, 2, 3, 4, 5, 6};
  QelErrorRecord fail = cleared_record();
  // Both calls name the same path. The expected file holds kExample twice, so a second call adds
  // to what the first one wrote.
  x04ccc(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 3, a, "T", path.c_str(), &fail);
  EXPECT_EQ(fail.code, 0);
  x04ccc(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 3, a, "T", path.c_str(), &fail);
  EXPECT_EQ(read_file(path), kExample + kExample);
}

TEST(X04ccc, FileFailuresNameTheArgument) {
  const double a[] = {1, 2, 3, 4, 5, 6};
  QelErrorRecord fail = cleared_record();
  // The directory does not exist, so opening fails, and the message calls the path argument
  // outfile.
  x04ccc(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 3, a, "T", "/nonexistent_qel_dir/m.txt", &fail);
  EXPECT_EQ(fail.code, 77);
  EXPECT_STREQ(fail.message, "QE_NOT_WRITE_FILE:\n  Cannot open file outfile for writing.");

#if defined(_WIN32)
  GTEST_SKIP() << "Windows has no full device (/dev/full) for the failures of writing and closing";
#endif
  // A small matrix stays buffered until the close, which a full device fails.
  fail = cleared_record();
  x04ccc(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 3, a, "T", "/dev/full", &fail);
  EXPECT_EQ(fail.code, 79);
  EXPECT_STREQ(fail.message, "QE_NOT_CLOSE_FILE:\n  Cannot close file outfile.");

  // A large one fails while its lines are written (the refused buffer is
  // dropped, so the close that follows succeeds).
  const int n = 100;
  // 100·101/2 = 5050 packed values, each 1.5.
  std::vector<double> big(n * (n + 1) / 2, 1.5);
  fail = cleared_record();
  x04ccc(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, n, big.data(), "T", "/dev/full", &fail);
  EXPECT_EQ(fail.code, 78);
  EXPECT_STREQ(fail.message, "QE_NOT_APPEND_FILE:\n  Cannot open file outfile for appending.");
}

TEST(X04cccDeathTest, FailedWriteOnStandardOutputNamesTheArgument) {
  // Standard output is not closed, so a refused line is what is reported.
  // Runs in a child process whose standard output refuses every write.
  const int n = 100;
  std::vector<double> big(n * (n + 1) / 2, 1.5);
  // The child turns off writes on its standard output, then reports fail on standard error and
  // exits with 0, so only the matched text decides the outcome.
  EXPECT_EXIT(
      {
        qel::testing::refuse_writes(STDOUT_FILENO);
        QelErrorRecord fail = cleared_record();
        x04ccc(Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, n, big.data(), "T", nullptr, &fail);
        std::fprintf(stderr, "%d %s", fail.code, fail.message);
        std::fflush(stderr);
        _exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^78 QE_NOT_APPEND_FILE:\n  Cannot open file outfile for appending.$");
}

TEST(X04cccDeathTest, FailureWithoutRecordEndsTheProcess) {
  const double a[] = {1};
  // fail is null, so nothing can receive the error. The test expects the named error on standard
  // error and an abnormal end of the process.
  EXPECT_DEATH(x04ccc(103, Qel_Upper, Qel_NonUnitDiag, 1, a, nullptr, nullptr, nullptr),
               "Error detected by QEL routine x04ccc:\nQE_BAD_PARAM:\n  On entry, parameter order "
               "had an illegal value.\n...Program Aborted");
}

// --- the general printer --------------------------------------------------------

struct Call {
  // The defaults match what x04ccc uses: integer row and column labels, width 80, indent 0 and
  // standard output. A test only sets the fields it varies.
  int order = Qel_ColMajor, uplo = Qel_Upper, diag = Qel_NonUnitDiag, n = 0;
  const double *a = nullptr;
  const char *format = nullptr;
  const char *title = nullptr;
  int row_kind = Qel_IntegerLabels;
  const char *const *row_labels = nullptr;
  int col_kind = Qel_IntegerLabels;
  const char *const *col_labels = nullptr;
  int width = 80, indent = 0;
  const char *outfile = nullptr;
};

// Returns the printed page and passes the printer's status out through status. The status is
// written after the capture ends, so it has no effect on the returned text.
std::string run(const Call &c, int *status) {
  qel::testing::Capture cap(STDOUT_FILENO);
  *status = static_cast<int>(qel::qel_print_packed_matrix(c.order, c.uplo, c.diag, c.n, c.a, c.format, c.title,
                                                          c.row_kind, c.row_labels, c.col_kind, c.col_labels,
                                                          c.width, c.indent, c.outfile));
  return cap.text();
}

TEST(PackedMatrixPrinter, CharacterLabelsFormatAndIndent) {
  const double a[] = {1, 2, 3};
  const char *rows[] = {"r1", " long "};
  const char *cols[] = {"c1", ""};
  Call c;
  c.n = 2;
  c.a = a;
  c.format = "%6.2f";  // pitch 7
  c.row_kind = Qel_CharacterLabels;
  c.row_labels = rows;  // v = 5
  c.col_kind = Qel_CharacterLabels;
  c.col_labels = cols;
  int status = -1;
  // Both labels set v = 5, the length of " long" once its trailing blank is dropped. The empty
  // column label adds nothing after "c1", so the header is 5 + 1 + 4 = 10 blanks and then "c1".
  EXPECT_EQ(run(c, &status),
            page({sp(10) + "c1", "   r1" + sp(3) + "1.00" + sp(3) + "2.00", " long" + sp(10) + "3.00"}));
  EXPECT_EQ(status, 0);

  c.indent = 2;
  c.title = "Tt";
  // The indent of 2 goes in front of every line, and the title line adds one blank of its own on
  // top of it.
  EXPECT_EQ(run(c, &status), page({sp(3) + "Tt", "", sp(12) + "c1",
                                   sp(2) + "   r1" + sp(3) + "1.00" + sp(3) + "2.00",
                                   sp(2) + " long" + sp(10) + "3.00"}));
  EXPECT_EQ(status, 0);

  // Blank row labels take one position: v = 1 when no label has text.
  const char *blank_rows[] = {"   ", ""};
  c.indent = 0;
  c.title = nullptr;
  c.row_labels = blank_rows;
  EXPECT_EQ(run(c, &status),
            page({sp(6) + "c1", "  " + sp(2) + "1.00" + sp(3) + "2.00", "  " + sp(9) + "3.00"}));
  EXPECT_EQ(status, 0);
  // The labels with text are restored so the next case only changes the column labels.
  c.row_labels = rows;

  // Without column labels there is no header line.
  c.indent = 0;
  c.title = nullptr;
  c.col_kind = Qel_NoLabels;
  EXPECT_EQ(run(c, &status),
            page({"   r1" + sp(3) + "1.00" + sp(3) + "2.00", " long" + sp(10) + "3.00"}));
}

TEST(PackedMatrixPrinter, FullPrecisionFormat) {
  const double a[] = {1.0 / 3.0};
  Call c;
  c.n = 1;
  c.a = a;
  c.format = "*";  // "%24.15e ", pitch 25
  int status = -1;
  // The value has 21 characters, so after the blank that follows the label, three blanks pad it to
  // 24 characters.
  EXPECT_EQ(run(c, &status), page({sp(26) + "1", " 1" + sp(4) + "3.333333333333333e-01"}));
  EXPECT_EQ(status, 0);
}

TEST(PackedMatrixPrinter, LayoutIsNormalised) {
  const double a[] = {1, 2, 3, 4, 5, 6};
  Call c;
  c.n = 3;
  c.a = a;
  c.title = "T";
  int status = -1;
  for (auto [width, indent] : {std::pair{0, 0}, std::pair{133, 0}, std::pair{80, 80},
                               std::pair{80, -1}}) {
    c.width = width;
    c.indent = indent;
    // Widths of 0 and 133 and indents of 80 and -1 all give exactly the page of width 80 and
    // indent 0.
    EXPECT_EQ(run(c, &status), kExample) << width << " " << indent;
    EXPECT_EQ(status, 0);
  }
}

TEST(PackedMatrixPrinter, StatusForEachRefusal) {
  const double a[] = {1, 2, 3};
  const char *labels[] = {"a", "b"};
  std::string long_format = "%8.4f" + std::string(77, 'x');  // 82 characters
  struct Case {
    const char *what;
    Call call;
    int status;
  };
  std::vector<Case> cases;
  auto add = [&](const char *what, int status, auto change) {
    Call c;
    c.n = 2;
    c.a = a;
    change(c);
    cases.push_back({what, c, status});
  };
  // row_kind is invalid here too, yet status 1 is expected: order is reported before the row
  // labels.
  add("order", 1, [](Call &c) { c.order = 0; c.row_kind = 0; });
  // A value that is valid for diag is not valid for uplo.
  add("uplo", 2, [](Call &c) { c.uplo = Qel_NonUnitDiag; });
  add("diag", 3, [](Call &c) { c.diag = 129; });
  add("row kind none", 8, [](Call &c) { c.row_kind = Qel_NoLabels; });
  add("row labels missing", 8, [](Call &c) { c.row_kind = Qel_CharacterLabels; });
  add("column kind", 10, [](Call &c) { c.col_kind = 1602; });
  add("column labels missing", 10, [](Call &c) { c.col_kind = Qel_CharacterLabels; });
  add("format too long", 6, [&](Call &c) { c.format = long_format.c_str(); });
  add("format of an int", 6, [](Call &c) { c.format = "%d"; });
  add("format of a string", 6, [](Call &c) { c.format = "%s"; });
  add("format of two values", 6, [](Call &c) { c.format = "%f%f"; });
  add("format with a starred width", 6, [](Call &c) { c.format = "%*f"; });
  add("format without conversion", 6, [](Call &c) { c.format = "abc"; });
  // Width 10 is refused with status 12, while width 0 in LayoutIsNormalised is printed as width
  // 80.
  add("no column fits", 12, [](Call &c) { c.width = 10; c.title = "T"; });
  add("labels are fine", 0, [&](Call &c) {
    c.row_kind = Qel_CharacterLabels;
    c.row_labels = labels;
  });
  // "%%" is not a conversion, so this format still has exactly one floating-point conversion and
  // is accepted.
  add("a literal percent", 0, [](Call &c) { c.format = "%5.1f%%"; });
  for (const Case &k : cases) {
    int status = -1;
    std::string out = run(k.call, &status);
    EXPECT_EQ(status, k.status) << k.what;
    // Each refused call must print nothing, not even the title of the "no column fits" case.
    if (k.status != 0) {
      EXPECT_EQ(out, "") << k.what;
    }
  }
  // A format of 81 characters is still taken.
  std::string fits = "%8.4f" + std::string(76, 'x');
  Call c;
  c.n = 1;
  c.a = a;
  c.format = fits.c_str();
  c.width = 132;
  int status = -1;
  run(c, &status);
  EXPECT_EQ(status, 0);
}

TEST(PackedMatrixPrinter, RefusalAfterOpeningStillClosesTheFile) {
  TempDir dir;
  std::string path = dir.file("p.txt");
  const double a[] = {1, 2, 3};
  Call c;
  c.n = 2;
  c.a = a;
  // "%d" is refused with status 6, but outfile is opened before the format is checked.
  c.format = "%d";
  c.outfile = path.c_str();
  int status = -1;
  run(c, &status);
  EXPECT_EQ(status, 6);
  // The file exists and is empty, so the refusal after the open wrote nothing into it.
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(read_file(path), "");
  c.outfile = "/nonexistent_qel_dir/p.txt";
  run(c, &status);
  // Status 14 is reported for the unopenable path rather than 6 for the bad format.
  EXPECT_EQ(status, 14);  // the open comes before the format
}

}  // namespace QEL_UNITY_ID
}  // namespace
