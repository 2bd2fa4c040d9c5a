// g03adc: canonical correlation analysis.  Both sets are centred and
// factorised, X = Q_x R_x and Y = Q_y R_y; the singular values of
// Q_x^T Q_y are the canonical correlations, and its singular vectors,
// taken back through R_x and R_y (or through their own decompositions when
// a set is not of full rank), the canonical coefficients.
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
namespace {

// One set's factor and the way back from the singular vectors to the
// coefficients: R (order size, row stride size) or, when reduced, P^T with
// its rows divided by the singular values.
struct SetFactor {
  // Order of the set's triangle, also the row stride of r.
  int size = 0;
  double *r = nullptr;
  bool reduced = false;
  int rank = 0;
};

// Column k of coef (rows: the set's variables) := scale times the
// coefficients for the vector w (rank entries).
void coefficients(const SetFactor &f, const double *w, double scale, double *coef, int tdc, int k) {
  // Indices are widened so products such as l * n and i * tdc are formed in ptrdiff_t, not int.
  const std::ptrdiff_t n = f.size;
  if (f.reduced) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      double sum = 0.0;
      // Multiplies the transpose of the rank by n stored rows by w; with rank 2 and n 3, entry i =
      // 1 is r[1] * w[0] + r[4] * w[1].
      for (std::ptrdiff_t l = 0; l < f.rank; ++l) sum += f.r[l * n + i] * w[l];
      coef[i * tdc + k] = scale * sum;
    }
  } else {
    // Full rank, so w has size entries; it is placed in column k, then the upper triangular r is
    // applied in place down that column with stride tdc.
    for (std::ptrdiff_t i = 0; i < n; ++i) coef[i * tdc + k] = w[i];
    f06pjc(UpperTriangle, NoTranspose, NotUnitTriangular, f.size, f.r, f.size, coef + k, tdc);
    for (std::ptrdiff_t i = 0; i < n; ++i) coef[i * tdc + k] *= scale;
  }
}

using Outcome = PlainOutcome<kCcaFailures>;

// The failure of a factorisation step: no workspace, or the step failed.
void factorisation_failed(const QelErrorRecord &local, Outcome &out) {
  // Allocation failure maps to failure 10; any other failing step maps to 9.
  if (local.code == QE_ALLOC_FAIL) return out.fail_number<10>();
  out.fail_number<9>();
}

// The failure of the rank of a set's factor.
void rank_failed(TriangleRank rank, Outcome &out) {
  // kFound leaves out unchanged; each failing rank outcome maps to its own failure number.
  switch (rank) {
    case TriangleRank::kFound: return;
    case TriangleRank::kDecompositionFailed: return out.fail_number<6>();
    case TriangleRank::kRankZero: return out.fail_number<8>();
    case TriangleRank::kNoWorkspace: return out.fail_number<10>();
  }
}

}  // namespace

// x (n by p) and y (n by q) arrive centred with p >= q; the coefficients for x go to a and those
// for y to b, one column per correlation.
void qel_cca_core(int n, int p, int q, double *a, int tda, double *b, int tdb, double *x, double *y, double scale,
                  double t, int *rank_p, int *rank_q, int *ncv, double *cc, Outcome &out) {
  *ncv = 0;
  // 64-bit sizes so products such as pp * qq cannot overflow int.
  const std::int64_t pp = p, qq = q;
  Workspace<double> zx(p), zy(q), ry(qq * qq), ux(pp * pp), uy(qq * qq), svx(p), svy(q);
  // right is square in the larger size because it later holds either P^T (cols by cols) or a copy
  // of C (rows by cols).
  Workspace<double> c(pp * qq), reduced(pp * qq), left(pp * qq), right(std::max(pp, qq) * std::max(pp, qq));
  Workspace<double> sup(std::max(p, 1)), vec(std::max(p, q));
  // Any missing workspace fails as 10 before anything is written.
  if (!zx || !zy || !ry || !ux || !uy || !svx || !svy || !c || !reduced || !left || !right || !sup || !vec)
    return out.fail_number<10>();
  QelErrorRecord local{};
  // Checked after each step; a nonzero code is mapped to a failure and the caller returns at once.
  auto failed = [&]() {
    if (local.code == 0) return false;
    factorisation_failed(local, out);
    return true;
  };
  // x is factorised in place, row stride p, so R_x sits in its upper triangle.
  f01qcc(n, p, x, p, zx.get(), &local);
  if (failed()) return;
  f01qcc(n, q, y, q, zy.get(), &local);
  if (failed()) return;
  // R_y is saved before f01qec overwrites y with Q_y.
  qel_matrix_copy(UpperTriangular, q, q, y, q, ry.get(), q);
  // Zeroes the strictly lower part so ry holds R_y alone.
  for (std::int64_t i = 0; i < qq; ++i)
    for (std::int64_t j = 0; j < i; ++j) ry[i * qq + j] = 0.0;
  f01qec(Qel_ElementsSeparate, n, q, q, y, q, zy.get(), &local);
  if (failed()) return;
  // Needs Q_y already formed and x still holding its factorisation; afterwards the top p rows of y
  // are Q_x1^T Q_y1.
  f01qdc(Transpose, Qel_ElementsSeparate, n, p, x, p, zx.get(), q, y, q, &local);
  if (failed()) return;
  // C := Q_x1^T Q_y1, p by q (row stride q).
  for (std::int64_t i = 0; i < pp * qq; ++i) c[i] = y[i];

  // Both sets start as full rank with R as the way back; the rank checks below may switch either
  // to the reduced form.
  SetFactor fx{p, x, false, p}, fy{q, ry.get(), false, q};
  // Fills ux and svx and may set fx.rank and fx.reduced.
  rank_failed(qel_triangle_rank(p, x, p, t, ux.get(), svx.get(), &fx.rank, &fx.reduced), out);
  if (out.failed()) return;
  int rows = p;
  if (fx.reduced) {
    // C := U_r^T C.
    for (int k = 0; k < fx.rank; ++k)
      for (int j = 0; j < q; ++j) {
        double sum = 0.0;
        // ux is read down column k, so the sum is column k of U dotted with column j of C.
        for (int i = 0; i < p; ++i) sum += ux[static_cast<std::ptrdiff_t>(i) * p + k] * c[static_cast<std::ptrdiff_t>(i) * q + j];
        reduced[static_cast<std::ptrdiff_t>(k) * q + j] = sum;
      }
    rows = fx.rank;
    // The rank rows go back into c, keeping row stride q.
    std::copy_n(reduced.get(), static_cast<std::ptrdiff_t>(rows) * q, c.get());
  }
  rank_failed(qel_triangle_rank(q, ry.get(), q, t, uy.get(), svy.get(), &fy.rank, &fy.reduced), out);
  if (out.failed()) return;
  int cols = q;
  if (fy.reduced) {
    // C := C U_r, compacted to row stride rank.
    for (int i = 0; i < rows; ++i)
      for (int k = 0; k < fy.rank; ++k) {
        double sum = 0.0;
        // Row i of C times column k of uy.
        for (int j = 0; j < q; ++j) sum += c[static_cast<std::ptrdiff_t>(i) * q + j] * uy[static_cast<std::ptrdiff_t>(j) * q + k];
        reduced[static_cast<std::ptrdiff_t>(i) * fy.rank + k] = sum;
      }
    cols = fy.rank;
    // From here c's row stride is cols.
    std::copy_n(reduced.get(), static_cast<std::ptrdiff_t>(rows) * cols, c.get());
  }
  *rank_p = fx.rank;
  *rank_q = fy.rank;

  // C = L S V^T: left vectors (rows by k) and right vectors (cols by k).
  const int k = std::min(rows, cols);
  int iter = 0, failinfo = 0;
  double *lv = nullptr;
  int tdl = 0;
  // Tall case: the left vectors overwrite c and P^T goes to right; wide case: Q goes to left and
  // P^T overwrites c.
  if (rows >= cols) {
    f02wec(rows, cols, c.get(), cols, 0, nullptr, 1, 1, nullptr, 1, cc, 1, right.get(), cols, &iter, sup.get(),
           &failinfo, &local);
    lv = c.get();
    tdl = cols;
  } else {
    f02wec(rows, cols, c.get(), cols, 0, nullptr, 1, 1, left.get(), rows, cc, 1, nullptr, 1, &iter, sup.get(),
           &failinfo, &local);
    lv = left.get();
    tdl = rows;
    // Copies P^T out of c so right holds V^T in both branches; it has rows * cols entries since k
    // = rows.
    std::copy_n(c.get(), static_cast<std::ptrdiff_t>(rows) * cols, right.get());
  }
  // Allocation failure is 10; any other SVD failure is 6.
  if (local.code == QE_ALLOC_FAIL) return out.fail_number<10>();
  if (local.code != 0) return out.fail_number<6>();
  *ncv = qel_vec_rank_count(k, cc, 1, t);
  // right holds V^T (k rows of cols entries).
  for (int j = 0; j < *ncv; ++j) {
    // Column j of the left vectors, rows entries, with stride tdl.
    for (int i = 0; i < rows; ++i) vec[i] = lv[static_cast<std::ptrdiff_t>(i) * tdl + j];
    coefficients(fx, vec.get(), scale, a, tda, j);
    // Row j of V^T, cols entries.
    for (int i = 0; i < cols; ++i) vec[i] = right[static_cast<std::ptrdiff_t>(j) * cols + i];
    coefficients(fy, vec.get(), scale, b, tdb, j);
  }
}

// Rechecks the arguments, counts the sets, handles weights, centres both sets into wk, then runs
// the core and the tests.
void qel_cca_worker(const char *weight, int n, int m, const double *z, int tdz, const int *isz, int *nx, int *ny,
                    const double *wt, double *e, int tde, int *ncv, double *cvx, int tdcvx, int mxy, double *cvy,
                    int tdcvy, double tol, double *wk, std::int64_t iwk, Outcome &out) {
  const char wc = qel_upper_letter(weight);
  const int kx = *nx, ky = *ny;
  // Any inconsistent size or bad weight letter is failure 1; !(tol >= 0.0) also rejects a NaN tol.
  if (kx < 1 || ky < 1 || m < kx + ky || n <= kx + ky || tdz < m || mxy != std::min(kx, ky) || tdcvx < mxy ||
      tdcvy < mxy || tde < 6 || !(tol >= 0.0) || (wc != 'U' && wc != 'W') ||
      iwk < static_cast<std::int64_t>(n) * (kx + ky))
    return out.fail_number<1>();
  const bool weighted = wc == 'W';
  Workspace<double> cc(mxy), rootw(n), means(std::max(kx, ky));
  if (!cc || !rootw || !means) return out.fail_number<10>();
  // Zeroed so entries past ncv that are copied into e are zero.
  for (int k = 0; k < mxy; ++k) cc[k] = 0.0;
  const double eps = x02ajc();
  // A tol below machine precision, including 0, is replaced by sqrt(eps).
  const double t = tol < eps ? std::sqrt(eps) : tol;
  int cx = 0, cy = 0;
  // Positive isz puts a variable in the x set and negative in the y set; zero leaves it out.
  for (int j = 0; j < m; ++j) {
    if (isz[j] > 0) ++cx;
    if (isz[j] < 0) ++cy;
  }
  if (cx != kx) return out.fail_number<3>(kx, cx);
  if (cy != ky) return out.fail_number<4>(ky, cy);
  // Unweighted, the total is n; with weights, qel_root_weights sets it.
  double total = n;
  if (weighted) {
    const int negative = qel_root_weights(n, wt, rootw.get(), &total);
    // A non-negative return is the index of a negative weight, reported with its value.
    if (negative >= 0) return out.fail_number<2>(negative, wt[negative]);
    // Fails if the total is below kx + ky + 1.
    if (total < kx + ky + 1) return out.fail_number<5>(total, kx + ky);
  }
  // The larger set first.
  const bool x_larger = kx >= ky;
  const int p = x_larger ? kx : ky, q = x_larger ? ky : kx;
  double *bx = wk;
  // bx takes the first n * p doubles of wk and by follows; iwk >= n * (kx + ky) was checked above,
  // so both fit.
  double *by = wk + static_cast<std::ptrdiff_t>(n) * p;
  qel_mv_centre_columns(x_larger ? 'U' : 'N', wc, n, z, tdz, m, isz, wt, total, bx, p, nullptr, means.get(),
                        rootw.get());
  // The letter picks which set is copied, so bx gets the larger set and by the smaller.
  qel_mv_centre_columns(x_larger ? 'N' : 'U', wc, n, z, tdz, m, isz, wt, total, by, q, nullptr, means.get(),
                        rootw.get());
  if (qel_mv_any_nan(n, p, bx, p) || qel_mv_any_nan(n, q, by, q)) {
    // NaN data: the ranks cannot be told; they stay as given, and every
    // correlation and coefficient is NaN.
    *ncv = mxy;
    qel_mv_fill_nan(mxy, 6, e, tde);
    qel_mv_fill_nan(kx, mxy, cvx, tdcvx);
    qel_mv_fill_nan(ky, mxy, cvy, tdcvy);
    return;
  }
  int rank_p = 0, rank_q = 0;
  // With no weights and n = 10, the scale is sqrt(9) = 3.
  const double scale = std::sqrt(total - 1.0);
  // The larger set's coefficients go to cvx if x is larger, otherwise to cvy.
  if (x_larger) {
    qel_cca_core(n, p, q, cvx, tdcvx, cvy, tdcvy, bx, by, scale, t, &rank_p, &rank_q, ncv, cc.get(), out);
  } else {
    qel_cca_core(n, p, q, cvy, tdcvy, cvx, tdcvx, bx, by, scale, t, &rank_p, &rank_q, ncv, cc.get(), out);
  }
  // The correlations are written into e's first column before the failure check, so they are
  // stored even on failure.
  for (int k = 0; k < mxy; ++k) e[static_cast<std::ptrdiff_t>(k) * tde] = cc[k];
  if (out.failed()) return;
  // Maps the ranks found for the larger and smaller sets back to x and y.
  const int rank_x = x_larger ? rank_p : rank_q;
  const int rank_y = x_larger ? rank_q : rank_p;
  switch (qel_canonical_tests(e, tde, total, *ncv, rank_x, rank_y)) {
    case CanonicalTests::kFormed: break;
    case CanonicalTests::kCorrelationOne: out.fail_number<7>(); break;
    case CanonicalTests::kProbabilityFailed: out.fail_number<9>(); break;
  }
  *nx = rank_x;
  *ny = rank_y;
}

}  // namespace qel

using namespace qel;

void g03adc(int n, int m, const double z[], int tdz, const int isz[], int nx, int ny, const double wt[],
            double e[], int tde, int *ncv, double cvx[], int tdcvx, double cvy[], int tdcvy, double tol,
            QelErrorRecord *fail) {
  constexpr const char *kName = "g03adc";
  qel_clear_record(fail);
  // The arrays are required only when all the sizes are positive.
  const bool sized = n > 0 && m > 0 && nx > 0 && ny > 0;
  if (!qel_arrays_given(fail, kName,
                        {{z, "z", sized}, {isz, "isz", sized}, {e, "e", sized}, {ncv, "ncv", sized},
                         {cvx, "cvx", sized}, {cvy, "cvy", sized}}) ||
      !qel_int_at_least(fail, kName, "nx", nx, 1, "1") || !qel_int_at_least(fail, kName, "ny", ny, 1, "1") ||
      !qel_check<QE_3_INT_ARG_CONS>(m >= static_cast<std::int64_t>(nx) + ny, fail, kName, "m", m, "nx", nx, "ny", ny,
                                    "m >= nx + ny") ||
      !qel_check<QE_3_INT_ARG_CONS>(n > static_cast<std::int64_t>(nx) + ny, fail, kName, "n", n, "nx", nx, "ny", ny,
                                    "n > nx + ny") ||
      !qel_int_at_least_arg(fail, kName, "tdz", tdz, "m", m))
    return;
  const int mxy = std::min(nx, ny);
  if (!qel_check<QE_3_INT_ARG_CONS>(tdcvx >= mxy, fail, kName, "tdcvx", tdcvx, "nx", nx, "ny", ny,
                                    "tdcvx >= min(nx,ny)") ||
      !qel_check<QE_3_INT_ARG_CONS>(tdcvy >= mxy, fail, kName, "tdcvy", tdcvy, "nx", nx, "ny", ny,
                                    "tdcvy >= min(nx,ny)") ||
      !qel_int_at_least(fail, kName, "tde", tde, 6, "6") || !qel_real_at_least(fail, kName, "tol", tol, 0.0, "0.0"))
    return;
  const std::int64_t n64 = n, nx64 = nx, ny64 = ny;
  // With nx = 2, ny = 3, n = 10: 2 + max(20, 19) + 3 * 11 = 55, at least the n * (nx + ny) = 50
  // the worker checks.
  const std::int64_t iwk = nx < ny ? nx64 + std::max(n64 * nx64, ny64 * (ny64 + 5) - 5) + ny64 * (n64 + 1)
                                   : std::max(n64 * ny64, nx64 * (nx64 + 5) - 5) + nx64 * (n64 + 1) + ny64;
  // Weighted exactly when wt is given.
  const char weight = wt != nullptr ? 'W' : 'U';
  Workspace<double> wk(iwk);
  if (!wk) return qel_report<QE_ALLOC_FAIL>(fail, kName);
  // Zeroes every coefficient column, so columns past ncv stay zero.
  for (std::ptrdiff_t i = 0; i < nx; ++i)
    for (int k = 0; k < mxy; ++k) cvx[i * tdcvx + k] = 0.0;
  for (std::ptrdiff_t i = 0; i < ny; ++i)
    for (int k = 0; k < mxy; ++k) cvy[i * tdcvy + k] = 0.0;
  // The worker overwrites kx and ky with the ranks; these copies are not passed back to the
  // caller.
  int kx = nx, ky = ny;
  PlainOutcome<kCcaFailures> out;
  qel_cca_worker(&weight, n, m, z, tdz, isz, &kx, &ky, wt, e, tde, ncv, cvx, tdcvx, mxy, cvy, tdcvy, tol, wk.get(),
                 iwk, out);
  // Reports success only when out records no failure.
  if (qel_plain_succeeded(fail, kName, out)) qel_report_success(kName, fail);
}
