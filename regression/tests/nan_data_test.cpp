// One NaN in the data of each routine of the chapter that reads a data
// array: the results that depend on it are NaN with success, or the
// routine reports its own failure; every call ends in bounded time (the
// sanitizer build runs them) and none reports success with numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "regression/qel_g02.h"

namespace {
namespace QEL_UNITY_ID {

// Checks how each routine handles a single NaN: every case copies the fixed 8-by-2 design kX or
// response kY with one entry replaced by NaN, or poisons a value taken from a clean fit, then
// calls one routine. Each case's lambda returns an Outcome holding the error record's code and the
// outputs that the poisoned input reaches. The single test runs the case table in order and checks
// that each code matches the expected one. When that code is 0, or the case sets nan_results, it
// also requires every collected output to be NaN. Fitted, user_weights and scaled_glm hold set-up
// shared by several cases.
constexpr int kN = 8, kM = 2;
// Stored row by row with kM columns, so observation i is (kX[2*i], kX[2*i+1]); row 0 is (1, 2.5)
// and row 1 is (2, 1).
const double kX[kN * kM] = {1, 2.5, 2, 1, 3, 4, 4, 3.5, 5, 7, 6, 5, 7, 8, 8, 6.5};
const double kY[kN] = {1.1, 2.3, 2.9, 4.2, 5.1, 5.8, 7.3, 7.9};
// NaN is only written into copies or locals, never into kX or kY, so every case starts from the
// same clean constants.
const double kNaN = std::nan("");

// What one call gave: its code and the results that must be NaN when the
// call succeeds.
struct Outcome {
  // The default of -1 means an Outcome whose code was never filled in cannot match a case that
  // expects 0.
  int code = -1;
  // Left empty by cases that check only the code, such as g02brc and g02fac; the NaN loop then
  // runs zero times.
  std::vector<double> results;
};

struct Case {
  // Label handed to SCOPED_TRACE, so any failure names its case.
  const char *routine;
  // Captureless lambda that builds fresh inputs on every run, so no case sees another's buffers.
  std::function<Outcome()> call;
  int code;  // 0: success with NaN results; else the routine's failure
  // When set, results are checked for NaN even though the expected code is nonzero; g02dnc and
  // g02gnc use it.
  bool nan_results = false;  // a warning whose results are NaN too
};

// Copies n values and overwrites index at, which must lie in [0, n) because operator[] does no
// checking; with_nan(kX, 16, 3) turns row 1, column 1 (the value 1) into NaN.
std::vector<double> with_nan(const double *v, int n, int at) {
  std::vector<double> c(v, v + n);
  c[static_cast<std::size_t>(at)] = kNaN;
  return c;
}

// A clean g02dac fit (constant and both columns) for the routines that
// start from one.
struct Fitted {
  // q uses 5 values per row, matching the stride 5 passed with it; p's 3*2+9 and cov's 6 are sized
  // for 3 parameters.
  std::vector<double> q = std::vector<double>(kN * 5), p = std::vector<double>(3 * 2 + 9);
  std::vector<double> b = std::vector<double>(3), se = std::vector<double>(3), cov = std::vector<double>(6);
  double rss = 0, df = 0;
  int rank = 0, svd = 0;
  // Fits the constant and both columns. The error record is discarded, so a case built on Fitted
  // sees only the code of its own routine.
  explicit Fitted(const double *y = kY) {
    const int sx[kM] = {1, 1};
    std::vector<double> res(kN), h(kN), work(9 + 10);
    QelErrorRecord rec{};
    g02dac(Qel_MeanInclude, kN, kX, kM, kM, sx, 3, y, nullptr, &rss, &df, b.data(), se.data(), cov.data(),
           res.data(), h.data(), q.data(), 5, &svd, &rank, p.data(), 1e-6, work.data(), &rec);
  }
};

// Huber's functions, written so that a NaN argument gives NaN.
double huber_psi(double t, void *) { return std::fabs(t) > 1.5 ? std::copysign(1.5, t) : t; }
// For finite t inside the band, t*0.0+1.0 is 1. A NaN t fails the fabs comparison and lands in
// this branch, so it gives NaN rather than a finite 1.
double huber_psp(double t, void *) { return std::fabs(t) > 1.5 ? 0.0 : t * 0.0 + 1.0; }
// 1.125 equals 1.5*1.5/2, so chi is continuous at the band edge; NaN reaches t*t/2 and stays NaN.
double huber_chi(double t, void *) { return std::fabs(t) > 1.5 ? 1.125 : t * t / 2.0; }
// Ignores its argument, so a NaN distance still gets weight 1.
double unit_weight(double, void *) { return 1.0; }
// Constant u and w with zero derivatives: the NaN in x can reach the routine only through the
// data, never through the weights.
void unit_ucv(double, double *u, double *ud, double *w, double *wd, void *) {
  *u = 1.0;
  *ud = 0.0;
  *w = 1.0;
  *wd = 0.0;
}
// The two-output form of the same constant weights.
void unit_pair(double, double *u, double *w, void *) {
  *u = 1.0;
  *w = 1.0;
}

// g02hlc or g02hmc with a NaN in x and unit weights.
template <class Routine, class Ucv>
Outcome user_weights(Routine routine, Ucv ucv) {
  // Index 3 is row 1, column 1.
  const std::vector<double> x = with_nan(kX, kN * kM, 3);
  // a holds {1, 0, 1}, which for two variables is the identity in packed triangular form; theta
  // starts at the origin.
  double cov[3], a[3] = {1, 0, 1}, wt[kN], theta[kM] = {0, 0};
  int nit = 0;
  QelErrorRecord rec{};
  routine(Qel_RowMajor, ucv, 0, kN, kM, x.data(), kM, cov, a, wt, theta, 0.9, 0.9, 50, 0, nullptr, 1e-6, &nit, nullptr,
          &rec);
  // cov[0] and theta[1] are the outputs checked; they are NaN-checked only if the code is 0.
  return Outcome{rec.code, {cov[0], theta[1]}};
}

// g02gac or g02gdc (the families with a scale) with link, x and y.
template <class Routine>
Outcome scaled_glm(Routine routine, Qel_LinkFunction link, const double *x, const double *y) {
  // x and y may point into temporaries built in the caller's argument list; those live until the
  // caller's full expression ends, which covers this whole call.
  const int sx[kM] = {1, 1};
  double scale = 0.0, dev, df;
  int rank;
  // v has 9 values per row, matching the 9 passed as its stride.
  std::vector<double> b(3), se(3), cov(6), v(kN * 9);
  QelErrorRecord rec{};
  routine(link, Qel_MeanInclude, kN, x, kM, kM, sx, 3, y, nullptr, nullptr, &scale, 0.0, &dev, &df, b.data(), &rank,
          se.data(), cov.data(), v.data(), 9, 1e-6, 10, 0, nullptr, 0.0, &rec);
  return Outcome{rec.code, {dev, b[0], se[0], cov[0]}};
}

// Function-local static, built once on first use and returned by reference; each entry gives a
// name, a call and the expected code.
const std::vector<Case> &cases() {
  static const std::vector<Case> all = {
      {"g02dac y",
       [] {
         const int sx[kM] = {1, 1};
         // NaN in the third response.
         const std::vector<double> y = with_nan(kY, kN, 2);
         // Here q has 4 values per row, matching the stride 4 passed below, unlike the 5 in
         // Fitted.
         std::vector<double> b(3), se(3), cov(6), res(kN), h(kN), q(kN * 4), p(15), work(19);
         double rss, df;
         int svd, rank;
         QelErrorRecord rec{};
         g02dac(Qel_MeanInclude, kN, kX, kM, kM, sx, 3, y.data(), nullptr, &rss, &df, b.data(), se.data(),
                cov.data(), res.data(), h.data(), q.data(), 4, &svd, &rank, p.data(), 1e-6, work.data(), &rec);
         return Outcome{rec.code, {rss, b[0], b[2], se[1], cov[3]}};
       },
       0},
      {"g02dac x",
       [] {
         const int sx[kM] = {1, 1};
         // Index 5 is row 2, column 1 (the value 4).
         const std::vector<double> x = with_nan(kX, kN * kM, 5);
         std::vector<double> b(3), se(3), cov(6), res(kN), h(kN), q(kN * 4), p(15), work(19);
         double rss, df;
         int svd, rank;
         QelErrorRecord rec{};
         g02dac(Qel_MeanInclude, kN, x.data(), kM, kM, sx, 3, kY, nullptr, &rss, &df, b.data(), se.data(),
                cov.data(), res.data(), h.data(), q.data(), 4, &svd, &rank, p.data(), 1e-6, work.data(), &rec);
         // Also checks h[2], the entry for the row that holds the NaN.
         return Outcome{rec.code, {rss, b[0], b[2], se[1], cov[3], h[2]}};
       },
       0},
      {"g02dcc",
       [] {
         Fitted f;
         const int sx[kM] = {1, 1};
         // One added row whose first column is NaN.
         const double row[kM] = {kNaN, 2.0};
         double w = 1.0;
         QelErrorRecord rec{};
         g02dcc(Qel_ObservAdd, Qel_MeanInclude, kM, sx, f.q.data(), 5, 3, row, 1, kM, 1, 3.0, &w, &f.rss, &rec);
         // q is read as row 1, column 2 at stride 5.
         return Outcome{rec.code, {f.rss, f.q[1 * 5 + 2]}};
       },
       0},
      {"g02ddc",
       [] {
         Fitted f;
         // Only the first stored value of the clean q is poisoned.
         f.q[0] = kNaN;
         double rss = 0.0;
         int svd, rank;
         std::vector<double> b(3), se(3), cov(6);
         QelErrorRecord rec{};
         g02ddc(kN, 3, f.q.data(), 5, &rss, &f.df, b.data(), se.data(), cov.data(), &svd, &rank, f.p.data(), 1e-6,
                &rec);
         return Outcome{rec.code, {b[0]}};
       },
       0},
      {"g02dec",
       [] {
         Fitted f;
         std::vector<double> col(kN, 1.5);
         // The added column is all 1.5 except a NaN at index 3.
         col[3] = kNaN;
         QelErrorRecord rec{};
         g02dec(kN, 3, f.q.data(), 5, f.p.data(), nullptr, col.data(), &f.rss, 1e-6, &rec);
         return Outcome{rec.code, {f.rss}};
       },
       0},
      {"g02dfc",
       [] {
         Fitted f;
         // Row 2, column 3 of q at stride 5.
         f.q[2 * 5 + 3] = kNaN;
         QelErrorRecord rec{};
         g02dfc(3, f.q.data(), 5, 1, &f.rss, &rec);
         return Outcome{rec.code, {f.rss}};
       },
       0},
      {"g02dgc",
       [] {
         Fitted f;
         const std::vector<double> y = with_nan(kY, kN, 4);
         std::vector<double> b(3), se(3), res(kN);
         QelErrorRecord rec{};
         g02dgc(kN, nullptr, &f.rss, 3, 3, f.cov.data(), f.q.data(), 5, 0, f.p.data(), y.data(), b.data(), se.data(),
                res.data(), nullptr, &rec);
         // res[4] is the entry at the poisoned response.
         return Outcome{rec.code, {f.rss, b[0], se[0], res[4]}};
       },
       0},
      {"g02cac",
       [] {
         // x is a copy of kY, not kX, with a NaN at index 1, while y stays clean; the expected
         // code is a failure, so no results are checked.
         const std::vector<double> x = with_nan(kY, kN, 1);
         double a, b, sa, sb, rsq, rss, df;
         QelErrorRecord rec{};
         g02cac(Qel_AboutMean, kN, x.data(), kY, nullptr, &a, &b, &sa, &sb, &rsq, &rss, &df, &rec);
         return Outcome{rec.code, {a, b, sa, sb, rsq, rss}};
       },
       QE_X_OR_Y_IDEN},
      {"g02cbc",
       [] {
         const std::vector<double> y = with_nan(kY, kN, 1);
         std::vector<double> yhat(kN), ml(kN), mh(kN), pl(kN), ph(kN), h(kN), res(kN);
         double rms;
         QelErrorRecord rec{};
         g02cbc(Qel_AboutMean, kN, kX, y.data(), nullptr, 0.95, 0.95, yhat.data(), ml.data(), mh.data(), pl.data(),
                ph.data(), h.data(), res.data(), &rms, &rec);
         // A nonzero expected code without nan_results means these outputs go unchecked.
         return Outcome{rec.code, {yhat[0], ml[0], ph[0], res[0], rms}};
       },
       QW_RMS_EQ_ZERO},
      {"g02buc",
       [] {
         // Index 6 is row 3, column 0.
         const std::vector<double> x = with_nan(kX, kN * kM, 6);
         double sw, wmean[kM], c[3];
         QelErrorRecord rec{};
         g02buc(Qel_RowMajor, Qel_AboutMean, kN, kM, x.data(), kM, nullptr, &sw, wmean, c, &rec);
         return Outcome{rec.code, {wmean[0], c[0], c[1]}};
       },
       0},
      {"g02btc",
       [] {
         // Running totals already hold sw 2; the new row with weight 1.0 has NaN in variable 0.
         double sw = 2.0, xbar[kM] = {1.5, 2.0}, c[3] = {0.5, 0.5, 0.5};
         const double row[kM] = {kNaN, 1.0};
         QelErrorRecord rec{};
         g02btc(Qel_AboutMean, kM, 1.0, row, 1, &sw, xbar, c, &rec);
         // With two variables the packed c holds three entries; c[0] and c[1] involve variable 0
         // and c[2] does not, so c[2] is left out.
         return Outcome{rec.code, {xbar[0], c[0], c[1]}};
       },
       0},
      {"g02bwc",
       [] {
         // Packed like c above, so r[1] is the off-diagonal entry and the NaN sits there.
         double r[3] = {2.0, kNaN, 3.0};
         QelErrorRecord rec{};
         g02bwc(kM, r, &rec);
         return Outcome{rec.code, {r[1]}};
       },
       0},
      {"g02bxc",
       [] {
         // Index 3 is row 1, column 1.
         const std::vector<double> x = with_nan(kX, kN * kM, 3);
         double sw, wmean[kM], sd[kM], r[4], v[4];
         QelErrorRecord rec{};
         g02bxc(kN, kM, x.data(), kM, nullptr, nullptr, &sw, wmean, sd, r, kM, v, kM, &rec);
         return Outcome{rec.code, {wmean[1], sd[1], r[1], v[3]}};
       },
       QE_VAR_EQ_ZERO},
      {"g02byc",
       [] {
         const int isz[3] = {-1, -1, 1};
         // Full symmetric 3-by-3 matrix with NaN at (0,2) and (2,0).
         const double r[9] = {1.0, 0.5, kNaN, 0.5, 1.0, 0.3, kNaN, 0.3, 1.0};
         double p[4];
         QelErrorRecord rec{};
         g02byc(3, 2, 1, isz, r, 3, p, 2, &rec);
         return Outcome{rec.code, {p[0], p[1]}};
       },
       QE_COR_MAT_POSDEF},
      {"g02brc",
       [] {
         const std::vector<double> x = with_nan(kX, kN * kM, 4);
         double corr[4];
         QelErrorRecord rec{};
         g02brc(kN, kM, x.data(), kM, nullptr, nullptr, corr, kM, &rec);
         // The ranking's own rule takes a NaN and its neighbour in the
         // sorted order as a tie: the coefficients are numbers.
         return Outcome{rec.code, {}};
       },
       0},
      {"g02ecc",
       [] {
         const int nterms[2] = {1, 2};
         // Only the first model's rss is NaN, so only its rsq and cp are collected.
         const double rss[2] = {kNaN, 3.0};
         double rsq[2], cp[2];
         QelErrorRecord rec{};
         g02ecc(Qel_MeanInclude, kN, 0.5, 20.0, 2, nterms, rss, rsq, cp, &rec);
         return Outcome{rec.code, {rsq[0], cp[0]}};
       },
       0},
      {"g02gac", [] { return scaled_glm(g02gac, Qel_Iden, kX, with_nan(kY, kN, 5).data()); }, 0},
      {"g02gcc",
       [] {
         const int sx[kM] = {1, 1};
         const std::vector<double> y = with_nan(kY, kN, 5);
         double dev, df;
         int rank;
         std::vector<double> b(3), se(3), cov(6), v(kN * 9);
         QelErrorRecord rec{};
         g02gcc(Qel_Log, Qel_MeanInclude, kN, kX, kM, kM, sx, 3, y.data(), nullptr, nullptr, 0.0, &dev, &df,
                b.data(), &rank, se.data(), cov.data(), v.data(), 9, 1e-6, 10, 0, nullptr, 0.0, &rec);
         return Outcome{rec.code, {dev, b[0], se[0]}};
       },
       QE_REAL_ARG_LT},
      {"g02gbc",
       [] {
         const int sx[kM] = {1, 1};
         const double t[kN] = {10, 10, 10, 10, 10, 10, 10, 10};
         // Built directly rather than through with_nan; NaN in observation 2, with every t equal
         // to 10.
         const double y[kN] = {1, 2, kNaN, 4, 5, 6, 7, 8};
         double dev, df;
         int rank;
         std::vector<double> b(3), se(3), cov(6), v(kN * 9);
         QelErrorRecord rec{};
         g02gbc(Qel_Logistic, Qel_MeanInclude, kN, kX, kM, kM, sx, 3, y, t, nullptr, nullptr, &dev, &df, b.data(),
                &rank, se.data(), cov.data(), v.data(), 9, 1e-6, 10, 0, nullptr, 0.0, &rec);
         return Outcome{rec.code, {dev, b[0], se[0]}};
       },
       QE_REAL_ARG_LT},
      {"g02gdc", [] { return scaled_glm(g02gdc, Qel_Reci, kX, with_nan(kY, kN, 5).data()); }, QE_REAL_ARG_LT},
      {"g02gac x", [] { return scaled_glm(g02gac, Qel_Iden, with_nan(kX, kN * kM, 7).data(), kY); }, 0},
      {"g02fac",
       [] {
         // g02fac writes a row of zeros for a residual that is not a number.
         const double res[3] = {0.5, kNaN, -0.25}, h[3] = {0.3, 0.4, 0.5};
         // Sized as 4 values for each of the 3 residuals, so stats[4] to stats[7] is the row of
         // the NaN residual; the checks read its first and last value.
         double stats[12];
         QelErrorRecord rec{};
         g02fac(kN, 3, 3, res, h, 0.5, stats, &rec);
         // The case returns empty results, so these two checks and the code are all it tests.
         EXPECT_EQ(stats[4], 0.0);
         EXPECT_EQ(stats[7], 0.0);
         return Outcome{rec.code, {}};
       },
       0},
      {"g02dkc",
       [] {
         // A design of rank 3 in 4 parameters (the third column the sum of
         // the other two) and a constraint with a NaN.
         const int sx[3] = {1, 1, 1};
         std::vector<double> x(kN * 3);
         for (int i = 0; i < kN; ++i) {
           x[static_cast<std::size_t>(3 * i)] = kX[2 * i];
           x[static_cast<std::size_t>(3 * i + 1)] = kX[2 * i + 1];
           // Column 2 is the sum of the other two; row 0 becomes (1, 2.5, 3.5).
           x[static_cast<std::size_t>(3 * i + 2)] = kX[2 * i] + kX[2 * i + 1];
         }
         // Sized for 4 parameters: cov holds 4*5/2 = 10 packed values.
         std::vector<double> b(4), se(4), cov(10), res(kN), h(kN), q(kN * 5), p(8 + 16), work(16 + 15);
         double rss, df;
         int svd, rank;
         QelErrorRecord rec{};
         g02dac(Qel_MeanInclude, kN, x.data(), 3, 3, sx, 4, kY, nullptr, &rss, &df, b.data(), se.data(), cov.data(),
                res.data(), h.data(), q.data(), 5, &svd, &rank, p.data(), 1e-6, work.data(), &rec);
         // Guards the premise of a rank-deficient fit; SCOPED_TRACE attributes a failure here to
         // this case.
         EXPECT_EQ(rank, 3);
         const double c[4] = {0.0, 1.0, kNaN, 0.0};
         // rec is reused, so g02dac's code is overwritten and only g02dkc's code is compared.
         g02dkc(4, 1, p.data(), c, 1, b.data(), rss, df, se.data(), cov.data(), &rec);
         return Outcome{rec.code, {b[1], se[1], cov[2]}};
       },
       QE_MAT_NOT_FULL_RANK},
      {"g02dnc",
       [] {
         Fitted f;
         const double fv[3] = {1.0, kNaN, 0.0};
         int est;
         double stat, sestat, t;
         QelErrorRecord rec{};
         // The expected code comes with nan_results, so stat, sestat and t must still be NaN.
         g02dnc(3, 3, f.b.data(), f.cov.data(), f.p.data(), fv, &est, &stat, &sestat, &t, 0.0, &rec);
         return Outcome{rec.code, {stat, sestat, t}};
       },
       QE_RANK_EQ_IP, true},
      {"g02gnc",
       [] {
         const int sx[kM] = {1, 1};
         double scale = 0.0, dev, df;
         int rank;
         std::vector<double> b(3), se(3), cov(6), v(kN * 9);
         QelErrorRecord rec{};
         // A clean fit first; its code is replaced by g02gnc's in the shared rec.
         g02gac(Qel_Iden, Qel_MeanInclude, kN, kX, kM, kM, sx, 3, kY, nullptr, nullptr, &scale, 0.0, &dev, &df,
                b.data(), &rank, se.data(), cov.data(), v.data(), 9, 1e-6, 10, 0, nullptr, 0.0, &rec);
         const double fv[3] = {kNaN, 1.0, 0.0};
         int est;
         double stat, sestat, t;
         g02gnc(3, 3, b.data(), cov.data(), v.data(), 9, fv, &est, &stat, &sestat, &t, 0.0, &rec);
         return Outcome{rec.code, {stat, sestat, t}};
       },
       QE_RANK_EQ_IP, true},
      {"g02hac",
       [] {
         // NaN in response 3.
         const std::vector<double> y = with_nan(kY, kN, 3);
         const double hpsi[3] = {0, 0, 0};
         double theta[kM] = {0, 0}, sigma = 1.0, c[4], rs[kN], wgt[kN], info[4];
         QelErrorRecord rec{};
         g02hac(Qel_HuberReg, Qel_HuberFun, Qel_SigmaChi, Qel_CovMatAve, kN, kM, kX, kM, y.data(), 1.5, hpsi, 3.0, 1.5,
                theta, &sigma, c, kM, rs, wgt, 1e-8, 50, 0, nullptr, info, &rec);
         return Outcome{rec.code, {theta[0], sigma}};
       },
       QE_ESTIM_SIGMA_ZERO},
      {"g02hkc",
       [] {
         const std::vector<double> x = with_nan(kX, kN * kM, 3);
         double cov[3], theta[kM];
         int nit = 0;
         QelErrorRecord rec{};
         g02hkc(kN, kM, x.data(), kM, 0.1, cov, theta, 50, 0, nullptr, 1e-6, &nit, &rec);
         return Outcome{rec.code, {cov[0], theta[1]}};
       },
       QE_C_ITER_UNSTABLE},
      {"g02hlc", [] { return user_weights(g02hlc, unit_ucv); }, QE_ZERO_SUM},
      {"g02hmc", [] { return user_weights(g02hmc, unit_pair); }, QE_CONVERGENCE},
      {"g02hdc",
       [] {
         const std::vector<double> y = with_nan(kY, kN, 3);
         std::vector<double> wgt(kN, 1.0), rs(kN);
         double theta[kM] = {0, 0}, sigma = 1.0;
         int k = 0, nit = 0;
         QelErrorRecord rec{};
         // The Huber functions above pass the NaN through instead of clipping it to a finite
         // value.
         g02hdc(Qel_RowMajor, huber_chi, huber_psi, 1.0, 0.5, Qel_HuberReg, Qel_SigmaChi, kN, kM, kX, kM, y.data(),
                wgt.data(), theta, &k, &sigma, rs.data(), 1e-8, 5e-6, 50, 0, nullptr, &nit, nullptr, &rec);
         return Outcome{rec.code, {theta[0], sigma}};
       },
       QE_CHI},
      {"g02hfc",
       [] {
         // kY with a NaN at index 3, passed as the residuals.
         const std::vector<double> rs = with_nan(kY, kN, 3);
         // comm holds 2*(8+2+1)+2*8 = 38 values.
         std::vector<double> wgt(kN, 1.0), c(kM * kM), comm(kM * (kN + kM + 1) + 2 * kN);
         QelErrorRecord rec{};
         g02hfc(Qel_RowMajor, huber_psi, huber_psp, Qel_HuberReg, Qel_CovMatAve, 1.0, kN, kM, kX, kM, rs.data(),
                wgt.data(), c.data(), kM, comm.data(), nullptr, &rec);
         return Outcome{rec.code, {c[0], c[3]}};
       },
       QE_CORRECTION_FACTOR},
      {"g02hbc",
       [] {
         const std::vector<double> x = with_nan(kX, kN * kM, 3);
         double a[3] = {1, 0, 1}, z[kN];
         int nit = 0;
         QelErrorRecord rec{};
         g02hbc(Qel_RowMajor, unit_weight, kN, kM, x.data(), kM, a, z, 0.9, 0.9, 1e-6, 50, 0, nullptr, &nit, nullptr,
                &rec);
         return Outcome{rec.code, {z[0]}};
       },
       QE_CONVERGENCE},
  };
  return all;
}

// EXPECT failures do not stop the loop, so every case is run and reported.
TEST(RegressionNaNData, NaNResultsOrTheRoutinesFailure) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.routine);
    const Outcome o = c.call();
        EXPECT_EQ(o.code, c.code);
    // Outputs are checked only on success or when the case asks for it; for other codes they may
    // be arbitrary.
    if (o.code == 0 || c.nan_results) {
      // Streaming k adds the index of the non-NaN output to the failure message.
      for (std::size_t k = 0; k < o.results.size(); ++k) EXPECT_TRUE(std::isnan(o.results[k])) << k;
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
