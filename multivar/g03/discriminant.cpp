// Discriminant analysis: g03dac (within-group covariance factors,
// log-determinants and Box's test), g03dbc (squared Mahalanobis distances)
// and g03dcc (allocation to groups by posterior probabilities), each
// through its worker.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "basicstats/qel_basicstats.h"
#include "foundation/argument_checks.h"
#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f01.h"
#include "linalg/services.h"
#include "multivar/g03/internal.h"
#include "multivar/g03/internal_discrimination.h"
#include "multivar/g03/qel_g03.h"
#include "specfun/qel_specfun.h"

namespace qel {
namespace {

// Element (i, k), i <= k, of a triangle packed by columns.
inline std::ptrdiff_t packed(std::ptrdiff_t i, std::ptrdiff_t k) { return k * (k + 1) / 2 + i; }

// Gives the length of a packed triangle of order nvar, nvar(nvar + 1)/2, which is 6 for nvar = 3.
// r holds the pooled factor in its first such block and group j's factor in block j + 1.
inline std::ptrdiff_t triangle_size(int nvar) {
  return static_cast<std::ptrdiff_t>(nvar) * (nvar + 1) / 2;
}

// Every diagonal element of the packed triangle is non-zero.
bool full_diagonal(int nvar, const double *tri) {
  for (int k = 0; k < nvar; ++k)
    if (tri[packed(k, k)] == 0.0) return false;
  return true;
}

}  // namespace

// Forms each group's upper-triangular factor R_j, whose R_j^T R_j is the group covariance, along
// with the pooled within-group factor, each group's log-determinant and Box's test of equal
// covariances. wk holds the kept observations gathered by group, nvar + 1 columns each, and iwk
// the first row of each group. Both are overwritten by the QR factors and rotations.
void qel_discrim_covariance_worker(const char *weight, int n, int m, const double *x, int tdx, const int *isx,
                                   int nvar, const int *ing, int ng, const double *wt, int *nig, double *means,
                                   int tdg, double *logdet, double *r, double *stat, double *df, double *signif,
                                   double *wk, int *iwk, PlainOutcome<kDiscrimCovarianceFailures> &out) {
  const char wc = qel_upper_letter(weight);
  if (nvar < 1 || ng < 2 || n < 1 || m < nvar || tdx < m || tdg < nvar || (wc != 'W' && wc != 'U'))
    return out.fail_number<1>();
  const bool weighted = wc == 'W';
  const int used = qel_positive_count(m, isx);
  if (used != nvar) return out.fail_number<3>(nvar, used);
  // logdet holds each group's weight sum until the determinants are known.
  for (int j = 0; j < ng; ++j) nig[j] = 0;
  double total = 0.0;
  if (weighted) {
    for (int j = 0; j < ng; ++j) logdet[j] = 0.0;
    // A zero-weight observation is skipped before its group is checked, so it counts nowhere. nig
    // counts observations while logdet sums their weights.
    for (int i = 0; i < n; ++i) {
      if (!qel_weight_valid(wt[i])) return out.fail_number<2>(i, wt[i]);
      if (wt[i] == 0.0) continue;
      if (ing[i] < 1 || ing[i] > ng) return out.fail_number<4>(i, ing[i], ng);
      ++nig[ing[i] - 1];
      logdet[ing[i] - 1] += wt[i];
      total += wt[i];
    }
  } else {
    for (int i = 0; i < n; ++i) {
      if (ing[i] < 1 || ing[i] > ng) return out.fail_number<4>(i, ing[i], ng);
      ++nig[ing[i] - 1];
    }
    for (int j = 0; j < ng; ++j) logdet[j] = nig[j];
    total = n;
  }
  for (int j = 0; j < ng; ++j) {
    if (!(logdet[j] >= 1.0)) return out.fail_number<5>(j + 1, logdet[j], 1);
    if (nig[j] < nvar) return out.fail_number<6>(j + 1, nig[j], nvar);
  }

  // Group blocks of nig[j] rows of the included variables, in observation
  // order, with the weights in column nvar.
  const std::ptrdiff_t width = nvar + 1;
  // iwk first holds each group's start row and is advanced as rows are placed, so it is rebuilt
  // below once every row is in place. For example, nig = {3, 2} gives starts 0 and 3.
  std::ptrdiff_t start = 0;
  for (int j = 0; j < ng; ++j) {
    iwk[j] = static_cast<int>(start);
    start += nig[j];
  }
  for (int i = 0; i < n; ++i) {
    if (weighted && wt[i] == 0.0) continue;
    const int g = ing[i] - 1;
    double *row = wk + static_cast<std::ptrdiff_t>(iwk[g]) * width;
    int t = 0;
    for (int k = 0; k < m; ++k)
      if (isx[k] > 0) row[t++] = x[static_cast<std::ptrdiff_t>(i) * tdx + k];
    row[nvar] = weighted ? wt[i] : 1.0;
    ++iwk[g];
  }
  start = 0;
  for (int j = 0; j < ng; ++j) {
    iwk[j] = static_cast<int>(start);
    start += nig[j];
  }

  Workspace<double> zeta(nvar);
  if (!zeta) return out.fail_number<9>();
  const std::ptrdiff_t tri = triangle_size(nvar);
  for (int j = 0; j < ng; ++j) {
    double *block = wk + static_cast<std::ptrdiff_t>(iwk[j]) * width;
    const double wsum = logdet[j];
    double *mean = means + static_cast<std::ptrdiff_t>(j) * tdg;
    // The group means by compensated sums (the weights' too), so that a
    // large common offset of a variable does not reach the centred rows.
    const double wsum_mean = qel_compensated_sum(nig[j], [&](std::int64_t i) { return block[i * width + nvar]; });
    for (int k = 0; k < nvar; ++k) {
      auto term = [&](std::int64_t i) { return block[i * width + nvar] * block[i * width + k]; };
      mean[k] = qel_compensated_sum(nig[j], term) / wsum_mean;
    }
    // Each row is centred on the group mean and multiplied by the root of its weight, so the
    // block's cross-product is the group's weighted sum of squares about its mean.
    for (int i = 0; i < nig[j]; ++i) {
      double *row = block + i * width;
      const double root = weighted ? std::sqrt(row[nvar]) : 1.0;
      for (int k = 0; k < nvar; ++k) row[k] = (row[k] - mean[k]) * root;
    }
    QelErrorRecord local{};
    f01qcc(nig[j], nvar, block, static_cast<int>(width), zeta.get(), &local);
    if (local.code != 0) return out.fail_number<9>();
    // The group's R overwrites the leading rows of its block. Scaled by 1/sqrt(wsum − 1), R^T R
    // becomes the group covariance, and only the upper triangle is copied, column by column, into
    // packed r. The unscaled R stays in the block for the pooled factor.
    const double scale = 1.0 / std::sqrt(wsum - 1.0);
    double *rj = r + (j + 1) * tri;
    for (int k = 0; k < nvar; ++k) f06fdc(k + 1, scale, block + k, static_cast<int>(width), rj + packed(0, k), 1);
  }

  // The pooled factor: the groups' factors merged into the first group's
  // by plane rotations, column by column.
  double *first = wk + static_cast<std::ptrdiff_t>(iwk[0]) * width;
  // Column i of the first group's R is the pivot. For each other group, rotations with its rows
  // 0..i zero their entries in column i, whose earlier columns are already zero. The result is the
  // R of all groups' rows stacked, so its cross-product is the pooled within-group sum of squares,
  // and scaling by 1/sqrt(total − ng) gives the pooled covariance factor.
  for (int i = 0; i < nvar; ++i) {
    for (int j = 1; j < ng; ++j) {
      double *block = wk + static_cast<std::ptrdiff_t>(iwk[j]) * width;
      for (int l = 0; l <= i; ++l) {
        double c = 1.0, s = 0.0;
        double *pivot = first + static_cast<std::ptrdiff_t>(i) * width;
        double *row = block + static_cast<std::ptrdiff_t>(l) * width;
        qel_rot_gen(&pivot[i], &row[i], &c, &s);
        row[i] = 0.0;
        for (int k = i + 1; k < nvar; ++k) {
          const double a = pivot[k], b = row[k];
          pivot[k] = c * a + s * b;
          row[k] = -s * a + c * b;
        }
      }
    }
  }
  const double pooled_scale = 1.0 / std::sqrt(total - ng);
  for (int k = 0; k < nvar; ++k) f06fdc(k + 1, pooled_scale, first + k, static_cast<int>(width), r + packed(0, k), 1);
  // NaN data: column k of a factor depends on the columns 0..k of the
  // data, and of the pooled factor on those of every group.  Neither the
  // factorisation nor the rotations carry a NaN that far, so each factor
  // is made NaN from its first column holding one (the pooled factor from
  // the first column where a group's factor holds one).
  bool pooled_nan = false;
  for (int k = 0; k < nvar; ++k) {
    for (int j = 0; j < ng; ++j) {
      double *rj = r + (j + 1) * tri;
      // A group's column k turns NaN if any of its entries is NaN, or if the top of column k − 1
      // already is, so marking spreads to every later column. Once any group has a NaN column, the
      // pooled columns from there on are NaN as well.
      bool group_nan = k > 0 && std::isnan(rj[packed(0, k - 1)]);
      for (int a = 0; a <= k; ++a) group_nan = group_nan || std::isnan(rj[packed(a, k)]);
      if (group_nan)
        for (int a = 0; a <= k; ++a) rj[packed(a, k)] = std::numeric_limits<double>::quiet_NaN();
      pooled_nan = pooled_nan || group_nan;
    }
    if (pooled_nan)
      for (int a = 0; a <= k; ++a) r[packed(a, k)] = std::numeric_limits<double>::quiet_NaN();
  }

  // Twice the sum of log |diagonal| is the log-determinant of the covariance the factor belongs
  // to. A zero diagonal means a singular matrix: failure 7 for the pooled factor, or failure 8
  // with the group number for a group. A NaN diagonal passes on to the results.
  double l0 = 0.0;
  for (int k = 0; k < nvar; ++k) {
    const double d = r[packed(k, k)];
    if (d == 0.0) return out.fail_number<7>();
    l0 += math::log(std::fabs(d));
  }
  l0 *= 2.0;
  double box = (total - ng) * l0;
  double reciprocal_sum = 0.0;
  for (int j = 0; j < ng; ++j) {
    const double *rj = r + (j + 1) * tri;
    double lj = 0.0;
    for (int k = 0; k < nvar; ++k) {
      const double d = rj[packed(k, k)];
      if (d == 0.0) return out.fail_number<8>(j + 1);
      lj += math::log(std::fabs(d));
    }
    lj *= 2.0;
    const double wj = logdet[j];
    // Box's statistic is (total − ng) log|S| minus the sum of (w_j − 1) log|S_j|, where w_j is the
    // group's weight sum. logdet[j] then takes the group's log-determinant.
    box -= (wj - 1.0) * lj;
    reciprocal_sum += 1.0 / (wj - 1.0);
    logdet[j] = lj;
  }
  const double pv = nvar, g = ng;
  // The correction c is (2p² + 3p − 1)/(6(p + 1)(g − 1)) times the sum of 1/(w_j − 1) less
  // 1/(total − g). The degrees of freedom are p(p + 1)(g − 1)/2, which is 6 for p = 2 and g = 3.
  const double c = (2.0 * pv * pv + 3.0 * pv - 1.0) / (6.0 * (pv + 1.0) * (g - 1.0)) *
                   (reciprocal_sum - 1.0 / (total - g));
  *stat = (1.0 - c) * box;
  *df = pv * (pv + 1.0) * (g - 1.0) / 2.0;
  // Only a positive statistic goes to the chi-square upper tail, whose failure is recorded without
  // stopping. A NaN statistic gives a NaN significance, and a zero or negative one is reported as
  // 0 with significance 1.
  if (*stat > 0.0) {
    QelErrorRecord chi{};
    *signif = g01ecc(Qel_UpperTail, *stat, *df, &chi);
    if (chi.code != 0) out.fail_number<9>();
  } else if (std::isnan(*stat)) {
    *signif = *stat;
  } else {
    *stat = 0.0;
    *signif = 1.0;
  }
}

// Writes squared Mahalanobis distances through the triangular factors from g03dac. For each point
// and group, the difference from the group mean is solved against R^T, and the squared length of
// the result is diff^T (R^T R)^{-1} diff. With 'S' the points are the rows of x's included
// columns; with 'M' they are the group means. wk holds the point and the solved difference.
void qel_mahalanobis_worker(const char *equal, const char *mode, int nvar, int ng, const double *means, int tdg,
                            const double *r, int nobs, int m, const int *isx, const double *x, int tdx, double *d,
                            int tdd, double *wk, PlainOutcome<kMahalanobisFailures> &out) {
  const char ec = qel_upper_letter(equal);
  const char mc = qel_upper_letter(mode);
  const bool samples = mc == 'S';
  if (nvar < 1 || ng < 2 || tdg < nvar || tdd < ng || (ec != 'E' && ec != 'U') || (mc != 'S' && mc != 'M') ||
      (samples && (nobs < 1 || m < nvar || tdx < m)))
    return out.fail_number<1>();
  if (samples) {
    const int used = qel_positive_count(m, isx);
    if (used != nvar) return out.fail_number<2>(nvar, used);
  }
  const std::ptrdiff_t tri = triangle_size(nvar);
  // Every factor used must have a non-zero diagonal, or the triangular solve would divide by zero:
  // the pooled factor (failure 3) or each group's factor (failure 4).
  if (ec == 'E') {
    if (!full_diagonal(nvar, r)) return out.fail_number<3>();
  } else {
    for (int j = 0; j < ng; ++j)
      if (!full_diagonal(nvar, r + (j + 1) * tri)) return out.fail_number<4>();
  }
  const int points = samples ? nobs : ng;
  double *point = wk;
  double *z = wk + nvar;
  for (int b = 0; b < points; ++b) {
    if (samples) {
      int t = 0;
      for (int k = 0; k < m; ++k)
        if (isx[k] > 0) point[t++] = x[static_cast<std::ptrdiff_t>(b) * tdx + k];
    } else {
      for (int k = 0; k < nvar; ++k) point[k] = means[static_cast<std::ptrdiff_t>(b) * tdg + k];
    }
    // Between group means with equal covariances the distance is symmetric, so only d[b][j] for j
    // < b is written. With unequal covariances every ordered pair except the diagonal is written,
    // since the factor follows j.
    const int groups = (!samples && ec == 'E') ? b : ng;
    for (int j = 0; j < groups; ++j) {
      if (!samples && j == b) continue;
      const double *mean = means + static_cast<std::ptrdiff_t>(j) * tdg;
      for (int k = 0; k < nvar; ++k) z[k] = point[k] - mean[k];
      const double *factor = ec == 'E' ? r : r + (j + 1) * tri;
      f06plc(UpperTriangle, Transpose, NotUnitTriangular, nvar, factor, z, 1);
      double sum = 0.0;
      for (int k = 0; k < nvar; ++k) sum += z[k] * z[k];
      d[static_cast<std::ptrdiff_t>(b) * tdd + j] = sum;
    }
  }
}

// Allocates the nobs points to groups by posterior probabilities. p first receives the squared
// distances; each is then replaced by an unnormalised posterior, and each row is finally divided
// by its sum. agroup gets the 1-based group of the largest value. When want_atyp is non-zero, atyp
// gets an atypicality index computed from the distance before it is overwritten.
void qel_discrim_allocation_worker(const char *type, const char *equal, const char *priors, int nvar, int ng,
                                   const int *nig, const double *means, int tdg, const double *r,
                                   const double *logdet, int nobs, int m, const int *isx, const double *x, int tdx,
                                   double *prior, double *p, int tdp, int *agroup, int want_atyp, double *atyp,
                                   double *wk, PlainOutcome<kDiscrimAllocationFailures> &out) {
  const char tc = qel_upper_letter(type);
  const char ec = qel_upper_letter(equal);
  const char pc = qel_upper_letter(priors);
  if (nvar < 1 || ng < 2 || nobs < 1 || m < nvar || tdg < nvar || tdx < m || tdp < ng ||
      (tc != 'E' && tc != 'P') || (ec != 'E' && ec != 'U') || (pc != 'E' && pc != 'P' && pc != 'I'))
    return out.fail_number<1>();
  const double logmin = math::log(x02akc());
  const int used = qel_positive_count(m, isx);
  if (used != nvar) return out.fail_number<2>(nvar, used);
  // The members of all groups, as a count and as the real that weighs them.
  std::int64_t members = 0;
  double total = 0.0;
  for (int j = 0; j < ng; ++j) {
    if (ec == 'E' && nig[j] < 1) return out.fail_number<3>(j, nig[j]);
    if (ec == 'U' && nig[j] <= nvar) return out.fail_number<4>(j, nig[j], nvar);
    members += nig[j];
    total += nig[j];
  }
  if (ec == 'E' && !(total > ng + nvar)) return out.fail_number<5>(members, ng, nvar);
  // User priors must be positive (failure 6) and sum to 1 within 10·eps (failure 7). Group-size
  // priors are nig[j]/total, so sizes 3 and 7 give 0.3 and 0.7. Equal priors leave prior untouched
  // and add no term.
  if (pc == 'I') {
    double sum = 0.0;
    for (int j = 0; j < ng; ++j) {
      if (!(prior[j] > 0.0)) return out.fail_number<6>(j, prior[j]);
      sum += prior[j];
    }
    if (!(std::fabs(sum - 1.0) <= 10.0 * x02ajc())) return out.fail_number<7>(sum);
  } else if (pc == 'P') {
    for (int j = 0; j < ng; ++j) prior[j] = nig[j] / total;
  }
  const char mode = 'S';
  PlainOutcome<kMahalanobisFailures> distances;
  qel_mahalanobis_worker(&ec, &mode, nvar, ng, means, tdg, r, nobs, m, isx, x, tdx, p, tdp, wk, distances);
  // The argument and variable checks of the distance worker are already met here, so only a zero
  // diagonal can fail it; that maps to failure 8 for the pooled factor or failure 9 for a group's.
  if (distances.failed()) return ec == 'E' ? out.fail_number<8>() : out.fail_number<9>();
  const double pv = nvar;
  for (int j = 0; j < ng; ++j) {
    const double nj = nig[j];
    double h, jj, g;
    // g collects the log-determinant (unequal covariances only), −2 log prior and, for predictive
    // allocation, −p log jj, plus, with unequal covariances, twice the difference of s14abc at (h
    // − p)/2 and at h/2. For example, equal covariances with total 30, ng 3 and nj 10 give h = 28
    // and jj = 10/297.
    if (ec == 'E') {
      h = total - ng + 1.0;
      jj = nj / ((total - ng) * (nj + 1.0));
      g = 0.0;
    } else {
      h = nj;
      jj = nj / ((nj - 1.0) * (nj + 1.0));
      g = logdet[j];
    }
    if (pc != 'E') g -= 2.0 * math::log(prior[j]);
    if (tc == 'P') {
      g -= pv * math::log(jj);
      if (ec == 'U') g += 2.0 * (s14abc((h - pv) / 2.0, nullptr) - s14abc(h / 2.0, nullptr));
    }
    for (int i = 0; i < nobs; ++i) {
      double &cell = p[static_cast<std::ptrdiff_t>(i) * tdp + j];
      const double dist = cell;
      if (want_atyp != 0 && std::isnan(dist)) {
        // NaN in the point (or in the group's statistics): no index.
        atyp[static_cast<std::ptrdiff_t>(i) * tdp + j] = dist;
      } else if (want_atyp != 0) {
        QelErrorRecord local{};
        double lower = 0.0, upper = 0.0, pdf = 0.0;
        // An infinite distance (infinite data) is at the top of the range:
        // the quotient's limit 1, not inf/inf.
        const double xb = std::isinf(dist) ? 1.0 : dist / (dist + 1.0 / jj);
        // xb = jj·d/(1 + jj·d) lies in [0, 1) for finite d; jj·d = 3 gives 0.75. The lower value
        // from g01eec with parameters p/2 and (h − p)/2 becomes the index, and a failure there
        // stops with failure 10.
        g01eec(xb, pv / 2.0, (h - pv) / 2.0, 5e-05, &lower, &upper, &pdf, &local);
        if (local.code != 0) return out.fail_number<10>();
        atyp[static_cast<std::ptrdiff_t>(i) * tdp + j] = lower;
      }
      // Estimative allocation uses the distance itself, and predictive allocation uses h·log(1 +
      // jj·d). exp(−(term + g)/2) is replaced by 0 where its exponent is not above log(x02akc()),
      // and NaN passes through.
      const double term = tc == 'E' ? dist : h * math::log1p(jj * dist);
      const double ex = -(term + g) / 2.0;
      cell = ex > logmin ? math::exp(ex) : (std::isnan(ex) ? ex : 0.0);
    }
  }
  // Among equal largest values the first group wins. A row with no positive value leaves agroup at
  // −1, and a row whose sum is not positive, or is NaN, is left unnormalised.
  for (int i = 0; i < nobs; ++i) {
    double *row = p + static_cast<std::ptrdiff_t>(i) * tdp;
    double best = 0.0, sum = 0.0;
    int group = -1;
    for (int j = 0; j < ng; ++j) {
      sum += row[j];
      if (row[j] > best) {
        best = row[j];
        group = j + 1;
      }
    }
    agroup[i] = group;
    if (sum > 0.0)
      for (int j = 0; j < ng; ++j) row[j] /= sum;
  }
}

}  // namespace qel

using namespace qel;

void g03dac(int n, int m, const double x[], int tdx, const int isx[], int nvar, const int ing[], int ng,
            const double wt[], int nig[], double means[], int tdg, double logdet[], double r[], double *stat,
            double *df, double *signif, QelErrorRecord *fail) {
  constexpr const char *kName = "g03dac";
  qel_clear_record(fail);
  const bool sized = n > 0 && m > 0 && nvar > 0 && ng > 0;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", sized}, {isx, "isx", sized}, {ing, "ing", sized}, {nig, "nig", sized},
                         {means, "means", sized}, {logdet, "logdet", sized}, {r, "r", sized},
                         {stat, "stat", sized}, {df, "df", sized}, {signif, "signif", sized}}) ||
      !qel_int_at_least(fail, kName, "nvar", nvar, 1, "1") || !qel_int_at_least(fail, kName, "ng", ng, 2, "2") ||
      !qel_int_at_least(fail, kName, "n", n, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "m", m, "nvar", nvar) ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdg", tdg, "nvar", nvar))
    return;
  // A null wt means the analysis is unweighted. wk has room for all n observations with nvar + 1
  // columns each, and iwk holds one start row per group.
  const char weight = wt != nullptr ? 'W' : 'U';
  Workspace<double> wk(static_cast<std::int64_t>(n) * (static_cast<std::int64_t>(nvar) + 1));
  Workspace<int> iwk(ng);
  if (!wk || !iwk) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  PlainOutcome<kDiscrimCovarianceFailures> out;
  qel_discrim_covariance_worker(&weight, n, m, x, tdx, isx, nvar, ing, ng, wt, nig, means, tdg, logdet, r, stat, df,
                                signif, wk.get(), iwk.get(), out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}

void g03dbc(Qel_CovarKind equal, Qel_MahalanobisMode mode, int nvar, int ng, const double means[], int tdg,
            const double r[], int nobs, int m, const int isx[], const double x[], int tdx, double d[], int tdd,
            QelErrorRecord *fail) {
  constexpr const char *kName = "g03dbc";
  qel_clear_record(fail);
  const bool sized = nvar > 0 && ng > 0;
  const bool samples = mode == Qel_SamplePoints;
  if (!qel_arrays_given(fail, kName,
                        {{means, "means", sized}, {r, "r", sized}, {d, "d", sized},
                         {isx, "isx", samples && m > 0}, {x, "x", samples && m > 0 && nobs > 0}}) ||
      !qel_int_at_least(fail, kName, "nvar", nvar, 1, "1") || !qel_int_at_least(fail, kName, "ng", ng, 2, "2") ||
      !qel_int_at_least_arg(fail, kName, "tdg", tdg, "nvar", nvar) ||
      !qel_int_at_least_arg(fail, kName, "tdd", tdd, "ng", ng) ||
      !qel_enum_in(fail, kName, "equal", equal, {Qel_EqualCovar, Qel_NotEqualCovar}))
    return;
  // mode decides whether x, isx, nobs, m and tdx are checked and used; with group means they are
  // ignored.
  if (samples) {
    if (!qel_check<QE_INT_ARG_ENUM_CONS>(nobs >= 1, fail, kName, "nobs", nobs, "mode", "Qel_SamplePoints",
                                         "nobs >= 1", "mode == Qel_SamplePoints") ||
        !qel_check<QE_2_INT_ARG_ENUM_CONS>(m >= nvar, fail, kName, "m", m, "nvar", nvar, "mode",
                                           "Qel_SamplePoints", "m >= nvar", "mode == Qel_SamplePoints") ||
        !qel_check<QE_2_INT_ARG_ENUM_CONS>(tdx >= m, fail, kName, "tdx", tdx, "m", m, "mode", "Qel_SamplePoints",
                                           "tdx >= MAX(1,m)", "mode == Qel_SamplePoints"))
      return;
  } else if (mode != Qel_GroupMeans) {
    return qel_report<QE_BAD_PARAM>(fail, kName, "mode");
  }
  Workspace<double> wk(2 * static_cast<std::int64_t>(nvar) + 2);
  if (!wk) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  const char ec = equal == Qel_EqualCovar ? 'E' : 'U';
  const char mc = samples ? 'S' : 'M';
  PlainOutcome<kMahalanobisFailures> out;
  qel_mahalanobis_worker(&ec, &mc, nvar, ng, means, tdg, r, nobs, m, isx, x, tdx, d, tdd, wk.get(), out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}

void g03dcc(Qel_DiscrimKind type, Qel_CovarKind equal, Qel_PriorKind priors, int nvar, int ng, const int nig[],
            const double means[], int tdg, const double r[], const double logdet[], int nobs, int m,
            const int isx[], const double x[], int tdx, double prior[], double p[], int tdp, int agroup[],
            int want_atyp, double atyp[], QelErrorRecord *fail) {
  constexpr const char *kName = "g03dcc";
  qel_clear_record(fail);
  const bool sized = nvar > 0 && ng > 0 && nobs > 0 && m > 0;
  if (!qel_arrays_given(fail, kName,
                        {{nig, "nig", sized}, {means, "means", sized}, {r, "r", sized},
                         {logdet, "logdet", sized && equal == Qel_NotEqualCovar}, {isx, "isx", sized},
                         {x, "x", sized}, {prior, "prior", sized && priors != Qel_EqualPrior}, {p, "p", sized},
                         {agroup, "agroup", sized}, {atyp, "atyp", sized && want_atyp != 0}}) ||
      !qel_int_at_least(fail, kName, "nvar", nvar, 1, "1") || !qel_int_at_least(fail, kName, "ng", ng, 2, "2") ||
      !qel_int_at_least(fail, kName, "nobs", nobs, 1, "1") ||
      !qel_int_at_least_arg(fail, kName, "m", m, "nvar", nvar) ||
      !qel_int_at_least_arg(fail, kName, "tdg", tdg, "nvar", nvar) ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdp", tdp, "ng", ng) ||
      !qel_enum_in(fail, kName, "type", type, {Qel_DiscrimEstimate, Qel_DiscrimPredict}) ||
      !qel_enum_in(fail, kName, "equal", equal, {Qel_EqualCovar, Qel_NotEqualCovar}) ||
      !qel_enum_in(fail, kName, "priors", priors, {Qel_EqualPrior, Qel_GroupSizePrior, Qel_UserPrior}))
    return;
  Workspace<double> wk(2 * static_cast<std::int64_t>(nvar) + 2);
  if (!wk) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  const char tc = type == Qel_DiscrimEstimate ? 'E' : 'P';
  const char ec = equal == Qel_EqualCovar ? 'E' : 'U';
  // The index assumes the three prior kinds are consecutive from Qel_EqualPrior in the order
  // equal, group size, user, giving 'E', 'P' and 'I'.
  const char pc = "EPI"[priors - Qel_EqualPrior];
  PlainOutcome<kDiscrimAllocationFailures> out;
  qel_discrim_allocation_worker(&tc, &ec, &pc, nvar, ng, nig, means, tdg, r, logdet, nobs, m, isx, x, tdx, prior, p,
                                tdp, agroup, want_atyp, atyp, wk.get(), out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
