// Calls of the user functions made by the difference estimates and the
// derivative checks: each reports whether the user let the run go on (a
// negative comm->flag is a stop).
#pragma once

#include "optim/internal.h"

namespace qel {

// The objective at x (value into *f, g passed through); counted in comm->nf.
inline bool fd_objective(const QelDiffProblem &p, const double *x, double *f, double *g) {
  p.comm->nf += 1;
  p.objfun(p.n, x, f, g, p.comm);
  return p.comm->flag >= 0;
}

// The constraints asked for by p.needc at x into c (Jacobian through cjac);
// with row >= 0, *value := c[row].
inline bool fd_constraint(const QelDiffProblem &p, const double *x, double *c, double *cjac, int row,
                          double *value) {
  p.confun(p.n, p.ncnlin, p.needc, x, c, cjac, p.comm);
  if (row >= 0) *value = c[row];
  return p.comm->flag >= 0;
}

}  // namespace qel
