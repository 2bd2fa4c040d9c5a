// The clock: calendar seconds, processor time and the local date and time.
#include "foundation/services.h"
#include "platform/platform.h"

namespace qel {

double qel_cpu_time() {
  long long ticks = 0;
  if (!platform::process_time_ticks(&ticks)) return -1.0;
  // The count is taken in single precision and widened.
  return static_cast<double>(static_cast<float>(static_cast<double>(ticks) * 1e-7));
}

QelDateTime qel_date_time() {
  platform::LocalTime t{};
  if (!platform::local_time(&t)) return QelDateTime{0, 0, 0, 0, 0, 0, 0};
  return QelDateTime{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}

}  // namespace qel

using namespace qel;

extern "C" int x05aac(void) {
  constexpr const char *kName = "x05aac";
  long long seconds = 0;
  if (!platform::calendar_seconds(&seconds)) {
    // No record to report to: the failure is printed and the process ends.
    qel_report<QE_SYSTEM_TIME>(nullptr, kName);
  }
  return static_cast<int>(seconds);
}
