/*
 * Reads the clocks through POSIX calls. Each query first checks the flag that set_clock_failure
 * sets, then fails on a system error, and writes its output only on success.
 */
#include "platform/platform.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>

namespace qel::platform {

namespace {
std::atomic<bool> g_clock_fails{false};
}

void set_clock_failure(bool fail) { g_clock_fails.store(fail); }

bool calendar_seconds(long long *seconds) {
  if (g_clock_fails.load()) return false;
  time_t t = time(nullptr);
  // time reports failure as (time_t)-1.
  if (t == static_cast<time_t>(-1)) return false;
  *seconds = static_cast<long long>(t);
  return true;
}

bool process_time_ticks(long long *ticks) {
  if (g_clock_fails.load()) return false;
  struct rusage ru;
  if (getrusage(RUSAGE_SELF, &ru) != 0) return false;
  auto to_ticks = [](const struct timeval &tv) {
    // Seconds times 10^7 plus microseconds times 10 gives 100-ns ticks, e.g. 1 s 250000 µs becomes
    // 12500000; user and system time are summed.
    return static_cast<long long>(tv.tv_sec) * 10000000LL + static_cast<long long>(tv.tv_usec) * 10LL;
  };
  *ticks = to_ticks(ru.ru_utime) + to_ticks(ru.ru_stime);
  return true;
}

bool local_time(LocalTime *out) {
  if (g_clock_fails.load()) return false;
  struct timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return false;
  struct tm tm;
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the milliseconds come from the
  // same timespec, so every field shares one instant.
  if (localtime_r(&ts.tv_sec, &tm) == nullptr) return false;
  *out = LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     static_cast<int>(ts.tv_nsec / 1000000)};
  return true;
}

}  // namespace qel::platform
