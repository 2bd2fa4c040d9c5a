// Diagnostic checks on the residuals of a seasonal ARIMA model: g13asc
// checks its arguments, allocates the work arrays and calls the by-value
// worker G13ASF, which tests that each operator lies inside its
// stationarity or invertibility region, computes the residual
// autocorrelations with the Box-Ljung statistic and its significance level,
// and the asymptotic standard errors and correlations of the residual
// autocorrelations, (I - X (X'X)^-1 X') / n, X holding the lagged weights
// of the inverses of the operators.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/plain_worker.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "timeseries/arima/internal.h"

namespace qel {
namespace {

// Rows of G13ASF's failures, by index.
enum : std::size_t {
  kBadArguments,
  kShortIw,
  kShortWork,
  kArNonstationary,
  kMaNoninvertible,
  kSeasonalArNonstationary,
  kSeasonalMaNoninvertible,
  kZeroVariance,
  kEigenFailed,
  kCommonFactor,
  kNonPositiveDiagonal,
};

// Failure 1 (an argument or a work length that the worker refuses after
// g13asc's own checks) carries no report of g13asc: it is reported as
// QE_INTERNAL_ERROR.  The four region failures share one number and its
// report.
constexpr ValueWorkerFailure kG13asfFailures[] = {
    {1,
     "  ** ON ENTRY, ONE OR MORE OF THE FOLLOWING PARAMETER VALUES IS ILLEGAL\n"
     "  N    = %16ld MR(1) = %16ld MR(3) = %16ld\n"
     " MR(4) = %16ld MR(6) = %16ld MR(7) = %16ld\n"
     "  M    = %16ld  IRCM  = %16ld  NPAR = %16ld"},
    {1, "  ** ON ENTRY, LIW ( %16ld ) MUST BE AT LEAST %16ld"},
    {1, "  ** ON ENTRY, LWORK ( %16ld ) MUST BE AT LEAST %16ld"},
    {.ierror = 2, .text = "  ** ON ENTRY, THE NONSEASONAL AUTOREGRESSIVE OPERATOR IS NONSTATIONARY", .code = QE_G13AS_AR},
    {2, "  ** ON ENTRY, THE NONSEASONAL MOVING AVERAGE OPERATOR IS NON-INVERTIBLE"},
    {2, "  ** ON ENTRY, THE SEASONAL AUTOREGRESSIVE OPERATOR IS NONSTATIONARY"},
    {2, "  ** ON ENTRY, THE SEASONAL MOVING AVERAGE OPERATOR IS NON-INVERTIBLE"},
    {.ierror = 3,
     .text = "  ** ON ENTRY, THE ELEMENTS OF V ARE NEARLY IDENTICAL GIVING NEAR-ZERO VARIANCE",
     .code = QE_G13AS_ZERO_VAR},
    {.ierror = 4, .text = nullptr, .code = QE_G13AS_ITER},
    {.ierror = 5,
     .text = "  ** ON ENTRY, ONE OR MORE OF THE AR OPERATORS HAS A FACTOR IN COMMON WITH ONE\n"
             "     OR MORE OF THE MA OPERATORS",
     .code = QE_G13AS_FACT},
    {.ierror = 6,
     .text = "  ** THE MATRIX RCM COULD NOT BE COMPUTED BECAUSE\n"
             "     ONE OF ITS DIAGONAL ELEMENTS WAS FOUND TO BE NON-POSITIVE",
     .code = QE_G13AS_DIAG},
};

bool orders_valid(const QelArimaOrders &o) {
  if (o.p < 0 || o.q < 0 || o.bigp < 0 || o.bigq < 0 || o.s < 0) return false;
  if (o.s == 0 && (o.bigp > 0 || o.bigq > 0)) return false;
  return o.p + o.q + o.bigp + o.bigq != 0;
}

int largest_order(const QelArimaOrders &o) { return std::max(std::max(o.p, o.q), std::max(o.bigp, o.bigq)); }

// Length of the double work array for m lags and npar parameters.
std::int64_t work_length(const QelArimaOrders &o, int m, int npar) {
  return static_cast<std::int64_t>(largest_order(o)) * std::max(o.s, 1) + m +
         static_cast<std::int64_t>(npar) * (static_cast<std::int64_t>(m) + npar + 1);
}

// One operator 1 - c(1) B^L - ... - c(k) B^(kL): its coefficients in par,
// its lag step and the row of its region failure.
struct Operator {
  int first;  // index of c(1) in par
  int count;  // k
  int step;   // L
  std::size_t region_failure;
};

}  // namespace

namespace byval {

int G13ASF(int n, const double *v, const QelArimaOrders *orders, int m, const double *par, int npar, double *r,
           double *rcm, int ircm, double *chi, int *idf, double *siglev, int *iw, int liw, double *work, int lwork,
           int *ifail) {
  ValueWorkerFrame<kG13asfFailures> frame("G13ASF");
  const QelArimaOrders &o = *orders;
  const int mx = largest_order(o);
  if (!orders_valid(o) || npar != o.p + o.q + o.bigp + o.bigq || !(npar < m && m < n) || ircm < m) {
    frame.fail_row<kBadArguments>(n, o.p, o.q, o.bigp, o.bigq, o.s, m, ircm, npar);
    return *ifail = frame.finish(*ifail);
  }
  if (liw < mx) {
    frame.fail_row<kShortIw>(liw, mx);
    return *ifail = frame.finish(*ifail);
  }
  if (lwork < work_length(o, m, npar)) {
    frame.fail_row<kShortWork>(lwork, work_length(o, m, npar));
    return *ifail = frame.finish(*ifail);
  }
  const std::int64_t ld = ircm;
  for (int l = 0; l < m; ++l)
    for (int i = 0; i < m; ++i) rcm[i + l * ld] = 0.0;

  const int season = std::max(o.s, 1);
  const Operator ops[] = {{0, o.p, 1, kArNonstationary},
                          {o.p, o.q, 1, kMaNoninvertible},
                          {o.p + o.q, o.bigp, season, kSeasonalArNonstationary},
                          {o.p + o.q + o.bigp, o.bigq, season, kSeasonalMaNoninvertible}};

  // 1. Region test: the eigenvalues of the companion matrix of each
  //    operator's own coefficients lie inside the unit circle.
  for (const Operator &op : ops) {
    const int k = op.count;
    if (k == 0) continue;
    double *a = work;
    double *rr = a + static_cast<std::int64_t>(k) * k;
    double *ri = rr + k;
    std::fill(a, a + static_cast<std::int64_t>(k) * k, 0.0);
    bool nan = false;
    for (int i = 0; i < k; ++i) {
      a[i] = par[op.first + i];
      nan = nan || std::isnan(a[i]);
    }
    for (int i = 0; i + 1 < k; ++i) a[i + static_cast<std::int64_t>(i + 1) * k] = 1.0;
    // A NaN coefficient lies in no region: it is refused as one outside,
    // without an eigenvalue iteration that it would only run to its limit.
    int eig_fail = 1;
    if (!nan) F02AFF(a, k, k, rr, ri, iw, &eig_fail);
    if (!nan && eig_fail != 0) {
      frame.fail_row<kEigenFailed>();
      return *ifail = frame.finish(*ifail);
    }
    for (int i = 0; i < k; ++i) {
      if (nan || !(math::hypot(rr[i], ri[i]) < 1.0)) {
        switch (op.region_failure) {
          case kArNonstationary: frame.fail_row<kArNonstationary>(); break;
          case kMaNoninvertible: frame.fail_row<kMaNoninvertible>(); break;
          case kSeasonalArNonstationary: frame.fail_row<kSeasonalArNonstationary>(); break;
          default: frame.fail_row<kSeasonalMaNoninvertible>(); break;
        }
        return *ifail = frame.finish(*ifail);
      }
    }
  }

  // 2. Residual autocorrelations.
  QelErrorRecord local{};
  double mean = 0.0;
  double var = 0.0;
  double stat = 0.0;
  g13abc(v, n, m, &mean, &var, r, &stat, &local);
  *idf = m - npar;
  if (local.code != 0) {
    std::fill(r, r + m, 0.0);
    *chi = 0.0;
    *siglev = 1.0;
    frame.fail_row<kZeroVariance>();
    return *ifail = frame.finish(*ifail);
  }

  // 3. Box-Ljung statistic and its upper-tail probability.
  double sum = 0.0;
  for (int k = 1; k <= m; ++k) sum += r[k - 1] * r[k - 1] / (n - k);
  *chi = static_cast<double>(n) * (n + 2.0) * sum;
  int tail_fail = 1;
  // A NaN statistic (NaN residuals) has a NaN tail, which the tail's own
  // argument check would turn into a number.
  *siglev = std::isnan(*chi) ? *chi : G01ECF("U", *chi, static_cast<double>(*idf), &tail_fail);

  // 4. Covariance of the residual autocorrelations.  Work layout: the
  //    coefficients at their lags (mx * season), the weights psi(0..m-1)
  //    (m, later one row of X (X'X)^-1), X (m by npar, column-major) and
  //    X'X in rows 1..npar of an (npar+1)-row array.
  double *coef = work;
  double *psi = coef + static_cast<std::int64_t>(mx) * season;
  double *x = psi + m;
  const std::int64_t ia = npar + 1;
  double *xtx = x + static_cast<std::int64_t>(m) * npar;
  for (const Operator &op : ops) {
    const int k = op.count;
    if (k == 0) continue;
    const int span = k * op.step;
    std::fill(coef, coef + span, 0.0);
    for (int j = 1; j <= k; ++j) coef[j * op.step - 1] = par[op.first + j - 1];
    psi[0] = 1.0;
    for (int i = 1; i < m; ++i) {
      double s = 0.0;
      for (int l = 1; l <= std::min(i, span); ++l) s += coef[l - 1] * psi[i - l];
      psi[i] = s;
    }
    for (int j = 1; j <= k; ++j) {
      double *column = x + static_cast<std::int64_t>(op.first + j - 1) * m;
      for (int i = 1; i <= m; ++i) {
        const int lag = i - j * op.step;
        column[i - 1] = lag < 0 ? 0.0 : psi[lag];
      }
    }
  }
  for (int c = 0; c < npar; ++c)
    for (int rrow = 0; rrow <= c; ++rrow) {
      double s = 0.0;
      for (int i = 0; i < m; ++i) s += x[i + rrow * static_cast<std::int64_t>(m)] * x[i + c * static_cast<std::int64_t>(m)];
      xtx[rrow + c * ia] = s;
    }
  int inv_fail = 1;
  F01ADF(npar, xtx, static_cast<int>(ia), &inv_fail);
  const double diagonal_only = 1.0 / std::sqrt(static_cast<double>(n));
  auto set_diagonal_only = [&] {
    for (int l = 0; l < m; ++l)
      for (int i = 0; i < m; ++i) rcm[i + l * ld] = i == l ? diagonal_only : 0.0;
  };
  if (inv_fail != 0) {
    set_diagonal_only();
    frame.fail_row<kCommonFactor>();
    return *ifail = frame.finish(*ifail);
  }
  // The inverse's element (a, b), a >= b, stands at row a + 1 of column b.
  auto inverse = [&](int a, int b) { return a >= b ? xtx[(a + 1) + b * ia] : xtx[(b + 1) + a * ia]; };
  for (int i = 0; i < m; ++i) {
    // psi := row i of X (X'X)^-1.
    for (int b = 0; b < npar; ++b) {
      double s = 0.0;
      for (int a = 0; a < npar; ++a) s += x[i + a * static_cast<std::int64_t>(m)] * inverse(a, b);
      psi[b] = s;
    }
    for (int l = 0; l <= i; ++l) {
      double s = 0.0;
      for (int b = 0; b < npar; ++b) s += psi[b] * x[l + b * static_cast<std::int64_t>(m)];
      const double value = ((i == l ? 1.0 : 0.0) - s) / n;
      rcm[i + l * ld] = value;
      rcm[l + i * ld] = value;
    }
  }
  // 5. Standard errors on the diagonal, correlations off it.
  bool positive = true;
  for (int i = 0; i < m; ++i) positive = positive && rcm[i + i * ld] > 0.0;
  if (!positive) {
    set_diagonal_only();
    frame.fail_row<kNonPositiveDiagonal>();
    return *ifail = frame.finish(*ifail);
  }
  for (int i = 0; i < m; ++i) rcm[i + i * ld] = std::sqrt(rcm[i + i * ld]);
  for (int i = 0; i < m; ++i)
    for (int l = 0; l < i; ++l) {
      const double value = rcm[i + l * ld] / (rcm[i + i * ld] * rcm[l + l * ld]);
      rcm[i + l * ld] = value;
      rcm[l + i * ld] = value;
    }
  return *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

extern "C" void g13asc(const QelArimaOrders *arima, int n, const double v[], int m, const double par[], int narma,
                       double r[], double rcm[], int tdrc, double *chi, int *idf, double *siglev,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g13asc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName,
                        {{arima, "arima"}, {v, "v"}, {par, "par"}, {r, "r"}, {rcm, "rcm"}, {chi, "chi"},
                         {idf, "idf"}, {siglev, "siglev"}}))
    return;
  const QelArimaOrders &o = *arima;
  if (!qel_check<QE_ARIMA_INPUT>(orders_valid(o), fail, kName, o.p, o.d, o.q, o.bigp, o.bigd, o.bigq, o.s)) return;
  if (!qel_check<QE_INPUT_NARMA>(narma != 0 && narma == o.p + o.q + o.bigp + o.bigq, fail, kName, o.p, o.q, o.bigp,
                                 o.bigq, narma))
    return;
  if (!qel_check<QE_INT_3>(narma < m && m < n, fail, kName, "m", m, "n", n, "narma", narma, "narma < m < n")) return;
  if (!qel_int_at_least_arg(fail, kName, "tdrc", tdrc, "m", m)) return;
  if (!qel_int_at_least(fail, kName, "n", n, 3, "3")) return;

  const int mx = largest_order(o);
  const std::int64_t lwork = work_length(o, m, narma);
  Workspace<int> iw(mx);
  Workspace<double> work(lwork);
  Workspace<double> matrix(static_cast<std::int64_t>(m) * m);
  if (!iw || !work || !matrix) {
    qel_report<QE_ALLOC_FAIL>(fail, kName);
    return;
  }
  std::fill(&matrix[0], &matrix[0] + static_cast<std::int64_t>(m) * m, 0.0);
  int ifail = 1;
  byval::G13ASF(n, v, arima, m, par, narma, r, matrix.get(), m, chi, idf, siglev, iw.get(), std::max(mx, 1),
                work.get(), static_cast<int>(lwork), &ifail);
  // The matrix is symmetric: its columns are the rows of rcm.
  for (int i = 0; i < m; ++i)
    std::memcpy(rcm + static_cast<std::int64_t>(i) * tdrc, &matrix[static_cast<std::int64_t>(i) * m],
                static_cast<std::size_t>(m) * sizeof(double));
  if (qel_ifail_succeeded<kG13asfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
