// The failures that the worker-style m01 routines share: the checks of the
// section M1..M2 and of the ORDER letter, as rows of the worker frame, and
// the frame of a routine that has both checks.
#pragma once

#include "foundation/worker_frame.h"

namespace qel::m01 {

// By-reference rows: failure 1 for the section, failure 2 for the order.
inline constexpr WorkerFailure kM2BelowOne = {
    .ierror = 1, .message = 99999, .lines = "(' ** On entry, M2 .lt. 1: M2 =',I16,'.')"};
inline constexpr WorkerFailure kM1BelowOne = {
    .ierror = 1, .message = 99998, .lines = "(' ** On entry, M1 .lt. 1: M1 =',I16,'.')"};
inline constexpr WorkerFailure kM1AboveM2 = {
    .ierror = 1, .message = 99997, .lines = "(' ** On entry, M1 .gt. M2:',/,'    M1 =',I16,', M2 =',I16,'.')"};
inline constexpr WorkerFailure kBadOrder = {
    .ierror = 2, .message = 99996, .lines = "(' ** On entry, ORDER has an illegal value: ORDER = ''',A,'''.')"};

inline constexpr WorkerFailure kOrderedFailures[] = {kM2BelowOne, kM1BelowOne, kM1AboveM2, kBadOrder};

// The section checks in their order (M2 < 1, M1 < 1, M1 > M2), on a frame
// whose rows include the three section rows.  True when all pass.
template <class Frame>
bool check_section(Frame &frame, int m1, int m2) {
  if (m2 < 1) {
    frame.template fail_message<99999>(m2);
  } else if (m1 < 1) {
    frame.template fail_message<99998>(m1);
  } else if (m1 > m2) {
    frame.template fail_message<99997>(m1, m2);
  }
  return !frame.failed();
}

inline bool order_valid(char c) { return c == 'A' || c == 'a' || c == 'D' || c == 'd'; }
inline bool order_descending(char c) { return c == 'D' || c == 'd'; }

// A routine with a section and an ORDER argument, by reference: the length
// check of ORDER, the section checks, the order check, then
// `work(descending)` when all pass, and the exit.
template <class Work>
void ordered_ref(const char *name, const int *m1, const int *m2, const char *order, int order_len, char *errbuf,
                 int errbuf_len, int *ifail, Work work) {
  qel_check_char_length(order_len, 1);
  RefWorkerFrame<kOrderedFailures> frame(name, errbuf, errbuf_len);
  if (check_section(frame, *m1, *m2)) {
    if (!order_valid(order[0])) {
      frame.fail_message<99996>(order[0]);
    } else {
      work(order_descending(order[0]));
    }
  }
  frame.finish(ifail);
}

// By-value rows: the section text (both values in one line) and the order
// text, each routine with or without a final newline.
inline constexpr ValueWorkerFailure kOrderedValueFailures[] = {
    {1, " ** On entry, one or more of the following parameter values is illegal\n    M1 =%16ld  M2 =%16ld"},
    {2, " ** On entry, ORDER has an illegal value: ORDER = %1.1s"},
};
inline constexpr ValueWorkerFailure kOrderedValueFailuresNewline[] = {
    {1, " ** On entry, one or more of the following parameter values is illegal\n    M1 =%16ld  M2 =%16ld\n"},
    {2, " ** On entry, ORDER has an illegal value: ORDER = %1.1s\n"},
};

inline bool section_valid(int m1, int m2) { return m2 >= 1 && m1 >= 1 && m1 <= m2; }

// The same by value, with the rows that give the routine's texts.
template <const auto &Rows, class Work>
void ordered_val(const char *name, int m1, int m2, const char *order, int *ifail, Work work) {
  ValueWorkerFrame<Rows> frame(name);
  if (!section_valid(m1, m2)) {
    frame.template fail_row<0>(m1, m2);
  } else if (!order_valid(order[0])) {
    frame.template fail_row<1>(order);
  } else {
    work(order_descending(order[0]));
  }
  *ifail = frame.finish(*ifail);
}

}  // namespace qel::m01
