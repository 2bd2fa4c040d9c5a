/*
 * Linear algebra: the matrix-option types.
 *
 * Every option is a plain int: an argument may hold any integer, and each
 * routine decides which values it accepts.  The values themselves
 * (Qel_RowMajor, Qel_NoTrans, NoTranspose, ...) and most of the type names
 * are the library-wide enum constants and types of foundation/enum_values.h,
 * included here.  Compiles as C11 and as C++.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* Option types of the checked BLAS interface not already named with the
   library-wide values: Qel_StorageOrder, Qel_TrianglePart, Qel_DiagonalKind,
   Qel_ApplySide, the unprefixed TransposeChoice ... MatrixShape and
   Qel_ElementPlacement come from foundation/enum_values.h. */
typedef int Qel_TransposeKind; /* Qel_NoTrans, Qel_Trans, Qel_ConjTrans */
typedef int Qel_NormKind;      /* Qel_OneNorm ... Qel_RealMaxNorm */
typedef int Qel_ConjugateKind; /* Qel_Conj, Qel_NoConj */

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
