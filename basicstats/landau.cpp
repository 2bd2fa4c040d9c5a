// The standard Landau distribution: distribution function, density, first
// and second moment functions, derivative of the density (piecewise
// rational forms after Kolbig and Schorr) and the quantile (interpolation
// in a table of quantiles at the probabilities k/1000).
#include <array>
#include <cmath>
#include <limits>

#include "basicstats/internal.h"
#include "basicstats/landau_quantiles.h"
#include "basicstats/qel_basicstats.h"
#include "foundation/elementary.h"
#include "foundation/polynomials.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"

namespace qel {
namespace {

using A3 = std::array<double, 3>;
using A4 = std::array<double, 4>;
using A5 = std::array<double, 5>;
using A6 = std::array<double, 6>;
using A7 = std::array<double, 7>;

constexpr double kInvRootTwoPi = 0.3989422803;

// Rational function p(x)/q(x): both coefficient arrays are evaluated at the same x by
// qel_horner_low_first, and their lengths come from the template sizes.
template <std::size_t N, std::size_t M>
double ratio(const std::array<double, N> &p, const std::array<double, M> &q, double x) {
  return qel_horner_low_first(p, x) / qel_horner_low_first(q, x);
}

// The plain asymptotic variable of the right tail, 1/(l - l ln l/(l + 1)).
// Each product is formed after its quotient, so that l ln l cannot
// overflow for l near the largest double.
double plain_tail_variable(double l) { return 1.0 / (l - l * (math::log(l) / (l + 1.0))); }

// The reciprocal of the refined one, one more Newton step towards
// d + ln d = l; near the largest double the variable itself is subnormal
// and its reciprocal would overflow.
double refined_tail_reciprocal(double l) {
  // d is the reciprocal of plain_tail_variable(l); the return is d - f(d)/f'(d) for f(d) = d + ln
  // d - l with f' = 1 + 1/d, rewritten as d times a quotient, like the plain variable.
  const double d = l - l * (math::log(l) / (l + 1.0));
  return d - d * ((d + math::log(d) - l) / (d + 1.0));
}

double refined_tail_variable(double l) { return 1.0 / refined_tail_reciprocal(l); }

// Each function checks l == kInf before using the tail variables, because log(l)/(l + 1) would be
// inf/inf there.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Picks a form by interval of l: far left (l < -5.5) a series in u = e^(l+1), then rational
// functions of l up to 4, then rational functions of 1/l up to 300, and beyond that the plain tail
// variable.
double landau_distribution(double l) {
  if (l < -5.5) {
    const double u = math::exp(l + 1.0);
    // Once u underflows the result is returned as 0 directly, before -1/u is formed.
    if (u == 0.0) return 0.0;
    return kInvRootTwoPi * math::exp(-1.0 / u) * std::sqrt(u) *
           qel_horner_low_first(A4{1.0, -0.4583333333, 0.6675347222, -1.641741416}, u);
  }
  if (l < -1.0) {
    // Here u = e^(-l-1) lies between 1 and e^4.5, and the rational part is still evaluated in l
    // itself.
    const double u = math::exp(-l - 1.0);
    return math::exp(-u) / std::sqrt(u) *
           ratio(A5{0.2514091491, -0.06250580444, 0.0145838123, -0.002108817737, 0.000741124729},
                 A5{1.0, -0.005571175625, 0.06225310236, -0.003137378427, 0.001931496439}, l);
  }
  if (l < 1.0)
    return ratio(A4{0.2868328584, 0.3564363231, 0.1523518695, 0.02251304883},
                 A4{1.0, 0.6191136137, 0.1720721448, 0.02278594771}, l);
  if (l < 4.0)
    return ratio(A4{0.2868329066, 0.3003828436, 0.09950951941, 0.008733827185},
                 A4{1.0, 0.4237190502, 0.1095631512, 0.008693851567}, l);
  // From l = 4 the forms use 1/l, which lies in (0, 0.25], as their variable.
  if (l < 12.0)
    return ratio(A4{1.00035163, 4.503592498, 10.8588388, 7.536052269},
                 A4{1.0, 5.539969678, 19.33581111, 27.21321508}, 1.0 / l);
  if (l < 50.0)
    return ratio(A4{1.000006517, 49.09414111, 85.05544753, 153.2153455},
                 A4{1.0, 50.09928881, 139.9819104, 420.0002909}, 1.0 / l);
  if (l < 300.0)
    return ratio(A4{1.000000983, 132.9868456, 916.2149244, -960.5054274},
                 A4{1.0, 133.9887843, 1055.990413, 553.2224619}, 1.0 / l);
  if (l == kInf) return 1.0;
  const double u = plain_tail_variable(l);
  // Right tail: 1 - u(1 + c1 u + c2 u^2), which tends to 1 as u falls towards 0.
  return 1.0 - u * qel_horner_low_first(A3{1.0, -0.4227843351, -2.043403138}, u);
}

// Uses the breakpoints -5.5, -1 and 1 like the distribution function, then 5, 12, 50 and 300; for
// l >= 5 each form carries a factor 1/l^2.
double landau_density(double l) {
  if (l < -5.5) {
    const double u = math::exp(l + 1.0);
    if (u == 0.0) return 0.0;
    return kInvRootTwoPi * math::exp(-1.0 / u) / std::sqrt(u) *
           qel_horner_low_first(A4{1.0, 0.04166666667, -0.01996527778, 0.02709538966}, u);
  }
  if (l < -1.0) {
    const double u = math::exp(-l - 1.0);
    return math::exp(-u) * std::sqrt(u) *
           ratio(A5{0.4259894875, -0.124976255, 0.039842437, -0.006298287635, 0.001511162253},
                 A5{1.0, -0.3388260629, 0.09594393323, -0.01608042283, 0.003778942063}, l);
  }
  if (l < 1.0)
    return ratio(A5{0.1788541609, 0.1173957403, 0.01488850518, -0.001394989411, 0.0001283617211},
                 A5{1.0, 0.7428795082, 0.3153932961, 0.06694219548, 0.008790609714}, l);
  if (l < 5.0)
    return ratio(A5{0.1788544503, 0.09359161662, 0.006325387654, 0.00006611667319, -0.000002031049101},
                 A5{1.0, 0.6097809921, 0.2560616665, 0.04746722384, 0.006957301675}, l);
  // 1/l is formed once for all branches with l >= 5.
  const double u = 1.0 / l;
  if (l < 12.0)
    return u * u *
           ratio(A5{0.9874054407, 118.6723273, 849.279436, -743.7792444, 427.0262186},
                 A5{1.0, 106.8615961, 337.6496214, 2016.712389, 1597.063511}, u);
  if (l < 50.0)
    return u * u *
           ratio(A5{1.003675074, 167.5702434, 4789.711289, 21217.86767, -22324.9491},
                 A5{1.0, 156.9424537, 3745.310488, 9834.698876, 66924.28357}, u);
  if (l < 300.0)
    return u * u *
           ratio(A5{1.000827619, 664.9143136, 62972.92665, 475554.6998, -5743609.109},
                 A5{1.0, 651.4101098, 56974.73333, 165917.4725, -2815759.939}, u);
  if (l == kInf) return 0.0;
  const double w = plain_tail_variable(l);
  return w * w * qel_horner_low_first(A3{1.0, -1.84556867, -4.284640743}, w);
}

// Denominator of the left-tail forms of the moment functions (the series
// of the distribution function).
constexpr A4 kLeftMomentDenominator = {1.0, -0.4583333333, 0.6675347222, -1.641741416};

// Breakpoints -4.5, -2, 2, 10, 40 and 200; the far-left form is l minus a correction in u =
// e^(l+1), and from 10 to 200 a factor ln l multiplies a rational function of 1/l.
double landau_first_moment(double l) {
  if (l < -4.5) {
    const double u = math::exp(l + 1.0);
    return l - u * ratio(A5{1.0, -1.958333333, 5.563368056, -21.11352961, 100.6946266}, kLeftMomentDenominator,
                         u);
  }
  if (l < -2.0)
    return ratio(A5{-0.894937428, 0.4631783434, -0.04053332915, 0.0158007556, -0.003423874194},
                 A5{1.0, 0.1002930749, 0.03575271633, -0.001915882099, 0.00004811072364}, l);
  if (l < 2.0)
    return ratio(A5{-0.8933384046, 0.1161296496, 0.120008294, 0.02185699725, 0.002128892058},
                 A5{1.0, 0.4935531886, 0.1066347067, 0.01250161833, 0.0005494243254}, l);
  if (l < 10.0)
    return ratio(A5{-0.8933322067, 0.2339544896, 0.08257653222, 0.01411226998, 0.0002892240953},
                 A5{1.0, 0.3616538408, 0.06628026743, 0.004839298984, 0.00005248310361}, l);
  if (l < 40.0)
    return math::log(l) * ratio(A4{0.9358419425, 67.16831438, -676.5069077, 902.6661865},
                               A4{1.0, 77.52562854, -563.7811998, -551.3156752}, 1.0 / l);
  if (l < 200.0)
    return math::log(l) * ratio(A4{0.9489335583, 556.1246706, 32082.74617, -48899.26524},
                               A4{1.0, 602.827594, 37169.62017, 36862.72898}, 1.0 / l);
  if (l == kInf) return kInf;
  // Beyond 200 the form is written in the refined tail variable v, with r = -ln v.
  const double v = refined_tail_variable(l);
  const double r = -math::log(v);
  return (r - 0.4227843351 +
          v * (-0.1544313298 - r + v * (3.276496874 + 0.4227843351 * r + v * (-8.6812965 + 2.043403138 * r)))) /
         (1.0 - v * (1.0 - v * (0.4227843351 + 2.043403138 * v)));
}

// Same breakpoints as the first moment for the far left and from -2 to 2, then l times a rational
// function of 1/l from 2 up to 200.
double landau_second_moment(double l) {
  if (l < -4.5) {
    const double u = math::exp(l + 1.0);
    // Where u underflows, u^2 S below is 0 (and its coefficients would
    // overflow with l): the moment is l^2, infinite beyond -1.3e154.
    if (u == 0.0) return l * l;
    // u^2 S with S = l/u - 1 + u (...), formed as u (l + u (-1 + u (...)))
    // so that l/u cannot overflow far in the tail.
    const double b = 4.458333333 - 1.958333333 * l +
                     u * (-21.16753472 + 5.563368056 * l +
                          u * (116.3674359 - 21.11352961 * l + 100.6946266 * l * u));
    const double u2s = u * (l + u * (-1.0 + u * b));
    // The left-tail moment is l^2 - 2 u^2 S / D, where D is the same denominator series as in the
    // first moment.
    return l * l - 2.0 * u2s / qel_horner_low_first(kLeftMomentDenominator, u);
  }
  if (l < -2.0)
    return ratio(A5{1.169837582, -0.4834874539, 0.4383774644, 0.003287175228, 0.01879129206},
                 A5{1.0, 0.1795154326, 0.04612795899, 0.002183459337, 0.00007226623623}, l);
  if (l < 2.0)
    return ratio(A5{1.157939823, -0.3842809495, 0.3317532899, 0.03547606781, 0.006725645279},
                 A5{1.0, 0.2916824021, 0.0525985348, 0.003840011061, 0.00009950324173}, l);
  if (l < 5.0)
    return l * ratio(A4{1.178191282, 10.11623342, -12.85585291, 36.41361437},
                     A4{1.0, 8.614160194, 31.1892963, 0.15143513}, 1.0 / l);
  if (l < 50.0)
    return l * ratio(A5{1.030763698, 121.675866, 1637.431386, -2171.466507, 7010.168358},
                     A5{1.0, 102.2487911, 1377.64635, 3699.184961, 4251.31561}, 1.0 / l);
  if (l < 200.0)
    return l * ratio(A4{1.010084827, 394.4224824, 17730.25353, -70759.63938},
                     A4{1.0, 360.5950254, 13927.84158, -18816.80027}, 1.0 / l);
  if (l == kInf) return kInf;
  // t is ln of the reciprocal; the numerator adds w itself, and the remaining terms are scaled by
  // powers of v = 1/w.
  const double w = refined_tail_reciprocal(l), v = 1.0 / w;
  const double t = math::log(w);
  return (t * t - 2.043403138 + w - 0.8455686702 * t +
          v * (5.821346754 - 0.3088626596 * t - t * t +
               v * (-10.76714945 + 6.552993748 * t + 0.4227843351 * t * t))) /
         (1.0 - v * (1.0 - 0.4227843351 * v));
}

// The far-left series is used only below -2.6, not below -5.5 as in the other functions, and the
// density there is divided by u^(3/2).
double landau_density_derivative(double l) {
  if (l < -2.6) {
    const double u = math::exp(l + 1.0);
    if (u == 0.0) return 0.0;
    // e^(-1/u) reaches 0 near l = -7.6, long before u sqrt(u) underflows
    // (near l = -498): from there on the value is 0, not 0/0.
    const double e = math::exp(-1.0 / u);
    if (e == 0.0) return 0.0;
    return kInvRootTwoPi * e / (u * std::sqrt(u)) *
           qel_horner_low_first(A7{1.0, -0.4583333333, 0.0008680555556, -0.002852527006, 0.005386892562,
                                   -0.01431207031, 0.05062996176},
                                u);
  }
  if (l < -1.75)
    return ratio(A5{-0.03062016156, -0.1251424734, -0.0955142054, -0.02694356206, -0.002617552485},
                 A5{1.0, 1.177746655, 0.613099399, 0.1572703422, 0.01726295027}, l);
  if (l < -1.25)
    return ratio(A5{-0.01549126548, -0.07551222105, -0.02598623886, 0.005471270049, 0.002152270275},
                 A5{1.0, 0.9997460723, 0.4988264176, 0.1289104987, 0.0163963253}, l);
  if (l < 0.5)
    return ratio(A5{-0.01547135743, -0.07304184799, -0.01534151353, 0.003568780079, -0.00009296196751},
                 A5{1.0, 0.8394107748, 0.412803683, 0.1050222892, 0.0170089465}, l);
  if (l < 5.0)
    return ratio(A5{-0.01546273317, -0.06856127408, 0.004611267324, -0.0002549945537, 0.000005876190635},
                 A5{1.0, 0.5453266037, 0.2802511577, 0.04749121515, 0.01096278827}, l);
  const double u = 1.0 / l;
  // From 5 to 15 the rational function of 1/l carries no power prefactor; from 15 on the forms
  // carry a factor 1/l^3.
  if (l < 15.0)
    return ratio(A5{0.000008642027131, -0.0007474291951, 0.02935678494, -2.769695199, -7.769542153},
                 A5{1.0, 0.9000329289, 34.61966768, 4.666893094, 192.6464264}, u);
  if (l < 50.0)
    return u * u * u *
           ratio(A5{-2.012496309, -274.8432206, -5759.040086, -16000.68673, 53346.52087},
                 A5{1.0, 122.9570501, 1874.682285, 5678.02513, 52823.54475}, u);
  if (l < 300.0)
    return u * u * u *
           ratio(A6{-2.001584932, -2407.420185, -545666.9704, -28170170.48, -206439298.2, 904960599.4},
                 A6{1.0, 1182.929609, 255229.9337, 11392057.96, 39347020.81, 210806908.7}, u);
  if (l == kInf) return 0.0;
  const double v = refined_tail_variable(l);
  // Right tail: -v^3 times a cubic in the refined tail variable v.
  return -v * v * v * qel_horner_low_first(A4{2.0, -7.536706011, -9.601856962, 171.4615239}, v);
}

// Quantile table: entry k - 6 is the quantile at k/1000.
double quantile_entry(int k) { return kLandauQuantiles[k - 6]; }

// w = 1000 x splits into a table index i and a fraction f, e.g. x = 0.1234 gives i = 123 and f =
// 0.4; callers pass 0 < x < 1, so i runs from 0 to 999.
double landau_quantile(double x) {
  const double w = 1000.0 * x;
  const int i = static_cast<int>(w);
  const double f = w - i;
  // For 70 <= i <= 800 the result is plain linear interpolation between entries i and i + 1.
  if (i >= 70 && i <= 800) return quantile_entry(i) + f * (quantile_entry(i + 1) - quantile_entry(i));
  // Other indices from 7 to 980 subtract 0.25 (1 - f) times the second difference over entries i -
  // 1 to i + 2, a curvature correction.
  if (i >= 7 && i <= 980)
    return quantile_entry(i) +
           f * (quantile_entry(i + 1) - quantile_entry(i) -
                0.25 * (1.0 - f) *
                    (quantile_entry(i + 2) - quantile_entry(i + 1) - quantile_entry(i) + quantile_entry(i - 1)));
  // Below x = 0.007, ln x is below about -4.96, so -0.91893853 - ln x is positive and its log is
  // defined.
  if (i < 7) {
    const double lx = math::log(x);
    const double s = 1.0 / lx;
    return ((0.9985895 + (34.5213058 + 17.0854528 * s) * s) / (1.0 + (34.1760202 + 4.01244582 * s) * s)) *
           (-math::log(-0.91893853 - lx) - 1.0);
  }
  // Above index 980 a rational function of a = 1 - x, divided by a, rises without bound as x nears
  // 1; it switches to a second coefficient set once x exceeds 0.999.
  const double a = 1.0 - x;
  const double b = a * a;
  if (x <= 0.999)
    return (1.00060006 + 263.991156 * a + 4373.20068 * b) / ((1.0 + 257.368075 * a + 3414.48018 * b) * a);
  return (1.00001538 + 6075.14119 * a + 734266.409 * b) / ((1.0 + 6065.11919 * a + 694021.044 * b) * a);
}

// Both entries report ierror 1 and differ only in message, for x <= 0 and for x >= 1.
constexpr WorkerFailure kG01ftfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, X .le. 0.0: X = ',1P,E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, x = %s.\nConstraint: x > 0.0."},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, X .ge. 1.0: X = ',1P,E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, x = %s.\nConstraint: x < 1.0."},
};

}  // namespace

// These wrappers accept any double, set ifail to 0 and never report a failure.
double qel_landau_distribution_f(const double *x, int *ifail) {
  *ifail = 0;
  return landau_distribution(*x);
}

double qel_landau_density_f(const double *x, int *ifail) {
  *ifail = 0;
  return landau_density(*x);
}

double qel_landau_first_moment_f(const double *x, int *ifail) {
  *ifail = 0;
  return landau_first_moment(*x);
}

double qel_landau_second_moment_f(const double *x, int *ifail) {
  *ifail = 0;
  return landau_second_moment(*x);
}

double qel_landau_density_derivative_f(const double *x, int *ifail) {
  *ifail = 0;
  return landau_density_derivative(*x);
}

double G01FTF(const double *x, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01ftfFailures> frame("G01FTF", errbuf, errbuf_len);
  const double xv = *x;
  double result = 0.0;
  // Testing !(xv > 0) also sends NaN to the first failure; on failure the quantile stays 0.0.
  if (!(xv > 0.0))
    frame.fail_message<99999>(xv);
  else if (xv >= 1.0)
    frame.fail_message<99998>(xv);
  else
    result = landau_quantile(xv);
  frame.finish(ifail);
  return result;
}

}  // namespace qel

using namespace qel;

namespace {

template <double (*Body)(const double *, int *)>
double call_body(double x) {
  // ifail starts at 1 but each Body sets it to 0, and the value is then dropped.
  int ifail = 1;
  return Body(&x, &ifail);
}

}  // namespace

// These C entry points take x by value and have no failure record, since none of their bodies can
// fail.
extern "C" double g01etc(double x) { return call_body<qel_landau_distribution_f>(x); }
extern "C" double g01mtc(double x) { return call_body<qel_landau_density_f>(x); }
extern "C" double g01ptc(double x) { return call_body<qel_landau_first_moment_f>(x); }
extern "C" double g01qtc(double x) { return call_body<qel_landau_second_moment_f>(x); }
extern "C" double g01rtc(double x) { return call_body<qel_landau_density_derivative_f>(x); }

extern "C" double g01ftc(double x, QelErrorRecord *fail) {
  constexpr const char *kName = "g01ftc";
  double q = 0.0;
  // G01FTF formats any failure into the errbuf supplied here, limited to kCodedErrorLength, and q
  // stays 0.0 unless it succeeds.
  qel_public_routine<kG01ftfFailures>(kName, fail, {}, [&](char *errbuf, int *ifail) {
    q = G01FTF(&x, errbuf, kCodedErrorLength, ifail);
  });
  return q;
}
