// g08rac and its by-reference worker G08RAF: the linear model fitted to the
// ranks of the responses within each of several samples.  The score vector
// T = X'a and the information matrix M = X'(B - A)X are summed over the
// samples from the scores a of the ranks under the chosen error
// distribution; then b = M^-1 T, its standard errors, the standardised
// estimates and the score statistic T'M^-1 T.  The accumulation and the
// final step also serve the censored-data routine.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "basicstats/services.h"
#include "foundation/elementary.h"
#include "linalg/services.h"
#include "nonparam/g08/internal.h"
#include "nonparam/g08/rank_regression_routine.h"
#include "support/services.h"

namespace qel {

namespace {

// Element (i, j), 1-based, of a column-major array with leading dimension ld.
inline std::ptrdiff_t at(std::int64_t i, std::int64_t j, std::int64_t ld) { return (j - 1) * ld + (i - 1); }

}  // namespace

void qel_rank_scores(double *zin, double *eta, double *vapvec, const int *n, const int *idist) {
  const int nn = *n;
  const double np1 = static_cast<double>(nn) + 1.0;
  switch (*idist) {
    case 1: {
      QelCodedError errbuf = {};
      int inner = 0;
      G01DBF(n, zin, errbuf, kCodedErrorLength, &inner);
      double sumsq = 0.0;
      for (int i = 0; i < nn; ++i) {
        sumsq += zin[i] * zin[i];
        eta[i] = 1.0;
      }
      // The expected largest and second largest order statistics; a sample
      // of one needs neither.
      const double *exp1 = zin + (nn - 1);
      const double *exp2 = nn > 1 ? zin + (nn - 2) : exp1;
      inner = 0;
      G01DCF(n, exp1, exp2, &sumsq, vapvec, errbuf, kCodedErrorLength, &inner);
      break;
    }
    case 2: {
      // The denominator in floating point: (n + 1)^2 (n + 2) leaves the int
      // range from n = 1290.
      const double denom = np1 * np1 * (np1 + 1.0);
      for (std::int64_t i = 1; i <= nn; ++i) {
        zin[i - 1] = 2.0 * static_cast<double>(i) / np1 - 1.0;
        for (std::int64_t j = 1; j <= i; ++j)
          vapvec[qel_rank_packed_at(j, i)] =
              4.0 * static_cast<double>(j) * (np1 - static_cast<double>(i)) / denom;
        eta[i - 1] = np1 * vapvec[qel_rank_packed_at(i, i)] / 2.0;
      }
      break;
    }
    case 3: {
      double s1 = 0.0;
      double s2 = 0.0;
      for (std::int64_t i = 1; i <= nn; ++i) {
        const double r = static_cast<double>(nn - i + 1);
        s1 += 1.0 / (r * r);
        s2 += 1.0 / r;
        zin[i - 1] = s2 - 1.0;
        eta[i - 1] = s2;
        // V(l, i) = S1(i) for every l >= i.
        for (std::int64_t l = i; l <= nn; ++l) vapvec[qel_rank_packed_at(i, l)] = s1;
      }
      break;
    }
    case 4: {
      // E = exp(-0.6931471805 n), with the constant as the method stores
      // it, not the full-precision ln 2.  cb = E C(n, i - 1) and cs = E
      // times the sum of C(n, k), k < i: binomial probabilities, which stay
      // in range although C(n, k) overflows from n = 1030 and E underflows
      // from n = 1075; so E C(n, k) is carried as frac 2^expo.
      // E = 2^-whole exp(whole ln 2 - 0.6931471805 n), the exponent formed
      // from ln 2 in two parts so that it carries no rounding of the
      // product 0.6931471805 n (whole - n is a small integer, and the
      // stored constant lies so close to ln 2 that their difference is
      // exact).
      constexpr double kLn2Hi = 0.69314718055994528623;
      constexpr double kLn2Lo = 2.3190468138462996e-17;
      constexpr double kRate = 0.6931471805;
      const double whole = std::floor(kRate * nn / kLn2Hi);
      double frac = math::exp((whole - nn) * kLn2Hi + nn * (kLn2Hi - kRate) + whole * kLn2Lo);
      int expo = -static_cast<int>(whole);
      double cs = 0.0;
      for (int i = 1; i <= nn / 2; ++i) {
        const double cb = std::ldexp(frac, expo);
        cs += cb;
        zin[nn - i] = 1.0 - 2.0 * cs;
        eta[nn - i] = 2.0 * (nn - i + 1) * cb;
        zin[i - 1] = -zin[nn - i];
        eta[i - 1] = eta[nn - i];
        int shift = 0;
        frac = std::frexp(frac * (nn - i + 1) / i, &shift);
        expo += shift;
      }
      if (nn % 2 == 1) {
        const int q = (nn + 1) / 2;
        zin[q - 1] = 0.0;
        eta[q - 1] = 2.0 * q * std::ldexp(frac, expo);
      }
      for (std::int64_t i = 1; i <= nn; ++i)
        for (std::int64_t j = 1; j <= i; ++j) {
          const double zi = zin[i - 1], zj = zin[j - 1];
          vapvec[qel_rank_packed_at(j, i)] = 1.0 - zi + zj - zi * zj;
        }
      break;
    }
    default:
      break;
  }
}

void qel_rank_score_ties(double *zin, double *eta, double *vapvec, const double *ysorted, const int *n,
                         const double *tol, int *groups) {
  const int m = *n;
  qel_ivec_fill(m, 0, groups, 1);
  // The groups: each value is compared with its group's first value.
  int ngroups = 0;
  for (int i0 = 1; i0 < m;) {
    int i = i0 + 1;
    while (i <= m && std::fabs(ysorted[i0 - 1] - ysorted[i - 1]) <= *tol) ++i;
    const int size = i - i0;
    if (size >= 2) {
      groups[2 * ngroups] = i0;
      groups[2 * ngroups + 1] = size;
      ++ngroups;
    }
    i0 = i;
  }
  if (ngroups == 0 || groups[1] == m) return;

  const auto v = [&](std::int64_t i, std::int64_t j) -> double & { return vapvec[qel_rank_packed_at(i, j)]; };
  for (int g = 0; g < ngroups; ++g) {
    const int st = groups[2 * g];
    const int c = groups[2 * g + 1];
    const int en = st + c - 1;
    double zbar = 0.0, ebar = 0.0, vbar = 0.0;
    for (int k = st; k <= en; ++k) {
      zbar += zin[k - 1];
      ebar += eta[k - 1];
      vbar += v(k, k);
    }
    zbar /= c;
    ebar /= c;
    vbar /= c;
    // The spread of the group's scores about their mean, summed in one
    // pass about the mean so that nothing cancels.
    double s2 = 0.0;
    for (int k = st; k <= en; ++k) s2 += (zin[k - 1] - zbar) * (zin[k - 1] - zbar);
    s2 /= c;
    double pairs = 0.0;
    for (int k = st; k <= en; ++k)
      for (int l = k + 1; l <= en; ++l) pairs += v(k, l);
    const double w = 2.0 * pairs / (static_cast<double>(c) * (c - 1)) - s2 / (c - 1);
    for (int k = st; k <= en; ++k) {
      zin[k - 1] = zbar;
      eta[k - 1] = ebar;
      v(k, k) = vbar + s2;
      for (int l = k + 1; l <= en; ++l) v(k, l) = w;
    }
    // The blocks with the later groups become their means.
    for (int h = g + 1; h < ngroups; ++h) {
      const int st2 = groups[2 * h];
      const int en2 = st2 + groups[2 * h + 1] - 1;
      double sum = 0.0;
      for (int k = st; k <= en; ++k)
        for (int l = st2; l <= en2; ++l) sum += v(k, l);
      const double mean = sum / (static_cast<double>(c) * groups[2 * h + 1]);
      for (int k = st; k <= en; ++k)
        for (int l = st2; l <= en2; ++l) v(k, l) = mean;
    }
    // Each untied rank's covariances with the group become their mean.
    // The groups are in ascending order: h follows the first group that
    // does not end before rank j.
    for (int j = 1, h = 0; j <= m; ++j) {
      while (h < ngroups && j >= groups[2 * h] + groups[2 * h + 1]) ++h;
      if (h < ngroups && j >= groups[2 * h]) continue;
      double sum = 0.0;
      for (int k = st; k <= en; ++k) sum += v(k, j);
      const double mean = sum / c;
      for (int k = st; k <= en; ++k) v(k, j) = mean;
    }
  }
}

void qel_rank_regression_accumulate(const double *zin, const double *eta, const double *vapvec, const int *m,
                                    const int *rank, const double *xs, const int *ldxs, double *t, const int *p,
                                    double *mmat, const int *ldm) {
  const int mm = *m, pp = *p;
  const std::int64_t lx = *ldxs, lm = *ldm;
  const auto xv = [&](int k, int l) { return xs[at(k, l, lx)]; };
  for (int l = 1; l <= pp; ++l) {
    double sum = 0.0;
    for (int k = 1; k <= mm; ++k) sum += zin[rank[k - 1] - 1] * xv(k, l);
    t[l - 1] += sum;
  }
  for (int k = 1; k <= mm; ++k) {
    const int r = rank[k - 1];
    const double d = eta[r - 1] - vapvec[qel_rank_packed_at(r, r)];
    for (int c = 1; c <= pp; ++c)
      for (int l = 1; l <= c; ++l) mmat[at(l, c, lm)] += d * xv(k, l) * xv(k, c);
  }
  for (int j = 1; j <= mm; ++j)
    for (int k = j + 1; k <= mm; ++k) {
      const double vjk = vapvec[qel_rank_packed_at(rank[j - 1], rank[k - 1])];
      for (int c = 1; c <= pp; ++c)
        for (int l = 1; l <= c; ++l)
          mmat[at(l, c, lm)] -= vjk * (xv(j, l) * xv(k, c) + xv(k, l) * xv(j, c));
    }
}

void qel_rank_regression_nan_sample(const double *y, int m, double *t, int p, double *mmat, int ldm) {
  if (std::none_of(y, y + m, [](double v) { return std::isnan(v); })) return;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int c = 1; c <= p; ++c) {
    t[c - 1] += nan;
    for (int l = 1; l <= c; ++l) mmat[at(l, c, ldm)] += nan;
  }
}

RankFitOutcome qel_rank_regression_finish(double *parest, double *mmat, const int *ldm, const int *p, double *work,
                                          const int *ldw, double *work2) {
  const int pp = *p;
  const std::int64_t lm = *ldm;
  QelCodedError errbuf = {};
  int inner = 1;
  F01ABF(mmat, ldm, p, work, ldw, work2, errbuf, kCodedErrorLength, &inner);
  if (inner != 0) return RankFitOutcome::kNotInvertible;
  // The inverse's lower triangle lies one row down; M's upper triangle stays.
  const auto inv = [&](int i, int j) { return mmat[at(std::max(i, j) + 1, std::min(i, j), lm)]; };
  const auto mv = [&](int i, int j) { return mmat[at(std::min(i, j), std::max(i, j), lm)]; };
  double *b = parest + pp;
  for (int i = 1; i <= pp; ++i)
    for (int j = 1; j <= pp; ++j) b[i - 1] += inv(i, j) * parest[j - 1];
  double stat = 0.0;
  for (int i = 1; i <= pp; ++i) {
    double row = 0.0;
    for (int j = 1; j <= pp; ++j) row += mv(i, j) * b[j - 1];
    stat += b[i - 1] * row;
  }
  parest[2 * pp] = stat;
  for (int i = 1; i <= pp; ++i) {
    const double se = math::pow(inv(i, i), 0.5);
    parest[2 * pp + i] = se;
    parest[3 * pp + i] = b[i - 1] / se;
  }
  return RankFitOutcome::kFitted;
}

RankFitOutcome qel_rank_regression_core(const int *ns, int *nv, const double *y, const int *ip, const double *x,
                                        const int *nx, const int *idist, const int *nmax, const double *tol,
                                        double *parvar, const int *npvar, int *irank, double *zin, double *eta,
                                        double *vapvec, double *parest, double *work, int *iwork) {
  const int p = *ip;
  const std::int64_t ldx = *nx, lmax = *nmax;
  qel_rank_regression_clear(parvar, *npvar, p, parest);
  double *xpart = work;
  double *ypart = work + lmax * p;
  int tied = 0;

  // One sample of m observations from observation s (1-based): false when
  // all its values are tied, and then it adds nothing.
  const auto take = [&](std::int64_t s, int m) {
    qel_rank_sample_take(y, x, ldx, s, m, p, xpart, lmax, ypart, irank, zin);
    qel_rank_scores(zin, eta, vapvec, &m, idist);
    qel_rank_score_ties(zin, eta, vapvec, ypart, &m, tol, iwork);
    if (iwork[0] == 1 && iwork[1] == m) return false;
    const int ld = *nmax;
    qel_rank_regression_accumulate(zin, eta, vapvec, &m, irank, xpart, &ld, parest, ip, parvar, npvar);
    qel_rank_regression_nan_sample(ypart, m, parest, p, parvar, *npvar);
    return true;
  };

  std::int64_t start = 1;
  for (int i = 0; i < *ns; ++i) {
    const int m = nv[i];
    if (m < 0) {
      start -= m;
      continue;
    }
    const bool informative = take(start, m);
    if (!informative) ++tied;
    start += m;
    if (informative) {
      // The later samples of the same size, taken now and marked.
      std::int64_t later = start;
      for (int k = i + 1; k < *ns; ++k) {
        const int mk = nv[k];
        if (mk == m) {
          nv[k] = -mk;
          if (!take(later, m)) {
            ++tied;
            break;
          }
        }
        later += mk < 0 ? -mk : mk;
      }
    }
  }
  for (int i = 0; i < *ns; ++i) nv[i] = std::abs(nv[i]);

  if (tied == *ns) return RankFitOutcome::kAllTied;
  return qel_rank_regression_finish(parest, parvar, npvar, ip, xpart, nmax, ypart);
}

void qel_rank_regression_clear(double *parvar, int npvar, int p, double *parest) {
  qel_matrix_load_char("General", npvar, p, 0.0, 0.0, parvar, npvar, 7);
  const int npar = 4 * p + 1;
  const double zero = 0.0;
  const int one = 1;
  qel_vec_fill_f(&npar, &zero, parest, &one);
}

void qel_rank_sample_take(const double *y, const double *x, std::int64_t ldx, std::int64_t s, int m, int p,
                          double *xpart, std::int64_t ldpart, double *ypart, int *irank, double *scratch) {
  for (int k = 0; k < m; ++k) {
    ypart[k] = y[s - 1 + k];
    for (int l = 1; l <= p; ++l) xpart[at(k + 1, l, ldpart)] = x[at(s + k, l, ldx)];
  }
  QelCodedError errbuf = {};
  const int one = 1;
  int inner = 0;
  M01DAF(ypart, &one, &m, "A", 1, irank, errbuf, kCodedErrorLength, &inner);
  for (int k = 0; k < m; ++k) scratch[k] = ypart[k];
  for (int k = 0; k < m; ++k) ypart[irank[k] - 1] = scratch[k];
}

SampleSizes qel_rank_sample_sizes(const int *nv, int ns) {
  SampleSizes s{0, 0, 0};
  for (int i = 0; i < ns; ++i) {
    if (nv[i] <= 0) ++s.nonpositive;
    s.sum += nv[i];
    s.largest = std::max(s.largest, nv[i]);
  }
  return s;
}

int qel_rank_constant_column(const double *x, int nsum, int p, std::int64_t ldx) {
  for (int j = 1; j <= p; ++j) {
    const double first = x[at(1, j, ldx)];
    bool constant = true;
    for (int i = 2; i <= nsum && constant; ++i) {
      const double v = x[at(i, j, ldx)];
      if (v < first || v > first) constant = false;
    }
    if (constant) return j;
  }
  return 0;
}

void G08RAF(const int *mode, const int *ns, int *nv, const int *nsum, const double *y, const int *ip,
            const double *x, const int *nx, const int *idist, const int *nmax, const double *tol, double *parvar,
            const int *npvar, int *irank, double *zin, double *eta, double *vapvec, double *parest, double *work,
            const int *lwork, int *iwork, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG08rafFailures> frame("G08RAF", errbuf, errbuf_len);
  const bool query = *mode == 1;
  if (query) work[0] = 1.0;
  const std::int64_t length = (static_cast<std::int64_t>(*ip) + 1) * *nmax;
  const auto checked = [&] {
    if (*ns < 1) return frame.fail_message<99999>(*ns), false;
    if (!(*tol > 0.0)) return frame.fail_message<99998>(*tol), false;
    if (*ip < 1) return frame.fail_message<99997>(*ip), false;
    if (*nmax <= *ip) return frame.fail_message<99996>(*nmax, *ip), false;
    if (*npvar < static_cast<std::int64_t>(*ip) + 1) return frame.fail_message<99995>(*npvar, *ip), false;
    if (*nx < *nsum) return frame.fail_message<99994>(*nx, *nsum), false;
    if (query) {
      work[0] = static_cast<double>(length);
      iwork[0] = *nmax;
      return false;
    }
    if (*lwork < length) return frame.fail_message<99993>(length), false;
    const SampleSizes sizes = qel_rank_sample_sizes(nv, *ns);
    if (sizes.nonpositive > 0) return frame.fail_message<99992>(sizes.nonpositive), false;
    if (sizes.sum != *nsum) return frame.fail_message<99991>(sizes.sum, *nsum), false;
    if (sizes.largest != *nmax) return frame.fail_message<99990>(sizes.largest, *nmax), false;
    if (*idist < 1 || *idist > 4) return frame.fail_message<99989>(*idist), false;
    if (const int j = qel_rank_constant_column(x, *nsum, *ip, *nx))
      return frame.fail_message<99988>(j, x[at(1, j, *nx)]), false;
    return true;
  };
  if (checked()) {
    const RankFitOutcome outcome = qel_rank_regression_core(ns, nv, y, ip, x, nx, idist, nmax, tol, parvar, npvar,
                                                            irank, zin, eta, vapvec, parest, work, iwork);
    if (outcome == RankFitOutcome::kAllTied) frame.fail_message<99987>();
    if (outcome == RankFitOutcome::kNotInvertible) frame.fail_message<99986>();
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g08rac(Qel_StorageOrder order, int ns, const int nv[], const double y[], int p, const double x[],
                       int pdx, int idist, int nmax, double tol, double parvar[], int pdparvar, int irank[],
                       double zin[], double eta[], double vapvec[], double parest[], QelErrorRecord *fail) {
  constexpr const char *kName = "g08rac";
  const RankRegressionLayout layout{order, ns, nv, p, x, pdx, parvar, pdparvar};
  // The sample loop marks the samples it has taken in a copy of nv.
  qel_rank_regression_routine<kG08rafFailures>(
      kName, fail, layout, true,
      {{nv, "nv"},
       {y, "y"},
       {x, "x"},
       {parvar, "parvar"},
       {irank, "irank"},
       {zin, "zin"},
       {eta, "eta"},
       {vapvec, "vapvec"},
       {parest, "parest"}},
      [&](const RankRegressionCall &c, char *errbuf, int *ifail) {
        G08RAF(&c.mode, &ns, c.nv, &c.nsum, y, &p, c.x, &c.nx, &idist, &nmax, &tol, c.parvar, &c.npvar, irank, zin,
               eta, vapvec, parest, c.work, &c.lwork, c.iwork, errbuf, kCodedErrorLength, ifail);
      });
}
