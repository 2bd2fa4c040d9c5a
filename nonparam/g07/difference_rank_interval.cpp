// g07ebc and its by-reference worker G07EBF: the estimate of the shift
// between two samples (the median of the differences y - x) with a
// confidence interval from the rank-sum statistic, either exact (order
// statistics of the differences, selected without forming them) or by a
// search on the statistic of the shifted samples.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "nonparam/g07/internal.h"
#include "nonparam/g07/rank_selection.h"
#include "nonparam/g08/internal.h"
#include "support/services.h"

namespace qel {
namespace {

// The exact distribution of the rank-sum statistic serves samples with
// n + m <= 40 or both sizes at most 30, so n m <= 900 and its work area
// holds at most 451 doubles.
bool exact_rank_sum(int n, int m) { return n + m <= 40 || std::max(n, m) <= 30; }
constexpr int kExactWork = 451;

// P(U <= u) or P(U >= u) of the rank-sum statistic without ties, exact.
double exact_tail(int n, int m, const char *tail, double u) {
  std::array<double, kExactWork> work{};
  const int mode = 0;
  const int lwrk = kExactWork;
  double p = 0.0;
  char errbuf[kCodedErrorLength];
  int ifail = 1;
  G08AJF(&mode, &n, &m, tail, 5, &u, &p, work.data(), &lwrk, errbuf, kCodedErrorLength, &ifail);
  return p;
}

// The differences y[j] - x[n - r + 1], as rows r = 1..n.
struct DifferenceRows {
  const double *x;
  int n;
  const double *y;
  int m;
  int rows() const { return n; }
  int first(int) const { return 1; }
  int last() const { return m; }
  double value(int r, int j) const { return y[j - 1] - x[n - r]; }
};

}  // namespace

double qel_rank_sum_shift(const double *x, int n, const double *y, int m, double d, double tau) {
  // Per x[i], the y with y - x[i] <= d - tau and those with y - x[i] < d +
  // tau; both counts can only grow as x[i] rises.
  std::int64_t at_most = 0;
  std::int64_t below = 0;
  int j1 = 0;
  int j2 = 0;
  for (int i = 0; i < n; ++i) {
    while (j1 < m && y[j1] - x[i] <= d - tau) ++j1;
    while (j2 < m && y[j2] - x[i] < d + tau) ++j2;
    at_most += j1;
    below += j2;
  }
  return static_cast<double>(at_most) + 0.5 * static_cast<double>(below - at_most);
}

std::int64_t qel_rank_sum_critical(int side, double q, int n, int m) {
  const std::int64_t total = static_cast<std::int64_t>(n) * m;
  const double big_m = static_cast<double>(total);
  const double spread = std::sqrt(static_cast<double>(n) * m * (static_cast<double>(n) + m + 1.0) / 3.0);
  const double c = side == kRankLower ? 1.0 : -1.0;
  const char *tail = side == kRankLower ? "L" : "U";
  const double z = rank_selection::normal_deviate(tail, q);
  std::int64_t k = static_cast<std::int64_t>(std::llround((z * spread + big_m - c) * 0.5));
  if (side == kRankLower && k < -1) k = -1;
  if (side == kRankUpper && k > total + 1) k = total + 1;
  const bool exact = exact_rank_sum(n, m);
  auto probability = [&](std::int64_t kk) {
    if (kk < 0 || kk > total) return 0.0;
    if (exact) return exact_tail(n, m, side == kRankLower ? "LOWER" : "UPPER", static_cast<double>(kk));
    return rank_selection::normal_tail(tail, (2.0 * static_cast<double>(kk) - big_m + c) / spread);
  };
  const std::int64_t outward = side == kRankLower ? -1 : 1;
  bool moved = false;
  while (probability(k) > q) {
    k += outward;
    moved = true;
  }
  if (!moved) {
    // Inward until the next value's probability exceeds q; beyond the
    // support the probability is 0, so the walk also ends there.
    while (k - outward >= 0 && k - outward <= total && probability(k - outward) <= q) k -= outward;
  }
  return std::clamp<std::int64_t>(k, 0, total);
}

double qel_difference_order_statistic(const double *x, int n, const double *y, int m, std::int64_t k1,
                                      std::int64_t k2, RankCiSeed *seed, int *iwrk) {
  const int a = static_cast<int>(std::max<std::int64_t>(k2 / n, 1));
  const int b = static_cast<int>(std::max<std::int64_t>(k1 / m, 1));
  return rank_selection::select(DifferenceRows{x, n, y, m}, k1, k2, y[a - 1] - x[n - b], seed, iwrk);
}

void qel_trimmed_location_scale(const double *s, int n, double *location, double *scale2) {
  const int c = n / 10;
  double sum = 0.0;
  for (int i = c; i < n - c; ++i) sum += s[i];
  const double loc = sum / (n - 2 * c);
  double ss = 0.0;
  for (int i = c; i < n - c; ++i) ss += (s[i] - loc) * (s[i] - loc);
  // The first trimmed value on each side stands in for the c trimmed ones;
  // with nothing trimmed there is none.
  if (c > 0) ss += c * ((s[c - 1] - loc) * (s[c - 1] - loc) + (s[n - c] - loc) * (s[n - c] - loc));
  *location = loc;
  *scale2 = ss / (static_cast<double>(n) * n);
}

namespace {

// The state the limit searches of one G07EBF call share.
struct DifferenceSearch {
  const double *x;
  int n;
  const double *y;
  int m;
  double slope;
  double tau;
  double tolerance;

  // The shift at which U(d) crosses k +/- 0.495 from the start d0; with
  // `limit` the end of the last bracket on the side's far side, else its
  // middle.
  double limit(std::int64_t k, double d0, bool limit_end, int side, bool *converged) const {
    const std::int64_t total = static_cast<std::int64_t>(n) * m;
    *converged = true;
    if (k == 0) return y[0] - x[n - 1];
    if (k == total) return y[m - 1] - x[0];
    const double target = static_cast<double>(k) + (side == kRankLower ? 0.495 : -0.495);
    auto f = [&](double d) { return qel_rank_sum_shift(x, n, y, m, d, tau) - target; };
    const double h = 1.5 * (target - qel_rank_sum_shift(x, n, y, m, d0, tau)) / slope;
    // Beyond the range of the differences, widened by the tie band, U(d) is
    // 0 below and n m above: the search's fallback bracket.
    const double low_end = y[0] - x[n - 1];
    const double high_end = y[m - 1] - x[0];
    const double margin = (high_end - low_end) + 4.0 * tau;
    const RankLimitSearch r = qel_rank_limit_search(f, d0, h, tolerance, low_end - margin, high_end + margin);
    *converged = r.converged;
    if (!limit_end) return (r.g + r.m) * 0.5;
    return side == kRankLower ? std::min(r.g, r.m) : std::max(r.g, r.m);
  }
};

}  // namespace

void G07EBF(const char *method, int method_len, const int *n, const double *x, const int *m, const double *y,
            const double *clevel, double *theta, double *thetal, double *thetau, double *estcl, double *ulower,
            double *uupper, double *wrk, int *iwrk, char *errbuf, int errbuf_len, int *ifail) {
  (void)method_len;
  RefWorkerFrame<kG07ebfFailures> frame("G07EBF", errbuf, errbuf_len);
  auto leave = [&] { frame.finish(ifail); };
  *theta = *thetal = *thetau = 0.0;
  const char letter = qel_upper_letter(method);
  if (letter != 'A' && letter != 'E') return frame.fail_message<99999>(method[0]), leave();
  if (*n < 1 || *m < 1) return frame.fail_message<99998>(*n, *m), leave();
  if (!(*clevel > 0.0 && *clevel < 1.0)) return frame.fail_message<99997>(*clevel), leave();
  const int nx = *n;
  const int ny = *m;
  const std::int64_t total = static_cast<std::int64_t>(nx) * ny;
  const double q = 0.5 - 0.5 * *clevel;
  if (std::any_of(x, x + nx, [](double v) { return std::isnan(v); }) ||
      std::any_of(y, y + ny, [](double v) { return std::isnan(v); })) {
    // A NaN has no place among the differences: every estimate is NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    *theta = *thetal = *thetau = *estcl = nan;
    *ulower = static_cast<double>(qel_rank_sum_critical(kRankLower, q, nx, ny));
    *uupper = static_cast<double>(qel_rank_sum_critical(kRankUpper, q, nx, ny));
    return leave();
  }
  if (nx == 1 && ny == 1) {
    *theta = *thetal = *thetau = y[0] - x[0];
    *estcl = 0.0;
    *ulower = 0.0;
    *uupper = 1.0;
    return leave();
  }
  if (nx == 1 && ny == 2) {
    *theta = (y[0] + y[1]) * 0.5 - x[0];
    *thetal = std::min(y[0], y[1]) - x[0];
    *thetau = std::max(y[0], y[1]) - x[0];
    *ulower = 0.0;
    *uupper = 2.0;
    *estcl = 1.0 / 3.0;
    return leave();
  }
  if (nx == 2 && ny == 1) {
    *theta = y[0] - (x[0] + x[1]) * 0.5;
    *thetal = y[0] - std::max(x[0], x[1]);
    *thetau = y[0] - std::min(x[0], x[1]);
    *ulower = 0.0;
    *uupper = 2.0;
    *estcl = 1.0 / 3.0;
    return leave();
  }
  double *xs = wrk;
  double *ys = wrk + nx;
  double *ranks = ys + ny;
  double *pooled = ranks + nx + ny;
  double *shifted = pooled + nx + ny;
  std::copy(x, x + nx, xs);
  std::copy(y, y + ny, ys);
  rank_selection::sort_ascending(xs, n);
  rank_selection::sort_ascending(ys, m);
  if (xs[0] == xs[nx - 1] && ys[0] == ys[ny - 1]) {
    *theta = *thetal = *thetau = ys[0] - xs[0];
    *ulower = 0.0;
    *uupper = static_cast<double>(total);
    *estcl = 0.0;
    return frame.fail_message<99996>(), leave();
  }
  RankCiSeed seed{};
  qel_rank_ci_seed_reset(&seed);
  const double eps = qel_machine_precision();
  // Starting values of the searches.
  double lx = 0.0, vx = 0.0, ly = 0.0, vy = 0.0;
  qel_trimmed_location_scale(xs, nx, &lx, &vx);
  qel_trimmed_location_scale(ys, ny, &ly, &vy);
  double centre = ly - lx;
  double se = std::sqrt(vx + vy);
  if (!(se > 1e-20)) se = 1e-20;
  double t = 0.0;
  {
    const double df = static_cast<double>(nx) + ny - 2.0;
    char t_errbuf[kCodedErrorLength];
    int t_ifail = 1;
    t = G01FBF("U", 1, &q, &df, t_errbuf, kCodedErrorLength, &t_ifail);
  }
  const double h = t * se;
  double lo = 0.0;
  double hi = 0.0;
  if (std::sqrt(eps) >= h / centre) {
    const int a = nx / 2;
    const int a1 = std::max(a - 1, 1);
    const int b = ny / 2;
    const int b1 = std::max(b - 1, 1);
    hi = ys[b] - xs[a1 - 1];
    lo = ys[b1 - 1] - xs[a];
    centre = (hi + lo) * 0.5;
  } else {
    lo = centre - h;
    hi = centre + h;
  }
  double tolerance = std::max(2.0 * eps * std::max({centre, lo, hi}), 5e-6 * se);
  if (tolerance < 1e-16) tolerance = 1e-16;
  const std::int64_t kl = qel_rank_sum_critical(kRankLower, q, nx, ny);
  const std::int64_t ku = qel_rank_sum_critical(kRankUpper, q, nx, ny);
  *ulower = static_cast<double>(kl);
  *uupper = static_cast<double>(ku);
  if (letter == 'E') {
    *thetal = qel_difference_order_statistic(xs, nx, ys, ny, kl + 1, kl + 1, &seed, iwrk);
    *thetau = qel_difference_order_statistic(xs, nx, ys, ny, ku, ku, &seed, iwrk);
    const std::int64_t half = total / 2;
    *theta = total % 2 == 0 ? qel_difference_order_statistic(xs, nx, ys, ny, half, half + 1, &seed, iwrk)
                            : qel_difference_order_statistic(xs, nx, ys, ny, half + 1, half + 1, &seed, iwrk);
  } else {
    DifferenceSearch search{xs, nx, ys, ny, static_cast<double>(ku - kl) / (hi - lo), 2.0 * eps, tolerance};
    int unconverged = 0;
    bool converged = true;
    *thetal = search.limit(kl, lo, true, kRankLower, &converged);
    if (!converged) unconverged = 99995;
    *thetau = search.limit(ku, hi, true, kRankUpper, &converged);
    if (!converged) unconverged = 99994;
    if (*thetau - *thetal > 2.0 * eps) search.slope = static_cast<double>(ku - kl) / (*thetau - *thetal);
    const std::int64_t k = (total + 1) / 2;
    const double start = (*thetal + *thetau) * 0.5;
    double est = search.limit(k, start, false, kRankUpper, &converged);
    if (!converged) unconverged = 99993;
    if (total % 2 == 0) {
      est = (est + search.limit(k, start, false, kRankLower, &converged)) * 0.5;
      if (!converged) unconverged = 99993;
    }
    *theta = est;
    if (unconverged == 99995) frame.fail_message<99995>();
    if (unconverged == 99994) frame.fail_message<99994>();
    if (unconverged == 99993) frame.fail_message<99993>();
  }
  // The level achieved: the rank-sum tails of the samples shifted just
  // beyond each limit.
  const double delta = 10.0 * eps;
  // The samples are sorted, so the test ranks them without workspace unless
  // a shift met an infinity and made a NaN; a ranking that then finds no
  // memory leaves the level unknown, and is reported.
  bool ranked = true;
  auto tail_at = [&](double shift, const char *tail) {
    for (int i = 0; i < nx; ++i) shifted[i] = xs[i] + shift;
    double u = 0.0, z = 0.0, p = 0.0;
    int ties = 0;
    char t_errbuf[kCodedErrorLength];
    int t_ifail = 1;
    G08AHF(n, shifted, m, ys, tail, 5, &u, &z, &p, &ties, ranks, pooled, t_errbuf, kCodedErrorLength, &t_ifail);
    if (t_ifail != 0) ranked = false;
    if (exact_rank_sum(nx, ny)) p = exact_tail(nx, ny, tail, u);
    return p;
  };
  const double p1 = tail_at(*thetal - delta, "Lower");
  const double p2 = tail_at(*thetau + delta, "Upper");
  *estcl = 1.0 - (p1 + p2);
  if (!ranked) {
    *estcl = std::numeric_limits<double>::quiet_NaN();
    frame.fail_message<99992>();
  }
  leave();
}

}  // namespace qel

using namespace qel;

extern "C" void g07ebc(Qel_RankCIMethod method, int n, const double x[], int m, const double y[], double clevel,
                       double *theta, double *thetal, double *thetau, double *estcl, double *ulower, double *uupper,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g07ebc";
  qel_public_routine<kG07ebfFailures>(
      kName, fail,
      {{x, "x"},
       {y, "y"},
       {theta, "theta"},
       {thetal, "thetal"},
       {thetau, "thetau"},
       {estcl, "estcl"},
       {ulower, "ulower"},
       {uupper, "uupper"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "method", method, {Qel_RCI_Exact, Qel_RCI_Approx}) ||
            !qel_check<QE_INT>(n >= 1, fail, kName, "n", n, "n >= 1") ||
            !qel_check<QE_INT>(m >= 1, fail, kName, "m", m, "m >= 1"))
          return false;
        // The sorted samples, the pooled values and ranks of the rank-sum
        // test, and the first sample shifted.
        Workspace<double> wrk(4 * static_cast<std::int64_t>(n) + 3 * static_cast<std::int64_t>(m));
        Workspace<int> iwrk(3 * static_cast<std::int64_t>(n));
        if (!wrk || !iwrk) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        const char *letter = method == Qel_RCI_Exact ? "E" : "A";
        G07EBF(letter, 1, &n, x, &m, y, &clevel, theta, thetal, thetau, estcl, ulower, uupper, wrk.get(),
               iwrk.get(), errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
