// What the regression routines share whatever they fit: the checks of a
// row stride and of a weight, the letter of an option, and a sum of
// squares.  Each group of routines has its own internal header beside this
// one: internal_fit.h (linear regression and its updates),
// internal_correlation.h, internal_selection.h, internal_glm.h,
// internal_robust.h (robust regression) and internal_robcov.h (robust
// covariance).
#pragma once

#include <cstddef>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"
#include "regression/qel_g02.h"
#include "regression/services.h"

namespace qel {

// A row-major stride over m columns: positive (QE_INT with `positive`),
// then at least m (QE_INT_2 with `at_least`).
inline bool qel_row_stride_given(QelErrorRecord *fail, const char *name, const char *arg, int stride, int m,
                                 const char *positive, const char *at_least) {
  return qel_check<QE_INT>(stride > 0, fail, name, arg, stride, positive) &&
         qel_check<QE_INT_2>(stride >= m, fail, name, arg, stride, "m", m, at_least);
}

// wt[i] >= 0 (a NaN fails), else QE_REAL_ARG_LT under `routine` naming
// "wt[  i]" with the bound's text `bound`.
bool qel_check_weight(QelErrorRecord *fail, const char *routine, const double *wt, std::ptrdiff_t i,
                      const char *bound);

// The letter of a one-letter option, in upper case (a blank when empty).
char qel_option_letter(const char *text, int length);

// Sum of squares of n elements of a strided vector.
double qel_sum_squares(std::ptrdiff_t n, const double *x, std::ptrdiff_t inc);

}  // namespace qel
