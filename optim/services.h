// What the optimisers offer the other subsystems besides their public
// header qel_e04.h (the option record, its initialiser
// qel_optimiser_options_init, its releaser e04xzc and the minimisers): the
// markers and unset values of the option record, and the option checks of
// e04lbc for a caller that hands its record on.  Other subsystems include
// this header, never optim's own headers.
#pragma once

#include <bit>
#include <cstdint>

#include "foundation/qel_foundation.h"
#include "optim/qel_e04.h"

namespace qel {

// The initialiser of the option record, by its name in the library's
// namespace as well.
using ::qel_optimiser_options_init;

// The markers of an initialised option record (its marker1 and marker2).
inline constexpr int kOptMarker1 = -11111;
inline constexpr int kOptMarker2 = -23456;

// The unset values of the option record's int and double members.
inline constexpr int kOptUnsetInt = -11111;
inline constexpr double kOptUnsetReal = -11111.0;

// True when v holds exactly the bit pattern of `marker` (no tolerance).
inline bool qel_is_marker(double v, double marker) {
  return std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(marker);
}
// True when an option member still holds its unset value.
inline bool qel_opt_unset(double v) { return qel_is_marker(v, kOptUnsetReal); }
inline bool qel_opt_unset(int v) { return v == kOptUnsetInt; }

// The checks that the bound-constrained modified-Newton minimiser e04lbc
// makes on a caller's option record, in its order and with its messages,
// reported under "e04lbc": the two markers, print_level, max_iter,
// optim_tol, linesearch_tol, step_max against the tolerance in force, and
// the output file.  A caller that hands the record on to e04lbc makes them
// first so that its own work is not done for a record e04lbc would refuse.
// True when the record passes.
bool qel_bound_newton_options_valid(const QelOptimiserOptions *options, QelErrorRecord *fail);

}  // namespace qel
