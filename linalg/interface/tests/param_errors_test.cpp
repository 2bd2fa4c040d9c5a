// Parameter-error handlers: the four forms' printed reports and whether the
// process survives, xerbla_ routing the linked libraries' reports (also
// through libqel.dl loaded as the host loads it), and the boxed
// invalid-parameter messages of the workers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "foundation/worker.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/internal_l2.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::Capture;

// What a call printed on standard output and standard error.
struct Printed {
  std::string out, err;
};

template <class F>
Printed printed_by(F f) {
  Capture out(STDOUT_FILENO);
  Capture err(STDERR_FILENO);
  f();
  Printed p;
  p.err = err.text();
  p.out = out.text();
  return p;
}

class ParamErrors : public ::testing::Test {
 protected:
  void SetUp() override { qel::qel_reset_output_units_for_testing(); }
  void TearDown() override { qel::qel_reset_output_units_for_testing(); }
};

TEST_F(ParamErrors, RowMajorLapackFormReportsAndReturns) {
  Printed p = printed_by([] { qel::qel_lapack_param_error("F08FEF/DSYTRD", 4); });
  EXPECT_EQ(p.err,
            "Error detected by QEL routine F08FEF/DSYTRD:\n"
            "QE_F06_BAD_PARAM:\n"
            "  On entry, parameter number 4 had an illegal value.\n");
  EXPECT_EQ(p.out, "");
  p = printed_by([] { qel::qel_lapack_param_error("F08JEF/DSTEQR", 12); });
  EXPECT_EQ(p.err,
            "Error detected by QEL routine F08JEF/DSTEQR:\n"
            "QE_F06_BAD_PARAM:\n"
            "  On entry, parameter number 12 had an illegal value.\n");
}

TEST_F(ParamErrors, ColumnMajorLapackFormPrintsAHardFailureAndReturns) {
  Printed p = printed_by([] { qel::qel_param_error("F07FDF/DPOTRF", 2, 13); });
  EXPECT_EQ(p.err, " ** On entry to F07FDF/DPOTRF parameter number  2 had an illegal value\n");
  EXPECT_EQ(p.out,
            " ** ABNORMAL EXIT from QEL Library routine F07FDF: INFO =     -2\n"
            " ** QEL hard failure - execution terminated\n");

  // An f06 name has no status variable; a shorter name is right-aligned.
  p = printed_by([] { qel::qel_param_error("F06PAF/DGEMV ", 11, 13); });
  EXPECT_EQ(p.err, " ** On entry to F06PAF/DGEMV  parameter number 11 had an illegal value\n");
  EXPECT_EQ(p.out,
            " ** ABNORMAL EXIT from QEL Library routine F06PAF\n"
            " ** QEL hard failure - execution terminated\n");
  p = printed_by([] { qel::qel_param_error("DPOTRF", 1, 6); });
  EXPECT_EQ(p.err, " ** On entry to        DPOTRF parameter number  1 had an illegal value\n");
}

TEST_F(ParamErrors, ByReferenceLapackFormIsSilent) {
  for (int number : {1, 2, 9, 99, 100}) {
    Printed p = printed_by([number] { qel::qel_param_error_noop_f("F07ADG       ", 13, &number); });
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");
  }
}

// Sends the error unit to standard error, where a death test can read it.
void error_unit_to_stderr() {
  const int set = 1;
  int unit = 0;
  qel::qel_error_unit(&set, &unit);
}

TEST(ParamErrorsDeathTest, ByReferenceBlasFormPrintsAndEndsTheProcess) {
  const int number = 1;
  EXPECT_EXIT(
      {
        error_unit_to_stderr();
        qel::qel_param_error_f("F06PAF/DGEMV ", 13, &number);
      },
      ::testing::ExitedWithCode(1),
      "^ \\*\\* On entry to F06PAF/DGEMV  parameter number  1 had an illegal value\n"
      " \\*\\* ABNORMAL EXIT from QEL Library routine F06PAF\n"
      " \\*\\* QEL hard failure - execution terminated\n$");
}

TEST(ParamErrorsDeathTest, ShortHandlerNamesAreFatal) {
  const int number = 1;
  EXPECT_EXIT(qel::qel_param_error_f("F06PAF/DGEMV", 12, &number), ::testing::ExitedWithCode(1),
              "CHARACTER actual arg LEN=12 shorter than dummy arg LEN=13");
  EXPECT_EXIT(qel::qel_param_error_noop_f("F07ADG", 6, &number), ::testing::ExitedWithCode(1),
              "CHARACTER actual arg LEN=6 shorter than dummy arg LEN=13");
}

// ---- xerbla_: the linked libraries' reports.

TEST_F(ParamErrors, LapackReportIsSilentAndTheRoutineReturnsItsInfo) {
  // Named here so that the library's handler is linked into this test.
  ASSERT_NE(reinterpret_cast<void *>(&xerbla_), nullptr);
  int info = 0;
  Printed p = printed_by([&info] {
    const int n = -1, lda = 1;
    double a = 4.0;
    dpotrf_("U", &n, &a, &lda, &info, 1);
  });
  EXPECT_EQ(info, -2);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, "");
  // The process goes on, and LAPACK still works.
  const int n = 2, lda = 2;
  double a[4] = {4.0, 2.0, 2.0, 5.0};
  dpotrf_("L", &n, a, &lda, &info, 1);
  EXPECT_EQ(info, 0);
  EXPECT_DOUBLE_EQ(a[0], 2.0);
  EXPECT_DOUBLE_EQ(a[1], 1.0);
  EXPECT_DOUBLE_EQ(a[3], 2.0);
}

TEST_F(ParamErrors, XerblaSendsLapackNamesToTheSilentHandler) {
  // Names longer than the handlers' 13 characters too, whole: a BLAS name
  // followed by more than a line of blanks and then a letter is no BLAS
  // name.
  const std::string blas_then_more = "DGEMV" + std::string(100, ' ') + "X";
  const std::string long_name(300, 'Q');
  for (const std::string name : {"DPOTRF", "DSYTRD", "ZSYR  ", "CSYMV", "DGEQRT3", "ZSPMV",
                                 "DGEMV_DGEMV_DGEMV", blas_then_more.c_str(), long_name.c_str()}) {
    const int info = 3;
    Printed p = printed_by([&name, info] { xerbla_(name.data(), &info, name.size()); });
    EXPECT_EQ(p.out, "") << name;
    EXPECT_EQ(p.err, "") << name;
  }
}

TEST(ParamErrorsDeathTest, XerblaSendsBlasNamesToTheEndingHandler) {
  const int info = 3;
  EXPECT_EXIT(
      {
        error_unit_to_stderr();
        xerbla_("DGEMV ", &info, 6);
      },
      ::testing::ExitedWithCode(1),
      "^ \\*\\* On entry to DGEMV         parameter number  3 had an illegal value\n"
      " \\*\\* ABNORMAL EXIT from QEL Library routine DGEMV : INFO =    -3\n"
      " \\*\\* QEL hard failure - execution terminated\n$");
  // A name as C callers pass it, with its terminating NUL counted.
  EXPECT_EXIT(
      {
        error_unit_to_stderr();
        xerbla_("ZHERK \0", &info, 7);
      },
      ::testing::ExitedWithCode(1), "On entry to ZHERK         parameter number  3");
  // In lower case, and with trailing blanks far beyond the handlers' 13
  // characters: still DGEMM, blank-padded to 13.
  const std::string padded_far = "dgemm" + std::string(200, ' ');
  EXPECT_EXIT(
      {
        error_unit_to_stderr();
        xerbla_(padded_far.data(), &info, padded_far.size());
      },
      ::testing::ExitedWithCode(1),
      "^ \\*\\* On entry to dgemm         parameter number  3 had an illegal value\n"
      " \\*\\* ABNORMAL EXIT from QEL Library routine dgemm : INFO =    -3\n");
}

// DGEMV of the linked BLAS with an illegal transposition letter.
void dgemv_with_illegal_trans() {
  error_unit_to_stderr();
  const int m = 2, n = 2, lda = 2, inc = 1;
  const double alpha = 1.0, beta = 0.0;
  double a[4] = {}, x[2] = {}, y[2] = {};
  dgemv_("X", &m, &n, &alpha, a, &lda, x, &inc, &beta, y, &inc, 1);
}

TEST(ParamErrorsDeathTest, IllegalArgumentOfALinkedBlasRoutineEndsTheProcess) {
  EXPECT_EXIT(dgemv_with_illegal_trans(), ::testing::ExitedWithCode(1),
              "On entry to DGEMV         parameter number  1 had an illegal value");
}

// ---- Through libqel.dl as the host loads it.

using Dpotrf = void (*)(const char *, const int *, double *, const int *, int *, std::size_t);
using Xerbla = void (*)(const char *, const int *, std::size_t);

TEST_F(ParamErrors, LoadedLibraryExportsItsHandlerAndLapackReturnsInfo) {
  auto &lib = qel::testing::library();
  ASSERT_TRUE(lib.ok()) << lib.error();
  auto handler = reinterpret_cast<Xerbla>(lib.symbol("xerbla_"));
  ASSERT_NE(handler, nullptr);
#if defined(QEL_LAPACK_INSIDE_LIBRARY)
  // The library holds LAPACK without exporting it (Windows, 32-bit Linux),
  // and LAPACK's reports reach the library's own xerbla_ when it is linked:
  // from outside only the handler can be called.
  Printed p = printed_by([&] {
    const int number = 2;
    handler("DPOTRF", &number, 6);
  });
#else
  auto potrf = reinterpret_cast<Dpotrf>(lib.symbol("dpotrf_"));
  ASSERT_NE(potrf, nullptr);
  int info = 0;
  Printed p = printed_by([&] {
    const int n = -1, lda = 1;
    double a = 1.0;
    potrf("U", &n, &a, &lda, &info, 1);
    const int number = 2;
    handler("DPOTRF", &number, 6);
  });
  EXPECT_EQ(info, -2);
#endif
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, "");
}

TEST(ParamErrorsDeathTest, LoadedLibraryHandlerEndsTheProcessForBlas) {
  auto &lib = qel::testing::library();
  ASSERT_TRUE(lib.ok()) << lib.error();
  auto handler = reinterpret_cast<Xerbla>(lib.symbol("xerbla_"));
  ASSERT_NE(handler, nullptr);
  const int info = 6;
  // The library's error unit is standard output: join it to standard error
  // in the dying child.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        handler("DTRSM ", &info, 6);
      },
      ::testing::ExitedWithCode(1),
      "^ \\*\\* On entry to DTRSM         parameter number  6 had an illegal value\n"
      " \\*\\* ABNORMAL EXIT from QEL Library routine DTRSM : INFO =    -6\n"
      " \\*\\* QEL hard failure - execution terminated\n$");
}

// ---- Invalid-parameter boxes.

TEST_F(ParamErrors, ByReferenceBoxesOnTheErrorUnit) {
  int count = 0;
  Printed p = printed_by([&count] {
    const int value = -1, ifail = 0;
    qel::qel_invalid_param_int_f(&value, "N", 1, &ifail, &count, "F01QCZ", 6);
  });
  EXPECT_EQ(p.out,
            " \n"
            " *****  Parameter  N  is invalid in routine  F01QCZ  *****\n"
            "        Value supplied is     -1\n");
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(count, 1);

  p = printed_by([&count] {
    const int ifail = -1;
    qel::qel_invalid_param_char_f("X", 1, "WHERET", 6, &ifail, &count, "F01QDZ", 6);
  });
  EXPECT_EQ(p.out,
            " \n"
            " *****  Parameter  WHERET  is invalid in routine  F01QDZ  *****\n"
            "        Value supplied is\n"
            "        X\n");
  EXPECT_EQ(count, 2);

  // A value too wide for its six places is starred, as a formatted write
  // does.
  p = printed_by([&count] {
    const int value = -1234567, ifail = 11;
    qel::qel_invalid_param_int_f(&value, "LDA", 3, &ifail, &count, "F01QDZ", 6);
  });
  EXPECT_EQ(p.out,
            " \n"
            " *****  Parameter  LDA  is invalid in routine  F01QDZ  *****\n"
            "        Value supplied is ******\n");
  EXPECT_EQ(count, 3);
}

TEST_F(ParamErrors, ByReferenceBoxesFollowTheErrorUnit) {
  const int set = 1;
  int unit = 0;  // standard error
  qel::qel_error_unit(&set, &unit);
  int count = 0;
  Printed p = printed_by([&count] {
    const int value = 5, ifail = 0;
    qel::qel_invalid_param_int_f(&value, "M", 1, &ifail, &count, "F01QCZ", 6);
  });
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err,
            " \n"
            " *****  Parameter  M  is invalid in routine  F01QCZ  *****\n"
            "        Value supplied is      5\n");
}

TEST_F(ParamErrors, ByValueBoxesOnStandardOutput) {
  int count = 0;
  Printed p = printed_by([&count] {
    qel::qel_invalid_param_int(0, "LDA", 0, &count, "F02FAF", 3, 6);
  });
  EXPECT_EQ(p.out,
            "\n"
            " *****  Parameter  LDA  is invalid in routine  F02FAF  ***** \n"
            "        Value supplied is      0\n");
  EXPECT_EQ(count, 1);
  p = printed_by([&count] {
    qel::qel_invalid_param_char("Q", "JOB", -1, &count, "F02FAF", 1, 3, 6);
  });
  EXPECT_EQ(p.out,
            "\n"
            " *****  Parameter  JOB  is invalid in routine  F02FAF  ***** \n"
            "        Value supplied is\n"
            "        Q\n");
  EXPECT_EQ(count, 2);
  // Names are written in full.
  p = printed_by([&count] {
    qel::qel_invalid_param_int(-3, "A_LONG_PARAMETER", 10, &count, "A_LONG_ROUTINE", 0, 0);
  });
  EXPECT_EQ(p.out,
            "\n"
            " *****  Parameter  A_LONG_PARAMETER  is invalid in routine  A_LONG_ROUTINE  ***** \n"
            "        Value supplied is     -3\n");
}

TEST_F(ParamErrors, BoxesAreSilentForSoftSilentIfailButStillCount) {
  // ifail mod 10 = 1 with tens digit 0 is silent: 1, 101, 201; -1, 0, 10, 11
  // and 21 print.
  const struct {
    int ifail;
    bool prints;
  } cases[] = {{1, false}, {101, false}, {201, false}, {-1, true}, {0, true},
               {10, true}, {11, true},   {21, true},   {-11, true}, {2, true}};
  for (const auto &c : cases) {
    int count = 4;
    Printed p = printed_by([&count, &c] {
      const int value = 7;
      qel::qel_invalid_param_int_f(&value, "N", 1, &c.ifail, &count, "F01QCZ", 6);
      qel::qel_invalid_param_char_f("T", 1, "TRANS", 5, &c.ifail, &count, "F01QDZ", 6);
      qel::qel_invalid_param_int(7, "N", c.ifail, &count, "F02FAF", 1, 6);
      qel::qel_invalid_param_char("T", "UPLO", c.ifail, &count, "F02FAF", 1, 4, 6);
    });
    EXPECT_EQ(count, 8) << c.ifail;
    EXPECT_EQ(p.out.empty(), !c.prints) << c.ifail << ": " << p.out;
    EXPECT_EQ(p.err, "");
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
