// The clock and the process's processor time on Windows: the system time
// (GetSystemTimeAsFileTime, GetLocalTime) and GetProcessTimes.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace qel::platform {

namespace {

std::atomic<bool> g_clock_fails{false};

// A FILETIME counts 100-nanosecond intervals since 1601-01-01 00:00 UTC.
std::int64_t ticks_of(const FILETIME &t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// 1601-01-01 to 1970-01-01 in 100-nanosecond intervals.
constexpr std::int64_t kUnixEpochTicks = 116444736000000000LL;

}  // namespace

void set_clock_failure(bool fail) { g_clock_fails.store(fail); }

bool calendar_seconds(long long *seconds) {
  if (g_clock_fails.load()) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  *seconds = (ticks_of(now) - kUnixEpochTicks) / 10000000LL;
  return true;
}

bool process_time_ticks(long long *ticks) {
  if (g_clock_fails.load()) return false;
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return false;
  *ticks = ticks_of(kernel) + ticks_of(user);
  return true;
}

bool local_time(LocalTime *out) {
  if (g_clock_fails.load()) return false;
  SYSTEMTIME t;
  GetLocalTime(&t);
  *out = LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
  return true;
}

}  // namespace qel::platform
