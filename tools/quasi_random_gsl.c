/* Prints points of GSL's Sobol and base-2 Niederreiter generators, as
   reference values for the quasi-random tests.  Each input line
   "sobol|nied idim skip count" prints `count` points of dimension `idim`
   after discarding `skip` points, one coordinate per line in %a form.
   Built and run by tools/gen_quasi_random_reference.py (needs Debian's
   libgsl-dev). */
#include <gsl/gsl_qrng.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  char kind[16];
  unsigned idim, skip, count;
  double x[40];
  while (scanf("%15s %u %u %u", kind, &idim, &skip, &count) == 4) {
    gsl_qrng *q = gsl_qrng_alloc(strcmp(kind, "sobol") == 0 ? gsl_qrng_sobol : gsl_qrng_niederreiter_2, idim);
    for (unsigned s = 0; s < skip; ++s) gsl_qrng_get(q, x);
    for (unsigned c = 0; c < count; ++c) {
      gsl_qrng_get(q, x);
      for (unsigned i = 0; i < idim; ++i) printf("%a\n", x[i]);
    }
    gsl_qrng_free(q);
  }
  return 0;
}
