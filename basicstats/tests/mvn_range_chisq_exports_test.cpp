// The exports of the multivariate Normal, studentized range and chi-square
// combination routines, called through the stand-in host.
#include <gtest/gtest.h>

#include <string>

#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/mvn_range_chisq_reference.h"
#include "basicstats/tests/chisq_combination_reference.h"
#include "testing/accuracy.h"
#include "testing/script_handler.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

// Exercises the exported probability routines by name through the shared test library: each test
// fills a zu::ArgList with scalars and pointers in the export's order, calls it, and compares the
// result with a reference table entry. After each call, read() must equal the number of values
// pushed, and the error record or IFAIL must show success. Failures are driven through the script
// handler or by capturing the printed output.
zu::Library &lib() { return qel::testing::library(); }

TEST(MvnRangeChisqExports, NormalProbabilities) {
  QelErrorRecord rec{};
  zu::ArgList hac;
  hac.f64(0.5).f64(0.3).f64(0.4).ptr(&rec);
  EXPECT_NEAR(lib().call<double>("g01hac_zudl", hac), 0.48380234149034388, 1.5e-10);
  // Four values were pushed, so read() must report all four consumed.
  EXPECT_EQ(hac.read(), 4);
  EXPECT_EQ(rec.code, 0);

  // ASSERT stops the test before building an argument list sized for a different n.
  const auto &c = qel::mvn_reference::kMvn[6];  // central, n = 3
  ASSERT_EQ(c.n, 3);
  zu::ArgList hbc;
  // c.n is pushed twice, once after the mode and once after sig, giving ten values to match
  // read().
  hbc.i32(Qel_Central).i32(c.n).ptr(c.a).ptr(c.b).ptr(c.mean).ptr(c.sig).i32(c.n).f64(1e-6).i32(1000).ptr(&rec);
  // The bound is relative, 1e-6 times c.p, mirroring the 1e-6 tolerance passed in.
  EXPECT_NEAR(lib().call<double>("g01hbc_zudl", hbc), c.p, 1e-6 * c.p);
  EXPECT_EQ(hbc.read(), 10);
  EXPECT_EQ(rec.code, 0);

  // A failure reaches the script's handler under the routine's name.
  rec = qel::testing::report_through_script<QelErrorRecord>(QE_REAL_ARG_GT, "g01hac", [](QelErrorRecord *record) {
    zu::ArgList bad;
    // The third argument 1.5 is what trips QE_REAL_ARG_GT; the export then returns 0.0.
    bad.f64(0.5).f64(0.3).f64(1.5).ptr(record);
    EXPECT_EQ(lib().call<double>("g01hac_zudl", bad), 0.0);
  });
  EXPECT_EQ(rec.code, QE_REAL_ARG_GT);
}

TEST(MvnRangeChisqExports, StudentizedRange) {
  const auto &r = qel::mvn_reference::kRange[0];
  QelErrorRecord rec{};
  zu::ArgList emc;
  emc.f64(r.q).f64(r.v).i32(r.ir).ptr(&rec);
  EXPECT_NEAR(lib().call<double>("g01emc_zudl", emc), r.p, 5e-6);
  EXPECT_EQ(emc.read(), 4);
  EXPECT_EQ(rec.code, 0);

  const auto &d = qel::mvn_reference::kDeviate[0];
  zu::ArgList fmc;
  fmc.f64(d.p).f64(d.v).i32(d.ir).ptr(&rec);
  // A probability error of 1e-5 moves the quantile by about 1e-5 divided by the density at d.q.
  EXPECT_NEAR(lib().call<double>("g01fmc_zudl", fmc), d.q, 1e-5 / d.density);
  EXPECT_EQ(fmc.read(), 4);
  EXPECT_EQ(rec.code, 0);

  // Starting at 1 shows the call itself wrote the 0.
  int ifail = 1;
  zu::ArgList ok;
  ok.f64(r.q).f64(r.v).i32(r.ir).ptr(&ifail);
  EXPECT_NEAR(lib().call<double>("g01emf_c_zudl", ok), r.p, 5e-6);
  EXPECT_EQ(ok.read(), 4);
  EXPECT_EQ(ifail, 0);

  // The script's failure value 0 reaches the by-value worker: its message
  // record and the exit lines are printed, and the call returns.
  ifail = 0;
  zu::ArgList bad;
  // ir = 1 breaks the IR >= 2 rule quoted in the expected message.
  bad.f64(2.0).f64(10.0).i32(1).ptr(&ifail);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const double got = lib().call<double>("g01emf_c_zudl", bad);
  // Both streams are joined so each line is found whichever stream printed it.
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(got, 0.0);
  EXPECT_EQ(ifail, 1);
  EXPECT_NE(out.find(" ** On entry, IR.lt.2 : IR =                1"), std::string::npos) << out;
  EXPECT_NE(out.find(" ** ABNORMAL EXIT from QEL Library routine G01EMF: IFAIL =     1 **"), std::string::npos)
      << out;
  EXPECT_NE(out.find(" ** QEL hard failure - execution terminated"), std::string::npos) << out;
}

TEST(MvnRangeChisqExports, ChisqCombination) {
  const auto &c = qel::mvn_reference::kChisqCombination[3];
  using qel::reference::chisq_combination::kRegions;
  // Index 3 of both accuracy tables matches kChisqCombination[3].
  const double want_p = qel::accuracy::cases_of(kRegions, "chisq_combination_p")[3].hi;
  const double want_pdf = qel::accuracy::cases_of(kRegions, "chisq_combination_pdf")[3].hi;
  QelErrorRecord rec{};
  // The -1 values would fail the checks if the call left p or pdf unwritten.
  double p = -1.0, pdf = -1.0;
  zu::ArgList jcc;
  jcc.ptr(c.a).ptr(c.mult).ptr(c.rlamda).i32(c.n).f64(c.c).ptr(&p).ptr(&pdf).f64(1e-12).i32(500).ptr(&rec);
  lib().call<void>("g01jcc_zudl", jcc);
  EXPECT_EQ(jcc.read(), 10);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(p, want_p, 1e-11 * want_p);
  EXPECT_NEAR(pdf, want_pdf, 5e-11 * want_pdf);
}

}  // namespace QEL_UNITY_ID
}  // namespace
