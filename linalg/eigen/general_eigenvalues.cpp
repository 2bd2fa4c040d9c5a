// Eigenvalues of a real general matrix: balancing, reduction to upper
// Hessenberg form by stabilised elementary similarity transformations, and
// the double-shift QR algorithm.  The by-value and by-reference workers run
// the same code and differ only in their constants, in how the elimination
// reaches the BLAS and in their error exits.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/flavour.h"
#include "foundation/qel_foundation.h"
#include "foundation/services.h"
#include "foundation/worker.h"
#include "foundation/worker_frame.h"
#include "linalg/auxiliary/matrix_view.h"
#include "linalg/eigen/internal.h"
#include "linalg/eigen/iteration_budget.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/internal_l2.h"

namespace qel {

namespace {

using Col = ColumnMajorView;

// The by-value worker: x02 constants, the character adapters of the BLAS,
// the by-value error exit.
struct GeneralEigenValueFlavour : ValueFlavour {
  static void unit_lower_solve(int n, const double *a, int lda, double *x) {
    // Character-argument triangular solve, in place on x with stride 1: unit lower triangle, not
    // transposed.
    qel_dtrsv_char("L", "N", "U", n, a, lda, x, 1, 1, 1, 1);
  }
  static void multiply_add(int m, int n, double alpha, const double *a, int lda, const double *x,
                           double *y) {
    // Computes y += alpha * A x for the m by n block at a; beta is fixed at 1, so y accumulates.
    qel_dgemv_char("N", m, n, alpha, a, lda, x, 1, 1.0, y, 1, 1);
  }
  static int exit(int saved_ifail, int failure, const char *name) {
    return qel_error_exit(saved_ifail, failure, name, 0, nullptr);
  }
};

// The by-reference worker: stored constants, the BLAS directly, the
// by-reference error exit, which writes no message records.
struct GeneralEigenRefFlavour : RefFlavour {
  static void unit_lower_solve(int n, const double *a, int lda, double *x) {
    const int one = 1;
    // The Fortran-style BLAS takes every scalar by address; the trailing 1s are the lengths of the
    // character arguments.
    dtrsv_("L", "N", "U", &n, a, &lda, x, &one, 1, 1, 1);
  }
  static void multiply_add(int m, int n, double alpha, const double *a, int lda, const double *x,
                           double *y) {
    const int one = 1;
    const double beta = 1.0;
    dgemv_("N", &m, &n, &alpha, a, &lda, x, &one, &beta, y, &one, 1);
  }
  static int exit(int saved_ifail, int failure, const char *name) {
    // Exits by name, failure and the caller's saved IFAIL, writing no message records.
    return qel_silent_exit_f(name, failure, saved_ifail);
  }
};

void swap_values(double &x, double &y) {
  const double t = x;
  x = y;
  y = t;
}

void exchange(int m, const Col &a, double *d, int l, int k, int n, int j) {
  // D(m) records j, the row and column moved to position m, even when j == m.
  d[m - 1] = j;
  if (j == m) return;
  // Columns are swapped over rows 1..l and rows over columns k..n, which keeps the exchange a
  // similarity transformation of the part not yet isolated.
  for (int i = 1; i <= l; ++i) swap_values(a(i, j), a(i, m));
  for (int i = k; i <= n; ++i) swap_values(a(j, i), a(m, i));
}

void balance(int n, int b, const Col &a, int *k_out, int *l_out, double *d) {
  int k = 1, l = n;
  // Rows isolating an eigenvalue go to the bottom.
  bool found = true;
  // Each pass looks for a row j in 1..l whose entries off the diagonal within columns 1..l are all
  // zero, moves it to position l and shrinks l, then restarts from the new l; l can fall to 0.
  while (found && l >= 1) {
    found = false;
    for (int j = l; j >= 1; --j) {
      double sum = 0.0;
      for (int i = 1; i <= l; ++i)
        if (i != j) sum += std::fabs(a(j, i));
      if (sum == 0.0) {
        exchange(l, a, d, l, k, n, j);
        --l;
        found = true;
        break;
      }
    }
  }
  // Columns isolating an eigenvalue go to the left.
  found = true;
  // Likewise, columns with zero entries off the diagonal within rows k..l move to position k, and
  // k grows.
  while (found && k <= l) {
    found = false;
    for (int j = k; j <= l; ++j) {
      double sum = 0.0;
      for (int i = k; i <= l; ++i)
        if (i != j) sum += std::fabs(a(i, j));
      if (sum == 0.0) {
        exchange(k, a, d, l, k, n, j);
        ++k;
        found = true;
        break;
      }
    }
  }
  *k_out = k;
  *l_out = l;
  // D inside K..L starts at 1 and gathers the scale factors; the exchange records lie outside
  // K..L.
  for (int i = k; i <= l; ++i) d[i - 1] = 1.0;
  // Scaling by powers of the radix until a pass changes nothing.
  const double rb = b, b2 = rb * rb;
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = k; i <= l; ++i) {
      double c = 0.0, r = 0.0;
      for (int j = k; j <= l; ++j) {
        if (j == i) continue;
        c += std::fabs(a(j, i));
        r += std::fabs(a(i, j));
      }
      // A zero, infinite or NaN sum gives no scale: the loops below would
      // not end.  Such a row and column stay as they are.
      if (!(c > 0.0 && r > 0.0 && std::isfinite(c) && std::isfinite(r))) continue;
      double f = 1.0;
      const double s = c + r;
      // Scaling row i by 1/f and column i by f multiplies the column-to-row ratio by f^2, so c is
      // tracked times rb^2 per factor rb. E.g. rb = 2, c = 1, r = 20: c becomes 4 and then 16 with
      // f = 4; the new sums are 4 and 5, so (16 + 20)/4 = 9 < 0.95 * 21 and the scaling applies.
      while (c < r / rb) {
        f *= rb;
        c *= b2;
      }
      while (c >= r * rb) {
        f /= rb;
        c /= b2;
      }
      if ((c + r) / f < 0.95 * s) {
        d[i - 1] *= f;
        const double g = 1.0 / f;
        // Row i is scaled over columns k..n and column i over rows 1..l.
        for (int j = k; j <= n; ++j) a(i, j) *= g;
        for (int j = 1; j <= l; ++j) a(j, i) *= f;
        changed = true;
      }
    }
  }
}

template <class Flavour>
void hessenberg_elim(int n, int k, int l, const Col &a, int *intger) {
  // There is nothing to eliminate when K..L holds fewer than two rows.
  if (k + 1 > l || k + 1 > n) return;
  const int lda = static_cast<int>(a.ld);
  // Steps run to n, but only r <= l chooses a pivot; for r > l, column r only receives the earlier
  // left-hand transformations.
  for (int r = k + 1; r <= n; ++r) {
    if (r <= l) {
      const int c = r - 1;
      // The pivot is the first largest magnitude in column r-1 over rows r..l, recorded in
      // INTGER(r).
      int p = r;
      double x = a(r, c);
      for (int i = r + 1; i <= l; ++i) {
        if (std::fabs(a(i, c)) > std::fabs(x)) {
          x = a(i, c);
          p = i;
        }
      }
      intger[r - 1] = p;
      if (p != r) {
        for (int j = k; j <= n; ++j) swap_values(a(p, j), a(r, j));
        for (int i = 1; i <= l; ++i) swap_values(a(i, p), a(i, r));
      }
      // Column c below row r becomes the multipliers, and the right-hand update adds their
      // combination of columns r+1..l into column r over rows 1..l.
      if (x != 0.0 && r < l) {
        for (int i = r + 1; i <= l; ++i) a(i, c) /= x;
        Flavour::multiply_add(l, l - r, 1.0, a.at(1, r + 1), lda, a.at(r + 1, c), a.at(1, r));
      }
    }
    // The left-hand transformations of the earlier steps on column r.
    Flavour::unit_lower_solve(r - k, a.at(k + 1, k), lda, a.at(k + 1, r));
    if (r < l) Flavour::multiply_add(l - r, r - k, -1.0, a.at(r + 1, k), lda, a.at(k + 1, r), a.at(r + 1, r));
  }
}

template <class Flavour>
int qr_eigenvalues(int n, double acheps, const Col &a, double *rr, double *ri, int *intger, int saved_ifail,
                   const char *name) {
  // Sum of the magnitudes of the Hessenberg part.
  double norm = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = (i > 1 ? i - 1 : 1); j <= n; ++j) norm += std::fabs(a(i, j));
  // Divides by the count of Hessenberg entries, n(n+1)/2 + n - 1; e.g. n = 3 gives 6 + 2 = 8.
  const double mean_entry = norm / (0.5 * n * (n + 1.0) + n - 1.0);
  const double small = Flavour::safe() / Flavour::precision();
  double t = 0.0;
  // One budget serves all eigenvalues together and is counted in 64 bits: eigen_iteration_budget()
  // per unit of n, 30n at the default.
  std::int64_t budget = static_cast<std::int64_t>(eigen_iteration_budget()) * n;

  int en = n;
  while (en >= 1) {
    int its = 0;
    for (;;) {
      // A small subdiagonal element splits the matrix.
      int l = 1;
      for (int ll = en; ll >= 2; --ll) {
        double s = std::fabs(a(ll - 1, ll - 1)) + std::fabs(a(ll, ll));
        // When the two diagonal magnitudes sum to less than small, the split test scales by
        // mean_entry instead.
        if (s < small) s = mean_entry;
        // The lowest row ll, scanning up from en, whose subdiagonal is negligible gives l; l = 1
        // when there is none.
        if (std::fabs(a(ll, ll - 1)) <= acheps * s) {
          l = ll;
          break;
        }
      }
      double x = a(en, en);
      if (l == en) {
        // For a 1 by 1 block the eigenvalue is a(en,en) plus the accumulated exceptional shift t.
        rr[en - 1] = x + t;
        ri[en - 1] = 0.0;
        intger[en - 1] = its;
        en -= 1;
        break;
      }
      double y = a(en - 1, en - 1);
      double w = a(en, en - 1) * a(en - 1, en);
      if (l == en - 1) {
        const double p = (y - x) / 2.0;
        const double q = p * p + w;
        double z = std::sqrt(std::fabs(q));
        intger[en - 1] = -its;
        intger[en - 2] = its;
        x += t;
        // For a 2 by 2 block, q <= 0 gives the conjugate pair x + p plus or minus i z.
        if (q <= 0.0) {
          rr[en - 2] = x + p;
          rr[en - 1] = x + p;
          ri[en - 2] = z;
          ri[en - 1] = -z;
        } else {
          // z takes the sign of p so that p + z does not cancel, and the second root comes from
          // the product w/z. E.g. x = 0, y = 2, w = 3: p = 1, q = 4, z = 1 + 2 = 3, and the roots
          // are 3 and -1.
          z = p >= 0.0 ? p + z : p - z;
          rr[en - 2] = x + z;
          rr[en - 1] = x - w / z;
          ri[en - 2] = 0.0;
          ri[en - 1] = 0.0;
        }
        en -= 2;
        break;
      }
      // Fails with failure 1 once the shared budget is spent, checked only when a block still
      // needs an iteration.
      if (budget < 1) return Flavour::exit(saved_ifail, 1, name);
      // At this eigenvalue's 10th and 20th iterations, x moves into t and the shifts come from the
      // last two subdiagonal magnitudes.
      if (its == 10 || its == 20) {
        // Exceptional shift.
        t += x;
        for (int i = 1; i <= en - 1; ++i) a(i, i) -= x;
        a(en, en) = 0.0;
        const double s = std::fabs(a(en, en - 1)) + std::fabs(a(en - 1, en - 2));
        x = y = 0.75 * s;
        w = -0.4375 * s * s;
      }
      ++its;
      --budget;
      // Two consecutive small subdiagonal elements.
      int m = en - 2;
      double p = 0, q = 0, r = 0;
      for (;; --m) {
        const double z = a(m, m);
        r = x - z;
        double s = y - z;
        p = (r * s - w) / a(m + 1, m) + a(m, m + 1);
        q = a(m + 1, m + 1) - z - r - s;
        r = a(m + 2, m + 1);
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p /= s;
        q /= s;
        r /= s;
        // The search for the starting row m stops at l, or at the first row where a(m,m-1) is
        // negligible against the first column of the double-shift product.
        if (m == l) break;
        if (std::fabs(a(m, m - 1)) * (std::fabs(q) + std::fabs(r)) <=
            acheps * std::fabs(p) * (std::fabs(a(m - 1, m - 1)) + std::fabs(z) + std::fabs(a(m + 1, m + 1))))
          break;
      }
      // Zeroes the second and third subdiagonals from row m on, where the step's bulge travels.
      for (int i = m + 2; i <= en; ++i) a(i, i - 2) = 0.0;
      for (int i = m + 3; i <= en; ++i) a(i, i - 3) = 0.0;
      // Double QR step on rows and columns l..en.
      for (int k = m; k <= en - 1; ++k) {
        const bool last = k == en - 1;
        if (k != m) {
          p = a(k, k - 1);
          q = a(k + 1, k - 1);
          r = last ? 0.0 : a(k + 2, k - 1);
          x = std::fabs(p) + std::fabs(q) + std::fabs(r);
          // A column that is zero below the subdiagonal needs no reflector, so k moves on.
          if (x == 0.0) continue;
          p /= x;
          q /= x;
          r /= x;
        }
        double s = std::sqrt(p * p + q * q + r * r);
        // s carries the sign of p, so p + s does not cancel.
        if (p < 0.0) s = -s;
        if (k == m) {
          // At k == m only the sign of a(m,m-1) changes, and not at all when m == l, where that
          // entry lies outside the block.
          if (l != m) a(k, k - 1) = -a(k, k - 1);
        } else {
          a(k, k - 1) = -s * x;
        }
        p += s;
        x = p / s;
        y = q / s;
        const double z = r / s;
        q /= p;
        r /= p;
        // The row reflection covers columns k..en, and the column reflection below it covers rows
        // l..min(en, k+3); on the last k the reflector has two components.
        for (int j = k; j <= en; ++j) {
          double pp = a(k, j) + q * a(k + 1, j);
          if (!last) pp += r * a(k + 2, j);
          a(k, j) -= pp * x;
          a(k + 1, j) -= pp * y;
          if (!last) a(k + 2, j) -= pp * z;
        }
        const int top = en < k + 3 ? en : k + 3;
        for (int i = l; i <= top; ++i) {
          double pp = x * a(i, k) + y * a(i, k + 1);
          if (!last) pp += z * a(i, k + 2);
          a(i, k) -= pp;
          a(i, k + 1) -= pp * q;
          if (!last) a(i, k + 2) -= pp * r;
        }
      }
    }
  }
  return 0;
}

template <class Flavour>
int general_eigenvalues(double *a_ptr, int ia, int n, double *rr, double *ri, int *intger, int saved_ifail,
                        const char *name, const char *qr_name) {
  const Col a{a_ptr, ia};
  int k = 1, l = 0;
  // RR serves as the balancing record D; the QR phase overwrites it with the real parts as
  // eigenvalues are found.
  balance(n, Flavour::radix(), a, &k, &l, rr);
  // INTGER first holds the pivot rows, then the QR phase writes iteration counts over them.
  hessenberg_elim<Flavour>(n, k, l, a, intger);
  // The QR phase fails silently (IFAIL 1); the driver reports under its name.
  const int qr = qr_eigenvalues<Flavour>(n, Flavour::precision(), a, rr, ri, intger, 1, qr_name);
  // A QR failure leaves through the driver's exit under the driver's name, with the caller's saved
  // IFAIL.
  if (qr != 0) return Flavour::exit(saved_ifail, qr, name);
  return 0;
}

}  // namespace

void qel_balance(int n, int ib, double *a, int ia, int *k, int *l, double *d) {
  balance(n, ib, Col{a, ia}, k, l, d);
}

void qel_balance_f(const int *n, const int *ib, double *a, const int *ia, int *k, int *l, double *d) {
  balance(*n, *ib, Col{a, *ia}, k, l, d);
}

void qel_balance_exchange(int m, double *a, int ia, double *d, int l, int k, int n, int j) {
  exchange(m, Col{a, ia}, d, l, k, n, j);
}

void qel_balance_exchange_f(const int *m, double *a, const int *ia, double *d, const int *l, const int *k,
                            const int *n, const int *j) {
  exchange(*m, Col{a, *ia}, d, *l, *k, *n, *j);
}

void qel_hessenberg_elim(int n, int k, int l, double *a, int ia, int *intger) {
  // The by-value entry reaches the BLAS through the character adapters, and the _f entry calls it
  // directly.
  hessenberg_elim<GeneralEigenValueFlavour>(n, k, l, Col{a, ia}, intger);
}

void qel_hessenberg_elim_f(const int *n, const int *k, const int *l, double *a, const int *ia, int *intger) {
  hessenberg_elim<GeneralEigenRefFlavour>(*n, *k, *l, Col{a, *ia}, intger);
}

// ifail is read as the saved IFAIL and receives the result.
void F02APZ(const int *n, const double *acheps, double *a, const int *ia, double *rr, double *ri, int *intger,
            int *ifail) {
  *ifail = qr_eigenvalues<GeneralEigenRefFlavour>(*n, *acheps, Col{a, *ia}, rr, ri, intger, *ifail, "F02APZ");
}

void F02AFZ(double *a, const int *ia, const int *n, double *rr, double *ri, int *intger, int *ifail) {
  *ifail = general_eigenvalues<GeneralEigenRefFlavour>(a, *ia, *n, rr, ri, intger, *ifail, "F02AFZ", "F02APZ");
}

namespace byval {

void F02APZ(int n, double acheps, double *a, int ia, double *rr, double *ri, int *intger, int *ifail) {
  *ifail = qr_eigenvalues<GeneralEigenValueFlavour>(n, acheps, Col{a, ia}, rr, ri, intger, *ifail, "F02APZ");
}

void F02AFF(double *a, int ia, int n, double *rr, double *ri, int *intger, int *ifail) {
  *ifail = general_eigenvalues<GeneralEigenValueFlavour>(a, ia, n, rr, ri, intger, *ifail, "F02AFF", "F02APZ");
}

}  // namespace byval

}  // namespace qel
