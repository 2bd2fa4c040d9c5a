// Carlson's symmetric elliptic integrals by the duplication method:
// s21bac (R_C), s21bbc (R_F), s21bcc (R_D), s21bdc (R_J) and the
// by-reference twin S21BAF of s21bac, which has its own constants and
// stopping test.
//
// Each duplication step replaces the arguments t by (t + lambda)/4, which
// leaves the integral unchanged (up to the factor collected for R_D and
// R_J) and brings the arguments together by about a factor 4; once their
// relative spread is below a threshold a short Taylor series in the spread
// finishes the evaluation.  Arguments near the ends of the double range are
// scaled first so that neither the sums nor the square roots leave it.
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <utility>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/flavour.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "specfun/internal.h"

namespace qel {
namespace {

// Far above the number of steps convergence needs (about 30 for arguments
// at opposite ends of the double range): a guard against an iteration that
// can never meet its stopping test.
constexpr int kMaxDuplications = 200;

// Tiny arguments are scaled up by 16 (R_C and R_F are homogeneous of
// degree -1/2).  That alone leaves the duplication, which shrinks the
// arguments by up to some 2^20 before the series is reached, working with
// subnormal numbers of few significant bits when the arguments start near
// or below the smallest normal number (a relative error of several per
// cent at 4.9e-324).  Arguments whose largest is still below 2^-900 after
// that scaling are therefore scaled by 2^200 more, the result by 2^100:
// exact, and far from overflow.
constexpr double kFurtherThreshold = 0x1p-900;
constexpr double kFurtherScale = 0x1p200;
constexpr double kFurtherFactor = 0x1p100;

// What distinguishes the two flavours of R_C besides their machine
// constants: the stopping test (the series is used once |s| is below
// `stop`) and the series coefficients c3 = 1/7 and c5 = 9/22.
struct RcValueFlavour : ValueFlavour {
  static constexpr double stop = 0.0019;
  static constexpr double c3 = 0.14285714285714282;
  static constexpr double c5 = 0.40909090909090906;
};

struct RcRefFlavour : RefFlavour {
  static constexpr double stop = 0.00092;
  static constexpr double c3 = 0.14285714285714285;
  static constexpr double c5 = 0.4090909090909091;
};

// R_C(x, y) for x >= 0 and y != 0, both finite (the principal value for
// y < 0).
template <class F>
double rc_core(double x, double y) {
  // A principal value whose x - y overflows: R_C is homogeneous of degree
  // -1/2, so R_C(x, y) = R_C(x/16, y/16)/4, the scaling exact.
  if (y < 0.0 && std::isinf(x - y)) return 0.25 * rc_core<F>(x / 16.0, y / 16.0);
  // Arguments at most lo are scaled up, arguments at least hi down.
  const double lo = 16.0 * F::safe();
  const double hi = F::largest() / 16.0;
  double xs = x;
  double ys = y;
  double factor = 1.0;
  if (y < 0.0) {
    xs = x - y;
    ys = -y;
    factor = std::sqrt(x) / std::sqrt(x - y);
  }
  if (xs <= lo && ys <= lo) {
    factor *= 4.0;
    xs *= 16.0;
    ys *= 16.0;
    if (std::fmax(xs, ys) < kFurtherThreshold) {
      xs *= kFurtherScale;
      ys *= kFurtherScale;
      factor *= kFurtherFactor;
    }
  } else if (xs >= hi || ys >= hi) {
    factor *= 0.25;
    if (xs < lo) {
      // R_C(0, y) = R_C(y/64, y/32)/4 exactly; the tiny x is dropped.
      xs = ys / 64.0;
      ys = ys / 32.0;
    } else if (ys < lo) {
      // For y much smaller than x, R_C(x/16, y/16) has the same asymptotic
      // value as this pair (x*y stays below 64 here).
      ys = std::sqrt(xs * ys) / 32.0;
      xs = xs / 64.0;
    } else {
      xs /= 16.0;
      ys /= 16.0;
    }
  }
  double mu = 0.0;
  double s = 0.0;
  for (int step = 0; step <= kMaxDuplications; ++step) {
    mu = (xs + 2.0 * ys) * 0.3333333333333333;
    s = (ys + mu) / mu - 2.0;
    if (std::fabs(s) < F::stop) break;
    const double lambda = 2.0 * std::sqrt(xs) * std::sqrt(ys) + ys;
    xs = (xs + lambda) * 0.25;
    ys = (ys + lambda) * 0.25;
  }
  return factor * (1.0 + s * s * (0.3 + s * (F::c3 + s * (0.375 + s * F::c5)))) / std::sqrt(mu);
}

// R_F(x, y, z) for non-negative finite arguments of which at most one is 0.
double rf_core(double x, double y, double z) {
  const double lo = 16.0 * x02akc();
  const double hi = x02alc() / 16.0;
  // lo3 <= mid <= hi3
  double lo3 = x;
  double mid = y;
  double hi3 = z;
  if (lo3 > mid) std::swap(lo3, mid);
  if (mid > hi3) std::swap(mid, hi3);
  if (lo3 > mid) std::swap(lo3, mid);

  double xs = lo3;
  double ys = mid;
  double zs = hi3;
  double factor = 1.0;
  if (hi3 <= hi) {
    if (hi3 <= lo) {
      factor = 4.0;
      xs *= 16.0;
      ys *= 16.0;
      zs *= 16.0;
      if (zs < kFurtherThreshold) {
        xs *= kFurtherScale;
        ys *= kFurtherScale;
        zs *= kFurtherScale;
        factor *= kFurtherFactor;
      }
    }
  } else {
    factor = 0.25;
    zs = hi3 / 16.0;
    const double u = std::sqrt(zs);
    if (mid > lo) {
      ys = mid / 16.0;
      if (lo3 > lo) {
        xs = lo3 / 16.0;
      } else {
        // One duplication step at once, dropping the tiny x/16 where it
        // would be added to lambda.
        const double w = std::sqrt(ys);
        const double lambda = std::sqrt(lo3) / 4.0 * (u + w) + u * w;
        xs = lambda / 4.0;
        ys = (ys + lambda) / 4.0;
        zs = (zs + lambda) / 4.0;
      }
    } else {
      const double lambda = (std::sqrt(mid) + std::sqrt(lo3)) * u / 4.0;
      xs = lambda / 4.0;
      ys = xs;
      zs = (zs + lambda) / 4.0;
    }
  }
  double mu = 0.0;
  double dx = 0.0;
  double dz = 0.0;
  for (int step = 0; step <= kMaxDuplications; ++step) {
    mu = (xs + ys + zs) / 3.0;
    dx = (mu - xs) / mu;
    dz = (mu - zs) / mu;
    // The steps keep xs <= ys <= zs, so dx >= 0 >= dz.
    if (std::fmax(dx, -dz) <= 0.0039) break;
    const double sx = std::sqrt(xs);
    const double sy = std::sqrt(ys);
    const double lambda = std::sqrt(zs) * (sx + sy) + sx * sy;
    xs = (xs + lambda) / 4.0;
    ys = (ys + lambda) / 4.0;
    zs = (zs + lambda) / 4.0;
  }
  const double dy = -dx - dz;
  const double e2 = dx * dy - dz * dz;
  const double e3 = dx * dy * dz;
  return factor *
         (1.0 + e2 * (e2 * 0.04166666666666666 - 0.1 - e3 * 0.06818181818181818) + e3 * 0.07142857142857142) /
         std::sqrt(mu);
}

// A sum of arguments as the checks name it: "x and y" must not sum to
// ..., "x+y" = ...
struct ArgumentSum {
  const char *names;
  const char *sum_name;
  double sum;
};

// x, y and z are not negative (NaN is), else QE_REAL_ARG_LT naming the
// first that is.
bool arguments_not_negative(QelErrorRecord *fail, const char *routine, double x, double y, double z) {
  return qel_real_at_least(fail, routine, "x", x, 0.0, "0") && qel_real_at_least(fail, routine, "y", y, 0.0, "0") &&
         qel_real_at_least(fail, routine, "z", z, 0.0, "0");
}

// No sum is 0, else QE_REAL_ARG_EQ naming the first that is.
bool sums_not_zero(QelErrorRecord *fail, const char *routine, std::initializer_list<ArgumentSum> sums) {
  for (const ArgumentSum &p : sums)
    if (!qel_check<QE_REAL_ARG_EQ>(p.sum != 0.0, fail, routine, p.names, "0", p.sum_name, p.sum)) return false;
  return true;
}

// No sum is below `bound`, else QE_REAL_ARG_LT naming the first that is.
bool sums_at_least(QelErrorRecord *fail, const char *routine, std::initializer_list<ArgumentSum> sums, double bound,
                   const char *bound_text) {
  for (const ArgumentSum &p : sums)
    if (!qel_check<QE_REAL_ARG_LT>(p.sum >= bound, fail, routine, p.names, bound_text, p.sum_name, p.sum))
      return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The by-reference twin of s21bac

namespace {

constexpr WorkerFailure kS21bafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, X is less than zero: X =',1PE13.5,'.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, Y is equal to zero.')"},
};

}  // namespace

double S21BAF(const double *x, const double *y, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kS21bafFailures> frame("S21BAF", errbuf, errbuf_len);
  double result = 0.0;
  const double xv = *x;
  const double yv = *y;
  if (!(xv >= 0.0)) {
    frame.fail_message<99999>(xv);
  } else if (!(yv != 0.0) || std::isnan(yv)) {
    frame.fail_message<99998>();
  } else if (!std::isinf(xv) && !std::isinf(yv)) {
    result = rc_core<RcRefFlavour>(xv, yv);
  }
  // An infinite argument gives the limit 0.
  frame.finish(ifail);
  return result;
}

}  // namespace qel

// ---------------------------------------------------------------------------
// Public routines

using namespace qel;

extern "C" double s21bac(double x, double y, QelErrorRecord *fail) {
  constexpr const char *kName = "s21bac";
  qel_clear_record(fail);
  if (!qel_real_at_least(fail, kName, "x", x, 0.0, "0") ||
      !qel_check<QE_REAL_ARG_EQ>(y != 0.0 && !std::isnan(y), fail, kName, "y", "0", "y", y)) {
    return 0.0;
  }
  // R_C vanishes as either argument grows without bound.
  const double result = (std::isinf(x) || std::isinf(y)) ? 0.0 : rc_core<RcValueFlavour>(x, y);
  qel_report_success(kName, fail);
  return result;
}

extern "C" double s21bbc(double x, double y, double z, QelErrorRecord *fail) {
  constexpr const char *kName = "s21bbc";
  qel_clear_record(fail);
  if (!arguments_not_negative(fail, kName, x, y, z) ||
      !sums_not_zero(fail, kName,
                     {{"x and y", "x+y", x + y},
                      {"x and z", "x+z", x + z},
                      {"y and z", "y+z", y + z},
                      {"x, y and z", "x+y+z", x + y + z}})) {
    return 0.0;
  }
  // R_F vanishes as any argument grows without bound.
  const double result = (std::isinf(x) || std::isinf(y) || std::isinf(z)) ? 0.0 : rf_core(x, y, z);
  qel_report_success(kName, fail);
  return result;
}

extern "C" double s21bcc(double x, double y, double z, QelErrorRecord *fail) {
  constexpr const char *kName = "s21bcc";
  qel_clear_record(fail);
  const double lolim = 2.0 * math::pow(x02akc(), 0.66667);
  const double uplim = math::pow(0.00026 / x02akc(), 0.66667);
  if (!qel_real_at_least(fail, kName, "x", x, 0.0, "0") || !qel_real_at_least(fail, kName, "y", y, 0.0, "0") ||
      !sums_not_zero(fail, kName, {{"x and y", "x+y", x + y}}) || !qel_real_above(fail, kName, "z", z, 0.0, "0")) {
    return 0.0;
  }
  // The range checks format their bound only when one fails.
  if (std::fmin(x + y, z) < lolim) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%7.2g", lolim);
    if (qel_real_at_least(fail, kName, "z", z, lolim, bound)) {
      sums_at_least(fail, kName, {{"x and y", "x+y", x + y}}, lolim, bound);
    }
    return 0.0;
  }
  if (std::fmax(std::fmax(x, y), z) >= uplim) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%7.2g", uplim);
    if (qel_real_below(fail, kName, "x", x, uplim, bound) && qel_real_below(fail, kName, "y", y, uplim, bound)) {
      qel_real_below(fail, kName, "z", z, uplim, bound);
    }
    return 0.0;
  }

  double xs = x;
  double ys = y;
  double zs = z;
  double sum = 0.0;
  double factor = 1.0;
  double mu = 0.0;
  double dx = 0.0;
  double dy = 0.0;
  double dz = 0.0;
  for (int step = 0; step <= kMaxDuplications; ++step) {
    mu = (xs + ys + 3.0 * zs) * 0.2;
    dx = (mu - xs) / mu;
    dy = (mu - ys) / mu;
    dz = (mu - zs) / mu;
    if (std::fmax(std::fmax(std::fabs(dx), std::fabs(dy)), std::fabs(dz)) < 0.0026) break;
    const double sx = std::sqrt(xs);
    const double sy = std::sqrt(ys);
    const double sz = std::sqrt(zs);
    const double lambda = (sx + sy) * sz + sx * sy;
    sum += factor / ((zs + lambda) * sz);
    factor *= 0.25;
    xs = (xs + lambda) * 0.25;
    ys = (ys + lambda) * 0.25;
    zs = (zs + lambda) * 0.25;
  }
  constexpr double c1 = 0.21428571428571427;
  constexpr double c2 = 0.16666666666666666;
  constexpr double c3 = 0.40909090909090906;
  constexpr double c4 = 0.11538461538461539;
  constexpr double c5 = 0.10227272727272727;
  constexpr double c6 = 0.17307692307692307;
  const double ea = dx * dy;
  const double eb = dz * dz;
  const double ec = ea - eb;
  const double ed = ea - 6.0 * eb;
  const double ee = ed + 2.0 * ec;
  const double series =
      1.0 + ed * (-c1 + c5 * ed - c6 * dz * ee) + dz * (c2 * ee + dz * (-c3 * ec + dz * c4 * ea));
  const double result = 3.0 * sum + factor * series / (mu * std::sqrt(mu));
  qel_report_success(kName, fail);
  return result;
}

extern "C" double s21bdc(double x, double y, double z, double r, QelErrorRecord *fail) {
  constexpr const char *kName = "s21bdc";
  qel_clear_record(fail);
  const double lolim = math::pow(x02akc(), 0.33333);
  const double uplim = 0.39599999999999996 * math::pow(1.0 / x02akc(), 0.33333);
  const std::initializer_list<ArgumentSum> pairs = {
      {"x and y", "x+y", x + y}, {"y and z", "y+z", y + z}, {"z and x", "z+x", x + z}};
  if (!arguments_not_negative(fail, kName, x, y, z) || !sums_not_zero(fail, kName, pairs) ||
      !qel_check<QE_REAL_ARG_EQ>(r != 0.0 && !std::isnan(r), fail, kName, "r", "0", "r", r)) {
    return 0.0;
  }
  const double ar = std::fabs(r);
  // The range checks format their bound only when one fails.
  if (std::fmin(std::fmin(x + y, y + z), std::fmin(x + z, ar)) < lolim) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%7.1g", lolim);
    if (sums_at_least(fail, kName, pairs, lolim, bound)) qel_real_at_least(fail, kName, "|r|", ar, lolim, bound);
    return 0.0;
  }
  if (std::fmax(std::fmax(x, y), std::fmax(z, ar)) > uplim) {
    char bound[32];
    std::snprintf(bound, sizeof bound, "%7.1g", uplim);
    if (qel_real_at_most(fail, kName, "x", x, uplim, bound) && qel_real_at_most(fail, kName, "y", y, uplim, bound) &&
        qel_real_at_most(fail, kName, "z", z, uplim, bound)) {
      qel_real_at_most(fail, kName, "|r|", ar, uplim, bound);
    }
    return 0.0;
  }

  double xs = x;
  double ys = y;
  double zs = z;
  double p = r;
  double a = 0.0;
  double b = 0.0;
  double rcx = 0.0;
  if (r < 0.0) {
    // The principal value from R_J at a positive p, R_C and R_F.
    xs = x;
    ys = y;
    zs = z;
    if (xs > ys) std::swap(xs, ys);
    if (ys > zs) std::swap(ys, zs);
    if (xs > ys) std::swap(xs, ys);
    a = 1.0 / (ys - r);
    b = a * (zs - ys) * (ys - xs);
    p = ys + b;
    rcx = s21bac(xs * zs / ys, r * p / ys, nullptr);
  }

  double sum = 0.0;
  double factor = 1.0;
  double mu = 0.0;
  double dx = 0.0;
  double dy = 0.0;
  double dz = 0.0;
  double dp = 0.0;
  for (int step = 0; step <= kMaxDuplications; ++step) {
    mu = (xs + ys + zs + 2.0 * p) * 0.2;
    dx = (mu - xs) / mu;
    dy = (mu - ys) / mu;
    dz = (mu - zs) / mu;
    dp = (mu - p) / mu;
    if (std::fmax(std::fmax(std::fabs(dx), std::fabs(dy)), std::fmax(std::fabs(dz), std::fabs(dp))) < 0.0026) {
      break;
    }
    const double sx = std::sqrt(xs);
    const double sy = std::sqrt(ys);
    const double sz = std::sqrt(zs);
    const double lambda = sz * (sx + sy) + sx * sy;
    const double alpha0 = p * (sx + sy + sz) + sx * sy * sz;
    const double alpha = alpha0 * alpha0;
    const double beta = p * (p + lambda) * (p + lambda);
    // A failure here would be printed rather than returned.
    QelErrorRecord inner{};
    inner.print = 1;
    sum += factor * s21bac(alpha, beta, &inner);
    factor *= 0.25;
    xs = (xs + lambda) * 0.25;
    ys = (ys + lambda) * 0.25;
    zs = (zs + lambda) * 0.25;
    p = (p + lambda) * 0.25;
  }
  constexpr double c1 = 0.21428571428571427;
  constexpr double c2 = 0.3333333333333333;
  constexpr double c3 = 0.13636363636363635;
  constexpr double c4 = 0.11538461538461539;
  constexpr double c5 = 0.10227272727272727;
  constexpr double c6 = 0.17307692307692307;
  constexpr double c7 = 0.16666666666666666;
  constexpr double c8 = 0.2727272727272727;
  const double ea = dx * dy + dx * dz + dy * dz;
  const double eb = dx * dy * dz;
  const double ec = dp * dp;
  const double ed = ea - 3.0 * ec;
  const double ee = eb + 2.0 * dp * (ea - ec);
  const double series = 1.0 + ed * (-c1 + c5 * ed - c6 * ee) + eb * (c7 + dp * (-c8 + dp * c4)) +
                        dp * ea * (c2 - dp * c3) - c2 * dp * ec;
  double result = 3.0 * sum + factor * series / (mu * std::sqrt(mu));
  if (r < 0.0) {
    QelErrorRecord inner{};
    result = a * (b * result + 3.0 * (rcx - s21bbc(xs, ys, zs, &inner)));
  }
  qel_report_success(kName, fail);
  return result;
}
