// Generalised linear models: the fitting engine, its links and error
// families.  The covariance steps they share with linear regression are in
// internal_fit.h.
#pragma once

#include <cstddef>

#include "foundation/qel_output.h"
#include "regression/internal.h"

namespace qel {

// The operations through which the engine sees an error family.  aux is
// the family's per-observation array (the binomial totals, or zeros); wt
// is null without prior weights, and nw < n says that some observations
// take no part (zero weight, or a zero binomial total).
//   inverse link: mu from eta; *ok becomes 0 at the first eta outside the
//     link's range, where it stops (a binomial link also sets eta to 0 for
//     the observations that take no part, so eta is written);
//   link derivative: d = dmu/deta at eta;
//   deviance term: the observation's contribution, a negative *aux_i
//     marking an impossible fitted value;
//   variance weights: vf = 1/sqrt(V(mu)).
using QelGlmInverseLink = void (*)(int n, int link, double *eta, double *mu, double *aux, double *power,
                                   const double *wt, int nw, int *ok);
using QelGlmLinkDerivative = void (*)(int n, int link, const double *eta, double *aux, double *d, double power,
                                      const double *wt, int nw);
using QelGlmDevianceTerm = double (*)(double mu, double y, double *aux_i);
using QelGlmVarianceWeights = void (*)(int n, const double *mu, double *aux, double *vf, const double *wt, int nw);

// An error family as the engine sees it: its operations and the letter of
// its link.
struct GlmFamily {
  QelGlmInverseLink inverse_link;
  QelGlmLinkDerivative link_derivative;
  QelGlmDevianceTerm deviance_term;
  QelGlmVarianceWeights variance_weights;
  int link;
};

// A generalised linear model of n observations y on ip design columns: the
// constant (mean Qel_MeanInclude) and the columns j of x (m columns, row
// stride tdx) with sx[j] > 0.  wt holds the prior weights (null: none), nw
// counts the observations that take part, offset holds the offsets.
struct GlmModel {
  Qel_MeanTerm mean;
  int n;
  const double *x;
  int tdx;
  int m;
  const int *sx;
  int ip;
  const double *y;
  const double *wt;
  int nw;
  const double *offset;
};

// How the iterations run: convergence when the deviance changes by less
// than tol (1 + deviance), at most max_iter iterations, every print_iter-th
// monitored through print; eps decides when R is decomposed and at what
// rank.
struct GlmControl {
  double tol;
  int max_iter;
  int print_iter;
  QelPrintRecord *print;
  double eps;
};

// The arrays the iterations update.  mu and eta (n each) hold starting
// values on entry and the fitted values and linear predictor on return; vf
// and rw (n each) the final variance factors and root working weights;
// aux the family's per-observation array; power what the family's links
// read (and the binomial inverse link sets); design (row stride tdv) the
// final factorisation: R, or S^-1 P^T in its first rank rows and the rest
// of P^T below.  work holds ip(ip+3)/2 + 11 doubles.
struct GlmArrays {
  double *mu;
  double *eta;
  double *vf;
  double *rw;
  double *aux;
  double power;
  double *design;
  int tdv;
  double *work;
};

// The fit: the estimates b (ip), the deviance *dev (written once one is
// formed), the rank of the final factorisation, whether it is a singular
// value decomposition, and the iterations taken.
struct GlmFit {
  double *b;
  double *dev;
  int rank = 0;
  int svd = 0;
  int iterations = 0;
};

// Iteratively reweighted least squares for a generalised linear model.
// Each iteration factorises the weighted design by QR and, when
// kappa(R) * eps > 1, decomposes R by singular values and solves at the
// rank of that decomposition.  The ending: kOutOfRange, a fitted value or
// linear predictor outside the family's range; kSvdFailed, a decomposition
// failed (the iterations go on, and a later ending replaces it); kTooMany,
// no convergence in max_iter iterations; kRankChanged, the rank of the
// decomposition changed.
enum class GlmEnd { kConverged, kOutOfRange, kSvdFailed, kTooMany, kRankChanged };
GlmEnd qel_glm_irls(const GlmFamily &family, const GlmModel &model, const GlmControl &control, GlmArrays &arrays,
                    GlmFit &fit);

// The unscaled covariance of the estimates from the engine's final
// factorisation, packed by columns, times 2^(2e); returns e (see
// qel_packed_r_covariance and qel_scaled_truncated_covariance).  work
// holds ip(ip+1)/2 doubles.
int qel_glm_covariance(int ip, int rank, int svd, double *design, int tdv, double *cov, double *work);

// The leverages h (n) of the final weighted fit; uses 2 ip doubles of
// arrays.work.
void qel_glm_leverages(const GlmModel &model, const GlmArrays &arrays, const GlmFit &fit, double *h);

// An observation that takes no part in a fit with prior weights: nw < n
// and a zero weight.
inline bool qel_glm_left_out(const double *wt, int nw, int n, std::ptrdiff_t i) {
  return nw < n && wt != nullptr && wt[i] == 0.0;
}

// The links of the normal, Poisson and gamma families: 'E' eta = mu^power,
// 'I' identity, 'L' log, 'S' square root, 'R' reciprocal (lower case too);
// another letter does nothing.
void qel_glm_inverse_link(int n, int link, double *eta, double *mu, double *aux, double *power, const double *wt,
                          int nw, int *ok);
void qel_glm_link_derivative(int n, int link, const double *eta, double *aux, double *d, double power,
                             const double *wt, int nw);
// Starting values for those links: mu = y where y is in the link's domain,
// else the replacement d (or e, for y = 0 with 'I' and 'S').
void qel_glm_initial_values(int n, int link, double power, const double *y, double *mu, double *eta,
                            const double *wt, int nw, double d, double e);

// tdv >= ip + 6, else QE_2_INT_ARG_LT naming "tdv", "ip" and "ip+6".
bool qel_glm_tdv_valid(QelErrorRecord *fail, const char *routine, int tdv, int ip);

// The error families.
double qel_glm_normal_deviance(double mu, double y, double *aux_i);
void qel_glm_normal_weights(int n, const double *mu, double *aux, double *vf, const double *wt, int nw);
double qel_glm_poisson_deviance(double mu, double y, double *aux_i);
void qel_glm_poisson_weights(int n, const double *mu, double *aux, double *vf, const double *wt, int nw);
double qel_glm_gamma_deviance(double mu, double y, double *aux_i);
void qel_glm_gamma_weights(int n, const double *mu, double *aux, double *vf, const double *wt, int nw);
// Binomial: aux holds the totals t and mu is the expected count t p; the
// links 'G' logistic, 'P' probit, 'C' complementary log-log.
void qel_glm_binomial_inverse_link(int n, int link, double *eta, double *mu, double *aux, double *power,
                                   const double *wt, int nw, int *ok);
void qel_glm_binomial_link_derivative(int n, int link, const double *eta, double *aux, double *d, double power,
                                      const double *wt, int nw);
double qel_glm_binomial_deviance(double mu, double y, double *aux_i);
void qel_glm_binomial_weights(int n, const double *mu, double *aux, double *vf, const double *wt, int nw);
// *ok becomes 0 when a probit starting value cannot be formed.
void qel_glm_binomial_initial_values(int n, int link, const double *y, const double *t, double *mu, double *eta,
                                     const double *wt, int nw, int *ok);

}  // namespace qel
