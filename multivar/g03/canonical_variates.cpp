// g03acc: canonical variate analysis.  The centred data are factorised
// X = QR; the group sums, rotated by Q^T, give the between-group contrasts
// in co-ordinates where the total sum of squares is the identity, and their
// singular value decomposition gives the canonical correlations and, back
// through R, the canonical variate coefficients.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f01.h"
#include "linalg/qel_f02.h"
#include "linalg/services.h"
#include "multivar/g03/internal.h"
#include "multivar/g03/internal_canonical.h"
#include "multivar/g03/qel_g03.h"

namespace qel {

// Fills nig, cvm, e, ncv, cvx and irankx. The first n*nx doubles of wk take the centred,
// root-weighted block, which the QR factorisation then overwrites. Each failure returns at once
// except the probability and unit-correlation ones at the end, which are raised after every output
// is formed.
void qel_cva_worker(const char *weight, int n, int m, const double *x, int tdx, const int *isx, int nx,
                    const int *ing, int ng, const double *wt, int *nig, double *cvm, int tdcvm, double *e, int tde,
                    int *ncv, double *cvx, int tdcvx, double tol, int *irankx, double *wk, std::int64_t iwk,
                    PlainOutcome<kCvaFailures> &out) {
  const char wc = qel_upper_letter(weight);
  if (nx < 1 || ng < 2 || m < nx || n < nx + ng || tdx < m || tdcvx < ng - 1 || tdcvm < nx || tde < 6 ||
      !(tol >= 0.0) || (wc != 'U' && wc != 'W' && wc != 'V') || iwk < static_cast<std::int64_t>(n) * nx)
    return out.fail_number<1>();
  const bool weighted = wc != 'U';
  Workspace<double> rootw(n);
  if (!rootw) return out.fail_number<10>();
  const double eps = x02ajc();
  // A tolerance below machine precision becomes its square root, so tol = 0 gives sqrt(eps). The
  // same t decides both the rank of R and the number of correlations kept.
  const double t = tol < eps ? std::sqrt(eps) : tol;
  for (int j = 0; j < ng; ++j) nig[j] = 0;
  int used = 0;
  double total = 0.0;
  for (int i = 0; i < n; ++i) {
    if (weighted) {
      if (!qel_weight_valid(wt[i])) return out.fail_number<2>(i, wt[i]);
      // A zero weight drops the observation before its group is checked: its root weight is 0, and
      // it is counted in neither nig, used nor total.
      if (wt[i] == 0.0) {
        rootw[i] = 0.0;
        continue;
      }
      rootw[i] = std::sqrt(wt[i]);
      total += wt[i];
    } else {
      rootw[i] = 1.0;
      total += 1.0;
    }
    if (ing[i] < 1 || ing[i] > ng) return out.fail_number<3>(i, ing[i], ng);
    ++nig[ing[i] - 1];
    ++used;
  }
  const int used_variables = qel_positive_count(m, isx);
  if (used_variables != nx) return out.fail_number<4>(nx, used_variables);
  Workspace<double> means(nx);
  Workspace<double> zeta(nx);
  Workspace<double> column(n);
  Workspace<double> size(ng);
  if (!means || !zeta || !column || !size) return out.fail_number<10>();
  // The centred (and weighted) block, n by nx, at the start of wk.
  double *xc = wk;
  // Mode 'U' centres without scaling. With weights each value is also multiplied by its root
  // weight, so xc^T xc is the weighted total sum of squares about the weighted means.
  qel_mv_centre_columns('U', weighted ? 'W' : 'U', n, x, tdx, m, isx, wt, total, xc, nx, nullptr, means.get(),
                        rootw.get());
  if (qel_mv_any_nan(n, nx, xc, nx)) {
    // NaN data: the rank and the number of variates cannot be told; they
    // are given as for full rank, and every real result is NaN.
    const int groups = static_cast<int>(std::count_if(nig, nig + ng, [](int c) { return c > 0; }));
    // This is the same group test as after the factorisation, so NaN data fail exactly when finite
    // data would. Empty groups keep zero means, as on the regular path.
    if (groups < 2 || used < groups + nx) return out.fail_number<7>();
    *irankx = nx;
    *ncv = std::min(nx, groups - 1);
    qel_mv_fill_nan(*ncv, 6, e, tde);
    qel_mv_fill_nan(nx, *ncv, cvx, tdcvx);
    for (int j = 0; j < ng; ++j) {
      double *row = cvm + static_cast<std::ptrdiff_t>(j) * tdcvm;
      if (nig[j] == 0)
        for (int k = 0; k < nx; ++k) row[k] = 0.0;
      else
        qel_mv_fill_nan(1, *ncv, row, tdcvm);
    }
    return;
  }
  QelErrorRecord local{};
  f01qcc(n, nx, xc, nx, zeta.get(), &local);
  if (local.code == QE_ALLOC_FAIL) return out.fail_number<10>();
  if (local.code != 0) return out.fail_number<9>();
  auto cvm_row = [&](int j) { return cvm + static_cast<std::ptrdiff_t>(j) * tdcvm; };
  int groups = 0;
  for (int j = 0; j < ng; ++j) {
    double *row = cvm_row(j);
    size[j] = 0.0;
    if (nig[j] == 0) {
      for (int k = 0; k < nx; ++k) row[k] = 0.0;
      continue;
    }
    ++groups;
    // The group's root weights form an n-vector c, and X^T c is the group's weighted sum of
    // centred data. Since X = QR, the first nx entries of Q^T c are that sum carried into
    // co-ordinates where the total sum of squares is the identity.
    for (int i = 0; i < n; ++i) {
      const bool member = ing[i] == j + 1 && (!weighted || wt[i] > 0.0);
      column[i] = member ? rootw[i] : 0.0;
      if (member) size[j] += weighted ? wt[i] : 1.0;
    }
    f01qdc(Transpose, Qel_ElementsSeparate, n, nx, xc, nx, zeta.get(), 1, column.get(), 1, &local);
    if (local.code == QE_ALLOC_FAIL) return out.fail_number<10>();
    if (local.code != 0) return out.fail_number<9>();
    for (int k = 0; k < nx; ++k) row[k] = column[k];
  }
  if (groups < 2 || used < groups + nx) return out.fail_number<7>();
  // Variance weights take the number of observations with positive weight as the sample size. d is
  // the root of the within-group degrees of freedom: sqrt(17) for 20 observations in 3 groups.
  if (wc == 'V') total = used;
  const double d = std::sqrt(total - groups);

  // Rank of the variables from R, the leading nx by nx block of xc.
  const std::int64_t nxx = static_cast<std::int64_t>(nx) * nx;
  Workspace<double> u(nxx);
  Workspace<double> sv(nx);
  Workspace<double> temp(std::max(nx, ng));
  if (!u || !sv || !temp) return out.fail_number<10>();
  int rank = nx;
  bool reduced = false;
  // A well-conditioned R is left as it is. Otherwise its singular value decomposition gives the
  // rank and puts U in u, and the first rank rows of xc are divided by their singular values; the
  // reduced coefficients use those rows.
  switch (qel_triangle_rank(nx, xc, nx, t, u.get(), sv.get(), &rank, &reduced)) {
    case TriangleRank::kFound: break;
    case TriangleRank::kDecompositionFailed: return out.fail_number<5>();
    case TriangleRank::kRankZero: return out.fail_number<8>();
    case TriangleRank::kNoWorkspace: return out.fail_number<10>();
  }
  *irankx = rank;
  // After a reduction only the first rank co-ordinates are kept, so each group sum is moved onto
  // the leading left singular vectors. temp is needed because row is read while it is written.
  if (reduced) {
    for (int j = 0; j < ng; ++j) {
      if (nig[j] == 0) continue;
      double *row = cvm_row(j);
      // row := U_r^T row
      for (int k = 0; k < rank; ++k) {
        double sum = 0.0;
        for (int i = 0; i < nx; ++i) sum += u[static_cast<std::ptrdiff_t>(i) * nx + k] * row[i];
        temp[k] = sum;
      }
      for (int k = 0; k < rank; ++k) row[k] = temp[k];
    }
  }

  // Between-group contrasts, one column of cvx per later non-empty group.
  auto cvx_at = [&](int i, int k) -> double & { return cvx[static_cast<std::ptrdiff_t>(i) * tdcvx + k]; };
  Workspace<double> running(rank);
  if (!running) return out.fail_number<10>();
  double vsize = 0.0;
  int contrast = 0;
  // These are Helmert-style contrasts: each later non-empty group is set against the pool of all
  // earlier ones, weighted so the contrasts' cross-products sum to the between-group sum of
  // squares. With pooled weight V and group weight nk, c(running − (V/nk)·row) is sqrt(nk·V/(V +
  // nk)) times the difference of the two means. For V = nk = 2 it is 0.5(S1 − S2), just the means'
  // difference. Dividing each row by its size leaves the group mean. The first group only opens
  // the pool, so h = groups − 1 columns result.
  for (int j = 0; j < ng; ++j) {
    if (nig[j] == 0) continue;
    double *row = cvm_row(j);
    const double nk = size[j];
    if (vsize == 0.0) {
      for (int k = 0; k < rank; ++k) {
        running[k] = row[k];
        row[k] /= nk;
      }
      vsize = nk;
      continue;
    }
    const double ratio = vsize / nk;
    const double c = 1.0 / std::sqrt(vsize * (ratio + 1.0));
    for (int k = 0; k < rank; ++k) {
      cvx_at(k, contrast) = c * (running[k] - ratio * row[k]);
      running[k] += row[k];
      row[k] /= nk;
    }
    vsize += nk;
    ++contrast;
  }
  const int h = groups - 1;
  const int nsv = std::min(rank, h);
  Workspace<double> values(nsv);
  Workspace<double> pt(static_cast<std::int64_t>(h) * h);
  Workspace<double> sup(std::max(nsv, 1));
  Workspace<double> copy(rank < h ? static_cast<std::int64_t>(rank) * h : 1);
  if (!values || !pt || !sup || !copy) return out.fail_number<10>();
  int iter = 0, failinfo = 0;
  // For rank >= h the contrasts are decomposed in place. For rank < h they are copied out first,
  // because cvx is then the destination of the left singular vectors. Either way, column k of cvx
  // ends as the vector for correlation k.
  if (rank >= h) {
    // Left singular vectors overwrite the contrasts.
    f02wec(rank, h, cvx, tdcvx, 0, nullptr, 1, 1, nullptr, 1, values.get(), 1, pt.get(), h, &iter, sup.get(),
           &failinfo, &local);
  } else {
    for (int i = 0; i < rank; ++i)
      for (int k = 0; k < h; ++k) copy[static_cast<std::ptrdiff_t>(i) * h + k] = cvx_at(i, k);
    f02wec(rank, h, copy.get(), h, 0, nullptr, 1, 1, cvx, tdcvx, values.get(), 1, nullptr, 1, &iter, sup.get(),
           &failinfo, &local);
  }
  if (local.code == QE_ALLOC_FAIL) return out.fail_number<10>();
  if (local.code != 0) return out.fail_number<5>();
  auto E = [&](int k, int c) -> double & { return e[static_cast<std::ptrdiff_t>(k) * tde + c]; };
  for (int k = 0; k < nsv; ++k) E(k, 0) = values[k];
  *ncv = qel_vec_rank_count(nsv, values.get(), 1, t);
  bool correlation_one = false;
  // Along a unit vector in these co-ordinates the within-group sum of squares is 1 − r², so
  // scaling by d/sqrt(1 − r²) gives each variate a within-group variance of 1 with divisor total −
  // groups; r = 0.6 gives d/0.8. A correlation of 1 or more, or a NaN one, stops the loop, keeps
  // one variate and sets failure 6 for the end.
  for (int k = 0; k < *ncv; ++k) {
    const double r = values[k];
    const double complement = (1.0 - r) * (1.0 + r);
    if (!(complement > 0.0)) {
      correlation_one = true;
      *ncv = 1;
      break;
    }
    const double factor = d / std::sqrt(complement);
    for (int i = 0; i < rank; ++i) cvx_at(i, k) *= factor;
  }
  // Canonical variate means of the non-empty groups.
  for (int j = 0; j < ng; ++j) {
    if (nig[j] == 0) continue;
    double *row = cvm_row(j);
    // row is the group mean in the rotated co-ordinates, so its product with the scaled vector is
    // the group's mean on variate k.
    for (int k = 0; k < *ncv; ++k) {
      double sum = 0.0;
      for (int i = 0; i < rank; ++i) sum += cvx_at(i, k) * row[i];
      temp[k] = sum;
    }
    for (int k = 0; k < *ncv; ++k) row[k] = temp[k];
  }
  // Coefficients of the variables: back through R, or through the scaled
  // right singular vectors when the rank was reduced.
  for (int k = 0; k < *ncv; ++k) {
    if (reduced) {
      // The singular-value-scaled rows of xc take the rank co-ordinates back to the nx variables.
      // temp holds the result because column k is read throughout.
      for (int i = 0; i < nx; ++i) {
        double sum = 0.0;
        for (int l = 0; l < rank; ++l) sum += xc[static_cast<std::ptrdiff_t>(l) * nx + i] * cvx_at(l, k);
        temp[i] = sum;
      }
      for (int i = 0; i < nx; ++i) cvx_at(i, k) = temp[i];
    } else {
      // With full rank, solving R b = v in place in column k maps the vector back to the centred
      // variables.
      f06pjc(UpperTriangle, NoTranspose, NotUnitTriangular, nx, xc, nx, &cvx_at(0, k), tdcvx);
    }
  }
  // A failed probability outranks the correlation of 1 met before it (the
  // tests stop at that correlation without a failure of their own).
  if (qel_canonical_tests(e, tde, total, *ncv, rank, h) == CanonicalTests::kProbabilityFailed) out.fail_number<9>();
  if (correlation_one) out.fail_number<6>();
}

}  // namespace qel

using namespace qel;

void g03acc(Qel_WeightKind weight, int n, int m, const double x[], int tdx, const int isx[], int nx,
            const int ing[], int ng, const double wt[], int nig[], double cvm[], int tdcvm, double e[], int tde,
            int *ncv, double cvx[], int tdcvx, double tol, int *irankx, QelErrorRecord *fail) {
  constexpr const char *kName = "g03acc";
  qel_clear_record(fail);
  const bool sized = n > 0 && m > 0 && nx > 0 && ng > 0;
  const bool weighted = weight == Qel_Weightsfreq || weight == Qel_Weightsvar;
  if (!qel_arrays_given(fail, kName,
                        {{x, "x", sized}, {isx, "isx", sized}, {ing, "ing", sized}, {nig, "nig", sized},
                         {cvm, "cvm", sized}, {e, "e", sized}, {ncv, "ncv", sized}, {cvx, "cvx", sized},
                         {irankx, "irankx", sized}}) ||
      !qel_int_at_least(fail, kName, "nx", nx, 1, "1") || !qel_int_at_least(fail, kName, "ng", ng, 2, "2") ||
      !qel_int_at_least_arg(fail, kName, "m", m, "nx", nx) ||
      !qel_check<QE_3_INT_ARG_CONS>(n >= static_cast<std::int64_t>(nx) + ng, fail, kName, "n", n, "nx", nx, "ng", ng,
                                    "n >= nx+ng") ||
      !qel_int_at_least_arg(fail, kName, "tdx", tdx, "m", m) ||
      !qel_int_at_least_arg(fail, kName, "tdcvx", tdcvx, "ng-1", ng - 1) ||
      !qel_int_at_least_arg(fail, kName, "tdcvm", tdcvm, "nx", nx) ||
      !qel_int_at_least(fail, kName, "tde", tde, 6, "6") || !qel_real_at_least(fail, kName, "tol", tol, 0.0, "0.0") ||
      !qel_enum_in(fail, kName, "weight", weight, {Qel_NoWeights, Qel_Weightsfreq, Qel_Weightsvar}) ||
      !qel_check<QE_WT_ARGS>(!weighted || wt != nullptr, fail, kName, "weight"))
    return;
  const char letter = weight == Qel_NoWeights ? 'U' : weight == Qel_Weightsfreq ? 'W' : 'V';
  const std::int64_t nx64 = nx;
  // The workspace is n*nx plus max(n, nx(ng + 4) − 5) when nx < ng − 1, and n*nx plus max(n, nx(nx
  // + 6) − 5) otherwise. For n = 10, nx = 2, ng = 3 this is 20 + 11 = 31. The worker checks only
  // that it holds the n*nx centred block.
  const std::int64_t iwk =
      static_cast<std::int64_t>(n) * nx64 + std::max<std::int64_t>(n, nx64 * (nx < ng - 1 ? ng + 4 : nx64 + 6) - 5);
  Workspace<double> wk(iwk);
  if (!wk) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  PlainOutcome<kCvaFailures> out;
  qel_cva_worker(&letter, n, m, x, tdx, isx, nx, ing, ng, weighted ? wt : nullptr, nig, cvm, tdcvm, e, tde, ncv, cvx,
                 tdcvx, tol, irankx, wk.get(), iwk, out);
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
