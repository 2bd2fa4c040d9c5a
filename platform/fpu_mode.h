// The floating-point control setting of the calling thread.
//
// The extended-precision inner products split and add doubles in an order
// that is exact only with 53-bit precision and rounding to nearest.  These
// entries put that setting into force for the duration of an accumulation
// and put the caller's setting back afterwards.  On Linux doubles are SSE2
// doubles, always 53-bit, so the setting is the rounding mode alone
// (fegetround / fesetround, linux/fpu_mode.cpp); on Windows it is the
// control word (_controlfp_s, windows/fpu_mode.cpp), whose x87 precision
// field the 32-bit build sets to 53 bits as well.  Nothing outside
// platform/ touches the C library's rounding interface.
#pragma once

namespace qel {

// Sets 53-bit precision and round-to-nearest for the calling thread and
// returns the setting that was in force.
int qel_fpu_double_mode();
// Puts a setting returned by qel_fpu_double_mode back into force.
void qel_fpu_restore_mode(int setting);

// The same, the setting passed by reference (for the by-reference kernels).
void qel_fpu_double_mode_f(int *setting);
void qel_fpu_restore_mode_f(const int *setting);

// The x87 unit's setting for the library's sums in extended precision
// (long double, where a method asks for it): 64-bit precision and
// round-to-nearest while an object of this type lives, the caller's
// setting put back when it goes.  A library is run under its host's
// setting, which a Microsoft runtime sets to 53-bit precision (and the
// 64-bit Windows system too); long double arithmetic under it would round
// to double precision.  Without an x87 unit, nothing.
class QelExtendedPrecision {
 public:
  QelExtendedPrecision();
  ~QelExtendedPrecision();
  QelExtendedPrecision(const QelExtendedPrecision &) = delete;
  QelExtendedPrecision &operator=(const QelExtendedPrecision &) = delete;

 private:
  unsigned short saved_;
};

}  // namespace qel

namespace qel::platform {

// Test seams: the rounding modes by name, so that tests can set a mode
// other than the default and read back the one in force.
enum class Rounding { kNearest, kUpward, kDownward, kTowardZero, kOther };
// False when the platform does not provide the mode.
bool set_rounding(Rounding mode);
Rounding current_rounding();

// The x87 precision field by name (test seam); kOther without an x87 unit.
enum class X87Precision { kSingle, kDouble, kExtended, kOther };
X87Precision x87_precision();
void set_x87_precision(X87Precision precision);

}  // namespace qel::platform
