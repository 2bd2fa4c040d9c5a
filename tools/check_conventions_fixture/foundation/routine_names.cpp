// Public routines' names in a foundation .cpp: x04aac is a literal here.
#include "foundation/qel_foundation.h"

namespace qel {
const char *const kCodes[] = {"x04aac",  // name-literal
                              "x04aacc", "X04AAC"};
}  // namespace qel

using namespace qel;

extern "C" void x04aac(int n, QelErrorRecord *fail) {
  constexpr const char *kName = "x04aac";
  (void)n;
  (void)fail;
  (void)kName;
}
