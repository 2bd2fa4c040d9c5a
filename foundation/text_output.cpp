// Plain text output: x04bay and x04bah, the console, and two small text
// helpers used by the matrix printer and by the workers' messages.
#include "foundation/text_output.h"

#include <cstdlib>
#include <cstring>

#include "platform/console.h"

namespace qel {

std::FILE *qel_stdout() { return platform::library_stdout(); }
std::FILE *qel_stderr() { return platform::library_stderr(); }

void qel_ensure_console() { platform::ensure_console(); }

void qel_nonblank_range(const char *text, int *first, int *last, int length) {
  if (length == 0) length = static_cast<int>(std::strlen(text));
  *first = 0;
  *last = 0;
  for (int k = 0; k < length; ++k) {
    if (text[k] != ' ') {
      if (*first == 0) *first = k + 1;
      *last = k + 1;
    }
  }
}

void qel_ordinal_suffix(int n, char *suffix, int /*length*/) {
  if (n < 1) return;
  int d = n % 10;
  int t = (n / 10) % 10;
  const char *s = "-th";
  if (t != 1) {
    if (d == 1) s = "-st";
    if (d == 2) s = "-nd";
    if (d == 3) s = "-rd";
  }
  std::memcpy(suffix, s, 4);
}

namespace {

// Ends the process after an output failure of x04bay.  The normal exit
// flushes and closes the open streams and runs the exit handlers.
[[noreturn]] void fail_output(const char *format, const char *outfile) {
  if (outfile != nullptr)
    std::fprintf(qel_stderr(), format, outfile);
  else
    std::fputs(format, qel_stderr());
  std::exit(1);
}

}  // namespace

}  // namespace qel

using namespace qel;

extern "C" void x04bay(const char *outfile, const char *text) {
  if (text == nullptr) text = "";  // no text: nothing is written, the file is still made
  std::FILE *stream = nullptr;
  if (outfile == nullptr) {
    qel_ensure_console();
    stream = qel_stdout();
  } else {
    stream = std::fopen(outfile, "a");
    if (stream == nullptr) fail_output("Unable To Open Output File: %s\n", outfile);
  }
  if (std::fputs(text, stream) < 0) {
    // A file whose write failed is left to the process exit to close.
    if (outfile != nullptr)
      fail_output("Unable To Write to the Output File: %s\n", outfile);
    else
      fail_output("Unable To Write to the stdout\n", nullptr);
  }
  if (outfile == nullptr) {
    (void)std::fflush(stream);
    return;
  }
  if (std::fclose(stream) != 0) fail_output("Unable To Close the Output File: %s\n", outfile);
}

extern "C" int x04bah(std::FILE *stream, const char *text, int length, int *ierr) {
  // Without a stream nothing can be written: the write fails; a null ierr
  // receives nothing.
  int ignored = 0;
  if (ierr == nullptr) ierr = &ignored;
  *ierr = 0;
  if (stream == nullptr) {
    *ierr = 1;
    return -1;
  }
  if (text == nullptr) text = "";
  if (length < 0) length = 0;
  // At most `length` characters: fewer when the text's NUL comes first.
  int n = 0;
  while (n < length && text[n] != '\0') ++n;
  while (n > 0 && text[n - 1] == ' ') --n;
  // The text and its newline as two writes, each checked: a formatted write
  // may count its characters as written when the stream's write failed
  // (mingw-w64's printf family does), and the item counts of fwrite and
  // fputc tell the failure on every platform.
  const bool written = std::fwrite(text, 1, static_cast<std::size_t>(n), stream) == static_cast<std::size_t>(n) &&
                       std::fputc('\n', stream) != EOF;
  if (!written) {
    *ierr = 1;
    return -1;
  }
  return n + 1;
}
