// The foundation's named headers declare and define qel_ helpers.
#pragma once

namespace qel {

inline char qel_upper_letter(const char *text) { return text[0] >= 'a' ? text[0] - 32 : text[0]; }

// One meaning of qel_weight_valid (regression/linear_regression.cpp has
// another).
inline bool qel_weight_valid(double w) { return w >= 0.0; }

// The same parameter types as regression/linear_regression.cpp's, other
// names: one meaning.
inline int qel_same_meaning(const double *x, int n) { return n > 0 && x != nullptr; }

void qel_report_text(QelErrorRecord *fail, const char *name, int code);

}  // namespace qel
