// The contract between a public routine and its worker: the length check of
// character arguments, the coded error record written by the worker and
// read back by the routine, and the copy between row-major and column-major
// storage.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/services.h"
#include "foundation/worker.h"

namespace qel {

// Returns quietly when the actual length is at least the declared one; otherwise it ends the
// process with status 1 after printing both lengths.
void qel_check_char_length(int actual, int declared) {
  if (actual >= declared) return;
  // Flushing standard output first makes any output already written appear before the error
  // message.
  std::fflush(stdout);
  std::fprintf(stderr, "CHARACTER actual arg LEN=%d shorter than dummy arg LEN=%d\n", actual, declared);
  std::fflush(stderr);
  std::exit(1);
}

// Drops trailing blanks only, so "AB  " with length 4 gives 2, and an all-blank text gives 0.
std::size_t qel_trimmed_length(const char *text, int length) {
  if (text == nullptr || length <= 0) return 0;
  std::size_t n = static_cast<std::size_t>(length);
  while (n > 0 && text[n - 1] == ' ') --n;
  return n;
}

void qel_coded_error_start(char *errbuf, int errbuf_len) {
  qel_check_char_length(errbuf_len, kCodedErrorLength);
  // Blank-fills the whole record before writing "NONE", so no earlier content survives;
  // qel_coded_error_finish adds the terminator.
  std::memset(errbuf, ' ', kCodedErrorLength);
  std::memcpy(errbuf, "NONE", 4);
}

void qel_coded_error_write(char *errbuf, const char *format, std::initializer_list<FortranItem> items) {
  // The blanks pad whatever the formatted write leaves short, and the next lines force a
  // terminator into the last slot.
  std::memset(errbuf, ' ', kCodedErrorLength);
  qel_fortran_write(errbuf, kCodedErrorLength, 1, format, items);
  errbuf[kCodedErrorLength - 1] = '\0';
}

void qel_coded_error_finish(char *errbuf) { errbuf[kCodedErrorLength - 1] = '\0'; }

namespace {

// The record as a terminated text of at most 199 characters.
struct RecordText {
  char text[kCodedErrorLength];
  explicit RecordText(const char *errbuf) {
    std::size_t n = 0;
    while (n < kCodedErrorLength - 1 && errbuf[n] != '\0') ++n;
    std::memcpy(text, errbuf, n);
    text[n] = '\0';
  }
};

}  // namespace

bool qel_coded_error_read_head(const char *errbuf, CodedErrorHead *head) {
  RecordText r(errbuf);
  // The %6s conversion can store seven characters, the terminator included.
  return std::sscanf(r.text, "%6s %d %d", head->name, &head->ierror, &head->message) == 3;
}

// Returns how many fields were converted, which is 4 + nvalues when every field is read; any
// nvalues outside 0 to 4 gives 0.
int qel_coded_error_read_values(const char *errbuf, int nvalues, CodedErrorValues *out) {
  RecordText r(errbuf);
  char(*v)[20] = out->value;
  int n = -1;
  switch (nvalues) {
    case 0:
      n = std::sscanf(r.text, "%6s %d %d %d", out->name, &out->ierror, &out->message, &out->count);
      break;
    case 1:
      n = std::sscanf(r.text, "%6s %d %d %d %19s", out->name, &out->ierror, &out->message, &out->count, v[0]);
      break;
    case 2:
      n = std::sscanf(r.text, "%6s %d %d %d %19s %19s", out->name, &out->ierror, &out->message, &out->count, v[0],
                      v[1]);
      break;
    case 3:
      n = std::sscanf(r.text, "%6s %d %d %d %19s %19s %19s", out->name, &out->ierror, &out->message, &out->count,
                      v[0], v[1], v[2]);
      break;
    case 4:
      n = std::sscanf(r.text, "%6s %d %d %d %19s %19s %19s %19s", out->name, &out->ierror, &out->message,
                      &out->count, v[0], v[1], v[2], v[3]);
      break;
    default:
      return 0;
  }
  // sscanf returns EOF, a negative value, when the text ends before the first conversion.
  return n < 0 ? 0 : n;
}

void qel_transpose_copy(int ncols, int nrows, const double *a, int tda, double *b, int ldb) {
  if (ncols <= 0 || nrows <= 0) return;
  for (int j = 0; j < ncols; ++j) {
    for (int i = 0; i < nrows; ++i) {
      // Element (i, j) of row-major a goes to column-major b; with tda 3 and ldb 2, a[5] (i = 1, j
      // = 2) goes to b[5].
      b[static_cast<std::ptrdiff_t>(j) * ldb + i] = a[static_cast<std::ptrdiff_t>(i) * tda + j];
    }
  }
}

}  // namespace qel
