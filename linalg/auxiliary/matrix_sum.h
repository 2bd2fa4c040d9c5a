// Matrix sum with optional transposition for by-reference workers.
#pragma once

namespace qel {

// C := ALPHA op(A) + BETA op(B), C M by N, all column-major; TRANSA and
// TRANSB 'N' (op(X) = X), 'T' or 'C' (op(X) = X^T), either case, each
// followed by its length.  A is not read when ALPHA = 0 and B not when
// BETA = 0, and C may be the same array as an untransposed A or B with the
// same leading dimension.  Coded record ERRBUF (200 characters); failures
// 1 to 5 for the letters, M or N, LDA, LDB and LDC.
void F01CTF(const char *transa, int transa_len, const char *transb, int transb_len, const int *m,
            const int *n, const double *alpha, const double *a, const int *lda, const double *beta,
            const double *b, const int *ldb, double *c, const int *ldc, char *errbuf, int errbuf_len,
            int *ifail);

}  // namespace qel
