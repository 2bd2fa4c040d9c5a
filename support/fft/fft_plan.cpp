// The factor plan of a transform length and the in-place permutation into
// digit-reversed order.
#include <cstddef>
#include <utility>

#include "support/fft/internal.h"

namespace qel {

namespace {

using Index = std::ptrdiff_t;

}  // namespace

FftFactorOutcome qel_fft_factorise(int n, int max_prime, int max_radix, int pass_factors[], int perm_factors[],
                                   int *square_part, int squarefree_factors[]) {
  int squares[kFftListSize];  // square factors, ascending
  int singles[kFftListSize];  // single factors, ascending
  int ns = 0;
  int nf = 0;
  int q = 1;
  int d = 2;
  int c = n;
  pass_factors[0] = 0;
  perm_factors[0] = 0;
  squarefree_factors[0] = 0;
  *square_part = 1;
  while (c > 1) {
    while (c % d != 0 && d <= max_prime) ++d;
    if (c % d != 0) {
      return FftFactorOutcome::kFactorTooLarge;
    }
    c /= d;
    if (c % d == 0) {
      c /= d;
      squares[ns++] = d;
      q *= d;
    } else {
      singles[nf++] = d;
    }
    if (nf + 2 * ns > kFftMaxFactors) {
      return FftFactorOutcome::kTooManyFactors;
    }
  }

  // Passes: squares descending, singles ascending, squares ascending.
  int count = 0;
  for (int i = ns - 1; i >= 0; --i) pass_factors[count++] = squares[i];
  for (int i = 0; i < nf; ++i) pass_factors[count++] = singles[i];
  for (int i = 0; i < ns; ++i) pass_factors[count++] = squares[i];
  pass_factors[count] = 0;

  // First permutation stage: the same outer digits, the square-free part as
  // one middle digit.
  if (ns > 0) {
    int k = 0;
    for (int i = ns - 1; i >= 0; --i) perm_factors[k++] = squares[i];
    if (nf > 0) perm_factors[k++] = n / (q * q);
    for (int i = 0; i < ns; ++i) perm_factors[k++] = squares[i];
    perm_factors[k] = 0;
  }
  *square_part = q;
  if (nf >= 2) {
    for (int i = 0; i < nf; ++i) squarefree_factors[i] = singles[i];
    squarefree_factors[nf] = 0;
  }

  // Runs of 2 become radix-8 passes, then a 4 or a 2, each at the last 2 of
  // its group; the others in the group become placeholders.
  int a = 1;
  for (int i = 0; i < count; ++i) {
    if (pass_factors[i] != 2) continue;
    a *= 2;
    pass_factors[i] = 1;
    if (a >= max_radix || pass_factors[i + 1] != 2) {
      pass_factors[i] = a;
      a = 1;
    }
  }
  return FftFactorOutcome::kPlanned;
}

void qel_fft_permute_square(double x[], int n, const int perm_factors[]) {
  // Mixed-radix counter over j = d_1 + g_1*(d_2 + g_2*(...)), with the
  // reversed index r = sum d_k * span_k, span_k = n / (g_1 * ... * g_k).
  // The reversal is an involution (the radices are palindromic), so each
  // pair is exchanged once, when j < r.
  int radix[kFftListSize];
  Index span[kFftListSize];
  int digit[kFftListSize] = {};
  int levels = 0;
  Index s = n;
  for (; levels < kFftListSize - 1 && perm_factors[levels] != 0; ++levels) {
    radix[levels] = perm_factors[levels];
    s /= radix[levels];
    span[levels] = s;
  }
  if (levels == 0) return;
  // The fastest digit runs in the inner loop; the others carry.
  const int g1 = radix[0];
  const Index s1 = span[0];
  Index r = 0;
  for (Index j = 0; j < n;) {
    Index rr = r;
    for (int d = 0; d < g1; ++d, ++j, rr += s1)
      if (j < rr) std::swap(x[j], x[rr]);
    int k = 1;
    while (k < levels) {
      r += span[k];
      if (++digit[k] < radix[k]) break;
      r -= span[k] * radix[k];
      digit[k] = 0;
      ++k;
    }
  }
}

void qel_fft_permute(double x[], int n, const int perm_factors[], int square_part, const int squarefree_factors[]) {
  if (perm_factors[0] != 0) qel_fft_permute_square(x, n, perm_factors);
  if (squarefree_factors[0] == 0 || squarefree_factors[1] == 0) return;

  // Second stage: the blocks of the middle digit b (index a*P*Q + b*Q + c)
  // are gathered by the digit reversal tau of b with respect to the
  // distinct primes p_1 .. p_t of P, following tau's cycles.
  const Index q = square_part;
  const int p = static_cast<int>(n / (q * q));
  int primes[kFftListSize];
  int t = 0;
  for (; t < kFftListSize - 1 && squarefree_factors[t] != 0; ++t) primes[t] = squarefree_factors[t];
  auto tau = [&](int b) {
    int r = 0;
    for (int k = 0; k < t; ++k) {
      r = r * primes[k] + b % primes[k];
      b /= primes[k];
    }
    return r;
  };
  const Index stride = static_cast<Index>(p) * q;
  for (int b = 1; b <= p - 3; ++b) {
    int k = tau(b);
    while (k < b) k = tau(k);
    if (k == b) continue;
    for (Index a = 0; a < q; ++a) {
      double *u = x + a * stride + b * q;
      double *v = x + a * stride + k * q;
      for (Index c = 0; c < q; ++c) std::swap(u[c], v[c]);
    }
  }
}

}  // namespace qel
