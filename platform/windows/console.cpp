// The library's standard streams on Windows, and the console window the
// library makes for them when the host process has none (AllocConsole,
// GetStdHandle, SetConsoleTitleA, SetConsoleScreenBufferSize).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/console.h"

namespace qel::platform {

namespace {

std::atomic<bool> g_console_flag{false};
std::atomic<int> g_console_requests{0};
// The streams the library writes on: the process's own until a console is
// made, then that console's, for the rest of the process.
std::atomic<std::FILE *> g_stdout{nullptr};
std::atomic<std::FILE *> g_stderr{nullptr};

// The guard of the first run lives as long as the process: made once, at
// its first use, and never closed.
HANDLE console_mutex() {
  static const HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
  return mutex;
}

class ConsoleGuard {
 public:
  ConsoleGuard() : mutex_(console_mutex()) {
    if (mutex_ != nullptr) WaitForSingleObject(mutex_, INFINITE);
  }
  ~ConsoleGuard() {
    if (mutex_ != nullptr) ReleaseMutex(mutex_);
  }
  ConsoleGuard(const ConsoleGuard &) = delete;
  ConsoleGuard &operator=(const ConsoleGuard &) = delete;

 private:
  HANDLE mutex_;
};

// Gives both library streams the new console: one text-mode stream on the
// console's output handle, unbuffered, so that what goes to standard output
// and standard error appears at once and in the order written.
void take_console() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(out), _O_TEXT);
  if (fd < 0) return;
  std::FILE *stream = _fdopen(fd, "w");
  if (stream == nullptr) return;
  std::setvbuf(stream, nullptr, _IONBF, 0);
  g_stdout.store(stream);
  g_stderr.store(stream);
  SetConsoleTitleA("QEL standard output");
  // 5000 columns wide, 80 rows high.
  SetConsoleScreenBufferSize(out, COORD{5000, 80});
}

}  // namespace

std::FILE *library_stdout() {
  std::FILE *s = g_stdout.load();
  return s != nullptr ? s : stdout;
}

std::FILE *library_stderr() {
  std::FILE *s = g_stderr.load();
  return s != nullptr ? s : stderr;
}

void ensure_console() {
  if (g_console_flag.load(std::memory_order_acquire)) return;
  ConsoleGuard guard;
  if (g_console_flag.load(std::memory_order_relaxed)) return;
  g_console_requests.fetch_add(1, std::memory_order_relaxed);
  // The system refuses when the process already has a console: the
  // streams then stay where they are.
  if (AllocConsole()) take_console();
  g_console_flag.store(true, std::memory_order_release);
}

bool console_flag() { return g_console_flag.load(std::memory_order_acquire); }

int console_requests() { return g_console_requests.load(std::memory_order_relaxed); }

void reset_console_for_tests() {
  ConsoleGuard guard;
  g_console_flag.store(false, std::memory_order_release);
  g_console_requests.store(0, std::memory_order_relaxed);
}

}  // namespace qel::platform
