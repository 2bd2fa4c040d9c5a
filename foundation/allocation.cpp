// Allocation routines through which every routine obtains its workspace.
#include <cstdlib>

#include "foundation/services.h"

extern "C" {

void *x04bbc(int size) {
  // The size goes to the allocator as given; a negative size cannot be
  // satisfied and yields null, as any failed allocation does.
  if (size < 0) return nullptr;
  return std::malloc(static_cast<std::size_t>(size));
}

void *x04bcc(void *ptr, int size) {
  if (size < 0) return nullptr;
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
