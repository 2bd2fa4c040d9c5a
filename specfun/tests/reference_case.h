// Layout of the generated reference tables (tools/function_reference.py): one
// array of cases per function and region, each case the arguments and the
// reference value as the nearest double `hi` plus the rounded remainder `lo`.
#pragma once

#include <cstddef>

namespace qel::reference {

struct ReferenceCase {
  double arg[3];  // arguments in order; unused ones are 0
  double hi;      // reference value rounded to the nearest double
  double lo;      // (exact value - hi) rounded to a double
};

struct ReferenceRegion {
  const char *function;
  const char *region;
  const ReferenceCase *cases;
  std::size_t count;
};

}  // namespace qel::reference
