// The option record of the optimisers: initial values and markers, the
// validity test, the releaser of library-owned arrays, the output-file test
// and the work-array layout of the SQP solver.
#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/error_codes.h"
#include "optim/internal.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using qel::testing::check_failures;
using qel::testing::TempDir;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Every byte of the record is filled with 0xA5 before init, so any member that init leaves alone
// still shows that fill afterwards and can be told apart from one it wrote.
TEST(OptimiserOptions, InitSetsMarkersAndUnsetValuesAndLeavesTheRest) {
  // A null record is not an error to crash on: init returns null for it.
  EXPECT_EQ(qel_optimiser_options_init(nullptr), nullptr);
  QelOptimiserOptions o;
  std::memset(&o, 0xA5, sizeof o);
  int garbage;
  // An int filled the same way gives the exact value an untouched int member must still hold,
  // whatever 0xA5 bytes make as an int.
  std::memset(&garbage, 0xA5, sizeof garbage);
  // Init hands back the record it was given, so it can be used in an expression.
  ASSERT_EQ(qel_optimiser_options_init(&o), &o);

  EXPECT_EQ(o.marker1, -11111);
  EXPECT_EQ(o.marker2, -23456);
  EXPECT_EQ(o.name, nullptr);
  EXPECT_EQ(o.nf, 0);
  EXPECT_EQ(o.iter, 0);
  for (int v : {o.max_iter, o.minor_max_iter, o.obj_check_start, o.obj_check_stop, o.con_check_start,
                o.con_check_stop, o.minor_iter_limit, o.debug_iter, o.minor_debug_iter})
    EXPECT_EQ(v, -11111);
  // deriv_check gets its own unset value, -111, not the -11111 that the other ints receive.
  EXPECT_EQ(o.deriv_check, -111);
  // Every double with an unset value holds exactly the bits of -11111.0.
  for (double v : {o.f_est, o.step_max, o.step_limit, o.max_line_step, o.f_prec, o.linesearch_tol, o.optim_tol,
                   o.f_diff_int, o.c_diff_int, o.crash_tol, o.lin_feas_tol, o.nonlin_feas_tol, o.inf_bound,
                   o.inf_step, o.rank_tol, o.reserved12, o.reserved27, o.reserved39})
    EXPECT_EQ(bits(v), 0xC0C5B38000000000ULL);
  // reserved20 is an array, and every element must carry the unset pattern, not just the first.
  for (double v : o.reserved20) EXPECT_EQ(bits(v), 0xC0C5B38000000000ULL);
  EXPECT_EQ(o.verify_grad, 1136);
  EXPECT_EQ(o.print_deriv, 1146);
  EXPECT_EQ(o.print_level, 1124);
  EXPECT_EQ(o.minor_print_level, 1124);
  EXPECT_EQ(o.start, 1106);
  EXPECT_EQ(o.init_state, 1176);
  EXPECT_EQ(o.reserved1, 1173);
  EXPECT_EQ(o.reserved15, 1187);
  EXPECT_EQ(o.reserved21, 1252);
  EXPECT_EQ(o.reserved22, 1257);
  EXPECT_EQ(o.reserved28, 1563);
  EXPECT_EQ(o.reserved29, 1155);
  EXPECT_EQ(o.reserved43, 1614);
  EXPECT_EQ(o.reserved44, 1617);
  EXPECT_EQ(o.obj_deriv, 1);
  EXPECT_EQ(o.con_deriv, 1);
  EXPECT_EQ(o.list, 1);
  EXPECT_EQ(o.print_gcheck, 1);
  EXPECT_EQ(o.hessian, 0);
  EXPECT_EQ(o.debug, 0);
  EXPECT_EQ(o.alloc_flag, 0);
  EXPECT_EQ(o.print_fun, nullptr);
  for (void *p : {static_cast<void *>(o.conf), static_cast<void *>(o.conf_copy), static_cast<void *>(o.conjac),
                  static_cast<void *>(o.h_copy), static_cast<void *>(o.s), static_cast<void *>(o.v_copy),
                  static_cast<void *>(o.delta), static_cast<void *>(o.hesl_copy), static_cast<void *>(o.hesd),
                  static_cast<void *>(o.state), static_cast<void *>(o.state_copy), static_cast<void *>(o.ax),
                  static_cast<void *>(o.lambda_copy), static_cast<void *>(o.names),
                  static_cast<void *>(o.names_copy)})
    EXPECT_EQ(p, nullptr);
  // Texts: the first character cleared, the rest as it was.
  EXPECT_EQ(o.outfile[0], '\0');
  // Only the first byte of outfile is written; index 1 and the last index, 511, keep the fill.
  // This shows that init clears the text by ending it rather than by zeroing the whole buffer.
  EXPECT_EQ(static_cast<unsigned char>(o.outfile[1]), 0xA5);
  EXPECT_EQ(static_cast<unsigned char>(o.outfile[511]), 0xA5);
  for (const auto &text : o.reserved23) {
    EXPECT_EQ(text[0], '\0');
    // Each text in reserved23 is treated the same way: byte 0 becomes NUL and byte 8 keeps the
    // fill.
    EXPECT_EQ(static_cast<unsigned char>(text[8]), 0xA5);
  }
  // The words without an unset value are untouched.
  for (int v : o.reserved17) EXPECT_EQ(v, garbage);
  EXPECT_EQ(o.reserved3, garbage);
  EXPECT_EQ(o.reserved16, garbage);

  // A freshly initialised record passes the validity test even though the members init skipped
  // still hold garbage, so validity does not depend on them.
  QelErrorRecord fail{};
  EXPECT_TRUE(qel_optimiser_options_valid(&o, "e04dgc", &fail));
}

// The members keep their order: each named member lies after the one
// before it in the record.
#define QEL_EXPECT_ORDER(T, ...)                                          \
  do {                                                                    \
    const std::size_t offsets[] = {__VA_ARGS__};                          \
    for (std::size_t k = 1; k < std::size(offsets); ++k)                  \
      EXPECT_LT(offsets[k - 1], offsets[k]) << #T << " member " << k;     \
  } while (0)

// Only the relative order of members is checked, not their absolute offsets, so padding or size
// changes pass as long as the sequence holds.
TEST(OptimiserOptions, RecordsKeepTheirMemberOrder) {
  using O = QelOptimiserOptions;
  QEL_EXPECT_ORDER(O, offsetof(O, name), offsetof(O, marker1), offsetof(O, marker2), offsetof(O, nf),
                   offsetof(O, iter), offsetof(O, max_iter), offsetof(O, minor_max_iter), offsetof(O, f_est),
                   offsetof(O, step_max), offsetof(O, step_limit), offsetof(O, max_line_step), offsetof(O, f_prec),
                   offsetof(O, linesearch_tol), offsetof(O, optim_tol), offsetof(O, conf), offsetof(O, conf_copy),
                   offsetof(O, conjac), offsetof(O, h), offsetof(O, s), offsetof(O, v), offsetof(O, delta),
                   offsetof(O, hesl), offsetof(O, hesd), offsetof(O, state), offsetof(O, init_state),
                   offsetof(O, obj_deriv), offsetof(O, con_deriv), offsetof(O, f_diff_int), offsetof(O, c_diff_int),
                   offsetof(O, obj_check_start), offsetof(O, obj_check_stop), offsetof(O, con_check_start),
                   offsetof(O, con_check_stop), offsetof(O, verify_grad), offsetof(O, hessian),
                   offsetof(O, deriv_check), offsetof(O, list), offsetof(O, print_gcheck), offsetof(O, print_deriv),
                   offsetof(O, print_level), offsetof(O, minor_print_level), offsetof(O, outfile),
                   offsetof(O, print_fun), offsetof(O, ax), offsetof(O, lambda), offsetof(O, crash_tol),
                   offsetof(O, minor_iter_limit), offsetof(O, lin_feas_tol), offsetof(O, nonlin_feas_tol),
                   offsetof(O, inf_bound), offsetof(O, inf_step), offsetof(O, rank_tol), offsetof(O, start),
                   offsetof(O, debug_iter), offsetof(O, minor_debug_iter), offsetof(O, debug),
                   offsetof(O, alloc_flag), offsetof(O, names), offsetof(O, reserved44));
  // f_est must start on an 8-byte boundary within the record.
  EXPECT_EQ(offsetof(O, f_est) % 8, 0u);
  using C = QelCallContext;
  QEL_EXPECT_ORDER(C, offsetof(C, flag), offsetof(C, first), offsetof(C, nf), offsetof(C, it_prt),
                   offsetof(C, maj_prt), offsetof(C, sqp_sol_prt), offsetof(C, sol_prt), offsetof(C, deriv_prt),
                   offsetof(C, user), offsetof(C, opt_work), offsetof(C, print_work));
  using D = QelDerivInfo;
  QEL_EXPECT_ORDER(D, offsetof(D, verify_grad), offsetof(D, obj_check_start), offsetof(D, con_check_stop),
                   offsetof(D, result), offsetof(D, missing_g), offsetof(D, missing_j), offsetof(D, const_g),
                   offsetof(D, const_j), offsetof(D, level), offsetof(D, level_start), offsetof(D, g_dir),
                   offsetof(D, g_dir_diff), offsetof(D, g_ok), offsetof(D, j_cols), offsetof(D, j_ok),
                   offsetof(D, j_err), offsetof(D, j_row), offsetof(D, f_comp), offsetof(D, c_comp),
                   offsetof(D, fd_table), offsetof(D, print_deriv));
  using S = QelIterationStatus;
  QEL_EXPECT_ORDER(S, offsetof(S, n), offsetof(S, x), offsetof(S, f), offsetof(S, g), offsetof(S, step),
                   offsetof(S, xk_norm), offsetof(S, gnorm), offsetof(S, cond), offsetof(S, state),
                   offsetof(S, iter), offsetof(S, nf), offsetof(S, deriv_info), offsetof(S, posdef));
}

// The unset test matches one exact value, not a value within a tolerance.
TEST(OptimiserOptions, UnsetDoubleIsTheExactBitPattern) {
  EXPECT_TRUE(qel_opt_unset(-11111.0));
  // The nearest doubles on either side of -11111.0 are refused, which shows that the comparison is
  // exact.
  EXPECT_FALSE(qel_opt_unset(std::nextafter(-11111.0, 0.0)));
  EXPECT_FALSE(qel_opt_unset(std::nextafter(-11111.0, -1e9)));
  // NaN is refused rather than treated as unset.
  EXPECT_FALSE(qel_opt_unset(std::nan("")));
  // An int argument of -11111 is accepted too, so the same test serves the int members.
  EXPECT_TRUE(qel_opt_unset(-11111));
  EXPECT_FALSE(qel_opt_unset(-11110));
}

TEST(OptimiserOptions, WrongMarkerIsRefusedByTheValidityTestButAcceptedByTheReleaser) {
  struct Case {
    int marker1, marker2;
    bool valid;
  };
  // Only the first case has both markers right; the second is off by one in marker2 alone, so each
  // marker is checked on its own.
  const Case cases[] = {{-11111, -23456, true}, {-11111, -23457, false}, {0, -23456, false}, {0, 0, false}};
  for (const Case &c : cases) {
    QelOptimiserOptions o;
    qel_optimiser_options_init(&o);
    o.marker1 = c.marker1;
    o.marker2 = c.marker2;
    QelErrorRecord fail{};
    EXPECT_EQ(qel_optimiser_options_valid(&o, "e04ucc", &fail), c.valid);
    if (!c.valid) {
      EXPECT_EQ(fail.code, QE_OPT_NOT_INIT);
      EXPECT_STREQ(fail.message, "QE_OPT_NOT_INIT:\n  Options structure not initialized.");
    }
    // e04xzc looks at marker1 alone: with it right, the library's array goes.
    o.state = o.state_copy = static_cast<int *>(x04bbc(4 * sizeof(int)));
    int *block = o.state;
    QelErrorRecord rel{};
    // The code is preset to 99, so reading 0 afterwards proves the releaser wrote success itself
    // even when it released nothing.
    rel.code = 99;
    e04xzc(&o, "all", &rel);
    EXPECT_EQ(rel.code, 0);
    EXPECT_STREQ(rel.message, "QE_NOERROR:\n  No error.");
    // Only a correct marker1 lets the releaser free the block and null both pointers. Otherwise it
    // returns success but leaves the block, so the test frees it itself.
    if (c.marker1 == -11111) {
      EXPECT_EQ(o.state, nullptr);
      EXPECT_EQ(o.state_copy, nullptr);
    } else {
      EXPECT_EQ(o.state, block);
      void *p = block;
      // x04bdc takes the address of the pointer, not the pointer itself.
      x04bdc(&p);
    }
  }
}

// A record holding one library array (pointer equal to its copy) and one
// array the caller put in place of the library's.
struct Arrays {
  QelOptimiserOptions o;
  double user[3] = {1, 2, 3};
  double *replaced = nullptr;  // the library's block the caller's array replaced
  Arrays() {
    qel_optimiser_options_init(&o);
    // hesl equals its copy, so this block counts as the library's.
    o.hesl = o.hesl_copy = static_cast<double *>(x04bbc(3 * sizeof(double)));
    replaced = static_cast<double *>(x04bbc(3 * sizeof(double)));
    // hesd_copy still records the library block, but hesd now points to the caller's array;
    // because the two differ, the releaser must leave both alone.
    o.hesd_copy = replaced;
    o.hesd = user;
    // init nulled lambda_copy, so lambda differs from its copy and counts as the caller's.
    o.lambda = user;  // caller's array, copy never set
  }
  // The destructor always frees the replaced block, since no release touches it. It frees hesl
  // only if the pointer still equals its copy, that is, if the releaser did not take it.
  ~Arrays() {
    void *p = replaced;
    x04bdc(&p);
    if (o.hesl != nullptr && o.hesl == o.hesl_copy) {
      void *q = o.hesl;
      x04bdc(&q);
    }
  }
};

TEST(OptimiserOptions, ReleaserFreesOnlyArraysWhosePointerEqualsItsCopy) {
  // An empty name, "all" and a null name each release every library array.
  for (const char *name : {"", "all", static_cast<const char *>(nullptr)}) {
    Arrays a;
    QelErrorRecord fail{};
    e04xzc(&a.o, name, &fail);
    EXPECT_EQ(fail.code, 0);
    EXPECT_EQ(a.o.hesl, nullptr);
    EXPECT_EQ(a.o.hesl_copy, nullptr);
    // The caller's arrays stay, and so do their pairs.
    EXPECT_EQ(a.o.hesd, a.user);
    // The pair of a caller's array is kept as well, so the replaced block is still held here and
    // freed by the destructor.
    EXPECT_EQ(a.o.hesd_copy, a.replaced);
    EXPECT_EQ(a.o.lambda, a.user);
    // The caller's data is not touched.
    EXPECT_EQ(a.user[2], 3.0);
  }
  {
    Arrays a;
    QelErrorRecord fail{};
    e04xzc(&a.o, "hesd", &fail);  // the caller's: nothing happens
    EXPECT_EQ(fail.code, 0);
    EXPECT_EQ(a.o.hesd, a.user);
    EXPECT_NE(a.o.hesl, nullptr);
    // Naming a single library array releases just that one.
    e04xzc(&a.o, "hesl", &fail);
    EXPECT_EQ(a.o.hesl, nullptr);
  }
}

TEST(OptimiserOptions, ReleaserRefusesUnknownNamesCaseSensitively) {
  // Names are matched exactly: "S" and "ALL" fail on case, "stat" is only a prefix of a real name,
  // and "hessian" is not a pointer name.
  for (const char *name : {"S", "ALL", "stat", "hessian"}) {
    Arrays a;
    double *held = a.o.hesl;
    QelErrorRecord fail{};
    e04xzc(&a.o, name, &fail);
    EXPECT_EQ(fail.code, QE_STR_UNKNOWN);
    // The message embeds the supplied name between fixed text.
    const std::string expected = std::string("QE_STR_UNKNOWN:\n  string supplied, ") + name +
                                 ", does not match name of any\n  pointer in the options structure.\n";
    EXPECT_EQ(std::string(fail.message), expected);
    // On an unknown name nothing is released, so the destructor still frees hesl.
    EXPECT_EQ(a.o.hesl, held);
  }
}

TEST(OptimiserOptions, ReleasingNamesFreesTheTextBlockAndTheArray) {
  QelOptimiserOptions o;
  qel_optimiser_options_init(&o);
  // One 16-byte block holds both texts, at offsets 0 and 8, and the names array points into it.
  char *block = static_cast<char *>(x04bbc(16));
  std::strcpy(block, "x1");
  std::strcpy(block + 8, "x2");
  o.names = o.names_copy = static_cast<char **>(x04bbc(2 * sizeof(char *)));
  o.names[0] = block;
  o.names[1] = block + 8;
  QelErrorRecord fail{};
  e04xzc(&o, "names", &fail);  // the leak checker sees a block left behind
  EXPECT_EQ(fail.code, 0);
  EXPECT_EQ(o.names, nullptr);
  EXPECT_EQ(o.names_copy, nullptr);
}

TEST(OptimiserOptions, OutputFileTest) {
  TempDir dir;
  const std::string created = dir.file("new_output.txt");
  const std::string missing = dir.file("no_such_directory/out.txt");
  // Each entry edits the empty starting name and gives the error record the output-file check must
  // produce for it.
  check_failures(
      std::string(),
      [](std::string &name) {
        QelOptimiserOptions o;
        qel_optimiser_options_init(&o);
        // snprintf cuts the name to the member's size and always ends it with NUL.
        std::snprintf(o.outfile, sizeof o.outfile, "%s", name.c_str());
        QelErrorRecord fail{};
        const bool passed = qel_optimiser_outfile_check(&o, "e04lbc", &fail);
        // The returned bool must agree with the recorded code: true exactly when the code is 0.
        EXPECT_EQ(passed, fail.code == 0);
        return fail;
      },
      {
          {[](std::string &) {}, {0}},
          {[](std::string &name) { name = "stdin"; },
           {QE_NOT_APPEND_FILE, "QE_NOT_APPEND_FILE:\n  Cannot open file stdin for appending."}},
          {[&](std::string &name) { name = missing; },
           {QE_NOT_APPEND_FILE, "QE_NOT_APPEND_FILE:\n  Cannot open file " + missing + " for appending."}},
          {[&](std::string &name) { name = created; }, {0}},
      });
  // The check must open the new file for appending and write nothing into it, so it exists with
  // size 0.
  ASSERT_TRUE(std::filesystem::exists(created));
  EXPECT_EQ(std::filesystem::file_size(created), 0u);
}

TEST(OptimiserOptions, NameFillingTheWholeMemberIsRefusedAndNeverCopiedPast) {
  QelOptimiserOptions o;
  qel_optimiser_options_init(&o);
  // With no NUL anywhere in outfile, the name has no end inside the member, so it must be refused
  // rather than read past its last byte.
  std::memset(o.outfile, 'a', sizeof o.outfile);  // no NUL within the member
  QelErrorRecord fail{};
  EXPECT_FALSE(qel_optimiser_outfile_check(&o, "e04ucc", &fail));
  EXPECT_EQ(fail.code, QE_NOT_APPEND_FILE);
  const std::string message(fail.message);
  EXPECT_EQ(message.rfind("QE_NOT_APPEND_FILE:\n  Cannot open file aaaa", 0), 0u);
  // The message stays shorter than its buffer, so the 512-character name is cut inside it.
  EXPECT_LT(message.size(), sizeof fail.message);  // the name is cut in the message

  QelPrintRecord rec{};
  rec.error = 55;
  fail = QelErrorRecord{};
  EXPECT_FALSE(qel_optimiser_print_record(&o, "e04ucc", &fail, &rec));
  EXPECT_EQ(fail.code, QE_NOT_APPEND_FILE);
  // When the check fails, print_record leaves the caller's record as it was.
  EXPECT_EQ(rec.error, 55);  // left as it was

  // 511 characters and a NUL still fit; an empty member means stdout.
  o.outfile[511] = '\0';
  fail = QelErrorRecord{};
  EXPECT_TRUE(qel_optimiser_print_record(&o, "e04ucc", &fail, &rec));
  // All 511 characters are copied into the print record.
  EXPECT_EQ(std::strlen(rec.outfile), 511u);
  EXPECT_STREQ(rec.chapter, "E04");
  // Success resets error to 0, overwriting the 55 set earlier.
  EXPECT_EQ(rec.error, 0);
  o.outfile[0] = '\0';
  EXPECT_TRUE(qel_optimiser_print_record(&o, "e04ucc", &fail, &rec));
  // Clearing the first character is enough for the record to name stdout.
  EXPECT_STREQ(rec.outfile, "stdout");
}

// The layout of the SQP work arrays, written out from its table for
// n = 2, nclin = 1, ncnlin = 1 (nctotl = 4, dims 2, 2, 2: nc = 2, r = 4,
// f = g = 4, t = n nc = 4).
TEST(SqpWorkspaceLayout, PositionsFollowTheTable) {
  int liwork = 0, lwork = 0, qp[15], np[28];
  // np is pre-filled with -7 so that any position the layout does not write stays visible; np[8]
  // is the one that stays -7 here.
  std::fill(std::begin(np), std::end(np), -7);
  const int dims[3] = {2, 2, 2};
  // Positions come back 1-based, so the first integer sub-array starts at 1.
  ASSERT_TRUE(qel_sqp_workspace_layout(2, 1, 1, 4, &liwork, &lwork, qp, np, dims));
  EXPECT_EQ(qp[0], 1);
  EXPECT_EQ(np[0], 3);
  EXPECT_EQ(np[23], 5);
  EXPECT_EQ(np[1], 6);
  // The integer positions 1, 3, 5 and 6 leave gaps of 2, 2, 1 and, up to liwork, 4. These sum to 9
  // = 2n + ncnlin + r = 4 + 1 + 4.
  EXPECT_EQ(liwork, 9);
  const int expected_qp[15] = {1, 5, 21, 23, 25, 27, 29, 7, 9, 11, 13, 17, 31, 35, 39};
  for (int k = 1; k < 15; ++k) EXPECT_EQ(qp[k], expected_qp[k]) << "qp_loc[" << k << "]";
  const int expected_np[28] = {3,  6,  43, 47, 49, 53, 57, 59, -7, 61, 65, 67, 71, 72,
                               73, 74, 75, 76, 77, 78, 79, 80, 81, 5,  1,  3,  82, 84};
  for (int k = 0; k < 28; ++k) EXPECT_EQ(np[k], expected_np[k]) << "np_loc[" << k << "]";
  // From the formula in the next test: 13·2 + 3·1 + 14·1 + 7·4 + 2·1 + 2·4 + 4 = 85, and np[27] =
  // 84 plus n = 2 ends the block at 85.
  EXPECT_EQ(lwork, 85);
}

TEST(SqpWorkspaceLayout, TotalsStartOffsetsAndOverflow) {
  struct Case {
    int n, nclin, ncnlin, liwork0, lwork0;
  };
  // Non-zero starting totals show that the layout adds to liwork and lwork instead of overwriting
  // them.
  const Case cases[] = {{3, 0, 0, 5, 10}, {5, 2, 0, 0, 0}, {4, 0, 3, 7, 1}, {10, 4, 6, 0, 100}};
  for (const Case &c : cases) {
    const int r = c.n + c.nclin + c.ncnlin, nc = c.nclin + c.ncnlin;
    const int dims[3] = {c.n, c.n, c.n};
    int liwork = c.liwork0, lwork = c.lwork0, qp[15], np[28];
    ASSERT_TRUE(qel_sqp_workspace_layout(c.n, c.nclin, c.ncnlin, r, &liwork, &lwork, qp, np, dims));
    // f vanishes without constraints and t without nonlinear ones. For example, with n = 3, no
    // rows and starting totals 5 and 10, liwork becomes 5 + 6 + 0 + 3 = 14 and lwork becomes 10 +
    // 39 + 21 = 70.
    const int f = nc > 0 ? c.n * c.n : 0, t = c.ncnlin > 0 ? c.n * nc : 0;
    EXPECT_EQ(liwork, c.liwork0 + 2 * c.n + c.ncnlin + r);
    EXPECT_EQ(lwork, c.lwork0 + 13 * c.n + 3 * c.nclin + 14 * c.ncnlin + 7 * r + c.n * c.ncnlin + 2 * f + t);
    EXPECT_EQ(qp[0], c.liwork0 + 1);
    EXPECT_EQ(np[24], c.lwork0 + 1);
    // The final sub-array has n entries, so its start plus n lands one past lwork.
    EXPECT_EQ(np[27] + c.n, lwork + 1);  // the last sub-array ends the block
  }
  // d0 d1 beyond INT_MAX: refused, nothing stored.
  int liwork = 0, lwork = 0, qp[15] = {}, np[28] = {};
  // 50000 × 50000 = 2.5e9, which exceeds INT_MAX (2147483647), so the product cannot be stored in
  // an int.
  const int dims[3] = {50000, 50000, 10};
  // When refused, the layout writes nothing: both totals and the first position keep their zeros.
  EXPECT_FALSE(qel_sqp_workspace_layout(10, 1, 0, 11, &liwork, &lwork, qp, np, dims));
  EXPECT_EQ(liwork, 0);
  EXPECT_EQ(lwork, 0);
  EXPECT_EQ(qp[0], 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
