// What the simple statistics and distributions offer the other subsystems
// besides their public header: the distribution workers in both flavours and
// the small functions beneath them.  Other subsystems include this header,
// never basicstats' own headers.
#pragma once

#include "basicstats/internal.h"
