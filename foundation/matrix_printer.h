// The general printer of packed triangular matrices behind x04ccc.
#pragma once

namespace qel {

// Prints the n by n triangle held in packed storage in `a` with an element
// format, a title, row and column labels (Qel_NoLabels for columns only,
// Qel_IntegerLabels, or Qel_CharacterLabels with an array of n texts), in
// blocks of columns that fit `line_width` characters after `indent`, on the
// library's standard output (`outfile` null) or appended to a file.
// `format` null, empty or beginning with a blank chooses a format from the
// values; "*" prints every digit; anything else is a C conversion for one
// double.  *status receives 0, or 1, 2, 3 (order, uplo, diag), 6 (format),
// 8, 10 (row, column labels), 12 (no column fits), 14 (open), 15 (write),
// 16 (close).
void qel_print_packed_matrix(int order, int uplo, int diag, int n, const double *a,
                             const char *format, const char *title, int row_label_kind,
                             const char *const *row_labels, int col_label_kind,
                             const char *const *col_labels, int line_width, int indent,
                             const char *outfile, int *status);

}  // namespace qel
