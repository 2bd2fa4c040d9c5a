// Machine constants in two flavours.  The public routines and the by-value
// workers use x02ajc, x02akc and x02alc; the by-reference workers use a
// second set whose stored values are 15-digit decimals rounded to double and
// so differ in the last places.  Both are given by bit pattern so that no
// compiler or library rounding can move them.
#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/services.h"

namespace {

constexpr double from_bits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

constexpr double kEpsByValue = from_bits(0x3CA0000000000001ULL);      // 2^-53 (1 + 2^-52)
constexpr double kSafeMinByValue = from_bits(0x0010000000000000ULL);  // 2^-1022
constexpr double kLargestByValue = from_bits(0x7FEFFFFFFFFFFFFFULL);  // (2 - 2^-52) 2^1023
constexpr double kPi = from_bits(0x400921FB54442D18ULL);

constexpr double kEpsByRef = from_bits(0x3CA000000000000EULL);        // 1.11022302462516e-16
constexpr double kSafeMinByRef = from_bits(0x0010000000000011ULL);    // 2.22507385850721e-308
constexpr double kLargestByRef = from_bits(0x7FEFFFFFFFFFFFE2ULL);    // 1.79769313486231e308
constexpr double kMaxTrigArg = from_bits(0x43EFFFFFFFFFFFE7ULL);      // 1.84467440737095e19

static_assert(kEpsByRef == 1.11022302462516e-16);
static_assert(kSafeMinByRef == 2.22507385850721e-308);
static_assert(kLargestByRef == 1.79769313486231e308);
static_assert(kMaxTrigArg == 1.84467440737095e19);
static_assert(kPi == 3.141592653589793);

}  // namespace

namespace qel {

double qel_pi(double, double) { return kPi; }

QelMachineConstants qel_machine_constants() {
  const double eps = x02ajc();
  const double s = x02akc();
  return QelMachineConstants{2.0, 53.0, eps, std::sqrt(eps), s, std::sqrt(s), 1.0 / s,
                             std::sqrt(1.0 / s), 0.0};
}

double qel_machine_precision() { return kEpsByRef; }
double qel_safe_range() { return kSafeMinByRef; }
double qel_safe_range_2() { return kSafeMinByRef; }
double qel_safe_range_3() { return kSafeMinByRef; }
double qel_largest_real() { return kLargestByRef; }
double qel_max_trig_arg(const int *) { return kMaxTrigArg; }
double qel_largest_trig_arg() { return 18446744073709551616.0; }
double qel_pi_f(const int *) { return kPi; }
int qel_float_base() { return 2; }
int qel_max_exponent() { return 1024; }
int qel_min_exponent() { return -1021; }
int qel_mantissa_digits() { return 53; }
int qel_max_integer(const int *) { return 2147483647; }

double qel_sign(double a, double b) { return std::copysign(a, b); }

double qel_int_to_double(const int *n) { return *n >= 0 ? static_cast<double>(*n) : -1.0; }

}  // namespace qel

using namespace qel;

extern "C" {
double x02ajc(void) { return kEpsByValue; }
double x02akc(void) { return kSafeMinByValue; }
double x02alc(void) { return kLargestByValue; }
}
