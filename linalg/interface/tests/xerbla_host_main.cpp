// A host that links neither the library nor LAPACK itself: it loads
// libqel.dl, reaches LAPACK's DPOTRF through the library's handle and calls
// it with an illegal order.  The library's own xerbla_ must take the report:
// nothing printed, INFO = -2 returned, the process goes on.
#include <cstdio>

#include "zu.h"

int main() {
  zu::Library lib(QEL_LIBRARY_PATH);
  if (!lib.ok()) {
    std::printf("cannot load %s: %s\n", QEL_LIBRARY_PATH, lib.error().c_str());
    return 1;
  }
  using Dpotrf = void (*)(const char *, const int *, double *, const int *, int *, std::size_t);
  auto dpotrf = reinterpret_cast<Dpotrf>(lib.symbol("dpotrf_"));
  const int n = -1;
  const int lda = 1;
  double a = 0.0;
  int info = 0;
  dpotrf("U", &n, &a, &lda, &info, 1);
  std::printf("dpotrf returned INFO = %d\n", info);
  return info == -2 ? 0 : 1;
}
