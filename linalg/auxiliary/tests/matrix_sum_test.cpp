// F01CTF: every form and transposition against a plain computation,
// entries that must not be read, the in-place update, and the failure
// table with its coded records and message records.
#include "linalg/auxiliary/internal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "testing/failure_table.h"
#include "testing/testing.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using qel::testing::coded_record;
using qel::testing::record_text;

// The test sweeps two transposition letters for A and B, each in mixed case, against the four
// factors, so every pairing of transposition and factor is run once and compared with the sum
// computed in the loop below.
TEST(MatrixSum, EveryFormAndTranspositionAgainstPlainSum) {
  const int m = 3, n = 2;
  const double factors[] = {1.0, -1.0, 0.0, 2.5};
  for (char ta : {'N', 't', 'C'}) {
    for (char tb : {'n', 'T'}) {
      // Any letter other than 'N' or 'n' counts as transposed here, so 't' and 'C' both take the
      // transposed branch.
      const bool tra = ta != 'N' && ta != 'n', trb = tb != 'N' && tb != 'n';
      // Each leading dimension has one or two rows of padding, left as NaN; with m = 3 and A not
      // transposed, lda = 4, so every stored column carries one NaN that would spoil C if it were
      // read.
      const int lda = (tra ? n : m) + 1, ldb = (trb ? n : m) + 2, ldc = m + 1;
      // A transposed op(A) of size m by n is stored as n by m, so its storage has m columns.
      const int acols = tra ? m : n, bcols = trb ? m : n;
      for (double alpha : factors) {
        for (double beta : factors) {
          // Elements outside the matrices, and a whole matrix whose factor
          // is 0, hold NaN: none of them may reach C.
          std::vector<double> a(static_cast<size_t>(lda) * acols, NAN), b(static_cast<size_t>(ldb) * bcols, NAN);
          // The values are multiples of 1/8; for example, av(2, 1) = 2.5 - 0.5 + 0.375 = 2.375.
          // Products of such values with these factors, and the sums of those products, are exact
          // in double, so the exact EXPECT_EQ holds.
          auto av = [&](int i, int j) { return 1.25 * i - 0.5 * j + 0.375; };  // op(A)(i, j)
          auto bv = [&](int i, int j) { return -0.75 * i + 2.0 * j - 1.5; };
          for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) {
              // Entry (i, j) of op(A) sits at A(j, i) when A is transposed. With a zero factor the
              // whole matrix is left as NaN, so the routine must not read it.
              if (alpha != 0.0) (tra ? a[j + i * lda] : a[i + j * lda]) = av(i, j);
              if (beta != 0.0) (trb ? b[j + i * ldb] : b[i + j * ldb]) = bv(i, j);
            }
          // No expected value depends on the -7 fill, so C is treated as output only; the fill
          // remains visible in the padding row.
          std::vector<double> c(static_cast<size_t>(ldc) * n, -7.0);
          int ifail = 1;
          char buf[200];
          F01CTF(&ta, 1, &tb, 1, &m, &n, &alpha, a.data(), &lda, &beta, b.data(), &ldb, c.data(), &ldc, buf,
                 200, &ifail);
          ASSERT_EQ(ifail, 0);
          EXPECT_EQ(record_text(buf), coded_record("NONE"));
          for (int j = 0; j < n; ++j) {
            for (int i = 0; i < m; ++i) {
              // A zero factor contributes exactly 0, not 0 times NaN.
              const double x = alpha == 0.0 ? 0.0 : alpha * av(i, j);
              const double y = beta == 0.0 ? 0.0 : beta * bv(i, j);
              EXPECT_EQ(c[i + j * ldc], x + y) << ta << tb << " " << alpha << " " << beta;
            }
            EXPECT_EQ(c[m + j * ldc], -7.0);  // the row beyond M is not written
          }
        }
      }
    }
  }
}

// C is the same array as A. For entry (1, 1), 2*1 + (-0.5)*10 = -3, and every later entry follows
// the same pattern.
TEST(MatrixSum, InPlaceUpdateOfA) {
  const int m = 2, n = 3, ld = 2;
  std::vector<double> a = {1, 2, 3, 4, 5, 6};
  const std::vector<double> b = {10, 20, 30, 40, 50, 60};
  const double alpha = 2.0, beta = -0.5;
  int ifail = 0;
  char buf[200];
  F01CTF("N", 1, "N", 1, &m, &n, &alpha, a.data(), &ld, &beta, b.data(), &ld, a.data(), &ld, buf, 200, &ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(a, (std::vector<double>{-3, -6, -9, -12, -15, -18}));
}

// Each row of the table changes the default Args and names the failure number, the coded record,
// and the printed text expected from the call.
TEST(MatrixSum, FailureTable) {
  struct Args {
    const char *ta = "N", *tb = "N";
    int m = 3, n = 2, lda = 3, ldb = 3, ldc = 3;
  };
  using testing::set;
  using testing::starts_with;
  using testing::WorkerFailed;
  // IFAIL 1: the coded record, C as it was; IFAIL -1: the message lines.
  auto failed = [](int ifail, const char *record, const char *lines) {
    return WorkerFailed{ifail, coded_record(record), starts_with(lines)};
  };
  // C is filled with 9 so that a failing call can be shown to leave it untouched.
  std::vector<double> a(30, 1.0), b(30, 1.0), c(30, 9.0);
  const double alpha = 1.0, beta = 1.0;
  testing::check_failures<WorkerFailed>(
      Args{},
      [&](Args &k, const WorkerFailed &e) {
        char buf[200];
        int ifail = 1;
        F01CTF(k.ta, 1, k.tb, 1, &k.m, &k.n, &alpha, a.data(), &k.lda, &beta, b.data(), &k.ldb, c.data(), &k.ldc, buf,
               200, &ifail);
        e.check({ifail, record_text(buf)});
        EXPECT_EQ(c, std::vector<double>(30, 9.0));
        // Capture of standard output starts before the IFAIL = -1 call, so the message lines that
        // call prints are collected for the comparison that follows.
        testing::Capture out(STDOUT_FILENO);
        ifail = -1;
        F01CTF(k.ta, 1, k.tb, 1, &k.m, &k.n, &alpha, a.data(), &k.lda, &beta, b.data(), &k.ldb, c.data(), &k.ldc, buf,
               200, &ifail);
        e.printed.expect(out.text(), "printed");
      },
      {
          {set(&Args::ta, "x")
               .set(&Args::tb, "q")
               .set(&Args::m, 2)
               .set(&Args::lda, 2)
               .set(&Args::ldb, 2)
               .set(&Args::ldc, 2),
           failed(1, "F01CTF     1 99999     1 x", " ** On entry, TRANSA .ne. 'N', 'T' or 'C': TRA  NSA = 'x'.\n")},
          {set(&Args::tb, "q").set(&Args::m, 2).set(&Args::lda, 2).set(&Args::ldb, 2).set(&Args::ldc, 2),
           failed(1, "F01CTF     1 99998     1 q", " ** On entry, TRANSB .ne. 'N', 'T' or 'C': TRA  NSB = 'q'.\n")},
          {set(&Args::m, -1).set(&Args::lda, 0).set(&Args::ldb, 2).set(&Args::ldc, 2),
           failed(2, "F01CTF     2 99997     2           -1            2",
                  " ** On entry, either M .lt. 0 or N .lt. 0: M =          -1, N =           2.\n")},
          {set(&Args::lda, 2),
           failed(3, "F01CTF     3 99996     3 N          2          3",
                  " ** On entry with TRANSA = 'N', LDA .lt. max (1,M):\n    LDA =         2, M =         3.\n")},
          {set(&Args::ta, "T")
               .set(&Args::m, 5)
               .set(&Args::n, 3)
               .set(&Args::lda, 2)
               .set(&Args::ldb, 5)
               .set(&Args::ldc, 5),
           failed(3, "F01CTF     3 99995     3 T          2          3",
                  " ** On entry with TRANSA = 'T', LDA .lt. max (1,N):\n    LDA =         2, N =         3.\n")},
          {set(&Args::tb, "n").set(&Args::ldb, 1),
           failed(4, "F01CTF     4 99994     3 n          1          3",
                  " ** On entry with TRANSB = 'n', LDB .lt. max (1,M):\n    LDB =         1, M =         3.\n")},
          {set(&Args::tb, "c").set(&Args::ldb, 1),
           failed(4, "F01CTF     4 99993     3 c          1          2",
                  " ** On entry with TRANSB = 'c', LDB .lt. max (1,N):\n    LDB =         1, N =         2.\n")},
          {set(&Args::m, 0).set(&Args::lda, 1).set(&Args::ldb, 1).set(&Args::ldc, 0),
           failed(5, "F01CTF     5 99992     2          0          0",
                  " ** On entry, LDC .lt. max (1, M): LDC =          0, M =          0.\n")},
      });
  // TRANSA 'T' with M = 5, N = 3, LDA = 3 is accepted (A is 3 by 5); M = 0
  // with LDC = 1 computes nothing and succeeds.
  for (int m : {5, 0}) {
    // ldc comes out as 5 for both values of m; for m = 0 it is replaced by ldc1 below.
    const int n = 3, lda = 3, ldb = 5, ldc = 5 > m ? 5 : m;
    char buf[200];
    int ifail = 0;
    const int ldc1 = m == 0 ? 1 : ldc;
    F01CTF("T", 1, "N", 1, &m, &n, &alpha, a.data(), &lda, &beta, b.data(), &ldb, c.data(), &ldc1, buf, 200, &ifail);
    EXPECT_EQ(ifail, 0);
  }
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
