// Thread-local slots and a process-wide lock: the system's thread-local
// storage and mutex calls on Windows, stand-ins for them on Linux.
//
// A slot holds one pointer per thread, null until that thread sets it.  The
// blocks that callers hang on a slot are theirs: a slot does not free them
// when a thread ends, so a block handed out to a script outlives its thread.
#pragma once

namespace qel::platform {

// Allocates a new slot; false when none is left.
bool tls_alloc(int *slot);
// The calling thread's value of the slot (null when never set).
void *tls_get(int slot);
// Sets the calling thread's value of the slot; false for a slot that was
// never allocated.
bool tls_set(int slot, void *value);

// The one process-wide lock around one-time creations.
void process_lock();
void process_unlock();

// Holds the process-wide lock for its lifetime.
class ProcessLockGuard {
 public:
  ProcessLockGuard() { process_lock(); }
  ~ProcessLockGuard() { process_unlock(); }
  ProcessLockGuard(const ProcessLockGuard &) = delete;
  ProcessLockGuard &operator=(const ProcessLockGuard &) = delete;
};

}  // namespace qel::platform
