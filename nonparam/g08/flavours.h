// What the by-value and by-reference flavours of the rank-test workers call
// differently: the Normal lower tail (s15abc, or its by-reference twin) and
// the integer sort (M01CBF by value or by reference).  Their machine
// constants come from the flavours they extend.
#pragma once

#include "basicstats/services.h"
#include "foundation/flavour.h"
#include "foundation/worker.h"
#include "specfun/qel_specfun.h"
#include "support/services.h"

namespace qel {

struct RankTestValueFlavour : ValueFlavour {
  static double normal_lower(double x) { return s15abc(x); }
  // iv[0..n-1] ascending.
  static void sort(int *iv, int n) {
    int inner = 1;
    byval::M01CBF(iv, 1, n, "A", &inner);
  }
};

struct RankTestRefFlavour : RefFlavour {
  static double normal_lower(double x) {
    int inner = 0;
    return qel_normal_lower_tail_f(&x, &inner);
  }
  static void sort(int *iv, int n) {
    const int one = 1;
    QelCodedError errbuf = {};
    int inner = 1;
    M01CBF(iv, &one, &n, "A", 1, errbuf, kCodedErrorLength, &inner);
  }
};

// The first letter of a worker's letter argument in upper case.
inline char qel_upper_letter(const char *text) {
  const char c = text[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace qel
