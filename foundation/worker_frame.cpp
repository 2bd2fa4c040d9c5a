// The run-time half of the worker frame: message records, the coded record
// and the exits of by-reference and by-value workers, and the public
// routine's decoding of the coded record.
#include "foundation/worker_frame.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/services.h"

namespace qel::detail {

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

void RefFrameState::fail_with(const WorkerFailure &row, std::initializer_list<FortranItem> values, int ierror) {
  if (ierror_ != 0) return;
  ierror_ = ierror != 0 ? ierror : row.ierror;
  nrec_ = qel_fortran_write(records_, kMessageRecordLength, kMaxRecords, row.lines, values);
  std::vector<FortranItem> items{FortranItem(name_), FortranItem(ierror_), FortranItem(row.message),
                                 FortranItem(row.count >= 0 ? row.count : static_cast<int>(values.size()))};
  items.insert(items.end(), values.begin(), values.end());
  // One record: whatever the edits give is cut at the record's end.
  std::string text;
  for (const std::string &line : qel_fortran_lines(record_format(row).c_str(), items)) text += line;
  qel_coded_error_write(errbuf_, "(A)", {text});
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

void report_worker_failure(QelErrorRecord *fail, const char *routine, int ifail, const char *errbuf,
                           const WorkerFailure *rows, std::size_t count) {
  if (fail != nullptr) fail->errnum = ifail;
  CodedErrorHead head{};
  const WorkerFailure *row = nullptr;
  if (qel_coded_error_read_head(errbuf, &head)) {
    for (std::size_t i = 0; i < count; ++i) {
      if (rows[i].message == head.message) {
        row = &rows[i];
        break;
      }
    }
  }
  const char *text = row != nullptr ? public_template(*row) : nullptr;
  if (text == nullptr) {
    qel_error_report(nullptr, QE_INTERNAL_ERROR, routine, fail);
    return;
  }
  const int words = text_conversions(text);
  if (words == 0) {
    qel_error_report(text, row->code, routine, fail);
    return;
  }
  CodedErrorValues values{};
  if (qel_coded_error_read_values(errbuf, words, &values) != 4 + words) {
    qel_error_report(nullptr, QE_INTERNAL_ERROR, routine, fail);
    return;
  }
  // The template holds `words` conversions, all "%s" (checked when the
  // rows compiled); the words it does not use are ignored.
  char message[kMessageSize];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(message, sizeof message, text, values.value[0], values.value[1], values.value[2],
                values.value[3]);
#pragma GCC diagnostic pop
  qel_error_report(message, row->code, routine, fail);
}

}  // namespace qel::detail
