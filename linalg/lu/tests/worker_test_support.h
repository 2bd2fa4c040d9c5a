// Column-major test matrices with padding below each column, and the coded
// records of the by-reference workers.
#ifndef QEL_LINALG_LU_TESTS_WORKER_SUPPORT_H
#define QEL_LINALG_LU_TESTS_WORKER_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/worker.h"

namespace lu_test {

inline constexpr double kColumnPad = -3.125e9;

// rows by cols, leading dimension ld >= rows; the padding holds kColumnPad.
struct CMatrix {
  int rows = 0, cols = 0, ld = 0;
  std::vector<double> v;
  CMatrix(int r, int c, int lead) : rows(r), cols(c), ld(lead), v(static_cast<std::size_t>(lead) * std::max(c, 1), kColumnPad) {}
  // From a matrix given by rows, with `pad` rows of padding.
  template <std::size_t R, std::size_t C>
  static CMatrix from(const double (&m)[R][C], int pad = 2) {
    CMatrix x(static_cast<int>(R), static_cast<int>(C), static_cast<int>(R) + pad);
    for (std::size_t i = 0; i < R; ++i)
      for (std::size_t j = 0; j < C; ++j) x(static_cast<int>(i), static_cast<int>(j)) = m[i][j];
    return x;
  }
  double &operator()(int i, int j) { return v[static_cast<std::size_t>(j) * ld + i]; }
  double operator()(int i, int j) const { return v[static_cast<std::size_t>(j) * ld + i]; }
  double *data() { return v.data(); }
  bool padding_intact(int first_pad_row) const {
    for (int j = 0; j < cols; ++j)
      for (int i = first_pad_row; i < ld; ++i)
        if ((*this)(i, j) != kColumnPad) return false;
    return true;
  }
};

// max over columns of max_i |x(i,j) - ref(i,j)| / max_i |ref(i,j)|.
template <class X, class Ref>
double column_error_of(const X &x, const Ref &ref, int rows, int cols) {
  double worst = 0.0;
  for (int j = 0; j < cols; ++j) {
    double err = 0.0, big = 0.0;
    for (int i = 0; i < rows; ++i) {
      err = std::max(err, std::fabs(x(i, j) - ref(i, j)));
      big = std::max(big, std::fabs(ref(i, j)));
    }
    worst = std::max(worst, err / big);
  }
  return worst;
}

// The expected coded record: name, failure, message number, the count of
// values and each value right-aligned in 16 characters, blanks to 199.
inline std::string coded(const char *name, int ierror, int message, std::vector<long> values = {}) {
  char head[64];
  std::snprintf(head, sizeof head, "%-6s %5d %5d %5d", name, ierror, message, static_cast<int>(values.size()));
  std::string s = head;
  for (long v : values) {
    char word[32];
    std::snprintf(word, sizeof word, " %16ld", v);
    s += word;
  }
  s.resize(199, ' ');
  return s;
}

// The record as written (199 characters before the NUL).
inline std::string record_of(const char *errbuf) { return std::string(errbuf, strnlen(errbuf, 200)); }

// What a by-reference exit prints for a soft failure with IFAIL -1.
inline std::string soft_exit(const std::string &lines, const char *name, int ierror) {
  char tail[160];
  std::snprintf(tail, sizeof tail,
                " ** ABNORMAL EXIT from QEL Library routine %s: IFAIL =%6d\n ** QEL soft failure - control returned\n",
                name, ierror);
  return lines + tail;
}

}  // namespace lu_test

#endif
