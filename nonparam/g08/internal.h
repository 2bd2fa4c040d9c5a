// Internal interface of the nonparametric tests: ranking with average ranks
// for ties, the workers of the tests (by value in qel::byval, by reference
// in qel), and the exact distributions of the signed-rank and rank-sum
// statistics.  The rank confidence intervals of the estimation chapter call
// the by-reference signed-rank and rank-sum workers and distributions.
#pragma once

#include <cstdint>

#include "foundation/plain_worker.h"
#include "foundation/worker_frame.h"
#include "nonparam/g08/qel_g08.h"

namespace qel {

// ---- Ranks

// rank[i] := the rank of x[i] among x[0..n-1], ascending (1 for the
// smallest), tied values receiving the mean of the ranks they span; a NaN
// gets the rank NaN and is not counted among the others.  *tie_sum (set to
// 0 first) adds for every group of t >= 2 tied values, in the order in which
// the groups first occur in x: (t^3 - t) / 12 for tie_kind 1, t (t - 1) / 2
// for any kind of 2 or more, nothing for 0 or less.  n log n.  Up to 32
// values, and values that form two runs, each never falling or never
// rising, without NaN (a sorted sample, its distances from a point, two
// sorted samples pooled), are ranked without workspace; otherwise the
// values are sorted in a workspace of n entries, and the result is false
// (rank and *tie_sum not set) when that cannot be obtained.
[[nodiscard]] bool qel_rank_with_ties(const double *x, double *rank, int n, int tie_kind, double *tie_sum);
// The same with n and the kind by reference.
[[nodiscard]] bool qel_rank_with_ties_f(const double *x, double *rank, const int *n, const int *tie_kind,
                                        double *tie_sum);

// The same ranks; the tie sum of kind 1 (t^3 - t) / 12, 2 t (t - 1) / 2,
// 3 t (t - 1) (2t + 5), 4 t (t - 1) (t - 2), any other kind nothing.
[[nodiscard]] bool qel_rank_with_ties_int(const double *x, double *rank, int n, int tie_kind, double *tie_sum);
[[nodiscard]] bool qel_rank_with_ties_int_f(const double *x, double *rank, const int *n, const int *tie_kind,
                                            double *tie_sum);

// ---- Exact distributions

// The highest value at which the signed-rank distribution is evaluated on
// its fixed table; the worker uses the exact distribution only when every
// value it may need lies within it (80 differences with doubled ranks
// reach 80 * 81).
inline constexpr int kSignedRankTableTop = 6480;

// *p := P(T <= a) for T = sum of B_i iw[i], i < n1, the B_i independent, 0
// or 1 with probability 1/2 each; iw holds positive integers in ascending
// order.  a < 0 gives 0.  A value a above kSignedRankTableTop takes a table
// of a + 1 doubles from the allocator (NaN when it cannot be had).
void qel_signed_rank_cdf(int n1, const int *iw, int a, double *p);
void qel_signed_rank_cdf_f(const int *n1, const int *iw, const int *a, double *p);

// *p := P(U <= c) for the Mann-Whitney statistic U of samples of n1 and n2
// without ties, by the generating function of the arrangements; wrk holds
// at least c + 1 doubles (lwrk).  c < 0 gives 0.
void qel_rank_sum_cdf(int n1, int n2, int c, double *p, double *wrk, int lwrk);
void qel_rank_sum_cdf_f(const int *n1, const int *n2, const int *c, double *p, double *wrk, const int *lwrk);

// The doubles a tied rank-sum distribution of samples of n1 and n2 needs:
// m ((m + 1) N + 1) - (m + 1) (2m + 1) m / 3 + 1, m = min(n1, n2), N the
// total; the integer workspace is 2N + 2.
std::int64_t qel_rank_sum_ties_workspace(int n1, int n2);

// *p := P(2 U_a <= c), U_a the Mann-Whitney statistic of a sample of a out
// of the N = a + b values whose doubled ranks (2 x the average ranks, as
// integers) iw[0..N-1] holds in ascending order; iw has 2N + 2 integers
// (the rest is workspace, and iw[0..N-1] is as it was on return), wrk at
// least qel_rank_sum_ties_workspace(a, b) doubles (lwrk).
void qel_rank_sum_cdf_ties(int a, int b, int *iw, int n, std::int64_t c, double *p, double *wrk,
                           std::int64_t lwrk);

// ---- By-reference workers (the rank confidence intervals)

// The signed-rank test of location XME of X(1..N): W, its standardised value
// Z, the tail probability P of TAIL ("L", "U" or "T", first letter, either
// case), N1 the number of non-zero differences; ZEROS "Y" ranks the zero
// differences with the others, "N" leaves them out.  WRK holds 3N doubles:
// |X - XME|, the ranks and the signs.  Failure 4: the ranking's workspace
// was not obtained (W, Z and P NaN); a sorted X needs none.
void G08AGF(const int *n, const double *x, const double *xme, const char *tail, int tail_len, const char *zeros,
            int zeros_len, double *w, double *z, double *p, int *n1, double *wrk, char *errbuf, int errbuf_len,
            int *ifail);

// The Mann-Whitney statistic U of X(1..N1) against Y(1..N2), its
// standardised value Z and the Normal tail probability P of TAIL; TIES is 1
// when the pooled sample has ties.  WRK receives the pooled values, RANKS
// their ranks (N1 + N2 each).  Failure 4: the ranking's workspace was not
// obtained (U, Z and P NaN).
void G08AHF(const int *n1, const double *x, const int *n2, const double *y, const char *tail, int tail_len,
            double *u, double *z, double *p, int *ties, double *ranks, double *wrk, char *errbuf, int errbuf_len,
            int *ifail);

// The exact tail probability P of TAIL for the Mann-Whitney statistic U of
// samples of N1 and N2 without ties; WRK holds LWRK >= N1 N2 / 2 + 1
// doubles.  MODE 1 only sets WRK(1) to that size (1.0 when the other
// arguments are not valid).
void G08AJF(const int *mode, const int *n1, const int *n2, const char *tail, int tail_len, const double *u,
            double *p, double *wrk, const int *lwrk, char *errbuf, int errbuf_len, int *ifail);

// The failures of the by-reference workers; no routine of this chapter
// decodes them.
inline constexpr WorkerFailure kG08agfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, TAIL is not valid: TAIL = ',A1,'.')"},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, ZEROS is not valid: ZEROS = ',A1,'.')"},
    {.ierror = 2, .message = 99997, .lines = "(' ** On entry, N .lt. 1: N = ',I16,'.')"},
    {.ierror = 3, .message = 99996,
     .lines = "(' ** All elements of the sample equal XME, i.e. (Varia','nce = 0).')"},
    {.ierror = 4, .message = 99995, .lines = "(' ** Not enough memory to rank the differences.')"},
};

inline constexpr WorkerFailure kG08ahfFailures[] = {
    {.ierror = 1, .message = 99999,
     .lines = "(' ** On entry, N1 .lt. 1 or N2 .lt. 1:',/,4X,'N1 = ',I16,' , N2 = ',I16,'.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, TAIL is not valid: TAIL = ',A1,'.')"},
    {.ierror = 3, .message = 99997, .lines = "(' ** Variance of the sample = ',E13.5,'.')"},
    {.ierror = 4, .message = 99996, .lines = "(' ** Not enough memory to rank the pooled sample.')"},
};

inline constexpr WorkerFailure kG08ajfFailures[] = {
    {.ierror = 1, .message = 99999,
     .lines = "(' ** On entry, N1 .lt. 1 or N2 .lt. 1:',/,4X,'N1 = ',I16,' , N2 = ',I16,'.')"},
    {.ierror = 2, .message = 99998, .lines = "(' ** On entry, TAIL is not valid: TAIL = ',A1,'.')"},
    {.ierror = 3, .message = 99997, .lines = "(' ** On entry, U .lt. zero: U = ',E13.5,'.')"},
    {.ierror = 4, .message = 99996,
     .lines = "(' ** On entry, the workspace provided in WRK is not la','rge enough.',/,4X,'LWRK was ',I16,"
              "' but should be at leas','t ',I16,'.')"},
};


// ---- Distribution, goodness-of-fit and randomness tests

// The distribution function at x of the distribution of letter dist[0]
// (either case): N Normal (mean par[0], variance par[1]), E exponential
// (rate par[0]), C chi-square (par[0] degrees of freedom), G gamma (shape
// par[0], scale par[1]); any other letter gives 0.  *flag becomes 1 when
// the incomplete gamma ratio did not converge (else it is left alone).
double qel_class_cdf(const char *dist, double x, const double *par, int *flag, int length = 1);

// The same distribution's lower and upper tails at x, each formed on its
// own (the upper one without forming 1 - lower).
void qel_class_tails(const char *dist, double x, const double *par, double *lower, double *upper, int *flag);

// Expected values ex[0..maxr-1] and covariances cov (column-major,
// leading dimension ldcov, both triangles) of the numbers of ascending runs
// of length 1, 2, ..., maxr - 1 and maxr or more in a random permutation
// of n values; wrk of lwrk >= maxr (maxr + 5) / 2 + 1 doubles.  False
// (nothing computed) for n < 1, maxr < 1, ldcov < maxr or lwrk too small.
bool qel_runs_moments(int n, int maxr, double *ex, double *cov, int ldcov, double *wrk, int lwrk);

// What the quadratic form found: done; a bad letter, n < 1 or lda < n (q
// not written); A not positive definite (q from the raised pivots, or not
// written for n = 1).
enum class QuadraticForm { kDone, kBadArgument, kNotPositiveDefinite };

// *q := x' A^-1 x for the symmetric n by n matrix A given by its lower
// ("L") or upper ("U") triangle (column-major, leading dimension lda),
// through A = L D L' with pivots raised where A is not positive definite;
// wrk of n (n + 5) / 2 + 1 doubles (x may lie in wrk at offset
// n (n + 1) / 2 + n).
QuadraticForm qel_quadratic_form_inverse(const char *uplo, int n, const double *a, int lda, const double *x,
                                         double *q, double *wrk);

// ---- Regression on ranks

// Position (0-based) of the packed element (i, j), 1-based, either order,
// of a triangle stored by columns: min - 1 + max (max - 1) / 2, in 64 bits
// so that samples whose triangle has more than INT_MAX elements are
// addressed correctly.
inline std::int64_t qel_rank_packed_at(std::int64_t i, std::int64_t j) {
  const std::int64_t lo = i < j ? i : j, hi = i < j ? j : i;
  return lo - 1 + hi * (hi - 1) / 2;
}

// Scores of the ranks of a sample of N under error distribution IDIST
// (1 Normal, 2 logistic, 3 extreme value, 4 double exponential): ZIN(r)
// the score of rank r, ETA(r) its B-diagonal value and VAPVEC the
// covariance matrix of the scores, packed by columns.
void qel_rank_scores(double *zin, double *eta, double *vapvec, const int *n, const int *idist);

// The ties of a sample: YSORTED(1..N) ascending; a group is a rank and the
// following ranks within TOL of its first value.  GROUPS (N ints) receives
// the pairs (first rank, size) of the groups of two or more, zeros after
// them.  Unless the first group holds every rank, the scores, B-diagonal
// values and covariances of each group are averaged over it.
void qel_rank_score_ties(double *zin, double *eta, double *vapvec, const double *ysorted, const int *n,
                         const double *tol, int *groups);

// Adds one sample of M observations to the score vector T(1..P) and to the
// upper triangle of M(1..P, 1..P) (leading dimension LDM): the
// observations' ranks RANK(1..M), their covariates XS (M by P, leading
// dimension LDXS), the scores, B-diagonal values and covariances by rank.
void qel_rank_regression_accumulate(const double *zin, const double *eta, const double *vapvec, const int *m,
                                    const int *rank, const double *xs, const int *ldxs, double *t, const int *p,
                                    double *mmat, const int *ldm);

// A sample whose responses y(1..m) hold a NaN has no ranks: when one
// contributes, NaN is added to T(1..P) and to the upper triangle of M, so
// that every result depending on it is NaN (and M, not being finite, is
// not inverted).
void qel_rank_regression_nan_sample(const double *y, int m, double *t, int p, double *mmat, int ldm);

// How a regression on ranks ended: fitted, every sample all tied (or
// uninformative), or M = X'(B - A)X not invertible as positive-definite.
enum class RankFitOutcome { kFitted, kAllTied, kNotInvertible };

// From T = PAREST(1..P) and M (upper triangle of rows 1..P of MMAT, which
// has P + 1 rows): the lower triangle of M^-1 one row down, then the
// estimates, the score statistic, the standard errors and the standardised
// estimates into PAREST(P+1..4P+1).  WORK (P by P, leading dimension LDW)
// and WORK2 (P) are scratch.  Fitted, or not invertible when M cannot be
// inverted as positive-definite.
RankFitOutcome qel_rank_regression_finish(double *parest, double *mmat, const int *ldm, const int *p, double *work,
                                          const int *ldw, double *work2);

// Clears the NPVAR by P array PARVAR and the 4P + 1 elements of PAREST.
void qel_rank_regression_clear(double *parvar, int npvar, int p, double *parest);

// Takes one sample of M observations from observation S (1-based) of Y and
// of X (leading dimension LDX, P columns): its x rows into XPART (leading
// dimension LDPART), its values into YPART, ranked ascending into IRANK
// (ties in the order of the observations) and then sorted; SCRATCH holds M
// doubles.
void qel_rank_sample_take(const double *y, const double *x, std::int64_t ldx, std::int64_t s, int m, int p,
                          double *xpart, std::int64_t ldpart, double *ypart, int *irank, double *scratch);

// What the workers check of the sample sizes NV(1..NS): how many are not
// positive, their sum (in 64 bits) and the largest.
struct SampleSizes {
  int nonpositive;
  std::int64_t sum;
  int largest;
};
SampleSizes qel_rank_sample_sizes(const int *nv, int ns);

// The first column (1-based) of the NSUM by P column-major X (leading
// dimension LDX) whose values all equal its first one, a NaN counting as
// equal (the ordered comparisons fail); 0 when every column varies.
int qel_rank_constant_column(const double *x, int nsum, int p, std::int64_t ldx);

// The sample loop of G08RAF; NV is marked while it runs and restored.
// All tied when every sample is.
RankFitOutcome qel_rank_regression_core(const int *ns, int *nv, const double *y, const int *ip, const double *x,
                                        const int *nx, const int *idist, const int *nmax, const double *tol,
                                        double *parvar, const int *npvar, int *irank, double *zin, double *eta,
                                        double *vapvec, double *parest, double *work, int *iwork);

// Regression on ranks (column-major X with leading dimension NX, PARVAR
// with NPVAR >= IP + 1 rows).  MODE 1 asks for the workspace: WORK(1)
// receives (IP + 1) NMAX and IWORK(1) NMAX.  NV is marked while the worker
// runs and restored.  Failures: kG08rafFailures.
void G08RAF(const int *mode, const int *ns, int *nv, const int *nsum, const double *y, const int *ip,
            const double *x, const int *nx, const int *idist, const int *nmax, const double *tol, double *parvar,
            const int *npvar, int *irank, double *zin, double *eta, double *vapvec, double *parest, double *work,
            const int *lwork, int *iwork, char *errbuf, int errbuf_len, int *ifail);

// The failures of G08RAF with the reports of g08rac.
inline constexpr WorkerFailure kG08rafFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, NS.lt.1: NS = ',I16)", .code = QE_INT,
     .text = "QE_INT:\n    On entry, ns = %s.\nConstraint: ns >= 1."},
    {.ierror = 1, .message = 99998, .lines = "(' ** On entry, TOL.le.0.0: TOL = ',E12.4)", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, tol = %s.\nConstraint: tol > 0.0."},
    {.ierror = 1, .message = 99997, .lines = "(' ** On entry, IP.lt.1: IP = ',I16)", .code = QE_INT,
     .text = "QE_INT:\n    On entry, p = %s.\nConstraint: p >= 1."},
    {.ierror = 1, .message = 99996, .lines = "(' ** On entry, NMAX.le.IP: NMAX = ',I16,' IP = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, nmax <= p:\n    nmax =%s, p =%s."},
    {.ierror = 1, .message = 99995, .lines = "(' ** On entry, NPVAR.lt.IP+1: NPVAR = ',I16,' IP = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, pdparvar =%s, p =%s.\nConstraint: pdparvar >= p+1."},
    {.ierror = 1, .message = 99994, .lines = "(' ** On entry, NX.lt.NSUM: NX = ',I16,' NSUM = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, pdx < the sum of nv[i]:\n    pdx = %s, sum nv[i] = %s."},
    {.ierror = 1, .message = 99993, .lines = "(' ** On entry, LWORK is too small, the minimum is ',I10)"},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, ',I10,' elements of NV are .le. 0')",
     .code = QE_INT_ARRAY_ELEM_CONS,
     .text = "QE_INT_ARRAY_ELEM_CONS:\n    M elements of array nv are less than or equal to zero: M =%s."},
    {.ierror = 1, .message = 99991,
     .lines = "(' ** On entry, the sum of NV is ',I16,/,'    which is not equal to NSUM = ',I16)"},
    {.ierror = 1, .message = 99990,
     .lines = "(' ** On entry, the largest sample size is ',I6,/,'    which is not equal to NMAX = ',I16)",
     .code = QE_SAMPLE,
     .text = "QE_SAMPLE:\n    The largest sample size is %s\n    which is not equal to nmax, nmax =%s."},
    {.ierror = 2, .message = 99989, .lines = "(' ** On entry, IDIST is outside 1 to 4: IDIST = ',I16)",
     .code = QE_INT, .text = "QE_INT:\n    On entry, idist is outside the range 1 to 4:\n    idist =%s."},
    {.ierror = 5, .message = 99988,
     .lines = "(' ** On entry, all the elements in column ',I3,' of X are equal to ',1P,E12.5)",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, all elements in column %s of x are equal to %s."},
    {.ierror = 3, .message = 99987, .lines = "(' ** All the observations were adjudged to be tied.')",
     .code = QE_OBSERVATIONS, .text = "QE_OBSERVATIONS:\n    All the observations were adjudged to be tied."},
    {.ierror = 4, .message = 99986,
     .lines = "(' ** The matrix X''(B - A)X is either singular or non-positive-definite.')",
     .code = QE_MAT_ILL_DEFINED,
     .text = "QE_MAT_ILL_DEFINED:\n    The matrix transpose(X)(B-A)X is either singular or non-positive-definite."},
};

// ---- Regression on ranks with right-censored responses

// Per sample of M observations the integer workspace IWORK holds, 1-based:
// (1..M) pos(r), the observation at sorted position r; (M+1..2M) the
// censoring codes of the observations; (2M+1..2M+J) c(u), the censored
// observations between the u-th uncensored position and the next (J the
// number of uncensored observations); (3M+1..) the tie groups of the
// uncensored observations as pairs (first position, size).

// The order of the sample (a censored observation after the uncensored ones
// of exactly its value), the censored runs, the tie groups (made contiguous)
// and the raw scores: IRANK(k) the number of uncensored observations at or
// before observation k, ZIN, ETA and VAPVEC by observation.  YSORTED is
// the ascending values by position (rewritten as observations move).
void qel_censored_rank_scores(double *ysorted, const int *m, int *irank, const int *j, const double *gamma,
                              const double *tol, double *zin, double *eta, double *vapvec, int *ngroups, int *iwork);

// The final transform of the raw scores and the averaging over tie groups.
void qel_censored_rank_ties(double *zin, double *eta, double *vapvec, const int *m, const int *j,
                            const double *gamma, const int *ngroups, int *iwork);

// The sample loop of G08RBF; all tied when every sample is uninformative.
RankFitOutcome qel_censored_rank_core(const int *ns, const int *nv, const double *y, const int *ip, const double *x,
                                      const int *nx, const int *icen, const double *gamma, const int *nmax,
                                      const double *tol, double *parvar, const int *npvar, int *irank, double *zin,
                                      double *eta, double *vapvec, double *parest, double *work, int *iwork);

// Regression on ranks with right-censored responses (ICEN 1 censored, 0
// not; GAMMA >= 0 chooses the scores).  MODE 1 asks for the workspace:
// WORK(1) receives (IP + 1) NMAX and IWORK(1) 4 NMAX (INT_MAX when that
// does not fit, which no allocator grants).  Failures: kG08rbfFailures.
void G08RBF(const int *mode, const int *ns, const int *nv, const int *nsum, const double *y, const int *ip,
            const double *x, const int *nx, const int *icen, const double *gamma, const int *nmax, const double *tol,
            double *parvar, const int *npvar, int *irank, double *zin, double *eta, double *vapvec, double *parest,
            double *work, const int *lwork, int *iwork, char *errbuf, int errbuf_len, int *ifail);

// The failures of G08RBF with the reports of g08rbc.
inline constexpr WorkerFailure kG08rbfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, ',I10,' elements of NV are .le. 0')",
     .code = QE_INT_ARRAY_ELEM_CONS,
     .text = "QE_INT_ARRAY_ELEM_CONS:\n    M elements of array nv are less than or equal to zero: M =%s."},
    {.ierror = 1, .message = 99998,
     .lines = "(' ** On entry, the sum of NV is ',I16,/,'    which is not equal to NSUM = ',I16)"},
    {.ierror = 1, .message = 99997,
     .lines = "(' ** On entry, the largest sample size is ',I6,/,'    which is not equal to NMAX = ',I16)",
     .code = QE_SAMPLE,
     .text = "QE_SAMPLE:\n    The largest sample size is %s\n    which is not equal to nmax, nmax =%s."},
    {.ierror = 2, .message = 99996, .lines = "(' ** On entry, ',I16,' elements of ICEN are not 0 or 1')",
     .code = QE_INT_ARRAY_ELEM_CONS,
     .text = "QE_INT_ARRAY_ELEM_CONS:\n    M elements of array icen are not equal to 0 or 1:\n    M =%s."},
    {.ierror = 5, .message = 99995,
     .lines = "(' ** On entry, all the elements in column ',I3,' of X are equal to ',1P,E12.5)",
     .code = QE_REAL_ARRAY_ELEM_CONS,
     .text = "QE_REAL_ARRAY_ELEM_CONS:\n    On entry, all elements in column %s of x are equal to %s."},
    {.ierror = 1, .message = 99994, .lines = "(' ** On entry, NS.lt.1: NS = ',I16)", .code = QE_INT,
     .text = "QE_INT:\n    On entry, ns = %s.\nConstraint: ns >= 1."},
    {.ierror = 1, .message = 99993, .lines = "(' ** On entry, TOL.le.0.0: TOL = ',E12.4)", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, tol = %s.\nConstraint: tol > 0.0."},
    {.ierror = 1, .message = 99992, .lines = "(' ** On entry, IP.lt.1: IP = ',I16)", .code = QE_INT,
     .text = "QE_INT:\n    On entry, p = %s.\nConstraint: p >= 1."},
    {.ierror = 1, .message = 99991, .lines = "(' ** On entry, NMAX.le.IP: NMAX = ',I16,' IP = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, nmax <= p:\n    nmax =%s, p =%s."},
    {.ierror = 1, .message = 99990, .lines = "(' ** On entry, NPVAR.lt.IP+1: NPVAR = ',I16,' IP = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, pdparvar =%s, p =%s.\nConstraint: pdparvar >= p+1."},
    {.ierror = 1, .message = 99989, .lines = "(' ** On entry, NX.lt.NSUM: NX = ',I16,' NSUM = ',I16)",
     .code = QE_INT_2, .text = "QE_INT_2:\n    On entry, pdx < the sum of nv[i]:\n    pdx = %s, sum nv[i] = %s."},
    {.ierror = 1, .message = 99988, .lines = "(' ** On entry, GAMMA.lt.0.0: GAMMA = ',E12.4)", .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, gamma = %s.\nConstraint: gamma >= 0.0."},
    {.ierror = 1, .message = 99987, .lines = "(' ** On entry, LWORK is too small, the minimum is ',I10)"},
    {.ierror = 3, .message = 99986, .lines = "(' ** All the observations were adjudged to be tied.')",
     .code = QE_OBSERVATIONS, .text = "QE_OBSERVATIONS:\n    All the observations were adjudged to be tied."},
    {.ierror = 4, .message = 99985,
     .lines = "(' ** The matrix X''(B - A)X is either singular or non-positive-definite.')",
     .code = QE_MAT_ILL_DEFINED,
     .text = "QE_MAT_ILL_DEFINED:\n    The matrix transpose(X)(B-A)X is either singular or non-positive-definite."},
};

namespace byval {

// ---- By-value workers (the routines of this chapter); each returns
// through *ifail as the by-value exit leaves it.

// Sign test: IFAIL 1 n < 1, 2 no untied pair (is and non_tied 0, p not
// written).
void G08AAF(const double *x, const double *y, int n, int *is, int *non_tied, double *p, int *ifail);

// Median test on the pooled sample z[0..n-1] (the first n1 from the first
// sample), rank workspace of n: IFAIL 1 n < 2, 2 n1 < 1 or n1 >= n, 3 the
// ranking's workspace not obtained.  When no rank lies below the cut the
// table says nothing: p = 1.
void G08ACF(const double *z, int n, int n1, double *rank, int *i1, int *i2, double *p, int *ifail);

// Friedman's test on the column-major k by n array x (leading dimension
// ldx), workspaces rank and rank_sum of k (the rank sums end in rank_sum):
// IFAIL 1 n < 1, 2 ldx < k, 3 k < 2, 4 the ranking's workspace not
// obtained.
void G08AEF(const double *x, int ldx, int k, int n, double *rank, double *rank_sum, double *fr, double *p,
            int *ifail);

// Kruskal-Wallis test, rank workspace of lx: IFAIL 1 k < 2, 2 some l[i] <=
// 0, 3 lx is not the sum of the l[i], 4 all values equal (or the tie
// correction not positive: h then holds the uncorrected statistic), 5 the
// ranking's workspace not obtained.
void G08AFF(const double *x, int lx, const int *l, int k, double *rank, double *h, double *p, int *ifail);

// The by-value signed-rank worker; returns the new IFAIL.  IFAIL 1 TAIL or
// ZEROS not valid, 2 n < 1, 3 every x[i] equal to xme, 4 the ranking's
// workspace not obtained (w, z and p NaN; as in the by-reference twin).
int G08AGF(int n, const double *x, double xme, const char *tail, const char *zeros, double *w, double *z, double *p,
           int *n1, double *wrk, int *ifail, int tail_len = 1, int zeros_len = 1);

// The by-value rank-sum workers: G08AHF IFAIL 1 n1 < 1 or n2 < 1, 2 TAIL not
// valid, 3 the tie-corrected variance not positive, 4 the ranking's
// workspace not obtained (u, z and p NaN; as in the by-reference twin);
// G08AJF IFAIL 1, 2 as G08AHF, 3 u < 0, 4 lwrk < n1 n2 / 2 + 1; G08AKF
// (exact with ties; ranks those of G08AHF, iwrk 2N + 2 integers) the same
// with lwrk below qel_rank_sum_ties_workspace(n1, n2).
void G08AHF(int n1, const double *x, int n2, const double *y, const char *tail, double *u, double *z, double *p,
            int *ties, double *ranks, double *wrk, int *ifail, int tail_len = 1);
void G08AJF(int n1, int n2, const char *tail, double u, double *p, double *wrk, int lwrk, int *ifail,
            int tail_len = 1);
void G08AKF(int n1, int n2, const char *tail, const double *ranks, double u, double *p, double *wrk, int lwrk,
            int *iwrk, int *ifail, int tail_len = 1);

// One-sample Kolmogorov-Smirnov test: dist "Un", "No", "Ga", "Be", "Bi",
// "Ex" or "Po" (either case), estima "S" or "E", ntype 1 (two-sided), 2
// (D+) or 3 (D-), sx a workspace of n.  IFAIL 1 n < 3, 2 dist, 3 ntype, 4
// estima, 5 parameters out of range (estimates too), 6 data outside the
// distribution, 7 constant sample to estimate from, 8 binomial variance
// above 1000000, 9 incomplete gamma ratio not converged.
void G08CBF(int n, const double *x, const char *dist, double *par, const char *estima, int ntype, double *d,
            double *z, double *p, double *sx, int *ifail, int dist_len = 2, int estima_len = 1);

// Two-sample Kolmogorov-Smirnov test, workspaces sx of n1 and sy of n2:
// IFAIL 1 n1 < 1 or n2 < 1, 2 ntype, 3 the series of the tail did not
// converge (results set).
void G08CDF(int n1, const double *x, int n2, const double *y, int ntype, double *d, double *z, double *p, double *sx,
            double *sy, int *ifail);

// Goodness of fit on class frequencies, dist a letter A, C, E, G, N or U:
// IFAIL 1..8 argument checks, 9 an expected frequency 0 where the observed
// is not, 10 classes with expected frequency below 1, 11 the incomplete
// gamma ratio did not converge (11 is kept over 10).
void G08CGF(int nclass, const int *ifreq, const double *cint, const char *dist, const double *par, int npest,
            const double *prob, double *chisq, double *p, int *ndf, double *eval, double *chisqi, int *ifail,
            int dist_len = 1);

// The piecewise randomness tests: cl "S" (single call), "F", "I" or "L"
// (first, intermediate, last piece), either case; each worker keeps its
// counting state per thread between the pieces of one sequence.

// Runs up: counts ncount[0..maxr-1], expected values ex, covariance cov
// (ldcov), workspace wrk of lwrk >= maxr (maxr + 5) / 2 + 1; m runs wanted
// (0: all).  IFAIL 1..6 arguments, 7 a tie, 8 total run length below maxr,
// 9 covariance not positive definite, 10 fewer than m runs.
void G08EAF(const char *cl, int n, const double *x, int m, int maxr, int *nruns, int *ncount, double *ex, double *cov,
            int ldcov, double *chi, double *df, double *p, double *wrk, int lwrk, int *ifail, int cl_len = 1);

// Pairs lag apart in an msize by msize grid count (ldc), expected count per
// cell ex, workspace wrk of 2 lag.  IFAIL 1..5 arguments, 6 a value outside
// [0, 1], 7 no pairs, 8 expected count per cell at most 5 (results set).
void G08EBF(const char *cl, int n, const double *x, int msize, int lag, int *count, int ldc, double *ex, double *chi,
            double *df, double *p, double *wrk, int *ifail, int cl_len = 1);

// Consecutive triplets in an msize^3 grid count (ldc).  IFAIL 1..4
// arguments, 5 a value outside [0, 1], 6 no triplets, 7 expected count per
// cell at most 5 (results set).
void G08ECF(const char *cl, int n, const double *x, int msize, int *count, int ldc, double *ex, double *chi,
            double *df, double *p, int *ifail, int cl_len = 1);

// Gaps between values inside (rlo, rup): counts ncount and expected
// frequencies ex of maxg classes, ngaps gaps so far, m gaps wanted (0 or
// less: all).  IFAIL 1..5 arguments, 6 no gaps, 7 an expected frequency 0
// where the count is not, 8 fewer than m gaps, 9 classes with expected
// frequency below 1.
void G08EDF(const char *cl, int n, const double *x, int m, int maxg, double rlo, double rup, double totlen,
            int *ngaps, int *ncount, double *ex, double *chi, double *df, double *p, int *ifail, int cl_len = 1);

}  // namespace byval
}  // namespace qel
