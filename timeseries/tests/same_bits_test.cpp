// The time-series routines' results that every build must give bit for bit
// (see testing/same_bits.h): differencing, autocorrelations and
// partial autocorrelations, range-mean data, ARIMA filters and residual
// diagnostics, ARIMA and transfer-function estimation and forecasting,
// univariate and bivariate spectral analysis with each lag window and
// taper, the square root Kalman filters and their Hessenberg forms, GARCH
// estimation and forecasts, and the vector-series routines.  The series are
// literal constants.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/qel_foundation.h"
#include "testing/same_bits.h"
#include "timeseries/qel_g13.h"
#include "timeseries/tests/same_bits_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
namespace table = qel::testing::same_bits_table;

// A series of 48 values about 10.
constexpr int kN = 48;
// Shared by the identification, filter, ARIMA and univariate spectrum tests, with kN as the length
// passed to each of them, so changing any value here changes every row recorded from it.
constexpr double kSeries[kN] = {
    7.14,  5.91, 8.82,  7.45,  7.47,  7.87,  10.22, 8.64,  9.66,  9.39,  9.26,  8.84,  9.74,  8.90,  8.92,  9.68,
    11.76, 9.20, 10.32, 11.60, 10.76, 10.62, 10.00, 11.50, 11.61, 10.81, 10.19, 9.85,  9.67,  8.87,  11.12, 9.38,
    5.45,  6.06, 7.45,  8.80,  9.19,  9.30,  9.87,  10.99, 10.44, 9.75,  11.68, 12.12, 10.45, 12.30, 12.85, 11.35,
};

// An input series u and an output y that follows it with a delay of one;
// 52 values of u, the last four beyond the output's 48.
constexpr int kNu = 52;
// Only g13bbc and the input column of the transfer-function data read all kNu values; the
// bivariate spectra copy and pass just the first kN, so the last four are never seen there.
constexpr double kU[kNu] = {
    -0.31, -1.31, -2.95, -1.48, 0.36,  -0.55, -0.76, -0.95, 0.18,  -0.83, 0.57, -0.02, 0.92,
    0.49,  0.01,  -1.47, -1.42, -0.97, 0.17,  0.33,  -0.53, 0.14,  1.06,  0.38, -0.25, -0.52,
    0.55,  0.81,  -0.52, 0.11,  -0.42, -0.96, 0.76,  1.20,  -0.12, 0.02,  0.51, -0.38, -0.31,
    0.51,  -1.53, -0.44, 0.52,  0.76,  -0.96, -0.16, -0.94, 0.10,  0.65,  0.54, -0.49, -0.84,
};
// Paired with kU row by row in the transfer-function test, where the four rows past kN get a zero
// in place of an output.
constexpr double kY[kN] = {
    2.00, 2.18, 0.68, -0.22, 1.12, 2.27, 2.75, 1.90, 2.52, 1.65, 0.02, 2.42, 2.29, 2.70, 2.35, 1.04,
    0.12, 0.06, 0.79, 2.41,  2.40, 1.82, 1.86, 2.53, 2.23, 1.63, 2.15, 2.23, 3.51, 1.44, 2.56, 1.46,
    1.97, 2.97, 3.31, 2.41,  1.90, 1.84, 0.45, 1.86, 2.11, 0.36, 1.47, 3.34, 2.12, 1.16, 1.64, 1.42,
};

// Returns with changing volatility, 100 values.
constexpr int kGn = 100;
// Passed with kGn as the length to every GARCH fit and forecast; the residual and variance arrays
// in Garch are kGn long to match.
constexpr double kG[kGn] = {
    1.128,  0.889,  0.286, 0.960,  0.002,  1.193,  -0.018, 0.190,  0.694,  0.973,  1.028,  1.035,  0.374,
    -0.046, 0.828,  0.675, -0.028, 1.068,  0.621,  -0.045, 0.762,  -0.257, -0.062, 0.757,  -0.433, 0.526,
    -0.348, 1.011,  0.017, 0.617,  -0.388, 0.265,  1.093,  0.791,  -0.603, 1.191,  1.150,  0.233,  1.414,
    -0.261, 0.438,  1.219, 1.382,  1.430,  -0.340, -0.873, 0.857,  -0.633, 0.388,  -0.443, 1.324,  1.121,
    0.907,  0.512,  0.528, 0.331,  0.710,  0.634,  0.742,  0.274,  1.499,  0.693,  1.367,  1.424,  -0.158,
    -0.720, 1.560,  0.164, 0.562,  0.327,  0.580,  -0.178, 0.436,  0.232,  0.491,  -0.754, 1.129,  0.742,
    -0.633, -0.076, 0.523, 0.908,  0.500,  1.297,  0.515,  -0.096, 0.081,  0.950,  0.132,  0.993,  1.107,
    0.866,  1.109,  0.392, 0.494,  0.175,  0.165,  -0.363, 0.135,  -0.165,
};

// Two series of 40 values, time by time.
constexpr int kK = 2;
constexpr int kZn = 40;
// kK * kZn = 80 values in all; the vector routines are given kK and kZn and no other size, and the
// whittle step below reads only lag matrices formed from this data.
constexpr double kZ[kK * kZn] = {
    -1.71, 0.02,  -0.22, -0.27, -0.43, -2.57, -1.43, -0.75, -0.72, 1.71,  -1.16, -1.35, -0.40, -0.79, -0.07, 0.52,
    0.67,  1.67,  2.02,  -1.20, 0.71,  0.92,  0.13,  1.12,  0.23,  -0.01, 1.70,  0.97,  0.80,  0.78,  -0.76, -0.65,
    0.39,  0.01,  -0.86, 0.33,  -0.04, 1.68,  1.27,  0.41,  0.23,  -0.36, -0.18, 1.25,  1.75,  1.91,  1.63,  0.00,
    1.72,  -0.84, 0.93,  -2.52, -0.46, 0.15,  -1.23, -1.29, -1.04, 1.52,  1.24,  0.56,  0.25,  -0.26, -0.86, -0.14,
    -0.76, -1.28, -1.21, -0.54, -1.58, -0.97, -0.08, 1.98,  0.07,  0.39,  0.62,  -0.09, -0.49, 1.17,  -1.05, -0.12,
};

// The values of one row: numbers, integers and vectors, in order.
void append(std::vector<double> &row, double v) { row.push_back(v); }
// Integers such as counts and error codes go into the row as doubles; a 32-bit int converts
// exactly, so no bit of the count is lost.
void append(std::vector<double> &row, int v) { row.push_back(v); }
// A vector goes in whole and in its own order, so its length fixes where the next part of the row
// starts.
void append(std::vector<double> &row, const std::vector<double> &v) { row.insert(row.end(), v.begin(), v.end()); }
template <class... Parts>
std::vector<double> join(const Parts &...parts) {
  std::vector<double> row;
  (append(row, parts), ...);
  return row;
}

TEST(SameBits, Identification) {
  SameBits bits(table::kTable, "identification");
  // One record serves every call in this test, so each row's code is whatever the record holds
  // after that call.
  QelErrorRecord fail{};
  std::vector<double> xd(kN);
  // Starts at -1 so that a call that never sets the count shows as -1 in the row rather than as a
  // plausible count.
  int nxd = -1;
  // xd is given all kN places; in the export test 10 values with the same 1, 1 and 4 give a count
  // of 5, fewer than the series length.
  g13aac(kSeries, kN, 1, 1, 4, xd.data(), &nxd, &fail);
  bits.add("g13aac", join(xd, nxd, fail.code));

  constexpr int nk = 10, nl = 6;
  double mean = 0, var = 0, stat = 0;
  std::vector<double> r(nk);
  // r of nk values is written here and then read by g13acc, so these two calls must stay in this
  // order.
  g13abc(kSeries, kN, nk, &mean, &var, r.data(), &stat, &fail);
  bits.add("g13abc", join(mean, var, stat, r, fail.code));
  std::vector<double> pacf(nl), pevar(nl), arcoef(nl);
  int nvalid = -1;
  g13acc(r.data(), nk, nl, pacf.data(), pevar.data(), arcoef.data(), &nvalid, &fail);
  bits.add("g13acc", join(pacf, pevar, arcoef, nvalid, fail.code));

  // The tag is the enumerator's numeric value through std::to_string, so renaming an enumerator
  // keeps its row name while renumbering it does not.
  for (const Qel_GroupSpread rs : {Qel_UseRange, Qel_UseSD}) {
    // kN / 5 is integer division: 48 / 5 gives 9 places in each of y and gmean.
    std::vector<double> y(kN / 5), gmean(kN / 5);
    g13auc(kN, kSeries, 5, rs, y.data(), gmean.data(), &fail);
    bits.add("g13auc " + std::to_string(rs), join(y, gmean, fail.code));
  }
}

TEST(SameBits, Filters) {
  SameBits bits(table::kTable, "filters");
  QelErrorRecord fail{};
  // ARIMA(1,1,1) filter, without and with the series' own AR(1) model.
  QelArimaOrders f{1, 1, 1, 0, 0, 0, 0};
  QelArimaOrders v{1, 0, 0, 0, 0, 0, 0};
  {
    // par holds the 2 values counted by the argument after it, and b the kN places given by the
    // length after it.
    std::vector<double> par = {0.6, 0.3}, b(kN);
    g13bac(kSeries, kN, &f, nullptr, par.data(), 2, 0.0, b.data(), kN, &fail);
    bits.add("g13bac", join(b, fail.code));
  }
  {
    // Adding the series' own model adds one value to par (3 in all) and two places to b, kN + 2 =
    // 50, each size passed again to the call.
    std::vector<double> par = {0.6, 0.3, 0.7}, b(kN + 2);
    g13bac(kSeries, kN, &f, &v, par.data(), 3, 9.8, b.data(), kN + 2, &fail);
    bits.add("g13bac back-forecasts", join(b, fail.code));
  }
  // Transfer function with delay 2, omega0 omega1 and delta1.
  QelTransfOrders t{};
  // Set on a zero-initialised record, so every other order in t stays 0.
  t.qel_b = 2;
  t.qel_q = 1;
  t.qel_p = 1;
  {
    std::vector<double> par = {0.8, -0.4, 0.5}, b(kNu);
    g13bbc(kU, kNu, &t, nullptr, par.data(), 3, 0.0, b.data(), kNu, &fail);
    bits.add("g13bbc", join(b, fail.code));
  }
  {
    // With the model v, par grows to 4 values and b to kNu + 3 = 55 places.
    std::vector<double> par = {0.8, -0.4, 0.5, 0.5}, b(kNu + 3);
    g13bbc(kU, kNu, &t, &v, par.data(), 4, 0.0, b.data(), kNu + 3, &fail);
    bits.add("g13bbc back-forecasts", join(b, fail.code));
  }
}

// An option record that prints nothing; its arrays released when it goes.
struct QuietOptions {
  // Zero-initialised before g13bxc sees it, so no field starts indeterminate.
  QelTsaOptions o{};
  QuietOptions() {
    // The two settings below come after this call, so they are applied to the initialised record.
    g13bxc(&o);
    o.print_level = Qel_NoPrint;
    o.list = 0;
  }
  // g13xzc releases the arrays the routines hang on o; in the export test it leaves res and
  // res_saved null.
  ~QuietOptions() { g13xzc(&o); }
  // Copies are refused because two copies would both run g13xzc on the same arrays.
  QuietOptions(const QuietOptions &) = delete;
  QuietOptions &operator=(const QuietOptions &) = delete;
};

TEST(SameBits, ArimaEstimationAndForecasts) {
  SameBits bits(table::kTable, "arima");
  // ARMA(1,1) with a constant, by least squares and by exact likelihood.
  for (const Qel_Criteria criteria : {Qel_LeastSquares, Qel_Exact}) {
    const std::string tag = " " + std::to_string(criteria);
    QuietOptions q;
    q.o.criteria = criteria;
    QelArimaOrders a{1, 0, 1, 0, 0, 0, 0};
    QelErrorRecord fail{};
    // para goes in as the three start values, is recorded after the fit, and is then passed as the
    // estimates to g13asc and g13bjc.
    std::vector<double> para = {0.1, 0.1, 0.0}, sd(3);
    double rss = 0, objf = 0, df = 0;
    g13bec(&a, 1, nullptr, para.data(), 3, kN, kSeries, 1, sd.data(), &rss, &objf, &df, &q.o, &fail);
    std::vector<double> corr;
    // par_corr is read only after a successful fit, as a 3 by 3 block with row stride tdpar_corr;
    // on failure corr stays empty and the row ends at the code.
    if (fail.code == 0)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) corr.push_back(q.o.par_corr[j * q.o.tdpar_corr + k]);
    bits.add("g13bec" + tag, join(para, sd, rss, objf, df, q.o.iter, fail.code, corr));
    // After a failed fit no residual, diagnostic or forecast rows are added for that criterion.
    if (fail.code != 0) continue;
    bits.add("g13bec residuals" + tag, q.o.res, static_cast<std::size_t>(q.o.nres));

    // Diagnostic checks on the residuals.
    std::vector<double> r(8), rcm(8 * 8);
    double chi = 0, siglev = 0;
    int idf = -1;
    g13asc(&a, q.o.nres, q.o.res, 8, para.data(), 2, r.data(), rcm.data(), 8, &chi, &idf, &siglev, &fail);
    bits.add("g13asc" + tag, join(r, rcm, chi, idf, siglev, fail.code));

    // Forecasts four steps ahead.
    std::vector<double> xxy(kSeries, kSeries + kN);
    // The series is extended by four zeros, to kN + 4 = 52 values, for the four steps forecast.
    xxy.resize(kN + 4, 0.0);
    std::vector<double> resvar(1), fcast(4), fsd(4);
    // The forecast has its own options record, so q's residuals, read by g13asc just above, are
    // left as the fit made them.
    QuietOptions qf;
    g13bjc(&a, 1, nullptr, para.data(), 3, kN, 4, xxy.data(), 1, resvar.data(), nullptr, 1, nullptr, 1, 1, fcast.data(),
           fsd.data(), &qf.o, &fail);
    bits.add("g13bjc" + tag, join(fcast, fsd, resvar, fail.code));
  }
}

TEST(SameBits, TransferFunctionModel) {
  SameBits bits(table::kTable, "transfer");
  // y = c + omega0 / (1 - delta1 B) u(t-1) + noise, the noise AR(1).
  QelTransfOrdersArray t{};
  QelErrorRecord fail{};
  // Makes the order arrays for two series; the assert stops the test before t.b[0] is written if
  // nothing was made.
  g13byc(2, &t, &fail);
  ASSERT_EQ(fail.code, 0) << fail.message;
  // Only the first entry of each order array is set.
  t.b[0] = 1;
  t.q[0] = 0;
  t.p[0] = 1;
  t.r[0] = 2;
  QelArimaOrders a{1, 0, 0, 0, 0, 0, 0};
  std::vector<double> xxy;
  // xxy is kNu rows of two columns, input then output: 104 values, with the output 0 in rows kN to
  // kNu - 1.
  for (int i = 0; i < kNu; ++i) {
    xxy.push_back(kU[i]);
    xxy.push_back(i < kN ? kY[i] : 0.0);
  }
  {
    QuietOptions q;
    std::vector<double> para = {0.1, 0.5, 0.1, 0.0}, sd(4);
    double rss = 0, objf = 0, df = 0;
    // The fit is told kN rows though xxy has kNu; the rows past kN are left for the forecasts.
    g13bec(&a, 2, &t, para.data(), 4, kN, xxy.data(), 2, sd.data(), &rss, &objf, &df, &q.o, &fail);
    bits.add("g13bec", join(para, sd, rss, objf, df, q.o.iter, fail.code));
    // res and noise are read only after a successful fit, nres and kN values of them.
    if (fail.code == 0)
      bits.add("g13bec residuals noise",
               join(std::vector<double>(q.o.res, q.o.res + q.o.nres), std::vector<double>(q.o.noise, q.o.noise + kN)));

    // Forecasts, with the input's own AR(1) model.
    int mrx[7] = {1, 0, 0, 0, 0, 0, 0};
    double parx[1] = {0.5};
    std::vector<double> resvar = {0.8, 0.0}, fcast(4), fsd(4);
    QuietOptions qf;
    g13bjc(&a, 2, &t, para.data(), 4, kN, 4, xxy.data(), 2, resvar.data(), mrx, 1, parx, 1, 1, fcast.data(), fsd.data(),
           &qf.o, &fail);
    bits.add("g13bjc", join(fcast, fsd, resvar, para, fail.code));
  }
  // Releases the arrays g13byc made; the export test sees b and r null after it. A failed assert
  // above returns before this line.
  g13bzc(&t);
}

// One g13cac configuration, its fields passed to the call in this order.
struct Lag {
  int mtx;
  double px;
  int iw, mw, nc, kc, l;
  Qel_SpectrumLogging lg;
};

TEST(SameBits, UnivariateSpectra) {
  SameBits bits(table::kTable, "spectra");
  // Every lag window, correction and a range of tapers.
  const Lag lags[] = {
      {1, 0.1, 1, 8, 10, 60, 16, Qel_Unlogged}, {2, 0.0, 2, 10, 12, 64, 20, Qel_Unlogged},
      {1, 0.2, 3, 12, 14, 64, 24, Qel_Logged},  {0, 0.5, 4, 9, 10, 60, 18, Qel_Unlogged},
      {1, 1.0, 4, 14, 16, 72, 30, Qel_Logged},
  };
  // Filled from the first configuration's autocovariances only, for the supplied-autocovariance
  // call below.
  std::vector<double> supplied;
  for (const Lag &k : lags) {
    const std::string tag = " " + std::to_string(k.mtx) + " " + std::to_string(k.iw) + " " + std::to_string(k.mw);
    QelErrorRecord fail{};
    // xg must hold both the kc and l places: the first configuration gives max(60, 16) = 60 and
    // the last max(72, 30) = 72.
    const int nxg = k.kc > k.l ? k.kc : k.l;
    std::vector<double> c(k.nc), xg(nxg, 0.0), stats(4);
    // The series goes into the front of xg and the rest stays zero; xg is recorded whole after the
    // call.
    std::copy(kSeries, kSeries + kN, xg.begin());
    int ng = -1;
    g13cac(kN, k.mtx, k.px, k.iw, k.mw, 0, k.nc, c.data(), k.kc, k.l, k.lg, nxg, xg.data(), &ng, stats.data(), &fail);
    bits.add("g13cac" + tag, join(c, xg, stats, ng, fail.code));
    // The first configuration has nc 10, and the supplied call passes 10 as its count, matching
    // supplied's size.
    if (supplied.empty()) supplied = c;
  }
  // Autocovariances supplied.
  {
    QelErrorRecord fail{};
    // Here xg holds only zeros on entry, and 20 is passed both as l and as its length.
    std::vector<double> xg(20, 0.0), stats(4);
    int ng = -1;
    g13cac(kN, 0, 0.1, 3, 6, 1, 10, supplied.data(), 0, 20, Qel_Unlogged, 20, xg.data(), &ng, stats.data(), &fail);
    bits.add("g13cac supplied", join(xg, stats, ng, fail.code));
  }

  // Smoothed periodograms: raw, and trapezium windows.
  struct Smooth {
    Qel_SeriesCorrection mt;
    double px;
    int mw;
    double pw;
    int l, kc;
    Qel_SpectrumLogging lg;
  };
  for (const Smooth &k :
       {Smooth{Qel_Mean, 0.0, kN, 0.0, 48, 96, Qel_Unlogged}, Smooth{Qel_Trend, 0.2, 5, 0.5, 24, 96, Qel_Unlogged},
        Smooth{Qel_NoCorrection, 0.1, 7, 0.0, 32, 96, Qel_Logged},
        Smooth{Qel_Mean, 0.5, 4, 1.0, 16, 112, Qel_Unlogged}}) {
    QelErrorRecord fail{};
    // g starts null and is recorded only if the call sets it; ng then gives its length.
    double *g = nullptr;
    int ng = -1;
    std::vector<double> stats(4);
    g13cbc(kN, k.mt, k.px, k.mw, k.pw, k.l, k.kc, k.lg, kSeries, &g, &ng, stats.data(), &fail);
    std::vector<double> all;
    if (g != nullptr) all.assign(g, g + ng);
    // Passing all as the first part appends stats, ng and the code after the values of g.
    all = join(all, stats, ng, fail.code);
    bits.add("g13cbc " + std::to_string(k.mt) + " " + std::to_string(k.mw) + " " + std::to_string(k.l), all);
    // x04bdc takes the address of a void pointer, so g is copied into one first.
    void *block = g;
    x04bdc(&block);
  }
}

// Each complex value becomes two doubles, real then imaginary, so the result is twice the input's
// length.
std::vector<double> parts(const std::vector<QelComplex> &z) {
  std::vector<double> v;
  for (const QelComplex &c : z) {
    v.push_back(c.re);
    v.push_back(c.im);
  }
  return v;
}

TEST(SameBits, BivariateSpectra) {
  SameBits bits(table::kTable, "cross spectra");
  // The input u and the output y over 48 values.
  constexpr int nc = 12, kc = 64, l = 20, mw = 10, ng = l / 2 + 1;
  // xg and yg are kc = 64 long, with kN values copied in and zeros after.
  std::vector<double> xg(kc, 0.0), yg(kc, 0.0), cx(nc), cy(nc), xstats(4), ystats(4);
  std::copy(kU, kU + kN, xg.begin());
  std::copy(kY, kY + kN, yg.begin());
  QelErrorRecord fail{};
  int ngx = -1, ngy = -1;
  // Both calls share fail, so only the second call's code remains, and neither code is recorded.
  g13cac(kN, 1, 0.1, 3, mw, 0, nc, cx.data(), kc, l, Qel_Unlogged, kc, xg.data(), &ngx, xstats.data(), &fail);
  g13cac(kN, 1, 0.1, 3, mw, 0, nc, cy.data(), kc, l, Qel_Unlogged, kc, yg.data(), &ngy, ystats.data(), &fail);

  // Cross spectra by every window, with and without a shift.
  std::vector<QelComplex> xyg(ng);
  // Four windows by two shifts give eight rows, each with its own output arrays.
  for (const int iw : {1, 2, 3, 4}) {
    for (const int ish : {0, 1}) {
      std::vector<double> cxy(nc), cyx(nc);
      std::vector<QelComplex> g(ng);
      int n = -1;
      g13ccc(kN, Qel_Mean, 0.1, iw, mw, ish, 0, nc, cxy.data(), cyx.data(), kc, l, kU, kY, g.data(), &n, &fail);
      bits.add("g13ccc " + std::to_string(iw) + " " + std::to_string(ish), join(cxy, cyx, parts(g), n, fail.code));
      // The cross spectrum with iw 3 and no shift is kept for the three statistics routines below.
      if (iw == 3 && ish == 0) xyg = g;
    }
  }
  // The cross periodogram, raw and smoothed.
  for (const int smooth : {kN, 5}) {
    QelComplex *g = nullptr;
    int n = -1;
    g13cdc(kN, Qel_Trend, 0.2, smooth, 1, 0.5, 24, 96, kU, kY, &g, &n, &fail);
    std::vector<QelComplex> z;
    if (g != nullptr) z.assign(g, g + n);
    bits.add("g13cdc " + std::to_string(smooth), join(parts(z), n, fail.code));
    void *block = g;
    x04bdc(&block);
  }

  // Bivariate statistics from the Tukey-window spectra.
  std::vector<double> ux(xg.begin(), xg.begin() + ng), uy(yg.begin(), yg.begin() + ng);
  {
    std::vector<double> amp(ng), alo(ng), ahi(ng), coh(ng), clo(ng), chi(ng);
    double crit = 0;
    g13cec(ux.data(), uy.data(), xyg.data(), ng, xstats.data(), amp.data(), alo.data(), ahi.data(), &crit, coh.data(),
           clo.data(), chi.data(), &fail);
    bits.add("g13cec", join(amp, alo, ahi, coh, clo, chi, crit, fail.code));
  }
  {
    std::vector<double> gain(ng), glo(ng), ghi(ng), ph(ng), plo(ng), phi(ng);
    g13cfc(ux.data(), uy.data(), xyg.data(), ng, xstats.data(), gain.data(), glo.data(), ghi.data(), ph.data(),
           plo.data(), phi.data(), &fail);
    bits.add("g13cfc", join(gain, glo, ghi, ph, plo, phi, fail.code));
  }
  {
    std::vector<double> noise(ng), impulse(l);
    double nlo = 0, nhi = 0, se = 0;
    g13cgc(ux.data(), uy.data(), xyg.data(), ng, xstats.data(), l, kN, noise.data(), &nlo, &nhi, impulse.data(), &se,
           &fail);
    bits.add("g13cgc", join(noise, impulse, nlo, nhi, se, fail.code));
  }
}

TEST(SameBits, KalmanFilters) {
  SameBits bits(table::kTable, "kalman");
  // Every matrix below is row-major and is passed with its column count as its leading dimension:
  // n, m or p.
  constexpr int n = 3, m = 2, p = 2;
  // The system x(i+1) = A x(i) + B w(i), y(i) = C x(i) + v(i); the square
  // roots of the noise covariances and the starting S are lower triangular.
  const double a[n * n] = {0.9, 0.2, 0.0, -0.1, 0.7, 0.3, 0.05, 0.0, 0.5};
  const double b[n * m] = {1.0, 0.0, 0.5, 0.25, 0.0, 1.0};
  const double q[m * m] = {0.8, 0.0, 0.3, 0.6};
  const double c[p * n] = {1.0, 0.0, 0.5, 0.0, 1.0, -0.5};
  const double r[p * p] = {0.5, 0.0, 0.1, 0.4};
  // s0 has zeros above the diagonal, at places 1, 2 and 5.
  const double s0[n * n] = {1.0, 0.0, 0.0, 0.2, 0.9, 0.0, -0.1, 0.3, 0.7};

  // Three steps of the covariance filter, with the gain formed.
  {
    QelErrorRecord fail{};
    std::vector<double> s(s0, s0 + n * n), k(n * p), h(p * p), all;
    // s is updated in place, so each of the three steps starts from the previous step's s, and the
    // row holds all three steps in order.
    for (int step = 0; step < 3; ++step) {
      g13eac(n, m, p, s.data(), n, a, n, b, m, q, m, c, n, r, p, k.data(), p, h.data(), p, 0.0, &fail);
      all = join(all, s, k, h, fail.code);
    }
    bits.add("g13eac", all);
    // Without the gain and with Q = I.
    std::vector<double> s2(s0, s0 + n * n);
    g13eac(n, m, p, s2.data(), n, a, n, b, m, nullptr, 0, c, n, r, p, nullptr, 0, nullptr, 0, 0.0, &fail);
    bits.add("g13eac no gain", join(s2, fail.code));
  }

  // The observer Hessenberg form of (A, C), and the filter step for it.
  for (const Qel_ObserverShape shape : {Qel_UH_Observer, Qel_LH_Observer}) {
    QelErrorRecord fail{};
    // u starts as the identity, so after the call it holds the transformation applied to ah and
    // ch.
    std::vector<double> ah(a, a + n * n), ch(c, c + p * n), u = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    g13ewc(n, p, shape, ah.data(), n, ch.data(), n, u.data(), n, &fail);
    bits.add("g13ewc " + std::to_string(shape), join(ah, ch, u, fail.code));
    // Only the lower form feeds g13ebc; the upper form is recorded alone.
    if (shape != Qel_LH_Observer) continue;
    std::vector<double> s(s0, s0 + n * n), k(n * p), h(p * p);
    g13ebc(n, m, p, s.data(), n, ah.data(), n, b, m, q, m, ch.data(), n, r, p, k.data(), p, h.data(), p, 0.0, &fail);
    bits.add("g13ebc", join(s, k, h, fail.code));
  }

  // The information filter: A^-1, A^-1 B, upper triangular T, Q^-1/2 and
  // R^-1/2.
  const double ainv[n * n] = {1.1, -0.3, 0.1, 0.2, 1.4, -0.8, -0.1, 0.0, 2.0};
  const double ainvb[n * m] = {1.0, 0.1, 0.6, 0.3, -0.1, 2.0};
  // t0 has zeros below the diagonal, as do qinv and rinv.
  const double t0[n * n] = {1.2, 0.1, -0.2, 0.0, 0.9, 0.3, 0.0, 0.0, 1.5};
  const double qinv[m * m] = {1.3, 0.2, 0.0, 1.6};
  const double rinv[p * p] = {2.0, -0.3, 0.0, 2.5};
  // One row of riy per step, indexed by the step count.
  const double riy[3][p] = {{0.6, -1.2}, {1.5, 0.4}, {-0.3, 0.9}};
  const double wbar[m] = {0.1, -0.2};
  for (const Qel_AbForm form : {Qel_ab_prod, Qel_ab_sep}) {
    QelErrorRecord fail{};
    std::vector<double> t(t0, t0 + n * n), x = {0.5, -0.5, 1.0}, all;
    for (int step = 0; step < 3; ++step) {
      // The product form takes A^-1 B, the separate form B.
      g13ecc(n, m, p, form, t.data(), n, ainv, n, form == Qel_ab_prod ? ainvb : b, m, rinv, p, c, n, qinv, m, x.data(),
             riy[step], wbar, 0.0, &fail);
      all = join(all, t, x, fail.code);
    }
    bits.add("g13ecc " + std::to_string(form), all);
  }
  {
    QelErrorRecord fail{};
    std::vector<double> t(t0, t0 + n * n), x = {0.5, -0.5, 1.0};
    // A null rinv with leading dimension 0 stands for R^-1/2 = I; t and x start again from t0 and
    // the first riy row.
    g13ecc(n, m, p, Qel_ab_prod, t.data(), n, ainv, n, ainvb, m, nullptr, 0, c, n, qinv, m, x.data(), riy[0], wbar, 0.0,
           &fail);
    bits.add("g13ecc identity r", join(t, x, fail.code));
  }

  // The controller Hessenberg form of (A^-1, A^-1 B), and the filter step
  // for it.
  for (const Qel_ControllerShape shape : {Qel_UH_Controller, Qel_LH_Controller}) {
    QelErrorRecord fail{};
    std::vector<double> ah(ainv, ainv + n * n), bh(ainvb, ainvb + n * m), u = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    g13exc(n, m, shape, ah.data(), n, bh.data(), m, u.data(), n, &fail);
    bits.add("g13exc " + std::to_string(shape), join(ah, bh, u, fail.code));
    // Only the upper controller form feeds g13edc, which takes the transformed ah and bh.
    if (shape != Qel_UH_Controller) continue;
    std::vector<double> t(t0, t0 + n * n), x = {0.5, -0.5, 1.0}, steps;
    for (int step = 0; step < 3; ++step) {
      g13edc(n, m, p, t.data(), n, ah.data(), n, bh.data(), m, rinv, p, c, n, qinv, m, x.data(), riy[step], wbar, 0.0,
             &fail);
      steps = join(steps, t, x, fail.code);
    }
    bits.add("g13edc", steps);
  }
}

// One GARCH fit and its forecasts, recorded as two rows.
struct Garch {
  int npar;
  std::vector<double> param, se, score, cov, resid, condvar;
  // h0 starts at 0.5 and is passed by pointer to each fit, so the recorded value is what the fit
  // left.
  double h0 = 0.5, loglik = 0;
  QelErrorRecord fail{};
  // npar is declared before param, so it reads start.size() before param takes start's contents;
  // reordering the members would leave npar reading a moved-from vector.
  Garch(std::vector<double> start)
      : npar(static_cast<int>(start.size())),
        param(std::move(start)),
        se(npar),
        score(npar),
        cov(npar * npar),
        resid(kGn),
        condvar(kGn) {}
  // Two rows per fit: parameters, statistics, code and forecasts, then residuals and conditional
  // variances.
  void record(SameBits &bits, const std::string &name, const std::vector<double> &forecasts) const {
    bits.add(name, join(param, se, score, cov, h0, loglik, fail.code, forecasts));
    bits.add(name + " residuals variances", join(resid, condvar));
  }
};

TEST(SameBits, Garch) {
  SameBits bits(table::kTable, "garch");
  // GARCH(1,1) with a mean, fitted from a given start with h0 estimated.
  {
    Garch g({0.1, 0.2, 0.6, 0.5});
    g13fac(kG, nullptr, 1, kGn, 1, 1, 0, 1, 0, g.param.data(), g.se.data(), g.score.data(), g.cov.data(), g.npar, &g.h0,
           g.resid.data(), g.condvar.data(), &g.loglik, Qel_Garch_Stationary_True, Qel_Garch_Est_Initial_True, 50, 1e-6,
           &g.fail);
    // The forecast has its own record, so g.fail keeps the fit's code for the row.
    QelErrorRecord fail{};
    std::vector<double> fcvar(5);
    // The forecast reads condvar and resid as the fit left them, so it must follow the fit.
    g13fbc(kGn, 5, 1, 1, g.param.data(), 0.0, fcvar.data(), g.condvar.data(), g.resid.data(), &fail);
    g.record(bits, "g13fac", join(fcvar, fail.code));
  }
  // The asymmetric models evaluated at given parameters, and their
  // forecasts.
  {
    Garch g({0.1, 0.15, 0.6, -0.2, 0.5});
    g13fcc(kG, nullptr, 1, kGn, 1, 1, 0, 1, g.param.data(), g.se.data(), g.score.data(), g.cov.data(), g.npar, &g.h0,
           g.resid.data(), g.condvar.data(), &g.loglik, Qel_Garch_Stationary_True, Qel_Garch_Est_Initial_False, 0, 1e-6,
           &g.fail);
    QelErrorRecord fail{};
    std::vector<double> fcvar(5);
    // The fourth parameter is also passed on its own as a separate argument; g13ffc below is
    // called the same way.
    g13fdc(kGn, 5, 1, 1, g.param.data(), g.param[3], fcvar.data(), g.condvar.data(), g.resid.data(), &fail);
    g.record(bits, "g13fcc", join(fcvar, fail.code));
  }
  {
    Garch g({0.1, 0.1, 0.6, 0.2, 0.5});
    g13fec(kG, nullptr, 1, kGn, 1, 1, 0, 1, g.param.data(), g.se.data(), g.score.data(), g.cov.data(), g.npar, &g.h0,
           g.resid.data(), g.condvar.data(), &g.loglik, Qel_Garch_Stationary_True, Qel_Garch_Est_Initial_False, 0, 1e-6,
           &g.fail);
    QelErrorRecord fail{};
    std::vector<double> fcvar(5);
    g13ffc(kGn, 5, 1, 1, g.param.data(), g.param[3], fcvar.data(), g.condvar.data(), g.resid.data(), &fail);
    g.record(bits, "g13fec", join(fcvar, fail.code));
  }
}

TEST(SameBits, VectorSeries) {
  SameBits bits(table::kTable, "vector series");
  QelErrorRecord fail{};
  // The first series differenced once, neither series transformed.
  {
    const int tr[kK] = {0, 0}, id[kK] = {1, 0};
    const double delta[1] = {1.0};
    std::vector<double> w(kK * kZn);
    int nd = -1;
    g13dlc(kK, kZn, kZ, tr, id, delta, w.data(), &nd, &fail);
    bits.add("g13dlc", join(w, nd, fail.code));
  }
  // m = 5 lags of kK by kK matrices, kk = 4 values each.
  constexpr int m = 5, kk = kK * kK;
  std::vector<double> cov0(kk), covr(kk * m);
  for (const Qel_LagMatrixKind kind : {Qel_AutoCov, Qel_AutoCorr}) {
    std::vector<double> wmean(kK), r0(kk), r(kk * m);
    g13dmc(kind, kK, kZn, m, kZ, wmean.data(), r0.data(), r.data(), &fail);
    bits.add("g13dmc " + std::to_string(kind), join(wmean, r0, r, fail.code));
    // The covariance pass only saves r0 and r for Whittle's recursion; g13dnc runs on the
    // correlation pass.
    if (kind == Qel_AutoCov) {
      cov0 = r0;
      covr = r;
      continue;
    }
    int maxlag = -1;
    std::vector<double> parlag(kk * m), x(m), pvalue(m);
    g13dnc(kK, kZn, m, r0.data(), r.data(), &maxlag, parlag.data(), x.data(), pvalue.data(), &fail);
    bits.add("g13dnc", join(parlag, x, pvalue, maxlag, fail.code));
  }
  // Whittle's recursion on the autocovariances, each lag matrix transposed.
  {
    std::vector<double> c(kk * m);
    for (int l = 0; l < m; ++l)
      for (int i = 0; i < kK; ++i)
        for (int j = 0; j < kK; ++j) c[l * kk + j * kK + i] = covr[l * kk + i * kK + j];
    constexpr int nk = 3;
    std::vector<double> p(nk), v(nk), d(kk * nk), db(kk), w(kk * nk), wb(kk * nk);
    double v0 = 0;
    int nvp = -1;
    g13dbc(cov0.data(), c.data(), kK, m, nk, p.data(), &v0, v.data(), d.data(), db.data(), w.data(), wb.data(), &nvp,
           &fail);
    bits.add("g13dbc", join(p, v, d, db, w, wb, v0, nvp, fail.code));
  }
  // Partial autoregressions, and the zeros of an operator of two lags.
  {
    constexpr int mp = 3;
    int maxlag = -1;
    std::vector<double> parlag(kk * mp), se(kk * mp), qq(kk * mp), x(mp), pvalue(mp), loglhd(mp);
    g13dpc(kK, kZn, kZ, mp, &maxlag, parlag.data(), se.data(), qq.data(), x.data(), pvalue.data(), loglhd.data(),
           &fail);
    bits.add("g13dpc", join(parlag, se, qq, x, pvalue, loglhd, maxlag, fail.code));
    // Two 2 by 2 parameter matrices, one per lag, kk = 4 values each.
    const double par[2 * kk] = {0.5, 0.2, -0.3, 0.4, 0.1, -0.25, 0.15, 0.05};
    // Two lags of kK = 2 series give 2 * kK = 4 zeros, with real parts, imaginary parts and moduli
    // in separate arrays.
    std::vector<double> rr(2 * kK), ri(2 * kK), rmod(2 * kK);
    g13dxc(kK, 2, par, rr.data(), ri.data(), rmod.data(), &fail);
    bits.add("g13dxc", join(rr, ri, rmod, fail.code));
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
