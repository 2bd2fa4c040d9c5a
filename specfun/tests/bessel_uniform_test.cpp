// Tests of the complex Bessel family at large orders: the coefficient
// tables of the uniform expansions, the Debye-type and Airy-type terms, the
// overflow and underflow pre-test, and the I and K sequences by the uniform
// expansions against mpmath, in both flavours.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "specfun/bessel_uniform_tables.h"
#include "specfun/internal_complex_arith.h"
#include "specfun/internal_complex_bessel.h"
#include "specfun/tests/complex_bessel_uniform_left_reference.h"
#include "specfun/tests/complex_bessel_uniform_reference.h"
#include "testing/accuracy.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

using qel::ComplexBesselLimits;
using cld = std::complex<long double>;
using qel::testing::expect_rel_close;

cld to_cld(QelComplex v) { return {v.re, v.im}; }
QelComplex conj_of(QelComplex v) { return {v.re, -v.im}; }
std::complex<double> to_cd(QelComplex v) { return {v.re, v.im}; }

// ---------------------------------------------------------------------------
// The coefficient tables: the entries the expansions are known by.

TEST(BesselUniformTables, LeadingEntries) {
  using namespace qel::tables;
  const double debye[] = {1.0, -0.20833333333333334, 0.125, 0.3342013888888889, -0.4010416666666667, 0.0703125};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(kDebyeCoefficients[i], debye[i]) << i;
  EXPECT_EQ(kDebyeCoefficients[119], 118838.42625678325);
  EXPECT_EQ(kAiryZetaSeries[0], 0.6299605249474366);
  EXPECT_EQ(kAiryZetaSeries[1], 0.25198420997897464);
  EXPECT_EQ(kAiryZetaSeries[2], 0.15479030041565583);
  EXPECT_EQ(kAiryLambda[0], 1.0);
  EXPECT_EQ(kAiryLambda[1], 0.10416666666666667);
  EXPECT_EQ(kAiryLambda[2], 0.08355034722222222);
  EXPECT_EQ(kAiryMu[0], 1.0);
  EXPECT_EQ(kAiryMu[1], -0.14583333333333334);
  EXPECT_EQ(kAiryMu[2], -0.09874131944444445);
  EXPECT_EQ(kAiryAlfa[0], -0.0044444444444444444);
  EXPECT_EQ(kAiryAlfa[1], -0.000922077922077922);
  EXPECT_EQ(kAiryAlfa[2], -8.848928848928849e-05);
  EXPECT_EQ(kAiryAlfa[30], 0.000693735541354589);
  EXPECT_EQ(kAiryBeta[0], 0.01799887214135533);
  EXPECT_EQ(kAiryBeta[1], 0.005599649110643881);
  EXPECT_EQ(kAiryBeta[2], 0.0028850140223113277);
  EXPECT_EQ(kAiryBeta[30], -0.0014928295321342917);
}

// ---------------------------------------------------------------------------
// Debye-type terms

struct DebyeOut {
  int init;
  QelComplex phi, zeta1, zeta2, sum;
  QelComplex work[16];
};

DebyeOut debye(bool ref, QelComplex z, double fnu, int ikflg, int ipmtr, int init_in = 0,
               const QelComplex *work_in = nullptr, QelComplex zeta_in = {7.0, 7.0}) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  DebyeOut o;
  o.init = init_in;
  o.phi = o.sum = {9.0, 9.0};
  o.zeta1 = o.zeta2 = zeta_in;
  for (int i = 0; i < 16; ++i) o.work[i] = work_in ? work_in[i] : QelComplex{5.0, 5.0};
  if (ref)
    qel::qel_bessel_debye_terms(&z, &fnu, &ikflg, &ipmtr, &l.tol, &o.init, &o.phi, &o.zeta1, &o.zeta2, &o.sum, o.work,
                                &l.elim);
  else
    qel::byval::qel_bessel_debye_terms(z, fnu, ikflg, ipmtr, l.tol, &o.init, &o.phi, &o.zeta1, &o.zeta2, &o.sum,
                                       o.work, l.elim);
  return o;
}

TEST(BesselDebyeTerms, ExponentAndPhiAreTheClosedForms) {
  for (const bool ref : {true, false}) {
    for (const QelComplex z : {QelComplex{30.0, 10.0}, QelComplex{150.0, -80.0}, QelComplex{2.0, 0.5}}) {
      const double nu = 100.0;
      const DebyeOut o = debye(ref, z, nu, 1, 0);
      const cld w = to_cld(z) / (long double)nu;
      const cld s = std::sqrt(1.0L + w * w);
      expect_rel_close(to_cld(o.zeta1), (long double)nu * std::log((1.0L + s) / w), 1e-14, "o.zeta1");
      expect_rel_close(to_cld(o.zeta2), (long double)nu * s, 1e-15, "o.zeta2");
      const cld phi = std::sqrt(1.0L / ((long double)nu * s)) / std::sqrt(2.0L * 3.14159265358979323846L);
      expect_rel_close(to_cld(o.phi), phi, 1e-15, "o.phi");
      EXPECT_GE(o.init, 2);
      EXPECT_LE(o.init, 15);
      // The sum of the I expansion begins 1 + u1(t)/nu, t = 1/s.
      const cld t = 1.0L / s;
      const cld u1 = (3.0L * t - 5.0L * t * t * t) / 24.0L;
      EXPECT_LT(std::abs(to_cld(o.sum) - (1.0L + u1 / (long double)nu)), 2e-4);
    }
  }
}

TEST(BesselDebyeTerms, StoredTermsServeTheOtherKind) {
  for (const bool ref : {true, false}) {
    const QelComplex z = {40.0, 25.0};
    const DebyeOut i1 = debye(ref, z, 120.0, 1, 0);
    const DebyeOut k1 = debye(ref, z, 120.0, 2, 0, i1.init, i1.work, {3.0, -4.0});
    EXPECT_EQ(k1.init, i1.init);
    EXPECT_EQ(k1.zeta1.re, 3.0);  // passed through unchanged
    EXPECT_EQ(k1.zeta2.im, -4.0);
    QelComplex alt = {0.0, 0.0};
    for (int k = 0; k < i1.init; ++k) {
      const double sign = k % 2 == 0 ? 1.0 : -1.0;
      alt.re += sign * i1.work[k].re;
      alt.im += sign * i1.work[k].im;
    }
    EXPECT_NEAR(k1.sum.re, alt.re, 1e-15);
    EXPECT_NEAR(k1.sum.im, alt.im, 1e-15);
    // phi scaled by sqrt(pi/2) instead of 1/sqrt(2 pi): a factor pi.
    EXPECT_NEAR(k1.phi.re / i1.phi.re, 3.141592653589793, 1e-14);
    // A fresh K computation gives the same.
    const DebyeOut k2 = debye(ref, z, 120.0, 2, 0);
    EXPECT_EQ(k2.sum.re, k1.sum.re);
    EXPECT_EQ(k2.phi.im, k1.phi.im);
  }
}

TEST(BesselDebyeTerms, GuardsAndExponentOnly) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  for (const bool ref : {true, false}) {
    // Both parts below fnu exp(-elim): fixed values, nothing stored.
    DebyeOut o = debye(ref, {1e-303, -1e-303}, 500.0, 1, 0);
    EXPECT_EQ(o.init, 0);
    EXPECT_EQ(o.phi.re, 1.0);
    EXPECT_EQ(o.phi.im, 0.0);
    EXPECT_EQ(o.zeta1.re, 2.0 * l.elim + 500.0);
    EXPECT_EQ(o.zeta2.re, 500.0);
    EXPECT_EQ(o.sum.re, 9.0);
    EXPECT_EQ(o.work[0].re, 5.0);
    // One part below the bound is taken as 0.
    const DebyeOut a = debye(ref, {1e-320, 5.0}, 500.0, 2, 0);
    const DebyeOut b = debye(ref, {0.0, 5.0}, 500.0, 2, 0);
    EXPECT_EQ(a.sum.re, b.sum.re);
    EXPECT_EQ(a.zeta1.im, b.zeta1.im);
    EXPECT_EQ(a.init, b.init);
    // ipmtr != 0: phi and the exponent only; work[16] is overwritten.
    o = debye(ref, {30.0, 10.0}, 100.0, 1, 1);
    EXPECT_EQ(o.init, 0);
    EXPECT_EQ(o.sum.re, 9.0);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(o.work[k].re, 5.0);
    EXPECT_NE(o.work[15].re, 5.0);
    // A large order: few terms; an order near |z| with slowly falling terms: all 15.
    EXPECT_LE(debye(ref, {3.0, 1.0}, 1e6, 1, 0).init, 4);
    EXPECT_EQ(debye(ref, {0.0, 1.02}, 1.0, 1, 0).init, 15);
  }
}

// ---------------------------------------------------------------------------
// Airy-type terms

struct AiryOut {
  QelComplex phi, arg, zeta1, zeta2, asum, bsum;
};

AiryOut airy_terms(bool ref, QelComplex z, double fnu, int ipmtr) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  AiryOut o;
  o.phi = o.arg = o.zeta1 = o.zeta2 = o.asum = o.bsum = {9.0, 9.0};
  if (ref)
    qel::qel_bessel_airy_terms(&z, &fnu, &ipmtr, &l.tol, &o.phi, &o.arg, &o.zeta1, &o.zeta2, &o.asum, &o.bsum,
                               &l.elim);
  else
    qel::byval::qel_bessel_airy_terms(z, fnu, ipmtr, l.tol, &o.phi, &o.arg, &o.zeta1, &o.zeta2, &o.asum, &o.bsum,
                                      l.elim);
  return o;
}

TEST(BesselAiryTerms, TurningPointAndGuards) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  for (const bool ref : {true, false}) {
    const double nu = 200.0;
    AiryOut o = airy_terms(ref, {nu, 0.0}, nu, 0);
    EXPECT_EQ(o.arg.re, 0.0);
    EXPECT_EQ(o.arg.im, 0.0);
    EXPECT_EQ(o.zeta1.re, 0.0);
    EXPECT_EQ(o.zeta2.re, 0.0);
    EXPECT_NEAR(o.phi.re, std::sqrt(2.0 * std::sqrt(0.6299605249474366)) / std::cbrt(nu), 1e-16);
    // A very large order: asum is 1 exactly, bsum its leading term.
    o = airy_terms(ref, {1.0e9, -1.0e8}, 1.0e9, 0);
    EXPECT_EQ(o.asum.re, 1.0);
    EXPECT_EQ(o.asum.im, 0.0);
    // ipmtr 1 leaves the sums.
    o = airy_terms(ref, {150.0, -90.0}, nu, 1);
    EXPECT_EQ(o.asum.re, 9.0);
    EXPECT_EQ(o.bsum.im, 9.0);
    // Both parts tiny: the fixed values.
    o = airy_terms(ref, {1e-303, 0.0}, nu, 0);
    EXPECT_EQ(o.arg.re, 1.0);
    EXPECT_EQ(o.phi.re, 1.0);
    EXPECT_EQ(o.zeta1.re, 2.0 * l.elim + nu);
    EXPECT_EQ(o.zeta2.re, nu);
    EXPECT_EQ(o.asum.re, 9.0);
  }
}

// (2/3) arg^(3/2) = zeta1 - zeta2 in both branches, and the two branches
// agree where they meet (|1 - (z/nu)^2| = 0.25), so each carries the same
// zeta, phi and sums.
TEST(BesselAiryTerms, BranchesAgreeAtTheirBoundary) {
  for (const bool ref : {true, false}) {
    const double nu = 150.0;
    for (const double angle : {0.3, 1.5, 2.8}) {
      // w2 = 1 - zb^2 with |w2| = 0.25 (zb in the fourth quadrant).
      const cld w2 = std::polar(0.25L, (long double)angle);
      const cld zb = std::sqrt(1.0L - w2);
      for (const double f : {0.999999, 1.000001}) {
        const cld zz = zb * (long double)nu * (long double)f;
        const QelComplex z = {static_cast<double>(zz.real()), static_cast<double>(zz.imag())};
        const AiryOut o = airy_terms(ref, z, nu, 0);
        const cld lhs = 2.0L / 3.0L * std::pow(to_cld(o.arg), 1.5L);
        const cld rhs = to_cld(o.zeta1) - to_cld(o.zeta2);
        EXPECT_LT(std::abs(lhs - rhs), 1e-12 * std::abs(rhs) + 1e-13) << angle << " " << f;
      }
      const cld zin = zb * (long double)nu * 0.999999L;
      const cld zout = zb * (long double)nu * 1.000001L;
      const AiryOut a = airy_terms(ref, {(double)zin.real(), (double)zin.imag()}, nu, 0);
      const AiryOut b = airy_terms(ref, {(double)zout.real(), (double)zout.imag()}, nu, 0);
      EXPECT_LT(std::abs(to_cld(a.asum) - to_cld(b.asum)), 1e-9) << angle;
      EXPECT_LT(std::abs(to_cld(a.bsum) - to_cld(b.bsum)), 1e-5 * std::abs(to_cld(b.bsum))) << angle;
      EXPECT_LT(std::abs(to_cld(a.phi) - to_cld(b.phi)), 1e-5 * std::abs(to_cld(b.phi))) << angle;
    }
  }
}

// ---------------------------------------------------------------------------
// Overflow and underflow pre-test

int pretest(bool ref, QelComplex z, double fnu, int kode, int ikflg, int n, QelComplex y[], double elim,
            double alim) {
  const double tol = qel::qel_complex_bessel_limits().tol;
  int nuf = 99;
  if (ref)
    qel::qel_bessel_overflow_test(&z, &fnu, &kode, &ikflg, &n, y, &nuf, &tol, &elim, &alim);
  else
    qel::byval::qel_bessel_overflow_test(z, fnu, kode, ikflg, n, y, &nuf, tol, elim, alim);
  return nuf;
}

// ln I(nu, x) for real x > 0 from the power series, in long double.
long double log_i_real(long double nu, long double x) {
  const long double q = x * x / 4.0L;
  long double term = 1.0L;
  long double sum = 1.0L;
  for (int k = 1; k < 2000 && term > 1e-22L * sum; ++k) {
    term *= q / (k * (nu + k));
    sum += term;
  }
  return nu * std::log(x / 2.0L) - std::lgamma(nu + 1.0L) + std::log(sum);
}

TEST(BesselOverflowTest, Classification) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  struct Case {
    QelComplex z;
    double fnu;
    int kode, ikflg, n, nuf;
  } cases[] = {
      {{1.0, 0.5}, 200.0, 1, 2, 3, -1},     // K of large order at small z overflows
      {{1.0, 0.5}, 200.0, 1, 1, 3, 3},      // I underflows whole
      {{-1.0, -0.5}, 200.0, 1, 1, 3, 3},    // tested at -z
      {{100.0, 30.0}, 100.0, 1, 1, 4, 0},   // on scale
      {{100.0, 30.0}, 100.0, 1, 2, 4, 0},
      {{0.5, 300.0}, 150.0, 1, 1, 2, 0},    // the Airy form, on scale
      {{0.1, 30.0}, 600.0, 1, 2, 2, -1},    // the Airy form, K overflows
      {{900.0, 5.0}, 100.0, 1, 1, 2, -1},   // I overflows unscaled ...
      {{900.0, 5.0}, 100.0, 2, 1, 2, 0},    // ... and is on scale scaled
      {{1.0, 0.5}, 200.0, 1, 2, 1, -1},     // n = 1
      {{1.0, 0.5}, 200.0, 1, 1, 1, 1},
  };
  for (const Case &c : cases) {
    for (const bool ref : {true, false}) {
      QelComplex y[4] = {{5.0, 5.0}, {5.0, 5.0}, {5.0, 5.0}, {5.0, 5.0}};
      const int nuf = pretest(ref, c.z, c.fnu, c.kode, c.ikflg, c.n, y, l.elim, l.alim);
      EXPECT_EQ(nuf, c.nuf) << c.z.re << " " << c.z.im << " " << c.fnu << " ikflg " << c.ikflg;
      for (int i = 0; i < c.n; ++i) {
        const bool zeroed = c.nuf == c.n;
        EXPECT_EQ(y[i].re, zeroed ? 0.0 : 5.0);
      }
      EXPECT_EQ(y[3].re, c.n < 4 ? 5.0 : y[3].re);
    }
  }
}

// I at x = 20, orders 260 .. 319: the members from about order 290 on lie
// below exp(-elim) and are zeroed from the top; the others are left.
TEST(BesselOverflowTest, TopMembersOfAnISequence) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  const int n = 60;
  const double fnu = 260.0;
  for (const bool ref : {true, false}) {
    std::vector<QelComplex> y(n, QelComplex{5.0, 5.0});
    const int nuf = pretest(ref, {20.0, 0.0}, fnu, 1, 1, n, y.data(), l.elim, l.alim);
    ASSERT_GT(nuf, 0);
    ASSERT_LT(nuf, n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(y[i].re, i < n - nuf ? 5.0 : 0.0) << i;
    // The cut lies where I crosses exp(-elim), within the refinement's slack.
    EXPECT_GT(log_i_real(fnu + n - nuf - 1, 20.0L), -l.elim - 1.0L);
    EXPECT_LT(log_i_real(fnu + n - nuf, 20.0L), -l.elim + 1.0L);
    // A K test over the same orders is never partial.
    const int nk = pretest(ref, {20.0, 0.0}, fnu, 1, 2, n, y.data(), l.elim, l.alim);
    EXPECT_EQ(nk, -1);
  }
}

// The boundaries, reached by passing the estimate itself as the limit.
TEST(BesselOverflowTest, ExactBoundaries) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  // The estimate and its refinement as the test forms them (Debye form).
  auto estimate = [&](QelComplex z, double nu, int ikflg, double *rcz, double *refined) {
    const int ipmtr = 1;
    int init = 0;
    QelComplex phi, zeta1, zeta2, sum, work[16];
    qel::qel_bessel_debye_terms(&z, &nu, &ikflg, &ipmtr, &l.tol, &init, &phi, &zeta1, &zeta2, &sum, work, &l.elim);
    *rcz = zeta2.re - zeta1.re;
    if (ikflg == 2) *rcz = -(zeta2.re - zeta1.re);
    *refined = *rcz + std::log(qel::qel_hypot_f(&phi));
  };
  QelComplex y[1];
  for (const bool ref : {true, false}) {
    double rcz, rr;
    // K at order 200: the refinement lowers it; an estimate exactly elim is refined.
    estimate({20.0, 5.0}, 200.0, 2, &rcz, &rr);
    ASSERT_LT(rr, rcz);
    EXPECT_EQ(pretest(ref, {20.0, 5.0}, 200.0, 1, 2, 1, y, rcz, rcz - 10.0), 0);
    EXPECT_EQ(pretest(ref, {20.0, 5.0}, 200.0, 1, 2, 1, y, std::nextafter(rcz, 0.0), rcz - 10.0), -1);
    // I at order 200: a refined estimate exactly -elim is zeroed, just above it is not.
    estimate({20.0, 5.0}, 200.0, 1, &rcz, &rr);
    ASSERT_LT(rr, rcz);
    EXPECT_EQ(pretest(ref, {20.0, 5.0}, 200.0, 1, 1, 1, y, -rr, -rcz), 1);
    EXPECT_EQ(pretest(ref, {20.0, 5.0}, 200.0, 1, 1, 1, y, std::nextafter(-rr, 1e9), -rcz), 0);
  }
}

// ---------------------------------------------------------------------------
// I and K sequences: behaviour

struct Seq {
  std::vector<QelComplex> y;
  int nz = 99;
  int nlast = 99;
};

Seq i_uniform(bool ref, QelComplex z, double fnu, int kode, int n, int nui = 0) {
  const ComplexBesselLimits l = ref ? qel::qel_complex_bessel_limits() : qel::byval::qel_complex_bessel_limits();
  Seq s;
  s.y.assign(n, QelComplex{5.0, 5.0});
  if (ref)
    qel::qel_bessel_i_uniform(&z, &fnu, &kode, &n, s.y.data(), &s.nz, &nui, &s.nlast, &l.fnul, &l.tol, &l.elim,
                              &l.alim);
  else
    qel::byval::qel_bessel_i_uniform(z, fnu, kode, n, s.y.data(), &s.nz, nui, &s.nlast, l.fnul, l.tol, l.elim,
                                     l.alim);
  return s;
}

Seq k_uniform(bool ref, QelComplex z, double fnu, int kode, int mr, int n) {
  const ComplexBesselLimits l = ref ? qel::qel_complex_bessel_limits() : qel::byval::qel_complex_bessel_limits();
  Seq s;
  s.y.assign(n, QelComplex{5.0, 5.0});
  if (ref)
    qel::qel_bessel_k_uniform(&z, &fnu, &kode, &mr, &n, s.y.data(), &s.nz, &l.tol, &l.elim, &l.alim);
  else
    qel::byval::qel_bessel_k_uniform(z, fnu, kode, mr, n, s.y.data(), &s.nz, l.tol, l.elim, l.alim);
  return s;
}

TEST(BesselIUniform, ConjugateArgumentGivesTheConjugate) {
  for (const bool ref : {true, false}) {
    for (const QelComplex z : {QelComplex{120.0, 40.0}, QelComplex{30.0, 140.0}, QelComplex{0.0, 90.0}}) {
      const Seq a = i_uniform(ref, z, 100.25, 1, 4);
      const Seq b = i_uniform(ref, conj_of(z), 100.25, 1, 4);
      ASSERT_EQ(a.nz, 0);
      ASSERT_EQ(b.nz, 0);
      for (int i = 0; i < 4; ++i)
        expect_rel_close(to_cd(b.y[i]), to_cd(conj_of(a.y[i])), 4 * DBL_EPSILON,
                         (::testing::Message() << z.re << " " << z.im).GetString());
    }
  }
}

// The one or two members of short sequences, and the answer from raised
// orders (nui > 0), match the members of the longer direct sequence.
TEST(BesselIUniform, ShortSequencesAndRaisedOrders) {
  for (const bool ref : {true, false}) {
    for (const QelComplex z : {QelComplex{90.0, 30.0}, QelComplex{20.0, 110.0}}) {
      const Seq full = i_uniform(ref, z, 120.5, 2, 4);
      ASSERT_EQ(full.nz, 0);
      for (const int n : {1, 2}) {
        const Seq s = i_uniform(ref, z, 120.5, 2, n);
        EXPECT_EQ(s.nz, 0);
        EXPECT_EQ(s.nlast, 0);
        for (int i = 0; i < n; ++i)
          expect_rel_close(to_cd(s.y[i]), to_cd(full.y[i]), 1e-13, "n = " + std::to_string(n));
      }
      for (const int n : {1, 4}) {
        const Seq raised = i_uniform(ref, z, 120.5, 2, n, 25);
        EXPECT_EQ(raised.nz, 0);
        EXPECT_EQ(raised.nlast, 0);
        for (int i = 0; i < n; ++i)
          expect_rel_close(to_cd(raised.y[i]), to_cd(full.y[i]), 1e-13, "n = " + std::to_string(n));
      }
    }
  }
}

// kode 1 at moderate z: the top members underflow; they are zeroed and
// counted, and the rest are the members of the shorter sequence.  Once the
// remaining top order falls below fnul the rest is left to the caller.
TEST(BesselIUniform, TopMembersThatUnderflowAreCounted) {
  const ComplexBesselLimits l = qel::qel_complex_bessel_limits();
  for (const bool ref : {true, false}) {
    const Seq s = i_uniform(ref, {20.0, 3.0}, 260.0, 1, 60);
    ASSERT_GT(s.nz, 0);
    ASSERT_LT(s.nz, 60);
    EXPECT_EQ(s.nlast, 0);
    for (int i = 60 - s.nz; i < 60; ++i) EXPECT_EQ(s.y[i].re, 0.0) << i;
    const Seq shorter = i_uniform(ref, {20.0, 3.0}, 260.0, 1, 60 - s.nz);
    EXPECT_EQ(shorter.nz, 0);
    for (int i = 0; i < 60 - s.nz; i += 7)
      expect_rel_close(to_cd(s.y[i]), to_cd(shorter.y[i]), 1e-13, "i = " + std::to_string(i));
    // At z = 0.005 the orders that survive end below fnul: nlast of them remain.
    const Seq low = i_uniform(ref, {0.005, 0.001}, 40.0, 1, 100);
    ASSERT_GT(low.nz, 0);
    EXPECT_GT(low.nlast, 0);
    EXPECT_LT(40.0 + low.nlast - 1, l.fnul);
    EXPECT_EQ(low.nlast + low.nz, 100);
    EXPECT_EQ(low.y[0].re, 5.0);  // left to the caller
  }
}

TEST(BesselIUniform, OverflowAndTheScaledForm) {
  for (const bool ref : {true, false}) {
    EXPECT_EQ(i_uniform(ref, {900.0, 5.0}, 100.0, 1, 3).nz, -1);
    const Seq scaled = i_uniform(ref, {900.0, 5.0}, 100.0, 2, 3);
    EXPECT_EQ(scaled.nz, 0);
    EXPECT_TRUE(std::isfinite(scaled.y[2].re));
    // The whole sequence below the underflow limit.
    const Seq tiny = i_uniform(ref, {1.0, 0.5}, 300.0, 1, 3);
    EXPECT_EQ(tiny.nz, 3);
    EXPECT_EQ(tiny.y[0].re, 0.0);
  }
}

// Unscaled K at Re z beyond the exponent range: the low orders underflow
// and are counted; the others match the scaled sequence times exp(-z).
TEST(BesselKUniform, LeadingMembersThatUnderflowAreCounted) {
  for (const bool ref : {true, false}) {
    const QelComplex z = {720.0, 30.0};
    const int n = 200;
    const Seq u = k_uniform(ref, z, 100.0, 1, 0, n);
    const Seq s = k_uniform(ref, z, 100.0, 2, 0, n);
    ASSERT_EQ(s.nz, 0);
    ASSERT_GT(u.nz, 0);
    ASSERT_LT(u.nz, n);
    const cld e = std::exp(cld(-z.re, -z.im));
    for (int i = 0; i < n; ++i) {
      if (i < u.nz) {
        EXPECT_EQ(u.y[i].re, 0.0) << i;
      } else {
        const cld want = to_cld(s.y[i]) * e;
        expect_rel_close(to_cld(u.y[i]), want, 1e-12, "i = " + std::to_string(i));
      }
    }
    // With Re z < 0 an underflowing K member means an overflowing I term.
    EXPECT_EQ(k_uniform(ref, {-z.re, z.im}, 100.0, 1, 1, n).nz, -1);
    // The whole sequence zero when even its top member underflows.
    const Seq zero = k_uniform(ref, {750.0, 10.0}, 90.0, 1, 0, 3);
    EXPECT_EQ(zero.nz, 3);
    EXPECT_EQ(zero.y[2].re, 0.0);
    // Overflow.
    EXPECT_EQ(k_uniform(ref, {1.0, 0.5}, 200.0, 1, 0, 3).nz, -1);
  }
}

// The continuation: one member alone equals the first of the sequence, and
// K(nu, conj z) = conj K(nu, z) with the rotation of the other sign.
TEST(BesselKUniform, ContinuationOfShortSequencesAndConjugates) {
  for (const bool ref : {true, false}) {
    for (const QelComplex z : {QelComplex{-90.0, 35.0}, QelComplex{-30.0, 150.0}}) {
      for (const int kode : {1, 2}) {
        const Seq full = k_uniform(ref, z, 110.5, kode, 1, 5);
        const Seq one = k_uniform(ref, z, 110.5, kode, 1, 1);
        const Seq c = k_uniform(ref, conj_of(z), 110.5, kode, -1, 5);
        EXPECT_EQ(full.nz, 0);
        EXPECT_EQ(one.nz, 0);
        expect_rel_close(to_cd(one.y[0]), to_cd(full.y[0]), 1e-13, "one.y[0]");
        for (int i = 0; i < 5; ++i)
          expect_rel_close(to_cd(c.y[i]), to_cd(conj_of(full.y[i])), 1e-14, "i = " + std::to_string(i));
      }
    }
  }
}

// The two flavours differ in their constants (the precision they take the
// series to, the complex helpers' forms), each held to 4 units of 2^-52
// of mpmath's values below; so they agree to 8.
TEST(BesselUniformFlavours, Agree) {
  for (const QelComplex z : {QelComplex{150.0, 60.0}, QelComplex{25.0, -170.0}, QelComplex{-80.0, 100.0}}) {
    for (const int kode : {1, 2}) {
      if (z.re >= 0) {
        const Seq a = i_uniform(true, z, 140.75, kode, 6);
        const Seq b = i_uniform(false, z, 140.75, kode, 6);
        EXPECT_EQ(a.nz, b.nz);
        for (int i = 0; i < 6; ++i)
          expect_rel_close(to_cd(a.y[i]), to_cd(b.y[i]), 8 * DBL_EPSILON, "y[" + std::to_string(i) + "]");
      }
      const Seq a = k_uniform(true, z, 140.75, kode, z.re < 0 ? 1 : 0, 6);
      const Seq b = k_uniform(false, z, 140.75, kode, z.re < 0 ? 1 : 0, 6);
      EXPECT_EQ(a.nz, b.nz);
      for (int i = 0; i < 6; ++i)
        expect_rel_close(to_cd(a.y[i]), to_cd(b.y[i]), 8 * DBL_EPSILON, "y[" + std::to_string(i) + "]");
    }
  }
}

// ---------------------------------------------------------------------------
// I and K sequences against mpmath: orders from about 50 to 10^4, |z| across
// the turning point, both forms, both scalings, K in both half planes.

enum class Kind { kI, kK };

template <std::size_t N>
void sweep_sequences(const qel::reference::ReferenceRegion (&regions)[N], const char *label, Kind kind,
                     const std::vector<qel::accuracy::RegionBound> &bounds) {
  using qel::reference::ReferenceCase;
  for (const bool ref : {true, false}) {
    for (const bool re : {true, false}) {
      // GCC 12 false positive on the inlined std::string operations of the
      // names (GCC PR 105651 / 105329 / 106199 family).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
      const std::string name = std::string(label) + (re ? "_re" : "_im");
      const std::string routine = std::string(ref ? "ref " : "byval ") + name;
#pragma GCC diagnostic pop
      qel::accuracy::sweep(regions, name.c_str(), routine.c_str(), bounds, [&](const ReferenceCase &c) {
        const QelComplex z = {c.arg[0], c.arg[1]};
        const int sel = static_cast<int>(c.arg[3]);
        const int kode = sel % 10;
        const int m = sel / 10;
        const int mr = z.re >= 0.0 ? 0 : (z.im >= 0.0 ? 1 : -1);
        const Seq s = kind == Kind::kI ? i_uniform(ref, z, c.arg[2], kode, 4) : k_uniform(ref, z, c.arg[2], kode, mr, 4);
        EXPECT_EQ(s.nz, 0) << name << " " << z.re << " " << z.im << " " << c.arg[2];
        if (kind == Kind::kI) {
          EXPECT_EQ(s.nlast, 0);
        }
        return re ? s.y[m].re : s.y[m].im;
      });
    }
  }
}

// Errors in units of 2^-52 of |f| max(1, |z f'/f|); the worst measured are
// about 3.7 (I, Airy type), 2.2 (I, Debye type), 2.2 and 1.8 (K), 2.2 and
// 1.7 (K continued into the left half plane).
TEST(BesselUniformSequences, AgainstMpmath) {
  using qel::reference::complex_bessel_uniform::kRegions;
  sweep_sequences(kRegions, "besseli_uniform", Kind::kI, {{"debye", 4}, {"airy", 6}});
  sweep_sequences(kRegions, "besselk_uniform", Kind::kK, {{"debye", 4}, {"airy", 4}});
}

TEST(BesselUniformSequences, ContinuedIntoTheLeftHalfPlane) {
  using qel::reference::complex_bessel_uniform_left::kRegions;
  sweep_sequences(kRegions, "besselk_uniform_left", Kind::kK, {{"debye_left", 4}, {"airy_left", 4}});
}

}  // namespace QEL_UNITY_ID
}  // namespace
