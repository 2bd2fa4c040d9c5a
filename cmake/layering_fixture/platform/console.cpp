// A platform file of the fixture (never compiled): the platform, below the
// foundation, includes nothing above it.
#include "foundation/qel_foundation.h"   // a subsystem's public header: above the platform
#include "platform/threads.h"            // its own: allowed
#include "testing/compare.h"             // the tests' support: above the platform
#include "zu.h"                          // the host stand-in beside it: allowed
