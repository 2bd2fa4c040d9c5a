// Bad input at the x02 and x04 exports: null pointers and extreme sizes,
// through the C entry points and through the exports in the stand-in host.
// x04ccc, the one routine here with an error record, refuses a null matrix
// that it would read by name; the routines without a record neither crash
// nor write through a null pointer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "foundation/qel_output.h"
#include "foundation/qel_units.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::Capture;
using qel::testing::illegal_parameter;
using qel::testing::TempDir;

const zu::Library &lib() { return qel::testing::library(); }

// ---------------------------------------------------------------------------
// x04ccc: a null matrix of order 1 or more is refused by name before any
// other check and before anything is printed; a null matrix of order 0 or
// less is not read.  A null title or output name is allowed (no title, the
// standard output).

struct PrinterRow {
  int order, uplo, diag, n;
  bool matrix_given;
  int code;
  const char *message;  // the whole message on a failure
};

TEST(X04BadInput, PackedPrinterNullMatrixAndExtremeOrders) {
  const std::string null_a = illegal_parameter("a");
  const std::string bad_order = illegal_parameter("order");
  const PrinterRow rows[] = {
      {Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 3, false, QE_BAD_PARAM, null_a.c_str()},
      {Qel_ColMajor, Qel_Upper, Qel_NonUnitDiag, 1, false, QE_BAD_PARAM, null_a.c_str()},
      // Before the enum checks.
      {-9999, Qel_Upper, Qel_NonUnitDiag, 2, false, QE_BAD_PARAM, null_a.c_str()},
      {-9999, Qel_Upper, Qel_NonUnitDiag, 2, true, QE_BAD_PARAM, bad_order.c_str()},
      // Nothing to read.
      {Qel_RowMajor, Qel_Lower, Qel_UnitDiag, 0, false, 0, nullptr},
      {Qel_RowMajor, Qel_Lower, Qel_UnitDiag, -1, false, 0, nullptr},
      {Qel_RowMajor, Qel_Lower, Qel_UnitDiag, INT_MIN, false, 0, nullptr},
  };
  const double a[6] = {1, 2, 3, 4, 5, 6};
  for (const PrinterRow &row : rows) {
    for (bool exported : {false, true}) {
      SCOPED_TRACE(testing::Message() << "order " << row.order << " n " << row.n << (row.matrix_given ? "" : " a null")
                                      << (exported ? " through the export" : ""));
      QelErrorRecord rec{};
      rec.code = 5;
      const double *matrix = row.matrix_given ? a : nullptr;
      Capture out(STDOUT_FILENO);
      if (exported) {
        zu::ArgList args;
        args.i32(row.order).i32(row.uplo).i32(row.diag).i32(row.n).ptr(matrix).ptr(nullptr).ptr(nullptr).ptr(&rec);
        lib().call<void>("x04ccc_zudl", args);
      } else {
        x04ccc(row.order, row.uplo, row.diag, row.n, matrix, nullptr, nullptr, &rec);
      }
      const std::string printed = out.text();
      EXPECT_EQ(rec.code, row.code) << rec.message;
      if (row.message != nullptr) {
        EXPECT_EQ(std::string(rec.message), row.message);
      }
      EXPECT_EQ(printed, "");  // no title and no rows
    }
  }
}

// ---------------------------------------------------------------------------
// x04bah: a null stream fails as a write that fails (-1, ierr 1); a null
// ierr receives nothing; a null text writes the newline alone.

TEST(X04BadInput, LineWriterWithNullArguments) {
  int ierr = -3;
  EXPECT_EQ(x04bah(nullptr, "abc", 3, &ierr), -1);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(x04bah(nullptr, "abc", 3, nullptr), -1);

  std::FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(x04bah(f, "ab ", INT_MAX, nullptr), 3);  // the NUL ends the text
  ierr = -3;
  EXPECT_EQ(x04bah(f, nullptr, 5, &ierr), 1);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(x04bah(f, "xyz", INT_MIN, &ierr), 1);  // a negative length writes the newline alone
  std::rewind(f);
  char got[16] = {};
  const size_t n = std::fread(got, 1, sizeof got - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(got, n), "ab\n\n\n");

  // The export hands back no count; ierr says that the write failed.
  ierr = -3;
  zu::ArgList args;
  args.ptr(nullptr).str("abc").i32(3).ptr(&ierr);
  lib().call<void>("x04bah_zudl", args);
  EXPECT_EQ(ierr, 1);
  zu::ArgList no_flag;
  no_flag.ptr(nullptr).ptr(nullptr).i32(3).ptr(nullptr);
  lib().call<void>("x04bah_zudl", no_flag);
  EXPECT_EQ(no_flag.read(), 4);
}

// x04bay: a null text writes nothing, to the standard output or to the
// file, which is still made.
TEST(X04BadInput, TextWriterWithANullText) {
  TempDir dir;
  const std::string path = dir.file("empty.txt");
  x04bay(path.c_str(), nullptr);
  zu::ArgList args;
  args.str(path.c_str()).ptr(nullptr);
  lib().call<void>("x04bay_zudl", args);
  EXPECT_EQ(args.read(), 2);
  std::FILE *f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), EOF);
  std::fclose(f);
  Capture out(STDOUT_FILENO);
  x04bay(nullptr, nullptr);
  EXPECT_EQ(out.text(), "");
}

// x04mcc with a null buffer copies nothing and hands back null; x04aaf_f
// with a null unit stores nothing.
TEST(X04BadInput, EnumNameAndUnitWithNullOutputs) {
  EXPECT_EQ(x04mcc(Qel_RowMajor, nullptr), nullptr);
  zu::ArgList args;
  args.i32(INT_MIN).ptr(nullptr);
  EXPECT_EQ(lib().call<char *>("x04mcc_zudl", args), nullptr);
  char buffer[28];
  EXPECT_STREQ(x04mcc(INT_MIN, buffer), "unknown_enum_value");
  EXPECT_STREQ(x04mcc(INT_MAX, buffer), "unknown_enum_value");

  x04aaf_f(0, nullptr);
  zu::ArgList unit;
  unit.i32(0).ptr(nullptr);
  lib().call<void>("x04aaf_f_zudl", unit);
  EXPECT_EQ(unit.read(), 2);
}

// The allocation routines: a negative size gives null, a null block to
// resize is a new block, and releasing through a null address does nothing.
TEST(X04BadInput, AllocationAtExtremeSizesAndNullAddresses) {
  for (int size : {-1, INT_MIN}) {
    EXPECT_EQ(x04bbc(size), nullptr) << size;
    EXPECT_EQ(x04bcc(nullptr, size), nullptr) << size;
    zu::ArgList args;
    args.i32(size);
    EXPECT_EQ(lib().call<void *>("x04bbc_zudl", args), nullptr) << size;
  }
  void *p = x04bcc(nullptr, 16);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 16);
  x04bdc(&p);
  EXPECT_EQ(p, nullptr);
  x04bdc(&p);  // already null
  x04bdc(nullptr);
  zu::ArgList args;
  args.ptr(nullptr);
  lib().call<void>("x04bdc_zudl", args);
  EXPECT_EQ(args.read(), 1);
}

// The exports without a routine read their arguments, null pointers among
// them, and touch nothing.
TEST(X04BadInput, AbsentRoutinesReadNullArguments) {
  const struct {
    const char *name;
    int arguments;
  } absent[] = {{"x04bcz_zudl", 1},  {"x04cac_zudl", 10}, {"x04cbc_zudl", 17}, {"x04cdc_zudl", 15},
                {"x04cec_zudl", 10}, {"x04cfc_zudl", 17}, {"x04dac_zudl", 10}, {"x04dbc_zudl", 18},
                {"x04dcc_zudl", 8},  {"x04ddc_zudl", 16}, {"x04dec_zudl", 10}, {"x04dfc_zudl", 18}};
  for (const auto &e : absent) {
    zu::ArgList args;
    for (int k = 0; k < e.arguments; ++k) args.ptr(nullptr);
    lib().call<void>(e.name, args);
    EXPECT_EQ(args.read(), e.arguments) << e.name;
    EXPECT_EQ(args.ended(), 1) << e.name;
  }
  for (const char *name : {"x04mac_zudl", "x04mbc_zudl"}) {
    zu::ArgList args;
    args.ptr(nullptr);
    lib().call<int>(name, args);
    EXPECT_EQ(args.read(), 1) << name;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
