// A public routine defined in an extern "C" block, without the using line.
#include "foundation/qel_foundation.h"

extern "C" {

void *x04bbc(int size) {  // using-missing
  return size > 0 ? nullptr : nullptr;
}
}
