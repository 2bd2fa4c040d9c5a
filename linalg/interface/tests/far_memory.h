// Address space for vectors whose elements lie 2^31 elements apart, as a
// stride of INT_MIN or INT_MAX puts them: a private anonymous mapping of a
// little over 2^31 elements reserved without backing, so that only the
// pages a test touches take memory.  Where the system refuses the mapping,
// ok() is false and the test is skipped.
#pragma once

#include <sys/mman.h>

#include <cstddef>

namespace far_memory {

template <typename T>
class Span {
 public:
  static constexpr std::ptrdiff_t kElements = (std::ptrdiff_t{1} << 31) + 16;

  Span()
      : p_(mmap(nullptr, bytes(), PROT_READ | PROT_WRITE,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
  ~Span() {
    if (ok()) munmap(p_, bytes());
  }
  Span(const Span &) = delete;
  Span &operator=(const Span &) = delete;

  bool ok() const { return p_ != MAP_FAILED; }
  T *base() const { return static_cast<T *>(p_); }

 private:
  static std::size_t bytes() { return static_cast<std::size_t>(kElements) * sizeof(T); }
  void *p_;
};

// Element k of the n-element vector at v with stride inc, by the BLAS walk
// (a negative stride starts at the far end).
template <typename T>
T &element(T *v, int n, int inc, int k) {
  const std::ptrdiff_t first = inc >= 0 ? 0 : static_cast<std::ptrdiff_t>(1 - n) * inc;
  return v[first + static_cast<std::ptrdiff_t>(k) * inc];
}

}  // namespace far_memory
