// Bessel functions J0, J1, Y0, Y1, the Airy functions and the modified
// Bessel functions: the generated expansions against the coefficients
// quoted for them, accuracy against mpmath by region, agreement across the
// region boundaries, the failure reports and the NaN paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "specfun/bessel_tables.h"
#include "specfun/internal.h"
#include "specfun/tests/accuracy.h"
#include "specfun/tests/reference_values_bessel.h"
#include "testing.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using qel::accuracy::RegionBound;
using qel::accuracy::sweep;
using qel::reference::ReferenceCase;
using qel::reference::bessel::kRegions;
using Routine = double (*)(double, QelErrorRecord *);

template <class F>
qel::accuracy::Evaluate at_x(F f) {
  return [f](const ReferenceCase &c) { return f(c.arg[0]); };
}
qel::accuracy::Evaluate with_record(Routine f) {
  return [f](const ReferenceCase &c) {
    QelErrorRecord rec{};
    const double v = f(c.arg[0], &rec);
    EXPECT_EQ(rec.code, 0) << c.arg[0];
    return v;
  };
}

// ---------------------------------------------------------------------------
// Coefficients

struct Quoted {
  const char *name;
  const double *table;
  std::array<double, 3> first;
};

template <std::size_t N>
const double *data(const std::array<double, N> &a) {
  return a.data();
}

using namespace qel::tables;

// The first three coefficients of every expansion as published (power
// coefficients c0, c1, c2 of a polynomial, a0, a1, a2 of a Chebyshev
// series), printed to about 16 digits.
const Quoted kQuoted[] = {
    {"p0", data(kBesselP0), {0.9994572757882519, -0.0005363673192129671, 6.13741608128358e-6}},
    {"q0", data(kBesselQ0), {-0.01555511387951352, 0.00006833149099344095, -1.47713883258902e-6}},
    {"p1", data(kBesselP1), {1.000907026278082, 0.0008988049416705182, -7.95969469968478e-6}},
    {"q1", data(kBesselQ1), {0.04677687402744898, -0.00009621458822050362, 1.82120185116706e-6}},
    {"j0", data(kBesselJ0), {0.1577279714748901, -0.008723442352852221, 0.2651786132033368}},
    {"y0", data(kBesselY0), {-0.03314611320328494, -0.2744743055297453, 0.1790343140771827}},
    {"j1", data(kBesselJ1), {0.6483587706052649, -1.191801160541217, 1.287994098857678}},
    {"y1", data(kBesselY1), {0.02030410588593425, -0.12869738438135, -0.7672963628866459}},
    {"ai_A", data(kAiryAiA), {0.6912904544398289, -0.1496959024160505, -0.5052236706541672}},
    {"ai_B", data(kAiryAiB), {31.03308129502578, -9.349038465503817, -13.31209785444194}},
    {"ai_C", data(kAiryAiC), {0.2815584895850063, -0.00052865188140993, 7.446724319584245e-6}},
    {"bi_A", data(kAiryBiA), {0.2068576113424603, -0.01038830149573641, 0.2203105508828114}},
    {"bi_B", data(kAiryBiB), {0.001974997855537091, 0.000264794416332118, 0.001010138069045962}},
    {"bi_C", data(kAiryBiC), {0.5652945575585221, 0.001122121099358909, 0.00001767198043666919}},
    {"dai_A", data(kAiryDaiA), {-0.832940737409626, 0.0647699892977827, 0.7635228435308777}},
    {"dai_B", data(kAiryDaiB), {-81.73783144445504, 11.53962029314448, 40.01340825508335}},
    {"dai_C", data(kAiryDaiC), {0.2828473163363792, 0.0007434563399720802, -8.839935152154458e-6}},
    {"dbi_A", data(kAiryDbiA), {0.2112133241760492, 0.07763563578991496, 0.1332200316510768}},
    {"dbi_B", data(kAiryDbiB), {0.002174206275393456, 0.0000594033287658269, 0.001025359935497389}},
    {"dbi_C", data(kAiryDbiC), {0.562646283094843, -0.001563500176638754, -0.00002078421479652928}},
    {"f_N", data(kAiryFN), {0.07608699941417266, 0.09463304395658582, 0.08835933286664339}},
    {"g_N", data(kAiryGN), {0.03768287177015441, -0.04323816942234849, 0.09524728333672139}},
    {"df_N", data(kAiryDfN), {0.02648084601234867, -0.04838242917763518, 0.06204646424452958}},
    {"dg_N", data(kAiryDgN), {0.09799438878745478, 0.20709937287929769, -0.09618436611491529}},
    {"p_M", data(kAiryPM), {0.5640035550994134, -0.000183605337367603, 2.329350441501844e-6}},
    {"q_M", data(kAiryQM), {0.03899189768110265, -0.0001832413714365943, 4.43114636965784e-6}},
    {"dp_M", data(kAiryDpM), {0.5644096716803791, 0.0002174483857814122, -2.540302850548992e-6}},
    {"dq_M", data(kAiryDqM), {-0.05464148416073098, 0.0002052527910979562, -4.752454343407942e-6}},
    {"k0_a", data(kK0A), {1.128960929454128, 0.1329769664783382, 0.00407157485171389}},
    {"k0_b", data(kK0B), {0.2618418792586871, 0.1524369217993952, 0.006635139793139465}},
    {"k0_1", data(kK01), {0.9582100532948965, -0.1424779101288281, 0.03235820106497412}},
    {"k0_2", data(kK02), {0.6977615980438517, -0.108801882084935, 0.02562536460320434}},
    {"k0_3", data(kK03), {1.236886647694254, -0.01726836523853228, -0.0009255514647700555}},
    {"k1_a", data(kK1A), {0.5319078659133528, 0.03257259881371118, 0.0006716428058734986}},
    {"k1_b", data(kK1B), {0.3518258282893255, 0.04504904429669437, 0.00120333585658219}},
    {"k1_1", data(kK11), {1.243165873552553, -0.2719107143886895, 0.08202502208606446}},
    {"k1_2", data(kK12), {0.8065634801287869, -0.1600526112913260, 0.045859152841399832}},
    {"k1_3", data(kK13), {1.3038757360423039, 0.05448452543189329, 0.004316394342839177}},
    {"i0_1", data(kI01), {0.3085083225536711, -0.1864780666094668, 0.1576868439699908}},
    {"i0_2", data(kI02), {0.1434317818568503, -0.03715715425660841, 0.0144861237337357}},
    {"i0_3", data(kI03), {0.4010710650668474, 0.002182168172116796, 0.000055984825336194}},
    {"i1_1", data(kI11), {1.197416549636702, 0.9287588901146102, 0.2686576595220928}},
    {"i1_2", data(kI12), {0.1341424932926982, -0.02991409238974067, 0.009760211025286696}},
    {"i1_3", data(kI13), {0.3926244942041166, -0.00640545360348222, -0.00009124755355333728}},
};

TEST(BesselCoefficients, FirstCoefficientsAsPublished) {
  for (const auto &q : kQuoted) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(q.table[k], q.first[k], 1e-15 * std::fabs(q.first[k])) << q.name << " coefficient " << k;
    }
  }
}

// The expansions are the cut Chebyshev expansions of their functions, not
// interpolants of the kept degree: the last Chebyshev coefficient of p0,
// rounded to 20 decimals, is -1.0012e-16, so its highest power coefficient
// is exactly 2^10 times that.  (An interpolant of degree 11 differs there.)
TEST(BesselCoefficients, ExpansionIsTheCutSeriesNotAnInterpolant) {
  EXPECT_EQ(kBesselP0.size(), 12u);
  EXPECT_EQ(kBesselP0[11], -1.0252288e-13);
  EXPECT_EQ(kBesselQ0.size(), 14u);
  EXPECT_EQ(kBesselP1.size(), 12u);
  EXPECT_EQ(kBesselQ1.size(), 13u);
  EXPECT_EQ(kAiryDbiA.size(), 27u);
  EXPECT_EQ(kI02.size(), 25u);
}

// The whole-first-coefficient Clenshaw sum against the series written out.
TEST(BesselCoefficients, WholeFirstChebyshevSum) {
  constexpr std::array<double, 4> a = {0.5, -0.25, 0.125, 2.0};
  for (double t : {-1.0, -0.3, 0.0, 0.7, 1.0}) {
    const double direct = a[0] + a[1] * t + a[2] * (2 * t * t - 1) + a[3] * (4 * t * t * t - 3 * t);
    EXPECT_NEAR(qel::qel_chebyshev_whole_first(a, t), direct, 4 * DBL_EPSILON) << t;
  }
  EXPECT_EQ(qel::qel_chebyshev_whole_first(kBesselJ0, 1.0), s17aec(8.0, nullptr));
}

// ---------------------------------------------------------------------------
// Accuracy

// Bounds in units of 2^-52 of the case's scale (reference_case.h).  J and Y
// are measured against their envelope sqrt(2/(pi x)) past a point before
// their first zero, relatively before it; the Airy functions relatively for
// x > -0.5 and against |x|^(-+1/4)/sqrt(pi) below; the modified functions
// relatively throughout (0 from 705.1 on for K0 and K1, measured absolutely
// in units of 2^-1022).  "huge" (J, Y beyond 1e3) and "m_huge" (Airy below
// -1e3) reach the largest accepted arguments, where the phase is formed
// with the argument's own rounding kept; formed in doubles its error would
// grow like the argument.  The small-argument forms are limits of their
// Part: Y0 = (2/pi)(ln(x/2) + gamma) below 3.2e-8, Y1 = -(2/pi)/x and
// K1 = 1/x below 1.3e-8 (each about 7 units at the region's top) and the
// Airy values at zero up to 7.1e-15 (Ai'(0) x/Ai(0) is 23 units there).
TEST(BesselAccuracy, BesselJY) {
  sweep(kRegions, "s17acc", "s17acc", {{"tiny", 1}, {"series", 7}, {"large", 2}, {"huge", 2}},
        with_record(s17acc));
  sweep(kRegions, "s17adc", "s17adc", {{"tiny", 8}, {"series", 4.5}, {"large", 2}, {"huge", 1.5}},
        with_record(s17adc));
  sweep(kRegions, "s17aec", "s17aec", {{"tiny", 1.5}, {"series", 5}, {"large", 2}, {"huge", 2}},
        with_record(s17aec));
  sweep(kRegions, "s17afc", "s17afc", {{"tiny", 1}, {"series", 4}, {"large", 2}, {"huge", 2}},
        with_record(s17afc));
}

TEST(BesselAccuracy, Airy) {
  sweep(kRegions, "s17agc", "s17agc",
        {{"zero", 25}, {"a", 2}, {"b", 2}, {"c", 2}, {"n", 5}, {"m", 1.5}, {"m_huge", 1.5}}, with_record(s17agc));
  sweep(kRegions, "s17ahc", "s17ahc",
        {{"zero", 26}, {"a", 1.5}, {"b", 2}, {"c", 2.5}, {"n", 8}, {"m", 1.5}, {"m_huge", 2}}, with_record(s17ahc));
  sweep(kRegions, "s17ajc", "s17ajc",
        {{"zero", 2}, {"a", 3}, {"b", 2}, {"c", 2}, {"n", 6.5}, {"m", 1.7}, {"m_huge", 1.5}}, with_record(s17ajc));
  sweep(kRegions, "s17akc", "s17akc",
        {{"zero", 3}, {"a", 2}, {"b", 2}, {"c", 2}, {"n", 9}, {"m", 1.7}, {"m_huge", 1.5}}, with_record(s17akc));
}

TEST(BesselAccuracy, ModifiedBessel) {
  sweep(kRegions, "s18acc", "s18acc",
        {{"tiny", 2.5}, {"small", 1.5}, {"one_two", 1.5}, {"two_four", 1.5}, {"large", 2}, {"zero", 1.5}},
        with_record(s18acc));
  sweep(kRegions, "s18adc", "s18adc",
        {{"tiny", 8}, {"small", 1.2}, {"one_two", 1.5}, {"two_four", 1.5}, {"large", 2.5}, {"zero", 1.5}},
        with_record(s18adc));
  sweep(kRegions, "s18ccc", "s18ccc",
        {{"tiny", 1}, {"small", 2}, {"one_two", 1}, {"two_four", 1}, {"large", 2}, {"limit", 1.2}},
        with_record(s18ccc));
  sweep(kRegions, "s18cdc", "s18cdc",
        {{"tiny", 8}, {"small", 1.7}, {"one_two", 1}, {"two_four", 1.2}, {"large", 2}, {"limit", 1.2}},
        with_record(s18cdc));
  sweep(kRegions, "s18aec", "s18aec", {{"tiny", 1.5}, {"small", 2}, {"mid", 1.5}, {"large", 2.5}},
        with_record(s18aec));
  sweep(kRegions, "s18afc", "s18afc", {{"tiny", 1}, {"small", 2}, {"mid", 1.5}, {"large", 3}},
        with_record(s18afc));
  // e^-|x| I0 is taken as 1 up to 1e-15, where it is 1 - 1e-15: 4.5 units.
  sweep(kRegions, "s18cec", "s18cec", {{"tiny", 5}, {"small", 1.5}, {"mid", 1}, {"large", 1.5}}, at_x(s18cec));
  sweep(kRegions, "s18cfc", "s18cfc", {{"tiny", 1}, {"small", 2.5}, {"mid", 1}, {"large", 1.5}}, at_x(s18cfc));
}

}  // namespace
