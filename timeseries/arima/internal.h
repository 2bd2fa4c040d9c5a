// Internal interface of the ARIMA routines: the by-reference workers of
// the differencing and of the range-mean data, the ARIMA and
// transfer-function filters with their shared filtering engine, and the
// by-value worker of the residual diagnostics.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "foundation/report.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "timeseries/common/internal.h"
#include "timeseries/qel_g13.h"

namespace qel {

// By reference: the series X(1..NX) differenced ND times and seasonally
// (period NS) NDS times into XD, NXD values.  Failures: kG13aafFailures.
void G13AAF(const double *x, const int *nx, const int *nd, const int *nds, const int *ns, double *xd, int *nxd,
            char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13aafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, ND .lt. 0: ND =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, d = %s.\nConstraint: d >= 0."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, NDS .lt. 0: NDS =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ds = %s.\nConstraint: ds >= 0."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, NS .lt. 0: NS =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, s = %s.\nConstraint: s >= 0."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, NS .eq. 0 and NDS .gt. 0:',/'     NDS =',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, s = 0 and ds > 0:\n    ds =%s."},
    {.ierror = 2, .message = 99995,
     .lines = "(' ** On entry, NX .le. ND+(NDS*NS):',/'     NX =',I16,'  ND =',I16,/'     NDS =',I16,'  NS =',I16)",
     .code = QE_INT_4, .text = "QE_INT_4:\n    On entry, nx <= d+(ds*s):\n    nx =%s, d =%s\n    ds =%s, s =%s."},
};

// By reference: means and ranges (RS 'R' or 'r') or standard deviations
// ('S' or 's') of the NGRPS groups of M values ending at Z(N).  Failures:
// kG13aufFailures.
void G13AUF(const int *n, const double *z, const int *m, const int *ngrps, const char *rs, int rs_len, double *y,
            double *mean, char *errbuf, int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13aufFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, M .lt. 2: M = ',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 2."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, N .lt. M: N = ',I16,' and M = ',I16,'.')",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, n = %s, m = %s.\nConstraint: n >= m."},
    {.ierror = 1, .message = 99997,
     .lines = "(' ** On entry, NGRPS does not equal N/M:',/'     N = ',I16,' M = ',I16,' NGRPS = ',I16)",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99996, .lines = "(' ** On entry, RS is not valid: RS = ',A1,'.')",
     .code = QE_INTERNAL_ERROR},
};

// By reference: the series Y(1..NY) filtered by the inverse of the ARIMA
// model MR(1..7) (parameters PAR: phi, theta, Phi, Theta), optionally with
// back-forecasts from the series' own ARIMA model MR(8..14) (NMR = 14, its
// parameters after the filter's, constant C).  MODE 1 stores the length of
// WA that MODE 0 needs in WA(1).  Output in B(1..NB).  Failures:
// kG13bafFailures.
void G13BAF(const int *mode, const double *y, const int *ny, const int *mr, const int *nmr, const double *par,
            const int *npar, const double *c, double *wa, const int *nwa, double *b, const int *nb, char *errbuf,
            int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13bafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NMR .ne. 7 and NMR .ne. 14: NMR =',I10,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, the orders vector MR is invalid.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 3, .message = 99997, .lines = "(' ** On entry, NPAR is inconsistent with MR: NPAR =',I16,'.')",
     .code = QE_CONSTRAINT,
     .text = "QE_CONSTRAINT:\n    On entry, npar is inconsistent with arimaf and arimav: npar =%s."},
    {.ierror = 4, .message = 99996,
     .lines = "(' ** On entry, NY is too small to carry out requested ','filtering:',/'    NY =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, ny is too small to carry out requested filtering:\n    ny =%s."},
    {.ierror = 5, .message = 99995, .lines = "(' ** On entry, WA is too small: the required length is',I20,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 6, .message = 99994, .lines = "(' ** On entry, B is too small: the required length is',I20,'.')",
     .code = QE_ARRAY_SIZE, .text = "QE_ARRAY_SIZE:\n    The array b is too small.\n    Minimum required size:%s."},
    {.ierror = 7, .message = 99993,
     .lines = "(' ** The filtering model is not stationary or not invertible.')", .code = QE_ORDERS_FILTER,
     .text = "QE_ORDERS_FILTER:\n    The orders vector for the filtering model is invalid."},
    {.ierror = 8, .message = 99992,
     .lines = "(' ** The ARIMA model of the series is not stationary or not invertible.')",
     .code = QE_ORDERS_ARIMA, .text = "QE_ORDERS_ARIMA:\n    The orders vector for the ARIMA model is invalid."},
    {.ierror = 9, .message = 99991,
     .lines = "(' ** The system for the initial values of the filtered series is singular.')",
     .code = QE_INIT_FILTER,
     .text = "QE_INIT_FILTER:\n    The initial values of the filtered series are\n    indeterminate for the given models."},
};

// By reference: the series Y(1..NY) passed through the transfer function
// with delay MR(1), numerator order MR(2) and denominator order MR(3)
// (parameters PAR: omega0..omegaq, delta1..deltap), optionally with
// back-forecasts from the series' ARIMA model MR(4..10) (NMR = 10, its
// parameters after the transfer function's, constant C).  MODE as for
// G13BAF.  Failures: kG13bbfFailures.
void G13BBF(const int *mode, const double *y, const int *ny, const int *mr, const int *nmr, const double *par,
            const int *npar, const double *c, double *wa, const int *nwa, double *b, const int *nb, char *errbuf,
            int errbuf_len, int *ifail);

inline constexpr WorkerFailure kG13bbfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NMR .ne. 3 and NMR .ne. 10: NMR =',I10,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, MR(I) .lt. 0:',/'    I =',I16,', MR(I) =',I16,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, MR(10) .eq. 1.')", .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99996,
     .lines = "(' ** On entry, MR(10) .eq. 0 and MR(7)+MR(8)+MR(9) .ne. 0:',/'    MR(7) =',I16,', MR(8) =',"
              "I16,', MR(9) =',I16,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99995,
     .lines = "(' ** On entry, MR(10) .ne. 0 and MR(7)+MR(8)+MR(9) .eq. 0:',/'    MR(7) =',I16,', MR(8) =',"
              "I16,', MR(9) =',I16,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99994, .lines = "(' ** On entry, NPAR is inconsistent with MR: NPAR =',I16,'.')",
     .code = QE_INT, .text = "QE_INT:\n    On entry, npar is inconsistent with transfv and arimas: npar =%s."},
    {.ierror = 3, .message = 99993, .lines = "(' ** The series Y is too short for the requested filtering.')",
     .code = QE_TIME_SERIES, .text = "QE_TIME_SERIES:\n    The supplied time-series is too short."},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, WA is too small: the required length is',I20,'.')",
     .code = QE_INTERNAL_ERROR},
    {.ierror = 1, .message = 99991, .lines = "(' ** On entry, B is too small: the required length is',I20,'.')",
     .code = QE_ARRAY_SIZE, .text = "QE_ARRAY_SIZE:\n    The array b is too small.\n    Minimum required size:%s."},
    {.ierror = 9, .message = 99990,
     .lines = "(' ** The system for the starting values of the transfer function is singular.')",
     .code = QE_SINGULAR,
     .text = "QE_SINGULAR:\n    The matrix used to solve for starting values for MA is singular."},
    {.ierror = 2, .message = 99989,
     .lines = "(' ** The transfer function or the ARIMA model has invalid parameters.')",
     .code = QE_MODEL_PARAMS, .text = "QE_MODEL_PARAMS:\n    A supplied model has invalid parameters."},
};

// Runs a worker that sizes its own workspace: call(1, wa, 1, ifail) stores
// the length it needs in wa[0]; a workspace of that length (at least one)
// is then allocated and call(0, wa, length, ifail) does the work.  A length
// beyond what the allocator takes is QE_ALLOC_FAIL, reported under
// `routine` (false returned); it becomes an int only after that check.  A
// failure of the worker is left in *ifail for the caller to decode.
template <class Call>
bool qel_filter_with_query(QelErrorRecord *fail, const char *routine, int *ifail, Call &&call) {
  double query = 0.0;
  call(1, &query, 1, ifail);
  if (*ifail != 0) return true;
  if (!(query >= 0.0 && query <= static_cast<double>(INT_MAX))) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return false;
  }
  const int length = std::max(static_cast<int>(query), 1);
  Workspace<double> wa(length);
  if (!wa) {
    qel_report<QE_ALLOC_FAIL>(fail, routine);
    return false;
  }
  *ifail = 1;
  call(0, wa.get(), length, ifail);
  return true;
}

// The filtering engine of G13BAF and G13BBF.

// One convolution stage, applied `repeat` times: x(t) := lead x(t - delay)
// - sum_j coef[j-1] x(t - delay - j lag), j = 1..count; each application
// leaves delay + count lag values at the start of the stretch undefined.
struct FilterStage {
  double lead;
  std::int64_t delay;
  std::int64_t lag;
  const double *coef;
  std::int64_t count;
  std::int64_t repeat;
};

// One recursive stage: a(t) := v(t) + sum_j coef[j-1] a(t - j lag).
struct RecursiveStage {
  const double *coef;
  std::int64_t count;
  std::int64_t lag;
};

// The series' own ARIMA model that supplies the back-forecasts: orders
// (p, d, q, bigp, bigd, bigq, s), its phi and Phi, and the constant.
struct SeriesModel {
  const int *orders;
  const double *phi;
  const double *bigphi;
  double constant;
};

enum class FilterOutcome { kDone, kTooShort, kSingular };

// Filters b(0..ny-1) in place: the convolution stages in order, then the
// recursive stages in order with zero pre-sample values; the values the
// stages leave undefined at the start, and b(ny..nb-1), become 0.
FilterOutcome qel_filter_series(double *b, std::int64_t ny, std::int64_t nb, const FilterStage *stages,
                                int nstages, const RecursiveStage *recursions, int nrecursions);

// Filters y(0..ny-1) into b(0..ny-1) after extending it backwards by m
// back-forecasts from the series model: the convolution stages (whose
// spans sum to at most m), then the recursive stages multiplied out into
// one operator of nrec = sum count*lag coefficients (nrec <= m), whose nrec
// pre-sample values are held at `level`.  The back-forecasts nearest the
// start and the pre-sample values solve one linear system of order
// k = K' + nrec, K' = p + s bigp + d + s bigd the degree of the series
// model's autoregressive and differencing operators multiplied out; wa
// holds k(k+2) doubles.  b holds ny + m elements at least; b(ny..nb-1)
// become 0.  kTooShort when ny < K'.
FilterOutcome qel_filter_extended(const double *y, std::int64_t ny, std::int64_t m, double *b, std::int64_t nb,
                                  const SeriesModel &model, const FilterStage *stages, int nstages,
                                  const RecursiveStage *recursions, int nrecursions, double level, double *wa);

// The operators of the ARIMA model with orders (p, d, q, bigp, bigd, bigq,
// s) and parameters par (phi, theta, Phi, Theta) pass the region test with
// tolerance tol: the autoregressive ones inside or on the unit circle, the
// moving-average ones inside.  The coefficients are copied to scratch
// (p + q + bigp + bigq elements), which the test overwrites.
bool qel_arima_operators_pass(const int *orders, const double *par, double *scratch, double tol);

// The degree P*' + D*' of the series model's multiplied-out operator, and
// its constant term for the backward recursion: constant phi'(1) Phi'(1),
// negated when d' + bigd' is odd.
std::int64_t qel_series_operator_degree(const int *orders);
double qel_backward_constant(const SeriesModel &model);

namespace byval {

// By value: the residual diagnostics of g13asc.  ORDERS is the orders
// record, RCM the M by M column-major matrix (leading dimension IRCM),
// IW(LIW) and WORK(LWORK) the work arrays.  Returns and stores IFAIL:
// 1 invalid arguments or work lengths, 2 an operator outside its region,
// 3 residuals of near-zero variance, 4 eigenvalues not found, 5 an AR and
// an MA operator with a common factor, 6 a non-positive diagonal of RCM.
int G13ASF(int n, const double *v, const QelArimaOrders *orders, int m, const double *par, int npar, double *r,
           double *rcm, int ircm, double *chi, int *idf, double *siglev, int *iw, int liw, double *work, int lwork,
           int *ifail);

}  // namespace byval

}  // namespace qel
