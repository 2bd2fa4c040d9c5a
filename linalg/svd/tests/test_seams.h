// The test seams of the singular value decompositions and the least-squares
// family: per-thread limits that tests lower to reach the non-convergence
// and allocation-failure paths that ordinary data never take.  Tests of any
// subsystem whose routines call these decompositions include this header;
// the library reads the limits through linalg/svd/svd_limits.h and
// linalg/svd/lsq_limits.h.
#pragma once

#include "linalg/svd/lsq_limits.h"
#include "linalg/svd/svd_limits.h"

namespace qel::testing {

// The sweep budget of the bidiagonal QR iteration of the SVD, per unit of
// the order (50 by default).
inline void set_svd_sweep_budget(int per_order) { svd_sweeps_per_order = per_order; }
// 0: no failure; k > 0: the k-th workspace request of the SVD and RQ code
// from now fails.
inline void fail_svd_workspace_request(int k) { svd_workspace_countdown = k; }

// The sweep limit of the least-squares family's bidiagonal SVD iteration,
// per unit of the order (50 by default).
inline void set_bidiag_sweep_limit(int per_order) { bidiag_sweeps_per_order = per_order; }
// -1: every workspace block of the least-squares family is granted;
// k >= 0: k more blocks are granted, then none.
inline void refuse_lsq_blocks_after(long granted) { lsq_blocks_before_refusal = granted; }

}  // namespace qel::testing
