// Internal interface of the survival chapter: the by-value worker of the
// proportional hazards fit and its Newton-Raphson iteration.
#pragma once

#include "foundation/qel_output.h"
#include "nonparam/g12/qel_g12.h"

namespace qel {
namespace byval {

// Proportional hazards fit: z is n by m column-major (leading dimension
// ldz; overwritten by the centred selected covariates), isz selects the ip covariates, omega the offsets (offset letter
// 'Y') and isi the strata 1..ns (0 out of the fit).  sur receives the
// baseline survivor function, ndmax by max(ns, 1) column by column.  The
// iterations are printed every iprint on the prepared record `print`.  wk
// holds n + ip (ip + 9) / 2 doubles, iwk 2 n integers; iwk[0] receives the
// number of iterations.  Failures: 1 an argument, 2 the selection, codes,
// strata or ndmax, 3 a singular information matrix, 4 overflow, 5 no
// convergence in maxit iterations, 6 ten halvings without a decrease.
int G12BAF(const char *offl, int n, int m, int ns, double *z, int ldz, const int *isz, int ip,
           const double *t, const int *ic, const double *omega, const int *isi, double *dev, double *b, double *se,
           double *sc, double *cov, double *res, int *nd, double *tp, double *sur, int ndmax, double tol, int maxit,
           int iprint, QelPrintRecord *print, double *wk, int *iwk, int *ifail, int offl_len);

}  // namespace byval
}  // namespace qel
