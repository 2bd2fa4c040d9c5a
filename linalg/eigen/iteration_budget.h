// The iteration budget of the eigenvalue iterations: 30 per unit of the
// order, for all eigenvalues together.  Tests may lower it (per thread) to
// reach the non-convergence paths.
#pragma once

namespace qel {

inline thread_local int eigen_iterations_per_order = 30;

inline int eigen_iteration_budget() { return eigen_iterations_per_order; }

namespace testing {
inline void set_eigen_iteration_budget(int per_order) { eigen_iterations_per_order = per_order; }
}  // namespace testing

}  // namespace qel
