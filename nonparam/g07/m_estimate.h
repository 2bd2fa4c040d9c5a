// The iteration of the location and scale M-estimates, written once for the
// built-in functions (g07dbc) and the caller's (G07DCF): each pass takes
// the residuals from the current location, rescales sigma from the sum of
// the chi function of the scaled residuals (when sigma is estimated),
// replaces each residual by psi of its scaled value and moves the location
// by their mean, until both steps fall below the tolerance.
#pragma once

#include <algorithm>
#include <cmath>

namespace qel::m_estimate {

// How the iteration ended.
enum class End {
  kConverged,
  kTooManyIterations,  // nit reached maxit (or a pass gave NaN; see below)
  kAllPsiZero,         // every psi value of the last pass was 0
  kScaleNotPositive,   // the chi sum was <= 0 (value: the sum)
  kChiNegative,        // the caller's chi gave a value that is not >= 0 (value: it)
};

struct Outcome {
  End end = End::kConverged;
  double value = 0.0;
};

// What the iteration works on.  theta and sigma hold the starting values
// (sigma > 0), and after the iteration the estimates; nit the passes made.
struct State {
  double theta;
  double sigma;
  int nit;
};

// The problem: the sample, whether sigma is estimated, beta, the limit and
// the tolerance.
struct Problem {
  int n;
  const double *x;
  bool estimate_sigma;
  double beta;
  int maxit;
  double tol;
};

// A starting scale of 0 (more than half of the values equal the median)
// would make every scaled residual infinite or undefined: callers stop
// before the first pass.
inline bool scale_is_zero(double sigma) { return sigma == 0.0; }

// rs[i] = x[i] - theta.
inline void residuals(const Problem &p, double theta, double *rs) {
  for (int i = 0; i < p.n; ++i) rs[i] = p.x[i] - theta;
}

// Runs the passes.  `chi(t, &v)` gives chi(t) in v and false when v is not
// acceptable (the iteration then ends with kChiNegative); `psi(t)` gives
// psi(t).  On kScaleNotPositive and kChiNegative the state is that of the
// start of the pass (sigma of the previous pass) and rs = x - theta; on the
// other ends rs = x - theta at the final theta and sigma the last scale.
// A pass whose location or scale is NaN (NaN in the data) ends the
// iteration at once as not converged, rather than running to maxit.
template <class Chi, class Psi>
Outcome iterate(const Problem &p, State &st, double *rs, Chi &&chi, Psi &&psi) {
  double s = st.sigma;
  st.nit = 1;
  const double b = (p.n - 1) * p.beta;
  Outcome out;
  for (;;) {
    residuals(p, st.theta, rs);
    if (p.estimate_sigma) {
      double sum = 0.0;
      for (int i = 0; i < p.n; ++i) {
        double v = 0.0;
        if (!chi(rs[i] / st.sigma, &v)) return {End::kChiNegative, v};
        sum += v;
      }
      if (sum <= 0.0) return {End::kScaleNotPositive, sum};
      s = std::sqrt(sum / b) * st.sigma;
    }
    double total = 0.0;
    for (int i = 0; i < p.n; ++i) {
      rs[i] = psi(rs[i] / s) * s;
      total += rs[i];
    }
    const double m = total / p.n;
    st.theta += m;
    const double w = p.tol * std::max(1.0, s);
    if (std::fabs(m) < w && std::fabs(s - st.sigma) < w) break;
    st.sigma = s;
    if (std::isnan(st.theta) || std::isnan(s) || st.nit >= p.maxit) {
      out.end = End::kTooManyIterations;
      break;
    }
    ++st.nit;
  }
  if (std::all_of(rs, rs + p.n, [](double r) { return r == 0.0; })) out.end = End::kAllPsiZero;
  residuals(p, st.theta, rs);
  st.sigma = s;
  return out;
}

}  // namespace qel::m_estimate
