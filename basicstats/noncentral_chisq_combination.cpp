// P(X <= c) and the density at c of X = sum a_j Y_j, a_j > 0, the Y_j
// independent non-central chi-square variables with mult_j degrees of
// freedom and non-centrality rlamda_j, by Ruben's expansion in central
// chi-square distributions with M + 2k degrees of freedom (M the total)
// scaled by one common factor beta.
#include <cmath>
#include <cstdint>

#include "basicstats/internal.h"
#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "specfun/services.h"

namespace qel {
namespace {

// g01jcc checks n and maxit itself, before it allocates the workspace:
// those failures of the worker carry no public report.
constexpr WorkerFailure kG01jcfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .lt. 1: N = ',I16,'.')"},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, MAXIT .lt. 1: MAXIT = ',I16,'.')"},
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, C .lt. 0.0: C = ',E13.5,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, c = %s.\nConstraint: c >= 0.0."},
    // The element failures carry the worker's 1-based index, which the
    // public routine shows 0-based.
    {.ierror = 2,
     .message = 99997,
     .lines = "(' ** On entry, A has an element .le. 0.0 ',/,12X,': A(',I16,') = ',E13.5,'.')",
     .code = QE_REAL_ARRAY,
     .text = "QE_REAL_ARRAY:\n    On entry, a has an element <= 0.0:\n            a[%ld] = %s.",
     .shown = shown(zero_based(0), as_read(1))},
    {.ierror = 2,
     .message = 99996,
     .lines = "(' ** On entry, MULT has an element .lt. 1',/,12X,': MUL','T(',I16,') = ',I16,'.')",
     .code = QE_INT_ARRAY,
     .text = "QE_INT_ARRAY:\n    On entry, mult has an element < 1:\n            mult[%ld] = %s.",
     .shown = shown(zero_based(0), as_read(1))},
    {.ierror = 2,
     .message = 99995,
     .lines = "(' ** On entry, RLAMDA has an element .lt. 0.0',/,12X,': R','LAMDA(',I16,') = ',E13.5,'.')",
     .code = QE_REAL_ARRAY,
     .text = "QE_REAL_ARRAY:\n    On entry, rlamda has an element < 0.0:\n            rlamda[%ld] = %s.",
     .shown = shown(zero_based(0), as_read(1))},
    {.ierror = 3,
     .message = 99991,
     .lines = "(' ** The central Chi square has failed to converge.')",
     .code = QE_CONVERGENCE,
     .text = "QE_CONVERGENCE:\n    The central Chi square has failed to converge."},
    {.ierror = 4,
     .message = 99994,
     .lines = "(' ** The required accuracy could not be met in ',I16,' i','terations.')",
     .code = QE_ACCURACY,
     .text = "QE_ACCURACY:\n    The required accuracy could not be met in %s iterations."},
    {.ierror = 5,
     .message = 99993,
     .lines = "(' ** Calculated probability at boundary.')",
     .code = QE_PROB_BOUNDARY,
     .text = "QE_PROB_BOUNDARY:\n    Calculated probability at boundary."},
};

}  // namespace

// Computes P(X <= c) into p and the density at c into pdf. The caller's work must hold n + 2 maxit
// doubles, which are split below into the gamma, e and g arrays. p and pdf are zeroed first, so
// every early return leaves both at 0.
void G01JCF(const double *a, const int *mult, const double *rlamda, const int *n, const double *c, double *p,
            double *pdf, const double *tol, const int *maxit, double *work, char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kG01jcfFailures> frame("G01JCF", errbuf, errbuf_len);
  *p = 0.0;
  *pdf = 0.0;
  const int nn = *n, kmax = *maxit;
  if (nn < 1) {
    frame.fail_message<99999>(nn);
  } else if (kmax < 1) {
    frame.fail_message<99992>(kmax);
  } else if (!(*c >= 0.0)) {
    frame.fail_message<99998>(*c);
  }
  // c = 0 returns p = 0 and pdf = 0 with no failure, and the element checks of a, mult and rlamda
  // further down are then never made.
  if (frame.failed() || *c == 0.0) {
    frame.finish(ifail);
    return;
  }
  const double eps = qel_machine_precision();
  // A tol outside (10 eps, 1) is replaced by 10 eps.
  const double tau = (10.0 * eps < *tol && *tol < 1.0) ? *tol : 10.0 * eps;
  const double ln_sm = math::log(qel_safe_range());
  // amin and amax start at a[0]; a non-positive a[0] fails in this loop before either bound is
  // used.
  double amin = a[0], amax = a[0];
  for (int j = 0; j < nn && !frame.failed(); ++j) {
    if (!(a[j] > 0.0)) {
      frame.fail_message<99997>(j + 1, a[j]);
    } else if (mult[j] < 1) {
      frame.fail_message<99996>(j + 1, mult[j]);
    } else if (!(rlamda[j] >= 0.0)) {
      frame.fail_message<99995>(j + 1, rlamda[j]);
    } else {
      amin = std::fmin(amin, a[j]);
      amax = std::fmax(amax, a[j]);
    }
  }
  if (frame.failed()) {
    frame.finish(ifail);
    return;
  }
  double *gamma = work;
  double *e = work + nn;
  double *g = work + nn + kmax;
  // beta is the harmonic mean of amin and amax, or amin if that mean exceeds 1.8 amin. For
  // example, amin = 1 and amax = 10 give a mean of 2/1.1 = 1.818 > 1.8, so beta = 1, while amin =
  // 1 and amax = 2 keep 1.333.
  double beta = 2.0 / (1.0 / amax + 1.0 / amin);
  if (1.8 * amin < beta) beta = amin;
  double delta = 1.0, sum_log = 0.0, sum_lambda = 0.0;
  std::int64_t m_total = 0;
  for (int j = 0; j < nn; ++j) {
    const double x = beta / a[j];
    const double d = std::fabs(1.0 - x);
    // delta is the smallest non-zero |1 - beta/a_j|, capped at 1; eps0 = safe range / delta is the
    // size below which the powers in gamma are flushed to 0 rather than left to underflow.
    if (d != 0.0 && d < delta) delta = d;
    gamma[j] = 1.0;
    m_total += mult[j];
    sum_log += mult[j] * math::log(x);
    sum_lambda += rlamda[j];
  }
  // big_l = ln a0, where a0 = prod (beta/a_j)^(mult_j/2) exp(-sum lambda_j / 2); an a0 below the
  // safe range ends at once with the boundary failure.
  const double big_l = (sum_log - sum_lambda) / 2.0;
  const double eps0 = qel_safe_range() / delta;
  if (big_l < ln_sm) {
    frame.fail_message<99993>();
    frame.finish(ifail);
    return;
  }
  const double a0 = math::exp(big_l);
  const double m = static_cast<double>(m_total);
  const double y = *c / beta;
  const double ln_y = math::log(y);
  double l;
  // l becomes ln 2 f_M(y), twice the central chi-square density with M degrees of freedom: the
  // products over even or odd i build the factorial or half-integer gamma term. For M = 2 the loop
  // is empty and l = -y/2.
  if (m_total % 2 == 0) {
    l = -y / 2.0;
    for (std::int64_t i = 2; i <= m_total - 2; i += 2) l += ln_y - math::log(static_cast<double>(i));
  } else {
    const int unused = 0;
    l = -(ln_y + y) / 2.0 - math::log(std::sqrt(qel_pi_f(&unused) / 2.0));
    for (std::int64_t i = 1; i <= m_total - 2; i += 2) l += ln_y - math::log(static_cast<double>(i));
  }
  // dsum starts with the k = 0 term, whose weight e_0 is 1.
  double dsum = l >= ln_sm ? math::exp(l) : 0.0;
  // The central probability with M degrees of freedom, straight into P.
  {
    const double half_m = m / 2.0, half_y = y / 2.0;
    double q = 0.0;
    QelCodedError inner_errbuf = {};
    int inner = 1;
    S14BAF(&half_m, &half_y, &tau, p, &q, inner_errbuf, kCodedErrorLength, &inner);
    if (inner != 0) {
      frame.fail_message<99991>();
      frame.finish(ifail);
      return;
    }
  }
  double big_g = *p;
  // The series stops once both the latest term and the bound on its remainder fall below tau/a0,
  // so the final a0 s is within tau.
  const double bound = tau / a0;
  // rest is the weight not yet summed: all weights, e_0 = 1 included, total 1/a0.
  double rest = 1.0 / a0 - 1.0;
  double s = *p;
  bool converged = false;
  for (int k = 1; k <= kmax; ++k) {
    double gk = 0.0;
    for (int j = 0; j < nn; ++j) {
      const double old = gamma[j];
      // gamma_j becomes (1 - beta/a_j)^k by one multiplication per step.
      const double now = std::fabs(old) <= eps0 ? 0.0 : old - old * beta / a[j];
      gamma[j] = now;
      // g_k is half of sum mult_j gamma_j^k plus k lambda_j gamma_j^(k-1) beta/a_j, the second
      // part written as the difference of successive powers.
      gk += mult[j] * now + (old - now) * rlamda[j] * k;
    }
    g[k - 1] = gk / 2.0;
    double ek = g[k - 1];
    // e_k = (g_k + sum_{i<k} e_i g_{k-i}) / k uses every earlier e and g, which is why both arrays
    // are kept in full.
    for (int i = 1; i <= k - 1; ++i) ek += e[i - 1] * g[k - i - 1];
    ek /= k;
    e[k - 1] = ek;
    rest -= ek;
    // t moves from 2 f_{M+2k-2}(y) to 2 f_{M+2k}(y), and big_g drops by it, giving P(chi^2_{M+2k}
    // <= y). The term is skipped only while l is below the safe range.
    l += ln_y - math::log(m + 2.0 * k - 2.0);
    if (l >= ln_sm) {
      const double t = math::exp(l);
      big_g -= t;
      if (ek != 0.0 && math::log(std::fabs(ek)) + l >= ln_sm) dsum += t * ek;
    }
    s += big_g * ek;
    // big_g shrinks with k, so |big_g rest| bounds the unsummed tail.
    if (std::fabs(big_g * rest) < bound && std::fabs(big_g * ek) < bound) {
      converged = true;
      break;
    }
  }
  *p = a0 * s;
  *pdf = a0 * dsum / (2.0 * beta);
  // A p outside [0, 1] is clamped, pdf is set to 0, and the boundary failure is reported in place
  // of any non-convergence.
  if (*p < 0.0 || *p > 1.0) {
    *p = *p > 1.0 ? 1.0 : 0.0;
    *pdf = 0.0;
    frame.fail_message<99993>();
  } else if (!converged) {
    frame.fail_message<99994>(kmax);
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g01jcc(const double a[], const int mult[], const double rlamda[], int n, double c, double *p,
                       double *pdf, double tol, int maxit, QelErrorRecord *fail) {
  constexpr const char *kName = "g01jcc";
  qel_public_routine<kG01jcfFailures>(
      kName, fail, {{a, "a"}, {mult, "mult"}, {rlamda, "rlamda"}, {p, "p"}, {pdf, "pdf"}},
      [&](char *errbuf, int *ifail) {
        if (!qel_check<QE_INT>(n >= 1, fail, kName, "n", n, "n >= 1")) return false;
        if (!qel_check<QE_INT>(maxit >= 1, fail, kName, "maxit", maxit, "maxit >= 1")) return false;
        // n and maxit were checked first because they size the workspace; the sum is taken in 64
        // bits so that n + 2 maxit cannot overflow an int.
        Workspace<double> work(static_cast<std::int64_t>(n) + 2 * static_cast<std::int64_t>(maxit));
        if (!work) {
          qel_report<QE_ALLOC_FAIL>(fail, kName);
          return false;
        }
        G01JCF(a, mult, rlamda, &n, &c, p, pdf, &tol, &maxit, work.get(), errbuf, kCodedErrorLength, ifail);
        return true;
      });
}
