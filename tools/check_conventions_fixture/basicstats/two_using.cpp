// Two file-scope using lines; using namespace qel::byval is another
// namespace's.
#include "basicstats/internal.h"

using namespace qel;
using namespace qel::byval;

namespace qel {
int qel_two(int n) { return n; }
}  // namespace qel

using namespace qel;  // using-repeated
// using namespace qel; in a comment
