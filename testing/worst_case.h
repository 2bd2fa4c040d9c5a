// The worst relative difference over a run of comparisons that have no
// generated reference table (one flavour of a routine against another, a
// round trip against its argument, a result against a reference of a
// table whose inputs are matrices or samples), printed so that a regression
// shows where it happened.  Comparisons against a generated reference go
// through the sweep of accuracy.h.  The error measure and the text of a
// case are compare.h's.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "testing/compare.h"

namespace qel::testing {

// |got - want| / |want|; |got - want| when want is 0.
inline double relative_error(double got, double want) { return detail::rel_or_abs_error(got, want); }

// Keeps the worst relative error over a table and states it at the end.
class Worst {
 public:
  explicit Worst(std::string what) : what_(std::move(what)) {}
  void add(double got, double want, const std::string &where) {
    const double e = std::isnan(got) ? INFINITY : relative_error(got, want);
    if (e > error_ || where_.empty()) {
      error_ = e;
      where_ = where + ": " + detail::values_text(got, want);
    }
  }
  // States the worst case without a bound (a figure beside a bounded one).
  void report() const {
    std::printf("[ accuracy ] %s: worst relative error %.3g at %s\n", what_.c_str(), error_, where_.c_str());
  }
  void expect_within(double bound) const {
    report();
    EXPECT_LE(error_, bound) << what_ << ": worst case " << where_;
  }

 private:
  std::string what_;
  double error_ = 0.0;
  std::string where_;
};

inline std::string args_text(double a, double b = NAN, double c = NAN) {
  char buf[96];
  if (std::isnan(b))
    std::snprintf(buf, sizeof buf, "(%.17g)", a);
  else if (std::isnan(c))
    std::snprintf(buf, sizeof buf, "(%.17g, %.17g)", a, b);
  else
    std::snprintf(buf, sizeof buf, "(%.17g, %.17g, %.17g)", a, b, c);
  return buf;
}

}  // namespace qel::testing
