// Tests of the complex Bessel family: K and I sequences in each method's
// region and Ai, Ai' of complex argument against mpmath, in both flavours;
// the underflow counts, the non-convergence counts through the search
// limits, the Airy worker's failures, and agreement of the two flavours.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/services.h"
#include "foundation/worker.h"
#include "specfun/internal_complex_bessel.h"
#include "specfun/tests/call_helpers.h"
#include "specfun/tests/complex_bessel_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::ComplexBesselLimits;
using qel::QelCodedError;
using qel::accuracy::RegionBound;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::complex_bessel::kRegions;

// Every sequence call asks for this many members, so y in sequence_member has this size and each
// case's member index must be below it.
constexpr int kSequence = 4;  // the length of the tabled sequences

// kRef calls the pointer-argument entry points in qel, while kValue calls the by-value ones in
// qel::byval; the same case runs through both.
enum class Flavour { kRef, kValue };
// The name becomes the prefix of each routine label and the suffix of each parameterised test
// name.
const char *name_of(Flavour f) { return f == Flavour::kRef ? "ref" : "byval"; }

// Each flavour is run with its own limits, so the by-value tolerance is tested as that flavour
// supplies it.
ComplexBesselLimits limits_of(Flavour f) {
  return f == Flavour::kRef ? qel::qel_complex_bessel_limits() : qel::byval::qel_complex_bessel_limits();
}

// Member m and kode of a sequence case.
int member_of(const ReferenceCase &c) { return static_cast<int>(c.arg[3]) / 10; }
// arg[3] packs both values as member * 10 + kode: for example, 32 gives member 3 and kode 2.
int kode_of(const ReferenceCase &c) { return static_cast<int>(c.arg[3]) % 10; }
// The accuracy sweep compares one real number per case, so each complex result is checked twice,
// once per part.
double part(QelComplex v, bool re) { return re ? v.re : v.im; }

enum class Method { kK, kSeries, kAsymptotic, kMiller, kWronskian };

// The sequence of kSequence members of the case, by `method`; nz must be
// 0 (or, for the series, any count that leaves the member set).
QelComplex sequence_member(Method method, Flavour f, const ReferenceCase &c) {
  // arg[0] and arg[1] are the real and imaginary parts of z, and arg[2] is the lowest order of the
  // sequence.
  const QelComplex z = {c.arg[0], c.arg[1]};
  const double fnu = c.arg[2];
  const int kode = kode_of(c);
  const int n = kSequence;
  const ComplexBesselLimits l = limits_of(f);
  // The whole sequence is computed, although a case checks only one of its members.
  QelComplex y[kSequence];
  // Scratch space that only the Wronskian routine takes.
  QelComplex cw[2];
  // The value 99 is never a valid count, so a routine that leaves nz unset fails the check below.
  int nz = 99;
  const bool ref = f == Flavour::kRef;
  switch (method) {
    case Method::kK:
      // The reference branch passes addresses of locals and limit fields, and the by-value branch
      // passes the same values directly.
      if (ref)
        qel::qel_bessel_k_right_half(&z, &fnu, &kode, &n, y, &nz, &l.tol, &l.elim, &l.alim);
      else
        qel::byval::qel_bessel_k_right_half(z, fnu, kode, n, y, &nz, l.tol, l.elim, l.alim);
      break;
    case Method::kSeries:
      if (ref)
        qel::qel_bessel_i_series(&z, &fnu, &kode, &n, y, &nz, &l.tol, &l.elim, &l.alim);
      else
        qel::byval::qel_bessel_i_series(z, fnu, kode, n, y, &nz, l.tol, l.elim, l.alim);
      break;
    case Method::kAsymptotic:
      if (ref)
        qel::qel_bessel_i_asymptotic(&z, &fnu, &kode, &n, y, &nz, &l.rl, &l.tol, &l.elim, &l.alim);
      else
        qel::byval::qel_bessel_i_asymptotic(z, fnu, kode, n, y, &nz, l.rl, l.tol, l.elim, l.alim);
      break;
    case Method::kMiller:
      if (ref)
        qel::qel_bessel_i_miller(&z, &fnu, &kode, &n, y, &nz, &l.tol);
      else
        qel::byval::qel_bessel_i_miller(z, fnu, kode, n, y, &nz, l.tol);
      break;
    case Method::kWronskian:
      if (ref)
        qel::qel_bessel_i_wronskian(&z, &fnu, &kode, &n, y, &nz, cw, &l.tol, &l.elim, &l.alim);
      else
        qel::byval::qel_bessel_i_wronskian(z, fnu, kode, n, y, &nz, cw, l.tol, l.elim, l.alim);
      break;
  }
  // Below |z| = 1e-150 the series may count members as underflowed, as
  // SeriesAtZeroAndTinyArguments shows, so the count is not checked there.
  const bool tiny_series = method == Method::kSeries && std::hypot(z.re, z.im) < 1e-150;
  if (!tiny_series) {
    EXPECT_EQ(nz, 0) << "z = (" << z.re << ", " << z.im << "), fnu = " << fnu;
  }
  // Only the member the case names is returned, so other members never affect the comparison.
  return y[member_of(c)];
}

// label is the prefix of the reference region names that a table covers, and bounds holds the
// allowed error for each named region.
struct SequenceTable {
  const char *label;
  Method method;
  std::vector<RegionBound> bounds;
};

// Parameterised on the flavour, so each test below runs once for "ref" and once for "byval".
class ComplexBesselSequence : public ::testing::TestWithParam<Flavour> {};

TEST_P(ComplexBesselSequence, AgainstMpmathInEachMethodsRegion) {
  const Flavour f = GetParam();
  const std::vector<SequenceTable> tables = {
      {"besselk", Method::kK, {{"series", 6}, {"half_odd", 2}, {"miller_near", 4}, {"miller_far", 2}}},
      // The leading factor exp(nu ln(z/2) - ln Gamma(nu + 1)) carries the
      // rounding of its exponent: about 11 units at small |z|.
      {"besseli_series", Method::kSeries, {{"series", 16}}},
      {"besseli_asymptotic", Method::kAsymptotic, {{"asymptotic", 2}}},
      // Near the imaginary axis the normalising Neumann sum cancels: up to
      // about 30 units there.
      {"besseli_miller", Method::kMiller, {{"miller", 48}}},
      {"besseli_wronskian", Method::kWronskian, {{"wronskian", 8}}},
  };
  // The region label gets "_re" or "_im", for example "besselk_re"; the routine label adds the
  // flavour, giving "ref besselk_re".
  for (const SequenceTable &t : tables) {
    for (const bool re : {true, false}) {
      const std::string label = std::string(t.label) + (re ? "_re" : "_im");
      const std::string routine = std::string(name_of(f)) + " " + label;
      // The lambda captures t, f and re by reference, which holds because sweep uses it before the
      // loop moves on.
      sweep(kRegions, label.c_str(), routine.c_str(), t.bounds, [&](const ReferenceCase &c) {
        return part(sequence_member(t.method, f, c), re);
      });
    }
  }
}

// kode 1 maps to scaling letter "U" and any other kode to "S"; the result starts at (-7, -7) so
// that an untouched output shows.
QelComplex airy(Flavour f, const char *deriv, QelComplex z, int kode, int *nz, int *ifail_out) {
  const char *scal = kode == 1 ? "U" : "S";
  QelComplex ai = {-7.0, -7.0};
  if (f == Flavour::kRef) {
    QelCodedError record = {};
    // ifail = 1 on entry; the by-value message test shows that this keeps S17DGF from printing.
    int ifail = 1;
    // The reference form also takes the count 1 and an error record of kCodedErrorLength
    // characters.
    qel::S17DGF(deriv, 1, &z, scal, 1, &ai, nz, record, qel::kCodedErrorLength, &ifail);
    *ifail_out = ifail;
  } else {
    int ifail = 1;
    const int r = qel::byval::S17DGF(deriv, z, scal, &ai, nz, &ifail, 1, 1);
    // The by-value form returns the same code that it stores in ifail.
    EXPECT_EQ(r, ifail);
    *ifail_out = ifail;
  }
  return ai;
}

// Covers both the function ("F") and the derivative ("D"), in both parts; arg[2] of each case is
// kode.
TEST_P(ComplexBesselSequence, AiryAgainstMpmathInAllSectors) {
  const Flavour f = GetParam();
  for (const char *deriv : {"F", "D"}) {
    const std::string base = std::strcmp(deriv, "F") == 0 ? "airyai" : "airyai_d";
    for (const bool re : {true, false}) {
      const std::string label = base + (re ? "_re" : "_im");
      const std::string routine = std::string(name_of(f)) + " " + label;
      // The left half plane adds K and I terms that cancel in part (about
      // 20 units near the imaginary axis).
      sweep(kRegions, label.c_str(), routine.c_str(), {{"series", 8}, {"right", 12}, {"left", 32}},
            [&](const ReferenceCase &c) {
              // The -1 starting values fail the checks if the worker leaves them unset.
              int nz = -1;
              int ifail = -1;
              const QelComplex v = airy(f, deriv, {c.arg[0], c.arg[1]}, static_cast<int>(c.arg[2]), &nz, &ifail);
              EXPECT_EQ(ifail, 0);
              EXPECT_EQ(nz, 0);
              return part(v, re);
            });
    }
  }
}

// The lambda names the instances ".../ref" and ".../byval" instead of by index.
INSTANTIATE_TEST_SUITE_P(Flavours, ComplexBesselSequence, ::testing::Values(Flavour::kRef, Flavour::kValue),
                         [](const auto &info) { return std::string(name_of(info.param)); });

// ---------------------------------------------------------------------------
// Limits

TEST(ComplexBesselLimits, BothFlavoursFollowTheSameRules) {
  // tol is the only limit whose source differs between flavours: the reference form takes the
  // machine precision, the by-value form a fixed constant.
  const ComplexBesselLimits r = qel::qel_complex_bessel_limits();
  const ComplexBesselLimits v = qel::byval::qel_complex_bessel_limits();
  EXPECT_EQ(r.tol, qel::qel_machine_precision());
  EXPECT_EQ(v.tol, 1.1102230246251568e-16);
  // Every derived limit must match in both flavours, so the flavours decide overflow, underflow
  // and method regions at the same places.
  for (const ComplexBesselLimits &l : {r, v}) {
    EXPECT_NEAR(l.elim, 700.922, 1e-3);
    EXPECT_NEAR(l.alim, 664.872, 1e-3);
    EXPECT_NEAR(l.rl, 21.7843, 1e-4);
    EXPECT_NEAR(l.fnul, 85.9214, 1e-4);
    EXPECT_EQ(l.bound, 1073741823.5);
    EXPECT_LT(l.half_bound, 32768.0);
    EXPECT_GT(l.half_bound, 32767.99);
  }
  EXPECT_EQ(qel::qel_largest_trig_arg(), 18446744073709551616.0);
}

// ---------------------------------------------------------------------------
// Underflow check and continuation sum

TEST(ComplexBesselUnderflow, CheckCountsOnlyValuesWhosePartsAreBothSmall) {
  const double tol = qel::qel_machine_precision();
  // The underflow threshold: 1000 times the safe range over tol, the same bound the K test below
  // rebuilds.
  const double ascle = 1000.0 * qel::qel_safe_range() / tol;
  struct Case {
    QelComplex y;
    int nz;
  } cases[] = {
      {{0.0, 0.0}, 0},                 // the larger part is not below 0
      {{ascle, ascle}, 1},             // both parts at the bound
      {{ascle, 1.0}, 0},               // the larger part dominates by far
      {{2.0 * ascle, 2.0 * ascle}, 0}, // above the bound
      {{-ascle, 0.5 * ascle}, 1},
  };
  // Each case goes through both flavours, with nz reset to -1 between them so that a stale count
  // cannot pass.
  for (const Case &c : cases) {
    int nz = -1;
    qel::qel_bessel_underflow_check(&c.y, &nz, &ascle, &tol);
    EXPECT_EQ(nz, c.nz) << c.y.re << " " << c.y.im;
    nz = -1;
    qel::byval::qel_bessel_underflow_check(c.y, &nz, ascle, tol);
    EXPECT_EQ(nz, c.nz) << c.y.re << " " << c.y.im;
  }
}

TEST(ComplexBesselUnderflow, ContinuationSum) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  // The same threshold as in the check test, built from this flavour's tol.
  const double ascle = 1000.0 * qel::qel_safe_range() / l.tol;
  struct Case {
    QelComplex zr, s1, s2;
    int iuf_in;
    QelComplex s1_out, s2_out;
    // iuf_out shows the counter: kept values leave it as given (4 stays 4) or raise it when s1 is
    // rescaled (0 becomes 1), and an underflowed sum resets it to 0.
    int nz, iuf_out;
  } cases[] = {
      // s1 zero: unchanged, the result rests on |s2|.
      {{3.0, 1.0}, {0.0, 0.0}, {2.0, 1.0}, 4, {0.0, 0.0}, {2.0, 1.0}, 0, 4},
      {{3.0, 1.0}, {0.0, 0.0}, {1e-300, 0.0}, 4, {0.0, 0.0}, {0.0, 0.0}, 1, 0},
      // exp(-2 zr) s1 far below exp(-alim): s1 dropped without the exponential.
      {{400.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}, 2, {0.0, 0.0}, {2.0, 0.0}, 0, 2},
      // Both terms at or below ascle.
      {{400.0, 0.0}, {1.0, 0.0}, {1e-300, 1e-300}, 2, {0.0, 0.0}, {0.0, 0.0}, 1, 0},
      // s1 rescaled by exp(-2 zr): (1, 0) exp(-(1, pi/4) * 2) = e^-2 (0, -1).
      {{1.0, 0.7853981633974483}, {1.0, 0.0}, {0.0, 0.0}, 0, {0.0, -0.1353352832366127}, {0.0, 0.0}, 0, 1},
  };
  for (const Case &c : cases) {
    for (const bool ref : {true, false}) {
      // Copies are taken because the routine updates s1, s2 and iuf in place, and each flavour
      // must start from the table's values.
      QelComplex s1 = c.s1;
      QelComplex s2 = c.s2;
      int iuf = c.iuf_in;
      int nz = -1;
      if (ref)
        qel::qel_bessel_continuation_sum(&c.zr, &s1, &s2, &nz, &ascle, &l.alim, &iuf);
      else
        qel::byval::qel_bessel_continuation_sum(c.zr, &s1, &s2, &nz, ascle, l.alim, &iuf);
      EXPECT_EQ(nz, c.nz);
      EXPECT_EQ(iuf, c.iuf_out);
      // s1 may pass through exp and trigonometric rounding, so it gets a tolerance, while s2 is
      // either kept or zeroed and must match exactly.
      EXPECT_NEAR(s1.re, c.s1_out.re, 1e-15);
      EXPECT_NEAR(s1.im, c.s1_out.im, 1e-15);
      EXPECT_EQ(s2.re, c.s2_out.re);
      EXPECT_EQ(s2.im, c.s2_out.im);
    }
  }
}

// ---------------------------------------------------------------------------
// K: the closed form at half-odd order, sinh and cosh, underflow counts

TEST(ComplexBesselK, HalfOrderIsTheClosedForm) {
  // K(1/2, z) = sqrt(pi/(2z)) exp(-z), here with std::complex as the
  // independent evaluation.
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  // The points cover a small z, a point below the real axis, the imaginary axis and a large real
  // part, all in the closed right half plane.
  for (const QelComplex z : {QelComplex{0.3, 0.2}, QelComplex{5.0, -4.0}, QelComplex{0.0, 30.0},
                             QelComplex{60.0, 1.0}}) {
    QelComplex y[1];
    int nz = -1;
    const double fnu = 0.5;
    const int kode = 1;
    const int n = 1;
    qel::qel_bessel_k_right_half(&z, &fnu, &kode, &n, y, &nz, &l.tol, &l.elim, &l.alim);
    EXPECT_EQ(nz, 0);
    // The reference is computed in long double so that its own rounding stays small beside the 4
    // DBL_EPSILON relative bound.
    const std::complex<long double> zc(z.re, z.im);
    const std::complex<long double> want =
        std::sqrt(3.14159265358979323846264338327950288L / (2.0L * zc)) * std::exp(-zc);
    const double err = std::abs(std::complex<long double>(y[0].re, y[0].im) - want) / std::abs(want);
    EXPECT_LT(err, 4 * DBL_EPSILON) << z.re << " " << z.im;
  }
}

TEST(ComplexBesselK, SinhCosh) {
  const QelComplex z = {0.75, -2.5};
  QelComplex sh;
  QelComplex ch;
  // Only the reference flavour is tested here; both outputs are compared to std::complex to 1e-15
  // absolute.
  qel::qel_complex_sinh_cosh(&z, &sh, &ch);
  const std::complex<double> zc(z.re, z.im);
  EXPECT_NEAR(sh.re, std::sinh(zc).real(), 1e-15);
  EXPECT_NEAR(sh.im, std::sinh(zc).imag(), 1e-15);
  EXPECT_NEAR(ch.re, std::cosh(zc).real(), 1e-15);
  EXPECT_NEAR(ch.im, std::cosh(zc).imag(), 1e-15);
}

// Unscaled K at Re z beyond alim: the lowest orders underflow and are
// counted; the others come from the first two representable members.
TEST(ComplexBesselK, LeadingMembersThatUnderflowAreCounted) {
  for (const bool ref : {true, false}) {
    const ComplexBesselLimits l = ref ? qel::qel_complex_bessel_limits() : qel::byval::qel_complex_bessel_limits();
    // Re z = 700 lies above alim (about 664.9) and below elim, and 300 members are requested, from
    // order 0.25 to 299.25.
    const QelComplex z = {700.0, 30.0};
    const int n = 300;
    const double fnu = 0.25;
    std::vector<QelComplex> y(n);
    std::vector<QelComplex> ys(n);
    int nz = -1;
    int nzs = -1;
    if (ref) {
      const int kode1 = 1;
      const int kode2 = 2;
      qel::qel_bessel_k_right_half(&z, &fnu, &kode1, &n, y.data(), &nz, &l.tol, &l.elim, &l.alim);
      qel::qel_bessel_k_right_half(&z, &fnu, &kode2, &n, ys.data(), &nzs, &l.tol, &l.elim, &l.alim);
    } else {
      qel::byval::qel_bessel_k_right_half(z, fnu, 1, n, y.data(), &nz, l.tol, l.elim, l.alim);
      qel::byval::qel_bessel_k_right_half(z, fnu, 2, n, ys.data(), &nzs, l.tol, l.elim, l.alim);
    }
    // The scaled sequence must have no underflow, while the unscaled one must lose some members
    // but not all, so both branches of the loop run.
    ASSERT_EQ(nzs, 0);
    ASSERT_GT(nz, 0);
    ASSERT_LT(nz, n);
    // The scaled sequence times exp(-z) is the threshold: members counted
    // as zero lie below the underflow bound, the others match it.
    const std::complex<long double> e = std::exp(std::complex<long double>(-z.re, -z.im));
    // The bound uses x02akc in place of qel_safe_range for the by-value flavour, with the same
    // factor 1000 / tol as the check.
    const long double bound = 1000.0L * (ref ? qel::qel_safe_range() : x02akc()) / l.tol;
    for (int i = 0; i < n; ++i) {
      const std::complex<long double> want = std::complex<long double>(ys[i].re, ys[i].im) * e;
      if (i < nz) {
        EXPECT_EQ(y[i].re, 0.0);
        EXPECT_EQ(y[i].im, 0.0);
        // A zeroed member must be small beside the bound; the factor 1e6 allows for the rounding
        // of the scaled value times exp(-z).
        EXPECT_LT(std::abs(want), 1e6L * bound) << i;
      } else {
        const long double err = std::abs(std::complex<long double>(y[i].re, y[i].im) - want) / std::abs(want);
        // Members that were kept must match the scaled sequence times exp(-z) to a relative 1e-12.
        EXPECT_LT(err, 1e-12L) << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// I: the tiny-argument values of the series, the overflow count of the
// asymptotic expansion

TEST(ComplexBesselI, SeriesAtZeroAndTinyArguments) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  struct Case {
    QelComplex z;
    double fnu;
    int nz;
    // y1 is the expected real part of the first member, and every higher member is expected to be
    // 0.
    double y1;
  } cases[] = {
      {{0.0, 0.0}, 0.0, 0, 1.0},
      {{0.0, 0.0}, 1.5, 0, 0.0},
      {{1e-306, 0.0}, 0.0, 2, 1.0},  // below 1000 safe: n - 1 for order 0
      {{1e-306, 1e-307}, 2.0, 3, 0.0},
  };
  for (const Case &c : cases) {
    QelComplex y[3];
    int nz = -1;
    const int kode = 1;
    const int n = 3;
    qel::qel_bessel_i_series(&c.z, &c.fnu, &kode, &n, y, &nz, &l.tol, &l.elim, &l.alim);
    EXPECT_EQ(nz, c.nz);
    EXPECT_EQ(y[0].re, c.y1);
    EXPECT_EQ(y[1].re, 0.0);
    EXPECT_EQ(y[2].re, 0.0);
  }
}

TEST(ComplexBesselI, SeriesCountsTopMembersThatUnderflow) {
  // z = 0.01: I(nu, z) ~ (z/2)^nu / Gamma(nu + 1) underflows near nu = 80.
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  const QelComplex z = {0.01, 0.0};
  const double fnu = 50.0;
  const int kode = 1;
  // The members have orders 50 to 109; the count nz covers the top members, so indices n - nz to n
  // - 1 are zero.
  const int n = 60;
  std::vector<QelComplex> y(n);
  int nz = -1;
  qel::qel_bessel_i_series(&z, &fnu, &kode, &n, y.data(), &nz, &l.tol, &l.elim, &l.alim);
  ASSERT_GT(nz, 0);
  ASSERT_LT(nz, n);
  for (int i = n - nz; i < n; ++i) EXPECT_EQ(y[i].re, 0.0) << i;
  // log10 I(nu, 0.01) from lgamma: the first member left is representable,
  // the first member dropped is not (exp(-elim) from the limits).
  auto log_i = [](double nu) { return nu * std::log(0.005) - std::lgamma(nu + 1.0); };
  // The highest member kept must be above exp(-elim), and the lowest member dropped may be above
  // it by at most 1 in the logarithm.
  EXPECT_GT(log_i(fnu + n - nz - 1), -l.elim);
  EXPECT_LE(log_i(fnu + n - nz), -l.elim + 1.0);
  EXPECT_NE(y[n - nz - 1].re, 0.0);
}

TEST(ComplexBesselI, AsymptoticOverflowsBeyondElim) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  // Re z = 720 is above elim (about 700.9), so the unscaled exp(z) factor cannot be formed.
  const QelComplex z = {720.0, 3.0};
  const double fnu = 0.0;
  const int n = 2;
  QelComplex y[2] = {{5.0, 5.0}, {5.0, 5.0}};
  int nz = 0;
  int kode = 1;
  qel::qel_bessel_i_asymptotic(&z, &fnu, &kode, &n, y, &nz, &l.rl, &l.tol, &l.elim, &l.alim);
  // The overflow count is -1, and the output keeps its 5.0 fill, so nothing is written.
  EXPECT_EQ(nz, -1);
  EXPECT_EQ(y[0].re, 5.0);
  // With the scaled result the exponential is removed, so the same z succeeds.
  kode = 2;
  qel::qel_bessel_i_asymptotic(&z, &fnu, &kode, &n, y, &nz, &l.rl, &l.tol, &l.elim, &l.alim);
  EXPECT_EQ(nz, 0);
}

// ---------------------------------------------------------------------------
// The non-convergence counts, reached by lowering the search limits

class SearchLimits {
 public:
  // Saves the global search limits when built and restores them when destroyed, so the limits a
  // block lowers do not reach later blocks or tests.
  SearchLimits() : saved_(qel::qel_complex_bessel_search_limits()) {}
  ~SearchLimits() { qel::qel_complex_bessel_search_limits() = saved_; }
  // Returns the live global limits, so writes through it take effect at once.
  qel::ComplexBesselSearchLimits &operator*() { return qel::qel_complex_bessel_search_limits(); }

 private:
  qel::ComplexBesselSearchLimits saved_;
};

TEST(ComplexBesselSearch, LimitsGiveTheNonConvergenceCount) {
  for (const bool ref : {true, false}) {
    const ComplexBesselLimits l = ref ? qel::qel_complex_bessel_limits() : qel::byval::qel_complex_bessel_limits();
    QelComplex y[2] = {{5.0, 5.0}, {5.0, 5.0}};
    QelComplex cw[2];
    int nz = 0;
    {
      // Each block has its own scope, so the limits are restored before the next block lowers
      // another one.
      SearchLimits limits;
      (*limits).k_start_passes = 1;
      const QelComplex z = {40.0, 3.0};  // |z| above 28.67: the forward search
      if (ref) {
        const double fnu = 0.3;
        const int kode = 1;
        const int n = 2;
        qel::qel_bessel_k_right_half(&z, &fnu, &kode, &n, y, &nz, &l.tol, &l.elim, &l.alim);
      } else {
        qel::byval::qel_bessel_k_right_half(z, 0.3, 1, 2, y, &nz, l.tol, l.elim, l.alim);
      }
      // The K routine reports non-convergence as -2 and leaves y at its 5.0 fill.
      EXPECT_EQ(nz, -2);
      EXPECT_EQ(y[0].re, 5.0);
    }
    {
      SearchLimits limits;
      (*limits).miller_passes = 2;
      const QelComplex z = {8.0, 3.0};
      if (ref) {
        const double fnu = 0.3;
        const int kode = 1;
        const int n = 2;
        qel::qel_bessel_i_miller(&z, &fnu, &kode, &n, y, &nz, &l.tol);
      } else {
        qel::byval::qel_bessel_i_miller(z, 0.3, 1, 2, y, &nz, l.tol);
      }
      EXPECT_EQ(nz, -2);
    }
    {
      SearchLimits limits;
      (*limits).ratio_passes = 1;
      const QelComplex z = {8.0, 3.0};
      if (ref) {
        const double fnu = 0.3;
        const int kode = 1;
        const int n = 2;
        qel::qel_bessel_i_wronskian(&z, &fnu, &kode, &n, y, &nz, cw, &l.tol, &l.elim, &l.alim);
      } else {
        qel::byval::qel_bessel_i_wronskian(z, 0.3, 1, 2, y, &nz, cw, l.tol, l.elim, l.alim);
      }
      EXPECT_EQ(nz, -2);
    }
  }
}

// The forward recurrence of the ratios stops where its test meets a NaN.
TEST(ComplexBesselSearch, RatiosOfANaNArgumentEnd) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QelComplex cy[2];
  // The reference call puts the NaN in the real part, and the by-value call puts it in the
  // imaginary part.
  const QelComplex z = {nan, 1.0};
  const double fnu = 0.5;
  const int n = 2;
  const double tol = qel::qel_machine_precision();
  // The return value 1 is what the test expects for a recurrence that stops at once on the NaN.
  EXPECT_EQ(qel::qel_bessel_i_ratios(&z, &fnu, &n, cy, &tol), 1);
  EXPECT_EQ(qel::byval::qel_bessel_i_ratios({1.0, nan}, 0.5, 2, cy, tol), 1);
}

// ---------------------------------------------------------------------------
// The Airy worker: failures, the underflow count, the tiny-argument values

TEST(ComplexAiry, ZeroGivesTheValuesAtTheOrigin) {
  for (const Flavour f : {Flavour::kRef, Flavour::kValue}) {
    // At the origin the scaling factor is 1, so both kode values must give the same bits.
    for (const int kode : {1, 2}) {
      int nz = -1;
      int ifail = -1;
      QelComplex v = airy(f, "F", {0.0, 0.0}, kode, &nz, &ifail);
      EXPECT_EQ(ifail, 0);
      EXPECT_EQ(v.re, 0.3550280538878172);
      EXPECT_EQ(v.im, 0.0);
      // The lowercase "d" is accepted as the derivative letter.
      v = airy(f, "d", {0.0, 0.0}, kode, &nz, &ifail);
      EXPECT_EQ(v.re, -0.2588194037928068);
    }
  }
}

struct AiryFailureCase {
  QelComplex z;
  int kode;
  int ifail;
  int nz;
  // message is the number that the reference error record must contain, or 0 when the record must
  // read "NONE".
  int message;
};

TEST(ComplexAiry, FailuresAndWarnings) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const AiryFailureCase cases[] = {
      {{800.0, 10.0}, 1, 0, 1, 0},         // Ai underflows in the right half plane
      {{800.0, 10.0}, 2, 0, 0, 0},         // scaled: no underflow
      {{2000.0, 5.0}, 2, 3, 0, 99996},     // beyond sqrt(bound2): the warning, with a result
      {{-100.0, 80.0}, 1, 2, 0, 99994},    // real(zeta) too large in the left half plane
      {{2.0e6, 0.0}, 2, 4, 0, 99997},      // beyond bound2: no computation
      {{nan, 1.0}, 1, 5, 0, 99995},        // a NaN argument
      {{1.0, nan}, 2, 5, 0, 99995},
  };
  for (const AiryFailureCase &c : cases) {
    for (const Flavour f : {Flavour::kRef, Flavour::kValue}) {
      int nz = -1;
      int ifail = -1;
      QelComplex v = {9.0, 9.0};
      if (f == Flavour::kRef) {
        QelCodedError record = {};
        ifail = 1;
        // The reference worker is called directly here so that its error record can be inspected.
        qel::S17DGF("F", 1, &c.z, c.kode == 1 ? "U" : "S", 1, &v, &nz, record, qel::kCodedErrorLength, &ifail);
        if (c.message != 0) {
          EXPECT_NE(std::string(record).find(std::to_string(c.message)), std::string::npos) << record;
        } else {
          // The first four characters of an untouched record read "NONE".
          EXPECT_EQ(std::string(record, 4), "NONE");
        }
      } else {
        // The by-value flavour has no record; only its ifail, nz and value are checked.
        v = airy(f, "F", c.z, c.kode, &nz, &ifail);
      }
      EXPECT_EQ(ifail, c.ifail) << name_of(f) << " " << c.z.re << " " << c.z.im;
      EXPECT_EQ(nz, c.nz) << name_of(f) << " " << c.z.re;
      // A counted underflow with success must give an exact zero.
      if (c.ifail == 0 && c.nz == 1) {
        EXPECT_EQ(v.re, 0.0);
        EXPECT_EQ(v.im, 0.0);
      }
      // ifail 3 is a warning that still returns a result, so its value must be finite, as with
      // success.
      if (c.ifail == 0 || c.ifail == 3) {
        EXPECT_TRUE(std::isfinite(v.re) && std::isfinite(v.im));
      }
    }
  }
}

TEST(ComplexAiry, IllegalLetters) {
  QelCodedError record = {};
  int ifail = 1;
  int nz = -1;
  QelComplex v;
  const QelComplex z = {0.5, 0.5};
  // The bad derivative letter gives 99999, and below, the bad scaling letter with a valid
  // lowercase "f" gives 99998.
  qel::S17DGF("X", 1, &z, "U", 1, &v, &nz, record, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_NE(std::string(record).find("99999"), std::string::npos) << record;
  ifail = 1;
  qel::S17DGF("f", 1, &z, "q", 1, &v, &nz, record, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_NE(std::string(record).find("99998"), std::string::npos) << record;
  ifail = 1;
  // The by-value form returns 1 for either bad letter.
  EXPECT_EQ(qel::byval::S17DGF("x", z, "U", &v, &nz, &ifail, 1, 1), 1);
  ifail = 1;
  EXPECT_EQ(qel::byval::S17DGF("D", z, "?", &v, &nz, &ifail, 1, 1), 1);
}

TEST(ComplexAiry, ByValueMessagesArePrintedAsTheCallerAsks) {
  int nz = -1;
  QelComplex v;
  int ifail = -1;
  testing::internal::CaptureStdout();
  // ifail = -1 on entry makes the by-value form print its messages on stdout.
  qel::byval::S17DGF("F", {2.0e6, 0.0}, "S", &v, &nz, &ifail, 1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(ifail, 4);
  // rfind(..., 0) == 0 checks that the output begins with this exact text, including the printed
  // bound.
  EXPECT_EQ(out.rfind(" ** No computation because abs(Z) =   2.00000e+06 .GT.  1.04858e+06\n"
                      " ** ABNORMAL EXIT from QEL Library routine S17DGF: IFAIL =     4",
                      0),
            0u)
      << out;
  ifail = 1;
  testing::internal::CaptureStdout();
  // With ifail = 1 the same failure prints nothing but still returns 4.
  qel::byval::S17DGF("F", {2.0e6, 0.0}, "S", &v, &nz, &ifail, 1, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ifail, 4);
}

// ---------------------------------------------------------------------------
// The two flavours agree to a few units in the last place

TEST(ComplexBesselFlavours, AgreeToAFewUnits) {
  double worst = 0.0;
  for (const auto &region : kRegions) {
    const std::string label = region.function;
    // Only "_re" regions are visited, and the full complex values are compared, so each case is
    // counted once.
    if (label.size() < 3 || label.compare(label.size() - 3, 3, "_re") != 0) continue;
    for (std::size_t k = 0; k < region.count; ++k) {
      const ReferenceCase &c = region.cases[k];
      QelComplex a;
      QelComplex b;
      if (label.rfind("airy", 0) == 0) {
        // The "airyai_d" prefix selects the derivative, and any other "airy" label the function.
        const char *deriv = label.rfind("airyai_d", 0) == 0 ? "D" : "F";
        int nz;
        int ifail;
        a = airy(Flavour::kRef, deriv, {c.arg[0], c.arg[1]}, static_cast<int>(c.arg[2]), &nz, &ifail);
        b = airy(Flavour::kValue, deriv, {c.arg[0], c.arg[1]}, static_cast<int>(c.arg[2]), &nz, &ifail);
      } else {
        // Labels that match no "besseli_" prefix are taken as K sequences.
        Method m = Method::kK;
        if (label.rfind("besseli_series", 0) == 0) m = Method::kSeries;
        if (label.rfind("besseli_asymptotic", 0) == 0) m = Method::kAsymptotic;
        if (label.rfind("besseli_miller", 0) == 0) m = Method::kMiller;
        if (label.rfind("besseli_wronskian", 0) == 0) m = Method::kWronskian;
        a = sequence_member(m, Flavour::kRef, c);
        b = sequence_member(m, Flavour::kValue, c);
      }
      // Measured as the accuracy tests measure: in units of the case's scale.
      const double diff = std::hypot(a.re - b.re, a.im - b.im) / c.scale / DBL_EPSILON;
      worst = std::fmax(worst, diff);
      EXPECT_LE(diff, 8.0) << label << " at (" << c.arg[0] << ", " << c.arg[1] << ", " << c.arg[2] << ", "
                           << c.arg[3] << ")";
    }
  }
  // The worst difference is printed only for information; the per-case checks above decide the
  // result.
  std::printf("flavours: worst difference %.3g units\n", worst);
}

}  // namespace QEL_UNITY_ID
}  // namespace
