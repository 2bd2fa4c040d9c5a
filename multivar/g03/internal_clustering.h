// Internal interface of the cluster analysis: the workers of the distance
// matrix (g03eac), hierarchical clustering (g03ecc), the dendrogram
// (g03ehc), the cut into clusters (g03ejc) and k-means (g03efc), and the
// pieces of the hierarchical clustering.
//
// Each worker fails through its outcome, with the rows beside it saying how
// the public routine reports each failure and which values the worker
// gives with it (foundation/plain_worker.h).  Failure 1 is always a bad
// argument, which the public routine's own checks rule out: it is reported
// as an internal error.
#pragma once

#include <cstdint>

#include "foundation/plain_worker.h"
#include "multivar/g03/qel_g03.h"

namespace qel {

// The worker of g03eac: update 'U' (add) or 'I' (start from zero), dist
// 'A', 'E' or 'S', scale 'S', 'R', 'G' (given) or 'U' (none), either case.
// Failures, with the values they carry: 2 no isx[j] > 0 (0, isx[0]); 3 the
// first distance of d to add to that is not >= 0 (k, d[k]); 4 the first
// given scale of a used variable that is not positive (j, s[j]); 5 a used
// column is constant (scale 'S' or 'R'); 6 the cross-products failed.
inline constexpr PlainFailure kDistanceFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2,
     .code = QE_INTARR,
     .args = args("isx", word(0), word(1), "isx[i-1] > 0, for at least one i, i=1,2,...,m")},
    {.ierror = 3,
     .code = QE_REALARR,
     .args = args("d", word(0), word(1), "d[i-1] >= 0, i=1,2,...,n*(n-1)/2 when update = Qel_MatUp.")},
    {.ierror = 4,
     .code = QE_REALARR,
     .args = args("s", word(0), word(1), "s[j-1] > 0, j=1,2,...,m when scale = Qel_VarScaleUser and isx[j-1] > 0.")},
    {.ierror = 5, .code = QE_IDEN_ELEM_COND},
    {.ierror = 6, .code = QE_INTERNAL_ERROR},
};
void qel_distance_matrix_worker(const char *update, const char *dist, const char *scale, int n, int m,
                                const double *x, int tdx, const int *isx, double *s, double *d,
                                PlainOutcome<kDistanceFailures> &out);

// The Lance-Williams distance between cluster h and the merge of clusters
// j and i (sizes nj, ni) from A = d(h, j), B = d(h, i), C = d(i, j), by
// method 1 single, 2 complete, 3 group average, 4 centroid, 5 median,
// 6 minimum variance.
double qel_lance_williams(int method, double a, double b, double c, double nj, double ni, double nh);

// The dendrogram order of a merge history (depth-first from object 1);
// iwk holds 2n ints.  False when the history does not place n objects.
bool qel_dendrogram_order(int n, const int *merge_low, const int *merge_high, const double *cd, int *dend_order,
                          double *dord, int *iwk);

// The worker of g03ecc, method 1..6; iwk holds 2n ints.  Failures, with the
// values they carry: 2 the first distance not >= 0 (k, d[k]); 3 the merge
// distances do not increase (all results formed); 4 an inconsistent
// history.
inline constexpr PlainFailure kClusterFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_REALARR, .args = args("d", word(0), word(1), "d[i-1] >= 0, i=1,2,...,n*(n-1)/2")},
    {.ierror = 3, .code = QE_DENDROGRAM},
    {.ierror = 4, .code = QE_INTERNAL_ERROR},
};
void qel_hierarchical_cluster_worker(int method, int n, double *d, int *merge_low, int *merge_high, double *cd,
                                     int *dend_order, double *dord, int *iwk, PlainOutcome<kClusterFailures> &out);

// The worker of g03ehc, orient 'N', 'S', 'E' or 'W'.  Failures, with the
// values they carry: 2 dord[n-1] is not the largest (n, n-1, dord[n-1]);
// 3 an allocation failed.
inline constexpr PlainFailure kDendrogramFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2,
     .code = QE_DENDROGRAM_ARRAY,
     .args = args("n", word(0), "dord", word(1), word(2), "dord[n-1] >= dord[i-1], i=1,2,...,n-1")},
    {.ierror = 3, .code = QE_ALLOC_FAIL},
};
void qel_dendrogram_text_worker(const char *orient, int n, const double *dord, double dmin, double dstep, int nsym,
                                char ***out, PlainOutcome<kDendrogramFailures> &outcome);

// The worker of g03ejc.  Failures, with the values they carry: 2 the first
// merge distance below its predecessor (p, cd[p], p-1, cd[p-1]); 3 cd and
// dord do not match otherwise; a trivial clustering (every object alone,
// or all in one cluster), told by where *dlevel lies after the cut: 4 at or
// above cd[n-2] (*dlevel, n-2, cd[n-2]) or below cd[0] (*dlevel, 0,
// cd[0]), in between 5 when *k is 1 (1), else 6 (*k, n); 7 ties lowered
// the number of clusters (the final *k).  After 4 to 7 all results are
// formed.
inline constexpr PlainFailure kClusterCutFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NOT_INCREASING, .args = args("cd", "cd", word(0), word(1), "cd", word(2), word(3))},
    {.ierror = 3, .code = QE_INCOMP_ARRAYS, .args = args("cd", "dord")},
    {.ierror = 4, .code = QW_REAL_REALARR, .args = args("dlevel", word(0), "cd", word(1), word(2))},
    {.ierror = 5, .code = QW_INT, .args = args("k", word(0))},
    {.ierror = 6, .code = QW_2_INT, .args = args("k", word(0), "n", word(1))},
    {.ierror = 7, .code = QE_CLUSTER, .args = args(word(0))},
};
void qel_cluster_extraction_worker(int n, const double *cd, const int *dend_order, const double *dord, int *k,
                                   double *dlevel, int *cluster_of, PlainOutcome<kClusterCutFailures> &out);

// The worker of g03efc (Hartigan-Wong); wt null for the unweighted
// variant.  wk holds n + 2k doubles, iwk n + 3k ints.  Failures, with the
// values they carry: 2 the first negative weight (i, wt[i]); 3 fewer than
// two positive weights; 4 nvar is not the number of isx[j] > 0 (nvar,
// that number); 5 an empty cluster; 6 the iteration limit (maxit), with
// all results formed.
inline constexpr PlainFailure kKmeansFailures[] = {
    {.ierror = 1, .code = QE_INTERNAL_ERROR},
    {.ierror = 2, .code = QE_NEG_WEIGHT_ELEMENT, .args = args("wt", word(0), word(1), "wt")},
    {.ierror = 3, .code = QE_WT_ZERO},
    {.ierror = 4, .code = QE_VAR_INCL_INDICATED, .args = args("nvar", word(0), "", "isx", word(1))},
    {.ierror = 5, .code = QE_CLUSTER_EMPTY},
    {.ierror = 6, .code = QE_TOO_MANY, .args = args(word(0))},
};
void qel_kmeans_worker(int n, int m, const double *x, int tdx, const int *isx, int nvar, int k, double *centres,
                       int tdc, const double *wt, int *cluster_of, int *cluster_size, double *cluster_ss,
                       double *cluster_wt, int maxit, double *wk, int *iwk, PlainOutcome<kKmeansFailures> &out);

}  // namespace qel
