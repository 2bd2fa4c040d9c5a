// g08amc: the Mann-Whitney rank-sum test of two samples.  G08AHF (the
// statistic and its Normal approximation) and G08AJF (the exact
// distribution without ties) in both flavours, one body each; G08AKF (the
// exact distribution with ties, by the distribution of sums of random
// subsets of the doubled ranks).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "nonparam/g08/flavours.h"
#include "nonparam/g08/internal.h"

namespace qel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- The distribution without ties

// P(U <= c) for samples of n1 and n2 without ties.  The numbers of
// arrangements with U = s are the coefficients of the Gaussian binomial
// prod_{t=1..m} (1 - q^(M+t)) / (1 - q^t), M = max(n1, n2), m = min(n1, n2),
// kept up to degree c; g tracks their sum, the number of arrangements.  The
// counts and g are scaled by 2^-512 (exactly) whenever g grows past 2^512,
// so that large samples do not overflow (the number of arrangements of 600
// and 600 is about 1e359).  Multiplying by (1 - q^(M+t)) subtracts counts:
// near the middle of a large distribution the tail loses digits to it
// (6e-11 relatively at 2 standard deviations for samples of 520).
void rank_sum_cdf(int n1, int n2, std::int64_t c, double *p, double *w, std::int64_t lwrk) {
  if (c < 0) {
    *p = 0.0;
    return;
  }
  if (lwrk < c + 1) {
    *p = kNaN;
    return;
  }
  const std::int64_t big = std::max(n1, n2);
  const std::int64_t small = std::min(n1, n2);
  w[0] = 1.0;
  std::fill_n(w + 1, c, 0.0);
  constexpr double kRescale = 0x1p512;
  double g = 1.0;
  for (std::int64_t t = 1; t <= small; ++t) {
    g = g * static_cast<double>(big + t) / static_cast<double>(t);
    const std::int64_t top = std::min(t * big, c);
    for (std::int64_t s = top; s >= big + t; --s) w[s] -= w[s - big - t];
    for (std::int64_t s = t; s <= top; ++s) w[s] += w[s - t];
    if (g > kRescale) {
      for (std::int64_t s = 0; s <= top; ++s) w[s] = std::ldexp(w[s], -512);
      g = std::ldexp(g, -512);
    }
  }
  w[0] /= g;
  for (std::int64_t s = 1; s <= c; ++s) w[s] = w[s] / g + w[s - 1];
  *p = std::clamp(w[c], 0.0, 1.0);
}

// ---- The distribution with ties

struct SubsetSums {
  std::int64_t lo;  // sum of the m smallest values
  std::int64_t hi;  // sum of the m largest
};

SubsetSums subset_sums(const int *r, int n, int m) {
  SubsetSums s{0, 0};
  for (int j = 0; j < m; ++j) {
    s.lo += r[j];
    s.hi += r[n - 1 - j];
  }
  return s;
}

// P(S - lo_m <= offset) for S the sum of m of the n values r[0..n-1]
// (ascending integers) drawn at random without replacement.  Block j of w
// holds the distribution function of the sum of j values drawn from the
// values taken in so far, one entry per integer from lo_j (the sum of the j
// smallest) to hi_j (the j largest); aux holds the block starts and the
// highest offset each block reaches so far (entries above it are 1).
// Taking in the i-th value r_i, a sum of j values contains it with
// probability j / i: F_i(j, k) = (1 - j/i) F_(i-1)(j, k) + (j/i) F_(i-1)(j-1,
// k - (r_i - r_j)).
double subset_sum_cdf(const int *r, int n, int m, std::int64_t offset, double *w, int *aux) {
  if (offset < 0) return 0.0;
  const SubsetSums all = subset_sums(r, n, m);
  if (offset >= all.hi - all.lo) return 1.0;
  int *start = aux;
  int *reach = aux + m + 1;
  std::int64_t lo = 0, hi = 0, next = 0;
  for (int j = 0; j <= m; ++j) {
    start[j] = static_cast<int>(next);
    reach[j] = 0;
    next += hi - lo + 1;
    if (j < m) {
      lo += r[j];
      hi += r[n - 1 - j];
    }
  }
  std::fill_n(w, next, 1.0);
  for (int i = 1; i <= n; ++i) {
    const int ri = r[i - 1];
    for (int j = std::min(i, m); j >= 1; --j) {
      const int shift = ri - r[j - 1];
      reach[j] = reach[j - 1] + shift;
      double *fj = w + start[j];
      const double *below = w + start[j - 1];
      const double keep = static_cast<double>(i - j) / i;
      const double take = static_cast<double>(j) / i;
      for (int k = 0; k <= reach[j]; ++k) fj[k] = keep * fj[k] + (k >= shift ? take * below[k - shift] : 0.0);
    }
  }
  return std::clamp(w[start[m] + offset], 0.0, 1.0);
}

// r[0..n-1] := c - r[n-1-i] with c = r[0] + r[n-1]: the values reflected,
// still ascending and positive.  Reflecting twice gives the values back.
void reflect(int *r, int n) {
  const int c = r[0] + r[n - 1];
  std::reverse(r, r + n);
  for (int i = 0; i < n; ++i) r[i] = c - r[i];
}

// ---- The workers

constexpr ValueWorkerFailure kG08ahfValueFailures[] = {
    {1, " ** On entry, N1.lt.1 or N2.lt.1, N1 = %16ld , N2 = %16ld"},
    {2, " ** On entry, TAIL is not valid: TAIL = %1.1s"},
    // The failures that the checks of g08amc leave possible carry its reports.
    {.ierror = 3, .text = " ** Variance of the sample = %13.5e", .code = QE_G08AH_SAMP_IDEN},
    {.ierror = 4, .text = " ** Not enough memory to rank the pooled sample", .code = QE_ALLOC_FAIL},
};

constexpr ValueWorkerFailure kG08ajfValueFailures[] = {
    {1, " ** On entry, N1.lt.1 or N2.lt.1, N1 = %16ld , N2 = %16ld"},
    {2, " ** On entry, TAIL is not valid: TAIL = %1.1s"},
    {3, " ** On entry, U.lt.zero : U = %13.5e"},
    {4, " ** On entry, the workspace provided in WRK is not large enough.\n"
        "    LWRK was %16ld but should be at least %16ld"},
};

constexpr ValueWorkerFailure kG08akfFailures[] = {
    {1, " ** On entry, N1.lt.1 or N2.lt.1 : N1 = %16ld  and N2 = %16ld"},
    {2, " ** On entry, TAIL is not valid: TAIL = %1.1s"},
    {3, " ** On entry, U.lt.0.0 : U = %13.5e"},
    {4, " ** On entry, the workspace provided in WRK is not large enough.\n"
        "    LWRK was %16ld but should be at least %16ld"},
};

using G08ahf = TwinFrames<kG08ahfFailures, kG08ahfValueFailures>;
using G08ajf = TwinFrames<kG08ajfFailures, kG08ajfValueFailures>;

bool is_tail(char t) { return t == 'L' || t == 'U' || t == 'T'; }

// The statistic U, its standardised value and the Normal tail probability,
// the same in both flavours (`S`).
template <class S, class Frame>
void rank_sum_statistic_body(Frame &frame, int n1, const double *x, int n2, const double *y, const char *tail_text,
                             double *u, double *z, double *p, int *ties, double *ranks, double *wrk) {
  const char tail = qel_upper_letter(tail_text);
  if (n1 < 1 || n2 < 1) return fail_row<0>(frame, n1, n2);
  if (!is_tail(tail)) return fail_row_letter<1>(frame, tail_text[0]);
  const std::int64_t n = static_cast<std::int64_t>(n1) + n2;
  std::memcpy(wrk, x, static_cast<std::size_t>(n1) * sizeof(double));
  std::memcpy(wrk + n1, y, static_cast<std::size_t>(n2) * sizeof(double));
  double tie_sum = 0.0;
  if (!qel_rank_with_ties_int(wrk, ranks, static_cast<int>(n), 1, &tie_sum)) {
    // A caller that does not look at IFAIL finds no statistic.
    *u = *z = *p = kNaN;
    return fail_row<3>(frame);
  }
  *ties = tie_sum > 0.0 ? 1 : 0;
  double sum = 0.0;
  for (int i = 0; i < n1; ++i) sum += ranks[i];
  const double d1 = n1, d2 = n2, dn = static_cast<double>(n);
  *u = sum - d1 * (d1 + 1.0) / 2.0;
  // Four times the variance of U, n1 n2 [(N + 1) / 3 - 4T / (N (N - 1))].
  // With every value tied the correction is (N + 1) / 3 rounded once, as
  // the first term is, so the difference is exactly 0.
  double per_pair = (dn + 1.0) / 3.0;
  if (tie_sum > 0.0) per_pair -= 4.0 * tie_sum / (dn * (dn - 1.0));
  const double v = d1 * d2 * per_pair;
  if (tie_sum > 0.0 && !(v >= S::safe())) return fail_row<2>(frame, v);
  const double g = 2.0 * *u - d1 * d2;
  const double sv = std::sqrt(v);
  if (std::isnan(g)) {
    *z = *p = kNaN;
    return;
  }
  *z = g > 0.0 ? (g - 1.0) / sv : (g < 0.0 ? (g + 1.0) / sv : 0.0);
  // The upper tails are taken as lower tails of the negated arguments.
  if (tail == 'L')
    *p = S::normal_lower((g + 1.0) / sv);
  else if (tail == 'U')
    *p = S::normal_lower(-(g - 1.0) / sv);
  else
    *p = 2.0 * S::normal_lower(-std::fabs(*z));
}

// n1 n2 / 2 + 1: the doubles of the exact distribution without ties.
std::int64_t untied_workspace(int n1, int n2) { return static_cast<std::int64_t>(n1) * n2 / 2 + 1; }

// The exact tail probability without ties, the same in both flavours; with
// size_query set (the by-reference MODE 1) only wrk[0] is set, to 1 and,
// when the arguments are valid, to the workspace size.
template <class Frame>
void rank_sum_exact_body(Frame &frame, bool size_query, int n1, int n2, const char *tail_text, double u, double *p,
                         double *wrk, int lwrk) {
  if (size_query) wrk[0] = 1.0;
  const char tail = qel_upper_letter(tail_text);
  if (n1 < 1 || n2 < 1) return fail_row<0>(frame, n1, n2);
  if (!is_tail(tail)) return fail_row_letter<1>(frame, tail_text[0]);
  if (!(u >= 0.0)) return fail_row<2>(frame, u);
  const std::int64_t needed = untied_workspace(n1, n2);
  if (size_query) {
    wrk[0] = static_cast<double>(needed);
    return;
  }
  if (lwrk < needed) return fail_row<3>(frame, lwrk, needed);
  const std::int64_t d = static_cast<std::int64_t>(n1) * n2;
  // u above its largest value d counts as d + 1 (the tails are then 0 or 1).
  const std::int64_t e = u > static_cast<double>(d) ? d + 1 : static_cast<std::int64_t>(u);
  auto cdf = [&](std::int64_t k) {
    double value = 0.0;
    rank_sum_cdf(n1, n2, k, &value, wrk, lwrk);
    return value;
  };
  if (tail == 'L') {
    *p = e == d ? 1.0 : (2 * e > d ? 1.0 - cdf(d - e - 1) : cdf(e));
  } else if (tail == 'U') {
    *p = e == 0 ? 1.0 : (2 * e < d ? 1.0 - cdf(e - 1) : cdf(d - e));
  } else {
    const double two = 2.0 * cdf(2 * e > d ? d - e : e);
    *p = two > 1.0 ? 1.0 : two;
  }
}

}  // namespace

void qel_rank_sum_cdf(int n1, int n2, int c, double *p, double *wrk, int lwrk) {
  rank_sum_cdf(n1, n2, c, p, wrk, lwrk);
}

void qel_rank_sum_cdf_f(const int *n1, const int *n2, const int *c, double *p, double *wrk, const int *lwrk) {
  rank_sum_cdf(*n1, *n2, *c, p, wrk, *lwrk);
}

std::int64_t qel_rank_sum_ties_workspace(int n1, int n2) {
  const std::int64_t n = static_cast<std::int64_t>(n1) + n2;
  const std::int64_t m = std::min(n1, n2);
  // Beyond 2^62 the size cannot be had anyway; it is not formed.
  const double estimate = static_cast<double>(m) * static_cast<double>(m + 1) * static_cast<double>(n);
  if (!(estimate < 0x1p62)) return INT64_MAX;
  return m * ((m + 1) * n + 1) - (m + 1) * (2 * m + 1) * m / 3 + 1;
}

void qel_rank_sum_cdf_ties(int a, int b, int *iw, int n, std::int64_t c, double *p, double *wrk,
                           std::int64_t lwrk) {
  if (lwrk < qel_rank_sum_ties_workspace(a, b)) {
    *p = kNaN;
    return;
  }
  const int m = std::min(a, b);
  std::int64_t total = 0;
  for (int i = 0; i < n; ++i) total += iw[i];
  const SubsetSums sums = subset_sums(iw, n, m);
  const std::int64_t aa = static_cast<std::int64_t>(a) * (a + 1);
  const std::int64_t largest = a < b ? sums.hi - aa : total - sums.lo - aa;
  if (c >= largest) {
    *p = 1.0;
    return;
  }
  int *aux = iw + n;
  if (a < b) {
    *p = subset_sum_cdf(iw, n, m, c + aa - sums.lo, wrk, aux);
    return;
  }
  // The size-a sample is the larger: 2 U_a <= c when the other sample, of
  // m values, sums to at least total - a (a + 1) - c.  That upper tail is
  // the lower tail of the reflected values, so no probability near 1 is
  // subtracted from 1.
  const std::int64_t at_least = total - aa - c;
  reflect(iw, n);
  *p = subset_sum_cdf(iw, n, m, sums.hi - at_least, wrk, aux);
  reflect(iw, n);
}

void G08AHF(const int *n1, const double *x, const int *n2, const double *y, const char *tail, int tail_len,
            double *u, double *z, double *p, int *ties, double *ranks, double *wrk, char *errbuf, int errbuf_len,
            int *ifail) {
  qel_check_char_length(errbuf_len, kCodedErrorLength);
  qel_check_char_length(tail_len, 1);
  G08ahf::run_ref("G08AHF", errbuf, errbuf_len, ifail, [&](auto &frame) {
    rank_sum_statistic_body<RankTestRefFlavour>(frame, *n1, x, *n2, y, tail, u, z, p, ties, ranks, wrk);
  });
}

void G08AJF(const int *mode, const int *n1, const int *n2, const char *tail, int tail_len, const double *u,
            double *p, double *wrk, const int *lwrk, char *errbuf, int errbuf_len, int *ifail) {
  qel_check_char_length(errbuf_len, kCodedErrorLength);
  qel_check_char_length(tail_len, 1);
  G08ajf::run_ref("G08AJF", errbuf, errbuf_len, ifail, [&](auto &frame) {
    rank_sum_exact_body(frame, *mode == 1, *n1, *n2, tail, *u, p, wrk, *lwrk);
  });
}

namespace byval {

void G08AHF(int n1, const double *x, int n2, const double *y, const char *tail, double *u, double *z, double *p,
            int *ties, double *ranks, double *wrk, int *ifail, int /*tail_len*/) {
  G08ahf::run_value("G08AHF", ifail, [&](auto &frame) {
    rank_sum_statistic_body<RankTestValueFlavour>(frame, n1, x, n2, y, tail, u, z, p, ties, ranks, wrk);
  });
}

void G08AJF(int n1, int n2, const char *tail, double u, double *p, double *wrk, int lwrk, int *ifail,
            int /*tail_len*/) {
  G08ajf::run_value("G08AJF", ifail,
                    [&](auto &frame) { rank_sum_exact_body(frame, false, n1, n2, tail, u, p, wrk, lwrk); });
}

void G08AKF(int n1, int n2, const char *tail_text, const double *ranks, double u, double *p, double *wrk, int lwrk,
            int *iwrk, int *ifail, int /*tail_len*/) {
  ValueWorkerFrame<kG08akfFailures> frame("G08AKF");
  [&] {
    const char tail = qel_upper_letter(tail_text);
    if (n1 < 1 || n2 < 1) return frame.fail_row<0>(n1, n2);
    if (!is_tail(tail)) return fail_row_letter<1>(frame, tail_text[0]);
    if (!(u >= 0.0)) return frame.fail_row<2>(u);
    const std::int64_t needed = qel_rank_sum_ties_workspace(n1, n2);
    if (lwrk < needed) return frame.fail_row<3>(lwrk, needed);
    // The workspace was large enough, so n1 + n2 fits an int.
    const int n = n1 + n2;
    for (int i = 0; i < n; ++i) {
      if (std::isnan(ranks[i])) {
        *p = kNaN;
        return;
      }
      iwrk[i] = static_cast<int>(std::llround(2.0 * ranks[i]));
    }
    RankTestValueFlavour::sort(iwrk, n);
    const std::int64_t d = static_cast<std::int64_t>(n1) * n2;
    // 2u above its largest value 2d counts as 2d + 1.
    const std::int64_t twice_u = 2.0 * u > 2.0 * static_cast<double>(d) ? 2 * d + 1 : std::llround(2.0 * u);
    auto lower = [&] {
      double value = 0.0;
      qel_rank_sum_cdf_ties(n1, n2, iwrk, n, twice_u, &value, wrk, lwrk);
      return value;
    };
    auto upper = [&] {
      double value = 0.0;
      qel_rank_sum_cdf_ties(n2, n1, iwrk, n, 2 * d - twice_u, &value, wrk, lwrk);
      return value;
    };
    if (tail == 'L') {
      *p = lower();
    } else if (tail == 'U') {
      *p = upper();
    } else {
      const double two = 2.0 * (twice_u <= d ? lower() : upper());
      *p = two > 1.0 ? 1.0 : two;
    }
  }();
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g08amc(int n1, const double x[], int n2, const double y[], Qel_TailKind tail, Qel_ProbMethod exact,
                       double *u, double *z, double *p, QelErrorRecord *fail) {
  constexpr const char *kName = "g08amc";
  qel_clear_record(fail);
  const bool data = n1 >= 1 && n2 >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", n1 >= 1}, {y, "y", n2 >= 1}, {u, "u", data}, {z, "z", data}, {p, "p", data}}))
    return;
  if (!qel_int_at_least(fail, kName, "n1", n1, 1, "1") || !qel_int_at_least(fail, kName, "n2", n2, 1, "1") ||
      !qel_enum_in(fail, kName, "tail", tail, {Qel_LowerTail, Qel_UpperTail, Qel_TwoTail}) ||
      !qel_enum_in(fail, kName, "exact", exact, {Qel_CompProbExact, Qel_CompProbApprox}))
    return;
  const std::int64_t n = static_cast<std::int64_t>(n1) + n2;
  Workspace<double> ranks(n);
  int ties = 0;
  {
    Workspace<double> pooled(n);
    if (!ranks || !pooled) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return;
    }
    const char *letter = tail == Qel_LowerTail ? "L" : (tail == Qel_UpperTail ? "U" : "T");
    int ifail = 1;
    byval::G08AHF(n1, x, n2, y, letter, u, z, p, &ties, ranks.get(), pooled.get(), &ifail);
    if (!qel_ifail_succeeded<kG08ahfValueFailures>(fail, kName, ifail)) return;
  }
  // A NaN statistic has no exact probability; p stays NaN.
  if (exact == Qel_CompProbExact && !std::isnan(*u)) {
    const char *letter = tail == Qel_LowerTail ? "L" : (tail == Qel_UpperTail ? "U" : "T");
    double exact_p = 0.0;
    int ifail = 1;
    if (ties == 1) {
      const std::int64_t size = qel_rank_sum_ties_workspace(n1, n2);
      Workspace<double> wrk(size);
      Workspace<int> iwrk(2 * n + 2);
      if (!wrk || !iwrk) {
        qel_report<QE_ALLOC_FAIL>(fail, kName);
        return;
      }
      byval::G08AKF(n1, n2, letter, ranks.get(), *u, &exact_p, wrk.get(), static_cast<int>(size), iwrk.get(), &ifail);
    } else {
      const std::int64_t size = untied_workspace(n1, n2);
      Workspace<double> wrk(size);
      if (!wrk) {
        qel_report<QE_ALLOC_FAIL>(fail, kName);
        return;
      }
      byval::G08AJF(n1, n2, letter, *u, &exact_p, wrk.get(), static_cast<int>(size), &ifail);
    }
    // The exact distributions cannot fail after the checks above.
    if (!qel_ifail_succeeded<kNoPlainFailures>(fail, kName, ifail)) return;
    *p = exact_p;
  }
  qel_report_success(kName, fail);
}
