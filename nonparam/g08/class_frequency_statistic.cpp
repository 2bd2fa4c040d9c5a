// g08cgc: the chi-square goodness-of-fit test of class frequencies against
// a named distribution or given class probabilities.
#include <cmath>
#include <limits>

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/report.h"
#include "nonparam/g08/flavours.h"
#include "nonparam/g08/internal.h"
#include "specfun/qel_specfun.h"

namespace qel {

// qel_class_tails gives the lower and upper tail probabilities at x of the normal (mean par[0],
// variance par[1]) and exponential (rate par[0]) distributions, and reduces the chi-square and
// gamma cases to one s14bac call; qel_class_cdf returns the lower tail. G08CGF checks its
// arguments, turns the class boundaries into expected frequencies, then computes each class's
// contribution, the statistic, its degrees of freedom and its upper-tail probability, raising rows
// of kG08cgfFailures chosen by CgRow. g08cgc checks the same arguments with its own reports, maps
// the distribution kind to a letter, and translates the worker's ifail. Tails only ever set flag
// to 1, so one non-converged boundary marks the whole call.
void qel_class_tails(const char *dist, double x, const double *par, double *lower, double *upper, int *flag) {
  const double tol = 10.0 * x02ajc();
  double a = 0.0, y = 0.0;
  switch (qel_upper_letter(dist)) {
    case 'N': {
      const double t = (x - par[0]) / std::sqrt(par[1]);
      *lower = s15abc(t);
      *upper = s15acc(t);
      return;
    }
    case 'E': {
      const double t = -par[0] * x;
      if (t < math::log(x02akc())) {
        *lower = 1.0;
        *upper = 0.0;
      } else {
        *lower = -math::expm1(t);
        *upper = math::exp(t);
      }
      return;
    }
    case 'C':
      a = par[0] / 2.0;
      y = x / 2.0;
      break;
    case 'G':
      a = par[0];
      y = x / par[1];
      break;
    default: *lower = *upper = 0.0; return;
  }
  QelErrorRecord local{};
  s14bac(a, y, tol, lower, upper, &local);
  if (local.code == QE_ALG_NOT_CONV) *flag = 1;
}

// Only the lower tail is returned; flag is raised as in qel_class_tails.
double qel_class_cdf(const char *dist, double x, const double *par, int *flag, int /*length*/) {
  double lower = 0.0, upper = 0.0;
  qel_class_tails(dist, x, par, &lower, &upper, flag);
  return lower;
}

namespace byval {
namespace {

// Each enumerator is the index of a row of kG08cgfFailures, so the two lists must stay in the same
// order; several rows share failure number 7 or 8 and differ only in text.
enum CgRow {
  kCgClasses,
  kCgDist,
  kCgNpest,
  kCgFrequency,
  kCgOrder,
  kCgIntervals,
  kCgNormalPar,
  kCgUniformPar,
  kCgExponentialPar,
  kCgChiSquarePar,
  kCgGammaPar,
  kCgProb,
  kCgProbSum,
  kCgZeroExpected,
  kCgBelowOne,
  kCgConvergence,
};

constexpr ValueWorkerFailure kG08cgfFailures[] = {
    {1, " ** On entry, NCLASS.lt.2 : NCLASS = %16ld"},
    {2, " ** On entry, DIST is not valid : DIST = %1.1s"},
    {3, " ** On entry, NPEST.lt.0 or NPEST.ge.NCLASS-1 : NPEST = %16ld"},
    {4, " ** On entry, at least one class has frequency less than zero."},
    {5, " ** On entry, the elements of CINT are not in ascending order."},
    {6, " ** On entry, the intervals contained in CINT are invalid."},
    // The failures that the checks of g08cgc leave possible carry its report,
    // each once for its failure number.
    {.ierror = 7,
     .text = " ** On entry, the variance of the normal distribution,PAR(2) is invalid:\n   PAR(2) = %13.5e",
     .code = QE_ARRAY_INPUT,
     .args = args("par")},
    {7, " ** On entry, the parameters of the uniform  distribution are invalid:\n   PAR(1) = %13.5e PAR(2) = %13.5e"},
    {7, " ** On entry, the parameter of the exponential distribution is invalid:\n    PAR(1) = %13.5e"},
    {7, " ** On entry, the parameter of the Chi-squared distribution is invalid:\n    PAR(1) = %13.5e"},
    {7, " ** On entry, the parameter(s) of the gamma distribution are invalid: \n    PAR(1) = %13.5e PAR(2) = %13.5e"},
    {8,
     " ** On entry, with DIST.eq.'A' or 'a' at least one elements of PROB.le.0.0\n    For the %16ld th class "
     "PROB(i) = %13.5e"},
    {8,
     " ** On entry with DIST.eq.'A' or 'a' the sum of the elements of PROB\n    does .ne. 1.0.  SUM of PROB(i)  = "
     "%13.5e"},
    {.ierror = 9,
     .text = " ** An expected frequency equals zero, when the observed frequency was not.",
     .code = QE_G08CG_FREQ},
    {.ierror = 10, .text = " ** %16ld classes have expected frequency less than one.", .code = QE_G08CG_CLASS_VAL},
    {.ierror = 11,
     .text = " ** The solution has failed to converge whilst computing expected values for the\n    gamma "
             "orchi-squared dist. The result returned should be an adequate approx.",
     .code = QE_G08CG_CONV},
};

}  // namespace

// The lambda returns at the first failure or warning, so outputs already written stay as they are;
// frame.finish turns the raised row into the ifail value stored back.
void G08CGF(int nclass, const int *ifreq, const double *cint, const char *dist, const double *par, int npest,
            const double *prob, double *chisq, double *p, int *ndf, double *eval, double *chisqi, int *ifail,
            int dist_len) {
  (void)dist_len;
  ValueWorkerFrame<kG08cgfFailures> frame("G08CGF");
  [&] {
    if (nclass < 2) return frame.fail_row<kCgClasses>(nclass);
    const char letter = qel_upper_letter(dist);
    if (letter != 'A' && letter != 'C' && letter != 'E' && letter != 'G' && letter != 'N' && letter != 'U') {
      return frame.fail_row<kCgDist>(static_cast<const char *>(qel_shown_letter(dist).text));
    }
    // At least one degree of freedom must remain, so npest is at most nclass - 2.
    if (npest < 0 || npest >= nclass - 1) return frame.fail_row<kCgNpest>(npest);
    // cint holds nclass - 1 boundaries; class i lies between cint[i-1] and cint[i], and the first
    // and last classes are open, bounded only by the distribution's range.
    const int last = nclass - 1;
    for (int i = 0; i < last; ++i) {
      if (ifreq[i] < 0) return frame.fail_row<kCgFrequency>();
      if (i > 0 && !(cint[i] > cint[i - 1])) return frame.fail_row<kCgOrder>();
    }
    if (ifreq[last] < 0) return frame.fail_row<kCgFrequency>();
    // For the exponential, chi-square and gamma distributions the first boundary must not lie
    // below 0.
    if ((letter == 'E' || letter == 'C' || letter == 'G') && !(cint[0] >= 0.0)) return frame.fail_row<kCgIntervals>();
    switch (letter) {
      case 'N':
        if (!(par[1] > 0.0)) return frame.fail_row<kCgNormalPar>(par[1]);
        break;
      case 'U':
        // The uniform range must be nonempty and contain every boundary.
        if (!(par[0] < par[1] && par[0] <= cint[0] && par[1] >= cint[last - 1]))
          return frame.fail_row<kCgUniformPar>(par[0], par[1]);
        break;
      case 'E':
        if (!(par[0] > 0.0)) return frame.fail_row<kCgExponentialPar>(par[0]);
        break;
      case 'C':
        if (!(par[0] > 0.0)) return frame.fail_row<kCgChiSquarePar>(par[0]);
        break;
      case 'G':
        if (!(par[0] > 0.0 && par[1] > 0.0)) return frame.fail_row<kCgGammaPar>(par[0], par[1]);
        break;
      default: break;
    }
    if (letter == 'A') {
      double sum = 0.0;
      for (int i = 0; i < nclass; ++i) {
        if (!(prob[i] > 0.0)) return frame.fail_row<kCgProb>(i + 1, prob[i]);
        sum += prob[i];
      }
      if (!(std::fabs(sum - 1.0) <= x02ajc())) return frame.fail_row<kCgProbSum>(sum);
    }

    double total = 0.0;
    for (int i = 0; i < nclass; ++i) total += ifreq[i];
    int not_converged = 0;
    if (letter == 'A') {
      for (int i = 0; i < nclass; ++i) eval[i] = total * prob[i];
    } else if (letter == 'U') {
      const double width = par[1] - par[0];
      // Example: par = {0, 10}, cint = {2, 5} and total 20 give eval = 4, 6, 10.
      eval[0] = (cint[0] - par[0]) * total / width;
      for (int i = 1; i < last; ++i) eval[i] = (cint[i] - cint[i - 1]) * total / width;
      eval[last] = total * (par[1] - cint[last - 1]) / width;
    } else {
      // Each class probability is a difference of lower tails below the
      // median and of upper tails above it, so that classes far in the
      // upper tail keep their small probabilities instead of 1 - 1.
      double lower_prev = 0.0, upper_prev = 1.0;
      for (int i = 0; i < last; ++i) {
        double lower = 0.0, upper = 0.0;
        qel_class_tails(dist, cint[i], par, &lower, &upper, &not_converged);
        // The test uses the current lower tail and the previous upper tail, so a class straddling
        // the median still takes a difference of lower tails.
        const double mass = lower <= 0.5 || upper_prev > 0.5 ? lower - lower_prev : upper_prev - upper;
        eval[i] = mass * total;
        lower_prev = lower;
        upper_prev = upper;
      }
      // The last class takes the upper tail beyond the final boundary.
      eval[last] = upper_prev * total;
    }
    double sum = 0.0;
    int below_one = 0;
    for (int i = 0; i < nclass; ++i) {
      // A zero expected count contributes 0 when nothing was observed there; with observations it
      // ends the call, leaving chisq as the sum over the earlier classes.
      if (eval[i] != 0.0) {
        const double diff = ifreq[i] - eval[i];
        chisqi[i] = diff * diff / eval[i];
      } else if (ifreq[i] == 0) {
        chisqi[i] = 0.0;
      } else {
        *chisq = sum;
        return frame.fail_row<kCgZeroExpected>();
      }
      sum += chisqi[i];
      // Classes with zero expected count are counted here too.
      if (eval[i] < 1.0) ++below_one;
    }
    *chisq = sum;
    *ndf = nclass - npest - 1;
    // Example: 5 classes with 1 estimated parameter give ndf = 3, and p is the chi-square upper
    // tail at the statistic with those degrees.
    int tail_fail = 1;
    // A NaN statistic (a NaN boundary or parameter) has a NaN tail, which
    // the chi-square routine would refuse and leave as 0.
    *p = std::isnan(sum) ? sum : G01ECF("U", sum, *ndf, &tail_fail);
    // An expected frequency that did not converge is the graver warning:
    // it is reported over the classes with small expected frequencies.
    if (not_converged != 0) return frame.fail_row<kCgConvergence>();
    if (below_one > 0) return frame.fail_row<kCgBelowOne>(below_one);
  }();
  *ifail = frame.finish(*ifail);
}

}  // namespace byval
}  // namespace qel

using namespace qel;

// Checks the arguments in order and reports the first failure with its own error code, then calls
// G08CGF; the worker's later parameter, expected-frequency and convergence outcomes return through
// ifail, and qel_ifail_succeeded decides whether success is reported.
extern "C" void g08cgc(int nclass, const int ifreq[], const double cint[], Qel_DistributionKind dist,
                       const double par[], int npest, const double prob[], double *chisq, double *p, int *ndf,
                       double eval[], double chisqi[], QelErrorRecord *fail) {
  constexpr const char *kName = "g08cgc";
  qel_clear_record(fail);
  const bool named = dist != Qel_UserProb;
  // An array is required only when it will be read: par only for the named distributions, prob
  // only for Qel_UserProb, and the per-class arrays only when nclass is at least 1.
  if (!qel_arrays_given(fail, kName,
                        {{ifreq, "ifreq", nclass >= 1},
                         {cint, "cint", nclass >= 2},
                         {par, "par", named},
                         {prob, "prob", !named && nclass >= 1},
                         {chisq, "chisq"},
                         {p, "p"},
                         {ndf, "ndf"},
                         {eval, "eval", nclass >= 1},
                         {chisqi, "chisqi", nclass >= 1}}))
    return;
  if (!qel_int_at_least(fail, kName, "nclass", nclass, 2, "2")) return;
  // The worker takes the distribution as a one-letter text, read by its first letter.
  const char *letter = nullptr;
  switch (dist) {
    case Qel_Uniform: letter = "U"; break;
    case Qel_Normal: letter = "N"; break;
    case Qel_Gamma: letter = "G"; break;
    case Qel_ChiSquare: letter = "C"; break;
    case Qel_Exponential: letter = "E"; break;
    case Qel_UserProb: letter = "A"; break;
    default: qel_report<QE_BAD_PARAM>(fail, kName, "dist"); return;
  }
  if (!qel_check<QE_INT_2>(npest >= 0 && npest < nclass - 1, fail, kName, "npest", npest, "nclass", nclass,
                           "0 <= npest < nclass - 1"))
    return;
  for (int i = 0; i < nclass; ++i)
    if (!qel_check<QE_INT_ARRAY_CONS>(ifreq[i] >= 0, fail, kName, "ifreq", i, ifreq[i], "", "ifreq", i,
                                      " >= 0, for i=0,1,...,nclass-1"))
      return;
  // The nclass - 1 boundaries cint[0..nclass-2] must strictly increase.
  for (int i = 1; i < nclass - 1; ++i)
    if (!qel_check<QE_NOT_STRICTLY_INCREASING>(cint[i] > cint[i - 1], fail, kName, "cint", "cint", i, cint[i], "cint",
                                               i - 1, cint[i - 1]))
      return;
  if (dist == Qel_Gamma || dist == Qel_ChiSquare || dist == Qel_Exponential)
    if (!qel_check<QE_REAL_ARRAY_ELEM_CONS>(cint[0] >= 0.0, fail, kName, "cint[0]", cint[0],
                                            "cint[0] >= 0.0, if dist = Qel_Exponential || Qel_ChiSquare || Qel_Gamma"))
      return;
  if (dist == Qel_UserProb) {
    double sum = 0.0;
    for (int j = 0; j < nclass; ++j) {
      if (!qel_check<QE_REAL_ARRAY_CONS>(prob[j] > 0.0, fail, kName, "prob", j, prob[j],
                                         "prob[i] > 0, for i=0,1,...,nclass-1, when dist = Qel_UserProb"))
        return;
      sum += prob[j];
    }
    if (!qel_check<QE_ARRAY_CONS>(std::fabs(sum - 1.0) <= x02ajc(), fail, kName, "prob",
                                  " Sum of prob[i] = 1, for i=0,1,..,nclass-1 when dist = Qel_UserProb"))
      return;
  }
  int ifail = 1;
  byval::G08CGF(nclass, ifreq, cint, letter, par, npest, prob, chisq, p, ndf, eval, chisqi, &ifail);
  if (qel_ifail_succeeded<byval::kG08cgfFailures>(fail, kName, ifail)) qel_report_success(kName, fail);
}
