// Layout of the generated reference tables (the generators in tools/ build
// them through tools/reference_core.py): one array of cases per function and
// region.  Each case holds the arguments, the reference value as the nearest
// double `hi` plus the rounded remainder `lo`, and the scale against which a
// test measures the error (in units of 2^-52 of the scale).  The generator
// sets the scale: the value itself for relative error, an envelope where the
// function oscillates or terms cancel, the value times the true condition
// number where the rounding of the arguments dominates, or 2^-970 (one unit
// is then 2^-1022) where the routine flushes an underflowing value to 0.
// A routine with several results (two tails, a value and its density) has
// one function per result in the table, each with its own regions.
#pragma once

#include <cstddef>

namespace qel::reference {

struct ReferenceCase {
  double arg[4];  // arguments in order; unused ones are 0
  double hi;      // reference value rounded to the nearest double
  double lo;      // (exact value - hi) rounded to a double
  double scale;   // what the error is measured against
};

struct ReferenceRegion {
  const char *function;
  const char *region;
  int arity;  // arguments in use in each case
  const ReferenceCase *cases;
  std::size_t count;
};

}  // namespace qel::reference
