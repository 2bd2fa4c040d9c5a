// Durbin-Watson bounds against Imhof's integral in mpmath, the von Mises
// distribution function against mpmath quadrature, and the one-sided and
// two-sample Kolmogorov-Smirnov tails against scipy and an exact count of
// the orderings of two samples; the failures and the exports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/dw_vonmises_ks_accuracy_reference.h"
#include "basicstats/tests/ks_tail_reference.h"
#include "foundation/error_codes.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"
#include "testing/worst_case.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::args_text;
using qel::testing::set;
using qel::testing::Worst;

using namespace qel::dw_vonmises_ks_reference;
using qel::accuracy::cases_of;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::dw_vonmises_ks::kRegions;

QelErrorRecord quiet() {
  QelErrorRecord f{};
  f.print = 0;
  return f;
}

// ---- Durbin-Watson bounds ----

// Pan's procedure (n <= 60) and Imhof's integral (n > 60) as the library
// uses them, each to the absolute accuracy its quadrature aims at.
TEST(DurbinWatson, BoundsAgainstImhofIntegral) {
  // Imhof's integral stops at an absolute error of 1e-6 (bound 2e-6:
  // 9007199254 units of the table's scale 1); Pan's procedure with 24
  // nodes (more than four weights) is good to about 2.3e-8 here (bound
  // 1e-7: 450359962).
  const std::vector<qel::accuracy::RegionBound> bounds = {{"imhof", 9007199254}, {"pan", 450359962}};
  for (int k = 0; k < 2; ++k) {
    sweep(kRegions, k == 0 ? "dw_lower" : "dw_upper", k == 0 ? "g01epc pdl" : "g01epc pdu", bounds,
          [k](const ReferenceCase &c) {
            QelErrorRecord f = quiet();
            double pdl = -1.0, pdu = -1.0;
            g01epc(static_cast<int>(c.arg[0]), static_cast<int>(c.arg[1]), c.arg[2], &pdl, &pdu, &f);
            EXPECT_EQ(f.code, 0) << f.message;
            return k == 0 ? pdl : pdu;
          });
  }
  for (const auto &c : cases_of(kRegions, "dw_lower")) {
    const int n = static_cast<int>(c.arg[0]), ip = static_cast<int>(c.arg[1]);
    QelErrorRecord f = quiet();
    double pdl = -1.0, pdu = -1.0;
    g01epc(n, ip, c.arg[2], &pdl, &pdu, &f);
    const double tol = n > 60 ? 2e-6 : (n - ip > 4 ? 1e-7 : 1e-12);
    EXPECT_LE(pdu, pdl + tol);
  }
}

// n = 60 takes Pan's procedure, n = 61 Imhof's integral, on the weights
// lambda_j - d (j = 1..n-ip for the lower bound, ip..n-1 for the upper).
TEST(DurbinWatson, MethodBySize) {
  for (int n : {60, 61}) {
    const int ip = 3;
    const double d = 1.6;
    const int m = n - ip;
    std::vector<double> lower(n), upper(n);
    // The eigenvalues 2 (1 - cos(j pi/n)) = 4 sin(j pi/(2n))^2 as the
    // routine forms them.
    auto eigenvalue = [n](int j) {
      const double s = qel::qel_sin_cos_pi_ratio(j, 2 * n).sin;
      return 4.0 * (s * s);
    };
    for (int j = 1; j <= m; ++j) {
      lower[j - 1] = eigenvalue(j) - d;
      upper[j - 1] = eigenvalue(ip + j - 1) - d;
    }
    int mm = m;
    double c = 0.0;
    const double want_l = n > 60 ? qel::qel_imhof_probability(&mm, lower.data(), &c)
                                 : qel::qel_pan_probability(&mm, lower.data(), &c);
    const double want_u = n > 60 ? qel::qel_imhof_probability(&mm, upper.data(), &c)
                                 : qel::qel_pan_probability(&mm, upper.data(), &c);
    QelErrorRecord f = quiet();
    double pdl = -1.0, pdu = -1.0;
    g01epc(n, ip, d, &pdl, &pdu, &f);
    EXPECT_EQ(pdl, want_l) << n;
    EXPECT_EQ(pdu, want_u) << n;
  }
}

// d = 0 lies below every positive weight; a d above every eigenvalue
// (at most 4) makes both probabilities 1.
TEST(DurbinWatson, ExtremeStatistic) {
  for (int n : {10, 70}) {
    QelErrorRecord f = quiet();
    double pdl = -1.0, pdu = -1.0;
    g01epc(n, 2, 0.0, &pdl, &pdu, &f);
    EXPECT_EQ(f.code, 0);
    EXPECT_NEAR(pdl, 0.0, 1e-12);
    EXPECT_NEAR(pdu, 0.0, 1e-12);
    g01epc(n, 2, 4.5, &pdl, &pdu, &f);
    EXPECT_NEAR(pdl, 1.0, 1e-9);
    EXPECT_NEAR(pdu, 1.0, 1e-9);
  }
}

TEST(DurbinWatson, Failures) {
  struct Args {
    int n = 10, ip = 2;
    double d = 1.0;
    bool pdl = true, pdu = true;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &k) {
        QelErrorRecord f = quiet();
        double pdl = -7.0, pdu = -7.0;
        g01epc(k.n, k.ip, k.d, k.pdl ? &pdl : nullptr, k.pdu ? &pdu : nullptr, &f);
        EXPECT_EQ(pdl, -7.0);
        return f;
      },
      {
          {set(&Args::pdl, false), {QE_BAD_PARAM, qel::testing::illegal_parameter("pdl")}},
          {set(&Args::pdu, false), {QE_BAD_PARAM, qel::testing::illegal_parameter("pdu")}},
          {set(&Args::n, 5).set(&Args::ip, 5),
           {QE_INT_2, "QE_INT_2:\n  On entry, n = 5, ip = 5.\n  Constraint: n>ip."}},
          {set(&Args::n, -3).set(&Args::ip, 1),
           {QE_INT_2, "QE_INT_2:\n  On entry, n = -3, ip = 1.\n  Constraint: n>ip."}},
          {set(&Args::ip, 0), {QE_INT, "QE_INT:\n    On entry, ip = 0.\nConstraint: ip >= 1."}},
          {set(&Args::d, -1.0), {QE_REAL, "QE_REAL:\n    On entry, d = -0.10000E+01.\nConstraint: d >= 0.0."}},
          {set(&Args::d, NAN), {QE_REAL, "QE_REAL:\n    On entry, d = NaN.\nConstraint: d >= 0.0."}},
      });
  // The worker's own check of N <= IP, with its coded record.
  const int n = 4, ip = 4;
  const double d = 1.0;
  double pdl = 0, pdu = 0, work[4];
  qel::QelCodedError errbuf = {};
  int ifail = 1;
  qel::G01EPF(&n, &ip, &d, &pdl, &pdu, work, errbuf, qel::kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(std::string(errbuf, 24), "G01EPF     1 99999     2");
}

// ---- The von Mises distribution ----

// The series up to vk = 50 and the Normal approximation above, against
// quadrature of the density.
TEST(VonMises, AgainstQuadrature) {
  // Absolute errors (the table's scale is 1): the result is 1/2 plus a
  // series (or a Normal tail), and the series stops after about vk/2 -
  // 100/(vk + 5) + 28 terms, whose first omitted term reaches 2.8e-13 at
  // vk = 1 (in mpmath); the Normal approximation above vk = 50 stays within
  // 4e-13 here.  Bounds 1e-12 (4503 units) and 1e-11 (45035).
  sweep(kRegions, "von_mises", "g01erc", {{"series", 4503}, {"normal", 45035}}, [](const ReferenceCase &c) {
    QelErrorRecord f = quiet();
    const double p = g01erc(c.arg[0], c.arg[1], &f);
    EXPECT_EQ(f.code, 0) << f.message;
    return p;
  });
}

TEST(VonMises, SpecialAnglesPeriodAndUniform) {
  const double pi = std::acos(-1.0);
  for (double vk : {0.0, 0.5, 7.0, 50.0, 50.5, 400.0}) {
    QelErrorRecord f = quiet();
    EXPECT_EQ(g01erc(0.0, vk, &f), 0.5) << vk;
    EXPECT_EQ(g01erc(pi, vk, &f), 1.0) << vk;
    EXPECT_EQ(g01erc(-pi, vk, &f), 0.0) << vk;
    for (double t : {-2.5, -0.4, 0.9, 3.0}) {
      const double p = g01erc(t, vk, &f);
      EXPECT_NEAR(g01erc(t + 2.0 * pi, vk, &f), p, 1e-13) << t << " " << vk;
      EXPECT_NEAR(g01erc(t - 4.0 * pi, vk, &f), p, 1e-13) << t << " " << vk;
      // Symmetry about 0.
      EXPECT_NEAR(g01erc(-t, vk, &f), 1.0 - p, 1e-13) << t << " " << vk;
    }
    EXPECT_EQ(f.code, 0);
  }
  QelErrorRecord f = quiet();
  for (double t : {-3.0, -1.0, 0.25, 2.0}) EXPECT_NEAR(g01erc(t, 0.0, &f), (t + pi) / (2.0 * pi), 1e-15);
  EXPECT_TRUE(std::isnan(g01erc(NAN, 2.0, &f)));
  EXPECT_EQ(f.code, 0);
}

// Huge concentrations, where the Normal approximation's correction
// overflows, and infinity: the mass sits at 0, so F is 0 below and 1 above.
TEST(VonMises, HugeConcentration) {
  for (double vk : {1e250, 1e300, HUGE_VAL}) {
    QelErrorRecord f = quiet();
    EXPECT_EQ(g01erc(0.1, vk, &f), 1.0) << vk;
    EXPECT_EQ(g01erc(-0.1, vk, &f), 0.0) << vk;
    EXPECT_EQ(g01erc(2.0, vk, &f), 1.0) << vk;
    EXPECT_EQ(f.code, 0);
  }
}

TEST(VonMises, Failures) {
  for (double vk : {-1.0, std::nan("")}) {
    QelErrorRecord f = quiet();
    EXPECT_EQ(g01erc(0.5, vk, &f), 0.0);
    EXPECT_EQ(f.code, QE_REAL);
    EXPECT_EQ(f.errnum, 1);
    const std::string want = std::string("QE_REAL:\n    On entry, vk = ") + (vk < 0 ? "-0.10000E+01" : "NaN") +
                             ".\nConstraint: vk >= 0.0.";
    EXPECT_STREQ(f.message, want.c_str());
  }
}

// ---- Kolmogorov-Smirnov ----

TEST(KolmogorovSmirnov, OneSidedAgainstScipy) {
  Worst worst("one-sided KS");
  for (const auto &k : kOneSided) {
    QelErrorRecord f = quiet();
    const double p = g01eyc(k.n, k.d, &f);
    ASSERT_EQ(f.code, 0) << f.message;
    worst.add(p, k.p, "n = " + std::to_string(k.n) + ", d = " + args_text(k.d));
  }
  worst.expect_within(1e-12);
}

TEST(KolmogorovSmirnov, OneSidedEdges) {
  QelErrorRecord f = quiet();
  for (int n : {1, 2, 50, 101, 5000}) {
    EXPECT_EQ(g01eyc(n, 0.0, &f), 1.0) << n;
    EXPECT_EQ(g01eyc(n, 1.0, &f), 0.0) << n;
  }
  for (double d : {0.1, 0.37, 0.9}) EXPECT_DOUBLE_EQ(g01eyc(1, d, &f), 1.0 - d);
  for (double d : {0.05, 0.1, 0.2}) {
    EXPECT_DOUBLE_EQ(g01eyc(101, d, &f), std::exp(-2.0 * 103.0 * d * d)) << d;
    EXPECT_DOUBLE_EQ(g01eyc(400, d, &f), std::exp(-2.0 * 402.0 * d * d)) << d;
  }
  EXPECT_EQ(g01eyc(100000, 0.5, &f), 0.0);  // e^(-50001) underflows
  EXPECT_EQ(f.code, 0);
}

TEST(KolmogorovSmirnov, TwoSampleExactAgainstOrderings) {
  // Against p + 0.01: 1e-10 of it (450359 units) is 1e-12 + 1e-10 p.
  sweep(kRegions, "ks_two_sample_exact", "g01ezc", {{"all", 450359}}, [](const ReferenceCase &c) {
    QelErrorRecord f = quiet();
    const int n1 = static_cast<int>(c.arg[0]), n2 = static_cast<int>(c.arg[1]);
    const double p = g01ezc(n1, n2, c.arg[2], &f);
    EXPECT_EQ(f.code, 0) << f.message;
    // The order of the samples does not matter.
    EXPECT_EQ(g01ezc(n2, n1, c.arg[2], &f), p);
    return p;
  });
}

TEST(KolmogorovSmirnov, TwoSampleLargeSampleForms) {
  const auto where = [](const auto &k) {
    return std::to_string(k.n1) + " x " + std::to_string(k.n2) + ", d = " + args_text(k.d);
  };
  Worst smirnov("two-sample KS, Smirnov's series");
  for (const auto &k : kTwoSampleSmirnov) {
    QelErrorRecord f = quiet();
    const double p = g01ezc(k.n1, k.n2, k.d, &f);
    ASSERT_EQ(f.code, 0) << f.message;
    smirnov.add(p, k.p, where(k));
  }
  // Smirnov's series stops once a term falls below 5e-6 of the sum.
  smirnov.expect_within(1e-5);
  Worst twice("two-sample KS, twice the one-sided tail");
  for (const auto &k : kTwoSampleTwice) {
    QelErrorRecord f = quiet();
    const double p = g01ezc(k.n1, k.n2, k.d, &f);
    ASSERT_EQ(f.code, 0) << f.message;
    twice.add(p, k.p, where(k));
  }
  twice.expect_within(1e-12);
  QelErrorRecord f = quiet();
  EXPECT_EQ(g01ezc(4, 9, 0.0, &f), 1.0);
  EXPECT_EQ(g01ezc(300, 400, 0.0, &f), 1.0);
  EXPECT_EQ(g01ezc(INT32_MAX, INT32_MAX, 1.0, &f), 0.0);
  EXPECT_EQ(f.code, 0);
}

TEST(KolmogorovSmirnov, Failures) {
  struct Args {
    bool two_sample;
    int n1 = 5, n2 = 4;
    double d = 0.5;
  };
  auto call = [](Args &k) {
    QelErrorRecord f = quiet();
    const double p = k.two_sample ? g01ezc(k.n1, k.n2, k.d, &f) : g01eyc(k.n1, k.d, &f);
    EXPECT_EQ(p, f.code == 2004 ? 1.0 : 0.0);
    return f;
  };
  qel::testing::check_failures(
      Args{false}, call,
      {
          {set(&Args::n1, 0), {QE_INT, "QE_INT:\n    On entry, n = 0.\nConstraint: n >= 1.", 1}},
          {set(&Args::d, -0.25), {QE_REAL, "QE_REAL:\n    On entry, d < 0.0 or d > 1.0: d = -0.25000E+00.", 2}},
          {set(&Args::d, 1.5), {QE_REAL, "QE_REAL:\n    On entry, d < 0.0 or d > 1.0: d = 0.15000E+01.", 2}},
          {set(&Args::d, NAN), {QE_REAL, "QE_REAL:\n    On entry, d < 0.0 or d > 1.0: d = NaN.", 2}},
      });
  qel::testing::check_failures(
      Args{true, 3, 4}, call,
      {
          {set(&Args::n1, 0),
           {QE_INT, "QE_INT:\n    On entry, either n1 or n2 is less than 1:\n    n1 = 0, n2 = 4.", 1}},
          {set(&Args::n2, -2),
           {QE_INT, "QE_INT:\n    On entry, either n1 or n2 is less than 1:\n    n1 = 3, n2 = -2.", 1}},
          {set(&Args::d, 1.25), {QE_REAL, "QE_REAL:\n    On entry, d < 0.0 or d > 1.0: d = 0.12500E+01.", 2}},
          // Smirnov's series for two samples of 20000 at a tiny d runs out of
          // terms: the probability is set to 1.
          {set(&Args::n1, 20000).set(&Args::n2, 20000).set(&Args::d, 1e-6),
           {2004,
            "QE_CONVERGENCE:\n    The Smirnov approximation used for large samples did not converge in 200\n"
            "    iterations. The probability is set to 1.0.",
            3}},
      });
}

// ---- The exports ----

TEST(DwVonMisesKs, Exports) {
  QelErrorRecord rec{};
  double pdl = 0.0, pdu = 0.0;
  // The case n = 10, ip = 2, d = 1.2 of the table.
  const auto lower = cases_of(kRegions, "dw_lower"), upper = cases_of(kRegions, "dw_upper");
  std::size_t at = 0;
  while (at < lower.size() && !(lower[at].arg[0] == 10 && lower[at].arg[1] == 2 && lower[at].arg[2] == 1.2)) ++at;
  ASSERT_LT(at, lower.size());
  ASSERT_EQ(upper[at].arg[0], 10);
  zu::ArgList epc;
  epc.i32(10).i32(2).f64(1.2).ptr(&pdl).ptr(&pdu).ptr(&rec);
  qel::testing::library().call<void>("g01epc_zudl", epc);
  EXPECT_EQ(epc.read(), 6);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(pdl, lower[at].hi, 1e-9);
  EXPECT_NEAR(pdu, upper[at].hi, 1e-9);
  zu::ArgList erc;
  erc.f64(1.0).f64(1.0).ptr(&rec);
  EXPECT_NEAR(qel::testing::library().call<double>("g01erc_zudl", erc), 0.79435530743468348, 1e-12);
  EXPECT_EQ(erc.read(), 3);
  zu::ArgList eyc;
  eyc.i32(2).f64(0.5).ptr(&rec);
  EXPECT_EQ(qel::testing::library().call<double>("g01eyc_zudl", eyc), 0.25);
  EXPECT_EQ(eyc.read(), 3);
  zu::ArgList ezc;
  ezc.i32(3).i32(3).f64(1.0).ptr(&rec);
  EXPECT_NEAR(qel::testing::library().call<double>("g01ezc_zudl", ezc), 0.1, 1e-15);
  EXPECT_EQ(ezc.read(), 4);
  EXPECT_EQ(rec.code, 0);
  zu::ArgList bad;
  bad.i32(0).i32(3).f64(0.5).ptr(&rec);
  EXPECT_EQ(qel::testing::library().call<double>("g01ezc_zudl", bad), 0.0);
  EXPECT_EQ(rec.code, QE_INT);
}

}  // namespace QEL_UNITY_ID
}  // namespace
