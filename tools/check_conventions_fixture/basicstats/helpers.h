// A header of helpers outside the foundation that is not named internal:
// only its first out-of-line declaration is listed.
#pragma once

#include "basicstats/internal.h"

namespace qel {

// Inline definitions and calls are no declarations.
inline double qel_twice(double x) {
  qel_report_text(nullptr, "g01aac", 0);
  return qel_mean(&x, 1) +
         qel_mean(&x, 1);
}

double qel_half(double x,
                int n);  // worker-header
void G01BBF(double *x);
struct QelThing;

}  // namespace qel
