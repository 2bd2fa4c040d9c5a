// What the check of the C runtime's elementary functions must find: calls
// of the runtime's exp, atan2 and hypot and complex division (its fixture,
// compiled with the library's flags).
#include <cmath>
#include <complex>

double fixture_exp(double x) { return std::exp(x) + std::atan2(x, 1.0) + std::hypot(x, 2.0); }

std::complex<double> fixture_quotient(std::complex<double> a, std::complex<double> b) { return a / b; }

double fixture_exact(double x) { return std::floor(x) + std::ldexp(x, 3) + std::fabs(x); }
