// The flavours in which the library's computations come: the public
// routines, the by-value workers and the by-reference workers.  Each reads
// its own set of machine constants (the by-reference set is stored and
// differs from the x02 values in the last digits), so a computation that
// serves several flavours is a template over one of these bases:
//
//   struct GammaRef : RefFlavour {           // what the family adds
//     static constexpr double gamma_small = 1e-17;
//   };
//   template <class F> double gamma_body(double x) { ... F::precision() ... }
//
// A family's own flavour structs extend these and are named after them
// (`<family>RefFlavour`, or `RefFlavour` inside the family's namespace);
// they add the constants, thresholds and inner routines in which the
// family's flavours differ, and keep each flavour's own values.
#pragma once

#include "foundation/qel_foundation.h"
#include "foundation/services.h"

namespace qel {

// Public routines: the x02 constants.
struct PublicFlavour {
  static constexpr bool by_reference = false;
  static double precision() { return x02ajc(); }  // relative machine precision
  static double safe() { return x02akc(); }       // smallest positive normal number
  static double largest() { return x02alc(); }    // largest finite number
  static int radix() { return 2; }
  static double pi() { return qel_pi(0.0, 0.0); }
};

// By-value workers: the public routines' constants.
struct ValueFlavour : PublicFlavour {};

// By-reference workers: the stored set.
struct RefFlavour {
  static constexpr bool by_reference = true;
  static double precision() { return qel_machine_precision(); }
  static double safe() { return qel_safe_range(); }
  static double largest() { return qel_largest_real(); }
  static int radix() { return qel_float_base(); }
  static double pi() { return qel_pi_f(nullptr); }
};

}  // namespace qel
