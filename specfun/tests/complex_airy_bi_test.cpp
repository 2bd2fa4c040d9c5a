// Tests of the Airy function Bi and its derivative for complex argument:
// against mpmath in the three regions, the values at the origin, the
// failures and warnings with their messages, and illegal letters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "specfun/internal_complex_bessel.h"
#include "specfun/tests/complex_airy_bi_reference.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

struct BiResult {
  QelComplex v = {9.0, 9.0};
  int ifail = -1;
  std::string record;
};

BiResult bi(const char *deriv, QelComplex z, const char *scal) {
  BiResult r;
  qel::QelCodedError record = {};
  r.ifail = 1;
  qel::S17DHF(deriv, 1, &z, scal, 1, &r.v, record, qel::kCodedErrorLength, &r.ifail);
  r.record = std::string(record, qel::kCodedErrorLength);
  return r;
}

// Errors in units of 2^-52 of |f| max(1, |z f'/f|); the worst measured are
// about 2.5 (series), 14 (I at zeta) and 23 (I at -zeta).
TEST(ComplexAiryBi, AgainstMpmath) {
  using qel::reference::ReferenceCase;
  using qel::reference::complex_airy_bi::kRegions;
  for (const char *label : {"airybi", "airybi_d"}) {
    const bool derivative = std::string(label) == "airybi_d";
    for (const bool re : {true, false}) {
      const std::string name = std::string(label) + (re ? "_re" : "_im");
      qel::accuracy::sweep(kRegions, name.c_str(), ("S17DHF " + name).c_str(),
                           {{"series", 4}, {"right", 20}, {"left", 32}}, [&](const ReferenceCase &c) {
                             const int kode = static_cast<int>(c.arg[2]);
                             const BiResult r = bi(derivative ? "D" : "F", {c.arg[0], c.arg[1]}, kode == 1 ? "U" : "S");
                             EXPECT_EQ(r.ifail, 0) << c.arg[0] << " " << c.arg[1];
                             return re ? r.v.re : r.v.im;
                           });
    }
  }
}

TEST(ComplexAiryBi, ZeroGivesTheValuesAtTheOrigin) {
  for (const char *scal : {"U", "s"}) {
    BiResult r = bi("f", {0.0, 0.0}, scal);
    EXPECT_EQ(r.ifail, 0);
    EXPECT_EQ(r.v.re, 0.6149266274460007);
    EXPECT_EQ(r.v.im, 0.0);
    EXPECT_EQ(r.record.substr(0, 4), "NONE");
    r = bi("D", {0.0, 0.0}, scal);
    EXPECT_EQ(r.v.re, 0.4482883573538264);
    EXPECT_EQ(r.v.im, 0.0);
  }
}

TEST(ComplexAiryBi, FailuresAndWarnings) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    QelComplex z;
    const char *scal;
    int ifail;
    const char *message;  // the number and a value as the record shows them
  };
  const Case cases[] = {
      {{110.0, 5.0}, "U", 2, "99994"},    // |Re zeta| + ln|z|/4 beyond elim, unscaled
      {{-60.0, 104.0}, "U", 2, "99994"},  // the same in the left half plane
      {{110.0, 5.0}, "S", 0, nullptr},    // scaled: a result
      {{-60.0, 104.0}, "S", 0, nullptr},
      {{101.0, 0.0}, "U", 0, nullptr},    // |Re zeta| above alim: computed on a lower scale
      {{-50.5, 87.47}, "U", 0, nullptr},
      {{2000.0, 5.0}, "S", 3, "99996"},   // beyond sqrt(bound2): the warning, with a result
      {{-1500.0, -900.0}, "S", 3, "99996"},
      {{2.0e6, 0.0}, "S", 4, "99997"},    // beyond bound2: no computation
      {{nan, 1.0}, "U", 5, "99995"},      // a NaN argument
      {{1.0, nan}, "S", 5, "99995"},
  };
  for (const Case &c : cases) {
    for (const char *deriv : {"F", "D"}) {
      const BiResult r = bi(deriv, c.z, c.scal);
      EXPECT_EQ(r.ifail, c.ifail) << c.z.re << " " << c.z.im << " " << deriv;
      if (c.message != nullptr) {
        EXPECT_NE(r.record.find(c.message), std::string::npos) << r.record;
      } else {
        EXPECT_EQ(r.record.substr(0, 4), "NONE");
      }
      if (c.ifail == 0 || c.ifail == 3) {
        EXPECT_TRUE(std::isfinite(r.v.re) && std::isfinite(r.v.im));
      }
    }
  }
  // Overflow shows Re z in the record, the bounds |z| and the bound.
  const BiResult o = bi("F", {110.0, 5.0}, "U");
  EXPECT_NE(o.record.find("1.10000E+02"), std::string::npos) << o.record;
  const BiResult w = bi("F", {2000.0, 5.0}, "S");
  EXPECT_NE(w.record.find("2.00001E+03"), std::string::npos) << w.record;
}

TEST(ComplexAiryBi, IllegalLetters) {
  const QelComplex z = {0.5, 0.5};
  BiResult r = bi("X", z, "U");
  EXPECT_EQ(r.ifail, 1);
  EXPECT_NE(r.record.find("99999"), std::string::npos) << r.record;
  r = bi("d", z, "q");
  EXPECT_EQ(r.ifail, 1);
  EXPECT_NE(r.record.find("99998"), std::string::npos) << r.record;
}

}  // namespace QEL_UNITY_ID
}  // namespace
