// Every tail, upper ones included, of the Normal, chi-square and gamma tails
// and deviates, the non-central lower tails, the studentized range and the
// binomial, Poisson and hypergeometric probabilities, swept against R (the
// values computed in mpmath and checked against R by the generator), with
// both worker flavours where they exist.  Each bound is the method's
// accuracy in its region, stated beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/upper_tails_reference.h"
#include "foundation/error_codes.h"
#include "foundation/worker.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::RegionBound;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::upper_tails::kRegions;

using Bounds = std::vector<RegionBound>;
using qel::GammaStatus;

// An outcome the chi-square deviates must overwrite.
constexpr GammaStatus kUnset = GammaStatus::kNotConverged;

QelErrorRecord quiet() {
  QelErrorRecord r{};
  r.print = 0;
  return r;
}

struct TailRow {
  const char *function;
  Qel_TailKind kind;
  const char *letter;
};

constexpr TailRow kNormalTails[] = {{"normal_lower", Qel_LowerTail, "L"},
                                    {"normal_upper", Qel_UpperTail, "u"},
                                    {"normal_signif", Qel_TwoTailSignif, "S"},
                                    {"normal_confid", Qel_TwoTailConfid, "c"}};

constexpr TailRow kNormalDeviates[] = {{"deviate_lower", Qel_LowerTail, "l"},
                                       {"deviate_upper", Qel_UpperTail, "U"},
                                       {"deviate_signif", Qel_TwoTailSignif, "s"},
                                       {"deviate_confid", Qel_TwoTailConfid, "C"}};

// erfc and erf are good to a few units in the last place; the scaling of x
// by 1/sqrt 2 is the argument's rounding, which the scale (the value times
// its condition number) carries.  Values below 2^-1022 are measured in
// units of 2^-1022.
TEST(EveryTail, NormalTails) {
  const Bounds bounds = {{"central", 4}, {"far", 4}, {"underflow", 1}};
  for (const auto &row : kNormalTails) {
    sweep(kRegions, row.function, (std::string("g01eac ") + row.function).c_str(), bounds,
          [&](const ReferenceCase &c) {
            QelErrorRecord rec = quiet();
            const double got = g01eac(row.kind, c.arg[0], &rec);
            EXPECT_EQ(rec.code, 0);
            return got;
          });
    sweep(kRegions, row.function, (std::string("G01EAF by value ") + row.function).c_str(), bounds,
          [&](const ReferenceCase &c) {
            int ifail = 1;
            return qel::byval::G01EAF(row.letter, c.arg[0], &ifail);
          });
    sweep(kRegions, row.function, (std::string("G01EAF by reference ") + row.function).c_str(), bounds,
          [&](const ReferenceCase &c) {
            qel::QelCodedError errbuf;
            double x = c.arg[0];
            int ifail = 1;
            return qel::G01EAF(row.letter, 1, &x, errbuf, qel::kCodedErrorLength, &ifail);
          });
  }
}

// The rational approximations are the method's own limit: about 1e-12
// relative down to tails of 1e-20, the range they were fitted on, and
// 2.5e-8 beyond it (they extrapolate to 1e-300); the median gives 0
// exactly.  Every tail kind reads its probability without rounding 1 + p
// or 1 - p, so the bounds are those of the lower tail.
TEST(EveryTail, NormalDeviates) {
  const Bounds bounds = {{"median", 0}, {"central", 4503}, {"far", 112589990}};
  // The two-tailed kinds have no median (p/2 and (1 - p)/2 are never 1/2)
  // and the confidence deviate reads no tail below 1e-20.
  auto bounds_of = [&](Qel_TailKind kind) {
    if (kind == Qel_TwoTailSignif) return Bounds(bounds.begin() + 1, bounds.end());
    if (kind == Qel_TwoTailConfid) return Bounds(bounds.begin() + 1, bounds.begin() + 2);
    return bounds;
  };
  for (const auto &row : kNormalDeviates) {
    const Bounds row_bounds = bounds_of(row.kind);
    sweep(kRegions, row.function, (std::string("g01fac ") + row.function).c_str(), row_bounds,
          [&](const ReferenceCase &c) {
            QelErrorRecord rec = quiet();
            const double got = g01fac(row.kind, c.arg[0], &rec);
            EXPECT_EQ(rec.code, 0);
            return got;
          });
    sweep(kRegions, row.function, (std::string("G01FAF ") + row.function).c_str(), row_bounds,
          [&](const ReferenceCase &c) {
            qel::QelCodedError errbuf;
            double p = c.arg[0];
            int ifail = 1;
            const double got = qel::G01FAF(row.letter, 1, &p, errbuf, qel::kCodedErrorLength, &ifail);
            EXPECT_EQ(ifail, 0);
            return got;
          });
  }
  sweep(kRegions, "deviate_lower", "g01cec", bounds, [](const ReferenceCase &c) {
    QelErrorRecord rec = quiet();
    return g01cec(c.arg[0], &rec);
  });
  sweep(kRegions, "deviate_lower", "G01FAZ by value", bounds, [](const ReferenceCase &c) {
    int ifail = 1;
    return qel::byval::G01FAZ(c.arg[0], &ifail);
  });
}

// g01ecc asks the incomplete gamma ratio for 5e-6: its series stop once the
// last term is below 5e-6 of the sum, and the remainder left out reaches
// 7.1e-6 relative in this table (x = 640.4, df = 1000, a lower tail of
// 1e-20): 32000000000 units, the method's own limit, in both tails.
TEST(EveryTail, ChiSquareTails) {
  const Bounds bounds = {{"all", 32000000000}};
  // The routine names built below: GCC 12 at -O2 reports a false
  // -Warray-bounds / -Wstringop-overflow on their inlined std::string
  // operations (GCC PR 105651 / 105329 / 106199 family).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  for (int t = 0; t < 2; ++t) {
    const char *function = t == 0 ? "chisq_lower" : "chisq_upper";
    const Qel_TailKind kind = t == 0 ? Qel_LowerTail : Qel_UpperTail;
    sweep(kRegions, function, (std::string("g01ecc ") + function).c_str(), bounds, [&](const ReferenceCase &c) {
      QelErrorRecord rec = quiet();
      const double got = g01ecc(kind, c.arg[0], c.arg[1], &rec);
      EXPECT_EQ(rec.code, 0);
      return got;
    });
    sweep(kRegions, function, (std::string("G01ECF by value ") + function).c_str(), bounds,
          [&](const ReferenceCase &c) {
            int ifail = 1;
            return qel::byval::G01ECF(t == 0 ? "L" : "U", c.arg[0], c.arg[1], &ifail);
          });
    sweep(kRegions, function, (std::string("G01ECF by reference ") + function).c_str(), bounds,
          [&](const ReferenceCase &c) {
            qel::QelCodedError errbuf;
            double x = c.arg[0], df = c.arg[1];
            int ifail = 1;
            return qel::G01ECF(t == 0 ? "l" : "u", 1, &x, &df, errbuf, qel::kCodedErrorLength, &ifail);
          });
  }
#pragma GCC diagnostic pop
}

// g01efc takes the incomplete gamma ratio at its own smallest tolerance;
// the scale is the value times its condition number in g and b, whose
// quotient g/b the routine rounds.
TEST(EveryTail, GammaTails) {
  const Bounds bounds = {{"all", 4}};
  // GCC 12 false positive on the inlined std::string operations of the
  // routine name (GCC PR 105651 / 105329 / 106199 family).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  for (int t = 0; t < 2; ++t) {
    const char *function = t == 0 ? "gamma_lower" : "gamma_upper";
    const Qel_TailKind kind = t == 0 ? Qel_LowerTail : Qel_UpperTail;
    sweep(kRegions, function, (std::string("g01efc ") + function).c_str(), bounds, [&](const ReferenceCase &c) {
      QelErrorRecord rec = quiet();
      const double got = g01efc(kind, c.arg[0], c.arg[1], c.arg[2], &rec);
      EXPECT_EQ(rec.code, 0);
      return got;
    });
  }
#pragma GCC diagnostic pop
}

double by_ref_gamma_deviate(double p, double a, double b, double tol, int *ifail) {
  qel::QelCodedError errbuf;
  return qel::G01FFF(&p, &a, &b, &tol, errbuf, qel::kCodedErrorLength, ifail);
}

// The gamma deviate with tol 0 (tau = 50 eps), in every flavour, down to p
// = 1e-300 and for shapes up to 1e6, far into the lower tail of large
// shapes where the Wilson-Hilferty start lies a few per cent short of the
// root.  The steps stop when the last is below tau relative; the Taylor
// steps being of seventh order, what remains is the rounding of the
// incomplete gamma ratio and of the step: 1e-13 relative (450 units).
// Near p = 1 the given p keeps only its absolute accuracy: 1e-11 (45035).
TEST(EveryTail, GammaDeviate) {
  const Bounds bounds = {{"central", 450}, {"tiny_p", 450}, {"near_one", 45035}};
  sweep(kRegions, "gamma_deviate", "g01ffc", bounds, [](const ReferenceCase &c) {
    QelErrorRecord rec = quiet();
    const double got = g01ffc(c.arg[0], c.arg[1], 1.0, 0.0, &rec);
    EXPECT_EQ(rec.code, 0) << c.arg[0] << " " << c.arg[1];
    return got;
  });
  sweep(kRegions, "gamma_deviate", "G01FFF by value", bounds, [](const ReferenceCase &c) {
    int ifail = 1;
    const double got = qel::byval::G01FFF(c.arg[0], c.arg[1], 1.0, 0.0, &ifail);
    EXPECT_EQ(ifail, 0);
    return got;
  });
  sweep(kRegions, "gamma_deviate", "G01FFF by reference", bounds, [](const ReferenceCase &c) {
    int ifail = 1;
    const double got = by_ref_gamma_deviate(c.arg[0], c.arg[1], 1.0, 0.0, &ifail);
    EXPECT_EQ(ifail, 0);
    return got;
  });
}

// The chi-square deviates ask for 5e-6: up to 1e5 degrees of freedom the
// last step is below 5e-6 relative (22517998136 units); above, Wilson and
// Hilferty's cube without iteration, 1e-6 relative (4503599627) while
// 1e-10 <= p <= 1 - 1e-10, and beyond, out to |z| = 37 at p = 1e-300 with
// 1e5 degrees of freedom, the cube's own error (measured in mpmath): 4.7e-5
// in the lower tail, 3.9e-5 in the upper one (211000000000 units).
const Bounds kChiSquareDeviateBounds = {{"iterate", 22517998136}, {"cube", 4503599627}, {"cube_far", 211000000000}};

TEST(EveryTail, ChiSquareDeviate) {
  sweep(kRegions, "chisq_deviate", "g01fcc", kChiSquareDeviateBounds, [](const ReferenceCase &c) {
    QelErrorRecord rec = quiet();
    const double got = g01fcc(c.arg[0], c.arg[1], &rec);
    EXPECT_EQ(rec.code, 0) << c.arg[0] << " " << c.arg[1];
    return got;
  });
  sweep(kRegions, "chisq_deviate", "G01FCF by value", kChiSquareDeviateBounds, [](const ReferenceCase &c) {
    int ifail = 1;
    const double got = qel::byval::G01FCF(c.arg[0], c.arg[1], &ifail);
    EXPECT_EQ(ifail, 0);
    return got;
  });
  sweep(kRegions, "chisq_deviate", "G01FCF by reference", kChiSquareDeviateBounds, [](const ReferenceCase &c) {
    qel::QelCodedError errbuf;
    double p = c.arg[0], df = c.arg[1];
    int ifail = 1;
    const double got = qel::G01FCF(&p, &df, errbuf, qel::kCodedErrorLength, &ifail);
    EXPECT_EQ(ifail, 0);
    return got;
  });
}

// The deviate of an upper tail q, solved on q itself down to q = 1e-300
// (R's qchisq(q, df, lower.tail = FALSE)), with the bounds of the lower
// one.  From q >= 1/2 the lower tail 1 - q is exact, and the deviate is
// the lower one's of that p, bit for bit.
TEST(EveryTail, ChiSquareUpperDeviate) {
  sweep(kRegions, "chisq_upper_deviate", "qel_chi_square_upper_deviate", kChiSquareDeviateBounds,
        [](const ReferenceCase &c) {
          GammaStatus code = kUnset;
          const double got = qel::qel_chi_square_upper_deviate(c.arg[0], c.arg[1], &code);
          EXPECT_EQ(code, GammaStatus::kOk) << c.arg[0] << " " << c.arg[1];
          if (c.arg[0] >= 0.5) {
            GammaStatus lower_code = kUnset;
            EXPECT_EQ(got, qel::qel_chi_square_deviate(1.0 - c.arg[0], c.arg[1], &lower_code));
            EXPECT_EQ(lower_code, GammaStatus::kOk);
          }
          return got;
        });
  // The by-value workers' flavour, which the by-value G01FCF matches.
  sweep(kRegions, "chisq_upper_deviate", "chi_square_upper_deviate by value", kChiSquareDeviateBounds,
        [](const ReferenceCase &c) {
          int ifail = -1;
          const double got = qel::byval::chi_square_upper_deviate(c.arg[0], c.arg[1], &ifail);
          EXPECT_EQ(ifail, 0) << c.arg[0] << " " << c.arg[1];
          if (c.arg[0] >= 0.5) {
            int lower_ifail = 1;
            EXPECT_EQ(got, qel::byval::G01FCF(1.0 - c.arg[0], c.arg[1], &lower_ifail));
            EXPECT_EQ(lower_ifail, 0);
          }
          return got;
        });
  // The ends: q = 1 gives 0, q = 0 an infinite deviate, both without a
  // failure; an upper tail whose lower one 1 - q makes the start underflow
  // reports that p is too close to 0 (IFAIL 3 of G01FCF by value), as the
  // lower deviate does.
  GammaStatus code = kUnset;
  EXPECT_EQ(qel::qel_chi_square_upper_deviate(1.0, 3.0, &code), 0.0);
  EXPECT_EQ(code, GammaStatus::kOk);
  code = kUnset;
  EXPECT_EQ(qel::qel_chi_square_upper_deviate(0.0, 3.0, &code), HUGE_VAL);
  EXPECT_EQ(code, GammaStatus::kOk);
  EXPECT_EQ(qel::qel_chi_square_upper_deviate(1.0 - 1e-10, 0.04, &code), 0.0);
  EXPECT_EQ(code, GammaStatus::kCloseToTail);
  int ifail = -1;
  EXPECT_EQ(qel::byval::chi_square_upper_deviate(1.0, 3.0, &ifail), 0.0);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(qel::byval::chi_square_upper_deviate(0.0, 3.0, &ifail), HUGE_VAL);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(qel::byval::chi_square_upper_deviate(1.0 - 1e-10, 0.04, &ifail), 0.0);
  EXPECT_EQ(ifail, 3);
}

// The non-central chi-square, F and beta lower tails with tol 0 (tau =
// 10 eps) and 2000 terms.  The chi-square sum stops on a relative bound
// (tau S), its hundreds of terms each carrying the incomplete gamma
// ratio's rounding: 1e-12 relative.  The beta (and F) series stops on the
// absolute bound tau of its remainder: 1e-13 against 1.
TEST(EveryTail, Noncentral) {
  sweep(kRegions, "nc_chisq", "g01gcc", {{"all", 4503}}, [](const ReferenceCase &c) {
    QelErrorRecord rec = quiet();
    const double got = g01gcc(c.arg[0], c.arg[1], c.arg[2], 0.0, 2000, &rec);
    EXPECT_EQ(rec.code, 0);
    return got;
  });
  sweep(kRegions, "nc_f", "g01gdc", {{"all", 450}}, [](const ReferenceCase &c) {
    QelErrorRecord rec = quiet();
    const double got = g01gdc(c.arg[0], c.arg[1], c.arg[2], c.arg[3], 0.0, 2000, &rec);
    // The central beta ratio may warn that tau = 10 eps was not reached.
    EXPECT_TRUE(rec.code == 0 || rec.code == QE_PROB_F_INIT) << rec.code;
    return got;
  });
  sweep(kRegions, "nc_beta", "g01gec", {{"all", 450}}, [](const ReferenceCase &c) {
    QelErrorRecord rec = quiet();
    const double got = g01gec(c.arg[0], c.arg[1], c.arg[2], c.arg[3], 0.0, 2000, &rec);
    EXPECT_TRUE(rec.code == 0 || rec.code == QE_PROB_B_INIT) << rec.code;
    return got;
  });
}

// P(X <= k), P(X > k) and P(X = k) of the three distributions: the tail on
// the far side of the centre is summed to the term limit (5e-7; 1e-9 for
// the hypergeometric distribution), the other is its complement.
template <class Call>
void discrete_family(const char *what, const std::string &family, double tail_bound, double point_bound, Call call) {
  const char *suffixes[] = {"_le", "_gt", "_eq"};
  for (int r = 0; r < 3; ++r) {
    const std::string function = family + suffixes[r];
    sweep(kRegions, function.c_str(), (std::string(what) + " " + function).c_str(),
          {{"all", r == 2 ? point_bound : tail_bound}}, [&](const ReferenceCase &c) {
            double out[3] = {-1, -1, -1};
            QelErrorRecord fail = quiet();
            call(c.arg, &out[0], &out[1], &out[2], &fail);
            EXPECT_EQ(fail.code, 0) << what;
            return out[r];
          });
  }
}

// Tails: the term limit, 5e-7 relative (2251799814 units) for the binomial
// and Poisson sums, 1e-9 (4503600) for the hypergeometric ones.  Point
// probabilities: the rounding of the saddle-point logarithm, whose terms
// grow with n: 1.1e-11 relative (50000 units) at n = 4e6 for the binomial;
// the Poisson one against its condition number in lambda (16 units); the
// hypergeometric one 128 units.
TEST(EveryTail, Discrete) {
  discrete_family("g01bjc", "binomial", 2251799814, 50000,
                  [](const double *a, double *le, double *gt, double *eq, QelErrorRecord *f) {
                    g01bjc(static_cast<int>(a[0]), a[1], static_cast<int>(a[2]), le, gt, eq, f);
                  });
  discrete_family("G01BJF", "binomial", 2251799814, 50000,
                  [](const double *a, double *le, double *gt, double *eq, QelErrorRecord *) {
                    int ifail = 1;
                    qel::byval::G01BJF(static_cast<int>(a[0]), a[1], static_cast<int>(a[2]), le, gt, eq, &ifail);
                  });
  discrete_family("g01bkc", "poisson", 2251799814, 16,
                  [](const double *a, double *le, double *gt, double *eq, QelErrorRecord *f) {
                    g01bkc(a[0], static_cast<int>(a[1]), le, gt, eq, f);
                  });
  discrete_family("G01BKF", "poisson", 2251799814, 16,
                  [](const double *a, double *le, double *gt, double *eq, QelErrorRecord *) {
                    int ifail = 1;
                    qel::byval::G01BKF(a[0], static_cast<int>(a[1]), le, gt, eq, &ifail);
                  });
  discrete_family("g01blc", "hyper", 4503600, 128,
                  [](const double *a, double *le, double *gt, double *eq, QelErrorRecord *f) {
                    g01blc(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]),
                           static_cast<int>(a[3]), le, gt, eq, f);
                  });
}

}  // namespace QEL_UNITY_ID
}  // namespace
