// The updates of a regression's factorisation: each update followed by
// g02ddc equals a fresh fit (R's, or g02dac's where R's is the same fit);
// the edge cases of each routine and their argument checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "failure_table.h"
#include "linalg/svd/tests/test_seams.h"
#include "regression/internal_fit.h"
#include "regression/qel_g02.h"
#include "regression_fit.h"
#include "regression_reference.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

using qel::reference::regression::Fit;
using qel::reference::regression::kFits;
using qel::testing::expect_normwise_close;
using qel::testing::Regression;

// Tests the routines that change a fitted regression's factorisation in place: adding or removing
// observations (g02dcc), adding a variable (g02dec), removing a variable (g02dfc) and putting a
// new response through the same design (g02dgc). Each test builds a Regression, whose q holds Q^T
// y in column 0 and the upper-triangular R in columns 1..ip, row-major with stride tdq. After the
// update, estimate() runs g02ddc on q and the result is compared with R's reference fit or with a
// fresh qel::testing::fit. The rotation helpers beneath g02dcc are checked directly on the Gram
// matrix, and the argument-check tables at the end use check_failures, changing one field of a
// valid argument set per row.
constexpr double kTol = qel::testing::kRegressionTol;

// Which fit plays which role rests only on the order of kFits: entry 0 weighted, entry 1 without a
// constant, entry 2 rank deficient. Reordering the table would change what each test checks
// without any failure.
const Fit &weighted() { return kFits[0]; }
const Fit &no_constant() { return kFits[1]; }
const Fit &rank_deficient() { return kFits[2]; }

// Estimates from the factorisation in r.q through g02ddc, for n
// observations.
struct Estimates {
  // The -1 defaults are sentinels that show whether g02ddc set df, svd and rank.
  double rss = 0, df = -1;
  int svd = -1, rank = -1;
  std::vector<double> b, se, cov, p;
  QelErrorRecord rec{};
};

// rss is copied into e.rss because g02ddc reads it and writes back the value it used; 0 on entry
// makes it compute rss from q. tol is g02ddc's tol, and the rank-deficient tests pass the
// reference fit's own value so the rank agrees.
Estimates estimate(Regression &r, int n, double rss, double tol = 1e-6) {
  Estimates e;
  const std::size_t np = static_cast<std::size_t>(r.ip);
  e.rss = rss;
  // The -7 fill makes any output that g02ddc leaves unwritten stand out. cov is the packed
  // triangle of np(np+1)/2 values, e.g. 6 for ip = 3.
  e.b.assign(np, -7.0);
  e.se.assign(np, -7.0);
  e.cov.assign(np * (np + 1) / 2, -7.0);
  // g02ddc writes p, so it gets a copy and r.p stays as the fit left it for later calls.
  e.p = r.p;
  g02ddc(n, r.ip, r.q.data(), r.tdq, &e.rss, &e.df, e.b.data(), e.se.data(), e.cov.data(), &e.svd, &e.rank,
         e.p.data(), tol, &e.rec);
  return e;
}

void expect_reference(const Estimates &e, const Fit &f) {
  SCOPED_TRACE(f.name);
  EXPECT_EQ(e.rec.code, 0) << e.rec.message;
  const std::size_t np = static_cast<std::size_t>(f.ip);
  expect_normwise_close(e.b, std::span<const double>(f.b, np), kTol, "b");
  expect_normwise_close(e.se, std::span<const double>(f.se, np), kTol, "se");
  expect_normwise_close(e.cov, std::span<const double>(f.cov, np * (np + 1) / 2), kTol, "cov");
  EXPECT_NEAR(e.rss, f.rss, kTol * f.rss);
  // df is a count (observations less rank), so it must match exactly while the others match to
  // kTol.
  EXPECT_EQ(e.df, f.df);
}

// Rows of zero weight do not count as observations for g02ddc; with no weights every row counts.
// Weights {1, 0, 2} give 2.
int positive_weights(const Fit &f) {
  int k = 0;
  for (int i = 0; i < f.n; ++i) k += f.w == nullptr || f.w[i] > 0.0;
  return k;
}

// The first rows of x and y are fitted with the reference fit's model settings (constant, m, sx,
// ip, tol), so a fit of fewer or more rows keeps the same design.
Regression fit_rows(const Fit &f, int rows, const double *x, const double *y, const double *w) {
  return qel::testing::fit(f.constant, rows, f.m, x, f.sx, f.ip, y, w, f.tol);
}

// f.m is passed as tdx, the row stride of x. ix is the 1-based row of x, among nr rows, to add or
// remove. rss goes in by value and the updated value comes back.
double update(Qel_UpdateObserv kind, const Fit &f, Regression &r, const double *x, int nr, int ix, double y,
              const double *wt, double rss, QelErrorRecord *rec) {
  g02dcc(kind, f.constant ? Qel_MeanInclude : Qel_MeanZero, f.m, f.sx, r.q.data(), r.tdq, f.ip, x, nr, f.m, ix, y,
         wt, &rss, rec);
  return rss;
}

// R'^T R' = R^T R + alpha^2 x x^T after adding the row, and minus it after
// removing it again (a row-major R with stride 5, x with stride 2).
TEST(TriangularRowUpdates, GramMatrixChangesByTheRow) {
  // R is a 3 by 3 upper triangle stored row-major with stride 5. The 9s in columns 3 and 4 are
  // padding the routines must not touch.
  const int n = 3, td = 5;
  std::vector<double> r = {2.0, 0.5, -1.0, 9, 9, 0, 1.5, 0.25, 9, 9, 0, 0, 3.0, 9, 9};
  const std::vector<double> r0 = r;
  const double alpha = 1.5;
  // The vector has stride 2: its elements are 0.4, -1.2 and 0.9, and the 7s between them are not
  // part of it.
  const std::vector<double> x0 = {0.4, 7, -1.2, 7, 0.9};
  // g[i][j] = sum over k <= min(i, j) of R[k][i] R[k][j]. Only rows k up to the smaller index can
  // be non-zero in an upper triangle.
  auto gram = [&](const std::vector<double> &t) {
    std::vector<double> g(9, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k <= std::min(i, j); ++k) g[static_cast<std::size_t>(i * n + j)] += t[static_cast<std::size_t>(k * td + i)] * t[static_cast<std::size_t>(k * td + j)];
    return g;
  };
  std::vector<double> want = gram(r0);
  // want = R^T R + alpha^2 x x^T. With alpha^2 = 2.25, want[0] = 2^2 + 2.25 * 0.4^2 = 4.36.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) want[static_cast<std::size_t>(i * n + j)] += alpha * alpha * x0[static_cast<std::size_t>(2 * i)] * x0[static_cast<std::size_t>(2 * j)];
  std::vector<double> x = x0, c(3), s(3);
  // x is a copy because qel_tri_row_add overwrites the strided elements of the row it gets.
  qel::qel_tri_row_add(n, alpha, x.data(), 2, r.data(), td, c.data(), s.data());
  expect_normwise_close(gram(r), want, 1e-15, "added");
  for (int k = 0; k < n; ++k) {
    // Each rotation is orthogonal, so c^2 + s^2 = 1 for every column.
    EXPECT_NEAR(c[static_cast<std::size_t>(k)] * c[static_cast<std::size_t>(k)] + s[static_cast<std::size_t>(k)] * s[static_cast<std::size_t>(k)], 1.0, 1e-15);
    EXPECT_NEAR(x[static_cast<std::size_t>(2 * k)], s[static_cast<std::size_t>(k)] / c[static_cast<std::size_t>(k)], 1e-15);  // the tangents
  }
  EXPECT_EQ(x[1], 7.0);  // between the strided elements: untouched
  double result = -1.0;
  // The delete is given the unchanged x0, since x now holds tangents. A positive result reports
  // that the row was taken out.
  qel::qel_tri_row_delete(n, alpha, x0.data(), 2, r.data(), td, c.data(), s.data(), &result);
  EXPECT_GT(result, 0.0);
  expect_normwise_close(gram(r), gram(r0), 1e-14, "removed");
  EXPECT_EQ(r[3], 9.0);
  // A row that R^T R does not contain: refused, R unchanged.
  const std::vector<double> big = {10.0, 0, 0, 0, 0};
  const std::vector<double> kept = r;
  qel::qel_tri_row_delete(n, 1.0, big.data(), 2, r.data(), td, c.data(), s.data(), &result);
  EXPECT_LT(result, 0.0);
  EXPECT_EQ(r, kept);
  // alpha 0 or NaN: no action.
  for (const double none : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
    qel::qel_tri_row_add(n, none, x.data(), 2, r.data(), td, c.data(), s.data());
    EXPECT_EQ(r, kept);
  }
}

// The last observation added to a fit of the others gives R's fit of all.
TEST(ObservationUpdates, AddingEqualsTheFreshFit) {
  for (const Fit *f : {&weighted(), &no_constant()}) {
    // All rows but the last are fitted, then row n is added with ix = n out of nr = n rows,
    // together with its weight when the fit has weights.
    Regression r = fit_rows(*f, f->n - 1, f->x, f->y, f->w);
    ASSERT_EQ(r.rec.code, 0);
    QelErrorRecord rec{};
    const double rss =
        update(Qel_ObservAdd, *f, r, f->x, f->n, f->n, f->y[f->n - 1], f->w ? &f->w[f->n - 1] : nullptr, r.rss, &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_NEAR(rss, f->rss, kTol * f->rss);
    // The estimates count only rows of positive weight, as the reference fit does.
    expect_reference(estimate(r, positive_weights(*f), rss), *f);
  }
}

// A fit of the data and one more observation, less that observation, gives
// R's fit of the data.
TEST(ObservationUpdates, DeletingEqualsTheFreshFit) {
  const Fit &f = weighted();
  // The four values appended to x are one new row, so this test relies on the weighted fit having
  // m = 4.
  std::vector<double> x(f.x, f.x + f.n * f.m), y(f.y, f.y + f.n), w(f.w, f.w + f.n);
  x.insert(x.end(), {1.25, -2.0, 0.5, 2.75});
  y.push_back(7.5);  // far from the fit: removing it matters
  w.push_back(1.7);
  Regression r = fit_rows(f, f.n + 1, x.data(), y.data(), w.data());
  QelErrorRecord rec{};
  const double rss = update(Qel_ObservDel, f, r, x.data(), f.n + 1, f.n + 1, y.back(), &w.back(), r.rss, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  // Here rss, b and cov are held to 1e-11 rather than kTol, and se is not compared.
  EXPECT_NEAR(rss, f.rss, 1e-11 * f.rss);
  const Estimates e = estimate(r, positive_weights(f), rss);
  const std::size_t np = static_cast<std::size_t>(f.ip);
  expect_normwise_close(e.b, std::span<const double>(f.b, np), 1e-11, "b");
  expect_normwise_close(e.cov, std::span<const double>(f.cov, np * (np + 1) / 2), 1e-11, "cov");
}

// Adding an observation and removing it again restores R, Q^T y and rss;
// a weight of 0 changes nothing at all.
TEST(ObservationUpdates, AddThenDeleteRestores) {
  const Fit &f = no_constant();
  Regression r = fit_rows(f, f.n, f.x, f.y, f.w);
  const std::vector<double> before = r.q;
  const double row[] = {0.7, -1.1, 2.2};
  const double wt = 0.6;
  QelErrorRecord rec{};
  // The added row with weight 0.6 leaves a residual, so rss must grow.
  double rss = update(Qel_ObservAdd, f, r, row, 1, 1, 3.0, &wt, r.rss, &rec);
  EXPECT_GT(rss, r.rss);
  rss = update(Qel_ObservDel, f, r, row, 1, 1, 3.0, &wt, rss, &rec);
  EXPECT_EQ(rec.code, 0);
  EXPECT_NEAR(rss, r.rss, 1e-13 * r.rss);
  // Each row i is compared from column i on, to within 1e-13 of that row's diagonal element of R,
  // found at column i + 1.
  for (int i = 0; i < f.ip; ++i)
    for (int j = i; j <= f.ip; ++j) {
      const std::size_t k = static_cast<std::size_t>(i * r.tdq + j);
      EXPECT_NEAR(r.q[k], before[k], 1e-13 * std::fabs(before[static_cast<std::size_t>(i * r.tdq + i + 1)])) << i << j;
    }
  const std::vector<double> now = r.q;
  const double zero = 0.0;
  for (const Qel_UpdateObserv kind : {Qel_ObservAdd, Qel_ObservDel}) {
    // A weight of 0 must return rss unchanged and leave q identical, whether the kind is add or
    // delete.
    EXPECT_EQ(update(kind, f, r, row, 1, 1, 3.0, &zero, rss, &rec), rss);
    EXPECT_EQ(rec.code, 0);
    EXPECT_EQ(r.q, now);
  }
}

// Removing an observation that was never part of the fit: refused, nothing
// changes.  Removing one whose share of rss exceeds the rss given: R is
// updated and rss becomes 0.
TEST(ObservationUpdates, RemovalsThatCannotBeMade) {
  const Fit &f = no_constant();
  Regression r = fit_rows(f, f.n, f.x, f.y, f.w);
  const std::vector<double> before = r.q;
  // This row is too large to be part of R^T R, so the delete is refused with QE_MAT_NOT_UPD, rss
  // comes back unchanged and q keeps every bit.
  const double far[] = {40.0, 0.0, -35.0};
  QelErrorRecord rec{};
  EXPECT_EQ(update(Qel_ObservDel, f, r, far, 1, 1, 1.0, nullptr, r.rss, &rec), r.rss);
  EXPECT_EQ(rec.code, QE_MAT_NOT_UPD);
  EXPECT_EQ(r.q, before);

  // Observation 3 removed with rss given as 1e-6.
  const double rss = update(Qel_ObservDel, f, r, f.x, f.n, 3, f.y[2], nullptr, 1e-6, &rec);
  EXPECT_EQ(rec.code, QE_RSS_NOT_UPD);
  EXPECT_EQ(std::string(rec.message),
            "QE_RSS_NOT_UPD:\n  The rss could not be updated because the input rss was less\n"
            "  then calculated decrease in rss when the new observation is deleted.");
  EXPECT_EQ(rss, 0.0);
  // R is that of the other nine observations.
  std::vector<double> x9, y9;
  // Row index 2 is left out, giving the nine rows whose R the downdate should reproduce.
  for (int i = 0; i < f.n; ++i) {
    if (i == 2) continue;
    x9.insert(x9.end(), f.x + i * f.m, f.x + (i + 1) * f.m);
    y9.push_back(f.y[i]);
  }
  const Regression fresh = fit_rows(f, f.n - 1, x9.data(), y9.data(), nullptr);
  // Only R's rows are compared (j from i + 1, the diagonal, on). Absolute values are compared
  // because a triangular factor is unique only up to the sign of each row.
  for (int i = 0; i < f.ip; ++i)
    for (int j = i + 1; j <= f.ip; ++j) {
      const std::size_t k = static_cast<std::size_t>(i * r.tdq + j);
      EXPECT_NEAR(std::fabs(r.q[k]), std::fabs(fresh.q[k]), 1e-12 * std::fabs(fresh.q[static_cast<std::size_t>(i * r.tdq + i + 1)]));
    }
}

// g02ddc: rss = 0 on entry is computed from q; rss = 5 is used as given;
// n = ip gives no degrees of freedom, with b and the unscaled covariance.
TEST(FactorisationEstimates, ResidualSumOfSquaresAndDegreesOfFreedom) {
  const Fit &f = no_constant();
  Regression r = fit_rows(f, f.n, f.x, f.y, f.w);
  // rss = 0 on entry makes g02ddc compute rss from q, and every output then matches R.
  expect_reference(estimate(r, f.n, 0.0), f);
  const Estimates five = estimate(r, f.n, 5.0);
  EXPECT_EQ(five.rss, 5.0);
  const std::size_t np = static_cast<std::size_t>(f.ip);
  std::vector<double> want(f.cov, f.cov + np * (np + 1) / 2);
  // cov = rss / df * (X^T X)^-1, so giving rss = 5 scales the reference cov by 5 / f.rss.
  for (double &v : want) v *= 5.0 / f.rss;
  expect_normwise_close(five.cov, want, kTol, "cov with rss 5");

  // With n = ip, df is 0: QE_DOF_LE_ZERO, yet b is still returned and se stays at -7.
  const Estimates none = estimate(r, f.ip, 0.0);
  EXPECT_EQ(none.rec.code, QE_DOF_LE_ZERO);
  EXPECT_EQ(none.df, 0.0);
  expect_normwise_close(none.b, std::span<const double>(f.b, np), kTol, "b");
  // want is 5 / (n - ip) times (X^T X)^-1 here, since f.cov = f.rss / (n - ip) times it. Dividing
  // by 5 / (n - ip) leaves the unscaled inverse that g02ddc returns when df is 0.
  for (double &v : want) v /= 5.0 / (f.n - f.ip);  // (X^T X)^-1
  expect_normwise_close(none.cov, want, kTol, "unscaled cov");
  EXPECT_EQ(none.se, std::vector<double>(np, -7.0));
}

// On a rank-deficient factorisation g02ddc takes the decomposition as
// g02dac does, and agrees with R's minimum-length solution.
TEST(FactorisationEstimates, RankDeficientFactorisation) {
  const Fit &f = rank_deficient();
  Regression r = fit_rows(f, f.n, f.x, f.y, f.w);
  // The reference tol makes g02ddc find the same rank as g02dac. svd = 1 reports that the
  // decomposition was used.
  const Estimates e = estimate(r, f.n, 0.0, f.tol);
  EXPECT_EQ(e.svd, 1);
  EXPECT_EQ(e.rank, f.rank);
  expect_reference(e, f);
}

// A decomposition that does not converge: QE_SVD_NOT_CONV, and the rank
// used for the degrees of freedom is ip, set before the decomposition was
// tried, not what the caller's variable held.  g02dac reports the same and
// no success.
TEST(FactorisationEstimates, FailedDecompositionSetsTheRank) {
  // With a sweep budget of 0 the SVD cannot converge. The destructor sets the budget back to 50
  // when the scope ends, so later calls get sweeps again.
  struct Budget {
    Budget() { qel::testing::set_svd_sweep_budget(0); }
    ~Budget() { qel::testing::set_svd_sweep_budget(50); }
  };
  const Fit &f = rank_deficient();
  Regression r = fit_rows(f, f.n, f.x, f.y, f.w);
  Estimates e;
  const std::size_t np = static_cast<std::size_t>(r.ip);
  e.rss = 0.0;
  // The rank starts at -12345 to show that g02ddc writes ip into it rather than keeping the
  // caller's value.
  e.rank = -12345;
  e.b.assign(np, 0.0);
  e.se.assign(np, 0.0);
  e.cov.assign(np * (np + 1) / 2, 0.0);
  e.p = r.p;
  {
    Budget no_sweeps;
    g02ddc(f.n, f.ip, r.q.data(), r.tdq, &e.rss, &e.df, e.b.data(), e.se.data(), e.cov.data(), &e.svd, &e.rank,
           e.p.data(), f.tol, &e.rec);
  }
  EXPECT_EQ(e.rec.code, QE_SVD_NOT_CONV);
  EXPECT_STREQ(e.rec.message, "QE_SVD_NOT_CONV:\n  A singular value decomposition has failed to converge.");
  EXPECT_EQ(e.svd, 1);
  EXPECT_EQ(e.rank, f.ip);
  EXPECT_EQ(e.df, f.n - f.ip);
  EXPECT_GT(e.rss, 0.0);
  // After the failed decomposition every standard error is NaN.
  for (double v : e.se) EXPECT_TRUE(std::isnan(v));

  Regression d;
  {
    Budget no_sweeps;
    // The fresh fit also runs under the zero budget, so g02dac meets the same failure.
    d = fit_rows(f, f.n, f.x, f.y, f.w);
  }
  EXPECT_EQ(d.rec.code, QE_SVD_NOT_CONV);
  EXPECT_EQ(d.svd, 1);
  EXPECT_EQ(d.rank, f.ip);
  for (double v : d.b) EXPECT_TRUE(std::isnan(v));
}

// A model built from nothing, one variable at a time (the constant too),
// gives R's fit.
TEST(VariableUpdates, BuildingFromNothingEqualsTheFreshFit) {
  for (const Fit *fp : {&weighted(), &no_constant()}) {
    const Fit &f = *fp;
    SCOPED_TRACE(f.name);
    // The Regression is built by hand with no variables: q is n rows of stride ip + 1 with y in
    // column 0 and zeros elsewhere, and p is sized 2 ip + ip^2.
    Regression r;
    r.ip = f.ip;
    r.tdq = f.ip + 1;
    r.q.assign(static_cast<std::size_t>(f.n * r.tdq), 0.0);
    r.p.assign(static_cast<std::size_t>(2 * f.ip + f.ip * f.ip), 0.0);
    for (int i = 0; i < f.n; ++i) r.q[static_cast<std::size_t>(i * r.tdq)] = f.y[i];
    std::vector<std::vector<double>> columns;
    // The constant column of ones comes first, then each x column whose sx is non-zero, so
    // variable k here is parameter k + 1 of the reference fit.
    if (f.constant) columns.emplace_back(static_cast<std::size_t>(f.n), 1.0);
    for (int j = 0; j < f.m; ++j) {
      if (f.sx[j] == 0) continue;
      columns.emplace_back();
      for (int i = 0; i < f.n; ++i) columns.back().push_back(f.x[i * f.m + j]);
    }
    double rss = -1.0;
    // Each call passes the current count k as ip and adds columns[k]. rss starts at -1 and is
    // overwritten by each call.
    for (int k = 0; k < f.ip; ++k) {
      QelErrorRecord rec{};
      g02dec(f.n, k, r.q.data(), r.tdq, r.p.data(), f.w, columns[static_cast<std::size_t>(k)].data(), &rss, 1e-12,
             &rec);
      EXPECT_EQ(rec.code, 0) << k;
      EXPECT_GE(r.p[static_cast<std::size_t>(k)], 1.0);
    }
    EXPECT_NEAR(rss, f.rss, kTol * f.rss);
    expect_reference(estimate(r, positive_weights(f), rss), f);
  }
}

// A new variable equal to one in the model: refused, p[ip] = 0, rss kept.
// With ip = n - 1 there is nothing below row ip to reflect.
TEST(VariableUpdates, DependentVariable) {
  const Fit &f = no_constant();
  Regression r;
  // tdq is 4 though ip is 1, so the later call with ip = 1 still has room for its new column. p is
  // filled with -1 so the p[1] = 0 set on refusal can be seen.
  r.ip = 1;
  r.tdq = 4;
  r.q.assign(static_cast<std::size_t>(f.n * r.tdq), 0.0);
  r.p.assign(4, -1.0);
  for (int i = 0; i < f.n; ++i) r.q[static_cast<std::size_t>(i * r.tdq)] = f.y[i];
  std::vector<double> col;
  for (int i = 0; i < f.n; ++i) col.push_back(f.x[i * f.m]);
  double rss = -1.0;
  QelErrorRecord rec{};
  g02dec(f.n, 0, r.q.data(), r.tdq, r.p.data(), nullptr, col.data(), &rss, 1e-12, &rec);
  ASSERT_EQ(rec.code, 0);
  const double kept = rss;
  std::vector<double> twice = col;
  for (double &v : twice) v *= 2.0;
  // Twice the first column is linearly dependent on it: g02dec refuses with QE_NVAR_NOT_IND, sets
  // p[1] to 0 and leaves rss alone.
  g02dec(f.n, 1, r.q.data(), r.tdq, r.p.data(), nullptr, twice.data(), &rss, 1e-10, &rec);
  EXPECT_EQ(rec.code, QE_NVAR_NOT_IND);
  EXPECT_EQ(r.p[1], 0.0);
  EXPECT_EQ(rss, kept);

  // Two rows of stride 3 with y = {1, 3} in column 0. y2 = {1, 1} is added first, then the same
  // column again with ip = 1 = n - 1, when no rows lie below row 1.
  std::vector<double> q2 = {1.0, 2.0, 0.0, 3.0, 4.0, 0.0};
  std::vector<double> p2 = {-1.0, -1.0};
  const double y2[] = {1.0, 1.0};
  double rss2 = -1.0;
  g02dec(2, 0, q2.data(), 3, p2.data(), nullptr, y2, &rss2, 1e-12, &rec);
  EXPECT_EQ(rec.code, 0);
  g02dec(2, 1, q2.data(), 3, p2.data(), nullptr, y2, &rss2, 1e-12, &rec);
  EXPECT_EQ(rec.code, QE_NVAR_NOT_IND);
  EXPECT_EQ(p2[1], 0.0);
}

// Removing a variable from R's fit equals the fresh fit without it;
// removing the last one only moves its share of the response into rss.
TEST(VariableUpdates, RemovingEqualsTheFreshFit) {
  const Fit &f = weighted();
  const int n_e = positive_weights(f);
  // indx is 1-based, and 1 is the constant.
  for (int indx = 1; indx <= f.ip; ++indx) {
    SCOPED_TRACE(indx);
    Regression r = fit_rows(f, f.n, f.x, f.y, f.w);
    // The fresh fit without parameter indx (1: the constant).
    std::vector<int> sx(f.sx, f.sx + f.m);
    bool constant = f.constant;
    // seen counts parameters with the constant as 1, so the j-th non-zero sx is parameter seen.
    // For indx = 3, the first non-zero sx makes seen 2 and the second makes it 3 and is zeroed.
    int seen = 1;
    if (indx == 1) constant = false;
    for (int j = 0; j < f.m; ++j)
      if (sx[static_cast<std::size_t>(j)] > 0 && ++seen == indx) sx[static_cast<std::size_t>(j)] = 0;
    const Regression fresh = qel::testing::fit(constant, f.n, f.m, f.x, sx.data(), f.ip - 1, f.y, f.w, f.tol);
    ASSERT_EQ(fresh.rec.code, 0);
    const std::vector<double> before = r.q;
    double rss = r.rss;
    QelErrorRecord rec{};
    // g02dfc removes parameter indx from q and adds its share of the response to rss.
    g02dfc(f.ip, r.q.data(), r.tdq, indx, &rss, &rec);
    EXPECT_EQ(rec.code, 0);
    EXPECT_NEAR(rss, fresh.rss, kTol * fresh.rss);
    // Removing the last parameter leaves q unchanged; only rss moves.
    if (indx == f.ip) {
      EXPECT_EQ(r.q, before);
    }
    Regression reduced = r;
    // With ip one less, g02ddc reads only the first ip - 1 columns of R, which after the removal
    // form the reduced model's factor.
    reduced.ip = f.ip - 1;
    const Estimates e = estimate(reduced, n_e, rss);
    expect_normwise_close(e.b, fresh.b, kTol, "b");
    expect_normwise_close(e.cov, fresh.cov, kTol, "cov");
  }
}

// A new response through the same design equals g02dac's fit of it, on
// both paths; the old response again leaves b and cov as they were.
TEST(ResponseUpdate, EqualsTheFreshFit) {
  for (const Fit *fp : {&weighted(), &rank_deficient()}) {
    const Fit &f = *fp;
    SCOPED_TRACE(f.name);
    std::vector<double> y2;
    // The new response mixes cos(1.3 i) with a quarter of the first x column, so it differs from y
    // but still depends on the design.
    for (int i = 0; i < f.n; ++i) y2.push_back(std::cos(1.3 * i) + 0.25 * f.x[i * f.m]);
    const Regression fresh = fit_rows(f, f.n, f.x, y2.data(), f.w);
    // First the new response, compared with a fresh fit of it, then the original y, which must
    // give back the fit's own b and cov.
    for (const double *y : {static_cast<const double *>(y2.data()), f.y}) {
      Regression r = fit_rows(f, f.n, f.x, f.y, f.w);
      const std::vector<double> cov0 = r.cov, b0 = r.b;
      double rss = r.rss;
      std::vector<double> b(static_cast<std::size_t>(f.ip)), se(b.size()), res(static_cast<std::size_t>(f.n));
      QelErrorRecord rec{};
      // g02dgc reuses the fit's rank, svd flag, q, p and work, and overwrites r.cov and rss for
      // the new response.
      g02dgc(f.n, f.w, &rss, f.ip, r.rank, r.cov.data(), r.q.data(), r.tdq, r.svd, r.p.data(), y, b.data(),
             se.data(), res.data(), r.work.data(), &rec);
      EXPECT_EQ(rec.code, 0);
      if (y == f.y) {
        expect_normwise_close(b, b0, kTol, "b again");
        expect_normwise_close(r.cov, cov0, kTol, "cov again");
        continue;
      }
      expect_normwise_close(b, fresh.b, kTol, "b");
      expect_normwise_close(se, fresh.se, kTol, "se");
      expect_normwise_close(r.cov, fresh.cov, kTol, "cov");
      expect_normwise_close(res, fresh.res, kTol, "res");
      EXPECT_NEAR(rss, fresh.rss, kTol * fresh.rss);
    }
  }
}

TEST(ResponseUpdate, ArgumentChecks) {
  struct Args {
    int n = 4, ip = 2, rank = 2, tdq = 3, svd = 0;
    double rss = 1.0;
    std::vector<double> w = {1.0, 1.0, 1.0, 1.0};
  };
  using qel::testing::contains;
  using qel::testing::set;
  // Args{} is a valid call. Each row changes one field, and the lambda checks that b[0] keeps its
  // -1, so a refused call writes no estimate.
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        // q has 16 elements, enough for 4 rows of stride up to 4, so only the argument checks can
        // fail.
        std::vector<double> cov(3, 1.0), q(16, 1.0), p(8, 0.0), y(4, 1.0), b(2, -1), se(2, -1), res(4, -1),
            work(4, 0.0);
        double rss = a.rss;
        QelErrorRecord rec{};
        g02dgc(a.n, a.w.data(), &rss, a.ip, a.rank, cov.data(), q.data(), a.tdq, a.svd, p.data(), y.data(),
               b.data(), se.data(), res.data(), work.data(), &rec);
        EXPECT_EQ(b[0], -1.0);
        return rec;
      },
      {
          {set(&Args::ip, 0), {QE_INT_ARG_LT, contains("ip must not be less than 1: ip = 0.")}},
          {set(&Args::n, 1), {QE_2_INT_ARG_LT, contains("n =  1 while ip =  2")}},
          {set(&Args::rank, 0), {QE_INT_ARG_LE, contains("rank must not be less than or equal to 0: rank = 0.")}},
          {set(&Args::rank, 1),
           {QE_SVD_RANK_NE_IP,
            "QE_SVD_RANK_NE_IP:\n  On entry, the boolean variable, svd, is FALSE and rank\n  must be equal to ip: rank = 1, ip = 2."}},
          {set(&Args::rank, 3).set(&Args::svd, 1),
           {QE_SVD_RANK_GT_IP,
            "QE_SVD_RANK_GT_IP:\n  On entry, the Boolean variable, svd, is TRUE and rank\n  must not be greater than ip: rank = 3, ip = 2."}},
          {set(&Args::tdq, 2), {QE_2_INT_ARG_LT, contains("tdq =  2 while ip+1 =  3")}},
          {set(&Args::rss, 0.0), {QE_REAL_ARG_LE, contains("rss must not be less than or equal to 0.0e0: rss = 0.")}},
          {set(&Args::w, std::vector<double>{1.0, 1.0, -1.0, 1.0}),
           {QE_REAL_ARG_LT, contains("wt[  2] must not be less than 0: wt[  2] = -1.")}},
      });
}

TEST(ObservationUpdates, ArgumentChecks) {
  struct Args {
    Qel_UpdateObserv update = Qel_ObservAdd;
    Qel_MeanTerm mean = Qel_MeanInclude;
    int m = 2, tdq = 4, ip = 3, nr = 2, tdx = 2, ix = 1;
    double rss = 1.0, wt = 1.0;
    std::vector<int> sx = {1, 1};
  };
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each row changes one field of a valid call. Every refused call must leave q bit for bit as it
  // was.
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        std::vector<double> q(16, 1.0), x(8, 1.0);
        const std::vector<double> q0 = q;
        double rss = a.rss;
        QelErrorRecord rec{};
        g02dcc(a.update, a.mean, a.m, a.sx.data(), q.data(), a.tdq, a.ip, x.data(), a.nr, a.tdx, a.ix, 2.0, &a.wt,
               &rss, &rec);
        EXPECT_EQ(q, q0);
        return rec;
      },
      {
          {set(&Args::m, 0), {QE_INT_ARG_LT, contains("m must not be less than 1: m = 0.")}},
          {set(&Args::ip, 0), {QE_INT_ARG_LT, contains("ip must not be less than 1: ip = 0.")}},
          {set(&Args::tdq, 3), {QE_2_INT_ARG_LT, contains("tdq =  3 while ip+1 =  4")}},
          {set(&Args::nr, 0), {QE_INT_ARG_LT, contains("nr must not be less than 1: nr = 0.")}},
          {set(&Args::tdx, 1), {QE_2_INT_ARG_LT, contains("tdx =  1 while m =  2")}},
          {set(&Args::ix, 0), {QE_INT_ARG_LT, contains("ix must not be less than 1: ix = 0.")}},
          {set(&Args::ix, 3),
           {QE_2_INT_ARG_GT, "QE_2_INT_ARG_GT:\n  On entry, ix =  3 while nr =  2.\n  These parameters must satisfy ix <= nr."}},
          {set(&Args::rss, nan), {QE_REAL_ARG_LT, contains("rss must not be less than 0.0e0: rss = nan.")}},
          {set(&Args::mean, 0), {QE_BAD_PARAM, illegal_parameter("mean")}},
          {set(&Args::update, Qel_MeanInclude), {QE_BAD_PARAM, illegal_parameter("update")}},
          {set(&Args::ip, 2),
           {QE_IP_INCOMP_WITH_SX,
            "QE_IP_INCOMP_WITH_SX:\n  On entry, for mean = Qel_MeanInclude, number of non-zero values of sx\n"
            "  must be equal to ip-1: number of non-zero values of sx = 2, ip-1 = 1."}},
          {set(&Args::mean, Qel_MeanZero),
           {QE_IP_INCOMP_WITH_SX, contains("mean = Qel_MeanZero, number of non-zero values of sx\n"
                                           "  must be equal to ip: number of non-zero values of sx = 2, ip = 3.")}},
          {set(&Args::wt, -0.5), {QE_REAL_ARG_LT, contains("wt must not be less than 0.0: wt = -0.5.")}},
      });
}

TEST(VariableUpdates, ArgumentChecks) {
  using qel::testing::contains;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    int n, ip, tdq;
    double tol;
    int code;
    const char *text;
  } const dec_rows[] = {
      {0, 0, 2, 1e-6, QE_INT_ARG_LT, "n must not be less than 1: n = 0."},
      {3, -1, 2, 1e-6, QE_INT_ARG_LT, "ip must not be less than 0: ip = -1."},
      {3, 3, 5, 1e-6, QE_2_INT_ARG_GE, "ip =  3 while n =  3.\n  These parameters must satisfy ip < n."},
      {3, 1, 2, 1e-6, QE_2_INT_ARG_LT, "tdq =  2 while ip+2 =  3"},
      {3, 1, 3, 0.0, QE_REAL_ARG_LE, "tol must not be less than or equal to 0.0: tol = 0."},
      {3, 1, 3, nan, QE_REAL_ARG_LE, "tol = nan"},
  };
  // The buffers are large enough for every row, so each failure comes from the argument named in
  // the row's text.
  for (const Row &row : dec_rows) {
    std::vector<double> q(30, 1.0), p(4, 0.0), x(5, 1.0);
    double rss = -1;
    QelErrorRecord rec{};
    g02dec(row.n, row.ip, q.data(), row.tdq, p.data(), nullptr, x.data(), &rss, row.tol, &rec);
    EXPECT_EQ(rec.code, row.code) << row.text;
    EXPECT_NE(std::string(rec.message).find(row.text), std::string::npos) << rec.message;
  }
  // A negative weight at index 1 of g02dec.
  {
    // Weight index 1 is negative; the message names it 0-based as wt[  1].
    std::vector<double> q(9, 1.0), p(2, 0.0), x(3, 1.0);
    const double w[] = {1.0, -2.0, 1.0};
    double rss = -1;
    QelErrorRecord rec{};
    g02dec(3, 0, q.data(), 3, p.data(), w, x.data(), &rss, 1e-6, &rec);
    EXPECT_EQ(rec.code, QE_REAL_ARG_LT);
    EXPECT_STREQ(rec.message, "QE_REAL_ARG_LT:\n  On entry, wt[  1] must not be less than 0.0: wt[  1] = -2.");
  }
  struct DfcRow {
    int ip, tdq, indx;
    double rss;
    int code;
    const char *text;
  } const dfc_rows[] = {
      {0, 2, 1, 1.0, QE_INT_ARG_LT, "ip must not be less than 1: ip = 0."},
      {2, 2, 1, 1.0, QE_2_INT_ARG_LT, "tdq =  2 while ip+1 =  3"},
      {2, 3, 0, 1.0, QE_INT_ARG_LT, "indx must not be less than 1: indx = 0."},
      {2, 3, 3, 1.0, QE_2_INT_ARG_GT, "indx =  3 while ip =  2.\n  These parameters must satisfy indx <= ip."},
      {2, 3, 1, -1.0, QE_REAL_ARG_LT, "rss must not be less than 0.0: rss = -1."},
  };
  for (const DfcRow &row : dfc_rows) {
    std::vector<double> q(12, 1.0);
    double rss = row.rss;
    QelErrorRecord rec{};
    g02dfc(row.ip, q.data(), row.tdq, row.indx, &rss, &rec);
    EXPECT_EQ(rec.code, row.code) << row.text;
    EXPECT_NE(std::string(rec.message).find(row.text), std::string::npos) << rec.message;
  }
  // A zero diagonal element met while the later columns move.
  std::vector<double> q = {0.0, 2.0, 1.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 3.0};
  double rss = 1.0;
  QelErrorRecord rec{};
  g02dfc(3, q.data(), 4, 1, &rss, &rec);
  EXPECT_EQ(rec.code, QE_DIAG_ELEM_ZERO);
  EXPECT_STREQ(rec.message, "QE_DIAG_ELEM_ZERO:\n  On entry, a diagonal element, q[ 1][ 2], of R is zero.");

  struct DdcRow {
    int n, ip, tdq;
    double tol;
    int code;
    const char *text;
  } const ddc_rows[] = {
      {0, 1, 2, 0.0, QE_INT_ARG_LT, "n must not be less than 1: n = 0."},
      {2, 0, 2, 0.0, QE_INT_ARG_LT, "ip must not be less than 1: ip = 0."},
      {1, 2, 3, 0.0, QE_2_INT_ARG_LT, "n =  1 while ip =  2"},
      {2, 2, 2, 0.0, QE_2_INT_ARG_LT, "tdq =  2 while ip+1 =  3"},
      {2, 2, 3, -1.0, QE_REAL_ARG_LT, "tol must not be less than 0.0e0: tol = -1."},
  };
  // b[0] must keep its -1 on every refused call, so g02ddc writes no estimate before the checks
  // pass.
  for (const DdcRow &row : ddc_rows) {
    std::vector<double> q(12, 1.0), b(4, -1), se(4), cov(10), p(12);
    double rss = 0, df = -1;
    int svd = -1, rank = -1;
    g02ddc(row.n, row.ip, q.data(), row.tdq, &rss, &df, b.data(), se.data(), cov.data(), &svd, &rank, p.data(),
           row.tol, &rec);
    EXPECT_EQ(rec.code, row.code) << row.text;
    EXPECT_NE(std::string(rec.message).find(row.text), std::string::npos) << rec.message;
    EXPECT_EQ(b[0], -1.0);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
