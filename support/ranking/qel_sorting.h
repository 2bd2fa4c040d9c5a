/*
 * Ranking, sorting and rearranging: ranks of items of any type under a
 * comparison function, conversion of ranks to an index vector, rearranging
 * items by an index vector, and an in-place sort of doubles.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* The sort order, Qel_SortDirection, and its values Qel_Ascending and
 * Qel_Descending come from foundation/enum_values.h. */

/* Negative when the item at a belongs before the item at b, 0 when they are
 * equal, positive when it belongs after; only the sign counts. */
typedef int (*QelCompareFunction)(const void *a, const void *b);

/* rank[i] := 0-based rank of item i (at byte offset i*stride, stride may be
 * negative); stable in both directions; the items are never moved. */
void m01dsc(const void *items, int n, int stride, QelCompareFunction compare, Qel_SortDirection order,
            int rank[], QelErrorRecord *fail);

/* Turns a rank vector into an index vector in place: rank[r] := position of
 * the item whose rank was r. */
void m01zac(int rank[], int n, QelErrorRecord *fail);

/* Rearranges n items of `size` bytes (stride bytes apart) so that item r
 * receives what item indices[r] held; indices are unchanged on success. */
void m01esc(void *items, int n, int size, int stride, int indices[], QelErrorRecord *fail);

/* Sorts v[0..n-1] in place (not stable); NaNs go after the numbers
 * (before them descending), and -0 before +0 (after it descending), so that
 * the result depends on the values alone. */
void m01cac(double v[], int n, Qel_SortDirection order, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
