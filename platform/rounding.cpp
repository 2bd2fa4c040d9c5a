// The rounding-mode test seams, through the C library's rounding interface
// (on Windows the mode in force is read from the control word).
#if defined(_WIN32)
#include <float.h>
#endif

#include <cfenv>

#include "platform/fpu_mode.h"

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
    case Rounding::kOther:
      return false;
  }
  return std::fesetround(m) == 0;
}

Rounding current_rounding() {
#if defined(_WIN32)
  // The mode as _controlfp_s reads it: on 64-bit Windows the SSE unit's,
  // which double arithmetic and the library's mode switch (fpu_mode.cpp)
  // use; mingw's fegetround reads the x87 unit's, which neither touches.
  unsigned int word = 0;
  if (_controlfp_s(&word, 0, 0) != 0) return Rounding::kOther;
  switch (word & _MCW_RC) {
    case _RC_NEAR:
      return Rounding::kNearest;
    case _RC_UP:
      return Rounding::kUpward;
    case _RC_DOWN:
      return Rounding::kDownward;
    case _RC_CHOP:
      return Rounding::kTowardZero;
    default:
      return Rounding::kOther;
  }
#else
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
#endif
}

}  // namespace qel::platform
