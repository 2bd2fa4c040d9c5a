#include "platform/console.h"

#include <atomic>
#include <mutex>

namespace qel::platform {

namespace {

std::atomic<bool> g_console_flag{false};
std::atomic<int> g_console_requests{0};
std::mutex g_console_guard;

// Asks the system for a console of the process's own.  This platform's
// processes already have their standard streams, so the request is refused
// and the streams stay where they are.
bool request_new_console() {
  g_console_requests.fetch_add(1, std::memory_order_relaxed);
  return false;
}

}  // namespace

std::FILE *library_stdout() { return stdout; }
std::FILE *library_stderr() { return stderr; }

void ensure_console() {
  if (g_console_flag.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(g_console_guard);
  if (g_console_flag.load(std::memory_order_relaxed)) return;
  // A console made here would take both library streams, unbuffered, and
  // get its title and screen buffer; the request is refused on this
  // platform, so nothing changes.
  (void)request_new_console();
  g_console_flag.store(true, std::memory_order_release);
}

bool console_flag() { return g_console_flag.load(std::memory_order_acquire); }

int console_requests() { return g_console_requests.load(std::memory_order_relaxed); }

void reset_console_for_tests() {
  std::lock_guard<std::mutex> lock(g_console_guard);
  g_console_flag.store(false, std::memory_order_release);
  g_console_requests.store(0, std::memory_order_relaxed);
}

}  // namespace qel::platform
