// The frame of the support workers (sorting, ranking, the zero finder, the
// inner products): the by-reference flavour's coded error record, message
// records and exit, the by-value flavour's exit, and the section and order
// checks that every worker-style m01 routine shares.
#ifndef QEL_SUPPORT_SORTING_WORKER_FRAME_H
#define QEL_SUPPORT_SORTING_WORKER_FRAME_H

#include <initializer_list>

#include "foundation/worker.h"

namespace qel {

// One call of a by-reference worker.
//
//   RefWorkerFrame frame("M01CAF", errbuf, errbuf_len);   // length check, "NONE"
//   if (bad) {
//     frame.record("(' ** On entry, M2 .lt. 1: M2 =',I16,'.')", {m2});
//     frame.fail(1, 99999, "1X,I16", {m2});
//   }
//   frame.finish(ifail);                                   // NUL, exit, IFAIL
//
// The first failure wins: records and coded values given after it are
// ignored, so a worker may stop checking at its own pace.
class RefWorkerFrame {
 public:
  // Most message records any support worker writes for one failure.
  static constexpr int kMaxRecords = 4;

  // `name` is the routine's six-character name.  Ends the process when the
  // record is shorter than 200 characters; otherwise sets it to "NONE".
  RefWorkerFrame(const char *name, char *errbuf, int errbuf_len);
  RefWorkerFrame(const RefWorkerFrame &) = delete;
  RefWorkerFrame &operator=(const RefWorkerFrame &) = delete;

  // Appends the records that `format` writes (80 characters each).
  void record(const char *format, std::initializer_list<FortranItem> items);

  // Sets the failure number and writes the coded record: the name, the
  // failure number, the message number and the count of values (1X,I5
  // each), then the values under `value_format` (such as "1X,I16,1X,I16";
  // null or empty when there are none).
  void fail(int ierror, int message, const char *value_format, std::initializer_list<FortranItem> values);

  bool failed() const { return ierror_ != 0; }
  int ierror() const { return ierror_; }

  // Terminates the record and leaves through the by-reference exit; IFAIL
  // receives what the exit returns (a hard failure ends the process).
  void finish(int *ifail);

 private:
  const char *name_;
  char *errbuf_;
  int ierror_ = 0;
  int nrec_ = 0;
  bool records_closed_ = false;
  char records_[kMaxRecords * kMessageRecordLength];
};

// The by-value flavour's exit: hands the text (null: none) to the by-value
// error exit and returns what it gives; 0 without printing for success.
int qel_byval_worker_exit(int ifail, int ierror, const char *name, const char *text);

// ---------------------------------------------------------------------------
// Section and order checks of the worker-style m01 routines.

enum class SectionFault { kNone, kM2BelowOne, kM1BelowOne, kM1AboveM2 };

// The first of: M2 < 1, M1 < 1, M1 > M2.
SectionFault qel_m01_section_fault(int m1, int m2);

// True for the first character of a valid order: A, a, D, d.
bool qel_m01_order_valid(char c);
// True for D or d.
bool qel_m01_order_descending(char c);

// By-reference reports (failure number 1 with messages 99999..99997, and
// failure 2 with message 99996 for the order).
void qel_m01_report_section(RefWorkerFrame &frame, SectionFault fault, int m1, int m2);
void qel_m01_report_order(RefWorkerFrame &frame, char order);

// By-value texts: the section text and the order text, with or without a
// final newline as each routine has them.  Each writes at most `size`
// bytes into `buffer` and returns it.
const char *qel_m01_section_text(char *buffer, int size, int m1, int m2, bool final_newline);
const char *qel_m01_order_text(char *buffer, int size, const char *order, bool final_newline);

// A worker-style m01 routine with a section and an ORDER argument, by
// reference: the length checks, the section checks, the order check, then
// `work(descending)` when all pass, and the exit.
template <class Work>
void qel_m01_ordered_ref(const char *name, const int *m1, const int *m2, const char *order, int order_len,
                         char *errbuf, int errbuf_len, int *ifail, Work work) {
  qel_check_char_length(order_len, 1);
  RefWorkerFrame frame(name, errbuf, errbuf_len);
  SectionFault fault = qel_m01_section_fault(*m1, *m2);
  if (fault != SectionFault::kNone) {
    qel_m01_report_section(frame, fault, *m1, *m2);
  } else if (!qel_m01_order_valid(order[0])) {
    qel_m01_report_order(frame, order[0]);
  } else {
    work(qel_m01_order_descending(order[0]));
  }
  frame.finish(ifail);
}

// The same by value; `final_newline` says whether the routine's two texts
// end in a newline.
template <class Work>
void qel_m01_ordered_val(const char *name, bool final_newline, int m1, int m2, const char *order, int *ifail,
                         Work work) {
  char text[256];
  const char *message = nullptr;
  int ierror = 0;
  if (qel_m01_section_fault(m1, m2) != SectionFault::kNone) {
    ierror = 1;
    message = qel_m01_section_text(text, sizeof text, m1, m2, final_newline);
  } else if (!qel_m01_order_valid(order[0])) {
    ierror = 2;
    message = qel_m01_order_text(text, sizeof text, order, final_newline);
  } else {
    work(qel_m01_order_descending(order[0]));
  }
  *ifail = qel_byval_worker_exit(*ifail, ierror, name, message);
}

}  // namespace qel

#endif
