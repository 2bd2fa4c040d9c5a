// Eigenvalue workers: the symmetric eigenproblem by Householder reduction
// and QL iteration, and the eigenvalues of a real general matrix by
// balancing, stabilised elimination to Hessenberg form and the double-shift
// QR algorithm.  Matrices are column-major; failures leave through the
// workers' error exits without message records.
#pragma once

#include "linalg/services.h"

namespace qel {

// ---- Symmetric eigenproblem (by reference; the driver F02ABZ:
// linalg/services.h).

// Householder reduction of the lower triangle of A to tridiagonal form:
// diagonal D, off-diagonal E (E(i) couples rows i-1 and i, E(1) = 0) and the
// orthogonal V with V^T A V tridiagonal.  `spare` is neither read nor written.
void qel_sym_tridiag_reduce(const int *n, void *spare, const double *a, const int *ia, double *d,
                            double *e, double *v, const int *iv);
// QL iteration with implicit shifts on (D, E) as the reduction leaves them,
// multiplying V by the rotations; eigenvalues sorted ascending with the
// columns of V.  Failure 1: no convergence within 30N iterations.
void F02AMZ(const int *n, const double *acheps, double *d, double *e, double *v, const int *iv,
            int *ifail);

// ---- Eigenvalues of a real general matrix.

// (The driver F02AFZ and its by-value twin F02AFF: linalg/services.h.)

// Balancing with radix ib: isolates eigenvalues by permutations and scales
// rows and columns K..L by powers of the radix.  D records exchanges
// (outside K..L) and scale factors (inside).
void qel_balance(int n, int ib, double *a, int ia, int *k, int *l, double *d);
void qel_balance_f(const int *n, const int *ib, double *a, const int *ia, int *k, int *l, double *d);
// One exchange of row and column j with row and column m (l and k as the
// balancing holds them), recorded in D(m).
void qel_balance_exchange(int m, double *a, int ia, double *d, int l, int k, int n, int j);
void qel_balance_exchange_f(const int *m, double *a, const int *ia, double *d, const int *l,
                            const int *k, const int *n, const int *j);
// Reduction of rows and columns K..L to upper Hessenberg form by stabilised
// elementary similarity transformations; INTGER(r) the pivot row of step r.
void qel_hessenberg_elim(int n, int k, int l, double *a, int ia, int *intger);
void qel_hessenberg_elim_f(const int *n, const int *k, const int *l, double *a, const int *ia,
                           int *intger);
// Double-shift QR on the upper Hessenberg matrix A of order N.
void F02APZ(const int *n, const double *acheps, double *a, const int *ia, double *rr, double *ri,
            int *intger, int *ifail);

namespace byval {
// F02APZ with ACHEPS, N and IA by value and the by-value constants.
void F02APZ(int n, double acheps, double *a, int ia, double *rr, double *ri, int *intger, int *ifail);
}  // namespace byval

}  // namespace qel
