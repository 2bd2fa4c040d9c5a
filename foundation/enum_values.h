/*
 * Enum types and values of the library.  Every enum type is a plain int
 * (an argument may hold any integer, including values a routine rejects),
 * and every value has one name, listed in foundation/enum_value_list.h.
 * In C the names are enumeration constants; in C++ they are constexpr ints.
 * Compiles as C11 and as C++.
 */
#pragma once

#include "foundation/qel_public.h"

/* Enum types named so far; later chapters add their own type names. */
typedef int Qel_StorageOrder;
typedef int Qel_TrianglePart;
typedef int Qel_DiagonalKind;
typedef int Qel_ApplySide;
typedef int TransposeChoice;
typedef int TriangleChoice;
typedef int DiagonalChoice;
typedef int SideChoice;
typedef int PivotChoice;
typedef int SequenceChoice;
typedef int NormChoice;
typedef int MatrixShape;
typedef int Qel_InfiniteRange;
typedef int Qel_PrintLevel;
typedef int Qel_GradientCheck;
typedef int Qel_BoundKind;
typedef int Qel_ElementPlacement;
typedef int Qel_TailKind;
typedef int Qel_MeanTerm;
typedef int Qel_PsiKind;
typedef int Qel_WeightKind;
typedef int Qel_SortDirection;
typedef int Qel_LabelKind;
typedef int Qel_ResultScale;
typedef int Qel_DerivChoice;
/* Estimation, nonparametric statistics, smoothing, tables and survival;
 * correlation and regression. */
typedef int Qel_CensoredMethod;
typedef int Qel_CentringKind;
typedef int Qel_CovMatKind;
typedef int Qel_DistributionKind;
typedef int Qel_LinkFunction;
typedef int Qel_ParaEstimKind;
typedef int Qel_PopVariance;
typedef int Qel_ProbMethod;
typedef int Qel_RankCIMethod;
typedef int Qel_RegressionKind;
typedef int Qel_SigmaKind;
typedef int Qel_SigmaUpdateKind;
typedef int Qel_SignZerosKind;
typedef int Qel_SmoothFitMode;
typedef int Qel_SmoothParamMethod;
typedef int Qel_TableStatKind;
typedef int Qel_TableUpdateKind;
typedef int Qel_TabulateVarKind;
typedef int Qel_TestStatisticsKind;
typedef int Qel_UpdateObserv;

#ifdef __cplusplus
#define QEL_ENUM_VALUE(name, value) inline constexpr int name = value;
#else
#define QEL_ENUM_VALUE(name, value) enum { name = value };
#endif
#include "foundation/enum_value_list.h"
#undef QEL_ENUM_VALUE

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/*
 * Copies the name of `value` with its NUL into `buffer` (at least 28
 * characters), or "unknown_enum_value" when no enum has that value, and
 * returns `buffer`.
 */
char *x04mcc(int value, char *buffer);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
