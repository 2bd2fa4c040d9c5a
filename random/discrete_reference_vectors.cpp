// Reference vectors of the discrete generators on the seeded generators:
// the step that finishes a freshly filled vector (normalised table and
// guide), the bisection in the table and the draw from a finished vector.
//
// Layout (1-based positions): 1 and 2 the distribution's parameters, 3 the
// table size NT + 0.5, 4 the value just below the first tabulated one
// (stored so that truncation gives it back), 5 the guide count NG, 6 ..
// NT + 5 the cumulative probabilities divided by the last one, NT + 6 .. NR
// the guide: entry j holds i + 0.5 with i the first position whose table
// value exceeds j/NG.
#include <climits>
#include <cmath>

#include "random/internal.h"

namespace qel {

void qel_ref_vector_finish_f(double r[], const int *nr) {
  const int nt = static_cast<int>(r[2]);
  const int ng = *nr - nt - 5;
  r[4] = static_cast<double>(ng);
  double *table = r + 5;  // table entry k (1-based) at table[k - 1]
  const double last = table[nt - 1];
  for (int k = 0; k < nt; ++k) table[k] /= last;
  table[nt - 1] = 1.0;
  if (ng < 1) return;
  const double step = 1.0 / ng;
  double s = 0.0;
  int i = 6;
  for (int j = 0; j < ng; ++j) {
    // The last entry is 1 and s stays below it, so i never passes NT + 5;
    // the bound only guards against a rounding of s to 1.
    while (i < nt + 5 && r[i - 1] <= s) ++i;
    r[nt + 5 + j] = i + 0.5;
    s += step;
  }
}

int qel_ref_vector_search_f(const int *l, const int *u_bound, const double t[], const double *u) {
  // t is 1-based here: t[0] is entry 1.
  const double x = *u;
  const int top = *u_bound;
  int lo = 0;
  if (*l == 0) {
    if (x < t[0]) return 0;
    lo = 1;
  }
  int hi = top;
  for (;;) {
    const int mid = (lo + hi + 1) / 2;
    if (x >= t[mid - 1]) {
      if (mid == top || x < t[mid]) return mid;
      lo = mid;
      if (hi <= mid) return mid;
    } else {
      if (mid == 1) return 0;
      if (x >= t[mid - 2]) return mid - 1;
      hi = mid - 1;
      // With an ascending table lo never reaches hi here; the bound keeps a
      // table that is not ascending from looping.
      if (hi <= lo) return mid;
    }
  }
}

bool qel_ref_vector_sound(const double r[], int nr) {
  // Everything a draw reads is checked as a double before any conversion:
  // the table size, the offset, the guide count and every guide entry.
  const double ntd = r[2];
  if (!(ntd >= 1.0) || !(ntd + 5.0 < static_cast<double>(nr))) return false;
  const int nt = static_cast<int>(ntd);
  const double off = r[3];
  // The draw delivers off + 1 .. off + nt (a table whose last entry fell
  // below 1 is read as ending there).
  if (!(off > static_cast<double>(INT_MIN) - 1.0) || !(std::trunc(off) + nt <= static_cast<double>(INT_MAX)))
    return false;
  const double ngd = r[4];
  if (!(ngd >= 1.0) || ngd != std::trunc(ngd) || !(ngd <= static_cast<double>(nr) - nt - 5)) return false;
  const int ng = static_cast<int>(ngd);
  double prev = 6.0;
  for (int j = 0; j < ng; ++j) {
    const double g = r[nt + 5 + j];
    if (!(g >= prev) || !(g < nt + 6.0)) return false;
    prev = std::trunc(g);
  }
  return true;
}

int qel_ref_vector_draw_f(int x[], const int *n, const double r[], const int *nr, int *igen, int iseed[4]) {
  if (*n <= 0) return 0;
  if (!qel_ref_vector_sound(r, *nr)) return 1;
  const int nt = static_cast<int>(r[2]);
  const double ng = r[4];
  const int gl = static_cast<int>(r[4] + 0.5) + nt + 5;
  const int off = static_cast<int>(r[3]);
  const double *table = r + 5;
  constexpr int kBatch = 150;
  double u[kBatch];
  for (int done = 0; done < *n;) {
    const int b = *n - done < kBatch ? *n - done : kBatch;
    qel_seeded_uniform_vector(&b, u, igen, iseed);
    for (int i = 0; i < b; ++i) {
      const int g = static_cast<int>(ng * u[i]) + nt + 6;
      const int lo = static_cast<int>(r[g - 1]) - 5;
      const int hi = g != gl ? static_cast<int>(r[g]) - 5 : nt;
      const int k = qel_ref_vector_search_f(&lo, &hi, table, &u[i]);
      x[done + i] = off + (k < nt ? k : nt - 1) + 1;
    }
    done += b;
  }
  return 0;
}

}  // namespace qel
