// Limits of the least-squares family that tests may lower, per thread, to
// reach paths that ordinary data never take: the sweep limit of the
// bidiagonal SVD iteration (50 sweeps per unit of the order, for all
// singular values together) and a count of workspace blocks after which
// every further block is refused.  This is what the library reads; the
// tests set them through linalg/svd/tests/test_seams.h.
#pragma once

#include <cstdint>

namespace qel {

inline thread_local int bidiag_sweeps_per_order = 50;

// The sweep limit for a bidiagonal matrix of order n.
inline std::int64_t bidiag_sweep_limit(int n) { return static_cast<std::int64_t>(bidiag_sweeps_per_order) * n; }

// -1: every block is granted; k >= 0: k more blocks are granted, then none.
inline thread_local std::int64_t lsq_blocks_before_refusal = -1;

// The element count a routine of the family asks its Workspace for:
// `count`, or -1 (which Workspace refuses) once the test budget is spent.
inline std::int64_t lsq_block_count(std::int64_t count) {
  if (lsq_blocks_before_refusal < 0) return count;
  if (lsq_blocks_before_refusal == 0) return -1;
  --lsq_blocks_before_refusal;
  return count;
}

}  // namespace qel
