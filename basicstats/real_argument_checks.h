// The public routines' checks of a real argument against a bound.  Each
// returns true when the argument passes; otherwise it reports the check's
// code, naming the argument and the bound as the routine writes it, and
// returns false.  A lower-bound check fails on NaN; an upper-bound check
// fails only on a value beyond the bound (the routines make it after a
// lower-bound check of the same argument, which has turned NaN away).
#pragma once

#include "foundation/report.h"

namespace qel {

// x > bound, else QE_REAL_ARG_LE.
inline bool real_above(QelErrorRecord *fail, const char *routine, const char *name, double x, double bound,
                       const char *bound_text) {
  if (x > bound) return true;
  qel_report<QE_REAL_ARG_LE>(fail, routine, name, bound_text, name, x);
  return false;
}

// x >= bound, else QE_REAL_ARG_LT.
inline bool real_at_least(QelErrorRecord *fail, const char *routine, const char *name, double x, double bound,
                          const char *bound_text) {
  if (x >= bound) return true;
  qel_report<QE_REAL_ARG_LT>(fail, routine, name, bound_text, name, x);
  return false;
}

// Not x >= bound, else QE_REAL_ARG_GE.
inline bool real_below(QelErrorRecord *fail, const char *routine, const char *name, double x, double bound,
                       const char *bound_text) {
  if (!(x >= bound)) return true;
  qel_report<QE_REAL_ARG_GE>(fail, routine, name, bound_text, name, x);
  return false;
}

// Not x > bound, else QE_REAL_ARG_GT.
inline bool real_at_most(QelErrorRecord *fail, const char *routine, const char *name, double x, double bound,
                         const char *bound_text) {
  if (!(x > bound)) return true;
  qel_report<QE_REAL_ARG_GT>(fail, routine, name, bound_text, name, x);
  return false;
}

}  // namespace qel
