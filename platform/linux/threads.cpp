// Thread-local slots as a fixed table of pointers per thread; the lock as a
// std::mutex.
#include "platform/threads.h"

#include <atomic>
#include <mutex>

namespace qel::platform {

namespace {

constexpr int kSlots = 64;
std::atomic<int> g_allocated{0};
thread_local void *t_values[kSlots] = {};
std::mutex g_process_lock;

}  // namespace

bool tls_alloc(int *slot) {
  int next = g_allocated.load();
  do {
    if (next >= kSlots) return false;
  } while (!g_allocated.compare_exchange_weak(next, next + 1));
  *slot = next;
  return true;
}

void *tls_get(int slot) {
  if (slot < 0 || slot >= g_allocated.load()) return nullptr;
  return t_values[slot];
}

bool tls_set(int slot, void *value) {
  if (slot < 0 || slot >= g_allocated.load()) return false;
  t_values[slot] = value;
  return true;
}

void process_lock() { g_process_lock.lock(); }
void process_unlock() { g_process_lock.unlock(); }

}  // namespace qel::platform
