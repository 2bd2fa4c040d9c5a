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
// differences).  The standard deviations come from the Gauss-Newton
// information of e at the estimates, scaled by sigma^2 = S/df.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/services.h"
#include "linalg/lu/qel_lu.h"
#include "timeseries/internal.h"

namespace qel {
namespace {

using Vec = std::vector<double>;

// The product of two operators 1 - sum a_k B^k and 1 - sum b_j B^(j s),
// as the coefficients c of 1 - sum c_k B^k (order na + s nb).
Vec multiply_operators(const double *a, int na, const double *b, int nb, int s) {
  const int order = na + s * nb;
  Vec c(static_cast<std::size_t>(order), 0.0);
  for (int k = 1; k <= na; ++k) c[k - 1] += a[k - 1];
  for (int j = 1; j <= nb; ++j) {
    c[j * s - 1] += b[j - 1];
    for (int k = 1; k <= na; ++k) c[j * s + k - 1] -= a[k - 1] * b[j - 1];
  }
  return c;
}

struct Layout {
  const TsaModel *model;
  int npara;
  int narma;
  int nd;
  std::int64_t nxxy;
  bool estimate_constant;
  int nest;          // estimated entries of para
  int npre;          // pre-period values of the type-3 inputs
  int nvar;          // nest + npre
  std::vector<int> first;   // per input: its first entry in para
  std::vector<int> lag;     // per input: its pre-period length
  std::vector<int> prefirst;  // per input: its first pre-period variable
  std::vector<int> kind, series;  // per entry of para: label and series
  std::vector<bool> in_b;   // per fit variable: part of the regression set B
  int nb;
};

struct Evaluation {
  Vec e;          // standardised innovations, nd
  double s = 0.0;        // their sum of squares
  double logdet = 0.0;   // sum of log F
  Vec noise;      // nxxy
  Vec filtered;   // nxxy per input (row-major by input)
  Vec w;          // the differenced noise less the constant
  bool ok = false;
};

// Parameters of para from the fit variables.
void unpack(const Layout &l, const double *x, double *para) {
  for (int k = 0; k < l.nest; ++k) para[k] = x[k];
}

// z of one input at the times 0 .. nxxy-1.
void filter_input(const Layout &l, int i, const double *par, const double *pre, const double *x, int tdxxy,
                  double *z) {
  const TsaModel &m = *l.model;
  const std::int64_t n = l.nxxy;
  const int type = m.r[i];
  if (type == 1) {
    for (std::int64_t t = 0; t < n; ++t) z[t] = par[0] * x[t * tdxxy + i];
    return;
  }
  const int b = m.b[i], q = m.q[i], p = m.p[i];
  const int lag = l.lag[i];
  const std::int64_t total = n + lag;
  Vec xe(static_cast<std::size_t>(total)), ze(static_cast<std::size_t>(total), 0.0);
  for (int k = 0; k < lag; ++k) xe[k] = pre[k];
  for (std::int64_t t = 0; t < n; ++t) xe[lag + t] = x[t * tdxxy + i];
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
  for (std::int64_t t = 0; t < n; ++t) z[t] = ze[lag + t];
}

// The stationary covariance of the state of the ARMA model with the
// autoregressive coefficients phi (order r, zero-filled) and the
// disturbance vector rv: P = T P T' + rv rv'.  False when singular.
bool stationary_covariance(int r, const Vec &phi, const Vec &rv, Vec &p) {
  // Unknowns: the upper triangle of P, index (i, j), i <= j.
  const int nu = r * (r + 1) / 2;
  std::vector<int> idx(static_cast<std::size_t>(r * r));
  int k = 0;
  for (int i = 0; i < r; ++i)
    for (int j = i; j < r; ++j) idx[i * r + j] = idx[j * r + i] = k++;
  // (T P T')_ij = sum_ab T_ia P_ab T_jb with T_ia = phi_i (a = 0) + (a = i + 1).
  Vec a(static_cast<std::size_t>(nu) * nu, 0.0), rhs(static_cast<std::size_t>(nu));
  auto tcoef = [&](int i, std::vector<std::pair<int, double>> &out) {
    out.clear();
    if (phi[i] != 0.0) out.push_back({0, phi[i]});
    if (i + 1 < r) out.push_back({i + 1, 1.0});
  };
  std::vector<std::pair<int, double>> ti, tj;
  for (int i = 0; i < r; ++i)
    for (int j = i; j < r; ++j) {
      const int row = idx[i * r + j];
      a[static_cast<std::size_t>(row) * nu + row] += 1.0;
      tcoef(i, ti);
      tcoef(j, tj);
      for (auto [ai, vi] : ti)
        for (auto [bj, vj] : tj) a[static_cast<std::size_t>(row) * nu + idx[ai * r + bj]] -= vi * vj;
      rhs[row] = rv[i] * rv[j];
    }
  std::vector<int> pivot(static_cast<std::size_t>(nu));
  double det1 = 0.0;
  int dete = 0;
  QelErrorRecord local{};
  f03afc(nu, a.data(), nu, pivot.data(), &det1, &dete, &local);
  if (local.code != 0) return false;
  f04ajc(nu, 1, a.data(), nu, pivot.data(), rhs.data(), 1, &local);
  if (local.code != 0) return false;
  p.assign(static_cast<std::size_t>(r) * r, 0.0);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < r; ++j) p[i * r + j] = rhs[idx[i * r + j]];
  for (int i = 0; i < r; ++i)
    if (!(p[i * r + i] >= 0.0)) return false;
  return true;
}

// Noise, differencing and the Kalman filter at the fit variables x.
void evaluate(const Layout &l, const double *x, const double *para_fixed, const double *xxy, int tdxxy,
              Evaluation &ev) {
  const TsaModel &m = *l.model;
  const int *o = m.orders;  // p d q bigp bigd bigq s
  const std::int64_t n = l.nxxy;
  Vec para(para_fixed, para_fixed + l.npara);
  unpack(l, x, para.data());
  const double constant = para[l.npara - 1];
  const int nin = m.ninputs;
  ev.ok = false;
  ev.noise.assign(static_cast<std::size_t>(n), 0.0);
  ev.filtered.assign(static_cast<std::size_t>(n) * nin, 0.0);
  const int ycol = nin;
  for (std::int64_t t = 0; t < n; ++t) ev.noise[t] = xxy[t * tdxxy + ycol];
  for (int i = 0; i < nin; ++i) {
    double *z = ev.filtered.data() + static_cast<std::size_t>(i) * n;
    filter_input(l, i, para.data() + l.first[i], x + l.nest + l.prefirst[i], xxy, tdxxy, z);
    for (std::int64_t t = 0; t < n; ++t) ev.noise[t] -= z[t];
  }
  // Differencing.
  Vec w(ev.noise);
  std::int64_t len = n;
  for (int k = 0; k < o[1]; ++k, --len)
    for (std::int64_t t = 0; t + 1 < len; ++t) w[t] = w[t + 1] - w[t];
  for (int k = 0; k < o[4]; ++k, len -= o[6])
    for (std::int64_t t = 0; t + o[6] < len; ++t) w[t] = w[t + o[6]] - w[t];
  w.resize(static_cast<std::size_t>(len));
  if (constant != 0.0)
    for (double &v : w) v -= constant;
  ev.w = w;
  // The ARMA operators multiplied out.
  const double *phi = para.data();
  const double *theta = phi + o[0];
  const double *bphi = theta + o[2];
  const double *btheta = bphi + o[3];
  const Vec ar = multiply_operators(phi, o[0], bphi, o[3], o[6]);
  const Vec ma = multiply_operators(theta, o[2], btheta, o[5], o[6]);
  const int pa = static_cast<int>(ar.size()), qa = static_cast<int>(ma.size());
  const int r = std::max(pa, qa + 1);
  Vec phiv(static_cast<std::size_t>(r), 0.0), rv(static_cast<std::size_t>(r), 0.0);
  for (int k = 0; k < pa; ++k) phiv[k] = ar[k];
  rv[0] = 1.0;
  for (int k = 0; k < qa; ++k) rv[k + 1] = -ma[k];
  ev.e.assign(static_cast<std::size_t>(len), 0.0);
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
  Vec p;
  if (!stationary_covariance(r, phiv, rv, p)) return;
  Vec a(static_cast<std::size_t>(r), 0.0), an(static_cast<std::size_t>(r)), pn(p.size()), tp(p.size());
  for (std::int64_t t = 0; t < len; ++t) {
    const double f = p[0];
    if (!(f > 0.0)) return;
    const double v = w[t] - a[0];
    ev.e[t] = v / std::sqrt(f);
    ev.s += v * v / f;
    ev.logdet += std::log(f);
    // Update.
    for (int i = 0; i < r; ++i) an[i] = a[i] + p[i * r] * v / f;
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < r; ++j) pn[i * r + j] = p[i * r + j] - p[i * r] * p[j] / f;
    // Prediction: a = T an, P = T pn T' + rv rv'.
    for (int i = 0; i < r; ++i) a[i] = phiv[i] * an[0] + (i + 1 < r ? an[i + 1] : 0.0);
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < r; ++j) tp[i * r + j] = phiv[i] * pn[j] + (i + 1 < r ? pn[(i + 1) * r + j] : 0.0);
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < r; ++j)
        p[i * r + j] = tp[i * r] * phiv[j] + (j + 1 < r ? tp[i * r + j + 1] : 0.0) + rv[i] * rv[j];
  }
  ev.ok = true;
}

// The conditional means, given the differenced noise w (the constant
// removed), of the last nu values of the seasonal-stage series u and of
// the last q residuals a, for the noise model
//   u(t) = sum phi_k u(t-k) + a(t) - sum theta_k a(t-k),
//   w(t) = sum Phi_j w(t-js) + u(t) - sum Theta_j u(t-js).
// These are the values from which the forecasts continue the recursions:
// a Kalman filter on the state (a(t) .. a(t-A+1), u(t) .. u(t-U+1),
// w(t) .. w(t-W+1)), started from its stationary covariance, observes w
// exactly; its state at the last time point holds the means.  False when
// the stationary covariance does not settle (an operator on the circle).
bool noise_state_means(const int *o, const double *par, const Vec &w, int nu, Vec &u_out, Vec &a_out) {
  const int p = o[0], q = o[2], bigp = o[3], bigq = o[5], s = o[6];
  const double *phi = par;
  const double *theta = phi + p;
  const double *bphi = theta + q;
  const double *btheta = bphi + bigp;
  const int na = std::max(q, 1), nuu = std::max({p, s * bigq, nu, 1}), nw = std::max(s * bigp, 1);
  const int m = na + nuu + nw;
  const int iu = na, iw = na + nuu;
  const auto at = [m](Vec &v, int i, int j) -> double & { return v[static_cast<std::size_t>(i) * m + j]; };
  Vec tr(static_cast<std::size_t>(m) * m, 0.0), rv(static_cast<std::size_t>(m), 0.0);
  rv[0] = rv[iu] = rv[iw] = 1.0;
  for (int k = 1; k < na; ++k) at(tr, k, k - 1) = 1.0;
  for (int k = 1; k <= p; ++k) at(tr, iu, iu + k - 1) += phi[k - 1];
  for (int k = 1; k <= q; ++k) at(tr, iu, k - 1) -= theta[k - 1];
  for (int k = 1; k < nuu; ++k) at(tr, iu + k, iu + k - 1) = 1.0;
  for (int j = 0; j < m; ++j) at(tr, iw, j) = at(tr, iu, j);
  for (int k = 1; k <= bigp; ++k) at(tr, iw, iw + k * s - 1) += bphi[k - 1];
  for (int k = 1; k <= bigq; ++k) at(tr, iw, iu + k * s - 1) -= btheta[k - 1];
  for (int k = 1; k < nw; ++k) at(tr, iw + k, iw + k - 1) = 1.0;
  // c := a b' (transposed when tb) for m by m matrices.
  const auto product = [&](const Vec &a, const Vec &b, bool tb, Vec &c) {
    c.assign(static_cast<std::size_t>(m) * m, 0.0);
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < m; ++k) {
        const double aik = a[static_cast<std::size_t>(i) * m + k];
        if (aik == 0.0) continue;
        for (int j = 0; j < m; ++j)
          c[static_cast<std::size_t>(i) * m + j] +=
              aik * (tb ? b[static_cast<std::size_t>(j) * m + k] : b[static_cast<std::size_t>(k) * m + j]);
      }
  };
  // Stationary covariance P = sum_k T^k r r' T'^k by doubling.
  Vec pc(static_cast<std::size_t>(m) * m), pw, tk(tr), tmp;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) at(pc, i, j) = rv[i] * rv[j];
  bool settled = false;
  for (int step = 0; step < 100 && !settled; ++step) {
    product(tk, pc, false, tmp);
    product(tmp, tk, true, pw);
    double grow = 0.0, size = 0.0;
    for (std::size_t k = 0; k < pc.size(); ++k) {
      pc[k] += pw[k];
      grow = std::max(grow, std::fabs(pw[k]));
      size = std::max(size, std::fabs(pc[k]));
    }
    if (!std::isfinite(size)) return false;
    settled = grow <= 1.0e-17 * size;
    product(tk, tk, false, tmp);
    tk.swap(tmp);
  }
  if (!settled) return false;
  Vec x(static_cast<std::size_t>(m), 0.0), xn(x), kg(x);
  const std::size_t n = w.size();
  for (std::size_t t = 0; t < n; ++t) {
    const double f = at(pc, iw, iw);
    if (f > 0.0) {
      const double v = w[t] - x[iw];
      for (int i = 0; i < m; ++i) kg[i] = at(pc, i, iw) / f;
      for (int i = 0; i < m; ++i) x[i] += kg[i] * v;
      Vec row(pc.begin() + static_cast<std::ptrdiff_t>(iw) * m, pc.begin() + static_cast<std::ptrdiff_t>(iw + 1) * m);
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) at(pc, i, j) -= kg[i] * row[j];
    }
    if (t + 1 == n) break;
    for (int i = 0; i < m; ++i) {
      double v = 0.0;
      for (int j = 0; j < m; ++j) v += at(tr, i, j) * x[j];
      xn[i] = v;
    }
    x.swap(xn);
    product(tr, pc, false, tmp);
    product(tmp, tr, true, pc);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) at(pc, i, j) += rv[i] * rv[j];
  }
  u_out.assign(static_cast<std::size_t>(nu), 0.0);
  a_out.assign(static_cast<std::size_t>(q), 0.0);
  for (int j = nu; j >= 1; --j) u_out[nu - j] = x[iu + j - 1];
  for (int j = q; j >= 1; --j) a_out[q - j] = x[j - 1];
  return true;
}

// The operator tests on the parameters: 10 noise, 3 delta, 0 passed.
int operator_tests(const Layout &l, const double *para, double tol) {
  const TsaModel &m = *l.model;
  const int *o = m.orders;
  Vec c;
  auto region = [&](const double *coef, int k) {
    c.assign(coef, coef + k);
    return k > 0 ? qel_operator_region(c.data(), k, tol) : OperatorRegion::kInside;
  };
  const double *phi = para;
  const double *theta = phi + o[0];
  const double *bphi = theta + o[2];
  const double *btheta = bphi + o[3];
  if (region(phi, o[0]) == OperatorRegion::kOutside) return 10;
  if (region(theta, o[2]) != OperatorRegion::kInside) return 10;
  if (region(bphi, o[3]) == OperatorRegion::kOutside) return 10;
  if (region(btheta, o[5]) != OperatorRegion::kInside) return 10;
  for (int i = 0; i < m.ninputs; ++i)
    if (m.r[i] > 1 && region(para + l.first[i] + m.q[i] + 1, m.p[i]) == OperatorRegion::kOutside) return 3;
  return 0;
}

struct Objective {
  double objf = 0.0;
  double g = 1.0;     // the scale (D1/D2)^e
  Vec r;              // sqrt(g) e
};

}  // namespace

int qel_tsa_fit(const TsaModel &model, double para[], int npara, int nxxy, const double *xxy, int tdxxy,
                const TsaFitSettings &set, const TsaFitOutputs &out) {
  const int *o = model.orders;
  Layout l;
  l.model = &model;
  l.npara = npara;
  l.narma = o[0] + o[2] + o[3] + o[5];
  l.nxxy = nxxy;
  l.nd = static_cast<int>(nxxy - o[1] - static_cast<std::int64_t>(o[6]) * o[4]);
  l.estimate_constant = set.estimate_constant;
  l.nest = npara - 1 + (set.estimate_constant ? 1 : 0);
  l.kind.assign(static_cast<std::size_t>(npara), 0);
  l.series.assign(static_cast<std::size_t>(npara), 0);
  int pos = 0;
  const int labels[4] = {1, 2, 3, 4};
  const int counts[4] = {o[0], o[2], o[3], o[5]};
  for (int g = 0; g < 4; ++g)
    for (int k = 0; k < counts[g]; ++k) l.kind[pos++] = labels[g];
  l.npre = 0;
  for (int i = 0; i < model.ninputs; ++i) {
    l.first.push_back(pos);
    l.prefirst.push_back(l.npre);
    const int lag = model.r[i] == 3 ? std::max(model.b[i] + model.q[i], model.p[i]) : 0;
    l.lag.push_back(lag);
    l.npre += lag;
    if (model.r[i] == 1) {
      l.kind[pos] = 5;
      l.series[pos++] = i + 1;
    } else {
      for (int k = 0; k <= model.q[i]; ++k) {
        l.kind[pos] = 6;
        l.series[pos++] = i + 1;
      }
      for (int k = 0; k < model.p[i]; ++k) {
        l.kind[pos] = 7;
        l.series[pos++] = i + 1;
      }
    }
  }
  if (pos != npara - 1) return 11;
  l.kind[npara - 1] = 8;
  if (set.labels) set.labels(l.kind.data(), l.series.data());
  l.nvar = l.nest + l.npre;
  l.in_b.assign(static_cast<std::size_t>(l.nvar), false);
  l.nb = 0;
  for (int k = 0; k < l.nest; ++k)
    if (l.kind[k] == 5 || l.kind[k] == 8) {
      l.in_b[k] = true;
      ++l.nb;
    }
  const double eps = qel_machine_precision();
  const double tol = eps * std::fabs(set.delta);
  const int criteria = set.state_only ? 1 : set.criteria;
  const double m_obs = criteria == 3 ? static_cast<double>(l.nd - l.nb) : static_cast<double>(l.nd);
  const double df = static_cast<double>(l.nd) - l.npre - l.nest;
  if (out.df != nullptr) *out.df = df;

  int outcome = operator_tests(l, para, tol);
  if (outcome != 0) return outcome;

  Vec x(static_cast<std::size_t>(l.nvar), 0.0);
  for (int k = 0; k < l.nest; ++k) x[k] = para[k];
  const Vec fixed(para, para + npara);
  const int nv = l.nvar;

  Evaluation ev;
  // The objective and its scaled residual vector at fit variables xv.
  auto objective = [&](const Vec &xv, Objective &ob, Evaluation &e) {
    evaluate(l, xv.data(), fixed.data(), xxy, tdxxy, e);
    if (!e.ok) return false;
    double logg = 0.0;
    if (criteria != 1) logg = e.logdet / m_obs;
    if (criteria == 3 && l.nb > 0) {
      // The standardised columns of the regression set: e is linear in
      // those variables, so a unit difference gives them exactly.
      const std::size_t nd = e.e.size();
      std::vector<Vec> cols;
      Evaluation shifted;
      for (int k = 0; k < nv; ++k) {
        if (!l.in_b[k]) continue;
        Vec xs(xv);
        xs[k] += 1.0;
        evaluate(l, xs.data(), fixed.data(), xxy, tdxxy, shifted);
        if (!shifted.ok) return false;
        Vec col(nd);
        for (std::size_t t = 0; t < nd; ++t) col[t] = shifted.e[t] - e.e[t];
        cols.push_back(col);
      }
      const int nb = l.nb;
      Vec xtx(static_cast<std::size_t>(nb) * nb), pv(static_cast<std::size_t>(nb));
      for (int j = 0; j < nb; ++j)
        for (int k = 0; k < nb; ++k) {
          double sum = 0.0;
          for (std::size_t t = 0; t < nd; ++t) sum += cols[j][t] * cols[k][t];
          xtx[j * nb + k] = sum;
        }
      double det = 0.0;
      QelErrorRecord local{};
      f03abc(xtx.data(), nb, nb, &det, pv.data(), &local);
      if (local.code != 0 || !(det > 0.0)) return false;
      logg += std::log(det) / m_obs;
    }
    ob.g = std::exp(logg);
    ob.objf = ob.g * e.s;
    ob.r = e.e;
    const double sg = std::sqrt(ob.g);
    for (double &v : ob.r) v *= sg;
    return true;
  };
  // The Jacobian of the vector chosen by `scaled` (sqrt(g) e, or e) by
  // central differences; row-major nd by nv.
  auto jacobian = [&](const Vec &xv, bool scaled, Vec &jac) {
    const std::size_t nd = static_cast<std::size_t>(l.nd);
    jac.assign(nd * nv, 0.0);
    Vec xp(xv);
    Objective op, om;
    Evaluation ep, em;
    for (int k = 0; k < nv; ++k) {
      const double h = std::cbrt(eps) * std::max(1.0, std::fabs(xv[k]));
      xp[k] = xv[k] + h;
      if (!objective(xp, op, ep)) return false;
      xp[k] = xv[k] - h;
      if (!objective(xp, om, em)) return false;
      xp[k] = xv[k];
      const Vec &a = scaled ? op.r : ep.e;
      const Vec &b = scaled ? om.r : em.e;
      for (std::size_t t = 0; t < nd; ++t) jac[t * nv + k] = (a[t] - b[t]) / (2.0 * h);
    }
    return true;
  };
  // M = J'J and g = -J'r.
  auto normal = [&](const Vec &jac, const Vec &r, Vec &mm, Vec &gv) {
    mm.assign(static_cast<std::size_t>(nv) * nv, 0.0);
    gv.assign(static_cast<std::size_t>(nv), 0.0);
    for (int t = 0; t < l.nd; ++t) {
      const double *row = jac.data() + static_cast<std::size_t>(t) * nv;
      for (int j = 0; j < nv; ++j) {
        gv[j] -= row[j] * r[t];
        for (int k = 0; k < nv; ++k) mm[j * nv + k] += row[j] * row[k];
      }
    }
    for (int j = 0; j < nv; ++j)
      if (mm[j * nv + j] == 0.0) mm[j * nv + j] = 1.0;
  };
  auto solve = [&](Vec mm, const Vec &gv, Vec &step) {
    Vec pv(static_cast<std::size_t>(nv)), bb(static_cast<std::size_t>(nv));
    step.assign(static_cast<std::size_t>(nv), 0.0);
    QelErrorRecord local{};
    f04asc(mm.data(), nv, gv.data(), nv, step.data(), pv.data(), bb.data(), &local);
    return local.code == 0;
  };
  auto publish = [&](const Vec &xv) {
    for (int k = 0; k < l.nest; ++k) para[k] = xv[k];
  };

  Objective cur;
  if (!objective(x, cur, ev)) return 8;
  int iter = -1;
  double lambda = set.alpha;
  Vec jac, mm, gv, step;
  bool converged = false;
  const double floor = 2.0 * eps * set.beta;
  // Undamped step over the variables in which the residuals are linear
  // (the constant, the type-1 coefficients and the pre-period values),
  // the others held: one Gauss-Newton step puts them at their
  // least-squares values.
  std::vector<int> lin;
  for (int k = 0; k < nv; ++k)
    if (k >= l.nest || l.kind[k] == 5 || l.kind[k] == 8) lin.push_back(k);
  const int nl = static_cast<int>(lin.size());
  if (nl > 0) {
    if (!jacobian(x, true, jac)) return 8;
    normal(jac, cur.r, mm, gv);
    Vec ml(static_cast<std::size_t>(nl) * nl), gl(static_cast<std::size_t>(nl));
    for (int j = 0; j < nl; ++j) {
      gl[j] = gv[lin[j]];
      for (int k = 0; k < nl; ++k) ml[j * nl + k] = mm[lin[j] * nv + lin[k]];
    }
    Vec pv(static_cast<std::size_t>(nl)), bb(static_cast<std::size_t>(nl));
    step.assign(static_cast<std::size_t>(nl), 0.0);
    QelErrorRecord local{};
    f04asc(ml.data(), nl, gl.data(), nl, step.data(), pv.data(), bb.data(), &local);
    if (local.code != 0) return 8;
    Vec trial(x);
    for (int j = 0; j < nl; ++j) trial[lin[j]] += step[j];
    Objective ob;
    Evaluation et;
    if (objective(trial, ob, et)) {
      x = trial;
      cur = ob;
      ev = et;
    }
  }
  int last = 0;
  const int max_iter = set.state_only ? 0 : set.max_iter;
  for (iter = 0;; ++iter) {
    publish(x);
    if (set.monitor) set.monitor(iter, ev.s, cur.objf, para);
    if (max_iter == 0 || converged || nv == 0) break;
    if (iter >= max_iter) {
      outcome = 12;
      iter = max_iter;
      break;
    }
    if (!jacobian(x, true, jac)) {
      outcome = 8;
      break;
    }
    normal(jac, cur.r, mm, gv);
    bool accepted = false;
    last = 0;
    while (lambda < 1.0e9) {
      Vec md(mm);
      for (int k = 0; k < nv; ++k) md[k * nv + k] *= 1.0 + lambda;
      Objective ob;
      Evaluation et;
      bool reject = !solve(md, gv, step);
      if (reject) last = 8;
      Vec trial(x);
      if (!reject) {
        for (int k = 0; k < nv; ++k) trial[k] += step[k];
        Vec ptrial(fixed);
        unpack(l, trial.data(), ptrial.data());
        const int test = operator_tests(l, ptrial.data(), tol);
        if (test != 0) {
          last = test;
          reject = true;
        }
      }
      if (!reject && (!objective(trial, ob, et) || !(ob.objf < cur.objf))) {
        if (!et.ok) last = 8;
        reject = true;
      }
      if (reject) {
        lambda *= set.beta;
        continue;
      }
      converged = 1.0 - ob.objf / cur.objf < set.gamma && lambda < 1.0;
      x = trial;
      cur = ob;
      ev = et;
      if (lambda > floor) lambda /= set.beta;
      accepted = true;
      break;
    }
    if (!accepted) {
      outcome = last == 8 ? 8 : (last == 3 || last == 10 ? last : 0);
      break;
    }
  }
  if (out.iter != nullptr) *out.iter = std::max(iter, 0);
  publish(x);
  const double s = ev.s;
  const double sigma2 = df > 0.0 ? s / df : 0.0;
  if (out.rss != nullptr) *out.rss = set.state_only ? sigma2 : s;
  if (out.objf != nullptr) *out.objf = cur.objf;
  if (!set.state_only) {
    if (out.res != nullptr) std::copy(ev.e.begin(), ev.e.end(), out.res);
    // Covariance of the estimates: sigma^2 (J'J)^-1 with J the Jacobian
    // of the standardised innovations.
    bool inverted = nv == 0;
    Vec inv(static_cast<std::size_t>(nv) * nv, 0.0);
    if (nv > 0 && jacobian(x, false, jac)) {
      normal(jac, ev.e, mm, gv);
      inverted = true;
      Vec col(static_cast<std::size_t>(nv)), sol;
      for (int k = 0; k < nv && inverted; ++k) {
        std::fill(col.begin(), col.end(), 0.0);
        col[k] = 1.0;
        inverted = solve(mm, col, sol);
        for (int j = 0; j < nv; ++j) inv[j * nv + k] = sol[j];
      }
    }
    if (!inverted) {
      if (outcome == 0) outcome = 9;
    } else {
      for (int j = 0; j < npara; ++j) {
        const bool est_j = j < l.nest;
        const double vj = est_j ? inv[j * nv + j] : 0.0;
        if (out.sd != nullptr) out.sd[j] = est_j && vj > 0.0 ? std::sqrt(vj * sigma2) : 0.0;
        if (out.par_corr == nullptr) continue;
        for (int k = 0; k < npara; ++k) {
          const bool est_k = k < l.nest;
          double c = 0.0;
          if (est_j && est_k) {
            const double vk = inv[k * nv + k];
            c = j == k ? 1.0 : (vj > 0.0 && vk > 0.0 ? inv[j * nv + k] / std::sqrt(vj * vk) : 0.0);
          }
          out.par_corr[static_cast<std::int64_t>(j) * out.tdpar_corr + k] = c;
        }
      }
    }
  }
  // Filtered inputs and the noise.
  if (out.filtered != nullptr)
    for (int i = 0; i < model.ninputs; ++i)
      for (std::int64_t t = 0; t < nxxy; ++t)
        out.filtered[t * out.tdfiltered + i] = ev.filtered[static_cast<std::size_t>(i) * nxxy + t];
  if (out.noise != nullptr) std::copy(ev.noise.begin(), ev.noise.end(), out.noise);
  // The state set: for each transfer function the last b + q input values
  // and the last p filtered values; the last D* + s bigp noise values; the
  // last max(p, s bigq) values of u; the last q residuals.
  std::vector<double> st;
  for (int i = 0; i < model.ninputs; ++i) {
    if (model.r[i] == 1) continue;
    const int nb = model.b[i] + model.q[i];
    for (int k = nb; k >= 1; --k) st.push_back(nxxy - k >= 0 ? xxy[(nxxy - k) * static_cast<std::int64_t>(tdxxy) + i] : 0.0);
    for (int k = model.p[i]; k >= 1; --k)
      st.push_back(nxxy - k >= 0 ? ev.filtered[static_cast<std::size_t>(i) * nxxy + nxxy - k] : 0.0);
  }
  const std::int64_t dstar = o[1] + static_cast<std::int64_t>(o[6]) * o[4];
  const std::int64_t nn = dstar + static_cast<std::int64_t>(o[6]) * o[3];
  for (std::int64_t k = nn; k >= 1; --k) st.push_back(nxxy - k >= 0 ? ev.noise[nxxy - k] : 0.0);
  // The seasonal-stage series and the residuals at the end of the data,
  // as their means given the data: the values from which the forecasts
  // continue.  The residual recursion reaches back q steps; the seasonal
  // moving-average terms act on u.
  const int nu = std::max(o[0], o[6] * o[5]);
  Vec u_end, a_end;
  if (nu + o[2] > 0 && !noise_state_means(o, para, ev.w, nu, u_end, a_end) && outcome == 0) outcome = 8;
  u_end.resize(static_cast<std::size_t>(nu), 0.0);
  a_end.resize(static_cast<std::size_t>(o[2]), 0.0);
  st.insert(st.end(), u_end.begin(), u_end.end());
  st.insert(st.end(), a_end.begin(), a_end.end());
  std::int64_t stored = 0;
  if (out.state != nullptr) {
    stored = std::min<std::int64_t>(static_cast<std::int64_t>(st.size()), out.lenstate);
    std::copy(st.begin(), st.begin() + stored, out.state);
  }
  if (out.nstate != nullptr) *out.nstate = static_cast<int>(stored);
  if (out.state != nullptr && stored < static_cast<std::int64_t>(st.size()) && (outcome == 0 || outcome == 12))
    outcome = 11;
  return outcome;
}

}  // namespace qel
