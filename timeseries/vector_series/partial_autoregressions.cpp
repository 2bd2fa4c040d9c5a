// Partial autoregression matrices of a vector series: g13dpc checks its
// arguments, asks its by-reference worker G13DPF for the workspace sizes
// and calls it again.  The worker fits by least squares the vector
// autoregressions (with a constant) of orders m, m-1, ..., 1, 0 on one
// upper triangular factor updated by plane rotations: each lower order
// adds one earlier observation and drops the regressors of the highest
// lag.  Per order it returns the last coefficient matrix with its standard
// errors, the residual covariance matrix and the log-likelihood, and the
// likelihood-ratio statistic of the highest lag with its chi-square
// significance level.  An order that fails (a factor too ill-conditioned,
// or residual sums of products that are not positive-definite) keeps the
// results of the higher orders, still drops its lag's regressors so that
// the lower orders fit the models they should, and ends the count of valid
// lags below it.
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "timeseries/vector_series/internal.h"

namespace qel {

void qel_givens_row_f(const int *p, const double *alpha, const double *x, const int *incx, double *r,
                      const int *ldr, double *cosines, double *sines) {
  const std::ptrdiff_t ld = *ldr;
  for (int h = 0; h < *p; ++h) {
    double v = *alpha * x[static_cast<std::ptrdiff_t>(h) * *incx];
    double *col = r + h * ld;
    for (int g = 0; g < h; ++g) {
      const double old = col[g];
      col[g] = cosines[g] * old + sines[g] * v;
      v = cosines[g] * v - sines[g] * old;
    }
    qel_rot_gen_f(&col[h], &v, &cosines[h], &sines[h]);
  }
}

void qel_regression_add_obs_f(const char *mean, int /*mean_len*/, const char *weight, int /*weight_len*/,
                              const int *nvar, const int *flags, double *br, const int *ldbr, const int *p,
                              const double *xlag, const int *k, const double *y, const double *wt, double *s,
                              double *work) {
  const int pp = *p;
  const int kk = *k;
  const std::ptrdiff_t ld = *ldbr;
  const bool with_mean = *mean == 'M' || *mean == 'm';
  const double alpha = (*weight == 'W' || *weight == 'w') ? std::sqrt(*wt) : 1.0;
  double *row = work;
  double *cosines = work + pp;
  double *sines = work + 2 * pp;
  double *resp = work + 3 * pp;
  int h = 0;
  if (with_mean) row[h++] = 1.0;
  for (int j = 0; j < *nvar && h < pp; ++j)
    if (flags[j] == 1) row[h++] = xlag[j];
  const int one = 1;
  qel_givens_row_f(p, &alpha, row, &one, br + kk * ld, ldbr, cosines, sines);
  for (int l = 0; l < kk; ++l) resp[l] = alpha * y[l];
  for (int g = 0; g < pp; ++g)
    for (int l = 0; l < kk; ++l) {
      double &b = br[l * ld + g];
      const double old = b;
      b = cosines[g] * old + sines[g] * resp[l];
      resp[l] = cosines[g] * resp[l] - sines[g] * old;
    }
  for (int l = 0; l < kk; ++l)
    for (int j = 0; j <= l; ++j) s[static_cast<std::ptrdiff_t>(l) * kk + j] += resp[j] * resp[l];
}

bool qel_tsa_regression_coef_f(const int *k, const int *i, const int *nobs, const int *p, const double *br,
                               const int *ldbr, const double *sii, double *coef, double *se, double *packed,
                               const double *tol, double *work, int *cond_test) {
  const int pp = *p;
  const std::ptrdiff_t ld = *ldbr;
  const double *r = br + static_cast<std::ptrdiff_t>(*k) * ld;
  if (*cond_test == 1) {
    const double cond = qel_tri_condition_f(p, r, ldbr, work);
    if (cond * *tol > 1.0) return false;
    *cond_test = 0;
  }
  for (int h = 0; h < pp; ++h) coef[h] = br[static_cast<std::ptrdiff_t>(*i - 1) * ld + h];
  const int one = 1;
  dtrsv_("U", "N", "N", p, r, ldbr, coef, &one, 1, 1, 1);
  const double sigma2 = *sii / (*nobs - pp);
  // (R^T R)^-1 = R^-1 R^-T: R^T packed by columns (R by rows) is inverted
  // in place and multiplied by its transpose.
  std::ptrdiff_t at = 0;
  for (int c = 0; c < pp; ++c)
    for (int j = c; j < pp; ++j) packed[at++] = r[j * ld + c];
  qel_packed_tri_inverse_f("L", 1, "N", 1, p, packed);
  qel_packed_tri_product_f("L", 1, "N", 1, p, packed);
  for (std::ptrdiff_t c = 0; c < pp; ++c) se[c] = std::sqrt(sigma2 * packed[c * pp - c * (c - 1) / 2]);
  return true;
}

PartialArOutcome qel_tsa_partial_ar_f(const int *k, const int *n, const double *z, const int *ik, const int *m,
                                      int *maxlag, double *parlag, double *se, double *qq, double *x, double *pvalue,
                                      double *loglhd, double *work, int *iwork) {
  const int kk = *k;
  const int mm = *m;
  const int nn = *n;
  const int nvar = kk * mm;
  const int e = nvar + 1;
  const std::ptrdiff_t ldz = *ik;
  const std::ptrdiff_t out = ldz * kk;  // one matrix of the outputs
  double *xlag = work;
  double *br = xlag + e;
  double *packed = br + static_cast<std::ptrdiff_t>(e) * (kk + e);
  double *s = packed + static_cast<std::ptrdiff_t>(e) * (e + 1) / 2;
  double *rest = s + static_cast<std::ptrdiff_t>(kk) * kk;
  auto zv = [&](int i, int t) { return z[static_cast<std::ptrdiff_t>(t - 1) * ldz + i]; };
  for (int j = 0; j < nvar; ++j) iwork[j] = 1;
  for (std::ptrdiff_t j = 0; j < static_cast<std::ptrdiff_t>(e) * (kk + e); ++j) br[j] = 0.0;
  for (int j = 0; j < kk * kk; ++j) s[j] = 0.0;
  int pq = e;
  int last = mm;
  PartialArOutcome outcome = PartialArOutcome::kDone;
  const double log2pi = math::log(2.0 * M_PI);
  auto add = [&](int t, int lags) {
    for (int l = 1; l <= mm; ++l)
      for (int i = 0; i < kk; ++i) xlag[(l - 1) * kk + i] = l <= lags ? zv(i, t - l) : 0.0;
    qel_regression_add_obs_f("Mean", 4, "Unweighted", 10, &nvar, iwork, br, &e, &pq, xlag, k,
                             z + static_cast<std::ptrdiff_t>(t - 1) * ldz, nullptr, s, rest);
  };
  for (int t = nn; t >= mm + 2; --t) add(t, mm);
  int cond_test = 1;
  const double tol = 1e-5;
  double prev_det = 0.0;
  for (int q = mm; q >= 0; --q) {
    add(q + 1, q);
    const int nq = nn - q;
    bool ok = true;
    if (q > 0) {
      for (int i = kk; i >= 1 && ok; --i) {
        double *coef = rest;
        double *cse = rest + e;
        ok = qel_tsa_regression_coef_f(k, &i, &nq, &pq, br, &e, &s[static_cast<std::ptrdiff_t>(i - 1) * kk + i - 1],
                                       coef, cse, packed, &tol, rest + 2 * e, &cond_test);
        if (!ok) break;
        for (int j = 0; j < kk; ++j) {
          const int col = 1 + (q - 1) * kk + j;
          parlag[(q - 1) * out + j * ldz + (i - 1)] = coef[col];
          se[(q - 1) * out + j * ldz + (i - 1)] = cse[col];
        }
      }
    }
    double det = 0.0;
    if (ok) {
      // F03ABF reads the upper triangle of S and writes below it.
      ok = qel_tsa_sym_det(kk, kk, s, &det, rest);
    }
    if (ok) {
      if (q < mm && q < last) {
        const double stat = (nn - mm - 1.5 - static_cast<double>(q + 1) * kk) * math::log(det / prev_det);
        x[q] = stat;
        pvalue[q] = qel_tsa_chi_square_upper(stat, static_cast<double>(kk) * kk);
      }
      prev_det = det;
      if (q > 0) {
        for (int j = 0; j < kk; ++j)
          for (int i = 0; i <= j; ++i) {
            const double v = s[j * kk + i] / nq;
            qq[(q - 1) * out + j * ldz + i] = v;
            qq[(q - 1) * out + i * ldz + j] = v;
          }
        loglhd[q - 1] = -(kk * nq / 2.0) * (log2pi + 1.0) - (nq / 2.0) * (math::log(det) - kk * math::log(nq));
      }
    } else {
      outcome = PartialArOutcome::kOrderFailed;
      last = q > 0 ? q - 1 : 0;
    }
    if (q > 0) {
      // Drop the regressors of lag q: their rows of the rotated responses
      // join the residual sums of products.
      for (int l = 0; l < kk; ++l)
        for (int j = 0; j <= l; ++j)
          for (int r = pq - kk; r < pq; ++r) s[l * kk + j] += br[j * e + r] * br[l * e + r];
      pq -= kk;
      for (int j = 0; j < kk; ++j) iwork[(q - 1) * kk + j] = 0;
    }
  }
  *maxlag = last;
  return outcome;
}

void G13DPF(const int *query, const int *k, const int *n, const double *z, const int *ik, const int *m, int *maxlag,
            double *parlag, double *se, double *qq, double *x, double *pvalue, double *loglhd, double *work,
            const int *lwork, int *iwork, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG13dpfFailures> frame("G13DPF", errbuf, errbuf_len);
  *maxlag = 0;
  if (*query == 1) work[0] = 1.0;
  if (*k < 1) {
    frame.fail_message<99999>(*k);
  } else if (*n < 4) {
    frame.fail_message<99998>(*n);
  } else if (*ik < *k) {
    frame.fail_message<99997>(*ik, *k);
  } else if (*m < 1) {
    frame.fail_message<99996>(*m);
  } else if (static_cast<std::int64_t>(*n) - *m - (static_cast<std::int64_t>(*k) * *m + 1) < *k) {
    frame.fail_message<99995>(*k, *m, *n);
  } else {
    const std::int64_t e = static_cast<std::int64_t>(*k) * *m + 1;
    const std::int64_t need = static_cast<std::int64_t>(*k) * (*k + 1) + e * (*k + 2 * e + 4);
    if (*query == 1) {
      work[0] = static_cast<double>(need);
      iwork[0] = static_cast<int>(e - 1);
    } else if (*lwork < need) {
      frame.fail_message<99994>(*lwork, need);
    } else {
      if (qel_tsa_partial_ar_f(k, n, z, ik, m, maxlag, parlag, se, qq, x, pvalue, loglhd, work, iwork) ==
          PartialArOutcome::kOrderFailed)
        frame.fail_message<99993>(*maxlag);
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g13dpc(int k, int n, const double z[], int m, int *maxlag, double parlag[], double se[],
                       double qq[], double x[], double pvalue[], double loglhd[], QelErrorRecord *fail) {
  constexpr const char *kName = "g13dpc";
  qel_public_routine<kG13dpfFailures>(
      kName, fail,
      {{z, "z"},
       {maxlag, "maxlag"},
       {parlag, "parlag"},
       {se, "se"},
       {qq, "qq"},
       {x, "x"},
       {pvalue, "pvalue"},
       {loglhd, "loglhd"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(k >= 1, fail, kName, "k", k, "k >= 1")) return false;
        return qel_tsa_query_and_compute(
            fail, kName, errbuf, ifail,
            [&](const int *query, double *work, const int *lwork, int *iwork, char *buf, int *fl) {
              G13DPF(query, &k, &n, z, &k, &m, maxlag, parlag, se, qq, x, pvalue, loglhd, work, lwork, iwork, buf,
                     kCodedErrorLength, fl);
            });
      });
}
