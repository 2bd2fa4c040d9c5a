// Gamma, chi-square, Student's t, F and Beta variates on the seeded
// generators.  All are rejection methods whose use of uniforms is fixed, so
// the same seed gives the same variates.
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "random/internal.h"
#include "random/seeded_blocks.h"

namespace qel {

namespace {

// The n row is shared by all three tables, with a different IFAIL value and message number in
// each.
constexpr const char *kNLines = "(' ** On entry, N .lt. 0: N = ',I16,'.')";
constexpr const char *kNText = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 0. ";

// Gamma and Beta workers.
constexpr WorkerFailure kShapeFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, A .le. 0.0: A = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, a = %s.\nConstraint: a > 0.0."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, B .le. 0.0: B = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, b = %s.\nConstraint: b > 0.0."},
    {.ierror = 3, .message = 99997, .lines = kNLines, .code = QE_INT, .text = kNText},
};

// Chi-square and Student's t workers.
constexpr WorkerFailure kDfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, DF .lt. 1: DF = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, df = %s.\nConstraint: df >= 1."},
    {.ierror = 2, .message = 99998, .lines = kNLines, .code = QE_INT, .text = kNText},
};

constexpr WorkerFailure kG05ldfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, DF1 .lt. 1: DF1 = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, df1 = %s.\nConstraint: df1 >= 1."},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, DF2 .lt. 1: DF2 = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, df2 = %s.\nConstraint: df2 >= 1."},
    {.ierror = 3, .message = 99997, .lines = kNLines, .code = QE_INT, .text = kNText},
};

// Cheng's constants 1.3862944 and 2.609438 as single-precision values.
constexpr double kChengLog4 = 1.3862943649291992;
// kChengOnePlusLog5 appears only in BB's quick acceptance test, while kChengLog4 enters both BB
// and BC.
constexpr double kChengOnePlusLog5 = 2.609437942504883;

// The acceptance test of the small-shape gamma method: -ln u2 > w.
bool gamma_small_accepts(double u2, double w) {
  // Since 1 - u2 ≤ -ln u2, the test 1 - u2 > w accepts without a logarithm; for example, u2 = 0.5
  // and w = 0.4 is accepted here.
  if (1.0 - u2 > w) return true;
  // Since -ln u2 ≤ 1/u2 - 1, the test 1/u2 - 1 ≤ w rejects without a logarithm. Only pairs between
  // these two bounds take the log.
  if (1.0 / u2 - 1.0 <= w) return false;
  return -math::log(u2) > w;
}

// Gamma(a, 1), a < 1: rejection with the cut point t = 1 - a.
void gamma_small_shape(double a, double scale, int n, double x[], int *igen, int iseed[4]) {
  const double t = 1.0 - a;
  const double p = t / (t + a * math::exp(-t));
  // u1 ≤ q exactly when t(u1/p)^(1/a) ≤ qel_safe_range(), so such candidates are screened on u1
  // before pow is taken.
  const double q = p * math::pow(qel_safe_range() / t, a);
  // Pairs with u1 <= q stand for variates below the smallest normal
  // number; when almost every pair is one, they give 0 instead of being
  // drawn again (else the loop would practically never end).
  const bool zero_below_cut = 1.0 - q < kGammaSmallShapeBound;
  UniformBlocks blocks(igen, iseed, 2, 128);
  for (int i = 0; i < n;) {
    const double *u = blocks.next(n - i);
    const double u1 = u[0], u2 = u[1];
    double y, w;
    if (u1 <= q) {
      // Without the zero rule the pair is discarded and a fresh one is tried, and i does not
      // advance.
      if (!zero_below_cut) continue;
      x[i++] = 0.0;
      continue;
    }
    // Below t the candidate is accepted with probability e^(-y), so w = y. Above t it is accepted
    // with probability (y/t)^(a - 1), so w = t·ln(y/t).
    if (u1 <= p) {
      y = t * math::pow(u1 / p, 1.0 / a);
      w = y;
    } else {
      y = t + math::log((1.0 - p) / (1.0 - u1));
      w = t * math::log(y / t);
    }
    if (gamma_small_accepts(u2, w)) x[i++] = y * scale;
  }
}

// Best's XG method, a > 1.  The basic generator draws each attempt's
// uniforms one at a time (v only when y > 0); a Wichmann-Hill generator
// takes them in pair blocks, one pair per attempt.
void gamma_large_shape(double a, double scale, int n, double x[], int *igen, int iseed[4]) {
  // The shape object is built once per call and supplies b1, s_of and squeeze to every attempt.
  const GammaBestShape shape(a);
  const double b1 = shape.b1;
  const bool basic = *igen == 0;
  UniformBlocks blocks(igen, iseed, 2, 128);
  for (int i = 0; i < n;) {
    double u, v = 0.0;
    const double *pair = nullptr;
    if (basic) {
      u = qel_seeded_uniform(igen, iseed);
    } else {
      pair = blocks.next(n - i);
      u = pair[0];
    }
    const double w = u - u * u;
    const double s = shape.s_of(u, w);
    const double y = b1 + s;
    // A candidate y ≤ 0 is rejected before v is taken. The basic generator therefore spends one
    // uniform on it, while the block path has already used its whole pair.
    if (y <= 0.0) continue;
    v = basic ? qel_seeded_uniform(igen, iseed) : pair[1];
    // z = 64·w³·v² is first compared with the cheap squeeze bound, and only if needed in
    // logarithms.
    const double z = 64.0 * w * w * w * v * v;
    bool accept = z < shape.squeeze(s, y);
    // On the block path, z ≤ 0 (w or v at 0) is accepted without taking the log of z.
    if (!accept && !basic && z <= 0.0) accept = true;
    if (!accept) accept = math::log(z) < 2.0 * (b1 * math::log(y / b1) - s);
    if (accept) x[i++] = y * scale;
  }
}

// Jöhnk's method, a < 0.5 and b < 0.5.
void beta_johnk(double a, double b, int n, double x[], int *igen, int iseed[4]) {
  UniformBlocks blocks(igen, iseed, 2, 128);
  for (int i = 0; i < n;) {
    const double *u = blocks.next(n - i);
    // Each attempt uses one pair and is kept when s ≤ 1; pairs with s > 1 are redrawn. For a = b =
    // 0.25 and u = (0.5, 0.6), s1 = 0.0625, s ≈ 0.1921 and x ≈ 0.325.
    const double s1 = math::pow(u[0], 1.0 / a);
    const double s = s1 + math::pow(u[1], 1.0 / b);
    if (s > 0.0 && s <= 1.0) {
      x[i++] = s1 / s;
    } else if (s == 0.0) {
      // Both powers underflow: the pair is accepted, as it is in exact
      // arithmetic, and s1/s is formed in logarithms.
      x[i++] = qel_johnk_ratio_from_logs(a, b, u[0], u[1]);
    }
  }
}

// Cheng's method BB, min(a, b) > 1.
void beta_cheng_bb(double lo, double hi, bool swapped, int n, double x[], int *igen, int iseed[4]) {
  // For lo = hi = 2: alpha = 4, beta = sqrt(2/4) ≈ 0.7071 and gamma ≈ 3.414.
  const double alpha = lo + hi;
  const double beta = std::sqrt((alpha - 2.0) / (2.0 * lo * hi - alpha));
  const double gamma = lo + 1.0 / beta;
  UniformBlocks blocks(igen, iseed, 2, 128);
  for (int i = 0; i < n;) {
    const double *u = blocks.next(n - i);
    const double u1 = u[0], u2 = u[1];
    // v and w = lo·e^v define the candidate w/(hi + w).
    const double v = beta * math::log(u1 / (1.0 - u1));
    const double w = lo * math::exp(v);
    const double z = u1 * u1 * u2;
    const double r = gamma * v - kChengLog4;
    const double s = lo + r - w;
    // The quick acceptance test comes first. Otherwise s ≥ ln z accepts, and only then is the full
    // bound with ln(alpha/(hi + w)) formed.
    bool accept = 5.0 * z <= s + kChengOnePlusLog5;
    if (!accept) {
      const double lz = math::log(z);
      accept = s >= lz || !(r + alpha * math::log(alpha / (hi + w)) < lz);
    }
    // hi/(hi + w) = 1 - w/(hi + w) turns a Beta(lo, hi) variate into Beta(hi, lo), which is
    // Beta(a, b) when b < a.
    if (accept) x[i++] = swapped ? hi / (hi + w) : w / (hi + w);
  }
}

// The switching method with cut point t, lo < 1 < hi.
void beta_switching(double lo, double hi, bool swapped, int n, double x[], int *igen, int iseed[4]) {
  // For lo = 0.5 and hi = 2: t = 0.5/2.5 = 0.2 and p = 0.4/(0.4 + 0.5·0.64) ≈ 0.5556.
  const double t = (1.0 - lo) / (hi + 1.0 - lo);
  const double p = hi * t / (hi * t + lo * math::pow(1.0 - t, hi));
  UniformBlocks blocks(igen, iseed, 2, 128);
  for (int i = 0; i < n;) {
    const double *u = blocks.next(n - i);
    const double u1 = u[0], u2 = u[1];
    double y;
    if (u1 <= p) {
      // Below t the candidate is accepted with probability (1 - y)^(hi - 1), tested in logarithms.
      y = t * math::pow(u1 / p, 1.0 / lo);
      if ((hi - 1.0) * math::log(1.0 - y) < math::log(u2)) continue;
    } else {
      // Above t, y lies in (t, 1] and is accepted with probability (y/t)^(lo - 1).
      y = 1.0 - (1.0 - t) * math::pow((1.0 - u1) / (1.0 - p), 1.0 / hi);
      if ((lo - 1.0) * math::log(y / t) < math::log(u2)) continue;
    }
    // 1 - y turns a Beta(lo, hi) variate into Beta(hi, lo), which is Beta(a, b) when b < a.
    x[i++] = swapped ? 1.0 - y : y;
  }
}

// Cheng's method BC, hi <= 1 or lo = 1.
void beta_cheng_bc(double lo, double hi, bool swapped, int n, double x[], int *igen, int iseed[4]) {
  const double alpha = lo + hi;
  const double beta = 1.0 / lo;
  const double delta = 1.0 + hi - lo;
  // For lo = hi = 1: beta = delta = 1, k1 = 0.0555556/0.222222 ≈ 0.25 and k2 = 0.25 + 0.75 = 1.
  const double k1 = delta * (0.0138889 + 0.0416667 * lo) / (hi * beta - 0.777778);
  const double k2 = 0.25 + (0.5 + 0.25 / delta) * lo;
  const double tiny = qel_safe_range();
  UniformBlocks blocks(igen, iseed, 2, 128);
  for (int i = 0; i < n;) {
    const double *u = blocks.next(n - i);
    const double u1 = u[0], u2 = u[1];
    const double y = u1 * u2;
    const double z = u1 * y;
    bool full = false;
    double w = 0.0;
    if (u1 < 0.5) {
      // A u1 below qel_safe_range(), or a z that underflows to 0, sends the pair back.
      if (u1 < tiny || z <= 0.0) continue;
      if (0.25 * u2 + z - y >= k1) continue;
      full = true;
    } else {
      if (z >= k2) continue;
      // z ≤ 0.25 accepts at once, and only w is formed for the result.
      if (z <= 0.25) {
        w = hi * math::exp(beta * math::log(u1 / (1.0 - u1)));
      } else {
        full = true;
      }
    }
    if (full) {
      const double v = beta * math::log(u1 / (1.0 - u1));
      w = hi * math::exp(v);
      const double r = alpha * (math::log(alpha / (lo + w)) + v) - kChengLog4;
      // Since ln z ≤ z - 1, z - 1 ≤ r accepts. Since ln z ≥ (z - 1)/z, z - 1 > r·z rejects. Only
      // in between is ln z itself compared with r.
      if (!(z - 1.0 <= r)) {
        if (z - 1.0 > r * z) continue;
        if (!(math::log(z) <= r)) continue;
      }
    }
    // W beyond the double range: the variate's limit, 1 when swapped, else 0.
    if (std::isinf(w)) {
      x[i++] = swapped ? 1.0 : 0.0;
    } else {
      x[i++] = swapped ? w / (lo + w) : lo / (lo + w);
    }
  }
}

template <class Frame>
bool shape_checks(Frame &frame, const double *a, const double *b, const int *n) {
  // a, b and then n are checked; n = 0 passes, and the callers then draw nothing.
  if (!(*a > 0.0)) {
    frame.template fail_message<99999>(*a);
  } else if (!(*b > 0.0)) {
    frame.template fail_message<99998>(*b);
  } else if (*n < 0) {
    frame.template fail_message<99997>(*n);
  }
  return !frame.failed();
}

template <class Frame>
bool df_checks(Frame &frame, const int *df, const int *n) {
  if (*df < 1) {
    frame.template fail_message<99999>(*df);
  } else if (*n < 0) {
    frame.template fail_message<99998>(*n);
  }
  return !frame.failed();
}

}  // namespace

void qel_gamma_variates_f(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4]) {
  const int count = *n;
  // A nonpositive count returns before anything is drawn.
  if (count <= 0) return;
  const double shape = *a, scale = *b;
  if (std::isinf(shape)) {
    // No method accepts a candidate of infinite shape: the variates sit at
    // the distribution's limit, +infinity, and nothing is drawn.
    std::fill(x, x + count, shape);
  } else if (shape < 1.0) {
    gamma_small_shape(shape, scale, count, x, igen, iseed);
  } else if (shape == 1.0) {
    // Shape 1 is the exponential case, -ln u scaled by b; for example, u = 0.5 and b = 2 give
    // about 1.386.
    qel_uniform_blocks_map(count, x, igen, iseed, [scale](double u) { return -math::log(u) * scale; });
  } else {
    gamma_large_shape(shape, scale, count, x, igen, iseed);
  }
}

void qel_chisq_variates_f(const int *df, const int *n, double x[], int *igen, int iseed[4]) {
  // Chi-square with df degrees of freedom is Gamma(df/2) with scale 2; for example, df = 3 gives
  // shape 1.5.
  const double shape = *df / 2.0, two = 2.0;
  qel_gamma_variates_f(&shape, &two, n, x, igen, iseed);
}

void qel_student_t_variates_f(const int *df, const int *n, double x[], int *igen, int iseed[4]) {
  // t = Z·sqrt(df/g), where Z is standard normal and g is a chi-square on df degrees of freedom,
  // drawn as Gamma(df/2, 2).
  const double zero = 0.0, one = 1.0, shape = *df / 2.0, two = 2.0, dfv = *df;
  double g[128];
  for (int i = 0; i < *n;) {
    // The normals and chi-squares of each chunk of at most 128 come in turn from the one
    // generator, so the chunk size fixes which uniforms feed which variate. k ≤ 128 also keeps g
    // in bounds.
    const int k = std::min(128, *n - i);
    qel_normal_variates_f(&zero, &one, &k, x + i, igen, iseed);
    qel_gamma_variates_f(&shape, &two, &k, g, igen, iseed);
    for (int j = 0; j < k; ++j) x[i + j] *= std::sqrt(dfv / g[j]);
    i += k;
  }
}

void qel_f_variates_f(const int *df1, const int *df2, const int *n, double x[], int *igen, int iseed[4]) {
  const double shape1 = *df1 / 2.0, shape2 = *df2 / 2.0, two = 2.0;
  const double d1 = *df1, d2 = *df2;
  // All n numerator chi-squares are drawn into x first, and then the denominators in chunks of 128
  // into g.
  qel_gamma_variates_f(&shape1, &two, n, x, igen, iseed);
  double g[128];
  for (int i = 0; i < *n;) {
    const int k = std::min(128, *n - i);
    qel_gamma_variates_f(&shape2, &two, &k, g, igen, iseed);
    // F = (x/d1)/(g/d2); for example, d1 = 2, d2 = 4, x = 3 and g = 6 give 4·3/(2·6) = 1.
    for (int j = 0; j < k; ++j) x[i + j] = d2 * x[i + j] / (d1 * g[j]);
    i += k;
  }
}

void qel_beta_variates_f(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4]) {
  const int count = *n;
  if (count <= 0) return;
  const double lo = std::min(*a, *b), hi = std::max(*a, *b);
  // b < a sets lo = b, and each method then returns the complementary form so that the result
  // follows Beta(a, b). For example, a = 3 and b = 1.5 give lo = 1.5 and hi = 3.
  const bool swapped = *b < *a;
  double mean;
  if (qel_beta_at_limit(*a, *b, &mean)) {
    // When qel_beta_at_limit returns true, x is filled with the mean it gives and no uniforms are
    // drawn.
    std::fill(x, x + count, mean);
  } else if (*a < 0.5 && *b < 0.5) {
    beta_johnk(*a, *b, count, x, igen, iseed);
  } else if (lo > 1.0) {
    // The remaining cases split so that every shape pair has a method: lo > 1 first, then lo < 1 <
    // hi, and BC for the rest, where lo = 1 or hi ≤ 1.
    beta_cheng_bb(lo, hi, swapped, count, x, igen, iseed);
  } else if (lo < 1.0 && hi > 1.0) {
    beta_switching(lo, hi, swapped, count, x, igen, iseed);
  } else {
    beta_cheng_bc(lo, hi, swapped, count, x, igen, iseed);
  }
}

void G05LFF(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kShapeFailures> frame("G05LFF", errbuf, errbuf_len);
  // Variates are drawn only after all checks pass and n > 0; a is the shape and b the scale.
  if (shape_checks(frame, a, b, n) && *n > 0) qel_gamma_variates_f(a, b, n, x, igen, iseed);
  frame.finish(ifail);
}

void G05LEF(const double *a, const double *b, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kShapeFailures> frame("G05LEF", errbuf, errbuf_len);
  if (shape_checks(frame, a, b, n) && *n > 0) qel_beta_variates_f(a, b, n, x, igen, iseed);
  frame.finish(ifail);
}

void G05LCF(const int *df, const int *n, double x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kDfFailures> frame("G05LCF", errbuf, errbuf_len);
  if (df_checks(frame, df, n) && *n > 0) qel_chisq_variates_f(df, n, x, igen, iseed);
  frame.finish(ifail);
}

void G05LBF(const int *df, const int *n, double x[], int *igen, int iseed[4], char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kDfFailures> frame("G05LBF", errbuf, errbuf_len);
  if (df_checks(frame, df, n) && *n > 0) qel_student_t_variates_f(df, n, x, igen, iseed);
  frame.finish(ifail);
}

void G05LDF(const int *df1, const int *df2, const int *n, double x[], int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05ldfFailures> frame("G05LDF", errbuf, errbuf_len);
  if (*df1 < 1) {
    frame.fail_message<99999>(*df1);
  } else if (*df2 < 1) {
    frame.fail_message<99998>(*df2);
  } else if (*n < 0) {
    frame.fail_message<99997>(*n);
  } else if (*n > 0) {
    qel_f_variates_f(df1, df2, n, x, igen, iseed);
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

void g05lfc(double a, double b, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lfc";
  // Each C entry passes its by-value arguments to the worker by address, with x and iseed as its
  // named pointers.
  qel_public_routine<kShapeFailures>(kName, fail, {{x, "x"}, {iseed, "iseed"}},
                                     [&](char *errbuf, int *ifail) {
                                       G05LFF(&a, &b, &n, x, &igen, iseed, errbuf,
                                              kCodedErrorLength, ifail);
                                     });
}

void g05lec(double a, double b, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lec";
  qel_public_routine<kShapeFailures>(kName, fail, {{x, "x"}, {iseed, "iseed"}},
                                     [&](char *errbuf, int *ifail) {
                                       G05LEF(&a, &b, &n, x, &igen, iseed, errbuf,
                                              kCodedErrorLength, ifail);
                                     });
}

void g05lcc(int df, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lcc";
  qel_public_routine<kDfFailures>(kName, fail, {{x, "x"}, {iseed, "iseed"}},
                                  [&](char *errbuf, int *ifail) {
                                    G05LCF(&df, &n, x, &igen, iseed, errbuf, kCodedErrorLength,
                                           ifail);
                                  });
}

void g05lbc(int df, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05lbc";
  qel_public_routine<kDfFailures>(kName, fail, {{x, "x"}, {iseed, "iseed"}},
                                  [&](char *errbuf, int *ifail) {
                                    G05LBF(&df, &n, x, &igen, iseed, errbuf, kCodedErrorLength,
                                           ifail);
                                  });
}

void g05ldc(int df1, int df2, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05ldc";
  qel_public_routine<kG05ldfFailures>(kName, fail, {{x, "x"}, {iseed, "iseed"}},
                                      [&](char *errbuf, int *ifail) {
                                        G05LDF(&df1, &df2, &n, x, &igen, iseed, errbuf,
                                               kCodedErrorLength, ifail);
                                      });
}

}  // extern "C"
