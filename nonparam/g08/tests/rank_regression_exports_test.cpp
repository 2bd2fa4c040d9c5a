// The rank-regression exports called through the stand-in host as the
// interpreter calls them: every argument read in order at its size, the
// results those of the routines called directly, and a script's handler
// seeing the report through the file's trampoline.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nonparam/g08/qel_g08.h"
#include "testing.h"
#include "testing/script_handler.h"

namespace {
namespace QEL_UNITY_ID {

zu::Library &lib() { return qel::testing::library(); }

// Two samples of sizes 4 and 3, so seven responses in kY, seven rows of two covariates in kX, and
// nmax 4, the larger size.
const int kNv[] = {4, 3};
const double kY[] = {2.0, 1.0, 4.0, 3.0, 6.0, 5.0, 7.0};
const double kX[] = {1.0, 0.5, 2.0, -1.0, 0.0, 2.0, 3.5, 1.5, 1.5, 0.0, 2.0, 1.0, 0.5, 3.0};
const int kIcen[] = {0, 1, 0, 0, 0, 0, 1};

struct Outputs {
  // Sized for p = 2 and nmax = 4: parvar (p + 1) p = 6, parest 4p + 1 = 9, vapvec nmax (nmax + 1)
  // / 2 = 10.
  double parvar[6] = {}, parest[9] = {}, zin[4] = {}, eta[4] = {}, vapvec[10] = {};
  int irank[4] = {};
};

TEST(RankRegressionExports, ThroughTheHost) {
  // g08rac: 18 arguments.
  Outputs direct, host;
  QelErrorRecord rec{};
  g08rac(Qel_RowMajor, 2, kNv, kY, 2, kX, 2, 2, 4, 1e-6, direct.parvar, 2, direct.irank, direct.zin, direct.eta,
         direct.vapvec, direct.parest, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  rec = QelErrorRecord{};
  // A nonzero code that only the exported call can clear, so a call that never reaches the routine
  // fails the check below.
  rec.code = 99;
  zu::ArgList rac;
  // Arguments pushed in the direct call's order, each at its own size: i32 for ints, f64 for
  // doubles, ptr for arrays and the record.
  rac.i32(Qel_RowMajor).i32(2).ptr(kNv).ptr(kY).i32(2).ptr(kX).i32(2).i32(2).i32(4).f64(1e-6).ptr(host.parvar).i32(2)
      .ptr(host.irank).ptr(host.zin).ptr(host.eta).ptr(host.vapvec).ptr(host.parest).ptr(&rec);
  lib().call<void>("g08rac_zudl", rac);
  // All 18 pushed arguments were read, and the list was read to its end.
  EXPECT_EQ(rac.read(), 18);
  EXPECT_EQ(rac.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(host.parest[i], direct.parest[i]) << i;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(host.parvar[i], direct.parvar[i]) << i;

  // g08rbc: 19 arguments.
  Outputs cdirect, chost;
  rec = QelErrorRecord{};
  g08rbc(Qel_RowMajor, 2, kNv, kY, 2, kX, 2, kIcen, 0.5, 4, 1e-6, cdirect.parvar, 2, cdirect.irank, cdirect.zin,
         cdirect.eta, cdirect.vapvec, cdirect.parest, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  zu::ArgList rbc;
  rbc.i32(Qel_RowMajor).i32(2).ptr(kNv).ptr(kY).i32(2).ptr(kX).i32(2).ptr(kIcen).f64(0.5).i32(4).f64(1e-6)
      .ptr(chost.parvar).i32(2).ptr(chost.irank).ptr(chost.zin).ptr(chost.eta).ptr(chost.vapvec).ptr(chost.parest)
      .ptr(&rec);
  lib().call<void>("g08rbc_zudl", rbc);
  EXPECT_EQ(rbc.read(), 19);
  EXPECT_EQ(rbc.ended(), 1);
  EXPECT_EQ(rec.code, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(chost.parest[i], cdirect.parest[i]) << i;
  // parest[2p] is the statistic; with one observation flagged censored it differs from the
  // uncensored fit of the same data.
  EXPECT_NE(chost.parest[2], host.parest[2]);
  // No handler was ever set, so the record still holds none.
  EXPECT_EQ(rec.handler, nullptr);
}

// A script handler sees the failure and the success, and is back in the
// record afterwards.
TEST(RankRegressionExports, ScriptHandlerSeesEachReport) {
  auto handler = std::make_unique<qel::testing::ScriptHandler>();
  QelErrorRecord rec{};
  rec.handler = handler->as<QelErrorHandler>();
  Outputs out;
  zu::ArgList bad;
  // gamma -1.0 breaks g08rbc's gamma >= 0 check, giving the QE_REAL report.
  bad.i32(Qel_RowMajor).i32(2).ptr(kNv).ptr(kY).i32(2).ptr(kX).i32(2).ptr(kIcen).f64(-1.0).i32(4).f64(1e-6)
      .ptr(out.parvar).i32(2).ptr(out.irank).ptr(out.zin).ptr(out.eta).ptr(out.vapvec).ptr(out.parest).ptr(&rec);
  lib().call<void>("g08rbc_zudl", bad);
  zu::ArgList good;
  // idist 3 lies in the range 1 to 4, so this call succeeds and reports code 0.
  good.i32(Qel_RowMajor).i32(2).ptr(kNv).ptr(kY).i32(2).ptr(kX).i32(2).i32(3).i32(4).f64(1e-6).ptr(out.parvar)
      .i32(2).ptr(out.irank).ptr(out.zin).ptr(out.eta).ptr(out.vapvec).ptr(out.parest).ptr(&rec);
  lib().call<void>("g08rac_zudl", good);
  // The handler records each report's code and routine name, in the order of the calls.
  const std::vector<std::pair<int, std::string>> want = {{QE_REAL, "g08rbc"}, {0, "g08rac"}};
  EXPECT_EQ(handler->calls, want);
  EXPECT_EQ(rec.handler, handler->as<QelErrorHandler>());
  handler.reset();
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
