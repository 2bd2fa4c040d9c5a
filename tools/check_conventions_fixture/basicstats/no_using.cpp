// A public routine without the file-scope using line; one inside a
// function instead.
#include "basicstats/internal.h"

extern "C" double g01bbc(double (*f)(double x),
                         double a,
                         QelErrorRecord *fail)  // using-missing
{
  using namespace qel;  // using-indented
  (void)fail;
  return f(a);
}
