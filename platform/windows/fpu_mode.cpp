// The floating-point control word on Windows (_controlfp_s).  The 32-bit
// build keeps doubles in SSE2 registers, but the x87 unit's precision field
// still governs whatever runs on it, so there the word is set to 53-bit
// precision as well as round-to-nearest; the 64-bit system has no
// precision field to set, only the rounding mode.
#include <float.h>

#include "platform/fpu_mode.h"

namespace qel {

namespace {

#if defined(_M_IX86) || defined(__i386__)
constexpr unsigned int kMask = _MCW_RC | _MCW_PC;
constexpr unsigned int kDoubleMode = _RC_NEAR | _PC_53;
#else
constexpr unsigned int kMask = _MCW_RC;
constexpr unsigned int kDoubleMode = _RC_NEAR;
#endif

}  // namespace

int qel_fpu_double_mode() {
  unsigned int current = 0;
  if (_controlfp_s(&current, 0, 0) != 0) return -1;
  const unsigned int previous = current & kMask;
  if (previous != kDoubleMode) _controlfp_s(&current, kDoubleMode, kMask);
  return static_cast<int>(previous);
}

void qel_fpu_restore_mode(int setting) {
  if (setting < 0) return;
  unsigned int current = 0;
  if (_controlfp_s(&current, 0, 0) != 0) return;
  if ((current & kMask) != static_cast<unsigned int>(setting))
    _controlfp_s(&current, static_cast<unsigned int>(setting), kMask);
}

void qel_fpu_double_mode_f(int *setting) { *setting = qel_fpu_double_mode(); }

void qel_fpu_restore_mode_f(const int *setting) { qel_fpu_restore_mode(*setting); }

}  // namespace qel
