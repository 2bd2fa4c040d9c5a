// Binomial, Poisson and hypergeometric probabilities against mpmath, the
// shortcuts, the limits and the failure tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/discrete_reference.h"
#include "basicstats/tests/tiny_p_reference.h"
#include "foundation/error_codes.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

using qel::reference::ReferenceCase;
using qel::reference::discrete::kRegions;

QelErrorRecord quiet() {
  QelErrorRecord r{};
  r.print = 0;
  return r;
}

// Accuracy of one distribution: the point probability, and each tail (the
// summed side carries the truncation of the term limit, the complement its
// rounding in 1 - t), as `family`_eq, _le and _gt of the table.  `call`
// fills P(X <= k), P(X > k) and P(X = k) from a case's arguments.
template <class Call>
void check_family(const char *what, const std::string &family, Call call, double point_bound, double tail_bound) {
  const char *suffixes[] = {"_le", "_gt", "_eq"};
  for (int r = 0; r < 3; ++r) {
    const std::string function = family + suffixes[r];
    qel::accuracy::sweep(kRegions, function.c_str(), (std::string(what) + " " + function).c_str(),
                         {{"all", r == 2 ? point_bound : tail_bound}}, [&](const ReferenceCase &c) {
                           double out[3] = {-1, -1, -1};
                           QelErrorRecord fail = quiet();
                           call(c.arg, &out[0], &out[1], &out[2], &fail);
                           EXPECT_EQ(fail.code, 0) << what;
                           return out[r];
                         });
  }
}

// Relative bounds in units of 2^-52: 2e-13 (900), 5e-13 (2251) and 1e-13
// (450) for the point probabilities; 1e-6 (4503599627) and 2e-9 (9007199)
// for the tails.
TEST(DiscreteProbabilities, BinomialAgainstMpmath) {
  check_family(
      "g01bjc", "binomial",
      [](const double *a, double *le, double *gt, double *eq, QelErrorRecord *f) {
        g01bjc(static_cast<int>(a[0]), a[1], static_cast<int>(a[2]), le, gt, eq, f);
      },
      900, 4503599627);
}

TEST(DiscreteProbabilities, PoissonAgainstMpmath) {
  check_family(
      "g01bkc", "poisson",
      [](const double *a, double *le, double *gt, double *eq, QelErrorRecord *f) {
        g01bkc(a[0], static_cast<int>(a[1]), le, gt, eq, f);
      },
      2251, 4503599627);
}

TEST(DiscreteProbabilities, HypergeometricAgainstMpmath) {
  check_family(
      "g01blc", "hyper",
      [](const double *a, double *le, double *gt, double *eq, QelErrorRecord *f) {
        g01blc(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3]),
               le, gt, eq, f);
      },
      450, 9007199);
}

struct Triple {
  double le, gt, eq;
};

Triple binomial(int n, double p, int k) {
  Triple t{-1, -1, -1};
  QelErrorRecord f = quiet();
  g01bjc(n, p, k, &t.le, &t.gt, &t.eq, &f);
  EXPECT_EQ(f.code, 0) << f.message;
  return t;
}

Triple poisson(double lambda, int k) {
  Triple t{-1, -1, -1};
  QelErrorRecord f = quiet();
  g01bkc(lambda, k, &t.le, &t.gt, &t.eq, &f);
  EXPECT_EQ(f.code, 0) << f.message;
  return t;
}

// A mean n p far below the smallest normal double but above the shortcut
// for a negligible mean: P(X = 0) = (1 - p)^n rounds to 1 and is never
// above it, in both flavours; P(X > 0) keeps its digits.
TEST(DiscreteProbabilities, BinomialTinyMean) {
  for (const auto &r : qel::reference::tiny_p::kBinomial) {
    const Triple t = binomial(r.n, r.p, r.k);
    Triple v{-1, -1, -1};
    int ifail = 1;
    qel::byval::G01BJF(r.n, r.p, r.k, &v.le, &v.gt, &v.eq, &ifail);
    EXPECT_EQ(ifail, 0);
    for (const Triple &got : {t, v}) {
      EXPECT_EQ(got.eq, r.eq) << r.n << " " << r.p;
      EXPECT_EQ(got.le, r.le) << r.n << " " << r.p;
      EXPECT_NEAR(got.gt, r.gt, 1e-13 * r.gt) << r.n << " " << r.p;
    }
  }
}

TEST(DiscreteProbabilities, ShortcutsAndPointMasses) {
  // k = n: p^n, and n = 0 is a point mass at 0.
  Triple t = binomial(7, 0.3, 7);
  EXPECT_EQ(t.le, 1.0);
  EXPECT_EQ(t.gt, 0.0);
  EXPECT_NEAR(t.eq, std::pow(0.3, 7), 1e-15 * std::pow(0.3, 7));
  t = binomial(0, 0.3, 0);
  EXPECT_EQ(t.le, 1.0);
  EXPECT_EQ(t.gt, 0.0);
  EXPECT_EQ(t.eq, 1.0);
  // p^n underflowing at k = n.
  t = binomial(2000, 0.4, 2000);
  EXPECT_EQ(t.eq, 0.0);
  // A mean below 2^-511: a point mass at 0 with a first-order correction.
  t = binomial(5, 1e-200, 1);
  EXPECT_EQ(t.le, 1.0);
  EXPECT_EQ(t.eq, 5e-200);
  EXPECT_EQ(t.gt, 0.0);
  t = binomial(5, 1e-200, 0);
  EXPECT_EQ(t.eq, 1.0);
  EXPECT_EQ(t.gt, 5e-200);
  t = poisson(1e-160, 0);
  EXPECT_EQ(t.le, 1.0);
  EXPECT_EQ(t.eq, 1.0);
  EXPECT_EQ(t.gt, 1e-160);
  t = poisson(1e-160, 2);
  EXPECT_EQ(t.eq, 0.0);
  EXPECT_EQ(t.gt, 0.0);
  // k above 1100000 is settled at once; 1100000 itself is summed.
  t = poisson(1.0e6, 1100001);
  EXPECT_EQ(t.le, 1.0);
  EXPECT_EQ(t.gt, 0.0);
  EXPECT_EQ(t.eq, 0.0);
  t = poisson(1.0e6, 1100000);
  EXPECT_EQ(t.le, 1.0);
  EXPECT_EQ(t.eq, 0.0);
  // Tails that underflow: the small side is 0, the other 1.
  t = poisson(1000.0, 0);
  EXPECT_EQ(t.le, 0.0);
  EXPECT_EQ(t.eq, 0.0);
  EXPECT_EQ(t.gt, 1.0);
  t = binomial(4000000, 0.5, 0);
  EXPECT_EQ(t.le, 0.0);
  EXPECT_EQ(t.gt, 1.0);
  t = binomial(4000000, 0.5, 4000000 - 1);
  EXPECT_EQ(t.gt, 0.0);
  EXPECT_EQ(t.le, 1.0);
  // The mirror: p > 0.5 against 1 - p with n - k - 1.
  const Triple a = binomial(30, 0.8, 20), b = binomial(30, 0.2, 9);
  EXPECT_NEAR(a.le, b.gt, 1e-15);
  EXPECT_NEAR(a.gt, b.le, 1e-15);
  // Hypergeometric point masses.
  QelErrorRecord f = quiet();
  Triple h{-1, -1, -1};
  g01blc(10, 0, 5, 0, &h.le, &h.gt, &h.eq, &f);
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(h.le, 1.0);
  EXPECT_EQ(h.gt, 0.0);
  EXPECT_EQ(h.eq, 1.0);
  g01blc(10, 4, 10, 4, &h.le, &h.gt, &h.eq, &f);
  EXPECT_EQ(h.eq, 1.0);
}

TEST(DiscreteProbabilities, LimitsOfTheVariance) {
  // n p (1 - p) = 1.0e6 exactly is accepted, 1000001 refused.
  Triple t = binomial(4000000, 0.5, 2000000);
  EXPECT_GT(t.eq, 0.0);
  t = poisson(1.0e6, 1000000);
  EXPECT_GT(t.eq, 0.0);
}

TEST(DiscreteProbabilities, FailureTable) {
  // The outputs keep their values.
  struct Tails {
    double le = -1, gt = -1, eq = -1;
    void expect_untouched() const {
      EXPECT_EQ(le, -1.0);
      EXPECT_EQ(eq, -1.0);
    }
  };
  struct Bjc {
    int n = 3;
    double p = 0.5;
    int k = 0;
  };
  qel::testing::check_failures(
      Bjc{},
      [](Bjc &a) {
        Tails t;
        QelErrorRecord f = quiet();
        g01bjc(a.n, a.p, a.k, &t.le, &t.gt, &t.eq, &f);
        t.expect_untouched();
        return f;
      },
      {
          {set(&Bjc::n, -1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 0: n = -1."}},
          {set(&Bjc::p, 0.0), {QE_REAL_ARG_LE}},
          {set(&Bjc::p, NAN), {QE_REAL_ARG_LE}},
          {set(&Bjc::p, 1.0), {QE_REAL_ARG_GE}},
          {set(&Bjc::k, -2), {QE_INT_ARG_LT}},
          {set(&Bjc::k, 4),
           {QE_2_INT_ARG_GT,
            "QE_2_INT_ARG_GT:\n  On entry, k =  4 while n =  3.\n  These parameters must satisfy k <= n."}},
          {set(&Bjc::n, 4000004),
           {QE_VARIANCE_TOO_LARGE, "QE_VARIANCE_TOO_LARGE:\n  On entry, the variance n*p*(1.0-p) exceeds 1.0e+06."}},
      });
  struct Bkc {
    double rlamda = 1.0;
    int k = 0;
  };
  qel::testing::check_failures(
      Bkc{},
      [](Bkc &a) {
        Tails t;
        QelErrorRecord f = quiet();
        g01bkc(a.rlamda, a.k, &t.le, &t.gt, &t.eq, &f);
        t.expect_untouched();
        return f;
      },
      {
          {set(&Bkc::rlamda, 0.0), {QE_REAL_ARG_LE}},
          {set(&Bkc::rlamda, NAN), {QE_REAL_ARG_LE}},
          {set(&Bkc::k, -1), {QE_INT_ARG_LT}},
          {set(&Bkc::rlamda, 1.0e6 + 1),
           {QE_REAL_ARG_GT, "QE_REAL_ARG_GT:\n  On entry, rlamda must not be greater than 1.0e6: rlamda = 1e+06."}},
      });
  struct Blc {
    int n = 10, l = 5, m = 5, k = 3;
  };
  qel::testing::check_failures(
      Blc{},
      [](Blc &a) {
        Tails t;
        QelErrorRecord f = quiet();
        g01blc(a.n, a.l, a.m, a.k, &t.le, &t.gt, &t.eq, &f);
        t.expect_untouched();
        return f;
      },
      {
          {set(&Blc::n, -1).set(&Blc::l, 0).set(&Blc::m, 0).set(&Blc::k, 0), {QE_INT_ARG_LT}},
          {set(&Blc::n, 5).set(&Blc::l, 6).set(&Blc::m, 1).set(&Blc::k, 0), {QE_2_INT_ARG_GT}},  // l > n
          {set(&Blc::n, 5).set(&Blc::l, 2).set(&Blc::m, -1).set(&Blc::k, 0), {QE_INT_ARG_LT}},   // m < 0
          {set(&Blc::l, 2), {QE_2_INT_ARG_GT}},                                                  // k > l
          {set(&Blc::m, 2), {QE_2_INT_ARG_GT}},                                                  // k > m
          {set(&Blc::l, 7).set(&Blc::m, 6).set(&Blc::k, 2),
           {QE_4_INT_ARG_CONS,
            "QE_4_INT_ARG_CONS:\n  On entry, k = 2, l = 7, m = 6 and n = 10.\n  These parameters must satisfy k >= l + "
            "m - n."}},
          {set(&Blc::n, 20000000).set(&Blc::l, 10000000).set(&Blc::m, 10000000).set(&Blc::k, 5000000),
           {QE_VARIANCE_TOO_LARGE,
            "QE_VARIANCE_TOO_LARGE:\n  On entry, the variance (l*m)(n-l)*(n-m)/n*n*(n-1) exceeds 1.0e+06."}},
      });
}

TEST(DiscreteProbabilities, ByValueCopies) {
  double le = -1, gt = -1, eq = -1;
  int ifail = 1;
  qel::byval::G01BKF(0.0, 0, &le, &gt, &eq, &ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(le, -1.0);
  EXPECT_EQ(eq, -1.0);
  ifail = 1;
  qel::byval::G01BKF(2.0e6, 0, &le, &gt, &eq, &ifail);
  EXPECT_EQ(ifail, 3);
  ifail = 1;
  qel::byval::G01BJF(-1, 0.5, 0, &le, &gt, &eq, &ifail);
  EXPECT_EQ(ifail, 1);
  ifail = 1;
  qel::byval::G01BJF(4, 0.5, 5, &le, &gt, &eq, &ifail);
  EXPECT_EQ(ifail, 3);
  ifail = 1;
  qel::byval::G01BJF(4000004, 0.5, 0, &le, &gt, &eq, &ifail);
  EXPECT_EQ(ifail, 5);
  EXPECT_EQ(le, -1.0);
  // On success they agree with the public routines.
  ifail = 1;
  qel::byval::G01BJF(20, 0.3, 6, &le, &gt, &eq, &ifail);
  EXPECT_EQ(ifail, 0);
  const Triple b = binomial(20, 0.3, 6);
  EXPECT_EQ(le, b.le);
  EXPECT_EQ(gt, b.gt);
  EXPECT_EQ(eq, b.eq);
  ifail = 1;
  qel::byval::G01BKF(5.5, 12, &le, &gt, &eq, &ifail);
  EXPECT_EQ(ifail, 0);
  const Triple p = poisson(5.5, 12);
  EXPECT_EQ(le, p.le);
  EXPECT_EQ(gt, p.gt);
  EXPECT_EQ(eq, p.eq);
}

}  // namespace QEL_UNITY_ID
}  // namespace
