// What the random number generators offer the other subsystems besides their
// public header: the next uniform of a seeded generator kept by the caller.
// Other subsystems include this header, never random's own headers.
#pragma once

namespace qel {

// Seeded generators kept by the caller (every argument by reference).
double qel_seeded_uniform(int *igen, int iseed[4]);

}  // namespace qel
