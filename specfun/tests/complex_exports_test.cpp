// The complex-result exports of the special functions (s14afc_zudl,
// s14agc_zudl, s15ddc_zudl), called through the stand-in host exactly as
// the interpreter calls them: the host's result pointer first, then the
// argument list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "specfun/qel_specfun.h"
#include "specfun/tests/call_helpers.h"
#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

using qel::specfun_test::same_bits;

// The result slot sits between two guards; the export must write all 16
// bytes of the slot, nothing around it, and hand back its address.
struct Slot {
  unsigned char before[16];
  QelComplex value;
  unsigned char after[16];
};

void expect_written(const Slot &slot, const QelComplex *returned, QelComplex want, const char *name) {
  EXPECT_EQ(returned, &slot.value) << name;
  EXPECT_TRUE(same_bits(slot.value.re, want.re) && same_bits(slot.value.im, want.im))
      << name << ": got (" << slot.value.re << ", " << slot.value.im << "), want (" << want.re << ", " << want.im
      << ")";
  for (unsigned char b : slot.before) EXPECT_EQ(b, 0xA5) << name;
  for (unsigned char b : slot.after) EXPECT_EQ(b, 0xA5) << name;
}

TEST(SpecfunComplexExports, PsiOfComplexArgument) {
  for (int k : {0, 3}) {
    Slot slot;
    std::memset(&slot, 0xA5, sizeof slot);
    QelErrorRecord rec{};
    rec.code = 9;
    zu::ArgList args;
    args.cplx(-2.5, 0.75).i32(k).ptr(&rec);
    const QelComplex *r = qel::testing::library().call_complex("s14afc_zudl", &slot.value, args);
    expect_written(slot, r, s14afc(QelComplex{-2.5, 0.75}, k, nullptr), "s14afc_zudl");
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(args.started(), 1);
    EXPECT_EQ(args.read(), 3);
    EXPECT_EQ(args.ended(), 1);
  }
  // A failure reaches the script's record; the result is (0, 0).
  Slot slot;
  std::memset(&slot, 0xA5, sizeof slot);
  QelErrorRecord rec{};
  zu::ArgList args;
  args.cplx(1, 0).i32(5).ptr(&rec);
  const QelComplex *r = qel::testing::library().call_complex("s14afc_zudl", &slot.value, args);
  expect_written(slot, r, QelComplex{0, 0}, "s14afc_zudl");
  EXPECT_EQ(rec.code, 90);
  EXPECT_STREQ(rec.message, "QE_INT:\n  On entry, k = 5.\n  Constraint: 0 <= k <= 4.");
}

TEST(SpecfunComplexExports, LogGammaAndFaddeeva) {
  struct Export {
    const char *name;
    QelComplex (*fn)(QelComplex, QelErrorRecord *);
    QelComplex z;
  };
  const Export exports[] = {
      {"s14agc_zudl", s14agc, QelComplex{-3.25, 1.5}},
      {"s15ddc_zudl", s15ddc, QelComplex{0.5, -2.0}},
  };
  for (const Export &e : exports) {
    Slot slot;
    std::memset(&slot, 0xA5, sizeof slot);
    QelErrorRecord rec{};
    rec.code = 4;
    zu::ArgList args;
    args.cplx(e.z.re, e.z.im).ptr(&rec);
    const QelComplex *r = qel::testing::library().call_complex(e.name, &slot.value, args);
    expect_written(slot, r, e.fn(e.z, nullptr), e.name);
    EXPECT_EQ(rec.code, 0) << e.name;
    EXPECT_EQ(args.read(), 2);
    EXPECT_EQ(args.ended(), 1);
  }
  // The decoded failures arrive in the script's record.
  QelErrorRecord rec{};
  Slot slot;
  std::memset(&slot, 0xA5, sizeof slot);
  zu::ArgList args;
  args.cplx(1, -30).ptr(&rec);
  qel::testing::library().call_complex("s15ddc_zudl", &slot.value, args);
  EXPECT_EQ(rec.code, 723);
  EXPECT_EQ(rec.errnum, 3);
  QelErrorRecord rec2{};
  zu::ArgList args2;
  args2.cplx(-4, 0).ptr(&rec2);
  qel::testing::library().call_complex("s14agc_zudl", &slot.value, args2);
  EXPECT_EQ(rec2.code, 725);
  EXPECT_STREQ(rec2.message,
               "QE_TOO_CLOSE_INTEGER:\n    On entry, z.re is 'too close' to a non-positive integer when\n"
               "    z.im = 0.0: z.re = -4.00000E+00, nint(z.re) = -4.");
  EXPECT_EQ(zu::bad_interpreter_uses(), 0);
}

}  // namespace QEL_UNITY_ID
}  // namespace
