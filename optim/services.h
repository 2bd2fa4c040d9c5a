// What the optimisers offer the other subsystems besides their public
// header qel_e04.h: the option services, the difference estimates of
// missing derivatives and the derivative checks.  Other subsystems include
// this header, never optim's own headers.
#pragma once

#include "optim/internal.h"
