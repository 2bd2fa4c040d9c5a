// A source tree for checking the check on headers across subsystems (never
// compiled): each include below is marked with what the check must say.
#include "../specfun/internal.h"          // climbs out of its directory
#include "basicstats/internal.h"          // its own: allowed
#include "foundation/host/zu_frame.h"     // host frame outside host/
#include "foundation/internal.h"          // internal to the foundation
#include "foundation/report.h"            // a named foundation header: allowed
#include "foundation/services.h"          // allowed
#include "internal.h"                     // its own: allowed
#include "linalg/lu/internal.h"           // internal to linalg
#include "linalg/lu/qel_lu.h"             // a public header: allowed
#include "random/seeded_frame.h"          // internal to random, though not so named
#include "specfun/services.h"             // allowed
#include "specfun/tests/accuracy.h"       // a test header outside tests/
