// Positive combinations of non-central chi-square variables against
// Imhof's integrals (mpmath), the single-term cases, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/mvn_range_chisq_reference.h"
#include "basicstats/tests/reference_values_chisq_combination.h"
#include "foundation/error_codes.h"
#include "platform/testing/accuracy.h"

namespace {

using qel::mvn_reference::kChisqCombination;
using qel::reference::ReferenceCase;
using qel::reference::chisq_combination::kRegions;

// Every case at two tolerances; the probability is summed to tol
// (absolute, on the scale of the leading coefficient) and the density with it.
TEST(ChisqCombination, AgainstImhof) {
  // Relative bounds: the probability 1e-5 and 1e-11 (45035996273 and 45035
  // units), the density 5e-5 and 5e-11 (225179981368 and 225179).  The
  // table's argument is the index of the case in kChisqCombination.
  for (double tol : {1e-6, 1e-12}) {
    const bool fine = tol < 1e-9;
    for (int k = 0; k < 2; ++k) {
      const double bound = k == 0 ? (fine ? 45035 : 45035996273) : (fine ? 225179 : 225179981368);
      qel::accuracy::sweep(kRegions, k == 0 ? "chisq_combination_p" : "chisq_combination_pdf",
                           ((k == 0 ? "g01jcc p, tol " : "g01jcc pdf, tol ") + std::to_string(tol)).c_str(),
                           {{"all", bound}}, [tol, k](const ReferenceCase &r) {
                             const auto &c = kChisqCombination[static_cast<int>(r.arg[0])];
                             QelErrorRecord f{};
                             double p = -1.0, pdf = -1.0;
                             g01jcc(c.a, c.mult, c.rlamda, c.n, c.c, &p, &pdf, tol, 2000, &f);
                             EXPECT_EQ(f.code, 0) << "case " << r.arg[0] << ": " << f.message;
                             return k == 0 ? p : pdf;
                           });
    }
  }
}

// c = 0 returns before the elements are looked at; a single term with
// a = 1 and no non-centrality is the central chi-square and stops at once.
TEST(ChisqCombination, ShortCuts) {
  const double bad_a[2] = {-1.0, 0.0};
  const int bad_mult[2] = {0, 0};
  const double bad_l[2] = {-1.0, -1.0};
  QelErrorRecord f{};
  double p = -1, pdf = -1;
  g01jcc(bad_a, bad_mult, bad_l, 2, 0.0, &p, &pdf, 1e-8, 5, &f);
  EXPECT_EQ(f.code, 0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(pdf, 0.0);
  const double a[1] = {1.0};
  const int mult[1] = {3};
  const double l[1] = {0.0};
  g01jcc(a, mult, l, 1, 2.5, &p, &pdf, 1e-12, 1, &f);  // one term is enough
  EXPECT_EQ(f.code, 0);
  // Case 0 of the table: the same chi-square.
  EXPECT_NEAR(p, qel::accuracy::cases_of(kRegions, "chisq_combination_p")[0].hi, 1e-14);
  EXPECT_NEAR(pdf, qel::accuracy::cases_of(kRegions, "chisq_combination_pdf")[0].hi, 1e-14);
}

TEST(ChisqCombination, Failures) {
  const double a[3] = {1.0, 2.0, 0.5};
  const int mult[3] = {1, 2, 3};
  const double l[3] = {0.5, 0.0, 1.0};
  const double a_bad[3] = {1.0, 2.0, -0.5};
  const int mult_bad[3] = {1, 0, 3};
  const double l_bad[3] = {0.5, -2.0, 1.0};
  struct Case {
    const char *what;
    const double *a;
    const int *mult;
    const double *l;
    int n;
    double c;
    int maxit, code, errnum;
    const char *text;
  } cases[] = {
      {"a null", nullptr, mult, l, 3, 1.0, 50, QE_BAD_PARAM, 0,
       "QE_BAD_PARAM:\n  On entry, parameter a had an illegal value."},
      {"rlamda null", a, mult, nullptr, 3, 1.0, 50, QE_BAD_PARAM, 0,
       "QE_BAD_PARAM:\n  On entry, parameter rlamda had an illegal value."},
      {"n", a, mult, l, 0, 1.0, 50, QE_INT, 0, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1."},
      {"maxit", a, mult, l, 3, 1.0, 0, QE_INT, 0, "QE_INT:\n  On entry, maxit = 0.\n  Constraint: maxit >= 1."},
      {"c", a, mult, l, 3, -1.0, 50, QE_REAL, 1, "QE_REAL:\n    On entry, c = -0.10000E+01.\nConstraint: c >= 0.0."},
      {"a", a_bad, mult, l, 3, 1.0, 50, 2008, 2,
       "QE_REAL_ARRAY:\n    On entry, a has an element <= 0.0:\n            a[2] = -0.50000E+00."},
      // The first element failing wins; within it a is checked before mult.
      {"mult", a, mult_bad, l_bad, 3, 1.0, 50, QE_INT_ARRAY, 2,
       "QE_INT_ARRAY:\n    On entry, mult has an element < 1:\n            mult[1] = 0."},
      {"rlamda", a, mult, l_bad, 3, 1.0, 50, 2008, 2,
       "QE_REAL_ARRAY:\n    On entry, rlamda has an element < 0.0:\n            rlamda[1] = -0.20000E+01."},
      {"maxit small", a, mult, l, 3, 4.0, 2, 2003, 4,
       "QE_ACCURACY:\n    The required accuracy could not be met in 2 iterations."},
  };
  for (const auto &c : cases) {
    QelErrorRecord f{};
    double p = -1.0, pdf = -1.0;
    g01jcc(c.a, c.mult, c.l, c.n, c.c, &p, &pdf, 1e-10, c.maxit, &f);
    EXPECT_EQ(f.code, c.code) << c.what << ": " << f.message;
    EXPECT_STREQ(f.message, c.text) << c.what;
    if (c.errnum != 0) {
      EXPECT_EQ(f.errnum, c.errnum) << c.what;
    }
    if (c.code == 2003) {
      // The partial sums stay available: a probability below the full one.
      EXPECT_GT(p, 0.0);
      EXPECT_LT(p, 1.0);
      EXPECT_GT(pdf, 0.0);
    } else if (c.code != QE_BAD_PARAM && c.code != QE_INT) {
      EXPECT_EQ(p, 0.0) << c.what;
      EXPECT_EQ(pdf, 0.0) << c.what;
    }
  }
  // The leading coefficient underflows: probability at the boundary.
  const double w[1] = {1.0};
  const int m[1] = {2};
  const double huge[1] = {2000.0};
  QelErrorRecord f{};
  double p = -1.0, pdf = -1.0;
  g01jcc(w, m, huge, 1, 5.0, &p, &pdf, 1e-8, 50, &f);
  EXPECT_EQ(f.code, 2006);
  EXPECT_STREQ(f.message, "QE_PROB_BOUNDARY:\n    Calculated probability at boundary.");
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(pdf, 0.0);
}

}  // namespace
