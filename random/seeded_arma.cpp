// Realisations of a univariate ARMA process with Normal innovations on the
// seeded generators.  The model and the recent history of the auxiliary
// autoregressive series live in the caller's reference vector, so that a
// later call continues the same series.
//
// Reference vector (0-based elements; integers stored as value + 0.5):
//   r[0] p, r[1] q + 1, r[2] m (1-based element of the latest w),
//   r[3] xmean, r[4 .. p+3] phi, r[p+4] sqrt(avar),
//   r[p+5 .. p+q+4] -sqrt(avar) theta, then a circular history of the
//   last max(p, q+1) values of w.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "random/discrete_checks.h"
#include "random/internal.h"

namespace qel {

namespace {

constexpr WorkerFailure kG05pafFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, N .lt. 1: N = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 0. "},
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, IP .lt. 0: IP = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, p = %s.\nConstraint: p >= 0."},
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, IQ .lt. 0: IQ = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, q = %s.\nConstraint: q >= 0."},
    {.ierror = 4,
     .message = 99996,
     .lines = "(' ** On entry, AVAR .lt. 0.0: AVAR = ',E15.7,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, avar = %s.\nConstraint: avar >= 0.0."},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** On entry, IMODE .lt. 0 or IMODE .gt. 2: MODE = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, mode = %s.\nConstraint: 0 <= mode > <=."},
    qel_short_vector_row(6, 99994),
    {.ierror = 7,
     .message = 99993,
     .lines = "(' ** PHI does not define a stationary autoregresive p','rocess.')",
     .code = QE_STATIONARY_AR,
     .text = "QE_STATIONARY_AR:\n    phi does not define a stationary autoregresive process."},
    {.ierror = 8,
     .message = 99992,
     .lines = "(' ** NR has been changed or R corrupted since it was set',' up by a',/,' previous call to G05PAF.')"},
};

std::int64_t arma_length(std::int64_t p, std::int64_t q) { return p + q + 5 + std::max(p, q + 1); }

// The stored header of a reference vector: p, q + 1 and the 1-based
// element m of the latest history value.
struct ArmaHeader {
  std::int64_t p;
  std::int64_t q1;
  std::int64_t m;
};

// Reads the header of r as doubles before converting anything, so that a
// changed NR, a corrupt vector or a NaN is recognised; false when the
// header does not describe a vector of at most nr elements.
bool arma_header(const double r[], std::int64_t nr, ArmaHeader *h) {
  const double limit = static_cast<double>(nr);
  const double p = std::trunc(r[0]);
  const double q1 = std::trunc(r[1]);
  const double m = std::trunc(r[2]);
  if (!(p >= 0.0 && p <= limit && q1 >= 1.0 && q1 <= limit)) return false;
  // Exact: p and q1 are integers below 2^63, far below 2^53 in practice
  // since nr counts the caller's elements.
  const double last = std::max(p, q1) + p + q1 + 4.0;
  if (!(last <= limit && m >= p + q1 + 5.0 && m <= last)) return false;
  h->p = static_cast<std::int64_t>(p);
  h->q1 = static_cast<std::int64_t>(q1);
  h->m = static_cast<std::int64_t>(m);
  return true;
}

}  // namespace

int qel_arma_setup_f(const double *xmean, const int *ip, const double phi[], const int *iq, const double theta[],
                     const double *avar, double *var, int *igen, int iseed[4], double r[], std::int64_t nr) {
  const std::int64_t p = *ip;
  const std::int64_t q = *iq;
  const double eps = qel_machine_precision();
  const double zero = 0.0;
  const int one = 1;
  // The p start values go to the first p elements of the history.
  const std::int64_t t = p >= q + 1 ? nr : nr - (q + 1 - p);
  double *c = r;  // working coefficients, overwritten by the header at the end
  for (std::int64_t k = 0; k < p; ++k) c[k] = phi[k];

  // Step down from order p to order 1: c[k-1] of the order-k model is the
  // k-th partial autocorrelation a(k); prod accumulates 1 - a(k)^2.  A
  // start value is drawn for each order, with the prediction variance of
  // the order-(k-1) model.
  double prod = 1.0;
  const double floor = 2.0 * (static_cast<double>(p) + 1.0) * eps;
  for (std::int64_t i = 1; i <= p; ++i) {
    const std::int64_t k = p - i + 1;
    const double a = c[k - 1];
    const double g = 1.0 - a * a;
    prod *= g;
    if (!(prod >= floor)) {
      *var = prod;
      return 1;
    }
    std::int64_t lo = 0;
    std::int64_t hi = k - 2;
    for (; lo < hi; ++lo, --hi) {
      const double x = c[lo];
      const double y = c[hi];
      c[lo] = (x + a * y) / g;
      c[hi] = (y + a * x) / g;
    }
    if (lo == hi) c[lo] = (a + 1.0) * c[lo] / g;
    const double v = 1.0 / prod;
    qel_normal_variates_f(&zero, &v, &one, r + (t - i), igen, iseed);
  }
  if (p == 0) {
    double discard;
    const double v = 1.0;
    qel_normal_variates_f(&zero, &v, &one, &discard, igen, iseed);
  }

  // Turn the independent draws into p consecutive values of the stationary
  // series, stepping the coefficients back up from order 1 to order p.
  double *v = r + (t - p);
  for (std::int64_t i = 1; i < p; ++i) {
    double s = v[i];
    for (std::int64_t k = 1; k <= i; ++k) s += c[k - 1] * v[i - k];
    v[i] = s;
    const double b = c[i];
    std::int64_t lo = 0;
    std::int64_t hi = i - 1;
    for (; lo < hi; ++lo, --hi) {
      const double x = c[lo];
      const double y = c[hi];
      c[lo] = x - b * y;
      c[hi] = y - b * x;
    }
    if (lo == hi) c[lo] = (1.0 - b) * c[lo];
  }

  // Extend the history to q + 1 values by running the autoregression.
  if (p < q + 1) {
    double z[250];
    const double unit = 1.0;
    for (std::int64_t pos = t; pos < nr;) {
      const int count = static_cast<int>(std::min<std::int64_t>(250, nr - pos));
      qel_normal_variates_f(&zero, &unit, &count, z, igen, iseed);
      for (int i = 0; i < count; ++i, ++pos) {
        double w = z[i];
        for (std::int64_t k = 1; k <= p; ++k) w += phi[k - 1] * r[pos - k];
        r[pos] = w;
      }
    }
  }

  const double sd = std::sqrt(*avar);
  r[0] = static_cast<double>(p) + 0.5;
  r[1] = static_cast<double>(q) + 1.5;
  r[2] = static_cast<double>(nr) + 0.5;
  r[3] = *xmean;
  for (std::int64_t k = 0; k < p; ++k) r[4 + k] = phi[k];
  r[p + 4] = sd;
  for (std::int64_t j = 1; j <= q; ++j) r[p + 4 + j] = -sd * theta[j - 1];
  *var = prod;
  return 0;
}

void qel_arma_generate_f(double r[], const int *n, double x[], int *igen, int iseed[4]) {
  const std::int64_t p = static_cast<std::int64_t>(r[0]);
  const std::int64_t q1 = static_cast<std::int64_t>(r[1]);
  const std::int64_t first = p + q1 + 5;                 // 1-based
  const std::int64_t last = std::max(p, q1) + p + q1 + 4;  // 1-based
  const double zero = 0.0;
  const double unit = 1.0;
  qel_normal_variates_f(&zero, &unit, n, x, igen, iseed);
  for (int t = 0; t < *n; ++t) {
    std::int64_t m = static_cast<std::int64_t>(r[2]);
    double w = x[t];
    std::int64_t e = m;
    for (std::int64_t k = 1; k <= p; ++k) {
      w += r[3 + k] * r[e - 1];
      e = e == first ? last : e - 1;
    }
    m = m + 1 > last ? first : m + 1;
    r[m - 1] = w;
    r[2] = static_cast<double>(m) + 0.5;
    double s = r[3];
    e = m;
    for (std::int64_t j = 0; j < q1; ++j) {
      s += r[p + 4 + j] * r[e - 1];
      e = e == first ? last : e - 1;
    }
    x[t] = s;
  }
}

void G05PAF(const int *imode, const double *xmean, const int *ip, const double phi[], const int *iq,
            const double theta[], const double *avar, double *var, const int *n, double x[], int *igen,
            int iseed[4], double r[], const std::int64_t *nr, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05pafFailures> frame("G05PAF", errbuf, errbuf_len);
  ArmaHeader header{};
  if (*n < 0) {
    frame.fail_message<99999>(*n);
  } else if (*ip < 0) {
    frame.fail_message<99998>(*ip);
  } else if (*iq < 0) {
    frame.fail_message<99997>(*iq);
  } else if (!(*avar >= 0.0)) {
    frame.fail_message<99996>(*avar);
  } else if (*imode < 0 || *imode > 2) {
    frame.fail_message<99995>(*imode);
  } else if (*imode != 1) {
    const std::int64_t minimum = arma_length(*ip, *iq);
    if (*nr < minimum) {
      frame.fail_message<99994>(*nr, minimum);
    } else if (qel_arma_setup_f(xmean, ip, phi, iq, theta, avar, var, igen, iseed, r, *nr) != 0) {
      frame.fail_message<99993>();
    } else if (*imode == 2) {
      qel_arma_generate_f(r, n, x, igen, iseed);
    }
  } else if (!arma_header(r, *nr, &header)) {
    frame.fail_message<99992>();
  } else {
    qel_arma_generate_f(r, n, x, igen, iseed);
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

void g05pac(int mode, double xmean, int p, const double phi[], int q, const double theta[], double avar,
            double *var, int n, double x[], int igen, int iseed[4], double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05pac";
  qel_public_routine<kG05pafFailures>(
      kName, fail, {{phi, "phi"}, {theta, "theta"}, {var, "var"}, {x, "x"}, {iseed, "iseed"}, {r, "r"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(p >= 0, fail, kName, "p", p, "p >= 0") ||
            !qel_check<QE_INT>(q >= 0, fail, kName, "q", q, "q >= 0"))
          return false;
        const std::int64_t nr = arma_length(p, q);
        G05PAF(&mode, &xmean, &p, phi, &q, theta, &avar, var, &n, x, &igen, iseed, r, &nr, errbuf,
               kCodedErrorLength, ifail);
        return true;
      });
}

}  // extern "C"
