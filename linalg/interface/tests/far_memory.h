// Address space for vectors whose elements lie 2^31 elements apart, as a
// stride of INT_MIN or INT_MAX puts them: a little over 2^31 elements
// reserved without backing, so that only the pages a test touches take
// memory.  On Linux a private anonymous mapping without reserve; on Windows
// the range is reserved inaccessible and only its first and last
// kEndBytes are committed, which hold every element the tests touch (a
// stray access elsewhere faults).  Where the system refuses the space, or
// where the address space has 32 bits and cannot hold such a vector at
// all, ok() is false and the test is skipped.
#pragma once

#if defined(_WIN32)
#include "windows_api.h"
#else
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>

namespace far_memory {

// True where a vector 2^31 elements long fits in the address space.
inline constexpr bool kWideAddresses = sizeof(void *) >= 8;

// 2^31 as an element offset (0 where addresses have 32 bits: no Span is
// granted there, so nothing reaches it).
inline constexpr std::ptrdiff_t kTwo31 = static_cast<std::ptrdiff_t>(kWideAddresses ? std::int64_t{1} << 31 : 0);

template <typename T>
class Span {
 public:
  static constexpr std::int64_t kElements = (std::int64_t{1} << 31) + 16;

#if defined(_WIN32)
  // The committed bytes at each end of the range.
  static constexpr std::size_t kEndBytes = 65536;

  Span() {
    if (!kWideAddresses) return;
    p_ = VirtualAlloc(nullptr, bytes(), MEM_RESERVE, PAGE_NOACCESS);
    if (p_ == nullptr) return;
    char *const first = static_cast<char *>(p_);
    char *const last = first + bytes() - kEndBytes;
    if (VirtualAlloc(first, kEndBytes, MEM_COMMIT, PAGE_READWRITE) == nullptr ||
        VirtualAlloc(last, kEndBytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
      VirtualFree(p_, 0, MEM_RELEASE);
      p_ = nullptr;
    }
  }
  ~Span() {
    if (ok()) VirtualFree(p_, 0, MEM_RELEASE);
  }
  bool ok() const { return p_ != nullptr; }
#else
  Span()
      : p_(kWideAddresses ? mmap(nullptr, bytes(), PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                          : MAP_FAILED) {}
  ~Span() {
    if (ok()) munmap(p_, bytes());
  }
  bool ok() const { return p_ != MAP_FAILED; }
#endif
  Span(const Span &) = delete;
  Span &operator=(const Span &) = delete;

  T *base() const { return static_cast<T *>(p_); }

 private:
  static std::size_t bytes() { return static_cast<std::size_t>(kElements) * sizeof(T); }
#if defined(_WIN32)
  void *p_ = nullptr;
#else
  void *p_;
#endif
};

// Element k of the n-element vector at v with stride inc, by the BLAS walk
// (a negative stride starts at the far end).
template <typename T>
T &element(T *v, int n, int inc, int k) {
  const std::ptrdiff_t first = inc >= 0 ? 0 : static_cast<std::ptrdiff_t>(1 - n) * inc;
  return v[first + static_cast<std::ptrdiff_t>(k) * inc];
}

}  // namespace far_memory
