// Checked matrix-vector operations: products with general, symmetric and
// triangular matrices (full and packed), triangular solves, and rank-one
// and rank-two updates.
//
// Row-major calls are rewritten on the column-major transpose of the same
// memory: the triangle swaps, a single operand's transposition toggles,
// and general matrices swap their dimensions.  The triangular routines
// scale their result by alpha after the BLAS call; the updates scale the
// stored matrix by beta before it.
//
// Offsets and stride magnitudes are formed in 64 bits.  A vector whose
// stride puts its elements beyond the BLAS's 32-bit indices reaches the
// BLAS as a contiguous copy (checked::BlasVector); an operation on an
// empty matrix returns after the checks, reading and writing nothing.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "linalg/services.h"
#include "linalg/interface/blas_lapack.h"
#include "linalg/interface/checked_frame.h"

namespace qel {

using checked::BlasVector;
using checked::magnitude;
using checked::offset;
using checked::row_major;

namespace {

// Scales `count` contiguous elements; count may exceed the int range of
// the BLAS (a packed triangle of order above 65535).
void scale_run(std::int64_t count, double beta, double *p) {
  while (count > 0) {
    const int chunk = count > INT_MAX ? INT_MAX : static_cast<int>(count);
    qel_blas_dscal(chunk, beta, p, 1);
    p += chunk;
    count -= chunk;
  }
}

std::int64_t packed_size(int n) {
  return static_cast<std::int64_t>(n) * (static_cast<std::int64_t>(n) + 1) / 2;
}

// Conjugates the n elements of a complex vector in place (which end the
// walk starts from does not matter).
void conjugate(int n, QelComplex *x, int incx) {
  const std::int64_t step = magnitude(incx);
  for (int i = 0; i < n; ++i) x[i * step].im = -x[i * step].im;
}

QelComplex conj(QelComplex z) { return QelComplex{z.re, -z.im}; }

// The checks of qel_dgemv and qel_zgemv.
void check_general_matrix_vector(checked::Call &call, Qel_StorageOrder order,
                                 Qel_TransposeKind trans, int m, int n, const void *a, int pda,
                                 const void *x, int incx, const void *y, int incy) {
  const bool rm = row_major(order);
  call.order(1, order)
      .transpose(2, "trans", trans)
      .size(3, "m", m, "m >= 0")
      .size(4, "n", n, "n >= 0")
      .array(6, "a", a)
      .leading(7, "pda", pda, rm ? n : m, rm ? "pda >= MAX(1,n)" : "pda >= MAX(1,m)")
      .array(8, "x", x)
      .stride(9, "incx", incx, "incx != 0")
      .array(11, "y", y)
      .stride(12, "incy", incy, "incy != 0");
}

// The checks shared by the triangular vector routines: the options and n,
// then t with its leading dimension (full) or tp alone (packed), then x.
void check_triangular(checked::Call &call, Qel_StorageOrder order, Qel_TrianglePart uplo,
                      Qel_TransposeKind trans, Qel_DiagonalKind diag, int n) {
  call.order(1, order).triangle(2, uplo).transpose(3, "trans", trans).diagonal(4, diag)
      .size(5, "n", n, "n >= 0");
}
void check_full_triangular(checked::Call &call, Qel_StorageOrder order, Qel_TrianglePart uplo,
                           Qel_TransposeKind trans, Qel_DiagonalKind diag, int n, const void *t,
                           int pdt, const void *x, int incx) {
  check_triangular(call, order, uplo, trans, diag, n);
  call.array(7, "t", t)
      .leading(8, "pdt", pdt, n, "pdt >= MAX(1, n)")
      .array(9, "x", x)
      .stride(10, "incx", incx, "incx != 0");
}
void check_packed_triangular(checked::Call &call, Qel_StorageOrder order, Qel_TrianglePart uplo,
                             Qel_TransposeKind trans, Qel_DiagonalKind diag, int n,
                             const void *tp, const void *x, int incx) {
  check_triangular(call, order, uplo, trans, diag, n);
  call.array(7, "tp", tp).array(8, "x", x).stride(9, "incx", incx, "incx != 0");
}

// qel_dtrsv and qel_dtrmv: the triangular routine on x, then x := alpha x.
template <auto Blas>
void full_triangular(const char *routine, Qel_StorageOrder order, Qel_TrianglePart uplo,
                     Qel_TransposeKind trans, Qel_DiagonalKind diag, int n, double alpha,
                     const double *t, int pdt, double *x, int incx, QelErrorRecord *fail) {
  checked::Call call(routine, fail);
  check_full_triangular(call, order, uplo, trans, diag, n, t, pdt, x, incx);
  if (!call.ok()) return;

  const BlasVector<double> v(n, x, incx);
  if (!v.ok()) return call.allocation_failed();
  Blas(checked::triangle_letter(order, uplo), checked::transpose_letter(order, trans),
       checked::letter(diag), &n, t, &pdt, v.data(), v.inc(), 1, 1, 1);
  qel_blas_dscal(n, alpha, v.data(), magnitude(*v.inc()));
  v.scatter();
}

// qel_dtpsv and qel_dtpmv: the same with the triangle packed.
template <auto Blas>
void packed_triangular(const char *routine, Qel_StorageOrder order, Qel_TrianglePart uplo,
                       Qel_TransposeKind trans, Qel_DiagonalKind diag, int n, double alpha,
                       const double *tp, double *x, int incx, QelErrorRecord *fail) {
  checked::Call call(routine, fail);
  check_packed_triangular(call, order, uplo, trans, diag, n, tp, x, incx);
  if (!call.ok()) return;

  const BlasVector<double> v(n, x, incx);
  if (!v.ok()) return call.allocation_failed();
  Blas(checked::triangle_letter(order, uplo), checked::transpose_letter(order, trans),
       checked::letter(diag), &n, tp, v.data(), v.inc(), 1, 1, 1);
  qel_blas_dscal(n, alpha, v.data(), magnitude(*v.inc()));
  v.scatter();
}

}  // namespace

// ------------------------------------------------------------ dgemv, zgemv

void qel_dgemv(Qel_StorageOrder order, Qel_TransposeKind trans, int m, int n, double alpha,
               const double *a, int pda, const double *x, int incx, double beta, double *y,
               int incy, QelErrorRecord *fail) {
  checked::Call call("qel_dgemv (f16pac)", fail);
  const bool rm = row_major(order);
  check_general_matrix_vector(call, order, trans, m, n, a, pda, x, incx, y, incy);
  if (!call.ok()) return;
  // An empty product leaves y as it is, as the BLAS would.
  if (m == 0 || n == 0) return;

  const bool no_trans = trans == Qel_NoTrans;
  const BlasVector<const double> vx(no_trans ? n : m, x, incx);
  const BlasVector<double> vy(no_trans ? m : n, y, incy);
  if (!vx.ok() || !vy.ok()) return call.allocation_failed();
  if (rm) {
    dgemv_(checked::transpose_letter(order, trans), &n, &m, &alpha, a, &pda, vx.data(), vx.inc(),
           &beta, vy.data(), vy.inc(), 1);
  } else {
    dgemv_(checked::letter(trans), &m, &n, &alpha, a, &pda, vx.data(), vx.inc(), &beta, vy.data(),
           vy.inc(), 1);
  }
  vy.scatter();
}

void qel_zgemv(Qel_StorageOrder order, Qel_TransposeKind trans, int m, int n, QelComplex alpha,
               const QelComplex *a, int pda, const QelComplex *x, int incx, QelComplex beta,
               QelComplex *y, int incy, QelErrorRecord *fail) {
  checked::Call call("qel_zgemv (f16sac)", fail);
  const bool rm = row_major(order);
  check_general_matrix_vector(call, order, trans, m, n, a, pda, x, incx, y, incy);
  if (!call.ok()) return;
  // An empty product leaves y as it is, as the BLAS would; the conjugate
  // copy of x below is then not made either.
  if (m == 0 || n == 0) return;

  const bool no_trans = trans == Qel_NoTrans;
  if (!rm || trans != Qel_ConjTrans) {
    const BlasVector<const QelComplex> vx(no_trans ? n : m, x, incx);
    const BlasVector<QelComplex> vy(no_trans ? m : n, y, incy);
    if (!vx.ok() || !vy.ok()) return call.allocation_failed();
    if (rm) {
      zgemv_(checked::transpose_letter(order, trans), &n, &m, &alpha, a, &pda, vx.data(),
             vx.inc(), &beta, vy.data(), vy.inc(), 1);
    } else {
      zgemv_(checked::letter(trans), &m, &n, &alpha, a, &pda, vx.data(), vx.inc(), &beta,
             vy.data(), vy.inc(), 1);
    }
    vy.scatter();
    return;
  }

  // Row-major conjugate transpose: with B the stored n by m column-major
  // matrix, y := alpha conj(B) x + beta y is the conjugate of
  // conj(alpha) B conj(x) + conj(beta) conj(y).  x is read-only, so its
  // conjugate goes to a work array of m elements.
  const Workspace<QelComplex> work(std::max(m, 1));
  if (work.get() == nullptr) {
    call.allocation_failed();
    return;
  }
  const BlasVector<QelComplex> vy(n, y, incy);
  if (!vy.ok()) return call.allocation_failed();
  std::ptrdiff_t ix = checked::first_index(m, incx);
  for (int i = 0; i < m; ++i, ix += incx) work.get()[i] = conj(x[ix]);
  conjugate(n, vy.data(), *vy.inc());
  const QelComplex calpha = conj(alpha);
  const QelComplex cbeta = conj(beta);
  const int one = 1;
  zgemv_("N", &n, &m, &calpha, a, &pda, work.get(), &one, &cbeta, vy.data(), vy.inc(), 1);
  conjugate(n, vy.data(), *vy.inc());
  vy.scatter();
}

// ------------------------------------------- triangular solves and products

void qel_dtrsv(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans,
               Qel_DiagonalKind diag, int n, double alpha, const double *t, int pdt, double *x,
               int incx, QelErrorRecord *fail) {
  full_triangular<&dtrsv_>("qel_dtrsv (f16pjc)", order, uplo, trans, diag, n, alpha, t, pdt, x,
                           incx, fail);
}

void qel_dtrmv(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans,
               Qel_DiagonalKind diag, int n, double alpha, const double *t, int pdt, double *x,
               int incx, QelErrorRecord *fail) {
  full_triangular<&dtrmv_>("qel_dtrmv (f16pfc)", order, uplo, trans, diag, n, alpha, t, pdt, x,
                           incx, fail);
}

void qel_dtpsv(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans,
               Qel_DiagonalKind diag, int n, double alpha, const double *tp, double *x, int incx,
               QelErrorRecord *fail) {
  packed_triangular<&dtpsv_>("qel_dtpsv (f16plc)", order, uplo, trans, diag, n, alpha, tp, x,
                             incx, fail);
}

void qel_dtpmv(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans,
               Qel_DiagonalKind diag, int n, double alpha, const double *tp, double *x, int incx,
               QelErrorRecord *fail) {
  packed_triangular<&dtpmv_>("qel_dtpmv (f16phc)", order, uplo, trans, diag, n, alpha, tp, x,
                             incx, fail);
}

void qel_ztrsv(Qel_StorageOrder order, Qel_TrianglePart uplo, Qel_TransposeKind trans,
               Qel_DiagonalKind diag, int n, QelComplex alpha, const QelComplex *t, int pdt,
               QelComplex *x, int incx, QelErrorRecord *fail) {
  checked::Call call("qel_ztrsv (f16sjc)", fail);
  check_full_triangular(call, order, uplo, trans, diag, n, t, pdt, x, incx);
  if (!call.ok()) return;

  const BlasVector<QelComplex> v(n, x, incx);
  if (!v.ok()) return call.allocation_failed();
  const char *ul = checked::triangle_letter(order, uplo);
  const char *dg = checked::letter(diag);
  if (row_major(order) && trans == Qel_ConjTrans) {
    // With B the stored column-major transpose, conj(B) x = b is solved as
    // B conj(x) = conj(b).
    conjugate(n, v.data(), *v.inc());
    ztrsv_(ul, "N", dg, &n, t, &pdt, v.data(), v.inc(), 1, 1, 1);
    conjugate(n, v.data(), *v.inc());
  } else {
    ztrsv_(ul, checked::transpose_letter(order, trans), dg, &n, t, &pdt, v.data(), v.inc(), 1, 1,
           1);
  }
  qel_blas_zscal(n, alpha, v.data(), magnitude(*v.inc()));
  v.scatter();
}

// -------------------------------------------------- symmetric products

void qel_dsymv(Qel_StorageOrder order, Qel_TrianglePart uplo, int n, double alpha,
               const double *a, int pda, const double *x, int incx, double beta, double *y,
               int incy, QelErrorRecord *fail) {
  checked::Call call("qel_dsymv (f16pcc)", fail);
  call.order(1, order)
      .triangle(2, uplo)
      .size(3, "n", n, "n >= 0")
      .array(5, "a", a)
      .leading(6, "pda", pda, n, "pda >= MAX(1, n)")
      .array(7, "x", x)
      .stride(8, "incx", incx, "incx != 0")
      .array(10, "y", y)
      .stride(11, "incy", incy, "incy != 0");
  if (!call.ok()) return;
  if (n == 0) return;

  const BlasVector<const double> vx(n, x, incx);
  const BlasVector<double> vy(n, y, incy);
  if (!vx.ok() || !vy.ok()) return call.allocation_failed();
  dsymv_(checked::triangle_letter(order, uplo), &n, &alpha, a, &pda, vx.data(), vx.inc(), &beta,
         vy.data(), vy.inc(), 1);
  vy.scatter();
}

void qel_dspmv(Qel_StorageOrder order, Qel_TrianglePart uplo, int n, double alpha,
               const double *ap, const double *x, int incx, double beta, double *y, int incy,
               QelErrorRecord *fail) {
  checked::Call call("qel_dspmv (f16pec)", fail);
  call.order(1, order)
      .triangle(2, uplo)
      .size(3, "n", n, "n >= 0")
      .array(5, "ap", ap)
      .array(6, "x", x)
      .stride(7, "incx", incx, "incx != 0")
      .array(9, "y", y)
      .stride(10, "incy", incy, "incy != 0");
  if (!call.ok()) return;
  if (n == 0) return;

  const BlasVector<const double> vx(n, x, incx);
  const BlasVector<double> vy(n, y, incy);
  if (!vx.ok() || !vy.ok()) return call.allocation_failed();
  dspmv_(checked::triangle_letter(order, uplo), &n, &alpha, ap, vx.data(), vx.inc(), &beta,
         vy.data(), vy.inc(), 1);
  vy.scatter();
}

// ------------------------------------------------------- rank updates

void qel_dger(Qel_StorageOrder order, Qel_ConjugateKind conj, int m, int n, double alpha,
              const double *x, int incx, const double *y, int incy, double beta, double *a,
              int pda, QelErrorRecord *fail) {
  checked::Call call("qel_dger (f16pmc)", fail);
  const bool rm = row_major(order);
  call.order(1, order)
      .conjugate(2, conj)
      .size(3, "m", m, "m >= 0")
      .size(4, "n", n, "n >= 0")
      .array(6, "x", x)
      .stride(7, "incx", incx, "incx != 0")
      .array(8, "y", y)
      .stride(9, "incy", incy, "incy != 0")
      .array(11, "a", a)
      .leading(12, "pda", pda, rm ? n : m, rm ? "pda >= MAX(1,n)" : "pda >= MAX(1,m)");
  if (!call.ok()) return;
  // An empty matrix: no beta step, no update.
  if (m == 0 || n == 0) return;

  const BlasVector<const double> vx(m, x, incx);
  const BlasVector<const double> vy(n, y, incy);
  if (!vx.ok() || !vy.ok()) return call.allocation_failed();
  // The beta step: each stored column (column-major) or row (row-major).
  if (beta != 1.0) {
    const int runs = rm ? m : n;
    const int length = rm ? n : m;
    for (int j = 0; j < runs; ++j) qel_blas_dscal(length, beta, a + offset(j, pda), 1);
  }
  if (rm) {
    dger_(&n, &m, &alpha, vy.data(), vy.inc(), vx.data(), vx.inc(), a, &pda);
  } else {
    dger_(&m, &n, &alpha, vx.data(), vx.inc(), vy.data(), vy.inc(), a, &pda);
  }
}

void qel_dsyr2(Qel_StorageOrder order, Qel_TrianglePart uplo, int n, double alpha,
               const double *x, int incx, const double *y, int incy, double beta, double *a,
               int pda, QelErrorRecord *fail) {
  checked::Call call("qel_dsyr2 (f16prc)", fail);
  call.order(1, order)
      .triangle(2, uplo)
      .size(3, "n", n, "n >= 0")
      .array(5, "x", x)
      .stride(6, "incx", incx, "incx != 0")
      .array(7, "y", y)
      .stride(8, "incy", incy, "incy != 0")
      .array(10, "a", a)
      .leading(11, "pda", pda, n, "pda >= MAX(1, n)");
  if (!call.ok()) return;
  if (n == 0) return;

  const BlasVector<const double> vx(n, x, incx);
  const BlasVector<const double> vy(n, y, incy);
  if (!vx.ok() || !vy.ok()) return call.allocation_failed();
  // The beta step touches only the stored triangle, in contiguous runs:
  // from the diagonal to the end of the column (column-major lower) or row
  // (row-major upper), or from the start of the column or row to the
  // diagonal otherwise.
  if (beta != 1.0) {
    const bool from_diagonal = row_major(order) == (uplo == Qel_Upper);
    for (int k = 0; k < n; ++k) {
      if (from_diagonal) {
        qel_blas_dscal(n - k, beta, a + offset(k, pda) + k, 1);
      } else {
        qel_blas_dscal(k + 1, beta, a + offset(k, pda), 1);
      }
    }
  }
  dsyr2_(checked::triangle_letter(order, uplo), &n, &alpha, vx.data(), vx.inc(), vy.data(),
         vy.inc(), a, &pda, 1);
}

void qel_dspr(Qel_StorageOrder order, Qel_TrianglePart uplo, int n, double alpha,
              const double *x, int incx, double beta, double *ap, QelErrorRecord *fail) {
  checked::Call call("qel_dspr (f16pqc)", fail);
  call.order(1, order)
      .triangle(2, uplo)
      .size(3, "n", n, "n >= 0")
      .array(5, "x", x)
      .stride(6, "incx", incx, "incx != 0")
      .array(8, "ap", ap);
  if (!call.ok()) return;
  if (n == 0) return;

  const BlasVector<const double> vx(n, x, incx);
  if (!vx.ok()) return call.allocation_failed();
  if (beta != 1.0) scale_run(packed_size(n), beta, ap);
  dspr_(checked::triangle_letter(order, uplo), &n, &alpha, vx.data(), vx.inc(), ap, 1);
}

void qel_dspr2(Qel_StorageOrder order, Qel_TrianglePart uplo, int n, double alpha,
               const double *x, int incx, const double *y, int incy, double beta, double *ap,
               QelErrorRecord *fail) {
  checked::Call call("qel_dspr2 (f16psc)", fail);
  call.order(1, order)
      .triangle(2, uplo)
      .size(3, "n", n, "n >= 0")
      .array(5, "x", x)
      .stride(6, "incx", incx, "incx != 0")
      .array(7, "y", y)
      .stride(8, "incy", incy, "incy != 0")
      .array(10, "ap", ap);
  if (!call.ok()) return;
  if (n == 0) return;

  const BlasVector<const double> vx(n, x, incx);
  const BlasVector<const double> vy(n, y, incy);
  if (!vx.ok() || !vy.ok()) return call.allocation_failed();
  if (beta != 1.0) scale_run(packed_size(n), beta, ap);
  dspr2_(checked::triangle_letter(order, uplo), &n, &alpha, vx.data(), vx.inc(), vy.data(),
         vy.inc(), ap, 1);
}

}  // namespace qel
