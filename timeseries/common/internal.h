// Internal interface shared by the time-series topics: where the zeros of
// an autoregressive or moving-average operator lie, and the checks of an
// ARIMA model's orders (the filters and the multi-input models).
#pragma once

#include <cstdint>

#include "foundation/qel_foundation.h"
#include "timeseries/qel_g13.h"

namespace qel {

// Where the zeros of the operator 1 - c[0] B - ... - c[k-1] B^k lie: all
// outside the unit circle (kInside: the stationary or invertible region),
// some on it (within tol), or some inside it (kOutside).  The step-down
// recursion overwrites c; factor (when not null) receives the product of
// 1 - f^2 over the reflection coefficients f strictly inside.
// Autoregressive operators pass when kInside or kOnCircle, moving-average
// operators only when kInside.  A NaN coefficient gives kOutside.
enum class OperatorRegion { kInside, kOnCircle, kOutside };
OperatorRegion qel_operator_region(double c[], std::int64_t k, double tol, double *factor = nullptr);

// The orders o (p, d, q, bigp, bigd, bigq, s) obey the rules of an ARIMA
// model (as below), the constraint texts naming them as member[0 .. 6].
bool qel_orders_valid(QelErrorRecord *fail, const char *routine, const int o[7], const char *const member[7],
                      bool need_arma);
// The orders record `name` (arimaf, arimav, arimas) obeys the rules of an
// ARIMA model: no negative order, s not 1, a seasonal part exactly when s
// is set, and, with `need_arma`, at least one ARMA parameter; else
// QE_CONSTRAINT naming the rule, and false.
bool qel_arima_orders_valid(QelErrorRecord *fail, const char *routine, const QelArimaOrders *o, const char *name,
                            bool need_arma);

// The orders as a worker's orders vector: p, d, q, bigp, bigd, bigq, s.
void qel_arima_orders_vector(const QelArimaOrders *o, int mr[7]);

}  // namespace qel
