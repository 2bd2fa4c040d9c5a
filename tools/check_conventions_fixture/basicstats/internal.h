// The subsystem's internal header may declare helpers and workers, but
// holds no using line.
#pragma once

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"

namespace qel {
void G01AAF(const int *n, const double x[], int *ifail);
double qel_mean(const double x[], int n);
namespace byval {}
}  // namespace qel

using namespace qel;  // using-in-header
