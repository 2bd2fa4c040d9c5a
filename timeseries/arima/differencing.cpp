// Identification of a univariate series: ordinary and seasonal differences
// (g13aac through the by-reference G13AAF), the mean, variance and sample
// autocorrelations (g13abc), and partial autocorrelations with the
// autoregressive coefficients by the Durbin-Levinson recursion (g13acc).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/double_double.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "timeseries/arima/internal.h"

namespace qel {

void G13AAF(const double *x, const int *nx, const int *nd, const int *nds, const int *ns, double *xd, int *nxd,
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13aafFailures> frame("G13AAF", errbuf, errbuf_len);
  if (*nd < 0) {
    frame.fail_message<99999>(*nd);
  } else if (*nds < 0) {
    frame.fail_message<99998>(*nds);
  } else if (*ns < 0) {
    frame.fail_message<99997>(*ns);
  } else if (*ns == 0 && *nds > 0) {
    frame.fail_message<99996>(*nds);
  } else {
    // In 64 bits: ds*s may pass the range of an int.
    const std::int64_t length =
        static_cast<std::int64_t>(*nx) - *nd - static_cast<std::int64_t>(*nds) * static_cast<std::int64_t>(*ns);
    if (length <= 0) {
      *nxd = length < INT_MIN ? INT_MIN : static_cast<int>(length);
      frame.fail_message<99995>(*nx, *nd, *nds, *ns);
    } else {
      std::memcpy(xd, x, static_cast<std::size_t>(*nx) * sizeof(double));
      std::int64_t l = *nx;
      for (int k = 0; k < *nd; ++k) {
        --l;
        for (std::int64_t i = 0; i < l; ++i) xd[i] = xd[i + 1] - xd[i];
      }
      for (int k = 0; k < *nds; ++k) {
        l -= *ns;
        for (std::int64_t i = 0; i < l; ++i) xd[i] = xd[i + *ns] - xd[i];
      }
      *nxd = static_cast<int>(l);
    }
  }
  frame.finish(ifail);
}

namespace {

// ---- The mean and the sums of lagged products of deviations ---------------

// The mean of x (n values) as a double-double, and the least and the
// greatest value: the sum carried with its rounding errors (two-sum per
// value), divided with its remainder.  The mean is not finite when the sum
// overflows or x holds a value that is not finite.
struct MeanAndRange {
  DoubleDouble mean;
  double least, greatest;
};

MeanAndRange compensated_mean(const double *x, std::int64_t n) {
  double sum = 0.0, error = 0.0, least = x[0], greatest = x[0];
  for (std::int64_t i = 0; i < n; ++i) {
    qel_compensated_add(sum, error, x[i]);
    least = std::min(least, x[i]);
    greatest = std::max(greatest, x[i]);
  }
  const DoubleDouble total = qel_two_sum(sum, error);
  if (!qel_dd_finite(total)) return {{total.hi, 0.0}, least, greatest};
  return {qel_dd_div(total, static_cast<double>(n)), least, greatest};
}

// The sums c(k) = sum_i d(i) d(i+k) of the deviations d(i) = x(i) - m of
// a series from its mean m = mh + ml (a double-double), for k = 0 .. nk.
//
// The deviations enter as e(i) = x(i) - mh, formed exactly where x(i) is
// within a factor 2 of mh (and rounded once elsewhere), and scaled by a
// power of two so that |e(i)| < 1; then
//   c(k) = sum_i e(i) e(i+k) - ml (A_k + B_k) + (n - k) ml^2,
// A_k and B_k the sums of e over the first and the last n - k places.  The
// products are summed exactly: each e is split into a multiple h of 2^-22
// (|h| <= 1) and the rest l (|l| <= 2^-23), e(i) e(j) = h(i) h(j) +
// (h(i) l(j) + l(i) e(j)), where h(i) h(j) is a multiple of 2^-44 at most 1
// in size: 128 of them add up exactly (below 2^51 units), and the sums of
// such blocks go into a double-double, whose roundings are multiples of
// 2^-44 too.  The small parts, at most 2^-22 of each product, are summed in
// double.  c(k) is thus left with the roundings of the small parts and of
// the deviations only, far below a unit in its last place, however the
// products cancel.
//
// The series is taken in tiles of kTile places and kLags lags; each tile's
// deviations are split once into arrays on the stack, and the lags are
// taken two at a time, so that each split value serves two products and
// the two lags' sums run side by side.
class LaggedSums {
 public:
  static constexpr int kTile = 128;
  static constexpr int kLags = 64;

  // The series x (n values) with its mean and range.  ok() is false when
  // the mean or the deviations are not finite, or when their scale lies
  // beyond 2^+-1000 (where the scale itself would leave the normal
  // range).
  LaggedSums(const double *x, std::int64_t n, const MeanAndRange &m) : x_(x), n_(n), mh_(m.mean.hi) {
    if (!qel_dd_finite(m.mean)) return;
    // The largest deviation in size: x - mh is monotonic in x.
    const double top = std::max(m.greatest - mh_, mh_ - m.least);
    if (!std::isfinite(top)) return;
    int exponent = 0;
    std::frexp(top, &exponent);
    if (exponent > 1000 || exponent < -1000) return;
    exponent_ = exponent;
    scale_ = std::ldexp(1.0, -exponent);
    ml_ = m.mean.lo * scale_;
    // The sum of the deviations from mh, n ml (to the accuracy the
    // correction below needs).
    total_ = static_cast<double>(n) * ml_;
    ok_ = true;
  }

  bool ok() const { return ok_; }
  // The sums are those of the deviations scaled by 2^-exponent().
  int exponent() const { return exponent_; }

  // c(k) for the lags k = first .. first + count - 1 (count <= kLags),
  // scaled, into out[0 .. count-1].  The lags are asked for in increasing
  // order, each once, from 0 or 1: the sums of e over the first and the
  // last places are carried from one lag to the next.
  void sums(int first, int count, DoubleDouble *out) {
    double hh[kLags], hl[kLags], lo[kLags];
    for (int k = 0; k < count; ++k) hh[k] = hl[k] = lo[k] = 0.0;
    const std::int64_t n = n_;
    for (std::int64_t i0 = 0; i0 + first < n; i0 += kTile) {
      // The tile's places i0 .. i0 + ni - 1 and their partners from i0 +
      // first on, np of them.
      const int ni = static_cast<int>(std::min<std::int64_t>(kTile, n - first - i0));
      const int np = static_cast<int>(std::min<std::int64_t>(ni + count - 1, n - first - i0));
      double unused = 0.0;
      for (int i = 0; i < ni; ++i) split(x_[i0 + i], ah_[i], al_[i], unused);
      for (int j = 0; j < np; ++j) split(x_[i0 + first + j], bh_[j], bl_[j], be_[j]);
      int k = 0;
      for (; k + 1 < count; k += 2) {
        // Lags k and k + 1 over the places where both have a partner, then
        // the place where only lag k has one.
        const int both = std::min(ni, np - k - 1);
        const double *ph = bh_ + k, *pl = bl_ + k, *pe = be_ + k;
        double h0 = 0.0, h1 = 0.0, l0 = 0.0, l1 = 0.0;
        for (int i = 0; i < both; ++i) {
          const double a = ah_[i], b = al_[i];
          h0 += a * ph[i];
          l0 += a * pl[i] + b * pe[i];
          h1 += a * ph[i + 1];
          l1 += a * pl[i + 1] + b * pe[i + 1];
        }
        if (both >= 0 && both < ni && both < np - k) {
          h0 += ah_[both] * ph[both];
          l0 += ah_[both] * pl[both] + al_[both] * pe[both];
        }
        qel_compensated_add(hh[k], hl[k], h0);
        qel_compensated_add(hh[k + 1], hl[k + 1], h1);
        lo[k] += l0;
        lo[k + 1] += l1;
      }
      if (k < count) {
        const int single = std::min(ni, np - k);
        const double *ph = bh_ + k, *pl = bl_ + k, *pe = be_ + k;
        double h0 = 0.0, l0 = 0.0;
        for (int i = 0; i < single; ++i) {
          h0 += ah_[i] * ph[i];
          l0 += ah_[i] * pl[i] + al_[i] * pe[i];
        }
        qel_compensated_add(hh[k], hl[k], h0);
        lo[k] += l0;
      }
    }
    for (int k = 0; k < count; ++k) {
      const std::int64_t lag = first + k;
      if (lag > 0) {
        head_ += scaled(lag - 1);
        tail_ += scaled(n - lag);
      }
      const double correction =
          -ml_ * ((total_ - tail_) + (total_ - head_)) + static_cast<double>(n - lag) * ml_ * ml_;
      out[k] = qel_two_sum(hh[k], hl[k] + (lo[k] + correction));
    }
  }

 private:
  double scaled(std::int64_t i) const { return (x_[i] - mh_) * scale_; }
  // The scaled deviation e of x, split into h and l.
  void split(double x, double &h, double &l, double &e) const {
    constexpr double kShift = 0x1.8p30;  // 1.5 2^30, whose unit in the last place is 2^-22
    e = (x - mh_) * scale_;
    h = (e + kShift) - kShift;
    l = e - h;
  }

  const double *x_;
  std::int64_t n_;
  double mh_;
  double ml_ = 0.0;
  double scale_ = 1.0;
  double total_ = 0.0;
  double head_ = 0.0, tail_ = 0.0;
  int exponent_ = 0;
  bool ok_ = false;
  double ah_[kTile], al_[kTile];
  double bh_[kTile + kLags], bl_[kTile + kLags], be_[kTile + kLags];
};

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void g13aac(const double x[], int nx, int d, int ds, int s, double xd[], int *nxd, QelErrorRecord *fail) {
  constexpr const char *kName = "g13aac";
  qel_public_routine<kG13aafFailures>(kName, fail, {{x, "x"}, {xd, "xd"}, {nxd, "nxd"}}, [&](char *errbuf, int *ifail) {
    G13AAF(x, &nx, &d, &ds, &s, xd, nxd, errbuf, kCodedErrorLength, ifail);
  });
}

extern "C" void g13abc(const double x[], int nx, int nk, double *xmean, double *xvar, double r[], double *stat,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g13abc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", nx > 0}, {xmean, "xmean"}, {xvar, "xvar"}, {r, "r", nk > 0}, {stat, "stat"}}))
    return;
  if (!qel_int_above(fail, kName, "nx", nx, 1, "1")) return;
  if (!qel_int_above(fail, kName, "nk", nk, 0, "0")) return;
  if (!qel_int_above_arg(fail, kName, "nx", nx, "nk", nk)) return;
  *xvar = 0.0;
  *stat = 0.0;
  const double eps = x02ajc();
  // The mean to within a rounding of the double-double, and the sums of
  // lagged products of the deviations from it exact but for a few
  // roundings far below their last place (LaggedSums).
  const MeanAndRange mean = compensated_mean(x, nx);
  LaggedSums sums(x, nx, mean);
  if (sums.ok()) {
    *xmean = mean.mean.hi;
    // The sums of lags 0 .. kLags - 1 (or nk) first: lag 0 gives the
    // variance, which is checked before r is written.
    DoubleDouble c[LaggedSums::kLags];
    int count = std::min(LaggedSums::kLags, nk + 1);
    sums.sums(0, count, c);
    const DoubleDouble var = qel_dd_div(c[0], static_cast<double>(nx - 1));
    *xvar = std::ldexp(var.hi + var.lo, 2 * sums.exponent());
    // Practically identical values fail.
    if (!qel_check<QE_TIME_SERIES_IDEN>(!(*xvar <= 4.0 * eps * eps), fail, kName, "x")) return;
    const double s = c[0].hi + c[0].lo;
    double sum = 0.0;
    for (int first = 0;;) {
      for (int k = 0; k < count; ++k) {
        const int lag = first + k;
        if (lag == 0) continue;
        const double rk = (c[k].hi + c[k].lo) / s;
        r[lag - 1] = rk;
        sum += static_cast<double>(nx) * rk * rk;
      }
      first += count;
      if (first > nk) break;
      count = std::min(LaggedSums::kLags, nk - first + 1);
      sums.sums(first, count, c);
    }
    *stat = sum;
    qel_report_success(kName, fail);
    return;
  }
  // A value that is not finite, or deviations beyond the range of the
  // exact sums: the mean and the sum of squares about it by updating,
  // the lagged sums plain.
  double m = x[0];
  double ss = 0.0;
  for (int i = 2; i <= nx; ++i) {
    const double d = x[i - 1] - m;
    m += d / i;
    ss += (i - 1) * (d / i) * d;
  }
  *xmean = m;
  *xvar = ss / (nx - 1);
  // Practically identical values fail; a NaN variance is not a degenerate
  // series and goes on to NaN autocorrelations.
  if (!qel_check<QE_TIME_SERIES_IDEN>(!(*xvar <= 4.0 * eps * eps), fail, kName, "x")) return;
  double sum = 0.0;
  for (int k = 1; k <= nk; ++k) {
    double c = 0.0;
    for (int i = 0; i < nx - k; ++i) c += (x[i + k] - m) * (x[i] - m);
    r[k - 1] = c / ss;
    sum += static_cast<double>(nx) * r[k - 1] * r[k - 1];
  }
  *stat = sum;
  qel_report_success(kName, fail);
}

extern "C" void g13acc(const double r[], int nk, int nl, double pacf[], double pevar[], double arcoef[], int *nvalid,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g13acc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{r, "r", nk > 0},
                         {pacf, "pacf", nl > 0},
                         {pevar, "pevar", nl > 0},
                         {arcoef, "arcoef", nl > 0},
                         {nvalid, "nvalid"}}))
    return;
  if (!qel_int_above(fail, kName, "nk", nk, 0, "0")) return;
  if (!qel_int_above(fail, kName, "nl", nl, 0, "0")) return;
  if (!qel_int_at_least_arg(fail, kName, "nk", nk, "nl", nl)) return;
  *nvalid = 0;
  if (!qel_check<QE_INVALID_AUTOCO_COEF>(std::fabs(r[0]) < 1.0, fail, kName)) return;
  for (int i = 0; i < nl; ++i) pacf[i] = pevar[i] = arcoef[i] = 0.0;
  *nvalid = 1;
  arcoef[0] = pacf[0] = r[0];
  pevar[0] = (1.0 - r[0]) * (1.0 + r[0]);
  for (int k = 2; k <= nl; ++k) {
    double num = r[k - 1];
    for (int j = 1; j <= k - 1; ++j) num -= arcoef[j - 1] * r[k - j - 1];
    const double phi = num / pevar[k - 2];
    if (!qel_check<QE_CORR_NOT_POS_DEF>(std::fabs(phi) < 1.0, fail, kName)) return;
    *nvalid = k;
    arcoef[k - 1] = phi;
    pacf[k - 1] = phi;
    pevar[k - 1] = (1.0 - phi) * (1.0 + phi) * pevar[k - 2];
    for (int j = 1; j <= (k - 1) / 2; ++j) {
      const double u = arcoef[j - 1];
      const double w = arcoef[k - j - 1];
      arcoef[j - 1] = u - phi * w;
      arcoef[k - j - 1] = w - phi * u;
    }
    if (k % 2 == 0) arcoef[k / 2 - 1] *= 1.0 - phi;
  }
  qel_report_success(kName, fail);
}
