// Workspace of a routine: a block of `count` elements from the library's
// allocator, released when the holder goes out of scope, so that every
// path out of the routine frees it.
//
//   Workspace<double> work(static_cast<std::int64_t>(m) * n);
//   if (!work) { qel_report<QE_ALLOC_FAIL>(fail, kName); return; }
//
// The element count is taken in 64 bits and a zero count is raised to one,
// as the library's routines do before they call the allocator.  A block of
// more than INT_MAX bytes (or a negative count) is not allocated: the
// allocator takes a 32-bit size, and a size that does not fit is reported
// as an allocation failure, never truncated.
//
// qel_release_owned frees an array that a record holds beside a saved copy
// of its pointer, as the option and orders records do.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "foundation/qel_foundation.h"

namespace qel {

// The allocation seam, for tests of the paths where memory runs out: after
// qel_fail_allocation(n), n >= 1, the n-th call of x04bbc or x04bcc from
// then on (on any thread) fails as the allocator would, returning null, and
// the others succeed; qel_fail_allocation(0) turns the seam off, as it is
// when the process starts.  qel_allocations_made() counts the calls since
// the last qel_fail_allocation, the failed one included: armed at a count
// that is never reached (INT_MAX), it tells how many allocations a call
// makes.
void qel_fail_allocation(int n);
int qel_allocations_made();

template <typename T>
class Workspace {
 public:
  explicit Workspace(std::int64_t count) {
    if (count < 0) return;
    if (count == 0) count = 1;
    if (count > static_cast<std::int64_t>(INT_MAX / sizeof(T))) return;
    data_ = static_cast<T *>(x04bbc(static_cast<int>(count * static_cast<std::int64_t>(sizeof(T)))));
  }
  ~Workspace() {
    if (data_ != nullptr) {
      void *p = data_;
      x04bdc(&p);
    }
  }
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;

  T *get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  T &operator[](std::ptrdiff_t i) const { return data_[i]; }
  // Hands the block to the caller, who frees it with x04bdc (a routine's
  // result array).
  T *release() {
    T *p = data_;
    data_ = nullptr;
    return p;
  }

 private:
  T *data_ = nullptr;
};

// Releases an array that a record member holds when it belongs to the
// library: the library owns it while the pointer equals its saved copy (a
// caller who put an array of its own in the member keeps it).  Then both
// become null; otherwise both are left alone.
template <typename T>
void qel_release_owned(T **ptr, T **copy) {
  if (*copy == nullptr || *ptr != *copy) return;
  if (*ptr != nullptr) {
    void *p = *ptr;
    x04bdc(&p);
  }
  *ptr = nullptr;
  *copy = nullptr;
}

}  // namespace qel
