// Fitting core of the multi-input models: one output series explained by a
// constant, by input series each passed through its own transfer function,
// and by a noise series following a seasonal ARIMA model.
//
// The noise, differenced, is an ARMA process whose exact likelihood is
// evaluated by the Kalman filter on its state-space form, started from the
// stationary state covariance.  The standardised innovations e(t) =
// v(t)/sqrt(F(t)) give the exact sum of squares S = sum e(t)^2 (the
// quadratic form of the differenced noise in the inverse of its
// covariance) and the determinant of that covariance, prod F(t).  The
// criteria minimise
//   least squares  S,
//   exact          (prod F)^(1/m) S,            m = nd,
//   marginal       (prod F det X'X)^(1/m) S,    m = nd - (size of B),
// X the standardised columns of the regression part B (the constant and
// the type-1 coefficients).  Each is a sum of squares of the scaled vector
// g^(1/2) e, minimised by a Marquardt iteration on its Jacobian (central
// differences).  The standard deviations and correlations come from the
// Gauss-Newton matrix of the exact sum of squares in the model's
// back-forecast form at the estimates (the differenced noise extended
// backwards by back-forecasts that are fit variables of their own, the
// operators inverted from zero; the squares of those residuals less the
// squares of the autoregressive initial terms), scaled by sigma^2 = S/df.
//
// All arrays of a call lie in two workspaces, of ints and of doubles,
// allocated before the fit starts; their sizes are formed in 64 bits, and
// a failure of either is the outcome kNoWorkspace.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "foundation/elementary.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/lu/qel_lu.h"
#include "timeseries/multi_input/internal.h"

namespace qel {
namespace {

// ---- Sizes and blocks -------------------------------------------------------

// Sizes saturate at kTooLarge, beyond any block the allocator grants: the
// arrays of a model too large for memory fail their allocation instead of
// wrapping.
constexpr std::int64_t kTooLarge = std::int64_t{1} << 60;

std::int64_t size_product(std::int64_t a, std::int64_t b) {
  if (a <= 0 || b <= 0) return 0;
  return a > kTooLarge / b ? kTooLarge : std::min(a * b, kTooLarge);
}

// Consecutive blocks of one workspace.  A layout is laid out twice: first
// without a workspace, which adds up its length, then over the workspace.
template <class T>
class Blocks {
 public:
  explicit Blocks(T *base = nullptr) : base_(base) {}
  T *take(std::int64_t count) {
    T *block = base_ != nullptr ? base_ + used_ : nullptr;
    used_ = std::min(used_ + std::clamp<std::int64_t>(count, 0, kTooLarge), kTooLarge);
    return block;
  }
  std::int64_t used() const { return used_; }

 private:
  T *base_;
  std::int64_t used_ = 0;
};

// The dimensions of one fit.
struct Sizes {
  std::int64_t n = 0;        // observations
  std::int64_t nd = 0;       // differenced observations
  std::int64_t ninputs = 0;  // input series
  std::int64_t npara = 0;    // parameters
  std::int64_t nest = 0;     // estimated entries of para
  std::int64_t npre = 0;     // pre-period values of the type-3 inputs
  std::int64_t nvar = 0;     // fit variables: nest + npre
  std::int64_t nb = 0;       // the regression set B: the estimated constant and the type-1 coefficients
  std::int64_t nlin = 0;     // the linear fit variables: B and the pre-period values
  std::int64_t lag = 0;      // the longest pre-period of an input
  std::int64_t ar = 0;       // order of the noise's autoregressive operators multiplied out
  std::int64_t ma = 0;       // the same of its moving-average operators
  std::int64_t r = 0;        // order of the state of the differenced noise: max(ar, ma + 1)
  std::int64_t factor = 0;   // the longest single operator tested for its region
  std::int64_t nu = 0;       // values of u in the state set: max(p, s bigq)
  std::int64_t nstate = 0;   // length of the state set
  std::int64_t m = 0;        // order of the state of the noise's conditional means
  std::int64_t bf = 0;       // back-forecasts of the covariance's residuals: max(lag, ma, ar - nd)
  std::int64_t nbf = 0;      // the largest linear set solved with them: bf + nb
};

// The product of two operators 1 - sum a_k B^k and 1 - sum b_j B^(j s),
// as the coefficients c of 1 - sum c_k B^k (order na + s nb).
void multiply_operators(const double *a, int na, const double *b, int nb, int s, double *c) {
  const int order = na + s * nb;
  std::fill(c, c + order, 0.0);
  for (int k = 1; k <= na; ++k) c[k - 1] += a[k - 1];
  for (int j = 1; j <= nb; ++j) {
    c[j * s - 1] += b[j - 1];
    for (int k = 1; k <= na; ++k) c[j * s + k - 1] -= a[k - 1] * b[j - 1];
  }
}

// The length of the scratch of arma_autocovariances.
std::int64_t autocovariance_scratch(std::int64_t pa, std::int64_t qa, std::int64_t lags) {
  return 2 * pa + std::max(lags, pa) + 2 * qa + 2;
}

// The autocovariances gamma(0 .. lags) of the ARMA process
//   w(t) = sum_{k=1}^{pa} phi_k w(t-k) + sum_{j=0}^{qa} rv_j a(t-j)
// of unit innovation variance; false when phi(B) has a zero on or inside
// the unit circle (no stationary process) or the values overflow.  They
// are those of the pure autoregression 1/phi(B), g, convolved with the
// autocovariances of rv(B).  g comes from the reflection coefficients f_k
// of phi(B) (the step-down recursion) and the Levinson-Durbin recursion
// back up: g(0) = 1 / prod (1 - f_k^2), the prediction error variance of
// order k is g(0) prod_{j<=k} (1 - f_j^2), and g(k) = sum phi_j g(k-j)
// beyond pa.  Time O((pa + lags) (pa + qa)), memory the scratch.
bool arma_autocovariances(const double *phi, int pa, const double *rv, int qa, int lags, double *gamma,
                          double *scratch) {
  const int reach = std::max(lags, pa) + qa;
  double *refl = scratch;
  double *c = refl + pa;
  double *g = c + pa;
  double *mac = g + reach + 1;
  // Reflection coefficients, from the highest order down.
  std::copy(phi, phi + pa, c);
  double product = 1.0;
  for (int k = pa; k >= 1; --k) {
    const double f = c[k - 1];
    if (!(std::fabs(f) < 1.0)) return false;
    // 1 - f^2 as (1 - f)(1 + f): no cancellation for |f| near 1.
    const double d = (1.0 - f) * (1.0 + f);
    refl[k - 1] = f;
    product *= d;
    for (int j = 1; j <= (k - 1) / 2; ++j) {
      const double cj = c[j - 1];
      const double ckj = c[k - j - 1];
      c[j - 1] = (cj + f * ckj) / d;
      c[k - j - 1] = (ckj + f * cj) / d;
    }
    if ((k - 1) % 2 == 1) c[k / 2 - 1] /= 1.0 - f;
  }
  if (!(product > 0.0)) return false;
  // Upwards, c holding the predictor of order k - 1 and v its error
  // variance.
  g[0] = 1.0 / product;
  double v = g[0];
  for (int k = 1; k <= pa; ++k) {
    const double f = refl[k - 1];
    double sum = f * v;
    for (int j = 1; j < k; ++j) sum += c[j - 1] * g[k - j];
    g[k] = sum;
    for (int j = 1; j <= (k - 1) / 2; ++j) {
      const double cj = c[j - 1];
      const double ckj = c[k - j - 1];
      c[j - 1] = cj - f * ckj;
      c[k - j - 1] = ckj - f * cj;
    }
    if ((k - 1) % 2 == 1) c[k / 2 - 1] *= 1.0 - f;
    c[k - 1] = f;
    v *= (1.0 - f) * (1.0 + f);
  }
  for (int k = pa + 1; k <= reach; ++k) {
    double sum = 0.0;
    for (int j = 1; j <= pa; ++j) sum += phi[j - 1] * g[k - j];
    g[k] = sum;
  }
  for (int j = 0; j <= qa; ++j) {
    double sum = 0.0;
    for (int i = 0; i + j <= qa; ++i) sum += rv[i] * rv[i + j];
    mac[j] = sum;
  }
  for (int k = 0; k <= lags; ++k) {
    double sum = mac[0] * g[k];
    for (int j = 1; j <= qa; ++j) sum += mac[j] * (g[std::abs(k - j)] + g[k + j]);
    if (!std::isfinite(sum)) return false;
    gamma[k] = sum;
  }
  return true;
}

// The psi weights psi(0 .. count-1) of the same process: w = sum psi_j a(t-j).
void psi_weights(const double *phi, int pa, const double *rv, int qa, int count, double *psi) {
  for (int j = 0; j < count; ++j) {
    double sum = j <= qa ? rv[j] : 0.0;
    for (int m = 1; m <= std::min(j, pa); ++m) sum += phi[m - 1] * psi[j - m];
    psi[j] = sum;
  }
}

// The steps of the central differences scale with the cube root of the
// machine precision (1.11022302462516e-16), held as a constant: the C
// runtimes' cube roots differ in the last bit, and near a singular system
// the path of the fit follows that bit.  The constant is the root the fit
// was validated with (glibc's cbrt), one unit in the last place below the
// correctly rounded 0x1.428a2f98d7291p-18.
constexpr double kCubeRootOfPrecision = 0x1.428a2f98d7290p-18;

// One evaluation of the model at a set of fit variables.
struct Evaluation {
  double *e = nullptr;         // standardised innovations, nd
  double *noise = nullptr;     // n
  double *filtered = nullptr;  // n per input (input by input)
  double *w = nullptr;         // the differenced noise less the constant, nd (n while differencing)
  double s = 0.0;              // the sum of squares of e
  double logdet = 0.0;         // sum of log F
  bool ok = false;
};

// The objective and its scaled residual vector.
struct Objective {
  double objf = 0.0;
  double g = 1.0;       // the scale (D1/D2)^e
  double *r = nullptr;  // sqrt(g) e, nd
};

// The fit of one call.  Its phases: the set-up (sizes, index tables, the
// workspace), the operator tests of the starting values, the undamped
// step over the linear fit variables, the Marquardt iteration, the
// statistics of the estimates, and the filtered inputs, noise and state
// set.
class Fit {
 public:
  Fit(const TsaModel &model, double para[], int npara, int nxxy, const double *xxy, int tdxxy,
      const TsaFitSettings &set, const TsaFitOutputs &out);

  // Whether the parameter count and the orders agree and leave at least
  // one differenced observation (the callers make sure of both).
  bool consistent() const;
  // The lengths of the two workspaces.
  std::int64_t int_length();
  std::int64_t real_length();
  // The fit in the workspaces of those lengths: its outcome.
  TsaFitOutcome run(int *ints, double *reals);

 private:
  // ---- Set-up
  void lay_out_ints(Blocks<int> &blocks);
  void lay_out_reals(Blocks<double> &blocks);
  void build_tables();
  void set_up();

  // ---- The phases after it
  bool linear_step();
  TsaFitOutcome iterate();
  TsaFitOutcome statistics(TsaFitOutcome outcome);
  TsaFitOutcome store_series_and_state(TsaFitOutcome outcome);

  // ---- The pieces
  void unpack(const double *x, double *para) const {
    for (int k = 0; k < nest_; ++k) para[k] = x[k];
  }
  TsaFitOutcome operator_tests(const double *para);
  void filter_input(int i, const double *par, const double *pre, double *z);
  void transfer(int i, const double *par, const double *xe, double *ze) const;
  std::int64_t difference(double *v) const;
  void differenced_noise(const double *x, Evaluation &ev);
  bool stationary_covariance(int r);
  void evaluate(const double *x, Evaluation &ev);
  bool objective(const double *x, Objective &ob, Evaluation &e);
  bool jacobian(const double *x, bool scaled);
  void normal(const double *r);
  bool solve(const double *matrix, const double *rhs, int n, double *x);
  bool noise_state_means(const double *par, const double *w, int nu, double *u_out, double *a_out);
  // ---- The covariance of the estimates
  void invert_operators(const double *para, const double *v, double *u, double *a) const;
  void invert_moving_averages(const double *para, const double *v, double *eta, double *xi) const;
  void initial_terms(const double *c, const double *xi, double *b) const;
  void back_forecast_residuals(const double *x, const double *bf, double *a, double *b);
  void linear_derivative(int v, double *da, double *db);
  void arma_derivative(int k, double *da, double *db);
  void initial_terms_derivative(int k, double *db);

  const TsaModel &model_;
  const int *o_;  // p d q bigp bigd bigq s
  double *para_;
  int npara_;
  int nxxy_;
  const double *xxy_;
  int tdxxy_;
  const TsaFitSettings &set_;
  const TsaFitOutputs &out_;

  Sizes z_;
  int nd_ = 0, nest_ = 0, nvar_ = 0, nb_ = 0, nlin_ = 0;
  int criteria_ = kTsaFitLeastSquares;
  double eps_ = 0.0, tol_ = 0.0, m_obs_ = 0.0, df_ = 0.0;

  // Index tables: per input its first entry in para, its pre-period length
  // and its first pre-period variable; per entry of para its label and
  // series; per fit variable whether it belongs to B; the linear fit
  // variables.
  int *first_ = nullptr, *lag_ = nullptr, *prefirst_ = nullptr;
  int *kind_ = nullptr, *series_ = nullptr;
  int *in_b_ = nullptr, *lin_ = nullptr;

  // The fit variables and a trial's, the given parameters and a trial's.
  double *x_ = nullptr, *trial_ = nullptr, *fixed_ = nullptr, *ptrial_ = nullptr;
  // The current evaluation and objective, a trial's, the two of a central
  // difference, and the shifted evaluation of the marginal criterion.
  Evaluation ev_, et_, ep_, em_, shifted_;
  Objective cur_, ob_, op_, om_;

  // Scratch of an evaluation: the parameters, the operators multiplied
  // out, the state-space form and its filter, an input's extended series.
  double *para_work_ = nullptr, *ar_ = nullptr, *ma_ = nullptr, *phiv_ = nullptr, *rv_ = nullptr;
  double *a_ = nullptr, *an_ = nullptr, *kv_ = nullptr, *wv_ = nullptr;
  double *xe_ = nullptr, *ze_ = nullptr;
  // The start of the filter: the first column of the stationary state
  // covariance, the autocovariances and psi weights of the process, and
  // the scratch of the autocovariances.
  double *p0_ = nullptr, *gam_ = nullptr, *psi_ = nullptr, *acs_ = nullptr;
  // The marginal criterion: shifted fit variables, the columns of B and
  // their cross-products with the factor's diagonal.
  double *xs_ = nullptr, *cols_ = nullptr, *xtx_ = nullptr, *xtx_diag_ = nullptr;
  // The Jacobian, the normal equations M and g, the damped M, the solves
  // and the linear set's equations.
  double *xp_ = nullptr, *jac_ = nullptr, *mm_ = nullptr, *gv_ = nullptr, *step_ = nullptr, *damped_ = nullptr;
  double *factor_ = nullptr, *pv_ = nullptr, *bb_ = nullptr, *ml_ = nullptr, *gl_ = nullptr;
  // The covariance of the estimates: its fit variables (back-forecasts,
  // the others as in x_) and a shifted copy, the series extended by the
  // back-forecasts and the two stages of their inversion, the residuals
  // of a central difference, the derivative columns, the normal matrix
  // with its inverse and the inverse's workspace, and the equations of
  // the linear set.
  double *cx_ = nullptr, *cxp_ = nullptr, *cbf_ = nullptr, *cv_ = nullptr, *cu_ = nullptr;
  double *cap_ = nullptr, *cam_ = nullptr, *cjac_ = nullptr, *cm_ = nullptr, *cb_ = nullptr, *cz_ = nullptr;
  double *cml_ = nullptr, *cgl_ = nullptr, *cfac_ = nullptr, *csol_ = nullptr, *cpv_ = nullptr, *cbb_ = nullptr;
  int *clin_ = nullptr;
  // The initial terms of the exact sum of squares (z_.ar values each): the
  // autoregressive operators multiplied out, the first values of the
  // extended series with the seasonal and then both moving averages
  // inverted, the same for a derivative, the terms at the solution and at
  // the two points of a central difference, and their derivatives (one
  // column of z_.ar values per fit variable).
  double *car_ = nullptr, *ceta_ = nullptr, *cxi_ = nullptr, *cdeta_ = nullptr, *cdxi_ = nullptr;
  double *cbv_ = nullptr, *cbp_ = nullptr, *cbm_ = nullptr, *cjb_ = nullptr;
  // An operator under its region test.
  double *coef_ = nullptr;
  // The state set, and the arrays of the noise's conditional means.
  double *state_ = nullptr;
  double *sg_ = nullptr, *sx_ = nullptr, *sxn_ = nullptr, *swv_ = nullptr, *stx_ = nullptr, *skv_ = nullptr;
  // The operators and autocovariances from which their stationary
  // covariance is built.
  double *scov_ = nullptr;
};

// ---- Set-up -------------------------------------------------------------------

Fit::Fit(const TsaModel &model, double para[], int npara, int nxxy, const double *xxy, int tdxxy,
         const TsaFitSettings &set, const TsaFitOutputs &out)
    : model_(model), o_(model.orders), para_(para), npara_(npara), nxxy_(nxxy), xxy_(xxy), tdxxy_(tdxxy),
      set_(set), out_(out) {
  // The dimensions, without the index tables: the pre-period lengths and
  // the regression set follow from the inputs' types.
  const std::int64_t p = o_[0], d = o_[1], q = o_[2], bigp = o_[3], bigd = o_[4], bigq = o_[5], s = o_[6];
  Sizes &z = z_;
  z.n = nxxy;
  z.nd = z.n - d - s * bigd;
  z.ninputs = model.ninputs;
  z.npara = npara;
  z.nest = npara - 1 + (set.estimate_constant ? 1 : 0);
  z.nb = set.estimate_constant ? 1 : 0;
  z.factor = std::max({p, q, bigp, bigq});
  std::int64_t inputs_state = 0;
  for (int i = 0; i < model.ninputs; ++i) {
    if (model.r[i] == 1) {
      ++z.nb;
      continue;
    }
    if (model.r[i] == 3) {
      const std::int64_t lag =
          std::max(static_cast<std::int64_t>(model.b[i]) + model.q[i], static_cast<std::int64_t>(model.p[i]));
      z.npre += lag;
      z.lag = std::max(z.lag, lag);
    }
    z.factor = std::max<std::int64_t>(z.factor, model.p[i]);
    inputs_state += static_cast<std::int64_t>(model.b[i]) + model.q[i] + model.p[i];
  }
  z.nvar = z.nest + z.npre;
  z.nlin = z.nb + z.npre;
  z.ar = p + s * bigp;
  z.ma = q + s * bigq;
  z.r = std::max(z.ar, z.ma + 1);
  z.nu = std::max(p, s * bigq);
  // At least q + s bigq back-forecasts, so that the moving averages'
  // pre-sample terms are free; at least the pre-period of the inputs; and
  // together with the data at least the autoregressive order, which the
  // initial terms of the exact sum of squares span.
  z.bf = std::max({z.lag, z.ma, z.ar - z.nd});
  z.nbf = z.bf + z.nb;
  z.nstate = inputs_state + d + s * bigd + s * bigp + z.nu + q;
  // Its arrays are only needed when there are values of u or residuals to
  // find (a pure seasonal autoregression has none).
  if (z.nu + q > 0)
    z.m = std::max<std::int64_t>(q, 1) + std::max<std::int64_t>(z.nu, 1) + std::max<std::int64_t>(s * bigp, 1);
}

bool Fit::consistent() const {
  std::int64_t count = static_cast<std::int64_t>(o_[0]) + o_[2] + o_[3] + o_[5] + 1;
  for (int i = 0; i < model_.ninputs; ++i)
    count += model_.r[i] == 1 ? 1 : static_cast<std::int64_t>(model_.q[i]) + model_.p[i] + 1;
  return count == npara_ && z_.nd >= 1;
}

void Fit::lay_out_ints(Blocks<int> &blocks) {
  first_ = blocks.take(z_.ninputs);
  lag_ = blocks.take(z_.ninputs);
  prefirst_ = blocks.take(z_.ninputs);
  kind_ = blocks.take(z_.npara);
  series_ = blocks.take(z_.npara);
  in_b_ = blocks.take(z_.nvar);
  lin_ = blocks.take(z_.nvar);
  if (!set_.state_only) clin_ = blocks.take(z_.nbf);
}

void Fit::lay_out_reals(Blocks<double> &blocks) {
  const std::int64_t n = z_.n, nd = z_.nd, nv = z_.nvar, r = z_.r;
  const auto take = [&blocks](std::int64_t count) { return blocks.take(count); };
  for (double **block : {&x_, &trial_, &xs_, &xp_, &gv_, &step_, &pv_, &bb_}) *block = take(nv);
  for (double **block : {&mm_, &damped_, &factor_}) *block = take(size_product(nv, nv));
  for (double **block : {&fixed_, &ptrial_, &para_work_}) *block = take(z_.npara);
  for (Evaluation *e : {&ev_, &et_, &ep_, &em_, &shifted_}) {
    e->e = take(nd);
    e->noise = take(n);
    e->filtered = take(size_product(n, z_.ninputs));
    e->w = take(n);
  }
  for (Objective *ob : {&cur_, &ob_, &op_, &om_}) ob->r = take(nd);
  jac_ = take(size_product(nd, nv));
  ml_ = take(size_product(z_.nlin, z_.nlin));
  gl_ = take(z_.nlin);
  cols_ = take(size_product(z_.nb, nd));
  xtx_ = take(size_product(z_.nb, z_.nb));
  xtx_diag_ = take(z_.nb);
  ar_ = take(z_.ar);
  ma_ = take(z_.ma);
  for (double **block : {&phiv_, &rv_, &a_, &an_, &p0_, &kv_, &wv_}) *block = take(r);
  gam_ = take(z_.ar + 1);
  psi_ = take(z_.ma + 1);
  acs_ = take(autocovariance_scratch(z_.ar, z_.ma, z_.ar));
  for (double **block : {&xe_, &ze_}) *block = take(n + z_.lag);
  coef_ = take(z_.factor);
  state_ = take(z_.nstate);
  // The covariance's arrays: not needed in the state-only mode.
  if (!set_.state_only) {
    const std::int64_t len = z_.bf + nd, t = z_.bf + nv, nl = z_.nbf;
    for (double **block : {&cx_, &cxp_}) *block = take(nv);
    cbf_ = take(z_.bf);
    for (double **block : {&cv_, &cu_, &cap_, &cam_}) *block = take(len);
    cjac_ = take(size_product(len, t));
    for (double **block : {&car_, &ceta_, &cxi_, &cdeta_, &cdxi_, &cbv_, &cbp_, &cbm_}) *block = take(z_.ar);
    cjb_ = take(size_product(z_.ar, t));
    cm_ = take(size_product(t + 1, t));
    cb_ = take(size_product(t, t));
    cz_ = take(t);
    for (double **block : {&cml_, &cfac_}) *block = take(size_product(nl, nl));
    for (double **block : {&cgl_, &csol_, &cpv_, &cbb_}) *block = take(nl);
  }
  for (double **block : {&sg_, &sx_, &sxn_, &swv_, &stx_, &skv_}) *block = take(z_.m);
  if (z_.m > 0) {
    const std::int64_t q = o_[2], bigp = o_[3], bigq = o_[5], s = o_[6];
    const std::int64_t nuu = std::max<std::int64_t>(z_.nu, 1), nw = std::max<std::int64_t>(s * bigp, 1);
    const std::int64_t lv = nuu + s * (bigp + bigq);
    scov_ = take(z_.ar + z_.ma + 1 + q + 1 + lv + 1 +
                 std::max(autocovariance_scratch(z_.ar, z_.ma, nw), autocovariance_scratch(z_.ar, q, lv)));
  }
}

std::int64_t Fit::int_length() {
  Blocks<int> count;
  lay_out_ints(count);
  return count.used();
}

std::int64_t Fit::real_length() {
  Blocks<double> count;
  lay_out_reals(count);
  return count.used();
}

// The labels, series and positions of the parameters as the model lays
// them out: phi, theta, Phi, Theta, then per input its coefficient (type
// 1) or its omega and delta, then the constant; the regression set B and
// the linear fit variables.
void Fit::build_tables() {
  const TsaModel &model = model_;
  std::fill(kind_, kind_ + npara_, 0);
  std::fill(series_, series_ + npara_, 0);
  int pos = 0;
  const int labels[4] = {kTsaPhi, kTsaTheta, kTsaSeasonalPhi, kTsaSeasonalTheta};
  const int counts[4] = {o_[0], o_[2], o_[3], o_[5]};
  for (int g = 0; g < 4; ++g)
    for (int k = 0; k < counts[g]; ++k) kind_[pos++] = labels[g];
  int npre = 0;
  for (int i = 0; i < model.ninputs; ++i) {
    first_[i] = pos;
    prefirst_[i] = npre;
    const int lag = model.r[i] == 3 ? std::max(model.b[i] + model.q[i], model.p[i]) : 0;
    lag_[i] = lag;
    npre += lag;
    if (model.r[i] == 1) {
      kind_[pos] = kTsaInputCoefficient;
      series_[pos++] = i + 1;
    } else {
      for (int k = 0; k <= model.q[i]; ++k) {
        kind_[pos] = kTsaOmega;
        series_[pos++] = i + 1;
      }
      for (int k = 0; k < model.p[i]; ++k) {
        kind_[pos] = kTsaDelta;
        series_[pos++] = i + 1;
      }
    }
  }
  kind_[npara_ - 1] = kTsaConstant;
  nb_ = 0;
  nlin_ = 0;
  for (int k = 0; k < nvar_; ++k) {
    const bool regression = k < nest_ && (kind_[k] == kTsaInputCoefficient || kind_[k] == kTsaConstant);
    in_b_[k] = regression ? 1 : 0;
    if (regression) ++nb_;
    // The residuals are linear in B and in the pre-period values: one
    // Gauss-Newton step puts them at their least-squares values.
    if (regression || k >= nest_) lin_[nlin_++] = k;
  }
}

// The counts, the tables, and the constants of the criterion.
void Fit::set_up() {
  nd_ = static_cast<int>(z_.nd);
  nest_ = static_cast<int>(z_.nest);
  nvar_ = static_cast<int>(z_.nvar);
  build_tables();
  if (set_.labels) set_.labels(kind_, series_);
  eps_ = qel_machine_precision();
  tol_ = eps_ * std::fabs(set_.delta);
  criteria_ = set_.state_only ? kTsaFitLeastSquares : set_.criteria;
  m_obs_ = criteria_ == kTsaFitMarginal ? static_cast<double>(nd_ - nb_) : static_cast<double>(nd_);
  df_ = static_cast<double>(nd_) - static_cast<double>(z_.npre) - nest_;
  if (out_.df != nullptr) *out_.df = df_;
}

TsaFitOutcome Fit::run(int *ints, double *reals) {
  Blocks<int> int_blocks(ints);
  lay_out_ints(int_blocks);
  Blocks<double> real_blocks(reals);
  lay_out_reals(real_blocks);
  set_up();
  TsaFitOutcome outcome = operator_tests(para_);
  if (outcome != TsaFitOutcome::kDone) return outcome;
  for (int k = 0; k < nvar_; ++k) x_[k] = k < nest_ ? para_[k] : 0.0;
  std::copy(para_, para_ + npara_, fixed_);
  if (!objective(x_, cur_, ev_)) return TsaFitOutcome::kNotSolvable;
  if (!linear_step()) return TsaFitOutcome::kNotSolvable;
  outcome = iterate();
  // The state-only mode gives sigma^2 as its rss.
  const double sigma2 = df_ > 0.0 ? ev_.s / df_ : 0.0;
  if (out_.rss != nullptr) *out_.rss = set_.state_only ? sigma2 : ev_.s;
  if (out_.objf != nullptr) *out_.objf = cur_.objf;
  if (!set_.state_only) outcome = statistics(outcome);
  return store_series_and_state(outcome);
}

// ---- The model at a set of fit variables --------------------------------------

// z of input i at the times 0 .. n-1, from its parameters par and, for a
// type-3 input, its pre-period values pre.
void Fit::filter_input(int i, const double *par, const double *pre, double *z) {
  const TsaModel &m = model_;
  const std::int64_t n = nxxy_;
  if (m.r[i] == 1) {
    for (std::int64_t t = 0; t < n; ++t) z[t] = par[0] * xxy_[t * tdxxy_ + i];
    return;
  }
  const int lag = lag_[i];
  double *xe = xe_;
  for (int k = 0; k < lag; ++k) xe[k] = pre[k];
  for (std::int64_t t = 0; t < n; ++t) xe[lag + t] = xxy_[t * tdxxy_ + i];
  transfer(i, par, xe, ze_);
  for (std::int64_t t = 0; t < n; ++t) z[t] = ze_[lag + t];
}

// The transfer function of input i (type 2 or 3) with the parameters par
// applied to the series xe, the input joined behind its pre-period values
// (n + lag values), into ze:
//   ze(t) = sum delta_j ze(t-j) + omega_0 xe(t-b) - sum_{j>=1} omega_j xe(t-b-j),
// the terms with a negative time left out.
void Fit::transfer(int i, const double *par, const double *xe, double *ze) const {
  const TsaModel &m = model_;
  const int b = m.b[i], q = m.q[i], p = m.p[i];
  const std::int64_t total = static_cast<std::int64_t>(nxxy_) + lag_[i];
  const double *omega = par;
  const double *delta = par + q + 1;
  for (std::int64_t t = 0; t < total; ++t) {
    double v = 0.0;
    for (int j = 1; j <= p; ++j)
      if (t - j >= 0) v += delta[j - 1] * ze[t - j];
    for (int j = 0; j <= q; ++j) {
      const std::int64_t at = t - b - j;
      if (at >= 0) v += (j == 0 ? 1.0 : -1.0) * omega[j] * xe[at];
    }
    ze[t] = v;
  }
}

// The first column p0_ of the stationary covariance P of the state of the
// ARMA model with the autoregressive coefficients phiv_ (order z_.ar,
// zero-filled to r) and the disturbance vector rv_ (1, then the
// moving-average coefficients negated, zero-filled to r), for unit
// innovation variance: P = T P T' + rv rv', T the companion matrix with
// first column phiv_ and ones above its diagonal.  False when the
// autoregressive operator has a zero on or inside the unit circle (no
// stationary covariance) or the covariance overflows.
//
// The state is alpha_k(t) = sum_{m>k} phi_m w(t+k-m) + sum_{m>=k} rv_m
// a(t+k-m), so its first column P_k0 = cov(w(t), alpha_k(t)) is
//   sum_{m>k} phi_m gamma(m-k) + sum_{m>=k} rv_m psi(m-k),
// with gamma the autocovariances of w and psi its psi weights.  Time
// O(r^2), memory O(r); the filter needs no more of P, since its later
// covariances differ from P by a matrix of rank one.
bool Fit::stationary_covariance(int r) {
  const int pa = static_cast<int>(z_.ar), qa = static_cast<int>(z_.ma);
  const double *phi = phiv_;
  const double *rv = rv_;
  double *gamma = gam_;
  double *psi = psi_;
  if (!arma_autocovariances(phi, pa, rv, qa, pa, gamma, acs_)) return false;
  psi_weights(phi, pa, rv, qa, qa + 1, psi);
  double *col = p0_;
  for (int k = 0; k < r; ++k) {
    double sum = 0.0;
    for (int m = k + 1; m <= pa; ++m) sum += phi[m - 1] * gamma[m - k];
    for (int m = k; m <= qa; ++m) sum += rv[m] * psi[m - k];
    col[k] = sum;
  }
  col[0] = gamma[0];
  for (int k = 0; k < r; ++k)
    if (!std::isfinite(col[k])) return false;
  return col[0] > 0.0;
}

// The differences of the series v (n values) in place: d simple ones, then
// bigd seasonal ones; the number left, nd.
std::int64_t Fit::difference(double *v) const {
  const int *o = o_;
  std::int64_t len = nxxy_;
  for (int k = 0; k < o[1]; ++k, --len)
    for (std::int64_t t = 0; t + 1 < len; ++t) v[t] = v[t + 1] - v[t];
  for (int k = 0; k < o[4]; ++k, len -= o[6])
    for (std::int64_t t = 0; t + o[6] < len; ++t) v[t] = v[t + o[6]] - v[t];
  return len;
}

// The parameters (into para_work_), the filtered inputs, the noise and, in
// ev.w, the differenced noise less the constant at the fit variables x.
void Fit::differenced_noise(const double *x, Evaluation &ev) {
  const TsaModel &m = model_;
  const std::int64_t n = nxxy_;
  double *para = para_work_;
  std::copy(fixed_, fixed_ + npara_, para);
  unpack(x, para);
  const double constant = para[npara_ - 1];
  const int nin = m.ninputs;
  std::fill(ev.filtered, ev.filtered + n * nin, 0.0);
  const int ycol = nin;
  for (std::int64_t t = 0; t < n; ++t) ev.noise[t] = xxy_[t * tdxxy_ + ycol];
  for (int i = 0; i < nin; ++i) {
    double *z = ev.filtered + static_cast<std::int64_t>(i) * n;
    filter_input(i, para + first_[i], x + nest_ + prefirst_[i], z);
    for (std::int64_t t = 0; t < n; ++t) ev.noise[t] -= z[t];
  }
  double *w = ev.w;
  std::copy(ev.noise, ev.noise + n, w);
  const std::int64_t len = difference(w);
  if (constant != 0.0)
    for (std::int64_t t = 0; t < len; ++t) w[t] -= constant;
}

// Noise, differencing and the Kalman filter at the fit variables x.
void Fit::evaluate(const double *x, Evaluation &ev) {
  const int *o = o_;
  ev.ok = false;
  differenced_noise(x, ev);
  const double *para = para_work_;
  const double *w = ev.w;
  const std::int64_t len = nd_;
  // The ARMA operators multiplied out.
  const double *phi = para;
  const double *theta = phi + o[0];
  const double *bphi = theta + o[2];
  const double *btheta = bphi + o[3];
  multiply_operators(phi, o[0], bphi, o[3], o[6], ar_);
  multiply_operators(theta, o[2], btheta, o[5], o[6], ma_);
  const int pa = static_cast<int>(z_.ar), qa = static_cast<int>(z_.ma);
  const int r = static_cast<int>(z_.r);
  std::fill(phiv_, phiv_ + r, 0.0);
  std::fill(rv_, rv_ + r, 0.0);
  for (int k = 0; k < pa; ++k) phiv_[k] = ar_[k];
  rv_[0] = 1.0;
  for (int k = 0; k < qa; ++k) rv_[k + 1] = -ma_[k];
  std::fill(ev.e, ev.e + len, 0.0);
  ev.s = 0.0;
  ev.logdet = 0.0;
  if (r == 1 && pa == 0) {
    for (std::int64_t t = 0; t < len; ++t) {
      ev.e[t] = w[t];
      ev.s += w[t] * w[t];
    }
    ev.ok = true;
    return;
  }
  if (!stationary_covariance(r)) return;
  // The Kalman filter from the stationary covariance P(0) = P, in the
  // Chandrasekhar form: P(t+1) - P(t) = -W(t) W(t)' / F(t), of rank one,
  // so the filter carries only the gain K(t) = T P(t) e1, F(t) = P(t)_00
  // and W(t), at O(r) a step.  With K = T P e1 for the first step, W(0) =
  // K(0); then, with u = W_0 and X = T W,
  //   F' = F - u^2 / F,  K' = K - (u / F) X,  W' = X - (u / F) K.
  const double *phiv = phiv_;
  const double *col = p0_;
  double *a = a_;
  double *tw = an_;
  double *kv = kv_;
  double *wv = wv_;
  for (int i = 0; i < r; ++i) kv[i] = phiv[i] * col[0] + (i + 1 < r ? col[i + 1] : 0.0);
  std::copy(kv, kv + r, wv);
  double f = col[0];
  std::fill(a, a + r, 0.0);
  for (std::int64_t t = 0; t < len; ++t) {
    if (!(f > 0.0)) return;
    const double v = w[t] - a[0];
    ev.e[t] = v / std::sqrt(f);
    ev.s += v * v / f;
    ev.logdet += math::log(f);
    // a := T a + K v / F.
    const double a0 = a[0];
    const double gain = v / f;
    for (int i = 0; i < r; ++i) a[i] = phiv[i] * a0 + (i + 1 < r ? a[i + 1] : 0.0) + kv[i] * gain;
    const double u = wv[0];
    const double ratio = u / f;
    for (int i = 0; i < r; ++i) tw[i] = phiv[i] * u + (i + 1 < r ? wv[i + 1] : 0.0);
    for (int i = 0; i < r; ++i) {
      const double k = kv[i];
      kv[i] = k - ratio * tw[i];
      wv[i] = tw[i] - ratio * k;
    }
    f -= u * ratio;
  }
  ev.ok = true;
}

// The conditional means, given the differenced noise w (nd values, the
// constant removed), of the last nu values of the seasonal-stage series u
// and of the last q residuals a, for the noise model
//   u(t) = sum phi_k u(t-k) + a(t) - sum theta_k a(t-k),
//   w(t) = sum Phi_j w(t-js) + u(t) - sum Theta_j u(t-js).
// These are the values from which the forecasts continue the recursions:
// a Kalman filter on the state (a(t) .. a(t-A+1), u(t) .. u(t-U+1),
// w(t) .. w(t-W+1)), started from its stationary covariance, observes w
// exactly; its state at the last time point holds the means.  False when
// there is no stationary covariance (an autoregressive operator with a
// zero on the circle); u_out and a_out are then not written.
bool Fit::noise_state_means(const double *par, const double *w, int nu, double *u_out, double *a_out) {
  const int *o = o_;
  const int p = o[0], q = o[2], bigp = o[3], bigq = o[5], s = o[6];
  const double *phi = par;
  const double *theta = phi + p;
  const double *bphi = theta + q;
  const double *btheta = bphi + bigp;
  const int na = std::max(q, 1), nuu = std::max({p, s * bigq, nu, 1}), nw = std::max(s * bigp, 1);
  const int m = na + nuu + nw;
  const int iu = na, iw = na + nuu;
  // y := T x, T the transition from one time point to the next: the lags
  // shift down, a(t) is new, u(t) and w(t) follow their recursions.
  const auto transition = [&](const double *x, double *y) {
    y[0] = 0.0;
    for (int k = 1; k < na; ++k) y[k] = x[k - 1];
    double ut = 0.0;
    for (int k = 1; k <= p; ++k) ut += phi[k - 1] * x[iu + k - 1];
    for (int k = 1; k <= q; ++k) ut -= theta[k - 1] * x[k - 1];
    for (int k = nuu - 1; k >= 1; --k) y[iu + k] = x[iu + k - 1];
    y[iu] = ut;
    double wt = ut;
    for (int k = 1; k <= bigp; ++k) wt += bphi[k - 1] * x[iw + k * s - 1];
    for (int k = 1; k <= bigq; ++k) wt -= btheta[k - 1] * x[iu + k * s - 1];
    for (int k = nw - 1; k >= 1; --k) y[iw + k] = x[iw + k - 1];
    y[iw] = wt;
  };
  // The column G = P e_w of the stationary covariance P of the state at
  // the observed w(t): with psi_w the psi weights of w, gamma_w its
  // autocovariances and c(k) = cov(w(t), u(t-k)),
  //   cov(a(t-i), w(t)) = psi_w(i),  cov(u(t-j), w(t)) = c(j),
  //   cov(w(t-k), w(t)) = gamma_w(k).
  // c comes from the process v = u / Phi(B^s), an ARMA process with the
  // autoregressive operator phi(B) Phi(B^s) and the moving-average one
  // theta(B): u = Phi(B^s) v gives e(k) = cov(v(t), u(t-k)) = gamma_v(k) -
  // sum_J Phi_J gamma_v(k + J s), and w = Theta(B^s) v gives c(k) = e(k) -
  // sum_J Theta_J e(k - J s).
  const int pw_order = p + s * bigp, qw_order = q + s * bigq;
  const int lv = nuu + s * (bigp + bigq);
  double *war = scov_;
  double *wrv = war + pw_order;
  double *urv = wrv + qw_order + 1;
  double *gv = urv + q + 1;
  double *scratch = gv + lv + 1;
  multiply_operators(phi, p, bphi, bigp, s, war);
  multiply_operators(theta, q, btheta, bigq, s, wrv + 1);
  wrv[0] = 1.0;
  for (int k = 1; k <= qw_order; ++k) wrv[k] = -wrv[k];
  urv[0] = 1.0;
  for (int k = 1; k <= q; ++k) urv[k] = -theta[k - 1];
  double *g = sg_;
  if (!arma_autocovariances(war, pw_order, wrv, qw_order, nw - 1, g + iw, scratch)) return false;
  if (!arma_autocovariances(war, pw_order, urv, q, lv, gv, scratch)) return false;
  psi_weights(war, pw_order, wrv, qw_order, na, g);
  const auto e = [&](int k) {
    double sum = gv[std::abs(k)];
    for (int j = 1; j <= bigp; ++j) sum -= bphi[j - 1] * gv[std::abs(k + j * s)];
    return sum;
  };
  for (int k = 0; k < nuu; ++k) {
    double sum = e(k);
    for (int j = 1; j <= bigq; ++j) sum -= btheta[j - 1] * e(k - j * s);
    g[iu + k] = sum;
  }
  // The filter in Chandrasekhar form, as in evaluate: the predicted
  // covariance changes by P(t+1) - P(t) = -W(t) W(t)' / F(t), F(t) = G(t)_w,
  // with W(0) = T G(0); then, with u = W_w, X = T W and K = T G,
  //   G' = G - (u / F) W,  W' = X - (u / F) K.
  // The state mean x is predicted by T and updated by G v / F.
  double *x = sx_;
  double *xn = sxn_;
  double *wv = swv_;
  double *tx = stx_;
  double *kv = skv_;
  std::fill(x, x + m, 0.0);
  transition(g, wv);
  const std::int64_t n = nd_;
  for (std::int64_t t = 0; t < n; ++t) {
    const double f = g[iw];
    if (!(f > 0.0)) return false;
    const double v = w[t] - x[iw];
    for (int i = 0; i < m; ++i) x[i] += g[i] * (v / f);
    if (t + 1 == n) break;
    transition(x, xn);
    std::swap(x, xn);
    const double ratio = wv[iw] / f;
    transition(g, kv);
    transition(wv, tx);
    for (int i = 0; i < m; ++i) {
      g[i] -= ratio * wv[i];
      wv[i] = tx[i] - ratio * kv[i];
    }
  }
  for (int j = nu; j >= 1; --j) u_out[nu - j] = x[iu + j - 1];
  for (int j = q; j >= 1; --j) a_out[q - j] = x[j - 1];
  return true;
}

// The operator tests on the parameters: the noise operators (an
// autoregressive one may lie on the circle, a moving-average one not),
// then the denominators of the transfer functions.
TsaFitOutcome Fit::operator_tests(const double *para) {
  const TsaModel &m = model_;
  const int *o = o_;
  auto region = [&](const double *coef, int k) {
    std::copy(coef, coef + k, coef_);
    return k > 0 ? qel_operator_region(coef_, k, tol_) : OperatorRegion::kInside;
  };
  const double *phi = para;
  const double *theta = phi + o[0];
  const double *bphi = theta + o[2];
  const double *btheta = bphi + o[3];
  if (region(phi, o[0]) == OperatorRegion::kOutside) return TsaFitOutcome::kNoiseTest;
  if (region(theta, o[2]) != OperatorRegion::kInside) return TsaFitOutcome::kNoiseTest;
  if (region(bphi, o[3]) == OperatorRegion::kOutside) return TsaFitOutcome::kNoiseTest;
  if (region(btheta, o[5]) != OperatorRegion::kInside) return TsaFitOutcome::kNoiseTest;
  for (int i = 0; i < m.ninputs; ++i)
    if (m.r[i] > 1 && region(para + first_[i] + m.q[i] + 1, m.p[i]) == OperatorRegion::kOutside)
      return TsaFitOutcome::kDeltaTest;
  return TsaFitOutcome::kDone;
}

// ---- Objective, Jacobian and equations ------------------------------------------

// The objective and its scaled residual vector at the fit variables x,
// with the evaluation e; false when the model cannot be evaluated there.
bool Fit::objective(const double *x, Objective &ob, Evaluation &e) {
  evaluate(x, e);
  if (!e.ok) return false;
  const std::int64_t nd = nd_;
  const int nv = nvar_;
  double logg = 0.0;
  if (criteria_ != kTsaFitLeastSquares) logg = e.logdet / m_obs_;
  if (criteria_ == kTsaFitMarginal && nb_ > 0) {
    // The standardised columns of the regression set: e is linear in
    // those variables, so a unit difference gives them exactly.
    int c = 0;
    for (int k = 0; k < nv; ++k) {
      if (in_b_[k] == 0) continue;
      std::copy(x, x + nv, xs_);
      xs_[k] += 1.0;
      evaluate(xs_, shifted_);
      if (!shifted_.ok) return false;
      double *col = cols_ + c * nd;
      for (std::int64_t t = 0; t < nd; ++t) col[t] = shifted_.e[t] - e.e[t];
      ++c;
    }
    const int nb = nb_;
    for (int j = 0; j < nb; ++j)
      for (int k = 0; k < nb; ++k) {
        double sum = 0.0;
        for (std::int64_t t = 0; t < nd; ++t) sum += cols_[j * nd + t] * cols_[k * nd + t];
        xtx_[j * nb + k] = sum;
      }
    double det = 0.0;
    QelErrorRecord local{};
    f03abc(xtx_, nb, nb, &det, xtx_diag_, &local);
    if (local.code != 0 || !(det > 0.0)) return false;
    logg += math::log(det) / m_obs_;
  }
  ob.g = math::exp(logg);
  ob.objf = ob.g * e.s;
  const double sg = std::sqrt(ob.g);
  for (std::int64_t t = 0; t < nd; ++t) ob.r[t] = e.e[t] * sg;
  return true;
}

// The Jacobian in jac_ of the vector chosen by `scaled` (sqrt(g) e, or e)
// by central differences; row-major nd by nvar.
bool Fit::jacobian(const double *x, bool scaled) {
  const std::int64_t nd = nd_;
  const int nv = nvar_;
  std::fill(jac_, jac_ + nd * nv, 0.0);
  std::copy(x, x + nv, xp_);
  for (int k = 0; k < nv; ++k) {
    const double h = kCubeRootOfPrecision * std::max(1.0, std::fabs(x[k]));
    xp_[k] = x[k] + h;
    if (!objective(xp_, op_, ep_)) return false;
    xp_[k] = x[k] - h;
    if (!objective(xp_, om_, em_)) return false;
    xp_[k] = x[k];
    const double *a = scaled ? op_.r : ep_.e;
    const double *b = scaled ? om_.r : em_.e;
    for (std::int64_t t = 0; t < nd; ++t) jac_[t * nv + k] = (a[t] - b[t]) / (2.0 * h);
  }
  return true;
}

// M = J'J and g = -J'r from the Jacobian in jac_, into mm_ and gv_.
void Fit::normal(const double *r) {
  const int nv = nvar_;
  std::fill(mm_, mm_ + static_cast<std::int64_t>(nv) * nv, 0.0);
  std::fill(gv_, gv_ + nv, 0.0);
  for (int t = 0; t < nd_; ++t) {
    const double *row = jac_ + static_cast<std::int64_t>(t) * nv;
    for (int j = 0; j < nv; ++j) {
      gv_[j] -= row[j] * r[t];
      for (int k = 0; k < nv; ++k) mm_[j * nv + k] += row[j] * row[k];
    }
  }
  for (int j = 0; j < nv; ++j)
    if (mm_[j * nv + j] == 0.0) mm_[j * nv + j] = 1.0;
}

// x := the solution of the n equations with the symmetric positive-definite
// matrix (left unchanged) and the right-hand side rhs.
bool Fit::solve(const double *matrix, const double *rhs, int n, double *x) {
  std::copy(matrix, matrix + static_cast<std::int64_t>(n) * n, factor_);
  std::fill(x, x + n, 0.0);
  QelErrorRecord local{};
  f04asc(factor_, n, rhs, n, x, pv_, bb_, &local);
  return local.code == 0;
}

// ---- The phases after the set-up -------------------------------------------------

// The undamped step over the variables in which the residuals are linear
// (the constant, the type-1 coefficients and the pre-period values), the
// others held: one Gauss-Newton step puts them at their least-squares
// values.  False when its equations cannot be solved.
bool Fit::linear_step() {
  const int nl = nlin_;
  const int nv = nvar_;
  if (nl == 0) return true;
  if (!jacobian(x_, true)) return false;
  normal(cur_.r);
  for (int j = 0; j < nl; ++j) {
    gl_[j] = gv_[lin_[j]];
    for (int k = 0; k < nl; ++k) ml_[j * nl + k] = mm_[lin_[j] * nv + lin_[k]];
  }
  if (!solve(ml_, gl_, nl, step_)) return false;
  std::copy(x_, x_ + nv, trial_);
  for (int j = 0; j < nl; ++j) trial_[lin_[j]] += step_[j];
  if (objective(trial_, ob_, et_)) {
    std::swap(x_, trial_);
    std::swap(cur_, ob_);
    std::swap(ev_, et_);
  }
  return true;
}

// The Marquardt iteration from the current fit variables, which every
// iterate publishes into para (and to the monitor).  Its outcome: done,
// the iteration limit, equations not solvable, or the test that rejected
// the last trial at the damping ceiling.
TsaFitOutcome Fit::iterate() {
  const int nv = nvar_;
  TsaFitOutcome outcome = TsaFitOutcome::kDone;
  double lambda = set_.alpha;
  bool converged = false;
  const double floor = 2.0 * eps_ * set_.beta;
  TsaFitOutcome last = TsaFitOutcome::kDone;
  const int max_iter = set_.state_only ? 0 : set_.max_iter;
  int iter = 0;
  for (;; ++iter) {
    unpack(x_, para_);
    if (set_.monitor) set_.monitor(iter, ev_.s, cur_.objf, para_);
    if (max_iter == 0 || converged || nv == 0) break;
    if (iter >= max_iter) {
      outcome = TsaFitOutcome::kIterationLimit;
      iter = max_iter;
      break;
    }
    if (!jacobian(x_, true)) {
      outcome = TsaFitOutcome::kNotSolvable;
      break;
    }
    normal(cur_.r);
    bool accepted = false;
    last = TsaFitOutcome::kDone;
    while (lambda < 1.0e9) {
      std::copy(mm_, mm_ + static_cast<std::int64_t>(nv) * nv, damped_);
      for (int k = 0; k < nv; ++k) damped_[k * nv + k] *= 1.0 + lambda;
      bool reject = !solve(damped_, gv_, nv, step_);
      if (reject) last = TsaFitOutcome::kNotSolvable;
      if (!reject) {
        std::copy(x_, x_ + nv, trial_);
        for (int k = 0; k < nv; ++k) trial_[k] += step_[k];
        std::copy(fixed_, fixed_ + npara_, ptrial_);
        unpack(trial_, ptrial_);
        const TsaFitOutcome test = operator_tests(ptrial_);
        if (test != TsaFitOutcome::kDone) {
          last = test;
          reject = true;
        }
      }
      if (!reject && (!objective(trial_, ob_, et_) || !(ob_.objf < cur_.objf))) {
        if (!et_.ok) last = TsaFitOutcome::kNotSolvable;
        reject = true;
      }
      if (reject) {
        lambda *= set_.beta;
        continue;
      }
      converged = 1.0 - ob_.objf / cur_.objf < set_.gamma && lambda < 1.0;
      std::swap(x_, trial_);
      std::swap(cur_, ob_);
      std::swap(ev_, et_);
      if (lambda > floor) lambda /= set_.beta;
      accepted = true;
      break;
    }
    if (!accepted) {
      // At the damping ceiling: the test that rejected the last trial, or
      // none when it only failed to decrease the objective.
      if (last == TsaFitOutcome::kNotSolvable || last == TsaFitOutcome::kDeltaTest || last == TsaFitOutcome::kNoiseTest)
        outcome = last;
      break;
    }
  }
  if (out_.iter != nullptr) *out_.iter = std::max(iter, 0);
  unpack(x_, para_);
  return outcome;
}

// ---- The covariance of the estimates --------------------------------------------

// The ARMA operators of para inverted from zero over the series v (the
// back-forecasts, then the nd differenced values): the seasonal stage
//   u(t) = v(t) - sum Phi_j v(t - j s) + sum Theta_j u(t - j s),
// then the non-seasonal stage
//   a(t) = u(t) - sum phi_k u(t - k) + sum theta_k a(t - k),
// each sum over the lags that exist.  Both are linear in v.
void Fit::invert_operators(const double *para, const double *v, double *u, double *a) const {
  const int *o = o_;
  const int p = o[0], q = o[2], bigp = o[3], bigq = o[5];
  const std::int64_t s = o[6];
  const double *phi = para;
  const double *theta = phi + p;
  const double *bphi = theta + q;
  const double *btheta = bphi + bigp;
  const std::int64_t len = z_.bf + nd_;
  for (std::int64_t t = 0; t < len; ++t) {
    double sum = v[t];
    for (int j = 1; j <= bigp && t - j * s >= 0; ++j) sum -= bphi[j - 1] * v[t - j * s];
    for (int j = 1; j <= bigq && t - j * s >= 0; ++j) sum += btheta[j - 1] * u[t - j * s];
    u[t] = sum;
  }
  for (std::int64_t t = 0; t < len; ++t) {
    double sum = u[t];
    for (int k = 1; k <= p && t - k >= 0; ++k) sum -= phi[k - 1] * u[t - k];
    for (int k = 1; k <= q && t - k >= 0; ++k) sum += theta[k - 1] * a[t - k];
    a[t] = sum;
  }
}

// The first z_.ar values of the series v (the back-forecasts, then the
// differenced values) with the moving averages inverted from zero: the
// seasonal stage
//   eta(t) = v(t) + sum Theta_j eta(t - j s),
// then xi(t) = eta(t) + sum theta_k xi(t - k).  The residuals are the
// autoregressive operators applied to xi from zero, a = phi(B) Phi(B^s) xi.
void Fit::invert_moving_averages(const double *para, const double *v, double *eta, double *xi) const {
  const int *o = o_;
  const int p = o[0], q = o[2], bigp = o[3], bigq = o[5];
  const std::int64_t s = o[6];
  const double *theta = para + p;
  const double *btheta = theta + q + bigp;
  const std::int64_t count = z_.ar;
  for (std::int64_t t = 0; t < count; ++t) {
    double sum = v[t];
    for (int j = 1; j <= bigq && t - j * s >= 0; ++j) sum += btheta[j - 1] * eta[t - j * s];
    eta[t] = sum;
  }
  for (std::int64_t t = 0; t < count; ++t) {
    double sum = eta[t];
    for (int k = 1; k <= q && t - k >= 0; ++k) sum += theta[k - 1] * xi[t - k];
    xi[t] = sum;
  }
}

// The initial terms b(t) = sum_{k > t} c_k xi(k - t - 1), t = 0 .. P-1, of
// the operator 1 - sum c_k B^k of order P = z_.ar taken in reverse order
// over the first P values of xi.
void Fit::initial_terms(const double *c, const double *xi, double *b) const {
  const std::int64_t count = z_.ar;
  for (std::int64_t t = 0; t < count; ++t) {
    double sum = 0.0;
    for (std::int64_t k = t + 1; k <= count; ++k) sum += c[k - 1] * xi[k - t - 1];
    b[t] = sum;
  }
}

// The residuals a (bf + nd values) and the initial terms b (z_.ar values)
// at the fit variables x with the back-forecasts bf joined in front of the
// differenced noise; the parameters are left in para_work_, their
// autoregressive operators multiplied out in car_, and the first values of
// the series with the moving averages inverted in ceta_ and cxi_.
void Fit::back_forecast_residuals(const double *x, const double *bf, double *a, double *b) {
  differenced_noise(x, ep_);
  const std::int64_t nbf = z_.bf;
  std::copy(bf, bf + nbf, cv_);
  std::copy(ep_.w, ep_.w + nd_, cv_ + nbf);
  invert_operators(para_work_, cv_, cu_, a);
  const int *o = o_;
  const double *phi = para_work_;
  multiply_operators(phi, o[0], phi + o[0] + o[2], o[3], o[6], car_);
  invert_moving_averages(para_work_, cv_, ceta_, cxi_);
  initial_terms(car_, cxi_, b);
}

// The derivatives da of the residuals and db of the initial terms with
// respect to the fit variable v of the covariance in which they are
// linear: a back-forecast (v < bf), the constant, the coefficient of a
// type-1 input or a pre-period value of a type-3 input (v - bf indexing
// x_).  The derivative of the variable's own series (a unit impulse in the
// back-forecasts, -1 in the differenced noise, the input negated, the
// transfer function of a unit impulse in the pre-period negated) passes
// through the differencing and the operators, so it is exact and does not
// depend on the values of the linear variables.  The parameters are those
// in para_work_, their autoregressive operators multiplied out in car_.
void Fit::linear_derivative(int v, double *da, double *db) {
  const std::int64_t nbf = z_.bf, n = nxxy_;
  const double *para = para_work_;
  double *dv = cv_;
  std::fill(dv, dv + nbf + nd_, 0.0);
  if (v < nbf) {
    dv[v] = 1.0;
  } else {
    const int k = v - static_cast<int>(nbf);
    double *dn = ep_.w;
    if (k < nest_ && kind_[k] == kTsaConstant) {
      std::fill(dv + nbf, dv + nbf + nd_, -1.0);
    } else {
      if (k < nest_) {
        const int i = series_[k] - 1;
        for (std::int64_t t = 0; t < n; ++t) dn[t] = -xxy_[t * tdxxy_ + i];
      } else {
        const int j = k - nest_;
        int i = 0;
        while (model_.r[i] != 3 || j >= prefirst_[i] + lag_[i]) ++i;
        const int lag = lag_[i];
        std::fill(xe_, xe_ + n + lag, 0.0);
        xe_[j - prefirst_[i]] = 1.0;
        transfer(i, para + first_[i], xe_, ze_);
        for (std::int64_t t = 0; t < n; ++t) dn[t] = -ze_[lag + t];
      }
      difference(dn);
      std::copy(dn, dn + nd_, dv + nbf);
    }
  }
  invert_operators(para, dv, cu_, da);
  invert_moving_averages(para, dv, cdeta_, cdxi_);
  initial_terms(car_, cdxi_, db);
}

// The derivative db of the initial terms with respect to the ARMA
// parameter k of para_work_ (see arma_derivative).
void Fit::initial_terms_derivative(int k, double *db) {
  const int *o = o_;
  const int p = o[0], q = o[2], bigp = o[3], bigq = o[5];
  const std::int64_t s = o[6];
  const std::int64_t count = z_.ar;
  if (count == 0) return;
  const double *phi = para_work_;
  const double *theta = phi + p;
  const double *bphi = theta + q;
  const double *btheta = bphi + bigp;
  if (k < p || (k >= p + q && k < p + q + bigp)) {
    // The coefficients' derivative, in cdeta_.
    double *c = cdeta_;
    std::fill(c, c + count, 0.0);
    if (k < p) {
      const std::int64_t lag = k + 1;
      c[lag - 1] = 1.0;
      for (int j = 1; j <= bigp; ++j) c[lag + j * s - 1] -= bphi[j - 1];
    } else {
      const std::int64_t lag = (k - p - q + 1) * s;
      c[lag - 1] = 1.0;
      for (int i = 1; i <= p; ++i) c[lag + i - 1] -= phi[i - 1];
    }
    initial_terms(c, cxi_, db);
    return;
  }
  double *dxi = cdxi_;
  if (k < p + q) {
    const std::int64_t lag = k - p + 1;
    for (std::int64_t t = 0; t < count; ++t) {
      double sum = t < lag ? 0.0 : cxi_[t - lag];
      for (int i = 1; i <= q && t - i >= 0; ++i) sum += theta[i - 1] * dxi[t - i];
      dxi[t] = sum;
    }
  } else {
    const std::int64_t lag = (k - p - q - bigp + 1) * s;
    double *deta = cdeta_;
    for (std::int64_t t = 0; t < count; ++t) {
      double sum = t < lag ? 0.0 : ceta_[t - lag];
      for (int i = 1; i <= bigq && t - i * s >= 0; ++i) sum += btheta[i - 1] * deta[t - i * s];
      deta[t] = sum;
    }
    for (std::int64_t t = 0; t < count; ++t) {
      double sum = deta[t];
      for (int i = 1; i <= q && t - i >= 0; ++i) sum += theta[i - 1] * dxi[t - i];
      dxi[t] = sum;
    }
  }
  initial_terms(car_, dxi, db);
}

// The derivatives da of the residuals and db of the initial terms with
// respect to the ARMA parameter k of para_work_ (phi, theta, Phi, Theta),
// with the extended series v, its seasonal inversion u and the residuals a
// at the parameters in cv_, cu_ and cap_, and the autoregressive operators
// multiplied out and the inverted moving averages eta and xi in car_,
// ceta_ and cxi_.  Differentiating the recursions of the inversion gives
//   phi_k:   da(t) = -u(t - k) + sum theta_j da(t - j),
//   theta_k: da(t) =  a(t - k) + sum theta_j da(t - j),
//   Phi_j:   du(t) = -v(t - j s) + sum Theta_i du(t - i s),
//   Theta_j: du(t) =  u(t - j s) + sum Theta_i du(t - i s),
// the seasonal du then passed through the non-seasonal stage; the terms
// with a negative time are left out.  cam_ holds du.  The initial terms
// depend on phi and Phi through the coefficients c of the product
// operator, c_m = [m = k] - sum_j Phi_j [m = k + j s] for phi_k and
// [m = j s] - sum_k phi_k [m = j s + k] for Phi_j, and on theta and Theta
// through xi:
//   theta_k: dxi(t) = xi(t - k) + sum theta_i dxi(t - i),
//   Theta_j: deta(t) = eta(t - j s) + sum Theta_i deta(t - i s),
// deta then passed through the non-seasonal moving average as eta is.
void Fit::arma_derivative(int k, double *da, double *db) {
  initial_terms_derivative(k, db);
  const int *o = o_;
  const int p = o[0], q = o[2], bigp = o[3];
  const std::int64_t s = o[6];
  const double *phi = para_work_;
  const double *theta = phi + p;
  const double *btheta = theta + q + bigp;
  const std::int64_t len = z_.bf + nd_;
  const double *v = cv_, *u = cu_, *a = cap_;
  // The non-seasonal stage's moving-average recursion, over r in place.
  const auto nonseasonal_ma = [&](double *r) {
    for (std::int64_t t = 0; t < len; ++t)
      for (int j = 1; j <= q && t - j >= 0; ++j) r[t] += theta[j - 1] * r[t - j];
  };
  if (k < p + q) {
    const std::int64_t lag = k < p ? k + 1 : k - p + 1;
    for (std::int64_t t = 0; t < len; ++t) da[t] = t < lag ? 0.0 : (k < p ? -u[t - lag] : a[t - lag]);
    nonseasonal_ma(da);
    return;
  }
  const bool ar = k < p + q + bigp;
  const std::int64_t lag = (ar ? k - p - q + 1 : k - p - q - bigp + 1) * s;
  double *du = cam_;
  for (std::int64_t t = 0; t < len; ++t) {
    double sum = t < lag ? 0.0 : (ar ? -v[t - lag] : u[t - lag]);
    for (int i = 1; i <= o[5] && t - i * s >= 0; ++i) sum += btheta[i - 1] * du[t - i * s];
    du[t] = sum;
  }
  for (std::int64_t t = 0; t < len; ++t) {
    double sum = du[t];
    for (int j = 1; j <= p && t - j >= 0; ++j) sum -= phi[j - 1] * du[t - j];
    da[t] = sum;
  }
  nonseasonal_ma(da);
}

// The residuals and the statistics of the estimates.  The covariance is
// the Gauss-Newton one of the exact sum of squares in the back-forecast
// form of the model: at the final fit variables the differenced noise is
// extended backwards by bf = max(longest pre-period, q + s bigq, P - nd)
// back-forecasts (P = p + s bigp), which are fit variables of their own,
// and the operators are inverted from zero over all bf + nd places,
// giving the residuals a.  With the moving averages alone inverted, the
// extended series is xi, a stretch of the autoregression phi(B) Phi(B^s)
// xi = a; its exact quadratic form is
//   S = sum a(t)^2 - sum b(t)^2,
// b the P initial terms of the product operator taken in reverse order
// over the first P values of xi (b(t) = sum_{k > t} c_k xi(k - t - 1), the
// Gohberg-Semencul form of the inverse of the autoregression's covariance
// matrix).  The back-forecasts leave the moving averages' pre-sample
// terms free, and at their least values S is the exact sum of squares of
// the differenced noise, the fit's.  b is empty without autoregressive
// operators.
//
// The linear set (the back-forecasts, with the marginal criterion also the
// constant and the type-1 coefficients) is solved exactly for S first.
// Then M = Ja'Ja - Jb'Jb, the Gauss-Newton matrix of S, Ja and Jb the
// derivatives of a and b with respect to every fit variable (back-forecasts
// first, then the parameters and the pre-period values as x_ holds them);
// a diagonal element of M that is exactly zero becomes 1; V = M^-1 by the
// refined inverse of a positive-definite matrix, and over the parameters'
// places sd = sigma sqrt(V_kk), par_corr the correlations of V, sigma^2 =
// S / df with S the exact sum of squares of the fit.
//
// The derivatives with respect to the linear variables and the ARMA
// parameters are exact (passed through the recursions); those with
// respect to the transfer functions' omega and delta are central
// differences of step eps^(1/3), as the fit's own Jacobian, accurate to
// about eps^(2/3) relative.
//
// Equations of the linear set that cannot be solved, or an M that cannot be
// inverted, record kNotInvertible unless another outcome is recorded.
TsaFitOutcome Fit::statistics(TsaFitOutcome outcome) {
  const int nv = nvar_;
  const double sigma2 = df_ > 0.0 ? ev_.s / df_ : 0.0;
  if (out_.res != nullptr) std::copy(ev_.e, ev_.e + nd_, out_.res);
  const int nbf = static_cast<int>(z_.bf);
  const int nt = nbf + nv;
  const int narma = o_[0] + o_[2] + o_[3] + o_[5];
  const std::int64_t len = z_.bf + nd_;
  const std::int64_t nar = z_.ar;
  const auto column = [&](int v) { return cjac_ + static_cast<std::int64_t>(v) * len; };
  const auto bcolumn = [&](int v) { return cjb_ + static_cast<std::int64_t>(v) * nar; };
  // The Gauss-Newton products of two columns, and of a column with a and
  // b: the residuals' part less the initial terms'.
  const auto dot = [](const double *u, const double *v, std::int64_t count) {
    double sum = 0.0;
    for (std::int64_t t = 0; t < count; ++t) sum += u[t] * v[t];
    return sum;
  };
  const auto product = [&](int j, int k) {
    return dot(column(j), column(k), len) - dot(bcolumn(j), bcolumn(k), nar);
  };
  const auto gradient = [&](int j) { return dot(column(j), cap_, len) - dot(bcolumn(j), cbv_, nar); };
  const auto linear = [&](int v) { return v < nbf || (v - nbf) >= nest_ || in_b_[v - nbf] != 0; };
  bool inverted = nt == 0;
  if (nt > 0) {
    std::copy(x_, x_ + nv, cx_);
    std::fill(cbf_, cbf_ + nbf, 0.0);
    back_forecast_residuals(cx_, cbf_, cap_, cbv_);
    for (int v = 0; v < nt; ++v)
      if (linear(v)) linear_derivative(v, column(v), bcolumn(v));
    // The linear set solved for S: a and b are affine in it, so its least
    // values are current + D with (Xa'Xa - Xb'Xb) D = -(Xa'a - Xb'b).
    int nl = 0;
    for (int v = 0; v < nt; ++v)
      if (v < nbf || (criteria_ == kTsaFitMarginal && v - nbf < nest_ && in_b_[v - nbf] != 0)) clin_[nl++] = v;
    bool solved = true;
    if (nl > 0) {
      for (int j = 0; j < nl; ++j) {
        cgl_[j] = -gradient(clin_[j]);
        for (int k = 0; k <= j; ++k) cml_[j * nl + k] = cml_[k * nl + j] = product(clin_[j], clin_[k]);
        if (cml_[j * nl + j] == 0.0) cml_[j * nl + j] = 1.0;
      }
      std::copy(cml_, cml_ + static_cast<std::int64_t>(nl) * nl, cfac_);
      std::fill(csol_, csol_ + nl, 0.0);
      QelErrorRecord local{};
      f04asc(cfac_, nl, cgl_, nl, csol_, cpv_, cbb_, &local);
      solved = local.code == 0;
      if (solved)
        for (int j = 0; j < nl; ++j) {
          const int v = clin_[j];
          if (v < nbf)
            cbf_[v] += csol_[j];
          else
            cx_[v - nbf] += csol_[j];
        }
    }
    if (solved) {
      // The derivatives with respect to the ARMA parameters, exact, from the
      // residuals at the solved set.
      back_forecast_residuals(cx_, cbf_, cap_, cbv_);
      for (int v = nbf; v < nbf + narma; ++v) arma_derivative(v - nbf, column(v), bcolumn(v));
      // The other derivatives (omega and delta of the transfer functions),
      // by central differences at the solved set.
      std::copy(cx_, cx_ + nv, cxp_);
      for (int v = nbf + narma; v < nt; ++v) {
        if (linear(v)) continue;
        const int k = v - nbf;
        const double h = kCubeRootOfPrecision * std::max(1.0, std::fabs(cx_[k]));
        cxp_[k] = cx_[k] + h;
        back_forecast_residuals(cxp_, cbf_, cap_, cbp_);
        cxp_[k] = cx_[k] - h;
        back_forecast_residuals(cxp_, cbf_, cam_, cbm_);
        cxp_[k] = cx_[k];
        double *col = column(v);
        for (std::int64_t t = 0; t < len; ++t) col[t] = (cap_[t] - cam_[t]) / (2.0 * h);
        double *bcol = bcolumn(v);
        for (std::int64_t t = 0; t < nar; ++t) bcol[t] = (cbp_[t] - cbm_[t]) / (2.0 * h);
      }
      // M in the upper triangle of the first nt rows of cm_ (nt + 1 rows of
      // nt), which the inverse leaves in place, placing the lower triangle
      // of M^-1 one row lower.
      for (int j = 0; j < nt; ++j)
        for (int k = j; k < nt; ++k) cm_[static_cast<std::int64_t>(j) * nt + k] = product(j, k);
      for (int j = 0; j < nt; ++j)
        if (cm_[static_cast<std::int64_t>(j) * nt + j] == 0.0) cm_[static_cast<std::int64_t>(j) * nt + j] = 1.0;
      int iter = 0;
      QelErrorRecord local{};
      f01acc(nt, cm_, nt, cb_, nt, cz_, &iter, &local);
      inverted = local.code == 0;
    }
  }
  if (!inverted) return outcome == TsaFitOutcome::kDone ? TsaFitOutcome::kNotInvertible : outcome;
  // V(i, j), i >= j, lies at row i + 1, column j.
  const auto inverse = [&](int i, int j) {
    return i >= j ? cm_[static_cast<std::int64_t>(i + 1) * nt + j] : cm_[static_cast<std::int64_t>(j + 1) * nt + i];
  };
  for (int j = 0; j < npara_; ++j) {
    const bool est_j = j < nest_;
    const double vj = est_j ? inverse(nbf + j, nbf + j) : 0.0;
    if (out_.sd != nullptr) out_.sd[j] = est_j && vj > 0.0 ? std::sqrt(vj) * std::sqrt(sigma2) : 0.0;
    if (out_.par_corr == nullptr) continue;
    for (int k = 0; k < npara_; ++k) {
      const bool est_k = k < nest_;
      double c = 0.0;
      if (est_j && est_k) {
        const double vk = inverse(nbf + k, nbf + k);
        c = j == k ? 1.0 : (vj > 0.0 && vk > 0.0 ? inverse(nbf + j, nbf + k) / (std::sqrt(vj) * std::sqrt(vk)) : 0.0);
      }
      out_.par_corr[static_cast<std::int64_t>(j) * out_.tdpar_corr + k] = c;
    }
  }
  return outcome;
}

// The filtered inputs, the noise and the state set at the final fit
// variables.  The state set: for each transfer function the last b + q
// input values and the last p filtered values; the last D* + s bigp noise
// values; the last max(p, s bigq) values of u; the last q residuals.  A
// state array too short for it records kStateShort, which also
// replaces the iteration limit.
TsaFitOutcome Fit::store_series_and_state(TsaFitOutcome outcome) {
  const TsaModel &model = model_;
  const int *o = o_;
  const std::int64_t nxxy = nxxy_;
  if (out_.filtered != nullptr)
    for (int i = 0; i < model.ninputs; ++i)
      for (std::int64_t t = 0; t < nxxy; ++t)
        out_.filtered[t * out_.tdfiltered + i] = ev_.filtered[static_cast<std::int64_t>(i) * nxxy + t];
  if (out_.noise != nullptr) std::copy(ev_.noise, ev_.noise + nxxy, out_.noise);
  double *st = state_;
  std::int64_t at = 0;
  for (int i = 0; i < model.ninputs; ++i) {
    if (model.r[i] == 1) continue;
    const int nb = model.b[i] + model.q[i];
    for (int k = nb; k >= 1; --k) st[at++] = nxxy - k >= 0 ? xxy_[(nxxy - k) * tdxxy_ + i] : 0.0;
    for (int k = model.p[i]; k >= 1; --k)
      st[at++] = nxxy - k >= 0 ? ev_.filtered[static_cast<std::int64_t>(i) * nxxy + nxxy - k] : 0.0;
  }
  const std::int64_t dstar = o[1] + static_cast<std::int64_t>(o[6]) * o[4];
  const std::int64_t nn = dstar + static_cast<std::int64_t>(o[6]) * o[3];
  for (std::int64_t k = nn; k >= 1; --k) st[at++] = nxxy - k >= 0 ? ev_.noise[nxxy - k] : 0.0;
  // The seasonal-stage series and the residuals at the end of the data,
  // as their means given the data: the values from which the forecasts
  // continue.  The residual recursion reaches back q steps; the seasonal
  // moving-average terms act on u.  Zeros where the means are not found.
  const int nu = static_cast<int>(z_.nu);
  double *u_end = st + at;
  double *a_end = u_end + nu;
  std::fill(u_end, a_end + o[2], 0.0);
  if (nu + o[2] > 0 && !noise_state_means(para_, ev_.w, nu, u_end, a_end) && outcome == TsaFitOutcome::kDone)
    outcome = TsaFitOutcome::kNotSolvable;
  const std::int64_t count = at + nu + o[2];
  std::int64_t stored = 0;
  if (out_.state != nullptr) {
    stored = std::clamp<std::int64_t>(out_.lenstate, 0, count);
    std::copy(st, st + stored, out_.state);
  }
  if (out_.nstate != nullptr) *out_.nstate = static_cast<int>(stored);
  if (out_.state != nullptr && stored < count &&
      (outcome == TsaFitOutcome::kDone || outcome == TsaFitOutcome::kIterationLimit))
    outcome = TsaFitOutcome::kStateShort;
  return outcome;
}

}  // namespace

TsaFitOutcome qel_tsa_fit(const TsaModel &model, double para[], int npara, int nxxy, const double *xxy, int tdxxy,
                const TsaFitSettings &set, const TsaFitOutputs &out) {
  Fit fit(model, para, npara, nxxy, xxy, tdxxy, set, out);
  if (!fit.consistent()) return TsaFitOutcome::kStateShort;
  Workspace<int> ints(fit.int_length());
  Workspace<double> reals(fit.real_length());
  if (!ints || !reals) return TsaFitOutcome::kNoWorkspace;
  return fit.run(ints.get(), reals.get());
}

}  // namespace qel
