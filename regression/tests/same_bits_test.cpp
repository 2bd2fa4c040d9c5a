// The regression routines' results that every build must give bit for bit
// (see testing/same_bits.h): correlation, covariance and
// cross-products, rank correlations, simple and multiple linear regression
// with their updates and residual statistics, model selection, the
// generalised linear models, constrained estimates and estimable functions,
// and robust regression and covariance with the built-in and the caller's
// weight functions.  The data are literal constants; the caller's weight
// functions use exact arithmetic only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regression/qel_g02.h"
#include "regression/tests/same_bits_table.h"
#include "testing/same_bits.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
namespace table = qel::testing::same_bits_table;

// Twelve observations of three explanatory variables (row-major) and a
// response, with case weights.
constexpr int kN = 12;
// kX is row-major with a row stride of kM, so element (i, j) sits at kX[i * kM + j]. Every call
// below passes kM as both the column count and the leading dimension.
constexpr int kM = 3;
constexpr double kX[kN * kM] = {
    1.0, 3.1, 0.5, 2.0, 4.5, -1.0, 3.0, 2.2,  1.5,  4.0,  6.0,  0.25, 5.0,  5.5, -0.75, 6.0,  7.25,  2.0,
    7.0, 8.0, 1.0, 8.0, 6.5, -1.5, 9.0, 9.75, 0.75, 10.0, 10.5, 1.25, 11.0, 9.0, -0.5,  12.0, 12.25, 2.5,
};
// kY and kW hold one entry per row of kX. Every weight is positive.
constexpr double kY[kN] = {4.2, 5.1, 7.9, 8.3, 9.4, 13.0, 13.6, 14.1, 18.2, 19.0, 19.5, 24.7};
// kW[3] is 0.5, the weight that g02btc later adds back as -0.5 to take observation 3 out again.
constexpr double kW[kN] = {1.0, 2.0, 1.0, 0.5, 1.0, 1.5, 1.0, 1.0, 2.0, 1.0, 0.5, 1.0};

// The values of one row: numbers, integers and vectors of either, in order.
void append(std::vector<double> &row, double v) { row.push_back(v); }
// An int is widened to double, so error codes, counts and ranks can share one row with the
// numbers; every int converts exactly.
void append(std::vector<double> &row, int v) { row.push_back(v); }
// A vector contributes all of its elements in place and in order; an empty vector contributes
// nothing.
void append(std::vector<double> &row, const std::vector<double> &v) { row.insert(row.end(), v.begin(), v.end()); }
void append(std::vector<double> &row, const std::vector<int> &v) { row.insert(row.end(), v.begin(), v.end()); }
// The comma fold calls append on each part from left to right, so a row's layout is the argument
// order. Equal values joined in another order give a different row.
template <class... Parts>
std::vector<double> join(const Parts &...parts) {
  std::vector<double> row;
  (append(row, parts), ...);
  return row;
}

// Copies column j of an n-row matrix whose rows are td apart. For kX with td 3 and j 1 it takes
// kX[1], kX[4], …, kX[34].
std::vector<double> column(const double *x, int n, int td, int j) {
  std::vector<double> c;
  for (int i = 0; i < n; ++i) c.push_back(x[i * td + j]);
  return c;
}

// The position of a name pointer among names (-1 for null or a stranger).
int name_index(const char *p, const char *const *names, int m) {
  // Compares addresses, not text. A name is found only when the routine hands back the very
  // pointer taken from names, and a null p never matches a non-null entry.
  for (int j = 0; j < m; ++j)
    if (p == names[j]) return j;
  return -1;
}

TEST(SameBits, CorrelationAndCrossProducts) {
  // Each bits.add in this test files a named row under the "correlation" group of table::kTable.
  SameBits bits(table::kTable, "correlation");
  // One error record serves every call in this test and is never reset here, so each row records
  // the code of the call just before it.
  QelErrorRecord fail{};

  double sw = 0.0;
  std::vector<double> mean(kM), sd(kM), r(kM * kM), v(kM * kM);
  // Passes nullptr for the variable flags and kW for the weights. The matrix r it writes is reused
  // by g02byc below, so this call must come first.
  g02bxc(kN, kM, kX, kM, nullptr, kW, &sw, mean.data(), sd.data(), r.data(), kM, v.data(), kM, &fail);
  bits.add("g02bxc weighted", join(sw, fail.code, mean, sd, r, v));

  // The flags keep variables 0 and 2 and drop variable 1. The nullptr weights make this second
  // call unweighted.
  const int sx[kM] = {1, 0, 1};
  std::vector<double> r2(kM * kM), v2(kM * kM), mean2(kM), sd2(kM);
  g02bxc(kN, kM, kX, kM, sx, nullptr, &sw, mean2.data(), sd2.data(), r2.data(), kM, v2.data(), kM, &fail);
  bits.add("g02bxc chosen", join(sw, fail.code, mean2, sd2, r2, v2));

  // p is a 2 by 2 result with a leading dimension of 2.
  std::vector<double> p(4);
  // The entries -1 mark variables 0 and 2 and the entry 1 marks variable 1. These match the counts
  // 2 and 1 passed to the call.
  const int isz[kM] = {-1, 1, -1};
  g02byc(kM, 2, 1, isz, r.data(), kM, p.data(), 2, &fail);
  bits.add("g02byc", join(p, fail.code));

  // Each centring kind adds five tagged rows, so the tag keeps the two sets of names apart.
  for (const Qel_CentringKind kind : {Qel_AboutMean, Qel_AboutZero}) {
    const std::string tag = kind == Qel_AboutMean ? " about mean" : " about zero";
    // c is a packed triangle of kM * (kM + 1) / 2 = 6 values.
    std::vector<double> wmean(kM), c(kM * (kM + 1) / 2);
    g02buc(Qel_RowMajor, kind, kN, kM, kX, kM, kW, &sw, wmean.data(), c.data(), &fail);
    bits.add("g02buc" + tag, join(sw, fail.code, wmean, c));
    // The same in column-major order, unweighted.
    std::vector<double> xt(kM * kN);
    // Transposes kX so that element (i, j) moves to xt[j * kN + i]. That is why the call passes kN
    // as the leading dimension.
    for (int i = 0; i < kN; ++i)
      for (int j = 0; j < kM; ++j) xt[j * kN + i] = kX[i * kM + j];
    std::vector<double> cmean(kM), cc(kM * (kM + 1) / 2);
    double csw = 0;
    // Passes nullptr weights, so this row is the unweighted sum in column-major layout, not a copy
    // of the weighted row.
    g02buc(Qel_ColMajor, kind, kN, kM, xt.data(), kN, nullptr, &csw, cmean.data(), cc.data(), &fail);
    bits.add("g02buc column-major" + tag, join(csw, fail.code, cmean, cc));
    // Overwrites c in place, which is why the g02buc row was added before this call.
    g02bwc(kM, c.data(), &fail);
    bits.add("g02bwc" + tag, join(c, fail.code));

    // The same sums observation by observation, then one removed again.
    double tsw = 0.0;
    // The running totals start from zero, and each call adds one observation to them.
    std::vector<double> tmean(kM, 0.0), tc(kM * (kM + 1) / 2, 0.0);
    // Each call passes one row of kX with a stride of 1 and that row's weight.
    for (int i = 0; i < kN; ++i) g02btc(kind, kM, kW[i], kX + i * kM, 1, &tsw, tmean.data(), tc.data(), &fail);
    // Snapshots the totals before the removal, because the next call updates tsw, tmean and tc in
    // place.
    const std::vector<double> all = join(tsw, tmean, tc);
    // Passes the negative weight -0.5 with row 3, {4.0, 6.0, 0.25}. The row then holds the totals
    // both before and after.
    g02btc(kind, kM, -kW[3], kX + 3 * kM, 1, &tsw, tmean.data(), tc.data(), &fail);
    bits.add("g02btc" + tag, join(all, tsw, tmean, tc, fail.code));
  }

  // Rank correlations with ties, over chosen variables and observations.
  const double xr[] = {1.0, 3.0, 2.0, 5.0, 2.0, 1.0, 4.0, 4.0, 3.0, 2.0, 2.0, 6.0, 4.0, 5.0, 1.0, 5.0,
                       6.0, 1.0, 3.0, 7.0, 3.0, 6.0, 4.0, 6.0, 7.0, 3.0, 5.0, 2.0, 8.0, 7.0, 5.0, 8.0};
  // xr is 8 observations of 4 variables, 32 values, and corr is 4 by 4 with a leading dimension of
  // 4.
  std::vector<double> corr(16);
  g02brc(8, 4, xr, 4, nullptr, nullptr, corr.data(), 4, &fail);
  bits.add("g02brc", join(corr, fail.code));
  // Keeps variables 0, 2 and 3 and every observation except 2 and 6. The output keeps its full 4
  // by 4 size.
  const int svar[] = {1, 0, 1, 1};
  const int sobs[] = {1, 1, 0, 1, 1, 1, 0, 1};
  std::vector<double> sub(16);
  g02brc(8, 4, xr, 4, svar, sobs, sub.data(), 4, &fail);
  bits.add("g02brc chosen", join(sub, fail.code));
}

TEST(SameBits, SimpleRegression) {
  SameBits bits(table::kTable, "simple");
  // x is the second variable, {3.1, 4.5, 2.2, …}.
  const std::vector<double> x = column(kX, kN, kM, 1);
  for (const Qel_CentringKind kind : {Qel_AboutMean, Qel_AboutZero}) {
    const std::string tag = kind == Qel_AboutMean ? " about mean" : " about zero";
    // The error record is declared inside the loop, so each kind starts with a zero code.
    QelErrorRecord fail{};
    double a = 0, b = 0, sa = 0, sb = 0, rsq = 0, rss = 0, df = 0;
    g02cac(kind, kN, x.data(), kY, kW, &a, &b, &sa, &sb, &rsq, &rss, &df, &fail);
    // Captured before g02cbc reuses fail, so this row holds the code of g02cac itself.
    const std::vector<double> coefficients = join(a, b, sa, sb, rsq, rss, df, fail.code);
    std::vector<double> yhat(kN), ml(kN), mh(kN), pl(kN), ph(kN), h(kN), res(kN);
    double rms = 0;
    // Writes seven vectors of length kN and rms, all recorded in one row.
    g02cbc(kind, kN, x.data(), kY, kW, 0.95, 0.9, yhat.data(), ml.data(), mh.data(), pl.data(), ph.data(), h.data(),
           res.data(), &rms, &fail);
    bits.add("g02cac" + tag, coefficients);
    bits.add("g02cbc" + tag, join(yhat, ml, mh, pl, ph, h, res, rms, fail.code));
  }
}

// A full-rank fit and its updates by observations, by variables and by a
// new response; residual statistics of the fit.
TEST(SameBits, LinearRegressionAndUpdates) {
  SameBits bits(table::kTable, "linear");
  QelErrorRecord fail{};
  // All three variables plus the mean give ip = 4 parameters. q has tdq = ip + 1 = 5 columns.
  const int sx[kM] = {1, 1, 1};
  const int ip = 4, tdq = ip + 1;
  double rss = 0, df = 0;
  // The -1 values only show whether the call wrote these outputs.
  int svd = -1, rank = -1;
  // q is zero-filled with kN + 1 rows; only the first kN * tdq = 60 values are recorded. p has 2 *
  // 4 + 16 = 24 entries and work has 16 + 15 = 31.
  std::vector<double> b(ip), se(ip), cov(ip * (ip + 1) / 2), res(kN), h(kN), q((kN + 1) * tdq, 0.0),
      p(2 * ip + ip * ip), work(ip * ip + 5 * (ip - 1));
  g02dac(Qel_MeanInclude, kN, kX, kM, kM, sx, ip, kY, kW, &rss, &df, b.data(), se.data(), cov.data(), res.data(),
         h.data(), q.data(), tdq, &svd, &rank, p.data(), 1e-6, work.data(), &fail);
  bits.add("g02dac weighted", join(rss, df, svd, rank, fail.code, b, se, cov));
  bits.add("g02dac res h", join(res, h));
  // Records the first 60 elements of q through the pointer and length overload.
  bits.add("g02dac q", q.data(), static_cast<std::size_t>(kN * tdq));

  // Residual statistics of the fit.
  std::vector<double> stats(kN * 4);
  // Passes rss / df from the fit above, with the residuals and h of that same fit.
  g02fac(kN, ip, kN, res.data(), h.data(), rss / df, stats.data(), &fail);
  bits.add("g02fac", join(stats, fail.code));

  // Refit the factorised design to a new response.
  const double y2[kN] = {3.0, 6.5, 7.0, 9.5, 8.0, 12.5, 14.0, 13.0, 17.5, 20.0, 18.5, 23.0};
  double rss2 = rss;
  // cov2 and q2 are copies, so this refit leaves q and cov unchanged for the observation updates
  // below. rss2 starts from the fit's rss.
  std::vector<double> b2(ip), se2(ip), cov2 = cov, res2(kN), q2 = q;
  g02dgc(kN, kW, &rss2, ip, rank, cov2.data(), q2.data(), tdq, svd, p.data(), y2, b2.data(), se2.data(), res2.data(),
         work.data(), &fail);
  bits.add("g02dgc", join(b2, se2, cov2, res2, rss2, fail.code));

  // Add an observation with weight 1.5 to the factorisation and re-estimate;
  // then remove it again.
  const double xnew[kM] = {6.5, 7.0, -0.25};
  // The single weight is passed by address.
  const double wnew = 1.5;
  double urss = rss;
  // Updates q itself, not a copy, so the removal below works on the factorisation that holds the
  // extra row. urss starts from the fit's rss and is updated.
  g02dcc(Qel_ObservAdd, Qel_MeanInclude, kM, sx, q.data(), tdq, ip, xnew, 1, kM, 1, 11.5, &wnew, &urss, &fail);
  // Snapshots urss before the removal call writes it again.
  const std::vector<double> added = join(urss, fail.code);
  std::vector<double> eb(ip), ese(ip), ecov(ip * (ip + 1) / 2), ep = p;
  // The factorisation holds the first ip elements of Q^T y only: the
  // updated rss is given.
  double erss = urss, edf = 0;
  int esvd = -1, erank = -1;
  // The observation count is kN + 1 after the addition.
  g02ddc(kN + 1, ip, q.data(), tdq, &erss, &edf, eb.data(), ese.data(), ecov.data(), &esvd, &erank, ep.data(), 1e-6,
         &fail);
  bits.add("g02dcc g02ddc added", join(added, eb, ese, ecov, erss, edf, esvd, erank, fail.code));
  // Removes the same row with the same response and weight that were added. urss carries on from
  // the value after the addition.
  g02dcc(Qel_ObservDel, Qel_MeanInclude, kM, sx, q.data(), tdq, ip, xnew, 1, kM, 1, 11.5, &wnew, &urss, &fail);
  erss = urss;
  // The observation count is back to kN.
  g02ddc(kN, ip, q.data(), tdq, &erss, &edf, eb.data(), ese.data(), ecov.data(), &esvd, &erank, ep.data(), 1e-6, &fail);
  bits.add("g02dcc g02ddc removed", join(eb, ese, erss, edf, fail.code));

  // Variables: fit a mean, x1 and x2 without weights, add x3, then remove
  // x1 (the second variable of the factorisation).
  const int sx12[kM] = {1, 1, 0};
  // ip3 = 3 covers the mean and two variables. vb, vse, vcov and vq have room for a fourth
  // parameter, so the variable added by g02dec fits.
  const int ip3 = 3, tdq5 = 5;
  std::vector<double> vq(kN * tdq5, 0.0), vp(2 * ip3 + ip3 * ip3 + 1, 0.0), vb(ip3 + 1), vse(ip3 + 1),
      vcov((ip3 + 1) * (ip3 + 2) / 2), vres(kN), vh(kN), vwork(ip3 * ip3 + 5 * (ip3 - 1));
  double vrss = 0, vdf = 0;
  int vsvd = -1, vrank = -1;
  // The nullptr weights make this fit unweighted.
  g02dac(Qel_MeanInclude, kN, kX, kM, kM, sx12, ip3, kY, nullptr, &vrss, &vdf, vb.data(), vse.data(), vcov.data(),
         vres.data(), vh.data(), vq.data(), tdq5, &vsvd, &vrank, vp.data(), 1e-6, vwork.data(), &fail);
  // The Durbin-Watson test of the unweighted fit's residuals.
  double d = 0, pdl = 0, pdu = 0;
  // Uses vres from the unweighted three-parameter fit, so it must come before vq is changed.
  g02fcc(kN, ip3, vres.data(), &d, &pdl, &pdu, &fail);
  bits.add("g02fcc", join(d, pdl, pdu, fail.code));
  const std::vector<double> x3 = column(kX, kN, kM, 2);
  // Extends vq in place with the third variable of kX and updates vrss.
  g02dec(kN, ip3, vq.data(), tdq5, vp.data(), nullptr, x3.data(), &vrss, 1e-6, &fail);
  const std::vector<double> appended = join(vrss, fail.code);
  // The "appended" row already holds the value from g02dec.
  vrss = 0;
  g02ddc(kN, ip3 + 1, vq.data(), tdq5, &vrss, &vdf, vb.data(), vse.data(), vcov.data(), &vsvd, &vrank, vp.data(), 1e-6,
         &fail);
  bits.add("g02dec g02ddc", join(appended, vb, vse, vrss, vdf, fail.code));
  double frss = vrss;
  // frss starts from the four-parameter fit, and vq is reduced in place.
  g02dfc(ip3 + 1, vq.data(), tdq5, 2, &frss, &fail);
  const std::vector<double> removed = join(frss, fail.code);
  double drss = 0;
  g02ddc(kN, ip3, vq.data(), tdq5, &drss, &vdf, vb.data(), vse.data(), vcov.data(), &vsvd, &vrank, vp.data(), 1e-6,
         &fail);
  // Drops the fourth entry, which is left over from the four-parameter fit, so the row records
  // only ip3 values.
  vb.resize(ip3);
  vse.resize(ip3);
  bits.add("g02dfc g02ddc", join(removed, vb, vse, drss, vdf, fail.code));
}

// A one-way classification with a mean and an indicator per level (rank
// deficient by one): the decomposition fit, its constrained estimates and
// an estimable contrast, by least squares and by the normal GLM.
TEST(SameBits, RankDeficientFits) {
  SameBits bits(table::kTable, "deficient");
  QelErrorRecord fail{};
  constexpr int n = 9, m = 3, ip = 4;
  // Each row has a single 1: rows 0–2 fall in level 0, rows 3–5 in level 1 and rows 6–8 in level
  // 2. The three indicators sum to the mean column, so the four columns have rank 3.
  const double x[n * m] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  const double y[n] = {2.5, 3.0, 4.0, 6.5, 5.0, 7.25, 9.0, 11.5, 10.0};
  const int sx[m] = {1, 1, 1};
  double rss = 0, df = 0;
  int svd = -1, rank = -1;
  std::vector<double> b(ip), se(ip), cov(ip * (ip + 1) / 2), res(n), h(n), q(n * (ip + 1)), p(2 * ip + ip * ip),
      work(ip * ip + 5 * (ip - 1));
  g02dac(Qel_MeanInclude, n, x, m, m, sx, ip, y, nullptr, &rss, &df, b.data(), se.data(), cov.data(), res.data(),
         h.data(), q.data(), ip + 1, &svd, &rank, p.data(), 1e-6, work.data(), &fail);
  bits.add("g02dac svd", join(rss, df, svd, rank, fail.code, b, se, h, p));

  // This row weights the three level parameters equally and leaves out the mean. Both g02dkc and
  // g02gkc use it.
  const double c[ip] = {0.0, 1.0, 1.0, 1.0};
  // bc is a copy, so the unconstrained b stays intact for g02dnc.
  std::vector<double> bc = b, sec(ip), covc(ip * (ip + 1) / 2);
  g02dkc(ip, 1, p.data(), c, 1, bc.data(), rss, df, sec.data(), covc.data(), &fail);
  bits.add("g02dkc", join(bc, sec, covc, fail.code));
  // With the null direction (1, -1, -1, -1) of this design, the contrast gives 0 - 1 + 0.5 + 0.5 =
  // 0. The level vector gives -1.
  const double contrast[ip] = {0.0, 1.0, -0.5, -0.5};
  const double level[ip] = {0.0, 1.0, 0.0, 0.0};
  int est = -1;
  double stat = 0, sestat = 0, t = 0;
  g02dnc(ip, rank, b.data(), cov.data(), p.data(), contrast, &est, &stat, &sestat, &t, 0.0, &fail);
  // The first call's results are kept before the second call overwrites est, stat, sestat and t.
  const std::vector<double> estimable = join(est, stat, sestat, t, fail.code);
  g02dnc(ip, rank, b.data(), cov.data(), p.data(), level, &est, &stat, &sestat, &t, 0.0, &fail);
  bits.add("g02dnc", join(estimable, est, fail.code));

  // tdv = ip + 6 = 10, so v holds 9 * 10 = 90 values.
  constexpr int tdv = ip + 6;
  double scale = 0, dev = 0, gdf = 0;
  int grank = -1;
  std::vector<double> gb(ip), gse(ip), gcov(ip * (ip + 1) / 2), v(n * tdv);
  g02gac(Qel_Iden, Qel_MeanInclude, n, x, m, m, sx, ip, y, nullptr, nullptr, &scale, 0.0, &dev, &gdf, gb.data(), &grank,
         gse.data(), gcov.data(), v.data(), tdv, 1e-10, 0, 0, nullptr, 1e-10, &fail);
  bits.add("g02gac identity", join(scale, dev, gdf, grank, fail.code, gb, gse));
  std::vector<double> gbc = gb, gsec(ip), gcovc(ip * (ip + 1) / 2);
  // Uses v and scale from the g02gac call just above, so the order matters.
  g02gkc(ip, 1, v.data(), tdv, c, 1, gbc.data(), scale, gsec.data(), gcovc.data(), &fail);
  bits.add("g02gkc", join(gbc, gsec, gcovc, fail.code));
  g02gnc(ip, grank, gb.data(), gcov.data(), v.data(), tdv, contrast, &est, &stat, &sestat, &t, 0.0, &fail);
  bits.add("g02gnc", join(est, stat, sestat, t, fail.code));
}

TEST(SameBits, ModelSelection) {
  SameBits bits(table::kTable, "selection");
  QelErrorRecord fail{};
  // The row records positions in this array, never addresses, because addresses differ between
  // builds.
  const char *names[kM] = {"x1", "x2", "x3"};
  const int sx[kM] = {1, 1, 1};
  int nmod = 0;
  // Zero-initialised, so slots the routine leaves unwritten stay null and map to -1.
  const char *model[12] = {};
  // 8 is 2^kM, the number of subsets of three variables.
  std::vector<double> rss(8);
  std::vector<int> nterms(8), mrank(8);
  g02eac(Qel_RowMajor, Qel_MeanInclude, kN, kM, kX, kM, names, sx, kY, kW, &nmod, model, rss.data(), nterms.data(),
         mrank.data(), &fail);
  std::vector<int> in_model;
  // Converts every returned pointer to its index in names.
  for (const char *name : model) in_model.push_back(name_index(name, names, kM));
  bits.add("g02eac", join(nmod, fail.code, rss, nterms, mrank, in_model));

  // R^2 and Cp of every model, with the null model's rss as the total and
  // the full model's mean square as sigma^2.
  double tss = 0, full = 0;
  int full_terms = 0;
  // Takes tss from the model with no terms and full from the model with all kM terms.
  for (int i = 0; i < nmod; ++i) {
    if (nterms[i] == 0) tss = rss[i];
    if (nterms[i] == kM) full = rss[i], full_terms = nterms[i];
  }
  // With kN = 12 and 3 terms, the divisor is 12 - 3 - 1 = 8. If no full model was found, full and
  // full_terms stay 0 and sigsq is 0.
  const double sigsq = full / (kN - full_terms - 1);
  std::vector<double> rsq(nmod), cp(nmod);
  g02ecc(Qel_MeanInclude, kN, sigsq, tss, nmod, nterms.data(), rss.data(), rsq.data(), cp.data(), &fail);
  bits.add("g02ecc", join(rsq, cp, fail.code));

  // Forward selection with x2 forced, step by step: both candidates pass
  // fin, and a third call finds none left.
  const int sxf[kM] = {1, 2, 1};
  const int maxip = kM + 1;
  int istep = 0, addvar = -1, nterm = -1, idf = -1, ifr = -1;
  const char *newvar = nullptr;
  double chrss = 0, f = 0, frss = 0;
  const char *fmodel[maxip] = {}, *free_vars[maxip] = {};
  // q has kN rows and a leading dimension of maxip + 2 = 6, which is 72 values. p has 5.
  std::vector<double> exss(maxip), q(kN * (maxip + 2)), p(maxip + 1);
  // istep, q, p and fmodel carry over from one call to the next, so the steps must run in order on
  // the same arrays.
  for (int step = 0; step < 3; ++step) {
    g02eec(Qel_RowMajor, &istep, Qel_MeanInclude, kN, kM, kX, kM, names, sxf, maxip, kY, nullptr, 2.0, &addvar, &newvar,
           &chrss, &f, fmodel, &nterm, &frss, &idf, &ifr, free_vars, exss.data(), q.data(), maxip + 2, p.data(), &fail);
    const std::string tag = " step " + std::to_string(step);
    // Only the first two entries of fmodel are recorded, as indices.
    bits.add("g02eec" + tag, join(chrss, f, frss, exss, istep, addvar, name_index(newvar, names, kM), nterm, idf, ifr,
                                  name_index(fmodel[0], names, kM), name_index(fmodel[1], names, kM), fail.code));
    // Stops after a call that returns addvar 0 or a nonzero code.
    if (addvar == 0 || fail.code != 0) break;
  }
  // Records q and p as they stand after the last step that ran.
  bits.add("g02eec q p", join(q, p));
}

// One generalised linear model fit, recorded as two rows.
struct Glm {
  double scale = 0, dev = 0, df = 0;
  int rank = -1;
  std::vector<double> b, se, cov, v;
  QelErrorRecord fail{};
  // v has n * (ip + 6) values, matching the leading dimension each call passes: 9 for ip 3 and 8
  // for ip 2.
  Glm(int n, int ip) : b(ip), se(ip), cov(ip * (ip + 1) / 2), v(n * (ip + 6)) {}
  // Every field except v goes into one row, and v goes into a second row named with a " v" suffix.
  void record(SameBits &bits, const std::string &name) const {
    bits.add(name, join(scale, dev, df, rank, fail.code, b, se, cov));
    bits.add(name + " v", v);
  }
};

TEST(SameBits, GeneralisedLinearModels) {
  SameBits bits(table::kTable, "glm");
  // sx1 keeps variable 0 only (ip 2 with the mean), and sx13 keeps variables 0 and 2 (ip 3).
  const int sx1[kM] = {1, 0, 0}, sx13[kM] = {1, 0, 1};
  // Every trial count is 10, and every entry of successes is at most 10.
  const double t[kN] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};
  const double successes[kN] = {1, 1, 2, 3, 3, 5, 5, 6, 8, 8, 9, 9};
  const double counts[kN] = {2, 3, 1, 5, 4, 7, 6, 9, 8, 12, 11, 15};
  const double offset[kN] = {0.0, 0.125, -0.125, 0.25, 0.0, -0.25, 0.0, 0.125, 0.0, -0.125, 0.25, 0.0};

  for (const Qel_LinkFunction link : {Qel_Logistic, Qel_Probit, Qel_Compl}) {
    Glm g(kN, 3);
    g02gbc(link, Qel_MeanInclude, kN, kX, kM, kM, sx13, 3, successes, t, kW, nullptr, &g.dev, &g.df, g.b.data(),
           &g.rank, g.se.data(), g.cov.data(), g.v.data(), 9, 1e-10, 50, 0, nullptr, 0.0, &g.fail);
    // The name uses the enum's numeric value, so renumbering the enum would rename these rows.
    g.record(bits, "g02gbc link " + std::to_string(link));
  }
  {
    Glm g(kN, 2);
    // Passes offset and no weights. The "sqrt weighted" fit below passes weights and no offset.
    g02gcc(Qel_Log, Qel_MeanInclude, kN, kX, kM, kM, sx1, 2, counts, nullptr, offset, 0.0, &g.dev, &g.df, g.b.data(),
           &g.rank, g.se.data(), g.cov.data(), g.v.data(), 8, 1e-10, 50, 0, nullptr, 0.0, &g.fail);
    g.record(bits, "g02gcc log offset");
  }
  {
    Glm g(kN, 3);
    g02gcc(Qel_Sqrt, Qel_MeanInclude, kN, kX, kM, kM, sx13, 3, counts, kW, nullptr, 0.0, &g.dev, &g.df, g.b.data(),
           &g.rank, g.se.data(), g.cov.data(), g.v.data(), 9, 1e-10, 50, 0, nullptr, 0.0, &g.fail);
    g.record(bits, "g02gcc sqrt weighted");
  }
  {
    Glm g(kN, 2);
    g02gdc(Qel_Log, Qel_MeanInclude, kN, kX, kM, kM, sx1, 2, kY, nullptr, nullptr, &g.scale, 0.0, &g.dev, &g.df,
           g.b.data(), &g.rank, g.se.data(), g.cov.data(), g.v.data(), 8, 1e-10, 50, 0, nullptr, 0.0, &g.fail);
    g.record(bits, "g02gdc log");
  }
  {
    Glm g(kN, 2);
    g02gdc(Qel_Reci, Qel_MeanInclude, kN, kX, kM, kM, sx1, 2, kY, kW, nullptr, &g.scale, 0.0, &g.dev, &g.df, g.b.data(),
           &g.rank, g.se.data(), g.cov.data(), g.v.data(), 8, 1e-10, 50, 0, nullptr, 0.0, &g.fail);
    g.record(bits, "g02gdc reciprocal weighted");
  }
  {
    Glm g(kN, 3);
    // Sets scale before the call. This is the only fit that passes a nonzero value, 0.5, after the
    // scale.
    g.scale = 1.5;
    g02gac(Qel_Expo, Qel_MeanInclude, kN, kX, kM, kM, sx13, 3, kY, kW, nullptr, &g.scale, 0.5, &g.dev, &g.df,
           g.b.data(), &g.rank, g.se.data(), g.cov.data(), g.v.data(), 9, 1e-10, 50, 0, nullptr, 0.0, &g.fail);
    g.record(bits, "g02gac power 0.5 scale given");
  }
}

// Design with a constant column and an outlying response for robust
// regression.
constexpr int kRn = 10;
// The first column is the constant 1. The second runs from 1 to 9 and then jumps to 15.
constexpr double kRx[kRn * 2] = {1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, 1, 9, 1, 15};
// Entry 6 (30.0) is far above its neighbours.
constexpr double kRy[kRn] = {2.1, 3.9, 6.2, 7.8, 10.1, 12.2, 30.0, 15.9, 18.1, 27.5};

TEST(SameBits, RobustRegression) {
  SameBits bits(table::kTable, "robust");
  struct Case {
    Qel_RegressionKind reg;
    Qel_PsiKind psi;
    Qel_SigmaKind sigma;
    Qel_CovMatKind cov;
    double cucv;
  };
  // The seven cases give seven distinct tags, because no two share reg, psi and sigma.
  const Case cases[] = {
      {Qel_HuberReg, Qel_HuberFun, Qel_SigmaRes, Qel_CovMatAve, 0.0},
      {Qel_HuberReg, Qel_HampelFun, Qel_SigmaChi, Qel_CovMatObs, 0.0},
      {Qel_MallowsReg, Qel_HuberFun, Qel_SigmaChi, Qel_CovMatAve, 3.0},
      {Qel_MallowsReg, Qel_AndrewFun, Qel_SigmaRes, Qel_CovMatObs, 3.0},
      {Qel_SchweppeReg, Qel_HuberFun, Qel_SigmaChi, Qel_CovMatAve, 2.0},
      {Qel_SchweppeReg, Qel_TukeyFun, Qel_SigmaRes, Qel_CovMatObs, 2.0},
      {Qel_HuberReg, Qel_Lsq, Qel_SigmaConst, Qel_CovMatAve, 0.0},
  };
  // The three constants are passed unchanged in every case.
  const double hpsi[3] = {1.5, 3.0, 4.5};
  for (const Case &c : cases) {
    const std::string tag = " " + std::to_string(c.reg) + " " + std::to_string(c.psi) + " " + std::to_string(c.sigma);
    QelErrorRecord fail{};
    // theta starts at zero and sigma at 1 in every case. cm is 2 by 2 with a leading dimension of
    // 2.
    double theta[2] = {0.0, 0.0}, sigma = 1.0, cm[4] = {}, info[4] = {};
    std::vector<double> rs(kRn), wgt(kRn);
    g02hac(c.reg, c.psi, c.sigma, c.cov, kRn, 2, kRx, 2, kRy, 1.5, hpsi, c.cucv, 1.5, theta, &sigma, cm, 2, rs.data(),
           wgt.data(), 5e-5, 50, 0, nullptr, info, &fail);
    // The raw arrays are wrapped in vectors so that join appends all four values of each.
    bits.add("g02hac" + tag, join(theta[0], theta[1], sigma, std::vector<double>(cm, cm + 4),
                                  std::vector<double>(info, info + 4), fail.code, rs, wgt));
  }
}

// The caller's functions, in exact arithmetic: Huber's psi with the
// constant in comm, its derivative, and the chi function min(t^2, c^2)/2.
double user_psi(double t, void *comm) {
  // comm points to a single double, 1.5 in the tests. For example, user_psi(2.0) = 1.5 and
  // user_psi(-0.5) = -0.5.
  const double c = *static_cast<double *>(comm);
  return t > c ? c : (t < -c ? -c : t);
}
double user_psp(double t, void *comm) {
  const double c = *static_cast<double *>(comm);
  // Returns 1 on the closed interval [-c, c], so t = c exactly gives 1.
  return (t > c || t < -c) ? 0.0 : 1.0;
}
double user_chi(double t, void *comm) {
  const double c = *static_cast<double *>(comm);
  // Clamps t to [-c, c]. With c = 1.5 and t = 2, u = 1.5 and the result is 2.25 / 2 = 1.125, which
  // is exact.
  const double u = (t > c || t < -c) ? c : t;
  return u * u / 2.0;
}
// A leverage weight: 1 up to the constant in comm, (c / t)^2 beyond.
double user_leverage(double t, void *comm) {
  const double c = *static_cast<double *>(comm);
  // With c = 2 and t = 4 the result is (0.5)^2 = 0.25. Any t ≤ c, including negative t, gives 1.
  return t <= c ? 1.0 : (c / t) * (c / t);
}

TEST(SameBits, RobustRegressionUserFunctions) {
  SameBits bits(table::kTable, "robust user");
  // c is the comm for user_chi and user_psi in both routines below.
  double c = 1.5;
  // Leverage weights, then the Mallows fit with them.
  std::vector<double> a = {1.0, 0.0, 1.0}, z(kRn);
  // lev is passed both as an argument and as comm to user_leverage, which reads its current value.
  double lev = 2.0;
  int nit = -1;
  QelErrorRecord fail{};
  g02hbc(Qel_RowMajor, user_leverage, kRn, 2, kRx, 2, a.data(), z.data(), 0.9, 0.9, 1e-8, 100, 0, nullptr, &nit, &lev,
         &fail);
  bits.add("g02hbc", join(a, z, nit, fail.code));
  std::vector<double> wgt(kRn);
  // Applies the same function and constant to z, so each weight is 1 or (2 / z[i])^2 when lev is
  // still 2.
  for (int i = 0; i < kRn; ++i) wgt[i] = user_leverage(z[i], &lev);

  struct Case {
    Qel_RegressionKind reg;
    Qel_SigmaKind sigma;
    double beta;
  };
  // Each regression kind is paired with one sigma kind, and beta changes with the sigma kind.
  for (const Case k :
       {Case{Qel_HuberReg, Qel_SigmaRes, 0.6744897501962756}, Case{Qel_HuberReg, Qel_SigmaChi, 0.35},
        Case{Qel_MallowsReg, Qel_SigmaChi, 0.35}, Case{Qel_SchweppeReg, Qel_SigmaRes, 0.6744897501962756}}) {
    const std::string tag = " " + std::to_string(k.reg) + " " + std::to_string(k.sigma);
    double theta[2] = {0.0, 0.0}, sigma = 1.0;
    int rank = -1;
    std::vector<double> rs(kRn);
    // Every case, Huber included, passes the same wgt. theta and sigma restart for each case, but
    // nit and fail carry over.
    g02hdc(Qel_RowMajor, user_chi, user_psi, 1.0, k.beta, k.reg, k.sigma, kRn, 2, kRx, 2, kRy, wgt.data(), theta, &rank,
           &sigma, rs.data(), 1e-8, 5e-6, 100, 0, nullptr, &nit, &c, &fail);
    const std::vector<double> fit = join(theta[0], theta[1], sigma, rank, nit, fail.code, rs);
    // comm_arr has 2 * (10 + 3) + 2 * 10 = 46 entries.
    std::vector<double> cov(4), comm_arr(2 * (kRn + 3) + 2 * kRn);
    // Uses sigma and rs from the g02hdc call just above, so the two calls must stay in this order.
    g02hfc(Qel_RowMajor, user_psi, user_psp, k.reg, Qel_CovMatAve, sigma, kRn, 2, kRx, 2, rs.data(), wgt.data(),
           cov.data(), 2, comm_arr.data(), &c, &fail);
    bits.add("g02hdc g02hfc" + tag, join(fit, cov, fail.code));
  }
}

// Weights of the robust covariance routines, in exact arithmetic:
// u(t) = 1 up to a, a^2/t^2 beyond; w(t) = 1 up to b, b/t beyond; the
// constants a and b in comm.
void user_ucv(double t, double *u, double *ud, double *w, double *wd, void *comm) {
  // comm points to two doubles, a then b.
  const double *k = static_cast<double *>(comm);
  const double a = k[0], b = k[1];
  // The test is inclusive. With a = 2.5 and t = 5: u = 6.25 / 25 = 0.25 and ud = -12.5 / 125 =
  // -0.1.
  if (t <= a) {
    *u = 1.0;
    *ud = 0.0;
  } else {
    *u = a * a / (t * t);
    *ud = -2.0 * a * a / (t * t * t);
  }
  // With b = 2 and t = 4: w = 0.5 and wd = -2 / 16 = -0.125.
  if (t <= b) {
    *w = 1.0;
    *wd = 0.0;
  } else {
    *w = b / t;
    *wd = -b / (t * t);
  }
}
void user_ucv_pair(double t, double *u, double *w, void *comm) {
  // Computes both derivatives through user_ucv and discards them.
  double ud = 0, wd = 0;
  user_ucv(t, u, &ud, w, &wd, comm);
}

// Robust covariance of three variables with a gross error in row 5.
constexpr int kCn = 10;
// Row 5, {9.5, 6.0, 1.0}, breaks the pattern of the other rows.
constexpr double kCx[kCn * 3] = {3.4, 1.2, 5.0, 2.8, 0.9, 4.6, 3.9, 1.6, 5.5, 3.1, 1.1, 4.9, 2.5, 0.7, 4.1,
                                 9.5, 6.0, 1.0, 3.6, 1.4, 5.2, 3.0, 1.0, 4.8, 4.1, 1.8, 5.9, 2.7, 0.8, 4.4};

TEST(SameBits, RobustCovariance) {
  SameBits bits(table::kTable, "robust covariance");
  // Each value of eps gives one row, with the row name chosen by comparing eps to 0.0.
  for (const double eps : {0.0, 0.125}) {
    QelErrorRecord fail{};
    std::vector<double> cov(6), theta(3);
    int nit = -1;
    g02hkc(kCn, 3, kCx, 3, eps, cov.data(), theta.data(), 100, 0, nullptr, 5e-5, &nit, &fail);
    bits.add(eps == 0.0 ? "g02hkc eps 0" : "g02hkc eps 0.125", join(cov, theta, nit, fail.code));
  }
  // k becomes a = 2.5 and b = 2.0 in user_ucv.
  double k[2] = {2.5, 2.0};
  // Both values of v_choice run with both function forms, giving four rows.
  for (const int v_choice : {0, 1}) {
    for (const bool pair : {false, true}) {
      const std::string tag = std::string(pair ? "g02hmc" : "g02hlc") + " v " + std::to_string(v_choice);
      QelErrorRecord fail{};
      // a holds six values, a packed 3 by 3 triangle. Every run starts from the same a and theta.
      std::vector<double> cov(6), a = {1.5, 0.0, 2.5, 0.0, 0.0, 2.0}, wt(kCn), theta = {3.2, 1.2, 4.8};
      int nit = -1;
      if (pair)
        g02hmc(Qel_RowMajor, user_ucv_pair, v_choice, kCn, 3, kCx, 3, cov.data(), a.data(), wt.data(), theta.data(),
               0.9, 0.9, 150, 0, nullptr, 5e-5, &nit, k, &fail);
      else
        g02hlc(Qel_RowMajor, user_ucv, v_choice, kCn, 3, kCx, 3, cov.data(), a.data(), wt.data(), theta.data(), 0.9,
               0.9, 150, 0, nullptr, 5e-5, &nit, k, &fail);
      bits.add(tag, join(cov, a, theta, wt, nit, fail.code));
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
