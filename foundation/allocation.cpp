// Allocation routines through which every routine obtains its workspace.
#include <atomic>
#include <cstdlib>

#include "foundation/services.h"
#include "foundation/workspace.h"

namespace qel {
namespace {

// The allocation seam: which allocation since arming fails (0: none, the
// seam is off) and how many have been made since arming.
std::atomic<int> g_fail_at{0};
std::atomic<int> g_made{0};

// True when this allocation is the one the seam fails.  Off, it costs one
// relaxed load.
bool seam_fails() {
  const int at = g_fail_at.load(std::memory_order_relaxed);
  if (at == 0) return false;
  return g_made.fetch_add(1, std::memory_order_relaxed) + 1 == at;
}

}  // namespace

void qel_fail_allocation(int n) {
  g_made.store(0, std::memory_order_relaxed);
  g_fail_at.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

int qel_allocations_made() { return g_made.load(std::memory_order_relaxed); }

}  // namespace qel

using namespace qel;

extern "C" {

void *x04bbc(int size) {
  // The size goes to the allocator as given; a negative size cannot be
  // satisfied and yields null, as any failed allocation does.
  if (size < 0 || seam_fails()) return nullptr;
  return std::malloc(static_cast<std::size_t>(size));
}

void *x04bcc(void *ptr, int size) {
  if (size < 0 || seam_fails()) return nullptr;
  // realloc(p, 0) may free the block and return null, which a caller would
  // read as "failed, the old block is still mine": ask for one byte instead
  // so that a null result always means the old block is untouched.
  std::size_t bytes = size == 0 ? 1 : static_cast<std::size_t>(size);
  return std::realloc(ptr, bytes);
}

void x04bdc(void **ptr) {
  if (ptr == nullptr) return;
  std::free(*ptr);
  *ptr = nullptr;
}

}  // extern "C"
