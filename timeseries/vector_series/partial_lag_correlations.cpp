// Partial lag correlation matrices of a vector series: g13dnc checks its
// arguments, asks its by-reference worker G13DNF for the workspace size and
// calls it again.  The worker rebuilds the covariance matrices from the
// correlation matrices and runs the multivariate Durbin-Levinson recursion;
// at each lag the partial lag correlation matrix is the covariance of the
// backward residual of x(t-s) with the forward residual of x(t) on the
// intermediate values, scaled by their standard deviations, and the
// statistic n times its sum of squares is referred to a chi-square
// distribution with k^2 degrees of freedom.
#include <climits>
#include <cmath>
#include <cstdint>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "timeseries/vector_series/internal.h"

namespace qel {
double qel_tsa_chi_square_upper(double x, double df) {
  // A NaN statistic has a NaN tail (the tail's argument check would give 0).
  if (std::isnan(x)) return x;
  char errbuf[kCodedErrorLength];
  int ifail = 1;
  return G01ECF("Upper", 5, &x, &df, errbuf, kCodedErrorLength, &ifail);
}

bool qel_tsa_partial_lag_corr_f(const int *k, const int *n, const int *m, const int *ik, const double *g,
                                const double *r, int *maxlag, double *parlag, double *x, double *pvalue,
                                double *work) {
  const int kk = *k;
  const std::ptrdiff_t sq = static_cast<std::ptrdiff_t>(kk) * kk;
  const std::ptrdiff_t out = static_cast<std::ptrdiff_t>(*ik) * kk;  // one matrix of the outputs
  const double df = static_cast<double>(kk) * kk;
  auto gl = [&](int l) { return g + l * sq; };
  double *phi[2] = {work, work + *m * sq};
  double *psi[2] = {work + 2 * *m * sq, work + 3 * *m * sq};
  double *vu = work + 4 * *m * sq;
  double *vv = vu + sq;
  double *delta = vv + sq;
  double *acopy = delta + sq;
  double *bb = acopy + sq;
  double *tail = bb + sq;
  // Lag 1: the correlations themselves.
  *maxlag = 1;
  double sum = 0.0;
  for (int j = 0; j < kk; ++j)
    for (int i = 0; i < kk; ++i) {
      const double v = r[static_cast<std::ptrdiff_t>(j) * *ik + i];
      parlag[static_cast<std::ptrdiff_t>(j) * *ik + i] = v;
      sum += v * v;
    }
  x[0] = *n * sum;
  pvalue[0] = qel_tsa_chi_square_upper(x[0], df);
  if (*m == 1) return true;
  // Order 1: G(0) Phi(1)^T = G(1), G(0) Psi(1)^T = G(1)^T.
  int cur = 0;
  for (int j = 0; j < kk; ++j)
    for (int i = 0; i < kk; ++i) delta[j * kk + i] = gl(1)[i * kk + j];
  for (std::ptrdiff_t i = 0; i < sq; ++i) acopy[i] = gl(0)[i];
  if (!qel_tsa_sym_solve(kk, kk, acopy, gl(1), phi[cur], bb, tail)) return false;
  for (std::ptrdiff_t i = 0; i < sq; ++i) acopy[i] = gl(0)[i];
  if (!qel_tsa_sym_solve(kk, kk, acopy, delta, psi[cur], bb, tail)) return false;
  for (int s = 2; s <= *m; ++s) {
    const double *ph = phi[cur];
    const double *ps = psi[cur];
    for (std::ptrdiff_t i = 0; i < sq; ++i) {
      vu[i] = vv[i] = gl(0)[i];
      delta[i] = gl(s)[i];
    }
    for (int j = 1; j < s; ++j) {
      qel_dgemm_char("T", "N", kk, kk, kk, -1.0, gl(j), kk, ph + (j - 1) * sq, kk, 1.0, vu, kk, 1, 1);
      qel_dgemm_char("N", "N", kk, kk, kk, -1.0, gl(j), kk, ps + (j - 1) * sq, kk, 1.0, vv, kk, 1, 1);
      qel_dgemm_char("N", "N", kk, kk, kk, -1.0, gl(s - j), kk, ph + (j - 1) * sq, kk, 1.0, delta, kk, 1, 1);
    }
    double *pl = parlag + (s - 1) * out;
    sum = 0.0;
    for (int i = 0; i < kk; ++i)
      for (int c = 0; c < kk; ++c) {
        const double a = vv[i * kk + i], b = vu[c * kk + c];
        if (a <= 0.0 || b <= 0.0) return false;
        const double v = delta[c * kk + i] / std::sqrt(b * a);
        pl[static_cast<std::ptrdiff_t>(c) * *ik + i] = v;
      }
    for (int c = 0; c < kk; ++c)
      for (int i = 0; i < kk; ++i) sum += pl[static_cast<std::ptrdiff_t>(c) * *ik + i] * pl[static_cast<std::ptrdiff_t>(c) * *ik + i];
    x[s - 1] = *n * sum;
    pvalue[s - 1] = qel_tsa_chi_square_upper(x[s - 1], df);
    *maxlag = s;
    if (s == *m) break;
    // Coefficients of order s into the other buffers.
    const int nxt = 1 - cur;
    double *phn = phi[nxt];
    double *psn = psi[nxt];
    for (std::ptrdiff_t i = 0; i < sq; ++i) acopy[i] = vv[i];
    if (!qel_tsa_sym_solve(kk, kk, acopy, delta, phn + (s - 1) * sq, bb, tail)) return false;
    for (int j = 0; j < kk; ++j)
      for (int i = 0; i < kk; ++i) vv[j * kk + i] = delta[i * kk + j];
    for (std::ptrdiff_t i = 0; i < sq; ++i) acopy[i] = vu[i];
    if (!qel_tsa_sym_solve(kk, kk, acopy, vv, psn + (s - 1) * sq, bb, tail)) return false;
    for (int j = 1; j < s; ++j) {
      for (std::ptrdiff_t i = 0; i < sq; ++i) {
        phn[(j - 1) * sq + i] = ph[(j - 1) * sq + i];
        psn[(j - 1) * sq + i] = ps[(j - 1) * sq + i];
      }
      qel_dgemm_char("N", "N", kk, kk, kk, -1.0, ps + (s - j - 1) * sq, kk, phn + (s - 1) * sq, kk, 1.0,
                     phn + (j - 1) * sq, kk, 1, 1);
      qel_dgemm_char("N", "N", kk, kk, kk, -1.0, ph + (s - j - 1) * sq, kk, psn + (s - 1) * sq, kk, 1.0,
                     psn + (j - 1) * sq, kk, 1, 1);
    }
    cur = nxt;
  }
  return true;
}

void G13DNF(const int *query, const int *k, const int *n, const int *m, const int *ik, const double *r0,
            const double *r, int *maxlag, double *parlag, double *x, double *pvalue, double *work, const int *lwork,
            char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13dnfFailures> frame("G13DNF", errbuf, errbuf_len);
  if (*k < 1) {
    frame.fail_message<99999>(*k);
  } else if (*n < 2) {
    frame.fail_message<99998>(*n);
  } else if (*ik < *k) {
    frame.fail_message<99997>(*ik, *k);
  } else if (*m < 1) {
    frame.fail_message<99996>(*m);
  } else if (*m >= *n) {
    frame.fail_message<99995>(*m, *n);
  } else {
    // K + K^2 (5M + 6) in 64 bits, held at INT64_MAX where it would pass
    // them (K = INT_MAX with M >= 1 does): the caller cannot have it.
    const std::int64_t sq = static_cast<std::int64_t>(*k) * *k;
    const std::int64_t per = 5 * static_cast<std::int64_t>(*m) + 6;
    const std::int64_t need = sq > (INT64_MAX - *k) / per ? INT64_MAX : *k + sq * per;
    if (*query == 1) {
      work[0] = static_cast<double>(need);
    } else if (*lwork < need) {
      frame.fail_message<99994>(*lwork, need);
    } else {
      // G(0) .. G(M) from the standard deviations and correlations.
      const int kk = *k;
      const std::ptrdiff_t ld = *ik;
      double *g = work;
      for (int j = 0; j < kk; ++j)
        for (int i = 0; i < kk; ++i) {
          const double si = r0[i * ld + i], sj = r0[j * ld + j];
          g[j * kk + i] = i == j ? si * si : r0[j * ld + i] * si * sj;
          for (int l = 1; l <= *m; ++l) g[l * sq + j * kk + i] = r[(l - 1) * ld * kk + j * ld + i] * si * sj;
        }
      if (!qel_tsa_partial_lag_corr_f(k, n, m, ik, g, r, maxlag, parlag, x, pvalue, work + (*m + 1) * sq))
        frame.fail_message<99993>(*maxlag);
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13dnc(int k, int n, int m, const double r0[], const double r[], int *maxlag, double parlag[],
                       double x[], double pvalue[], QelErrorRecord *fail) {
  constexpr const char *kName = "g13dnc";
  qel_public_routine<kG13dnfFailures>(
      kName, fail, {{r0, "r0"}, {r, "r"}, {maxlag, "maxlag"}, {parlag, "parlag"}, {x, "x"}, {pvalue, "pvalue"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(k >= 1, fail, kName, "k", k, "k >= 1")) return false;
        return qel_tsa_query_and_compute(
            fail, kName, errbuf, ifail,
            [&](const int *query, double *work, const int *lwork, int *, char *buf, int *fl) {
              G13DNF(query, &k, &n, &m, &k, r0, r, maxlag, parlag, x, pvalue, work, lwork, buf, kCodedErrorLength, fl);
            });
      });
}
