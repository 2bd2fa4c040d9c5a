// C := alpha op(A) + beta op(B) for by-reference workers, with the form of
// each element chosen by the exact values of alpha and beta so that no
// factor of 1 or -1 is multiplied and no matrix with factor 0 is read.
#include "linalg/auxiliary/internal.h"

#include <algorithm>
#include <cstddef>

#include "foundation/worker_frame.h"

namespace qel {

namespace {

// Each failure pairs an ierror code with a message number that F01CTF selects through
// fail_message. Codes 3 and 4 each have two messages, one for each transposition, because the
// dimension LDA or LDB is checked against depends on the letter.
constexpr WorkerFailure kF01ctfFailures[] = {
    {.ierror = 1, .message = 99999,
     .lines = "(' ** On entry, TRANSA .ne. ''N'', ''T'' or ''C'': TRA  NSA = ''',A1,'''.')"},
    {.ierror = 1, .message = 99998,
     .lines = "(' ** On entry, TRANSB .ne. ''N'', ''T'' or ''C'': TRA  NSB = ''',A1,'''.')"},
    {.ierror = 2, .message = 99997,
     .lines = "(' ** On entry, either M .lt. 0 or N .lt. 0: M =',I12,', N =',I12,'.')"},
    {.ierror = 3, .message = 99996,
     .lines = "(' ** On entry with TRANSA = ''',A1,''', LDA .lt. max (1,M):'/4X,'LDA =',I10,', M =',I10,'.')"},
    {.ierror = 3, .message = 99995,
     .lines = "(' ** On entry with TRANSA = ''',A1,''', LDA .lt. max (1,N):'/4X,'LDA =',I10,', N =',I10,'.')"},
    {.ierror = 4, .message = 99994,
     .lines = "(' ** On entry with TRANSB = ''',A1,''', LDB .lt. max (1,M):'/4X,'LDB =',I10,', M =',I10,'.')"},
    {.ierror = 4, .message = 99993,
     .lines = "(' ** On entry with TRANSB = ''',A1,''', LDB .lt. max (1,N):'/4X,'LDB =',I10,', N =',I10,'.')"},
    {.ierror = 5, .message = 99992,
     .lines = "(' ** On entry, LDC .lt. max (1, M): LDC = ',I10,', M = ',I10,'.')"},
};

// 0: not a letter of the routine; 'N' or 'T' ('C' is 'T' for real data).
char transposition(char letter) {
  // The result '\0' marks a letter outside N, T and C, which F01CTF checks before any dimension.
  switch (letter) {
    case 'N':
    case 'n':
      return 'N';
    case 'T':
    case 't':
    case 'C':
    case 'c':
      return 'T';
    default:
      return '\0';
  }
}

// The class of a scalar, found by exact comparison. For example, 1.0000001 is kOther and gets a
// real multiply.
enum class Factor { kOne, kMinusOne, kZero, kOther };

// -0.0 compares equal to 0.0, so it is kZero and its matrix is not read. NaN matches no case, so
// it is kOther and both matrices are read and multiplied.
Factor factor_of(double x) {
  if (x == 1.0) return Factor::kOne;
  if (x == -1.0) return Factor::kMinusOne;
  if (x == 0.0) return Factor::kZero;
  return Factor::kOther;
}

// A column-major operand. at<true>(i, j) reads X(j, i), which gives op(X) = X^T. For example, with
// ld = 4, at<true>(1, 2) reads x[2 + 1*4] = x[6].
struct Operand {
  const double *x;
  std::ptrdiff_t ld;
  // op(X)(i, j), 0-based.
  template <bool Transposed>
  double at(int i, int j) const {
    return Transposed ? x[j + static_cast<std::ptrdiff_t>(i) * ld] : x[i + static_cast<std::ptrdiff_t>(j) * ld];
  }
};

// One element by the form that (FA, FB) select.
template <Factor FA, Factor FB>
double element(double alpha, double a, double beta, double b) {
  // Both factors zero: C is filled with 0.0 and no element of A or B enters it, so a NaN stored in
  // either does not reach C.
  if constexpr (FA == Factor::kZero && FB == Factor::kZero) {
    return 0.0;
  } else if constexpr (FA == Factor::kZero) {
    if constexpr (FB == Factor::kOne) return b;
    else if constexpr (FB == Factor::kMinusOne) return -b;
    else return beta * b;
  } else if constexpr (FB == Factor::kZero) {
    if constexpr (FA == Factor::kOne) return a;
    else if constexpr (FA == Factor::kMinusOne) return -a;
    else return alpha * a;
  } else if constexpr (FA == Factor::kOne) {
    if constexpr (FB == Factor::kOne) return a + b;
    else if constexpr (FB == Factor::kMinusOne) return a - b;
    else return beta * b + a;
  } else if constexpr (FA == Factor::kMinusOne) {
    if constexpr (FB == Factor::kOne) return b - a;
    else if constexpr (FB == Factor::kMinusOne) return -a - b;
    else return beta * b - a;
  } else {
    if constexpr (FB == Factor::kOne) return alpha * a + b;
    else if constexpr (FB == Factor::kMinusOne) return alpha * a - b;
    else return alpha * a + beta * b;
  }
}

// The loop of one form and one pair of transpositions: column by column,
// rows in increasing order; A and B are read only where their factor is
// not 0, and before C at the same position is stored.
template <Factor FA, Factor FB, bool TA, bool TB>
void sum_loop(int m, int n, double alpha, Operand a, double beta, Operand b, double *c, std::ptrdiff_t ldc) {
  // Each C position is stored only after its own A and B elements are read. An untransposed
  // operand reads only position (i, j), so C can share its storage when the leading dimension is
  // the same.
  for (int j = 0; j < n; ++j) {
    double *cj = c + static_cast<std::ptrdiff_t>(j) * ldc;
    for (int i = 0; i < m; ++i) {
      double x = 0.0, y = 0.0;
      // With a zero factor, x or y keeps 0.0, but element never uses it in that form.
      if constexpr (FA != Factor::kZero) x = a.at<TA>(i, j);
      if constexpr (FB != Factor::kZero) y = b.at<TB>(i, j);
      cj[i] = element<FA, FB>(alpha, x, beta, y);
    }
  }
}

// Turns the two transposition flags into template arguments, which gives four loops for each pair
// of factors.
template <Factor FA, Factor FB>
void sum_forms(bool ta, bool tb, int m, int n, double alpha, Operand a, double beta, Operand b, double *c,
               std::ptrdiff_t ldc) {
  if (ta) {
    if (tb) sum_loop<FA, FB, true, true>(m, n, alpha, a, beta, b, c, ldc);
    else sum_loop<FA, FB, true, false>(m, n, alpha, a, beta, b, c, ldc);
  } else {
    if (tb) sum_loop<FA, FB, false, true>(m, n, alpha, a, beta, b, c, ldc);
    else sum_loop<FA, FB, false, false>(m, n, alpha, a, beta, b, c, ldc);
  }
}

// The second dispatch on the beta factor. Together with F01CTF's switch on alpha, this covers all
// 16 factor pairs.
template <Factor FA>
void sum_beta(Factor fb, bool ta, bool tb, int m, int n, double alpha, Operand a, double beta, Operand b,
              double *c, std::ptrdiff_t ldc) {
  switch (fb) {
    case Factor::kOne:
      return sum_forms<FA, Factor::kOne>(ta, tb, m, n, alpha, a, beta, b, c, ldc);
    case Factor::kMinusOne:
      return sum_forms<FA, Factor::kMinusOne>(ta, tb, m, n, alpha, a, beta, b, c, ldc);
    case Factor::kZero:
      return sum_forms<FA, Factor::kZero>(ta, tb, m, n, alpha, a, beta, b, c, ldc);
    case Factor::kOther:
      return sum_forms<FA, Factor::kOther>(ta, tb, m, n, alpha, a, beta, b, c, ldc);
  }
}

}  // namespace

// The checks run in order and the first failing one is the only failure recorded, so a bad letter
// hides bad dimensions.
void F01CTF(const char *transa, int transa_len, const char *transb, int transb_len, const int *m,
            const int *n, const double *alpha, const double *a, const int *lda, const double *beta,
            const double *b, const int *ldb, double *c, const int *ldc, char *errbuf, int errbuf_len,
            int *ifail) {
  qel_check_char_length(transa_len, 1);
  qel_check_char_length(transb_len, 1);
  // The frame collects at most one failure from the else-if chain below and passes the outcome to
  // finish with ifail.
  RefWorkerFrame<kF01ctfFailures> frame("F01CTF", errbuf, errbuf_len);
  const char ta = transposition(transa[0]), tb = transposition(transb[0]);
  // op(A) is m by n, so an untransposed A is stored with m rows and a transposed A with n rows.
  // For example, with m = 3, n = 5 and TRANSA 'T', LDA must be at least 5.
  const int rows_needed_a = ta == 'N' ? *m : *n, rows_needed_b = tb == 'N' ? *m : *n;
  if (ta == '\0') {
    frame.fail_message<99999>(transa[0]);
  } else if (tb == '\0') {
    frame.fail_message<99998>(transb[0]);
  } else if (*m < 0 || *n < 0) {
    frame.fail_message<99997>(*m, *n);
  } else if (*lda < std::max(1, rows_needed_a)) {
    if (ta == 'N') frame.fail_message<99996>(transa[0], *lda, *m);
    else frame.fail_message<99995>(transa[0], *lda, *n);
  } else if (*ldb < std::max(1, rows_needed_b)) {
    if (tb == 'N') frame.fail_message<99994>(transb[0], *ldb, *m);
    else frame.fail_message<99993>(transb[0], *ldb, *n);
  } else if (*ldc < std::max(1, *m)) {
    frame.fail_message<99992>(*ldc, *m);
  } else if (*m > 0 && *n > 0) {
    const Operand opa{a, *lda}, opb{b, *ldb};
    const bool tra = ta == 'T', trb = tb == 'T';
    const Factor fb = factor_of(*beta);
    // The alpha factor chooses the outer template argument, and sum_beta then chooses the beta
    // one.
    switch (factor_of(*alpha)) {
      case Factor::kOne:
        sum_beta<Factor::kOne>(fb, tra, trb, *m, *n, *alpha, opa, *beta, opb, c, *ldc);
        break;
      case Factor::kMinusOne:
        sum_beta<Factor::kMinusOne>(fb, tra, trb, *m, *n, *alpha, opa, *beta, opb, c, *ldc);
        break;
      case Factor::kZero:
        sum_beta<Factor::kZero>(fb, tra, trb, *m, *n, *alpha, opa, *beta, opb, c, *ldc);
        break;
      case Factor::kOther:
        sum_beta<Factor::kOther>(fb, tra, trb, *m, *n, *alpha, opa, *beta, opb, c, *ldc);
        break;
    }
  }
  frame.finish(ifail);
}

}  // namespace qel
