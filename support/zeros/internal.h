// Internal services of the zero finder: the worker C05AZF in its two
// flavours, and the step that c05azc and both workers share.
#pragma once

#include "support/services.h"
#include "support/zeros/qel_zeros.h"

namespace qel {

// What one step of the zero finder ended with.
enum class ZeroStep {
  kAskAgain,   // ind is 2, 3 or 4: the caller evaluates f at x and calls again
  kSuccess,    // ind = 0, x (and y) hold the result
  kBadInd,     // ind is not one of -1, 1, 2, 3, 4 (ind not changed)
  kBadXtol,    // xtol <= 0 or NaN
  kBadIr,      // ir is not one of 0, 1, 2
  kSameSign,   // f has the same sign at both starting points
  kPole,       // the interval probably holds a pole
  kXtolSmall,  // no further improvement is possible with this xtol
};

// One call of the zero finder's conversation on the caller's state
// (x, y, fx, c[17], ind), with the machine precision and the safe minimum
// of the calling flavour.  The argument failures leave everything as it
// was; every other failure sets ind = 0.
ZeroStep qel_zero_step(double *x, double *y, double fx, double xtol, int ir, double *c, int *ind, double eps,
                       double safe_min);

// The workers C05AZF of both flavours are declared in support/services.h.

}  // namespace qel
