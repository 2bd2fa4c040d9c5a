// g07eac and its by-reference worker G07EAF: the Hodges-Lehmann estimate of
// the location of one sample (the median of its Walsh averages) with a
// confidence interval from the signed-rank statistic, either exact (order
// statistics of the Walsh averages, selected without forming them) or by a
// search on the statistic of the shifted sample.
#include <algorithm>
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

using rank_selection::normal_deviate;
using rank_selection::normal_tail;

// The integer nearest to v, halves away from zero.
std::int64_t nearest(double v) { return static_cast<std::int64_t>(std::llround(v)); }

// The Walsh sums s[i] + s[j], j >= i, as rows i = 1..n.
struct WalshRows {
  const double *s;
  int n;
  int rows() const { return n; }
  int first(int r) const { return r; }
  int last() const { return n; }
  double value(int r, int j) const { return s[r - 1] + s[j - 1]; }
};

// The tail probability of the signed-rank statistic T of n beyond k: P(T >=
// k) (upper) or P(T <= k) (lower), from whichever end of the symmetric
// distribution is the nearer, so that no complement cancels.
double signed_rank_tail(int side, std::int64_t k, int n, const int *iw) {
  const std::int64_t total = static_cast<std::int64_t>(n) * (n + 1) / 2;
  // P(T <= a) by the exact distribution.
  auto cdf = [&](std::int64_t a) {
    double p = 0.0;
    const int ai = static_cast<int>(a);
    qel_signed_rank_cdf_f(&n, iw, &ai, &p);
    return p;
  };
  // P(T <= a) for any a, from the nearer end.
  auto lower = [&](std::int64_t a) {
    if (a < 0) return 0.0;
    if (a >= total) return 1.0;
    return a <= total - a - 1 ? cdf(a) : 1.0 - cdf(total - a - 1);
  };
  return side == kRankUpper ? lower(total - k) : lower(k);
}

}  // namespace

void qel_rank_ci_seed_reset(RankCiSeed *seed) { *seed = {0, {6698, 7535, 26792, 30140}}; }

double qel_signed_rank_shift(int side, const double *s, int n, double d, double *wrk) {
  double *dev = wrk;
  double *rank = wrk + n;
  for (int i = 0; i < n; ++i) dev[i] = std::fabs(s[i] - d);
  // s ascends, so |s - d| falls and then rises: the ranking merges the two
  // runs in linear time and needs no workspace.  Only a non-finite d, whose
  // differences from an infinite s are NaN, makes it sort; if its workspace
  // cannot be had, W is NaN.
  const int kind = 1;
  double tie_sum = 0.0;
  if (!qel_rank_with_ties_f(dev, rank, &n, &kind, &tie_sum)) return std::numeric_limits<double>::quiet_NaN();
  double w = 0.0;
  for (int i = 0; i < n; ++i)
    if (side == kRankLower ? s[i] - d >= 0.0 : s[i] - d > 0.0) w += rank[i];
  return w;
}

std::int64_t qel_signed_rank_critical(int side, double q, int n, const int *iw) {
  const std::int64_t total = static_cast<std::int64_t>(n) * (n + 1) / 2;
  const double big_m = static_cast<double>(total);
  const double nn = n;
  const double spread = std::sqrt(nn * (nn + 1.0) * (2.0 * nn + 1.0) / 6.0);
  const double c = side == kRankUpper ? -1.0 : 1.0;
  const char *tail = side == kRankUpper ? "U" : "L";
  const double z = normal_deviate(tail, q);
  std::int64_t k = nearest((z * spread + big_m - c) * 0.5);
  if (side == kRankUpper && k > total) k = total;
  if (side == kRankLower && k < -1) k = -1;
  auto probability = [&](std::int64_t kk) {
    if (n > 50) return normal_tail(tail, (2.0 * static_cast<double>(kk) - big_m + c) / spread);
    if (side == kRankUpper ? kk > total : kk < 0) return 0.0;
    return signed_rank_tail(side, kk, n, iw);
  };
  const std::int64_t outward = side == kRankUpper ? 1 : -1;
  bool moved = false;
  // The probability of a value beyond the support is 0, so each walk ends
  // there at the latest.
  while (probability(k) > q) {
    k += outward;
    moved = true;
  }
  if (!moved) {
    while (probability(k - outward) <= q) {
      k -= outward;
      if (k < -1 || k > total + 1) break;
    }
  }
  return std::clamp<std::int64_t>(k, 0, total);
}

double qel_walsh_order_statistic(const double *s, int n, std::int64_t k1, std::int64_t k2, RankCiSeed *seed,
                                 int *iwrk) {
  if (n == 2) {
    const double v[3] = {s[0], (s[0] + s[1]) * 0.5, s[1]};
    return v[std::clamp<std::int64_t>(k1, 1, 3) - 1];
  }
  const double np1 = n + 1.0;
  const int a = std::max(static_cast<int>(std::floor(2.0 * static_cast<double>(k2) / np1)), 1);
  const int b = std::max(static_cast<int>(std::floor(2.0 * static_cast<double>(k1) / np1)), 1);
  return 0.5 * rank_selection::select(WalshRows{s, n}, k1, k2, s[a - 1] + s[b - 1], seed, iwrk);
}

namespace {

// The state of one G07EAF call that its limit searches share.
struct LocationSearch {
  const double *s;
  int n;
  double *wrk;  // 3n doubles
  double slope;
  double tolerance;

  // The probability of the signed-rank test about d, upper or lower tail,
  // zero differences ranked.
  double probability(double d, const char *tail) const {
    double w = 0.0, z = 0.0, p = 0.0;
    int n1 = 0;
    char errbuf[kCodedErrorLength];
    int ifail = 1;
    G08AGF(&n, s, &d, tail, 5, "Y", 1, &w, &z, &p, &n1, wrk, errbuf, kCodedErrorLength, &ifail);
    return p;
  }

  // The shift at which W(d) crosses k -/+ 0.495; with a probability the
  // limit on its side and its tail probability, without one the middle of
  // the last bracket.
  double limit(std::int64_t k, int side, double *prob, bool *converged) const {
    const std::int64_t total = static_cast<std::int64_t>(n) * (n + 1) / 2;
    const double eps10 = 10.0 * qel_machine_precision();
    *converged = true;
    if (k == total || k == 0) {
      const double v = k == total ? s[0] : s[n - 1];
      if (prob != nullptr) *prob = k == total ? probability(v - eps10, "UPPER") : probability(v + eps10, "LOWER");
      return v;
    }
    const double target = static_cast<double>(k) + (side == kRankLower ? -0.495 : 0.495);
    auto f = [&](double d) { return qel_signed_rank_shift(side, s, n, d, wrk) - target; };
    const std::int64_t index = std::max<std::int64_t>(2 * (total - k) / (n + 1), 1);
    const double g = s[index - 1];
    const double h = 1.5 * (target - qel_signed_rank_shift(side, s, n, g, wrk)) / slope;
    // Beyond the sample by its range W(d) is n(n+1)/2 below and 0 above:
    // the search's fallback bracket.
    const double span = s[n - 1] - s[0];
    const RankLimitSearch r = qel_rank_limit_search(f, g, h, tolerance, s[0] - span, s[n - 1] + span);
    *converged = r.converged;
    if (prob == nullptr) return (r.g + r.m) * 0.5;
    // The tail probability just beyond the limit, as for the exact limits:
    // a limit that ends on a data value would otherwise rank a zero
    // difference there and give another level than the interval has.
    if (side == kRankLower) {
      const double v = std::min(r.g, r.m);
      *prob = probability(v - eps10, "UPPER");
      return v;
    }
    const double v = std::max(r.g, r.m);
    *prob = probability(v + eps10, "LOWER");
    return v;
  }
};

}  // namespace

void G07EAF(const char *method, int method_len, const int *n, const double *x, const double *clevel, double *theta,
            double *thetal, double *thetau, double *estcl, double *wlower, double *wupper, double *wrk, int *iwrk,
            char *errbuf, int errbuf_len, int *ifail) {
  (void)method_len;
  RefWorkerFrame<kG07eafFailures> frame("G07EAF", errbuf, errbuf_len);
  auto leave = [&] { frame.finish(ifail); };
  const char letter = qel_upper_letter(method);
  if (letter != 'A' && letter != 'E') return frame.fail_message<99999>(method[0]), leave();
  if (*n < 2) return frame.fail_message<99998>(*n), leave();
  if (!(*clevel > 0.0 && *clevel < 1.0)) return frame.fail_message<99997>(*clevel), leave();
  const int count = *n;
  const std::int64_t total = static_cast<std::int64_t>(count) * (count + 1) / 2;
  double *s = wrk;
  std::copy(x, x + count, s);
  for (int i = 0; i < count; ++i) iwrk[i] = i + 1;
  const double q = 0.5 - 0.5 * *clevel;
  if (std::any_of(s, s + count, [](double v) { return std::isnan(v); })) {
    // A NaN has no place among the Walsh averages: every estimate is NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    *theta = *thetal = *thetau = *estcl = nan;
    *wlower = static_cast<double>(qel_signed_rank_critical(kRankUpper, q, count, iwrk));
    *wupper = static_cast<double>(qel_signed_rank_critical(kRankLower, q, count, iwrk));
    return leave();
  }
  rank_selection::sort_ascending(s, n);
  if (s[0] == s[count - 1]) {
    *theta = *thetal = *thetau = s[0];
    *wlower = static_cast<double>(total);
    *wupper = 0.0;
    return frame.fail_message<99996>(), leave();
  }
  RankCiSeed seed{};
  qel_rank_ci_seed_reset(&seed);
  const std::int64_t ku = qel_signed_rank_critical(kRankUpper, q, count, iwrk);
  const std::int64_t kl = qel_signed_rank_critical(kRankLower, q, count, iwrk);
  *wlower = static_cast<double>(ku);
  *wupper = static_cast<double>(kl);
  const double eps10 = 10.0 * qel_machine_precision();
  const std::int64_t i1 = std::max<std::int64_t>(count - 2 * ku / (count + 1), 1);
  const std::int64_t i2 = count - 2 * kl / (count + 1);
  const double width = s[i2 - 1] - s[i1 - 1];
  LocationSearch search{s, count, wrk + count, static_cast<double>(kl - ku) / width,
                        std::max(2.5e-6 * width, eps10)};
  const bool exact = letter == 'E';
  // The message of the last search that did not converge.
  int unconverged = 0;
  double pl = 0.0;
  double pu = 0.0;
  bool converged = true;
  if (exact) {
    const std::int64_t kk = total - ku + 1;
    *thetal = qel_walsh_order_statistic(s, count, kk, kk, &seed, iwrk);
    pl = search.probability(*thetal - eps10, "UPPER");
  } else {
    *thetal = search.limit(ku, kRankLower, &pl, &converged);
    if (!converged) unconverged = 99995;
  }
  if (exact) {
    const std::int64_t kk = total - kl;
    *thetau = qel_walsh_order_statistic(s, count, kk, kk, &seed, iwrk);
    pu = search.probability(*thetau + eps10, "LOWER");
  } else {
    *thetau = search.limit(kl, kRankUpper, &pu, &converged);
    if (!converged) unconverged = 99994;
  }
  *estcl = 1.0 - (pl + pu);
  if (*thetau > *thetal) search.slope = static_cast<double>(kl - ku) / (*thetau - *thetal);
  search.tolerance = std::max(2.5e-6 * (*thetau - *thetal), eps10);
  if (exact) {
    const std::int64_t half = total / 2;
    *theta = total % 2 == 0 ? qel_walsh_order_statistic(s, count, half, half + 1, &seed, iwrk)
                            : qel_walsh_order_statistic(s, count, half + 1, half + 1, &seed, iwrk);
  } else if (total % 2 == 0) {
    bool c1 = true;
    bool c2 = true;
    const double a = search.limit(total / 2, kRankLower, nullptr, &c1);
    const double b = search.limit(total / 2, kRankUpper, nullptr, &c2);
    *theta = (a + b) * 0.5;
    if (!c1 || !c2) unconverged = 99993;
  } else {
    *theta = search.limit((total + 1) / 2, kRankLower, nullptr, &converged);
    if (!converged) unconverged = 99993;
  }
  if (unconverged == 99995) frame.fail_message<99995>();
  if (unconverged == 99994) frame.fail_message<99994>();
  if (unconverged == 99993) frame.fail_message<99993>();
  leave();
}

}  // namespace qel

using namespace qel;

extern "C" void g07eac(Qel_RankCIMethod method, int n, const double x[], double clevel, double *theta,
                       double *thetal, double *thetau, double *estcl, double *wlower, double *wupper,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g07eac";
  qel_public_routine<kG07eafFailures>(
      kName, fail,
      {{x, "x"},
       {theta, "theta"},
       {thetal, "thetal"},
       {thetau, "thetau"},
       {estcl, "estcl"},
       {wlower, "wlower"},
       {wupper, "wupper"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "method", method, {Qel_RCI_Exact, Qel_RCI_Approx}) ||
            !qel_check<QE_INT>(n >= 2, fail, kName, "n", n, "n >= 2"))
          return false;
        Workspace<double> wrk(4 * static_cast<std::int64_t>(n));
        Workspace<int> iwrk(3 * static_cast<std::int64_t>(n));
        if (!wrk || !iwrk) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        const char *letter = method == Qel_RCI_Exact ? "E" : "A";
        G07EAF(letter, 1, &n, x, &clevel, theta, thetal, thetau, estcl, wlower, wupper, wrk.get(), iwrk.get(),
               errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
