/*
 * Calling QEL from C: a special function, a distribution deviate, and a
 * failure that the routine reports through its error record.  How to build
 * it: README, "Calling QEL from C or C++".  Ends with status 1 when a result
 * is not the known value.
 */
#include <float.h>
#include <math.h>
#include <stdio.h>

#include "qel.h"

static int close_to(double got, double want, double relative) {
  return fabs(got - want) <= relative * fabs(want);
}

int main(void) {
  /* The error record: code and message of the last report.  Zeroed, it
     prints nothing and has no handler; the routine fills it in. */
  QelErrorRecord fail = {0};
  int ok = 1;

  /* Gamma(4.5) = 3.5 * 2.5 * 1.5 * 0.5 * sqrt(pi) = 11.63172839656744892914... */
  double gamma = s14aac(4.5, &fail);
  printf("s14aac(4.5) = %.15g (code %d)\n", gamma, fail.code);
  ok = ok && fail.code == QE_NOERROR && close_to(gamma, 11.631728396567448929, 12 * DBL_EPSILON);

  /* The standard Normal deviate with lower tail probability 0.975. */
  double z = g01fac(Qel_LowerTail, 0.975, &fail);
  printf("g01fac(lower tail, 0.975) = %.15g (code %d)\n", z, fail.code);
  ok = ok && fail.code == QE_NOERROR && close_to(z, 1.9599639845400538556, 1e-11);

  /* A probability of 1.5: refused, and the record says why. */
  double refused = g01fac(Qel_LowerTail, 1.5, &fail);
  printf("g01fac(lower tail, 1.5) = %g, code %d:\n%s\n", refused, fail.code, fail.message);
  ok = ok && fail.code != QE_NOERROR && fail.message[0] != '\0';

  return ok ? 0 : 1;
}
