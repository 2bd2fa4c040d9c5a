// g12bac and its worker G12BAF: Cox's proportional hazards model fitted by
// maximising the partial likelihood (Breslow's form for tied failure
// times) by Newton-Raphson with step halving, optionally stratified and
// with an offset; the baseline survivor function and residuals.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/plain_worker.h"
#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "foundation/worker_frame.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "nonparam/g12/internal.h"
#include "support/services.h"

namespace qel {
namespace byval {
namespace {

constexpr ValueWorkerFailure kG12bafFailures[] = {
    {1, " ** On entry, an argument is invalid: M, N, NS, LDZ, MAXIT, TOL or OFFL"},
    {2, " ** On entry, ISZ, IP, IC, ISI or NDMAX is invalid"},
    {2, " ** All observations are censored."},
    // The failures that the checks of g12bac leave possible carry its report,
    // but for failure 2 (an argument that needs the data, or all
    // observations censored), which g12bac tells apart itself.
    {.ierror = 3, .text = " ** The matrix of second derivatives is singular", .code = QE_G12BA_MAT_SING},
    {.ierror = 4, .text = " ** Overflow in the relative risks", .code = QE_G12BA_OVERFLOW},
    {.ierror = 5, .text = " ** Convergence not achieved in MAXIT iterations", .code = QE_G12BA_CONV},
    {.ierror = 6, .text = " ** Ten step halvings did not decrease the deviance", .code = QE_G12BA_DEV},
};

// -ln of the smallest normalised double: a linear predictor above it
// overflows the relative risk's sums, one below it underflows to 0.
constexpr double kEtaLimit = 708.396;

// Packed upper triangle, by columns: element (i, j), i <= j, 0-based.
inline std::size_t packed(int i, int j) { return static_cast<std::size_t>(j) * (j + 1) / 2 + i; }

struct Fit {
  int n, ns, ip, nd, nfit;
  const double *x;      // centred covariates, n by ip column-major
  const double *omega;  // offsets or null
  const int *ic, *isi;
  const int *order;     // the observations in the fit, in time order
  const int *start;     // start[k]: first position of block k
  double *s1, *fsum, *s2, *r;

  int stratum(int i) const { return ns > 0 ? isi[i] : 1; }
  int block_end(int k) const { return k + 1 < nd ? start[k + 1] : nfit; }
  double eta(int i, const double *b) const {
    double e = omega != nullptr ? omega[i] : 0.0;
    for (int j = 0; j < ip; ++j) e += b[j] * x[i + static_cast<std::ptrdiff_t>(j) * n];
    return e;
  }
};

// Deviance, score and information (packed) at b; false on overflow.
bool evaluate(const Fit &f, const double *b, double *dev, double *sc, double *info) {
  for (int p = 0; p < f.nfit; ++p) {
    const int i = f.order[p];
    const double e = f.eta(i, b);
    if (e > kEtaLimit) return false;
    f.r[i] = e < -kEtaLimit ? 0.0 : math::exp(e);
  }
  const int ip = f.ip;
  const std::size_t np = static_cast<std::size_t>(ip) * (ip + 1) / 2;
  double loglik = 0.0;
  std::fill(sc, sc + ip, 0.0);
  std::fill(info, info + np, 0.0);
  for (int s = 1; s <= std::max(f.ns, 1); ++s) {
    double s0 = 0.0;
    std::fill(f.s1, f.s1 + ip, 0.0);
    std::fill(f.s2, f.s2 + np, 0.0);
    for (int k = f.nd - 1; k >= 0; --k) {
      int d = 0;
      double eta_sum = 0.0;
      std::fill(f.fsum, f.fsum + ip, 0.0);
      for (int p = f.start[k]; p < f.block_end(k); ++p) {
        const int i = f.order[p];
        if (f.stratum(i) != s) continue;
        const double ri = f.r[i];
        s0 += ri;
        for (int a = 0; a < ip; ++a) {
          const double xa = f.x[i + static_cast<std::ptrdiff_t>(a) * f.n];
          f.s1[a] += ri * xa;
          for (int c = a; c < ip; ++c) f.s2[packed(a, c)] += ri * xa * f.x[i + static_cast<std::ptrdiff_t>(c) * f.n];
        }
      }
      // The failures of the block are at its start, ahead of the censored.
      for (int p = f.start[k]; p < f.block_end(k); ++p) {
        const int i = f.order[p];
        if (f.ic[i] != 0) break;
        if (f.stratum(i) != s) continue;
        ++d;
        eta_sum += f.eta(i, b);
        for (int a = 0; a < ip; ++a) f.fsum[a] += f.x[i + static_cast<std::ptrdiff_t>(a) * f.n];
      }
      if (d > 0 && s0 > 0.0) {
        loglik += eta_sum - d * math::log(s0);
        for (int a = 0; a < ip; ++a) {
          sc[a] += d * f.s1[a] / s0 - f.fsum[a];
          for (int c = a; c < ip; ++c)
            info[packed(a, c)] += d * (f.s2[packed(a, c)] / s0 - f.s1[a] * f.s1[c] / (s0 * s0));
        }
      }
    }
  }
  *dev = -2.0 * loglik;
  return true;
}

void print_iteration(QelPrintRecord *print, int k, double dev, const double *b, int ip) {
  qel_print<PrintG13::QM_G12BAZ_IT_DEV>(print, k, dev);
  for (int j = 0; j < ip; ++j) qel_print<PrintG13::QM_G12BAZ_BETA>(print, j + 1, b[j]);
}

}  // namespace

// How the Newton-Raphson iteration ended.
enum class NewtonOutcome {
  kConverged,
  kSingular,    // the matrix of second derivatives is singular
  kOverflow,    // the relative risks overflow
  kIterations,  // no convergence in maxit iterations (results set)
  kNoDecrease,  // ten step halvings did not decrease the deviance (results set)
};

// The Newton-Raphson iteration with step halving, then the covariance, the
// baseline survivor function and the residuals.
NewtonOutcome qel_hazard_newton(const Fit &f, double *dev, double *b, double *se, double *sc, double *cov,
                                double *res, double *sur, int ndmax, double tol, int maxit, int iprint,
                                QelPrintRecord *print, int *iter) {
  const int ip = f.ip;
  double *step = se;  // the Newton step, until the standard errors are formed
  std::fill(step, step + ip, 0.0);
  int k = 0;
  double d0 = 0.0;
  NewtonOutcome outcome = NewtonOutcome::kConverged;
  for (;;) {
    if (!evaluate(f, b, dev, sc, cov)) return NewtonOutcome::kOverflow;
    bool converged = false;
    if (k >= 1) {
      double factor = 1.0;
      int halvings = 0;
      while (*dev > d0 && halvings < 10) {
        factor /= 2.0;
        for (int j = 0; j < ip; ++j) b[j] -= factor * step[j];
        ++halvings;
        if (!evaluate(f, b, dev, sc, cov)) return NewtonOutcome::kOverflow;
      }
      if (*dev > d0) {
        outcome = NewtonOutcome::kNoDecrease;
        converged = true;
      } else {
        converged = d0 - *dev < tol * (std::fabs(d0) + 1.0);
      }
    }
    d0 = *dev;
    if (iprint > 0 && k % iprint == 0) print_iteration(print, k, *dev, b, ip);
    int info = 0;
    dpptrf_("U", &ip, cov, &info, 1);
    if (info != 0) return NewtonOutcome::kSingular;
    if (converged) break;
    ++k;
    if (k >= maxit) {
      outcome = NewtonOutcome::kIterations;
      break;
    }
    for (int j = 0; j < ip; ++j) step[j] = -sc[j];
    const int one = 1;
    dpptrs_("U", &ip, &one, cov, step, &ip, &info, 1);
    for (int j = 0; j < ip; ++j) b[j] += step[j];
  }
  *iter = k;
  int info = 0;
  dpptri_("U", &ip, cov, &info, 1);
  if (info != 0) return NewtonOutcome::kSingular;
  for (int j = 0; j < ip; ++j) se[j] = std::sqrt(cov[packed(j, j)]);

  // Breslow's baseline hazard per stratum; res = H(k) r(i) for each
  // observation of block k, 0 before the first failure time.
  for (int p = 0; p < (f.nd > 0 ? f.start[0] : f.nfit); ++p) res[f.order[p]] = 0.0;
  const int strata = std::max(f.ns, 1);
  for (int s = 1; s <= strata; ++s) {
    double *column = sur + static_cast<std::ptrdiff_t>(s - 1) * ndmax;
    double s0 = 0.0;
    // Increments from the last block back, then summed forwards.
    for (int k2 = f.nd - 1; k2 >= 0; --k2) {
      int d = 0;
      for (int p = f.start[k2]; p < f.block_end(k2); ++p) {
        const int i = f.order[p];
        if (f.stratum(i) != s) continue;
        s0 += f.r[i];
        if (f.ic[i] == 0) ++d;
      }
      column[k2] = d > 0 && s0 > 0.0 ? d / s0 : 0.0;
    }
    double h = 0.0;
    for (int k2 = 0; k2 < f.nd; ++k2) {
      h += column[k2];
      column[k2] = math::exp(-h);
      for (int p = f.start[k2]; p < f.block_end(k2); ++p) {
        const int i = f.order[p];
        if (f.stratum(i) == s) res[i] = h * f.r[i];
      }
    }
  }
  return outcome;
}

int G12BAF(const char *offl, int n, int m, int ns, double *z, int ldz, const int *isz, int ip,
           const double *t, const int *ic, const double *omega, const int *isi, double *dev, double *b, double *se,
           double *sc, double *cov, double *res, int *nd, double *tp, double *sur, int ndmax, double tol, int maxit,
           int iprint, QelPrintRecord *print, double *wk, int *iwk, int *ifail, int) {
  ValueWorkerFrame<kG12bafFailures> frame("G12BAF");
  [&] {
    const char off = qel_upper_letter(offl);
    if (m < 1 || n < 2 || ns < 0 || ldz < n || maxit < 0 || !(tol >= x02ajc()) || (off != 'Y' && off != 'N'))
      return frame.fail_row<0>();
    int selected = 0;
    for (int j = 0; j < m; ++j) {
      if (isz[j] < 0) return frame.fail_row<1>();
      if (isz[j] > 0) ++selected;
    }
    if (selected != ip) return frame.fail_row<1>();
    int excluded = 0;
    if (ns > 0) {
      for (int i = 0; i < n; ++i) {
        if (isi[i] < 0 || isi[i] > ns) return frame.fail_row<1>();
        if (isi[i] == 0) ++excluded;
      }
    }
    if (ip >= n - excluded) return frame.fail_row<1>();

    // The order of the times, then the observations in the fit with the
    // failures of each run of equal times ahead of its censored ones.
    int *order = iwk;
    int *start = iwk + n;
    int inner = 1;
    M01DAF(t, 1, n, "A", order, &inner);
    inner = 1;
    M01ZAF(order, 1, n, &inner);
    int nfit = 0;
    for (int p = 0; p < n; ++p) {
      const int i = order[p] - 1;
      if (ns > 0 && isi[i] == 0) continue;
      if (ic[i] != 0 && ic[i] != 1) return frame.fail_row<1>();
      order[nfit++] = i;
    }
    for (int p = 0; p < nfit;) {
      int q = p + 1;  // a NaN time is a run of its own
      while (q < nfit && t[order[q]] == t[order[p]]) ++q;
      std::stable_partition(order + p, order + q, [ic](int i) { return ic[i] == 0; });
      p = q;
    }
    // A block starts at the first failure of each distinct failure time.
    int count = 0;
    for (int p = 0; p < nfit; ++p) {
      const int i = order[p];
      if (ic[i] == 0 && (count == 0 || t[i] != t[order[start[count - 1]]])) start[count++] = p;
    }
    *nd = count;
    if (count == 0) return frame.fail_row<2>();
    if (ndmax < count) return frame.fail_row<1>();
    for (int k = 0; k < count; ++k) tp[k] = t[order[start[k]]];

    // The workspace of n + ip (ip + 9) / 2 doubles: the covariate means
    // over the fit (ip), ip words the layout leaves free, the sums s1 and
    // fsum (ip each), the packed s2 (ip (ip + 1) / 2) and the relative
    // risks r (n).
    double *zbar = wk;
    double *s1 = wk + 2 * static_cast<std::ptrdiff_t>(ip);
    double *fsum = wk + 3 * static_cast<std::ptrdiff_t>(ip);
    double *s2 = wk + 4 * static_cast<std::ptrdiff_t>(ip);
    double *r = wk + static_cast<std::ptrdiff_t>(ip) * (ip + 9) / 2;
    int a = 0;
    for (int j = 0; j < m; ++j) {
      if (isz[j] <= 0) continue;
      double sum = 0.0;
      for (int p = 0; p < nfit; ++p) sum += z[order[p] + static_cast<std::ptrdiff_t>(j) * ldz];
      zbar[a++] = sum / nfit;
    }
    // The centred covariates of the selected columns, n by ip, kept in the
    // caller's copy: column j of z moves to column a <= j.
    double *x = z;
    a = 0;
    for (int j = 0; j < m; ++j) {
      if (isz[j] <= 0) continue;
      for (int i = 0; i < n; ++i)
        x[i + static_cast<std::ptrdiff_t>(a) * ldz] = z[i + static_cast<std::ptrdiff_t>(j) * ldz] - zbar[a];
      ++a;
    }
    // A NaN time, covariate or offset in the fit (an infinite covariate
    // centres to NaN) enters every risk set or sum: every result is NaN.
    // The iteration would otherwise run to its limit on a NaN deviance.
    bool unknown = false;
    for (int p = 0; p < nfit && !unknown; ++p) {
      const int i = order[p];
      unknown = std::isnan(t[i]) || (off == 'Y' && std::isnan(omega[i]));
      for (int j = 0; j < ip && !unknown; ++j) unknown = std::isnan(x[i + static_cast<std::ptrdiff_t>(j) * ldz]);
    }
    if (unknown) {
      const double nan = std::nan("");
      *dev = nan;
      std::fill(b, b + ip, nan);
      std::fill(se, se + ip, nan);
      std::fill(sc, sc + ip, nan);
      std::fill(cov, cov + static_cast<std::ptrdiff_t>(ip) * (ip + 1) / 2, nan);
      for (int p = 0; p < nfit; ++p) res[order[p]] = nan;
      for (int s = 0; s < std::max(ns, 1); ++s) std::fill(sur + static_cast<std::ptrdiff_t>(s) * ndmax,
                                                         sur + static_cast<std::ptrdiff_t>(s) * ndmax + count, nan);
      iwk[0] = 0;
      return;
    }
    const Fit fit{n, ns, ip, count, nfit, x, off == 'Y' ? omega : nullptr, ic, isi, order, start, s1, fsum, s2, r};
    int iterations = 0;
    const NewtonOutcome outcome =
        qel_hazard_newton(fit, dev, b, se, sc, cov, res, sur, ndmax, tol, maxit, iprint, print, &iterations);
    switch (outcome) {
      case NewtonOutcome::kSingular: return frame.fail_row<3>();
      case NewtonOutcome::kOverflow: return frame.fail_row<4>();
      case NewtonOutcome::kIterations: frame.fail_row<5>(); break;
      case NewtonOutcome::kNoDecrease: frame.fail_row<6>(); break;
      case NewtonOutcome::kConverged: break;
    }
    iwk[0] = iterations;
  }();
  return *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g12bac(int n, int m, int ns, const double z[], int tdz, const int sz[], int ip, const double t[],
                       const int ic[], const double offset[], const int isi[], double *dev, double b[], double se[],
                       double sc[], double cov[], double res[], int *nd, double etime[], double surv[], int tdsur,
                       int ndmax, double tol, int max_iter, int iprint, const char *outfile, QelErrorRecord *fail) {
  constexpr const char *kName = "g12bac";
  qel_clear_record(fail);
  const bool data = n >= 1 && m >= 1;
  const bool estimates = ip >= 1;
  if (!qel_arrays_given(fail, kName,
                        {{z, "z", data},
                         {sz, "sz", m >= 1},
                         {t, "t", n >= 1},
                         {ic, "ic", n >= 1},
                         {isi, "isi", ns > 0 && n >= 1},
                         {dev, "dev"},
                         {b, "b", estimates},
                         {se, "se", estimates},
                         {sc, "sc", estimates},
                         {cov, "cov", estimates},
                         {res, "res", n >= 1},
                         {nd, "nd"},
                         {etime, "etime", ndmax >= 1},
                         {surv, "surv", ndmax >= 1}}))
    return;
  if (!qel_int_at_least(fail, kName, "m", m, 1, "1") || !qel_int_at_least(fail, kName, "n", n, 2, "2") ||
      !qel_int_at_least(fail, kName, "ns", ns, 0, "0"))
    return;
  if (ns == 0 ? !qel_int_at_least(fail, kName, "tdsur", tdsur, 1, "1")
              : !qel_int_at_least_arg(fail, kName, "tdsur", tdsur, "ns", ns))
    return;
  if (!qel_int_at_least_arg(fail, kName, "tdz", tdz, "m", m)) return;
  if (!qel_check<QE_REAL_MACH_PREC>(tol >= 10.0 * x02ajc(), fail, kName, "tol", tol, x02ajc(),
                                    "tol >= 10.0 * machine precision"))
    return;
  if (!qel_int_at_least(fail, kName, "max_iter", max_iter, 0, "0")) return;
  // The output: a name the print record cannot hold is refused before any
  // file is touched; a named file must open for appending and close.
  QelPrintRecord print{};
  if (!qel_prepare_print_file(fail, kName, &print, outfile, "G12")) return;

  const std::int64_t ipc = std::max(ip, 0);
  const std::int64_t strata = std::max(ns, 1);
  Workspace<double> wk(n + ipc * (ipc + 9) / 2);
  Workspace<int> iwk(2 * static_cast<std::int64_t>(n));
  Workspace<double> zc(static_cast<std::int64_t>(n) * m);
  Workspace<double> sur(std::max(ndmax, 0) * strata);
  if (!wk || !iwk || !zc || !sur) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  for (int i = 0; i < n; ++i)
    std::memcpy(&zc[static_cast<std::ptrdiff_t>(i) * m], z + static_cast<std::ptrdiff_t>(i) * tdz,
                static_cast<std::size_t>(m) * sizeof(double));
  // Row by row into column by column: the n by m rows are the m by n
  // matrix held column by column.
  QelErrorRecord transpose{};
  f01crc(zc.get(), m, n, &transpose);
  if (transpose.code != 0) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  const std::int64_t cells = std::max(ndmax, 0) * strata;
  for (std::int64_t c = 0; c < cells; ++c) sur[c] = 0.0;

  int ifail = 1;
  byval::G12BAF(offset != nullptr ? "Y" : "N", n, m, ns, zc.get(), n, sz, ip, t, ic, offset, isi, dev, b, se, sc,
                cov, res, nd, etime, sur.get(), ndmax, tol, max_iter, iprint, &print, wk.get(), iwk.get(), &ifail, 1);

  bool moved = true;
  if (cells > 0) {
    f01crc(sur.get(), ndmax, static_cast<int>(strata), &transpose);
    moved = transpose.code == 0;
    if (moved)
      for (int k = 0; k < ndmax; ++k)
        for (int s = 0; s < strata; ++s)
          surv[static_cast<std::ptrdiff_t>(k) * tdsur + s] = sur[static_cast<std::ptrdiff_t>(k) * strata + s];
  }
  if (!moved) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  if (ifail != byval::kG12bafFailures[1].ierror) {
    if (qel_ifail_succeeded<byval::kG12bafFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
    return;
  }
  // Failure 2 has several causes that the worker does not tell apart: the
  // arguments it covers are checked in turn and the first that fails is
  // reported.
  int selected = 0;
  for (int j = 0; j < m; ++j) {
    if (!qel_check<QE_INT_ARRAY_CONS>(sz[j] >= 0, fail, kName, "sz", j, sz[j], "", "sz", j, " > = 0")) return;
    if (sz[j] > 0) ++selected;
  }
  if (!qel_check<QE_G12BA_SZ_IP>(ip == selected, fail, kName, ip, selected,
                                 "ip = the number of non-zero values of sz"))
    return;
  bool all_censored = true;
  for (int i = 0; i < n; ++i) {
    if (!qel_check<QE_INT_ARRAY_CONS>(ic[i] == 0 || ic[i] == 1, fail, kName, "ic", i, ic[i], "", "ic", i,
                                      " = 0 or 1"))
      return;
    if (ic[i] == 0) all_censored = false;
  }
  if (!qel_check<QE_ARRAY_CONS>(!all_censored, fail, kName, "ic", "not all values of ic can be 1")) return;
  int excluded = 0;
  if (ns > 0) {
    for (int i = 0; i < n; ++i) {
      if (!qel_check<QE_INT_ARRAY_CONS>(isi[i] >= 0 && isi[i] <= ns, fail, kName, "isi", i, isi[i], "0 <= ", "isi",
                                        i, " <= ns"))
        return;
      if (isi[i] == 0) ++excluded;
    }
  }
  if (!qel_check<QE_G12BA_SZ_ISI>(ip < n - excluded, fail, kName, selected, n, excluded)) return;
  if (!qel_check<QE_G12BA_NDMAX>(ndmax >= *nd, fail, kName, ndmax, *nd)) return;
  qel_report<QE_ARRAY_CONS>(fail, kName, "ic", "not all values of ic can be 1");
}
