// Random orthogonal matrices on the seeded generators: a matrix is
// multiplied from the left or the right by Q = D H_l ... H_2, a product of
// Householder reflections of growing size made from standard Normal
// vectors and a diagonal sign matrix, which makes Q Haar distributed.
#include <cstddef>
#include <cstdint>

#include "foundation/enum_values.h"
#include "foundation/public_routine.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/services.h"
#include "random/discrete_checks.h"
#include "random/internal.h"

namespace qel {

namespace {

// Each row pairs an ierror code with a message number and its texts; fail_message<N> in G05QAF
// picks the row whose message number is N.
constexpr WorkerFailure kG05qafFailures[] = {
    {.ierror = 1,
     .message = 99999,
     .lines = "(' ** On entry, M .lt. 1: M = ',I16,'.')",
     .code = QE_INT,
     .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 1."},
    qel_n_below_one_row(1, 99998),
    {.ierror = 1,
     .message = 99997,
     .lines = "(' ** On entry, LDA .lt. M: LDA = ',I16,' M = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, pda = %s, m = %s.\nConstraint: pda >= m."},
    {.ierror = 2, .message = 99996, .lines = "(' ** On entry, SIDE is not valid: SIDE = ',A1,'.')"},
    {.ierror = 2, .message = 99995, .lines = "(' ** On entry, INIT is not valid: INIT = ',A1,'.')"},
    {.ierror = 3,
     .message = 99994,
     .lines = "(' ** Orthogonal matrix of dimension 1 requested.')",
     .code = QE_ORTHOGONAL_MATRIX,
     .text = "QE_ORTHOGONAL_MATRIX:\n    Orthogonal matrix of dimension 1 requested."},
};

// Matches letter and its lowercase form, so 'l' and 'L' both select the left side.
bool is_letter(char c, char letter) { return c == letter || c == letter + ('a' - 'A'); }

}  // namespace

void G05QAF(const char *side, const char *init, const int *m, const int *n, double a[], const int *lda, int *igen,
            int iseed[4], double wk[], char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05qafFailures> frame("G05QAF", errbuf, errbuf_len);
  const bool left = is_letter(*side, 'L');
  // The leading dimension is widened so that offsets such as i + j * ld are computed in
  // std::ptrdiff_t, not int.
  const std::ptrdiff_t ld = *lda;
  if (*m < 1) {
    frame.fail_message<99999>(*m);
  } else if (*n < 1) {
    frame.fail_message<99998>(*n);
  } else if (*lda < *m) {
    frame.fail_message<99997>(*lda, *m);
  } else if (!left && !is_letter(*side, 'R')) {
    frame.fail_message<99996>(*side);
  } else if (!is_letter(*init, 'I') && !is_letter(*init, 'N')) {
    frame.fail_message<99995>(*init);
  } else {
    // With init 'I', A becomes the m by n identity, so the result is Q itself (left) or its
    // product with the identity (right).
    if (is_letter(*init, 'I')) {
      for (std::ptrdiff_t j = 0; j < *n; ++j)
        for (std::ptrdiff_t i = 0; i < *m; ++i) a[i + j * ld] = i == j ? 1.0 : 0.0;
    }
    // l is the order of Q: the row count when applied from the left, the column count from the
    // right.
    const int l = left ? *m : *n;
    if (l == 1) frame.fail_message<99994>();
  }
  if (!frame.failed()) {
    const int l = left ? *m : *n;
    const double zero = 0.0;
    const double unit = 1.0;
    const int one = 1;
    for (int u = 2; u <= l; ++u) {
      // The u-element vector ends at wk[l-1], so each longer vector overwrites the shorter one
      // before it; wk[l..2l-1] holds only signs.
      double *v = wk + (l - u);
      qel_normal_variates_f(&zero, &unit, &u, v, igen, iseed);
      const double nu = dnrm2_(&u, v, &one);
      // w takes the sign of v[0], so v[0] + w adds two like-signed numbers and cannot cancel.
      const double w = qel_sign(nu, v[0]);
      // The signs fill wk[l..2l-2]; the sign made for size u belongs to row or column l-u.
      wk[2 * l - u] = qel_sign(1.0, -w);
      // Example: for v = (3, 4), nu = 5, w = 5, beta = 5*8 = 40 and v becomes (8, 4), whose
      // squared length is 80 = 2*beta, so I - v v'/beta is a reflection.
      const double beta = w * (w + v[0]);
      v[0] += w;
      if (beta == 0.0) continue;  // a zero vector: H is the identity
      // H = I - v v'/beta on the last u rows (left) or columns (right).
      if (left) {
        for (std::ptrdiff_t j = 0; j < *n; ++j) {
          // These are the last u entries of column j, from row l-u on.
          double *col = a + (l - u) + j * ld;
          const double s = ddot_(&u, v, &one, col, &one);
          // The column loses its projection on v: col -= (v'col / beta) v.
          qel_blas_daxpy(u, -s / beta, v, 1, col, 1);
        }
      } else {
        for (std::ptrdiff_t i = 0; i < *m; ++i) {
          // These are the last u entries of row i, from column l-u on, with stride lda.
          double *row = a + i + (l - u) * ld;
          const double s = ddot_(&u, v, &one, row, lda);
          qel_blas_daxpy(u, -s / beta, v, 1, row, *lda);
        }
      }
    }
    // The last sign follows a uniform in (0, 1): +1, but the generator
    // moves on by one draw.
    wk[2 * l - 1] = qel_sign(1.0, qel_seeded_uniform(igen, iseed));
    // The signs are applied after all reflections: row i (left) or column j (right) is scaled by
    // its own sign.
    if (left) {
      for (std::ptrdiff_t i = 0; i < *m; ++i) qel_blas_dscal(*n, wk[l + i], a + i, ld);
    } else {
      for (std::ptrdiff_t j = 0; j < *n; ++j) qel_blas_dscal(*m, wk[l + j], a + j * ld, 1);
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

void g05qac(Qel_StorageOrder order, Qel_ApplySide side, Qel_InitMatrix init, int m, int n, double a[], int pda,
            int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05qac";
  qel_public_routine<kG05qafFailures>(
      kName, fail, {{a, "a"}, {iseed, "iseed"}}, [&](char *errbuf, int *ifail) {
        if (!qel_enum_in(fail, kName, "side", side, {Qel_LeftSide, Qel_RightSide}) ||
            !qel_enum_in(fail, kName, "init", init, {Qel_InitializeI, Qel_InputA}))
          return false;
        char side_name[32];
        x04mcc(side, side_name);
        // The applied side must have at least two elements here, so the worker's dimension-1
        // failure cannot arise from this entry point.
        if (!qel_check<QE_ENUM_INT>(m >= (side == Qel_LeftSide ? 2 : 1), fail, kName, "side", side_name, "m",
                                    m, "if (side == Qel_LeftSide) then m > 1 else m >= 1") ||
            !qel_check<QE_ENUM_INT>(n >= (side == Qel_RightSide ? 2 : 1), fail, kName, "side", side_name, "n",
                                    n, "if (side == Qel_RightSide) then n > 1 else n >= 1") ||
            !qel_enum_in(fail, kName, "order", order, {Qel_RowMajor, Qel_ColMajor}))
          return false;
        if (order == Qel_RowMajor) {
          // Row-major storage is checked here; a column-major pda is left to the worker's lda >= m
          // check.
          if (!qel_check<QE_INT>(pda >= 1, fail, kName, "pda", pda, "pda > 0") ||
              !qel_check<QE_INT_2>(pda >= n, fail, kName, "pda", pda, "n", n, "pda>=n"))
            return false;
        }
        const char side_letter = side == Qel_LeftSide ? 'L' : 'R';
        const char init_letter = init == Qel_InitializeI ? 'I' : 'N';
        const int l = side == Qel_LeftSide ? m : n;
        // 2l doubles: l for the reflection vectors and l for the signs; the 64-bit product avoids
        // int overflow.
        Workspace<double> wk(2 * static_cast<std::int64_t>(l));
        if (order == Qel_RowMajor) {
          Workspace<double> copy(static_cast<std::int64_t>(m) * n);
          if (!wk || !copy) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          // The row-major matrix is copied into column-major form with leading dimension m, worked
          // on, then copied back into a with row stride pda.
          qel_transpose_copy(n, m, a, pda, copy.get(), m);
          G05QAF(&side_letter, &init_letter, &m, &n, copy.get(), &m, &igen, iseed, wk.get(), errbuf,
                 kCodedErrorLength, ifail);
          qel_transpose_copy(m, n, copy.get(), m, a, pda);
        } else {
          if (!wk) {
            qel_report<QE_ALLOC_FAIL>(fail, kName);
            return false;
          }
          G05QAF(&side_letter, &init_letter, &m, &n, a, &pda, &igen, iseed, wk.get(), errbuf,
                 kCodedErrorLength, ifail);
        }
        // The worker has run; any failure it found is reported through ifail, unlike the early
        // false returns that follow the checks above.
        return true;
      });
}

}  // extern "C"
