// The conversion between a cell's subscripts and its position in a
// multiway table stored with its last factor varying fastest.
#include <cstdint>
#include <utility>

#include "nonparam/g11/internal.h"

namespace qel {

void qel_ivec_reverse(int *array, int count) {
  for (int i = 0; i < count / 2; ++i) std::swap(array[i], array[count - 1 - i]);
}

void qel_table_index_subscripts(int direction, int order, const int *place, int count, int *index, int *subs,
                                int *ifault) {
  *ifault = 0;
  if (direction != 0) {
    if (*index > place[count - 1]) {
      *ifault = 1;
      return;
    }
    int r = *index - 1;
    for (int m = 0; m < count - 1; ++m) {
      const int q = r / place[count - 2 - m];
      subs[m] = q + 1;
      r -= q * place[count - 2 - m];
    }
    subs[count - 1] = r + 1;
    if (order != 0) qel_ivec_reverse(subs, count);
    return;
  }
  // The arithmetic takes the subscripts last factor first.
  if (order == 0) qel_ivec_reverse(subs, count);
  if (subs[0] > place[0]) {
    *ifault = 2;
    return;
  }
  for (int k = 1; k < count; ++k) {
    if (subs[k] > place[k] / place[k - 1]) {
      *ifault = 2;
      return;
    }
  }
  std::int64_t cell = subs[0];
  for (int k = 1; k < count; ++k) cell += static_cast<std::int64_t>(subs[k] - 1) * place[k - 1];
  *index = static_cast<int>(cell);
}

}  // namespace qel
