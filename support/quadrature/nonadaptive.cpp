// qel_quad_nonadaptive: a smooth integrand over a finite interval by the
// nested rules of 21, 43 and 87 points (the 10-point Gauss rule inside the
// 21-point Kronrod rule, and Patterson's two extensions), stopping at the
// first whose error estimate meets the accuracy.  Every rule reuses the
// function values of the rules before it through the kept pair sums.
#include <algorithm>
#include <cmath>

#include "foundation/elementary.h"
#include "foundation/services.h"
#include "support/quadrature/internal.h"
#include "support/quadrature/patterson_rules.h"

namespace qel {

void qel_quad_nonadaptive(QuadUserFunction F, QuadEvaluator4 ev, const double *a, const double *b,
                          const double *epsabs, const double *epsrel, double *result, double *abserr, void *u1,
                          void *u2, void *u3, void *u4) {
  using namespace quad;
  const double eps = qel_machine_precision();
  const double uflow = qel_safe_range();
  auto value = [&](double x) { return ev(F, &x, u1, u2, u3, u4); };

  *result = 0.0;
  *abserr = 0.0;
  const double h = (*b - *a) / 2.0;
  const double abs_h = std::fabs(h);
  const double c = (*a + *b) / 2.0;
  const double fc = value(c);

  // The error estimate of a stage, scaled by the 21-point stage's
  // estimates of the integrals of |f| and |f - mean|; true when it meets
  // the accuracy.
  double resabs = 0.0;
  double resasc = 0.0;
  auto accept = [&](double estimate) {
    *abserr = estimate;
    if (resasc != 0.0 && *abserr != 0.0) *abserr = resasc * std::min(1.0, math::pow(200.0 * *abserr / resasc, 1.5));
    if (resabs > uflow / (50.0 * eps)) *abserr = std::max(50.0 * eps * resabs, *abserr);
    return *abserr <= std::max(*epsabs, *epsrel * std::fabs(*result));
  };

  // 21 points.
  double pairs[21];
  double f_upper[10];
  double f_lower[10];
  double res10 = 0.0;
  double res21 = kQngW21b[5] * fc;
  resabs = kQngW21b[5] * std::fabs(fc);
  for (int k = 0; k < 5; ++k) {
    const double f1 = value(c + h * kQngX1[k]);
    const double f2 = value(c - h * kQngX1[k]);
    const double s = f1 + f2;
    res10 += kQngW10[k] * s;
    res21 += kQngW21a[k] * s;
    resabs += kQngW21a[k] * (std::fabs(f1) + std::fabs(f2));
    pairs[k] = s;
    f_upper[k] = f1;
    f_lower[k] = f2;
  }
  for (int k = 0; k < 5; ++k) {
    const double f1 = value(c + h * kQngX2[k]);
    const double f2 = value(c - h * kQngX2[k]);
    const double s = f1 + f2;
    res21 += kQngW21b[k] * s;
    resabs += kQngW21b[k] * (std::fabs(f1) + std::fabs(f2));
    pairs[5 + k] = s;
    f_upper[5 + k] = f1;
    f_lower[5 + k] = f2;
  }
  *result = res21 * h;
  resabs *= abs_h;
  const double mean = res21 / 2.0;
  resasc = kQngW21b[5] * std::fabs(fc - mean);
  for (int k = 0; k < 5; ++k)
    resasc += kQngW21a[k] * (std::fabs(f_upper[k] - mean) + std::fabs(f_lower[k] - mean));
  for (int k = 0; k < 5; ++k)
    resasc += kQngW21b[k] * (std::fabs(f_upper[5 + k] - mean) + std::fabs(f_lower[5 + k] - mean));
  resasc *= abs_h;
  if (accept(std::fabs((res21 - res10) * h))) return;

  // 43 points.
  double res43 = kQngW43b[11] * fc;
  for (int k = 0; k < 10; ++k) res43 += kQngW43a[k] * pairs[k];
  for (int k = 0; k < 11; ++k) {
    const double f1 = value(c + h * kQngX3[k]);
    const double s = f1 + value(c - h * kQngX3[k]);
    pairs[10 + k] = s;
    res43 += kQngW43b[k] * s;
  }
  *result = res43 * h;
  if (accept(std::fabs((res43 - res21) * h))) return;

  // 87 points.
  double res87 = kQngW87b[22] * fc;
  for (int k = 0; k < 21; ++k) res87 += kQngW87a[k] * pairs[k];
  for (int k = 0; k < 22; ++k) {
    const double f1 = value(c + h * kQngX4[k]);
    res87 += kQngW87b[k] * (f1 + value(c - h * kQngX4[k]));
  }
  *result = res87 * h;
  accept(std::fabs((res87 - res43) * h));
}

}  // namespace qel
