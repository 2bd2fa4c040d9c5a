// Tests of the I sequence in the right half plane by the method the
// dispatcher picks, and of K continued into the left half plane, in both
// flavours: against mpmath, the choice of method at its boundaries, short
// sequences, conjugate arguments and the failure counts.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "specfun/internal_complex_bessel.h"
#include "specfun/tests/complex_bessel_dispatch_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::ComplexBesselLimits;

constexpr int kMaxN = 80;

struct Seq {
  int nz = 99;
  QelComplex y[kMaxN];
};

ComplexBesselLimits limits_of(bool ref) {
  return ref ? qel::qel_complex_bessel_limits() : qel::byval::qel_complex_bessel_limits();
}

Seq i_right(bool ref, QelComplex z, double fnu, int kode, int n) {
  const ComplexBesselLimits l = limits_of(ref);
  Seq s;
  for (auto &v : s.y) v = {7.0, 7.0};
  if (ref)
    qel::qel_bessel_i_right_half(&z, &fnu, &kode, &n, s.y, &s.nz, &l.rl, &l.fnul, &l.tol, &l.elim, &l.alim);
  else
    qel::byval::qel_bessel_i_right_half(z, fnu, kode, n, s.y, &s.nz, l.rl, l.fnul, l.tol, l.elim, l.alim);
  return s;
}

Seq k_cont(bool ref, QelComplex z, double fnu, int kode, int mr, int n) {
  const ComplexBesselLimits l = limits_of(ref);
  Seq s;
  for (auto &v : s.y) v = {7.0, 7.0};
  if (ref)
    qel::qel_bessel_k_continuation(&z, &fnu, &kode, &mr, &n, s.y, &s.nz, &l.rl, &l.fnul, &l.tol, &l.elim, &l.alim);
  else
    qel::byval::qel_bessel_k_continuation(z, fnu, kode, mr, n, s.y, &s.nz, l.rl, l.fnul, l.tol, l.elim, l.alim);
  return s;
}

double rel(QelComplex a, QelComplex b) {
  return std::hypot(a.re - b.re, a.im - b.im) / std::hypot(b.re, b.im);
}

// ---------------------------------------------------------------------------
// Against mpmath: I sequences of four members grouped by the method picked,
// K sequences of four in the left half plane, and long K sequences.

enum class Kind { kI, kK };

void sweep_sequences(const char *label, Kind kind, int n, const std::vector<qel::accuracy::RegionBound> &bounds) {
  using qel::reference::ReferenceCase;
  using qel::reference::complex_bessel_dispatch::kRegions;
  for (const bool ref : {true, false}) {
    for (const bool re : {true, false}) {
      const std::string name = std::string(label) + (re ? "_re" : "_im");
      const std::string routine = std::string(ref ? "ref " : "byval ") + name;
      qel::accuracy::sweep(kRegions, name.c_str(), routine.c_str(), bounds, [&](const ReferenceCase &c) {
        const QelComplex z = {c.arg[0], c.arg[1]};
        const int sel = static_cast<int>(c.arg[3]);
        const int kode = sel % 10;
        const int m = sel / 10;
        // Im z = 0 on the negative axis is its upper side: a turn by +pi.
        const int mr = z.im >= 0.0 ? 1 : -1;
        const Seq s = kind == Kind::kI ? i_right(ref, z, c.arg[2], kode, n) : k_cont(ref, z, c.arg[2], kode, mr, n);
        EXPECT_EQ(s.nz, 0) << routine << " " << z.re << " " << z.im << " " << c.arg[2];
        return re ? s.y[m].re : s.y[m].im;
      });
    }
  }
}

// Errors in units of 2^-52 of |f| max(1, |z f'/f|): those of the method
// picked.  The worst measured are about 10 (series), 19 (Miller), 0.1
// (large |z|), 1.7 (Wronskian) and 2.7 (uniform).
TEST(BesselIRightHalf, AgainstMpmath) {
  sweep_sequences("besseli_right", Kind::kI, 4,
                  {{"series", 16}, {"miller", 48}, {"asymptotic", 2}, {"wronskian", 4}, {"uniform", 6}});
}

// The worst measured are about 13 (|z| <= 2), 67 (I by Miller's recurrence
// at -z) and 0.1 (large |z|); in the long sequences about 235, the error
// of the leading I members that the series gives when it starts 80 orders
// up.
TEST(BesselKContinuation, AgainstMpmath) {
  sweep_sequences("besselk_left", Kind::kK, 4, {{"left_near", 16}, {"left_middle", 96}, {"left_far", 2}});
  sweep_sequences("besselk_left_long", Kind::kK, 80, {{"left_long", 320}});
}

// ---------------------------------------------------------------------------
// The method picked at the boundaries: the dispatcher's result is the
// method's own, bit for bit.

enum class Method { kSeries, kAsymptotic, kMiller };

TEST(BesselIRightHalf, MethodAtTheBoundaries) {
  struct Case {
    QelComplex z;
    double fnu;
    int n;
    Method method;
  };
  const Case cases[] = {
      {{2.0, 0.0}, 3.5, 2, Method::kSeries},                        // |z| = 2 exactly
      {{0.0, 2.0}, 0.0, 1, Method::kSeries},
      {{std::nextafter(2.0, 3.0), 0.0}, 0.5, 1, Method::kSeries},  // |z|^2/4 <= dfnu + 1
      {{6.0, 0.0}, 7.0, 2, Method::kSeries},                        // 9 <= 9
      {{6.0, 0.0}, 6.5, 2, Method::kMiller},                        // 9 > 8.5
      {{8.0, 3.0}, 0.3, 2, Method::kMiller},
      {{25.0, 0.0}, 0.5, 1, Method::kAsymptotic},
      {{0.0, 30.0}, 6.0, 2, Method::kAsymptotic},  // dfnu^2 = 49 <= 60
  };
  for (const bool ref : {true, false}) {
    const ComplexBesselLimits l = limits_of(ref);
    for (const Case &c : cases) {
      for (const int kode : {1, 2}) {
        const Seq got = i_right(ref, c.z, c.fnu, kode, c.n);
        Seq want;
        if (ref) {
          if (c.method == Method::kSeries)
            qel::qel_bessel_i_series(&c.z, &c.fnu, &kode, &c.n, want.y, &want.nz, &l.tol, &l.elim, &l.alim);
          else if (c.method == Method::kAsymptotic)
            qel::qel_bessel_i_asymptotic(&c.z, &c.fnu, &kode, &c.n, want.y, &want.nz, &l.rl, &l.tol, &l.elim,
                                         &l.alim);
          else
            qel::qel_bessel_i_miller(&c.z, &c.fnu, &kode, &c.n, want.y, &want.nz, &l.tol);
        } else {
          if (c.method == Method::kSeries)
            qel::byval::qel_bessel_i_series(c.z, c.fnu, kode, c.n, want.y, &want.nz, l.tol, l.elim, l.alim);
          else if (c.method == Method::kAsymptotic)
            qel::byval::qel_bessel_i_asymptotic(c.z, c.fnu, kode, c.n, want.y, &want.nz, l.rl, l.tol, l.elim, l.alim);
          else
            qel::byval::qel_bessel_i_miller(c.z, c.fnu, kode, c.n, want.y, &want.nz, l.tol);
        }
        EXPECT_EQ(got.nz, 0);
        EXPECT_EQ(want.nz, 0);
        for (int i = 0; i < c.n; ++i) {
          EXPECT_EQ(got.y[i].re, want.y[i].re) << ref << " " << c.z.re << " " << c.z.im << " " << c.fnu;
          EXPECT_EQ(got.y[i].im, want.y[i].im) << ref << " " << c.z.re << " " << c.z.im << " " << c.fnu;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// K continuation: one and two members (no recurrence) are the leading
// members of a longer sequence, and the conjugate argument turned the other
// way gives the conjugate.

TEST(BesselKContinuation, ShortSequencesAndConjugates) {
  const QelComplex points[] = {{-1.2, 0.7}, {-9.0, 4.0}, {-0.3, 30.0}, {-40.0, 0.5}};
  for (const bool ref : {true, false}) {
    for (const QelComplex z : points) {
      for (const double fnu : {0.0, 0.6, 3.0}) {
        for (const int kode : {1, 2}) {
          const Seq four = k_cont(ref, z, fnu, kode, 1, 4);
          for (const int n : {1, 2}) {
            const Seq s = k_cont(ref, z, fnu, kode, 1, n);
            EXPECT_EQ(s.nz, 0);
            for (int i = 0; i < n; ++i) EXPECT_LT(rel(s.y[i], four.y[i]), 4 * DBL_EPSILON) << z.re << " " << n;
            EXPECT_EQ(s.y[n].re, 7.0);  // nothing written beyond n
          }
          const Seq lower = k_cont(ref, {z.re, -z.im}, fnu, kode, -1, 4);
          EXPECT_EQ(lower.nz, 0);
          for (int i = 0; i < 4; ++i) {
            const QelComplex c = {four.y[i].re, -four.y[i].im};
            EXPECT_LT(rel(lower.y[i], c), 8 * DBL_EPSILON) << z.re << " " << z.im << " " << fnu << " " << i;
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Failure counts: a non-finite argument or order (no computation), and an
// inner search that does not meet its test within its limit.

class SearchLimits {
 public:
  SearchLimits() : saved_(qel::qel_complex_bessel_search_limits()) {}
  ~SearchLimits() { qel::qel_complex_bessel_search_limits() = saved_; }
  qel::ComplexBesselSearchLimits &operator*() { return qel::qel_complex_bessel_search_limits(); }

 private:
  qel::ComplexBesselSearchLimits saved_;
};

TEST(BesselIRightHalf, FailureCounts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Kind kind;
    QelComplex z;
    double fnu;
    int miller_passes;   // 0: unchanged
    int k_start_passes;  // 0: unchanged
    int nz;
  };
  const Case cases[] = {
      {Kind::kI, {nan, 1.0}, 0.5, 0, 0, -2},
      {Kind::kI, {1.0, nan}, 0.5, 0, 0, -2},
      {Kind::kI, {3.0, 1.0}, nan, 0, 0, -2},
      {Kind::kI, {3.0, 1.0}, inf, 0, 0, -2},
      {Kind::kK, {-3.0, nan}, 0.5, 0, 0, -2},
      {Kind::kK, {-3.0, 1.0}, nan, 0, 0, -2},
      {Kind::kK, {-inf, 0.0}, 0.5, 0, 0, -2},
      // Miller's search for I at zn (8, 3) cut short.
      {Kind::kI, {8.0, 3.0}, 0.3, 2, 0, -2},
      {Kind::kK, {-8.0, -3.0}, 0.3, 2, 0, -2},
      // The start index of K at zn (40, -3) cut short.
      {Kind::kK, {-40.0, 3.0}, 0.3, 0, 1, -2},
  };
  for (const bool ref : {true, false}) {
    for (const Case &c : cases) {
      SearchLimits limits;
      if (c.miller_passes) (*limits).miller_passes = c.miller_passes;
      if (c.k_start_passes) (*limits).k_start_passes = c.k_start_passes;
      for (const int kode : {1, 2}) {
        const Seq s = c.kind == Kind::kI ? i_right(ref, c.z, c.fnu, kode, 2) : k_cont(ref, c.z, c.fnu, kode, 1, 2);
        EXPECT_EQ(s.nz, c.nz) << ref << " " << c.z.re << " " << c.z.im << " " << c.fnu;
      }
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
