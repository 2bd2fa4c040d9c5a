// Helpers of the adapter tests: the printed report of an illegal argument,
// the capture of what a call prints on standard error, and element-wise
// comparison of results (NaN expected where NaN is given).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "testing.h"

namespace adapter_reports {

// The report that an adapter prints for parameter `number` under `name`.
inline std::string f06_report(const std::string &name, int number) {
  return "Error detected by QEL routine " + name +
         ":\nQE_F06_BAD_PARAM:\n  On entry, parameter number " + std::to_string(number) +
         " had an illegal value.\n";
}

// Runs a call and returns what it printed on standard error.
inline std::string stderr_of(const std::function<void()> &call) {
  qel::testing::Capture err(STDERR_FILENO);
  call();
  return err.text();
}

inline void expect_values(const double *got, const std::vector<double> &want, const char *what) {
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << what << " element " << i;
    } else {
      EXPECT_DOUBLE_EQ(got[i], want[i]) << what << " element " << i;
    }
  }
}

}  // namespace adapter_reports
