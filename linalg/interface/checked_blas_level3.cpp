// Checked matrix-matrix operations: general products, symmetric rank-k and
// rank-2k updates, and triangular products and solves with many right-hand
// sides.
//
// Row-major calls are rewritten on the column-major transposes of the same
// memory: a general product swaps its operands and its result dimensions;
// a rank-k update swaps the triangle and toggles the transposition; a
// triangular product or solve swaps the side, the triangle and the two
// dimensions and keeps the transposition.
//
// A general product with alpha = 0 or k = 0 is C := beta C, done here
// without the BLAS: the operands are then not read, so a NaN or infinity
// in A or B does not reach C.  Some optimised BLAS kernels for small
// matrices multiply the operands whatever alpha is.
#include "linalg/services.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/checked_frame.h"

namespace qel {

using checked::row_major;

namespace {

// Bound of op(A)'s leading dimension in a rank-k update: n when the
// stored array holds n rows of the update's operand (column-major and no
// transposition, or row-major with one), else k.
bool rank_update_bound_is_n(Qel_StorageOrder order, Qel_TransposeKind trans) {
  return row_major(order) ? trans != Qel_NoTrans : trans == Qel_NoTrans;
}

// The checks of a rank-k update up to its first operand (arguments 1 to 8),
// shared by qel_dsyrk and qel_dsyr2k.
void check_rank_update(checked::Call &call, Qel_StorageOrder order, Qel_TrianglePart uplo,
                       Qel_TransposeKind trans, int n, int k, const double *a, int pda) {
  const bool by_n = rank_update_bound_is_n(order, trans);
  call.order(1, order)
      .triangle(2, uplo)
      .transpose(3, "trans", trans)
      .size(4, "n", n, "n >= 0")
      .size(5, "k", k, "k >= 0")
      .array(7, "a", a)
      .leading(8, "pda", pda, by_n ? n : k, by_n ? "pda >= MAX(1,n)" : "pda >= MAX(1,k)");
}

}  // namespace

void qel_dgemm(Qel_StorageOrder order, Qel_TransposeKind transa, Qel_TransposeKind transb, int m,
               int n, int k, double alpha, const double *a, int pda, const double *b, int pdb,
               double beta, double *c, int pdc, QelErrorRecord *fail) {
  checked::Call call("qel_dgemm (f16yac)", fail);
  const bool rm = row_major(order);
  // The stored A has m rows as the BLAS sees it when column-major without
  // transposition or row-major with one; the stored B has k rows likewise.
  const bool a_rows_m = rm ? transa != Qel_NoTrans : transa == Qel_NoTrans;
  const bool b_rows_k = rm ? transb != Qel_NoTrans : transb == Qel_NoTrans;
  call.order(1, order)
      .transpose(2, "transa", transa)
      .transpose(3, "transb", transb)
      .size(4, "m", m, "m >= 0")
      .size(5, "n", n, "n >= 0")
      .size(6, "k", k, "k >= 0")
      .array(8, "a", a)
      .leading(9, "pda", pda, a_rows_m ? m : k, a_rows_m ? "pda >= MAX(1,m)" : "pda >= MAX(1,k)")
      .array(10, "b", b)
      .leading(11, "pdb", pdb, b_rows_k ? k : n, b_rows_k ? "pdb >= MAX(1,k)" : "pdb >= MAX(1,n)")
      .array(13, "c", c)
      .leading(14, "pdc", pdc, rm ? n : m, rm ? "pdc >= MAX(1,n)" : "pdc >= MAX(1,m)");
  if (!call.ok()) return;
  if (m == 0 || n == 0) return;

  if (alpha == 0.0 || k == 0) {
    // C := beta C, each stored column (column-major) or row (row-major) a
    // contiguous run; beta = 0 stores zeros over whatever C held, beta = 1
    // leaves C as it is.
    const int runs = rm ? m : n;
    const int length = rm ? n : m;
    for (int j = 0; j < runs; ++j) qel_blas_dscal(length, beta, c + checked::offset(j, pdc), 1);
    return;
  }

  const char *ta = checked::letter(transa);
  const char *tb = checked::letter(transb);
  if (rm) {
    // C^T = op(B)^T op(A)^T: the stored transposes multiply in swapped order.
    dgemm_(tb, ta, &n, &m, &k, &alpha, b, &pdb, a, &pda, &beta, c, &pdc, 1, 1);
  } else {
    dgemm_(ta, tb, &m, &n, &k, &alpha, a, &pda, b, &pdb, &beta, c, &pdc, 1, 1);
  }
}

void qel_dsyrk(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans, int n,
               int k, double alpha, const double *a, int pda, double beta, double *c, int pdc,
               QelErrorRecord *fail) {
  checked::Call call("qel_dsyrk (f16ypc)", fail);
  check_rank_update(call, order, uplo, trans, n, k, a, pda);
  call.array(10, "c", c).leading(11, "pdc", pdc, n, "pdc >= MAX(1, n)");
  if (!call.ok()) return;

  dsyrk_(checked::triangle_letter(order, uplo), checked::transpose_letter(order, trans), &n, &k,
         &alpha, a, &pda, &beta, c, &pdc, 1, 1);
}

void qel_dsyr2k(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans, int n,
                int k, double alpha, const double *a, int pda, const double *b, int pdb,
                double beta, double *c, int pdc, QelErrorRecord *fail) {
  checked::Call call("qel_dsyr2k (f16yrc)", fail);
  check_rank_update(call, order, uplo, trans, n, k, a, pda);
  const bool by_n = rank_update_bound_is_n(order, trans);
  call.array(9, "b", b)
      .leading(10, "pdb", pdb, by_n ? n : k, by_n ? "pdb >= MAX(1,n)" : "pdb >= MAX(1,k)")
      .array(12, "c", c)
      .leading(13, "pdc", pdc, n, "pdc >= MAX(1, n)");
  if (!call.ok()) return;

  dsyr2k_(checked::triangle_letter(order, uplo), checked::transpose_letter(order, trans), &n, &k,
          &alpha, a, &pda, b, &pdb, &beta, c, &pdc, 1, 1);
}

namespace {

// The checks and the call shared by qel_dtrsm and qel_dtrmm.
template <auto Blas>
void triangular_matrix(const char *routine, Qel_StorageOrder order, Qel_ApplySide side,
                       Qel_TrianglePart uplo, Qel_TransposeKind transt, Qel_DiagonalKind diag,
                       int m, int n, double alpha, const double *t, int pdt, double *b, int pdb,
                       QelErrorRecord *fail) {
  checked::Call call(routine, fail);
  const bool rm = row_major(order);
  const bool left = side == Qel_LeftSide;
  call.order(1, order)
      .side(2, side)
      .triangle(3, uplo)
      .transpose(4, "transt", transt)
      .diagonal(5, diag)
      .size(6, "m", m, "m >= 0")
      .size(7, "n", n, "n >= 0")
      .array(9, "t", t)
      .leading(10, "pdt", pdt, left ? m : n, left ? "pdt >= MAX(1,m)" : "pdt >= MAX(1,n)")
      .array(11, "b", b)
      .leading(12, "pdb", pdb, rm ? n : m, rm ? "pdb >= MAX(1,n)" : "pdb >= MAX(1,m)");
  if (!call.ok()) return;

  const char *sd = checked::side_letter(order, side);
  const char *ul = checked::triangle_letter(order, uplo);
  const char *tr = checked::letter(transt);
  const char *dg = checked::letter(diag);
  if (rm) {
    Blas(sd, ul, tr, dg, &n, &m, &alpha, t, &pdt, b, &pdb, 1, 1, 1, 1);
  } else {
    Blas(sd, ul, tr, dg, &m, &n, &alpha, t, &pdt, b, &pdb, 1, 1, 1, 1);
  }
}

}  // namespace

void qel_dtrsm(Qel_StorageOrder order, Qel_ApplySide side, Qel_TrianglePart uplo,
               Qel_TransposeKind transt, Qel_DiagonalKind diag, int m, int n, double alpha,
               const double *t, int pdt, double *b, int pdb, QelErrorRecord *fail) {
  triangular_matrix<&dtrsm_>("qel_dtrsm (f16yjc)", order, side, uplo, transt, diag, m, n, alpha,
                             t, pdt, b, pdb, fail);
}

void qel_dtrmm(Qel_StorageOrder order, Qel_ApplySide side, Qel_TrianglePart uplo,
               Qel_TransposeKind transt, Qel_DiagonalKind diag, int m, int n, double alpha,
               const double *t, int pdt, double *b, int pdb, QelErrorRecord *fail) {
  triangular_matrix<&dtrmm_>("qel_dtrmm (f16yfc)", order, side, uplo, transt, diag, m, n, alpha,
                             t, pdt, b, pdb, fail);
}

}  // namespace qel
