// The frame shared by the checked BLAS interface: entry clearing of the
// error record, the argument checks with their two message forms, and the
// letter rewrites of row-major calls.  Private to the checked routines.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <type_traits>

#include "foundation/argument_checks.h"
#include "foundation/error_codes.h"
#include "foundation/services.h"
#include "foundation/workspace.h"
#include "linalg/interface/internal.h"

namespace qel::checked {

// One call of a checked routine.  The checks run in argument order; the
// first that fails is reported under the routine's name by the shared
// argument checks and recorded in the error record (bad_arg = minus its
// position, bad_value = the rejected integer or option value, 0 for a null
// array); every later check is then skipped.  ok() tells whether all
// checks passed.
class Call {
 public:
  Call(const char *routine, QelErrorRecord *fail) : routine_(routine), fail_(fail) {
    if (fail_ != nullptr) {
      fail_->code = 0;
      fail_->errnum = 0;
      fail_->bad_arg = 0;
      fail_->bad_value = 0;
    }
  }

  bool ok() const { return !failed_; }
  const char *routine() const { return routine_; }
  QelErrorRecord *record() const { return fail_; }

  // An option argument whose value must be one of `accepted`.
  Call &option(int position, const char *name, int value, std::initializer_list<int> accepted) {
    if (!failed_ && !qel_enum_in(fail_, routine_, name, value, accepted)) mark(position, value);
    return *this;
  }
  Call &order(int position, int value) {
    return option(position, "order", value, {Qel_RowMajor, Qel_ColMajor});
  }
  Call &transpose(int position, const char *name, int value) {
    return option(position, name, value, {Qel_NoTrans, Qel_Trans, Qel_ConjTrans});
  }
  Call &triangle(int position, int value) {
    return option(position, "uplo", value, {Qel_Upper, Qel_Lower});
  }
  Call &diagonal(int position, int value) {
    return option(position, "diag", value, {Qel_NonUnitDiag, Qel_UnitDiag});
  }
  Call &side(int position, int value) {
    return option(position, "side", value, {Qel_LeftSide, Qel_RightSide});
  }
  Call &conjugate(int position, int value) {
    return option(position, "conj", value, {Qel_Conj, Qel_NoConj});
  }
  // Every norm kind but Qel_TwoNorm.
  Call &norm(int position, int value) {
    return option(position, "norm", value,
                  {Qel_OneNorm, Qel_RealOneNorm, Qel_FrobeniusNorm, Qel_InfNorm, Qel_RealInfNorm,
                   Qel_MaxNorm, Qel_RealMaxNorm});
  }

  // An array that must not be null.
  Call &array(int position, const char *name, const void *p) {
    if (!failed_ && !qel_arrays_given(fail_, routine_, {{p, name}})) mark(position, 0);
    return *this;
  }

  // An integer that must be at least `bound`; `constraint` is the text
  // quoted in the message ("n >= 0", "pda >= MAX(1,m)").
  Call &at_least(int position, const char *name, int value, int bound, const char *constraint) {
    return integer(position, name, value, value >= bound, constraint);
  }
  Call &size(int position, const char *name, int value, const char *constraint) {
    return at_least(position, name, value, 0, constraint);
  }
  // A leading dimension: at least max(1, extent).
  Call &leading(int position, const char *name, int value, int extent, const char *constraint) {
    return at_least(position, name, value, std::max(1, extent), constraint);
  }
  // A stride, which must not be 0.
  Call &stride(int position, const char *name, int value, const char *constraint) {
    return integer(position, name, value, value != 0, constraint);
  }

  // A workspace that could not be allocated: bad_arg stays 0.
  void allocation_failed() {
    failed_ = true;
    qel_report<QE_ALLOC_FAIL>(fail_, routine_);
  }

 private:
  void mark(int position, int value) {
    failed_ = true;
    if (fail_ != nullptr) {
      fail_->bad_arg = -position;
      fail_->bad_value = value;
    }
  }
  // An integer argument that must satisfy its constraint (QE_INT).
  Call &integer(int position, const char *name, int value, bool passes, const char *constraint) {
    if (!failed_ && !qel_check<QE_INT>(passes, fail_, routine_, name, value, constraint)) mark(position, value);
    return *this;
  }

  const char *routine_;
  QelErrorRecord *fail_;
  bool failed_ = false;
};

inline bool row_major(Qel_StorageOrder order) { return order == Qel_RowMajor; }

// The BLAS letter of an option that has passed its check.
inline const char *letter(int value) { return qel_blas_letter(value); }

// Row-major rewrites: the stored row-major matrix is the column-major
// transpose, so a triangle swaps, a side swaps, and a transposition of a
// single general or triangular operand toggles (conjugation on real data
// is transposition).
inline const char *triangle_letter(Qel_StorageOrder order, Qel_TrianglePart uplo) {
  if (!row_major(order)) return letter(uplo);
  return uplo == Qel_Upper ? "L" : "U";
}
inline const char *side_letter(Qel_StorageOrder order, Qel_ApplySide side) {
  if (!row_major(order)) return letter(side);
  return side == Qel_LeftSide ? "R" : "L";
}
inline const char *transpose_letter(Qel_StorageOrder order, Qel_TransposeKind trans) {
  if (!row_major(order)) return letter(trans);
  return trans == Qel_NoTrans ? "T" : "N";
}

// Element offset as a pointer difference, computed without int overflow.
inline std::ptrdiff_t offset(int i, int ld) {
  return static_cast<std::ptrdiff_t>(i) * static_cast<std::ptrdiff_t>(ld);
}

// Index of the first element a BLAS walk visits: a negative stride starts
// at the far end of the n elements.
inline std::ptrdiff_t first_index(int n, int inc) {
  return inc >= 0 ? 0 : static_cast<std::ptrdiff_t>(1 - n) * inc;
}

// The magnitude of a stride, in 64 bits: that of INT_MIN does not fit an
// int, nor a 32-bit std::ptrdiff_t.
inline std::int64_t magnitude(int inc) {
  return inc < 0 ? -static_cast<std::int64_t>(inc) : static_cast<std::int64_t>(inc);
}

// Whether the BLAS can address the n elements of a vector with stride inc:
// it forms the 1-based index of the farthest one, 1 + (n - 1) |inc|, as an
// int.
inline bool blas_can_walk(int n, int inc) {
  return n <= 1 || static_cast<std::int64_t>(n - 1) * magnitude(inc) < INT_MAX;
}

// A vector as a BLAS routine is given it.  When the BLAS can address it,
// that is the caller's vector with its stride; otherwise its n elements are
// gathered, in the order of the BLAS walk, into a contiguous work array
// that the BLAS takes with stride 1, and scatter() writes that copy back.
// A vector of one element is given with stride 1: its stride moves
// nowhere, and an optimised BLAS may take the magnitude of a stride of
// INT_MIN, which overflows, and then skip the element.
// ok() is false when the work array cannot be had.
template <typename T>
class BlasVector {
 public:
  using Element = std::remove_const_t<T>;

  BlasVector(int n, T *x, int inc)
      : n_(n), x_(x), inc_(inc), blas_inc_(n <= 1 ? 1 : inc), data_(x) {
    if (blas_can_walk(n, inc)) return;
    copy_.emplace(n);
    Element *w = copy_->get();
    data_ = w;
    blas_inc_ = 1;
    if (w == nullptr) return;
    std::ptrdiff_t ix = first_index(n, inc);
    for (int k = 0; k < n; ++k, ix += inc) w[k] = x[ix];
  }

  bool ok() const { return data_ != nullptr; }
  T *data() const { return data_; }
  // The stride the BLAS is given, by address as the BLAS takes it.
  const int *inc() const { return &blas_inc_; }

  // Writes a gathered copy back to the caller's vector.
  void scatter() const {
    if (!copy_.has_value()) return;
    const Element *w = copy_->get();
    std::ptrdiff_t ix = first_index(n_, inc_);
    for (int k = 0; k < n_; ++k, ix += inc_) x_[ix] = w[k];
  }

 private:
  int n_;
  T *x_;
  int inc_;
  int blas_inc_;
  T *data_;
  std::optional<Workspace<Element>> copy_;
};

}  // namespace qel::checked
