// Calling QEL from C++: a linear system solved with iterative refinement
// (the library over BLAS and LAPACK), Bessel functions of complex argument,
// and a failure passed to an error handler of the program's own.  How to
// build it: README, "Calling QEL from C or C++".  Ends with status 1 when a
// result is not the known value.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "qel.h"

namespace {

bool close_to(double got, double want, double bound) { return std::fabs(got - want) <= bound; }

// The handler a record names is called at every report, success included.
std::string last_failure;
void remember_failure(const char *message, int code, const char *routine) {
  if (code != QE_NOERROR) last_failure = std::string(routine) + " (code " + std::to_string(code) + "): " + message;
}

}  // namespace

int main() {
  bool ok = true;
  QelErrorRecord fail{};

  // A x = b with A = [4 1 2; 1 5 1; 2 1 6] and b = A (1, 2, 3): rows of a
  // row-major matrix with a row stride of 3.
  const std::vector<double> a = {4, 1, 2, 1, 5, 1, 2, 1, 6};
  const std::vector<double> b = {12, 14, 22};
  std::vector<double> x(3), factors(9), residuals(3);
  f04aec(3, 1, a.data(), 3, b.data(), 1, x.data(), 1, factors.data(), 3, residuals.data(), 1, &fail);
  std::printf("f04aec: x = (%.15g, %.15g, %.15g) (code %d)\n", x[0], x[1], x[2], fail.code);
  ok = ok && fail.code == QE_NOERROR;
  for (int i = 0; i < 3; ++i) ok = ok && close_to(x[i], i + 1.0, 4 * DBL_EPSILON * 3);

  // J_0 and J_1 at z = 1 + i; references from mpmath.
  QelComplex j[2];
  int underflows = -1;
  s17dec(0.0, QelComplex{1.0, 1.0}, 2, Qel_UnscaleRes, j, &underflows, &fail);
  std::printf("s17dec: J_0(1+i) = %.15g %+.15gi, J_1(1+i) = %.15g %+.15gi (code %d)\n", j[0].re, j[0].im, j[1].re,
              j[1].im, fail.code);
  ok = ok && fail.code == QE_NOERROR && underflows == 0;
  ok = ok && close_to(j[0].re, 0.93760847680602927660, 1e-13) && close_to(j[0].im, -0.49652994760912213217, 1e-13);
  ok = ok && close_to(j[1].re, 0.61416033492290361017, 1e-13) && close_to(j[1].im, 0.36502802882708778851, 1e-13);

  // A matrix with a zero row is singular: f04aec refuses it and the
  // program's handler receives the report.
  fail.handler = remember_failure;
  const std::vector<double> singular = {4, 1, 2, 0, 0, 0, 2, 1, 6};
  f04aec(3, 1, singular.data(), 3, b.data(), 1, x.data(), 1, factors.data(), 3, residuals.data(), 1, &fail);
  std::printf("f04aec on a singular matrix: code %d; the handler got\n%s\n", fail.code, last_failure.c_str());
  ok = ok && fail.code == QE_SINGULAR && !last_failure.empty();

  return ok ? 0 : 1;
}
