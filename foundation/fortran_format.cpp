// Fortran-style formatted output: single edits and a small interpreter of
// format texts such as "(A,3(1X,I5),1X,1P,E13.5)".
#include "foundation/fortran_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "foundation/elementary.h"

namespace qel {

namespace {

// A field of width 0 or less still shows one star, so an overflow is never invisible.
std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

std::string right_justify(const std::string &s, int w) {
  // Width 0 or less means free width: the text is returned as it is.
  if (w <= 0) return s;
  // Too long a text is replaced by stars, e.g. "12345" in I3 gives "***".
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

// NaN and the infinities in the fixed forms of this library.
std::string special_value(double value, int w) {
  std::string text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (value > 0) {
    // "Infinity" needs 8 columns and "-Infinity" 9; narrower fields get "Inf" or "-Inf", and
    // right_justify turns even those into stars when they do not fit, as -Inf in width 3 does. NaN
    // never shows a sign.
    text = (w == 0 || w >= 8) ? "Infinity" : "Inf";
  } else {
    text = (w == 0 || w >= 9) ? "-Infinity" : "-Inf";
  }
  return right_justify(text, w);
}

// "-" and `body` for a negative value, else `body`.  Built by appending:
// the equivalent `const char * + std::string` draws a false -Wrestrict
// error from GCC 12 at -O3 once inlined (GCC PR 105651).
std::string with_sign(bool negative, std::string_view body) {
  std::string s;
  s.reserve(body.size() + 1);
  if (negative) s += '-';
  s += body;
  return s;
}

// Fits `sign + body` into w columns, dropping an optional leading zero
// ("0.5" -> ".5") when that is what it takes.
std::string fit_number(bool negative, std::string body, int w) {
  std::string s = with_sign(negative, body);
  if (w <= 0 || static_cast<int>(s.size()) <= w) return right_justify(s, w);
  // For -0.5 in F3.1 the text "-0.5" is one column too wide, and "-.5" fits.
  if (body.size() >= 2 && body[0] == '0' && body[1] == '.') {
    s = with_sign(negative, std::string_view(body).substr(1));
    if (static_cast<int>(s.size()) <= w) return right_justify(s, w);
  }
  return stars(w);
}

}  // namespace

std::string qel_edit_integer(long long value, int w, int m) {
  // Negating through unsigned keeps the smallest long long from overflowing.
  unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu", magnitude);
  std::string digits = buf;
  if (m >= 0) {
    // Iw.0 shows a zero value as w blanks, since no digits are left.
    if (m == 0 && magnitude == 0) digits.clear();
    // M pads with zeros: 7 in I5.3 gives "  007".
    if (static_cast<int>(digits.size()) < m) digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
  }
  std::string s = with_sign(value < 0, digits);
  return right_justify(s, w);
}

std::string qel_edit_fixed(double value, int w, int d, int scale) {
  if (w < 0 || d < 0) return stars(w);
  if (!std::isfinite(value)) return special_value(value, w);
  // A P scale factor multiplies the value by 10 to the k: 1P with 0.25 in F5.2 gives " 2.50".
  double x = scale == 0 ? value : value * math::pow(10.0, scale);
  bool negative = std::signbit(x);
  // The first call only measures the text; the second writes it, with one more byte allowed for
  // the NUL.
  int n = std::snprintf(nullptr, 0, "%.*f", d, std::fabs(x));
  std::string body(static_cast<std::size_t>(n), '\0');
  std::snprintf(body.data(), body.size() + 1, "%.*f", d, std::fabs(x));
  // With no decimals the point is still shown: 3.0 in F4.0 gives "  3.".
  if (d == 0) body += '.';
  return fit_number(negative, body, w);
}

std::string qel_edit_exponent(double value, int w, int d, int scale) {
  if (d < 0 || w < 0) return stars(w);
  if (!std::isfinite(value)) return special_value(value, w);
  const int k = scale;
  // Significant digits shown: with k <= 0 the mantissa is 0.(|k| zeros)(d+k
  // digits); with 0 < k < d+2 it has k digits before the point and d-k+1
  // after.
  int nd;
  // With d = 4: k = 0 gives four digits as 0.dddd; k = -2 gives 0.00dd with two digits; k = 1
  // gives 1 before the point and 4 after, five digits. Ew.0 with k = 0 fails the test and shows
  // stars.
  if (k <= 0 && k > -d) {
    nd = d + k;
  } else if (k > 0 && k < d + 2) {
    nd = d + 1;
  } else {
    return stars(w);
  }
  std::string digits;
  int exponent = 0;  // value = 0.d1d2... x 10^exponent
  if (value == 0.0) {
    digits.assign(static_cast<std::size_t>(nd), '0');
    exponent = k;  // so that the exponent shown is 0
  } else {
    // Sized for any number of digits: a wide field (E80.70) must not cut
    // the exponent off the conversion.
    const int n = std::snprintf(nullptr, 0, "%.*e", nd - 1, std::fabs(value));
    std::string buf(static_cast<std::size_t>(n), '\0');
    // %e gives one digit before the point. For 1234.6 with four digits it writes "1.235e+03": the
    // digits become "1235" and the exponent 3 + 1 = 4, the value being 0.1235 times 10 to the 4.
    std::snprintf(buf.data(), buf.size() + 1, "%.*e", nd - 1, std::fabs(value));
    const std::size_t e = buf.find('e');
    for (std::size_t p = 0; p < e; ++p) {
      if (buf[p] != '.') digits += buf[p];
    }
    exponent = std::atoi(buf.c_str() + e + 1) + 1;
  }
  // The exponent shown drops by k, as the point moved k places right: 1234.6 in 1PE11.4 shows as
  // "1.2346E+03".
  int shown = exponent - k;
  std::string mantissa;
  if (k <= 0) {
    mantissa = "0." + std::string(static_cast<std::size_t>(-k), '0') + digits;
  } else {
    mantissa = digits.substr(0, static_cast<std::size_t>(k)) + "." + digits.substr(static_cast<std::size_t>(k));
  }
  int magnitude = shown < 0 ? -shown : shown;
  char expfield[8];
  // Exponents up to 99 show as E and two digits, 100 to 999 as a sign and three digits without the
  // E; larger ones give stars.
  if (magnitude <= 99) {
    std::snprintf(expfield, sizeof expfield, "E%c%02d", shown < 0 ? '-' : '+', magnitude);
  } else if (magnitude <= 999) {
    std::snprintf(expfield, sizeof expfield, "%c%03d", shown < 0 ? '-' : '+', magnitude);
  } else {
    return stars(w);
  }
  // The sign comes from the value itself, so -0.0 shows a minus.
  return fit_number(std::signbit(value), mantissa + expfield, w);
}

std::string qel_edit_text(std::string_view text, int w) {
  // An A without width gives the whole text.
  if (w < 0) return std::string(text);
  std::size_t width = static_cast<std::size_t>(w);
  // A wider field pads on the left ("ABC" in A5 gives "  ABC"); a narrower one keeps the leftmost
  // characters (A2 gives "AB").
  if (width >= text.size()) return std::string(width - text.size(), ' ') + std::string(text);
  return std::string(text.substr(0, width));
}

namespace {

// A parsed format item.
struct Node {
  enum class Type { Integer, Fixed, Exponent, Text, Blanks, Slash, Colon, Literal, Scale, Group };
  Type type = Type::Literal;
  // How often the item runs; literals, X and colons are parsed with 1 whatever count was written.
  int repeat = 1;
  int w = -1;  // field width (-1: none given)
  int d = 0;   // decimals
  int m = -1;  // minimum digits of I
  int k = 0;   // scale factor of P
  std::string literal;
  std::vector<Node> children;

  bool is_data() const {
    return type == Type::Integer || type == Type::Fixed || type == Type::Exponent || type == Type::Text;
  }
};

class Parser {
 public:
  // A null format parses as an empty text, which parse rejects for its missing "(".
  explicit Parser(const char *text) : p_(text != nullptr ? text : "") {}

  // Parses "( list )"; returns false when the text is malformed (the nodes
  // read before the fault are kept).
  bool parse(std::vector<Node> *out) {
    skip_blanks();
    if (*p_ != '(') return false;
    ++p_;
    if (!parse_list(out)) return false;
    skip_blanks();
    // Text after the closing parenthesis makes the format malformed, though the nodes already read
    // are kept.
    return *p_ == '\0';
  }

 private:
  void skip_blanks() {
    while (*p_ == ' ' || *p_ == '\t') ++p_;
  }

  bool read_number(int *value) {
    skip_blanks();
    if (!std::isdigit(static_cast<unsigned char>(*p_))) return false;
    int v = 0;  // at most 10 * 100000 + 9 before the check below
    // Blanks between digits are skipped, so "1 0" reads as 10; a number past 100000 makes the
    // format malformed.
    while (std::isdigit(static_cast<unsigned char>(*p_))) {
      v = v * 10 + (*p_ - '0');
      if (v > 100000) return false;
      ++p_;
      skip_blanks();
    }
    *value = v;
    return true;
  }

  // Items up to and including the closing parenthesis.
  bool parse_list(std::vector<Node> *out) {
    for (;;) {
      skip_blanks();
      if (*p_ == ')') {
        ++p_;
        return true;
      }
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == '\0') return false;
      if (!parse_item(out)) return false;
    }
  }

  bool parse_item(std::vector<Node> *out) {
    skip_blanks();
    bool negative = false;
    // A sign is accepted only before P: "-2P" sets k = -2, and a sign before any other item fails
    // below.
    if (*p_ == '-' || *p_ == '+') {
      negative = *p_ == '-';
      ++p_;
    }
    int count = -1;
    bool has_count = read_number(&count);
    skip_blanks();
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p_)));
    Node node;
    if (c == 'P') {
      if (!has_count) return false;
      ++p_;
      node.type = Node::Type::Scale;
      node.k = negative ? -count : count;
      out->push_back(node);
      return true;
    }
    if (negative) return false;
    // A zero count is allowed only before X ("0X" moves nothing); "0I5" is rejected.
    if (has_count && count < 1 && c != 'X') return false;
    node.repeat = has_count ? count : 1;
    switch (c) {
      case '(': {
        ++p_;
        node.type = Node::Type::Group;
        bool ok = parse_list(&node.children);
        out->push_back(std::move(node));
        return ok;
      }
      case '\'':
      case '"': {
        char quote = *p_++;
        node.type = Node::Type::Literal;
        // A count before a literal is read and dropped, so "3'ab'" writes "ab" once.
        node.repeat = 1;
        for (;;) {
          if (*p_ == '\0') return false;
          if (*p_ == quote) {
            // A doubled quote inside the literal stands for one quote.
            if (p_[1] == quote) {
              node.literal += quote;
              p_ += 2;
              continue;
            }
            ++p_;
            break;
          }
          node.literal += *p_++;
        }
        out->push_back(std::move(node));
        return true;
      }
      case 'X':
        ++p_;
        node.type = Node::Type::Blanks;
        // The count of X is its width, not a repeat: "3X" moves three columns.
        node.w = has_count ? count : 1;
        node.repeat = 1;
        out->push_back(node);
        return true;
      // A slash keeps its count, so "2/" ends two records.
      case '/':
        ++p_;
        node.type = Node::Type::Slash;
        out->push_back(node);
        return true;
      case ':':
        ++p_;
        node.type = Node::Type::Colon;
        node.repeat = 1;
        out->push_back(node);
        return true;
      case 'I':
        ++p_;
        node.type = Node::Type::Integer;
        if (!read_number(&node.w)) return false;
        skip_blanks();
        if (*p_ == '.') {
          ++p_;
          if (!read_number(&node.m)) return false;
        }
        out->push_back(node);
        return true;
      case 'F':
      case 'E':
        ++p_;
        node.type = c == 'F' ? Node::Type::Fixed : Node::Type::Exponent;
        if (!read_number(&node.w)) return false;
        skip_blanks();
        if (*p_ != '.') return false;
        ++p_;
        if (!read_number(&node.d)) return false;
        // F0.d is accepted and gives a free-width field, while E0.d is rejected.
        if (c == 'E' && node.w == 0) return false;
        out->push_back(node);
        return true;
      case 'A':
        ++p_;
        node.type = Node::Type::Text;
        // An A without a number keeps w = -1, the whole text.
        if (!read_number(&node.w)) node.w = -1;
        out->push_back(node);
        return true;
      default:
        return false;
    }
  }

  const char *p_;
};

// Runs the parsed nodes over the items in order: next_ counts items used, scale_ holds the last P
// and is never reset, current_ is the record being built and position_ its column.
class Writer {
 public:
  Writer(const FortranItem *items, std::size_t count) : items_(items), count_(count) {}

  std::vector<std::string> run(const std::vector<Node> &nodes, bool well_formed) {
    bool stopped = false;
    std::size_t start = 0;
    for (;;) {
      std::size_t before = next_;
      stopped = !execute(nodes, start);
      // The write stops when an item was missing or a colon found none, when all items are used,
      // when the format was malformed, or when a whole pass used no items, as a format without
      // data edits would forever.
      if (stopped || next_ == count_ || !well_formed || next_ == before) break;
      // Items remain at the end of the format: a new record, and control
      // goes back to the last group at the outer level (or the start).
      new_record();
      start = 0;
      // Items left over restart the format at the last outer group, with its repeat count: in
      // "(A,3(1X,I5))" the 3(1X,I5) part runs again.
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].type == Node::Type::Group) start = i;
      }
    }
    // The last record is kept even when empty, so every write yields at least one line.
    records_.push_back(current_);
    return std::move(records_);
  }

 private:
  // Executes nodes[from..]; false when the write stops.
  bool execute(const std::vector<Node> &nodes, std::size_t from = 0) {
    for (std::size_t i = from; i < nodes.size(); ++i) {
      const Node &node = nodes[i];
      for (int r = 0; r < node.repeat; ++r) {
        if (!execute_one(node)) return false;
      }
    }
    return true;
  }

  bool execute_one(const Node &node) {
    switch (node.type) {
      case Node::Type::Group:
        return execute(node.children);
      case Node::Type::Literal:
        put(node.literal);
        return true;
      case Node::Type::Blanks:
        position_ += static_cast<std::size_t>(node.w);
        return true;
      case Node::Type::Slash:
        new_record();
        return true;
      case Node::Type::Colon:
        // A colon ends the write when no items remain, so the literals after it are not printed.
        return next_ < count_;
      case Node::Type::Scale:
        scale_ = node.k;
        return true;
      default:
        break;
    }
    // A data edit with no item left ends the write there.
    if (next_ >= count_) return false;
    put(edit(node, items_[next_++]));
    return true;
  }

  std::string edit(const Node &node, const FortranItem &item) {
    using Kind = FortranItem::Kind;
    switch (node.type) {
      case Node::Type::Integer:
        if (item.kind() == Kind::Integer) return qel_edit_integer(item.integer(), node.w, node.m);
        if (item.kind() == Kind::Real && std::isfinite(item.real()) && std::fabs(item.real()) < 9.2e18) {
          return qel_edit_integer(static_cast<long long>(item.real()), node.w, node.m);
        }
        return stars(node.w);
      case Node::Type::Fixed:
      case Node::Type::Exponent: {
        if (item.kind() == Kind::Text) return stars(node.w);
        double v = item.kind() == Kind::Real ? item.real() : static_cast<double>(item.integer());
        return node.type == Node::Type::Fixed ? qel_edit_fixed(v, node.w, node.d, scale_)
                                              : qel_edit_exponent(v, node.w, node.d, scale_);
      }
      case Node::Type::Text:
        if (item.kind() == Kind::Text) return qel_edit_text(item.text(), node.w);
        // A number in an A field gives nothing without a width, or w stars.
        return node.w < 0 ? std::string() : stars(node.w);
      default:
        return std::string();
    }
  }

  void put(std::string_view text) {
    // X only moves the column; the blanks are added when something is put past the end, so
    // trailing X adds no blanks.
    if (current_.size() < position_) current_.append(position_ - current_.size(), ' ');
    // Text put at an earlier column overwrites what is already there.
    current_.replace(position_, std::min(text.size(), current_.size() - position_), text);
    position_ += text.size();
  }

  void new_record() {
    records_.push_back(current_);
    current_.clear();
    position_ = 0;
  }

  const FortranItem *items_;
  std::size_t count_;
  std::size_t next_ = 0;
  int scale_ = 0;
  std::string current_;
  std::size_t position_ = 0;
  std::vector<std::string> records_;
};

std::vector<std::string> format_lines(const char *format, const FortranItem *items, std::size_t count) {
  std::vector<Node> nodes;
  bool ok = Parser(format).parse(&nodes);
  return Writer(items, count).run(nodes, ok);
}

int write_records(char *records, int record_length, int max_records, const std::vector<std::string> &lines) {
  // Records are fixed-length: each line is padded with blanks or cut to record_length, lines past
  // max_records are dropped, and the count written is returned.
  if (records == nullptr || record_length <= 0 || max_records <= 0) return 0;
  int n = 0;
  for (const std::string &line : lines) {
    if (n == max_records) break;
    char *rec = records + static_cast<std::size_t>(n) * static_cast<std::size_t>(record_length);
    std::size_t len = std::min(line.size(), static_cast<std::size_t>(record_length));
    std::memcpy(rec, line.data(), len);
    std::memset(rec + len, ' ', static_cast<std::size_t>(record_length) - len);
    ++n;
  }
  return n;
}

}  // namespace

std::vector<std::string> qel_fortran_lines(const char *format, std::initializer_list<FortranItem> items) {
  return format_lines(format, items.begin(), items.size());
}

std::vector<std::string> qel_fortran_lines(const char *format, const std::vector<FortranItem> &items) {
  return format_lines(format, items.data(), items.size());
}

// The records are built first and copied into the array only when they are
// complete, so a write that runs out of memory touches nothing.
int qel_fortran_write(char *records, int record_length, int max_records, const char *format,
                      std::initializer_list<FortranItem> items) noexcept {
  // Out of memory, nothing is copied and 0 records are reported.
  try {
    return write_records(records, record_length, max_records, format_lines(format, items.begin(), items.size()));
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

int qel_fortran_write(char *records, int record_length, int max_records, const char *format,
                      const std::vector<FortranItem> &items) noexcept {
  try {
    return write_records(records, record_length, max_records, format_lines(format, items.data(), items.size()));
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

}  // namespace qel
