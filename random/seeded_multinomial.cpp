// Multinomial variates on the seeded generators: the category with the
// largest probability is drawn first as a binomial variate (through a
// reference vector or directly), the others one after another as binomial
// variates conditional on what is left, and the last takes the remainder.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "random/discrete_checks.h"
#include "random/discrete_walk.h"
#include "random/internal.h"

namespace qel {

namespace {

// Rows appear in message order, not ifail order. ifail 10 reports an unusable vector in mode 1 or
// mode 2.
constexpr WorkerFailure kG05mrfFailures[] = {
    qel_n_below_one_row(1, 99999),
    {.ierror = 3,
     .message = 99997,
     .lines = "(' ** On entry, K .lt. 2: K = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, k = %s.\nConstraint: k >= 2."},
    qel_m_negative_row(6, 99994),
    {.ierror = 7,
     .message = 99993,
     .lines = "(' ** On entry, LDX .lt. N: LDX = ',I16,' N = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pdx = %s, n = %s.\nConstraint: pdx >= n."},
    qel_mode_beyond_three_row(8, 99992),
    {.ierror = 4,
     .message = 99996,
     .lines = "(' ** On entry, P(I) .lt. 0.0 or P(I) .gt. 1.0',/,' where:',' I ','= ',I16,' and P(I) = ',E15.7,'.')",
     .code = QE_BAD_PARAM,
     .text = "QE_BAD_PARAM:\n    On entry, p[i-1] < 0.0 or p[i-1] > 1.0\nwhere: i = %s and p[i-1] = %s."},
    {.ierror = 5,
     .message = 99995,
     .lines = "(' ** On entry, the sum of P(I), I=1,..,K is not unity',/,' The difference from unity in the "
              "summation is: ',E15.7,'.')",
     .code = QE_REAL,
     .text = "QE_REAL:\n    On entry, the sum of p[i-1], i=1, ... ,k is not unity.\nThe difference from unity in the "
             "summation is: %s."},
    {.ierror = 9,
     .message = 99991,
     .lines = "(' ** MAX(P(I)) or M is not the same as when R',/,' was',' set up in a previous call',/,'  previous "
              "value of MAX','(P(I)) = ',E15.7,' MAX(P(I)) = ',E15.7,/,'  previous v','alue of M = ',I16,' M = ',I16,"
              "'.')",
     .code = QE_PREV_CALL,
     .text = "QE_PREV_CALL:\n    MAX(p[i-1]) or m is not the same as when r\nwas set up in a previous call.\nPrevious "
             "value of MAX(p[i-1]) = %s, MAX(p[i-1]) = %s.\nPrevious value of m = %s, m = %s."},
    qel_short_vector_row(2, 99998),
    // A stored category index, count or guide entry lies outside the vector.
    qel_corrupt_vector_row(10, 99990),
};

}  // namespace

// Writes the rows-by-cols column-major array a, with leading dimension lda, into b as a row-major
// array with leading dimension ldb. When either count is nonpositive, it writes nothing.
void qel_int_transpose_copy(int rows, int cols, const int *a, int lda, int *b, int ldb) {
  if (rows <= 0 || cols <= 0) return;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      b[static_cast<std::ptrdiff_t>(i) * ldb + j] = a[i + static_cast<std::ptrdiff_t>(j) * lda];
    }
  }
}

// Requires column j - 1 of x to hold the first category's variates already. It fills every other
// category of each of the n rows in the column-major x, where entry (row, cat) sits at x[cat * ldx
// + row].
void qel_multinomial_rest_f(const int *j, const int *m, const int *k, const double p[], const int *n, int x[],
                            const int *ldx, int *igen, int iseed[4]) {
  const int big = *j - 1;                          // 0-based category drawn first
  // The remainder is the last category, unless j is the last, in which case it is the one before.
  // For example, k = 3 and j = 3 give big = 2 and remainder = 1, so only category 0 is drawn.
  const int remainder = *j != *k ? *k - 1 : *k - 2;  // 0-based category taking the rest
  const int drawn = *k - 2;                         // categories drawn per row
  const std::ptrdiff_t ld = *ldx;
  auto cell = [&](int row, int cat) -> int & { return x[static_cast<std::ptrdiff_t>(cat) * ld + row]; };
  // One row from the uniforms that next_uniform() hands out in turn, one
  // per drawn category.
  auto fill_row = [&](int row, auto &&next_uniform) {
    // left is the number of items not yet assigned, and rest is their total probability. Each
    // category is a binomial variate over left items with probability p[i] / rest.
    int left = *m - cell(row, big);
    double rest = 1.0 - p[big];
    for (int i = 0; i < *k; ++i) {
      if (i == big || i == remainder) continue;
      const double q = p[i] / rest;
      const double u = next_uniform();
      const int v = qel_binomial_one_f(&left, &q, &u);
      cell(row, i) = v;
      left -= v;
      rest -= p[i];
    }
    cell(row, remainder) = left;
  };
  // With k = 2 nothing is drawn. The uniform callback is never called, and the remainder gets m
  // minus the first category.
  if (drawn == 0) {
    for (int row = 0; row < *n; ++row) fill_row(row, [] { return 0.0; });
    return;
  }
  if (drawn > 250) {
    // One uniform at a time, taken as the row uses it: filling a row draws
    // nothing else from the generator, so the sequence is that of drawing
    // the row's uniforms first, and no buffer of the row's length is needed.
    for (int row = 0; row < *n; ++row) fill_row(row, [&] { return qel_seeded_uniform(igen, iseed); });
    return;
  }
  // per is the number of whole rows whose uniforms fit in the buffer. For example, drawn = 3 gives
  // per = 83, which is at most 249 uniforms per call.
  double u[250];
  const int per = 250 / drawn;
  for (int row = 0; row < *n;) {
    const int rows = std::min(per, *n - row);
    const int count = rows * drawn;
    qel_seeded_uniform_vector(&count, u, igen, iseed);
    for (int g = 0; g < rows; ++g) {
      // Each row uses its own slice of drawn uniforms, in category order.
      const double *next = u + static_cast<std::ptrdiff_t>(g) * drawn;
      fill_row(row + g, [&next] { return *next++; });
    }
    row += rows;
  }
}

// mode 0 only sets up r, mode 1 draws from an r set up earlier, mode 2 sets up and draws, and mode
// 3 draws directly without r. In every mode the first category drawn is the one with the largest
// probability.
void G05MRF(const int *mode, const int *m, const int *k, const double p[], const int *n, int x[], const int *ldx,
            int *igen, int iseed[4], double r[], const int *nr, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05mrfFailures> frame("G05MRF", errbuf, errbuf_len);
  const double eps = qel_machine_precision();
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (*k < 2) {
    frame.fail_message<99997>(*k);
  } else if (*m < 0) {
    frame.fail_message<99994>(*m);
  } else if (*ldx < *n) {
    frame.fail_message<99993>(*ldx, *n);
  } else if (*mode < 0 || *mode > 3) {
    frame.fail_message<99992>(*mode);
  } else {
    // j is the 1-based index of the largest probability. The strict > gives ties to the first such
    // category.
    int j = 0;
    bool refused = false;
    // mode 1 does not check p here. Instead, its largest-category probability is compared with the
    // stored value further on.
    if (*mode != 1) {
      double sum = 0.0, largest = -1.0;
      for (int i = 1; i <= *k; ++i) {
        const double pi = p[i - 1];
        // A NaN fails both negated comparisons.
        if (!(pi >= 0.0) || !(pi <= 1.0)) {
          frame.fail_message<99996>(i, pi);
          refused = true;
          break;
        }
        sum += pi;
        if (pi > largest) {
          largest = pi;
          j = i;
        }
      }
      if (!refused && !(std::fabs(sum - 1.0) < 10.0 * eps)) {
        frame.fail_message<99995>(sum - 1.0);
        refused = true;
      }
    }
    const std::ptrdiff_t ld = *ldx;
    if (refused) {
    } else if (*mode == 3) {
      const double q = p[j - 1];
      // The first category's variates go straight into its column of x.
      qel_binomial_direct_f(&q, m, n, x + (j - 1) * ld, igen, iseed);
      qel_multinomial_rest_f(&j, m, k, p, n, x, ldx, igen, iseed);
    } else if (*mode == 1) {
      // The stored index is checked as a double before it is used.
      const double jd = std::trunc(r[0]);
      // The binomial reference vector starts at r[1] and has nr - 1 entries.
      const int sub = *nr - 1;
      if (!(jd >= 1.0) || !(jd <= *k)) {
        frame.fail_message<99990>();
      } else {
        j = static_cast<int>(jd);
        const double q = p[j - 1];
        // r[1] and r[2], the first two entries of the binomial vector, are compared with q (within
        // eps) and with m.
        if (!(std::fabs(r[1] - q) <= eps) || !(std::trunc(r[2]) == *m)) {
          frame.fail_message<99991>(r[1], q, qel_stored_int(r[2]), *m);
        } else if (qel_ref_vector_draw_f(x + (j - 1) * ld, n, r + 1, &sub, igen, iseed) != 0) {
          frame.fail_message<99990>();
        } else {
          qel_multinomial_rest_f(&j, m, k, p, n, x, ldx, igen, iseed);
        }
      }
    } else {
      const double q = p[j - 1];
      // One more entry than the binomial vector needs, to make room for r[0].
      const int minimum = qel_binomial_minimum(&q, m) + 1;
      if (*nr < minimum) {
        frame.fail_message<99998>(*nr, minimum);
      } else {
        const int sub = *nr - 1;
        r[0] = j + 0.5;
        qel_binomial_setup_f(&q, m, r + 1, &sub);
        if (*mode == 2) {
          if (qel_ref_vector_draw_f(x + (j - 1) * ld, n, r + 1, &sub, igen, iseed) != 0) {
            frame.fail_message<99990>();
          } else {
            qel_multinomial_rest_f(&j, m, k, p, n, x, ldx, igen, iseed);
          }
        }
      }
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

// Checks mode, m, k and n, and derives nr from the largest p. For row-major order it works in a
// column-major n-by-k workspace with leading dimension n, and then transposes the result into x.
extern "C" void g05mrc(Qel_StorageOrder order, int mode, int m, int k, const double p[], int n, int x[], int pdx,
                       int igen, int iseed[4], double r[], QelErrorRecord *fail) {
  constexpr const char *kName = "g05mrc";
  qel_public_routine<kG05mrfFailures>(
      kName, fail, {{p, "p"}, {x, "x"}, {iseed, "iseed"}, {r, "r"}}, [&](char *errbuf, int *ifail) {
        if (!qel_mode_up_to_three(fail, kName, mode) || !qel_m_not_negative(fail, kName, m) ||
            !qel_check<QE_INT>(k >= 2, fail, kName, "k", k, "k >= 2") ||
            !qel_check<QE_INT>(n >= 1, fail, kName, "n", n, "n >= 1"))
          return false;
        double q = p[0];
        for (int i = 1; i < k; ++i) q = std::max(q, p[i]);
        const int nr = qel_clamped_length(20.0 * std::sqrt(q * (1.0 - q) * m) + 22.0);
        if (!qel_enum_in(fail, kName, "order", order, {Qel_RowMajor, Qel_ColMajor})) return false;
        if (order == Qel_RowMajor) {
          if (!qel_check<QE_INT>(pdx >= 1, fail, kName, "pdx", pdx, "pdx > 0") ||
              !qel_check<QE_INT_2>(pdx >= k, fail, kName, "pdx", pdx, "k", k, "pdx>=k"))
            return false;
          // The size n * k is formed in 64 bits.
          Workspace<int> work(static_cast<std::int64_t>(n) * k);
          if (!work) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          G05MRF(&mode, &m, &k, p, &n, work.get(), &n, &igen, iseed, r, &nr, errbuf, kCodedErrorLength,
                 ifail);
          // Only a finished table is copied: after a failure x is left alone.
          if (*ifail == 0) qel_int_transpose_copy(n, k, work.get(), n, x, pdx);
        } else {
          // Column-major x is used in place, and G05MRF checks that pdx >= n.
          G05MRF(&mode, &m, &k, p, &n, x, &pdx, &igen, iseed, r, &nr, errbuf, kCodedErrorLength, ifail);
        }
        return true;
      });
}
