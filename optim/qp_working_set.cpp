// The factorisation of the QP working set: products with Q, solves with
// T, and the updates when a bound or a general constraint enters or leaves
// the working set.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "foundation/elementary.h"
#include "foundation/enum_values.h"
#include "foundation/error_codes.h"
#include "foundation/report.h"
#include "foundation/qel_foundation.h"
#include "linalg/services.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

namespace {

// Element (i, j), 1-based, of a row-major array with row stride td; the
// offset is formed in 64 bits.
inline double &at(double *a, int td, int i, int j) {
  return a[static_cast<std::ptrdiff_t>(i - 1) * td + (j - 1)];
}
// Same index rule as above without write access; at(a, 4, 3, 2) reads a[2*4 + 1] = a[9].
inline double at(const double *a, int td, int i, int j) {
  return a[static_cast<std::ptrdiff_t>(i - 1) * td + (j - 1)];
}

// Element k of vector v of a set of vectors stored n apart.
inline double &vec(double *v, int n, int which, int k) {
  // which counts from 0 and k from 1; with n = 10, which = 1 and k = 3 give v[12].
  return v[static_cast<std::ptrdiff_t>(which) * n + (k - 1)];
}

const char *truth(int b) { return b != 0 ? "TRUE" : "FALSE"; }

}  // namespace

void qel_qp_apply_q(int mode, int n, int nz, int nfree, int tdQ, int unitq, const int kx[], double v[],
                    const double q[], double wrk[]) {
  const int j1 = (mode == 2 || mode == 5 || mode == 7) ? nz + 1 : 1;
  const int j2 = (mode == 1 || mode == 4) ? nz : nfree;
  if (mode <= 3) {
    for (int i = 0; i < nfree; ++i) wrk[i] = 0.0;
    if (mode >= 2) {
      // Modes 2 and 3 carry the fixed-variable entries nfree+1..n through; mode 1 leaves them
      // zero.
      for (int k = nfree; k < n; ++k) wrk[k] = v[k];
    }
    // An empty column range, such as mode 2 with nz equal to nfree, leaves the free part zero.
    if (nfree > 0 && j2 >= j1) {
      if (unitq != 0) {
        for (int j = j1; j <= j2; ++j) wrk[j - 1] = v[j - 1];
      } else {
        for (int i = 1; i <= nfree; ++i) {
          double sum = 0.0;
          for (int j = j1; j <= j2; ++j) sum += at(q, tdQ, i, j) * v[j - 1];
          wrk[i - 1] = sum;
        }
      }
    }
    for (int k = 0; k < n; ++k) v[k] = 0.0;
    for (int i = 0; i < nfree; ++i) v[kx[i] - 1] = wrk[i];
    if (mode >= 2) {
      for (int k = nfree; k < n; ++k) v[kx[k] - 1] = wrk[k];
    }
    return;
  }
  if (mode == 5 || mode == 6) {
    // Modes 5 and 6 gather the fixed variables into positions nfree+1..n; in the other larger
    // modes entries outside j1..j2 keep their old values.
    for (int k = nfree; k < n; ++k) wrk[k] = v[kx[k] - 1];
  }
  if (nfree > 0) {
    for (int i = 0; i < nfree; ++i) wrk[i] = v[kx[i] - 1];
    if (unitq != 0) {
      for (int j = j1; j <= j2; ++j) v[j - 1] = wrk[j - 1];
    } else {
      for (int j = j1; j <= j2; ++j) {
        double sum = 0.0;
        for (int i = 1; i <= nfree; ++i) sum += at(q, tdQ, i, j) * wrk[i - 1];
        v[j - 1] = sum;
      }
    }
  }
  if (mode == 5 || mode == 6) {
    for (int k = nfree; k < n; ++k) v[k] = wrk[k];
  }
}

// Solves T*x = y (mode 1) or T'*x = y (other modes) for T whose nonzeros lie on and below its
// antidiagonal. For nactiv = 2, mode 1: x2 = y1/T(1,2), then x1 = (y2 - T(2,2)*x2)/T(2,1).
void qel_qp_solve_t(int mode, int tdT, int nactiv, const double t[], double y[]) {
  // Unknown number l = nactiv - k + 1 is found at step k from the equation
  // whose pivot is T(k, l) (T x = y) or T(l, k) (T'x = y); y(k) keeps it.
  for (int k = 1; k <= nactiv; ++k) {
    const int l = nactiv - k + 1;
    const double yk = y[k - 1];
    // A zero right-hand side at this step gives a zero unknown and no updates, so the step is
    // skipped.
    if (yk == 0.0) continue;
    if (mode == 1) {
      const double x = yk / at(t, tdT, k, l);
      y[k - 1] = x;
      for (int i = k + 1; i <= nactiv; ++i) y[i - 1] -= at(t, tdT, i, l) * x;
    } else {
      const double x = yk / at(t, tdT, l, k);
      y[k - 1] = x;
      for (int j = k + 1; j <= nactiv; ++j) y[j - 1] -= at(t, tdT, l, j) * x;
    }
  }
  // Unknown l was stored at position nactiv - l + 1; reversing puts each at position l.
  for (int i = 0, j = nactiv - 1; i < j; ++i, --j) std::swap(y[i], y[j]);
}

// Swaps columns k1 < k2 of the rank-nrank triangle R, then restores triangular form with plane
// rotations; the same row rotations are applied to the nres residual vectors, stored n apart.
void qel_qp_swap_r_columns(int n, int nres, int nrank, int tdR, int k1, int k2, double r[], double res[],
                           double c[], double s[]) {
  // Only rows 1..min(nrank, k1) are swapped outright; below that the entries of column k2 lie
  // under the new diagonal and are removed by rotations.
  const int top = nrank < k1 ? nrank : k1;
  for (int i = 1; i <= top; ++i) std::swap(at(r, tdR, i, k1), at(r, tdR, i, k2));
  const int m = k2 < nrank ? k2 : nrank;
  // When rows k1+1..m are empty the plain swap already leaves R triangular.
  if (m <= k1) return;
  // Column k2 below row k1 (the new column k1) is reduced into row m; the
  // same rotations turn row m of the rest of R into a spike.
  qel_rot_seq_gen(FixedPivot, BackwardSequence, m - k1 - 1, &at(r, tdR, m, k2), &at(r, tdR, k1 + 1, k2), tdR,
                  c + k1, s + k1);
  if (nres > 0) qel_rot_seq_apply_cm(LeftSide, BottomPivot, BackwardSequence, n, nres, k1 + 1, m, c, s, res, n);
  // The value left in R(m, k2) is kept in s[k1-1] for the spike routines, and rows k1+1..m of
  // column k2 are cleared.
  s[k1 - 1] = at(r, tdR, m, k2);
  for (int i = k1 + 1; i <= m; ++i) at(r, tdR, i, k2) = 0.0;
  qel_tri_to_spike(LeftSide, n, k1 + 1, m, c, s, r, tdR);
  qel_spike_to_tri(LeftSide, n, k1, m, c, s, r, tdR);
  if (nres > 0) qel_rot_seq_apply_cm(LeftSide, BottomPivot, ForwardSequence, n, nres, k1, m, c, s, res, n);
}

namespace {

// The rotations k1..k2-1 of cs, sn applied to the columns of R from the
// right with m = min(nrank, k2): the triangle 1..m becomes Hessenberg, the
// columns m..k2 are rotated in rows 1..m, then the triangle is restored by
// rows rotations, which are applied to the residuals.  cs and sn are
// overwritten in 1..m-1.
void rotate_r_forward(int n, int nres, int nrank, int tdR, int k2, double r[], double res[], double cs[],
                      double sn[]) {
  const int m = nrank < k2 ? nrank : k2;
  // A rank of zero leaves nothing to rotate.
  if (m <= 0) return;
  qel_tri_to_hess(RightSide, n, 1, m, cs, sn, r, tdR);
  if (m < k2) qel_rot_seq_apply(RightSide, VariablePivot, ForwardSequence, m, k2, m, k2, cs, sn, r, tdR);
  qel_hess_to_tri(LeftSide, n, 1, m, cs, sn, r, tdR);
  if (nres > 0) qel_rot_seq_apply_cm(LeftSide, VariablePivot, ForwardSequence, n, nres, 1, m, cs, sn, res, n);
}

}  // namespace

// Adds a bound (jadd <= n, variable at position ifix of kx) or general row iadd to the working-set
// factors Q, R, T, updating gq and res with the same rotations. A general row is rejected before
// any change when the estimated condition exceeds condmax; an ill-conditioned result is accepted
// with a warning.
QelWsAdd qel_ws_add(int *unitq, int ifix, int iadd, int jadd, int nactiv, int nz, int nfree, int nrank, int nres,
                    int ngq, int n, int tdA, int tdQ, int tdR, int tdT, int kx[], double condmax, const double a[],
                    double r[], double t[], double res[], double gq[], double q[], double wrk[], double cs[],
                    double sn[], QelErrorRecord *fail, const int debug[6], QelWsSize *size) {
  const double eps = x02ajc();
  // condmax2 = eps to the power -0.9 is the warning level for an accepted addition.
  const double condmax2 = math::pow(eps, -0.9);
  const bool bound = jadd <= n;
  // dtnew is only set for a general row; it is printed when such a row is rejected.
  double dtnew = DBL_MAX;
  double dtmax = size->dtmax;
  double dtmin = size->dtmin;
  double cond = 0.0;
  int overflow = 0;
  bool rejected_early = false;
  const bool trace = qel_ws_trace(debug, 1);

  if (!bound) {
    if (trace) {
      qel_optimiser_debug_printf("\n\nE04NCV\n\n General constraint added.\n");
      qel_optimiser_debug_printf(" nactiv  nz  nfree  iadd  jadd  unitq\n");
      qel_optimiser_debug_printf(
          "  %3" PRId64 "   %3" PRId64 "    %3" PRId64 "    %3" PRId64 "    %3" PRId64 "    %s\n", std::int64_t{nactiv},
          std::int64_t{nz}, std::int64_t{nfree}, std::int64_t{iadd}, std::int64_t{jadd}, truth(*unitq));
    }
    for (int j = 1; j <= n; ++j) wrk[j - 1] = at(a, tdA, iadd, j);
    // Mode 8 forms Q'a over free columns 1..nfree; the norm of its first nz entries, dtnew,
    // becomes the new diagonal of T.
    qel_qp_apply_q(8, n, nz, nfree, tdQ, *unitq, kx, wrk, q, sn);
    double scale = 0.0, ssq = 1.0;
    const int one = 1;
    dlassq_(&nz, wrk, &one, &scale, &ssq);
    dtnew = qel_scaled_norm(scale, ssq);
    if (nactiv > 0) {
      dtmax = std::fmax(dtmax, dtnew);
      dtmin = std::fmin(dtmin, dtnew);
      // The condition estimate is the ratio of the largest to smallest T diagonal; qel_safe_div
      // flags overflow rather than returning an infinite ratio.
      cond = qel_safe_div(dtmax, dtmin, &overflow);
    } else {
      // For the first general row there is no T yet, so the estimate compares asize with the new
      // diagonal, which then becomes both extremes.
      cond = qel_safe_div(size->asize, dtnew, &overflow);
      dtmax = dtnew;
      dtmin = dtnew;
    }
    if (cond > condmax || overflow != 0) {
      rejected_early = true;
    } else {
      // The rotations below make Q non-identity, so the identity is written out first.
      if (*unitq != 0) {
        for (int i = 1; i <= nfree; ++i) {
          for (int j = 1; j <= nfree; ++j) at(q, tdQ, i, j) = i == j ? 1.0 : 0.0;
        }
        *unitq = 0;
      }
      if (nz > 1) {
        // Rotations fold the first nz-1 entries of wrk into entry nz; the same rotations go to gq,
        // the columns of Q and, through rotate_r_forward, to R and res.
        qel_rot_seq_gen(VariablePivot, ForwardSequence, nz - 1, &wrk[nz - 1], wrk, 1, cs, sn);
        if (ngq > 0) qel_rot_seq_apply_cm(LeftSide, VariablePivot, ForwardSequence, nz, ngq, 1, nz, cs, sn, gq, n);
        qel_rot_seq_apply(RightSide, VariablePivot, ForwardSequence, nfree, nz, 1, nz, cs, sn, q, tdQ);
        rotate_r_forward(n, nres, nrank, tdR, nz, r, res, cs, sn);
      }
      // The rotated row becomes row nactiv+1 of T, columns nz..nfree.
      for (int j = nz; j <= nfree; ++j) at(t, tdT, nactiv + 1, j) = wrk[j - 1];
    }
  } else {
    if (trace) {
      qel_optimiser_debug_printf("\n\nE04NCV\n\n Simple bound added.\n");
      qel_optimiser_debug_printf(" nactiv  nz  nfree  ifix  jadd  unitq\n");
      qel_optimiser_debug_printf(
          "  %3" PRId64 "   %3" PRId64 "    %3" PRId64 "    %3" PRId64 "    %3" PRId64 "    %s\n", std::int64_t{nactiv},
          std::int64_t{nz}, std::int64_t{nfree}, std::int64_t{ifix}, std::int64_t{jadd}, truth(*unitq));
    }
    if (*unitq != 0) {
      // The variable at ifix moves to the end of the free list; no
      // rotations of Q are needed.
      for (int k = ifix; k < nfree; ++k) kx[k - 1] = kx[k];
      kx[nfree - 1] = jadd;
      // Each gq vector moves entry ifix to nfree; for ifix = 2 and nfree = 4, (g1, g2, g3, g4)
      // becomes (g1, g3, g4, g2).
      for (int g = 0; g < ngq; ++g) {
        const double moving = vec(gq, n, g, ifix);
        for (int k = ifix; k < nfree; ++k) vec(gq, n, g, k) = vec(gq, n, g, k + 1);
        vec(gq, n, g, nfree) = moving;
      }
      const int m = nrank < nfree ? nrank : nfree;
      if (m > 0) {
        // R columns are moved the same way as kx: inside the triangle by a cyclic shift, the rest
        // by the loop below.
        const int from = ifix <= m ? m : ifix;
        if (ifix < m) qel_tri_cyclic_shift("Right", n, ifix, m, sn, r, tdR);
        // Rows 1..m of the columns from..nfree: column `from` to the end.
        if (from < nfree) {
          for (int i = 1; i <= m; ++i) {
            const double moving = at(r, tdR, i, from);
            for (int j = from; j < nfree; ++j) at(r, tdR, i, j) = at(r, tdR, i, j + 1);
            at(r, tdR, i, nfree) = moving;
          }
        }
        // The shifted triangle is Hessenberg in rows ifix..m; rotations restore it and go to the
        // residuals too.
        if (ifix < m) {
          qel_hess_to_tri(LeftSide, n, ifix, m, cs, sn, r, tdR);
          if (nres > 0) {
            qel_rot_seq_apply_cm(LeftSide, VariablePivot, ForwardSequence, n, nres, ifix, m, cs, sn, res, n);
          }
        }
      }
    } else {
      for (int j = 1; j <= nfree; ++j) {
        wrk[j - 1] = at(q, tdQ, ifix, j);
        at(q, tdQ, ifix, j) = at(q, tdQ, nfree, j);
      }
      kx[ifix - 1] = kx[nfree - 1];
      kx[nfree - 1] = jadd;
      if (nfree > 1) {
        qel_rot_seq_gen(VariablePivot, ForwardSequence, nfree - 1, &wrk[nfree - 1], wrk, 1, cs, sn);
        if (ngq > 0) {
          qel_rot_seq_apply_cm(LeftSide, VariablePivot, ForwardSequence, nfree, ngq, 1, nfree, cs, sn, gq, n);
        }
        qel_rot_seq_apply(RightSide, VariablePivot, ForwardSequence, nfree, nfree, 1, nfree, cs, sn, q, tdQ);
        rotate_r_forward(n, nres, nrank, tdR, nfree, r, res, cs, sn);
        if (nactiv > 0) {
          // The rotations nz..nfree-1 act on T; rebuild them from their
          // tangents, which the generator left in wrk.
          for (int k = nz; k < nfree; ++k) qel_rot_from_tangent(wrk[k - 1], &cs[k - 1], &sn[k - 1]);
          // The last row of T is rotated in columns nz and nz+1 with the first rebuilt rotation;
          // the update routine then handles the rest of T.
          const double d = at(t, tdT, nactiv, nz + 1);
          at(t, tdT, nactiv, nz) = sn[nz - 1] * d;
          at(t, tdT, nactiv, nz + 1) = cs[nz - 1] * d;
          qel_tri_col_rot_update("Create", nactiv, 1, nactiv, cs + nz, sn + nz, &at(t, tdT, 1, nz + 1), tdT);
          // The remaining sines are written onto the antidiagonal of T, T(i, nz+nactiv-i).
          for (int i = 1; i < nactiv; ++i) at(t, tdT, i, nz + nactiv - i) = sn[nz + nactiv - i - 1];
        }
      }
      // A negative final pivot flips column nfree of R in rows 1..m and entry nfree of each gq
      // vector.
      if (wrk[nfree - 1] < 0.0) {
        const int m = nrank < nfree ? nrank : nfree;
        for (int i = 1; i <= m; ++i) at(r, tdR, i, nfree) = -at(r, tdR, i, nfree);
        for (int g = 0; g < ngq; ++g) vec(gq, n, g, nfree) = -vec(gq, n, g, nfree);
      }
      if (nactiv > 0) {
        // A stride of tdT-1 steps one row down and one column left, so the nactiv entries read are
        // T(i, nz+nactiv-i).
        qel_vec_abs_max_min(nactiv, &at(t, tdT, 1, nz + nactiv - 1), tdT - 1, &dtmax, &dtmin);
        cond = qel_safe_div(dtmax, dtmin, &overflow);
      }
    }
    // A bound with no general rows leaves size as it is and reports that no condition test was
    // made.
    if (nactiv == 0) return QelWsAdd::kNotTested;
  }

  // A rejection returns before size is written, so dtmax and dtmin keep their earlier values.
  if (cond >= condmax || overflow != 0) {
    (void)rejected_early;  // the factorisation is unchanged after an early rejection
    if (trace) {
      qel_optimiser_debug_printf("\n\nE04NCV\n\n Dependent constraint rejected.\n");
      if (bound) {
        qel_optimiser_debug_printf("    asize      dtmax      dtmin\n");
        qel_optimiser_debug_printf(" %10.2e %10.2e %10.2e\n", size->asize, size->dtmax, size->dtmin);
      } else if (nactiv == 0) {
        qel_optimiser_debug_printf("    asize      dtnew\n");
        qel_optimiser_debug_printf(" %10.2e %10.2e\n", size->asize, dtnew);
      } else {
        qel_optimiser_debug_printf("    asize      dtmax      dtmin    dtnew\n");
        qel_optimiser_debug_printf(" %10.2e %10.2e %10.2e %10.2e\n", size->asize, size->dtmax, size->dtmin, dtnew);
      }
    }
    return QelWsAdd::kRejected;
  }
  size->dtmax = dtmax;
  size->dtmin = dtmin;
  // An accepted but ill-conditioned addition records a warning whose errnum is jadd.
  if (cond >= condmax2 && fail != nullptr) {
    qel_report<QW_OVERFLOW_WARN>(fail, "e04ncv", jadd);
    fail->errnum = jadd;
  }
  return QelWsAdd::kAccepted;
}

void e04ncv(int *unitq, int *inform, int ifix, int iadd, int jadd, int nactiv, int nz, int nfree, int nrank,
            int nres, int ngq, int n, int tdA, int tdQ, int tdR, int tdT, int kx[], double condmax,
            const double a[], double r[], double t[], double res[], double gq[], double q[], double wrk[],
            double cs[], double sn[], QelErrorRecord *fail, const int debug[6], QelWsSize *size) {
  const QelWsAdd answer = qel_ws_add(unitq, ifix, iadd, jadd, nactiv, nz, nfree, nrank, nres, ngq, n, tdA, tdQ, tdR,
                                     tdT, kx, condmax, a, r, t, res, gq, q, wrk, cs, sn, fail, debug, size);
  // qel_ws_add_inform turns the three outcomes into an inform code.
  qel_ws_add_inform(answer, inform);
}

// Removes constraint jdel (position kdel) from the working set and restores the reverse-triangular
// T with rotations that also go to Q, gq, R and res; then, while nzr < nz, one more null-space
// column is freed and nzr grows by one.
void e04nct(int unitq, int n, int *nactiv, int *nfree, int nres, int ngq, int *nz, int *nzr, int tdA, int tdQ,
            int tdR, int tdT, int nrank, int jdel, int kdel, int kactiv[], int kx[], const double a[],
            double res[], double r[], double t[], double gq[], double q[], double cs[], double sn[],
            const int debug[6], QelWsSize *size) {
  const bool trace = qel_ws_trace(debug, 1);
  if (jdel > 0) {
    int r0;
    if (jdel > n) {
      if (trace) {
        qel_optimiser_debug_printf("E04NCT -  General constraint deleted.");
        qel_optimiser_debug_printf("   NACTIV    NZ NFREE  KDEL  JDEL UNITQ\n");
        qel_optimiser_debug_printf(" %6" PRId64 " %6" PRId64 " %6" PRId64 " %6" PRId64 " %6" PRId64 " %s\n",
                                   std::int64_t{*nactiv}, std::int64_t{*nz}, std::int64_t{*nfree}, std::int64_t{kdel},
                                   std::int64_t{jdel}, truth(unitq));
      }
      const int na = *nactiv;
      *nactiv = na - 1;
      // Rows below kdel move up one; only columns nz+na-i onward are copied, the part of row i+1
      // on or right of its antidiagonal.
      for (int i = kdel; i < na; ++i) {
        kactiv[i - 1] = kactiv[i];
        for (int j = *nz + na - i; j <= *nfree; ++j) at(t, tdT, i, j) = at(t, tdT, i + 1, j);
      }
      r0 = kdel;
    } else {
      // ir is the position of the freed variable in kx.
      const int ir = *nz + kdel;
      if (trace) {
        qel_optimiser_debug_printf("E04NCT - Simple bound deleted.\n");
        qel_optimiser_debug_printf("    NACTIV    NZ NFREE    IR  JDEL UNITQ\n");
        qel_optimiser_debug_printf(" %6" PRId64 " %6" PRId64 " %6" PRId64 " %6" PRId64 " %6" PRId64 " %s\n",
                                   std::int64_t{*nactiv}, std::int64_t{*nz}, std::int64_t{*nfree}, std::int64_t{ir},
                                   std::int64_t{jdel}, truth(unitq));
      }
      const int nf = *nfree + 1;
      *nfree = nf;
      // The freed variable is moved to position nf, and its R column and gq entries follow.
      if (ir > nf) {
        kx[ir - 1] = kx[nf - 1];
        kx[nf - 1] = jdel;
        if (nrank > 0) qel_qp_swap_r_columns(n, nres, nrank, tdR, nf, ir, r, res, cs, sn);
        for (int g = 0; g < ngq; ++g) std::swap(vec(gq, n, g, nf), vec(gq, n, g, ir));
      }
      if (unitq == 0) {
        // The new column nf of T comes from column jdel of the active rows of A, and row and
        // column nf of Q become the unit vector e_nf.
        for (int i = 1; i <= *nactiv; ++i) at(t, tdT, i, nf) = at(a, tdA, kactiv[i - 1], jdel);
        for (int k = 1; k <= nf; ++k) {
          at(q, tdQ, nf, k) = 0.0;
          at(q, tdQ, k, nf) = 0.0;
        }
        at(q, tdQ, nf, nf) = 1.0;
      }
      r0 = 1;
    }
    *nz += 1;
    const int na = *nactiv;
    const int z = *nz;
    if (na == 0) {
      size->dtmax = 1.0;
      size->dtmin = 1.0;
    } else {
      // With r0 > na no row of T has an element left of its antidiagonal, and only the size
      // estimates are refreshed.
      if (r0 <= na) {
        const int last = *nfree + 1 - r0;
        // Rows r0..na-1 have one element left of their diagonal: move it to
        // the sines and remove it by column rotations in T.
        for (int tt = 1; tt <= na - r0; ++tt) {
          double &e = at(t, tdT, na - tt, z + tt);
          sn[z + tt - 1] = e;
          e = 0.0;
        }
        qel_tri_col_rot_update("Remove", na, 1, na - r0 + 1, cs + z, sn + z, &at(t, tdT, 1, z + 1), tdT);
        double sine = 0.0;
        // One rotation clears T(na, z) against T(na, z+1); its sine is stored negated to match the
        // backward sequence.
        qel_rot_gen(&at(t, tdT, na, z + 1), &at(t, tdT, na, z), &cs[z - 1], &sine);
        sn[z - 1] = -sine;
        at(t, tdT, na, z) = 0.0;
        qel_rot_seq_apply(RightSide, VariablePivot, BackwardSequence, *nfree, last, z, last, cs, sn, q, tdQ);
        if (ngq > 0) qel_rot_seq_apply_cm(LeftSide, VariablePivot, BackwardSequence, last, ngq, z, last, cs, sn, gq, n);
        // Columns of R beyond its rank are rotated directly; rows z..m of the triangle are handled
        // by qel_tri_rot_update.
        if (nrank > 0 && nrank < last) {
          const int from = z > nrank ? z : nrank;
          qel_rot_seq_apply(RightSide, VariablePivot, BackwardSequence, nrank, last, from, last, cs, sn, r, tdR);
        }
        const int m = nrank < last ? nrank : last;
        if (z < m) {
          qel_tri_rot_update(RightSide, n, z, m, cs, sn, r, tdR);
          if (nres > 0) qel_rot_seq_apply_cm(LeftSide, VariablePivot, BackwardSequence, n, nres, z, m, cs, sn, res, n);
        }
      }
      // dtmax and dtmin are taken from the antidiagonal T(i, z+na-i+1).
      qel_vec_abs_max_min(na, &at(t, tdT, 1, z + na), tdT - 1, &size->dtmax, &size->dtmin);
    }
  }

  if (*nzr < *nz) {
    int jart;
    // A negative jdel names the column to free; otherwise the column among nzr+1..nz with the
    // largest |gq| is taken. For nzr = 2 and gq(3..5) = (0.1, -0.7, 0.3), idamax_ returns 2 and
    // jart is 4.
    if (jdel < 0) {
      jart = -jdel;
    } else {
      const int len = *nz - *nzr;
      const int one = 1;
      jart = *nzr + idamax_(&len, &gq[*nzr], &one);
    }
    if (trace) {
      qel_optimiser_debug_printf("E04NCT - Artificial constraint deleted.\n");
      qel_optimiser_debug_printf("      NZ   NRZ   JART\n");
      qel_optimiser_debug_printf("     %6" PRId64 "  %6" PRId64 "  %6" PRId64 "\n", std::int64_t{*nz},
                                 std::int64_t{*nzr}, std::int64_t{jart});
    }
    const int k1 = *nzr + 1;
    if (jart > k1) {
      // With Q the identity the variables themselves are swapped in kx; otherwise the columns of
      // Q. The gq entries and R columns move the same way, so column jart ends at position nzr+1.
      if (unitq != 0) {
        std::swap(kx[k1 - 1], kx[jart - 1]);
      } else {
        for (int i = 1; i <= *nfree; ++i) std::swap(at(q, tdQ, i, k1), at(q, tdQ, i, jart));
      }
      for (int g = 0; g < ngq; ++g) std::swap(vec(gq, n, g, k1), vec(gq, n, g, jart));
      if (nrank > 0) qel_qp_swap_r_columns(n, nres, nrank, tdR, k1, jart, r, res, cs, sn);
    }
  }
  *nzr += 1;
}

}  // namespace qel
