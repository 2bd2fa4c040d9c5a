/*
 * Puts round-to-nearest into force through the C library's rounding interface and hands back the
 * mode it replaced, so a caller brackets an accumulation with qel_fpu_double_mode and
 * qel_fpu_restore_mode. The _f forms pass that setting through a pointer, and the test seams map
 * Rounding names onto FE_ macros and back.
 */
#include "fpu_mode.h"

#include <cfenv>

namespace qel {

int qel_fpu_double_mode() {
  const int previous = std::fegetround();
  if (previous != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  return previous;
}

void qel_fpu_restore_mode(int setting) {
  // A negative setting, which is what fegetround reports when the mode cannot be determined, is
  // ignored.
  if (setting >= 0 && std::fegetround() != setting) std::fesetround(setting);
}

void qel_fpu_double_mode_f(int *setting) { *setting = qel_fpu_double_mode(); }

void qel_fpu_restore_mode_f(const int *setting) { qel_fpu_restore_mode(*setting); }

}  // namespace qel

namespace qel::platform {

bool set_rounding(Rounding mode) {
  int m = FE_TONEAREST;
  switch (mode) {
    case Rounding::kNearest:
      m = FE_TONEAREST;
      break;
    case Rounding::kUpward:
      m = FE_UPWARD;
      break;
    case Rounding::kDownward:
      m = FE_DOWNWARD;
      break;
    case Rounding::kTowardZero:
      m = FE_TOWARDZERO;
      break;
    // kOther has no FE_ macro, so it fails without touching the mode.
    case Rounding::kOther:
      return false;
  }
  // fesetround returns zero on success.
  return std::fesetround(m) == 0;
}

Rounding current_rounding() {
  switch (std::fegetround()) {
    case FE_TONEAREST:
      return Rounding::kNearest;
    case FE_UPWARD:
      return Rounding::kUpward;
    case FE_DOWNWARD:
      return Rounding::kDownward;
    case FE_TOWARDZERO:
      return Rounding::kTowardZero;
    default:
      return Rounding::kOther;
  }
}

}  // namespace qel::platform
