// Internal services of the foundation: the error reporter and message
// helpers, the machine constants of both flavours, the clock.
#ifndef QEL_FOUNDATION_INTERNAL_H
#define QEL_FOUNDATION_INTERNAL_H

#include <cstddef>

#include "foundation/message_table.h"
#include "foundation/qel_foundation.h"

namespace qel {

// Size of the buffers in which routines build their messages; a message
// holds at most kMessageSize - 1 characters.
inline constexpr std::size_t kMessageSize = 512;

// Reports a finished call: prints failures where asked, fills the record,
// calls its handler, and ends the process for a failure without a record.
// A null message stands for the table text of the code.
void qel_error_report(const char *message, int code, const char *routine, QelErrorRecord *fail);

// Fills the table template of `code` with the arguments into a bounded
// buffer and reports it.  For templates with placeholders only.
void qel_report_table(QelErrorRecord *fail, const char *routine, int code, ...);

// Fills a routine's own template into a bounded buffer and reports it.
void qel_report_text(QelErrorRecord *fail, const char *routine, int code, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// Clears the code of a non-null record at entry of a routine.
inline void qel_clear_record(QelErrorRecord *fail) {
  if (fail != nullptr) fail->code = 0;
}

// Reports success to a non-null record whose code is still 0.
void qel_report_success(const char *routine, QelErrorRecord *fail);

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

#endif
