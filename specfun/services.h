// What the special functions offer the other subsystems besides their public
// header: the by-reference twins and helpers that other chapters' workers
// call.  Other subsystems include this header, never specfun's own headers.
#pragma once

#include "specfun/internal.h"
