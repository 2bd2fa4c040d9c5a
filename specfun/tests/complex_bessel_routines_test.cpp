// The public routines of the complex Bessel and Airy functions seen from a
// script's side: their own argument checks in order, the workers' failures
// decoded into the routines' codes and messages (the values shown as the
// workers edited them), the warnings that come with results, and success.
//
// The limits behind the messages follow from the double format: bound =
// 1073741823.5 (half the largest integer), half bound = sqrt(bound) =
// 32767.99998, elim = 2.303 (1021 log10 2 - 3) = 700.9218, ufl = exp(-elim)
// = 3.92223e-305; for the Airy functions bound2 = bound^(2/3) = 1048576.0
// and sqrt(bound2) = 1024.0.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "specfun/qel_specfun.h"

namespace {
namespace QEL_UNITY_ID {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const QelComplex kMark = {777.0, -777.0};  // an output the routine has not written
constexpr int kUntouched = -77;               // errnum before the call

// What a call hands back: its outputs (cy, b, ai or bi), each first set to
// kMark.
using Call = std::function<std::vector<QelComplex>(QelErrorRecord *)>;
using SequenceFn = void (*)(double, QelComplex, int, Qel_ResultScale, QelComplex[], int *, QelErrorRecord *);

// Room for n members; a count that is not positive, or too large to be
// written, gets one slot that the routine must leave alone.
std::vector<QelComplex> room(std::int64_t n) { return std::vector<QelComplex>(n > 0 && n < 100000 ? n : 1, kMark); }

Call sequence(SequenceFn f, double fnu, QelComplex z, int n, Qel_ResultScale scal = Qel_UnscaleRes) {
  return [=](QelErrorRecord *rec) {
    std::vector<QelComplex> cy = room(n);
    int nz = -1;
    f(fnu, z, n, scal, cy.data(), &nz, rec);
    return cy;
  };
}

Call hankel(int m, double fnu, QelComplex z, int n, Qel_ResultScale scal = Qel_UnscaleRes) {
  return [=](QelErrorRecord *rec) {
    std::vector<QelComplex> cy = room(n);
    int nz = -1;
    s17dlc(m, fnu, z, n, scal, cy.data(), &nz, rec);
    return cy;
  };
}

Call airy_ai(Qel_DerivChoice deriv, QelComplex z, Qel_ResultScale scal) {
  return [=](QelErrorRecord *rec) {
    std::vector<QelComplex> ai = {kMark};
    int nz = -1;
    s17dgc(deriv, z, scal, ai.data(), &nz, rec);
    return ai;
  };
}

Call airy_bi(Qel_DerivChoice deriv, QelComplex z, Qel_ResultScale scal) {
  return [=](QelErrorRecord *rec) {
    std::vector<QelComplex> bi = {kMark};
    s17dhc(deriv, z, scal, bi.data(), rec);
    return bi;
  };
}

Call j_run(QelComplex z, double a, int nl) {
  return [=](QelErrorRecord *rec) {
    const std::int64_t members = std::abs(static_cast<std::int64_t>(nl)) + 1;
    std::vector<QelComplex> b = room(members <= 102 ? members : 0);
    s18gkc(z, a, nl, b.data(), rec);
    return b;
  };
}

// The null outputs, one call each.
std::vector<QelComplex> null_cy(SequenceFn f, QelErrorRecord *rec) {
  int nz;
  f(0.5, {1.0, 1.0}, 2, Qel_UnscaleRes, nullptr, &nz, rec);
  return {};
}
std::vector<QelComplex> null_nz(SequenceFn f, QelErrorRecord *rec) {
  std::vector<QelComplex> cy = room(2);
  f(0.5, {1.0, 1.0}, 2, Qel_UnscaleRes, cy.data(), nullptr, rec);
  return cy;
}

enum class Outputs {
  kUntouched,  // every output still kMark: the routine did not get as far as the worker
  kComputed,   // every output written and finite
  kAny,        // not defined after the failure
};

struct Case {
  const char *label;
  Call call;
  int code;
  int errnum;  // kUntouched: the routine's own check, errnum left alone
  const char *message;
  Outputs outputs;
};

void run(const Case &c) {
  QelErrorRecord rec{};
  rec.code = -5;
  rec.errnum = kUntouched;
  const std::vector<QelComplex> out = c.call(&rec);
  EXPECT_EQ(rec.code, c.code) << c.label;
  EXPECT_EQ(rec.errnum, c.errnum) << c.label;
  EXPECT_EQ(std::string(rec.message), c.message) << c.label;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const QelComplex v = out[k];
    const bool marked = v.re == kMark.re && v.im == kMark.im;
    if (c.outputs == Outputs::kUntouched) {
      EXPECT_TRUE(marked) << c.label << ": member " << k << " written";
    } else if (c.outputs == Outputs::kComputed) {
      EXPECT_FALSE(marked) << c.label << ": member " << k << " not written";
      EXPECT_TRUE(std::isfinite(v.re) && std::isfinite(v.im)) << c.label << ": member " << k;
    }
  }
}

const char kBadCy[] = "QE_BAD_PARAM:\n  On entry, parameter cy had an illegal value.";
const char kBadNz[] = "QE_BAD_PARAM:\n  On entry, parameter nz had an illegal value.";
const char kBadScal[] = "QE_BAD_PARAM:\n  On entry, parameter scal had an illegal value.";
const char kBadDeriv[] = "QE_BAD_PARAM:\n  On entry, parameter deriv had an illegal value.";
const char kZero[] = "QE_COMPLEX_ZERO:\n    On entry, z = (0.0,0.0).";
const char kTermination[] = "QE_TERMINATION_FAILURE:\n    No computation - algorithm termination condition not met.";
const char kNoError[] = "QE_NOERROR:\n  No error.";

// ---------------------------------------------------------------------------
// The routines' own checks: null outputs, illegal enum values, the count
// that sizes the workspace of the Y routine.

TEST(ComplexBesselRoutines, OwnChecksInOrder) {
  const Qel_ResultScale bad_scal = 1603;
  const Case cases[] = {
      {"s17dcc cy", [](QelErrorRecord *r) { return null_cy(s17dcc, r); }, 70, kUntouched, kBadCy, Outputs::kAny},
      {"s17dec cy", [](QelErrorRecord *r) { return null_cy(s17dec, r); }, 70, kUntouched, kBadCy, Outputs::kAny},
      {"s18dcc cy", [](QelErrorRecord *r) { return null_cy(s18dcc, r); }, 70, kUntouched, kBadCy, Outputs::kAny},
      {"s17dcc nz", [](QelErrorRecord *r) { return null_nz(s17dcc, r); }, 70, kUntouched, kBadNz,
       Outputs::kUntouched},
      {"s17dec nz", [](QelErrorRecord *r) { return null_nz(s17dec, r); }, 70, kUntouched, kBadNz,
       Outputs::kUntouched},
      {"s18dcc nz", [](QelErrorRecord *r) { return null_nz(s18dcc, r); }, 70, kUntouched, kBadNz,
       Outputs::kUntouched},
      {"s17dlc cy",
       [](QelErrorRecord *r) {
         int nz;
         s17dlc(1, 0.5, {1.0, 1.0}, 2, Qel_UnscaleRes, nullptr, &nz, r);
         return std::vector<QelComplex>{};
       },
       70, kUntouched, kBadCy, Outputs::kAny},
      {"s17dlc nz",
       [](QelErrorRecord *r) {
         std::vector<QelComplex> cy = room(2);
         s17dlc(1, 0.5, {1.0, 1.0}, 2, Qel_UnscaleRes, cy.data(), nullptr, r);
         return cy;
       },
       70, kUntouched, kBadNz, Outputs::kUntouched},
      // scal: an illegal value, and a legal value of another enum type;
      // scal is looked at before n, m, fnu and z.
      {"s17dcc scal", sequence(s17dcc, 0.5, {1.0, 1.0}, 2, bad_scal), 70, kUntouched, kBadScal, Outputs::kUntouched},
      {"s17dcc scal before n", sequence(s17dcc, 0.5, {1.0, 1.0}, 0, Qel_Function), 70, kUntouched, kBadScal,
       Outputs::kUntouched},
      {"s17dec scal before fnu", sequence(s17dec, -1.0, {1.0, 1.0}, 2, 0), 70, kUntouched, kBadScal,
       Outputs::kUntouched},
      {"s18dcc scal before z", sequence(s18dcc, 0.5, {0.0, 0.0}, 2, -9999), 70, kUntouched, kBadScal,
       Outputs::kUntouched},
      {"s17dlc scal before m", hankel(3, 0.5, {1.0, 1.0}, 2, bad_scal), 70, kUntouched, kBadScal,
       Outputs::kUntouched},
      // The Y routine checks n itself, through the table's template.
      {"s17dcc n = 0", sequence(s17dcc, 0.5, {1.0, 1.0}, 0), 90, kUntouched,
       "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1.", Outputs::kUntouched},
      {"s17dcc n = -4 before z", sequence(s17dcc, 0.5, {0.0, 0.0}, -4), 90, kUntouched,
       "QE_INT:\n  On entry, n = -4.\n  Constraint: n >= 1.", Outputs::kUntouched},
      // A workspace of 2^28 complex values is 2^32 bytes: beyond what the
      // allocator takes, and not to be truncated to a small size.
      {"s17dcc workspace", sequence(s17dcc, 0.5, {1.0, 1.0}, 1 << 28), 73, kUntouched,
       "QE_ALLOC_FAIL:\n  Memory allocation failed.", Outputs::kUntouched},
      {"s17dcc workspace INT_MAX", sequence(s17dcc, 0.5, {1.0, 1.0}, INT_MAX), 73, kUntouched,
       "QE_ALLOC_FAIL:\n  Memory allocation failed.", Outputs::kUntouched},
      // Ai: ai, nz, deriv, scal in that order; Qel_NoDeriv is no choice.
      {"s17dgc ai",
       [](QelErrorRecord *r) {
         int nz;
         s17dgc(Qel_NoDeriv, {1.0, 0.0}, 0, nullptr, &nz, r);
         return std::vector<QelComplex>{};
       },
       70, kUntouched, "QE_BAD_PARAM:\n  On entry, parameter ai had an illegal value.", Outputs::kAny},
      {"s17dgc nz",
       [](QelErrorRecord *r) {
         std::vector<QelComplex> ai = {kMark};
         s17dgc(Qel_NoDeriv, {1.0, 0.0}, 0, ai.data(), nullptr, r);
         return ai;
       },
       70, kUntouched, kBadNz, Outputs::kUntouched},
      {"s17dgc NoDeriv before scal", airy_ai(Qel_NoDeriv, {1.0, 0.0}, 0), 70, kUntouched, kBadDeriv,
       Outputs::kUntouched},
      {"s17dgc NoDeriv", airy_ai(Qel_NoDeriv, {1.0, 0.0}, Qel_ScaleRes), 70, kUntouched, kBadDeriv,
       Outputs::kUntouched},
      {"s17dgc deriv 1601", airy_ai(Qel_ScaleRes, {1.0, 0.0}, Qel_ScaleRes), 70, kUntouched, kBadDeriv,
       Outputs::kUntouched},
      {"s17dgc scal", airy_ai(Qel_Deriv, {1.0, 0.0}, Qel_Function), 70, kUntouched, kBadScal, Outputs::kUntouched},
      // Bi: bi, deriv, scal.
      {"s17dhc bi",
       [](QelErrorRecord *r) {
         s17dhc(Qel_NoDeriv, {1.0, 0.0}, 0, nullptr, r);
         return std::vector<QelComplex>{};
       },
       70, kUntouched, "QE_BAD_PARAM:\n  On entry, parameter bi had an illegal value.", Outputs::kAny},
      {"s17dhc NoDeriv before scal", airy_bi(Qel_NoDeriv, {1.0, 0.0}, 0), 70, kUntouched, kBadDeriv,
       Outputs::kUntouched},
      {"s17dhc scal", airy_bi(Qel_Function, {1.0, 0.0}, 1600), 70, kUntouched, kBadScal, Outputs::kUntouched},
      // The J run checks only b; a, nl and z are the worker's.
      {"s18gkc b",
       [](QelErrorRecord *r) {
         s18gkc({0.0, 0.0}, -1.0, INT_MIN, nullptr, r);
         return std::vector<QelComplex>{};
       },
       70, kUntouched, "QE_BAD_PARAM:\n  On entry, parameter b had an illegal value.", Outputs::kAny},
  };
  for (const Case &c : cases) run(c);
}

// ---------------------------------------------------------------------------
// The workers' argument checks, as the routines decode them: the values
// appear as the workers edited them (E13.5 with a leading zero for fnu,
// integers without blanks, 1P,E13.5 for a).

TEST(ComplexBesselRoutines, WorkerArgumentChecks) {
  const char fnu_half[] = "QE_REAL:\n    On entry, fnu = -0.50000E+00.\nConstraint: fnu >= 0.";
  const char fnu_nan[] = "QE_REAL:\n    On entry, fnu = NaN.\nConstraint: fnu >= 0.";
  const char n_zero[] = "QE_INT:\n    On entry, n = 0.\nConstraint: n >= 1.";
  const char n_neg[] = "QE_INT:\n    On entry, n = -3.\nConstraint: n >= 1.";
  const QelComplex z = {1.25, -0.5};
  const Case cases[] = {
      // z = 0 fails for Y, H and K: first of the checks.
      {"s17dcc z = 0", sequence(s17dcc, -1.0, {0.0, 0.0}, 1), 133, 1, kZero, Outputs::kUntouched},
      {"s17dlc z = 0", hankel(3, -1.0, {0.0, 0.0}, 0), 133, 1, kZero, Outputs::kUntouched},
      {"s18dcc z = 0", sequence(s18dcc, -1.0, {0.0, -0.0}, 1), 133, 1, kZero, Outputs::kUntouched},
      // A negative order, and a NaN order, which fails the same check.
      {"s17dcc fnu", sequence(s17dcc, -0.5, z, 1), 100, 1, fnu_half, Outputs::kUntouched},
      {"s17dec fnu", sequence(s17dec, -0.5, z, 0), 100, 1, fnu_half, Outputs::kUntouched},
      {"s17dlc fnu", hankel(3, -0.5, z, 0), 100, 1, fnu_half, Outputs::kUntouched},
      {"s18dcc fnu", sequence(s18dcc, -0.5, z, 1), 100, 1, fnu_half, Outputs::kUntouched},
      {"s17dec fnu -1e5", sequence(s17dec, -123456.0, z, 1), 100, 1,
       "QE_REAL:\n    On entry, fnu = -0.12346E+06.\nConstraint: fnu >= 0.", Outputs::kUntouched},
      {"s17dcc fnu NaN", sequence(s17dcc, kNaN, z, 1), 100, 1, fnu_nan, Outputs::kUntouched},
      {"s17dec fnu NaN", sequence(s17dec, kNaN, z, 1), 100, 1, fnu_nan, Outputs::kUntouched},
      {"s17dlc fnu NaN", hankel(2, kNaN, z, 1), 100, 1, fnu_nan, Outputs::kUntouched},
      {"s18dcc fnu NaN", sequence(s18dcc, -kNaN, z, 1), 100, 1, fnu_nan, Outputs::kUntouched},
      // n, through the workers' own texts.
      {"s17dec n = 0", sequence(s17dec, 0.5, z, 0), 90, 1, n_zero, Outputs::kUntouched},
      {"s17dlc n = 0", hankel(3, 0.5, z, 0), 90, 1, n_zero, Outputs::kUntouched},
      {"s18dcc n = 0", sequence(s18dcc, 0.5, z, 0), 90, 1, n_zero, Outputs::kUntouched},
      {"s17dec n = -3", sequence(s17dec, 0.5, z, -3), 90, 1, n_neg, Outputs::kUntouched},
      {"s18dcc n = -3", sequence(s18dcc, 0.5, z, -3), 90, 1, n_neg, Outputs::kUntouched},
      // m only after z, fnu, scal and n have passed.
      {"s17dlc m = 3", hankel(3, 0.5, z, 2), 90, 1, "QE_INT:\n    On entry, m has illegal value: m = 3.",
       Outputs::kUntouched},
      {"s17dlc m = -1", hankel(-1, 0.5, z, 2), 90, 1, "QE_INT:\n    On entry, m has illegal value: m = -1.",
       Outputs::kUntouched},
      {"s17dlc m = 0", hankel(0, 0.5, z, 2), 90, 1, "QE_INT:\n    On entry, m has illegal value: m = 0.",
       Outputs::kUntouched},
      // The J run: a >= 0, a < 1, |nl| <= 101, then nl >= 0 at z = 0.
      {"s18gkc a < 0", j_run({0.0, 0.0}, -0.1, -200), 100, 1,
       "QE_REAL:\n    On entry, a = -1.00000E-01.\nConstraint: a >= 0.0.", Outputs::kUntouched},
      {"s18gkc a NaN", j_run(z, kNaN, 2), 100, 1, "QE_REAL:\n    On entry, a = NaN.\nConstraint: a >= 0.0.",
       Outputs::kUntouched},
      {"s18gkc a = 1", j_run({0.0, 0.0}, 1.0, -200), 100, 1,
       "QE_REAL:\n    On entry, a = 1.00000E+00.\nConstraint: a < 1.0.", Outputs::kUntouched},
      {"s18gkc a = 1234.5", j_run(z, 1234.5, 0), 100, 1,
       "QE_REAL:\n    On entry, a = 1.23450E+03.\nConstraint: a < 1.0.", Outputs::kUntouched},
      {"s18gkc nl = 102", j_run(z, 0.5, 102), 90, 1,
       "QE_INT:\n    On entry, abs(nl) = 102.\nConstraint: abs(nl) <= 101.", Outputs::kUntouched},
      {"s18gkc nl = -102 at z = 0", j_run({0.0, 0.0}, 0.5, -102), 90, 1,
       "QE_INT:\n    On entry, abs(nl) = 102.\nConstraint: abs(nl) <= 101.", Outputs::kUntouched},
      {"s18gkc nl = INT_MAX", j_run(z, 0.5, INT_MAX), 90, 1,
       "QE_INT:\n    On entry, abs(nl) = 2147483647.\nConstraint: abs(nl) <= 101.", Outputs::kUntouched},
      {"s18gkc nl = INT_MIN", j_run(z, 0.5, INT_MIN), 90, 1,
       "QE_INT:\n    On entry, abs(nl) = 2147483648.\nConstraint: abs(nl) <= 101.", Outputs::kUntouched},
      {"s18gkc nl = -3 at z = 0", j_run({0.0, 0.0}, 0.0, -3), 90, 1,
       "QE_INT:\n    On entry, z = (0.0,0.0) when nl < 0: nl = -3.", Outputs::kUntouched},
  };
  for (const Case &c : cases) run(c);
}

// ---------------------------------------------------------------------------
// Overflow, total loss of precision and the termination failure: no
// results; the values in the messages are the workers' (1P,E13.5, an
// exponent of three digits written without the E).

TEST(ComplexBesselRoutines, WorkerFailures) {
  const char az_total[] =
      "QE_TOTAL_PRECISION_LOSS:\n    No computation because abs(z) = 2.00000E+09 > 1.07374E+09.";
  const char fn_total[] =
      "QE_TOTAL_PRECISION_LOSS:\n    No computation because fnu + n - 1 = 2.00000E+09 > 1.07374E+09.";
  const char az_small[] = "QE_OVERFLOW_LIKELY:\n    No computation because abs(z) = 1.00000-306 < 3.92223-305.";
  const char fn_large[] = "QE_OVERFLOW_LIKELY:\n    No computation because fnu + n - 1 = 5.00000E+01 is too large.";
  const QelComplex big = {2.0e9, 0.0};
  const QelComplex tiny = {1.0e-306, 0.0};
  const QelComplex small = {1.0e-6, 0.0};
  const QelComplex nan_re = {kNaN, 1.0};
  const QelComplex nan_im = {1.0, kNaN};
  const Case cases[] = {
      // |z| or fnu + n - 1 beyond the bound.
      {"s17dcc |z|", sequence(s17dcc, 0.5, big, 2), 712, 5, az_total, Outputs::kAny},
      {"s17dec |z|", sequence(s17dec, 0.5, big, 2), 712, 4, az_total, Outputs::kAny},
      {"s17dlc |z|", hankel(2, 0.5, big, 2), 712, 5, az_total, Outputs::kAny},
      {"s18dcc |z|", sequence(s18dcc, 0.5, {0.0, -2.0e9}, 2, Qel_ScaleRes), 712, 5, az_total, Outputs::kAny},
      {"s17dcc fn", sequence(s17dcc, 2.0e9, {1.0, 1.0}, 1), 712, 5, fn_total, Outputs::kAny},
      {"s17dec fn", sequence(s17dec, 2.0e9 - 2.0, {1.0, 1.0}, 3), 712, 4, fn_total, Outputs::kAny},
      {"s17dlc fn", hankel(1, 2.0e9, {1.0, 1.0}, 1), 712, 5, fn_total, Outputs::kAny},
      {"s18dcc fn", sequence(s18dcc, 2.0e9, {1.0, 1.0}, 1), 712, 5, fn_total, Outputs::kAny},
      // |z| below ufl: H, K and Y (through H) would overflow.
      {"s17dcc tiny z", sequence(s17dcc, 0.0, tiny, 1), 710, 2, az_small, Outputs::kAny},
      {"s17dlc tiny z", hankel(1, 0.0, tiny, 1), 710, 2, az_small, Outputs::kAny},
      {"s18dcc tiny z", sequence(s18dcc, 0.0, {0.0, -1.0e-306}, 1), 710, 2, az_small, Outputs::kAny},
      // A large order at a small |z|: the pre-test finds overflow (the
      // order 50 reached by fnu 48 and n 3), and the uniform expansions do
      // for an order above fnul.
      {"s17dcc too large", sequence(s17dcc, 48.0, small, 3), 710, 3, fn_large, Outputs::kAny},
      {"s17dlc too large", hankel(2, 50.0, small, 1), 710, 3, fn_large, Outputs::kAny},
      {"s18dcc too large", sequence(s18dcc, 48.0, small, 3), 710, 3, fn_large, Outputs::kAny},
      {"s18dcc too large, 1 < fn <= 2", sequence(s18dcc, 1.5, {1.0e-300, 0.0}, 1), 710, 3,
       "QE_OVERFLOW_LIKELY:\n    No computation because fnu + n - 1 = 1.50000E+00 is too large.", Outputs::kAny},
      {"s18dcc too large, uniform", sequence(s18dcc, 200.0, {1.0, 0.5}, 1), 710, 3,
       "QE_OVERFLOW_LIKELY:\n    No computation because fnu + n - 1 = 2.00000E+02 is too large.", Outputs::kAny},
      {"s17dlc too large, uniform", hankel(1, 200.0, {1.0, 0.5}, 1), 710, 3,
       "QE_OVERFLOW_LIKELY:\n    No computation because fnu + n - 1 = 2.00000E+02 is too large.", Outputs::kAny},
      // K in the left half plane where the pre-test finds the members at
      // -z underflow (and so those at z overflow).
      {"s18dcc left half plane", sequence(s18dcc, 3.0, {-800.0, 1.0}, 2), 710, 3,
       "QE_OVERFLOW_LIKELY:\n    No computation because fnu + n - 1 = 4.00000E+00 is too large.", Outputs::kAny},
      // J unscaled with a large |Im z|; the value shown keeps its sign.
      {"s17dec Im z", sequence(s17dec, 0.5, {0.0, 800.0}, 2), 710, 2,
       "QE_OVERFLOW_LIKELY:\n    No computation because imag(z) = 8.00000E+02 > 7.00922E+02, scal = "
       "Qel_UnscaleRes.",
       Outputs::kAny},
      {"s17dec -Im z", sequence(s17dec, 0.5, {3.0, -800.0}, 2), 710, 2,
       "QE_OVERFLOW_LIKELY:\n    No computation because imag(z) = -8.00000E+02 > 7.00922E+02, scal = "
       "Qel_UnscaleRes.",
       Outputs::kAny},
      // A NaN argument: the termination failure, no computation.
      {"s17dcc NaN z", sequence(s17dcc, 0.5, nan_re, 2), 713, 6, kTermination, Outputs::kUntouched},
      {"s17dec NaN z", sequence(s17dec, 0.5, nan_im, 2), 713, 5, kTermination, Outputs::kUntouched},
      {"s17dlc NaN z", hankel(1, 0.5, nan_im, 2), 713, 6, kTermination, Outputs::kUntouched},
      {"s18dcc NaN z", sequence(s18dcc, 0.5, nan_re, 2, Qel_ScaleRes), 713, 6, kTermination, Outputs::kUntouched},
      // The Airy functions.
      {"s17dgc |z|", airy_ai(Qel_Function, {2.0e6, 0.0}, Qel_ScaleRes), 712, 4,
       "QE_TOTAL_PRECISION_LOSS:\n    No computation because abs(z) = 2.00000E+06 > 1.04858E+06.", Outputs::kAny},
      {"s17dhc |z|", airy_bi(Qel_Deriv, {0.0, -2.0e6}, Qel_ScaleRes), 712, 4,
       "QE_TOTAL_PRECISION_LOSS:\n    No computation because abs(z) = 2.00000E+06 > 1.04858E+06.", Outputs::kAny},
      {"s17dgc overflow", airy_ai(Qel_Function, {-100.0, 80.0}, Qel_UnscaleRes), 710, 2,
       "QE_OVERFLOW_LIKELY:\n    No computation because omega.re too large, where omega = (2/3) * z^((3/2)).",
       Outputs::kAny},
      {"s17dhc overflow", airy_bi(Qel_Function, {110.0, 5.0}, Qel_UnscaleRes), 710, 2,
       "QE_OVERFLOW_LIKELY:\n    No computation because z.re = 1.10000E+02 is too large when scal = "
       "Qel_UnscaleRes.",
       Outputs::kAny},
      {"s17dgc NaN z", airy_ai(Qel_Deriv, nan_re, Qel_UnscaleRes), 713, 5, kTermination, Outputs::kUntouched},
      {"s17dhc NaN z", airy_bi(Qel_Function, nan_im, Qel_ScaleRes), 713, 5, kTermination, Outputs::kUntouched},
      // The J run, with its own texts.
      {"s18gkc overflow", j_run({0.0, 800.0}, 0.5, -2), 710, 2,
       "QE_OVERFLOW_LIKELY:\n    Computation abandoned due to the likelihood of overflow.", Outputs::kAny},
      {"s18gkc |z|", j_run(big, 0.25, 3), 712, 4,
       "QE_TOTAL_PRECISION_LOSS:\n    Computation abandoned due to total loss of precision.", Outputs::kAny},
      {"s18gkc NaN z", j_run(nan_re, 0.25, -3), 713, 5,
       "QE_TERMINATION_FAILURE:\n    Computation abandoned due to failure to satisfy the termination condition.",
       Outputs::kUntouched},
  };
  for (const Case &c : cases) run(c);
}

// ---------------------------------------------------------------------------
// Warnings: code 711 with every result in place; errnum 3 for J, Ai, Bi and
// the J run, 4 for H, Y and K.

TEST(ComplexBesselRoutines, PrecisionWarningsComeWithResults) {
  const char az_loss[] =
      "QW_SOME_PRECISION_LOSS:\n    Results lack precision because abs(z) = 4.00000E+04 > 3.27680E+04.";
  const char fn_loss[] =
      "QW_SOME_PRECISION_LOSS:\n    Results lack precision because fnu + n - 1 = 3.27685E+04 > 3.27680E+04.";
  const char fn_loss_h[] =
      "QW_SOME_PRECISION_LOSS:\n    Results lack precision, fnu + n - 1 = 3.27685E+04 > 3.27680E+04.";
  const char airy_loss[] =
      "QW_SOME_PRECISION_LOSS:\n    Results lack precision because abs(z) = 2.00001E+03 > 1.02400E+03.";
  const QelComplex far = {40000.0, 0.0};
  // fnu + n - 1 just above the half bound, |z| a little below the order
  // (the functions neither overflow nor underflow there).
  const double fnu = 32766.5;
  const QelComplex near = {32500.0, 0.0};
  const Case cases[] = {
      {"s17dcc |z|", sequence(s17dcc, 0.5, far, 2), 711, 4, az_loss, Outputs::kComputed},
      {"s17dec |z|", sequence(s17dec, 0.5, {0.0, -40000.0}, 2, Qel_ScaleRes), 711, 3, az_loss, Outputs::kComputed},
      {"s17dlc |z|", hankel(1, 0.5, far, 2), 711, 4, az_loss, Outputs::kComputed},
      {"s18dcc |z|", sequence(s18dcc, 0.5, far, 2, Qel_ScaleRes), 711, 4, az_loss, Outputs::kComputed},
      {"s17dcc fn", sequence(s17dcc, fnu, near, 3), 711, 4, fn_loss_h, Outputs::kComputed},
      {"s17dec fn", sequence(s17dec, fnu, near, 3), 711, 3, fn_loss, Outputs::kComputed},
      {"s17dlc fn", hankel(2, fnu, near, 3), 711, 4, fn_loss_h, Outputs::kComputed},
      // K on the imaginary axis behaves as H there.
      {"s18dcc fn", sequence(s18dcc, fnu, {0.0, 32500.0}, 3), 711, 4, fn_loss, Outputs::kComputed},
      {"s17dgc |z|", airy_ai(Qel_Function, {2000.0, 5.0}, Qel_ScaleRes), 711, 3, airy_loss, Outputs::kComputed},
      {"s17dhc |z|", airy_bi(Qel_Deriv, {2000.0, 5.0}, Qel_ScaleRes), 711, 3, airy_loss, Outputs::kComputed},
      {"s18gkc |z|", j_run(far, 0.5, -2), 711, 3,
       "QW_SOME_PRECISION_LOSS:\n    Computation completed but some precision has been lost.", Outputs::kComputed},
  };
  for (const Case &c : cases) run(c);
}

// ---------------------------------------------------------------------------
// Success: code 0 with the table's text; the arguments at the edges of
// what the workers accept.

TEST(ComplexBesselRoutines, SuccessAtTheEdgesOfTheChecks) {
  const QelComplex z = {1.0, 0.5};
  const Case cases[] = {
      {"s17dec z = 0", sequence(s17dec, 0.0, {0.0, 0.0}, 3), 0, kUntouched, kNoError, Outputs::kComputed},
      {"s17dcc n = 1", sequence(s17dcc, 0.0, z, 1, Qel_ScaleRes), 0, kUntouched, kNoError, Outputs::kComputed},
      {"s17dlc m = 2", hankel(2, 0.0, z, 2), 0, kUntouched, kNoError, Outputs::kComputed},
      {"s18dcc", sequence(s18dcc, 0.25, z, 4), 0, kUntouched, kNoError, Outputs::kComputed},
      {"s17dgc", airy_ai(Qel_Deriv, z, Qel_UnscaleRes), 0, kUntouched, kNoError, Outputs::kComputed},
      {"s17dhc", airy_bi(Qel_Function, z, Qel_ScaleRes), 0, kUntouched, kNoError, Outputs::kComputed},
      {"s18gkc nl = 101", j_run(z, 0.0, 101), 0, kUntouched, kNoError, Outputs::kComputed},
      {"s18gkc nl = -101", j_run(z, 0.5, -101), 0, kUntouched, kNoError, Outputs::kComputed},
      {"s18gkc a = 0.999", j_run(z, 0.999, 4), 0, kUntouched, kNoError, Outputs::kComputed},
      {"s18gkc nl = 0 at z = 0", j_run({0.0, 0.0}, 0.0, 0), 0, kUntouched, kNoError, Outputs::kComputed},
      {"s18gkc nl = 5 at z = 0", j_run({0.0, 0.0}, 0.5, 5), 0, kUntouched, kNoError, Outputs::kComputed},
  };
  for (const Case &c : cases) run(c);
}

// J at z = 0: 1 for order 0, 0 for the positive orders; the J run at z = 0
// gives the same.
TEST(ComplexBesselRoutines, JAtZero) {
  QelErrorRecord rec{};
  QelComplex cy[3] = {kMark, kMark, kMark};
  int nz = -1;
  s17dec(0.0, {0.0, 0.0}, 3, Qel_UnscaleRes, cy, &nz, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(cy[0].re, 1.0);
  EXPECT_EQ(cy[0].im, 0.0);
  for (int k = 1; k < 3; ++k) {
    EXPECT_EQ(cy[k].re, 0.0);
    EXPECT_EQ(cy[k].im, 0.0);
  }
  QelComplex b[2] = {kMark, kMark};
  s18gkc({0.0, 0.0}, 0.0, 1, b, &rec);
  ASSERT_EQ(rec.code, 0);
  EXPECT_EQ(b[0].re, 1.0);
  EXPECT_EQ(b[1].re, 0.0);
  EXPECT_EQ(b[1].im, 0.0);
}

// Orders 0, -1, -2, -3 by reflection: J(-k, z) = (-1)^k J(k, z).
TEST(ComplexBesselRoutines, JRunReflectsNegativeIntegerOrders) {
  const QelComplex z = {1.5, 0.5};
  QelErrorRecord rec{};
  QelComplex b[4];
  s18gkc(z, 0.0, -3, b, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  QelComplex j[4];
  int nz = -1;
  s17dec(0.0, z, 4, Qel_UnscaleRes, j, &nz, &rec);
  ASSERT_EQ(rec.code, 0) << rec.message;
  for (int k = 0; k < 4; ++k) {
    const double sign = k % 2 == 0 ? 1.0 : -1.0;
    const double scale = std::hypot(j[k].re, j[k].im);
    EXPECT_NEAR(b[k].re, sign * j[k].re, 1e-14 * scale) << k;
    EXPECT_NEAR(b[k].im, sign * j[k].im, 1e-14 * scale) << k;
  }
}

// A warning is a failure to a routine without a record: it is printed and
// the process ends.
TEST(ComplexBesselRoutinesDeathTest, WarningWithoutARecordEndsTheProcess) {
  QelComplex ai;
  int nz;
  EXPECT_DEATH(s17dgc(Qel_Function, {2000.0, 5.0}, Qel_ScaleRes, &ai, &nz, nullptr),
               "Warning from QEL routine s17dgc:\nQW_SOME_PRECISION_LOSS:\n    Results lack precision .*\n"
               "\\.\\.\\.Program Aborted");
}

}  // namespace QEL_UNITY_ID
}  // namespace
