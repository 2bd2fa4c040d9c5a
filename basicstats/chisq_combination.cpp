// P(sum w_j u_j^2 < c) for independent standard Normal u_j and real,
// non-zero weights w_j: Pan's procedure (a Chebyshev-node sum over the
// intervals between the weights) and Imhof's integral, taken either by a
// non-adaptive Gauss-Kronrod-Patterson rule (any number of weights) or by
// the adaptive quadrature (fewer than six weights).
#include <cmath>
#include <cstring>
#include <limits>

#include "basicstats/internal.h"
#include "basicstats/sample_data.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/trig_reduction.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "support/services.h"

namespace qel {

double qel_call_integrand5(QuadUserFunction fn, const double *p1, void *p2, void *p3, void *p4, void *p5) {
  return reinterpret_cast<QuadRefIntegrand5>(fn)(p1, p2, p3, p4, p5);
}

namespace {

// sin(theta) / (u prod (1 + w_j^2 u^2)^(1/4)) with theta = (1/2) sum
// arctan(w_j u) - c u / 2; at u = 0 its limit (sum w_j)/2 - c/2.  The
// product is never formed: its logarithm is summed instead.
double imhof_value(double u, int n, const double *w, double c) {
  if (u == 0.0) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += w[j];
    return sum / 2.0 - c / 2.0;
  }
  double theta = 0.0, l = 0.0;
  for (int j = 0; j < n; ++j) {
    const double wu = w[j] * u;
    theta += math::atan2(wu, 1.0);
    l += math::log(1.0 + wu * wu);
  }
  theta = theta / 2.0 - c * u / 2.0;
  const double s = qel_sin(theta);
  if (s == 0.0) return 0.0;
  return std::copysign(math::exp(math::log(std::fabs(s)) - l / 4.0), s) / u;
}

// U such that the truncation of Imhof's integral at U costs at most 1e-6:
// exp((2/n)(ln 2 - ln(n pi 1e-6) - (1/2) sum ln|w_j|)).
double imhof_upper_limit(int n, const double *w) {
  double s = 0.0;
  for (int j = 0; j < n; ++j)
    if (w[j] != 0.0) s += math::log(std::fabs(w[j]));
  s /= 2.0;
  const int zero = 0;
  const double pi = qel_pi_f(&zero);
  return math::exp((2.0 / n) * (math::log(2.0) - math::log(n * pi * 1.0e-6) - s));
}

// P(Q < c), Q = sum w_j u_j^2, when a weight or c is not finite, which no
// quadrature or node sum can take.  A NaN weight or c, or infinite weights
// of both signs (Q = inf - inf), leave it undefined: NaN.  Otherwise, since
// every u_j^2 > 0 almost surely, a +inf weight makes Q = +inf, so P = 0
// whatever c is, and a -inf weight makes Q = -inf, so P = 1 unless
// c = -inf; with finite weights, c = +inf gives 1 and c = -inf gives 0.
// False, with p untouched, when every weight and c are finite.
bool nonfinite_probability(int n, const double *w, double c, double &p) {
  bool up = false, down = false, undefined = std::isnan(c);
  for (int j = 0; j < n; ++j) {
    if (std::isnan(w[j])) undefined = true;
    if (std::isinf(w[j])) (w[j] > 0.0 ? up : down) = true;
  }
  if (undefined || (up && down)) {
    p = std::numeric_limits<double>::quiet_NaN();
  } else if (up) {
    p = 0.0;
  } else if (down) {
    p = std::isinf(c) && c < 0.0 ? 0.0 : 1.0;
  } else if (std::isinf(c)) {
    p = c > 0.0 ? 1.0 : 0.0;
  } else {
    return false;
  }
  return true;
}

// 1/2 - R/pi clamped to [0, 1]; a NaN integral stays NaN instead of being
// clamped to a bound.
double imhof_clamped(double result) {
  const int zero = 0;
  const double p = 0.5 - result / qel_pi_f(&zero);
  return p < 0.0 ? 0.0 : p > 1.0 ? 1.0 : p;
}

}  // namespace

double qel_imhof_integrand(const double *u, void *n, void *w, void * /*unused1*/, void * /*unused2*/) {
  const int count = *static_cast<const int *>(n);
  const double *weights = static_cast<const double *>(w);
  return imhof_value(*u, count, weights, weights[count]);
}

double qel_imhof_integrand_small(const double *u, void *n, void *w6) {
  const double *weights = static_cast<const double *>(w6);
  return imhof_value(*u, *static_cast<const int *>(n), weights, weights[5]);
}

double qel_imhof_probability(int *n, double w[], double *c) {
  const int k = *n;
  w[k] = *c;
  if (double p; nonfinite_probability(k, w, *c, p)) return p;
  if (w[0] < 0.0 && w[k - 1] < 0.0 && *c >= 0.0) return 1.0;
  if (w[0] > 0.0 && w[k - 1] > 0.0 && *c <= 0.0) return 0.0;
  double upper = imhof_upper_limit(k, w);
  if (upper > 60.0) upper = 60.0;
  const double lower = 0.0, epsabs = 1.0e-6, epsrel = 0.0;
  double result = 0.0, abserr = 0.0;
  qel_quad_nonadaptive(qel_quad_user_function(&qel_imhof_integrand), qel_call_integrand5, &lower, &upper, &epsabs,
                       &epsrel, &result, &abserr, n, w, nullptr, nullptr);
  return imhof_clamped(result);
}

double qel_imhof_probability_small(int *n, const double w[], double *c) {
  const int k = *n;
  double w6[6] = {};
  for (int j = 0; j < k; ++j) w6[j] = w[j];
  w6[5] = *c;
  if (double p; nonfinite_probability(k, w, *c, p)) return p;
  if (w[0] < 0.0 && w[k - 1] < 0.0 && *c >= 0.0) return 1.0;
  if (w[0] > 0.0 && w[k - 1] > 0.0 && *c <= 0.0) return 0.0;
  double upper = imhof_upper_limit(k, w6);
  if (upper >= 60.0) upper = 60.0;
  const double lower = 0.0, epsabs = 1.0e-6, epsrel = 0.0;
  double result = 0.0, abserr = 0.0;
  double work[400];
  int iwork[100];
  const int lw = 400, liw = 100;
  QelCodedError errbuf = {};
  int ifail = 1;
  D01AJF(qel_quad_user_function(&qel_imhof_integrand_small), qel_call_integrand, &lower, &upper, &epsabs, &epsrel,
         &result, &abserr, work, &lw, iwork, &liw, n, w6, errbuf, kCodedErrorLength, &ifail);
  return imhof_clamped(result);
}

double qel_pan_probability(int *n, const double w[], double *c) {
  const int m = *n;
  const double cv = *c;
  if (double p; nonfinite_probability(m, w, cv, p)) return p;
  const int nodes = m <= 4 ? 200 : 24;
  const double ln_sm = math::log(qel_safe_range());
  const int zero = 0;
  const double pi = qel_pi_f(&zero);
  // 1-based access to the weights.
  auto W = [&](int j) { return w[j - 1]; };

  int v = 0;
  for (int j = 1; j <= m; ++j)
    if (W(j) < 0.0) ++v;
  const double h = cv == 0.0 ? static_cast<double>((m - v) - v) : (W(1) - W(m)) * cv;

  // Sum of the node terms over the interval (x, y), whose endpoints are
  // the weights e1 and e2 (1-based; 0 for none).
  auto interval_sum = [&](double x, double y, int e1, int e2) {
    double sum = 0.0;
    for (int l = 1; l <= 2 * nodes - 1; l += 2) {
      const double u = (x + y) / 2.0 - math::cos(l * pi / (2.0 * nodes)) * (y - x) / 2.0;
      const double s = -cv / u;
      if (s < ln_sm) continue;
      double t = math::exp(s);
      for (int j = 1; j <= m; ++j)
        if (j != e1 && j != e2) t *= u / (u - W(j));
      sum += std::sqrt(std::fabs(t));
    }
    return sum;
  };

  const double step = 1.0 / nodes;
  double result;
  double sign;
  if (h >= 0.0) {
    // The negative weights, paired from the bottom.
    result = 0.0;
    sign = 1.0;
    int i = 1;
    for (; i + 1 <= v; i += 2) {
      result += sign * step * interval_sum(W(i), W(i + 1), i, i + 1);
      sign = -sign;
    }
    if (v % 2 == 1) result += sign * step * interval_sum(0.0, W(v), v, 0);
  } else {
    // The positive weights, paired from the top.
    result = 1.0;
    sign = -1.0;
    int i = m - 1;
    for (; i >= v + 1; i -= 2) {
      result += sign * step * interval_sum(W(i), W(i + 1), i, i + 1);
      sign = -sign;
    }
    if ((m - v) % 2 == 1) result += sign * step * interval_sum(0.0, W(v + 1), v + 1, 0);
  }
  return result;
}

namespace {

// g01jdc checks n >= 1 itself, before it allocates the workspace, and names
// METHOD by its enumeration: those failures of the worker carry no public
// report.
constexpr WorkerFailure kG01jdfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .lt. 1: N = ',I16,'.')"},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, D .lt. 0.0: D = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, d = %s.\nConstraint: d >= 0.0."},
    {.ierror = 1,
     .message = 99997,
     .lines = "(' ** On entry, METHOD is an invalid character: METHOD = ',A1,'.')"},
    {.ierror = 2,
     .message = 99996,
     .lines = "(' ** On entry, all values of RLAM .eq. D.')",
     .code = QE_REAL_ARRAY,
     .text = "QE_REAL_ARRAY:\n    On entry, all values of rlam = d."},
    {.ierror = 3,
     .message = 99995,
     .lines = "(' ** On entry, METHOD .eq. ''P'' but two successive ','values',/,4X,'of LAMBDA-STAR were not 1% "
              "distinct.')",
     .code = QE_REAL_ARRAY_ENUM,
     .text = "QE_REAL_ARRAY_ENUM:\n    On entry, method = Qel_LCCPan but two successive values\n    of lambda* were "
             "not 1 percent distinct."},
};

}  // namespace

void G01JDF(const char *method, int method_len, const int *n, const double rlam[], const double *d, const double *c,
            double *prob, double work[], char *errbuf, int errbuf_len, int *ifail) {
  qel_check_char_length(method_len, 1);
  RefWorkerFrame<kG01jdfFailures> frame("G01JDF", errbuf, errbuf_len);
  double p = *prob;
  const char letter = qel_upper_letter(method);
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (!(*d >= 0.0)) {
    frame.fail_message<99998>(*d);
  } else if (letter != 'D' && letter != 'I' && letter != 'P') {
    frame.fail_message<99997>(method[0]);
  } else {
    int k = 0;
    for (int j = 0; j < *n; ++j) {
      const double diff = rlam[j] - *d;
      if (diff != 0.0) work[k++] = diff;
    }
    double cv = *c;
    if (k == 0) {
      frame.fail_message<99996>();
    } else if (k >= 2 && letter == 'P' && holds_nan(k, work)) {
      // A NaN difference fails the test that successive weights are 1
      // percent distinct wherever the sort would put it.
      frame.fail_message<99995>();
    } else if (nonfinite_probability(k, work, cv, p)) {
      // A NaN or an infinity decides the probability before any method.
    } else if (k == 1) {
      const double w1 = work[0];
      QelCodedError local = {};
      int inner = 1;
      const double df = 1.0;
      double x = cv / w1;
      if (w1 > 0.0) {
        p = cv <= 0.0 ? 0.0 : G01ECF("L", 1, &x, &df, local, kCodedErrorLength, &inner);
      } else {
        p = cv >= 0.0 ? 1.0 : G01ECF("U", 1, &x, &df, local, kCodedErrorLength, &inner);
      }
    } else {
      const int first = 1;
      QelCodedError local = {};
      int inner = 1;
      M01CAF(work, &first, &k, "A", 1, local, kCodedErrorLength, &inner);
      bool distinct = true;
      for (int i = 0; i + 1 < k; ++i) {
        const double scale = std::fmax(std::fabs(work[i]), std::fabs(work[i + 1]));
        if (!(std::fabs(work[i + 1] - work[i]) / scale > 0.01)) distinct = false;
      }
      if (!distinct && letter == 'P') {
        frame.fail_message<99995>();
      } else if (!distinct || letter == 'I') {
        p = k < 6 ? qel_imhof_probability_small(&k, work, &cv) : qel_imhof_probability(&k, work, &cv);
      } else if (letter == 'P') {
        p = qel_pan_probability(&k, work, &cv);
      } else {
        p = k > 60 ? qel_imhof_probability(&k, work, &cv) : qel_pan_probability(&k, work, &cv);
      }
    }
  }
  *prob = p;
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g01jdc(Qel_LCCMethod method, int n, const double rlam[], double d, double c, double *prob,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "g01jdc";
  qel_public_routine<kG01jdfFailures>(kName, fail, {{rlam, "rlam"}, {prob, "prob"}}, [&](char *errbuf, int *ifail) {
    if (!qel_enum_in(fail, kName, "method", method, {Qel_LCCPan, Qel_LCCImhof, Qel_LCCDefault})) return false;
    const char letter = method == Qel_LCCPan ? 'P' : method == Qel_LCCImhof ? 'I' : 'D';
    if (!qel_check<QE_INT>(n >= 1, fail, kName, "n", n, "n >= 1")) return false;
    Workspace<double> work(static_cast<std::int64_t>(n) + 1);
    if (!work) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return false;
    }
    G01JDF(&letter, 1, &n, rlam, &d, &c, prob, work.get(), errbuf, kCodedErrorLength, ifail);
    return true;
  });
}
