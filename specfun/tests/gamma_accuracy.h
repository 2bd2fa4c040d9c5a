// Accuracy sweeps of the gamma family against the generated reference
// tables: for each function, routine and region, the worst error measured
// against the case's scale (|value| for relative error, an envelope where
// terms cancel), in units of 2^-52, compared with a stated bound.  Also the
// small call helpers the tests of the family share.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/qel_foundation.h"
#include "foundation/worker.h"
#include "specfun/tests/gamma_reference.h"

namespace qel::gamma_accuracy {

using reference::gamma_family::Case;
using reference::gamma_family::kRegions;

inline constexpr double kEps = DBL_EPSILON;

// Error of f against the case, in units of 2^-52 of the case's scale.  The
// scale is floored at `floor` (results that the routine flushes to zero
// below the underflow threshold).
inline double error_of(double f, const Case &c, double floor = DBL_MIN) {
  const double diff = (f - c.hi) - c.lo;
  return std::fabs(diff) / std::fmax(c.scale, floor) / kEps;
}

struct RegionBound {
  const char *region;
  double bound;  // in units of 2^-52 of the scale
};

using Evaluate = std::function<double(const Case &)>;
// Factor by which the evaluation may amplify rounding errors at a case
// (an ill-conditioned exponential, for instance); the error is divided by
// it before the comparison.
using Amplification = std::function<double(const Case &)>;

// Sweeps every region of `function`; each must have a bound in `bounds`.
// Prints one line per region with its worst case.
inline void sweep(const char *function, const char *routine, const std::vector<RegionBound> &bounds,
                  const Evaluate &evaluate, double floor = DBL_MIN,
                  const Amplification &amplification = nullptr) {
  int regions_seen = 0;
  for (const auto &region : kRegions) {
    if (std::strcmp(region.function, function) != 0) continue;
    ++regions_seen;
    const RegionBound *bound = nullptr;
    for (const auto &b : bounds) {
      if (std::strcmp(b.region, region.region) == 0) bound = &b;
    }
    ASSERT_NE(bound, nullptr) << "no bound stated for " << function << " " << region.region;
    double worst = 0.0;
    const Case *worst_case = region.cases;
    double worst_value = 0.0;
    int failures = 0;
    for (std::size_t k = 0; k < region.count; ++k) {
      const Case &c = region.cases[k];
      const double f = evaluate(c);
      const double err = error_of(f, c, floor) / (amplification ? amplification(c) : 1.0);
      if (!(err <= bound->bound) && ++failures <= 5) {
        ADD_FAILURE() << routine << " " << region.region << ": args (" << c.arg[0] << ", " << c.arg[1]
                      << ", " << c.arg[2] << ", " << c.arg[3] << ") x = " << std::hexfloat << c.arg[0]
                      << std::defaultfloat << " gives " << f << ", reference " << c.hi << ", error "
                      << err << " > " << bound->bound;
      }
      if (!(err <= worst)) {
        worst = err;
        worst_case = &c;
        worst_value = f;
      }
    }
    EXPECT_EQ(failures, 0) << routine << " " << region.region;
    std::printf("%-8s %-22s n=%4zu worst %8.3g eps (bound %g) at (%.17g, %g, %g, %g): got %.17g, ref %.17g\n",
                routine, region.region, region.count, worst, bound->bound, worst_case->arg[0],
                worst_case->arg[1], worst_case->arg[2], worst_case->arg[3], worst_value, worst_case->hi);
  }
  EXPECT_GT(regions_seen, 0) << "no reference regions for " << function;
}

// Exact text of a double's bits, for tests that compare two routines bit
// for bit.
inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// f(x, record) with a fresh error record, which must report success.
inline double with_record(double (*f)(double, QelErrorRecord *), double x) {
  QelErrorRecord rec{};
  const double v = f(x, &rec);
  EXPECT_EQ(rec.code, 0) << x;
  return v;
}

// A by-reference worker of one argument, called with IFAIL 1; it must
// succeed.
inline double by_reference(double (*worker)(const double *, char *, int, int *), double x) {
  QelCodedError buf = {};
  int ifail = 1;
  const double v = worker(&x, buf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0) << x;
  return v;
}

// What a by-reference worker prints with IFAIL -1: its message lines (each
// ending in a newline), the abnormal-exit line and the soft-failure line.
inline std::string soft_failure_output(const std::string &lines, const char *name, int ierror) {
  char exit_line[96];
  std::snprintf(exit_line, sizeof exit_line, " ** ABNORMAL EXIT from QEL Library routine %s: IFAIL =%6d\n", name,
                ierror);
  return lines + exit_line + " ** QEL soft failure - control returned\n";
}

// A coded record as the worker leaves it: the text, blanks up to 199
// characters (the NUL in the 200th is not part of the string).
inline std::string coded_record(const std::string &text) {
  return text + std::string(199 - text.size(), ' ');
}

}  // namespace qel::gamma_accuracy
