// The special functions' exports, called through the stand-in host exactly
// as the interpreter calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "specfun/qel_specfun.h"
#include "specfun/tests/call_helpers.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using Plain = double (*)(double);
using WithRecord = double (*)(double, QelErrorRecord *);

// Pairs a host export name with the direct routine whose result it must reproduce bit for bit;
// exports of this kind read one double and nothing else.
struct PlainExport {
  const char *name;
  Plain fn;
};
// Same pairing for routines that also take an error record, so each export must read two
// arguments: the double, then the record pointer.
struct RecordExport {
  const char *name;
  WithRecord fn;
};

const PlainExport kPlain[] = {
    {"s10aac_zudl", s10aac}, {"s11abc_zudl", s11abc}, {"s15abc_zudl", s15abc}, {"s15acc_zudl", s15acc},
    {"s15adc_zudl", s15adc}, {"s15aec_zudl", s15aec}, {"s15afc_zudl", s15afc},
    // Scaled modified Bessel functions I0 and I1.
    {"s18cec_zudl", s18cec}, {"s18cfc_zudl", s18cfc},
    // Si and the Fresnel integrals.
    {"s13adc_zudl", s13adc}, {"s20acc_zudl", s20acc}, {"s20adc_zudl", s20adc},
};
const RecordExport kWithRecord[] = {
    {"s01bac_zudl", s01bac}, {"s07aac_zudl", s07aac}, {"s10abc_zudl", s10abc},
    {"s10acc_zudl", s10acc}, {"s11aac_zudl", s11aac}, {"s11acc_zudl", s11acc},
    // Bessel, Airy and modified Bessel functions.
    {"s17acc_zudl", s17acc}, {"s17adc_zudl", s17adc}, {"s17aec_zudl", s17aec},
    {"s17afc_zudl", s17afc}, {"s17agc_zudl", s17agc}, {"s17ahc_zudl", s17ahc},
    {"s17ajc_zudl", s17ajc}, {"s17akc_zudl", s17akc}, {"s18acc_zudl", s18acc},
    {"s18adc_zudl", s18adc}, {"s18aec_zudl", s18aec}, {"s18afc_zudl", s18afc},
    {"s18ccc_zudl", s18ccc}, {"s18cdc_zudl", s18cdc},
    // E1, Ci and the Kelvin functions.
    {"s13aac_zudl", s13aac}, {"s13acc_zudl", s13acc}, {"s19aac_zudl", s19aac},
    {"s19abc_zudl", s19abc}, {"s19acc_zudl", s19acc}, {"s19adc_zudl", s19adc},
};

using qel::specfun_test::same_bits;

// Each plain export is called at six points through the host and must give the direct routine's
// exact bits while starting, reading and ending its argument list once each. The count of bad
// interpreter uses is checked once, after every call.
TEST(SpecfunExports, PlainExportsGiveTheRoutinesValues) {
  for (const auto &e : kPlain) {
    for (double x : {-3.7, -0.4, 0.0, 0.55, 1.2, 5.5}) {
      zu::ArgList args;
      args.f64(x);
      const double v = qel::testing::library().call<double>(e.name, args);
      EXPECT_TRUE(same_bits(v, e.fn(x))) << e.name << " at " << x;
      EXPECT_EQ(args.started(), 1);
      EXPECT_EQ(args.read(), 1);
      EXPECT_EQ(args.ended(), 1);
    }
  }
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

TEST(SpecfunExports, ExportsWithARecordPassItThrough) {
  for (const auto &e : kWithRecord) {
    for (double x : {0.25, 1.5}) {
      // The test expects success from each call, so these two routines get other arguments: s11aac
      // is called at 0.25 and -0.75, and s11acc at 1.5 and 3.0.
      if (std::strcmp(e.name, "s11aac_zudl") == 0 && x > 1) x = -0.75;
      if (std::strcmp(e.name, "s11acc_zudl") == 0 && x < 1) x = 3.0;
      QelErrorRecord rec{};
      // A nonzero code seeded here means a code of 0 afterwards can only come from the export
      // writing the record it was handed.
      rec.code = 44;
      zu::ArgList args;
      args.f64(x).ptr(&rec);
      const double v = qel::testing::library().call<double>(e.name, args);
      // The direct call gets no record; only its value is compared, while the record passed
      // through the host is checked separately.
      EXPECT_TRUE(same_bits(v, e.fn(x, nullptr))) << e.name << " at " << x;
      EXPECT_EQ(rec.code, 0) << e.name;
      EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.");
      EXPECT_EQ(args.read(), 2);
      EXPECT_EQ(args.ended(), 1);
    }
  }
}

TEST(SpecfunExports, FailureReachesTheScriptsRecord) {
  QelErrorRecord rec{};
  zu::ArgList args;
  // 709 lies above the bound of 708 that the message states, so the record gets code 7, yet a
  // finite value near 1.5e307 is still returned.
  args.f64(709.0).ptr(&rec);
  const double v = qel::testing::library().call<double>("s10acc_zudl", args);
  EXPECT_EQ(rec.code, 7);
  EXPECT_STREQ(rec.message, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  708: x = 709.");
  EXPECT_NEAR(v, 1.5116915721380276e307, 1e293);
}

// No wrapper of the file swaps the handler: the reporter calls the
// script's own handler, which sees its record unchanged.
const QelErrorRecord *g_record;
QelErrorHandler g_handler_seen;
int g_calls;
std::string g_routine;
// Counts calls, stores the routine name it is given and reads the handler back out of the record
// at the moment of the report.
void record_handler(const char *, int, const char *routine) {
  ++g_calls;
  g_handler_seen = g_record->handler;
  g_routine = routine;
}

TEST(SpecfunExports, HandlerIsLeftInTheRecord) {
  // Both the success at 0.5 and the failure at -2.0, code 6, must reach the handler exactly once.
  for (double x : {0.5, -2.0}) {  // a success and a failure
    QelErrorRecord rec{};
    rec.handler = record_handler;
    g_record = &rec;
    g_calls = 0;
    g_handler_seen = nullptr;
    zu::ArgList args;
    args.f64(x).ptr(&rec);
    qel::testing::library().call<double>("s01bac_zudl", args);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_handler_seen, &record_handler);
    EXPECT_EQ(rec.handler, &record_handler);
    EXPECT_EQ(g_routine, "s01bac");
    EXPECT_EQ(rec.code, x > 0 ? 0 : 6);
  }
}

TEST(SpecfunExports, AbsentRoutineReadsItsArgumentsAndTouchesNothing) {
  int words[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  zu::ArgList args;
  // 3 complex values, 4 integers and 5 pointers: the 12 reads expected below.
  args.cplx(1, 2).cplx(3, 4).cplx(5, 6);
  for (int k = 0; k < 4; ++k) args.i32(k);
  for (int k = 0; k < 5; ++k) args.ptr(&words[k]);
  // The raw symbol is called with the list's handle, because this export returns nothing and so
  // cannot go through call<double>.
  auto fn = reinterpret_cast<void (*)(void *)>(qel::testing::library().symbol("s23aac_zudl"));
  ASSERT_NE(fn, nullptr);
  fn(args.handle());
  EXPECT_EQ(args.started(), 1);
  EXPECT_EQ(args.read(), 12);
  EXPECT_EQ(args.ended(), 1);
  // All nine words must keep their values, both the five passed as pointers and the four never
  // passed.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(words[k], k + 1);
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
