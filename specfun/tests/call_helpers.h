// Small helpers the special-function tests share: calls of the public
// routines and the by-reference workers that must succeed, the text a
// worker prints on a soft failure and its coded record, and a comparison
// of two doubles bit for bit.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/qel_foundation.h"
#include "foundation/worker.h"

namespace qel::specfun_test {

// Exact text of a double's bits, for tests that compare two routines bit
// for bit.
inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// f(x, record) with a fresh error record, which must report success.
inline double with_record(double (*f)(double, QelErrorRecord *), double x) {
  QelErrorRecord rec{};
  const double v = f(x, &rec);
  EXPECT_EQ(rec.code, 0) << x;
  return v;
}

// A by-reference worker of one argument, called with IFAIL 1; it must
// succeed.
inline double by_reference(double (*worker)(const double *, char *, int, int *), double x) {
  QelCodedError buf = {};
  int ifail = 1;
  const double v = worker(&x, buf, kCodedErrorLength, &ifail);
  EXPECT_EQ(ifail, 0) << x;
  return v;
}

// What a by-reference worker prints with IFAIL -1: its message lines (each
// ending in a newline), the abnormal-exit line and the soft-failure line.
inline std::string soft_failure_output(const std::string &lines, const char *name, int ierror) {
  char exit_line[96];
  std::snprintf(exit_line, sizeof exit_line, " ** ABNORMAL EXIT from QEL Library routine %s: IFAIL =%6d\n", name,
                ierror);
  return lines + exit_line + " ** QEL soft failure - control returned\n";
}

// A coded record as the worker leaves it: the text, blanks up to 199
// characters (the NUL in the 200th is not part of the string).
inline std::string coded_record(const std::string &text) {
  return text + std::string(199 - text.size(), ' ');
}

}  // namespace qel::specfun_test
