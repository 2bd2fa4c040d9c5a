// Multivariate ARMA series on the seeded generators: the worker and the two
// ways of computing the stationary covariance of the process's state.
//
// Notation: k series, autoregressive order p, moving-average order q;
// element (i, j) of the l-th coefficient matrix (1-based l) is at index
// (l-1)k^2 + i k + j (0-based i, j) of PHI or THETA.  Matrices are
// column-major.
#pragma once

namespace qel {

// The worker.  IQUERY = 1: the argument checks only, IWORK(1) := the
// integer workspace needed, max(IP, IQ) K.  Otherwise MODE 0 sets up R and
// draws the initial state, 1 continues from the state left in R, 2 sets up
// and generates, 3 draws a new initial state from an existing R and
// generates.  X is K by N with leading dimension LDX (>= K, which the
// public routine guarantees); VAR is made symmetric from its lower triangle
// during set-up.  Failures 1 to 16 as the rows in the source say.
void G05PCF(const int *iquery, const int *mode, const int *k, const double xmean[], const int *ip, const double phi[],
            const int *iq, const double theta[], double var[], const int *ldv, const int *n, double x[], const int *ldx,
            int *igen, int iseed[4], double r[], const int *nr, int iwork[], const int *liwork, char *errbuf,
            int errbuf_len, int *ifail);

// The stationary covariance S (NS by NS) of the state by doubling: for
// pure autoregression (IQ = 0) of x(t-1) .. x(t-p), otherwise of the
// state-space form s(t+1) = T s(t) + G e(t) with NS = K max(IP, IQ).  S
// holds 2 NS^2 elements and WORK 2 NS^2.  VAR is read from its upper
// triangle (and its leading block for pure autoregression).  IFAIL 1: no
// step changed S by less than 0.001 within 99 steps.
void qel_varma_init_cov_iter_f(const int *k, const int *ip, const double phi[], const int *iq, const double theta[],
                               const double var[], const int *ldv, double work[], const int *ns, double s[],
                               int *ifail);

// The linear equations of the autocovariances: CBLK (K^2 (IQ+1)) receives
// the cross-covariances C(0) .. C(IQ-1), A (V by V) and RHS the system in
// the V = K(K+1)/2 + K^2 (IP-1) unknowns (the packed lower triangle of
// Gamma(0), then Gamma(1) .. Gamma(IP-1) by columns), solved by LU; RHS
// ends holding the solution.  SOL and WORK hold V elements.  IFAIL != 0:
// the system is approximately singular.
void qel_varma_autocov_system_f(const int *k, const int *ip, const double phi[], const int *iq, const double theta[],
                                const double var[], const int *ldv, double cblk[], double rhs[], const int *v,
                                double a[], double sol[], double work[], int *ifail);

// The covariance S (NS = K (IP + IQ)) of x(t-1) .. x(t-p), e(t-1) .. e(t-q)
// from the autocovariances; arrays as for the system above.
void qel_varma_init_cov_direct_f(const int *k, const int *ip, const double phi[], const int *iq, const double theta[],
                                 const int *ns, const double var[], const int *ldv, double s[], const int *v,
                                 double rhs[], double sol[], double cblk[], double a[], double work[], int *ifail);

}  // namespace qel
