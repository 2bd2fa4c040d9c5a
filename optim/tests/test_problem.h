// The small problem of the tests of difference estimates and derivative
// checks, with user functions that can leave elements unset, return wrong
// elements, record the points they are called at and stop the run:
//   f(x)  = exp(x0) + x0 x1^3 + sin(x2) + 3     (x3 does not enter)
//   c0(x) = x0^2 + x1 x2
//   c1(x) = exp(x1) - x3 + x0 x2^2
// and a separable quadratic q(x) = sum (i + 1) x_i^2 + x0 x1 for checks.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "optim/internal.h"

namespace qel::optim_test {

struct UserSetup {
  int n = 4;
  bool quadratic = false;
  bool give_g[4] = {true, true, true, true};
  bool give_j[8] = {true, true, true, true, true, true, true, true};
  double g_factor[4] = {1, 1, 1, 1};
  double j_factor[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  int stop_at_call = -1;  // the call (1-based, objective and constraints) that stops
  int calls = 0;
  int objective_calls = 0;
  std::vector<std::array<double, 4>> points;
};

inline UserSetup *setup_of(QelCallContext *comm) { return static_cast<UserSetup *>(comm->user[0]); }

inline bool count_call(UserSetup *u, int n, const double x[], QelCallContext *comm) {
  std::array<double, 4> p{};
  for (int j = 0; j < n && j < 4; ++j) p[j] = x[j];
  u->points.push_back(p);
  if (++u->calls == u->stop_at_call) {
    comm->flag = -7;
    return false;
  }
  return true;
}

inline void objective(int n, const double x[], double *objf, double g[], QelCallContext *comm) {
  UserSetup *u = setup_of(comm);
  ++u->objective_calls;
  if (!count_call(u, n, x, comm)) return;
  double grad[4] = {0, 0, 0, 0};
  if (u->quadratic) {
    double f = x[0] * (n > 1 ? x[1] : 0.0);
    for (int i = 0; i < n; ++i) {
      f += (i + 1) * x[i] * x[i];
      grad[i] = 2.0 * (i + 1) * x[i];
    }
    if (n > 1) {
      grad[0] += x[1];
      grad[1] += x[0];
    }
    *objf = f;
  } else {
    *objf = std::exp(x[0]) + x[0] * x[1] * x[1] * x[1] + std::sin(x[2]) + 3.0;
    grad[0] = std::exp(x[0]) + x[1] * x[1] * x[1];
    grad[1] = 3.0 * x[0] * x[1] * x[1];
    grad[2] = std::cos(x[2]);
    grad[3] = 0.0;
  }
  if (comm->flag == 2)
    for (int j = 0; j < n; ++j)
      if (u->give_g[j]) g[j] = grad[j] * u->g_factor[j];
}

inline void constraints(int n, int ncnlin, const int needc[], const double x[], double conf[], double cjac[],
                        QelCallContext *comm) {
  UserSetup *u = setup_of(comm);
  if (!count_call(u, n, x, comm)) return;
  const double jac[8] = {2.0 * x[0], x[2], x[1], 0.0, x[2] * x[2], std::exp(x[1]), 2.0 * x[0] * x[2], -1.0};
  const double c[2] = {x[0] * x[0] + x[1] * x[2], std::exp(x[1]) - x[3] + x[0] * x[2] * x[2]};
  for (int i = 0; i < ncnlin; ++i) {
    if (needc[i] == 0) continue;
    conf[i] = c[i];
    if (comm->flag == 2)
      for (int j = 0; j < n; ++j)
        if (u->give_j[i * 4 + j]) cjac[i * n + j] = jac[i * 4 + j] * u->j_factor[i * 4 + j];
  }
}

// The records and arrays of one run on the problem.
struct ProblemRun {
  int n, ncnlin;
  UserSetup user;
  QelCallContext comm{};
  std::vector<double> x, bl, bu, conf, c1, c2, cjac, cjacu, grad, gradu, fwd, cen, work;
  std::vector<int> needc;
  QelDiffControl control{0, 0, 0, 1};
  QelDerivInfo info{};
  int digits[6] = {0, 0, 0, 0, 0, 0};
  double objf = 0.0, max_interval = -1.0;

  ProblemRun(int n_, int ncnlin_, std::vector<double> x0)
      : n(n_), ncnlin(ncnlin_), x(std::move(x0)), bl(n_, -1e20), bu(n_, 1e20), conf(ncnlin_ + 1),
        c1(ncnlin_ + 1), c2(ncnlin_ + 1), cjac(n_ * ncnlin_ + 1), cjacu(n_ * ncnlin_ + 1), grad(n_), gradu(n_),
        fwd(n_), cen(n_), work(2 * n_), needc(ncnlin_ + 1) {
    user.n = n_;
    comm.user[0] = &user;
    comm.first = 1;
    qel_deriv_info_init(n_, ncnlin_, &info);
  }
  ~ProblemRun() { qel_deriv_info_free(&info); }

  QelDiffProblem problem() {
    return QelDiffProblem{n, ncnlin, n, n, ncnlin > 0 ? constraints : nullptr, objective, needc.data(),
                          1e10, f_prec, bl.data(), bu.data(), &comm};
  }
  QelDiffArrays arrays() {
    return QelDiffArrays{objf, conf.data(), c1.data(), c2.data(), cjac.data(), cjacu.data(), grad.data(),
                         gradu.data(), fwd.data(), cen.data()};
  }
  double xnorm() const {
    double s = 0.0;
    for (double v : x) s += v * v;
    return std::sqrt(s);
  }
  // Runs the check driver with the given check kind and full ranges.
  int check(Qel_DerivLevel *level, Qel_GradientCheck kind, double f_diff_int = 0.0, double c_diff_int = 0.0) {
    int nfun = 0, ngrad = 0, result = -1;
    QelDerivCheckRanges ranges{kind, 1, n, 1, n};
    qel_deriv_check(level, &nfun, &ngrad, problem(), xnorm(), x.data(), &objf, arrays(), conf.data(), f_diff_int,
                    c_diff_int, &max_interval, work.data(), &control, digits, ranges, &result, &info);
    return result;
  }
  double f_prec = 1e-13;
};

}  // namespace qel::optim_test
