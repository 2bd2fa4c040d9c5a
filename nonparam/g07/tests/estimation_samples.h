// The sample of a case of the estimation reference table, whose first
// argument is the index of its sample.
#pragma once

#include <vector>

#include "nonparam/g07/tests/estimation_reference.h"

namespace qel::reference::estimation {

inline std::vector<double> sample_of(const ReferenceCase &c) {
  const Sample &s = kSamples[static_cast<int>(c.arg[0])];
  return {s.x, s.x + s.n};
}

}  // namespace qel::reference::estimation
