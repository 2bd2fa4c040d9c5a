// See ../distribution.cpp.
#include "foundation/host/zu_frame.h"     // the host frame in host/: allowed
#include "specfun/internal.h"             // internal to specfun, also for the host
