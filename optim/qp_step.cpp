// One iteration's geometry of the QP: the search direction, the two-pass
// ratio test, the step, the constraint residuals and the refinement that
// puts the iterate back on its working set.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/elementary.h"
#include "foundation/qel_foundation.h"
#include "linalg/services.h"
#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

namespace {

// Returns element (i, j), counted from 1, of a row-major array with row stride td; for example
// rel(a, 5, 2, 3) reads a[1*5 + 2] = a[7].
inline double rel(const double *a, int td, int i, int j) {
  return a[static_cast<std::ptrdiff_t>(i - 1) * td + (j - 1)];
}

// Prints the title, then the n items in the given format, with a newline after every fifth item
// and after the last; with n of zero only the title is printed.
void print_vector(const char *title, const char *item, int n, const double *v) {
  qel_optimiser_debug_printf("%s", title);
  for (int j = 0; j < n; ++j) {
    qel_optimiser_debug_printf(item, v[j]);
    if (j % 5 == 4 || j == n - 1) qel_optimiser_debug_printf("\n");
  }
}

// The step along +-p of constraint j: its rate of change and value.
struct Along {
  // atp is the rate of change along the step (sign already flipped when reverse is set), value is
  // the current constraint value, and rownorm scales the pivot tolerance: 1 for a bound, 1 + anorm
  // for a general row.
  double atp, value, rownorm;
};
// Indices 1..n are bounds on variable j, read from p and x; larger j are general row j - n, read
// from ap and ax. For n = 3 and j = 5 the data come from ap[1], ax[1] and anorm[1].
inline Along along(int j, int n, int reverse, const double anorm[], const double ap[], const double ax[],
                   const double p[], const double x[]) {
  Along a;
  if (j <= n) {
    a.atp = p[j - 1];
    a.value = x[j - 1];
    a.rownorm = 1.0;
  } else {
    a.atp = ap[j - n - 1];
    a.value = ax[j - n - 1];
    a.rownorm = 1.0 + anorm[j - n - 1];
  }
  if (reverse != 0) a.atp = -a.atp;
  return a;
}

}  // namespace

// dlassq_ (LAPACK) accumulates the sum of squares as scale and ssq so that large entries do not
// overflow; the start pair (0, 1) stands for an empty sum, and qel_scaled_norm turns the pair into
// the result.
double qel_qp_two_norm(int n, const double *x) {
  if (n <= 0) return 0.0;
  double scale = 0.0, ssq = 1.0;
  const int one = 1;
  dlassq_(&n, x, &one, &scale, &ssq);
  return qel_scaled_norm(scale, ssq);
}

// Builds the search direction in the first nzr reduced coordinates, records its norm and cq'p,
// expands it to the n variables through Q, and forms the first ncqp rows of A times p for the
// ratio test.
void e04ncq(int linear, int singular, int unitgz, int unitq, int n, int ncqp, int nfree, int tdA, int tdQ, int tdR,
            int nrank, int numinf, int nzr, const int kx[], double *ctp, double *pnorm, const double a[],
            double ap[], const double res[], double rpq[], double p[], const double gq[], const double cq[],
            const double r[], const double q[], double wrk[], const int debug[6]) {
  // Solves R_k v = v (upper triangle of order k) in place.
  auto solve_r = [&](int k, double *v) {
    // Back substitution from row k upward, so each diagonal of R must be nonzero; for k = 2 it
    // gives v2 = v2/R22, then v1 = (v1 - R12*v2)/R11.
    for (int i = k; i >= 1; --i) {
      double s = v[i - 1];
      for (int j = i + 1; j <= k; ++j) s -= rel(r, tdR, i, j) * v[j - 1];
      v[i - 1] = s / rel(r, tdR, i, i);
    }
  };
  // The direction has p(nzr) = -1 and solves the leading triangle against column nzr of R, so the
  // first nzr-1 entries of R*p are zero and only entry nzr, R(nzr,nzr)*p(nzr), survives.
  if (singular != 0) {
    if (nzr > 1) {
      for (int i = 1; i < nzr; ++i) p[i - 1] = rel(r, tdR, i, nzr);
      solve_r(nzr - 1, p);
    }
    p[nzr - 1] = -1.0;
    double gp = 0.0;
    for (int i = 0; i < nzr; ++i) gp += gq[i] * p[i];
    // The sign is chosen so that gq'p is not positive, making p a descent or neutral direction.
    if (gp > 0.0) {
      for (int i = 0; i < nzr; ++i) p[i] = -p[i];
    }
    // rpq is only set while the reduced order stays within the rank of R; the unitgz case uses the
    // single nonzero entry of R*p shown above.
    if (nzr <= nrank) {
      if (numinf != 0) {
        rpq[0] = p[0] * rel(r, tdR, 1, 1);
      } else if (unitgz != 0) {
        rpq[nzr - 1] = rel(r, tdR, nzr, nzr) * p[nzr - 1];
      } else {
        for (int i = 0; i < nzr; ++i) rpq[i] = 0.0;
      }
    }
  } else {
    if (linear != 0) {
      // With unitgz the forward substitution below collapses: if gq(1..nzr-1) are zero, rpq(j) = 0
      // for j < nzr and rpq(nzr) = -gq(nzr)/R(nzr,nzr).
      if (unitgz != 0) {
        for (int i = 0; i < nzr - 1; ++i) rpq[i] = 0.0;
        rpq[nzr - 1] = -gq[nzr - 1] / rel(r, tdR, nzr, nzr);
      } else {
        // R_Z' Rpq = -gq, forward substitution.
        for (int j = 1; j <= nzr; ++j) {
          double s = -gq[j - 1];
          for (int i = 1; i < j; ++i) s -= rel(r, tdR, i, j) * rpq[i - 1];
          rpq[j - 1] = s / rel(r, tdR, j, j);
        }
      }
    } else {
      // Without a linear term the right-hand side is the residual vector res.
      for (int i = 0; i < nzr; ++i) rpq[i] = res[i];
    }
    // Solving R*p = rpq after R'*rpq = -gq gives R'R*p = -gq in the linear case.
    for (int i = 0; i < nzr; ++i) p[i] = rpq[i];
    solve_r(nzr, p);
  }
  if (linear != 0) {
    double s = 0.0;
    for (int i = 0; i < nzr; ++i) s += cq[i] * p[i];
    *ctp = s;
  }
  *pnorm = qel_qp_two_norm(nzr, p);
  // Mode 1 forms Q(:,1..nz) times p and scatters the result through kx, so every fixed variable
  // gets a zero component.
  qel_qp_apply_q(1, n, nzr, nfree, tdQ, unitq, kx, p, q, wrk);
  if (qel_ws_trace(debug, 2)) print_vector("E04NCQ\n   P ... \n", " %15.5e", n, p);
  // ap(i) is row i of A times p, the rate at which general constraint i changes along p; e04ucg
  // and e04uch read it.
  if (ncqp > 0) {
    for (int i = 1; i <= ncqp; ++i) {
      double s = 0.0;
      for (int j = 1; j <= n; ++j) s += rel(a, tdA, i, j) * p[j - 1];
      ap[i - 1] = s;
    }
    if (qel_ws_trace(debug, 2)) print_vector("E04NCQ\n   AP ... \n", " %15.5e", ncqp, ap);
  }
}

// First pass of the ratio test: with the bounds loosened by featol it finds the largest step
// palfa1 before a moving constraint crosses a bound, and in palfa2 the step at which a constraint
// marked -2 (rising) or -1 (falling) reaches its opposite bound. With reverse set the direction is
// -p.
void e04uch(int firstv, int reverse, double bigalf, double bigbnd, double pnorm, int *jadd1, int *jadd2,
            double *palfa1, double *palfa2, const int istate[], int n, int nctotl, const double anorm[],
            const double ap[], const double ax[], const double bl[], const double bu[], const double featol[],
            const double p[], const double x[], const int debug[6]) {
  // tolpiv = eps to the power 0.9; a constraint whose |atp| is at most rownorm*tolpiv*pnorm is
  // treated as not moving and is not tested.
  const double tolpiv = math::pow(x02ajc(), 0.9);
  const bool trace = qel_ws_trace(debug, 3);
  *jadd1 = 0;
  *jadd2 = 0;
  *palfa1 = bigalf;
  *palfa2 = firstv != 0 ? bigalf : 0.0;
  if (trace) {
    qel_optimiser_debug_printf("    J  JS         FEATOL        RES    ");
    qel_optimiser_debug_printf("         AP     JADD1       PALFA1     JADD2       PALFA2\n");
  }
  for (int j = 1; j <= nctotl; ++j) {
    const int js = istate[j - 1];
    // Constraints with istate 1 or more are not tested.
    if (js >= 1) continue;
    const Along c = along(j, n, reverse, anorm, ap, ax, p, x);
    if (std::fabs(c.atp) <= c.rownorm * tolpiv * pnorm) continue;
    double res = -1.0;
    // Upper side for a rising constraint, lower side (mirrored) for a
    // falling one.
    const bool rising = c.atp > 0.0;
    const double a = std::fabs(c.atp);
    // A rising constraint is skipped when js is -1 and a falling one when js is -2; otherwise the
    // bound it moves toward is tested if finite.
    if (rising ? js != -1 : js != -2) {
      const bool finite = rising ? bu[j - 1] < bigbnd : bl[j - 1] > -bigbnd;
      if (finite) {
        res = rising ? bu[j - 1] - c.value + featol[j - 1] : c.value - bl[j - 1] + featol[j - 1];
        // The first test keeps res/a below bigalf, and res < a*palfa1 compares the steps without
        // dividing; for a = 2, res = 1 and palfa1 = bigalf, palfa1 becomes 0.5.
        if (std::fabs(res) < bigalf * a && res < a * *palfa1) {
          *palfa1 = res / a;
          *jadd1 = j;
        }
      }
      if (js == (rising ? -2 : -1)) {
        res = rising ? bl[j - 1] - c.value - featol[j - 1] : c.value - bu[j - 1] - featol[j - 1];
        // The opposite bound is loosened the other way (featol subtracted); firstv keeps the
        // smallest such step, otherwise the largest.
        if (std::fabs(res) < bigalf * a &&
            ((firstv != 0 && a * *palfa2 > res) || (firstv == 0 && res > a * *palfa2))) {
          *palfa2 = res / a;
          *jadd2 = j;
        }
      }
    }
    // res is printed as -1 when no bound of this constraint was tested.
    if (trace) {
      qel_optimiser_debug_printf(
          "%5" PRId64 " %4" PRId64 " %15.5e %15.5e %15.5e %6" PRId64 " %17.7e %6" PRId64 " %17.7e\n", std::int64_t{j},
          std::int64_t{js}, featol[j - 1], res, c.atp, std::int64_t{*jadd1}, *palfa1, std::int64_t{*jadd2}, *palfa2);
    }
  }
}

// Second pass of the ratio test: e04uch gives the loosened limits, then among constraints whose
// exact step is within them the one with the largest normalised pivot a/(pnorm*rownorm) is chosen,
// which favours well-conditioned additions. It returns the step, its blocking constraint, its
// pivot and which bound is hit.
void e04ucg(int firstv, int *hitlow, const int istate[], int *inform, int *jadd, int n, int nctotl, int numinf,
            double *alfa, double *palfa, double *atphit, double bigalf, double bigbnd, double pnorm,
            const double anorm[], const double ap[], const double ax[], const double bl[], const double bu[],
            const double featol[], const double p[], const double x[], const int debug[6]) {
  *inform = 0;
  int jadd1 = 0, jadd2 = 0;
  double palfa1 = 0.0, palfa2 = 0.0;
  e04uch(firstv, 0, bigalf, bigbnd, pnorm, &jadd1, &jadd2, &palfa1, &palfa2, istate, n, nctotl, anorm, ap, ax, bl,
         bu, featol, p, x, debug);
  // The first-pass blockers stay eligible whatever their exact step, so each group has a candidate
  // when the first pass found one.
  const int jsave1 = jadd1, jsave2 = jadd2;
  double alfa1 = bigalf, alfa2 = firstv != 0 ? bigalf : 0.0;
  double apmax1 = 0.0, apmax2 = 0.0, pivot1 = 0.0, pivot2 = 0.0;
  int low1 = 0, low2 = 0;
  const double tolpiv = math::pow(x02ajc(), 0.9);
  const bool trace = qel_ws_trace(debug, 3);
  if (trace) {
    qel_optimiser_debug_printf("E04UCG  entered\n    J  JS         FEATOL        RES");
    qel_optimiser_debug_printf("AP     JADD1        ALFA1     JADD2        ALFA2");
  }
  for (int j = 1; j <= nctotl; ++j) {
    const int js = istate[j - 1];
    if (js >= 1) continue;
    const Along c = along(j, n, 0, anorm, ap, ax, p, x);
    if (std::fabs(c.atp) <= c.rownorm * tolpiv * pnorm) continue;
    const bool rising = c.atp > 0.0;
    const double a = std::fabs(c.atp);
    // Pivot size relative to the step norm and the row norm; the larger this ratio, the more
    // preferred the constraint.
    const double ratio = a / (pnorm * c.rownorm);
    double res = 0.0;
    if (rising ? js != -1 : js != -2) {
      const bool finite = rising ? bu[j - 1] < bigbnd : bl[j - 1] > -bigbnd;
      if (finite) {
        res = rising ? bu[j - 1] - c.value : c.value - bl[j - 1];
        if ((a * palfa1 >= res || j == jsave1) && ratio > apmax1) {
          jadd1 = j;
          pivot1 = c.atp;
          // low1 is 1 when a falling constraint hits its lower bound, 0 when a rising one hits its
          // upper; low2 is the reverse, as that group reaches the opposite bound.
          low1 = rising ? 0 : 1;
          apmax1 = ratio;
          alfa1 = res / a;
        }
      }
      if (js == (rising ? -2 : -1)) {
        res = rising ? bl[j - 1] - c.value : c.value - bu[j - 1];
        if (((firstv != 0 && a * palfa2 >= res) || (firstv == 0 && a * palfa2 <= res) || j == jsave2) &&
            ratio > apmax2) {
          apmax2 = ratio;
          // When a < 1 and res >= a*bigalf the quotient would reach bigalf, so bigalf is used
          // instead.
          alfa2 = (a >= 1.0 || res < a * bigalf) ? res / a : bigalf;
          jadd2 = j;
          pivot2 = c.atp;
          low2 = rising ? 1 : 0;
        }
      }
    }
    if (trace) {
      qel_optimiser_debug_printf(
          "%5" PRId64 " %4" PRId64 " %15.5e %15.5e %15.5e %6" PRId64 " %17.7e %6" PRId64 " %17.7e", std::int64_t{j},
          std::int64_t{js}, featol[j - 1], res, c.atp, std::int64_t{jadd1}, alfa1, std::int64_t{jadd2}, alfa2);
    }
  }
  // The second group wins only while there are infeasibilities: when its step is shorter, or,
  // without firstv, when it stays within palfa1 and has at least as large a pivot ratio.
  if (numinf >= 1 && jadd2 >= 1 && (alfa2 < alfa1 || (firstv == 0 && alfa2 <= palfa1 && apmax2 >= apmax1))) {
    *alfa = alfa2;
    *palfa = palfa2;
    *jadd = jadd2;
    *atphit = pivot2;
    *hitlow = low2;
  } else {
    *alfa = alfa1;
    *palfa = palfa1;
    *jadd = jadd1;
    *atphit = pivot1;
    *hitlow = low1;
    // A negative step means the chosen constraint is already past its bound; the reversed first
    // pass gives back1, the largest backward step within tolerance. For alfa = -0.3 and back1 =
    // 0.1 the step becomes -0.1.
    if (*alfa < 0.0) {
      // A constraint already beyond its bound: the backward step is capped
      // by the largest one that keeps every constraint within tolerance.
      int j1 = 0, j2 = 0;
      double back1 = 0.0, back2 = 0.0;
      e04uch(firstv, 1, bigalf, bigbnd, pnorm, &j1, &j2, &back1, &back2, istate, n, nctotl, anorm, ap, ax, bl, bu,
             featol, p, x, debug);
      if (qel_ws_trace(debug, 1)) {
        qel_optimiser_debug_printf("E04UCG\n  Negative step\n      ALFA          PALFA\n");
        qel_optimiser_debug_printf("%15.4e %15.4e\n", *alfa, back1);
      }
      *alfa = -std::fmin(std::fabs(*alfa), back1);
    }
  }
  // No blocking constraint: both step and limit become bigalf, which the next test reports.
  if (*jadd == 0) {
    *alfa = bigalf;
    *palfa = bigalf;
  }
  // inform 3 marks a step of bigalf or more, that is, no constraint limits the move.
  if (*alfa >= bigalf) {
    *inform = 3;
    if (qel_ws_trace(debug, 1)) {
      qel_optimiser_debug_printf("E04UCG \n  Unbounded step.\nE04UCG \n  JADD          ALFA\n");
      qel_optimiser_debug_printf("          %4" PRId64 " %15.4e\n", std::int64_t{*jadd}, *alfa);
    }
  }
}

// Moves x, the linear objective value, ax, the residuals and the reduced gradient gq along alfa*p,
// using the rpq saved by e04ncq so that no product with R or A has to be formed again.
void qel_qp_take_step(int hitcon, int hitlow, int linear, int unitgz, int ncqp, int nrank, int nzr, int n, int tdR,
                      int jadd, int numinf, double alfa, double ctp, double *ctx, double *xnorm, const double ap[],
                      double ax[], const double bl[], const double bu[], double gq[], const double rpq[],
                      const double p[], double res[], const double r[], double x[], double wrk[]) {
  for (int j = 0; j < n; ++j) x[j] += alfa * p[j];
  if (linear != 0) *ctx += alfa * ctp;
  // A bound hit by a forward step is set exactly to its bound, so rounding in x + alfa*p cannot
  // leave the variable just off it.
  if (hitcon != 0 && jadd <= n && jadd >= 1 && alfa >= 0.0) x[jadd - 1] = hitlow != 0 ? bl[jadd - 1] : bu[jadd - 1];
  *xnorm = qel_qp_two_norm(n, x);
  for (int i = 0; i < ncqp; ++i) ax[i] += alfa * ap[i];
  // res and gq are only updated when nzr does not exceed the rank of R, the same case in which
  // e04ncq set rpq.
  if (nzr > nrank) return;
  if (unitgz != 0) {
    res[nzr - 1] -= alfa * rpq[nzr - 1];
  } else {
    for (int i = 0; i < nzr; ++i) res[i] -= alfa * rpq[i];
  }
  // The gradient update is skipped while infeasibilities remain.
  if (numinf != 0) return;
  if (unitgz != 0) {
    const double f = alfa * rpq[nzr - 1];
    // With unitgz only rpq(nzr) is nonzero, so R'*rpq is row nzr of R scaled, which is zero left
    // of column nzr.
    for (int j = nzr; j <= n; ++j) gq[j - 1] += f * rel(r, tdR, nzr, j);
  } else {
    // wrk = R'*rpq using only rows 1..nzr of R; column j uses rows 1..min(j, nzr) because R is
    // upper triangular.
    for (int j = 1; j <= n; ++j) {
      const int top = j < nzr ? j : nzr;
      double s = 0.0;
      for (int i = 1; i <= top; ++i) s += rel(r, tdR, i, j) * rpq[i - 1];
      wrk[j - 1] = s;
    }
    for (int j = 0; j < n; ++j) gq[j] += alfa * wrk[j];
  }
}

// Fills work with the residual of each of the n + nclin constraints, counts the violations, and
// returns the largest residual, its index and the two-norm of all residuals.
void e04ncr(int n, int nclin, const int istate[], double bigbnd, double *cvnorm, double *errmax, int *jmax,
            int *nviol, const double ax[], const double bl[], const double bu[], const double featol[],
            const double x[], double work[], const int debug[6]) {
  *nviol = 0;
  const int total = n + nclin;
  for (int j = 1; j <= total; ++j) {
    const int is = istate[j - 1];
    double res = 0.0;
    // Only istate 0..3 are checked; any other state gets residual 0.
    if (is >= 0 && is <= 3) {
      const double value = j <= n ? x[j - 1] : ax[j - n - 1];
      const double feasj = featol[j - 1];
      // For bl = 1, value 0.5 and featol 0.1 the residual is 0.5 and counts as a violation.
      if (bl[j - 1] > -bigbnd && bl[j - 1] - value > feasj) {
        res = bl[j - 1] - value;
        ++*nviol;
      } else if (bu[j - 1] < bigbnd && bu[j - 1] - value < -feasj) {
        res = bu[j - 1] - value;
        ++*nviol;
      } else {
        // Within its bounds, a constraint with istate 1 is measured from bl, istate 2 or 3 from
        // bu, istate 0 gets 0; with is = 1, bl = 0, value 0.3 and featol 0.1 the residual -0.3
        // counts as a violation.
        res = is == 1 ? bl[j - 1] - value : (is >= 2 ? bu[j - 1] - value : 0.0);
        if (std::fabs(res) > feasj) ++*nviol;
      }
    }
    work[j - 1] = res;
  }
  // idamax_ (BLAS) returns the 1-based index of the entry of largest magnitude; with no
  // constraints jmax and errmax are 0.
  const int one = 1;
  *jmax = total > 0 ? idamax_(&total, work, &one) : 0;
  *errmax = *jmax > 0 ? std::fabs(work[*jmax - 1]) : 0.0;
  *cvnorm = qel_qp_two_norm(total, work);
  if (qel_ws_trace(debug, 1)) {
    qel_optimiser_debug_printf("E04NCR\n The maximum violation is %14.2e in constraint %1" PRId64 "\n", *errmax,
                               std::int64_t{*jmax});
  }
}

// Puts the iterate back on its working set: fixed variables are set to their bounds, then up to
// five corrections move x in the range space of the active rows. From the final x it recomputes
// ax, the linear term cq'Q'x and the residuals res0 - R*Q'x.
void e04nch(int linear, int *rowerr, int unitq, int ncqp, int nactiv, int nfree, int nrank, int nz, int n,
            int nctotl, int tdQ, int tdA, int tdR, int tdT, const int istate[], const int kactiv[], const int kx[],
            int *jmax, double *errmax, double *ctx, double *xnorm, const double a[], double ax[], const double bl[],
            const double bu[], const double cq[], double res[], const double res0[], const double featol[],
            const double r[], const double t[], double x[], const double q[], double p[], double wrk[],
            const int debug[6]) {
  (void)nctotl;
  for (int k = nfree + 1; k <= n; ++k) {
    const int j = kx[k - 1];
    const int is = istate[j - 1];
    // istate 2, 3 or above 4 set the variable to bu, istate 1 to bl; others leave it unchanged.
    if (is >= 2 && is != 4) x[j - 1] = bu[j - 1];
    if (is == 1) x[j - 1] = bl[j - 1];
  }
  *jmax = 1;
  *errmax = 0.0;
  // Bound of working-set row k: the upper one for istate 2 and above.
  auto row_bound = [&](int k) {
    const int j = n + kactiv[k - 1];
    return istate[j - 1] >= 2 ? bu[j - 1] : bl[j - 1];
  };
  // Each attempt solves T*d = b - A_w*x, places d in positions nz+1..nz+nactiv and maps it to
  // x-space with mode 2, which leaves the free-space null part and the fixed variables alone.
  for (int attempt = 1;; ++attempt) {
    if (nactiv > 0) {
      for (int k = 1; k <= nactiv; ++k) {
        double s = 0.0;
        for (int j = 1; j <= n; ++j) s += rel(a, tdA, kactiv[k - 1], j) * x[j - 1];
        wrk[k - 1] = row_bound(k) - s;
      }
      // &t[nz] is element (1, nz+1), so the solve uses columns nz+1 onward of T.
      qel_qp_solve_t(1, tdT, nactiv, &t[nz], wrk);
      for (int j = 0; j < n; ++j) p[j] = 0.0;
      for (int k = 0; k < nactiv; ++k) p[nz + k] = wrk[k];
      qel_qp_apply_q(2, n, nz, nfree, tdQ, unitq, kx, p, q, wrk);
      for (int j = 0; j < n; ++j) x[j] += p[j];
    }
    *xnorm = qel_qp_two_norm(n, x);
    for (int i = 1; i <= ncqp; ++i) {
      double s = 0.0;
      for (int j = 1; j <= n; ++j) s += rel(a, tdA, i, j) * x[j - 1];
      ax[i - 1] = s;
    }
    if (nactiv > 0) {
      for (int k = 1; k <= nactiv; ++k) wrk[k - 1] = row_bound(k) - ax[kactiv[k - 1] - 1];
      const int one = 1;
      *jmax = idamax_(&nactiv, wrk, &one);
      *errmax = std::fabs(wrk[*jmax - 1]);
    }
    // Stops once the largest working-set violation is within its featol, when there is no general
    // row, or after the fifth attempt; rowerr then records whether a violation remains.
    if (nactiv == 0 || *errmax <= featol[n + kactiv[*jmax - 1] - 1] || attempt + 1 > 5) break;
  }
  *rowerr = nactiv > 0 && *errmax > featol[n + kactiv[*jmax - 1] - 1] ? 1 : 0;
  // Mode 6 writes Q'x into p with the fixed variables in positions nfree+1..n in kx order.
  if (nrank > 0 || linear != 0) {
    for (int j = 0; j < n; ++j) p[j] = x[j];
    qel_qp_apply_q(6, n, nz, nfree, tdQ, unitq, kx, p, q, wrk);
  }
  double c = 0.0;
  if (linear != 0) {
    for (int j = 0; j < n; ++j) c += cq[j] * p[j];
  }
  *ctx = c;
  if (nrank > 0) {
    // p(1..nrank) becomes R*p in place: row i reads p(j) only for j >= i and overwrites p(i) only
    // after using it.
    for (int i = 1; i <= nrank; ++i) {
      double s = 0.0;
      for (int j = i; j <= n; ++j) s += rel(r, tdR, i, j) * p[j - 1];
      p[i - 1] = s;
    }
    for (int i = 0; i < nrank; ++i) res[i] = res0[i] - p[i];
  }
  if (qel_ws_trace(debug, 2)) print_vector("\n\nE04NCH:\n\nVariables after refinement ... \n", " %12.5e", n, x);
}

}  // namespace qel
