// Typed reporting.  A message template's conversions ("%s", "%ld", "%g",
// "%13.5e", ...) are read at compile time, and a report whose arguments do
// not match them, in number or in kind, does not compile:
//
//   qel_report<QE_REAL_ARG_GT>(fail, kName, "x", bound, "x", x);   // %s %s %s %g
//   qel_report<QE_ALLOC_FAIL>(fail, kName);                          // no conversion
//
// Integer arguments of "%ld" conversions are passed on as std::int64_t and
// printed whole on every platform (where long has 32 bits too: the
// template's "%ld" is read with the 64-bit conversion, see widen_template),
// real ones as double, texts as const char * (a null text prints as an
// empty one).  Templates a routine supplies itself go through
// qel_report_text, whose literal format the compiler checks the same way;
// such a literal shows a 64-bit integer with "%" PRId64, since its "%ld"
// would read a 32-bit long on Windows.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "foundation/message_table.h"
#include "foundation/qel_foundation.h"

namespace qel {

// Size of the buffers in which routines build their messages; a message
// holds at most kMessageSize - 1 characters.
inline constexpr std::size_t kMessageSize = 512;

// Reports a finished call: prints failures where asked, fills the record,
// calls its handler, and ends the process for a failure without a record.
// A null message stands for the table text of the code.
void qel_error_report(const char *message, int code, const char *routine, QelErrorRecord *fail);

// Fills a routine's own template into a bounded buffer and reports it.
void qel_report_text(QelErrorRecord *fail, const char *routine, int code, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// Clears the code of a non-null record at entry of a routine.
inline void qel_clear_record(QelErrorRecord *fail) {
  if (fail != nullptr) fail->code = 0;
}

// Reports success to a non-null record whose code is still 0.
void qel_report_success(const char *routine, QelErrorRecord *fail);

// ---------------------------------------------------------------------------
// Conversions of a C message template

// What one conversion takes.
enum class ArgKind : unsigned char { kText, kInt, kLong, kReal, kChar };

// The most conversions of a template: the longest, an iteration line of the
// SQP solver's printed report, has twenty.
inline constexpr int kMaxConversions = 24;

struct Conversions {
  bool valid = true;  // false: a conversion this library does not use
  int count = 0;
  ArgKind kind[kMaxConversions] = {};
};

// Reads the conversions of a template: flags, width and precision, an
// optional 'l', then s, d or i, c, or one of e E f F g G; "%%" is a percent
// sign.  Anything else (a '*' width, "%n", "%p", a lone '%' at the end)
// marks the template invalid.
constexpr Conversions parse_conversions(const char *text) {
  Conversions c;
  if (text == nullptr) return c;
  auto is_digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  for (const char *p = text; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#') ++p;
    while (is_digit(*p)) ++p;
    if (*p == '.') {
      ++p;
      while (is_digit(*p)) ++p;
    }
    const bool is_long = *p == 'l';
    if (is_long) ++p;
    ArgKind kind;
    switch (*p) {
      case 's':
        kind = ArgKind::kText;
        break;
      case 'd':
      case 'i':
        kind = is_long ? ArgKind::kLong : ArgKind::kInt;
        break;
      case 'c':
        kind = ArgKind::kChar;
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
        kind = ArgKind::kReal;
        break;
      default:
        c.valid = false;
        return c;
    }
    if ((is_long && kind != ArgKind::kLong) || c.count == kMaxConversions) {
      c.valid = false;
      return c;
    }
    c.kind[c.count++] = kind;
  }
  return c;
}

// ---------------------------------------------------------------------------
// The template as the C formatter reads it
//
// A "%ld" or "%li" conversion takes its value as std::int64_t, so the
// formatter is handed a copy of the template in which the length modifier
// of each such conversion is that of PRId64 (PRIi64): "ld" where long has
// 64 bits, so that the copy is the text itself, "lld" or "I64d" where long
// has 32 bits.  The texts of the tables keep their "%ld"; the copy is made
// at compile time, once per template (kFormatOf<Code> and its siblings).

namespace detail {

// Writes the copy of `text` (not null) into out[0..n) (out null: only
// counts) and returns n, its terminating NUL included.
constexpr std::size_t widen_template(const char *text, char *out) {
  std::size_t n = 0;
  auto put = [&](char ch) {
    if (out != nullptr) out[n] = ch;
    ++n;
  };
  const char *p = text;
  while (*p != '\0') {
    if (*p != '%') {
      put(*p++);
      continue;
    }
    put(*p++);
    if (*p == '%') {
      put(*p++);
      continue;
    }
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '.' || (*p >= '0' && *p <= '9')) put(*p++);
    if (p[0] == 'l' && (p[1] == 'd' || p[1] == 'i')) {
      for (const char *m = p[1] == 'd' ? PRId64 : PRIi64; *m != '\0'; ++m) put(*m);
      p += 2;
    }
  }
  put('\0');
  return n;
}

template <std::size_t N>
struct FormatText {
  char text[N] = {};
};

template <std::size_t N>
constexpr FormatText<N> widened(const char *text) {
  FormatText<N> copy;
  widen_template(text, copy.text);
  return copy;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Argument kinds

namespace detail {

template <class T>
inline constexpr bool is_char_v = std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                                  std::is_same_v<T, unsigned char> || std::is_same_v<T, char8_t>;
template <class T>
inline constexpr bool is_text_v =
    std::is_same_v<std::decay_t<T>, const char *> || std::is_same_v<std::decay_t<T>, char *>;
template <class T>
inline constexpr bool is_whole_v = std::is_integral_v<T> && !std::is_same_v<T, bool> && !is_char_v<T>;

// True when an argument of type T can fill a conversion of `kind` without
// changing its value.
template <class T>
constexpr bool fits(ArgKind kind) {
  using U = std::remove_cvref_t<T>;
  switch (kind) {
    case ArgKind::kText:
      return is_text_v<U>;
    case ArgKind::kInt:
      return is_whole_v<U> && (sizeof(U) < sizeof(int) || (sizeof(U) == sizeof(int) && std::is_signed_v<U>));
    case ArgKind::kLong:
      return is_whole_v<U> &&
             (sizeof(U) < sizeof(std::int64_t) || (sizeof(U) == sizeof(std::int64_t) && std::is_signed_v<U>));
    case ArgKind::kReal:
      return std::is_floating_point_v<U>;
    case ArgKind::kChar:
      return is_char_v<U>;
  }
  return false;
}

template <class... A>
constexpr bool all_fit(const Conversions &c) {
  if (!c.valid || c.count != static_cast<int>(sizeof...(A))) return false;
  int i = 0;
  return (fits<A>(c.kind[i++]) && ...);
}

// The value handed to the formatter for a conversion of `kind`.
template <ArgKind kind, class T>
auto pass(const T &value) {
  if constexpr (kind == ArgKind::kText) {
    const char *p = value;
    return p != nullptr ? p : "";
  } else if constexpr (kind == ArgKind::kInt || kind == ArgKind::kChar) {
    return static_cast<int>(value);
  } else if constexpr (kind == ArgKind::kLong) {
    return static_cast<std::int64_t>(value);
  } else {
    return static_cast<double>(value);
  }
}

// Fills `format` with the arguments into a bounded buffer (longer texts are
// cut at kMessageSize - 1 characters) and reports it.  Only reached through
// the typed calls below, which have checked the arguments and hand over the
// template as the formatter reads it (widen_template).
void report_filled(QelErrorRecord *fail, const char *routine, int code, const char *format, ...);

// Fills `format` with the arguments into buffer[0..size) (cut at size - 1
// characters, always terminated when size > 0).  Only reached through the
// typed calls, which have checked the arguments and widened the template.
void format_filled(char *buffer, std::size_t size, const char *format, ...);

}  // namespace detail

template <int Code>
inline constexpr Conversions kConversionsOf = parse_conversions(kMessageTable[Code]);

// The table text of `Code` as the formatter reads it.
template <int Code>
inline constexpr auto kFormatOf =
    detail::widened<detail::widen_template(kMessageTable[Code], nullptr)>(kMessageTable[Code]);

// True when a report of `Code` with arguments of types A... compiles.
template <int Code, class... A>
concept ReportArguments = Code >= 0 && Code < kMessageTableSize - 1 && kConversionsOf<Code>.valid &&
                          detail::all_fit<A...>(kConversionsOf<Code>);

// Reports `Code` with its table text filled with the arguments.
template <int Code, class... A>
  requires ReportArguments<Code, A...>
void qel_report(QelErrorRecord *fail, const char *routine, const A &...args) {
  if constexpr (sizeof...(A) == 0) {
    qel_error_report(kMessageTable[Code], Code, routine, fail);
  } else {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      constexpr Conversions c = kConversionsOf<Code>;
      detail::report_filled(fail, routine, Code, kFormatOf<Code>.text, detail::pass<c.kind[I]>(args)...);
    }(std::index_sequence_for<A...>{});
  }
}

// Writes the table text of `Code` filled with the arguments into a caller's
// buffer (cut at size - 1 characters), for a message that is built before
// it is reported or that goes somewhere else:
//
//   char message[kMessageSize];
//   qel_format<QE_QUAD_BAD_SUBDIV>(message, sizeof message, a, b);
template <int Code, class... A>
  requires ReportArguments<Code, A...>
void qel_format(char *buffer, std::size_t size, const A &...args) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    constexpr Conversions c = kConversionsOf<Code>;
    detail::format_filled(buffer, size, kFormatOf<Code>.text, detail::pass<c.kind[I]>(args)...);
  }(std::index_sequence_for<A...>{});
}

}  // namespace qel
