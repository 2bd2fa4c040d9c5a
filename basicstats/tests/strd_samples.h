// The univariate reference sets of strd_reference.h as samples, for the
// tests that hold a mean and a standard deviation to their ceilings.
#pragma once

#include <vector>

#include "basicstats/tests/strd_reference.h"

namespace qel::reference::strd {

struct Sample {
  const char *name;
  std::vector<double> x;
  Univariate ceiling;
};

// The tabled sets, and PiDigits with its digits as values.
inline std::vector<Sample> tabled_samples() {
  std::vector<Sample> samples;
  for (const auto &set : kTabledSets)
    samples.push_back({set.name, std::vector<double>(set.x, set.x + set.n), set.ceiling});
  std::vector<double> pi;
  for (int i = 0; i < kPiDigitsSet.n; ++i) pi.push_back(kPiDigits[i] - '0');
  samples.push_back({"PiDigits", pi, kPiDigitsSet.ceiling});
  return samples;
}

// NumAcc2-4: the middle value, then the low and high ones 500 times each,
// alternately.
inline std::vector<Sample> patterned_samples() {
  std::vector<Sample> samples;
  for (const auto &set : kPatternedSets) {
    std::vector<double> x{set.middle};
    for (int k = 0; k < 500; ++k) {
      x.push_back(set.low);
      x.push_back(set.high);
    }
    samples.push_back({set.name, x, set.ceiling});
  }
  return samples;
}

}  // namespace qel::reference::strd
