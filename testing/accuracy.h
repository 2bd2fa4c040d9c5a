// Accuracy sweeps against the generated reference tables: for one function
// of a table and each of its regions, the worst error in units of 2^-52 of
// each case's scale (see reference_case.h), compared with a bound stated per
// region.  Every accuracy test against a generated reference table goes
// through `sweep`.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iomanip>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "testing/reference_case.h"

namespace qel::accuracy {

using reference::ReferenceCase;
using reference::ReferenceRegion;

// |f - reference| in units of 2^-52 of the case's scale (NaN for a NaN f).
inline double error_of(double f, const ReferenceCase &c) {
  const double diff = (f - c.hi) - c.lo;
  return std::fabs(diff) / c.scale / DBL_EPSILON;
}

struct RegionBound {
  const char *region;
  double bound;  // in units of 2^-52 of the scale
};

using Evaluate = std::function<double(const ReferenceCase &)>;

// The arguments of a case, each also in hexadecimal.
inline std::string arguments_text(const ReferenceCase &c, int arity) {
  std::ostringstream out;
  out.precision(17);
  out << "(";
  for (int i = 0; i < arity; ++i) out << (i ? ", " : "") << c.arg[i];
  out << ") = (" << std::hexfloat;
  for (int i = 0; i < arity; ++i) out << (i ? ", " : "") << c.arg[i];
  out << ")";
  return out.str();
}

// Every case of `function` in `regions`, region by region: for the checks
// of a test beside the sweep (twin flavours, symmetries, exports) that take
// the table's arguments or values.
inline std::vector<ReferenceCase> cases_of(std::span<const ReferenceRegion> regions, const char *function) {
  std::vector<ReferenceCase> out;
  for (const auto &region : regions) {
    if (std::strcmp(region.function, function) == 0) out.insert(out.end(), region.cases, region.cases + region.count);
  }
  return out;
}

// Evaluates `function` (a label of the table) through `evaluate` at every
// case of each of its regions.  Each region must have a bound and each bound
// must name a region.  Prints one line per region with its worst case; a
// region with a case over its bound fails, naming the worst case.  `routine`
// names what is evaluated in the messages.  `regions` is a table's kRegions
// (or any run of regions).
inline void sweep(std::span<const ReferenceRegion> regions, const char *function, const char *routine,
                  const std::vector<RegionBound> &bounds, const Evaluate &evaluate) {
  std::vector<bool> bound_used(bounds.size(), false);
  int regions_seen = 0;
  for (const auto &region : regions) {
    if (std::strcmp(region.function, function) != 0) continue;
    ++regions_seen;
    const RegionBound *bound = nullptr;
    for (std::size_t b = 0; b < bounds.size(); ++b) {
      if (std::strcmp(bounds[b].region, region.region) == 0) {
        bound = &bounds[b];
        bound_used[b] = true;
      }
    }
    if (bound == nullptr) {
      ADD_FAILURE() << "no bound stated for " << routine << " " << region.region;
      continue;
    }
    double worst = 0.0;  // a NaN error counts as infinite
    const ReferenceCase *worst_case = region.cases;
    double worst_value = 0.0;
    std::size_t over = 0;
    for (std::size_t k = 0; k < region.count; ++k) {
      const ReferenceCase &c = region.cases[k];
      const double f = evaluate(c);
      double err = error_of(f, c);
      if (std::isnan(err)) err = INFINITY;
      if (!(err <= bound->bound)) ++over;
      if (k == 0 || err > worst) {
        worst = err;
        worst_case = &c;
        worst_value = f;
      }
    }
    std::printf("%-10s %-28s n=%4zu worst %9.3g (bound %g) at %s: got %.17g, ref %.17g\n", routine,
                region.region, region.count, worst, bound->bound,
                arguments_text(*worst_case, region.arity).c_str(), worst_value, worst_case->hi);
    if (over != 0) {
      ADD_FAILURE() << routine << " " << region.region << ": " << over << " of " << region.count
                    << " cases over the bound " << bound->bound << "; the worst, " << worst
                    << " units of 2^-52 of the scale, at " << arguments_text(*worst_case, region.arity)
                    << ": got " << std::setprecision(17) << worst_value << ", reference " << worst_case->hi
                    << " + " << worst_case->lo << ", scale " << worst_case->scale;
    }
  }
  EXPECT_GT(regions_seen, 0) << "no reference regions for " << function;
  for (std::size_t b = 0; b < bounds.size(); ++b) {
    EXPECT_TRUE(bound_used[b]) << routine << ": bound for a region that does not exist: " << bounds[b].region;
  }
}

}  // namespace qel::accuracy
