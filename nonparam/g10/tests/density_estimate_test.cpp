// The kernel density estimate against the kernel sum taken directly, the
// warning with its estimate, data outside the grid and NaN, reuse of the
// transform, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "nonparam/g10/internal.h"
#include "testing.h"
#include "testing/failure_table.h"

namespace {
namespace QEL_UNITY_ID {

using qel::testing::illegal_parameter;
using qel::testing::set;

// 60 data spread over [-2, 2], unevenly.
std::vector<double> sample() {
  std::vector<double> x;
  for (int i = 0; i < 60; ++i) x.push_back(2.0 * std::sin(0.7 * i + 0.3 * i * i / 60.0));
  return x;
}

struct Estimate {
  std::vector<double> smooth, t;
  QelErrorRecord rec{};
};

Estimate estimate(const std::vector<double> &x, double window, double low, double high, int ns) {
  Estimate e;
  e.smooth.assign(ns, -7.0);
  e.t.assign(ns, -7.0);
  g10bac(static_cast<int>(x.size()), x.data(), window, low, high, ns, e.smooth.data(), e.t.data(), &e.rec);
  return e;
}

// The damping exp(-k^2 (pi window / (high - low))^2) of frequency k is the
// transform of the kernel K(u) = exp(-u^2)/sqrt(pi), u = (t - x)/window, a
// normal density of standard deviation window/sqrt(2).  The sum is taken
// directly over every datum.
double kernel_sum(const std::vector<double> &x, double window, double t) {
  double s = 0.0;
  for (double xi : x) {
    const double u = (t - xi) / window;
    s += std::exp(-u * u);
  }
  return s / (x.size() * window * std::sqrt(std::numbers::pi));
}

// Linear binning replaces the kernel by its linear interpolant on the grid:
// the error is at most delta^2/8 times the largest |K''| of the scaled
// kernel, 2/(window^3 sqrt(pi)).
double binning_bound(double delta, double window) {
  return delta * delta / 8.0 * 2.0 / (window * window * window * std::sqrt(std::numbers::pi));
}

void expect_kernel_sum(const Estimate &e, const std::vector<double> &x, double window, double from, double to,
                       double delta) {
  int checked = 0;
  for (std::size_t i = 0; i < e.t.size(); ++i) {
    if (e.t[i] < from || e.t[i] > to) continue;
    EXPECT_NEAR(e.smooth[i], kernel_sum(x, window, e.t[i]), binning_bound(delta, window)) << "t = " << e.t[i];
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(G10bac, AgainstDirectKernelSum) {
  const std::vector<double> x = sample();
  struct Case {
    double window, low, high;
    int ns;
  };
  for (const Case &c : {Case{0.4, -8.0, 8.0, 1024}, Case{0.25, -5.0, 6.0, 600}, Case{1.0, -9.0, 9.0, 360}}) {
    const Estimate e = estimate(x, c.window, c.low, c.high, c.ns);
    EXPECT_EQ(e.rec.code, 0) << e.rec.message;
    const double delta = (c.high - c.low) / c.ns;
    // The grid points to the rounding of low + (i + 0.5) delta, absolute
    // near 0 where that sum cancels.
    const double rounding = 4 * 0x1p-52 * (std::fabs(c.low) + std::fabs(c.high));
    for (int i = 0; i < c.ns; ++i) EXPECT_NEAR(e.t[i], c.low + (i + 0.5) * delta, rounding) << i;
    // Away from the grid's ends, where the wrapped grid adds nothing.
    expect_kernel_sum(e, x, c.window, c.low + 3 * c.window, c.high - 3 * c.window, delta);
    double mass = 0.0;
    for (double s : e.smooth) mass += s * delta;
    EXPECT_NEAR(mass, 1.0, 1e-12);
  }
}

// The grid reaches less than three windows beyond the data: the warning,
// and still the estimate.
TEST(G10bac, WarningWithValidEstimate) {
  const std::vector<double> x = sample();
  for (const auto &[low, high] : {std::pair{-3.0, 8.0}, std::pair{-8.0, 3.0}}) {
    const int ns = 1100;
    const Estimate e = estimate(x, 0.4, low, high, ns);
    EXPECT_EQ(e.rec.code, QE_G10BA_INTERVAL);
    EXPECT_NE(std::string(e.rec.message).find("three\n  window  widths"), std::string::npos) << e.rec.message;
    const double delta = (high - low) / ns;
    expect_kernel_sum(e, x, 0.4, -1.0, 1.0, delta);
  }
}

// Data beyond the grid (far beyond, infinite, at the first point outside)
// are left out; the weight of each datum stays 1/(n delta).
TEST(G10bac, DataOutsideTheGridLeftOut) {
  const std::vector<double> base = sample();
  const double low = -8.0, high = 8.0, window = 0.4;
  const int ns = 512;
  const double delta = (high - low) / ns;
  std::vector<double> x = base;
  for (double v : {1e300, -1e300, HUGE_VAL, -HUGE_VAL, high + delta / 2, low - 1.0, 1e20}) x.push_back(v);
  const Estimate with = estimate(x, window, low, high, ns);
  const Estimate without = estimate(base, window, low, high, ns);
  EXPECT_EQ(with.rec.code, 0) << with.rec.message;
  const double scale = static_cast<double>(base.size()) / x.size();
  for (int i = 0; i < ns; ++i) EXPECT_NEAR(with.smooth[i], scale * without.smooth[i], 1e-13) << i;
}

// A NaN datum may lie anywhere, so every estimate is NaN (it used to be
// left out silently); the grid is still written, and a NaN first datum
// does not hide the other data from the interval test.
TEST(G10bac, NaNDatumGivesNaN) {
  const std::vector<double> base = sample();
  std::vector<double> x{std::nan("")};
  x.insert(x.end(), base.begin(), base.end());
  for (const double low : {-8.0, -2.5}) {
    const Estimate e = estimate(x, 0.4, low, 8.0, 512);
    EXPECT_EQ(e.rec.code, low == -8.0 ? 0 : QE_G10BA_INTERVAL) << e.rec.message;
    for (int i = 0; i < 512; ++i) {
      EXPECT_TRUE(std::isnan(e.smooth[i])) << i;
      EXPECT_TRUE(std::isfinite(e.t[i])) << i;
    }
  }
}

// low and high at -+1.5 * 2^1023, whose difference overflows: the
// estimate is the kernel sum of the problem scaled by 2^-1020 (grid
// [-12, 12]), scaled back; it used to be NaN throughout.
TEST(G10bac, IntervalBeyondTheLargestDouble) {
  const double c = 0x1p1020;
  const std::vector<double> base = sample();
  std::vector<double> x;
  for (double v : base) x.push_back(v * c);
  const int ns = 512;
  const Estimate e = estimate(x, 0.4 * c, -12.0 * c, 12.0 * c, ns);
  EXPECT_EQ(e.rec.code, 0) << e.rec.message;
  const double delta = 24.0 / ns;
  Estimate unit = e;
  for (int i = 0; i < ns; ++i) {
    EXPECT_NEAR(e.t[i] / c, -12.0 + (i + 0.5) * delta, 4 * 0x1p-52 * 24) << i;
    unit.t[i] = e.t[i] / c;
    unit.smooth[i] = e.smooth[i] * c;
  }
  expect_kernel_sum(unit, base, 0.4, -12.0 + 1.2, 12.0 - 1.2, delta);
  double mass = 0.0;
  for (double v : unit.smooth) mass += v * delta;
  EXPECT_NEAR(mass, 1.0, 1e-12);
}

// The binning of single data on a grid of 2 points: at t[0] all in cell
// 0; half a cell beyond the last point shared between the last cell and
// the first (the grid wraps); midway shared between the two.  The damping
// leaves frequency 1 at exp(-(pi w / L)^2): the two cells become the mean
// plus and minus that times the half difference.
TEST(G10bac, BinningAtTheGridsEnds) {
  const double w = 0.3, L = 2.0;
  for (const auto &[x0, left] : {std::pair{0.5, 1.0}, std::pair{0.75, 0.75}, std::pair{2.25, 0.75}, std::pair{2.0, 0.5}}) {
    const Estimate e = estimate({x0}, w, 0.0, L, 2);
    const double cell0 = left, cell1 = 1.0 - left;  // in units of 1/delta
    const double f = std::exp(-std::pow(std::numbers::pi * w / L, 2));
    const double mean = (cell0 + cell1) / 2, half = (cell0 - cell1) / 2;
    EXPECT_NEAR(e.smooth[0], mean + f * half, 1e-15) << x0;
    EXPECT_NEAR(e.smooth[1], mean - f * half, 1e-15) << x0;
  }
}

// With an odd number of points the highest frequency's two parts are both
// damped: what smooth held before the call does not matter.
TEST(G10bac, OddGridIndependentOfSmoothOnEntry) {
  const std::vector<double> x = sample();
  const int ns = 15;
  std::vector<double> a(ns, 0.0), b(ns, 1e300), ta(ns), tb(ns);
  b[ns / 2 + 1] = std::nan("");
  QelErrorRecord ra{}, rb{};
  g10bac(60, x.data(), 0.05, -3.0, 3.0, ns, a.data(), ta.data(), &ra);
  g10bac(60, x.data(), 0.05, -3.0, 3.0, ns, b.data(), tb.data(), &rb);
  EXPECT_EQ(ra.code, rb.code);
  for (int i = 0; i < ns; ++i) EXPECT_EQ(a[i], b[i]) << i;
}

// The worker reuses its transform for another window, and refuses a reuse
// without a transform or with changed scalars.
TEST(G10baf, ReusesTheTransform) {
  const std::vector<double> x = sample();
  const int ns = 256, n = 60;
  std::vector<double> fft(ns), s1(ns), s2(ns), t(ns);
  std::thread([&] {
    // A thread of its own: no transform made yet.
    int ifail = 1;
    qel::byval::G10BAF(n, x.data(), 0.5, -8, 8, ns, s1.data(), t.data(), 1, fft.data(), &ifail);
    EXPECT_EQ(ifail, 2);
  }).join();
  int ifail = 1;
  qel::byval::G10BAF(n, x.data(), 0.3, -8, 8, ns, s1.data(), t.data(), 0, fft.data(), &ifail);
  EXPECT_EQ(ifail, 0);
  ifail = 1;
  qel::byval::G10BAF(n, x.data(), 0.5, -8, 8, ns, s1.data(), t.data(), 1, fft.data(), &ifail);
  EXPECT_EQ(ifail, 0);
  const Estimate fresh = estimate(x, 0.5, -8, 8, ns);
  for (int i = 0; i < ns; ++i) EXPECT_NEAR(s1[i], fresh.smooth[i], 1e-14) << i;
  for (const auto &[nn, lo, hi] : {std::tuple{59, -8.0, 8.0}, std::tuple{60, -7.0, 8.0}, std::tuple{60, -8.0, 9.0}}) {
    ifail = 1;
    qel::byval::G10BAF(nn, x.data(), 0.5, lo, hi, ns, s2.data(), t.data(), 1, fft.data(), &ifail);
    EXPECT_EQ(ifail, 2);
  }
}

TEST(G10bac, Failures) {
  struct Args {
    int n = 3, ns = 16;
    double window = 0.1, low = -5, high = 5;
    bool null_x = false;
  };
  qel::testing::check_failures(
      Args{},
      [](Args &a) {
        const double x[3] = {-1, 0, 1};
        std::vector<double> smooth(a.ns > 0 ? a.ns : 1), t(a.ns > 0 ? a.ns : 1);
        QelErrorRecord rec{};
        g10bac(a.n, a.null_x ? nullptr : x, a.window, a.low, a.high, a.ns, smooth.data(), t.data(), &rec);
        return rec;
      },
      {
          {set(&Args::n, 0),
           {QE_INT_ARG_LE, "QE_INT_ARG_LE:\n  On entry, n must not be less than or equal to 0: n = 0."}},
          {set(&Args::ns, 1), {QE_INT_ARG_LT, "QE_INT_ARG_LT:\n  On entry, ns must not be less than 2: ns = 1."}},
          {set(&Args::window, 0.0), {QE_REAL_ARG_LE, qel::testing::contains("window must not be less than or equal to 0.0")}},
          {set(&Args::window, std::nan("")), {QE_REAL_ARG_LE, qel::testing::contains("window = nan")}},
          {set(&Args::high, -5.0), {QE_2_REAL_ARG_LE, qel::testing::contains("must satisfy high > low")}},
          {set(&Args::low, std::nan("")), {QE_2_REAL_ARG_LE, qel::testing::contains("low = nan")}},
          {set(&Args::ns, 23),
           {QE_C06_FACTORS, qel::testing::contains("prime factors of ns is greater than 19\n  or ns has more than 20")}},
          {set(&Args::null_x, true), {QE_BAD_PARAM, illegal_parameter("x")}},
          // The checks in order: n before ns before window before the interval.
          {set(&Args::n, 0).set(&Args::ns, 1), {QE_INT_ARG_LE, qel::testing::contains("n = 0")}},
          {set(&Args::ns, 1).set(&Args::window, -1.0), {QE_INT_ARG_LT, qel::testing::contains("ns = 1")}},
          {set(&Args::window, -1.0).set(&Args::high, -6.0), {QE_REAL_ARG_LE, qel::testing::contains("window")}},
      });
}

// The transform buffer of ns doubles above INT_MAX bytes is an allocation
// failure, not a truncated size.
TEST(G10bac, BufferAboveIntMaxIsAllocationFailure) {
  const double x[1] = {0.0};
  double smooth[1], t[1];
  QelErrorRecord rec{};
  g10bac(1, x, 1.0, -1.0, 1.0, 1 << 29, smooth, t, &rec);
  EXPECT_EQ(rec.code, QE_ALLOC_FAIL);
}

TEST(G10baf, WorkerChecks) {
  const double x[1] = {0.0};
  double fft[24], s[24], t[24];
  struct Row {
    int n, ns;
    double window, slo, shi;
    int ifail;
  };
  for (const Row &r : {Row{0, 8, 1, -1, 1, 1}, Row{1, 1, 1, -1, 1, 1}, Row{1, 8, 1, 1, 1, 1}, Row{1, 8, 0, -1, 1, 1},
                       Row{1, 23, 1, -10, 10, 3}, Row{1, 2, 1, -10, 10, 0}}) {
    int ifail = 1;
    qel::byval::G10BAF(r.n, x, r.window, r.slo, r.shi, r.ns, s, t, 0, fft, &ifail);
    EXPECT_EQ(ifail, r.ifail) << r.n << " " << r.ns;
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
