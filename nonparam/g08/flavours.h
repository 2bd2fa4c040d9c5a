// What the by-value and by-reference flavours of the rank-test workers call
// differently: the Normal lower tail (s15abc, or its by-reference twin) and
// the integer sort (M01CBF by value or by reference).  Their machine
// constants come from the flavours they extend.
#pragma once

#include "basicstats/services.h"
#include "foundation/argument_checks.h"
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

// The first character of a letter argument as a text of its own, for a
// message that shows it with "%1.1s".
struct ShownLetter {
  char text[2];
};
inline ShownLetter qel_shown_letter(const char *letter) { return {{letter[0], '\0'}}; }

// The kind of a call of a worker that takes a sequence in pieces: 'S' (a
// single call), 'F', 'I' or 'L' (first, intermediate, last piece), from
// the first letter of cl in either case; '\0' after raising the frame's
// first row with the letter when it is none of these.
template <class Frame>
char qel_piece_kind(Frame &frame, const char *cl) {
  const char k = qel_upper_letter(cl);
  if (k == 'S' || k == 'F' || k == 'I' || k == 'L') return k;
  frame.template fail_row<0>(static_cast<const char *>(qel_shown_letter(cl).text));
  return '\0';
}

}  // namespace qel
