// A subsystem's services header declares what other subsystems call.
#pragma once

namespace qel {
double qel_regression_service(double x);
void G02AAF(int *ifail);
}  // namespace qel
