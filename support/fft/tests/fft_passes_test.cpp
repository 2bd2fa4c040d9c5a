// Each radix pass against the definition of its combination (real to
// Hermitian) or splitting (Hermitian to real), evaluated directly in long
// double; the fused radix-4 and radix-8 passes against chained radix-2
// passes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/fpu_mode.h"
#include "support/fft/internal.h"
#include "testing/compare.h"

namespace {
namespace QEL_UNITY_ID {

using Cx = std::complex<long double>;
using qel::testing::expect_abs_close;
const long double kPi = 3.141592653589793238462643383279502884L;

// Element t of the Hermitian sequence of length len held in half-complex
// form at y.
Cx element(const double *y, long len, long t) {
  t %= len;
  if (t == 0) return y[0];
  if (2 * t == len) return y[t];
  if (2 * t < len) return Cx(y[t], y[len - t]);
  return Cx(y[len - t], -y[t]);
}

// Stores the Hermitian sequence z (length len) in half-complex form.
void store(double *y, long len, const std::vector<Cx> &z) {
  y[0] = static_cast<double>(z[0].real());
  for (long t = 1; 2 * t <= len; ++t) {
    y[t] = static_cast<double>(z[t].real());
    if (2 * t < len) y[len - t] = static_cast<double>(z[t].imag());
  }
}

Cx expi(long double angle) { return Cx(std::cos(angle), std::sin(angle)); }

int sigma(int p, int b) {
  if (p == 4) return (b == 1) ? 2 : (b == 2) ? 1 : b;
  if (p == 8) return ((b & 1) << 2) | (b & 2) | ((b >> 2) & 1);
  return b;
}

// Expected result of a real-to-Hermitian pass of radix p, span m.
std::vector<double> real_pass_definition(const std::vector<double> &x, int p, int m) {
  std::vector<double> out(x.size());
  const long len = static_cast<long>(p) * m;
  for (long g = 0; g < static_cast<long>(x.size()); g += len) {
    std::vector<Cx> z(len);
    for (long t = 0; t < len; ++t)
      for (int b = 0; b < p; ++b) {
        const int j = sigma(p, b);
        z[t] += element(&x[g + b * m], m, t % m) * expi(-2 * kPi * j * t / len);
      }
    store(&out[g], len, z);
  }
  return out;
}

// Expected result of a Hermitian-to-real pass of radix p, span m.
std::vector<double> hermitian_pass_definition(const std::vector<double> &x, int p, int m) {
  std::vector<double> out(x.size());
  const long len = static_cast<long>(p) * m;
  for (long g = 0; g < static_cast<long>(x.size()); g += len) {
    for (int b = 0; b < p; ++b) {
      const int j = sigma(p, b);
      std::vector<Cx> e(m);
      for (long k = 0; k < m; ++k) {
        Cx s = 0;
        for (int q = 0; q < p; ++q) s += element(&x[g], len, k + q * m) * expi(-2 * kPi * j * q / p);
        e[k] = expi(-2 * kPi * j * k / len) * s;
      }
      store(&out[g + b * m], m, e);
    }
  }
  return out;
}

std::vector<double> random_data(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> x(n);
  for (double &v : x) v = u(gen);
  return x;
}

using Pass = std::function<void(double *, int, int)>;

struct PassCase {
  int p;
  Pass real, hermitian;
};

std::vector<PassCase> all_passes() {
  std::vector<PassCase> cases = {
      {2, qel::qel_fft_real_pass2, qel::qel_fft_hermitian_pass2},
      {3, qel::qel_fft_real_pass3, qel::qel_fft_hermitian_pass3},
      {4, qel::qel_fft_real_pass4, qel::qel_fft_hermitian_pass4},
      {5, qel::qel_fft_real_pass5, qel::qel_fft_hermitian_pass5},
      {8, qel::qel_fft_real_pass8, qel::qel_fft_hermitian_pass8},
  };
  for (int p : {7, 11, 13, 17, 19})
    cases.push_back({p, [p](double *x, int n, int m) { qel::qel_fft_real_pass_odd(x, n, m, p); },
                     [p](double *x, int n, int m) { qel::qel_fft_hermitian_pass_odd(x, n, m, p); }});
  return cases;
}

// Spans 1 (section k = 0 only), 2 (k = 0 and m/2), 3 (k = 0 and one pair),
// 4 and 7 (all sections, several pairs), on three groups each.
TEST(FftPasses, MatchTheirDefinitions) {
  const qel::QelExtendedPrecision extended;  // the definitions in long double
  for (const PassCase &c : all_passes()) {
    for (int m : {1, 2, 3, 4, 7}) {
      SCOPED_TRACE("p = " + std::to_string(c.p) + ", m = " + std::to_string(m));
      const int n = 3 * c.p * m;
      const std::vector<double> x = random_data(n, 100 * c.p + m);
      const double tol = 2e-15 * c.p * 4;
      std::vector<double> y = x;
      c.real(y.data(), n, m);
      expect_abs_close(y, real_pass_definition(x, c.p, m), tol, "y against real_pass_definition(x, c.p, m)");
      y = x;
      c.hermitian(y.data(), n, m);
      expect_abs_close(y, hermitian_pass_definition(x, c.p, m), tol, "y against hermitian_pass_definition(x, c.p, m)");
    }
  }
}

TEST(FftPasses, RadixThreeOnUnitVectors) {
  double a[3] = {1, 0, 0};
  qel::qel_fft_real_pass3(a, 3, 1);
  EXPECT_DOUBLE_EQ(a[0], 1.0);
  EXPECT_DOUBLE_EQ(a[1], 1.0);
  EXPECT_EQ(a[2], 0.0);
  double b[3] = {0, 1, 0};
  qel::qel_fft_real_pass3(b, 3, 1);
  EXPECT_DOUBLE_EQ(b[0], 1.0);
  EXPECT_DOUBLE_EQ(b[1], -0.5);
  EXPECT_DOUBLE_EQ(b[2], -std::sqrt(0.75));
}

// A radix-4 pass with span m is two radix-2 passes with spans m and 2m
// (Hermitian: 2m then m); a radix-8 pass is three, with spans m, 2m, 4m.
TEST(FftPasses, FusedRadicesMatchChainedRadixTwo) {
  for (int m : {1, 2, 3, 6, 8}) {
    for (int fused : {4, 8}) {
      SCOPED_TRACE("radix " + std::to_string(fused) + ", m = " + std::to_string(m));
      const int n = 2 * fused * m;
      const std::vector<double> x = random_data(n, 7 * m + fused);
      std::vector<double> a = x, b = x;
      (fused == 4 ? qel::qel_fft_real_pass4 : qel::qel_fft_real_pass8)(a.data(), n, m);
      for (int span = m; span < fused * m; span *= 2) qel::qel_fft_real_pass2(b.data(), n, span);
      expect_abs_close(a, b, 1e-14, "a against b");
      a = x;
      b = x;
      (fused == 4 ? qel::qel_fft_hermitian_pass4 : qel::qel_fft_hermitian_pass8)(a.data(), n, m);
      for (int span = fused * m / 2; span >= m; span /= 2) qel::qel_fft_hermitian_pass2(b.data(), n, span);
      expect_abs_close(a, b, 1e-14, "a against b");
    }
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
