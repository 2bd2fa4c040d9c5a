// D01DAF: the integral of f(x, y) over ya <= y <= yb, phi1(y) <= x <=
// phi2(y) as an outer integral over y of inner integrals over x, each by
// Patterson's nested sequence of 1, 3, 7, ..., 255 points, stopping at the
// first rule whose estimate differs from the previous one by no more than
// the accuracy.
#include <cmath>

#include "foundation/worker_frame.h"
#include "support/quadrature/internal.h"
#include "support/quadrature/patterson_rules.h"

namespace qel {

namespace {

constexpr int kPattersonStages = 7;

// The rule sequence on [lo, hi] (hi < lo integrates backwards).  Within
// each pair the lower point m - h xi comes first, or the upper one when
// `upper_first`.  points: the number of points of the last rule;
// converged: false when even the 255-point rule missed the accuracy.
template <class G>
double patterson_sequence(double lo, double hi, double absacc, bool upper_first, G &&g, int *points,
                          bool *converged) {
  const double m = (lo + hi) / 2.0;
  const double h = (hi - lo) / 2.0;
  const double g0 = g(m);
  double previous = 2.0 * h * g0;
  // The pair sums of every stage so far, in the order they were formed.
  double pairs[127];
  int npairs = 0;
  double estimate = previous;
  for (int stage = 1; stage <= kPattersonStages; ++stage) {
    const double *t = quad::kPatterson + quad::kPattersonStageStart[stage - 1];
    double sum = 0.0;
    // Re-weighted pair sums of the earlier stages.
    const int earlier = npairs;
    for (int k = 0; k < earlier; ++k) sum += (*t++) * pairs[k];
    const int added = 1 << (stage - 1);
    for (int j = 0; j < added; ++j) {
      const double xi = *t++;
      const double w = *t++;
      double pair;
      if (upper_first) {
        const double upper = g(m + h * xi);
        pair = upper + g(m - h * xi);
      } else {
        const double lower = g(m - h * xi);
        pair = lower + g(m + h * xi);
      }
      pairs[npairs++] = pair;
      sum += w * pair;
    }
    sum += (*t) * g0;
    estimate = h * sum;
    *points = (2 << stage) - 1;
    // A NaN difference counts as accepted.
    if (!(std::fabs(estimate - previous) - absacc > 0.0)) {
      *converged = true;
      return estimate;
    }
    previous = estimate;
  }
  *converged = false;
  return estimate;
}

// The whole integral.  phi(y, which) gives the limits (which 1 or 2), f(x, y)
// the integrand.  Returns the failure count.
template <class Limit, class F>
int integrate(double ya, double yb, double absacc, Limit &&phi, F &&f, double *ans, int *npts) {
  *npts = 0;
  if (ya == yb) {
    *ans = 0.0;
    return 0;
  }
  int inner_failures = 0;
  auto inner = [&](double y) {
    const double lo = phi(y, 1);
    const double hi = phi(y, 2);
    if (hi - lo == 0.0) return 0.0;
    int points = 0;
    bool converged = true;
    const double value =
        patterson_sequence(lo, hi, absacc, false, [&](double x) { return f(x, y); }, &points, &converged);
    *npts += points;
    if (!converged) ++inner_failures;
    return value;
  };
  int outer_points = 0;
  bool outer_converged = true;
  *ans = patterson_sequence(ya, yb, absacc, true, inner, &outer_points, &outer_converged);
  return 10 * inner_failures + (outer_converged ? 0 : 1);
}

constexpr WorkerFailure kD01dafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** The outer integral has not converged with 255 points.')"},
    {.ierror = 10,
     .message = 99998,
     .lines = "(' ** The outer integral has converged, but N of the inner integrals',/,"
              "'    have not converged with 255 points: N =',I16,'.')"},
    {.ierror = 11,
     .message = 99997,
     .lines = "(' ** The outer integral has not converged, and N of the inner integrals',/,"
              "'    have not converged with 255 points: N =',I16,'.')"},
};

// The by-value worker signals its failure count without message lines.
constexpr ValueWorkerFailure kD01dafValueFailures[] = {{1, nullptr}};

}  // namespace

void D01DAF(const double *ya, const double *yb, QuadUserFunction phi1, QuadEvaluator ev1, QuadUserFunction phi2,
            QuadEvaluator ev2, QuadUserFunction f, QuadEvaluator2 evf, const double *absacc, double *ans, int *npts,
            void *u1, void *u2, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kD01dafFailures> frame("D01DAF", errbuf, errbuf_len);
  const int count = integrate(
      *ya, *yb, *absacc,
      [&](double y, int which) { return which == 1 ? ev1(phi1, &y, u1, u2) : ev2(phi2, &y, u1, u2); },
      [&](double x, double y) { return evf(f, &x, &y, u1, u2); }, ans, npts);
  const int inner = count / 10;
  if (count == 1) {
    frame.fail_message<99999>();
  } else if (count != 0 && count % 10 == 0) {
    frame.fail_message_numbered<99998>(count, inner);
  } else if (count != 0) {
    frame.fail_message_numbered<99997>(count, inner);
  }
  frame.finish(ifail);
}

namespace byval {

void D01DAF(double ya, double yb, QuadLimit phi1, QuadLimit phi2, QuadIntegrand2 f, double absacc, double *ans,
            int *npts, void *comm, int *ifail) {
  ValueWorkerFrame<kD01dafValueFailures> frame("D01DAF");
  const int count = integrate(
      ya, yb, absacc, [&](double y, int which) { return which == 1 ? phi1(y, comm) : phi2(y, comm); },
      [&](double x, double y) { return f(x, y, comm); }, ans, npts);
  frame.fail_row_numbered<0>(count);
  *ifail = frame.finish(*ifail);
}

}  // namespace byval

}  // namespace qel
