// Maximum-likelihood factor analysis against R's factanal: uniquenesses,
// loadings up to column sign, the criterion and its chi-square test, for
// data analysed through their correlations or covariances, a given
// covariance matrix and weighted rows; the printed communalities; the
// caller's option record left as it was apart from the results; the
// argument checks and reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "linalg/svd/tests/test_seams.h"
#include "multivar/g03/qel_g03.h"
#include "multivar/g03/tests/factor_analysis_reference.h"
#include "optim/services.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using reference::FactorAnalysisCase;

struct DataSet {
  int n, m;
  const double *x;
};

DataSet data_set(int which) {
  if (which == 1) return {reference::kFaRows1, reference::kFaVars1, reference::kFaData1};
  return {reference::kFaRows2, reference::kFaVars2, reference::kFaData2};
}

// The sample covariance matrix of a data set (m by m, row stride m).
std::vector<double> covariance(const DataSet &d) {
  std::vector<double> mean(d.m, 0.0), s(d.m * d.m, 0.0);
  for (int i = 0; i < d.n; ++i)
    for (int j = 0; j < d.m; ++j) mean[j] += d.x[i * d.m + j] / d.n;
  for (int i = 0; i < d.n; ++i)
    for (int a = 0; a < d.m; ++a)
      for (int b = 0; b < d.m; ++b)
        s[a * d.m + b] += (d.x[i * d.m + a] - mean[a]) * (d.x[i * d.m + b] - mean[b]) / (d.n - 1);
  return s;
}

// An option record that prints nothing.
QelOptimiserOptions quiet_options() {
  QelOptimiserOptions o{};
  qel_optimiser_options_init(&o);
  o.print_level = Qel_NoPrint;
  o.list = 0;
  return o;
}

// A quiet record whose final report goes to the file `path`.
QelOptimiserOptions printing_to(const std::string &path) {
  QelOptimiserOptions o = quiet_options();
  o.print_level = Qel_Soln;
  std::snprintf(o.outfile, sizeof o.outfile, "%s", path.c_str());
  return o;
}

struct Fit {
  QelErrorRecord rec{};
  std::vector<double> e, stat, com, psi, res, fl;
};

Fit run(Qel_FacMat matrix, int n, int m, const double *x, const int *isx, int p, int k, const double *wt,
        QelOptimiserOptions *options, int tdfl) {
  Fit f;
  f.e.assign(p, -9.0);
  f.stat.assign(4, -9.0);
  f.com.assign(p, -9.0);
  f.psi.assign(p, -9.0);
  f.res.assign(p * (p - 1) / 2, -9.0);
  f.fl.assign(p * tdfl, -9.0);
  g03cac(matrix, n, m, x, m, p, isx, k, wt, f.e.data(), f.stat.data(), f.com.data(), f.psi.data(), f.res.data(),
         f.fl.data(), tdfl, options, 1e-6, &f.rec);
  return f;
}

enum class Input { kCorrelation, kCovariance, kGivenCovariance };

// The fit of one reference case with one kind of input, compared with R's
// values brought to the scale of the input.
void check_against_r(const FactorAnalysisCase &c, Input input) {
  const DataSet d = data_set(c.set);
  const int p = d.m, k = c.k, tdfl = k + 1;
  std::vector<int> isx(p, 1);
  std::vector<double> cov;
  std::vector<double> wt;
  if (c.weighted) wt.assign(reference::kFaWeights1, reference::kFaWeights1 + d.n);
  QelOptimiserOptions o = quiet_options();
  Fit f;
  if (input == Input::kGivenCovariance) {
    cov = covariance(d);
    f = run(Qel_MatCorr_Covar, static_cast<int>(c.n), p, cov.data(), isx.data(), p, k, nullptr, &o, tdfl);
  } else {
    f = run(input == Input::kCorrelation ? Qel_DataCorr : Qel_DataCovar, d.n, p, d.x, isx.data(), p, k,
            c.weighted ? wt.data() : nullptr, &o, tdfl);
  }
  // The minimiser may end with its warning that not every condition for a
  // minimum is met: which of its tests passes at the last step depends on
  // the rounding of the BLAS in use.  The point is checked against R below
  // at the same bound either way.
  ASSERT_TRUE(f.rec.code == 0 || f.rec.code == QW_COND_MIN) << f.rec.message;
  // Scale of psi and of the rows of the loadings.
  std::vector<double> v(p, 1.0);
  if (input != Input::kCorrelation)
    for (int i = 0; i < p; ++i) v[i] = c.variance[i];
  // Both points are minima to within the optimisers' tolerances (R's
  // gradient there is below 1e-7; ours stops at a relative step of about
  // 1.5e-7): they agree to about 1e-8.
  const double tol = 1e-7;
  for (int i = 0; i < p; ++i) {
    EXPECT_NEAR(f.psi[i] / v[i], c.psi[i], tol) << "psi " << i;
    EXPECT_NEAR(f.com[i], 1.0 - c.psi[i], tol) << "communality " << i;
  }
  for (int j = 0; j < k; ++j) {
    // The sign of a column is not determined.
    double dot = 0.0;
    for (int i = 0; i < p; ++i) dot += f.fl[i * tdfl + j] * c.fl[i * k + j];
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    double ratio = 0.0;
    for (int i = 0; i < p; ++i) {
      EXPECT_NEAR(sign * f.fl[i * tdfl + j] / std::sqrt(v[i]), c.fl[i * k + j], tol) << "loading " << i << "," << j;
      ratio += c.fl[i * k + j] * c.fl[i * k + j] / c.psi[i];
    }
    // The loadings' column j is sqrt(psi) sqrt(e_j - 1) times an
    // eigenvector, so e_j - 1 = sum_i fl(i,j)^2 / psi(i).
    EXPECT_NEAR(f.e[j] - 1.0, ratio, tol * (1.0 + ratio)) << "eigenvalue " << j;
  }
  // The padding column of the loadings is not written.
  for (int i = 0; i < p; ++i) EXPECT_EQ(f.fl[i * tdfl + k], -9.0);
  EXPECT_NEAR(f.stat[0], c.criterion, 1e-10 * c.criterion + 1e-14);
  EXPECT_NEAR(f.stat[1], c.statistic, 1e-8 * c.statistic);
  EXPECT_EQ(f.stat[2], c.dof);
  EXPECT_NEAR(f.stat[3], c.significance, 1e-7 * c.significance);
  // Residual correlations: the correlation less the fitted part, from R's
  // loadings.
  std::vector<double> s = covariance(d);
  int pos = 0;
  for (int j = 1; j < p; ++j)
    for (int i = 0; i < j; ++i, ++pos) {
      double r = s[i * p + j] / std::sqrt(s[i * p + i] * s[j * p + j]);
      if (input == Input::kGivenCovariance) r = s[i * p + j];
      double fit = 0.0;
      for (int q = 0; q < k; ++q) fit += c.fl[i * k + q] * c.fl[j * k + q];
      if (input == Input::kGivenCovariance) fit *= std::sqrt(c.variance[i] * c.variance[j]);
      if (!c.weighted) {
        EXPECT_NEAR(f.res[pos], r - fit, tol * (1.0 + std::fabs(s[i * p + j]))) << "residual " << i << "," << j;
      }
    }
}

TEST(FactorAnalysis, AgreesWithRFactanal) {
  for (const auto &c : reference::kFactorAnalysisCases) {
    SCOPED_TRACE(c.source);
    {
      SCOPED_TRACE("correlation of the data");
      check_against_r(c, Input::kCorrelation);
    }
    if (c.weighted) continue;
    {
      SCOPED_TRACE("covariance of the data");
      check_against_r(c, Input::kCovariance);
    }
    {
      SCOPED_TRACE("given covariance matrix");
      check_against_r(c, Input::kGivenCovariance);
    }
  }
}

// Variables left out by isx do not take part: the second set's first six
// columns spread among unused ones give the fit of those six alone.
TEST(FactorAnalysis, UnusedColumnsDoNotTakePart) {
  const DataSet d = data_set(1);
  const int wide = d.m + 3;
  std::vector<double> x(d.n * wide, 1e6);
  std::vector<int> isx(wide, 0);
  const int place[6] = {0, 2, 3, 5, 7, 8};
  for (int j = 0; j < d.m; ++j) {
    isx[place[j]] = 1;
    for (int i = 0; i < d.n; ++i) x[i * wide + place[j]] = d.x[i * d.m + j];
  }
  for (int i = 0; i < d.n; ++i) x[i * wide + 1] = i % 7;  // a column that would change the fit
  QelOptimiserOptions o = quiet_options();
  const Fit f = run(Qel_DataCorr, d.n, wide, x.data(), isx.data(), d.m, 2, nullptr, &o, 2);
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  const FactorAnalysisCase &c = reference::kFactorAnalysisCases[0];
  for (int i = 0; i < d.m; ++i) EXPECT_NEAR(f.psi[i], c.psi[i], 1e-7) << i;
  EXPECT_NEAR(f.stat[1], c.statistic, 1e-8 * c.statistic);
}

// The caller's record: only name, nf and iter change.  Its array pointers
// and print function stay the caller's, so the record can be used again
// (by e04lbc here) after the analysis has released its workspace.
double quadratic_calls = 0;
void quadratic(int n, const double x[], double *f, double g[], QelCallContext *) {
  *f = 0.0;
  for (int i = 0; i < n; ++i) {
    *f += (x[i] - 1.0) * (x[i] - 1.0);
    g[i] = 2.0 * (x[i] - 1.0);
  }
  quadratic_calls += 1;
}
void quadratic_hessian(int n, const double[], double hesl[], double hesd[], QelCallContext *) {
  for (int i = 0; i < n * (n - 1) / 2; ++i) hesl[i] = 0.0;
  for (int i = 0; i < n; ++i) hesd[i] = 2.0;
}
int caller_prints = 0;
void caller_print(const QelIterationStatus *, QelCallContext *) { ++caller_prints; }

TEST(FactorAnalysis, CallersRecordKeepsItsPointersAndPrintFunction) {
  const DataSet d = data_set(1);
  std::vector<int> isx(d.m, 1);
  QelOptimiserOptions o = quiet_options();
  o.print_fun = caller_print;
  o.print_level = Qel_Soln_Iter;
  qel::testing::TempDir dir;
  std::snprintf(o.outfile, sizeof o.outfile, "%s", (dir.path() + "/iterations.txt").c_str());
  const Fit f = run(Qel_DataCorr, d.n, d.m, d.x, isx.data(), d.m, 2, nullptr, &o, 2);
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  EXPECT_EQ(caller_prints, 0);  // the analysis prints through its own function
  EXPECT_EQ(o.print_fun, &caller_print);
  EXPECT_EQ(o.state, nullptr);
  EXPECT_EQ(o.hesl, nullptr);
  EXPECT_EQ(o.hesd, nullptr);
  EXPECT_STREQ(o.name, "e04lbc");
  EXPECT_GT(o.iter, 0);
  EXPECT_GT(o.nf, o.iter);
  // Unset members the analysis fills for itself stay unset in the record.
  EXPECT_TRUE(qel_opt_unset(o.max_iter));
  EXPECT_TRUE(qel_opt_unset(o.step_max));

  // The record serves e04lbc again: its print function is the caller's.
  double x[2] = {3.0, -2.0}, bl[2] = {-10, -10}, bu[2] = {10, 10}, fx = 0, g[2];
  QelErrorRecord rec{};
  o.print_level = Qel_Soln;
  e04lbc(2, quadratic, quadratic_hessian, Qel_Bounds, bl, bu, x, &fx, g, &o, nullptr, &rec);
  EXPECT_EQ(rec.code, 0) << rec.message;
  EXPECT_NEAR(x[0], 1.0, 1e-8);
  EXPECT_GT(caller_prints, 0);
  QelErrorRecord ignore{};
  e04xzc(&o, "", &ignore);
}

// The iteration's report goes to the record's output: the counts, the
// criterion and one communality line per variable.
TEST(FactorAnalysis, PrintsCommunalitiesThroughTheChapterTable) {
  const DataSet d = data_set(1);
  std::vector<int> isx(d.m, 1);
  qel::testing::TempDir dir;
  const std::string path = dir.path() + "/fa.txt";
  QelOptimiserOptions o = printing_to(path);
  const Fit f = run(Qel_DataCorr, d.n, d.m, d.x, isx.data(), d.m, 2, nullptr, &o, 2);
  ASSERT_EQ(f.rec.code, 0) << f.rec.message;
  const std::string text = qel::testing::read_file(path);
  EXPECT_NE(text.find("\nIterations performed = " + std::to_string(o.iter) + ",   function evaluations = " +
                      std::to_string(o.nf) + "\n"),
            std::string::npos)
      << text;
  char line[64];
  std::snprintf(line, sizeof line, "Criterion = %16.6e\n", f.stat[0]);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_NE(text.find("\n             Variable    Standardized\n                         Communalities\n"),
            std::string::npos)
      << text;
  for (int i = 0; i < d.m; ++i) {
    std::snprintf(line, sizeof line, " %16d%10s%7.4f\n", i + 1, "", f.com[i]);
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
}

// A Heywood case: a variable that the others explain almost exactly
// drives its uniqueness to the lower bound eps (its state -2), and its
// printed line says that its communality is at the upper bound.
TEST(FactorAnalysis, UniquenessAtItsBoundIsMarked) {
  const DataSet d = data_set(1);
  std::vector<double> x(d.x, d.x + d.n * d.m);
  // Variable 3 nearly equal to variable 1 plus variable 4.
  for (int i = 0; i < d.n; ++i) x[i * d.m + 2] = x[i * d.m + 0] + x[i * d.m + 3] + 1e-4 * ((i * 37) % 11 - 5);
  std::vector<int> isx(d.m, 1);
  qel::testing::TempDir dir;
  const std::string path = dir.path() + "/heywood.txt";
  QelOptimiserOptions o = printing_to(path);
  const Fit f = run(Qel_DataCorr, d.n, d.m, x.data(), isx.data(), d.m, 2, nullptr, &o, 2);
  EXPECT_TRUE(f.rec.code == 0 || f.rec.code == QW_COND_MIN) << f.rec.message;
  EXPECT_NEAR(f.psi[2], 1e-6, 1e-12);
  EXPECT_NE(qel::testing::read_file(path).find("* at upper bound"), std::string::npos);
}

// Without a record the minimiser's option list and the iteration report go
// to standard output, with the analysis's own limits: 100 p iterations and
// a largest step of p (data) or p times the Euclidean norm of the
// variances (a given matrix).
TEST(FactorAnalysis, WithoutARecordPrintsTheOptionsAndIterationsOnStandardOutput) {
  const DataSet d = data_set(1);
  std::vector<int> isx(d.m, 1);
  const std::vector<double> cov = covariance(d);
  double norm = 0.0;
  for (int i = 0; i < d.m; ++i) norm += cov[i * d.m + i] * cov[i * d.m + i];
  const double given_step = d.m * std::sqrt(norm);
  for (const bool given : {false, true}) {
    SCOPED_TRACE(given ? "given covariance matrix" : "data");
    qel::testing::Capture out(1);
    const Fit f = given ? run(Qel_MatCorr_Covar, d.n, d.m, cov.data(), isx.data(), d.m, 2, nullptr, nullptr, 2)
                        : run(Qel_DataCorr, d.n, d.m, d.x, isx.data(), d.m, 2, nullptr, nullptr, 2);
    const std::string text = out.text();
    ASSERT_EQ(f.rec.code, 0) << f.rec.message;
    char line[128];
    EXPECT_NE(text.find("\nParameters to e04lbc\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Number of variables...........   6\n"), std::string::npos) << text;
    EXPECT_NE(text.find("max_iter................       600\n"), std::string::npos) << text;
    std::snprintf(line, sizeof line, "step_max................ %9.2e", given ? given_step : 6.0);
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_NE(text.find("deriv_check.............     FALSE\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Iterations performed = 0,"), std::string::npos) << text;
    EXPECT_NE(text.find("Communalities\n"), std::string::npos) << text;
  }
}

// Two variables on one factor leave no degrees of freedom: the statistic,
// its degrees of freedom and its significance are 0.
TEST(FactorAnalysis, NoDegreesOfFreedomGiveAZeroTest) {
  const DataSet d = data_set(1);
  const int isx[6] = {1, 1, 0, 0, 0, 0};
  QelOptimiserOptions o = quiet_options();
  const Fit f = run(Qel_DataCorr, d.n, d.m, d.x, isx, 2, 1, nullptr, &o, 1);
  EXPECT_TRUE(f.rec.code == 0 || f.rec.code == QW_COND_MIN) << f.rec.message;
  EXPECT_GE(f.stat[0], 0.0);
  EXPECT_EQ(f.stat[1], 0.0);
  EXPECT_EQ(f.stat[2], 0.0);
  EXPECT_EQ(f.stat[3], 0.0);
}

// A condition estimate that cannot get its workspace is an allocation
// failure, reported before anything is computed: not a factor that passes
// for well-conditioned.
TEST(FactorAnalysis, ConditionEstimateWithoutWorkspaceIsAnAllocationFailure) {
  const DataSet d = data_set(1);
  std::vector<int> isx(d.m, 1);
  QelOptimiserOptions o = quiet_options();
  // The estimate takes one block per column for the inverse, then one for
  // the norm of R: that one is refused.
  qel::testing::refuse_lsq_blocks_after(d.m);
  const Fit f = run(Qel_DataCorr, d.n, d.m, d.x, isx.data(), d.m, 2, nullptr, &o, 2);
  qel::testing::refuse_lsq_blocks_after(-1);
  EXPECT_EQ(f.rec.code, QE_ALLOC_FAIL) << f.rec.message;
  for (double v : f.psi) EXPECT_EQ(v, -9.0);
  for (double v : f.fl) EXPECT_EQ(v, -9.0);
  EXPECT_EQ(o.name, nullptr);  // the minimiser was not reached
}

TEST(FactorAnalysis, Failures) {
  static const double kX[24] = {1, 2, 3, 4, 2, 1, 4, 3, 3, 3, 1, 2, 4, 1, 2, 5, 0, 2, 2, 1, 5, 4, 3, 0};
  static const int kIsx[4] = {1, 1, 1, 0};
  struct Args {
    int matrix = Qel_DataCorr;
    int n = 6, m = 4, tdx = 4, nvar = 3, nfac = 1, tdfl = 1;
    const int *isx = kIsx;
    const double *x = kX;
    const double *wt = nullptr;
    double eps = 1e-6;
    QelOptimiserOptions *options = nullptr;
  };
  static double kNegative[6] = {1, 1, -2, 1, 1, 1};
  static double kLight[6] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  static double kLightNegative[6] = {0.5, -0.5, 0.5, 0.5, 0.5, 0.5};
  static const int kIsxTwo[4] = {1, 0, 1, 0};
  static QelOptimiserOptions uninitialised{};
  static QelOptimiserOptions bad_tol = [] {
    QelOptimiserOptions o = quiet_options();
    o.optim_tol = 1.0;
    return o;
  }();
  static QelOptimiserOptions bad_level = [] {
    QelOptimiserOptions o = quiet_options();
    o.print_level = 7;
    return o;
  }();
  using qel::testing::contains;
  using qel::testing::illegal_parameter;
  using qel::testing::set;
  const std::vector<qel::testing::FailureRow<Args, qel::testing::Reported>> rows = {
      {set(&Args::nvar, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, nvar must not be less than 2: nvar = 1."}},
      {set(&Args::n, 3),
       {QE_2_INT_ARG_LE,
        "QE_2_INT_ARG_LE:\n  On entry, n =  3 while nvar =  3.\n  These parameters must satisfy n > nvar."}},
      {set(&Args::m, 2).set(&Args::tdx, 2), {QE_2_INT_ARG_LT, contains("m =  2 while nvar =  3")}},
      {set(&Args::tdx, 3), {QE_2_INT_ARG_LT, contains("tdx =  3 while m =  4")}},
      {set(&Args::nfac, 2), {QE_2_INT_ARG_LT, contains("tdfl =  1 while nfac =  2")}},
      {set(&Args::nfac, 0), {QE_INT_ARG_LT, contains("nfac must not be less than 1: nfac = 0.")}},
      {set(&Args::nfac, 4).set(&Args::tdfl, 4),
       {QE_2_INT_ARG_GT, contains("nfac =  4 while nvar =  3.\n  These parameters must satisfy nfac <= nvar.")}},
      {set(&Args::eps, 1.0),
       {QE_INVALID_REAL_RANGE_EF, "QE_INVALID_REAL_RANGE_EF:\n  Value 1 given to eps is not valid.\n"
                                  "  Correct range is 1.11022e-16  <= eps <  1."}},
      {set(&Args::eps, NAN), {QE_INVALID_REAL_RANGE_EF, contains("given to eps is not valid")}},
      {set(&Args::eps, 1e-17), {QE_INVALID_REAL_RANGE_EF, contains("Value 1e-17 given to eps")}},
      // The minimiser's own checks of the record, under its name.
      {set(&Args::options, &uninitialised), {QE_OPT_NOT_INIT, nullptr}},
      {set(&Args::options, &bad_level), {QE_BAD_PARAM, illegal_parameter("options.print_level")}},
      {set(&Args::options, &bad_tol), {QE_INVALID_REAL_RANGE_EF, contains("given to options.optim_tol")}},
      {set(&Args::matrix, 1418), {QE_BAD_PARAM, illegal_parameter("matrix")}},
      {set(&Args::x, nullptr), {QE_BAD_PARAM, illegal_parameter("x")}},
      {set(&Args::isx, kIsxTwo),
       {QE_VAR_INCL_INDICATED, contains("nvar")}},
      {set(&Args::wt, kNegative), {QE_NEG_WEIGHT_ELEMENT, contains("wt[2]")}},
      {set(&Args::wt, kLight),
       {QE_OBSERV_LT_VAR, "QE_OBSERV_LT_VAR:\n  With weighted data, the effective number of observations given by "
                          "the \n  sum of weights = 3.000000, while the number of  variables included in the \n"
                          "  analysis, nvar = 3.\n  Constraint: effective number of observations >= nvar + 1."}},
      {set(&Args::wt, kLight).set(&Args::matrix, Qel_DataCovar), {QE_OBSERV_LT_VAR, contains("= 3.000000,")}},
      // The causes in the order of the checks: the variables, a negative
      // weight, then the sum of the weights.
      {set(&Args::wt, kLightNegative), {QE_NEG_WEIGHT_ELEMENT, contains("wt[1] = -0.500000.")}},
      {set(&Args::wt, kNegative).set(&Args::isx, kIsxTwo), {QE_VAR_INCL_INDICATED, contains("via array isx = 2.")}},
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        double e[4], stat[4], com[4], psi[4] = {-9, -9, -9, -9}, res[6], fl[16];
        QelErrorRecord rec{};
        g03cac(a.matrix, a.n, a.m, a.x, a.tdx, a.nvar, a.isx, a.nfac, a.wt, e, stat, com, psi, res, fl, a.tdfl,
               a.options, a.eps, &rec);
        EXPECT_EQ(psi[0], -9.0);
        return rec;
      },
      rows);
}

// A given matrix that is not positive definite, and data whose columns are
// linearly dependent, are not of full rank.
TEST(FactorAnalysis, RankDeficientInputIsRefused) {
  QelOptimiserOptions o = quiet_options();
  const double s[9] = {1.0, 0.9, 0.9, 0.9, 1.0, 1.0, 0.9, 1.0, 1.0};
  const int isx[3] = {1, 1, 1};
  Fit f = run(Qel_MatCorr_Covar, 50, 3, s, isx, 3, 1, nullptr, &o, 1);
  EXPECT_EQ(f.rec.code, QE_MAT_RANK) << f.rec.message;
  EXPECT_EQ(std::string(f.rec.message).rfind("QE_MAT_RANK:\n  On entry, matrix = Qel_DataCorr", 0), 0u);
  const DataSet d = data_set(1);
  std::vector<double> x(d.x, d.x + d.n * d.m);
  for (int i = 0; i < d.n; ++i) x[i * d.m + 4] = 2.0 * x[i * d.m + 1] - x[i * d.m + 0];
  std::vector<int> all(d.m, 1);
  f = run(Qel_DataCovar, d.n, d.m, x.data(), all.data(), d.m, 2, nullptr, &o, 2);
  EXPECT_EQ(f.rec.code, QE_MAT_RANK) << f.rec.message;
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
