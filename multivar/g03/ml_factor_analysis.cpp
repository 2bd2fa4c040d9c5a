// Maximum-likelihood factor analysis: the uniquenesses psi that minimise
// the likelihood criterion of k factors are found by the bound-constrained
// modified-Newton minimiser with exact first and second derivatives; the
// loadings, communalities, residual correlations and the chi-square test of
// fit follow from the eigen decomposition of Psi^-1/2 S Psi^-1/2 at the
// solution.  S = R^T R is carried as its triangular factor R throughout:
// from the QR factorisation of the prepared data, or the Cholesky factor of
// a given matrix.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/print_messages.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/qel_f01.h"
#include "linalg/qel_f02.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/services.h"
#include "multivar/g03/internal.h"
#include "multivar/g03/internal_factor_analysis.h"
#include "optim/services.h"

namespace qel {

namespace {

constexpr const char *kName = "g03cac";

// Where the pieces live in the double workspace of p variables, all of it
// after the data have been reduced to R:
//   r      p by p   the upper triangular factor of S (row stride p)
//   omega  p by p   A = R Psi^-1/2, then the transposed eigenvectors P^T
//   theta  p        eigenvalues of Psi^-1/2 S Psi^-1/2, descending
//   kept   p        the psi of the last decomposition
//   d      p        the scale of each variable (1, or its given variance)
//   hesd   p        the minimiser's diagonal array
//   g      p        the gradient at the final point
//   gs     p        a gradient the Hessian recomputes for itself
//   bl, bu p        the bounds
//   sve    p        the super-diagonal the decomposition returns
struct Layout {
  explicit Layout(int p) : p(p) {
    const std::ptrdiff_t pp = static_cast<std::ptrdiff_t>(p) * p;
    omega = pp;
    theta = 2 * pp;
    kept = theta + p;
    d = kept + p;
    hesd = d + p;
    g = hesd + p;
    gs = g + p;
    bl = gs + p;
    bu = bl + p;
    sve = bu + p;
    end = sve + p;
  }
  int p;
  std::ptrdiff_t r = 0, omega, theta, kept, d, hesd, g, gs, bl, bu, sve, end;
};

// What the objective and Hessian read through the call context: the
// number of factors and where the layout starts in the workspace.
struct Model {
  int k;
  std::ptrdiff_t offset;
};

// What the print function reads: where the scales d start in the
// workspace, and the output named by the option record in use.
struct PrintData {
  std::ptrdiff_t d;
  const char *outfile;
};

// Values the user functions give comm->flag when they cannot go on.
constexpr int kFlagEqualEigenvalues = -1;
constexpr int kFlagDecomposition = -2;
constexpr int kFlagNoWorkspace = -3;

using Outcome = PlainOutcome<kMlfaFailures>;

double *model_block(QelCallContext *comm) {
  const Model &m = *static_cast<const Model *>(comm->user[1]);
  return static_cast<double *>(comm->user[2]) + m.offset;
}

// Psi^-1/2 S Psi^-1/2 = A^T A with A = R Psi^-1/2 = Q S P^T: theta := the
// squared singular values, omega := P^T.
enum class Decomposition { kFormed, kFailed, kNoWorkspace };
Decomposition decompose(int p, const double *psi, double *w, const Layout &l) {
  double *a = w + l.omega;
  for (std::ptrdiff_t i = 0; i < p; ++i)
    for (std::ptrdiff_t j = 0; j < i; ++j) a[i * p + j] = 0.0;
  for (int j = 0; j < p; ++j) f06fdc(j + 1, 1.0 / std::sqrt(psi[j]), w + l.r + j, p, a + j, p);
  int iter = 0, failinfo = 0;
  QelErrorRecord rec{};
  f02wuc(p, a, p, 0, nullptr, 1, 0, nullptr, 1, w + l.theta, 1, &iter, w + l.sve, &failinfo, &rec);
  if (rec.code == QE_ALLOC_FAIL) return Decomposition::kNoWorkspace;
  if (rec.code != 0) return Decomposition::kFailed;
  for (int j = 0; j < p; ++j) w[l.theta + j] *= w[l.theta + j];
  return Decomposition::kFormed;
}

// omega(i, j): component i of the j-th eigenvector.
inline double omega_at(const double *w, const Layout &l, int i, int j) {
  return w[l.omega + static_cast<std::ptrdiff_t>(j) * l.p + i];
}

bool same_point(int p, const double *psi, const double *kept) {
  for (int i = 0; i < p; ++i)
    if (!(psi[i] == kept[i])) return false;
  return true;
}

// ---- Set-up: the factor R of S, the starting point and the bounds.

// Data input: the prepared columns reduced to R by a QR factorisation.
void factor_data(char weight, int n, int m, const double *x, int tdx, int p, const int *isx, const double *wt,
                 const double *rootw, double wsum, double eps, double *com, double *wk, std::int64_t lwk,
                 bool *nan_data, Outcome &out) {
  double *z = wk;
  double *mean = wk + lwk - 3 * static_cast<std::int64_t>(p), *zeta = mean + p, *work = zeta + p;
  qel_mlfa_prepare(weight, n, m, x, tdx, isx, wt, rootw, wsum, z, com, mean);
  // A NaN in a used column makes its sum of squares NaN.
  *nan_data = qel_mv_any_nan(1, p, com, p);
  if (*nan_data) return;
  QelErrorRecord rec{};
  f01qcc(n, p, z, p, zeta, &rec);
  if (rec.code == QE_ALLOC_FAIL) return out.fail_number<9>();
  if (rec.code != 0) return out.fail_number<8>();
  for (int i = 0; i < p; ++i) com[i] /= wsum - 1.0;
  // A condition estimate that could not get its workspace reports that,
  // instead of passing for a well-conditioned factor.
  int status = 0;
  const double condition = qel_tri_condition(p, z, p, work, &status);
  if (status == kTriStatusNoWorkspace) return out.fail_number<9>();
  if (condition * eps > 1.0) out.fail_number<5>();
}

// Matrix input: the used part of the upper triangle of x copied and
// factorised by Cholesky.  False when S is not positive definite.
bool factor_matrix(int m, const double *x, int tdx, int p, const int *isx, double *com, double *r) {
  int ii = 0;
  for (int i = 0; i < m; ++i) {
    if (!(isx[i] > 0)) continue;
    int jj = 0;
    for (int j = 0; j < m; ++j) {
      if (!(isx[j] > 0)) continue;
      if (jj >= ii) r[static_cast<std::ptrdiff_t>(ii) * p + jj] = x[static_cast<std::ptrdiff_t>(i) * tdx + j];
      ++jj;
    }
    com[ii] = r[static_cast<std::ptrdiff_t>(ii) * p + ii];
    ++ii;
  }
  // Row-major upper R is column-major lower: S = R^T R is LAPACK's L L^T.
  int info = 0;
  dpotf2_("L", &p, r, &p, &info, 1);
  return info == 0;
}

// psi(i) := (1 - k/(2p)) / (S^-1)(i,i), with (S^-1)(i,i) = |R^-T e_i|^2;
// `col` (stride inc) is scratch for the solves.
void starting_point(int p, int k, const double *r, double *psi, double *col, int inc) {
  const double c = 1.0 - static_cast<double>(k) / (2.0 * p);
  for (int i = 0; i < p; ++i) {
    for (int t = 0; t < p; ++t) col[static_cast<std::ptrdiff_t>(t) * inc] = t == i ? 1.0 : 0.0;
    f06pjc(UpperTriangle, Transpose, NotUnitTriangular, p, r, p, col, inc);
    double s = 0.0;
    for (int t = 0; t < p; ++t) s += col[static_cast<std::ptrdiff_t>(t) * inc] * col[static_cast<std::ptrdiff_t>(t) * inc];
    psi[i] = c / s;
  }
}

// ---- Outcome: loadings, residuals, communalities and the test of fit.

// `used` (p ints) receives the columns of x that hold the used variables.
void form_results(char mat, int m, const double *x, int tdx, const int *isx, int p, int k, double wsum, double f,
                  const double *w, const Layout &l, double *e, double *stat, double *com, double *psi, double *res,
                  double *fl, int tdfl, int *used, Outcome &out) {
  const double *d = w + l.d, *r = w + l.r;
  for (int i = 0; i < p; ++i) e[i] = w[l.theta + i];
  auto FL = [&](int i, int j) -> double & { return fl[static_cast<std::ptrdiff_t>(i) * tdfl + j]; };
  for (int j = 0; j < k; ++j) {
    const double c = e[j] > 1.0 ? std::sqrt(e[j] - 1.0) : 0.0;
    for (int i = 0; i < p; ++i) FL(i, j) = std::sqrt(psi[i]) * c * omega_at(w, l, i, j);
  }
  // S(i, j) of the used variables: the given element, or (R^T R)(i, j).
  if (mat == 'C')
    for (int j = 0, t = 0; j < m; ++j)
      if (isx[j] > 0) used[t++] = j;
  std::ptrdiff_t pos = 0;
  for (int j = 1; j < p; ++j)
    for (int i = 0; i < j; ++i, ++pos) {
      double s = 0.0;
      if (mat == 'C') {
        s = x[static_cast<std::ptrdiff_t>(used[i]) * tdx + used[j]];
      } else {
        for (int t = 0; t <= i; ++t) s += r[static_cast<std::ptrdiff_t>(t) * p + i] * r[static_cast<std::ptrdiff_t>(t) * p + j];
      }
      for (int q = 0; q < k; ++q) s -= FL(i, q) * FL(j, q);
      res[pos] = s;
    }
  for (int i = 0; i < p; ++i) {
    if (mat == 'C') {
      com[i] = 1.0 - psi[i] / d[i];
    } else {
      const double v = com[i];
      com[i] = 1.0 - psi[i];
      if (mat == 'S') {
        psi[i] *= v;
        const double sv = std::sqrt(v);
        for (int j = 0; j < k; ++j) FL(i, j) *= sv;
      }
    }
  }
  stat[0] = f;
  const double df = (static_cast<double>(p - k) * (p - k) - p - k) / 2.0;
  const double chi = ((wsum - 1.0) - (2.0 * p + 5.0) * 0.16666666666666666 - 2.0 * k * 0.3333333333333333) * f;
  if (df <= 0.0 || chi < 0.0) {
    stat[1] = stat[2] = stat[3] = 0.0;
    return;
  }
  stat[1] = chi;
  stat[2] = df;
  QelErrorRecord rec{};
  stat[3] = g01ecc(Qel_UpperTail, chi, df, &rec);
  if (rec.code != 0) out.fail_number<8>();
}

}  // namespace

std::int64_t qel_mlfa_workspace(char matrix, int n, int p) {
  const std::int64_t pp = p, nn = n;
  const std::int64_t given = (pp * (5 * pp + 33) - 4) / 2;
  if (matrix == 'C') return given;
  return std::max(given, pp * (nn + 7) + pp * (pp - 1) / 2);
}

void qel_mlfa_prepare(char weight, int n, int m, const double *x, int tdx, const int *isx, const double *wt,
                      const double *rootw, double wsum, double *z, double *com, double *mean) {
  // Centred (weighted) columns, then each scaled to unit sum of squares,
  // which is kept in com; a constant column stays zero.
  const int p = qel_positive_count(m, isx);
  qel_mv_centre_columns('U', weight, n, x, tdx, m, isx, wt, wsum, z, p, nullptr, mean, rootw);
  for (int j = 0; j < p; ++j) {
    double ss = 0.0;
    for (std::ptrdiff_t i = 0; i < n; ++i) ss += z[i * p + j] * z[i * p + j];
    com[j] = ss;
    if (ss == 0.0) continue;
    const double s = 1.0 / std::sqrt(ss);
    for (std::ptrdiff_t i = 0; i < n; ++i) z[i * p + j] *= s;
  }
}

void qel_mlfa_objective(int p, const double psi[], double *f, double g[], QelCallContext *comm) {
  const int k = static_cast<const Model *>(comm->user[1])->k;
  double *w = model_block(comm);
  const Layout l(p);
  std::copy(psi, psi + p, w + l.kept);
  switch (decompose(p, psi, w, l)) {
    case Decomposition::kFormed: break;
    case Decomposition::kFailed: comm->flag = kFlagDecomposition; return;
    case Decomposition::kNoWorkspace: comm->flag = kFlagNoWorkspace; return;
  }
  const double *theta = w + l.theta;
  double sum = 0.0;
  for (int j = k; j < p; ++j) sum += theta[j] - math::log(theta[j]);
  *f = sum - (p - k);
  for (int i = 0; i < p; ++i) {
    double s = 0.0;
    for (int j = k; j < p; ++j) {
      const double o = omega_at(w, l, i, j);
      s += o * o * (theta[j] - 1.0);
    }
    g[i] = -s / psi[i];
  }
}

void qel_mlfa_hessian(int p, const double psi[], double hesl[], double hesd[], QelCallContext *comm) {
  const int k = static_cast<const Model *>(comm->user[1])->k;
  double *w = model_block(comm);
  const Layout l(p);
  if (!same_point(p, psi, w + l.kept)) {
    double f = 0.0;
    qel_mlfa_objective(p, psi, &f, w + l.gs, comm);
    if (comm->flag < 0) return;
  }
  const double *theta = w + l.theta;
  for (int m = 0; m < k; ++m)
    for (int q = k; q < p; ++q)
      if (theta[m] == theta[q]) {
        comm->flag = kFlagEqualEigenvalues;
        return;
      }
  // h(i, j) = [ (sum_m w_im w_jm)^2
  //             - 2 sum_m theta_m w_im w_jm sum_l w_il w_jl (theta_l - 1)/(theta_m - theta_l) ] / (psi_i psi_j)
  auto element = [&](int i, int j) {
    double a = 0.0, b = 0.0;
    for (int m = 0; m < k; ++m) {
      const double wm = omega_at(w, l, i, m) * omega_at(w, l, j, m);
      a += wm;
      double inner = 0.0;
      for (int q = k; q < p; ++q)
        inner += omega_at(w, l, i, q) * omega_at(w, l, j, q) * (theta[q] - 1.0) / (theta[m] - theta[q]);
      b += theta[m] * wm * inner;
    }
    return std::pair<double, double>(a, b);
  };
  for (int i = 1; i < p; ++i)
    for (int j = 0; j < i; ++j) {
      const auto [a, b] = element(i, j);
      hesl[static_cast<std::ptrdiff_t>(i) * (i - 1) / 2 + j] = (a * a - 2.0 * b) / (psi[i] * psi[j]);
    }
  for (int i = 0; i < p; ++i) {
    const auto [a, b] = element(i, i);
    const double gi = hesd[i];
    const double c = 1.0 - a;
    hesd[i] = (c * c - 2.0 * b) / (psi[i] * psi[i]) - 2.0 * gi / psi[i];
  }
}

void qel_mlfa_print(const QelIterationStatus *st, QelCallContext *comm) {
  const PrintData &pd = *static_cast<const PrintData *>(comm->user[0]);
  const double *d = static_cast<const double *>(comm->user[2]) + pd.d;
  QelPrintRecord rec{};
  const char *out = pd.outfile != nullptr && pd.outfile[0] != '\0' ? pd.outfile : "stdout";
  QelErrorRecord ignore{};
  if (!qel_prepare_print_record(&ignore, kName, &rec, out, "G03")) return;
  qel_print<PrintG03::QM_G03CAZ_IT_FUN>(&rec, st->iter, st->nf);
  qel_print<PrintG03::QM_G03CAZ_CRIT>(&rec, st->f);
  qel_print<PrintG03::QM_G03CAZ_HEAD>(&rec, "", "");
  for (int i = 0; i < st->n; ++i) {
    // The communality, marked by the state of its variable: free, at a
    // bound or held constant.
    const int s = st->state != nullptr ? st->state[i] : 1;
    const double communality = (d[i] - st->x[i]) / d[i];
    if (s >= 0) {
      qel_print<PrintG03::QM_G03CAZ_RES_1>(&rec, i + 1, "", communality);
    } else if (s == -1) {
      qel_print<PrintG03::QM_G03CAZ_RES_2>(&rec, i + 1, "", communality);
    } else if (s == -2) {
      qel_print<PrintG03::QM_G03CAZ_RES_3>(&rec, i + 1, "", communality);
    } else {
      qel_print<PrintG03::QM_G03CAZ_RES_4>(&rec, i + 1, "", communality);
    }
  }
}

void qel_mlfa_worker(const char *matrix, const char *weight, int n, int m, const double *x, int tdx, int nvar,
                     const int *isx, int nfac, const double *wt, double *rootw, double *e, double *stat, double *com,
                     double *psi, double *res, double *fl, int tdfl, QelOptimiserOptions *options, double eps,
                     int *iwk, double *wk, std::int64_t lwk, QelErrorRecord *optfail, Outcome &out) {
  const char mat = qel_upper_letter(matrix), wc = qel_upper_letter(weight);
  const int p = nvar, k = nfac;
  if (p < 2 || n <= p || m < p || tdx < m || tdfl < k || k < 1 || k > p || !(eps >= x02ajc() && eps < 1.0) ||
      (mat != 'D' && mat != 'S' && mat != 'C') || (wc != 'W' && wc != 'U') ||
      lwk < qel_mlfa_workspace(mat, n, p))
    return out.fail_number<1>();
  const int used = qel_positive_count(m, isx);
  if (used != p) return out.fail_number<3>(p, used);
  const Layout l(p);
  double *d = wk + l.d;

  // NaN data (or a NaN element of the given matrix): every result depends
  // on them, and the rank test and the minimiser are not to see them.
  auto nan_results = [&] {
    qel_mv_fill_nan(1, p, e, p);
    qel_mv_fill_nan(1, 4, stat, 4);
    qel_mv_fill_nan(1, p, com, p);
    qel_mv_fill_nan(1, p, psi, p);
    qel_mv_fill_nan(1, p * (p - 1) / 2, res, p * (p - 1) / 2);
    qel_mv_fill_nan(p, k, fl, tdfl);
  };

  // Set-up.
  double wsum = n;
  if (mat != 'C') {
    if (wc == 'W') {
      const int negative = qel_root_weights(n, wt, rootw, &wsum);
      if (negative >= 0) return out.fail_number<2>(negative, wt[negative]);
      if (mat == 'S' && wsum <= 1.0) return out.fail_number<4>(wsum, p);
    }
    if (!(std::floor(wsum) > p)) return out.fail_number<4>(wsum, p);
    bool nan_data = false;
    factor_data(wc, n, m, x, tdx, p, isx, wt, rootw, wsum, eps, com, wk, lwk, &nan_data, out);
    if (nan_data) return nan_results();
    if (out.failed()) return;
    for (int i = 0; i < p; ++i) d[i] = 1.0;
  } else {
    for (int i = 0; i < m; ++i)
      for (int j = i; j < m; ++j)
        if (isx[i] > 0 && isx[j] > 0 && std::isnan(x[static_cast<std::ptrdiff_t>(i) * tdx + j]))
          return nan_results();
    if (!factor_matrix(m, x, tdx, p, isx, com, wk + l.r)) return out.fail_number<5>();
    for (int i = 0; i < p; ++i) d[i] = com[i];
  }
  starting_point(p, k, wk + l.r, psi, fl, tdfl);
  for (int i = 0; i < p; ++i) {
    wk[l.bl + i] = eps * d[i];
    wk[l.bu + i] = d[i];
  }

  // Iteration.  The minimiser works on a copy of the caller's record (or a
  // local one): the workspace pointers and the print function placed in it
  // belong to this call, and only the results go back to the caller.
  QelOptimiserOptions rec{};
  if (options != nullptr) {
    rec = *options;
  } else {
    qel_optimiser_options_init(&rec);
  }
  int pn = 1;
  const double d_norm = mat == 'C' ? dnrm2_(&p, d, &pn) : 1.0;
  if (options == nullptr || qel_opt_unset(rec.max_iter))
    rec.max_iter = static_cast<int>(std::min<std::int64_t>(100 * static_cast<std::int64_t>(p), INT_MAX));
  if (options == nullptr || qel_opt_unset(rec.optim_tol)) rec.optim_tol = 10.0 * std::sqrt(x02ajc());
  if (options == nullptr || qel_opt_unset(rec.step_max)) rec.step_max = p * d_norm;
  rec.state = iwk;
  rec.hesl = res;
  rec.hesd = wk + l.hesd;
  rec.deriv_check = 0;
  rec.print_fun = qel_mlfa_print;

  Model model{k, 0};
  PrintData print{l.d, rec.outfile};
  QelCallContext comm{};
  comm.user[0] = &print;
  comm.user[1] = &model;
  comm.user[2] = wk;
  double f = 0.0;
  e04lbc(p, qel_mlfa_objective, qel_mlfa_hessian, Qel_Bounds, wk + l.bl, wk + l.bu, psi, &f, wk + l.g, &rec, &comm,
         optfail);
  if (options != nullptr) {
    options->name = rec.name;
    options->nf = rec.nf;
    options->iter = rec.iter;
  }
  // A stop asked for by the objective or the Hessian is a failure of the
  // worker's; the warnings that the conditions for a minimum are not met
  // are raised once the results are formed; any other report of the
  // minimiser is left in optfail for the public routine.
  bool not_minimum = false;
  switch (optfail->code) {
    case 0: break;
    case QE_USER_STOP:
      if (optfail->errnum == kFlagEqualEigenvalues) return out.fail_number<5>();
      if (optfail->errnum == kFlagDecomposition) return out.fail_number<6>();
      if (optfail->errnum == kFlagNoWorkspace) return out.fail_number<9>();
      return;
    case QW_TOO_MANY_ITER: break;
    case QW_COND_MIN:
    case QW_LAGRANGE_MULT_ZERO: not_minimum = true; break;
    default: return;
  }

  // Outcome.
  if (!same_point(p, psi, wk + l.kept)) {
    switch (decompose(p, psi, wk, l)) {
      case Decomposition::kFormed: break;
      case Decomposition::kFailed: return out.fail_number<6>();
      case Decomposition::kNoWorkspace: return out.fail_number<9>();
    }
  }
  form_results(mat, m, x, tdx, isx, p, k, wsum, f, wk, l, e, stat, com, psi, res, fl, tdfl, iwk + p, out);
  if (not_minimum) out.fail_number<7>();
}

}  // namespace qel

using namespace qel;

extern "C" void g03cac(Qel_FacMat matrix, int n, int m, const double x[], int tdx, int nvar, const int isx[],
                       int nfac, const double wt[], double e[], double stat[], double com[], double psi[],
                       double res[], double fl[], int tdfl, QelOptimiserOptions *options, double eps,
                       QelErrorRecord *fail) {
  qel_clear_record(fail);
  const double mp = x02ajc();
  if (!qel_int_at_least(fail, kName, "nvar", nvar, 2, "2") ||
      !qel_int_above_arg(fail, kName, "n", n, "nvar", nvar) ||
      !qel_int_at_least_arg(fail, kName, "m", m, "nvar", nvar) ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdfl", tdfl, "nfac", nfac) ||
      !qel_int_at_least(fail, kName, "nfac", nfac, 1, "1") ||
      !qel_int_at_most_arg(fail, kName, "nfac", nfac, "nvar", nvar) ||
      !qel_check<QE_INVALID_REAL_RANGE_EF>(eps >= mp && eps < 1.0, fail, kName, eps, "eps", mp, " <= eps < ",
                                           1.0))
    return;
  if (options != nullptr && !qel_bound_newton_options_valid(options, fail)) return;
  if (!qel_enum_in(fail, kName, "matrix", matrix, {Qel_DataCorr, Qel_DataCovar, Qel_MatCorr_Covar})) return;
  const bool data = matrix != Qel_MatCorr_Covar;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x"},
                         {isx, "isx"},
                         {e, "e"},
                         {stat, "stat"},
                         {com, "com"},
                         {psi, "psi"},
                         {res, "res"},
                         {fl, "fl"}}))
    return;

  const char mat = "DSC"[matrix - Qel_DataCorr];
  const char weight = data && wt != nullptr ? 'W' : 'U';
  // n doubles: the roots of the weights.
  Workspace<double> rootw(n);
  Workspace<double> wk(qel_mlfa_workspace(mat, n, nvar));
  Workspace<int> iwk(4 * static_cast<std::int64_t>(nvar) + 2);
  if (!rootw || !wk || !iwk) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  QelErrorRecord optfail{};
  PlainOutcome<kMlfaFailures> out;
  qel_mlfa_worker(&mat, &weight, n, m, x, tdx, nvar, isx, nfac, weight == 'W' ? wt : nullptr, rootw.get(), e, stat,
                  com, psi, res, fl, tdfl, options, eps, iwk.get(), wk.get(), qel_mlfa_workspace(mat, n, nvar),
                  &optfail, out);
  if (!qel_plain_succeeded(fail, kName, out)) return;
  // A report of the minimiser that is not a failure of the worker's.
  if (optfail.code != 0) return qel_error_report(optfail.message, optfail.code, kName, fail);
  qel_report_success(kName, fail);
}
