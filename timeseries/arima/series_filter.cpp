// The filtering engine shared by the ARIMA filter (G13BAF) and the
// transfer-function filter (G13BBF).
//
// Without a model of the series, the convolution stages run over the
// series in place, each leaving its span at the start undefined (set to 0),
// and the recursive stages start from zero pre-sample values.
//
// With a model of the series, the series is first extended backwards by m
// back-forecasts: the model's autoregressive and differencing operators
// multiplied out, A(B) = 1 + a1 B + ... + aK' B^K', run backwards in time,
// x(t) = cb - a1 x(t+1) - ... - aK' x(t+K'), cb the backward constant.
// The K' back-forecasts nearest the start and the nrec pre-sample values of
// the filter's recursive operator R(B) = 1 - r1 B - ... form one linear
// system of order K' + nrec: its first K' rows carry the bands of A (the
// unknown back-forecasts on the left, the observed values and cb on the
// right), its last nrec rows the bands of R with its lag-0 coefficient 1
// on the diagonal, the pre-sample values held at the level of the filtered
// series.  It is solved by LU factorisation (F04ARF); further back-forecasts
// follow from the recursion, their inner products in doubled precision
// (X03AAF).  The filter then runs over the extended series, so that every
// one of the ny filtered values is defined.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "linalg/services.h"
#include "support/services.h"
#include "timeseries/arima/internal.h"

namespace qel {
namespace {

// p(B) := p(B) (1 - c1 B^lag - ... - ccount B^(count lag)), p held as its
// coefficients p1..pdeg after an implicit p0 = 1; returns the new degree.
std::int64_t multiply_operator(double *p, std::int64_t deg, const double *c, std::int64_t count, std::int64_t lag) {
  const std::int64_t top = deg + count * lag;
  for (std::int64_t i = deg + 1; i <= top; ++i) p[i - 1] = 0.0;
  for (std::int64_t i = top; i >= 1; --i) {
    double v = p[i - 1];
    for (std::int64_t j = 1; j <= count; ++j) {
      const std::int64_t at = i - j * lag;
      if (at < 0) break;
      v -= c[j - 1] * (at == 0 ? 1.0 : p[at - 1]);
    }
    p[i - 1] = v;
  }
  return top;
}

// The convolution stages over x(0..n-1) from `start`; returns the new start.
std::int64_t convolve(double *x, std::int64_t n, std::int64_t start, const FilterStage &st) {
  const std::int64_t span = st.delay + st.count * st.lag;
  for (std::int64_t t = n - 1; t >= start + span; --t) {
    double v = st.lead * x[t - st.delay];
    for (std::int64_t j = 1; j <= st.count; ++j) v -= st.coef[j - 1] * x[t - st.delay - j * st.lag];
    x[t] = v;
  }
  return start + span;
}

const double kUnit = 1.0;

}  // namespace

std::int64_t qel_series_operator_degree(const int *o) {
  return static_cast<std::int64_t>(o[0]) + static_cast<std::int64_t>(o[6]) * o[3] + o[1] +
         static_cast<std::int64_t>(o[6]) * o[4];
}

double qel_backward_constant(const SeriesModel &model) {
  const int *o = model.orders;
  double phi1 = 1.0;
  for (int j = 0; j < o[0]; ++j) phi1 -= model.phi[j];
  double bigphi1 = 1.0;
  for (int j = 0; j < o[3]; ++j) bigphi1 -= model.bigphi[j];
  const double c = model.constant * phi1 * bigphi1;
  return (static_cast<std::int64_t>(o[1]) + o[4]) % 2 == 1 ? -c : c;
}

FilterOutcome qel_filter_series(double *b, std::int64_t ny, std::int64_t nb, const FilterStage *stages,
                                int nstages, const RecursiveStage *recursions, int nrecursions) {
  std::int64_t start = 0;
  for (int i = 0; i < nstages; ++i) {
    for (std::int64_t r = 0; r < stages[i].repeat; ++r) {
      if (start + stages[i].delay + stages[i].count * stages[i].lag >= ny) return FilterOutcome::kTooShort;
      start = convolve(b, ny, start, stages[i]);
    }
  }
  for (std::int64_t t = 0; t < start; ++t) b[t] = 0.0;
  for (int i = 0; i < nrecursions; ++i) {
    const RecursiveStage &r = recursions[i];
    for (std::int64_t t = start; t < ny; ++t) {
      double v = b[t];
      for (std::int64_t j = 1; j <= r.count && t - j * r.lag >= start; ++j) v += r.coef[j - 1] * b[t - j * r.lag];
      b[t] = v;
    }
  }
  for (std::int64_t t = ny; t < nb; ++t) b[t] = 0.0;
  return FilterOutcome::kDone;
}

FilterOutcome qel_filter_extended(const double *y, std::int64_t ny, std::int64_t m, double *b, std::int64_t nb,
                                  const SeriesModel &model, const FilterStage *stages, int nstages,
                                  const RecursiveStage *recursions, int nrecursions, double level, double *wa) {
  if (m == 0) {
    // Nothing precedes the first filtered value: no back-forecasts.
    std::memcpy(b, y, static_cast<std::size_t>(ny) * sizeof(double));
    return qel_filter_series(b, ny, nb, stages, nstages, nullptr, 0);
  }
  const std::int64_t kp = qel_series_operator_degree(model.orders);
  if (ny < kp) return FilterOutcome::kTooShort;
  std::int64_t nrec = 0;
  for (int i = 0; i < nrecursions; ++i) nrec += recursions[i].count * recursions[i].lag;
  const std::int64_t k = kp + nrec;
  const double cb = qel_backward_constant(model);

  // The operators, multiplied out, in b(0..k-1) while the system is built:
  // b holds ny + m >= K' + nrec elements.
  const int *o = model.orders;
  double *a = b;
  std::int64_t deg = 0;
  deg = multiply_operator(a, deg, model.phi, o[0], 1);
  deg = multiply_operator(a, deg, model.bigphi, o[3], o[6]);
  for (int j = 0; j < o[1]; ++j) deg = multiply_operator(a, deg, &kUnit, 1, 1);
  for (int j = 0; j < o[4]; ++j) deg = multiply_operator(a, deg, &kUnit, 1, o[6]);
  double *r = b + kp;
  std::int64_t rdeg = 0;
  for (int i = 0; i < nrecursions; ++i)
    rdeg = multiply_operator(r, rdeg, recursions[i].coef, recursions[i].count, recursions[i].lag);
  // R(B) = 1 + p1 B + ... is the recursion a(t) = v(t) - p1 a(t-1) - ...
  for (std::int64_t j = 0; j < nrec; ++j) r[j] = -r[j];

  double *sol = wa + k * k;
  if (k > 0) {
    double *mat = wa;
    for (std::int64_t i = 0; i < k * (k + 1); ++i) mat[i] = 0.0;
    // Rows 1..K': x(-i) + sum_{j<i} a_j x(-(i-j)) = cb - sum_{j>=i} a_j y(j-i).
    for (std::int64_t i = 1; i <= kp; ++i) {
      mat[(i - 1) + (i - 1) * k] = 1.0;
      double rhs = cb;
      for (std::int64_t j = 1; j <= kp; ++j) {
        if (j < i)
          mat[(i - 1) + (i - j - 1) * k] = a[j - 1];
        else
          rhs -= a[j - 1] * y[j - i];
      }
      sol[i - 1] = rhs;
    }
    // Rows K'+1..K'+nrec: e(j) - sum_l r_l e(j+l) = level (1 - sum_l r_l),
    // e(j) the filtered value j steps before the first one computed.
    for (std::int64_t j = 1; j <= nrec; ++j) {
      const std::int64_t row = kp + j - 1;
      mat[row + row * k] = 1.0;
      double sum = 1.0;
      for (std::int64_t l = 1; l <= nrec - j; ++l) {
        mat[row + (row + l) * k] = -r[l - 1];
        sum -= r[l - 1];
      }
      sol[row] = level * sum;
    }
    const int n = static_cast<int>(k);
    QelCodedError inner = {};
    int ifail = 1;
    F04ARF(mat, &n, sol, &n, sol, sol + k, inner, kCodedErrorLength, &ifail);
    if (ifail != 0) return FilterOutcome::kSingular;
    // The factorisation is done with its pivots: their place keeps the
    // operators while b receives the extended series.
    std::memcpy(sol + k, b, static_cast<std::size_t>(k) * sizeof(double));
  }
  const double *alpha = sol + k;
  const double *rec = alpha + kp;

  const std::int64_t n = ny + m;
  std::memcpy(b + m, y, static_cast<std::size_t>(ny) * sizeof(double));
  for (std::int64_t i = 1; i <= kp && i <= m; ++i) b[m - i] = sol[i - 1];
  const int kpi = static_cast<int>(kp);
  const int one = 1;
  const int sw = 0;
  const double zero = 0.0;
  for (std::int64_t t = m - kp - 1; t >= 0; --t) {
    double d1 = 0.0;
    double d2 = 0.0;
    if (kp > 0) {
      QelCodedError inner = {};
      int ifail = 1;
      X03AAF(alpha, &kpi, b + t + 1, &kpi, &kpi, &one, &one, &zero, &zero, &d1, &d2, &sw, inner,
             kCodedErrorLength, &ifail);
    }
    b[t] = cb - (d1 + d2);
  }

  std::int64_t start = 0;
  for (int i = 0; i < nstages; ++i)
    for (std::int64_t r = 0; r < stages[i].repeat; ++r) start = convolve(b, n, start, stages[i]);
  for (std::int64_t t = start; t < n; ++t) {
    double v = b[t];
    for (std::int64_t j = 1; j <= nrec; ++j) {
      const std::int64_t at = t - j;
      v += rec[j - 1] * (at >= start ? b[at] : sol[kp + (start - at) - 1]);
    }
    b[t] = v;
  }
  std::memmove(b, b + m, static_cast<std::size_t>(ny) * sizeof(double));
  for (std::int64_t t = ny; t < nb; ++t) b[t] = 0.0;
  return FilterOutcome::kDone;
}

bool qel_arima_operators_pass(const int *orders, const double *par, double *scratch, double tol) {
  const std::int64_t counts[4] = {orders[0], orders[2], orders[3], orders[5]};
  const bool moving_average[4] = {false, true, false, true};
  double *c = scratch;
  std::copy(par, par + counts[0] + counts[1] + counts[2] + counts[3], scratch);
  for (int i = 0; i < 4; ++i) {
    const OperatorRegion region = qel_operator_region(c, counts[i], tol);
    if (region == OperatorRegion::kOutside || (moving_average[i] && region == OperatorRegion::kOnCircle))
      return false;
    c += counts[i];
  }
  return true;
}

}  // namespace qel
