// Normal scores, the expected values of the order statistics of a sample of
// n standard Normal variables: by numerical integration to a requested
// accuracy, by a fast approximation, and an approximation to the
// variance-covariance matrix of the order statistics in packed storage.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "basicstats/internal.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/public_routine.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"
#include "linalg/services.h"

namespace qel {

// ---------------------------------------------------------------------------
// Integration of the order-statistic densities

double normal_scores_pass(int n, int first, int last, const double *c, double h, const ScorePassLimits &lim,
                          double *s, double *mass) {
  // lambda is the safe-range threshold, log_lambda its logarithm, and tau the log-density level
  // below which an index stops contributing on a side.
  const double lambda = lim.lambda;
  const double log_lambda = lim.log_lambda;
  const double tau = lim.tau;
  // exp(a), 0 below the safe range.
  auto safe_exp = [log_lambda](double a) { return a < log_lambda ? 0.0 : math::exp(a); };
  // w * t, 0 where the product would fall below the safe range.
  auto safe_mul = [lambda](double w, double t) {
    // Only a weight below 1 in magnitude can push the product under lambda. In that case |w·t| <
    // lambda exactly when |t| < lambda/|w|, and the product is replaced by 0.
    if (std::fabs(w) < 1.0 && std::fabs(t) < lambda / std::fabs(w)) return 0.0;
    return w * t;
  };
  // These are Simpson weights for nodes 2h apart. The odd node x1 = x + 2h takes 8h/3. The even
  // node x2 = x + 4h, shared with the next panel, takes 4h/3.
  const double w1 = 8.0 * h / 3.0;
  const double w2 = 4.0 * h / 3.0;
  const double root_two_pi = std::sqrt(2.0 * lim.pi);
  // Φ is advanced separately on the finer step h: ∫φ over [x, x+2h] ≈ (h/3)(e0 + 4e1 + e2)/√(2π).
  const double simpson = h / (3.0 * root_two_pi);
  const double log_half = math::log(0.5);

  for (int i = first; i <= last; ++i) {
    s[i - first] = 0.0;
    // The node x = 0 is shared by both sides, so it takes 2h/3 + 2h/3 = w2. There Φ = 1 − Φ = 1/2,
    // and the density is exp(c + (n−1)·ln ½). Its score contribution is zero, so only mass
    // receives it.
    mass[i - first] = w2 * safe_exp(c[i - first] + (n - 1) * log_half);
  }

  int lo = first;  // positive side: indices lo..last still contribute
  int hi = last;   // negative side: indices first..hi still contribute
  double x = 0.0;
  double phi = 0.5;
  auto e = [](double t) { return math::exp(-0.5 * t * t); };
  // Each sweep covers two panels, out to x + 4h on both the positive and the negative side. The
  // sweeps continue until every index has dropped out of both sides or Φ is no longer below 1.
  while (lo <= last || hi >= first) {
    const double x1 = x + 2.0 * h;
    const double x2 = x + 4.0 * h;
    const double phi1 = phi + (e(x) + 4.0 * e(x + h) + e(x1)) * simpson;
    const double phi2 = phi1 + (e(x1) + 4.0 * e(x + 3.0 * h) + e(x2)) * simpson;
    // ln(1 − Φ) would be undefined here, so the integration stops at the last x where it was
    // finite.
    if (phi2 >= 1.0 || 1.0 - phi2 <= 0.0) break;
    const double lp1 = math::log(phi1), lq1 = math::log(1.0 - phi1);
    const double lp2 = math::log(phi2), lq2 = math::log(1.0 - phi2);
    const double g1 = 0.5 * x1 * x1, g2 = 0.5 * x2 * x2;

    // The indices run from the largest down. Once one index's log density falls under tau, it and
    // all smaller indices are dropped from the positive side for the remaining sweeps.
    for (int i = last; i >= lo; --i) {
      // a1 is the log of the density of the i-th order statistic at x1: c + (i−1)·ln Φ +
      // (n−i)·ln(1−Φ) − x1²/2.
      const double a1 = c[i - first] + (i - 1) * lp1 + (n - i) * lq1 - g1;
      if (a1 < tau) {
        lo = i + 1;
        break;
      }
      const double a2 = c[i - first] + (i - 1) * lp2 + (n - i) * lq2 - g2;
      const double f1 = safe_exp(a1), f2 = safe_exp(a2);
      s[i - first] += safe_mul(w1, f1) * x1 + safe_mul(w2, f2) * x2;
      mass[i - first] += safe_mul(w1, f1) + safe_mul(w2, f2);
    }
    for (int i = first; i <= hi; ++i) {
      // At −x, Φ(−x) = 1 − Φ(x), so the two log-probabilities swap roles.
      const double b1 = c[i - first] + (i - 1) * lq1 + (n - i) * lp1 - g1;
      const double b2 = c[i - first] + (i - 1) * lq2 + (n - i) * lp2 - g2;
      // On the negative side, the lower indices peak away from 0. An index is dropped only once
      // its density is both below tau and falling, not while it is still rising toward its peak.
      if (b2 < b1 && b1 < tau) {
        hi = i - 1;
        break;
      }
      const double f1 = safe_exp(b1), f2 = safe_exp(b2);
      // The nodes on this side are −x1 and −x2, hence the subtraction.
      s[i - first] -= safe_mul(w1, f1) * x1 + safe_mul(w2, f2) * x2;
      mass[i - first] += safe_mul(w1, f1) + safe_mul(w2, f2);
    }
    x = x2;
    phi = phi2;
  }
  // The returned x is the reach of the integration, which weights the error estimate.
  return x;
}

namespace {

// The scores of the lower half by passes of halving step until the error
// estimate meets etol or stops falling.  work holds 3*(n/2) doubles: the log
// constants, the masses and the scores of the previous pass.  Returns true
// when the estimate stays above etol.
bool normal_scores_integrate(int n, double *pp, double etol, double *errest, double *work) {
  // One variable has only the middle score, which is 0.
  if (n == 1) {
    pp[0] = 0.0;
    *errest = 0.0;
    return false;
  }
  // Only the m lower scores are integrated. The upper ones follow by symmetry, and for odd n the
  // middle score is 0.
  const int m = n / 2;
  double *c = work;
  double *mass = work + m;
  double *saved = work + 2 * static_cast<std::ptrdiff_t>(m);
  const double pi = qel_pi_f(nullptr);
  // c[i−1] = ln(n·C(n−1, i−1)/√(2π)). The recurrence multiplies by (n−i+1)/(i−1). For example, n =
  // 5, i = 2 adds ln 4 − ln 1.
  c[0] = math::log(static_cast<double>(n)) - 0.5 * math::log(2.0 * pi);
  for (int i = 2; i <= m; ++i) c[i - 1] = c[i - 2] + math::log(static_cast<double>(n - i + 1)) - math::log(i - 1.0);

  ScorePassLimits lim;
  lim.lambda = qel_safe_range();
  lim.log_lambda = math::log(lim.lambda);
  // With a precision of 2^-53, 1.5·ln eps ≈ −55.1. That lies above a log safe range near −708, so
  // tau would be −55.1.
  lim.tau = std::max(1.5 * math::log(qel_machine_precision()), lim.log_lambda);
  lim.pi = pi;
  // Larger samples use finer steps. The first pass already uses h0/2, for example 0.02 when n <
  // 300.
  const double h0 = n < 300 ? 0.04 : (n < 1100 ? 0.02 : 0.01);
  double h = h0 / 2.0;

  // The first pass always runs: above 2^53, etol + 1 and etol + 2 equal
  // etol and would end the loop before any pass.
  double err_prev = etol + 2.0;
  double err = etol + 1.0;
  bool have_pass = false, have_saved = false;
  // Passes continue while the estimate is above etol and still falling. For example, with etol =
  // 1e-7 and estimates 1e-6, 4e-7, 5e-7, three passes run.
  while (!have_pass || (err > etol && err < err_prev)) {
    err_prev = err;
    // Keep the scores of the pass before, should this one do worse.
    if (have_pass) {
      std::copy(pp, pp + m, saved);
      have_saved = true;
    }
    // Each pass overwrites pp and mass from scratch. Only c and the saved scores persist between
    // passes.
    const double reach = normal_scores_pass(n, 1, m, c, h, lim, pp, mass);
    have_pass = true;
    double worst = 0.0;
    // Each density should integrate to 1. The worst shortfall, times the reach, is the error
    // estimate.
    for (int i = 0; i < m; ++i) worst = std::max(worst, std::fabs(1.0 - mass[i]));
    err = worst * reach;
    h /= 2.0;
  }
  // In the example above, the third pass did worse, so the scores of the second pass are restored
  // and 4e-7 is reported.
  if (have_saved && err > err_prev) {
    std::copy(saved, saved + m, pp);
    err = err_prev;
  }
  if (n % 2 == 1) pp[m] = 0.0;
  // The scores are mirrored: pp[n−i] = −pp[i−1].
  for (int i = 1; i <= m; ++i) pp[n - i] = -pp[i - 1];
  *errest = err;
  // True means failure number 3 in G01DAF.
  return err > etol;
}

// Each row maps a failure number to its message number and format. The first three rows also carry
// the public code and text. The IW row has none, because g01dac sizes the workspace from the query
// itself.
constexpr WorkerFailure kG01dafFailures[] = {
    {.ierror = 1,
     .message = 99998,
     .lines = "(' ** On entry, N .lt. 1: N =',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 1."},
    {.ierror = 2,
     .message = 99997,
     .lines = "(' ** On entry, ETOL .le. 0.0: ETOL =',E12.4,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, etol = %s.\nConstraint: etol > 0.0."},
    {.ierror = 3,
     .message = 99996,
     .lines = "(' ** The routine was unable to estimate the scores wi','th estimated',/,4X,'error less than ETOL.')",
     .code = QE_ERROR_ESTIMATE,
     .text = "QE_ERROR_ESTIMATE:\n    The function was unable to estimate the scores with estimated\n    error less "
             "than etol."},
    {.ierror = 4,
     .message = 99999,
     .lines = "(' ** On entry, IW is too small. Minimum size required:',I10,'.')"},
};

// ---------------------------------------------------------------------------
// The fast approximation

struct ApproxTables {
  // c1, c2 and c3 are the correction polynomial coefficients, used only for i ≤ 7.
  double c1[7], c2[7], c3[7];
  // These rows are indexed by k = min(i, 4) − 1.
  double eps[4], dl1[4], dl2[4], gam[4], lam[4];
  // bb and d shape the exponent for i ≥ 4. two is used as ±the scores when n = 2.
  double bb, d, two;
};

// The tables of the approximation, one copy for the public routine and the
// workers (their values are the same).
constexpr ApproxTables kApprox = {
    {9.5, 28.7, 1.9, 0.0, -7.0, -6.2, -1.6},
    {-6195.0, -9569.0, -6728.0, -17614.0, -8278.0, -3570.0, 1075.0},
    {93380.0, 175160.0, 410400.0, 2157000.0, 2376000.0, 2065000.0, 2065000.0},
    {0.419885, 0.450536, 0.456936, 0.468488},
    {0.112063, 0.121770, 0.239299, 0.215159},
    {0.080122, 0.111348, -0.211867, -0.115049},
    {0.474798, 0.469051, 0.208597, 0.259784},
    {0.282765, 0.304856, 0.407708, 0.414093},
    -0.283833,
    -0.106136,
    0.5641896};

double score_correction(const ApproxTables &t, int i, int n) {
  // The callers pass i ≤ n/2 with n ≥ 3, so this fixed value applies only to i = 1, n = 4. The
  // product is formed in 64 bits so it cannot overflow.
  if (static_cast<std::int64_t>(i) * n == 4) return 0.000019;
  if (i > 7 || (i != 4 && n > 20) || (i == 4 && n > 40)) return 0.0;
  const double x = 1.0 / (static_cast<double>(n) * n);
  // The correction is a polynomial in x = 1/n². For example, i = 1, n = 10 gives x = 0.01 and (9.5
  // + 0.01·(−6195 + 0.01·93380))·1e-6 ≈ −4.31e-5. Because it is subtracted, it raises the
  // probability.
  return (t.c1[i - 1] + x * (t.c2[i - 1] + x * t.c3[i - 1])) * 1e-6;
}

// The probability whose Normal deviate approximates the i-th smallest score.
double approx_probability(const ApproxTables &t, int i, int n) {
  const int k = i <= 3 ? i - 1 : 3;
  // For i ≥ 4 the exponent depends on i. For example, i = 5 gives 0.414093 − 0.283833/4.893864 ≈
  // 0.356095.
  const double lam = i <= 3 ? t.lam[k] : t.lam[3] + t.bb / (i + t.d);
  const double e1 = (i - t.eps[k]) / (n + t.gam[k]);
  const double e2 = math::pow(e1, lam);
  // e1 is the plotting-position term. The e2 terms add a 1/n refinement before the tabulated
  // correction is removed.
  return e1 + e2 * (t.dl1[k] + e2 * t.dl2[k]) / n - score_correction(t, i, n);
}

constexpr WorkerFailure kG01dbfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, N .lt. 1: N =',I16,'.')"},
};

// ---------------------------------------------------------------------------
// The covariance matrix

constexpr WorkerFailure kG01dcfFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, N .lt. 1: N =',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, n = %s.\nConstraint: n >= 1."},
};

// Derivatives Q1..Q5 of the inverse Normal distribution function at the
// probability whose deviate is x.
struct InverseDerivatives {
  double q1, q2, q3, q4, q5;
};

InverseDerivatives inverse_normal_derivatives(double x) {
  const double r2pi = 2.506628274631;
  const double tpi = 6.2831853071796;
  const double tpi15 = 15.749609945722451;
  const double tpi2 = 39.47841760435761;
  const double x2 = x * x;
  InverseDerivatives d;
  // Q1 = 1/φ(x). Each further derivative adds a factor of the form e^{x²/2}, times a polynomial in
  // x.
  d.q1 = r2pi * math::exp(x2 / 2.0);
  d.q2 = tpi * x * math::exp(x2);
  d.q3 = tpi15 * math::exp(1.5 * x2) * (2.0 * x2 + 1.0);
  d.q4 = tpi2 * math::exp(2.0 * x2) * x * (6.0 * x2 + 7.0);
  d.q5 = r2pi * math::exp(x2 / 2.0) * tpi2 * math::exp(2.0 * x2) * (24.0 * x2 * x2 + 46.0 * x2 + 7.0);
  return d;
}

// David and Johnson's series for the variance of the order statistic at p.
double order_stat_variance(double p, double q, double a, const InverseDerivatives &d) {
  // The series runs in powers of 1/a, where a = n + 2 in G01DCF. t1, t2 and t3 are the 1/a, 1/a²
  // and 1/a³ terms.
  const double pq = p * q;
  const double qp = q - p;
  const double t1 = pq * d.q1 * d.q1 / a;
  const double t2 = pq / (a * a) * (2.0 * qp * d.q1 * d.q2 + pq * (d.q1 * d.q3 + 0.5 * d.q2 * d.q2));
  const double t3 =
      pq / (a * a * a) *
      (-2.0 * qp * d.q1 * d.q2 + (qp * qp - pq) * (2.0 * d.q1 * d.q3 + 1.5 * d.q2 * d.q2) +
       pq * qp * (1.6666666667 * d.q1 * d.q4 + 3.0 * d.q2 * d.q3) +
       0.25 * p * p * q * q * (d.q1 * d.q5 + 2.0 * d.q2 * d.q4 + 1.6666666667 * d.q3 * d.q3));
  return t1 + t2 + t3;
}

// The same series for the covariance of the order statistics at pr < ps.
double order_stat_covariance(double pr, double qr, double ps, double qs, double a, const InverseDerivatives &r,
                             const InverseDerivatives &s) {
  const double k = pr * qs;
  const double dr = qr - pr;
  const double ds = qs - ps;
  // pr·qs is the leading factor for r < s, and every term keeps it.
  const double t1 = k * r.q1 * s.q1 / a;
  const double t2 = k / (a * a) *
                    (dr * r.q2 * s.q1 + ds * r.q1 * s.q2 +
                     0.5 * (pr * qr * r.q3 * s.q1 + ps * qs * r.q1 * s.q3 + pr * qs * r.q2 * s.q2));
  const double t3 =
      k / (a * a * a) *
      (-dr * r.q2 * s.q1 - ds * r.q1 * s.q2 + (dr * dr - pr * qr) * r.q3 * s.q1 + (ds * ds - ps * qs) * r.q1 * s.q3 +
       (1.5 * dr * ds + 0.5 * ps * qr - 2.0 * pr * qs) * r.q2 * s.q2 +
       0.833333333333 * (pr * qr * dr * r.q4 * s.q1 + ps * qs * ds * r.q1 * s.q4) +
       (pr * qs * dr + 0.5 * pr * qr * ds) * r.q3 * s.q2 + (pr * qs * ds + 0.5 * ps * qs * dr) * r.q2 * s.q3 +
       0.125 * (pr * pr * qr * qr * r.q5 * s.q1 + ps * ps * qs * qs * r.q1 * s.q5) +
       0.25 * (pr * pr * qr * qs * r.q4 * s.q2 + pr * ps * qs * qs * r.q2 * s.q4) +
       0.0833333333333 * (2.0 * pr * pr * qs * qs + 3.0 * pr * qr * ps * qs) * r.q3 * s.q3);
  return t1 + t2 + t3;
}

// 0-based offset of the packed element (i, j), 1-based, in 64 bits.
inline std::int64_t packed(std::int64_t i, std::int64_t j) {
  // Upper-triangle column order: (1,1)=0, (1,2)=1, (2,2)=2, (1,3)=3, (2,3)=4. The function is
  // symmetric in i and j.
  const std::int64_t lo = std::min(i, j), hi = std::max(i, j);
  return lo + hi * (hi - 1) / 2 - 1;
}

// Rescales rows 2..ceil(n/2) so that each sums to 1, changing only the
// elements from the diagonal (or the one after it when the diagonal is
// held) to the mirror column, and mirrors the changes.
void covariance_row_rescale(int n, double *vec, bool diagonal_fixed) {
  // half = ceil(n/2). Row 1 is left to G01DCF.
  const std::int64_t n1 = static_cast<std::int64_t>(n) + 1;
  const std::int64_t half = n1 / 2;
  for (std::int64_t i = 2; i <= half; ++i) {
    // from..to is the band that gets scaled. The rest of the row, 1..from−1 and n+2−i..n, is
    // summed into t and kept.
    const std::int64_t from = diagonal_fixed ? i + 1 : i;
    const std::int64_t to = n1 - i;
    double e = 0.0;
    for (std::int64_t j = from; j <= to; ++j) e += vec[packed(i, j)];
    double t = 0.0;
    for (std::int64_t j = 1; j < from; ++j) t += vec[packed(i, j)];
    for (std::int64_t j = n1 + 1 - i; j <= n; ++j) t += vec[packed(i, j)];
    // A band that sums to almost nothing is left unscaled rather than divided by it.
    if (std::fabs(e) < 1e-12) continue;
    // The factor f makes t + f·e = 1.
    const double f = (1.0 - t) / e;
    for (std::int64_t j = from; j <= to; ++j) {
      const double v = vec[packed(i, j)] * f;
      vec[packed(i, j)] = v;
      // (n+1−j, n+1−i) mirrors (i, j) through the anti-diagonal. The mirrored value can lie in a
      // later row's fixed part, so rows must be taken in increasing order.
      vec[packed(n1 - j, n1 - i)] = v;
    }
  }
}

}  // namespace

// This is the 1-based form of packed: (2,3) gives 5. The product is formed in 64 bits before
// narrowing.
int qel_packed_index(const int *i, const int *j) {
  const int lo = std::min(*i, *j), hi = std::max(*i, *j);
  return static_cast<int>(lo + static_cast<std::int64_t>(hi) * (hi - 1) / 2);
}

double qel_extreme_score_variance(const int *n) {
  // The exponent is a quartic in l = ln(n + 0.045). For n = 1, l ≈ 0.0440 and the result ≈
  // 0.99986.
  const double l = math::log(*n + 0.045);
  return math::exp(0.02737885 - 0.62877655 * l + 0.081480712 * l * l - 0.006835144 * l * l * l +
                  0.0002607097 * l * l * l * l);
}

void G01DAF(const int *query, const int *n, double *pp, const double *etol, double *errest, double *work,
            const int *iw, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01dafFailures> frame("G01DAF", errbuf, errbuf_len);
  // A query writes 1.0 first, so a query that fails on n or etol leaves 1.0 in work[0].
  const bool ask = *query == 1;
  if (ask) work[0] = 1.0;
  // The workspace is 3·(n/2) doubles, for example 9 when n = 7 and 0 when n = 1.
  const std::int64_t length = 3 * static_cast<std::int64_t>(*n / 2);
  // n and etol are checked before a query is answered, and iw is checked only when computing.
  if (*n < 1) {
    frame.fail_message<99998>(*n);
  } else if (!(*etol > 0.0)) {
    frame.fail_message<99997>(*etol);
  } else if (ask) {
    work[0] = static_cast<double>(length);
  } else if (*iw < length) {
    frame.fail_message<99999>(length);
  } else if (normal_scores_integrate(*n, pp, *etol, errest, work)) {
    frame.fail_message<99996>();
  }
  frame.finish(ifail);
}

void G01DBF(const int *n, double *pp, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01dbfFailures> frame("G01DBF", errbuf, errbuf_len);
  const int nn = *n;
  if (nn < 1) {
    frame.fail_message<99999>(nn);
  } else if (nn == 1) {
    pp[0] = 0.0;
  } else if (nn == 2) {
    // n = 2 has the fixed pair ±two.
    pp[0] = -kApprox.two;
    pp[1] = kApprox.two;
  } else {
    const int m = nn / 2;
    for (int i = m; i >= 1; --i) {
      // The worker path takes deviates from G01FAZ with the worker table. The probability is below
      // 1/2, so inner is never checked.
      const double p = approx_probability(kApprox, i, nn);
      int inner = 0;
      const double z = G01FAZ(&p, &inner);
      pp[nn - i] = -z;
      pp[i - 1] = z;
    }
    if (nn % 2 == 1) pp[m] = 0.0;
  }
  frame.finish(ifail);
}

void G01DCF(const int *n, const double *exp1, const double *exp2, const double *sumsq, double *vec, char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kG01dcfFailures> frame("G01DCF", errbuf, errbuf_len);
  const int nn = *n;
  if (nn < 1) {
    frame.fail_message<99999>(nn);
    frame.finish(ifail);
    return;
  }
  if (nn == 1) {
    vec[0] = 1.0;
    frame.finish(ifail);
    return;
  }
  // Clear all n(n+1)/2 elements, in pieces that an int length can count.
  {
    // A 64-bit count of n(n+1)/2 elements is filled in pieces of at most INT_MAX, each piece
    // advancing at.
    std::int64_t left = static_cast<std::int64_t>(nn) * (static_cast<std::int64_t>(nn) + 1) / 2;
    double *at = vec;
    const double zero = 0.0;
    const int one = 1;
    while (left > 0) {
      const int piece = static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
      qel_vec_fill_f(&piece, &zero, at, &one);
      at += piece;
      left -= piece;
    }
  }
  // a = n + 2 is the expansion variable of the series.
  const double a = nn + 2.0;
  const std::int64_t n1 = static_cast<std::int64_t>(nn) + 1;
  const std::int64_t half = n1 / 2;
  for (std::int64_t i = 1; i <= half; ++i) {
    // pr = i/(n+1) lies in (0, 1/2], which is inside the range G01FAZ accepts.
    const double pr = static_cast<double>(i) / static_cast<double>(n1);
    int inner = 0;
    const InverseDerivatives dr = inverse_normal_derivatives(G01FAZ(&pr, &inner));
    // Row i is filled from the diagonal to column n+1−i, and each element is mirrored.
    for (std::int64_t j = i; j <= n1 - i; ++j) {
      double v;
      if (j == i) {
        v = order_stat_variance(pr, 1.0 - pr, a, dr);
      } else {
        const double ps = static_cast<double>(j) / static_cast<double>(n1);
        const InverseDerivatives ds = inverse_normal_derivatives(G01FAZ(&ps, &inner));
        v = order_stat_covariance(pr, 1.0 - pr, ps, 1.0 - ps, a, dr, ds);
      }
      vec[packed(i, j)] = v;
      vec[packed(n1 - j, n1 - i)] = v;
    }
  }
  // The extreme variance replaces the series value at both corners.
  const double v11 = qel_extreme_score_variance(n);
  vec[packed(1, 1)] = v11;
  vec[packed(nn, nn)] = v11;
  // (1,2) comes from exp1, exp2 and v11. For n = 2 these three values complete the matrix.
  const double v12 = *exp1 * (*exp1 - *exp2) + v11 - 1.0;
  vec[packed(1, 2)] = v12;
  vec[packed(nn - 1, nn)] = v12;
  if (nn == 2) {
    frame.finish(ifail);
    return;
  }

  double s = 0.0;
  for (int j = 3; j <= nn; ++j) s += vec[packed(1, j)];
  // Row 1 must sum to 1, so columns 3..n must sum to r.
  const double r = 1.0 - v11 - v12;
  for (int j = 3; j <= nn; ++j) {
    double v = vec[packed(1, j)];
    // Above 8, the row is scaled by r/s. Otherwise the gap r − s is shared with weights n−j+1,
    // which sum to (n−2)(n−1)/2. For example, n = 5 gives weights 3, 2, 1 over 6.
    if (nn > 8)
      v *= r / s;
    else
      v += (nn - j + 1) * (r - s) / ((nn - 2) * (nn - 1) / 2.0);
    vec[packed(1, j)] = v;
    vec[packed(n1 - j, nn)] = v;
  }
  // The first rescale leaves the diagonal free, because (2,2) and (n−1,n−1) are reset next.
  covariance_row_rescale(nn, vec, false);
  double t = 0.0;
  // This is the diagonal without rows 2 and n−1.
  for (int i = 1; i <= nn; ++i)
    if (i != 2 && i != nn - 1) t += vec[packed(i, i)];
  // For n = 3, rows 2 and n−1 coincide, so one element absorbs all of n − sumsq − t.
  if (nn == 3) {
    vec[packed(2, 2)] = 3.0 - *sumsq - t;
  } else {
    // The two elements split what makes the diagonal sum to n − sumsq.
    const double d = (nn - *sumsq - t) / 2.0;
    vec[packed(2, 2)] = d;
    vec[packed(nn - 1, nn - 1)] = d;
  }
  // The second rescale keeps that diagonal and rebalances the rest of each row.
  covariance_row_rescale(nn, vec, true);
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" void g01dac(int n, double pp[], double etol, double *errest, QelErrorRecord *fail) {
  constexpr const char *kName = "g01dac";
  qel_public_routine<kG01dafFailures>(kName, fail, {{pp, "pp"}, {errest, "errest"}}, [&](char *errbuf, int *ifail) {
    // A query for the workspace length first, then the computation.
    const int query = 1;
    double length = 0.0;
    int iw = 1;
    // The query uses a single double for the length and reads nothing else.
    G01DAF(&query, &n, pp, &etol, errest, &length, &iw, errbuf, kCodedErrorLength, ifail);
    if (*ifail != 0) return true;
    // n = 1 needs no workspace, but at least one double is allocated.
    const std::int64_t size = std::max<std::int64_t>(static_cast<std::int64_t>(length), 1);
    Workspace<double> work(size);
    if (!work) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      // Returning false follows a report already made directly to fail.
      return false;
    }
    const int compute = 0;
    iw = static_cast<int>(size);
    *ifail = 1;
    // The buffer is cleared so the computing call writes into an empty one.
    std::memset(errbuf, 0, kCodedErrorLength);
    G01DAF(&compute, &n, pp, &etol, errest, work.get(), &iw, errbuf, kCodedErrorLength, ifail);
    return true;
  });
}

extern "C" void g01dbc(int n, double pp[], QelErrorRecord *fail) {
  constexpr const char *kName = "g01dbc";
  qel_clear_record(fail);
  // pp is required only when n ≥ 1. It is checked before n itself.
  if (!qel_arrays_given(fail, kName, {{pp, "pp", n >= 1}})) return;
  if (!qel_int_at_least(fail, kName, "n", n, 1, "1")) return;
  if (n == 1) {
    pp[0] = 0.0;
  } else if (n == 2) {
    pp[0] = -kApprox.two;
    pp[1] = kApprox.two;
  } else {
    const int m = n / 2;
    // The probabilities are parked in the upper half first. Since n − m ≥ m, none of them lies in
    // the lower slots being written.
    for (int i = 1; i <= m; ++i) pp[n - i] = approx_probability(kApprox, i, n);
    if (n % 2 == 1) pp[m] = 0.0;
    // Each parked probability is read before its slot is overwritten with the score.
    for (int i = m; i >= 1; --i) {
      // 0 < pp < 1/2 here, so the deviate needs no checks of its own.
      const double z = qel_normal_deviate(pp[n - i]);
      pp[n - i] = -z;
      pp[i - 1] = z;
    }
  }
  qel_report_success(kName, fail);
}

extern "C" void g01dcc(int n, double exp1, double exp2, double sumsq, double vec[], QelErrorRecord *fail) {
  constexpr const char *kName = "g01dcc";
  qel_public_routine<kG01dcfFailures>(kName, fail, {{vec, "vec"}}, [&](char *errbuf, int *ifail) {
    // vec holds n(n+1)/2 doubles, counted in 64 bits: a count whose bytes
    // pass PTRDIFF_MAX is no array this address space can hold.  (n < 1
    // is the worker's own failure.)
    const std::int64_t count = static_cast<std::int64_t>(n) * (static_cast<std::int64_t>(n) + 1) / 2;
    if (n >= 1 && count > PTRDIFF_MAX / static_cast<std::int64_t>(sizeof(double))) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return false;
    }
    // The n < 1 case is left to G01DCF, whose own failure reports it.
    G01DCF(&n, &exp1, &exp2, &sumsq, vec, errbuf, kCodedErrorLength, ifail);
    return true;
  });
}
