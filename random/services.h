// What the random number generators offer the other subsystems besides their
// public header: the basic and seeded generators' internal operations (among
// them qel_seeded_uniform).  Other subsystems include this header, never
// random's own headers.
#pragma once

#include "random/internal.h"
