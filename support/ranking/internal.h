// Internal services of ranking and sorting: the comparison functions for
// doubles and the worker-style routines on 1-based sections M1..M2.
//
// Worker conventions: the by-reference flavour (namespace qel) takes every
// argument by pointer, each character argument followed by its length, and
// ends with the 200-character coded error record, its length and IFAIL; the
// by-value flavour (namespace qel::byval) takes its scalars by value, ends
// with IFAIL and then the lengths of its character arguments (not used).
// Arrays point at their element 1; positions M1..M2 are used and nothing
// outside them is read or written.
#pragma once

#include "foundation/argument_checks.h"
#include "support/ranking/qel_sorting.h"

namespace qel {

// Largest count that the public ranking and sorting routines accept: every
// rank and index then lies below 2^28.
inline constexpr unsigned kMaxSortCount = 268435455u;

// n <= 268435455, a negative n failing as the huge count it reads as
// unsigned (QE_INT_ARG_GT).  True when it passes.
inline bool qel_sort_count_given(QelErrorRecord *fail, const char *routine, int n) {
  return qel_check<QE_INT_ARG_GT>(static_cast<unsigned>(n) <= kMaxSortCount, fail, routine, "n", "268435455", "n",
                                  n);
}

// Comparison functions on doubles for m01dsc.
//   qel_compare_double: -1 when *a < *b or unordered, 0 when equal, +1 otherwise.
//   qel_compare_double_diff: the sign of *a - *b, with -1 for a NaN difference.
int qel_compare_double(const void *a, const void *b);
int qel_compare_double_diff(const void *a, const void *b);

// Sorting a section into ascending ("A"/"a") or descending ("D"/"d") order.
void M01CAF(double *rv, const int *m1, const int *m2, const char *order, int order_len, char *errbuf,
            int errbuf_len, int *ifail);
void M01CBF(int *iv, const int *m1, const int *m2, const char *order, int order_len, char *errbuf, int errbuf_len,
            int *ifail);

// Stable ranking of a section: irank(i) := rank of element i counted from M1.
void M01DAF(const double *rv, const int *m1, const int *m2, const char *order, int order_len, int *irank,
            char *errbuf, int errbuf_len, int *ifail);
void M01DBF(const int *iv, const int *m1, const int *m2, const char *order, int order_len, int *irank,
            char *errbuf, int errbuf_len, int *ifail);

// Rearranging a section into rank order: element irank(i) receives what
// element i held.  irank is unchanged afterwards.
void M01EAF(double *rv, const int *m1, const int *m2, int *irank, char *errbuf, int errbuf_len, int *ifail);
// ch: strings of ch_len characters (at most 255) stored one after another.
void M01ECF(char *ch, int ch_len, const int *m1, const int *m2, int *irank, char *errbuf, int errbuf_len,
            int *ifail);

// Inverting a permutation of M1..M2 in place.
void M01ZAF(int *iperm, const int *m1, const int *m2, char *errbuf, int errbuf_len, int *ifail);

namespace byval {

void M01CAF(double *rv, int m1, int m2, const char *order, int *ifail, int order_len = 1);
void M01CBF(int *iv, int m1, int m2, const char *order, int *ifail, int order_len = 1);
void M01DAF(const double *rv, int m1, int m2, const char *order, int *irank, int *ifail, int order_len = 1);
void M01EAF(double *rv, int m1, int m2, int *irank, int *ifail);
void M01ZAF(int *iperm, int m1, int m2, int *ifail);

}  // namespace byval

}  // namespace qel
