// The initial working set of the QP subproblem: the crash, the fixed
// variables moved to the end of the variable list, the general constraints
// added to the factorisation, and the nonlinear constraints of the first
// subproblem.
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "linalg/services.h"

#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

namespace {

// Relative distance of v to the finite bound b.
inline double rel_dist(double v, double b) { return std::fabs(v - b) / (std::fabs(b) + 1.0); }

// Among the constraints j = base+1..base+count with istate 0, the one whose
// value val[j-base-1] is relatively nearest a bound, strictly within
// tolact (an infinite bound counts as 2 tolact); 0 when none.  *upper is
// set when the upper bound is the nearer one.
int nearest_constraint(int base, int count, const int istate[], const double val[], const double bl[],
                       const double bu[], double bigbnd, double tolact, bool *upper) {
  int best = 0;
  // best_dist starts at tolact, so only a constraint strictly nearer than tolact can be chosen;
  // because the test is strict, the first of two equally near constraints is the one kept.
  double best_dist = tolact;
  for (int i = 1; i <= count; ++i) {
    const int j = base + i;
    if (istate[j - 1] != 0) continue;
    // An infinite bound counts as 2 tolact, so it can never beat best_dist, which is at most
    // tolact. For example, value 1.001 against bl = 1 gives 0.001 / 2 = 0.0005.
    const double dl = bl[j - 1] > -bigbnd ? rel_dist(val[i - 1], bl[j - 1]) : 2.0 * tolact;
    const double du = bu[j - 1] < bigbnd ? rel_dist(val[i - 1], bu[j - 1]) : 2.0 * tolact;
    // When dl equals du, *upper is left false and the lower bound is taken.
    const double d = std::fmin(dl, du);
    if (d < best_dist) {
      best_dist = d;
      best = j;
      *upper = du < dl;
    }
  }
  return best;
}

// Appends to kactiv, while it holds fewer than `room` entries, the nearest
// constraint (nearest_constraint) with istate 1 or 2 for the nearer bound;
// stops when none qualifies.
void add_nearest(int n, int base, int count, int room, int istate[], const double val[], const double bl[],
                 const double bu[], double bigbnd, double tolact, int kactiv[], int *nactiv) {
  // Each constraint that is picked gets istate 1 or 2, so nearest_constraint skips it on the next
  // pass and the loop always moves on. Callers pass room = n - nfixed, so the fixed variables and
  // general constraints together never go past n.
  while (*nactiv < room) {
    bool upper = false;
    const int j = nearest_constraint(base, count, istate, val, bl, bu, bigbnd, tolact, &upper);
    if (j == 0) break;
    // kactiv holds the 1-based index among the general constraints (j - n), not the position in
    // istate.
    kactiv[*nactiv] = j - n;
    ++*nactiv;
    istate[j - 1] = upper ? 2 : 1;
  }
}

void print_variables(const char *title, int n, const double wx[]) {
  qel_optimiser_debug_printf("%s", title);
  for (int j = 0; j < n; ++j) {
    qel_optimiser_debug_printf(" %12.3e", wx[j]);
    // Ends the line after every fifth value and after the last one.
    if (j % 5 == 4 || j == n - 1) qel_optimiser_debug_printf("\n");
  }
}

}  // namespace

void e04ncu(int cold, int nclin, int nctotl, int *nactiv, int *nartif, int *nfree, int n, int tdA, int istate[],
            int kactiv[], double bigbnd, double tolact, const double a[], double ax[], const double bl[],
            const double bu[], double x[], double wx[], const int debug[6]) {
  // x is clamped into its finite bounds. wx starts as a copy of it and takes the bound values the
  // crash gives to fixed variables, while x keeps the clamped point.
  for (int j = 0; j < n; ++j) {
    if (bl[j] > -bigbnd && x[j] < bl[j]) x[j] = bl[j];
    if (bu[j] < bigbnd && x[j] > bu[j]) x[j] = bu[j];
    wx[j] = x[j];
  }
  // debug[5] is the master switch, and qel_ws_trace also checks it.
  if (debug != nullptr && debug[5] != 0) qel_optimiser_debug_printf("e04ncu:\n");
  if (qel_ws_trace(debug, 1)) {
    qel_optimiser_debug_printf("\n\nE04NCU\n\n cold nclin nctotl\n");
    qel_optimiser_debug_printf(" %s %3" PRId64 " %3" PRId64 "\n", cold != 0 ? "TRUE" : "FALSE", std::int64_t{nclin},
                               std::int64_t{nctotl});
  }
  if (qel_ws_trace(debug, 2)) print_variables("\n\nE04NCU\n\nVariables before crash ...\n", n, wx);

  int nfixed = 0;
  *nactiv = 0;
  *nartif = 0;
  // On a cold start, equal bounds give istate 3 and everything else 0. On a warm start, a state
  // outside 0..3 is reset to 0, and so is a 3 whose bounds are no longer equal.
  for (int j = 0; j < nctotl; ++j) {
    if (cold != 0) {
      istate[j] = bl[j] == bu[j] ? 3 : 0;
    } else if (istate[j] < 0 || istate[j] > 3 || (istate[j] == 3 && bl[j] != bu[j])) {
      istate[j] = 0;
    }
  }
  for (int j = 1; j <= nctotl; ++j) {
    // Once nactiv + nfixed reaches n, every later entry is forced to 0. With n = 2 and two earlier
    // positive entries, the third one drops out.
    if (*nactiv + nfixed == n) istate[j - 1] = 0;
    if (istate[j - 1] <= 0) continue;
    if (j > n) {
      kactiv[*nactiv] = j - n;
      ++*nactiv;
    } else {
      ++nfixed;
      // istate 2 and 3 both take bu; for 3 this is the same value as bl.
      wx[j - 1] = istate[j - 1] == 1 ? bl[j - 1] : bu[j - 1];
    }
  }
  if (cold != 0) {
    // The cold crash scans the variables from last to first. It fixes a still-free variable that
    // lies within tolact of a bound, relative to |b| + 1. For example, b1 = 0, tolact = 1e-2 and v
    // = 0.005 gives 0.01 >= 0.005, so is = 1.
    for (int j = n; j >= 1 && *nactiv + nfixed < n; --j) {
      if (istate[j - 1] != 0) continue;
      const double b1 = bl[j - 1], b2 = bu[j - 1], v = wx[j - 1];
      int is = 0;
      if (b1 > -bigbnd && (std::fabs(b1) + 1.0) * tolact >= v - b1) is = 1;
      // This test comes second, so when both bounds are near, the upper one wins.
      if (b2 < bigbnd && (std::fabs(b2) + 1.0) * tolact >= b2 - v) is = 2;
      if (is == 0) continue;
      istate[j - 1] = is;
      wx[j - 1] = is == 1 ? b1 : b2;
      ++nfixed;
    }
    // Only constraints not already in the working set get their ax computed, at the crash point
    // wx. nearest_constraint reads only those istate-0 entries.
    if (nclin > 0 && *nactiv + nfixed < n) {
      for (int i = 1; i <= nclin; ++i) {
        if (istate[n + i - 1] >= 1) continue;
        double s = 0.0;
        // a is row-major with row stride tdA.
        for (int j = 1; j <= n; ++j) s += a[static_cast<std::ptrdiff_t>(i - 1) * tdA + (j - 1)] * wx[j - 1];
        ax[i - 1] = s;
      }
      add_nearest(n, n, nclin, n - nfixed, istate, ax, bl, bu, bigbnd, tolact, kactiv, nactiv);
    }
  }
  *nfree = n - nfixed;
  if (qel_ws_trace(debug, 1)) {
    qel_optimiser_debug_printf("\n\nE04NCU\n\n Working set selected ...\n");
    qel_optimiser_debug_printf(" nfixed  nactiv  nartif\n");
    qel_optimiser_debug_printf("  %3" PRId64 "     %3" PRId64 "       %3" PRId64 "\n", std::int64_t{nfixed},
                               std::int64_t{*nactiv}, std::int64_t{*nartif});
  }
  if (qel_ws_trace(debug, 2)) print_variables("\n\nE04NCU\n\nVariables after crash ...\n", n, wx);
}

// Swaps each fixed variable found among the first nf positions of kx with the next free variable
// after it. The search for the next free one resumes past the last swap. R is kept consistent by
// exchanging the matching columns.
void qel_qp_fix_bounds(int *nz, const int *nfree, int nrank, int nres, int n, int tdR, const int istate[],
                       int kx[], double r[], double res[], double c[], double s[]) {
  const int nf = *nfree;
  // Nothing moves when no variable is fixed or when all of them are.
  if (n - nf > 0 && nf > 0) {
    int j = nf + 1;
    for (int i = 1; i <= nf; ++i) {
      if (istate[kx[i - 1] - 1] <= 0) continue;
      int jp = j;
      while (jp <= n && istate[kx[jp - 1] - 1] != 0) ++jp;
      if (jp > n) break;  // the crash's counts make this unreachable
      std::swap(kx[i - 1], kx[jp - 1]);
      j = jp + 1;
      // R columns i and jp are exchanged and R is rotated back to triangular form; the same
      // rotations are applied to the residual vectors.
      if (nrank > 0) qel_qp_swap_r_columns(n, nres, nrank, tdR, i, jp, r, res, c, s);
    }
  }
  *nz = nf;
}

void qel_qp_add_constraints(int *unitq, int *inform, int first, int last, int *nactiv, int *nz, int *nfree, int nrank,
                            int *nrejtd, int nres, int ngq, int n, int tdQ, int tdA, int tdR, int tdT, int istate[],
                            int kactiv[], int kx[], double condmax, const double a[], double r[], double t[],
                            double res[], double gq[], double q[], double wrk[], double cs[], double sn[],
                            QelErrorRecord *fail, const int debug[6], QelWsSize *size) {
  // An empty T gives dtmax 0 and dtmin 1. Otherwise the scan starts at T(1, nz+nactiv) and moves
  // with stride tdT - 1, one row down and one column left, along the anti-diagonal.
  if (*nactiv == 0) {
    size->dtmax = 0.0;
    size->dtmin = 1.0;
  } else {
    qel_vec_abs_max_min(*nactiv, &t[static_cast<std::ptrdiff_t>(*nz + *nactiv - 1)], tdT - 1, &size->dtmax,
                        &size->dtmin);
  }
  for (int k = first; k <= last; ++k) {
    const int i = kactiv[k - 1];
    // Once nactiv reaches nfree, the remaining candidates are skipped and their kactiv entries are
    // left as they are.
    if (*nactiv >= *nfree) continue;
    const QelWsAdd answer = qel_ws_add(unitq, -1, i, n + i, *nactiv, *nz, *nfree, nrank, nres, ngq, n, tdA, tdQ, tdR,
                                       tdT, kx, condmax, a, r, t, res, gq, q, wrk, cs, sn, fail, debug, size);
    qel_ws_add_inform(answer, inform);
    // An accepted constraint moves one column from Z to T, so nactiv rises by one and nz falls by
    // one.
    if (answer == QelWsAdd::kAccepted) {
      ++*nactiv;
      --*nz;
    } else {
      // A rejected constraint leaves the working set, and its kactiv entry is negated to mark it
      // for the compaction below.
      istate[n + i - 1] = 0;
      kactiv[k - 1] = -i;
    }
  }
  // This is a stable compaction that moves the non-negative entries to the front of first..last.
  // For example, [3, -5, 7] becomes [3, 7, -5].
  if (*nactiv < last) {
    int l = first;
    for (int k = first; k <= last; ++k) {
      if (kactiv[k - 1] >= 0) {
        std::swap(kactiv[l - 1], kactiv[k - 1]);
        ++l;
      }
    }
  }
  *nrejtd = last - *nactiv;
}

// Builds on the linear working set that is already in place. It appends the nonlinear constraints,
// rows n+nclin+1..nctotl, and on a cold start it adds those within tolact of a bound using their
// values in c.
void e04ucs(int cold, int n, int nclin, int ncnlin, int nctotl, int *nactiv, int nfree, int *nz, int istate[],
            int kactiv[], double bigbnd, double tolact, const double bl[], const double bu[], const double c[],
            const int debug[6]) {
  const int nfixed = n - nfree;
  // linact keeps the count of linear constraints so the trace can report the nonlinear ones as
  // nactiv - linact.
  const int linact = *nactiv;
  const int base = n + nclin;
  if (cold != 0) {
    for (int j = base + 1; j <= nctotl; ++j) istate[j - 1] = bl[j - 1] == bu[j - 1] ? 3 : 0;
  }
  for (int j = base + 1; j <= nctotl; ++j) {
    // This uses the same cap as the linear crash: once the working set holds n entries in all,
    // every later state is reset to 0.
    if (*nactiv + nfixed == n) istate[j - 1] = 0;
    if (istate[j - 1] > 0) {
      kactiv[*nactiv] = j - n;
      ++*nactiv;
    }
  }
  if (cold != 0) {
    // c is indexed from the first nonlinear constraint, matching val[j - base - 1] in
    // nearest_constraint.
    add_nearest(n, base, ncnlin, n - nfixed, istate, c, bl, bu, bigbnd, tolact, kactiv, nactiv);
  }
  *nz = nfree - *nactiv;
  if (qel_ws_trace(debug, 1)) {
    qel_optimiser_debug_printf("E04UCS - Working set selected...\n");
    qel_optimiser_debug_printf("  NFIXED LINACT NLNACT\n");
    qel_optimiser_debug_printf(" %7" PRId64 " %7" PRId64 " %7" PRId64 "\n", std::int64_t{nfixed}, std::int64_t{linact},
                               std::int64_t{*nactiv - linact});
  }
}

}  // namespace qel
