// The sequences of H(1), H(2), K, J and Y of complex argument.
#include "specfun/complex_bessel_flavour.h"

namespace qel {

void S17DLF(const int *, const double *, const QelComplex *, const int *, const char *, int, QelComplex[], int *nz,
            char *, int, int *ifail) {
  *nz = 0;
  *ifail = 0;
}
void S18DCF(const double *, const QelComplex *, const int *, const char *, int, QelComplex[], int *nz, char *, int,
            int *ifail) {
  *nz = 0;
  *ifail = 0;
}
void S17DEF(const double *, const QelComplex *, const int *, const char *, int, QelComplex[], int *nz, char *, int,
            int *ifail) {
  *nz = 0;
  *ifail = 0;
}
void S17DCF(const double *, const QelComplex *, const int *, const char *, int, QelComplex[], int *nz, QelComplex[],
            char *, int, int *ifail) {
  *nz = 0;
  *ifail = 0;
}
void S18GKF(const QelComplex *, const double *, const int *, QelComplex[], char *, int, int *ifail) { *ifail = 0; }

namespace byval {
int S17DLF(int, double, QelComplex, int, const char *, QelComplex *, int *nz, int *ifail, int) {
  *nz = 0;
  return *ifail = 0;
}
int S17DEF(double, QelComplex, int, const char *, QelComplex *, int *nz, int *ifail, int) {
  *nz = 0;
  return *ifail = 0;
}
int S17DCF(double, QelComplex, int, const char *, QelComplex *, int *nz, QelComplex *, int *ifail, int) {
  *nz = 0;
  return *ifail = 0;
}
}  // namespace byval
}  // namespace qel
