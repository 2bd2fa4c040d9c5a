// Exports of the reference-vector, Beta, Gamma and time-series routines on
// the thread's generator, called through the stand-in host as the
// interpreter calls them: arguments at their sizes, results handed back,
// script handlers swapped for the call and called with every report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "random/qel_random.h"
#include "random/tests/random_reference.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::random_reference::kSeededStreams;

// Every export is looked up by name with the _zudl suffix through this shared library object.
zu::Library &lib() { return qel::testing::library(); }

// The tests compare draws made after seed(1) with kSeededStreams[0], so seed(1) must start the
// generator on that stream.
void seed(int s) {
  zu::ArgList args;
  args.i32(s);
  lib().call<void>("g05cbc_zudl", args);
}

// x04bdc gets the address of the pointer, and the test expects it to leave that pointer null.
void release(double **r) {
  zu::ArgList args;
  args.ptr(r);
  lib().call<void>("x04bdc_zudl", args);
  EXPECT_EQ(*r, nullptr);
}

// Each report the routine sends to the registered "v:sis" function is kept here as its int and
// string arguments, the code and the routine name. The handle is cast to a QelErrorHandler so it
// can sit in a record, and the destructor unregisters it, so a Handler must outlive every call
// that uses its record.
struct Handler {
  std::vector<std::pair<int, std::string>> calls;
  void *handle;
  Handler() {
    handle = zu::register_function("v:sis", [this](const std::vector<zu::Value> &v, zu::Value &) {
      calls.push_back({v[1].i, v[2].s});
    });
  }
  ~Handler() { zu::unregister_function(handle); }
  QelErrorHandler as_handler() const { return reinterpret_cast<QelErrorHandler>(handle); }
};

TEST(ThreadVectorSeriesExports, ReferenceVectors) {
  Handler h;
  QelErrorRecord rec{};
  rec.handler = h.as_handler();
  // Multivariate Normal: 4 4 4 4 8 4 4.
  const double a[2] = {1, 2}, c[4] = {1, 0, 0, 4};
  double *r = nullptr;
  zu::ArgList eac;
  eac.ptr(a).i32(2).ptr(c).i32(2).f64(0.0).ptr(&r).ptr(&rec);
  lib().call<void>("g05eac_zudl", eac);
  // read() must equal the seven arguments pushed onto the list.
  EXPECT_EQ(eac.read(), 7);
  // The handler is swapped only for the call, so the record holds the same handle afterwards.
  EXPECT_EQ(rec.handler, h.as_handler());
  ASSERT_EQ(h.calls.size(), 1u);
  // Success is reported as code 0 as well.
  EXPECT_EQ(h.calls[0], std::make_pair(0, std::string("g05eac")));
  ASSERT_NE(r, nullptr);
  // g05eac stores n + 0.5 in front of the vector, which is 2.5 for n = 2.
  EXPECT_EQ(r[0], 2.5);
  double z[2] = {0, 0};
  zu::ArgList ezc;
  ezc.ptr(z).ptr(r);
  lib().call<void>("g05ezc_zudl", ezc);
  EXPECT_EQ(ezc.read(), 2);
  EXPECT_NE(z[0], 0.0);
  release(&r);
  // A failure that hands out the vector reaches the handler too.
  h.calls.clear();
  const double zero[4] = {0, 0, 0, 0};
  zu::ArgList bad;
  // With an all-zero matrix, f and tol are 0 and the first pivot h + tol = 0 fails the > 0 test.
  // The vector is still handed out, so it must be released.
  bad.ptr(a).i32(2).ptr(zero).i32(2).f64(0.0).ptr(&r).ptr(&rec);
  lib().call<void>("g05eac_zudl", bad);
  ASSERT_EQ(h.calls.size(), 1u);
  EXPECT_EQ(h.calls[0], std::make_pair(static_cast<int>(QE_NOT_POS_SEM_DEF), std::string("g05eac")));
  ASSERT_NE(r, nullptr);
  release(&r);
  // Discrete vectors: Poisson 8 4 4, binomial 4 8 4 4, given 4 4 4 4 4 4;
  // the draw hands back an int.
  zu::ArgList ecc;
  // With mean 0, lo is 0 and the table holds exp(0) = 1 at k = 0, so the draw is always 0.
  ecc.f64(0.0).ptr(&r).ptr(&rec);
  lib().call<void>("g05ecc_zudl", ecc);
  EXPECT_EQ(ecc.read(), 3);
  zu::ArgList eyc;
  eyc.ptr(r);
  EXPECT_EQ(lib().call<int>("g05eyc_zudl", eyc), 0);
  release(&r);
  zu::ArgList edc;
  // With p = 1, q = 0 and the ratio is 0. Here hi = n = 6, only position n is nonzero, and the
  // draw is always 6.
  edc.i32(6).f64(1.0).ptr(&r).ptr(&rec);
  lib().call<void>("g05edc_zudl", edc);
  EXPECT_EQ(edc.read(), 4);
  zu::ArgList eyc2;
  eyc2.ptr(r);
  EXPECT_EQ(lib().call<int>("g05eyc_zudl", eyc2), 6);
  release(&r);
  h.calls.clear();
  const double p[2] = {0.5, 0.4};
  zu::ArgList exc;
  // The probabilities sum to 0.9, so QE_PROB_NOT_ONE is reported, but the guide has already
  // divided the table by 0.9. With nr = 9, count = 2 and a = 3 + 2 - 1 - 9 = -5, a uniform of at
  // most 0.5/0.9 stops at position 8 and returns 8 - 5 = 3; any larger uniform returns 4.
  exc.ptr(p).i32(2).i32(3).i32(Qel_PDF).ptr(&r).ptr(&rec);
  lib().call<void>("g05exc_zudl", exc);
  EXPECT_EQ(exc.read(), 6);
  ASSERT_EQ(h.calls.size(), 1u);
  EXPECT_EQ(h.calls[0], std::make_pair(static_cast<int>(QE_PROB_NOT_ONE), std::string("g05exc")));
  ASSERT_NE(r, nullptr);
  seed(1);
  zu::ArgList eyc3;
  eyc3.ptr(r);
  EXPECT_EQ(lib().call<int>("g05eyc_zudl", eyc3), kSeededStreams[0].values[0] <= 0.5 / 0.9 ? 3 : 4);
  release(&r);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

TEST(ThreadVectorSeriesExports, BetaGammaAndSeries) {
  Handler h;
  QelErrorRecord rec{};
  rec.handler = h.as_handler();
  // Beta and Gamma: 8 8 4 4 4.
  double x[3] = {0, 0, 0};
  seed(1);
  zu::ArgList ffc;
  // With a = 1, g05ffc takes the exponential branch, so x[0] is -log(u) * b for the first uniform
  // after seeding.
  ffc.f64(1.0).f64(2.0).i32(3).ptr(x).ptr(&rec);
  lib().call<void>("g05ffc_zudl", ffc);
  EXPECT_EQ(ffc.read(), 5);
  EXPECT_EQ(x[0], -std::log(kSeededStreams[0].values[0]) * 2.0);
  zu::ArgList fec;
  // a = 0 fails the check that a is above 0.0. The reports add to the ones already kept, which
  // gives two.
  fec.f64(0.0).f64(2.0).i32(3).ptr(x).ptr(&rec);
  lib().call<void>("g05fec_zudl", fec);
  ASSERT_EQ(h.calls.size(), 2u);
  EXPECT_EQ(h.calls[0], std::make_pair(0, std::string("g05ffc")));
  EXPECT_EQ(h.calls[1], std::make_pair(static_cast<int>(QE_REAL_ARG_LE), std::string("g05fec")));
  // ARMA: 4 4 4 4 4 8 8 4 4 4 4; white noise here.
  double w[2], ref[8];
  h.calls.clear();
  seed(2);
  zu::ArgList hac;
  hac.i32(1).i32(0).i32(0).ptr(nullptr).ptr(nullptr).f64(1.0).f64(1.0).i32(2).ptr(w).ptr(ref).ptr(&rec);
  lib().call<void>("g05hac_zudl", hac);
  EXPECT_EQ(hac.read(), 11);
  ASSERT_EQ(h.calls.size(), 1u);
  EXPECT_EQ(h.calls[0], std::make_pair(0, std::string("g05hac")));
  // Reseeding with 2 makes w[0] equal the first g05ddc(1.0, 1.0) draw of that stream.
  seed(2);
  zu::ArgList ddc;
  ddc.f64(1.0).f64(1.0);
  EXPECT_EQ(w[0], lib().call<double>("g05ddc_zudl", ddc));
  // GARCH-type: 4 4 4 4 8 4 4 4 4 4, each with the handler swapped.
  const double theta[3] = {0.2, 0.1, 0.5};
  double ht[3], et[3], rvec[6];
  for (const char *name : {"g05hkc", "g05hlc", "g05hmc"}) {
    h.calls.clear();
    zu::ArgList garch;
    garch.i32(3).i32(1).i32(1).ptr(theta).f64(0.1).ptr(ht).ptr(et).i32(Qel_Garch_Fcall_True).ptr(rvec).ptr(&rec);
    lib().call<void>((std::string(name) + "_zudl").c_str(), garch);
    EXPECT_EQ(garch.read(), 10);
    EXPECT_EQ(rec.handler, h.as_handler());
    ASSERT_EQ(h.calls.size(), 1u) << name;
    EXPECT_EQ(h.calls[0], std::make_pair(0, std::string(name)));
    // alpha_0 + beta_1 alpha_0, and alpha_1 gamma^2 for the shifted form.
    EXPECT_NEAR(ht[0], std::string(name) == "g05hkc" ? 0.301 : 0.3, 1e-15) << name;
    h.calls.clear();
    zu::ArgList bad;
    // Changing only the first argument from 3 to 2 gives QE_2_INT_ARG_LT for each of the three
    // routines.
    bad.i32(2).i32(1).i32(1).ptr(theta).f64(0.1).ptr(ht).ptr(et).i32(Qel_Garch_Fcall_True).ptr(rvec).ptr(&rec);
    lib().call<void>((std::string(name) + "_zudl").c_str(), bad);
    ASSERT_EQ(h.calls.size(), 1u) << name;
    EXPECT_EQ(h.calls[0], std::make_pair(static_cast<int>(QE_2_INT_ARG_LT), std::string(name)));
  }
  // The host must count no bad interpreter uses over the whole test.
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
