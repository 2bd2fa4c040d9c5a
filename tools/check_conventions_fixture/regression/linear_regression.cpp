// Another meaning of qel_weight_valid, the parameter list over two lines;
// qel_same_meaning with the foundation's parameter types.
#include "basicstats/internal.h"

namespace qel {
namespace {

bool qel_weight_valid(const double wt[],
                      int i) {  // two-meanings (and the foundation's)
  return wt == nullptr || wt[i] >= 0.0;
}

int qel_same_meaning(const double values[], int count) { return count + (values != nullptr); }

// Overloads within one file are one name's flavours.
int qel_local(int n) { return n; }
double qel_local(double x) { return x; }

}  // namespace

bool qel::qel_weight_check(const double *wt) { return qel_weight_valid(wt, 0); }

}  // namespace qel
