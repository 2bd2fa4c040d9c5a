// The likelihood of the GARCH-type regression models under conditionally
// Normal errors, with its analytic gradient: one pass over the series
// computes e(t), h(t), f = sum 0.5 (ln h(t) + e(t)^2 / h(t)) and the
// derivatives D(t) = dh(t)/dparam by their recursion
//   D(t) = (direct derivative of the terms of h(t)) + sum_j beta(j) D(t-j),
// with D(s) = 0 before the sample.  The history sum is added to every
// component, the mean and regression coefficients included, at every t:
// those coefficients move e(s) for every s, so h(t-j) depends on them as
// soon as t - j reaches into the sample.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundation/elementary.h"
#include "linalg/services.h"
#include "timeseries/garch/internal.h"

namespace qel {

namespace {

int spare_elements(GarchKind kind) { return kind == GarchKind::kAsymmetricI ? 1 : 2; }

// The variance parameters a0, a(1..q), beta(1..p) and gamma when present.
std::int64_t variance_parameters(const QelGarchModel &m) { return 1 + static_cast<std::int64_t>(m.q) + m.p + m.asym; }

// The innovation term of one lag and its derivatives with respect to a(i),
// gamma and e(t-i), for a lag inside the sample.
struct LagTerm {
  double value, d_alpha, d_gamma, d_e;
};

LagTerm lag_term(GarchKind kind, double alpha, double gamma, double e) {
  switch (kind) {
    case GarchKind::kAsymmetricI: {
      const double s = e + gamma;
      return {alpha * s * s, s * s, 2.0 * alpha * s, 2.0 * alpha * s};
    }
    case GarchKind::kAsymmetricII: {
      // (|e| + gamma e)^2 = (c e)^2 with c = gamma + 1 for e >= 0 and
      // gamma - 1 for e < 0.
      const double c = e >= 0.0 ? gamma + 1.0 : gamma - 1.0;
      const double ce = c * e;
      return {alpha * ce * ce, ce * ce, 2.0 * alpha * c * e * e, 2.0 * alpha * c * c * e};
    }
    case GarchKind::kGjr:
    default: {
      const double s = e < 0.0 ? 1.0 : 0.0;
      const double w = alpha + gamma * s;
      return {w * e * e, e * e, s * e * e, 2.0 * w * e};
    }
  }
}

// The same for a lag before the sample, where the term stands on h0.
LagTerm presample_term(GarchKind kind, double alpha, double gamma, double h0) {
  if (kind == GarchKind::kAsymmetricII) {
    const double scale = 1.0 + gamma * gamma;
    return {alpha * scale * h0, scale * h0, 2.0 * gamma * alpha * h0, 0.0};
  }
  return {alpha * h0, h0, 0.0, 0.0};
}

}  // namespace

GarchLayout qel_garch_layout(GarchKind kind, const QelGarchModel &m) {
  const std::int64_t num = m.num;
  const std::int64_t npar = qel_garch_npar(m);
  GarchLayout l{};
  l.y = 0;
  l.h0 = num;
  l.x = l.h0 + 1 + spare_elements(kind);
  l.resid = l.x + num * m.nreg;
  l.condvar = l.resid + num;
  l.se = l.condvar + num;
  l.cov = l.se + npar;
  l.info = l.cov + npar * npar;
  l.dhist = l.info + npar * npar;
  l.hhist = l.dhist + npar * npar;
  // One element beyond the variance history is kept free, so that the block
  // is num*nreg + 3 num + 2 + spare + npar + 3 npar^2 + (variance parameters)
  // doubles.
  l.total = l.hhist + variance_parameters(m) + 1;
  return l;
}

void qel_garch_load(GarchKind kind, const QelGarchModel &m, const double *y, const double *x, int tdx, double h0,
                    double *work) {
  const GarchLayout l = qel_garch_layout(kind, m);
  std::copy(y, y + m.num, work + l.y);
  work[l.h0] = h0;
  for (int k = 0; k < m.nreg; ++k)
    for (int t = 0; t < m.num; ++t)
      work[l.x + static_cast<std::int64_t>(k) * m.num + t] = x[static_cast<std::ptrdiff_t>(t) * tdx + k];
}

double qel_garch_pass(GarchKind kind, QelGarchModel *m, const double *param, double *work, double *g) {
  const GarchLayout l = qel_garch_layout(kind, *m);
  const int num = m->num, q = m->q, p = m->p, nreg = m->nreg;
  const std::int64_t npar = qel_garch_npar(*m);
  const std::int64_t nvar = variance_parameters(*m);
  const std::int64_t ig = 1 + static_cast<std::int64_t>(q) + p;  // gamma, when present
  const std::int64_t imu = nvar;                                   // mu, when present
  const std::int64_t ib = nvar + m->mn;                            // b(1)
  const double gamma = m->asym == 1 ? param[ig] : 0.0;
  const double mu = m->mn == 1 ? param[imu] : 0.0;
  const double *y = work + l.y;
  const double h0 = work[l.h0];
  const double *xc = work + l.x;
  double *e = work + l.resid;
  double *h = work + l.condvar;
  double *dh = work + l.dhist;   // column j (npar values) for t - j
  double *hh = work + l.hhist;   // h(t-1), h(t-2), ...
  double *info = work + l.info;  // column-major, npar by npar
  const bool final_pass = m->final_pass == 1;
  auto xat = [&](int t, int k) { return xc[static_cast<std::int64_t>(k) * num + t]; };

  for (int t = 0; t < num; ++t) {
    double s = y[t] - mu;
    for (int k = 0; k < nreg; ++k) s -= param[ib + k] * xat(t, k);
    e[t] = s;
  }
  std::fill(g, g + npar, 0.0);
  std::fill(dh, dh + npar * (static_cast<std::int64_t>(p) + 1), 0.0);
  std::fill(hh, hh + std::max(p, 1), h0);
  if (final_pass) std::fill(info, info + npar * npar, 0.0);

  double f = 0.0;
  for (int t = 0; t < num; ++t) {
    // Shift the derivative history one column towards the older end.
    for (int j = p; j >= 1; --j) std::copy(dh + (j - 1) * npar, dh + j * npar, dh + j * npar);
    double *d = dh;
    std::fill(d, d + npar, 0.0);

    double ht = param[0];
    d[0] = 1.0;
    for (int i = 1; i <= q; ++i) {
      const double alpha = param[i];
      if (t - i >= 0) {
        const double ei = e[t - i];
        const LagTerm term = lag_term(kind, alpha, gamma, ei);
        ht += term.value;
        d[i] += term.d_alpha;
        if (m->asym == 1) d[ig] += term.d_gamma;
        if (m->mn == 1) d[imu] -= term.d_e;
        for (int k = 0; k < nreg; ++k) d[ib + k] -= term.d_e * xat(t - i, k);
      } else {
        const LagTerm term = presample_term(kind, alpha, gamma, h0);
        ht += term.value;
        d[i] += term.d_alpha;
        if (m->asym == 1) d[ig] += term.d_gamma;
      }
    }
    for (int j = 1; j <= p; ++j) {
      const double beta = param[q + j];
      ht += beta * hh[j - 1];
      d[q + j] += hh[j - 1];
      const double *dj = dh + static_cast<std::int64_t>(j) * npar;
      for (std::int64_t c = 0; c < npar; ++c) d[c] += beta * dj[c];
    }
    h[t] = ht;
    for (int j = p - 1; j >= 1; --j) hh[j] = hh[j - 1];
    if (p > 0) hh[0] = ht;

    const double et = e[t];
    const double ratio = et * et / ht;
    f += 0.5 * (math::log(ht) + ratio);
    const double factor = 0.5 * (1.0 - ratio) / ht;
    for (std::int64_t c = 0; c < npar; ++c) g[c] += factor * d[c];
    if (m->mn == 1) g[imu] -= et / ht;
    for (int k = 0; k < nreg; ++k) g[ib + k] -= et * xat(t, k) / ht;

    if (final_pass) {
      // w D D' in both blocks, z z' / h in the mean block; no cross terms.
      const double w = 0.5 * ratio / (ht * ht);
      for (std::int64_t c = 0; c < nvar; ++c)
        for (std::int64_t r = 0; r < nvar; ++r) info[c * npar + r] += w * d[r] * d[c];
      for (std::int64_t c = nvar; c < npar; ++c) {
        const double zc = c == imu && m->mn == 1 ? 1.0 : xat(t, static_cast<int>(c - ib));
        for (std::int64_t r = nvar; r < npar; ++r) {
          const double zr = r == imu && m->mn == 1 ? 1.0 : xat(t, static_cast<int>(r - ib));
          info[c * npar + r] += w * d[r] * d[c] + zr * zc / ht;
        }
      }
    }
  }

  if (final_pass) {
    double *cov = work + l.cov;
    std::copy(info, info + npar * npar, cov);
    const int n = static_cast<int>(npar);
    // A matrix with a NaN or infinite element is not positive definite;
    // not every LAPACK's Cholesky factorisation notices a NaN pivot, so the
    // test is made here.
    int status = std::all_of(cov, cov + npar * npar, [](double v) { return std::isfinite(v); }) ? 0 : 1;
    if (status == 0) dpotrf_("U", &n, cov, &n, &status, 1);
    if (status == 0) dpotri_("U", &n, cov, &n, &status, 1);
    m->status = status;
    if (status == 0) {
      for (std::int64_t c = 0; c < npar; ++c)
        for (std::int64_t r = c + 1; r < npar; ++r) cov[c * npar + r] = cov[r * npar + c];
      for (std::int64_t c = 0; c < npar; ++c) work[l.se + c] = std::sqrt(cov[c * npar + c]);
    }
  }
  return f;
}

namespace {

void objective(GarchKind kind, const double x[], double *objf, double g[], QelCallContext *comm) {
  auto *model = static_cast<QelGarchModel *>(comm->user[1]);
  auto *work = static_cast<double *>(comm->user[2]);
  *objf = qel_garch_pass(kind, model, x, work, g);
}

}  // namespace

void qel_garch_objective_asym1(int, const double x[], double *objf, double g[], QelCallContext *comm) {
  objective(GarchKind::kAsymmetricI, x, objf, g, comm);
}
void qel_garch_objective_asym2(int, const double x[], double *objf, double g[], QelCallContext *comm) {
  objective(GarchKind::kAsymmetricII, x, objf, g, comm);
}
void qel_garch_objective_gjr(int, const double x[], double *objf, double g[], QelCallContext *comm) {
  objective(GarchKind::kGjr, x, objf, g, comm);
}

}  // namespace qel
