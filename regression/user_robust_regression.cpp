// g02hdc and g02hfc: robust regression M-estimates with the caller's chi
// and psi functions, and the asymptotic covariance of such estimates with
// the caller's psi and psi' functions, through the by-reference workers
// G02HDF and G02HFF, which call the functions through an adaptor.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/worker.h"
#include "foundation/workspace.h"
#include "nonparam/services.h"
#include "regression/internal_robust.h"
#include "regression/qel_g02.h"
#include "regression/robust_steps.h"
#include "regression/user_robust_frame.h"

namespace qel {

void G02HDF(QelScalarFunction chi, QelUserFnAdaptor chi_adaptor, QelScalarFunction psi, QelUserFnAdaptor psi_adaptor,
            const double *psip0, const double *beta, const int *indw, const int *isigma, const int *n, const int *m,
            const double *x, const int *ix, const double *y, const double *wgt, double *theta, int *k, double *sigma,
            double *rs, const double *tol, const double *eps, const int *maxit, const int *nitmon, const int *nunit,
            int *nit, double *wk, void *const *comm_ref, const void *extra, char *errbuf, int errbuf_len, int *ifail) {
  // s is a working copy of sigma. It is written back after the lambda on every path, including
  // failures.
  RefWorkerFrame<kG02hdfFailures> frame("G02HDF", errbuf, errbuf_len);
  double s = *sigma;
  // The immediately invoked lambda lets each check return early while the write-back and finish
  // still run.
  [&] {
    if (*n < 2) return frame.fail_message<99995>(*n);
    if (*m < 1) return frame.fail_message<99994>(*m);
    // n <= m rejects n == m as well, matching the m < n demanded by the public check.
    if (*n <= *m) return frame.fail_message<99993>(*n, *m);
    if (*ix < *n) return frame.fail_message<99992>(*ix, *n);
    if (!(s > 0.0)) return frame.fail_message<99991>(s);
    if (!(*tol > 0.0)) return frame.fail_message<99989>(*tol);
    if (*maxit < 1) return frame.fail_message<99988>(*maxit);
    // beta is checked only when isigma is nonzero.
    if (*isigma != 0 && !(*beta > 0.0)) return frame.fail_message<99990>(*beta);
    *k = *m;
    const int unit = *nunit;
    if (*nitmon > 0) {
      qel_print_formatted_f(unit, "('                    ** Iteration Monitoring **')", {});
      qel_print_formatted_f(unit, "(' Iteration       Sigma        J       Theta       Delta')", {});
    }
    const std::ptrdiff_t nn = *n;
    const std::ptrdiff_t mm = *m;
    const bool mallows = *indw < 0;
    // Mallows regression iterates on the rows and responses of positive
    // weight scaled by the root weights, in copies after the iteration's
    // space: the caller's X, Y and WGT are only read.
    RobustDesign design{*n, *m, x, 1, *ix};
    const double *yi = y;
    const double *wi = wgt;
    if (mallows) {
      // The Mallows copies follow the iteration's (m+4)n doubles: n*m for X, then n for y, then n
      // for the root weights. This gives the (m+4)n + n(m+2) that g02hdc allocates.
      double *xs = wk + (mm + 4) * nn;
      double *ys = xs + nn * mm;
      double *ws = ys + nn;
      for (std::ptrdiff_t i = 0; i < nn; ++i) {
        // A positive weight becomes its root, and the row and response are scaled by that root.
        // For example, weight 4 doubles both. A weight that is not positive is kept as it is, with
        // scale factor 1.
        ws[i] = wgt[i] > 0.0 ? std::sqrt(wgt[i]) : wgt[i];
        const double f = wgt[i] > 0.0 ? ws[i] : 1.0;
        for (std::ptrdiff_t j = 0; j < mm; ++j) xs[i + j * nn] = f * design.at(i, j);
        ys[i] = f * y[i];
      }
      design = RobustDesign{*n, *m, xs, 1, nn};
      yi = ys;
      wi = ws;
    }
    // indw and isigma are reduced to their signs, so any positive value acts like 1 and any
    // negative value like -1.
    const RobustIterSettings settings{*indw < 0 ? -1 : *indw > 0 ? 1 : 0,
                                      *isigma < 0 ? -1 : *isigma > 0 ? 1 : 0,
                                      *beta,
                                      wi,
                                      std::sqrt(*psip0),
                                      *eps,
                                      *tol,
                                      *maxit};
    bool deficient = false;
    const RobustIterEnd end = qel_robust_reg_irls(
        design, yi, settings, [&](double t) { return psi_adaptor(psi, &t, comm_ref, extra); },
        [&](double t, double *v) {
          *v = chi_adaptor(chi, &t, comm_ref, extra);
          // A negative chi value refuses the step. The iteration then ends with kChiRefused.
          return *v >= 0.0;
        },
        [&](int pass, double scale, const double *th, const double *delta) {
          // Monitoring happens at pass 1 and every nitmon-th pass. The first line carries the pass
          // and scale with j = 1; the remaining coefficients follow on indented lines.
          if (*nitmon <= 0 || (pass % *nitmon != 0 && pass != 1)) return;
          qel_print_formatted_f(unit, "('   ',I5,'    ',E13.5,'  ',I3,'  ',E13.5,'  ',E13.5)",
                                {pass, scale, 1, th[0], delta[0]});
          for (int j = 1; j < *m; ++j)
            qel_print_formatted_f(unit, "('                           ',I3,'  ',E13.5,'  ',E13.5)",
                                  {j + 1, th[j], delta[j]});
        },
        theta, k, &s, rs, nit, wk, &deficient);
    // The residuals of the caller's data: of positive weight y - X theta
    // formed afresh where the iteration ended with estimates (the scaled
    // ones divided by the root weight elsewhere), 0 for the others.
    if (mallows) {
      // Estimates exist both after convergence and after hitting the iteration limit.
      const bool fitted =
          end.status == RobustIterStatus::kConverged || end.status == RobustIterStatus::kIterationLimit;
      for (std::ptrdiff_t i = 0; i < nn; ++i) {
        if (!(wgt[i] > 0.0)) {
          rs[i] = 0.0;
        } else if (fitted) {
          double fit = 0.0;
          // The fit uses the caller's unscaled X with its own leading dimension ix.
          for (std::ptrdiff_t j = 0; j < mm; ++j) fit += x[i + j * *ix] * theta[j];
          rs[i] = y[i] - fit;
        } else {
          // A scaled residual is the root weight times the plain one. For example, weight 4 and
          // scaled residual 6 give 3.
          rs[i] /= wi[i];
        }
      }
    }
    switch (end.status) {
      case RobustIterStatus::kConverged: break;
      case RobustIterStatus::kChiRefused: return frame.fail_message<99987>(end.chi_t, end.chi_value);
      // No observation for the median scale is the same shortage of degrees
      // of freedom as too few for the chi scale.
      case RobustIterStatus::kTooFewDof:
      // Falling through from kTooFewDof, both statuses report the count used and k.
      case RobustIterStatus::kNoScaleData: return frame.fail_message<99982>(static_cast<int>(end.used), *k);
      case RobustIterStatus::kSigmaNotPositive: return frame.fail_message<99986>();
      case RobustIterStatus::kSolverFailed: return frame.fail_message<99985>();
      case RobustIterStatus::kIterationLimit: return frame.fail_message<99984>(*maxit);
      case RobustIterStatus::kNoWorkspace: return frame.fail_message<99981>();
      case RobustIterStatus::kInternal: return frame.fail_message<99980>();
    }
    // This is reached only after kConverged, because every other status has already returned.
    if (deficient) frame.fail_message<99983>(*k);
  }();
  *sigma = s;
  frame.finish(ifail);
}

void G02HFF(QelScalarFunction psi, QelUserFnAdaptor psi_adaptor, QelScalarFunction psp, QelUserFnAdaptor psp_adaptor,
            const int *indw, const int *indc, const double *sigma, const int *n, const int *m, const double *x,
            const int *ix, const double *rs, const double *wgt, double *c, const int *ic, double *wk,
            void *const *comm_ref, const void *extra, char *errbuf, int errbuf_len, int *ifail) {
  // The covariance routine receives wk split into three areas, starting at 0, n and 2n.
  RefWorkerFrame<kG02hffFailures> frame("G02HFF", errbuf, errbuf_len);
  [&] {
    if (*n < 2) return frame.fail_message<99999>(*n);
    if (*m < 1) return frame.fail_message<99998>(*m);
    if (*n <= *m) return frame.fail_message<99997>(*n, *m);
    if (*ix < *n) return frame.fail_message<99996>(*ix, *n);
    if (*ic < *m) return frame.fail_message<99995>(*ic, *m);
    if (!(*sigma > 0.0)) return frame.fail_message<99994>(*sigma);
    // Weights are checked only when indw is nonzero. The negated test also rejects NaN.
    if (*indw != 0)
      for (std::ptrdiff_t i = 0; i < *n; ++i)
        if (!(wgt[i] >= 0.0)) return frame.fail_message<99990>();
    const std::ptrdiff_t nn = *n;
    switch (qel_robust_reg_covariance_with([&](double t) { return psi_adaptor(psi, &t, comm_ref, extra); },
                                           [&](double t) { return psp_adaptor(psp, &t, comm_ref, extra); },
                                           *indw < 0 ? -1 : *indw > 0 ? 1 : 0, *indc == 1 ? 1 : 0, *sigma,
                                           RobustDesign{*n, *m, x, 1, *ix}, rs, wgt, c, *ic, wk, wk + nn,
                                           wk + 2 * nn)) {
      case RobustCovEnd::kFormed: return;
      // Which message is used depends on whether this is Huber regression (indw == 0).
      case RobustCovEnd::kNotInverted: return *indw == 0 ? frame.fail_message<99993>() : frame.fail_message<99992>();
      case RobustCovEnd::kZeroFactor: return frame.fail_message<99991>();
    }
  }();
  frame.finish(ifail);
}

namespace {

// The failures of G02HFF after which a result is still formed: the matrix
// (with the factor 1) when the correction factor is not positive, and the
// factors q and r of Mallows and Schweppe regression when S1 cannot be
// inverted.
constexpr int kHffMatrixStillFormed = kG02hffFailures[9].ierror;
constexpr int kHffFactorsStillFormed = kG02hffFailures[8].ierror;

}  // namespace
}  // namespace qel

using namespace qel;

// g02hdc maps the enums to the worker's integer codes. It asks the frame for m < n, the trailing
// true.
extern "C" void g02hdc(Qel_StorageOrder order, QelScalarFunction chi, QelScalarFunction psi, double psip0,
                       double beta, Qel_RegressionKind regtype, Qel_SigmaKind sigma_est, int n, int m,
                       const double x[], int pdx, const double y[], const double wgt[], double theta[], int *k,
                       double *sigma, double rs[], double tol, double eps, int maxit, int nitmon,
                       const char *outfile, int *nit, void *comm, QelErrorRecord *fail) {
  constexpr const char *kName = "g02hdc";
  const std::int64_t nn = n;
  const std::int64_t mm = m;
  const bool mallows = regtype == Qel_MallowsReg;
  user_robust_frame<kG02hdfFailures>(
      kName, fail, order,
      {{reinterpret_cast<const void *>(chi), "chi", sigma_est == Qel_SigmaChi},
       {reinterpret_cast<const void *>(psi), "psi"}},
      n, m, x, pdx,
      {{x, "x"}, {y, "y"}, {wgt, "wgt"}, {theta, "theta"}, {k, "k"}, {sigma, "sigma"}, {rs, "rs"}, {nit, "nit"}},
      std::max<std::int64_t>(1, (mm + 4) * nn + (mallows ? nn * (mm + 2) : 0)), outfile,
      [&](const int *unit, const int *ldx, const double *xc, double *wk, char *errbuf, int *ifail) {
        // Huber maps to 0, Mallows to -1 and Schweppe to 1. This is the sign that G02HDF tests
        // through indw.
        const int indw = regtype == Qel_HuberReg ? 0 : mallows ? -1 : 1;
        // Residual-based scale maps to -1, constant scale to 0 and chi-based scale to 1.
        const int isigma = sigma_est == Qel_SigmaRes ? -1 : sigma_est == Qel_SigmaConst ? 0 : 1;
        int extra = 0;
        G02HDF(chi, &qel_user_fn_adaptor, psi, &qel_user_fn_adaptor, &psip0, &beta, &indw, &isigma, &n, &m, xc, ldx,
               y, wgt, theta, k, sigma, rs, &tol, &eps, &maxit, &nitmon, unit, nit, wk, &comm, &extra, errbuf,
               kCodedErrorLength, ifail);
      },
      [&] {
        // These enum checks run after the arrays and functions are checked and before n and m.
        return qel_enum_in(fail, kName, "regtype", regtype, {Qel_HuberReg, Qel_MallowsReg, Qel_SchweppeReg}) &&
               qel_enum_in(fail, kName, "sigma_est", sigma_est, {Qel_SigmaRes, Qel_SigmaConst, Qel_SigmaChi});
      },
      true);
}

// g02hfc takes no output file, so it uses the public routine directly rather than
// user_robust_frame.
extern "C" void g02hfc(Qel_StorageOrder order, QelScalarFunction psi, QelScalarFunction psp,
                       Qel_RegressionKind regtype, Qel_CovMatKind covmat_est, double sigma, int n, int m,
                       const double x[], int pdx, const double rs[], const double wgt[], double cov[], int pdc,
                       double comm_arr[], void *comm, QelErrorRecord *fail) {
  constexpr const char *kName = "g02hfc";
  qel_public_routine<kG02hffFailures>(
      kName, fail,
      {{x, "x"},
       {rs, "rs"},
       {wgt, "wgt"},
       {cov, "cov"},
       {comm_arr, "comm_arr"},
       {reinterpret_cast<const void *>(psi), "psi"},
       {reinterpret_cast<const void *>(psp), "psp"}},
      [&](char *errbuf, int *ifail) {
        // The enum checks come first, then n and m, then the strides. The first failure ends the
        // routine.
        if (!qel_enum_in(fail, kName, "regtype", regtype, {Qel_HuberReg, Qel_MallowsReg, Qel_SchweppeReg}) ||
            !qel_enum_in(fail, kName, "covmat_est", covmat_est, {Qel_CovMatAve, Qel_CovMatObs}) ||
            !qel_check<QE_INT>(n > 1, fail, kName, "n", n, "n>1") ||
            !qel_check<QE_INT_2>(m >= 1 && m < n, fail, kName, "m", m, "n", n, "1 <= m<n"))
          return false;
        const bool row_major = order == Qel_RowMajor;
        if (row_major) {
          if (!qel_row_stride_given(fail, kName, "pdx", pdx, m, "pdx > 0", "pdx>=m") ||
              !qel_row_stride_given(fail, kName, "pdc", pdc, m, "pdc > 0", "pdc>=m"))
            return false;
        } else if (order != Qel_ColMajor) {
          qel_report<QE_BAD_PARAM>(fail, kName, "order");
          return false;
        }
        const std::int64_t nn = n;
        const std::int64_t mm = m;
        // The worker's space: q and r, then the matrices of the sandwich;
        // the factors are handed to comm_arr afterwards, so comm_arr is never
        // written past its first 2n elements.
        Workspace<double> wk(2 * nn + 5 * mm * mm + 2 * mm);
        Workspace<double> xcopy(row_major ? nn * mm : 0);
        // For row-major input, the m-by-m result is formed column-major in ccopy with ldc = m. It
        // is transposed into cov afterwards.
        Workspace<double> ccopy(row_major ? mm * mm : 0);
        if (!wk || !xcopy || !ccopy) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        const double *xc = x;
        double *cc = cov;
        int ldx = pdx;
        int ldc = pdc;
        if (row_major) {
          qel_transpose_copy(m, n, x, pdx, xcopy.get(), n);
          xc = xcopy.get();
          cc = ccopy.get();
          ldx = n;
          ldc = m;
        }
        // This uses the same mapping as g02hdc, so G02HFF distinguishes Huber (0), Mallows (-1)
        // and Schweppe (1).
        const int indw = regtype == Qel_HuberReg ? 0 : regtype == Qel_MallowsReg ? -1 : 1;
        const int indc = covmat_est == Qel_CovMatAve ? 1 : 0;
        int extra = 0;
        G02HFF(psi, &qel_user_fn_adaptor, psp, &qel_user_fn_adaptor, &indw, &indc, &sigma, &n, &m, xc, &ldx, rs, wgt,
               cc, &ldc, wk.get(), &comm, &extra, errbuf, kCodedErrorLength, ifail);
        // The matrix is formed on success and, with the factor 1, when the
        // correction factor is not positive; the factors q and r whenever
        // the checks passed.
        if (row_major && (*ifail == 0 || *ifail == kHffMatrixStillFormed)) qel_transpose_copy(m, m, cc, m, cov, pdc);
        // Only Mallows and Schweppe regression have the factors q and r. They occupy the first 2n
        // doubles of wk.
        if (indw != 0 && (*ifail == 0 || *ifail == kHffFactorsStillFormed))
          std::copy(wk.get(), wk.get() + 2 * nn, comm_arr);
        // True is returned once the worker has run, whatever ifail it set.
        return true;
      });
}
