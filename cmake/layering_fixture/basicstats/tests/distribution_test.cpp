// See ../distribution.cpp.
#include "specfun/tests/accuracy.h"       // a test header in tests/: allowed
#include "support/ranking/internal.h"     // internal to support, also for tests
