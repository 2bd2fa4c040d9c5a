// Bessel functions J0, J1, Y0, Y1, the Airy functions and the modified
// Bessel functions: the generated expansions against their known leading
// coefficients, accuracy against mpmath by region, agreement across the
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
#include "specfun/tests/bessel_reference.h"
#include "specfun/tests/call_helpers.h"
#include "testing.h"
#include "testing/accuracy.h"

namespace {
namespace QEL_UNITY_ID {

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

struct Leading {
  const char *name;
  const double *table;
  std::array<double, 3> first;
};

template <std::size_t N>
const double *data(const std::array<double, N> &a) {
  return a.data();
}

using namespace qel::tables;

// The first three coefficients of every expansion (power coefficients c0,
// c1, c2 of a polynomial, a0, a1, a2 of a Chebyshev series) to about 16
// digits: the values these expansions are known by, which tie each
// generated table to the fit it is meant to be.
const Leading kLeading[] = {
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

TEST(BesselCoefficients, FirstCoefficientsAsKnown) {
  for (const auto &q : kLeading) {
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
// grow like the argument.  Near zero the routines take truncated forms,
// whose own error sets the bounds there: Y0 = (2/pi)(ln(x/2) + gamma) below
// 3.2e-8, Y1 = -(2/pi)/x and K1 = 1/x below 1.3e-8 (each about 7 units off
// at the region's top) and the Airy values at zero up to 7.1e-15 (the
// dropped term Ai'(0) x/Ai(0) is 23 units there).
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

// ---------------------------------------------------------------------------
// Region boundaries: a boundary value belongs to the region below it; the
// expansions on its two sides agree to within 1e-14 relative.

struct Boundary {
  const char *routine;
  Routine fn;
  double at;
};

const Boundary kBoundaries[] = {
    {"s17acc", s17acc, 8.0},   {"s17adc", s17adc, 8.0},   {"s17aec", s17aec, 8.0},   {"s17afc", s17afc, 8.0},
    {"s17aec", s17aec, -8.0},  {"s17afc", s17afc, -8.0},  {"s17agc", s17agc, 4.5},   {"s17agc", s17agc, 9.0},
    {"s17agc", s17agc, -5.0},  {"s17ahc", s17ahc, 4.5},   {"s17ahc", s17ahc, 9.0},   {"s17ahc", s17ahc, -5.0},
    {"s17ajc", s17ajc, 4.5},   {"s17ajc", s17ajc, 9.0},   {"s17ajc", s17ajc, -5.0},  {"s17akc", s17akc, 4.5},
    {"s17akc", s17akc, 9.0},   {"s17akc", s17akc, -5.0},  {"s18acc", s18acc, 1.0},   {"s18acc", s18acc, 2.0},
    {"s18acc", s18acc, 4.0},   {"s18adc", s18adc, 1.0},   {"s18adc", s18adc, 2.0},   {"s18adc", s18adc, 4.0},
    {"s18ccc", s18ccc, 1.0},   {"s18ccc", s18ccc, 2.0},   {"s18ccc", s18ccc, 4.0},   {"s18cdc", s18cdc, 1.0},
    {"s18cdc", s18cdc, 2.0},   {"s18cdc", s18cdc, 4.0},   {"s18aec", s18aec, 4.0},   {"s18aec", s18aec, 12.0},
    {"s18afc", s18afc, 4.0},   {"s18afc", s18afc, -12.0}, {"s18ccc", s18ccc, 1e-16}, {"s18cdc", s18cdc, 1.3e-8},
    {"s18acc", s18acc, 3.2e-8}, {"s18adc", s18adc, 1.3e-8}, {"s17acc", s17acc, 3.2e-8}, {"s17adc", s17adc, 1.3e-8},
};

TEST(BesselBoundaries, NeighbouringExpansionsAgree) {
  for (const auto &b : kBoundaries) {
    const double outward = std::nextafter(b.at, b.at > 0 ? kInf : -kInf);
    const double below = b.fn(b.at, nullptr), above = b.fn(outward, nullptr);
    EXPECT_NEAR(above, below, 1e-14 * std::fabs(below)) << b.routine << " at " << b.at;
  }
  // The scaled I0 and I1 have no record.
  for (double at : {4.0, 12.0, -4.0, -12.0}) {
    const double outward = std::nextafter(at, at > 0 ? kInf : -kInf);
    EXPECT_NEAR(s18cec(outward), s18cec(at), 1e-14 * s18cec(at)) << at;
    EXPECT_NEAR(s18cfc(outward), s18cfc(at), 1e-14 * std::fabs(s18cfc(at))) << at;
  }
}

TEST(BesselBoundaries, EdgeValues) {
  constexpr double kTwoOverPi = 0.6366197723675814;
  constexpr double kGamma = 0.5772156649015329;
  EXPECT_EQ(s17aec(3.2e-8, nullptr), 1.0);
  EXPECT_EQ(s17aec(-3.2e-8, nullptr), 1.0);
  EXPECT_EQ(s17afc(-3.2e-8, nullptr), -1.6e-8);
  EXPECT_EQ(s17acc(3.2e-8, nullptr), kTwoOverPi * (std::log(1.6e-8) + kGamma));
  EXPECT_EQ(s17adc(1.3e-8, nullptr), -kTwoOverPi / 1.3e-8);
  // Chebyshev series at 8 itself: j0 summed at t = 1.
  EXPECT_EQ(s17aec(8.0, nullptr), qel::qel_chebyshev_whole_first(kBesselJ0, 1.0));
  // Airy functions up to their small bounds: the values at zero.
  for (double x : {0.0, -0.0, 7.1e-15, -7.1e-15, 1e-300}) {
    EXPECT_EQ(s17agc(x, nullptr), 0.3550280538878172) << x;
    EXPECT_EQ(s17ahc(x, nullptr), 0.6149266274460006) << x;
    EXPECT_EQ(s17ajc(x, nullptr), -0.2588194037928067) << x;
  }
  EXPECT_EQ(s17akc(1e-16, nullptr), 0.4482883573538261);
  EXPECT_NE(s17akc(7.1e-15, nullptr), 0.4482883573538261);  // region A already
  // Ends of the positive Airy range: still normal numbers, and finite.
  EXPECT_NEAR(s17agc(103.8, nullptr), 5.7e-308, 0.1e-308);
  EXPECT_GE(s17agc(103.8, nullptr), DBL_MIN);
  EXPECT_NEAR(s17ahc(104.1, nullptr), 5.8e306, 0.1e306);
  // K0 and K1 are 0 from 705.1 on; below it they are still computed.
  EXPECT_EQ(s18acc(705.1, nullptr), 0.0);
  EXPECT_EQ(s18adc(1000.0, nullptr), 0.0);
  EXPECT_NEAR(s18acc(705.0, nullptr), 3.1e-308, 0.05e-308);
  EXPECT_EQ(s18acc(3.2e-8, nullptr), -(std::log(1.6e-8) + kGamma));
  EXPECT_EQ(s18adc(1.3e-8, nullptr), 1.0 / 1.3e-8);
  // e^x K0 from 1e17 on: sqrt(pi/(2x)) as 1/(sqrt(x) sqrt(2/pi)).
  EXPECT_EQ(s18ccc(1e17, nullptr), 1.0 / (std::sqrt(1e17) * 0.7978845608028654));
  EXPECT_EQ(s18cdc(1e300, nullptr), 1.0 / (std::sqrt(1e300) * 0.7978845608028654));
  EXPECT_EQ(s18cfc(1e-17), 5e-18);
  EXPECT_EQ(s18cfc(-1e-17), -5e-18);
  EXPECT_EQ(s18cec(1e-15), 1.0);
  EXPECT_NEAR(s18cec(1e6), 0.000398942, 1e-9);
  EXPECT_EQ(s18aec(3.2e-8, nullptr), 1.0);
  EXPECT_EQ(s18afc(-3.2e-8, nullptr), -1.6e-8);
  // I0 and I1 at the largest accepted argument: finite, about 1.6e307.
  EXPECT_TRUE(std::isfinite(s18aec(-711.6, nullptr)));
  EXPECT_GT(s18aec(711.6, nullptr), 1.6e307);
  EXPECT_TRUE(std::isfinite(s18afc(711.6, nullptr)));
  // Infinite arguments of the routines without checks, and of e^x K.
  EXPECT_EQ(s18cec(kInf), 0.0);
  EXPECT_EQ(s18cfc(-kInf), 0.0);
  EXPECT_TRUE(std::signbit(s18cfc(-kInf)));
  EXPECT_EQ(s18ccc(kInf, nullptr), 0.0);
  EXPECT_EQ(s18acc(kInf, nullptr), 0.0);
}

// e^x K1 below 1.3e-8: e^x/x = 1/x + 1 to within x/2, not 1/x (which
// would be wrong by the relative amount x, 1.3e-8 at the top).
TEST(BesselBoundaries, ScaledK1KeepsItsConstantTermAtTinyArguments) {
  EXPECT_NEAR(s18cdc(1e-9, nullptr), 1e9 + 1.0, 1e9 * 2 * DBL_EPSILON);
  EXPECT_NEAR(s18cdc(1.3e-8, nullptr), 1.0 / 1.3e-8 + 1.0, 1e-15 / 1.3e-8);
  EXPECT_EQ(s18cdc(1e-300, nullptr), 1.0 / 1e-300);
}

// The logarithmic forms at the smallest arguments: ln(x/2) would see x/2
// rounded to 0 at the smallest subnormal.  K0(5e-324) = 744.556 (mpmath) and
// Y0 = -(2/pi) 744.556.
TEST(BesselBoundaries, LogarithmAtSubnormalArguments) {
  constexpr double kTiny = 4.9406564584124654e-324;
  const double k0 = -(std::log(kTiny) - 0.6931471805599453 + 0.5772156649015329);
  EXPECT_NEAR(s18acc(kTiny, nullptr), 744.5560034370397, 1e-12);
  EXPECT_EQ(s18acc(kTiny, nullptr), k0);
  EXPECT_EQ(s18ccc(kTiny, nullptr), k0);
  EXPECT_NEAR(s17acc(kTiny, nullptr), -0.6366197723675814 * 744.5560034370397, 1e-12);
  EXPECT_EQ(s18acc(1e-300, nullptr), -(std::log(1e-300 / 2.0) + 0.5772156649015329));
}

TEST(BesselSymmetry, EvenAndOddFunctions) {
  for (double x : {1e-9, 0.3, 3.2e-8, 5.0, 8.0, 8.5, 11.0, 700.0, 1e5, 1e16}) {
    EXPECT_EQ(s17aec(-x, nullptr), s17aec(x, nullptr)) << x;
    EXPECT_EQ(s17afc(-x, nullptr), -s17afc(x, nullptr)) << x;
    if (x <= 711.6) {
      EXPECT_EQ(s18aec(-x, nullptr), s18aec(x, nullptr)) << x;
      EXPECT_EQ(s18afc(-x, nullptr), -s18afc(x, nullptr)) << x;
    }
    EXPECT_EQ(s18cec(-x), s18cec(x)) << x;
    EXPECT_EQ(s18cfc(-x), -s18cfc(x)) << x;
  }
}

// ---------------------------------------------------------------------------
// Failures

constexpr double kNoErrorY0 = 5.641895835477563e-09;  // sqrt((2/pi)/2e16) = 1/(1e8 sqrt(pi))

// Each failure: its code and message, one report to the handler under the
// routine's name, nothing printed, and the value returned.
TEST(BesselFailures, CodeMessageAndValueOfEachFailure) {
  using qel::specfun_test::at;
  using qel::specfun_test::check_public_failures;
  using qel::specfun_test::public_call;
  using qel::specfun_test::Value;
  check_public_failures(
      public_call("s17acc", s17acc, Value::kWithin4Eps),
      {
          {at(2e16), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+16: x = 2e+16."}, kNoErrorY0}},
          {at(0.0), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0: x = 0."}, 0.0}},
          {at(kNaN), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0: x = nan."}, 0.0}},
      });
  check_public_failures(
      public_call("s17adc", s17adc, Value::kWithin4Eps),
      {
          {at(kInf), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+16: x = inf."}, 0.0}},
          {at(2.23e-308),
           {{707, "QE_REAL_ARG_TOO_SMALL:\n  On entry, x must be greater than    2e-308: x = 2.23e-308."},
            -2.854797185504849e307}},
          {at(-1.0), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0: x = -1."}, 0.0}},
          {at(kNaN), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0: x = nan."}, 0.0}},
      });
  check_public_failures(
      public_call("s17aec", s17aec, Value::kWithin4Eps),
      {
          {at(-2e16),
           {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+16: x = -2e+16."}, kNoErrorY0}},
          {at(kNaN), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+16: x = nan."}, kNaN}},
      });
  check_public_failures(
      public_call("s17afc", s17afc, Value::kWithin4Eps),
      {
          {at(-2e16),
           {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+16: x = -2e+16."}, kNoErrorY0}},
          {at(kNaN), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+16: x = nan."}, kNaN}},
      });
  check_public_failures(
      public_call("s17agc", s17agc, Value::kWithin4Eps),
      {
          {at(103.9), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+02: x = 103.9."}, 0.0}},
          {at(-5.7e10), {{5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than  -6e+10: x = -5.7e+10."}, 0.0}},
          {at(kNaN), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+02: x = nan."}, kNaN}},
      });
  check_public_failures(
      public_call("s17ahc", s17ahc, Value::kWithin4Eps),
      {
          {at(104.2), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+02: x = 104.2."}, 0.0}},
          {at(-kInf), {{5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than  -6e+10: x = -inf."}, 0.0}},
          {at(kNaN), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+02: x = nan."}, kNaN}},
      });
  check_public_failures(
      public_call("s17ajc", s17ajc, Value::kWithin4Eps),
      {
          {at(-1.9e9), {{5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than  -2e+09: x = -1.9e+09."}, 0.0}},
          {at(kNaN), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+02: x = nan."}, kNaN}},
      });
  check_public_failures(
      public_call("s17akc", s17akc, Value::kWithin4Eps),
      {
          {at(105.0), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+02: x = 105."}, 0.0}},
          {at(-1.9e9), {{5, "QE_REAL_ARG_LT:\n  On entry, x must not be less than  -2e+09: x = -1.9e+09."}, 0.0}},
          {at(kNaN), {{7, "QE_REAL_ARG_GT:\n  On entry, x must not be greater than   1e+02: x = nan."}, kNaN}},
      });
  check_public_failures(
      public_call("s18acc", s18acc, Value::kWithin4Eps),
      {
          {at(0.0), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0: x = 0."}, 0.0}},
          {at(kNaN), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0: x = nan."}, 0.0}},
      });
  check_public_failures(
      public_call("s18adc", s18adc, Value::kWithin4Eps),
      {
          {at(-1.0), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0: x = -1."}, 0.0}},
          {at(2.23e-308),
           {{707, "QE_REAL_ARG_TOO_SMALL:\n  On entry, x must be greater than  2e-308: x = 2.23e-308."},
            4.4843049327354256e307}},
      });
  check_public_failures(
      public_call("s18aec", s18aec, Value::kWithin4Eps),
      {
          {at(711.7), {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  7e+02: x = 711.7."}, 1.7e307}},
          {at(kNaN), {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  7e+02: x = nan."}, kNaN}},
      });
  check_public_failures(
      public_call("s18afc", s18afc, Value::kWithin4Eps),
      {
          {at(-800.0), {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  7e+02: x = -800."}, 1.7e307}},
          {at(kNaN), {{7, "QE_REAL_ARG_GT:\n  On entry, |x| must not be greater than  7e+02: x = nan."}, kNaN}},
      });
  check_public_failures(
      public_call("s18ccc", s18ccc, Value::kWithin4Eps),
      {
          {at(-0.5), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0.0: x = -0.5."}, 0.0}},
          {at(kNaN), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0.0: x = nan."}, 0.0}},
      });
  check_public_failures(
      public_call("s18cdc", s18cdc, Value::kWithin4Eps),
      {
          {at(1e-310),
           {{707, "QE_REAL_ARG_TOO_SMALL:\n  On entry, x must be greater than    2.23e-308: x = 1e-310."},
            4.4843049327354256e307}},
          {at(0.0), {{6, "QE_REAL_ARG_LE:\n  On entry, x must not be less than or equal to 0.0: x = 0."}, 0.0}},
      });
}

// The scaled I0 and I1 have no checks: NaN gives NaN.
TEST(BesselFailures, ScaledIGivesNaNForNaN) {
  EXPECT_TRUE(std::isnan(s18cec(kNaN)));
  EXPECT_TRUE(std::isnan(s18cfc(kNaN)));
}

TEST(BesselFailures, LargestAcceptedArgumentsAreComputed) {
  const double above_tiny = std::nextafter(2.23e-308, 1.0);
  const std::pair<Routine, double> accepted[] = {
      {s17acc, 1e16},   {s17adc, 1e16},    {s17aec, -1e16},   {s17afc, 1e16},     {s17adc, above_tiny},
      {s17agc, 103.8},  {s17agc, -5.6e10}, {s17ahc, 104.1},   {s17ahc, -5.6e10},  {s17ajc, -1.8e9},
      {s17ajc, 104.1},  {s17akc, -1.8e9},  {s17akc, 104.1},   {s17agc, -1.9e9},   {s18aec, -711.6},
      {s18afc, 711.6},  {s18adc, above_tiny}, {s18acc, 5e-324}, {s18ccc, 5e-324},
  };
  for (const auto &[fn, x] : accepted) {
    QelErrorRecord rec{};
    rec.code = 5;
    const double v = fn(x, &rec);
    EXPECT_EQ(rec.code, 0) << x;
    EXPECT_TRUE(std::isfinite(v)) << x;
  }
}

TEST(BesselFailures, FailureWithoutRecordEndsTheProcess) {
  EXPECT_DEATH(s17acc(0.0, nullptr),
               "Error detected by QEL routine s17acc:\nQE_REAL_ARG_LE:\n  On entry, x .*\n\\.\\.\\.Program Aborted");
  EXPECT_DEATH(s17agc(200.0, nullptr), "routine s17agc:\nQ.*:\n  .*\n\\.\\.\\.Program Aborted");
}

// A record left with a failure by an earlier call: a successful call in any
// region clears it and reports success once.
TEST(BesselRecords, SuccessReplacesAnEarlierFailureInEveryRegion) {
  const std::pair<const char *, Routine> routines[] = {
      {"s17acc", s17acc}, {"s17adc", s17adc}, {"s17aec", s17aec}, {"s17afc", s17afc},
      {"s17agc", s17agc}, {"s17ahc", s17ahc}, {"s17ajc", s17ajc}, {"s17akc", s17akc},
      {"s18acc", s18acc}, {"s18adc", s18adc}, {"s18aec", s18aec}, {"s18afc", s18afc},
      {"s18ccc", s18ccc}, {"s18cdc", s18cdc},
  };
  for (const auto &[name, fn] : routines) {
    for (double x : {1e-20, 1e-9, 0.5, 1.5, 3.0, 4.2, 8.5, 10.0, 20.0, 103.0, 706.0, 2e17, 0.0, -0.5, -3.0, -20.0}) {
      QelErrorRecord probe{};
      fn(x, &probe);  // skip arguments this routine rejects
      if (probe.code != 0) continue;
      QelErrorRecord rec{};
      rec.code = 5;
      std::strcpy(rec.message, "stale");
      rec.handler = qel::specfun_test::count_handler;
      qel::specfun_test::handler_calls() = {};
      fn(x, &rec);
      EXPECT_EQ(rec.code, 0) << name << " at " << x;
      EXPECT_STREQ(rec.message, "QE_NOERROR:\n  No error.") << name << " at " << x;
      EXPECT_EQ(qel::specfun_test::handler_calls().count, 1) << name << " at " << x;
      EXPECT_EQ(qel::specfun_test::handler_calls().routine, name);
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
