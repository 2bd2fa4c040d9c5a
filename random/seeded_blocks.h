// Uniforms of a seeded generator taken in groups (pairs, triples) out of
// blocks: a block holds at most `limit` uniforms and never more groups than
// variates are still needed, so a block draws no uniform that a draw group
// by group would not also draw.
#pragma once

#include <algorithm>

#include "random/internal.h"

namespace qel {

class UniformBlocks {
 public:
  static constexpr int kCapacity = 150;

  UniformBlocks(int *igen, int *iseed, int width, int limit)
      : igen_(igen), iseed_(iseed), width_(width), limit_(std::min(limit, kCapacity)) {}

  // The next group of `width` uniforms while `remaining` variates are still
  // needed.
  const double *next(int remaining) {
    if (pos_ >= len_) {
      const long long wanted = static_cast<long long>(width_) * remaining;
      len_ = static_cast<int>(std::min<long long>(limit_, wanted));
      qel_seeded_uniform_vector(&len_, buf_, igen_, iseed_);
      pos_ = 0;
    }
    const double *group = buf_ + pos_;
    pos_ += width_;
    return group;
  }

 private:
  int *igen_;
  int *iseed_;
  int width_;
  int limit_;
  int len_ = 0;
  int pos_ = 0;
  double buf_[kCapacity] = {};
};

// Fills x[0..n-1] with uniforms in blocks of at most 128 and maps each with
// `map` in place.
template <class Map>
void qel_uniform_blocks_map(int n, double x[], int *igen, int iseed[4], Map map) {
  for (int i = 0; i < n;) {
    const int k = std::min(128, n - i);
    qel_seeded_uniform_vector(&k, x + i, igen, iseed);
    for (int j = i; j < i + k; ++j) x[j] = map(x[j]);
    i += k;
  }
}

}  // namespace qel
