/* Compiled as C11 during the build: every public header must be valid C. */
#include "qel.h"

int qel_public_headers_compile_as_c11(void) {
  QelErrorRecord rec = {0};
  QelComplex z = {1.0, 2.0};
  return rec.code + (int)z.re;
}
