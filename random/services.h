// What the random number generators offer the other subsystems besides their
// public header: the basic and seeded generators' internal operations (among
// them qel_seeded_uniform).  Other subsystems include this header, never
// random's own headers.
#ifndef QEL_RANDOM_SERVICES_H
#define QEL_RANDOM_SERVICES_H

#include "random/internal.h"

#endif
