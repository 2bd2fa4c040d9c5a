// The error reporter: every public routine ends a call through it.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/services.h"

namespace qel {

static_assert(sizeof(QelErrorRecord{}.message) == kMessageSize,
              "the record's message field and the message buffers share one size");

namespace {

// Error or warning: the character after the first 'Q' among the first five
// characters decides ('E' an error); without such a 'Q' the sixth character
// decides the same way.  A text that ends before the tested character is a
// warning.
bool is_error_text(const char *message) {
  std::size_t len = std::strlen(message);
  std::size_t limit = len < 5 ? len : 5;
  std::size_t tested = 5;
  for (std::size_t k = 0; k < limit; ++k) {
    if (message[k] == 'Q') {
      tested = k + 1;
      break;
    }
  }
  return tested < len && message[tested] == 'E';
}

}  // namespace

void qel_error_report(const char *message, int code, const char *routine, QelErrorRecord *fail) {
  if (message == nullptr) {
    message = qel_message_text(code);
    if (message == nullptr) message = "";
  }
  if (code != 0 && (fail == nullptr || fail->print != 0)) {
    std::fprintf(stderr,
                 is_error_text(message) ? "Error detected by QEL routine %s:\n%s\n"
                                        : "Warning from QEL routine %s:\n%s\n",
                 routine, message);
    std::fflush(stderr);
  }
  if (fail != nullptr) {
    fail->code = code;
    if (fail->handler != nullptr) fail->handler(message, code, routine);
    // Bounded copy: at most 511 characters and the terminating NUL.  The
    // message may be the record's own field, so move rather than copy.
    std::size_t n = std::strlen(message);
    if (n > kMessageSize - 1) n = kMessageSize - 1;
    std::memmove(fail->message, message, n);
    fail->message[n] = '\0';
    return;
  }
  if (code != 0) {
    std::fputs("...Program Aborted\n", stderr);
    std::fflush(stderr);
    std::abort();
  }
}

namespace {

// Fills `format` with the arguments into a bounded message buffer (longer
// texts are cut at kMessageSize - 1 characters) and reports it.
void report_formatted(QelErrorRecord *fail, const char *routine, int code, const char *format,
                      va_list ap) {
  char buffer[kMessageSize];
  std::vsnprintf(buffer, sizeof buffer, format != nullptr ? format : "", ap);
  qel_error_report(buffer, code, routine, fail);
}

}  // namespace

namespace detail {

void report_filled(QelErrorRecord *fail, const char *routine, int code, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  report_formatted(fail, routine, code, format, ap);
  va_end(ap);
}

void format_filled(char *buffer, std::size_t size, const char *format, ...) {
  if (size == 0) return;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer, size, format != nullptr ? format : "", ap);
  va_end(ap);
}

}  // namespace detail

void qel_report_text(QelErrorRecord *fail, const char *routine, int code, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  report_formatted(fail, routine, code, format, ap);
  va_end(ap);
}

void qel_report_success(const char *routine, QelErrorRecord *fail) {
  if (fail != nullptr && fail->code == 0) qel_error_report(nullptr, 0, routine, fail);
}

}  // namespace qel
