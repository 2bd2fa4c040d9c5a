// g08cbc: the one-sample Kolmogorov-Smirnov test against a named
// distribution with given or estimated parameters; g08cdc: the two-sample
// Kolmogorov-Smirnov test.  The tail probabilities are those of the
// distributions chapter (qel_ks_one_sided_tail, qel_ks_two_sample_tail).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "nonparam/g08/flavours.h"
#include "nonparam/g08/internal.h"
#include "specfun/qel_specfun.h"
#include "support/services.h"

namespace qel {
namespace byval {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rows of G08CBF by index; failure numbers 1 to 9.
enum CbRow {
  // Each enumerator is the position of its row in kG08cbfFailures, and fail_row<kCb...> picks the
  // row by that position. The 24 enumerators match the 24 rows one for one, so a row added to or
  // removed from the table must be added to or removed from this enum at the same place.
  kCbN,
  kCbDist,
  kCbType,
  kCbEstima,
  kCbUniformPar,
  kCbNormalPar,
  kCbGammaPar,
  kCbBetaPar,
  kCbTrials,
  kCbBinomialP,
  kCbExponentialPar,
  kCbPoissonPar,
  kCbUniformData,
  kCbGammaData,
  kCbBetaData,
  kCbBinomialData,
  kCbBinomialZero,
  kCbExponentialData,
  kCbExponentialZero,
  kCbPoissonData,
  kCbPoissonZero,
  kCbConstant,
  kCbVariance,
  kCbIncompleteGamma,
};

// Several rows share failure number 5 or 6 but differ in their report, so the row, not the number,
// chooses the message. The printf-style fields of a row must match the arguments its fail_row call
// passes.
constexpr ValueWorkerFailure kG08cbfFailures[] = {
    {1, " ** On entry, N.lt.3 : N = %16ld"},
    {2, " ** On entry, DIST is not valid : DIST = %1.1s"},
    {3, " ** On entry, NTYPE is not equal to 1, 2 or 3: NTYPE = %16ld"},
    {4, " ** On entry, ESTIMA is not valid : ESTIMA = %1.1s"},
    // The failures that the checks of g08cbc leave possible carry its report,
    // each once for its failure number.
    {.ierror = 5,
     .text = " ** On entry, the lower end of the range of the uniform distribution is not\n     less than the upper "
             "end of the range: a = PAR(1) = %13.5e\n     and  b = PAR(2) = %13.5e .",
     .code = QE_G08CB_PARAM},
    {5, " ** On entry, the variance for the normal dist. is less than zero\n     PAR(2) = %13.5e"},
    {5, " ** On entry, one of the gamma parameters is less or equal to zero \n     PAR(1) = %13.5e and PAR(2) = %13.5e"},
    {5, " ** On entry, one of the beta parameters are not valid\n     PAR(1) = %13.5e and PAR(2) = %13.5e"},
    {5,
     " ** On entry, n = PAR(1) for the binomial distribution is not valid.\n     Note that n must always be supplied "
     ": PAR(1) = %13.5e"},
    {5,
     " ** On entry, p = PAR(2) for the binomial distribution is either less\n     than or equal to zero or greater "
     "than or equal to one\n     : PAR(2) = %13.5e"},
    {5, " ** On entry, PAR(1) for the exponential distribution is less than or \n     equal to zero : PAR(1) = %13.5e"},
    {5,
     " ** On entry, PAR(1) for the Poisson distribution is either less than or \n     equal to zero or greater than "
     "1000000 : PAR(1) = %13.5e"},
    {.ierror = 6,
     .text = " ** At least one of the sample observations is outside the range of the\n     uniform distribution, i.e. "
             "less than PAR(1) = %13.5e or greater than\n     PAR(2) = %13.5e",
     .code = QE_G08CB_DATA},
    {6,
     " ** At least one of the sample observations is less than zero.\n     For testing against the gamma dist all "
     "observations should be non-negative."},
    {6,
     " ** At least one of the sample observations is less than zero or greater than\n     one. For testing against "
     "the beta distribution all observations should be\n     in the (0,1) interval."},
    {6,
     " ** At least one of the sample observations is less than zero or greater than \n     n = %13.5e. Remember "
     "that for the binomial dist. you MUST provide a \n     value for n in the parameter PAR(1) and all observations "
     "must \n     be less than or equal to n."},
    {6,
     " ** All observations equal zero. When estimating parameters for the binomial\n    dist., at least one "
     "observation must be greater than zero"},
    {6,
     " ** At least one of the sample observations is less than zero. For testing\n     against the exponential "
     "dist. all observations should be non-negative."},
    {6,
     " ** All observations equal zero. When estimating parameters for the exponential\n    dist., at least one "
     "observation must be greater than zero"},
    {6,
     " ** At least one of the sample observations is less than zero. For testing\n     against the Poisson dist. "
     "all observations should be non-negative."},
    {6,
     " ** All observations equal zero. When estimating parameters for the Poisson\n    dist., at least one "
     "observation must be greater than zero"},
    {.ierror = 7,
     .text = " ** The whole sample is constant which implies the variance is zero.\n     This is only possible when "
             "using the uniform, normal, gamma or beta dist.",
     .code = QE_G08CB_SAMPLE},
    {.ierror = 8,
     .text = " ** The variance = n*p*(1-p) for the binomial dist. exceeds 1000000.\n     n = PAR(1) = %13.5e and p = "
             "PAR(2) = %13.5e.",
     .code = QE_G08CB_VARIANCE},
    {.ierror = 9,
     .text = " ** In the computation of the incomplete gamma function by S14BAF the\n     convergence of the Taylor "
             "series or Legendre continued fraction\n     fails within 600 iterations.",
     .code = QE_G08CB_INCOMP_GAMMA},
};

// Indexed directly by position: row 0 for the sample sizes, row 1 for NTYPE, row 2 for the tail
// series that did not converge.
constexpr ValueWorkerFailure kG08cdfFailures[] = {
    {1, " ** On entry either N1.lt.1 or N2.lt.1\n    N1 = %16ld and N2 = %16ld"},
    {2, " ** On entry NTYPE is not equal to 1, 2 or 3 : NTYPE = %16ld"},
    // The failure that the checks of g08cdc leave possible carries its report.
    {.ierror = 3, .text = " ** The Kolmogorov approximation failed to converge.", .code = QE_G08CD_CONV},
};

// The null distributions by their letter code.
enum class Null { kNone, kUniform, kNormal, kGamma, kBeta, kBinomial, kExponential, kPoisson };

// U, N, G, E and P by their first letter; beta and binomial by both.
Null null_of(const char *dist, int dist_len) {
  // Only the first letter decides U, N, G, E and P. Beta and binomial share 'B', so the second
  // letter is read only when dist_len allows it: "Be" gives beta, "Bi" binomial, and a lone "B" or
  // "Bx" gives kNone.
  const char a = qel_upper_letter(dist);
  switch (a) {
    case 'U': return Null::kUniform;
    case 'N': return Null::kNormal;
    case 'G': return Null::kGamma;
    case 'E': return Null::kExponential;
    case 'P': return Null::kPoisson;
    case 'B':
      if (dist_len < 2) return Null::kNone;
      if (qel_upper_letter(dist + 1) == 'E') return Null::kBeta;
      if (qel_upper_letter(dist + 1) == 'I') return Null::kBinomial;
      return Null::kNone;
    default: return Null::kNone;
  }
}

// Exponential is left out on purpose. It never needs the sample variance or the constant-sample
// check, and it joins the continuous statistic branch explicitly where that branch is chosen.
bool is_continuous(Null d) {
  return d == Null::kUniform || d == Null::kNormal || d == Null::kGamma || d == Null::kBeta;
}

// P(X <= k) of the binomial (trials, prob) or Poisson (mean) distribution;
// the parameters are within the ranges those workers accept.
double discrete_cdf(Null d, int trials, const double *par, int k) {
  // Only le, P(X <= k), is used. gt, eq and the workers' failure code are discarded, because
  // G08CBF has already checked the parameters before any call.
  double le = 0.0, gt = 0.0, eq = 0.0;
  int inner = 0;
  if (d == Null::kBinomial)
    G01BJF(trials, par[1], k, &le, &gt, &eq, &inner);
  else
    G01BKF(par[0], k, &le, &gt, &eq, &inner);
  return le;
}

}  // namespace

void G08CBF(int n, const double *x, const char *dist, double *par, const char *estima, int ntype, double *d,
            double *z, double *p, double *sx, int *ifail, int dist_len, int estima_len) {
  (void)estima_len;
  // The lambda below returns at the first failure it records. frame.finish then turns the recorded
  // row, if any, into the new *ifail, so every check must go through fail_row to be reported.
  ValueWorkerFrame<kG08cbfFailures> frame("G08CBF");
  [&] {
    if (n < 3) return frame.fail_row<kCbN>(n);
    const Null nd = null_of(dist, dist_len);
    if (nd == Null::kNone) {
      return frame.fail_row<kCbDist>(static_cast<const char *>(qel_shown_letter(dist).text));
    }
    if (ntype < 1 || ntype > 3) return frame.fail_row<kCbType>(ntype);
    const char e = qel_upper_letter(estima);
    if (e != 'E' && e != 'S') {
      return frame.fail_row<kCbEstima>(static_cast<const char *>(qel_shown_letter(estima).text));
    }
    const bool supplied = e == 'S';
    // eps both bounds the number of binomial trials and, as 100 eps, sets the accuracy asked of
    // the gamma and beta distribution functions.
    const double eps = x02ajc();
    if (supplied) {
      // Each test is written as !(good), so a NaN parameter fails it as well.
      if (nd == Null::kUniform && !(par[1] > par[0])) return frame.fail_row<kCbUniformPar>(par[0], par[1]);
      if (nd == Null::kNormal && !(par[1] > 0.0)) return frame.fail_row<kCbNormalPar>(par[1]);
      if (nd == Null::kGamma && !(par[0] > 0.0 && par[1] > 0.0)) return frame.fail_row<kCbGammaPar>(par[0], par[1]);
      if (nd == Null::kBeta && !(par[0] > 0.0 && par[1] > 0.0 && par[0] <= 1e6 && par[1] <= 1e6))
        return frame.fail_row<kCbBetaPar>(par[0], par[1]);
    }
    // The number of trials par[0] is checked whether p is supplied or estimated, because it is
    // never estimated. eps * par[0] <= 1 keeps it within 1 / eps.
    if (nd == Null::kBinomial && !(par[0] >= 1.0 && eps * par[0] <= 1.0)) return frame.fail_row<kCbTrials>(par[0]);
    if (supplied) {
      if (nd == Null::kBinomial && !(par[1] > 0.0 && par[1] < 1.0)) return frame.fail_row<kCbBinomialP>(par[1]);
      if (nd == Null::kExponential && !(par[0] > 0.0)) return frame.fail_row<kCbExponentialPar>(par[0]);
      if (nd == Null::kPoisson && !(par[0] > 0.0 && par[0] <= 1e6)) return frame.fail_row<kCbPoissonPar>(par[0]);
    }
    // A NaN observation has no place in the ordered sample: every result
    // depends on it.
    for (int i = 0; i < n; ++i) {
      // A NaN sets every result to NaN without recording a failure, so *ifail reports success.
      // This check comes after the argument checks, so a bad argument is still reported first.
      if (std::isnan(x[i])) {
        *d = *z = *p = kNaN;
        return;
      }
    }
    // The sample is sorted in the workspace sx, so x is left as given. The order is what both
    // statistic loops rely on, and it gives xmin and xmax as the two ends.
    std::memcpy(sx, x, static_cast<std::size_t>(n) * sizeof(double));
    int inner = 1;
    M01CAF(sx, 1, n, "A", &inner);
    const double xmin = sx[0];
    const double xmax = sx[n - 1];
    switch (nd) {
      case Null::kUniform:
        // Estimated uniform limits are xmin and xmax, so the data can lie outside only supplied
        // limits.
        if (supplied && (xmin < par[0] || xmax > par[1])) return frame.fail_row<kCbUniformData>(par[0], par[1]);
        break;
      case Null::kGamma:
        if (xmin < 0.0) return frame.fail_row<kCbGammaData>();
        break;
      case Null::kBeta:
        if (xmin < 0.0 || xmax > 1.0) return frame.fail_row<kCbBetaData>();
        break;
      case Null::kBinomial:
        if (xmin < 0.0 || xmax > par[0]) return frame.fail_row<kCbBinomialData>(par[0]);
        // An all-zero sample is refused only when estimating, since its mean of 0 would give p =
        // 0, an infinite rate or a Poisson mean of 0.
        if (!supplied && xmax <= 0.0) return frame.fail_row<kCbBinomialZero>();
        break;
      case Null::kExponential:
        if (xmin < 0.0) return frame.fail_row<kCbExponentialData>();
        if (!supplied && xmax <= 0.0) return frame.fail_row<kCbExponentialZero>();
        break;
      case Null::kPoisson:
        if (xmin < 0.0) return frame.fail_row<kCbPoissonData>();
        if (!supplied && xmax <= 0.0) return frame.fail_row<kCbPoissonZero>();
        break;
      default: break;
    }
    // A constant sample would make s2 = 0, and the uniform estimate would have equal ends; every
    // continuous estimate would then divide by zero.
    if (!supplied && is_continuous(nd) && xmin == xmax) return frame.fail_row<kCbConstant>();

    // The parameters are estimated by the method of moments. The sum of squares is formed only for
    // the continuous laws, since binomial, exponential and Poisson need only the mean. n >= 3
    // keeps n - 1 positive.
    if (!supplied) {
      double sum = 0.0;
      for (int i = 0; i < n; ++i) sum += sx[i];
      const double mean = sum / n;
      double ss = 0.0;
      if (is_continuous(nd))
        for (int i = 0; i < n; ++i) ss += (sx[i] - mean) * (sx[i] - mean);
      const double s2 = ss / (n - 1);
      switch (nd) {
        case Null::kUniform:
          par[0] = xmin;
          par[1] = xmax;
          break;
        case Null::kNormal:
          par[0] = mean;
          par[1] = s2;
          break;
        case Null::kGamma:
          // Shape mean^2 / s2 and scale s2 / mean: a mean of 2 and s2 of 4 give shape 1 and scale
          // 2.
          par[0] = mean * mean / s2;
          par[1] = s2 / mean;
          break;
        case Null::kBeta: {
          // c = m(1 - m) / s2 - 1. For example, m = 0.5 and s2 = 0.05 give c = 0.25 / 0.05 - 1 =
          // 4, so both parameters are 2.
          const double c = mean * (1.0 - mean) / s2 - 1.0;
          par[0] = mean * c;
          par[1] = (1.0 - mean) * c;
          // The estimates must be parameters the beta distribution
          // function accepts (a sample more spread than any beta
          // distribution gives c <= 0).
          if (!(par[0] > 0.0 && par[1] > 0.0 && par[0] <= 1e6 && par[1] <= 1e6))
            return frame.fail_row<kCbBetaPar>(par[0], par[1]);
          break;
        }
        case Null::kBinomial:
          // p = mean / trials: 10 trials and a mean of 3 give p = 0.3.
          par[1] = mean / par[0];
          // Every observation at the number of trials estimates p = 1,
          // which no binomial distribution function accepts.
          if (!(par[1] > 0.0 && par[1] < 1.0)) return frame.fail_row<kCbBinomialP>(par[1]);
          break;
        // The rate is the reciprocal of the mean, which the all-zero check keeps positive.
        case Null::kExponential: par[0] = 1.0 / mean; break;
        case Null::kPoisson:
          par[0] = mean;
          // The Poisson distribution function takes means up to 1000000.
          if (!(par[0] <= 1e6)) return frame.fail_row<kCbPoissonPar>(par[0]);
          break;
        default: break;
      }
    }
    int trials = 0;
    if (nd == Null::kBinomial) {
      // The variance limit n p (1 - p) <= 1e6 is checked only now, so it also covers an estimated
      // p.
      if (par[0] * par[1] * (1.0 - par[1]) > 1e6) return frame.fail_row<kCbVariance>(par[0], par[1]);
      // The binomial distribution function counts its trials in an int.
      if (par[0] >= 2147483648.0) return frame.fail_row<kCbTrials>(par[0]);
      trials = static_cast<int>(par[0]);
    }

    double dplus = 0.0;
    double dminus = 0.0;
    const double rn = n;
    // The continuous laws and the exponential compare the model F at each sorted value with the
    // empirical steps on both sides. D+ is the largest (i+1)/n - F and D- the largest F - i/n.
    // With n = 4, i = 0 and F = 0.1, the candidates are 0.15 and 0.1.
    if (is_continuous(nd) || nd == Null::kExponential) {
      const double tol = 100.0 * eps;
      // When the exponent t reaches this cutoff, F is taken as exactly 1 rather than computed.
      const double cutoff = -math::log(x02akc());
      for (int i = 0; i < n; ++i) {
        const double v = sx[i];
        double f = 0.0;
        switch (nd) {
          // The clamp keeps F in [0, 1] for any value outside the limits.
          case Null::kUniform: f = std::clamp((v - par[0]) / (par[1] - par[0]), 0.0, 1.0); break;
          case Null::kNormal: f = s15abc((v - par[0]) / std::sqrt(par[1])); break;
          case Null::kGamma: {
            double q = 0.0;
            QelErrorRecord local{};
            // f receives the lower incomplete gamma ratio at v / scale. Only non-convergence stops
            // the test; other codes in local are not examined.
            s14bac(par[0], v / par[1], tol, &f, &q, &local);
            if (local.code == QE_ALG_NOT_CONV) return frame.fail_row<kCbIncompleteGamma>();
            break;
          }
          case Null::kBeta: {
            double q = 0.0, pdf = 0.0;
            int beta_fail = 1;
            // f is the beta lower tail. beta_fail is not examined, because the parameters and data
            // were checked earlier.
            G01EEF(v, par[0], par[1], tol, &f, &q, &pdf, &beta_fail);
            break;
          }
          default: {
            const double t = par[0] * v;
            // -expm1(-t) forms 1 - exp(-t) without losing the small values of F for small t.
            f = t >= cutoff ? 1.0 : -math::expm1(-t);
            break;
          }
        }
        dplus = std::max(dplus, (i + 1) / rn - f);
        dminus = std::max(dminus, f - i / rn);
      }
    } else {
      // Binomial and Poisson: the model distribution at each new value,
      // against the empirical value just before the move to it.
      int kprev = 0;
      // The model value at 0 stands for the step before the first count. The comparison for a
      // value is made only when the walk moves past it. With values 0, 1, 1, the move at i = 1
      // compares 1/3 with F(0), and the final step compares 1 with F(1).
      double gprev = discrete_cdf(nd, trials, par, 0);
      for (int i = 0; i < n; ++i) {
        // Counts beyond an int are far in the upper tail of any Poisson
        // mean accepted (at most 1000000); binomial counts are below trials.
        const int k = static_cast<int>(std::min(sx[i], 2147483647.0));
        const bool last_binomial = nd == Null::kBinomial && i == n - 1;
        // In a binomial sample the last observation also takes a comparison at (n-1)/n against the
        // current gprev, even when its value repeats the one before. gprev itself is re-evaluated
        // only on a change of value.
        if (k != kprev || last_binomial) {
          const double s = i / rn;
          dplus = std::max(dplus, s - gprev);
          dminus = std::max(dminus, gprev - s);
          if (k != kprev) gprev = discrete_cdf(nd, trials, par, k);
          kprev = k;
        }
      }
      // After the last value the empirical function is 1, so it is compared with the model at the
      // largest count. gprev - 1 is never positive, so dminus keeps its value.
      dplus = std::max(dplus, 1.0 - gprev);
      dminus = std::max(dminus, gprev - 1.0);
    }
    // nn is a copy because the tail function takes its arguments by pointer.
    int nn = n;
    double stat = 0.0, prob = 0.0;
    // The two-sided statistic is max(D+, D-), and its probability is twice the one-sided tail
    // capped at 1: a one-sided tail of 0.6 gives p = 1.
    if (ntype == 1) {
      stat = std::max(dplus, dminus);
      prob = std::min(1.0, 2.0 * qel_ks_one_sided_tail(&nn, &stat));
    } else {
      stat = ntype == 2 ? dplus : dminus;
      prob = qel_ks_one_sided_tail(&nn, &stat);
    }
    *d = stat;
    *z = std::sqrt(rn) * stat;
    *p = prob;
  }();
  *ifail = frame.finish(*ifail);
}

// The test walks the two sorted samples together, so D+ and D- are the largest gaps F1 - F2 and F2
// - F1 of the two empirical functions.
void G08CDF(int n1, const double *x, int n2, const double *y, int ntype, double *d, double *z, double *p, double *sx,
            double *sy, int *ifail) {
  ValueWorkerFrame<kG08cdfFailures> frame("G08CDF");
  [&] {
    // Row numbers index kG08cdfFailures by position.
    if (n1 < 1 || n2 < 1) return frame.fail_row<0>(n1, n2);
    if (ntype < 1 || ntype > 3) return frame.fail_row<1>(ntype);
    // As in G08CBF, a NaN in either sample gives NaN results without recording a failure.
    for (int i = 0; i < n1; ++i)
      if (std::isnan(x[i])) return void(*d = *z = *p = kNaN);
    for (int i = 0; i < n2; ++i)
      if (std::isnan(y[i])) return void(*d = *z = *p = kNaN);
    std::memcpy(sx, x, static_cast<std::size_t>(n1) * sizeof(double));
    std::memcpy(sy, y, static_cast<std::size_t>(n2) * sizeof(double));
    int inner = 1;
    M01CAF(sx, 1, n1, "A", &inner);
    inner = 1;
    M01CAF(sy, 1, n2, "A", &inner);
    double dplus = 0.0, dminus = 0.0;
    int i = 0, j = 0;
    // i and j count the values of each sample at or below the current one. Once either sample is
    // used up the gap only shrinks toward 0, so the walk can stop there. With sx {1, 2} and sy {2,
    // 3}, the step at 1 gives D+ = 0.5, and the tied 2 moves both counters (i = 2, j = 1), giving
    // a gap of 0.5 again.
    while (i < n1 && j < n2) {
      if (sx[i] < sy[j]) {
        ++i;
        dplus = std::max(dplus, static_cast<double>(i) / n1 - static_cast<double>(j) / n2);
      } else if (sy[j] < sx[i]) {
        ++j;
        dminus = std::max(dminus, static_cast<double>(j) / n2 - static_cast<double>(i) / n1);
      } else {
        // A value that both samples hold is passed in both before the gap is measured. Otherwise
        // half of a tie would show as a gap between the samples.
        const double v = sx[i];
        while (i < n1 && sx[i] == v) ++i;
        while (j < n2 && sy[j] == v) ++j;
        const double diff = static_cast<double>(i) / n1 - static_cast<double>(j) / n2;
        dplus = std::max(dplus, diff);
        dminus = std::max(dminus, -diff);
      }
    }
    // The two-sided probability is the two-sample tail itself. Each one-sided probability is half
    // of it.
    KsTail tail = KsTail::kDone;
    double stat = 0.0, prob = 0.0;
    if (ntype == 1) {
      stat = std::max(dplus, dminus);
      prob = qel_ks_two_sample_tail(&n1, &n2, &stat, &tail);
    } else {
      stat = ntype == 2 ? dplus : dminus;
      prob = 0.5 * qel_ks_two_sample_tail(&n1, &n2, &stat, &tail);
    }
    *d = stat;
    *z = stat * std::sqrt(static_cast<double>(n1) * static_cast<double>(n2) / (static_cast<double>(n1) + n2));
    *p = prob;
    // The failure is recorded only after d, z and p are set, so the caller still gets the results
    // with failure 3.
    if (tail == KsTail::kSeriesExhausted) frame.fail_row<2>();
  }();
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

namespace {

// The worker's letter code of a distribution, or null.
const char *distribution_code(Qel_DistributionKind dist) {
  // The codes are two letters long because G08CBF tells beta from binomial by the second letter.
  // g08cbc passes dist_len 2 to match.
  switch (dist) {
    case Qel_Uniform: return "Un";
    case Qel_Normal: return "No";
    case Qel_Gamma: return "Ga";
    case Qel_Beta: return "Be";
    case Qel_Binomial: return "Bi";
    case Qel_Exponential: return "Ex";
    case Qel_Poisson: return "Po";
    default: return nullptr;
  }
}

// 0 marks an unknown kind, which the caller reports as a bad dtype before any work.
int statistic_type(Qel_TestStatisticsKind dtype) {
  switch (dtype) {
    case Qel_TestStatisticsDAbs: return 1;
    case Qel_TestStatisticsDPos: return 2;
    case Qel_TestStatisticsDNeg: return 3;
    default: return 0;
  }
}

}  // namespace

// Arguments are checked first, then the sorted-copy workspace of n doubles is allocated, then the
// worker runs. Its *ifail is mapped onto fail by the rows of kG08cbfFailures. par is passed on, so
// estimated parameters come back in it.
extern "C" void g08cbc(int n, const double x[], Qel_DistributionKind dist, double par[], Qel_ParaEstimKind estima,
                       Qel_TestStatisticsKind dtype, double *d, double *z, double *p, QelErrorRecord *fail) {
  constexpr const char *kName = "g08cbc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x", n >= 1}, {par, "par"}, {d, "d"}, {z, "z"}, {p, "p"}})) return;
  if (!qel_int_at_least(fail, kName, "n", n, 3, "3")) return;
  const char *code = distribution_code(dist);
  if (code == nullptr) return void(qel_report<QE_BAD_PARAM>(fail, kName, "dist"));
  if (!qel_enum_in(fail, kName, "estima", estima, {Qel_ParaSupplied, Qel_ParaEstimated})) return;
  const int ntype = statistic_type(dtype);
  if (ntype == 0) return void(qel_report<QE_BAD_PARAM>(fail, kName, "dtype"));
  // An allocation failure is reported before the worker runs, so d, z and p are not written.
  Workspace<double> sx(n);
  if (!sx) return void(qel_report<QE_ALLOC_FAIL>(fail, kName));
  int ifail = 1;
  // The estimation choice reaches the worker as the letter "S" or "E", the only letters it
  // accepts.
  byval::G08CBF(n, x, code, par, estima == Qel_ParaSupplied ? "S" : "E", ntype, d, z, p, sx.get(), &ifail, 2, 1);
  if (qel_ifail_succeeded<byval::kG08cbfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}

// Two workspaces, of n1 and n2 doubles, hold the sorted copies, so neither x nor y is reordered.
extern "C" void g08cdc(int n1, const double x[], int n2, const double y[], Qel_TestStatisticsKind dtype, double *d,
                       double *z, double *p, QelErrorRecord *fail) {
  constexpr const char *kName = "g08cdc";
  qel_clear_record(fail);
  if (!qel_arrays_given(fail, kName, {{x, "x", n1 >= 1}, {y, "y", n2 >= 1}, {d, "d"}, {z, "z"}, {p, "p"}})) return;
  if (!qel_int_at_least(fail, kName, "n1", n1, 1, "1") || !qel_int_at_least(fail, kName, "n2", n2, 1, "1")) return;
  const int ntype = statistic_type(dtype);
  if (ntype == 0) return void(qel_report<QE_BAD_PARAM>(fail, kName, "dtype"));
  Workspace<double> sx(n1);
  if (!sx) return void(qel_report<QE_ALLOC_FAIL>(fail, kName));
  Workspace<double> sy(n2);
  if (!sy) return void(qel_report<QE_ALLOC_FAIL>(fail, kName));
  int ifail = 1;
  // Failure 3 of the worker still leaves d, z and p set before the record reports it.
  byval::G08CDF(n1, x, n2, y, ntype, d, z, p, sx.get(), sy.get(), &ifail);
  if (qel_ifail_succeeded<byval::kG08cdfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
