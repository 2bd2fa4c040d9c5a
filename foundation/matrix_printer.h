// The general printer of packed triangular matrices behind x04ccc.
#pragma once

namespace qel {

// How a print ended.  The values are the printer's status numbers.
enum class PackedPrint : int {
  kDone = 0,
  kBadOrder = 1,
  kBadUplo = 2,
  kBadDiag = 3,
  kBadFormat = 6,
  kBadRowLabels = 8,
  kBadColLabels = 10,
  kNoColumnFits = 12,
  kCannotOpen = 14,
  kCannotWrite = 15,
  kCannotClose = 16,
  kNoMemory = 17,  // the lines could not be built
};

// Prints the n by n triangle held in packed storage in `a` with an element
// format, a title, row and column labels (Qel_NoLabels for columns only,
// Qel_IntegerLabels, or Qel_CharacterLabels with an array of n texts), in
// blocks of columns that fit `line_width` characters after `indent`, on the
// library's standard output (`outfile` null) or appended to a file.
// `format` null, empty or beginning with a blank chooses a format from the
// values; "*" prints every digit; anything else is a C conversion for one
// double.  Returns how the print ended: the arguments refused (order, uplo,
// diag, format, row or column labels), no column fits, the file could not
// be opened, written or closed, or memory ran out.
PackedPrint qel_print_packed_matrix(int order, int uplo, int diag, int n, const double *a, const char *format,
                                    const char *title, int row_label_kind, const char *const *row_labels,
                                    int col_label_kind, const char *const *col_labels, int line_width, int indent,
                                    const char *outfile);

}  // namespace qel
