// Internal services of the real and Hermitian transforms: the factor plan
// of a length, the in-place digit-reversal permutation, the radix passes
// with their drivers, and the by-reference workers.
//
// A factor list is an int array of kFftListSize entries ending at its first
// 0 entry (so at most 20 entries are in use).
#pragma once

#include "support/fft/qel_fft.h"
#include "support/services.h"

namespace qel {

inline constexpr int kFftListSize = 21;
inline constexpr int kFftMaxPrime = 19;
inline constexpr int kFftMaxRadix = 8;
inline constexpr int kFftMaxFactors = 20;

// Factor plan of n >= 2:
//   pass_factors: the radices of the passes in the order they run (entries 1
//     are placeholders that the drivers skip; runs of 2 are merged into
//     radices up to max_radix);
//   perm_factors: the palindromic digit radices of the first permutation
//     stage (square factors, the square-free part as one middle digit),
//     empty when n has no square factor;
//   square_part: Q with n = Q*Q*P, P square-free;
//   squarefree_factors: the distinct primes of P when there are at least
//     two, empty otherwise.
// Returns kPlanned, kFactorTooLarge (a prime factor above max_prime) or
// kTooManyFactors (more than 20 prime factors); the first failure met while
// the factors are extracted in ascending order wins.
enum class FftFactorOutcome { kPlanned, kFactorTooLarge, kTooManyFactors };
FftFactorOutcome qel_fft_factorise(int n, int max_prime, int max_radix, int pass_factors[], int perm_factors[],
                                   int *square_part, int squarefree_factors[]);

// Puts x[0..n-1] into digit-reversed order (a gather: x[j] receives what
// x[r(j)] held, r reversing the digits of j in the unmerged pass radices).
// An involution, so it also undoes itself.
void qel_fft_permute(double x[], int n, const int perm_factors[], int square_part, const int squarefree_factors[]);
// The first stage: digit reversal with respect to perm_factors.
void qel_fft_permute_square(double x[], int n, const int perm_factors[]);

// Drivers: the real-to-Hermitian passes with spans 1, f1, f1*f2, ... on
// digit-reversed data; the Hermitian-to-real passes with spans n/f1,
// n/(f1*f2), ..., 1, leaving digit-reversed data.  Unscaled.
void qel_fft_real_passes(double x[], int n, const int pass_factors[]);
void qel_fft_hermitian_passes(double x[], int n, const int pass_factors[]);

// One pass of radix p and span m over all groups of p*m elements
// (n a multiple of p*m); qel_fft_*_pass_odd takes any odd p <= 19.
void qel_fft_real_pass2(double x[], int n, int m);
void qel_fft_real_pass3(double x[], int n, int m);
void qel_fft_real_pass4(double x[], int n, int m);
void qel_fft_real_pass5(double x[], int n, int m);
void qel_fft_real_pass8(double x[], int n, int m);
void qel_fft_real_pass_odd(double x[], int n, int m, int p);
void qel_fft_hermitian_pass2(double x[], int n, int m);
void qel_fft_hermitian_pass3(double x[], int n, int m);
void qel_fft_hermitian_pass4(double x[], int n, int m);
void qel_fft_hermitian_pass5(double x[], int n, int m);
void qel_fft_hermitian_pass8(double x[], int n, int m);
void qel_fft_hermitian_pass_odd(double x[], int n, int m, int p);

// The by-reference workers C06EAF and C06EBF are declared in
// support/services.h.

}  // namespace qel
