// What the rank-regression tests do to their samples.
#pragma once

#include <vector>

namespace qel::testing {

// Each sample (nv[i] consecutive rows of `width` values) in reverse order
// of its rows.
template <class T>
std::vector<T> reverse_each_sample(const std::vector<T> &rows, const std::vector<int> &nv, int width) {
  std::vector<T> out(rows.size());
  int start = 0;
  for (int m : nv) {
    for (int k = 0; k < m; ++k)
      for (int j = 0; j < width; ++j) out[(start + k) * width + j] = rows[(start + m - 1 - k) * width + j];
    start += m;
  }
  return out;
}

}  // namespace qel::testing
