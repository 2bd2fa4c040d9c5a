// Positive combinations of non-central chi-square variables against
// Imhof's integrals (mpmath), the single-term cases, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "basicstats/internal.h"
#include "basicstats/qel_basicstats.h"
#include "basicstats/tests/mvn_range_chisq_reference.h"
#include "basicstats/tests/chisq_combination_reference.h"
#include "foundation/error_codes.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::set;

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
  static const double weights[3] = {1.0, 2.0, 0.5};
  static const int mults[3] = {1, 2, 3};
  static const double lambdas[3] = {0.5, 0.0, 1.0};
  static const double a_bad[3] = {1.0, 2.0, -0.5};
  static const int mult_bad[3] = {1, 0, 3};
  static const double l_bad[3] = {0.5, -2.0, 1.0};
  struct Args {
    const double *a = weights;
    const int *mult = mults;
    const double *l = lambdas;
    int n = 3;
    double c = 1.0;
    int maxit = 50;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &c) {
        QelErrorRecord f{};
        double p = -1.0, pdf = -1.0;
        g01jcc(c.a, c.mult, c.l, c.n, c.c, &p, &pdf, 1e-10, c.maxit, &f);
        if (f.code == 2003) {
          // The partial sums stay available: a probability below the full one.
          EXPECT_GT(p, 0.0);
          EXPECT_LT(p, 1.0);
          EXPECT_GT(pdf, 0.0);
        } else if (f.code != QE_BAD_PARAM && f.code != QE_INT) {
          EXPECT_EQ(p, 0.0);
          EXPECT_EQ(pdf, 0.0);
        }
        return f;
      },
      {
          {set(&Args::a, nullptr), {QE_BAD_PARAM, qel::testing::illegal_parameter("a")}},
          {set(&Args::l, nullptr), {QE_BAD_PARAM, qel::testing::illegal_parameter("rlamda")}},
          {set(&Args::n, 0), {QE_INT, "QE_INT:\n  On entry, n = 0.\n  Constraint: n >= 1."}},
          {set(&Args::maxit, 0), {QE_INT, "QE_INT:\n  On entry, maxit = 0.\n  Constraint: maxit >= 1."}},
          {set(&Args::c, -1.0), {QE_REAL, "QE_REAL:\n    On entry, c = -0.10000E+01.\nConstraint: c >= 0.0.", 1}},
          {set(&Args::a, a_bad),
           {2008, "QE_REAL_ARRAY:\n    On entry, a has an element <= 0.0:\n            a[2] = -0.50000E+00.", 2}},
          // The first element failing wins; within it a is checked before mult.
          {set(&Args::mult, mult_bad).set(&Args::l, l_bad),
           {QE_INT_ARRAY, "QE_INT_ARRAY:\n    On entry, mult has an element < 1:\n            mult[1] = 0.", 2}},
          {set(&Args::l, l_bad),
           {2008, "QE_REAL_ARRAY:\n    On entry, rlamda has an element < 0.0:\n            rlamda[1] = -0.20000E+01.",
            2}},
          {set(&Args::c, 4.0).set(&Args::maxit, 2),
           {2003, "QE_ACCURACY:\n    The required accuracy could not be met in 2 iterations.", 4}},
      });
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

// NaN and infinite data.  A NaN fails the check of its argument, with that
// check's code and message.  An infinite weight or non-centrality makes X
// infinite almost surely, so P(X <= c) = 0: the leading coefficient
// exp(L) underflows, which the routine reports as a probability at the
// boundary with P = 0 and density 0.  c = +inf gives P(X <= inf) = 1, to
// the tolerance, and density 0.
TEST(ChisqCombination, NanAndInfinityInTheData) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char *label;
    double a, rlamda, c;  // the second term's weight and non-centrality, and c
    int code, errnum;
    const char *message;  // null: no message to compare
    double p;
  } rows[] = {
      {"NaN non-centrality", 1.0, nan, 3.0, QE_REAL_ARRAY, 2,
       "QE_REAL_ARRAY:\n    On entry, rlamda has an element < 0.0:\n            rlamda[1] = NaN.", 0.0},
      {"NaN c", 1.0, 0.5, nan, QE_REAL, 1, "QE_REAL:\n    On entry, c = NaN.\nConstraint: c >= 0.0.", 0.0},
      {"+inf weight", inf, 0.5, 3.0, QE_PROB_BOUNDARY, 5, nullptr, 0.0},
      {"+inf non-centrality", 1.0, inf, 3.0, QE_PROB_BOUNDARY, 5, nullptr, 0.0},
      {"c = +inf", 1.0, 0.5, inf, 0, 0, nullptr, 1.0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.label);
    const double a[2] = {2.0, row.a};
    const int mult[2] = {1, 2};
    const double rlamda[2] = {0.5, row.rlamda};
    QelErrorRecord f{};
    f.print = 0;
    double p = -1.0, pdf = -1.0;
    g01jcc(a, mult, rlamda, 2, row.c, &p, &pdf, 1e-12, 500, &f);
    EXPECT_EQ(f.code, row.code) << f.message;
    if (row.code != 0) {
      EXPECT_EQ(f.errnum, row.errnum);
    }
    if (row.message != nullptr) {
      EXPECT_STREQ(f.message, row.message);
    }
    EXPECT_NEAR(p, row.p, 1e-12);
    EXPECT_EQ(pdf, 0.0);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
