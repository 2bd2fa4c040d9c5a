// The special functions' results that every build must give bit for bit
// (see testing/same_bits.h): each public routine at hard arguments
// (tiny and huge, near the zeros of the oscillating functions and the poles,
// at the ends of the valid ranges and just beyond them), with the code each
// call leaves in its error record.
//
// Every input is a literal or exact arithmetic on literals: no input comes
// from the C runtime's sin, exp or the like, which differ between builds.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "specfun/qel_specfun.h"
#include "specfun/tests/same_bits_table.h"
#include "testing/same_bits.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::SameBits;
namespace table = qel::testing::same_bits_table;

// Limits of double: kMin is the smallest normal double and kDenorm the smallest subnormal. Lists
// that hold both, or one beside 1e-300, probe the step from normal to subnormal arguments. kInf
// and kNaN are the non-finite inputs.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMin = std::numeric_limits<double>::min();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kDenorm = std::numeric_limits<double>::denorm_min();

// Zeros of the functions (of the oscillating ones and of Ei and psi),
// rounded to double.
constexpr double kJ0Zero1 = 2.404825557695773;
constexpr double kJ0Zero2 = 5.520078110286311;
constexpr double kJ0Zero30 = 93.46371878194478;
constexpr double kJ0ZeroNear1e5 = 99999.25035950332;
constexpr double kJ0ZeroNear1e10 = 9999999999.723833;  // also a zero of Y1
constexpr double kJ1Zero1 = 3.8317059702075125;
constexpr double kJ1Zero2 = 7.015586669815619;
constexpr double kY0Zero1 = 0.8935769662791675;
constexpr double kY0Zero2 = 3.957678419314858;
constexpr double kY1Zero1 = 2.197141326031017;
constexpr double kY1Zero2 = 5.429681040794135;
// The Airy zeros and those of the Airy derivatives lie on the negative real axis, so every
// constant from here down to kBiPrimeZero2 is negative.
constexpr double kAiZero1 = -2.338107410459767;
constexpr double kAiZero2 = -4.08794944413097;
constexpr double kAiZero1000 = -281.03151961252155;
constexpr double kAiZeroNear1e5 = -99999.87220209521;
constexpr double kBiZero1 = -1.173713222709128;
constexpr double kBiZero2 = -3.271093302836353;
constexpr double kAiPrimeZero1 = -1.018792971647471;
constexpr double kAiPrimeZero2 = -3.2481975821798366;
constexpr double kBiPrimeZero1 = -2.294439682614123;
constexpr double kBiPrimeZero2 = -4.073155089071828;
constexpr double kBerZero1 = 2.84891782079514;
constexpr double kBerZero2 = 7.238829447632408;
constexpr double kBeiZero1 = 5.026223951953152;
constexpr double kKerZero1 = 1.7185429596232313;
constexpr double kKeiZero1 = 3.914667606843246;
constexpr double kCiZero1 = 0.6165054856207163;
constexpr double kCiZero2 = 3.3841804225511862;
constexpr double kEiZero = 0.3725074107813666;
constexpr double kPsiZero = 1.4616321449683622;
constexpr double kPsiNegativeZero = -0.5040830082644554;
// Neither constant is exactly pi or pi/2, only the nearest double. A routine called with them
// therefore sees an argument a little off the true zero or pole.
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;

// f(x, record) at each x: the values as one row and the record's codes as
// another ("<name> code").
template <class F>
void add_checked(SameBits &bits, const std::string &name, F f, std::initializer_list<double> xs) {
  // v and code grow in step, so entry i of the code row belongs to entry i of the value row. Three
  // arguments give two rows of three entries each.
  std::vector<double> v;
  std::vector<int> code;
  for (double x : xs) {
    // A fresh zeroed record for each call keeps a code left by one argument from showing up
    // against the next.
    QelErrorRecord fail{};
    v.push_back(f(x, &fail));
    code.push_back(fail.code);
  }
  // The rows are named after the routine, for example "s01bac log1p" and "s01bac log1p code". Two
  // rows of the same name within one SameBits would be ambiguous.
  bits.add(name, v);
  bits.add(name + " code", code);
}

// f(x) at each x, for the routines without an error record.
void add_plain(SameBits &bits, const std::string &name, double (*f)(double), std::initializer_list<double> xs) {
  // There is no record to read here, so only the value row is added, with no code row beside it.
  std::vector<double> v;
  for (double x : xs) v.push_back(f(x));
  bits.add(name, v);
}

// A complex result takes two doubles, real part first and then imaginary part, so a row of n
// complex results has 2n entries.
void push(std::vector<double> &v, QelComplex z) {
  v.push_back(z.re);
  v.push_back(z.im);
}

// A long sequence (a recurrence's output) enters by its first two and last
// three members: the recurrence itself is plain arithmetic.
template <class T>
std::vector<T> ends(const std::vector<T> &x) {
  // Sequences of up to eight members are kept whole. From nine on, five members are kept: a run of
  // 101 keeps x[0], x[1], x[98], x[99] and x[100]. The result has fewer entries than the input, so
  // row lengths depend on this cut.
  if (x.size() <= 8) return x;
  return {x[0], x[1], x[x.size() - 3], x[x.size() - 2], x[x.size() - 1]};
}

TEST(SameBits, Elementary) {
  SameBits bits(table::kTable, "elementary");
  // Each list ends with its edge cases: -1.0 and -2.0 here, and for atanh 1.0, -1.0 and 2.0 after
  // kNaN. These sit at or beyond the ends of the range, so the code row records what the routine
  // reports there.
  add_checked(bits, "s01bac log1p", s01bac,
              {-0.9999999999999999, -0.5, -1e-10, -kDenorm, 0.0, kDenorm, 1e-300, 1e-17, 1e-10, 0.5, 1.0, 1e10,
               1e300, kMax, kInf, kNaN, -1.0, -2.0});
  add_checked(bits, "s07aac tan", s07aac,
              {0.0, 1e-300, 1e-9, 0.5, 0.7853981633974483, kHalfPi, 1.5707963267948968, -kHalfPi, kPi, 100.0, 355.0,
               1e5, 1073741823.5, 1e9, 1e10, -1e10, kNaN, 1.0000000000000002e10, 1e15, -kInf});
  // s10aac takes no error record, so add_plain records only its values. The same holds for asinh,
  // the error-function family, Si, the Fresnel integrals and the scaled I0 and I1.
  add_plain(bits, "s10aac tanh", s10aac,
            {-kInf, -20.5, -1.0, -1e-10, -kDenorm, 0.0, 1e-300, 1e-8, 0.5, 0.55, 1.0, 18.5, 19.1, 22.0, 1e300, kNaN});
  add_checked(bits, "s10abc sinh", s10abc,
              {-708.0, -20.5, -1.0, -1e-10, 0.0, kDenorm, 1e-300, 1e-8, 0.5, 1.0, 30.0, 700.0, 708.0, kNaN, 708.5,
               -709.0, kInf});
  add_checked(bits, "s10acc cosh", s10acc,
              {-708.0, -20.5, -1.0, -1e-10, 0.0, 1e-300, 1e-8, 0.5, 1.0, 30.0, 700.0, 708.0, kNaN, 708.5, -709.0});
  add_checked(bits, "s11aac atanh", s11aac,
              {-0.9999999999999999, -0.5, -1e-10, 0.0, kDenorm, 1e-300, 1e-8, 0.25, 0.5, 0.9, 0.9999999999999999, kNaN,
               1.0, -1.0, 2.0});
  add_plain(bits, "s11abc asinh", s11abc,
            {-kMax, -1e10, -1.0, -1e-10, 0.0, kDenorm, 1e-300, 1e-8, 0.5, 1.0, 2.0, 1e8, 1e10, 1e300, kMax, kNaN});
  add_checked(bits, "s11acc acosh", s11acc,
              {1.0, 1.0000000000000002, 1.0000001, 1.5, 2.0, 10.0, 1e8, 1e10, 1e300, kMax, kNaN, 0.9999999999999999,
               0.0, -2.0});
}

TEST(SameBits, ErrorFunction) {
  SameBits bits(table::kTable, "error function");
  // One argument list serves both P and Q. Their rows then line up entry by entry, including at
  // -kInf, kInf and kNaN.
  const std::initializer_list<double> normal = {-kInf, -40.0, -38.5, -10.0, -5.0, -1.0, -1e-10, 0.0,
                                                1e-300, 1e-10, 0.5, 1.0, 2.0, 5.0, 8.5, 10.0,
                                                26.5, 37.5, 38.5, 40.0, 1e10, kInf, kNaN};
  add_plain(bits, "s15abc P", s15abc, normal);
  add_plain(bits, "s15acc Q", s15acc, normal);
  // erf and erfc share this list in the same way. It also holds kDenorm, which the list for P and
  // Q lacks.
  const std::initializer_list<double> erf = {-kInf, -27.0, -6.0, -2.0, -1.0, -0.46875, -1e-10, 0.0, kDenorm,
                                             1e-300, 1e-10, 0.25, 0.46875, 0.5, 1.0, 2.0, 4.0, 6.0,
                                             10.0, 26.5, 27.3, 28.0, 1e10, kInf, kNaN};
  add_plain(bits, "s15adc erfc", s15adc, erf);
  add_plain(bits, "s15aec erf", s15aec, erf);
  // 0.924138873 is near the maximum of Dawson's integral.
  add_plain(bits, "s15afc dawson", s15afc,
            {-1e10, -2.0, -0.924138873, 0.0, 1e-300, 1e-10, 0.5, 0.924138873, 1.0, 2.5, 5.0, 10.0, 100.0, 1e5,
             1e10, 1e300, kMax, kNaN});

  // exp(-z^2) erfc(-iz) in every quadrant, near the axes, far out and where
  // it overflows.
  std::vector<double> w;
  // For each z, w gains two doubles and code gains one int. The 13 points give a value row of 26
  // entries and a code row of 13.
  std::vector<int> code;
  for (QelComplex z : {QelComplex{0.0, 0.0}, QelComplex{1e-20, 1e-20}, QelComplex{1.0, 1.0}, QelComplex{-5.0, 0.5},
                       QelComplex{3.0, -3.0}, QelComplex{-0.5, -2.0}, QelComplex{6.3, 1e-10}, QelComplex{1e-10, 6.3},
                       QelComplex{0.0, 26.5}, QelComplex{1e5, 1e5}, QelComplex{1e10, 0.0}, QelComplex{0.0, -26.0},
                       QelComplex{-30.0, -30.0}}) {
    // The record is declared inside the loop, so each point starts from a zeroed record.
    QelErrorRecord fail{};
    push(w, s15ddc(z, &fail));
    code.push_back(fail.code);
  }
  bits.add("s15ddc faddeeva", w);
  bits.add("s15ddc faddeeva code", code);
}

TEST(SameBits, Gamma) {
  SameBits bits(table::kTable, "gamma");
  // The list ends with 0.0, -1.0 and -3.0, where gamma has poles, followed by further extreme
  // arguments. The code row shows how each of these is reported.
  add_checked(bits, "s14aac gamma", s14aac,
              {-170.5, -100.5, -2.5, -1.5, -0.5, -1e-10, -1e-300, 1e-300, 1e-17, 1e-10, 0.5, 1.0, 1.5, 2.0, 3.7, 10.5,
               30.0, 100.5, 170.6, 171.6, kNaN, 0.0, -1.0, -3.0, 172.0, -180.5, 1e-308});
  add_checked(bits, "s14abc lgamma", s14abc,
              {kDenorm, 1e-300, 1e-17, 1e-10, 0.5, 0.9999999999999999, 1.0, 1.5, 2.0, 2.0000000000000004, 2.5, 3.7,
               10.5, 100.5, 1e5, 1e10, 1e15, 1e300, 2.5e305, kNaN, 0.0, -1.0, -2.5, kMax});
  add_checked(bits, "s14acc psi-log", s14acc,
              {1e-300, 1e-10, 0.5, 1.0, kPsiZero, 2.0, 10.0, 1e5, 1e10, 1e15, 1e300, kNaN, 0.0, -1.0});
  // psi^(k), one row per order; the last arguments are a pole and
  // under- and overflows.
  {
    // One code row is shared by all seven orders and filled k by k. With 14 arguments per order it
    // holds 98 codes, and codes 14k to 14k + 13 belong to the row "s14aec k=<k>".
    std::vector<int> code;
    for (int k = 0; k <= 6; ++k) {
      // v is declared anew for each order, so each order gets its own value row of 14 entries.
      std::vector<double> v;
      for (double x : {-1e15 + 0.5, -2.5, kPsiNegativeZero, -0.5, 1e-5, 0.5, 1.0, kPsiZero, 10.5, 1e5, 1e10, -2.0,
                       1e300, 1e-200}) {
        QelErrorRecord fail{};
        v.push_back(s14aec(x, k, &fail));
        code.push_back(fail.code);
      }
      bits.add("s14aec k=" + std::to_string(k), v);
    }
    bits.add("s14aec code", code);
  }
  {
    // The values of all cases go into one flat row, m per case: 4 + 3 + 3 + 2 + 1 + 1 + 1 = 15
    // doubles, against 7 codes.
    std::vector<double> v;
    std::vector<int> code;
    for (const auto &[x, n, m] : {std::tuple{0.5, 0, 4}, std::tuple{1e-3, 2, 3}, std::tuple{1e5, 0, 3},
                                  std::tuple{kPsiZero, 10, 2}, std::tuple{1e-17, 1, 1}, std::tuple{1e300, 5, 1},
                                  std::tuple{1e-300, 5, 1}}) {
      // Each element starts at -7.0, so an element the call leaves unwritten appears in the row as
      // -7.0 and not as whatever the memory held before.
      std::vector<double> ans(static_cast<std::size_t>(m), -7.0);
      QelErrorRecord fail{};
      s14adc(x, n, m, ans.data(), &fail);
      v.insert(v.end(), ans.begin(), ans.end());
      code.push_back(fail.code);
    }
    bits.add("s14adc", v);
    bits.add("s14adc code", code);
  }
  {
    // P(a, x) and Q(a, x): tiny, near the transition a = x, far in both
    // tails, large a.
    std::vector<double> v;
    std::vector<int> code;
    for (const auto &[a, x] : {std::pair{0.5, 0.5}, std::pair{1e-10, 1e-10}, std::pair{1.0, 1.0},
                               std::pair{10.0, 9.5}, std::pair{100.0, 100.5}, std::pair{1e5, 100316.0},
                               std::pair{1e10, 1e10}, std::pair{2.5, 50.0}, std::pair{50.0, 2.5},
                               std::pair{1e-300, 1.0}, std::pair{3.0, 0.0}, std::pair{0.25, 1e-300},
                               std::pair{0.0, 1.0}, std::pair{1.0, -1.0}}) {
      // p and q start at -7.0 for the same reason and go into the row as a pair. The 14 argument
      // pairs give 28 doubles and 14 codes.
      double p = -7.0, q = -7.0;
      QelErrorRecord fail{};
      s14bac(a, x, 0.0, &p, &q, &fail);
      v.push_back(p);
      v.push_back(q);
      code.push_back(fail.code);
    }
    bits.add("s14bac", v);
    bits.add("s14bac code", code);
  }
  {
    // Complex log-gamma and psi^(k): on the real axis, near the poles, far
    // out along both axes.
    std::vector<double> v;
    std::vector<int> code;
    // Eleven points of two doubles each give a row of 22 entries for s14agc.
    for (QelComplex z : {QelComplex{1.0, 0.0}, QelComplex{2.0, 0.0}, QelComplex{0.5, 1e10}, QelComplex{1e15, 1.0},
                         QelComplex{-100.5, 1.0}, QelComplex{-2.5, 1e-5}, QelComplex{1e-300, 0.0},
                         QelComplex{-3.0, 1e-300}, QelComplex{3.0, -4.0}, QelComplex{0.0, 0.0},
                         QelComplex{-4.0, 0.0}}) {
      QelErrorRecord fail{};
      push(v, s14agc(z, &fail));
      code.push_back(fail.code);
    }
    bits.add("s14agc", v);
    bits.add("s14agc code", code);
    // The code vector is reused for s14afc, so it is cleared first. Its row then collects 5 orders
    // times 7 points, 35 codes, in order-major order.
    code.clear();
    for (int k = 0; k <= 4; ++k) {
      // v is cleared for each order, so "s14afc k=<k>" holds only that order's 14 doubles.
      v.clear();
      for (QelComplex z : {QelComplex{0.5, 0.5}, QelComplex{-2.5, 1e-5}, QelComplex{1e5, 1e5}, QelComplex{1e-10, 0.0},
                           QelComplex{kPsiZero, 0.0}, QelComplex{-0.5, -3.0}, QelComplex{-2.0, 0.0}}) {
        QelErrorRecord fail{};
        push(v, s14afc(z, k, &fail));
        code.push_back(fail.code);
      }
      bits.add("s14afc k=" + std::to_string(k), v);
    }
    bits.add("s14afc code", code);
  }
}

TEST(SameBits, Integrals) {
  SameBits bits(table::kTable, "integrals");
  // Like the other lists, this one ends with kNaN, 0.0 and -1.0, so the code row covers what
  // s13aac reports at the lower end of its range.
  add_checked(bits, "s13aac E1", s13aac,
              {kDenorm, 1e-300, 1e-10, kEiZero, 0.5, 1.0, 4.0, 10.0, 100.0, 700.0, 740.0, 1e5, kNaN, 0.0, -1.0});
  add_checked(bits, "s13acc Ci", s13acc,
              {1e-300, 1e-10, 0.5, kCiZero1, kCiZero2, 4.0, 16.0, 100.0, 1e5, 1e10, 1e15, 1e300, kNaN, 0.0, -1.0});
  add_plain(bits, "s13adc Si", s13adc,
            {-1e300, -1e10, -kPi, -1e-10, 0.0, 1e-300, 1e-10, 0.5, kPi, 4.0, 16.0, 100.0, 1e5, 1e10, 1e15, 1e300,
             kNaN});
  // S and C share this list. It includes both signs of 1e-100 and the huge arguments up to 1e300
  // for each of them.
  const std::initializer_list<double> fresnel = {-1e10, -3.0, -1.0, -1e-100, 0.0, 1e-300, 1e-100, 1e-5, 0.5,
                                                 1.0, 1.7493817995620993, 2.5, 3.0, 5.0, 100.5, 1e5,
                                                 1e10, 1e15, 1e300, kNaN};
  add_plain(bits, "s20acc S", s20acc, fresnel);
  add_plain(bits, "s20adc C", s20adc, fresnel);
}

TEST(SameBits, Bessel) {
  SameBits bits(table::kTable, "bessel");
  // At a zero the true value is close to 0, so the double returned there consists largely of
  // rounding. That makes these arguments a sensitive check of bit-for-bit agreement.
  add_checked(bits, "s17aec J0", s17aec,
              {-1e10, -0.5, 0.0, 1e-300, 1e-10, kJ0Zero1, kJ0Zero2, 8.0, 25.0, kJ0Zero30, kJ0ZeroNear1e5, 1e5,
               kJ0ZeroNear1e10, 1e10, 1e15, 1e16, kNaN, 1.0000000000000002e16, 1e17});
  add_checked(bits, "s17afc J1", s17afc,
              {-1e10, -0.5, 0.0, 1e-300, 1e-10, kJ1Zero1, kJ1Zero2, 8.0, 25.0, 1e5, kJ0ZeroNear1e10, 1e10, 1e15, 1e16,
               kNaN, 1e17});
  add_checked(bits, "s17acc Y0", s17acc,
              {kDenorm, 1e-300, 1e-10, 0.5, kY0Zero1, kY0Zero2, kJ0Zero1, 8.0, 25.0, 1e5, 1e10, 1e15, 1e16, kNaN, 0.0,
               -1.0, 1e17});
  // kMin comes first and kDenorm after kNaN, in the group of edge arguments with 0.0 and -1.0.
  // This separates the smallest normal argument from the subnormal one in the code row.
  add_checked(bits, "s17adc Y1", s17adc,
              {kMin, 1e-300, 1e-10, 0.5, kY1Zero1, kY1Zero2, 8.0, 25.0, 1e5, kJ0ZeroNear1e10, 1e10, 1e15, 1e16, kNaN,
               kDenorm, 0.0, -1.0, 1e17});
  add_checked(bits, "s18acc K0", s18acc,
              {kDenorm, 1e-300, 1e-10, 0.5, 1.0, 2.0, 10.0, 100.0, 700.0, 705.0, 750.0, 1e5, kNaN, 0.0, -1.0});
  add_checked(bits, "s18adc K1", s18adc,
              {kMin, 1e-300, 1e-10, 0.5, 1.0, 2.0, 10.0, 100.0, 700.0, 705.0, 750.0, 1e5, kNaN, kDenorm, 0.0, -1.0});
  add_checked(bits, "s18aec I0", s18aec,
              {-711.0, -10.0, 0.0, 1e-300, 1e-10, 0.5, 10.0, 100.0, 700.0, 711.0, kNaN, 712.0, -712.0});
  add_checked(bits, "s18afc I1", s18afc,
              {-711.0, -10.0, 0.0, 1e-300, 1e-10, 0.5, 10.0, 100.0, 700.0, 711.0, kNaN, 712.0, -712.0});
  add_checked(bits, "s18ccc e^x K0", s18ccc,
              {kDenorm, 1e-300, 1e-10, 0.5, 1.0, 2.0, 10.0, 100.0, 1e5, 1e10, 1e300, kNaN, 0.0, -1.0});
  add_checked(bits, "s18cdc e^x K1", s18cdc,
              {kMin, 1e-300, 1e-10, 0.5, 1.0, 2.0, 10.0, 100.0, 1e5, 1e10, 1e300, kNaN, kDenorm, 0.0});
  // The scaled I0 and I1 share one list that runs from -1e300 to kMax, with no record to read.
  const std::initializer_list<double> scaled_i = {-1e300, -1e5, -10.0, 0.0, 1e-300, 1e-10, 0.5, 8.0,
                                                  10.0, 100.0, 1e5, 1e10, 1e15, 1e300, kMax, kNaN};
  add_plain(bits, "s18cec e^-|x| I0", s18cec, scaled_i);
  add_plain(bits, "s18cfc e^-|x| I1", s18cfc, scaled_i);
}

TEST(SameBits, Airy) {
  SameBits bits(table::kTable, "airy");
  add_checked(bits, "s17agc Ai", s17agc,
              {-5.6e10, -1e10, kAiZeroNear1e5, -1e5, kAiZero1000, -10.0, kAiZero2, kAiZero1, -1.0, -1e-10, 0.0, 1e-300,
               1.0, 5.0, 50.0, 100.0, 103.8, kNaN, 104.0, -6e10});
  add_checked(bits, "s17ahc Bi", s17ahc,
              {-5.6e10, -1e10, -1e5, -10.0, kBiZero2, kBiZero1, -1.0, -1e-10, 0.0, 1e-300, 1.0, 5.0, 50.0, 100.0,
               104.0, kNaN, 104.2, -6e10});
  add_checked(bits, "s17ajc Ai'", s17ajc,
              {-1.8e9, -1e5, -10.0, kAiPrimeZero2, kAiPrimeZero1, -1.0, -1e-10, 0.0, 1e-300, 1.0, 5.0, 50.0, 100.0,
               104.0, kNaN, 104.2, -2e9});
  add_checked(bits, "s17akc Bi'", s17akc,
              {-1.8e9, -1e5, -10.0, kBiPrimeZero2, kBiPrimeZero1, -1.0, -1e-10, 0.0, 1e-300, 1.0, 5.0, 50.0, 100.0,
               104.0, kNaN, 104.2, -2e9});

  // Ai, Ai', Bi and Bi' of complex argument, unscaled and scaled: at the
  // real zeros, on the negative axis far out, where Ai underflows and Bi
  // overflows, beyond the largest argument.
  const QelComplex zs[] = {{kAiZero1, 0.0}, {0.0, 0.0},   {1e-10, -1e-10}, {5.0, 5.0},     {-1e3, 1.0},
                           {100.0, 0.0},    {-20.0, 3.0}, {0.5, 30.0},     {150.0, 150.0}, {1e6, 1.0}};
  // The loops run over four combinations, with suffixes "", " scaled", "'" and "' scaled". Each
  // combination yields four rows: Ai and Bi values of 20 doubles each, an Ai row of 20 ints
  // holding nz then the code for each point, and a Bi row of 10 codes.
  for (Qel_DerivChoice deriv : {Qel_Function, Qel_Deriv})
    for (Qel_ResultScale scal : {Qel_UnscaleRes, Qel_ScaleRes}) {
      const std::string suffix =
          std::string(deriv == Qel_Function ? "" : "'") + (scal == Qel_ScaleRes ? " scaled" : "");
      std::vector<double> ai, bi;
      std::vector<int> ai_code, bi_code;
      for (QelComplex z : zs) {
        // Starting the output at -7.0 and nz at -1 makes any field the call leaves alone show up
        // in the rows.
        QelComplex v{-7.0, -7.0};
        int nz = -1;
        QelErrorRecord fail{};
        s17dgc(deriv, z, scal, &v, &nz, &fail);
        push(ai, v);
        ai_code.push_back(nz);
        ai_code.push_back(fail.code);
        // The output and the record are reset between the two calls. Otherwise the Bi entries
        // could show what the Ai call left behind.
        v = {-7.0, -7.0};
        fail = {};
        s17dhc(deriv, z, scal, &v, &fail);
        push(bi, v);
        bi_code.push_back(fail.code);
      }
      bits.add("s17dgc Ai" + suffix, ai);
      bits.add("s17dgc Ai" + suffix + " nz code", ai_code);
      bits.add("s17dhc Bi" + suffix, bi);
      bits.add("s17dhc Bi" + suffix + " code", bi_code);
    }
}

TEST(SameBits, Kelvin) {
  SameBits bits(table::kTable, "kelvin");
  const std::initializer_list<double> ber = {-44.0, -10.0, 0.0,  1e-300, 1e-10, 0.5,   kBerZero1, kBeiZero1, kBerZero2,
                                             10.0,  20.0,  44.0, 44.6,   kNaN,  44.625, -45.0,    1e5};
  add_checked(bits, "s19aac ber", s19aac, ber);
  add_checked(bits, "s19abc bei", s19abc, ber);
  const std::initializer_list<double> ker = {1e-300, 1e-10, 0.5, kKerZero1, kKeiZero1, 5.0, 10.0, 50.0,
                                             500.0,  997.0, kNaN, 0.0,     -1.0,     998.0, 1e5};
  add_checked(bits, "s19acc ker", s19acc, ker);
  add_checked(bits, "s19adc kei", s19adc, ker);
}

// The complex-argument Bessel sequences: n members from order fnu, with
// nz and the code after the values.
using Sequence = void (*)(double, QelComplex, int, Qel_ResultScale, QelComplex[], int *, QelErrorRecord *);

// One call of a Bessel sequence routine: the starting order fnu, the argument z, the member count
// n and the choice of scaling.
struct SequenceCase {
  double fnu;
  QelComplex z;
  int n;
  Qel_ResultScale scal;
};

void add_sequences(SameBits &bits, const std::string &name, Sequence f, std::initializer_list<SequenceCase> cases) {
  std::vector<double> v;
  std::vector<int> code;
  for (const SequenceCase &c : cases) {
    // The buffer has n members, but at least one when n is 0 or negative. The call then gets a
    // real buffer, and the row still gets one -7.0 pair when nothing is written.
    std::vector<QelComplex> cy(static_cast<std::size_t>(c.n > 0 ? c.n : 1), QelComplex{-7.0, -7.0});
    int nz = -1;
    QelErrorRecord fail{};
    f(c.fnu, c.z, c.n, c.scal, cy.data(), &nz, &fail);
    for (QelComplex w : cy) push(v, w);
    // Each case adds nz and then the code, so the "nz code" row has two ints per case.
    code.push_back(nz);
    code.push_back(fail.code);
  }
  bits.add(name, v);
  bits.add(name + " nz code", code);
}

// Short names for the scaling choice, to keep the case lists readable.
constexpr Qel_ResultScale kU = Qel_UnscaleRes;
constexpr Qel_ResultScale kS = Qel_ScaleRes;

TEST(SameBits, ComplexBessel) {
  SameBits bits(table::kTable, "complex bessel");
  add_sequences(bits, "s17dec J", s17dec,
                {{0.0, {kJ0Zero1, 0.0}, 3, kU},
                 {0.5, {10.0, 10.0}, 4, kU},
                 {0.5, {10.0, 10.0}, 4, kS},
                 {2.5, {-3.0, 4.0}, 3, kU},
                 {0.0, {0.0, 700.0}, 2, kS},
                 {0.0, {1e-10, 1e-10}, 3, kU},
                 {100.5, {1e5, 1.0}, 2, kU},
                 {60.25, {3.0, -2.0}, 2, kU},
                 {0.0, {0.0, 0.0}, 2, kU},
                 {1.0, {0.0, 800.0}, 1, kU},
                 {0.0, {1e10, 0.0}, 1, kU},
                 {-1.0, {1.0, 1.0}, 1, kU}});
  add_sequences(bits, "s17dcc Y", s17dcc,
                {{0.0, {kY0Zero1, 0.0}, 2, kU},
                 {1.5, {1e-5, 1e-5}, 3, kU},
                 {0.25, {25.0, -3.0}, 3, kS},
                 {0.0, {-2.0, 0.5}, 2, kU},
                 {30.5, {1.0, 0.0}, 2, kU},
                 {0.0, {3e4, 1.0}, 1, kU},
                 {0.0, {0.0, 0.0}, 1, kU}});
  add_sequences(bits, "s18dcc K", s18dcc,
                {{0.0, {1e-10, 1e-10}, 3, kU},
                 {0.0, {700.0, 0.0}, 2, kU},
                 {0.0, {700.0, 0.0}, 2, kS},
                 {50.5, {3.0, 4.0}, 3, kU},
                 {0.75, {-1.0, 2.0}, 2, kU},
                 {1.0, {1.0, 1e5}, 1, kS},
                 {0.5, {-5.0, 1e-3}, 2, kS},
                 {0.0, {0.0, 0.0}, 1, kU}});
  // The same six cases are run for m = 1 and m = 2, into rows "s17dlc H1" and "s17dlc H2". Their
  // counts 3, 3, 2, 2, 1 and 2 give 13 complex values, so 26 doubles, and 12 ints per "nz code"
  // row.
  for (int m : {1, 2}) {
    std::vector<double> v;
    std::vector<int> code;
    for (const SequenceCase &c : {SequenceCase{0.25, {5.0, -5.0}, 3, kU}, SequenceCase{0.25, {5.0, -5.0}, 3, kS},
                                  SequenceCase{0.0, {1e4, 0.0}, 2, kU}, SequenceCase{2.0, {-1.0, 1e-8}, 2, kU},
                                  SequenceCase{0.5, {1e-300, 0.0}, 1, kU}, SequenceCase{10.0, {0.0, 400.0}, 2, kS}}) {
      // Every n in this list is positive, so the buffer is sized by n alone, unlike the floor of
      // one in add_sequences.
      std::vector<QelComplex> cy(static_cast<std::size_t>(c.n), QelComplex{-7.0, -7.0});
      int nz = -1;
      QelErrorRecord fail{};
      s17dlc(m, c.fnu, c.z, c.n, c.scal, cy.data(), &nz, &fail);
      for (QelComplex w : cy) push(v, w);
      code.push_back(nz);
      code.push_back(fail.code);
    }
    bits.add("s17dlc H" + std::to_string(m), v);
    bits.add("s17dlc H" + std::to_string(m) + " nz code", code);
  }
  {
    // J of orders a, a +- 1, ... by s18gkc.
    std::vector<double> v;
    std::vector<int> code;
    struct Run {
      QelComplex z;
      double a;
      int nl;
    };
    for (const Run &r : {Run{{1e-5, 0.0}, 0.5, 10}, Run{{30.0, -20.0}, 0.25, -5}, Run{{100.0, 0.0}, 0.0, 101},
                         Run{{kJ0Zero1, 0.0}, 0.0, 1}, Run{{-2.0, 1.0}, 0.75, 0}, Run{{0.0, 0.0}, 0.0, 2},
                         Run{{1.0, 1.0}, 1.0, 2}, Run{{1.0, 1.0}, 0.5, 102}}) {
      // nl may be negative, and the run has |nl| + 1 members: nl = -5 gives 6 and nl = 101 gives
      // 102. With nl = 102 the count is 103, above 102, and the buffer shrinks to one element.
      const int members = (r.nl < 0 ? -r.nl : r.nl) + 1;
      std::vector<QelComplex> b(static_cast<std::size_t>(members <= 102 ? members : 1), QelComplex{-7.0, -7.0});
      QelErrorRecord fail{};
      s18gkc(r.z, r.a, r.nl, b.data(), &fail);
      // ends keeps whole the runs of at most eight members, such as nl = 0, 1 or 2. The run of 102
      // contributes five members.
      for (QelComplex w : ends(b)) push(v, w);
      code.push_back(fail.code);
    }
    bits.add("s18gkc J run", v);
    bits.add("s18gkc J run code", code);
  }
}

TEST(SameBits, Zeros) {
  SameBits bits(table::kTable, "bessel zeros");
  std::vector<double> v;
  std::vector<int> code;
  struct Call {
    double a;
    int n, mode;
    double rel;
  };
  for (const Call &c : {Call{0.0, 5, 1, 1e-12}, Call{0.0, 4, 2, 1e-12}, Call{0.0, 4, 3, 1e-12}, Call{0.0, 4, 4, 1e-12},
                        Call{0.5, 3, 1, 1e-15}, Call{10.25, 3, 2, 1e-10}, Call{1000.0, 2, 3, 1e-12},
                        Call{100000.0, 2, 1, 1e-12}, Call{1.0, 30, 1, 1e-12}, Call{1.0, 3, 1, 1.0},
                        Call{100001.0, 1, 1, 1e-12}, Call{1.0, 1, 5, 1e-12}, Call{1.0, 1, 1, 0.0}}) {
    // x has n entries. After ends, n = 30 contributes five values while n = 5 contributes all
    // five.
    std::vector<double> x(static_cast<std::size_t>(c.n), -7.0);
    QelErrorRecord fail{};
    s17alc(c.a, c.n, c.mode, c.rel, x.data(), &fail);
    const std::vector<double> kept = ends(x);
    v.insert(v.end(), kept.begin(), kept.end());
    code.push_back(fail.code);
  }
  bits.add("s17alc", v);
  bits.add("s17alc code", code);
}

TEST(SameBits, Elliptic) {
  SameBits bits(table::kTable, "elliptic");
  std::vector<double> v;
  std::vector<int> code;
  // The lambda appends a result and its code together, so the elliptic rows stay aligned without
  // repeating both push_back calls at each site.
  auto note = [&](double r, const QelErrorRecord &fail) {
    v.push_back(r);
    code.push_back(fail.code);
  };
  for (const auto &[x, y] : {std::pair{0.0, 0.25}, std::pair{2.25, 2.0}, std::pair{0.25, -2.0}, std::pair{1.0, 1.0},
                             std::pair{1e-300, 1e300}, std::pair{1e300, 1e-300}, std::pair{1.0, 1e-10},
                             std::pair{-1.0, 1.0}, std::pair{1.0, 0.0}, std::pair{kMax, kMax}}) {
    QelErrorRecord fail{};
    note(s21bac(x, y, &fail), fail);
  }
  bits.add("s21bac RC", v);
  bits.add("s21bac RC code", code);
  // v and code are cleared between functions, so each function starts its own pair of rows.
  v.clear();
  code.clear();
  struct Three {
    double x, y, z;
  };
  // RF and RD share these eleven triples, which include zeros, extreme scales, a negative entry
  // and kMax. Their rows therefore compare point by point.
  const std::initializer_list<Three> three = {{1.0, 2.0, 0.0},      {0.5, 1.0, 0.0},    {2.0, 3.0, 4.0},
                                              {1e-300, 1.0, 1.0},   {1e100, 1e100, 1e-100},
                                              {0.0, 1e-10, 1.0},    {1.0, 1.0, 1.0},    {1e-5, 1e5, 1.0},
                                              {0.0, 0.0, 1.0},      {-1.0, 1.0, 1.0},   {kMax, 1.0, 1.0}};
  for (const Three &t : three) {
    QelErrorRecord fail{};
    note(s21bbc(t.x, t.y, t.z, &fail), fail);
  }
  bits.add("s21bbc RF", v);
  bits.add("s21bbc RF code", code);
  v.clear();
  code.clear();
  for (const Three &t : three) {
    QelErrorRecord fail{};
    note(s21bcc(t.x, t.y, t.z, &fail), fail);
  }
  bits.add("s21bcc RD", v);
  bits.add("s21bcc RD code", code);
  v.clear();
  code.clear();
  struct Four {
    double x, y, z, r;
  };
  for (const Four &f : {Four{0.0, 1.0, 2.0, 3.0}, Four{2.0, 3.0, 4.0, 5.0}, Four{2.0, 3.0, 4.0, -0.5},
                        Four{-1.0, 3.0, 4.0, 5.0}, Four{1e-300, 1.0, 1.0, 1.0}, Four{1.0, 1.0, 1.0, 1e-10},
                        Four{0.0, 0.0, 1.0, 1.0}, Four{1.0, 2.0, 3.0, 0.0}, Four{1e100, 1e100, 1e100, 1e-100}}) {
    QelErrorRecord fail{};
    note(s21bdc(f.x, f.y, f.z, f.r, &fail), fail);
  }
  bits.add("s21bdc RJ", v);
  bits.add("s21bdc RJ code", code);

  // sn, cn, dn: small and large u, m near 0 and 1, m = 1 exactly, m < 0 and
  // m > 1.
  v.clear();
  code.clear();
  for (const auto &[u, m] : {std::pair{0.5, 0.5}, std::pair{1e-10, 0.3}, std::pair{10.0, 0.99},
                             std::pair{1.0, 1.0}, std::pair{20.0, 1.0}, std::pair{1e5, 0.2}, std::pair{1.0, -5.0},
                             std::pair{3.0, 5.0}, std::pair{0.3, 1e-20}, std::pair{1.8540746773013719, 0.5},
                             std::pair{-2.0, 0.9999999999}, std::pair{0.0, 0.7}, std::pair{1e10, 0.5}}) {
    // The three outputs start at -7.0 and are appended as a triple. The 13 (u, m) pairs give a row
    // of 39 doubles and 13 codes.
    double sn = -7.0, cn = -7.0, dn = -7.0;
    QelErrorRecord fail{};
    s21cac(u, m, &sn, &cn, &dn, &fail);
    v.insert(v.end(), {sn, cn, dn});
    code.push_back(fail.code);
  }
  bits.add("s21cac sn cn dn", v);
  bits.add("s21cac code", code);
}

TEST(SameBits, Legendre) {
  SameBits bits(table::kTable, "legendre");
  std::vector<double> v;
  std::vector<int> code;
  struct Call {
    int mode;
    double x;
    int m, nl;
  };
  // The cases include nl = 100 at m = 0 and 1, the largest order 27 with nl = 28, m = 28, and the
  // invalid x = 2.0 and mode 3.
  for (const Call &c : {Call{1, 0.5, 0, 10}, Call{1, -0.999999, 3, 8}, Call{2, 0.7071067811865476, 5, 12},
                        Call{1, 1.0, 0, 4}, Call{2, 0.0, 2, 6}, Call{1, 0.3, -4, 9}, Call{2, -0.9999999999999999, 27, 28},
                        Call{1, 1e-300, 1, 100}, Call{2, 0.5, 0, 100}, Call{1, 0.5, 28, 30}, Call{1, 2.0, 0, 2},
                        Call{3, 0.5, 0, 2}}) {
    // p has nl + 1 entries, one per degree from 0 to nl. nl = 100 gives 101 entries, which ends
    // cuts to five, and Call{1, 0.5, 28, 30} gets 31 entries.
    std::vector<double> p(static_cast<std::size_t>(c.nl + 1), -7.0);
    QelErrorRecord fail{};
    s22aac(c.mode, c.x, c.m, c.nl, p.data(), &fail);
    const std::vector<double> kept = ends(p);
    v.insert(v.end(), kept.begin(), kept.end());
    code.push_back(fail.code);
  }
  bits.add("s22aac", v);
  bits.add("s22aac code", code);
}

}  // namespace QEL_UNITY_ID
}  // namespace
