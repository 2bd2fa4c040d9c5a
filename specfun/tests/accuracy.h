// Accuracy sweeps against the generated reference tables: for each function
// and region, the worst error under a stated measure and bound.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "specfun/tests/reference_case.h"

namespace qel::accuracy {

inline constexpr double kEps = DBL_EPSILON;  // 2^-52

enum class Measure {
  Relative,     // |f - ref| / max(|ref|, DBL_MIN), in units of 2^-52
  Absolute,     // |f - ref|
  TanEnvelope,  // |f - ref| / (((1 + ref^2) |x| + |ref|) 2^-52): the error
                // of the reduced argument grows with |x|, and tan' = 1 + tan^2
  TailEnvelope, // relative error / (1 + x^2), in units of 2^-52: a Normal
                // tail magnifies a relative change of x by about x^2
};

struct Bound {
  const char *function;
  const char *region;
  Measure measure;
  double bound;
};

inline double error_of(Measure m, double x, double f, const reference::ReferenceCase &c) {
  const double diff = (f - c.hi) - c.lo;
  switch (m) {
    case Measure::Relative:
      return std::fabs(diff) / std::fmax(std::fabs(c.hi), DBL_MIN) / kEps;
    case Measure::Absolute:
      return std::fabs(diff);
    case Measure::TanEnvelope:
      return std::fabs(diff) / (((1.0 + c.hi * c.hi) * std::fabs(x) + std::fabs(c.hi)) * kEps);
    case Measure::TailEnvelope:
      return std::fabs(diff) / std::fmax(std::fabs(c.hi), DBL_MIN) / (1.0 + x * x) / kEps;
  }
  return 0.0;
}

inline const char *measure_name(Measure m) {
  switch (m) {
    case Measure::Relative: return "rel/eps";
    case Measure::Absolute: return "abs";
    case Measure::TanEnvelope: return "tan-env/eps";
    case Measure::TailEnvelope: return "tail-env/eps";
  }
  return "";
}

using Function = std::function<double(double)>;

// Runs every region of `regions` whose function is in `functions`; each such
// region must have a bound.  Prints one line per region with its worst case.
template <std::size_t NR, std::size_t NB>
void sweep(const reference::ReferenceRegion (&regions)[NR], const Bound (&bounds)[NB],
           const std::map<std::string, Function> &functions) {
  for (const auto &region : regions) {
    auto fn = functions.find(region.function);
    if (fn == functions.end()) continue;
    const Bound *bound = nullptr;
    for (const auto &b : bounds) {
      if (std::strcmp(b.function, region.function) == 0 && std::strcmp(b.region, region.region) == 0) bound = &b;
    }
    ASSERT_NE(bound, nullptr) << "no bound stated for " << region.function << " " << region.region;
    double worst = 0.0;
    const reference::ReferenceCase *worst_case = region.cases;
    double worst_value = 0.0;
    double worst_relative = 0.0;  // plain relative error, for the record
    bool failed = false;
    for (std::size_t k = 0; k < region.count; ++k) {
      const auto &c = region.cases[k];
      const double f = fn->second(c.arg[0]);
      const double err = error_of(bound->measure, c.arg[0], f, c);
      worst_relative = std::fmax(worst_relative, error_of(Measure::Relative, c.arg[0], f, c));
      if (!(err <= bound->bound)) {
        failed = true;
        ADD_FAILURE() << region.function << " " << region.region << ": x = " << std::hexfloat << c.arg[0]
                      << std::defaultfloat << " (" << c.arg[0] << ") gives " << f << ", reference " << c.hi
                      << ", error " << err << " " << measure_name(bound->measure) << " > " << bound->bound;
      }
      if (!(err <= worst)) {
        worst = err;
        worst_case = &c;
        worst_value = f;
      }
    }
    std::printf("%-7s %-11s n=%4zu worst %-12s %9.3g (bound %g) at x = %.17g (got %.17g, ref %.17g);"
                " worst rel/eps %.3g%s\n",
                region.function, region.region, region.count, measure_name(bound->measure), worst,
                bound->bound, worst_case->arg[0], worst_value, worst_case->hi, worst_relative,
                failed ? "  FAILED" : "");
  }
}

}  // namespace qel::accuracy
