// Lagrange multipliers of the QP working set and the choice of the
// constraint to delete.
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "optim/internal.h"
#include "optim/internal_qp.h"

namespace qel {

// Finds the most negative scaled multiplier below -dinky (jsmlst, ksmlst), the smallest one in
// -dinky..dinky (jtiny), and, while infeasible, the largest weighted multiplier (jbigst, kbigst,
// trulam).
void e04nck(int n, int nactiv, int nfree, int tdA, int tdT, int numinf, int nz, int nzr, const int istate[],
            const int kactiv[], const int kx[], double dinky, int *jsmlst, int *ksmlst, int jinf, int *jtiny,
            int *jbigst, int *kbigst, double *trulam, const double a[], const double anorm[], const double gq[],
            double rlamda[], const double t[], const double wtinf[], const int debug[6]) {
  *jsmlst = 0;
  *ksmlst = 0;
  double smllst = -dinky;
  *jtiny = 0;
  double tinylm = dinky;
  *jbigst = 0;
  *kbigst = 0;
  // biggst starts at dinky + 1, so only a weighted multiplier above that counts.
  double biggst = dinky + 1.0;
  for (int k = nzr + 1; k <= nz; ++k) {
    // The multiplier of artificial constraint k is taken as -|gq(k)|, so any nonzero reduced
    // gradient counts as negative. A negative jsmlst (-k) marks an artificial constraint.
    const double rlam = -std::fabs(gq[k - 1]);
    if (rlam < smllst) {
      smllst = rlam;
      *jsmlst = -k;
    } else if (rlam < tinylm) {
      tinylm = rlam;
      *jtiny = k;
    }
  }
  // nz = nfree - nactiv, so nws = nactiv + (n - nfree). rlamda holds the general constraints
  // first, then the fixed variables.
  const int nws = n - nz;
  for (int i = 0; i < nws; ++i) rlamda[i] = gq[nz + i];
  // Solves T' lambda = the Y part of gq; t[nz] is T(1, nz+1).
  if (nactiv > 0) qel_qp_solve_t(2, tdT, nactiv, &t[nz], rlamda);
  // The multiplier of a fixed variable is its gradient component minus the general constraints'
  // contribution in that variable's column.
  for (int k = 1; k <= n - nfree; ++k) {
    const int j = kx[nfree + k - 1];
    double s = 0.0;
    for (int i = 1; i <= nactiv; ++i) s += rlamda[i - 1] * a[static_cast<std::ptrdiff_t>(kactiv[i - 1] - 1) * tdA + (j - 1)];
    rlamda[nactiv + k - 1] -= s;
  }
  for (int i = 1; i <= nws; ++i) {
    const int j = i <= nactiv ? n + kactiv[i - 1] : kx[nz + i - 1];
    const int is = istate[j - 1];
    const double lam = rlamda[i - 1];
    // An upper bound flips the sign, state 4 uses -|lam|, and equalities (state 3) are kept out of
    // the smallest search.
    const double rlam = is == 2 ? -lam : (is == 4 ? -std::fabs(lam) : lam);
    if (is != 3) {
      // Multipliers of general constraints are scaled by the row norm anorm.
      const double scaled = rlam * (j > n ? anorm[j - n - 1] : 1.0);
      if (scaled < smllst) {
        smllst = scaled;
        *jsmlst = j;
        *ksmlst = i;
      } else if (scaled < tinylm) {
        tinylm = scaled;
        *jtiny = j;
      }
    }
    // Only constraints past jinf take part. Equalities use |lam|, and every value is divided by
    // its weight wtinf.
    if (numinf > 0 && j > jinf) {
      const double qv = (is == 3 ? std::fabs(lam) : rlam) / wtinf[j - 1];
      if (qv > biggst) {
        biggst = qv;
        *trulam = lam;
        *jbigst = j;
        *kbigst = i;
      }
    }
  }
  if (qel_ws_trace(debug, 1)) {
    qel_optimiser_debug_printf("\nE04NCK\n  JSMLST     SMLLST     KSMLST (Scaled)\n");
    qel_optimiser_debug_printf("%1" PRId64 " %11.2e %1" PRId64 "\n", std::int64_t{*jsmlst}, smllst,
                               std::int64_t{*ksmlst});
    qel_optimiser_debug_printf("\nE04NCK\n  JBIGST     BIGGST     KBIGST (Scaled)\n");
    qel_optimiser_debug_printf("%1" PRId64 " %11.2e %1" PRId64 "\n", std::int64_t{*jbigst}, biggst,
                               std::int64_t{*kbigst});
    qel_optimiser_debug_printf("\nE04NCK\n  JTINY     TINYLM\n");
    qel_optimiser_debug_printf("%1" PRId64 " %11.2e\n", std::int64_t{*jtiny}, tinylm);
  }
}

}  // namespace qel
