// The exports of the complex Bessel and Airy routines and of the by-value Y
// and J workers, called through the stand-in host exactly as the
// interpreter calls them; and the special-function chapter's whole export
// set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "specfun/internal_complex_bessel.h"
#include "specfun/qel_specfun.h"
#include "specfun/tests/call_helpers.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::specfun_test::same_bits;

zu::Library &lib() { return qel::testing::library(); }

constexpr QelComplex kMark = {777.0, -777.0};

void expect_same(const std::vector<QelComplex> &got, const std::vector<QelComplex> &want, const char *name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_TRUE(same_bits(got[k].re, want[k].re) && same_bits(got[k].im, want[k].im))
        << name << " member " << k << ": (" << got[k].re << ", " << got[k].im << ") against (" << want[k].re << ", "
        << want[k].im << ")";
  }
}

void expect_same_record(const QelErrorRecord &got, const QelErrorRecord &want, const char *name) {
  EXPECT_EQ(got.code, want.code) << name;
  EXPECT_EQ(got.errnum, want.errnum) << name;
  EXPECT_STREQ(got.message, want.message) << name;
}

// Each argument in its place: the orders, the argument and the count differ
// from one another, so an argument read in the wrong place shows.
TEST(ComplexBesselExports, SequencesReadTheirArgumentsInOrder) {
  using SequenceFn = void (*)(double, QelComplex, int, Qel_ResultScale, QelComplex[], int *, QelErrorRecord *);
  struct Export {
    const char *name;
    SequenceFn fn;
  };
  const Export exports[] = {
      {"s17dcc_zudl", s17dcc}, {"s17dec_zudl", s17dec}, {"s18dcc_zudl", s18dcc}};
  struct Args {
    double fnu;
    QelComplex z;
    int n;
    Qel_ResultScale scal;
  };
  const Args calls[] = {
      {0.3, {1.7, -0.6}, 3, Qel_UnscaleRes},
      {2.25, {-4.5, 2.0}, 2, Qel_ScaleRes},
      {-1.0, {1.0, 1.0}, 2, Qel_ScaleRes},  // a failure decoded into the script's record
  };
  for (const Export &e : exports) {
    for (const Args &a : calls) {
      std::vector<QelComplex> cy(a.n, kMark);
      std::vector<QelComplex> want(a.n, kMark);
      int nz = -1;
      int want_nz = -1;
      QelErrorRecord rec{};
      QelErrorRecord want_rec{};
      zu::ArgList args;
      args.f64(a.fnu).cplx(a.z.re, a.z.im).i32(a.n).i32(a.scal).ptr(cy.data()).ptr(&nz).ptr(&rec);
      lib().call<void>(e.name, args);
      e.fn(a.fnu, a.z, a.n, a.scal, want.data(), &want_nz, &want_rec);
      expect_same(cy, want, e.name);
      EXPECT_EQ(nz, want_nz) << e.name;
      expect_same_record(rec, want_rec, e.name);
      EXPECT_EQ(args.started(), 1);
      EXPECT_EQ(args.read(), 7);
      EXPECT_EQ(args.ended(), 1);
    }
  }
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

TEST(ComplexBesselExports, HankelReadsTheKindFirst) {
  for (int m : {1, 2, 3}) {
    std::vector<QelComplex> cy(2, kMark);
    std::vector<QelComplex> want(2, kMark);
    int nz = -1;
    int want_nz = -1;
    QelErrorRecord rec{};
    QelErrorRecord want_rec{};
    zu::ArgList args;
    args.i32(m).f64(1.5).cplx(0.75, 2.5).i32(2).i32(Qel_UnscaleRes).ptr(cy.data()).ptr(&nz).ptr(&rec);
    lib().call<void>("s17dlc_zudl", args);
    s17dlc(m, 1.5, {0.75, 2.5}, 2, Qel_UnscaleRes, want.data(), &want_nz, &want_rec);
    expect_same(cy, want, "s17dlc_zudl");
    EXPECT_EQ(nz, want_nz);
    expect_same_record(rec, want_rec, "s17dlc_zudl");
    EXPECT_EQ(args.read(), 8);
    EXPECT_EQ(args.ended(), 1);
  }
}

TEST(ComplexBesselExports, AiryAndTheJRun) {
  for (Qel_DerivChoice deriv : {Qel_Function, Qel_Deriv, Qel_NoDeriv}) {
    for (Qel_ResultScale scal : {Qel_UnscaleRes, Qel_ScaleRes}) {
      const QelComplex z = {-1.25, 2.5};
      QelComplex ai = kMark;
      QelComplex want = kMark;
      int nz = -1;
      int want_nz = -1;
      QelErrorRecord rec{};
      QelErrorRecord want_rec{};
      zu::ArgList gc;
      gc.i32(deriv).cplx(z.re, z.im).i32(scal).ptr(&ai).ptr(&nz).ptr(&rec);
      lib().call<void>("s17dgc_zudl", gc);
      s17dgc(deriv, z, scal, &want, &want_nz, &want_rec);
      expect_same({ai}, {want}, "s17dgc_zudl");
      EXPECT_EQ(nz, want_nz);
      expect_same_record(rec, want_rec, "s17dgc_zudl");
      EXPECT_EQ(gc.read(), 6);

      QelComplex bi = kMark;
      want = kMark;
      zu::ArgList hc;
      hc.i32(deriv).cplx(z.re, z.im).i32(scal).ptr(&bi).ptr(&rec);
      lib().call<void>("s17dhc_zudl", hc);
      s17dhc(deriv, z, scal, &want, &want_rec);
      expect_same({bi}, {want}, "s17dhc_zudl");
      expect_same_record(rec, want_rec, "s17dhc_zudl");
      EXPECT_EQ(hc.read(), 5);
      EXPECT_EQ(hc.ended(), 1);
    }
  }
  for (int nl : {-3, 0, 4, 102}) {
    const QelComplex z = {2.5, -0.75};
    std::vector<QelComplex> b(5, kMark);
    std::vector<QelComplex> want(5, kMark);
    QelErrorRecord rec{};
    QelErrorRecord want_rec{};
    zu::ArgList gk;
    gk.cplx(z.re, z.im).f64(0.375).i32(nl).ptr(b.data()).ptr(&rec);
    lib().call<void>("s18gkc_zudl", gk);
    s18gkc(z, 0.375, nl, want.data(), &want_rec);
    expect_same(b, want, "s18gkc_zudl");
    expect_same_record(rec, want_rec, "s18gkc_zudl");
    EXPECT_EQ(gk.read(), 5);
    EXPECT_EQ(gk.ended(), 1);
  }
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

// ---------------------------------------------------------------------------
// The by-value workers with the script's own failure value.

struct WorkerCall {
  std::vector<QelComplex> cy;
  int nz = -1;
  int ifail;
  std::string printed;
  int read = 0;
};

// The last argument, the length of the scale letter, is not used.
WorkerCall call_y(double fnu, QelComplex z, int n, const char *scal, int ifail, int scal_len = 1) {
  WorkerCall r{std::vector<QelComplex>(n, kMark), -1, ifail, "", 0};
  std::vector<QelComplex> cwrk(n, kMark);
  zu::ArgList args;
  args.f64(fnu).cplx(z.re, z.im).i32(n).str(scal).ptr(r.cy.data()).ptr(&r.nz).ptr(cwrk.data()).ptr(&r.ifail)
      .i32(scal_len);
  qel::testing::Capture out(STDOUT_FILENO);
  lib().call<void>("s17dcf_f_zudl", args);
  r.printed = out.text();
  r.read = args.read();
  EXPECT_EQ(args.ended(), 1);
  return r;
}

WorkerCall call_j(double fnu, QelComplex z, int n, const char *scal, int ifail, int scal_len = 1) {
  WorkerCall r{std::vector<QelComplex>(n, kMark), -1, ifail, "", 0};
  zu::ArgList args;
  args.f64(fnu).cplx(z.re, z.im).i32(n).str(scal).ptr(r.cy.data()).ptr(&r.nz).ptr(&r.ifail).i32(scal_len);
  qel::testing::Capture out(STDOUT_FILENO);
  lib().call<void>("s17def_f_zudl", args);
  r.printed = out.text();
  r.read = args.read();
  EXPECT_EQ(args.ended(), 1);
  return r;
}

TEST(ComplexBesselExports, ByValueWorkersGiveTheWorkersResults) {
  const QelComplex z = {1.7, -0.6};
  for (const char *scal : {"U", "s"}) {
    const WorkerCall y = call_y(0.3, z, 3, scal, 1, 0);
    std::vector<QelComplex> want(3, kMark);
    std::vector<QelComplex> cwrk(3, kMark);
    int nz = -1;
    int ifail = 1;
    EXPECT_EQ(qel::byval::S17DCF(0.3, z, 3, scal, want.data(), &nz, cwrk.data(), &ifail, 1), 0);
    expect_same(y.cy, want, "s17dcf_f_zudl");
    EXPECT_EQ(y.nz, nz);
    EXPECT_EQ(y.ifail, 0);
    EXPECT_EQ(y.read, 9);
    EXPECT_EQ(y.printed, "");

    const WorkerCall j = call_j(0.3, z, 3, scal, 1, 0);
    want.assign(3, kMark);
    ifail = 1;
    EXPECT_EQ(qel::byval::S17DEF(0.3, z, 3, scal, want.data(), &nz, &ifail, 1), 0);
    expect_same(j.cy, want, "s17def_f_zudl");
    EXPECT_EQ(j.nz, nz);
    EXPECT_EQ(j.ifail, 0);
    EXPECT_EQ(j.read, 8);
    EXPECT_EQ(j.printed, "");
  }
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

// The limit below which |z| makes H overflow, from its rule:
// exp(-2.303 (1021 log10 2 - 3)).
std::string ufl_text() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%13.5e", std::exp(-2.303 * (1021 * std::log10(2.0) - 3)));
  return buf;
}

TEST(ComplexBesselExports, ByValueFailuresPrintAsTheScriptAsks) {
  const QelComplex z = {1.0, 1.0};
  // IFAIL 1: silent, the failure number handed back in ifail.
  WorkerCall r = call_j(-1.0, z, 2, "U", 1);
  EXPECT_EQ(r.ifail, 1);
  EXPECT_EQ(r.printed, "");
  r = call_j(0.5, z, 2, "X", 1);
  EXPECT_EQ(r.ifail, 1);
  EXPECT_EQ(r.printed, "");
  r = call_y(0.5, z, 0, "U", 1);
  EXPECT_EQ(r.ifail, 1);
  EXPECT_EQ(r.printed, "");
  // The Y worker with a Hankel failure: the Hankel worker's number.
  r = call_y(0.0, {1.0e-306, 0.0}, 1, "U", 1);
  EXPECT_EQ(r.ifail, 2);
  EXPECT_EQ(r.printed, "");

  // A NaN order fails as a negative one; a NaN argument is the
  // termination failure, with nothing computed.
  r = call_j(std::nan(""), z, 2, "U", 1);
  EXPECT_EQ(r.ifail, 1);
  r = call_y(std::nan(""), z, 2, "U", 1);
  EXPECT_EQ(r.ifail, 1);
  r = call_j(0.5, {std::nan(""), 1.0}, 2, "S", 1);
  EXPECT_EQ(r.ifail, 5);
  EXPECT_EQ(r.cy[0].re, kMark.re);
  r = call_y(0.5, {1.0, std::nan("")}, 2, "S", 1);
  EXPECT_EQ(r.ifail, 6);
  EXPECT_EQ(r.cy[0].re, kMark.re);
  EXPECT_EQ(r.printed, "");

  // IFAIL 0: the message, the abnormal-exit line and the hard-failure line,
  // and the call returns.
  r = call_j(-1.0, z, 2, "U", 0);
  EXPECT_EQ(r.ifail, 1);
  EXPECT_EQ(r.printed,
            " ** On entry, FNU .LT. 0: FNU =  -1.00000e+00\n"
            " ** ABNORMAL EXIT from QEL Library routine S17DEF: IFAIL =     1 **\n"
            " ** QEL hard failure - execution terminated\n");
  r = call_y(-1.0, z, 2, "U", 0);
  EXPECT_EQ(r.ifail, 1);
  EXPECT_EQ(r.printed,
            " ** On entry, FNU .LT. 0: FNU =  -1.00000e+00\n"
            " ** ABNORMAL EXIT from QEL Library routine S17DCF: IFAIL =     1 **\n"
            " ** QEL hard failure - execution terminated\n");
  // IFAIL -1: a soft failure.  The Y worker's Hankel call prints its own
  // line (with -13, no exit lines) and the Y worker the exit lines.
  r = call_y(0.0, {1.0e-306, 0.0}, 1, "U", -1);
  EXPECT_EQ(r.ifail, 2);
  EXPECT_EQ(r.printed, " ** No computation because abs(Z) =  1.00000e-306 .LT. " + ufl_text() +
                           "\n"
                           " ** ABNORMAL EXIT from QEL Library routine S17DCF: IFAIL =     2 **\n"
                           " ** QEL soft failure - control returned\n");
  // IFAIL 10: tens digit 1, printed; last digit 0, a hard failure.
  r = call_j(0.5, z, 0, "U", 10);
  EXPECT_EQ(r.ifail, 1);
  EXPECT_EQ(r.printed, " ** On entry, N .LE. 0: N = " + std::string(15, ' ') +
                           "0\n"
                           " ** ABNORMAL EXIT from QEL Library routine S17DEF: IFAIL =     1 **\n"
                           " ** QEL hard failure - execution terminated\n");
}

// ---------------------------------------------------------------------------
// The special-function chapter: one export per routine, two by-value
// workers and one entry point without a routine; the library exports
// nothing else whose name starts with the chapter's letter.

TEST(ComplexBesselExports, SpecialFunctionChapterExportSet) {
  const std::set<std::string> chapter = {
      "s01bac",   "s07aac", "s10aac", "s10abc", "s10acc",   "s11aac", "s11abc", "s11acc", "s13aac", "s13acc",
      "s13adc",   "s14aac", "s14abc", "s14acc", "s14adc",   "s14aec", "s14afc", "s14agc", "s14bac", "s15abc",
      "s15acc",   "s15adc", "s15aec", "s15afc", "s15ddc",   "s17acc", "s17adc", "s17aec", "s17afc", "s17agc",
      "s17ahc",   "s17ajc", "s17akc", "s17alc", "s17dcc",   "s17dcf_f", "s17dec", "s17def_f", "s17dgc", "s17dhc",
      "s17dlc",   "s18acc", "s18adc", "s18aec", "s18afc",   "s18ccc", "s18cdc", "s18cec", "s18cfc", "s18dcc",
      "s18gkc",   "s19aac", "s19abc", "s19acc", "s19adc",   "s20acc", "s20adc", "s21bac", "s21bbc", "s21bcc",
      "s21bdc",   "s21cac", "s22aac", "s23aac"};
  ASSERT_EQ(chapter.size(), 64u);
  std::set<std::string> expected;
  for (const std::string &name : chapter) expected.insert(name + "_zudl");
  std::set<std::string> exported;
  for (const std::string &name : qel::testing::exported_symbols(QEL_LIBRARY_PATH))
    if (name.rfind('s', 0) == 0) exported.insert(name);
  EXPECT_EQ(exported, expected);
}

}  // namespace QEL_UNITY_ID
}  // namespace
