// The x87 unit's control word, read and written with the unit's own
// instructions: the same on every operating system (Windows' _controlfp_s
// refuses the precision field on 64-bit Windows, where the unit still
// computes long double).
#include <cstdint>

#include "platform/fpu_mode.h"

namespace qel {
namespace {

#if defined(__i386__) || defined(__x86_64__)
constexpr bool kHasX87 = true;
unsigned short control_word() {
  unsigned short cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
void set_control_word(unsigned short cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
#else
constexpr bool kHasX87 = false;
unsigned short control_word() { return 0; }
void set_control_word(unsigned short) {}
#endif

// Precision control (bits 8-9) and rounding control (bits 10-11).
constexpr unsigned short kPrecisionMask = 0x0300;
constexpr unsigned short kRoundingMask = 0x0C00;
constexpr unsigned short kExtended = 0x0300;  // 64-bit significands
constexpr unsigned short kDouble = 0x0200;    // 53-bit
constexpr unsigned short kNearest = 0x0000;

}  // namespace

QelExtendedPrecision::QelExtendedPrecision() : saved_(control_word()) {
  const unsigned short wanted =
      static_cast<unsigned short>((saved_ & ~(kPrecisionMask | kRoundingMask)) | kExtended | kNearest);
  if (kHasX87 && wanted != saved_) set_control_word(wanted);
}

QelExtendedPrecision::~QelExtendedPrecision() {
  if (kHasX87 && control_word() != saved_) set_control_word(saved_);
}

}  // namespace qel

namespace qel::platform {

X87Precision x87_precision() {
  if (!kHasX87) return X87Precision::kOther;
  switch (control_word() & kPrecisionMask) {
    case 0x0000:
      return X87Precision::kSingle;
    case kDouble:
      return X87Precision::kDouble;
    case kExtended:
      return X87Precision::kExtended;
    default:
      return X87Precision::kOther;
  }
}

void set_x87_precision(X87Precision precision) {
  unsigned short field;
  switch (precision) {
    case X87Precision::kSingle:
      field = 0x0000;
      break;
    case X87Precision::kDouble:
      field = kDouble;
      break;
    case X87Precision::kExtended:
      field = kExtended;
      break;
    default:
      return;
  }
  if (kHasX87) set_control_word(static_cast<unsigned short>((control_word() & ~kPrecisionMask) | field));
}

}  // namespace qel::platform
