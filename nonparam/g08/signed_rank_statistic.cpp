// g08agc: the Wilcoxon signed-rank test of location, with its worker
// G08AGF in both flavours (one body) and the exact distribution of a sum of
// randomly signed integer ranks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "nonparam/g08/flavours.h"
#include "nonparam/g08/internal.h"

namespace qel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The most non-zero differences for which the exact distribution is used.
constexpr int kMaxExact = 80;

// F[0..a] := P(T <= s), built one term at a time: adding a term v halves the
// distribution and adds its copy shifted by v.  Entries above the largest
// sum so far stay 1.  Once a term exceeds a, T <= a needs every remaining
// term absent.
double signed_rank_cdf_on(int n1, const int *iw, int a, double *f) {
  std::fill_n(f, static_cast<std::size_t>(a) + 1, 1.0);
  std::int64_t reach = 0;
  for (int i = 0; i < n1; ++i) {
    const int v = iw[i];
    if (v > a) {
      f[a] = std::ldexp(f[a], -(n1 - i));
      break;
    }
    reach += v;
    for (std::int64_t s = std::min<std::int64_t>(reach, a); s >= 0; --s)
      f[s] = s >= v ? 0.5 * f[s] + 0.5 * f[s - v] : 0.5 * f[s];
  }
  return std::clamp(f[a], 0.0, 1.0);
}

void signed_rank_cdf(int n1, const int *iw, int a, double *p) {
  if (a < 0) {
    *p = 0.0;
    return;
  }
  if (a <= kSignedRankTableTop) {
    double table[kSignedRankTableTop + 1];
    *p = signed_rank_cdf_on(n1, iw, a, table);
    return;
  }
  Workspace<double> table(static_cast<std::int64_t>(a) + 1);
  *p = table ? signed_rank_cdf_on(n1, iw, a, table.get()) : kNaN;
}

constexpr ValueWorkerFailure kG08agfValueFailures[] = {
    {1, " ** On entry, TAIL is not valid: TAIL = %1.1s"},
    {1, " ** On entry, ZEROS is not valid: ZEROS = %1.1s"},
    {2, " ** On entry, N.lt.1 : N = %16ld"},
    // The failures that the checks of g08agc leave possible carry its reports.
    {.ierror = 3, .text = " ** All elements of the sample equal XME, i.e. (Variance = 0)", .code = QE_G08AG_SAMP_IDEN},
    {.ierror = 4, .text = " ** Not enough memory to rank the differences", .code = QE_ALLOC_FAIL},
};

using G08agf = TwinFrames<kG08agfFailures, kG08agfValueFailures>;


// The exact tail probability from the integer ranks iw[0..n1-1] of the
// non-zero differences (ascending), the integer statistic wi and its
// largest value mi; every argument of F lies in [0, mi / 2].
double exact_signed_rank_tail(char tail, int n1, const int *iw, std::int64_t wi, std::int64_t mi) {
  auto cdf = [&](std::int64_t a) {
    double p = 0.0;
    signed_rank_cdf(n1, iw, static_cast<int>(a), &p);
    return p;
  };
  if (tail == 'L') {
    if (wi == mi) return 1.0;
    return 2 * wi <= mi ? cdf(wi) : 1.0 - cdf(mi - wi - 1);
  }
  if (tail == 'U') {
    if (wi == 0) return 1.0;
    return 2 * wi > mi ? cdf(mi - wi) : 1.0 - cdf(wi - 1);
  }
  const double p = 2.0 * cdf(2 * wi <= mi ? wi : mi - wi);
  return p > 1.0 ? 1.0 : p;
}

// The signed-rank worker, the same in both flavours (`S`) on one of the
// twin frames.  wrk holds |x - xme|, the ranks and the signs, n each.
template <class S, class Frame>
void signed_rank_body(Frame &frame, int n, const double *x, double xme, char tail_letter, char zeros_letter,
                      double *w, double *z, double *p, int *n1, double *wrk) {
  const char tail = qel_upper_letter(&tail_letter);
  const char zeros = qel_upper_letter(&zeros_letter);
  if (tail != 'L' && tail != 'U' && tail != 'T') return fail_row_letter<0>(frame, tail_letter);
  if (zeros != 'Y' && zeros != 'N') return fail_row_letter<1>(frame, zeros_letter);
  if (n < 1) return fail_row<2>(frame, n);
  const std::ptrdiff_t nn = n;
  double *absolute = wrk;
  double *rank = wrk + nn;
  double *sign = wrk + 2 * nn;
  std::int64_t nz = 0;
  bool nan = false;
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    const double d = x[i] - xme;
    absolute[i] = std::fabs(d);
    if (d > 0.0) {
      sign[i] = 1.0;
    } else if (d < 0.0) {
      sign[i] = -1.0;
    } else if (d == 0.0) {
      sign[i] = 0.0;
      ++nz;
    } else {
      sign[i] = kNaN;  // a difference without a sign
      nan = true;
    }
  }
  if (nz == n) return fail_row<3>(frame);
  double tie_sum = 0.0;
  if (!qel_rank_with_ties_int(absolute, rank, n, 1, &tie_sum)) {
    // A caller that does not look at IFAIL finds no statistic.
    *w = *z = *p = kNaN;
    return fail_row<4>(frame);
  }
  const double dnz = static_cast<double>(nz);
  const double tie_sum_nonzero = tie_sum - dnz * (dnz * dnz - 1.0) / 12.0;
  const std::int64_t nonzero = n - nz;
  *n1 = static_cast<int>(nonzero);
  const bool exclude_zeros = zeros == 'N';
  double sum = 0.0;
  bool whole_ranks = true;
  for (std::ptrdiff_t i = 0; i < nn; ++i) {
    if (exclude_zeros) rank[i] -= dnz;
    if (sign[i] > 0.0) sum += rank[i];
    if (sign[i] != 0.0 && rank[i] != std::floor(rank[i])) whole_ranks = false;
  }
  if (nan) {
    *w = *z = *p = kNaN;
    return;
  }
  *w = sum;
  const std::int64_t n64 = n;
  std::int64_t m;
  double v;
  if (exclude_zeros) {
    const double d1 = static_cast<double>(nonzero);
    m = nonzero * (nonzero + 1) / 2;
    v = (2.0 * d1 + 1.0) * d1 * (d1 + 1.0) / 6.0;
  } else {
    const double dn = n;
    m = (n64 * (n64 + 1) - nz * (nz + 1)) / 2;
    v = (2.0 * dn + 1.0) * dn * (dn + 1.0) / 6.0 - (2.0 * dnz + 1.0) * dnz * (dnz + 1.0) / 6.0;
  }
  const double dm = static_cast<double>(m);
  const double d = 2.0 * sum - dm;
  const double corrected = d > 0.0 ? d - 1.0 : (d < 0.0 ? d + 1.0 : 0.0);
  const double s = std::sqrt(v - tie_sum_nonzero);
  *z = corrected / s;
  // Ranks that are not all whole numbers are doubled, which makes every
  // quantity an integer and leaves the probabilities as they are.
  const std::int64_t scale = whole_ranks ? 1 : 2;
  const std::int64_t mi = scale * m;
  if (nonzero <= kMaxExact && mi / 2 <= kSignedRankTableTop) {
    int iw[kMaxExact];
    int j = 0;
    for (std::ptrdiff_t i = 0; i < nn; ++i)
      if (sign[i] != 0.0) iw[j++] = static_cast<int>(std::llround(static_cast<double>(scale) * rank[i]));
    S::sort(iw, j);
    const std::int64_t wi = std::llround(static_cast<double>(scale) * sum);
    *p = exact_signed_rank_tail(tail, j, iw, wi, mi);
    return;
  }
  // The upper tails are taken as lower tails of the negated arguments.
  if (tail == 'L') {
    *p = sum == dm ? 1.0 : S::normal_lower((d + 1.0) / s);
  } else if (tail == 'U') {
    *p = sum == 0.0 ? 1.0 : S::normal_lower(-(d - 1.0) / s);
  } else {
    *p = 2.0 * S::normal_lower(-std::fabs(*z));
  }
}

}  // namespace

void qel_signed_rank_cdf(int n1, const int *iw, int a, double *p) { signed_rank_cdf(n1, iw, a, p); }

void qel_signed_rank_cdf_f(const int *n1, const int *iw, const int *a, double *p) {
  signed_rank_cdf(*n1, iw, *a, p);
}

void G08AGF(const int *n, const double *x, const double *xme, const char *tail, int tail_len, const char *zeros,
            int zeros_len, double *w, double *z, double *p, int *n1, double *wrk, char *errbuf, int errbuf_len,
            int *ifail) {
  qel_check_char_length(errbuf_len, kCodedErrorLength);
  qel_check_char_length(zeros_len, 1);
  qel_check_char_length(tail_len, 1);
  G08agf::run_ref("G08AGF", errbuf, errbuf_len, ifail, [&](auto &frame) {
    signed_rank_body<RankTestRefFlavour>(frame, *n, x, *xme, tail[0], zeros[0], w, z, p, n1, wrk);
  });
}

namespace byval {

int G08AGF(int n, const double *x, double xme, const char *tail, const char *zeros, double *w, double *z, double *p,
           int *n1, double *wrk, int *ifail, int /*tail_len*/, int /*zeros_len*/) {
  G08agf::run_value("G08AGF", ifail, [&](auto &frame) {
    signed_rank_body<RankTestValueFlavour>(frame, n, x, xme, tail[0], zeros[0], w, z, p, n1, wrk);
  });
  return *ifail;
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g08agc(int n, const double x[], double xme, Qel_TailKind tail, Qel_SignZerosKind zeros, double *w,
                       double *z, double *p, int *n1, QelErrorRecord *fail) {
  constexpr const char *kName = "g08agc";
  qel_clear_record(fail);
  const bool data = n >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", data}, {w, "w", data}, {z, "z", data}, {p, "p", data}, {n1, "n1", data}}))
    return;
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1") ||
      !qel_enum_in(fail, kName, "tail", tail, {Qel_LowerTail, Qel_UpperTail, Qel_TwoTail}) ||
      !qel_enum_in(fail, kName, "zeros", zeros, {Qel_IncSignZerosY, Qel_IncSignZerosN}))
    return;
  Workspace<double> wrk(3 * static_cast<std::int64_t>(n));
  if (!wrk) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  const char *tail_letter = tail == Qel_LowerTail ? "L" : (tail == Qel_UpperTail ? "U" : "T");
  const char *zeros_letter = zeros == Qel_IncSignZerosY ? "Y" : "N";
  int ifail = 1;
  byval::G08AGF(n, x, xme, tail_letter, zeros_letter, w, z, p, n1, wrk.get(), &ifail);
  if (qel_ifail_succeeded<kG08agfValueFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
