// Bernoulli, Normal and lognormal variates on the seeded generators, and the
// Normal generator (Box-Muller in blocks) that the other seeded generators
// build on.
#include <algorithm>
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/trig_reduction.h"
#include "random/internal.h"

namespace qel {

namespace {

constexpr const char *kNLines = "(' ** On entry, N .lt. 0: N = ',I16,'.')";
constexpr const char *kNText = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 0. ";

constexpr WorkerFailure kG05kefFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, P .lt. 0.0 or P .gt. 1.0: P = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, p < 0.0 or p > 1.0: p = %s."},
};

// Shared by the Normal and lognormal workers.
constexpr WorkerFailure kNormalFailures[] = {
    {.ierror = 1, .message = 99999, .lines = kNLines, .code = QE_INT, .text = kNText},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, VAR .lt. 0.0: VAR = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, var = %s.\nConstraint: var >= 0.0."},
};

// The checks of the Normal and lognormal workers; true when they pass.
template <class Frame>
bool normal_checks(Frame &frame, const double *var, const int *n) {
  // Only the first failing check is reported: n before var.
  if (*n < 0) {
    frame.template fail_message<99999>(*n);
  } else if (!(*var >= 0.0)) {
    frame.template fail_message<99998>(*var);
  }
  // True only when neither check raised a failure on the frame.
  return !frame.failed();
}

}  // namespace

// Guards callers that reach this directly; a count of zero or less draws nothing and leaves the
// generator where it was.
void qel_normal_variates_f(const double *xmu, const double *var, const int *n, double x[], int *igen,
                           int iseed[4]) {
  const int count = *n;
  if (count <= 0) return;
  // The workers check var >= 0.0 before calling, so the root is a real standard deviation.
  const double sd = std::sqrt(*var);
  // The angle 2 pi u is taken as pi times 2u (exact in binary) and reduced
  // exactly in u (qel_sin_cos_pi): no rounded multiple of pi, and no
  // subtraction of one.
  double u[128];
  // Stays even through the blocks, because each pair of uniforms fills two outputs.
  int i = 0;  // 0-based index of the next output
  for (;;) {
    // Rounds the remaining count down to even and caps the block at 128 uniforms; count 300 gives
    // blocks of 128, 128 and 44, while count 5 gives 4 and then 0, which ends the loop with one
    // output left.
    const int m = std::min(count - i, 128) / 2 * 2;
    if (m <= 0) break;
    qel_seeded_uniform_vector(&m, u, igen, iseed);
    for (int k = 0; k < m; k += 2) {
      // Box-Muller radius sqrt(-2 ln u), already scaled by sd, so x only needs the mean added.
      const double r = std::sqrt(-2.0 * math::log(u[k])) * sd;
      const QelSinCos e = qel_sin_cos_pi(2.0 * u[k + 1]);
      // Cosine and sine of one angle give two independent variates from one pair of uniforms.
      x[i] = *xmu + r * e.cos;
      x[i + 1] = *xmu + r * e.sin;
      i += 2;
    }
    // Stops after the block that reaches an even count, so no further empty block is drawn.
    if (i >= count) break;
  }
  // An odd count leaves the last slot empty; two fresh uniforms fill it with the cosine variate,
  // and the sine variate is discarded.
  if (count % 2 != 0) {
    const int two = 2;
    qel_seeded_uniform_vector(&two, u, igen, iseed);
    x[count - 1] = *xmu + sd * std::sqrt(-2.0 * math::log(u[0])) * qel_sin_cos_pi(2.0 * u[1]).cos;
  }
}

int G05KEF(const double *p, int *igen, int iseed[4], char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05kefFailures> frame("G05KEF", errbuf, errbuf_len);
  int result = 0;
  // The negated range test also rejects a NaN p.
  if (!(*p >= 0.0 && *p <= 1.0)) {
    frame.fail_message<99999>(*p);
  } else {
    // One uniform per call; the result is 1 only when that draw falls below p.
    result = qel_seeded_uniform(igen, iseed) < *p ? 1 : 0;
  }
  // Runs on both paths, so ifail is set whether the call succeeded or was refused.
  frame.finish(ifail);
  return result;
}

void G05LAF(const double *xmu, const double *var, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kNormalFailures> frame("G05LAF", errbuf, errbuf_len);
  // n = 0 passes the checks but skips the generator, so its seed is not advanced.
  if (normal_checks(frame, var, n) && *n > 0) qel_normal_variates_f(xmu, var, n, x, igen, iseed);
  frame.finish(ifail);
}

void G05LKF(const double *xmu, const double *var, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kNormalFailures> frame("G05LKF", errbuf, errbuf_len);
  if (normal_checks(frame, var, n) && *n > 0) {
    qel_normal_variates_f(xmu, var, n, x, igen, iseed);
    // Exponentiating each Normal variate gives lognormal values, so xmu and var describe the
    // underlying Normal rather than the output.
    for (int i = 0; i < *n; ++i) x[i] = math::exp(x[i]);
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

int g05kec(double p, int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05kec";
  int result = 0;
  // Each listed pointer is named so that a null one is refused by that name before the worker
  // runs.
  qel_public_routine<kG05kefFailures>(kName, fail, {{iseed, "iseed"}}, [&](char *errbuf, int *ifail) {
    // The by-value arguments are passed by address to fit the worker's by-reference interface.
    result = G05KEF(&p, &igen, iseed, errbuf, kCodedErrorLength, ifail);
  });
  return result;
}

void g05lac(double xmu, double var, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lac";
  qel_public_routine<kNormalFailures>(kName, fail, {{x, "x"}, {iseed, "iseed"}},
                                      [&](char *errbuf, int *ifail) {
                                        G05LAF(&xmu, &var, &n, x, &igen, iseed, errbuf,
                                               kCodedErrorLength, ifail);
                                      });
}

void g05lkc(double xmu, double var, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lkc";
  qel_public_routine<kNormalFailures>(kName, fail, {{x, "x"}, {iseed, "iseed"}},
                                      [&](char *errbuf, int *ifail) {
                                        G05LKF(&xmu, &var, &n, x, &igen, iseed, errbuf,
                                               kCodedErrorLength, ifail);
                                      });
}

}  // extern "C"
