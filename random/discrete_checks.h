// Checks that several seeded generators make word for word: the failure rows
// of their workers (each routine gives its own failure and message numbers)
// and the public checks made before a worker is called.
#pragma once

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/worker_frame.h"

namespace qel {

// Message lines that rows with codes of their own also use.
inline constexpr const char *kShortVectorLines =
    "(' ** On entry, NR not large enough',/,'   NR = ',I16,' Mi','nimum length required = ',I16,'.')";
inline constexpr const char *kCorruptVectorLines = "(' ** The reference vector R has become corrupt.')";
inline constexpr const char *kModeBeyondThreeLines = "(' ** On entry, MODE .lt. 0 or MODE .gt. 3: MODE = ',I16,'.')";

// N < 1.
constexpr WorkerFailure qel_n_below_one_row(int ierror, int message) {
  return {.ierror = ierror,
          .message = message,
          .lines = "(' ** On entry, N .lt. 1: N = ',I16,'.')",
          .code = QE_INT,
          .text = "QE_INT:\nOn entry, n = %s.\nConstraint: n >= 1."};
}

// M < 0.
constexpr WorkerFailure qel_m_negative_row(int ierror, int message) {
  return {.ierror = ierror,
          .message = message,
          .lines = "(' ** On entry, M .lt. 0: M = ',I16,'.')",
          .code = QE_INT,
          .text = "QE_INT:\n    On entry, m = %s.\nConstraint: m >= 0. "};
}

// MODE outside 0 .. 3.
constexpr WorkerFailure qel_mode_beyond_three_row(int ierror, int message) {
  return {.ierror = ierror,
          .message = message,
          .lines = kModeBeyondThreeLines,
          .code = QE_INT,
          .text = "QE_INT:\n    On entry, mode = %s.\nConstraint: 0 <= mode <= 3."};
}

// The reference vector is shorter than the table needs.  The public
// routines size the vector themselves, so no public code decodes it.
constexpr WorkerFailure qel_short_vector_row(int ierror, int message) {
  return {.ierror = ierror, .message = message, .lines = kShortVectorLines};
}

// A stored count or guide entry of the reference vector lies outside it.
constexpr WorkerFailure qel_corrupt_vector_row(int ierror, int message) {
  return {.ierror = ierror, .message = message, .lines = kCorruptVectorLines, .code = QE_REF_VEC};
}

// The public routines' checks of MODE (0 .. 3) and M (>= 0), made before
// their worker is called: true when the argument passes, else QE_INT.
inline bool qel_mode_up_to_three(QelErrorRecord *fail, const char *routine, int mode) {
  return qel_check<QE_INT>(mode >= 0 && mode <= 3, fail, routine, "mode", mode, "0 <= mode <= 3");
}

inline bool qel_m_not_negative(QelErrorRecord *fail, const char *routine, int m) {
  return qel_check<QE_INT>(m >= 0, fail, routine, "m", m, "m >= 0");
}

}  // namespace qel
