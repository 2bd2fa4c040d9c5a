// What the optimisers offer the other subsystems besides their public
// header qel_e04.h: the option services, the difference estimates of
// missing derivatives and the derivative checks.  Other subsystems include
// this header, never optim's own headers.
#pragma once

#include "optim/internal.h"

namespace qel {

// The checks that the bound-constrained modified-Newton minimiser e04lbc
// makes on a caller's option record, in its order and with its messages,
// reported under "e04lbc": the two markers, print_level, max_iter,
// optim_tol, linesearch_tol, step_max against the tolerance in force, and
// the output file.  A caller that hands the record on to e04lbc makes them
// first so that its own work is not done for a record e04lbc would refuse.
// True when the record passes.
bool qel_bound_newton_options_valid(const QelOptimiserOptions *options, QelErrorRecord *fail);

}  // namespace qel
