// The argument checks of the public routines, written one way.
//
// Every check returns true when the argument passes.  Otherwise it reports
// the check's code under the routine's name, with the argument's name and
// value in the code's table text, and returns false, so that a routine
// reads as a list of conditions:
//
//   if (!qel_arrays_given(fail, kName, {{a, "a"}, {zeta, "zeta", n > 0}})) return;
//   if (!qel_int_at_least(fail, kName, "n", n, 0, "0")) return;
//   if (!qel_int_at_least_arg(fail, kName, "tda", tda, "n", n)) return;
//   if (!qel_real_above(fail, kName, "tol", tol, 0.0, "0.0")) return;
//   if (!qel_enum_in(fail, kName, "order", order, {Qel_RowMajor, Qel_ColMajor})) return;
//   if (!qel_check<QE_INT>(n >= 1, fail, kName, "n", n, "n >= 1")) return;
//
// A real argument that is NaN fails every range check (the checks are
// written so that a comparison with NaN does not pass).  The bound's text
// is the one the routine's message shows ("0.0", "max(1,n)"); it is given
// beside the bound because messages show bounds in the routine's own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "foundation/report.h"

namespace qel {

// An array or output argument and its name; `needed` is false when the
// call's sizes do not need it (a zero-size argument may be null).
struct ArrayArgument {
  const void *pointer;
  const char *name;
  bool needed = true;
};

// Every needed array is given; else QE_BAD_PARAM naming the first null one.
inline bool qel_arrays_given(QelErrorRecord *fail, const char *routine,
                             std::initializer_list<ArrayArgument> arrays) {
  for (const ArrayArgument &a : arrays) {
    if (a.needed && a.pointer == nullptr) {
      qel_report<QE_BAD_PARAM>(fail, routine, a.name);
      return false;
    }
  }
  return true;
}

// The first letter of a letter argument in upper case (the workers take
// either case).
inline char qel_upper_letter(const char *text) {
  const char c = text[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `value` is one of `allowed`; else QE_BAD_PARAM naming the argument.
inline bool qel_enum_in(QelErrorRecord *fail, const char *routine, const char *name, int value,
                        std::initializer_list<int> allowed) {
  for (const int a : allowed)
    if (value == a) return true;
  qel_report<QE_BAD_PARAM>(fail, routine, name);
  return false;
}

// Any condition with the report of its code: true when `passes`, else
// `Code` filled with the arguments (checked against the table text at
// compile time, as qel_report does).
template <int Code, class... A>
  requires ReportArguments<Code, A...>
bool qel_check(bool passes, QelErrorRecord *fail, const char *routine, const A &...args) {
  if (passes) return true;
  qel_report<Code>(fail, routine, args...);
  return false;
}

// ---------------------------------------------------------------------------
// An integer against a bound: "On entry, <name> must not be less than
// <bound>: <name> = <value>." and its three siblings.

// value >= bound, else QE_INT_ARG_LT.
inline bool qel_int_at_least(QelErrorRecord *fail, const char *routine, const char *name, std::int64_t value,
                             std::int64_t bound, const char *bound_text) {
  return qel_check<QE_INT_ARG_LT>(value >= bound, fail, routine, name, bound_text, name, value);
}

// value > bound, else QE_INT_ARG_LE.
inline bool qel_int_above(QelErrorRecord *fail, const char *routine, const char *name, std::int64_t value,
                          std::int64_t bound, const char *bound_text) {
  return qel_check<QE_INT_ARG_LE>(value > bound, fail, routine, name, bound_text, name, value);
}

// value <= bound, else QE_INT_ARG_GT.
inline bool qel_int_at_most(QelErrorRecord *fail, const char *routine, const char *name, std::int64_t value,
                            std::int64_t bound, const char *bound_text) {
  return qel_check<QE_INT_ARG_GT>(value <= bound, fail, routine, name, bound_text, name, value);
}

// value < bound, else QE_INT_ARG_GE.
inline bool qel_int_below(QelErrorRecord *fail, const char *routine, const char *name, std::int64_t value,
                          std::int64_t bound, const char *bound_text) {
  return qel_check<QE_INT_ARG_GE>(value < bound, fail, routine, name, bound_text, name, value);
}

// ---------------------------------------------------------------------------
// An integer against another argument: "On entry, <name> = <value> while
// <other> = <other value>.\n  These parameters must satisfy <name> >= <other>."
// and its siblings.  `other_name` may be an expression ("max(n,ncolq)").

// value >= other, else QE_2_INT_ARG_LT.
inline bool qel_int_at_least_arg(QelErrorRecord *fail, const char *routine, const char *name, std::int64_t value,
                                 const char *other_name, std::int64_t other) {
  return qel_check<QE_2_INT_ARG_LT>(value >= other, fail, routine, name, value, other_name, other, name,
                                    other_name);
}

// value > other, else QE_2_INT_ARG_LE.
inline bool qel_int_above_arg(QelErrorRecord *fail, const char *routine, const char *name, std::int64_t value,
                              const char *other_name, std::int64_t other) {
  return qel_check<QE_2_INT_ARG_LE>(value > other, fail, routine, name, value, other_name, other, name,
                                    other_name);
}

// value <= other, else QE_2_INT_ARG_GT.
inline bool qel_int_at_most_arg(QelErrorRecord *fail, const char *routine, const char *name, std::int64_t value,
                                const char *other_name, std::int64_t other) {
  return qel_check<QE_2_INT_ARG_GT>(value <= other, fail, routine, name, value, other_name, other, name,
                                    other_name);
}

// value < other, else QE_2_INT_ARG_GE.
inline bool qel_int_below_arg(QelErrorRecord *fail, const char *routine, const char *name, std::int64_t value,
                              const char *other_name, std::int64_t other) {
  return qel_check<QE_2_INT_ARG_GE>(value < other, fail, routine, name, value, other_name, other, name,
                                    other_name);
}

// ---------------------------------------------------------------------------
// A real against a bound: "On entry, <name> must not be less than or equal
// to <bound>: <name> = <value>." and its siblings.  NaN fails each of them.

// x > bound, else QE_REAL_ARG_LE.
inline bool qel_real_above(QelErrorRecord *fail, const char *routine, const char *name, double x, double bound,
                           const char *bound_text) {
  return qel_check<QE_REAL_ARG_LE>(x > bound, fail, routine, name, bound_text, name, x);
}

// x >= bound, else QE_REAL_ARG_LT.
inline bool qel_real_at_least(QelErrorRecord *fail, const char *routine, const char *name, double x,
                              double bound, const char *bound_text) {
  return qel_check<QE_REAL_ARG_LT>(x >= bound, fail, routine, name, bound_text, name, x);
}

// x < bound, else QE_REAL_ARG_GE.
inline bool qel_real_below(QelErrorRecord *fail, const char *routine, const char *name, double x, double bound,
                           const char *bound_text) {
  return qel_check<QE_REAL_ARG_GE>(x < bound, fail, routine, name, bound_text, name, x);
}

// x <= bound, else QE_REAL_ARG_GT.
inline bool qel_real_at_most(QelErrorRecord *fail, const char *routine, const char *name, double x,
                             double bound, const char *bound_text) {
  return qel_check<QE_REAL_ARG_GT>(x <= bound, fail, routine, name, bound_text, name, x);
}

// ---------------------------------------------------------------------------
// Data values the routine constrains (weights non-negative).  A NaN weight
// fails, so that it is refused instead of silently dropping its observation.

// w is a usable weight: w >= 0 and not NaN.
inline bool qel_weight_valid(double w) { return w >= 0.0; }

// The index of the first weight in wt[0], wt[stride], ..., wt[(n-1)*stride]
// that is negative or NaN, or -1 when every weight is usable.
inline std::ptrdiff_t qel_first_bad_weight(const double *wt, std::ptrdiff_t n, std::ptrdiff_t stride = 1) {
  for (std::ptrdiff_t i = 0; i < n; ++i)
    if (!qel_weight_valid(wt[i * stride])) return i;
  return -1;
}

}  // namespace qel
