// Probability that a Normal vector of dimension 1 to 10 lies in a
// rectangle, below an upper point or above a lower point.  One dimension is
// a univariate tail, two the bivariate probability; for more, the last two
// variables are integrated in closed form by the bivariate probability of
// their conditional distribution, and the first n - 2 numerically: by a
// one-dimensional adaptive quadrature for n = 3 and an adaptive cubature
// over a box for n >= 4.
#include <algorithm>
#include <cmath>

#include "basicstats/internal.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/plain_worker.h"
#include "foundation/qel_foundation.h"
#include "foundation/report.h"
#include "foundation/text_output.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "support/quadrature/qel_quadrature.h"

namespace qel {
namespace {

// Leading dimension of the column-major correlation and Cholesky array in QelMvnWork; it equals
// the largest dimension accepted, 10.
constexpr int kLd = 10;
constexpr double kHalfLogTwoPi = 0.5 * 1.8378770664093456;  // ln(2 pi) / 2 with 2 pi = 6.283185307179586

// Column-major access into the work record's correlation array, element (i, j) at i + 10 j; for
// example at(w, 2, 1) reads index 12.
double &at(QelMvnWork *w, int i, int j) { return w->correlation[i + kLd * j]; }  // 0-based

// The conditional probability of the last two variables, whose
// standardized limits are the record's limits less the conditional means
// g and o, divided by their conditional standard deviations.
double last_two(const QelMvnWork *w, double g, double o) {
  // The standardized limits of the last two variables, given the conditional means g and o and the
  // conditional standard deviations held in scale.
  const double l1 = (w->lower[0] - g) / w->scale[0], l2 = (w->lower[1] - o) / w->scale[1];
  const double u1 = (w->upper[0] - g) / w->scale[0], u2 = (w->upper[1] - o) / w->scale[1];
  // Lower tail (tail 1): the bivariate probability at the two upper limits.
  if (w->tail == 1) return qel_bivariate_normal(u1, u2, w->rho);
  // Upper tail (tail -1): the limits are negated, so the bivariate call is given -l1 and -l2 with
  // the same rho.
  if (w->tail == -1) return qel_bivariate_normal(-l1, -l2, w->rho);
  // Central case: the rectangle is formed from its four corners by inclusion and exclusion.
  const double p = qel_bivariate_normal(l1, l2, w->rho) + qel_bivariate_normal(u1, u2, w->rho) -
                   qel_bivariate_normal(l1, u2, w->rho) - qel_bivariate_normal(u1, l2, w->rho);
  // Cancellation among the four terms can leave p slightly outside [0, 1], so it is clamped.
  return std::clamp(p, 0.0, 1.0);
}

// Integrand of n = 3: the density of the first variable times the
// conditional probability of the other two.
double mvn_integrand_1d(double x, void *comm) {
  auto *w = static_cast<QelMvnWork *>(comm);
  // Log of the standard Normal density of the first variable; for n = 3 the Cholesky factor has
  // unit diagonal, so log_normaliser is ln(2 pi)/2, about 0.9189.
  const double e = -0.5 * x * x - w->log_normaliser;
  // Once the exponent is at or below the log of x02akc(), the term is taken as zero, skipping both
  // the exp and the bivariate calls.
  if (e <= math::log(x02akc())) return 0.0;
  // With L(0,0) = 1, the conditional means of the second and third variables are x times column 0
  // of the factor.
  return last_two(w, x * at(w, 1, 0), x * at(w, 2, 0)) * math::exp(e);
}

// Integrand of n >= 4 over the first m = n - 2 (correlated, standardized)
// variables: y = L^-1 x gives the density and the conditional means.
double mvn_integrand(int m, const double x[], void *comm) {
  auto *w = static_cast<QelMvnWork *>(comm);
  double y[kLd];
  const int one = 1, ld = kLd;
  dcopy_(&m, x, &one, y, &one);
  // Solves L y = x with the leading m by m lower factor, so that |y|^2 is the quadratic form of
  // the joint density.
  qel_dtrsv_char("L", "N", "N", m, w->correlation, kLd, y, 1, 1, 1, 1);
  const double e = -0.5 * ddot_(&m, y, &one, y, &one) - w->log_normaliser;
  if (e <= math::log(x02akc())) return 0.0;
  // Row m of the factor, read across with stride kLd, dotted with y gives the conditional mean of
  // variable m; row m + 1 gives that of the last variable.
  const double g = ddot_(&m, &w->correlation[m], &ld, y, &one);
  const double o = ddot_(&m, &w->correlation[m + 1], &ld, y, &one);
  return last_two(w, g, o) * math::exp(e);
}

// The failures that the checks of g01hbc leave possible carry its report.
constexpr ValueWorkerFailure kG01hbfFailures[] = {
    {1, " ** On entry, N.lt.1 : N = %16ld"},
    {1, " ** On entry, N.gt.10 : N = %16ld"},
    {1, " ** On entry, LDSIG.lt.N : LDSIG = %16ld N = %16ld"},
    {1, " ** On entry, LWK.lt.4*N : LWK = %16ld"},
    {1, " ** On entry, LWK.lt.1 : LWK = %16ld"},
    {1, " ** On entry, TOL.le.0.0 : TOL = %13.5e"},
    {.ierror = 3, .text = " ** On entry, SIG is not positive-definite", .code = QE_POS_DEF, .args = args("sig")},
    {1, " ** On entry, TAIL is not valid : TAIL = %1.1s"},
    {2, " ** On entry, the %16ld%3.3s value in B is less than or equal to\n    the corresponding value in A"},
    {.ierror = 5, .text = " ** Accuracy requested by TOL is too strict: TOL = %13.5e", .code = QE_ROUND_OFF},
    {.ierror = 4,
     .text = " ** Full accuracy not achieved, relative accuracy = %10.2e",
     .code = QE_ACC,
     .args = args("tol")},
    // The integrator could not obtain its workspace.
    {.ierror = 6, .text = " ** Workspace could not be allocated.", .code = QE_ALLOC_FAIL},
};

}  // namespace

namespace byval {

double G01HBF(const char *tail, int n, const double *a, const double *b, const double *mean, const double *sig,
              int ldsig, double tol, double * /*wk*/, int lwk, int *ifail, int /*tail_len*/, QelMvnWork *work) {
  ValueWorkerFrame<kG01hbfFailures> frame("G01HBF");
  double p = 0.0;
  // The index is widened before multiplying so that ldsig * j cannot overflow int.
  const auto sigma = [&](int i, int j) { return sig[i + static_cast<std::ptrdiff_t>(ldsig) * j]; };
  // Only the first character of tail is used, folded to upper case; shown keeps it unchanged for
  // the message.
  const char letter = qel_upper_letter(tail);
  const char shown[2] = {tail[0], '\0'};
  if (n < 1) {
    frame.fail_row<0>(n);
  } else if (n > 10) {
    frame.fail_row<1>(n);
  } else if (ldsig < n) {
    frame.fail_row<2>(ldsig, n);
  } else if (n >= 3 && lwk < 4 * n) {
    frame.fail_row<3>(lwk);
  } else if (n <= 2 && lwk < 1) {
    frame.fail_row<4>(lwk);
  } else if (n > 1 && !(tol > 0.0)) {
    frame.fail_row<5>(tol);
  } else if (n == 1) {
    // The !(> 0) form also refuses a NaN variance.
    if (!(sigma(0, 0) > 0.0)) {
      frame.fail_row<6>();
    } else {
      const double s = 1.0 / std::sqrt(sigma(0, 0));
      int inner = 1;
      if (letter == 'L') {
        p = G01EAF("L", s * (b[0] - mean[0]), &inner);
      } else if (letter == 'U') {
        p = G01EAF("U", s * (a[0] - mean[0]), &inner);
      } else if (letter == 'C') {
        // Central probability as the difference of two lower tails; rounding can make it negative,
        // hence the floor at zero.
        p = G01EAF("L", s * (b[0] - mean[0]), &inner) - G01EAF("L", s * (a[0] - mean[0]), &inner);
        if (p < 0.0) p = 0.0;
      } else {
        frame.fail_row<7>(static_cast<const char *>(shown));
      }
    }
  } else {
    // s holds reciprocal standard deviations; lower and upper are the standardized limits.
    double s[kLd] = {}, lower[kLd] = {}, upper[kLd] = {};
    std::fill(std::begin(work->correlation), std::end(work->correlation), 0.0);
    for (int i = 0; i < n && !frame.failed(); ++i) {
      if (!(sigma(i, i) > 0.0)) {
        frame.fail_row<6>();
      } else {
        s[i] = 1.0 / std::sqrt(sigma(i, i));
        // The diagonal holds s only until the correlation matrix is built for n >= 3, where it is
        // overwritten with 1.
        at(work, i, i) = s[i];
      }
    }
    if (!frame.failed()) {
      // The infinite side of a tail, for the variables integrated numerically.
      int inner = 1;
      // t stands for the infinite side of each tail; if the call reports failure, 10 is used
      // instead.
      double t = -G01FAZ(tol / (10.0 * n), &inner);
      if (inner != 0) t = 10.0;
      if (letter == 'C') {
        work->tail = 0;
        for (int i = 0; i < n && !frame.failed(); ++i) {
          // The check and the limits are both done for each i; the loop stops after the first
          // failing variable.
          if (!(b[i] > a[i])) {
            char suffix[4] = "";
            qel_ordinal_suffix(i + 1, suffix, 3);
            frame.fail_row<8>(i + 1, static_cast<const char *>(suffix));
          }
          lower[i] = s[i] * (a[i] - mean[i]);
          upper[i] = s[i] * (b[i] - mean[i]);
        }
      } else if (letter == 'L') {
        work->tail = 1;
        for (int i = 0; i < n; ++i) {
          upper[i] = s[i] * (b[i] - mean[i]);
          // A limit beyond -t would turn the range of integration over.
          lower[i] = std::min(-t, upper[i] - 10.0);
        }
      } else if (letter == 'U') {
        work->tail = -1;
        for (int i = 0; i < n; ++i) {
          lower[i] = s[i] * (a[i] - mean[i]);
          // Keeps the finite upper limit at least 10 above the lower limit, however far the lower
          // limit lies out.
          upper[i] = std::max(t, lower[i] + 10.0);
        }
      } else {
        frame.fail_row<7>(static_cast<const char *>(shown));
      }
    }
    if (!frame.failed()) {
      // The last two limits are copied into the record, where last_two reads them for every
      // integrand call.
      work->lower[0] = lower[n - 2];
      work->lower[1] = lower[n - 1];
      work->upper[0] = upper[n - 2];
      work->upper[1] = upper[n - 1];
    }
    if (!frame.failed() && n == 2) {
      // The correlation coefficient of the two standardized variables; a value with |rho| > 1, or
      // a NaN, means sig is not positive-definite.
      const double rho = sigma(1, 0) * s[0] * s[1];
      if (!(std::fabs(rho) <= 1.0)) {
        frame.fail_row<6>();
      } else {
        work->rho = rho;
        // With unit scales and zero means, last_two uses the standardized limits unchanged.
        work->scale[0] = work->scale[1] = 1.0;
        p = last_two(work, 0.0, 0.0);
      }
    } else if (!frame.failed()) {
      for (int j = 0; j < n; ++j) {
        // Only the lower triangle is filled, with unit diagonal; the fill above left the upper
        // part zero.
        for (int i = j + 1; i < n; ++i) at(work, i, j) = s[i] * s[j] * sigma(i, j);
        at(work, j, j) = 1.0;
      }
      int info = 0;
      const int ld = kLd;
      // A NaN or infinite correlation is refused here rather than left to
      // LAPACK, whose implementations differ in refusing a NaN pivot.
      if (!qel_triangle_finite('L', n, work->correlation, ld)) {
        info = 1;
      } else {
        // Unblocked Cholesky in place on the lower triangle; a nonzero info means the matrix is
        // not positive-definite.
        dpotf2_("L", &n, work->correlation, &ld, &info, 1);
      }
      if (info != 0) {
        frame.fail_row<6>();
      } else {
        const int m = n - 2;
        // Log of the normalizing constant of the m-variate density: m ln(2 pi)/2 plus the log of
        // the factor's determinant.
        double k = m * kHalfLogTwoPi;
        for (int i = 0; i < m; ++i) k += math::log(at(work, i, i));
        work->log_normaliser = k;
        const double lnn1 = at(work, n - 1, n - 2), lnn = at(work, n - 1, n - 1);
        // The last two rows of the factor give the conditional covariance of the last two
        // variables: variances L(n-2,n-2)^2 and L(n-1,n-2)^2 + L(n-1,n-1)^2, and their
        // correlation.
        work->scale[0] = at(work, n - 2, n - 2);
        work->scale[1] = std::sqrt(lnn1 * lnn1 + lnn * lnn);
        work->rho = lnn1 / work->scale[1];
        QelErrorRecord local{};
        if (n == 3) {
          double abserr = 0.0;
          QelQuadIntervals qp{};
          // The subinterval limit comes from lwk: lwk = 40 allows 10, and any lwk of 4000 or more
          // allows 250.
          d01sjc(mvn_integrand_1d, lower[0], upper[0], 0.0, tol, std::min(lwk, 1000) / 4, &p, &abserr, &qp, work,
                 &local);
          // The interval arrays that the quadrature allocates are released whether or not it
          // succeeded, and then reset to null.
          for (double **block : {&qp.left_ends, &qp.right_ends, &qp.interval_results, &qp.interval_errors}) {
            if (*block != nullptr) {
              void *v = *block;
              x04bdc(&v);
              *block = nullptr;
            }
          }
          if (local.code == QE_ALLOC_FAIL) {
            frame.fail_row<11>();
          } else if (local.code == QE_QUAD_ROUNDOFF_TOL) {
            frame.fail_row<9>(tol);
          } else if (local.code != 0) {
            frame.fail_row<10>(abserr);
          }
        } else {
          // Integer division in lwk / n; for n = 4 (m = 2) and lwk = 16 this gives (4 + 8 + 4 + 1)
          // * 3 = 51 points, capped at the int maximum.
          const double points = (std::ldexp(1.0, m) + 2.0 * m * m + 2.0 * m + 1.0) * (lwk / n - 1);
          const int maxpts = static_cast<int>(std::min(points, 2147483647.0));
          int minpts = 0;
          double acc = 0.0;
          d01wcc(m, mvn_integrand, lower, upper, &minpts, maxpts, tol, &p, &acc, work, &local);
          if (local.code == QE_ALLOC_FAIL) {
            frame.fail_row<11>();
          } else if (local.code != 0) {
            frame.fail_row<10>(acc);
          }
        }
      }
    }
  }
  *ifail = frame.finish(*ifail);
  return p;
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" double g01hbc(Qel_TailKind tail, int n, const double a[], const double b[], const double mean[],
                         const double sig[], int tdsig, double tol, int maxpts, QelErrorRecord *fail) {
  constexpr const char *kName = "g01hbc";
  qel_clear_record(fail);
  // The argument checks run in a fixed order, and the first one to fail decides the report.
  if (!qel_check<QE_INT_ARG_CONS>(n >= 1 && n <= 10, fail, kName, "n", n, "1 <= n <= 10")) return 0.0;
  if (!qel_int_at_least_arg(fail, kName, "tdsig", tdsig, "n", n)) return 0.0;
  if (!qel_check<QE_REAL_ARG_CONS>(n < 2 || tol > 0.0, fail, kName, "tol", tol, "tol > 0, if n > 1")) return 0.0;
  if (!qel_check<QE_INT_ARG_CONS>(n < 3 || maxpts >= 4 * n, fail, kName, "maxpts", maxpts,
                                  "maxpts >= 4*n, if n >= 3"))
    return 0.0;
  if (!qel_enum_in(fail, kName, "tail", tail, {Qel_Central, Qel_LowerTail, Qel_UpperTail})) return 0.0;
  const char *letter = tail == Qel_Central ? "C" : tail == Qel_LowerTail ? "L" : "U";
  // The arrays that the chosen tail reads.
  if (!qel_arrays_given(fail, kName,
                        {{a, "a", tail != Qel_LowerTail},
                         {b, "b", tail != Qel_UpperTail},
                         {mean, "mean"},
                         {sig, "sig"}}))
    return 0.0;
  if (tail == Qel_Central) {
    for (int i = 0; i < n; ++i) {
      if (!qel_check<QE_2_REAL_ARRAYS_CONS>(a[i] < b[i], fail, kName, "a", i, a[i], "b", i, b[i],
                                            "if tail = Qel_Central, a[i] < b[i], for i=0,1...,n-1"))
        return 0.0;
    }
  }
  Workspace<double> wk(std::max(maxpts, 1));
  // The count n * n is formed in 64 bits before the allocation.
  Workspace<double> copy(static_cast<std::int64_t>(n) * n);
  if (!wk || !copy) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return 0.0;
  }
  qel_matrix_copy(General, n, n, sig, tdsig, copy.get(), n);
  QelErrorRecord local{};
  // f01crc acts in place on the n by n copy; any failure other than allocation is reported as an
  // internal error.
  f01crc(copy.get(), n, n, &local);
  if (local.code == QE_ALLOC_FAIL) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return 0.0;
  }
  if (local.code != 0) {
    qel_report<QE_INTERNAL_ERROR>(fail, kName);
    return 0.0;
  }
  QelMvnWork work{};
  int ifail = 1;
  const double p = byval::G01HBF(letter, n, a, b, mean, copy.get(), n, tol, wk.get(), maxpts, &ifail, 1, &work);
  // The failure table turns ifail into the error record, and success is reported only when it does
  // not.
  if (qel_ifail_succeeded<kG01hbfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
  return p;
}
