// By-reference QR workers on column-major matrices (every argument by
// pointer, each letter followed by its length).  Both check all their
// parameters first: each invalid one is reported in a box (unless IFAIL
// asks for silence) and counted, and a non-zero count ends the call
// through the by-reference error exit with IFAIL = -1 and nothing
// computed.  On success IFAIL is 0.
#pragma once

namespace qel {

// A = Q (R; 0) in place for the M by N matrix A (M >= N, LDA >= M); ZETA
// has N elements.  The layout is that of f01qcc, column-major.
void F01QCZ(const int *m, const int *n, double *a, const int *lda, double *zeta, int *ifail);

// B := Q B (TRANS 'N') or Q^T B ('T' or 'C', either case) for the M by
// NCOLB matrix B; WHERET 'S' takes zeta_k from ZETA, 'I' from A(k, k).  A
// and ZETA are only read; WORK has NCOLB elements.
void F01QDZ(const char *trans, int trans_len, const char *wheret, int wheret_len, const int *m,
            const int *n, const double *a, const int *lda, const double *zeta, const int *ncolb,
            double *b, const int *ldb, double *work, int *ifail);

}  // namespace qel
