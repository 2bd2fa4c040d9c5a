// The floating-point setting on Linux: doubles are SSE2 doubles (the 32-bit
// build is compiled for SSE2 as well), always 53-bit, so the setting is the
// rounding mode alone (fegetround / fesetround).
#include "platform/fpu_mode.h"

#include <cfenv>

namespace qel {

int qel_fpu_double_mode() {
  const int previous = std::fegetround();
  if (previous != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  return previous;
}

void qel_fpu_restore_mode(int setting) {
  if (setting >= 0 && std::fegetround() != setting) std::fesetround(setting);
}

void qel_fpu_double_mode_f(int *setting) { *setting = qel_fpu_double_mode(); }

void qel_fpu_restore_mode_f(const int *setting) { qel_fpu_restore_mode(*setting); }

}  // namespace qel
