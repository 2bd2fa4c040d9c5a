// Hock-Schittkowski problems 6, 21, 35, 43, 71 and 76 for the tests of the
// SQP solver: objectives, gradients, nonlinear constraints and their
// Jacobians, with knobs that leave derivatives to the solver, spoil one
// gradient element or stop the run from a user function.
#pragma once

#include <cmath>
#include <cstring>

#include "optim/internal.h"

namespace qel::optim_test {

struct SqpSetup {
  const char *name = "HS71";
  bool omit_gradient = false;   // leave every gradient element unset
  bool omit_jacobian = false;   // leave every Jacobian element unset
  int wrong_gradient = -1;      // this gradient element has its sign changed
  int stop_at_objective = -1;   // the objective call (1-based) that sets flag -3
  int stop_at_constraint = -1;  // the constraint call (1-based) that sets flag -5
  int objective_calls = 0;
  int constraint_calls = 0;
};

// The setup of runs without a call context of the caller's.
inline SqpSetup &sqp_default_setup() {
  static SqpSetup setup;
  return setup;
}

inline SqpSetup *sqp_of(QelCallContext *comm) {
  return comm->user[0] != nullptr ? static_cast<SqpSetup *>(comm->user[0]) : &sqp_default_setup();
}

inline void sqp_values(const char *name, const double *x, double *f, double *g) {
  if (std::strcmp(name, "HS6") == 0) {
    *f = (1 - x[0]) * (1 - x[0]);
    g[0] = -2 * (1 - x[0]);
    g[1] = 0;
  } else if (std::strcmp(name, "HS21") == 0) {
    *f = 0.01 * x[0] * x[0] + x[1] * x[1] - 100;
    g[0] = 0.02 * x[0];
    g[1] = 2 * x[1];
  } else if (std::strcmp(name, "HS35") == 0) {
    *f = 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * x[0] * x[0] + 2 * x[1] * x[1] + x[2] * x[2] + 2 * x[0] * x[1] +
         2 * x[0] * x[2];
    g[0] = -8 + 4 * x[0] + 2 * x[1] + 2 * x[2];
    g[1] = -6 + 4 * x[1] + 2 * x[0];
    g[2] = -4 + 2 * x[2] + 2 * x[0];
  } else if (std::strcmp(name, "HS43") == 0) {
    *f = x[0] * x[0] + x[1] * x[1] + 2 * x[2] * x[2] + x[3] * x[3] - 5 * x[0] - 5 * x[1] - 21 * x[2] + 7 * x[3];
    g[0] = 2 * x[0] - 5;
    g[1] = 2 * x[1] - 5;
    g[2] = 4 * x[2] - 21;
    g[3] = 2 * x[3] + 7;
  } else if (std::strcmp(name, "HS71") == 0) {
    *f = x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];
    g[0] = x[3] * (2 * x[0] + x[1] + x[2]);
    g[1] = x[0] * x[3];
    g[2] = x[0] * x[3] + 1;
    g[3] = x[0] * (x[0] + x[1] + x[2]);
  } else {  // HS76
    *f = x[0] * x[0] + 0.5 * x[1] * x[1] + x[2] * x[2] + 0.5 * x[3] * x[3] - x[0] * x[2] + x[2] * x[3] - x[0] -
         3 * x[1] + x[2] - x[3];
    g[0] = 2 * x[0] - x[2] - 1;
    g[1] = x[1] - 3;
    g[2] = 2 * x[2] - x[0] + x[3] + 1;
    g[3] = x[3] + x[2] - 1;
  }
}

// Constraint values and Jacobian rows (row stride n).
inline void sqp_constraints(const char *name, int n, const double *x, double *c, double *jac) {
  auto row = [&](int i) { return jac + i * n; };
  if (std::strcmp(name, "HS6") == 0) {
    c[0] = 10 * (x[1] - x[0] * x[0]);
    row(0)[0] = -20 * x[0];
    row(0)[1] = 10;
  } else if (std::strcmp(name, "HS43") == 0) {
    const double a = x[0], b = x[1], d = x[2], e = x[3];
    c[0] = 8 - a * a - b * b - d * d - e * e - a + b - d + e;
    c[1] = 10 - a * a - 2 * b * b - d * d - 2 * e * e + a + e;
    c[2] = 5 - 2 * a * a - b * b - d * d - 2 * a + b + e;
    const double j[3][4] = {{-2 * a - 1, -2 * b + 1, -2 * d - 1, -2 * e + 1},
                            {-2 * a + 1, -4 * b, -2 * d, -4 * e + 1},
                            {-4 * a - 2, -2 * b + 1, -2 * d, 1}};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 4; ++k) row(i)[k] = j[i][k];
  } else if (std::strcmp(name, "HS71") == 0) {
    c[0] = x[0] * x[1] * x[2] * x[3];
    c[1] = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3];
    row(0)[0] = x[1] * x[2] * x[3];
    row(0)[1] = x[0] * x[2] * x[3];
    row(0)[2] = x[0] * x[1] * x[3];
    row(0)[3] = x[0] * x[1] * x[2];
    for (int k = 0; k < 4; ++k) row(1)[k] = 2 * x[k];
  }
}

inline void sqp_objective(int n, const double x[], double *objf, double g[], QelCallContext *comm) {
  SqpSetup *u = sqp_of(comm);
  if (++u->objective_calls == u->stop_at_objective) {
    comm->flag = -3;
    return;
  }
  double gg[4];
  sqp_values(u->name, x, objf, gg);
  if (comm->flag == 0 || u->omit_gradient) return;
  for (int j = 0; j < n; ++j) g[j] = gg[j] * (j == u->wrong_gradient ? -1.0 : 1.0);
}

inline void sqp_constraint(int n, int ncnlin, const int needc[], const double x[], double conf[], double conjac[],
                           QelCallContext *comm) {
  SqpSetup *u = sqp_of(comm);
  if (++u->constraint_calls == u->stop_at_constraint) {
    comm->flag = -5;
    return;
  }
  double c[3], jac[12];
  sqp_constraints(u->name, n, x, c, jac);
  for (int i = 0; i < ncnlin; ++i) {
    if (needc[i] == 0) continue;
    conf[i] = c[i];
    if (comm->flag == 0 || u->omit_jacobian) continue;
    for (int j = 0; j < n; ++j) conjac[i * n + j] = jac[i * n + j];
  }
}

}  // namespace qel::optim_test
