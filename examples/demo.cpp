// Loads libqel.dl through the stand-in host and calls exports of every
// chapter the way a script would, printing what comes back: machine
// constants (x02), allocation, enum names and text output (x04), special
// functions of real and complex argument (s), a Normal tail probability and
// deviate (g01), seeded random numbers (g05), a median and MAD (g07), a
// sign test (g08), tied data merged for smoothing (g10), a two-way table
// (g11), a survivor function (g12), a linear regression (g02), a non-metric
// scaling (g03), and a failing call whose script error handler prints the
// message.  The test "demo" matches the
// values against independent references (examples/CMakeLists.txt).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qel.h"
#include "zu.h"

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : QEL_LIBRARY_PATH;
  zu::Library lib(path);
  if (!lib.ok()) {
    std::fprintf(stderr, "demo: cannot load %s: %s\n", path, lib.error().c_str());
    return 1;
  }
  std::printf("Loaded %s\n\n", path);

  zu::ArgList none;
  std::printf("Machine constants (x02)\n");
  std::printf("  x02ajc (machine precision) = %.17g\n", lib.call<double>("x02ajc_zudl", none));
  std::printf("  x02akc (safe minimum)      = %.17g\n", lib.call<double>("x02akc_zudl", none));
  std::printf("  x02alc (largest double)    = %.17g\n\n", lib.call<double>("x02alc_zudl", none));

  std::printf("Allocation (x04)\n");
  zu::ArgList alloc;
  alloc.i32(10 * static_cast<int>(sizeof(double)));
  auto *v = static_cast<double *>(lib.call<void *>("x04bbc_zudl", alloc));
  std::printf("  x04bbc(80)  -> %s\n", v ? "a block of 10 doubles" : "null");
  if (v == nullptr) return 1;
  for (int k = 0; k < 10; ++k) v[k] = k * k;
  zu::ArgList grow;
  grow.ptr(v).i32(20 * static_cast<int>(sizeof(double)));
  v = static_cast<double *>(lib.call<void *>("x04bcc_zudl", grow));
  std::printf("  x04bcc(160) -> %s; v[9] = %g kept\n", v ? "a block of 20 doubles" : "null", v ? v[9] : 0.0);
  void *block = v;
  zu::ArgList release;
  release.ptr(&block);
  lib.call<void>("x04bdc_zudl", release);
  std::printf("  x04bdc      -> pointer is now %s\n\n", block == nullptr ? "null" : "not null");

  std::printf("Special functions (s; error record passed as null)\n");
  struct {
    const char *name;
    double x;
    bool with_record;
  } calls[] = {{"s15abc", 1.96, false}, {"s15adc", 0.5, false}, {"s14abc", 10.0, true}, {"s14aac", 4.5, true}};
  for (const auto &c : calls) {
    zu::ArgList args;
    args.f64(c.x);
    if (c.with_record) args.ptr(nullptr);
    std::string name = std::string(c.name) + "_zudl";
    std::printf("  %s(%g) = %.17g\n", c.name, c.x, lib.call<double>(name.c_str(), args));
  }
  // Bessel functions J_nu(z), nu = 0 and 1, of the complex z = 1 + i.
  QelComplex j[2] = {};
  int underflows = -1;
  zu::ArgList dec;
  dec.f64(0.0).cplx(1.0, 1.0).i32(2).i32(Qel_UnscaleRes).ptr(j).ptr(&underflows).ptr(nullptr);
  lib.call<void>("s17dec_zudl", dec);
  for (int k = 0; k < 2; ++k)
    std::printf("  s17dec: J_%d(1+i) = %.17g %+.17gi\n", k, j[k].re, j[k].im);
  std::printf("  (%d of them underflowed)\n\n", underflows);

  std::printf("Normal distribution (g01)\n");
  QelErrorRecord record{};
  zu::ArgList eac;
  eac.i32(Qel_UpperTail).f64(1.96).ptr(&record);
  std::printf("  g01eac: P(Z > 1.96)          = %.17g\n", lib.call<double>("g01eac_zudl", eac));
  zu::ArgList fac;
  fac.i32(Qel_LowerTail).f64(0.975).ptr(&record);
  std::printf("  g01fac: z with P(Z <= z) = 0.975: z = %.17g\n\n", lib.call<double>("g01fac_zudl", fac));

  std::printf("Random numbers (g05)\n");
  zu::ArgList seed;
  seed.i32(1);
  lib.call<void>("g05cbc_zudl", seed);
  std::printf("  g05cbc(1), then g05cac three times:");
  for (int k = 0; k < 3; ++k) std::printf(" %.17g", lib.call<double>("g05cac_zudl", none));
  std::vector<double> normals(3);
  for (double &x : normals) {
    zu::ArgList ddc;
    ddc.f64(10.0).f64(2.0);
    x = lib.call<double>("g05ddc_zudl", ddc);
  }
  std::printf("\n  g05ddc(10, 2) three times:");
  for (double x : normals) std::printf(" %.10g", x);
  std::printf("\n\n");

  std::printf("Robust estimation (g07)\n");
  const double sample[] = {5, 1, 3, 9, 2, 7, 4};
  double sorted[7] = {};
  double median = 0, mad = 0, scaled_mad = 0;
  zu::ArgList dac;
  dac.i32(7).ptr(sample).ptr(sorted).ptr(&median).ptr(&mad).ptr(&scaled_mad).ptr(&record);
  lib.call<void>("g07dac_zudl", dac);
  std::printf("  g07dac of {5, 1, 3, 9, 2, 7, 4}: median %g, MAD %g, scaled MAD %.15g\n\n", median, mad,
              scaled_mad);

  std::printf("Nonparametric tests (g08)\n");
  // Ten untied pairs, one of them with x < y, and two tied pairs.
  double before[12], after[12];
  for (int i = 0; i < 12; ++i) {
    before[i] = i + 1;
    after[i] = i >= 10 ? before[i] : before[i] + (i == 3 ? 1 : -1);
  }
  int below = -1, untied = -1;
  double sign_p = -1;
  zu::ArgList aac;
  aac.i32(12).ptr(before).ptr(after).ptr(&below).ptr(&sign_p).ptr(&untied).ptr(&record);
  lib.call<void>("g08aac_zudl", aac);
  std::printf("  g08aac sign test: %d of %d untied pairs below, p = %.10g\n\n", below, untied, sign_p);

  std::printf("Smoothing (g10)\n");
  const double xs[] = {3, 1, 3, 2}, ys[] = {4, 1, 6, 2};
  int distinct_x = -1;
  double xsort[4] = {}, ysort[4] = {}, wwt[4] = {}, rss = -1;
  zu::ArgList zac;
  zac.i32(4).ptr(xs).ptr(ys).ptr(nullptr).ptr(&distinct_x).ptr(xsort).ptr(ysort).ptr(wwt).ptr(&rss).ptr(&record);
  lib.call<void>("g10zac_zudl", zac);
  std::printf("  g10zac of x {3, 1, 3, 2}, y {4, 1, 6, 2}: %d distinct x, mean y", distinct_x);
  for (int k = 0; k < distinct_x; ++k) std::printf(" %g", ysort[k]);
  std::printf(", rss %g\n\n", rss);

  std::printf("Contingency tables (g11)\n");
  const int table[] = {3, 1, 1, 3};
  double expected[4] = {}, contrib[4] = {};
  double table_p = -1, chisq = -1, lrstat = -1, table_df = -1;
  zu::ArgList aac11;
  aac11.i32(2).i32(2).ptr(table).i32(2).ptr(expected).ptr(contrib).ptr(&table_p).ptr(&chisq).ptr(&lrstat)
      .ptr(&table_df).ptr(&record);
  lib.call<void>("g11aac_zudl", aac11);
  std::printf("  g11aac of {{3, 1}, {1, 3}}: Yates' chi-square %g on %g degree of freedom\n\n", chisq, table_df);

  std::printf("Survival analysis (g12)\n");
  // Five times, the third and the fifth censored.
  const double times[] = {1, 2, 2, 3, 4};
  const int censored[] = {0, 0, 1, 0, 1};
  int distinct = -1;
  double etime[5] = {}, surv[5] = {}, se[5] = {};
  zu::ArgList aac12;
  aac12.i32(5).ptr(times).ptr(censored).ptr(nullptr).ptr(&distinct).ptr(etime).ptr(surv).ptr(se).ptr(&record);
  lib.call<void>("g12aac_zudl", aac12);
  std::printf("  g12aac survivor function:");
  for (int k = 0; k < distinct; ++k) std::printf(" S(%g) = %g", etime[k], surv[k]);
  std::printf("\n\n");

  std::printf("Regression (g02)\n");
  // y = 1 + 0.8 x with residuals 0.2, 0.4, -1.4, 0.8.
  const double gx[] = {1, 2, 3, 4}, gy[] = {2, 3, 2, 5};
  const int gsx[] = {1};
  double grss = -1, gdf = -1, gb[2] = {}, gse[2] = {}, gcov[3] = {}, gres[4] = {}, gh[4] = {}, gq[12] = {},
         gp[8] = {}, gwork[10] = {};
  int gsvd = -1, grank = -1;
  zu::ArgList dac02;
  dac02.i32(Qel_MeanInclude).i32(4).ptr(gx).i32(1).i32(1).ptr(gsx).i32(2).ptr(gy).ptr(nullptr).ptr(&grss)
      .ptr(&gdf).ptr(gb).ptr(gse).ptr(gcov).ptr(gres).ptr(gh).ptr(gq).i32(3).ptr(&gsvd).ptr(&grank).ptr(gp)
      .f64(1e-6).ptr(gwork).ptr(&record);
  lib.call<void>("g02dac_zudl", dac02);
  std::printf("  g02dac of y {2, 3, 2, 5} on x {1, 2, 3, 4}: b = %.10g %.10g, rss %.10g on %g df\n\n", gb[0], gb[1],
              grss, gdf);

  std::printf("Multivariate methods (g03)\n");
  // The dissimilarities of the corners of a unit square (sides 1, diagonals
  // 1.5) are realised exactly by a square: the scaling reaches STRESS 0.
  const double dsq[] = {1, 1.5, 1, 1, 1.5, 1};
  double conf[] = {0.1, -0.1, 1.2, 0.1, 0.9, 1.1, -0.2, 0.8}, mds_stress = -1, mds_fit[24] = {};
  zu::ArgList fcc;
  fcc.i32(Qel_Stress).i32(4).i32(2).ptr(dsq).ptr(conf).i32(2).ptr(&mds_stress).ptr(mds_fit).ptr(nullptr)
      .ptr(&record);
  lib.call<void>("g03fcc_zudl", fcc);
  std::printf("  g03fcc of the corners of a square: code %d, STRESS %.6f\n\n", record.code, mds_stress);
  std::printf("Analysis of variance (g04)\n");
  // Two treatments of three plots, {1, 2, 3} and {5, 6, 7}: treatment SS
  // 3 (2^2 + 2^2) = 24 on 1 df, residual SS 4 on 4 df, F = 24.
  const double ay[] = {1, 2, 3, 5, 6, 7};
  const int ait[] = {1, 1, 1, 2, 2, 2};
  double agrand = -1, atm[2] = {}, atable[20] = {}, ac[4] = {}, aresid[6] = {}, aeff[2] = {};
  int areps[2] = {};
  zu::ArgList bbc;
  bbc.i32(6).ptr(ay).i32(Qel_NoBlocks).i32(0).i32(2).ptr(ait).ptr(&agrand).ptr(nullptr).ptr(atm).ptr(atable)
      .ptr(ac).i32(2).ptr(areps).ptr(aresid).ptr(aeff).f64(0.0).i32(0).ptr(&record);
  lib.call<void>("g04bbc_zudl", bbc);
  std::printf("  g04bbc of {1, 2, 3} against {5, 6, 7}: F %g on %g and %g df\n\n", atable[8], atable[5], atable[10]);
  std::printf("Time series (g13)\n");
  // Squares 1, 4, ..., 100: first differences 3, 5, 7, ..., their
  // differences at lag 4 all 8.
  const double tsq[] = {1, 4, 9, 16, 25, 36, 49, 64, 81, 100};
  double txd[10] = {};
  int tnxd = -1;
  zu::ArgList aac13;
  aac13.ptr(tsq).i32(10).i32(1).i32(1).i32(4).ptr(txd).ptr(&tnxd).ptr(&record);
  lib.call<void>("g13aac_zudl", aac13);
  std::printf("  g13aac of the squares 1..100, d = 1, ds = 1, s = 4:");
  for (int k = 0; k < tnxd; ++k) std::printf(" %g", txd[k]);
  std::printf("\n");
  // One step of the square root covariance filter for x' = x + w, y = x + v
  // with unit variances: gain 1/2, predicted variance 1 + 1 - 1/2.
  const double kone = 1.0;
  double ks = 1.0, kgain = 0.0, kh = 0.0;
  zu::ArgList eac13;
  eac13.i32(1).i32(1).i32(1).ptr(&ks).i32(1).ptr(&kone).i32(1).ptr(&kone).i32(1).ptr(nullptr).i32(1).ptr(&kone)
      .i32(1).ptr(&kone).i32(1).ptr(&kgain).i32(1).ptr(&kh).i32(1).f64(0.0).ptr(&record);
  lib.call<void>("g13eac_zudl", eac13);
  std::printf("  g13eac scalar random walk: gain %g, predicted variance %g\n\n", kgain, ks * ks);

  std::printf("Enum names (x04)\n");
  for (int value : {101, 1027, 1601}) {
    char buffer[64] = {0};
    zu::ArgList args;
    args.i32(value).ptr(buffer);
    lib.call<char *>("x04mcc_zudl", args);
    std::printf("  x04mcc(%d) = %s\n", value, buffer);
  }

  std::printf("\nText output (x04)\n");
  zu::ArgList text;
  text.ptr(nullptr).str("  x04bay wrote this line on standard output\n");
  lib.call<void>("x04bay_zudl", text);

  // The script's error handler (message, code, routine), named by the
  // record; the library calls it back through the host at every report.
  std::printf("\nA failing call with the script's error handler\n");
  void *handler = zu::register_function("v:sis", [](const std::vector<zu::Value> &args, zu::Value &) {
    if (args[1].i != QE_NOERROR)
      std::printf("  handler: %s reports code %d:\n%s\n", args[2].s.c_str(), args[1].i, args[0].s.c_str());
  });
  QelErrorRecord with_handler{};
  with_handler.handler = reinterpret_cast<QelErrorHandler>(handler);
  zu::ArgList refused;
  refused.i32(Qel_LowerTail).f64(1.5).ptr(&with_handler);
  std::printf("  g01fac(lower tail, 1.5)\n");
  lib.call<double>("g01fac_zudl", refused);
  zu::unregister_function(handler);

  std::printf("\nEvery exported chapter answered.\n");
  return 0;
}
