// What the foundation offers the whole library besides its named headers:
// reporting (report.h), the machine constants of both flavours, the clock.
#pragma once

#include <cstddef>

#include "foundation/message_table.h"
#include "foundation/qel_foundation.h"
#include "foundation/report.h"

namespace qel {

// By-value machine constants.
double qel_pi(double, double);
QelMachineConstants qel_machine_constants();

// By-reference machine constants (workers with coded records); their stored
// values differ from the by-value ones in the last digits.
double qel_machine_precision();
double qel_safe_range();
double qel_safe_range_2();
double qel_safe_range_3();
double qel_largest_real();
double qel_max_trig_arg(const int *ignored);
// Largest trigonometric argument of the by-value workers: 2^64 exactly.
double qel_largest_trig_arg();
double qel_pi_f(const int *ignored);
int qel_float_base();
int qel_max_exponent();
int qel_min_exponent();
int qel_mantissa_digits();
int qel_max_integer(const int *ignored);

// Small numeric helpers.
double qel_sign(double a, double b);
double qel_int_to_double(const int *n);

// Clock.
double qel_cpu_time();
struct QelDateTime {
  int year, month, day, hour, minute, second, millisecond;
};
QelDateTime qel_date_time();

}  // namespace qel

// ---------------------------------------------------------------------------
// Compensated sums, for means of data that share a large common offset.

#include <cstdint>

#include "foundation/double_double.h"

namespace qel {

// term(0) + ... + term(n-1) by compensated summation (QelCompensatedSum):
// within about one rounding of the exact sum (plus n^2 u^2 times the sum
// of the magnitudes) however many terms share a common offset.  A running
// sum that is not finite (an infinite or NaN term, or overflow) is
// returned as it stands, as the plain sum would give it.
template <class Term>
double qel_compensated_sum(std::int64_t n, Term term) {
  QelCompensatedSum sum;
  for (std::int64_t i = 0; i < n; ++i) sum.add(term(i));
  return sum.value();
}

}  // namespace qel
