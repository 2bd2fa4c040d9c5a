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
#include "support/services.h"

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

// Comparison function on doubles for m01dsc (qel_compare_double, which
// gives -1 for unordered values: support/services.h): the sign of *a - *b,
// with -1 for a NaN difference.
int qel_compare_double_diff(const void *a, const void *b);

// The sorting, ranking and rearranging workers M01CAF, M01CBF, M01DAF,
// M01DBF, M01EAF, M01ECF of both flavours and byval::M01ZAF are declared in
// support/services.h.

// Inverting a permutation of M1..M2 in place.
void M01ZAF(int *iperm, const int *m1, const int *m2, char *errbuf, int errbuf_len, int *ifail);

}  // namespace qel
