// Objectives and exact Hessians of Hock-Schittkowski problems 1, 3, 4, 5,
// 38 and 45 for the tests of the bound-constrained minimiser, with knobs
// that spoil one gradient or Hessian element or stop the run.
#pragma once

#include <cmath>
#include <cstring>

#include "optim/internal.h"

namespace qel::optim_test {

// Settings and counters for one run, reached through comm->user[0]. The counters are incremented
// before they are compared, so they are 1-based. A knob left at -1 never matches a count and does
// nothing.
struct HsSetup {
  const char *name = "HS1";
  int wrong_gradient = -1;     // this gradient element is doubled
  int wrong_hessian_diag = -1; // this diagonal element is doubled
  int wrong_hessian_low = -1;  // this packed lower element gets +5
  int stop_at_objective = -1;  // the objective call (1-based) that sets flag -7
  int stop_at_hessian = -1;    // the Hessian call (1-based) that sets flag -3
  int objective_calls = 0;
  int hessian_calls = 0;
};

// The caller must have stored a pointer to an HsSetup in comm->user[0] before the first callback.
inline HsSetup *hs_of(QelCallContext *comm) { return static_cast<HsSetup *>(comm->user[0]); }

// Fills f, the gradient g, the Hessian diagonal hd and the packed strictly lower triangle hl. Any
// name that is not matched falls through to HS45, and the buffers hold at most five variables.
inline void hs_values(const char *name, const double *x, double *f, double *g, double *hd, double *hl) {
  if (std::strcmp(name, "HS1") == 0) {
    // Rosenbrock residual: f = 100 t^2 + (1 - x0)^2, so d2f/dx1dx0 = -400 x0.
    const double t = x[1] - x[0] * x[0];
    *f = 100 * t * t + (1 - x[0]) * (1 - x[0]);
    g[0] = -400 * x[0] * t - 2 * (1 - x[0]);
    g[1] = 200 * t;
    hd[0] = 1200 * x[0] * x[0] - 400 * x[1] + 2;
    hd[1] = 200;
    hl[0] = -400 * x[0];
  } else if (std::strcmp(name, "HS3") == 0) {
    const double t = x[1] - x[0];
    *f = x[1] + 1e-5 * t * t;
    g[0] = -2e-5 * t;
    g[1] = 1 + 2e-5 * t;
    hd[0] = hd[1] = 2e-5;
    hl[0] = -2e-5;
  } else if (std::strcmp(name, "HS4") == 0) {
    *f = std::pow(x[0] + 1, 3) / 3 + x[1];
    g[0] = (x[0] + 1) * (x[0] + 1);
    g[1] = 1;
    hd[0] = 2 * (x[0] + 1);
    hd[1] = 0;
    hl[0] = 0;
  } else if (std::strcmp(name, "HS5") == 0) {
    const double s = std::sin(x[0] + x[1]), c = std::cos(x[0] + x[1]);
    *f = s + (x[0] - x[1]) * (x[0] - x[1]) - 1.5 * x[0] + 2.5 * x[1] + 1;
    g[0] = c + 2 * (x[0] - x[1]) - 1.5;
    g[1] = c - 2 * (x[0] - x[1]) + 2.5;
    hd[0] = hd[1] = -s + 2;
    hl[0] = -s - 2;
  } else if (std::strcmp(name, "HS38") == 0) {
    const double a = x[0], b = x[1], c = x[2], d = x[3];
    *f = 100 * (b - a * a) * (b - a * a) + (1 - a) * (1 - a) + 90 * (d - c * c) * (d - c * c) + (1 - c) * (1 - c) +
         10.1 * ((b - 1) * (b - 1) + (d - 1) * (d - 1)) + 19.8 * (b - 1) * (d - 1);
    g[0] = -400 * a * (b - a * a) - 2 * (1 - a);
    g[1] = 200 * (b - a * a) + 20.2 * (b - 1) + 19.8 * (d - 1);
    g[2] = -360 * c * (d - c * c) - 2 * (1 - c);
    g[3] = 180 * (d - c * c) + 20.2 * (d - 1) + 19.8 * (b - 1);
    hd[0] = 1200 * a * a - 400 * b + 2;
    hd[1] = 220.2;
    hd[2] = 1080 * c * c - 360 * d + 2;
    hd[3] = 200.2;
    // (1,0) (2,0) (2,1) (3,0) (3,1) (3,2)
    hl[0] = -400 * a;
    hl[1] = 0;
    hl[2] = 0;
    hl[3] = 0;
    // Packed index 4 is element (3,1), the cross term 19.8 (b - 1)(d - 1), which differentiates to
    // 19.8.
    hl[4] = 19.8;
    hl[5] = -360 * c;
  } else {  // HS45
    double p = 1;
    for (int i = 0; i < 5; ++i) p *= x[i];
    *f = 2 - p / 120;
    for (int i = 0; i < 5; ++i) {
      double q = 1;
      for (int j = 0; j < 5; ++j)
        if (j != i) q *= x[j];
      g[i] = -q / 120;
      hd[i] = 0;
    }
    // f is linear in each variable, so each diagonal entry is 0. Element (i,j) is minus the
    // product of the other three variables over 120, stored at packed offset (i,j) with i > j.
    for (int i = 1; i < 5; ++i)
      for (int j = 0; j < i; ++j) {
        double q = 1;
        for (int m = 0; m < 5; ++m)
          if (m != i && m != j) q *= x[m];
        hl[qel_packed_offset(i, j)] = -q / 120;
      }
  }
}

inline void hs_objective(int n, const double x[], double *objf, double g[], QelCallContext *comm) {
  HsSetup *u = hs_of(comm);
  // The stop test comes before evaluation, so the stopped call leaves objf and g unset and only
  // sets flag -7.
  if (++u->objective_calls == u->stop_at_objective) {
    comm->flag = -7;
    return;
  }
  double gg[5], hd[5], hl[10];
  hs_values(u->name, x, objf, gg, hd, hl);
  // Only the chosen gradient element is spoilt; objf stays exact, so a derivative check sees a
  // mismatch.
  for (int j = 0; j < n; ++j) g[j] = gg[j] * (j == u->wrong_gradient ? 2.0 : 1.0);
}

inline void hs_hessian(int n, const double x[], double hesl[], double hesd[], QelCallContext *comm) {
  HsSetup *u = hs_of(comm);
  if (++u->hessian_calls == u->stop_at_hessian) {
    comm->flag = -3;
    return;
  }
  double f, gg[5], hd[5], hl[10];
  hs_values(u->name, x, &f, gg, hd, hl);
  for (int j = 0; j < n; ++j) hesd[j] = hd[j] * (j == u->wrong_hessian_diag ? 2.0 : 1.0);
  // Writes n(n-1)/2 packed elements: 1 for n = 2 and 10 for n = 5, which fits hl.
  for (int j = 0; j < n * (n - 1) / 2; ++j) hesl[j] = hl[j] + (j == u->wrong_hessian_low ? 5.0 : 0.0);
}

}  // namespace qel::optim_test
