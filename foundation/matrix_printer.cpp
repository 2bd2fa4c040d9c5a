// Printing of packed triangular matrices: x04ccc and the general printer
// behind it.
#include "foundation/matrix_printer.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "foundation/enum_values.h"
#include "foundation/services.h"
#include "foundation/text_output.h"
#include "foundation/workspace.h"

namespace qel {

namespace {

// printf into a string of any length; false when formatting fails.
bool format_into(std::string *out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list again;
  va_copy(again, ap);
  int need = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (need < 0) {
    va_end(again);
    return false;
  }
  out->assign(static_cast<std::size_t>(need) + 1, '\0');
  std::vsnprintf(out->data(), out->size(), format, again);
  va_end(again);
  out->resize(static_cast<std::size_t>(need));
  return true;
}

// A caller's element format must hold exactly one conversion, for one
// double: flags, a width and a precision given as digits, an optional 'l',
// and one of e, E, f, F, g, G, a, A; "%%" may appear anywhere.
bool is_one_double_format(const std::string &f) {
  int conversions = 0;
  for (std::size_t k = 0; k < f.size(); ++k) {
    if (f[k] != '%') continue;
    ++k;
    if (k < f.size() && f[k] == '%') continue;
    while (k < f.size() && std::strchr("-+ #0", f[k]) != nullptr) ++k;
    while (k < f.size() && f[k] >= '0' && f[k] <= '9') ++k;
    if (k < f.size() && f[k] == '.') {
      ++k;
      while (k < f.size() && f[k] >= '0' && f[k] <= '9') ++k;
    }
    if (k < f.size() && f[k] == 'l') ++k;
    if (k >= f.size() || std::strchr("eEfFgGaA", f[k]) == nullptr) return false;
    ++conversions;
  }
  return conversions == 1;
}

// 0-based position of element (i, j) (1-based, inside the triangle) in the
// packed array.
long long packed_index(int order, int uplo, long long n, long long i, long long j) {
  if (order == Qel_ColMajor && uplo == Qel_Upper) return (j - 1) * j / 2 + i - 1;
  if (order == Qel_RowMajor && uplo == Qel_Upper) return (i - 1) * (2 * n - i) / 2 + j - 1;
  if (order == Qel_RowMajor && uplo == Qel_Lower) return (i - 1) * i / 2 + j - 1;
  return (j - 1) * (2 * n - j) / 2 + i - 1;
}

bool in_triangle(int uplo, int i, int j) { return uplo == Qel_Upper ? i <= j : i >= j; }

// Calls visit(i, j) for every element of the triangle in storage order.
template <class Visit>
void for_each_stored(int order, int uplo, int n, Visit visit) {
  bool by_columns = order == Qel_ColMajor;
  for (int outer = 1; outer <= n; ++outer) {
    // Along the stored line `outer` (a column or a row), the inner index runs
    // over the part of the line inside the triangle.
    bool upper_part = (uplo == Qel_Upper) == by_columns;
    int lo = upper_part ? 1 : outer;
    int hi = upper_part ? outer : n;
    for (int inner = lo; inner <= hi; ++inner) {
      if (by_columns)
        visit(inner, outer);
      else
        visit(outer, inner);
    }
  }
}

// The non-blank part of a label: its start and length; a blank label gives
// its first character.
void label_part(const char *label, const char **start, int *len) {
  if (label == nullptr) label = "";
  int first = 0, last = 0;
  qel_nonblank_range(label, &first, &last, 0);
  if (last == 0) {
    *start = label;
    *len = 1;
  } else {
    *start = label + first - 1;
    *len = last - first + 1;
  }
}

class Printer {
 public:
  Printer(int order, int uplo, int diag, int n, const double *a)
      : order_(order), uplo_(uplo), diag_(diag), n_(n), a_(a) {}

  // The value printed at (i, j) of the triangle; the diagonal is 1 under a
  // unit diagonal and 0 (for measuring only) when it is not referenced.
  double value(int i, int j) const {
    if (i == j && diag_ == Qel_UnitDiag) return 1.0;
    if (i == j && diag_ == Qel_NonRefDiag) return 0.0;
    return a_[packed_index(order_, uplo_, n_, i, j)];
  }

  // The default format, from the largest and the smallest non-zero
  // magnitude of the off-diagonal elements and of a stored diagonal.
  std::string default_format() const {
    if (n_ < 1) return "%8.4f ";
    double big = 1.0, small = 1.0;
    for_each_stored(order_, uplo_, n_, [&](int i, int j) {
      if (i == j && diag_ != Qel_NonUnitDiag) return;
      double v = std::fabs(a_[packed_index(order_, uplo_, n_, i, j)]);
      if (v > big) big = v;
      if (v != 0.0 && v < small) small = v;
    });
    if (small < 0.001 || big >= 9999.99991) return "%13.4e ";
    if (big > 1.0) return "%11.4f ";
    return "%8.4f ";
  }

  // The printed value with the longest text (the first such in storage
  // order); false when formatting fails.
  bool widest_value(const std::string &f, double *widest) const {
    std::size_t longest = 0;
    bool any = false, ok = true;
    *widest = 0.0;
    std::string text;
    for_each_stored(order_, uplo_, n_, [&](int i, int j) {
      double v = value(i, j);
      if (!ok || !format_into(&text, f.c_str(), v)) {
        ok = false;
        return;
      }
      if (!any || text.size() > longest) {
        longest = text.size();
        *widest = v;
        any = true;
      }
    });
    return ok;
  }

 private:
  int order_, uplo_, diag_, n_;
  const double *a_;
};

}  // namespace

PackedPrint qel_print_packed_matrix(int order, int uplo, int diag, int n, const double *a, const char *format,
                                    const char *title, int row_label_kind, const char *const *row_labels,
                                    int col_label_kind, const char *const *col_labels, int line_width, int indent,
                                    const char *outfile) {
  using enum PackedPrint;
  // Layout.
  if (line_width < 1 || line_width > 132) line_width = 80;
  if (indent < 0 || indent >= line_width) indent = 0;
  const int w = line_width - indent;

  // Arguments.
  if (order != Qel_RowMajor && order != Qel_ColMajor) return kBadOrder;
  if (uplo != Qel_Upper && uplo != Qel_Lower) return kBadUplo;
  if (diag != Qel_NonRefDiag && diag != Qel_NonUnitDiag && diag != Qel_UnitDiag) return kBadDiag;
  if ((row_label_kind != Qel_IntegerLabels && row_label_kind != Qel_CharacterLabels) ||
      (row_label_kind == Qel_CharacterLabels && row_labels == nullptr))
    return kBadRowLabels;
  if ((col_label_kind != Qel_NoLabels && col_label_kind != Qel_IntegerLabels &&
       col_label_kind != Qel_CharacterLabels) ||
      (col_label_kind == Qel_CharacterLabels && col_labels == nullptr))
    return kBadColLabels;

  // Output.
  std::FILE *out = qel_stdout();
  if (outfile != nullptr) {
    out = std::fopen(outfile, "a");
    if (out == nullptr) return kCannotOpen;
  }

  Printer printer(order, uplo, diag, n, a);
  auto print = [&]() -> PackedPrint {
    // Element format.
    std::string f;
    if (format != nullptr && format[0] != '\0' && std::strlen(format) > 81) return kBadFormat;
    if (format == nullptr || format[0] == '\0' || format[0] == ' ') {
      f = printer.default_format();
    } else if (format[0] == '*') {
      // Every digit of a double: 16 significant digits, an exponent of up to
      // 5 characters, the sign and the point.
      const int digits = 16, exponent = 5;
      format_into(&f, "%%%d.%de ", digits + exponent + 3, digits - 1);
    } else {
      f = std::string(format) + " ";
      if (!is_one_double_format(f)) return kBadFormat;
    }

    // Pitch: the distance between the ends of one field and of two fields
    // side by side, for the widest value.
    double widest = 0.0;
    if (!printer.widest_value(f, &widest)) return kBadFormat;
    std::string one, two;
    if (!format_into(&one, f.c_str(), widest) ||
        !format_into(&two, (f + f).c_str(), widest, widest))
      return kBadFormat;
    int first = 0, last_one = 0, last_two = 0;
    qel_nonblank_range(one.c_str(), &first, &last_one, 0);
    qel_nonblank_range(two.c_str(), &first, &last_two, 0);
    const int pitch = last_two - last_one;

    // Row-label width.
    int v = 1;
    if (row_label_kind == Qel_IntegerLabels) {
      std::string digits;
      format_into(&digits, "%16d", n);
      qel_nonblank_range(digits.c_str(), &first, &last_one, 0);
      v = last_one - first + 2;
    } else {
      // The width counts only a label's non-blank part: a blank label
      // needs one position.
      for (int i = 0; i < n; ++i) {
        int label_first = 0, label_last = 0;
        qel_nonblank_range(row_labels[i] != nullptr ? row_labels[i] : "", &label_first,
                           &label_last, 0);
        int len = label_last == 0 ? 0 : label_last - label_first + 1;
        if (len + 1 > v) v = len + 1;
      }
    }

    // Columns per block.
    const int per_block = pitch > 0 ? (w - v - 1) / pitch : 0;
    if (per_block < 1) return kNoColumnFits;

    int ierr = 0;
    auto write_line = [&](const std::string &line) {
      x04bah(out, line.c_str(), static_cast<int>(line.size()), &ierr);
      return ierr == 0;
    };

    // Title, in chunks of w - 1 characters, then an empty line.
    if (title != nullptr) {
      int title_last = 0;
      qel_nonblank_range(title, &first, &title_last, 0);
      if (title_last != 0) {
        const int chunk = w - 1;
        for (int start = 0; start < title_last; start += chunk) {
          int len = title_last - start < chunk ? title_last - start : chunk;
          std::string line(static_cast<std::size_t>(indent) + 1, ' ');
          line.append(title + start, static_cast<std::size_t>(len));
          if (!write_line(line)) return kCannotWrite;
        }
        if (!write_line("")) return kCannotWrite;
      }
    }
    if (n < 1) return kDone;

    auto right_justified = [](std::string *line, const char *text, int len, int width) {
      std::string field;
      format_into(&field, "%*.*s", width, len, text);
      line->append(field);
    };
    auto label = [&](std::string *line, int kind, const char *const *labels, int k, int width) {
      if (kind == Qel_IntegerLabels) {
        std::string number;
        format_into(&number, "%*d", width, k);
        line->append(number);
      } else {
        const char *start;
        int len;
        label_part(labels[k - 1], &start, &len);
        right_justified(line, start, len, width);
      }
    };

    std::string text;
    for (int s = 0; s < n; s += per_block) {
      const int c = n - s < per_block ? n - s : per_block;
      if (s > 0 && !write_line("")) return kCannotWrite;
      if (col_label_kind != Qel_NoLabels) {
        std::string line(static_cast<std::size_t>(indent + v), ' ');
        for (int j = s + 1; j <= s + c; ++j) label(&line, col_label_kind, col_labels, j, pitch);
        if (!write_line(line)) return kCannotWrite;
      }
      for (int i = 1; i <= n; ++i) {
        std::string line(static_cast<std::size_t>(indent), ' ');
        label(&line, row_label_kind, row_labels, i, v);
        line.push_back(' ');
        for (int j = s + 1; j <= s + c; ++j) {
          if (!in_triangle(uplo, i, j) || (i == j && diag == Qel_NonRefDiag)) {
            line.append(static_cast<std::size_t>(pitch), ' ');
            continue;
          }
          if (!format_into(&text, f.c_str(), printer.value(i, j))) return kBadFormat;
          if (static_cast<int>(text.size()) < pitch)
            line.append(static_cast<std::size_t>(pitch) - text.size(), ' ');
          line.append(text);
        }
        if (!write_line(line)) return kCannotWrite;
      }
    }
    return kDone;
  };

  // A file is closed whatever happened, memory running out included, and a
  // failing close is the outcome whatever it was before.
  PackedPrint outcome = kDone;
  try {
    outcome = print();
  } catch (const std::bad_alloc &) {
    outcome = kNoMemory;
  }
  if (outfile != nullptr && std::fclose(out) != 0) outcome = kCannotClose;
  return outcome;
}

}  // namespace qel

using namespace qel;

extern "C" void x04ccc(int order, int uplo, int diag, int n, const double *a, const char *title,
                       const char *outfile, QelErrorRecord *fail) {
  constexpr const char *kName = "x04ccc";
  qel_clear_record(fail);
  // The matrix is read for any positive order.
  if (a == nullptr && n >= 1) {
    qel_report<QE_BAD_PARAM>(fail, kName, "a");
    return;
  }
  // The title is printed from a copy of its own.
  std::optional<Workspace<char>> title_copy;
  if (title != nullptr) {
    const std::size_t size = std::strlen(title) + 1;
    title_copy.emplace(static_cast<std::int64_t>(size));
    if (!*title_copy) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return;
    }
    std::memcpy(title_copy->get(), title, size);
  }
  const PackedPrint outcome =
      qel_print_packed_matrix(order, uplo, diag, n, a, nullptr, title_copy ? title_copy->get() : nullptr,
                              Qel_IntegerLabels, nullptr, Qel_IntegerLabels, nullptr, 80, 0, outfile);
  // Outcomes that name an argument or the memory; every other failure is
  // internal.
  switch (outcome) {
    case PackedPrint::kDone:
      break;
    case PackedPrint::kBadOrder:
      qel_report<QE_BAD_PARAM>(fail, kName, "order");
      break;
    case PackedPrint::kBadUplo:
      qel_report<QE_BAD_PARAM>(fail, kName, "uplo");
      break;
    case PackedPrint::kBadDiag:
      qel_report<QE_BAD_PARAM>(fail, kName, "diag");
      break;
    case PackedPrint::kCannotOpen:
      qel_report<QE_NOT_WRITE_FILE>(fail, kName, "outfile");
      break;
    case PackedPrint::kCannotWrite:
      qel_report<QE_NOT_APPEND_FILE>(fail, kName, "outfile");
      break;
    case PackedPrint::kCannotClose:
      qel_report<QE_NOT_CLOSE_FILE>(fail, kName, "outfile");
      break;
    case PackedPrint::kNoMemory:
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      break;
    default:
      qel_report<QE_INTERNAL_ERROR>(fail, kName);
      break;
  }
  qel_report_success(kName, fail);
}
