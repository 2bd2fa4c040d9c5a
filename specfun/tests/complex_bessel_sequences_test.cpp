// Accuracy of the public routines of the complex Bessel family: sequences of
// J (s17dec), Y (s17dcc), H(1) and H(2) (s17dlc) and K (s18dcc) against
// mpmath in every region of the plane, for large orders and in the band
// where the routines warn of lost precision; the Wronskian, the relations
// between J, Y and the Hankel functions, the three-term recurrence and K
// through H at a rotated argument on computed values; the J run of s18gkc
// with negative orders; Ai and Bi through s17dgc and s17dhc; the by-value J
// and Y workers against the public routines.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/enum_values.h"
#include "specfun/internal_complex_bessel.h"
#include "specfun/qel_specfun.h"
#include "specfun/tests/complex_airy_bi_reference.h"
#include "specfun/tests/complex_bessel_reference.h"
#include "specfun/tests/complex_bessel_sequences_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::RegionBound;
using qel::reference::ReferenceCase;
using cplx = std::complex<double>;

constexpr int kMaxN = 64;
// |z| or fnu + n - 1 beyond this: results with the precision warning.
const double kHalfBound = std::sqrt(1073741823.5);

enum class Fn { kJ, kY, kH1, kH2, kK };

const char *routine_of(Fn f) {
  switch (f) {
    case Fn::kJ: return "s17dec";
    case Fn::kY: return "s17dcc";
    case Fn::kH1: return "s17dlc(1)";
    case Fn::kH2: return "s17dlc(2)";
    case Fn::kK: return "s18dcc";
  }
  return "";
}

struct Sequence {
  QelComplex cy[kMaxN];
  int nz = -1;
  QelErrorRecord fail{};

  cplx operator[](int k) const { return {cy[k].re, cy[k].im}; }
};

Sequence sequence(Fn f, double fnu, cplx z, int n, bool scaled) {
  Sequence s;
  for (auto &v : s.cy) v = {7.0, 7.0};
  const QelComplex zz = {z.real(), z.imag()};
  const Qel_ResultScale scal = scaled ? Qel_ScaleRes : Qel_UnscaleRes;
  switch (f) {
    case Fn::kJ: s17dec(fnu, zz, n, scal, s.cy, &s.nz, &s.fail); break;
    case Fn::kY: s17dcc(fnu, zz, n, scal, s.cy, &s.nz, &s.fail); break;
    case Fn::kH1: s17dlc(1, fnu, zz, n, scal, s.cy, &s.nz, &s.fail); break;
    case Fn::kH2: s17dlc(2, fnu, zz, n, scal, s.cy, &s.nz, &s.fail); break;
    case Fn::kK: s18dcc(fnu, zz, n, scal, s.cy, &s.nz, &s.fail); break;
  }
  return s;
}

// The code and failure number a call in the table must end with: success,
// or the precision warning beyond the half bound (failure 3 of the J
// worker, 4 of the others).
struct Status {
  int code;
  int errnum;
};

Status expected_status(Fn f, cplx z, double fnu, int n) {
  if (std::abs(z) > kHalfBound || fnu + n - 1 > kHalfBound) return {711, f == Fn::kJ ? 3 : 4};
  return {0, 0};
}

// Case layout of the sequence tables: (Re z, Im z, fnu, kode + 10 m + 1000 n).
struct Member {
  int n, m, kode;
};

Member decode(const ReferenceCase &c) {
  const int sel = static_cast<int>(c.arg[3]);
  return {sel / 1000, (sel % 1000) / 10, sel % 10};
}

// Collects wrong statuses during a sweep and reports the first.
struct StatusCheck {
  int wrong = 0;
  std::string first;

  void check(const Sequence &s, Status want, const std::string &what) {
    if (s.fail.code == want.code && (want.code == 0 || s.fail.errnum == want.errnum) && s.nz == 0) return;
    if (wrong++ == 0) {
      first = what + ": code " + std::to_string(s.fail.code) + " errnum " + std::to_string(s.fail.errnum) +
              " nz " + std::to_string(s.nz) + " (want code " + std::to_string(want.code) + " errnum " +
              std::to_string(want.errnum) + ")\n" + s.fail.message;
    }
  }
  ~StatusCheck() { EXPECT_EQ(wrong, 0) << first; }
};

std::string case_text(const ReferenceCase &c) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "z = (%.17g, %.17g), fnu = %.17g, sel = %g", c.arg[0], c.arg[1], c.arg[2], c.arg[3]);
  return buf;
}

void sweep_function(const char *label, Fn f, const std::vector<RegionBound> &bounds) {
  using qel::reference::complex_bessel_sequences::kRegions;
  StatusCheck status;
  for (const bool re : {true, false}) {
    const std::string name = std::string(label) + (re ? "_re" : "_im");
    const std::string routine = std::string(routine_of(f)) + " " + name;
    qel::accuracy::sweep(kRegions, name.c_str(), routine.c_str(), bounds, [&](const ReferenceCase &c) {
      const Member mb = decode(c);
      const cplx z(c.arg[0], c.arg[1]);
      const Sequence s = sequence(f, c.arg[2], z, mb.n, mb.kode == 2);
      status.check(s, expected_status(f, z, c.arg[2], mb.n), routine + " " + case_text(c));
      return re ? s.cy[mb.m].re : s.cy[mb.m].im;
    });
  }
}

// Errors in units of 2^-52 of |f| max(1, |z f'/f|): the normwise error that
// a rounding of z alone causes; each bound is about one and a half times
// the worst measured (either part).  Within ten members the worst are
// about 20 units where |z| is between 2 and rl (about 21.8: the Miller and
// Wronskian paths of I and the K continuation), a few units elsewhere, up
// to 20 for the uniform expansions; the long sequences (25 to 60 members)
// gather rounding along the recurrence, up to about 85 units for the
// members furthest from where it starts; J on the negative real axis
// reaches about 100 units at z = -15, order 3.3 (the route through I at
// an imaginary argument of the middle band).
TEST(ComplexBesselSequences, JAgainstMpmath) {
  sweep_function("besselj", Fn::kJ,
                 {{"near_right", 12},
                  {"near_left", 10},
                  {"middle_right", 32},
                  {"middle_left", 24},
                  {"far_right", 4},
                  {"far_left", 4},
                  {"negative_axis", 128},
                  {"imaginary_axis", 4},
                  {"long", 96},
                  {"large_order", 20},
                  {"precision_warning", 10}});
}

TEST(ComplexBesselSequences, YAgainstMpmath) {
  sweep_function("bessely", Fn::kY,
                 {{"near_right", 8},
                  {"near_left", 8},
                  {"middle_right", 24},
                  {"middle_left", 24},
                  {"far_right", 4},
                  {"far_left", 4},
                  {"negative_axis", 10},
                  {"imaginary_axis", 4},
                  {"long", 80},
                  {"large_order", 24},
                  {"precision_warning", 10}});
}

TEST(ComplexBesselSequences, H1AgainstMpmath) {
  sweep_function("hankel1", Fn::kH1,
                 {{"near_right", 8},
                  {"near_left", 6},
                  {"middle_right", 28},
                  {"middle_left", 24},
                  {"far_right", 3},
                  {"far_left", 2},
                  {"negative_axis", 3},
                  {"imaginary_axis", 3},
                  {"long", 16},
                  {"large_order", 16},
                  {"precision_warning", 8}});
}

TEST(ComplexBesselSequences, H2AgainstMpmath) {
  sweep_function("hankel2", Fn::kH2,
                 {{"near_right", 8},
                  {"near_left", 8},
                  {"middle_right", 3},
                  {"middle_left", 24},
                  {"far_right", 3},
                  {"far_left", 4},
                  {"negative_axis", 24},
                  {"imaginary_axis", 4},
                  {"long", 128},
                  {"large_order", 32},
                  {"precision_warning", 10}});
}

TEST(ComplexBesselSequences, KAgainstMpmath) {
  sweep_function("besselk", Fn::kK,
                 {{"near_right", 8},
                  {"near_left", 10},
                  {"middle_right", 2},
                  {"middle_left", 32},
                  {"far_right", 1},
                  {"far_left", 2},
                  {"negative_axis", 3},
                  {"imaginary_axis", 2},
                  {"long", 20},
                  {"large_order", 8},
                  {"precision_warning", 4}});
}

// On the negative real axis Im z = -0 is the same side as +0: both give the
// principal branch, arg z = pi, for every function (the tables hold both).
TEST(ComplexBesselSequences, NegativeZeroImaginaryPartIsTheUpperSide) {
  for (const Fn f : {Fn::kJ, Fn::kY, Fn::kH1, Fn::kH2, Fn::kK}) {
    for (const bool scaled : {false, true}) {
      const Sequence up = sequence(f, 0.7, {-4.0, 0.0}, 3, scaled);
      const Sequence down = sequence(f, 0.7, {-4.0, -0.0}, 3, scaled);
      ASSERT_EQ(up.fail.code, 0) << routine_of(f);
      ASSERT_EQ(down.fail.code, 0) << routine_of(f);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(up[k], down[k]) << routine_of(f) << " member " << k;
      }
    }
  }
}

// J at z = 0: 1 for order 0, else 0, for either scaling.
TEST(ComplexBesselSequences, JAtZero) {
  for (const bool scaled : {false, true}) {
    Sequence s = sequence(Fn::kJ, 0.0, {0.0, 0.0}, 3, scaled);
    EXPECT_EQ(s.fail.code, 0);
    EXPECT_EQ(s[0], cplx(1.0, 0.0));
    EXPECT_EQ(s[1], cplx(0.0, 0.0));
    EXPECT_EQ(s[2], cplx(0.0, 0.0));
    s = sequence(Fn::kJ, 0.5, {0.0, 0.0}, 2, scaled);
    EXPECT_EQ(s.fail.code, 0);
    EXPECT_EQ(s[0], cplx(0.0, 0.0));
    EXPECT_EQ(s[1], cplx(0.0, 0.0));
  }
}

// ---------------------------------------------------------------------------
// Identities on computed values, each error measured against the sum of the
// magnitudes of the terms combined, in units of 2^-52.  Worst measured: the
// Wronskian 19, H = J +- iY 16, the recurrence 3.3, K through H 2.7.

struct IdentityPoint {
  cplx z;
  double fnu;
};

const IdentityPoint kIdentityPoints[] = {
    {{1.5, 0.5}, 0.0},    {{0.3, -0.2}, 0.25},  {{-2.0, 3.0}, 1.0},   {{10.0, -4.0}, 2.5},
    {{25.0, 25.0}, 0.6},  {{-40.0, -1.0}, 3.3}, {{0.0, 5.0}, 0.5},    {{-7.0, 0.0}, 1.75},
    {{3.0, 0.0}, 12.0},   {{60.0, 8.0}, 30.0},  {{-0.05, 0.02}, 0.1}, {{120.0, -90.0}, 100.5},
    {{-15.0, -15.0}, 7.5}};

double units(cplx err, double size) { return std::abs(err) / size / DBL_EPSILON; }

void expect_small(double u, double bound, const char *what, const IdentityPoint &p, double *worst) {
  *worst = std::max(*worst, u);
  EXPECT_LE(u, bound) << what << " at z = " << p.z << ", fnu = " << p.fnu;
}

// J_{nu+1} Y_nu - J_nu Y_{nu+1} = 2/(pi z).
TEST(ComplexBesselSequences, Wronskian) {
  double worst = 0.0;
  for (const IdentityPoint &p : kIdentityPoints) {
    const Sequence j = sequence(Fn::kJ, p.fnu, p.z, 2, false);
    const Sequence y = sequence(Fn::kY, p.fnu, p.z, 2, false);
    ASSERT_EQ(j.fail.code, 0) << p.z;
    ASSERT_EQ(y.fail.code, 0) << p.z;
    const cplx a = j[1] * y[0];
    const cplx b = j[0] * y[1];
    const cplx want = 2.0 / (M_PI * p.z);
    expect_small(units(a - b - want, std::abs(a) + std::abs(b)), 32, "Wronskian", p, &worst);
  }
  std::printf("Wronskian: worst %.3g units\n", worst);
}

// H(1) = J + iY and H(2) = J - iY, member by member, both scalings (the
// scaled forms differ by exp(-+iz) exp(|Im z|)).
TEST(ComplexBesselSequences, HankelFromJAndY) {
  double worst = 0.0;
  for (const IdentityPoint &p : kIdentityPoints) {
    for (const bool scaled : {false, true}) {
      const Sequence j = sequence(Fn::kJ, p.fnu, p.z, 4, scaled);
      const Sequence y = sequence(Fn::kY, p.fnu, p.z, 4, scaled);
      const Sequence h1 = sequence(Fn::kH1, p.fnu, p.z, 4, scaled);
      const Sequence h2 = sequence(Fn::kH2, p.fnu, p.z, 4, scaled);
      for (const Sequence *s : {&j, &y, &h1, &h2}) ASSERT_EQ(s->fail.code, 0) << p.z;
      const cplx i(0.0, 1.0);
      // The scaled J, Y carry exp(-|Im z|); H(1) exp(-iz), H(2) exp(iz).
      const cplx f1 = scaled ? std::exp(std::abs(p.z.imag()) - i * p.z) : 1.0;
      const cplx f2 = scaled ? std::exp(std::abs(p.z.imag()) + i * p.z) : 1.0;
      for (int k = 0; k < 4; ++k) {
        const double size = std::abs(j[k]) + std::abs(y[k]);
        expect_small(units(h1[k] - f1 * (j[k] + i * y[k]), std::abs(f1) * size), 24, "H1 = J + iY", p, &worst);
        expect_small(units(h2[k] - f2 * (j[k] - i * y[k]), std::abs(f2) * size), 24, "H2 = J - iY", p, &worst);
      }
    }
  }
  std::printf("H = J +- iY: worst %.3g units\n", worst);
}

// C_{nu-1} + C_{nu+1} = (2 nu/z) C_nu for J, Y, H(1), H(2);
// K_{nu+1} - K_{nu-1} = (2 nu/z) K_nu; on sequences of eight, scaled.
TEST(ComplexBesselSequences, ThreeTermRecurrence) {
  double worst = 0.0;
  for (const IdentityPoint &p : kIdentityPoints) {
    for (const Fn f : {Fn::kJ, Fn::kY, Fn::kH1, Fn::kH2, Fn::kK}) {
      const Sequence s = sequence(f, p.fnu, p.z, 8, true);
      ASSERT_EQ(s.fail.code, 0) << routine_of(f) << " " << p.z;
      for (int k = 1; k < 7; ++k) {
        const cplx mid = 2.0 * (p.fnu + k) / p.z * s[k];
        const cplx lhs = f == Fn::kK ? s[k + 1] - s[k - 1] : s[k + 1] + s[k - 1];
        const double size = std::abs(s[k - 1]) + std::abs(s[k + 1]) + std::abs(mid);
        expect_small(units(lhs - mid, size), 8, routine_of(f), p, &worst);
      }
    }
  }
  std::printf("recurrence: worst %.3g units\n", worst);
}

// K(z) = (pi/2) i^(nu+1) H1(iz) for -pi < arg z <= pi/2, and
// K(z) = (pi/2) (-i)^(nu+1) H2(-iz) for -pi/2 < arg z <= pi (the phase
// (nu+1) pi/2 reduced exactly modulo 2 pi before it is rounded).
TEST(ComplexBesselSequences, KFromHankelAtRotatedArgument) {
  double worst = 0.0;
  const cplx i(0.0, 1.0);
  for (const IdentityPoint &p : kIdentityPoints) {
    const double arg = std::arg(p.z);
    const Sequence k = sequence(Fn::kK, p.fnu, p.z, 3, false);
    ASSERT_EQ(k.fail.code, 0) << p.z;
    if (arg <= M_PI / 2 && !(p.z.imag() == 0 && p.z.real() < 0)) {
      const Sequence h = sequence(Fn::kH1, p.fnu, i * p.z, 3, false);
      ASSERT_EQ(h.fail.code, 0) << p.z;
      for (int m = 0; m < 3; ++m) {
        const cplx rot = std::polar(M_PI / 2, M_PI * std::fmod((p.fnu + m + 1) / 2, 2.0));
        expect_small(units(k[m] - rot * h[m], std::abs(k[m])), 8, "K from H1(iz)", p, &worst);
      }
    }
    if (arg > -M_PI / 2) {
      const Sequence h = sequence(Fn::kH2, p.fnu, -i * p.z, 3, false);
      ASSERT_EQ(h.fail.code, 0) << p.z;
      for (int m = 0; m < 3; ++m) {
        const cplx rot = std::polar(M_PI / 2, -M_PI * std::fmod((p.fnu + m + 1) / 2, 2.0));
        expect_small(units(k[m] - rot * h[m], std::abs(k[m])), 8, "K from H2(-iz)", p, &worst);
      }
    }
  }
  std::printf("K from H: worst %.3g units\n", worst);
}

// ---------------------------------------------------------------------------
// s18gkc: J of orders a, a+s, ..., a+nl, with negative orders by reflection.

struct JRun {
  QelComplex b[103];
  QelErrorRecord fail{};
  cplx operator[](int k) const { return {b[k].re, b[k].im}; }
};

JRun j_run(cplx z, double a, int nl) {
  JRun r;
  for (auto &v : r.b) v = {7.0, 7.0};
  s18gkc({z.real(), z.imag()}, a, nl, r.b, &r.fail);
  return r;
}

// Worst measured: about 10 units for the positive orders, 22 for the
// negative ones (the reflection adds the Y term).
TEST(ComplexBesselSequences, JRunAgainstMpmath) {
  using qel::reference::complex_bessel_sequences::kRegions;
  int wrong = 0;
  for (const bool re : {true, false}) {
    const std::string name = std::string("besselj_run") + (re ? "_re" : "_im");
    qel::accuracy::sweep(kRegions, name.c_str(), ("s18gkc " + name).c_str(),
                         {{"positive_orders", 16}, {"negative_orders", 32}}, [&](const ReferenceCase &c) {
                           const int sel = static_cast<int>(c.arg[3]);
                           const int i = sel / 1000;
                           const int nl = sel % 1000 - 200;
                           const JRun r = j_run({c.arg[0], c.arg[1]}, c.arg[2], nl);
                           if (r.fail.code != 0 && wrong++ == 0) ADD_FAILURE() << case_text(c) << r.fail.message;
                           return re ? r.b[i].re : r.b[i].im;
                         });
  }
}

// nl = 0 writes one member, J of order a; the next is untouched.
TEST(ComplexBesselSequences, JRunOfOneMember) {
  const JRun r = j_run({1.5, -0.5}, 0.3, 0);
  ASSERT_EQ(r.fail.code, 0);
  const Sequence j = sequence(Fn::kJ, 0.3, {1.5, -0.5}, 1, false);
  EXPECT_EQ(r[0], j[0]);
  EXPECT_EQ(r.b[1].re, 7.0);
  EXPECT_EQ(r.b[1].im, 7.0);
}

// Integer orders 0, -1, -2, -3 (a = 0, nl = -3): J_{-k} = (-1)^k J_k, also
// where Y_k is far larger than J_k (small |z|), so the reflection's sin(k pi)
// must vanish.
TEST(ComplexBesselSequences, JRunOfNegativeIntegerOrders) {
  for (const cplx z : {cplx(2.0, -1.0), cplx(0.3, 0.2), cplx(-5.0, 0.5), cplx(0.0, 3.0)}) {
    const JRun r = j_run(z, 0.0, -3);
    ASSERT_EQ(r.fail.code, 0) << z;
    const Sequence j = sequence(Fn::kJ, 0.0, z, 4, false);
    for (int k = 0; k < 4; ++k) {
      const cplx want = (k % 2 ? -1.0 : 1.0) * j[k];
      EXPECT_LE(units(r[k] - want, std::abs(want)), 8) << z << " order " << -k << ": " << r[k] << " vs " << want;
    }
    EXPECT_EQ(r.b[4].re, 7.0);
  }
}

// Positive nl: the members are the J sequence of s17dec, computed one by one
// (each member on its own, so the two differ by the errors of both: up to
// about 35 units of |J| measured).
TEST(ComplexBesselSequences, JRunOfPositiveOrdersIsTheJSequence) {
  for (const cplx z : {cplx(2.0, -1.0), cplx(0.3, 0.2), cplx(-25.0, 10.0)}) {
    const JRun r = j_run(z, 0.25, 10);
    ASSERT_EQ(r.fail.code, 0) << z;
    const Sequence j = sequence(Fn::kJ, 0.25, z, 11, false);
    for (int k = 0; k <= 10; ++k) {
      EXPECT_LE(units(r[k] - j[k], std::abs(j[k])), 64) << z << " order " << 0.25 + k;
    }
  }
}

// ---------------------------------------------------------------------------
// Ai through s17dgc and Bi through s17dhc, on the tables of the workers.

TEST(ComplexBesselSequences, AiThroughThePublicRoutine) {
  using qel::reference::complex_bessel::kRegions;
  for (const bool derivative : {false, true}) {
    for (const bool re : {true, false}) {
      const std::string name = std::string(derivative ? "airyai_d" : "airyai") + (re ? "_re" : "_im");
      qel::accuracy::sweep(kRegions, name.c_str(), ("s17dgc " + name).c_str(),
                           {{"series", 8}, {"right", 12}, {"left", 32}}, [&](const ReferenceCase &c) {
                             QelComplex ai = {7.0, 7.0};
                             int nz = -1;
                             QelErrorRecord fail{};
                             s17dgc(derivative ? Qel_Deriv : Qel_Function, {c.arg[0], c.arg[1]},
                                    c.arg[2] == 1 ? Qel_UnscaleRes : Qel_ScaleRes, &ai, &nz, &fail);
                             EXPECT_EQ(fail.code, 0) << case_text(c);
                             EXPECT_EQ(nz, 0) << case_text(c);
                             return re ? ai.re : ai.im;
                           });
    }
  }
}

TEST(ComplexBesselSequences, BiThroughThePublicRoutine) {
  using qel::reference::complex_airy_bi::kRegions;
  for (const bool derivative : {false, true}) {
    for (const bool re : {true, false}) {
      const std::string name = std::string(derivative ? "airybi_d" : "airybi") + (re ? "_re" : "_im");
      qel::accuracy::sweep(kRegions, name.c_str(), ("s17dhc " + name).c_str(),
                           {{"series", 4}, {"right", 20}, {"left", 32}}, [&](const ReferenceCase &c) {
                             QelComplex bi = {7.0, 7.0};
                             QelErrorRecord fail{};
                             s17dhc(derivative ? Qel_Deriv : Qel_Function, {c.arg[0], c.arg[1]},
                                    c.arg[2] == 1 ? Qel_UnscaleRes : Qel_ScaleRes, &bi, &fail);
                             EXPECT_EQ(fail.code, 0) << case_text(c);
                             return re ? bi.re : bi.im;
                           });
    }
  }
}

// ---------------------------------------------------------------------------
// The by-value J and Y workers (IFAIL 1: silent) against the public
// routines on the J and Y tables: the flavours differ only in the last
// digits of tol and of the safe minimum.  Differences in units of 2^-52 of
// the case's scale; about 4.5 measured.
TEST(ComplexBesselSequences, ByValueWorkersMatchThePublicRoutines) {
  using qel::reference::complex_bessel_sequences::kRegions;
  for (const Fn f : {Fn::kJ, Fn::kY}) {
    const char *label = f == Fn::kJ ? "besselj_re" : "bessely_re";
    double worst = 0.0;
    std::string worst_case;
    int cases = 0;
    for (const auto &region : kRegions) {
      if (std::string(region.function) != label) continue;
      for (std::size_t k = 0; k < region.count; ++k) {
        const ReferenceCase &c = region.cases[k];
        const Member mb = decode(c);
        const cplx z(c.arg[0], c.arg[1]);
        const Sequence pub = sequence(f, c.arg[2], z, mb.n, mb.kode == 2);
        QelComplex cy[kMaxN];
        QelComplex cwrk[kMaxN];
        int nz = -1;
        int ifail = 1;
        const char *scal = mb.kode == 2 ? "S" : "U";
        const QelComplex zz = {z.real(), z.imag()};
        if (f == Fn::kJ)
          qel::byval::S17DEF(c.arg[2], zz, mb.n, scal, cy, &nz, &ifail, 1);
        else
          qel::byval::S17DCF(c.arg[2], zz, mb.n, scal, cy, &nz, cwrk, &ifail, 1);
        EXPECT_EQ(ifail, pub.fail.errnum) << case_text(c);
        EXPECT_EQ(nz, pub.nz) << case_text(c);
        const double u = units(cplx(cy[mb.m].re, cy[mb.m].im) - pub[mb.m], c.scale);
        ++cases;
        if (!(u <= worst)) {
          worst = u;
          worst_case = std::string(region.region) + " " + case_text(c);
        }
      }
    }
    std::printf("%s by value vs public: %d cases, worst %.3g units at %s\n", routine_of(f), cases, worst,
                worst_case.c_str());
    EXPECT_GT(cases, 0);
    EXPECT_LE(worst, 6) << worst_case;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
