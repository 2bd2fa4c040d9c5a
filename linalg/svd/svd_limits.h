// Limits of the singular value decompositions, as the library reads them:
// the sweep budget of the bidiagonal QR iteration (50 sweeps per unit of
// the order, for all singular values together) and a countdown that makes
// a chosen workspace request of the SVD and RQ code fail, so that tests can
// reach the non-convergence and allocation-failure paths.  Both are per
// thread; the tests set them through linalg/svd/tests/test_seams.h.
#pragma once

#include <cstdint>

namespace qel {

inline thread_local int svd_sweeps_per_order = 50;
// 0: no failure; k > 0: the k-th workspace request from now fails.
inline thread_local int svd_workspace_countdown = 0;

inline int svd_sweep_budget() { return svd_sweeps_per_order; }

// The element count to ask for: `count` itself, or -1 (which no workspace
// satisfies) when the countdown reaches this request.
inline std::int64_t svd_workspace_request(std::int64_t count) {
  if (svd_workspace_countdown > 0 && --svd_workspace_countdown == 0) return -1;
  return count;
}

}  // namespace qel
