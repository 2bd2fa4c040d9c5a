// The run-time half of the worker frame: message records, the coded record
// and the exits of by-reference and by-value workers, and the public
// routine's decoding of the coded record.
#include "foundation/worker_frame.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/services.h"

namespace qel {
namespace detail {

RefFrameState::RefFrameState(const char *name, char *errbuf, int errbuf_len) : name_(name), errbuf_(errbuf) {
  qel_coded_error_start(errbuf, errbuf_len);
}

namespace {

// "(A,3(1X,I5)" and one "1X,<edit>" per value, each real edit with its
// scale factor stated.
std::string record_format(const WorkerFailure &row) {
  std::string format = "(A,3(1X,I5)";
  if (row.record != nullptr) {
    if (row.record[0] != '\0') {
      format += ',';
      format += row.record;
    }
  } else {
    const EditList edits = scan_format_edits(row.lines);
    for (int i = 0; i < edits.count; ++i) {
      const DataEdit &e = edits.edit[i];
      format += ",1X,";
      if (e.kind == EditKind::kReal) format += std::to_string(e.scale) + "P,";
      format.append(row.lines + e.begin, static_cast<std::size_t>(e.length));
    }
  }
  format += ')';
  return format;
}

}  // namespace

void RefFrameState::fail_with(const WorkerFailure &row, std::initializer_list<FortranItem> values,
                              int ierror) noexcept {
  if (ierror_ != 0) return;
  ierror_ = ierror != 0 ? ierror : row.ierror;
  // A write into the message records gives at least one record: none means
  // that memory ran out.
  nrec_ = qel_fortran_write(records_, kMessageRecordLength, kMaxRecords, row.lines, values);
  bool built = nrec_ > 0;
  if (built) {
    try {
      std::vector<FortranItem> items{FortranItem(name_), FortranItem(ierror_), FortranItem(row.message),
                                     FortranItem(row.count >= 0 ? row.count : static_cast<int>(values.size()))};
      items.insert(items.end(), values.begin(), values.end());
      // One record: whatever the edits give is cut at the record's end.
      std::string text;
      for (const std::string &line : qel_fortran_lines(record_format(row).c_str(), items)) text += line;
      std::memset(errbuf_, ' ', kCodedErrorLength);
      std::memcpy(errbuf_, text.data(), std::min(text.size(), static_cast<std::size_t>(kCodedErrorLength)));
      errbuf_[kCodedErrorLength - 1] = '\0';
    } catch (const std::bad_alloc &) {
      built = false;
    }
  }
  if (!built) {
    // The failure stands without its message lines; the record's head
    // tells the public routine that memory ran out.
    nrec_ = 0;
    std::memset(errbuf_, ' ', kCodedErrorLength);
    std::snprintf(errbuf_, kCodedErrorLength, "%-6.6s %5d %5d %5d", name_, ierror_, kAllocationFailedMessage, 0);
  }
}

void RefFrameState::finish(int *ifail) {
  qel_coded_error_finish(errbuf_);
  const int nrec = ierror_ != 0 ? nrec_ : 0;
  *ifail = qel_error_exit_f(ifail, &ierror_, name_, 6, &nrec, records_, kMessageRecordLength);
}

bool ValueFrameState::take(int row, int ierror, bool has_text) {
  if (ierror_ != 0) return false;
  ierror_ = ierror;
  row_ = row;
  has_text_ = has_text;
  return true;
}

void ValueFrameState::fill(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text_, sizeof text_, format, ap);
  va_end(ap);
}

int ValueFrameState::finish(int ifail) {
  if (ierror_ == 0) return 0;
  return qel_error_exit(ifail, ierror_, name_, has_text_ ? 1 : 0, has_text_ ? text_ : nullptr);
}

int worker_failure_row(QelErrorRecord *fail, const char *routine, int ifail, const char *errbuf,
                       const WorkerFailure *rows, std::size_t count) {
  if (fail != nullptr) fail->errnum = ifail;
  CodedErrorHead head{};
  if (qel_coded_error_read_head(errbuf, &head)) {
    if (head.message == kAllocationFailedMessage) {
      qel_error_report(nullptr, QE_ALLOC_FAIL, routine, fail);
      return -1;
    }
    for (std::size_t i = 0; i < count; ++i)
      if (rows[i].message == head.message && public_template(rows[i]) != nullptr) return static_cast<int>(i);
  }
  qel_error_report(nullptr, QE_INTERNAL_ERROR, routine, fail);
  return -1;
}

bool integer_word(const char *word, int less, std::int64_t *value) {
  static_assert(sizeof(long long) == sizeof(std::int64_t), "strtoll reads the 64-bit word");
  errno = 0;
  char *end = nullptr;
  const std::int64_t v = std::strtoll(word, &end, 10);
  if (end == word || *end != '\0' || errno != 0) return false;
  if (less > 0 && v < INT64_MIN + less) return false;
  *value = v - less;
  return true;
}

// A real as the Fortran edits write it: "-1.25000E+00", "0.123D+02",
// "1.00000-306" (a three-digit exponent without its letter), "NaN",
// "Infinity", "-Inf".
bool real_word(const char *word, double *value) {
  char text[sizeof CodedErrorValues{}.value[0] + 1];
  std::size_t n = 0;
  for (const char *p = word; *p != '\0'; ++p) {
    if (n + 2 >= sizeof text) return false;
    char c = *p;
    if (c == 'D' || c == 'd') c = 'E';
    // A sign after a digit or the point opens an exponent written without E.
    if ((c == '+' || c == '-') && n > 0 && (std::isdigit(static_cast<unsigned char>(text[n - 1])) || text[n - 1] == '.'))
      text[n++] = 'E';
    text[n++] = c;
  }
  text[n] = '\0';
  errno = 0;
  char *end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end != '\0') return false;
  *value = v;
  return true;
}

}  // namespace detail

bool qel_parameter_count_exit_f(const char *name, int count, int *ifail) {
  if (count == 0) return false;
  // Four blanks, the text and the count in two places: 46 characters.
  constexpr int kCountRecordLength = 46;
  char record[kCountRecordLength + 1];
  std::snprintf(record, sizeof record, "    The input parameters contained %2d error(s)", count);
  const int ierror = -1;
  const int nrec = 1;
  *ifail = qel_error_exit_f(ifail, &ierror, name, 6, &nrec, record, kCountRecordLength);
  return true;
}

bool qel_parameter_count_exit(const char *name, int count, int *ifail) {
  if (count == 0) return false;
  char message[kMessageRecordLength + 1];
  std::snprintf(message, sizeof message, " ** The input parameters contained %2" PRId64 " error(s)",
                static_cast<std::int64_t>(count));
  *ifail = qel_error_exit(*ifail, 1, name, 1, message);
  return true;
}

int qel_silent_exit_f(const char *name, int ierror, int caller_ifail) {
  const int nrec = 0;
  return qel_error_exit_f(&caller_ifail, &ierror, name, 6, &nrec, nullptr, 0);
}

}  // namespace qel
