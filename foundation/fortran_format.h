// The library's one formatter for Fortran-style edit descriptors.  Every
// coded error record, every worker message record and every worker
// monitoring line is built here, so that all of them share one set of rules
// for widths, rounding, exponents and special values.
//
// Edits:
//   Iw, Iw.m, I0   integer, right-justified; w asterisks when it does not fit
//   Fw.d, F0.d     fixed point, d decimals, always a decimal point
//   Ew.d           0.ddddE+xx (no digit before the point)
//   kPEw.d         scale factor k: 1PE13.5 gives d.dddddE+xx
//   Aw, A          text; Aw right-justifies a shorter text and keeps the
//                  leftmost w characters of a longer one
//   nX             n blanks;  /  record break;  :  stop when no items remain
//   'text' "text"  literal text ('' or "" inside stands for one quote)
//   n(...)         groups with repeat counts
//
// A decimal exponent beyond +-99 is written with its sign and three digits
// and without the letter E (0.10000-299).  NaN is written as "NaN",
// infinities as "Infinity" / "-Infinity" when the field holds them, else
// "Inf" / "-Inf"; a field too narrow for any of these is all asterisks.
// Rounding is to nearest in the last digit shown, as the C library's
// conversion of the exact binary value does.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// One output item of a formatted write: an integer, a real or a text.
class FortranItem {
 public:
  enum class Kind { Integer, Real, Text };

  template <std::integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>)
  FortranItem(T value) : kind_(Kind::Integer), integer_(static_cast<long long>(value)) {}
  FortranItem(bool value) : kind_(Kind::Integer), integer_(value ? 1 : 0) {}
  FortranItem(char value) : kind_(Kind::Text), text_(&char_, 1), char_(value) {}
  FortranItem(double value) : kind_(Kind::Real), real_(value) {}
  FortranItem(float value) : kind_(Kind::Real), real_(value) {}
  // A NUL-terminated text; a null pointer counts as an empty text.
  FortranItem(const char *text) : kind_(Kind::Text), text_(text != nullptr ? text : "") {}
  // A text of a given length (a character argument with its length).
  FortranItem(std::string_view text) : kind_(Kind::Text), text_(text) {}
  FortranItem(const std::string &text) : kind_(Kind::Text), text_(text) {}

  FortranItem(const FortranItem &other) { *this = other; }
  FortranItem &operator=(const FortranItem &other) {
    kind_ = other.kind_;
    integer_ = other.integer_;
    real_ = other.real_;
    char_ = other.char_;
    text_ = (other.text_.data() == &other.char_) ? std::string_view(&char_, 1) : other.text_;
    return *this;
  }

  Kind kind() const { return kind_; }
  long long integer() const { return integer_; }
  double real() const { return real_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_ = Kind::Integer;
  long long integer_ = 0;
  double real_ = 0.0;
  std::string_view text_;
  char char_ = ' ';
};

// Single edits.  Each returns the field exactly as it is written: `w`
// characters (for w > 0), or the shortest form for w = 0.
std::string qel_edit_integer(long long value, int w, int m = -1);
std::string qel_edit_fixed(double value, int w, int d, int scale = 0);
std::string qel_edit_exponent(double value, int w, int d, int scale = 0);
// w < 0: the whole text (the A edit without a width).
std::string qel_edit_text(std::string_view text, int w);

// Writes the items under `format` (with its outer parentheses, e.g.
// "(A,3(1X,I5),1X,E13.5)") and returns the records it produced, each
// exactly as written (not padded; blanks skipped over by X inside a record
// are kept).  An item whose kind does not suit its edit is written as if
// converted (an integer under E, a real under I is truncated); a malformed
// format stops the write at the point where it cannot be read.
std::vector<std::string> qel_fortran_lines(const char *format,
                                           std::initializer_list<FortranItem> items);
std::vector<std::string> qel_fortran_lines(const char *format, const std::vector<FortranItem> &items);

// The same write into an array of fixed-length records (an internal file):
// `max_records` records of `record_length` characters, each blank-padded.
// Text past the end of a record, and records past `max_records`, are
// dropped: nothing is written outside the array.  Returns the number of
// records written (at most max_records).  Unused records are left alone.
// A write that runs out of memory writes nothing and returns 0.
int qel_fortran_write(char *records, int record_length, int max_records, const char *format,
                      std::initializer_list<FortranItem> items) noexcept;
int qel_fortran_write(char *records, int record_length, int max_records, const char *format,
                      const std::vector<FortranItem> &items) noexcept;

}  // namespace qel
