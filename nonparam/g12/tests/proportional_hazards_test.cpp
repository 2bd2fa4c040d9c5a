// The proportional hazards fit against R's coxph (Breslow ties), its
// printing, edge cases and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "nonparam/g12/qel_g12.h"
#include "nonparam/g12/tests/survival_reference.h"
#include "testing.h"
#include "testing/accuracy.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using namespace qel::reference::survival;
using qel::testing::illegal_parameter;
using qel::testing::set;

// Tests g12bac, the proportional hazards fit, on the shared data kCoxN, kCoxZ, kCoxT, kCoxIc,
// kCoxOffset and kCoxStrata. fit() runs it with the two covariate columns chosen by kSz, either
// without strata or with two strata and offsets. The results go into a CoxFit whose outputs are
// prefilled with marker values, so entries the routine never wrote can be seen. fitted() keeps one
// plain and one stratified fit for the whole run. The tests compare those fits with reference
// values and check their outputs against each other. Small hand-made data sets cover ties,
// singular information, underflow, overflow, NaN input, iteration limits, printing, output files
// and argument failures.
struct CoxFit {
  // -1 marks a deviance that was never written; OutputFileRefused relies on it.
  double dev = -1;
  // b starts at 0, the start of the Newton iteration. cov holds three entries, a packed symmetric
  // 2 by 2 matrix whose diagonal sits at 0 and 2, as ConsistentOutputs checks against se.
  std::vector<double> b = std::vector<double>(2, 0.0), se = std::vector<double>(2, -1.0),
                      sc = std::vector<double>(2, -1.0), cov = std::vector<double>(3, -1.0);
  // -9 marks a residual that g12bac did not write; ConsistentOutputs expects it on observations
  // the stratified fit leaves out.
  std::vector<double> res = std::vector<double>(kCoxN, -9.0);
  // Two rows beyond kCoxN, so there are always rows past nd for the zero checks to read.
  std::vector<double> etime = std::vector<double>(kCoxN + 2, -1.0);
  // Sized in fit() to ndmax rows of tdsur values.
  std::vector<double> surv;
  int nd = -1;
  QelErrorRecord rec{};
};

// Picks the first and third of the three covariate columns; fit() passes ip = 2 to match.
constexpr int kSz[] = {1, 0, 1};

CoxFit fit(bool strata_offset, int max_iter = 50, int iprint = 0, const char *outfile = nullptr,
           int ndmax = kCoxN + 2) {
  CoxFit f;
  // ns and tdsur change together: two strata need tdsur of at least 2, the tdsur >= ns rule
  // checked in the Failures table.
  const int ns = strata_offset ? 2 : 0;
  const int tdsur = strata_offset ? 2 : 1;
  // Row k of stratum s sits at surv[tdsur * k + s - 1], which is how the stratified tests index
  // it.
  f.surv.assign(static_cast<std::size_t>(ndmax) * tdsur, -1.0);
  // tol 1e-12 lies above the 10 * machine precision floor that the Failures table enforces.
  g12bac(kCoxN, 3, ns, kCoxZ, 3, kSz, 2, kCoxT, kCoxIc, strata_offset ? kCoxOffset : nullptr, kCoxStrata, &f.dev,
         f.b.data(), f.se.data(), f.sc.data(), f.cov.data(), f.res.data(), &f.nd, f.etime.data(), f.surv.data(),
         tdsur, ndmax, 1e-12, max_iter, iprint, outfile, &f.rec);
  return f;
}

// Function-local statics: each fit runs once, on first use, and every later test shares the
// result.
const CoxFit &fitted(int kind) {
  static const CoxFit plain = fit(false);
  static const CoxFit stratified = fit(true);
  // kind 0 gives the plain fit; any other value gives the stratified one.
  return kind == 0 ? plain : stratified;
}

// Converged Newton iterates: the estimates and deviance to near rounding of
// the sums over 40 observations; the standard errors and survivor values
// through one more factorisation.
TEST(G12bac, AgainstR) {
  EXPECT_EQ(fitted(0).rec.code, 0);
  EXPECT_EQ(fitted(1).rec.code, 0);
  // value() turns an output name into the per-case reader that sweep needs. c.arg[0] picks the fit
  // and c.arg[1] the entry, and any name not listed falls through to surv.
  const auto value = [](const char *what) {
    return [what](const ReferenceCase &c) {
      const CoxFit &f = fitted(static_cast<int>(c.arg[0]));
      const int i = static_cast<int>(c.arg[1]);
      const std::string w = what;
      if (w == "coef") return f.b[i];
      if (w == "se") return f.se[i];
      if (w == "dev") return f.dev;
      if (w == "res") return f.res[i];
      return f.surv[i];
    };
  };
  sweep(kRegions, "g12bac_coef", "g12bac", {{"plain", 64}, {"strata_offset", 64}}, value("coef"));
  sweep(kRegions, "g12bac_se", "g12bac", {{"plain", 64}, {"strata_offset", 64}}, value("se"));
  sweep(kRegions, "g12bac_dev", "g12bac", {{"plain", 16}, {"strata_offset", 16}}, value("dev"));
  sweep(kRegions, "g12bac_res", "g12bac", {{"plain", 64}, {"strata_offset", 64}}, value("res"));
  // surv is swept only for the plain fit, where row k is simply surv[k].
  sweep(kRegions, "g12bac_surv", "g12bac", {{"plain", 64}}, value("surv"));
}

// The score at the estimates is 0; the covariance's diagonal gives the
// standard errors; distinct failure times ascend and the rows past nd are 0.
TEST(G12bac, ConsistentOutputs) {
  const CoxFit &f = fitted(0);
  // The score at convergence is small but not exactly 0, so a bound is used instead of equality.
  EXPECT_LT(std::fabs(f.sc[0]), 1e-8);
  EXPECT_LT(std::fabs(f.sc[1]), 1e-8);
  // Exact equality: se must be the square root of the diagonal with no other arithmetic in
  // between.
  EXPECT_EQ(f.se[0], std::sqrt(f.cov[0]));
  EXPECT_EQ(f.se[1], std::sqrt(f.cov[2]));
  ASSERT_GT(f.nd, 1);
  for (int k = 1; k < f.nd; ++k) EXPECT_LT(f.etime[k - 1], f.etime[k]);
  // Rows nd and later must be exactly 0 rather than the -1 fill, so g12bac must clear all ndmax
  // rows.
  for (int k = f.nd; k < kCoxN + 2; ++k) EXPECT_EQ(f.surv[k], 0.0);
  const CoxFit &s = fitted(1);
  for (int k = s.nd; k < kCoxN + 2; ++k) {
    // A stratified row holds two values, one per stratum.
    EXPECT_EQ(s.surv[2 * k], 0.0);
    EXPECT_EQ(s.surv[2 * k + 1], 0.0);
  }
  // Observations left out of the stratified fit keep their residual unless
  // they lie before the first failure time.
  for (int i = 0; i < kCoxN; ++i)
    if (kCoxStrata[i] == 0 && kCoxT[i] >= s.etime[0]) {
      EXPECT_EQ(s.res[i], -9.0) << i;
    }
}

// A failure time without a failure in a stratum leaves that stratum's
// survivor value as it was.
TEST(G12bac, StratumWithoutFailureKeepsItsValue) {
  const CoxFit &s = fitted(1);
  int unchanged = 0;
  for (int k = 0; k < s.nd; ++k)
    for (int st = 1; st <= 2; ++st) {
      bool fails = false;
      for (int i = 0; i < kCoxN; ++i)
        fails = fails || (kCoxStrata[i] == st && kCoxIc[i] == 0 && kCoxT[i] == s.etime[k]);
      // Before the first failure time each survivor value is 1; after that it is the previous row
      // of the same stratum.
      const double before = k == 0 ? 1.0 : s.surv[2 * (k - 1) + st - 1];
      if (!fails) {
        EXPECT_EQ(s.surv[2 * k + st - 1], before) << k << " " << st;
        ++unchanged;
      } else {
        // A stratum with a failure at this time must fall strictly.
        EXPECT_LT(s.surv[2 * k + st - 1], before) << k << " " << st;
      }
    }
  // Makes sure the data contain at least one time at which some stratum has no failure, so the
  // unchanged branch is really tested.
  EXPECT_GT(unchanged, 0);
}

// A constant covariate has no information: the matrix is singular.  A
// linear predictor far below -708 only makes a relative risk 0.
TEST(G12bac, SingularInformationAndUnderflow) {
  // Every covariate is 1, so the centred column is all 0 and the information matrix is 0.
  const double z[] = {1, 1, 1, 1, 1, 1};
  const int sz[] = {1};
  const double t[] = {1, 2, 2, 2, 3, 4};
  const int ic[] = {0, 0, 0, 1, 0, 1};
  double dev = -1, b = 0, se = -1, sc = -1, cov = -1, res[6], etime[6], surv[6];
  int nd = -1;
  QelErrorRecord rec{};
  g12bac(6, 1, 0, z, 1, sz, 1, t, ic, nullptr, nullptr, &dev, &b, &se, &sc, &cov, res, &nd, etime, surv, 1, 6, 1e-10,
         5, 0, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_G12BA_MAT_SING);

  const double x[] = {0.0, 0.1, 0.0, 0.1, 0.0, -1.0};
  // All-zero offsets leave each linear predictor equal to b times the centred covariate.
  const double offset[] = {0, 0, 0, 0, 0, 0};
  // The largest centred value is 0.1 + 0.1333 = 0.2333, and 850 times that is about 198, well
  // inside 708; only the last observation underflows.
  b = 850.0;
  g12bac(6, 1, 0, x, 1, sz, 1, t, ic, offset, nullptr, &dev, &b, &se, &sc, &cov, res, &nd, etime, surv, 1, 6, 1e-10,
         0, 0, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_G12BA_CONV);
  // The last observation (censored at 4, centred covariate -0.8667) has
  // eta = -737 < -708: risk 0, residual 0; the others' etas stay below 708.
  EXPECT_EQ(res[5], 0.0);
  // A relative risk of 0 still leaves the deviance finite.
  EXPECT_TRUE(std::isfinite(dev));
}

// A NaN time, selected covariate or offset of an observation in the fit
// (an infinite covariate centres to NaN) gives NaN in every result, at
// once and with success; a NaN time used to hang the grouping of equal
// times.  A NaN in an unselected column or in an observation left out by
// its stratum changes nothing.
TEST(G12bac, NaNData) {
  struct Case {
    const char *what;
    int row, column;  // column 2: the time, 3: the offset
    double value;
    bool unknown;
  };
  for (const Case &c : {Case{"time", 2, 2, NAN, true}, Case{"covariate", 4, 0, NAN, true},
                        Case{"infinite covariate", 0, 0, INFINITY, true}, Case{"offset", 1, 3, NAN, true},
                        Case{"unselected covariate", 3, 1, NAN, false}, Case{"left-out time", 5, 2, NAN, false}}) {
    SCOPED_TRACE(c.what);
    // Seven rows of two columns, row by row: sz selects column 0, not column 1.
    double z[] = {0.3, 1, -0.2, 2, 0.5, 3, 0.1, 4, -0.4, 5, 0.9, 6, 0.0, 7};
    double t[] = {5, 2, 4, 2, 6, 1, 3};
    double offset[] = {0.1, 0, -0.1, 0, 0.2, 0, 0};
    const int sz[] = {1, 0};
    const int ic[] = {0, 1, 0, 0, 0, 1, 0};
    // isi 0 leaves observation 5 out of the single stratum.
    const int isi[] = {1, 1, 1, 1, 1, 0, 1};
    (c.column < 2 ? z[2 * c.row + c.column] : c.column == 2 ? t[c.row] : offset[c.row]) = c.value;
    double dev = -1, b = 0, se = -1, sc = -1, cov = -1, res[7], etime[7], surv[7];
    int nd = -1;
    QelErrorRecord rec{};
    g12bac(7, 2, 1, z, 2, sz, 1, t, ic, offset, isi, &dev, &b, &se, &sc, &cov, res, &nd, etime, surv, 1, 7, 1e-10,
           50, 0, nullptr, &rec);
    EXPECT_EQ(rec.code, 0);
    // Failures at rows 0, 2, 3, 4 and 6 give five distinct times; a NaN time in row 2 takes the
    // place of 4, so nd stays 5 in every case.
    EXPECT_EQ(nd, 5);
    // res[6] and surv[nd - 1] are the last entries written, so a NaN must reach the ends of the
    // arrays.
    for (double v : {dev, b, se, sc, cov, res[0], res[6], surv[0], surv[nd - 1]})
      EXPECT_EQ(std::isnan(v), c.unknown) << v;
  }
}

// No Newton step with max_iter 0 or 1: the values at the starting point.
TEST(G12bac, IterationLimit) {
  for (int limit : {0, 1}) {
    const CoxFit f = fit(false, limit);
    EXPECT_EQ(f.rec.code, QE_G12BA_CONV);
    EXPECT_EQ(f.b[0], 0.0);
    EXPECT_EQ(f.b[1], 0.0);
    // The converged fit has the lower deviance, so a larger one shows the starting point was not
    // refined.
    EXPECT_GT(f.dev, fitted(0).dev);
    EXPECT_GT(f.se[0], 0.0);
  }
}

TEST(G12bac, PrintsEveryIprintIterations) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("qel_g12bac_" + std::to_string(::getpid()) + ".txt")).string();
  const char *name = path.c_str();
  // Removed first, so any text read back comes from this run only.
  std::remove(name);
  const CoxFit f = fit(false, 50, 2, name);
  EXPECT_EQ(f.rec.code, 0);
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(name);
  const std::string s = text.str();
  // rfind at position 0 tests for a prefix: the file must begin with a newline and the iteration 0
  // line.
  EXPECT_EQ(s.rfind("\nIteration = 0, Deviance = ", 0), 0u) << s;
  EXPECT_NE(s.find("\nIteration = 2, Deviance = "), std::string::npos);
  // With iprint 2, iteration 1 is skipped.
  EXPECT_EQ(s.find("\nIteration = 1, "), std::string::npos);
  // Both coefficients print as 0, their starting values.
  EXPECT_NE(s.find("Beta(1) =   0.00000e+00\nBeta(2) =   0.00000e+00\n"), std::string::npos) << s;
}

TEST(G12bac, OutputFileRefused) {
  // The name stdin is refused before any fitting, so dev keeps its -1.
  const CoxFit in = fit(false, 50, 1, "stdin");
  EXPECT_EQ(in.rec.code, QE_NOT_APPEND_FILE);
  EXPECT_EQ(in.dev, -1.0);
  // A path of over 600 characters is refused with the same code.
  const std::string longname = "/tmp/" + std::string(600, 'x');
  const CoxFit longer = fit(false, 50, 1, longname.c_str());
  EXPECT_EQ(longer.rec.code, QE_NOT_APPEND_FILE);
  EXPECT_EQ(longer.dev, -1.0);
  // A directory that does not exist gives the same code as well.
  const CoxFit missing = fit(false, 50, 1, "/nonexistent-directory/out.txt");
  EXPECT_EQ(missing.rec.code, QE_NOT_APPEND_FILE);
}

// Two failures and one censored observation at one time: listed once, the
// censored one at risk there.  A huge linear predictor overflows.
TEST(G12bac, TiesAndOverflow) {
  const double z[] = {0.5, -1.0, 2.0, 0.0, 1.0, -0.5};
  const int sz[] = {1};
  const double t[] = {1, 2, 2, 2, 3, 4};
  const int ic[] = {0, 0, 0, 1, 0, 1};
  double dev = -1, b = 0, se = -1, sc = -1, cov = -1, res[6], etime[6], surv[6];
  int nd = -1;
  QelErrorRecord rec{};
  g12bac(6, 1, 0, z, 1, sz, 1, t, ic, nullptr, nullptr, &dev, &b, &se, &sc, &cov, res, &nd, etime, surv, 1, 6, 1e-10,
         0, 0, nullptr, &rec);
  // With max_iter 0 every value below is taken at b = 0.
  EXPECT_EQ(rec.code, QE_G12BA_CONV);
  ASSERT_EQ(nd, 3);
  // Time 2 holds two failures and one censored observation, yet it appears only once, as the
  // middle row.
  EXPECT_EQ(etime[1], 2.0);
  // b = 0: risk sets 6, 5, 2: hazard 1/6, 2/5, 1/2.
  EXPECT_NEAR(surv[0], std::exp(-1.0 / 6.0), 1e-15);
  EXPECT_NEAR(surv[1], std::exp(-(1.0 / 6.0 + 2.0 / 5.0)), 1e-15);
  EXPECT_NEAR(surv[2], std::exp(-(1.0 / 6.0 + 2.0 / 5.0 + 0.5)), 1e-15);
  // Observation 3, censored at 2, is at risk at times 1 and 2, so at b = 0 its residual is the
  // hazard summed over those times, 1/6 + 2/5.
  EXPECT_NEAR(res[3], 1.0 / 6.0 + 2.0 / 5.0, 1e-15);
  // Twice the negative log partial likelihood at b = 0: each failure adds the log of its risk set,
  // which gives one log 6, two log 5 and one log 2.
  EXPECT_NEAR(dev, 2.0 * (std::log(6.0) + 2.0 * std::log(5.0) + std::log(2.0)), 1e-13);

  // The centred covariates have mean 1/3, and the largest, 2 - 1/3, times 1000 is about 1667, far
  // beyond 708.
  b = 1000.0;
  g12bac(6, 1, 0, z, 1, sz, 1, t, ic, nullptr, nullptr, &dev, &b, &se, &sc, &cov, res, &nd, etime, surv, 1, 6, 1e-10,
         5, 0, nullptr, &rec);
  EXPECT_EQ(rec.code, QE_G12BA_OVERFLOW);
}

TEST(G12bac, Failures) {
  struct Args {
    // The defaults are a valid call on the six tied observations; each table row changes one or
    // more of them.
    int n = 6, m = 1, ns = 0, tdz = 1, ip = 1, tdsur = 1, ndmax = 6, max_iter = 5;
    double tol = 1e-10;
    std::vector<int> sz{1}, ic{0, 0, 0, 1, 0, 1}, isi{1, 1, 1, 1, 1, 1};
    bool null_b = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double z[] = {0.5, -1.0, 2.0, 0.0, 1.0, -0.5};
        const double t[] = {1, 2, 2, 2, 3, 4};
        double dev = -1, b[2] = {0, 0}, se[2], sc[2], cov[3], res[6], etime[6], surv[12];
        int nd = -1;
        QelErrorRecord rec{};
        g12bac(a.n, a.m, a.ns, z, a.tdz, a.sz.data(), a.ip, t, a.ic.data(), nullptr, a.isi.data(), &dev,
               a.null_b ? nullptr : b, se, sc, cov, res, &nd, etime, surv, a.tdsur, a.ndmax, a.tol, a.max_iter, 0,
               nullptr, &rec);
        return rec;
      },
      {
          {set(&Args::m, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, m must not be less than 1: m = 0."}},
          {set(&Args::n, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, n must not be less than 2: n = 1."}},
          {set(&Args::ns, -1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, ns must not be less than 0: ns = -1."}},
          {set(&Args::tdsur, 0), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, tdsur must not be less than 1: tdsur = 0."}},
          {set(&Args::ns, 2),
           {QE_2_INT_ARG_LT,
            "QE_2_INT_ARG_LT:\n  On entry, tdsur =  1 while ns =  2.\n  These parameters must satisfy tdsur >= ns."}},
          {set(&Args::tdz, 0), {QE_2_INT_ARG_LT, qel::testing::contains("tdz =  0 while m =  1")}},
          {set(&Args::tol, 1e-16), {QE_REAL_MACH_PREC, qel::testing::contains("tol >= 10.0 * machine precision")}},
          {set(&Args::max_iter, -1),
           {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, max_iter must not be less than 0: max_iter = -1."}},
          {set(&Args::sz, std::vector<int>{-1}),
           {QE_INT_ARRAY_CONS, "QE_INT_ARRAY_CONS:\n  On entry, sz[0] = -1.\n  Constraint:  sz[0]  > = 0."}},
          {set(&Args::ip, 2),
           {QE_G12BA_SZ_IP,
            "QE_G12BA_SZ_IP:\n  On entry, ip = 2 and the number of non zero values of sz = 1.\n  Constraint ip = the "
            "number of non-zero values of sz."}},
          {set(&Args::ic, std::vector<int>{0, 0, 2, 1, 0, 1}),
           {QE_INT_ARRAY_CONS, "QE_INT_ARRAY_CONS:\n  On entry, ic[2] = 2.\n  Constraint:  ic[2]  = 0 or 1."}},
          {set(&Args::ic, std::vector<int>(6, 1)),
           {QE_ARRAY_CONS,
            "QE_ARRAY_CONS:\n  The contents of array ic are not valid.\n  Constraint: not all values of ic can be 1."}},
          {set(&Args::ns, 1).set(&Args::isi, std::vector<int>{1, 1, 3, 1, 1, 1}),
           {QE_INT_ARRAY_CONS, "QE_INT_ARRAY_CONS:\n  On entry, isi[2] = 3.\n  Constraint: 0 <=  isi[2]  <= ns."}},
          {set(&Args::ns, 1).set(&Args::isi, std::vector<int>{0, 0, 0, 0, 0, 1}),
           {QE_G12BA_SZ_ISI, qel::testing::contains("sz[i] > 0 is 1, n = 6 and\n  excluded observations  with isi[i] = 0 is 5.")}},
          {set(&Args::ndmax, 2),
           {QE_G12BA_NDMAX, "QE_G12BA_NDMAX:\n  On entry ndmax is = 2 while the output value of nd = 3.\n  Constraint ndmax >= nd."}},
          {set(&Args::ns, 1).set(&Args::ic, std::vector<int>{1, 1, 1, 1, 0, 1}).set(&Args::isi, std::vector<int>{1, 1, 1, 1, 0, 1}),
           {QE_ARRAY_CONS, qel::testing::contains("not all values of ic can be 1")}},
          {set(&Args::null_b, true), {QE_BAD_PARAM, illegal_parameter("b")}},
      });
}

}  // namespace QEL_UNITY_ID
}  // namespace
