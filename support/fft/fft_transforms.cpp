// The real and Hermitian transforms: c06eac, c06ebc, c06gbc and the
// by-reference workers C06EAF and C06EBF.  All of them work in place with
// the factor plan in local storage and keep nothing between calls.
#include <cmath>

#include "foundation/argument_checks.h"
#include "foundation/error_codes.h"
#include "foundation/report.h"
#include "foundation/worker_frame.h"
#include "support/fft/internal.h"

namespace qel {

namespace {

struct Plan {
  int pass_factors[kFftListSize];
  int perm_factors[kFftListSize];
  int square_part;
  int squarefree_factors[kFftListSize];
};

// The factor plan of n >= 2.
FftFactorOutcome make_plan(int n, Plan &plan) {
  // Radix 19 and 8 go in here, so runs of 2 merge into passes up to radix 8. For example, n = 48
  // gives the passes 1, 4, 3, 1, 4; the 1s are placeholders that the drivers skip.
  return qel_fft_factorise(n, kFftMaxPrime, kFftMaxRadix, plan.pass_factors, plan.perm_factors, &plan.square_part,
                           plan.squarefree_factors);
}

// Division (not multiplication by the reciprocal) by sqrt(n).
void scale(double x[], int n) {
  // Each direction divides by sqrt(n), so a forward transform followed by c06gbc and c06ebc scales
  // by 1/n overall and gives back the input.
  const double s = std::sqrt(static_cast<double>(n));
  for (int i = 0; i < n; ++i) x[i] /= s;
}

void forward(double x[], int n, const Plan &plan) {
  // The real passes expect digit-reversed input, so forward permutes first. Backward runs its
  // passes first, because they leave digit-reversed data, and then permutes. The same permutation
  // serves both directions because it undoes itself.
  qel_fft_permute(x, n, plan.perm_factors, plan.square_part, plan.squarefree_factors);
  qel_fft_real_passes(x, n, plan.pass_factors);
  scale(x, n);
}

void backward(double x[], int n, const Plan &plan) {
  qel_fft_hermitian_passes(x, n, plan.pass_factors);
  qel_fft_permute(x, n, plan.perm_factors, plan.square_part, plan.squarefree_factors);
  scale(x, n);
}

// The checks and the success report that c06eac and c06ebc share.
template <void (*Transform)(double[], int, const Plan &)>
void transform_checked(const char *routine, int n, double x[], QelErrorRecord *fail) {
  qel_clear_record(fail);
  // The || stops at the first failed check, so n <= 1 never reaches make_plan, which needs n >= 2.
  if (!qel_arrays_given(fail, routine, {{x, "x", n >= 2}}) || !qel_int_above(fail, routine, "n", n, 1, "1")) return;
  Plan plan;
  // Every outcome is handled; on a failure the function returns before Transform, so x is left
  // unchanged.
  switch (make_plan(n, plan)) {
    case FftFactorOutcome::kPlanned:
      break;
    case FftFactorOutcome::kFactorTooLarge:
      qel_report<QE_C06_FACTOR_GT>(fail, routine);
      return;
    case FftFactorOutcome::kTooManyFactors:
      qel_report<QE_C06_TOO_MANY_FACTORS>(fail, routine, kFftMaxFactors);
      return;
  }
  Transform(x, n, plan);
  qel_report_success(routine, fail);
}

// By-reference failures.  The two workers word their messages differently.
constexpr WorkerFailure kC06eafFailures[] = {
    {.ierror = 3, .message = 99999, .lines = "(' ** On entry, N .le. 1: N = ',I16,'.')"},
    {.ierror = 1, .message = 99998, .lines = "(' ** At least one of the prime factors of N is greater than 19.')"},
    {.ierror = 2, .message = 99997, .lines = "(' ** N has more than 20 prime factors.')"},
};

constexpr WorkerFailure kC06ebfFailures[] = {
    {.ierror = 3, .message = 99999, .lines = "(' ** On entry, N .le. 1: N =',I16,'.')"},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** At least one prime factor of N is greater than 19.',/,'    N =',I16,'.')"},
    {.ierror = 2, .message = 99997, .lines = "(' ** N has more than 20 prime factors.',/,'    N =',I16,'.')"},
};

}  // namespace

void C06EAF(double x[], const int *n, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kC06eafFailures> frame("C06EAF", errbuf, errbuf_len);
  const int len = *n;
  Plan plan;
  // make_plan runs only for len >= 2. When len <= 1, plan stays unfilled, but frame.failed() then
  // keeps forward from reading it.
  if (len <= 1) {
    frame.fail_message<99999>(len);
  } else {
    const FftFactorOutcome outcome = make_plan(len, plan);
    // The two outcomes are distinct, so at most one message is recorded. These messages of C06EAF
    // take no value, whereas C06EBF passes len for the N in its wording.
    if (outcome == FftFactorOutcome::kFactorTooLarge) frame.fail_message<99998>();
    if (outcome == FftFactorOutcome::kTooManyFactors) frame.fail_message<99997>();
  }
  if (!frame.failed()) forward(x, len, plan);
  frame.finish(ifail);
}

void C06EBF(double x[], const int *n, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kC06ebfFailures> frame("C06EBF", errbuf, errbuf_len);
  const int len = *n;
  Plan plan;
  if (len <= 1) {
    frame.fail_message<99999>(len);
  } else {
    const FftFactorOutcome outcome = make_plan(len, plan);
    if (outcome == FftFactorOutcome::kFactorTooLarge) frame.fail_message<99998>(len);
    if (outcome == FftFactorOutcome::kTooManyFactors) frame.fail_message<99997>(len);
  }
  if (!frame.failed()) backward(x, len, plan);
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

void c06eac(int n, double x[], QelErrorRecord *fail) {
  constexpr const char *kName = "c06eac";
  transform_checked<forward>(kName, n, x, fail);
}

void c06ebc(int n, double x[], QelErrorRecord *fail) {
  constexpr const char *kName = "c06ebc";
  transform_checked<backward>(kName, n, x, fail);
}

void c06gbc(int n, double x[], QelErrorRecord *fail) {
  constexpr const char *kName = "c06gbc";
  qel_clear_record(fail);
  // n = 1 is accepted here, unlike the transforms, and the loop below then does nothing.
  if (!qel_arrays_given(fail, kName, {{x, "x", n >= 3}}) ||
      !qel_int_at_least(fail, kName, "n", n, 1, "1"))
    return;
  // The imaginary parts of z_k sit at x[n-k] for 1 <= k <= (n-1)/2, that is at indices n/2+1 ..
  // n-1. For n = 6 this negates x[4] and x[5], while x[3] = z_3 is real and is kept.
  for (int i = n / 2 + 1; i < n; ++i) x[i] = -x[i];
  qel_report_success(kName, fail);
}

}  // extern "C"
