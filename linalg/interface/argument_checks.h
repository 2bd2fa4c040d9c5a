// Argument checks shared by the linear-algebra routines with an error
// record: the first needed array that is null, a count below its bound,
// and a stride below the row length it must hold.  Each reports under the
// calling routine's name and returns true when it did report.
#ifndef QEL_LINALG_INTERFACE_ARGUMENT_CHECKS_H
#define QEL_LINALG_INTERFACE_ARGUMENT_CHECKS_H

#include <initializer_list>

#include "foundation/qel_foundation.h"
#include "foundation/report.h"

namespace qel::arg_checks {

// An array or output argument and its name; `needed` is false when the
// call's sizes do not need it (a zero-size argument may be null).
struct Argument {
  const void *pointer;
  const char *name;
  bool needed = true;
};

// Reports QE_BAD_PARAM for the first needed argument that is null.
inline bool null_argument(QelErrorRecord *fail, const char *routine, std::initializer_list<Argument> args) {
  for (const Argument &a : args) {
    if (a.needed && a.pointer == nullptr) {
      qel_report<QE_BAD_PARAM>(fail, routine, a.name);
      return true;
    }
  }
  return false;
}

// value < bound (QE_INT_ARG_LT).
inline bool below(QelErrorRecord *fail, const char *routine, const char *name, int value, const char *bound_text,
                  int bound) {
  if (value >= bound) return false;
  qel_report<QE_INT_ARG_LT>(fail, routine, name, bound_text, name, value);
  return true;
}

// stride < length (QE_2_INT_ARG_LT).
inline bool stride_below(QelErrorRecord *fail, const char *routine, const char *stride_name, int stride,
                         const char *length_name, int length) {
  if (stride >= length) return false;
  qel_report<QE_2_INT_ARG_LT>(fail, routine, stride_name, stride, length_name,
                              length, stride_name, length_name);
  return true;
}

}  // namespace qel::arg_checks

#endif
