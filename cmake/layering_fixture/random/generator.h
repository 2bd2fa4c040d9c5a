// See ../basicstats/distribution.cpp.
#include "basicstats/qel_basicstats.h"    // a public header: allowed (the build's views refuse it)
#include "basicstats/worker_rows.h"       // internal to basicstats
