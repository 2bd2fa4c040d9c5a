// g08rbc and its by-reference worker G08RBF: the rank-regression model of
// g08rac when some responses are right-censored.  Within each sample the
// observations are ordered (a censored one after the uncensored ones of
// exactly its value); the scores are cumulative hazards (gamma <= 0.0001)
// or products of N / (N + gamma) over the risk sets, with their
// covariances, averaged over ties among the uncensored observations; the
// score vector, the information matrix and the estimates then follow as
// for uncensored samples.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "linalg/services.h"
#include "nonparam/g08/internal.h"
#include "nonparam/g08/rank_regression_routine.h"
#include "support/services.h"

namespace qel {

namespace {

// G08RBF checks its arguments, or in query mode only reports workspace lengths, and passes a valid
// call to qel_censored_rank_core. The core works through the samples one at a time in shared
// workspace. For each sample it copies the sample out, sets up the position and censoring tables
// in iwork, then calls qel_censored_rank_scores and then qel_censored_rank_ties, because the ties
// step reads the run counts, group tables and raw scores that the scores step leaves. A sample
// with no uncensored observation, or whose uncensored observations form one tie group, adds
// nothing and is counted; if every sample is like that the fit ends with kAllTied. at turns a
// 1-based (row, column) pair into a column-major offset.
inline std::ptrdiff_t at(std::int64_t i, std::int64_t j, std::int64_t ld) { return (j - 1) * ld + (i - 1); }

// Scores for gamma at or below this use cumulative hazards.
constexpr double kHazardGamma = 0.0001;

// The tables of one sample of m observations in the integer workspace,
// 1-based as laid out in the header.
struct SampleTables {
  // Layout from iw[0]: positions, then censoring codes by observation, then censored-run counts by
  // uncensored number, each m long, then (start, size) pairs of the tie groups from 3m on, all
  // within the 4 NMAX ints the core zeroes.
  int *iw;
  std::int64_t m;
  // The observation number (1-based) at sorted position r.
  int &pos(int r) const { return iw[r - 1]; }
  // The censoring code of observation k, where 0 means uncensored.
  int &cen(int k) const { return iw[m + k - 1]; }
  // The number of censored observations directly behind the u-th uncensored position.
  int &c(int u) const { return iw[2 * m + u - 1]; }
  int &group_start(int g) const { return iw[3 * m + 2 * g]; }  // g 0-based
  int &group_size(int g) const { return iw[3 * m + 2 * g + 1]; }
  // The first position whose observation is uncensored (m + 1: none).
  int first_uncensored() const {
    int r = 1;
    while (r <= m && cen(pos(r)) != 0) ++r;
    return r;
  }
};

}  // namespace

// Reorders the sample in place, keeping ysorted and the position table in step, then builds the
// run counts and tie groups in iwork and writes zin, eta and the packed covariance of every pair
// of observations; ngroups receives the number of tie groups. ysorted is read as ascending, and j
// must be the number of uncensored observations.
void qel_censored_rank_scores(double *ysorted, const int *m, int *irank, const int *j, const double *gamma,
                              const double *tol, double *zin, double *eta, double *vapvec, int *ngroups,
                              int *iwork) {
  const int n = *m;
  const int nj = *j;
  const double g = *gamma;
  const SampleTables t{iwork, n};
  const auto v = [&](std::int64_t a, std::int64_t b) -> double & { return vapvec[qel_rank_packed_at(a, b)]; };
  *ngroups = 0;

  // A censored observation goes after the uncensored ones of exactly its
  // value; irank counts the uncensored observations up to each position.
  int count = 0;
  // Example: three observations of value 3, censored, uncensored, uncensored. At r = 1 the
  // censored one swaps with position 2 (count 1), at r = 2 it swaps with position 3 (count 2), and
  // at r = 3 nothing follows, so it ends up last with count 2.
  for (int r = 1; r <= n; ++r) {
    if (t.cen(t.pos(r)) == 0) {
      ++count;
    } else {
      for (int s = r + 1; s <= n; ++s) {
        // The scan stops at the first larger value, so a censored observation never passes one of
        // a higher value.
        if (ysorted[s - 1] > ysorted[r - 1]) break;
        if (t.cen(t.pos(s)) == 0 && ysorted[s - 1] == ysorted[r - 1]) {
          std::swap(t.pos(r), t.pos(s));
          ++count;
          break;
        }
      }
    }
    // A censored observation before any uncensored one gets 0, and the covariance loop later uses
    // that to zero its entries.
    irank[t.pos(r) - 1] = count;
  }

  // f1 is where the risk sets begin; censored observations before it take no part in c, n0 or the
  // groups.
  const int f1 = t.first_uncensored();
  if (nj == 0 || f1 > n) {
    // No uncensored observation: every score and covariance is 0.
    for (int k = 0; k < n; ++k) zin[k] = eta[k] = 0.0;
    for (std::int64_t b = 1; b <= n; ++b)
      for (std::int64_t a = 1; a <= b; ++a) v(a, b) = 0.0;
    return;
  }

  // The censored runs behind each uncensored position.
  {
    // Counting starts at f1, which is uncensored, so u is at least 1 before c is touched. Example:
    // codes 0, 1, 1, 0 from f1 give c(1) = 2 and c(2) = 0.
    int u = 0;
    for (int r = f1; r <= n; ++r) {
      if (t.cen(t.pos(r)) == 0) {
        ++u;
        t.c(u) = 0;
      } else {
        ++t.c(u);
      }
    }
  }
  // The first risk set is every observation from f1 on, e.g. 5 with n = 6 and f1 = 2.
  const double n0 = static_cast<double>(n - f1 + 1);

  // Tie groups of the uncensored observations, each compared with its first
  // value and made contiguous: the censored observations between members
  // move behind the group's last member.
  for (int u = 1, r = f1; nj - u + 1 >= 2;) {
    // st and u0 are the position and uncensored number of the group's first member; the loop runs
    // while at least two uncensored observations remain, since one alone cannot tie.
    const int st = r, u0 = u;
    const double first = ysorted[st - 1];
    int size = 1;
    // Each next member sits one past the previous member's censored run. Every member is compared
    // with the first value, not the previous one, and the negated test also ends the group at a
    // NaN.
    for (int q = st, uu = u0; uu < nj; ++uu) {
      const int next = q + t.c(uu) + 1;
      if (!(std::fabs(first - ysorted[next - 1]) <= *tol)) break;
      ++size;
      q = next;
    }
    if (size >= 2) {
      for (int k = 1; k < size; ++k) {
        const int cnt = t.c(u0 + k - 1);
        if (cnt == 0) continue;
        // For member k behind a run of cnt censored observations, the member at from moves forward
        // to st + k, the run shifts one place back, its count passes to the last member's c, and
        // each shifted observation takes the moved member's irank.
        const int from = st + k + cnt;
        const double value = ysorted[from - 1];
        const int obs = t.pos(from);
        for (int s = from; s > st + k; --s) {
          ysorted[s - 1] = ysorted[s - 2];
          t.pos(s) = t.pos(s - 1);
          irank[t.pos(s) - 1] = irank[obs - 1];
        }
        ysorted[st + k - 1] = value;
        t.pos(st + k) = obs;
        t.c(u0 + k - 1) = 0;
        t.c(u0 + size - 1) += cnt;
      }
      t.group_start(*ngroups) = st;
      t.group_size(*ngroups) = size;
      ++*ngroups;
    }
    // The next start lies one past the last member's run, which now also holds the moved runs.
    u = u0 + size;
    r = st + size - 1 + t.c(u0 + size - 1) + 1;
  }

  // Example with no censoring and n0 = 3: risk sets 3, 2, 1 give h = 1/3, 5/6, 11/6 and q2 = 1/9,
  // 13/36, 49/36.
  if (!(g > kHazardGamma)) {
    // Cumulative hazards: sums of 1/N and 1/N^2 over the risk sets.
    double risk = n0, h = 0.0, q2 = 0.0;
    int u = 0;
    for (int r = 1; r <= n; ++r) {
      const int k = t.pos(r);
      if (t.cen(k) == 0) {
        ++u;
        h += 1.0 / risk;
        q2 += 1.0 / (risk * risk);
        // The risk set loses the uncensored observation and the censored run behind it.
        risk -= 1 + t.c(u);
      }
      // A censored observation keeps the hazard of the last uncensored one before it, or 0 before
      // f1. The covariance of positions r and s >= r is the q2 reached at r.
      zin[k - 1] = h;
      eta[k - 1] = h;
      for (int s = r; s <= n; ++s) v(k, t.pos(s)) = q2;
    }
    return;
  }

  // Products of N / (N + gamma) over the risk sets.
  const double inv = 1.0 / g;
  // pr is the running product over risk sets, and pu is its value at the latest uncensored
  // position.
  double pr = 1.0, risk = n0, pu = 1.0;
  int u = 0;
  for (int r = 1; r <= n; ++r) {
    const int k = t.pos(r);
    const bool k_censored = t.cen(k) != 0;
    if (!k_censored) {
      ++u;
      // Example with gamma = 1 and risk sets 3, 2, 1: pr = 3/4, then 1/2, then 1/4.
      pr = risk * pr / (risk + g);
      zin[k - 1] = pr;
      pu = pr;
      risk -= 1 + t.c(u);
    } else {
      // A censored observation scores (1 - pr) / gamma using the product reached so far.
      zin[k - 1] = (1.0 - pr) / g;
    }
    // For each position l up to r, the inner walk rebuilds products from the first risk set: pq
    // multiplies N / (N + 2 gamma), pa multiplies (N + gamma) / N starting from pr, and zz is the
    // score at the latest step.
    double pa = pr, pq = 1.0, nr = n0, zz = 0.0;
    int steps = 0;
    bool seen = false;
    for (int l = 1; l <= r; ++l) {
      const int kk = t.pos(l);
      // Observations before the first uncensored one (irank 0) have zero covariance with every
      // other observation.
      if (irank[kk - 1] == 0 || irank[k - 1] == 0) {
        v(kk, k) = 0.0;
        continue;
      }
      const bool kk_censored = t.cen(kk) != 0;
      // The walk steps at each l except where k is censored and kk's uncensored count equals the
      // steps already taken, or where k is uncensored and kk is censored. The risk set shrinks
      // only once an uncensored kk has been seen.
      if (!((k_censored && irank[kk - 1] == steps) || (!k_censored && kk_censored))) {
        if (seen && steps >= 1 && steps <= nj) nr -= 1 + t.c(steps);
        ++steps;
        pq = nr * pq / (nr + 2.0 * g);
        pa = (nr + g) * pa / nr;
        zz = zin[kk - 1];
      }
      // The factor 1 + 1/gamma - cen is 1/gamma for a censored observation and 1 + 1/gamma for an
      // uncensored one.
      v(kk, k) = (pa * pq - zz * pu) * (1.0 + inv - t.cen(kk)) * (1.0 + inv - t.cen(k));
      if (!kk_censored) seen = true;
    }
    // pq here comes from the walk's last step, taken at l = r.
    eta[k - 1] = k_censored ? (pr - pq) / g : pr - pq;
  }
}

// Replaces the scores within each tie group by transformed group means and the covariances by
// group averages, then spreads each group's averages over the covariances with other observations;
// with no groups it only transforms the uncensored scores. It must follow
// qel_censored_rank_scores, whose tables and raw scores it reads.
void qel_censored_rank_ties(double *zin, double *eta, double *vapvec, const int *m, const int *j,
                            const double *gamma, const int *ngroups, int *iwork) {
  const int n = *m;
  const int ng = *ngroups;
  const double g = *gamma;
  const bool products = g > kHazardGamma;
  const SampleTables t{iwork, n};
  const auto v = [&](std::int64_t a, std::int64_t b) -> double & { return vapvec[qel_rank_packed_at(a, b)]; };
  // With products, z becomes (1 - z)/gamma - z and e becomes (gamma + 1)e/gamma; with hazards, z
  // becomes z - 1 and e is unchanged. Example: gamma = 1, z = 0.5 gives 0.
  const auto tz = [&](double z) { return products ? (1.0 - z) / g - z : z - 1.0; };
  const auto te = [&](double e) { return products ? (g + 1.0) * e / g : e; };
  // Within a group the covariances are divided by w while averaged and multiplied back after; w is
  // 4 for gamma = 1 and 1 for hazards.
  const double w = products ? (1.0 / g + 1.0) * (1.0 / g + 1.0) : 1.0;

  if (ng == 0) {
    for (int k = 1; k <= n; ++k)
      if (t.cen(k) == 0) {
        zin[k - 1] = tz(zin[k - 1]);
        eta[k - 1] = te(eta[k - 1]);
      }
    return;
  }
  // When the first group holds all j uncensored observations nothing changes, and the core then
  // counts the sample as uninformative.
  if (t.group_size(0) == *j) return;

  const int f1 = t.first_uncensored();
  for (int grp = 0; grp < ng; ++grp) {
    const int st = t.group_start(grp);
    const int size = t.group_size(grp);
    const int en = st + size - 1;
    double zbar = 0.0, ebar = 0.0, vbar = 0.0;
    for (int r = st; r <= en; ++r) {
      const int k = t.pos(r);
      zbar += zin[k - 1];
      ebar += eta[k - 1];
      vbar += v(k, k) / w;
    }
    zbar /= size;
    ebar /= size;
    vbar /= size;
    // The spread about the mean, summed about it so that nothing cancels.
    double s2 = 0.0;
    for (int r = st; r <= en; ++r) {
      const double d = zin[t.pos(r) - 1] - zbar;
      s2 += d * d;
    }
    s2 /= size;
    double pairs = 0.0;
    for (int r = st; r <= en; ++r)
      for (int q = r + 1; q <= en; ++q) pairs += v(t.pos(r), t.pos(q)) / w;
    // The mean pairwise covariance less s2/(size - 1). Example: size 2 with raw scores 0.4 and 0.6
    // gives zbar 0.5, s2 = 0.01 and within = (pairs - 0.01) * w.
    const double within = (2.0 * pairs / (static_cast<double>(size) * (size - 1)) - s2 / (size - 1)) * w;
    for (int r = st; r <= en; ++r) {
      const int k = t.pos(r);
      zin[k - 1] = tz(zbar);
      eta[k - 1] = te(ebar);
      // The diagonal becomes the mean diagonal entry plus the spread of the scores.
      v(k, k) = (vbar + s2) * w;
      for (int q = r + 1; q <= en; ++q) v(k, t.pos(q)) = within;
    }
    // The blocks with the earlier groups become their means.
    for (int h = 0; h < grp; ++h) {
      const int st2 = t.group_start(h);
      const int en2 = st2 + t.group_size(h) - 1;
      double sum = 0.0;
      for (int a = st2; a <= en2; ++a)
        for (int r = st; r <= en; ++r) sum += v(t.pos(a), t.pos(r));
      const double mean = sum / (static_cast<double>(t.group_size(h)) * size);
      for (int a = st2; a <= en2; ++a)
        for (int r = st; r <= en; ++r) v(t.pos(a), t.pos(r)) = mean;
    }
    // Each untied uncensored observation and each censored run: its
    // covariances with the group become their mean over the group.
    const auto group_sum = [&](int obs) {
      double sum = 0.0;
      for (int r = st; r <= en; ++r) sum += v(obs, t.pos(r));
      return sum;
    };
    int next_group = 0;
    int u = 0;
    // The walk from f1 takes each tie group whole and each untied uncensored observation, then its
    // censored run c(u); after a group, u is its last member's number, so cb is the run that was
    // moved behind it.
    for (int r = f1; r <= n;) {
      int untied = 0;
      double s1 = 0.0;
      if (next_group < ng && t.group_start(next_group) == r) {
        r += t.group_size(next_group);
        u += t.group_size(next_group);
        ++next_group;
      } else {
        untied = t.pos(r);
        ++u;
        // Untied scores are transformed only on the first group's pass, so each is transformed
        // once.
        if (grp == 0) {
          zin[untied - 1] = tz(zin[untied - 1]);
          eta[untied - 1] = te(eta[untied - 1]);
        }
        s1 = group_sum(untied);
        ++r;
      }
      const int cb = t.c(u);
      // Every observation of the run gets the mean taken from the run's first observation.
      const double s2run = cb > 0 ? group_sum(t.pos(r)) : 0.0;
      for (int q = st; q <= en; ++q) {
        const int l = t.pos(q);
        if (untied != 0) v(untied, l) = s1 / size;
        for (int o = r; o < r + cb; ++o) v(t.pos(o), l) = s2run / size;
      }
      r += cb;
    }
  }
}

// Fits all samples into parest and parvar and returns kAllTied when no sample is informative,
// otherwise the outcome of qel_rank_regression_finish.
RankFitOutcome qel_censored_rank_core(const int *ns, const int *nv, const double *y, const int *ip, const double *x,
                                      const int *nx, const int *icen, const double *gamma, const int *nmax,
                                      const double *tol, double *parvar, const int *npvar, int *irank, double *zin,
                                      double *eta, double *vapvec, double *parest, double *work, int *iwork) {
  const int p = *ip;
  const std::int64_t ldx = *nx, lmax = *nmax;
  qel_rank_regression_clear(parvar, *npvar, p, parest);
  std::fill(iwork, iwork + 4 * lmax, 0);
  // work holds the sample's covariate rows (leading dimension nmax, p columns) and then its
  // responses, which is why G08RBF requires (p + 1) * nmax.
  double *xpart = work;
  double *ypart = work + lmax * p;
  int uninformative = 0;
  std::int64_t start = 1;
  for (int i = 0; i < *ns; ++i) {
    const int m = nv[i];
    const SampleTables t{iwork, m};
    qel_rank_sample_take(y, x, ldx, start, m, p, xpart, lmax, ypart, irank, zin);
    int nj = 0;
    for (int k = 1; k <= m; ++k) {
      // irank as left by qel_rank_sample_take is read as each observation's sorted position; the
      // scores step then overwrites irank with uncensored counts.
      t.pos(irank[k - 1]) = k;
      t.cen(k) = icen[start - 1 + k - 1];
      if (t.cen(k) == 0) ++nj;
    }
    int ngroups = 0;
    qel_censored_rank_scores(ypart, &m, irank, &nj, gamma, tol, zin, eta, vapvec, &ngroups, iwork);
    qel_censored_rank_ties(zin, eta, vapvec, &m, &nj, gamma, &ngroups, iwork);
    if (nj == 0 || (ngroups > 0 && t.group_size(0) == nj)) {
      ++uninformative;
    } else {
      // Identity ranks: the scores are held by observation.
      for (int k = 1; k <= m; ++k) iwork[k - 1] = k;
      const int ld = *nmax;
      qel_rank_regression_accumulate(zin, eta, vapvec, &m, iwork, xpart, &ld, parest, ip, parvar, npvar);
      qel_rank_regression_nan_sample(ypart, m, parest, p, parvar, *npvar);
    }
    start += m;
  }
  if (uninformative == *ns) return RankFitOutcome::kAllTied;
  return qel_rank_regression_finish(parest, parvar, npvar, ip, xpart, nmax, ypart);
}

// With mode 1 it only reports the lengths needed, (p + 1) * nmax doubles in work[0] and 4 * nmax
// ints in iwork[0]. Otherwise it checks the arguments in a fixed order, raises the first failure,
// and runs the core only when all checks pass; an all-tied or non-invertible outcome raises its
// own message.
void G08RBF(const int *mode, const int *ns, const int *nv, const int *nsum, const double *y, const int *ip,
            const double *x, const int *nx, const int *icen, const double *gamma, const int *nmax, const double *tol,
            double *parvar, const int *npvar, int *irank, double *zin, double *eta, double *vapvec, double *parest,
            double *work, const int *lwork, int *iwork, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG08rbfFailures> frame("G08RBF", errbuf, errbuf_len);
  const bool query = *mode == 1;
  // Set before the checks, so a query that fails a check still leaves 1 in work[0].
  if (query) work[0] = 1.0;
  const std::int64_t length = (static_cast<std::int64_t>(*ip) + 1) * *nmax;
  const auto checked = [&] {
    if (*ns < 1) return frame.fail_message<99994>(*ns), false;
    if (!(*tol > 0.0)) return frame.fail_message<99993>(*tol), false;
    if (*ip < 1) return frame.fail_message<99992>(*ip), false;
    if (*nmax <= *ip) return frame.fail_message<99991>(*nmax, *ip), false;
    if (*npvar < static_cast<std::int64_t>(*ip) + 1) return frame.fail_message<99990>(*npvar, *ip), false;
    if (*nx < *nsum) return frame.fail_message<99989>(*nx, *nsum), false;
    if (!(*gamma >= 0.0)) return frame.fail_message<99988>(*gamma), false;
    if (query) {
      work[0] = static_cast<double>(length);
      // 4 NMAX, held at INT_MAX when it does not fit: no allocator grants
      // INT_MAX ints.
      iwork[0] = static_cast<int>(std::min<std::int64_t>(4 * static_cast<std::int64_t>(*nmax), INT_MAX));
      return false;
    }
    // Example: p = 2 and nmax = 10 need lwork >= 30.
    if (*lwork < length) return frame.fail_message<99987>(length), false;
    const SampleSizes sizes = qel_rank_sample_sizes(nv, *ns);
    if (sizes.nonpositive > 0) return frame.fail_message<99999>(sizes.nonpositive), false;
    if (sizes.sum != *nsum) return frame.fail_message<99998>(sizes.sum, *nsum), false;
    if (sizes.largest != *nmax) return frame.fail_message<99997>(sizes.largest, *nmax), false;
    int bad_codes = 0;
    for (int i = 0; i < *nsum; ++i)
      if (icen[i] != 0 && icen[i] != 1) ++bad_codes;
    if (bad_codes > 0) return frame.fail_message<99996>(bad_codes), false;
    // A nonzero j is the 1-based column found constant, and the message shows that column's first
    // entry.
    if (const int j = qel_rank_constant_column(x, *nsum, *ip, *nx))
      return frame.fail_message<99995>(j, x[at(1, j, *nx)]), false;
    return true;
  };
  if (checked()) {
    const RankFitOutcome outcome = qel_censored_rank_core(ns, nv, y, ip, x, nx, icen, gamma, nmax, tol, parvar,
                                                          npvar, irank, zin, eta, vapvec, parest, work, iwork);
    if (outcome == RankFitOutcome::kAllTied) frame.fail_message<99986>();
    if (outcome == RankFitOutcome::kNotInvertible) frame.fail_message<99985>();
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g08rbc(Qel_StorageOrder order, int ns, const int nv[], const double y[], int p, const double x[],
                       int pdx, const int icen[], double gamma, int nmax, double tol, double parvar[], int pdparvar,
                       int irank[], double zin[], double eta[], double vapvec[], double parest[],
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g08rbc";
  const RankRegressionLayout layout{order, ns, nv, p, x, pdx, parvar, pdparvar};
  // The worker does not change nv: it gets the caller's.
  qel_rank_regression_routine<kG08rbfFailures>(
      kName, fail, layout, false,
      {{nv, "nv"},
       {y, "y"},
       {x, "x"},
       {icen, "icen"},
       {parvar, "parvar"},
       {irank, "irank"},
       {zin, "zin"},
       {eta, "eta"},
       {vapvec, "vapvec"},
       {parest, "parest"}},
      [&](const RankRegressionCall &c, char *errbuf, int *ifail) {
        G08RBF(&c.mode, &ns, c.nv, &c.nsum, y, &p, c.x, &c.nx, icen, &gamma, &nmax, &tol, c.parvar, &c.npvar,
               irank, zin, eta, vapvec, parest, c.work, &c.lwork, c.iwork, errbuf, kCodedErrorLength, ifail);
      });
}
