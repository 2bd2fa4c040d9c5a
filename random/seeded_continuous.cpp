// Uniform, triangular, exponential, Cauchy, Weibull, logistic and von Mises
// variates on the seeded generators.
#include <algorithm>
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "random/internal.h"
#include "random/seeded_blocks.h"

namespace qel {

namespace {

// Message pieces shared by several failure tables below; only the ierror and message numbers
// differ between uses.
constexpr const char *kNLines = "(' ** On entry, N .lt. 0: N = ',I16,'.')";
constexpr const char *kNText = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 0. ";
constexpr const char *kALines = "(' ** On entry, A .le. 0.0: A = ',E13.5,'.')";
constexpr const char *kAText = "QE_REAL:\n    On entry, a = %s.\nConstraint: a > 0.0.";
constexpr const char *kBLines = "(' ** On entry, B .le. 0.0: B = ',E13.5,'.')";
constexpr const char *kBText = "QE_REAL:\n    On entry, b = %s.\nConstraint: b > 0.0.";

// Failures are checked in row order: n first, then b >= a. A equal to b is allowed.
constexpr WorkerFailure kG05lgfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = kNLines, .code = QE_INT, .text = kNText},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, B .lt. A: A = ',E13.5,' and B = ',E13.5,'.')",
     .code = QE_REAL_2,
     .text = "QE_REAL_2:\n    On entry, a = %s, b = %s.\nConstraint: b >= a: "},
};

// Both mode-out-of-range cases, xmed above xmax and xmed below xmin, report ierror 2. They differ
// only in message number.
constexpr WorkerFailure kG05lhfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, XMIN .gt. XMAX: XMIN = ',E13.5,' XMAX = ',E13.5,'.')",
     .code = QE_REAL_2,
     .text = "QE_REAL_2:\n    On entry, xmin > xmax: xmin = %s, xmax = %s."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, XMED .gt. XMAX: XMED = ',E13.5,' XMAX = ',E13.5,'.')",
     .code = QE_REAL_2,
     .text = "QE_REAL_2:\n    On entry, xmed > xmax: xmed = %s, xmax = %s."},
    {.ierror = 2,
     .message = 99997,
     .lines = "(' ** On entry, XMED .lt. XMIN: XMED = ',E13.5,' XMIN = ',E13.5,'.')",
     .code = QE_REAL_2,
     .text = "QE_REAL_2:\n    On entry, xmed = %s, xmin = %s.\nConstraint: xmed \\geq xmin."},
    {.ierror = 3, .message = 99996, .lines = kNLines, .code = QE_INT, .text = kNText},
};

// The exponential parameter a must be strictly positive.
constexpr WorkerFailure kG05ljfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = kALines, .code = QE_REAL, .text = kAText},
    {.ierror = 2, .message = 99998, .lines = kNLines, .code = QE_INT, .text = kNText},
};

// The Cauchy semi-interquartile range may be 0, which makes every variate equal to xmed.
constexpr WorkerFailure kG05llfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = kNLines, .code = QE_INT, .text = kNText},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, SEMIQR .lt. 0.0: SEMIQR = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, semiqr = %s.\nConstraint: semiqr >= 0.0."},
};

constexpr WorkerFailure kG05lmfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = kALines, .code = QE_REAL, .text = kAText},
    {.ierror = 2, .message = 99998, .lines = kBLines, .code = QE_REAL, .text = kBText},
    {.ierror = 3, .message = 99997, .lines = kNLines, .code = QE_INT, .text = kNText},
};

// The location of the logistic distribution is not checked: the failure
// numbers start at 2.
constexpr WorkerFailure kG05lnfFailures[] = {
    {.ierror = 2, .message = 99999, .lines = kBLines, .code = QE_REAL, .text = kBText},
    {.ierror = 3, .message = 99998, .lines = kNLines, .code = QE_INT, .text = kNText},
};

// The von Mises concentration vk must be strictly positive.
constexpr WorkerFailure kG05lpfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, VK .le. 0.0: VK = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, vk = %s.\nConstraint: vk > 0.0."},
    {.ierror = 2, .message = 99998, .lines = kNLines, .code = QE_INT, .text = kNText},
};

// One attempt of Best and Fisher's method: u1 gives the candidate, u2 the
// test.  Returns true when accepted, with f the candidate's cosine; c is set
// so that a caller drawing one at a time knows whether u2 was needed.
// For a concentration below 1/DBL_MAX, r = 1/vk lies beyond the double
// range (f and c would be NaN and every attempt rejected): f and c are then
// formed with the quotients multiplied through by vk, f = (vk + z)/(1 + vk z)
// and c = 1 - vk f.
struct VonMisesMethod {
  // kappa is the concentration, r is the method's derived parameter, and pi is taken from
  // qel_pi_f.
  double kappa, r, pi;
  // Computed from r during aggregate initialization. Because it is declared after r, r already
  // holds its value by then. The braced initializer at the call site leaves this member to its
  // default.
  bool r_overflows = std::isinf(r);

  // The candidate is f = (1 + r z) / (r + z) with z = cos(π u1). It is clamped to [-1, 1] so that
  // the acos taken by the caller stays defined despite rounding.
  double candidate(double u1) const {
    const double z = math::cos(pi * u1);
    const double f = r_overflows ? (kappa + z) / (1.0 + kappa * z) : (1.0 + r * z) / (r + z);
    return std::clamp(f, -1.0, 1.0);
  }
  // The acceptance quantity is c = kappa (r - f). The caller rejects any candidate with c <= 0
  // before testing.
  double c_of(double f) const { return r_overflows ? 1.0 - kappa * f : kappa * (r - f); }
  // A quick squeeze accepts when c(2 - c) > u2. Otherwise the full test is log(c / u2) + 1 >= c.
  // When c / u2 would overflow, the two logs are subtracted instead. For u2 = 0, the left side
  // becomes +inf and the candidate is accepted.
  static bool accepts(double c, double u2) {
    if (c * (2.0 - c) > u2) return true;
    const double lhs = u2 * qel_largest_real() < c ? math::log(c) - math::log(u2) + 1.0 : math::log(c / u2) + 1.0;
    return lhs >= c;
  }
};

// Triangular variates from the uniforms in x when the range d or the
// products (xmed - xmin) d, (xmax - xmed) d lie beyond the double range: the
// offset from an end, sqrt((xmed - xmin) d u), is formed as
// sqrt(xmed - xmin) sqrt(d) sqrt(u), with every difference halved (and the
// offset added twice) when d itself overflows.  The same formula serves the
// modes at either end (h = 1 or h = 0).
void triangular_wide(double lo, double hi, double mode, int count, double x[]) {
  // halved is set when hi - lo itself overflows. In that case every width is formed from halves,
  // and each offset is added twice.
  const bool halved = !std::isfinite(hi - lo);
  const double k = halved ? 0.5 : 1.0;
  const double d = k * hi - k * lo, below = k * mode - k * lo, above = k * hi - k * mode;
  // h is the probability mass below the mode. Halving leaves this ratio unchanged.
  const double h = below / d;
  const double root_d = std::sqrt(d);
  const double root_below = std::sqrt(below) * root_d, root_above = std::sqrt(above) * root_d;
  for (int i = 0; i < count; ++i) {
    const double u = x[i];
    double v;
    if (u <= h) {
      const double t = root_below * std::sqrt(u);
      v = lo + t;
      if (halved) v += t;
    } else {
      const double t = root_above * std::sqrt(1.0 - u);
      v = hi - t;
      if (halved) v -= t;
    }
    // The clamp keeps rounding in the split square roots from leaving [lo, hi].
    x[i] = std::clamp(v, lo, hi);
  }
}

}  // namespace

// Nothing is drawn for n <= 0. When a == b the array is filled without drawing, so the generator
// state does not move.
void qel_uniform_real_f(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4]) {
  const int count = *n;
  if (count <= 0) return;
  const double lo = *a, hi = *b;
  if (lo == hi) {
    std::fill(x, x + count, lo);
    return;
  }
  qel_seeded_uniform_vector(n, x, igen, iseed);
  // Scaling by hi alone avoids forming hi - lo when the lower end is 0.
  if (lo == 0.0) {
    for (int i = 0; i < count; ++i) x[i] *= hi;
  } else if (!std::isfinite(hi - lo)) {
    // The width is beyond the double range: half of it is carried, and the
    // offset added twice, so the variate stays in [a, b].
    const double half = 0.5 * hi - 0.5 * lo;
    for (int i = 0; i < count; ++i) {
      const double t = half * x[i];
      // The min keeps the doubled offset from rounding past b.
      x[i] = std::min(lo + t + t, hi);
    }
  } else {
    for (int i = 0; i < count; ++i) x[i] = lo + (hi - lo) * x[i];
  }
}

// When xmin == xmax, every value is the mode and no uniforms are drawn.
void qel_triangular_f(const double *xmin, const double *xmax, const double *xmed, const int *n, double x[],
                      int *igen, int iseed[4]) {
  const int count = *n;
  if (count <= 0) return;
  const double lo = *xmin, hi = *xmax, mode = *xmed;
  if (lo == hi) {
    std::fill(x, x + count, mode);
    return;
  }
  const double d = hi - lo;
  qel_seeded_uniform_vector(n, x, igen, iseed);
  // The wide path is taken if the range or either product with it overflows. Each test in the
  // general branch below would otherwise form an infinity.
  if (!std::isfinite(d) || !std::isfinite((mode - lo) * d) || !std::isfinite((hi - mode) * d)) {
    triangular_wide(lo, hi, mode, count, x);
  } else if (mode == hi) {
    // When the mode is at the top, the inverse CDF is lo + d sqrt(u). The next branch mirrors this
    // from hi when the mode is at the bottom.
    for (int i = 0; i < count; ++i) x[i] = lo + d * std::sqrt(x[i]);
  } else if (mode == lo) {
    for (int i = 0; i < count; ++i) x[i] = hi - d * std::sqrt(1.0 - x[i]);
  } else {
    // This is the inverse CDF on both sides of the mode. Example: lo = 0, hi = 2, mode = 1 gives h
    // = 0.5, and u = 0.5 gives 0 + sqrt(1 · 2 · 0.5) = 1.
    const double h = (mode - lo) / d, g = (mode - lo) * d, f = (hi - mode) * d;
    for (int i = 0; i < count; ++i) {
      const double u = x[i];
      x[i] = u <= h ? lo + std::sqrt(g * u) : hi - std::sqrt(f * (1.0 - u));
    }
  }
}

void qel_exponential_f(const double *a, const int *n, double x[], int *igen, int iseed[4]) {
  const double mean = *a;
  // Inverse CDF with mean a.
  qel_uniform_blocks_map(*n, x, igen, iseed, [mean](double u) { return -mean * math::log(u); });
}

void qel_cauchy_f(const double *xmed, const double *semiqr, const int *n, double x[], int *igen, int iseed[4]) {
  const int count = *n;
  // Uniforms are drawn in pairs. A pair is kept only when the point (2 u0 - 1, u1) lies in the
  // unit half disc. The ratio c / u1 then follows a standard Cauchy law, which is scaled by semiqr
  // and shifted by xmed. Each rejection costs one pair.
  UniformBlocks blocks(igen, iseed, 2, 128);
  for (int i = 0; i < count;) {
    const double *u = blocks.next(count - i);
    const double c = 2.0 * u[0] - 1.0;
    if (c * c + u[1] * u[1] <= 1.0) x[i++] = *xmed + *semiqr * c / u[1];
  }
}

void qel_weibull_f(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4]) {
  const double inv = 1.0 / *a, scale = *b;
  // Inverse CDF: (-b log u)^(1/a).
  qel_uniform_blocks_map(*n, x, igen, iseed, [inv, scale](double u) { return math::pow(-scale * math::log(u), inv); });
}

void qel_logistic_f(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4]) {
  const double loc = *a, spread = *b;
  // Inverse CDF: a + b log(u / (1 - u)).
  qel_uniform_blocks_map(*n, x, igen, iseed,
                         [loc, spread](double u) { return loc + spread * math::log(u / (1.0 - u)); });
}

void qel_von_mises_f(const double *vk, const int *n, double x[], int *igen, int iseed[4]) {
  const int count = *n;
  if (count <= 0) return;
  const double kappa = *vk;
  // Above this limit the draws come from the normal generator, so this path consumes uniforms
  // differently from the method below.
  if (kappa > kVonMisesNormalLimit) {
    // r - f cancels for such a concentration; the distribution is Normal
    // with variance 1/vk to within about 1/vk.
    const double zero = 0.0, var = 1.0 / kappa;
    qel_normal_variates_f(&zero, &var, n, x, igen, iseed);
    return;
  }
  // These are tau, rho and r of Best and Fisher's method. For a very small kappa, tau - sqrt(2
  // tau) cancels to 0. r is then taken directly as 1/kappa.
  const double tau = 1.0 + std::sqrt(1.0 + 4.0 * kappa * kappa);
  const double rho = (tau - std::sqrt(2.0 * tau)) / (2.0 * kappa);
  const double r = rho == 0.0 ? 1.0 / kappa : (1.0 + rho * rho) / (2.0 * rho);
  const VonMisesMethod method{kappa, r, qel_pi_f(nullptr)};
  // When igen is 0, uniforms are drawn one at a time. u2 is drawn only when c > 0, and u3 only
  // after acceptance, so rejected attempts use one or two uniforms.
  if (*igen == 0) {
    for (int i = 0; i < count;) {
      const double f = method.candidate(qel_seeded_uniform(igen, iseed));
      const double c = method.c_of(f);
      if (c <= 0.0) continue;
      if (!VonMisesMethod::accepts(c, qel_seeded_uniform(igen, iseed))) continue;
      const double u3 = qel_seeded_uniform(igen, iseed);
      const double angle = math::acos(f);
      x[i++] = u3 < 0.5 ? -angle : angle;
    }
  } else {
    // Otherwise uniforms are drawn in groups of three, and each attempt uses the whole group
    // whether or not it is accepted.
    UniformBlocks blocks(igen, iseed, 3, 150);
    for (int i = 0; i < count;) {
      const double *u = blocks.next(count - i);
      const double f = method.candidate(u[0]);
      const double c = method.c_of(f);
      if (c <= 0.0 || !VonMisesMethod::accepts(c, u[1])) continue;
      const double angle = math::acos(f);
      // The third uniform picks the sign of the angle, giving values in [-π, π].
      x[i++] = u[2] < 0.5 ? -angle : angle;
    }
  }
}

void G05LGF(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail) {
  // Checks run in order: n, then b >= a. The negated comparison also rejects NaN bounds. For n ==
  // 0 no uniforms are drawn.
  RefWorkerFrame<kG05lgfFailures> frame("G05LGF", errbuf, errbuf_len);
  if (*n < 0) {
    frame.fail_message<99999>(*n);
  } else if (!(*b >= *a)) {
    frame.fail_message<99998>(*a, *b);
  } else if (*n > 0) {
    qel_uniform_real_f(a, b, n, x, igen, iseed);
  }
  frame.finish(ifail);
}

void G05LHF(const double *xmin, const double *xmax, const double *xmed, const int *n, double x[], int *igen,
            int iseed[4], char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05lhfFailures> frame("G05LHF", errbuf, errbuf_len);
  // The negated comparisons make NaN in any of the three values fail the first check it reaches.
  if (!(*xmin <= *xmax)) {
    frame.fail_message<99999>(*xmin, *xmax);
  } else if (!(*xmed <= *xmax)) {
    frame.fail_message<99998>(*xmed, *xmax);
  } else if (!(*xmed >= *xmin)) {
    frame.fail_message<99997>(*xmed, *xmin);
  } else if (*n < 0) {
    frame.fail_message<99996>(*n);
  } else if (*n > 0) {
    qel_triangular_f(xmin, xmax, xmed, n, x, igen, iseed);
  }
  frame.finish(ifail);
}

void G05LJF(const double *a, const int *n, double x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kG05ljfFailures> frame("G05LJF", errbuf, errbuf_len);
  // Each positivity test is negated so that a NaN parameter fails it.
  if (!(*a > 0.0)) {
    frame.fail_message<99999>(*a);
  } else if (*n < 0) {
    frame.fail_message<99998>(*n);
  } else if (*n > 0) {
    qel_exponential_f(a, n, x, igen, iseed);
  }
  frame.finish(ifail);
}

void G05LLF(const double *xmed, const double *semiqr, const int *n, double x[], int *igen, int iseed[4],
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05llfFailures> frame("G05LLF", errbuf, errbuf_len);
  if (*n < 0) {
    frame.fail_message<99999>(*n);
  } else if (!(*semiqr >= 0.0)) {
    frame.fail_message<99998>(*semiqr);
  } else if (*n > 0) {
    qel_cauchy_f(xmed, semiqr, n, x, igen, iseed);
  }
  frame.finish(ifail);
}

void G05LMF(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05lmfFailures> frame("G05LMF", errbuf, errbuf_len);
  if (!(*a > 0.0)) {
    frame.fail_message<99999>(*a);
  } else if (!(*b > 0.0)) {
    frame.fail_message<99998>(*b);
  } else if (*n < 0) {
    frame.fail_message<99997>(*n);
  } else if (*n > 0) {
    qel_weibull_f(a, b, n, x, igen, iseed);
  }
  frame.finish(ifail);
}

void G05LNF(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05lnfFailures> frame("G05LNF", errbuf, errbuf_len);
  // The location a is not checked, so only b and n can fail.
  if (!(*b > 0.0)) {
    frame.fail_message<99999>(*b);
  } else if (*n < 0) {
    frame.fail_message<99998>(*n);
  } else if (*n > 0) {
    qel_logistic_f(a, b, n, x, igen, iseed);
  }
  frame.finish(ifail);
}

void G05LPF(const double *vk, const int *n, double x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kG05lpfFailures> frame("G05LPF", errbuf, errbuf_len);
  // A NaN vk fails this negated test.
  if (!(*vk > 0.0)) {
    frame.fail_message<99999>(*vk);
  } else if (*n < 0) {
    frame.fail_message<99998>(*n);
  } else if (*n > 0) {
    qel_von_mises_f(vk, n, x, igen, iseed);
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

// Runs the worker call inside the lambda that qel_public_routine invokes with errbuf and ifail. x
// and iseed are passed with their names, and fail must be in scope where the macro is expanded.
#define QEL_SEEDED_CALL(rows, name, ...)                                                      \
  qel_public_routine<rows>(name, fail, {{x, "x"}, {iseed, "iseed"}},                          \
                           [&](char *errbuf, int *ifail) { __VA_ARGS__; })

extern "C" {

// The public routines take scalars by value and pass their addresses to the workers, which take
// pointers.
void g05lgc(double a, double b, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lgc";
  QEL_SEEDED_CALL(kG05lgfFailures, kName,
                  G05LGF(&a, &b, &n, x, &igen, iseed, errbuf, kCodedErrorLength, ifail));
}

void g05lhc(double xmin, double xmax, double xmed, int n, double x[], int igen, int iseed[4],
            QelErrorRecord *fail) {
  constexpr const char *kName = "g05lhc";
  QEL_SEEDED_CALL(kG05lhfFailures, kName,
                  G05LHF(&xmin, &xmax, &xmed, &n, x, &igen, iseed, errbuf, kCodedErrorLength, ifail));
}

void g05ljc(double a, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05ljc";
  QEL_SEEDED_CALL(kG05ljfFailures, kName,
                  G05LJF(&a, &n, x, &igen, iseed, errbuf, kCodedErrorLength, ifail));
}

void g05llc(double xmed, double semiqr, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05llc";
  QEL_SEEDED_CALL(kG05llfFailures, kName,
                  G05LLF(&xmed, &semiqr, &n, x, &igen, iseed, errbuf, kCodedErrorLength, ifail));
}

void g05lmc(double a, double b, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lmc";
  QEL_SEEDED_CALL(kG05lmfFailures, kName,
                  G05LMF(&a, &b, &n, x, &igen, iseed, errbuf, kCodedErrorLength, ifail));
}

void g05lnc(double a, double b, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lnc";
  QEL_SEEDED_CALL(kG05lnfFailures, kName,
                  G05LNF(&a, &b, &n, x, &igen, iseed, errbuf, kCodedErrorLength, ifail));
}

void g05lpc(double vk, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lpc";
  QEL_SEEDED_CALL(kG05lpfFailures, kName,
                  G05LPF(&vk, &n, x, &igen, iseed, errbuf, kCodedErrorLength, ifail));
}

}  // extern "C"
