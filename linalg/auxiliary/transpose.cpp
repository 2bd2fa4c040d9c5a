// In-place transposition of an m by n matrix held column by column into
// the same matrix held row by row, following the cycles of the permutation
// (Cate and Twigg, ACM Algorithm 513) with one marker per position.
//
// Positions, sizes and cycle positions are 64-bit: m * n may exceed the
// int range even where both sizes fit in it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "foundation/argument_checks.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/qel_f01.h"

namespace {

std::int64_t gcd(std::int64_t a, std::int64_t b) {
  while (b != 0) {
    const std::int64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

}  // namespace

using namespace qel;

extern "C" void f01crc(double a[], int m, int n, QelErrorRecord *fail) {
  static constexpr const char *kName = "f01crc";
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kName, "m", m, 1, "1") || !qel_int_at_least(fail, kName, "n", n, 1, "1") ||
      !qel_arrays_given(fail, kName, {{a, "a"}}))
    return;
  const std::int64_t size = static_cast<std::int64_t>(m) * n;
  // One marker per position; a block beyond the allocator's 32-bit size is
  // an allocation failure.
  const Workspace<int> marked(size);
  if (!marked) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  if (m < 2 || n < 2) return;

  if (m == n) {
    for (std::int64_t i = 0; i < n; ++i)
      for (std::int64_t j = i + 1; j < n; ++j) std::swap(a[i + j * n], a[j + i * n]);
    return;
  }

  const std::int64_t last = size - 1;  // K: positions 0 and K stay
  // Position p of the result takes the element at source(p) of the input.
  auto source = [m, n](std::int64_t p) { return (p % n) * m + p / n; };
  std::fill_n(marked.get(), size, 0);
  // The two end positions and the other fixed points never move.
  std::int64_t count = 2;
  if (m > 2 && n > 2) count = 1 + gcd(m - 1, n - 1);

  std::int64_t i = 1;
  std::int64_t t = m;  // i * m mod K
  for (;;) {
    // Move the cycle of i together with its companion, the cycle of K - i.
    double b = a[i], c = a[last - i];
    std::int64_t p = i, q = last - i;
    for (;;) {
      const std::int64_t r = source(p);
      const std::int64_t rc = last - r;
      marked[p] = 1;
      marked[q] = 1;
      count += 2;
      if (r == i) break;
      if (r == last - i) {
        std::swap(b, c);
        break;
      }
      a[p] = a[r];
      a[q] = a[rc];
      p = r;
      q = rc;
    }
    a[p] = b;
    a[q] = c;
    if (count >= size) return;

    // The next position that is neither a fixed point nor moved already.
    do {
      const std::int64_t max = last - i;
      ++i;
      if (i > max) {
        // Passed the middle with elements left unmoved: cannot happen for
        // consistent sizes.
        if (fail != nullptr) fail->errnum = static_cast<int>(-std::min<std::int64_t>(i, INT_MAX));
        return;
      }
      t += m;
      if (t > last) t -= last;
    } while (i == t || marked[i] != 0);
  }
}
