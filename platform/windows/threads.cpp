// Thread-local slots and the process-wide lock on Windows: the system's
// thread-local storage (TlsAlloc, TlsGetValue, TlsSetValue) and a mutex
// object (CreateMutexA, WaitForSingleObject, ReleaseMutex).
#include <windows.h>

#include <atomic>

#include "platform/threads.h"

namespace qel::platform {

namespace {

// The system hands out indexes below this bound (64 plus the 1024 of the
// expansion slots).  A slot counts as allocated only once TlsAlloc gave it
// to this layer, so that an index the library never allocated is refused.
constexpr int kMaxSlots = 1088;
std::atomic<bool> g_allocated[kMaxSlots] = {};

bool allocated(int slot) { return slot >= 0 && slot < kMaxSlots && g_allocated[slot].load(); }

// The lock lives as long as the process: it is made once, at its first
// use (a function-local static is initialised once even when several
// threads arrive together), and never closed.
HANDLE process_mutex() {
  static const HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  return mutex;
}

}  // namespace

bool tls_alloc(int *slot) {
  const DWORD index = TlsAlloc();
  if (index == TLS_OUT_OF_INDEXES) return false;
  if (index >= static_cast<DWORD>(kMaxSlots)) {
    TlsFree(index);
    return false;
  }
  g_allocated[index].store(true);
  *slot = static_cast<int>(index);
  return true;
}

void *tls_get(int slot) {
  if (!allocated(slot)) return nullptr;
  return TlsGetValue(static_cast<DWORD>(slot));
}

bool tls_set(int slot, void *value) {
  if (!allocated(slot)) return false;
  return TlsSetValue(static_cast<DWORD>(slot), value) != FALSE;
}

// Without the mutex (the system refused to make it) the lock holds nothing;
// the one-time creations it guards then rely on their own checks.
void process_lock() {
  if (HANDLE m = process_mutex(); m != nullptr) WaitForSingleObject(m, INFINITE);
}

void process_unlock() {
  if (HANDLE m = process_mutex(); m != nullptr) ReleaseMutex(m);
}

}  // namespace qel::platform
