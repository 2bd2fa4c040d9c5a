// The frame of the support workers: coded error record, message records and
// exits, and the section and order checks of the worker-style m01 routines.
#include "support/worker_frame.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qel {

// Prepares errbuf to receive the coded error record within errbuf_len bytes.
RefWorkerFrame::RefWorkerFrame(const char *name, char *errbuf, int errbuf_len) : name_(name), errbuf_(errbuf) {
  qel_coded_error_start(errbuf, errbuf_len);
}

void RefWorkerFrame::record(const char *format, std::initializer_list<FortranItem> items) {
  // Records are dropped once fail has run or all kMaxRecords slots are used. qel_fortran_write
  // fills from slot nrec_ and returns how many records it wrote: a format with three '/' gives
  // four, as in the test.
  if (records_closed_ || nrec_ >= kMaxRecords) return;
  nrec_ += qel_fortran_write(records_ + nrec_ * kMessageRecordLength, kMessageRecordLength, kMaxRecords - nrec_,
                             format, items);
}

void RefWorkerFrame::fail(int ierror, int message, const char *value_format,
                          std::initializer_list<FortranItem> values) {
  // Only the first failure is kept; later fail calls leave the record and ierror_ as they are.
  if (ierror_ != 0) return;
  ierror_ = ierror;
  records_closed_ = true;
  // With "1X,E12.4" the format becomes "(A,3(1X,I5),1X,E12.4)"; the three I5 fields are ierror,
  // message and the number of values.
  std::string format = "(A,3(1X,I5)";
  if (value_format != nullptr && value_format[0] != '\0' && values.size() != 0) {
    format += ',';
    format += value_format;
  }
  format += ')';
  std::vector<FortranItem> items{FortranItem(name_), FortranItem(ierror), FortranItem(message),
                                 FortranItem(static_cast<int>(values.size()))};
  items.insert(items.end(), values.begin(), values.end());
  std::vector<std::string> lines = qel_fortran_lines(format.c_str(), items);
  std::string text;
  for (const std::string &line : lines) text += line;  // one record; no break is expected
  qel_coded_error_write(errbuf_, "(A)", {text});
}

void RefWorkerFrame::finish(int *ifail) {
  qel_coded_error_finish(errbuf_);
  // Message records go to the exit only when a failure occurred; otherwise nrec is 0.
  int nrec = ierror_ != 0 ? nrec_ : 0;
  *ifail = qel_error_exit_f(ifail, &ierror_, name_, 6, &nrec, records_, kMessageRecordLength);
}

int qel_byval_worker_exit(int ifail, int ierror, const char *name, const char *text) {
  // No failure returns 0 at once; a null text is passed with a count of 0.
  if (ierror == 0) return 0;
  return qel_error_exit(ifail, ierror, name, text != nullptr ? 1 : 0, text);
}

SectionFault qel_m01_section_fault(int m1, int m2) {
  // M2 is checked first, so m1 = 0 and m2 = 0 report M2 below one.
  if (m2 < 1) return SectionFault::kM2BelowOne;
  if (m1 < 1) return SectionFault::kM1BelowOne;
  if (m1 > m2) return SectionFault::kM1AboveM2;
  return SectionFault::kNone;
}

bool qel_m01_order_valid(char c) { return c == 'A' || c == 'a' || c == 'D' || c == 'd'; }
bool qel_m01_order_descending(char c) { return c == 'D' || c == 'd'; }

// Each fault writes one record, then fails with ierror 1 and its own message number (99999, 99998
// or 99997); kNone leaves the frame untouched.
void qel_m01_report_section(RefWorkerFrame &frame, SectionFault fault, int m1, int m2) {
  switch (fault) {
    case SectionFault::kNone:
      return;
    case SectionFault::kM2BelowOne:
      frame.record("(' ** On entry, M2 .lt. 1: M2 =',I16,'.')", {m2});
      frame.fail(1, 99999, "1X,I16", {m2});
      return;
    case SectionFault::kM1BelowOne:
      frame.record("(' ** On entry, M1 .lt. 1: M1 =',I16,'.')", {m1});
      frame.fail(1, 99998, "1X,I16", {m1});
      return;
    case SectionFault::kM1AboveM2:
      frame.record("(' ** On entry, M1 .gt. M2:',/,'    M1 =',I16,', M2 =',I16,'.')", {m1, m2});
      frame.fail(1, 99997, "2(1X,I16)", {m1, m2});
      return;
  }
}

// An illegal order fails with ierror 2 and message 99996.
void qel_m01_report_order(RefWorkerFrame &frame, char order) {
  frame.record("(' ** On entry, ORDER has an illegal value: ORDER = ''',A,'''.')", {order});
  frame.fail(2, 99996, "1X,A", {order});
}

const char *qel_m01_section_text(char *buffer, int size, int m1, int m2, bool final_newline) {
  // snprintf cuts the text to size; the two formats differ only in the final newline, and the ints
  // are widened to long to match %ld.
  std::snprintf(buffer, static_cast<std::size_t>(size),
                final_newline ? " ** On entry, one or more of the following parameter values is illegal\n"
                                "    M1 =%16ld  M2 =%16ld\n"
                              : " ** On entry, one or more of the following parameter values is illegal\n"
                                "    M1 =%16ld  M2 =%16ld",
                static_cast<long>(m1), static_cast<long>(m2));
  return buffer;
}

const char *qel_m01_order_text(char *buffer, int size, const char *order, bool final_newline) {
  // %1.1s prints at most the first character of order; a null order prints nothing there.
  std::snprintf(buffer, static_cast<std::size_t>(size),
                final_newline ? " ** On entry, ORDER has an illegal value: ORDER = %1.1s\n"
                              : " ** On entry, ORDER has an illegal value: ORDER = %1.1s",
                order != nullptr ? order : "");
  return buffer;
}

}  // namespace qel
