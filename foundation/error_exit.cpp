// The workers' error exits, the line writers they print with, and the
// error-message and advisory units.
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "foundation/output_units.h"
#include "foundation/worker.h"

namespace qel {

namespace {

// The error-message unit: 6 until qel_error_unit is called with flag 1. The atomic makes
// concurrent reads and writes of the number itself free of data races; relaxed order ties it to no
// other data.
std::atomic<int> g_error_unit{6};
// The advisory unit, kept apart from the error unit and read or set only through
// qel_advisory_unit; no exit in this file prints to it.
std::atomic<int> g_advisory_unit{6};

// Both exit lines are printed with sizeof minus one, so the terminating NUL is never part of the
// record.
constexpr char kSoftLine[] = " ** QEL soft failure - control returned";
constexpr char kHardLine[] = " ** QEL hard failure - execution terminated";
// The by-reference abnormal-exit line is built in a buffer of exactly this many characters with no
// NUL; qel_fortran_write pads it with blanks to the full 72.
constexpr int kExitLineLength = 72;

// Zero and negative lengths become 0, so a bad length gives an empty name or a zero step rather
// than a huge size_t.
std::size_t checked_length(int length) { return length > 0 ? static_cast<std::size_t>(length) : 0; }

// The end of a by-reference hard failure: output flushed, files closed, and
// the process ends with a status that tells the parent it failed.
[[noreturn]] void hard_stop() {
  qel_unit_close_all();
  std::exit(1);
}

// Start of the by-reference exits: applies the print rule, takes the
// error-message unit and prints the records.  False when the exit returns
// IERROR now (nothing to print, or IFAIL -13 after the records).
bool start_by_reference(const int *ifail, const int *nrec, const char *records, int rec_len, int *unit) {
  // When the IFAIL value prints nothing, this returns before the unit is fetched, and the caller
  // returns IERROR silently.
  if (!qel_ifail_prints(*ifail)) return false;
  const int flag = 0;
  // Flag 0 reads the unit; 1 would set it.
  qel_error_unit(&flag, unit);
  // The records are printed before the -13 test, so IFAIL = -13 shows the message but neither the
  // exit line nor the soft or hard line.
  qel_print_lines_f(unit, nrec, records, rec_len);
  return *ifail != -13;
}

// End of the by-reference exits: the abnormal-exit line (a 72-column
// record), then the soft line, or the hard line and the end of the process.
void finish_by_reference(const int *ifail, const int *unit, const char (&line)[kExitLineLength]) {
  qel_print_line_f(unit, line, kExitLineLength);
  // Soft failures return to the caller after the soft line; anything else ends the process in
  // hard_stop.
  if (qel_ifail_is_soft(*ifail)) {
    qel_print_line_f(unit, kSoftLine, static_cast<int>(sizeof kSoftLine - 1));
    return;
  }
  qel_print_line_f(unit, kHardLine, static_cast<int>(sizeof kHardLine - 1));
  hard_stop();
}

// Soft or hard line of the by-value exits; a hard failure returns.
void finish_by_value(int ifail, int unit) {
  if (qel_ifail_is_soft(ifail)) {
    qel_print_line(unit, kSoftLine, static_cast<int>(sizeof kSoftLine - 1));
  } else {
    qel_print_line(unit, kHardLine, static_cast<int>(sizeof kHardLine - 1));
    qel_stop();
  }
}

}  // namespace

bool qel_ifail_prints(int ifail) {
  // Among negative values only -1 and -13 print. A positive value prints when its tens digit is
  // nonzero: 10 and 111 print, 1 and 101 do not.
  if (ifail == -1 || ifail == 0 || ifail == -13) return true;
  // With 0 excluded here, ifail 0 reaches this test only through the line above.
  return ifail > 0 && (ifail / 10) % 10 != 0;
}

// The last digit decides: 1, 11 and -1 are soft (C++ gives -11 % 10 == -1), 0 and 10 are hard.
bool qel_ifail_is_soft(int ifail) { return ifail % 10 == 1 || ifail % 10 == -1; }

void qel_stop() {}

// ---------------------------------------------------------------------------
// Line writers

void qel_print_line(int unit, const char *text, int length) {
  // Only the sign of the unit matters: a negative unit prints nothing, and any other number writes
  // to stdout, flushed after every line.
  if (unit < 0) return;
  std::size_t n = qel_trimmed_length(text, length);
  if (n > 0) std::fwrite(text, 1, n, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void qel_print_line_f(const int *unit, const char *text, int length) {
  if (*unit < 0) return;
  std::size_t n = qel_trimmed_length(text, length);
  // A record that trims to nothing is still written, as one blank, so blank message lines keep
  // their place.
  if (n == 0) {
    qel_unit_write_line(*unit, " ", 1);
  } else {
    qel_unit_write_line(*unit, text, n);
  }
}

void qel_print_lines_f(const int *unit, const int *n, const char *records, int length) {
  std::size_t step = checked_length(length);
  // The records lie end to end, each `length` characters long, record i starting at i times
  // length.
  for (int i = 0; i < *n; ++i) qel_print_line_f(unit, records + static_cast<std::size_t>(i) * step, length);
}

void qel_print_formatted_f(int unit, const char *format, std::initializer_list<FortranItem> items) noexcept {
  // Only bad_alloc is caught: the lines built so far are not printed, since printing starts after
  // all are built.
  try {
    for (const std::string &line : qel_fortran_lines(format, items)) {
      qel_print_line_f(&unit, line.data(), static_cast<int>(line.size()));
    }
  } catch (const std::bad_alloc &) {
    // The lines could not be built: nothing more is printed.
  }
}

// ---------------------------------------------------------------------------
// Units

void qel_error_unit(const int *iflag, int *unit) {
  // Flag 0 reads, flag 1 stores; any other flag leaves both the unit and the stored value
  // untouched.
  if (*iflag == 0) {
    *unit = g_error_unit.load(std::memory_order_relaxed);
  } else if (*iflag == 1) {
    g_error_unit.store(*unit, std::memory_order_relaxed);
  }
}

void qel_advisory_unit(int iflag, int *unit) {
  if (iflag == 0) {
    *unit = g_advisory_unit.load(std::memory_order_relaxed);
  } else if (iflag == 1) {
    g_advisory_unit.store(*unit, std::memory_order_relaxed);
  }
}

// ---------------------------------------------------------------------------
// Exits

int qel_error_exit(int ifail, int ierror, const char *name, int nrec, const char *text, int, int) {
  // A zero IERROR returns at once, whatever IFAIL asks for.
  if (ierror == 0) return 0;
  if (!qel_ifail_prints(ifail)) return ierror;
  int unit = 0;
  x04aaf_f(0, &unit);
  // NREC serves only as a switch: the whole text goes out as one line, whatever its count.
  if (nrec != 0 && text != nullptr) qel_print_line(unit, text, static_cast<int>(std::strlen(text)));
  if (ifail == -13) return ierror;
  char line[512];
  // IERROR is widened to int64 for PRId64 in six columns, so 2 shows as "IFAIL =     2"; a null
  // name prints as empty.
  std::snprintf(line, sizeof line, " ** ABNORMAL EXIT from QEL Library routine %s: IFAIL =%6" PRId64 " **",
                name != nullptr ? name : "", static_cast<std::int64_t>(ierror));
  qel_print_line(unit, line, static_cast<int>(std::strlen(line)));
  finish_by_value(ifail, unit);
  return ierror;
}

int qel_error_exit_f(const int *ifail, const int *ierror, const char *name, int name_len, const int *nrec,
                     const char *records, int rec_len) {
  if (*ierror == 0) return 0;
  int unit = 0;
  if (!start_by_reference(ifail, nrec, records, rec_len, &unit)) return *ierror;
  // One 72-column record: a longer line is cut at 72 characters by qel_fortran_write.
  char line[kExitLineLength];
  qel_fortran_write(line, kExitLineLength, 1, "(' ** ABNORMAL EXIT from QEL Library routine ',A,': IFAIL =',I6)",
                    {std::string_view(name, checked_length(name_len)), *ierror});
  finish_by_reference(ifail, &unit, line);
  return *ierror;
}

int qel_error_exit_named(int ifail, int ierror, const char *name, const char *variable, int nrec,
                         const char *text, int, int, int) {
  if (ierror == 0) return 0;
  std::size_t variable_length =
      variable != nullptr ? qel_trimmed_length(variable, static_cast<int>(std::strlen(variable))) : 0;
  if (!qel_ifail_prints(ifail)) return ierror;
  int unit = 0;
  x04aaf_f(0, &unit);
  if (nrec != 0 && text != nullptr) {
    // Unlike qel_error_exit, this message text goes to stderr, not to the unit's stdout.
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
  }
  if (ifail == -13) return ierror;
  char line[512];
  const char *routine = name != nullptr ? name : "";
  if (variable_length > 0) {
    // %6.6s pads or cuts the routine name to exactly six characters. The variable is printed in
    // full; its trimmed length only decides whether it appears at all.
    std::snprintf(line, sizeof line, " ** ABNORMAL EXIT from QEL Library routine %6.6s: %s = %6" PRId64, routine,
                  variable, static_cast<std::int64_t>(ierror));
  } else {
    std::snprintf(line, sizeof line, " ** ABNORMAL EXIT from QEL Library routine %6.6s", routine);
  }
  qel_print_line(unit, line, static_cast<int>(std::strlen(line)));
  finish_by_value(ifail, unit);
  return ierror;
}

int qel_error_exit_named_f(const int *ifail, const int *ierror, const char *name, int name_len,
                           const char *variable, int variable_len, const int *nrec, const char *records,
                           int rec_len) {
  if (*ierror == 0) return 0;
  std::size_t variable_length = qel_trimmed_length(variable, variable_len);
  int unit = 0;
  if (!start_by_reference(ifail, nrec, records, rec_len, &unit)) return *ierror;
  char line[kExitLineLength];
  // The whole given length of the name is written, not cut to six characters as in the by-value
  // exit.
  std::string_view routine(name, checked_length(name_len));
  if (variable_length > 0) {
    qel_fortran_write(line, kExitLineLength, 1,
                      "(' ** ABNORMAL EXIT from QEL Library routine ',A,': ',A,' =',I6)",
                      {routine, std::string_view(variable, variable_length), *ierror});
  } else {
    qel_fortran_write(line, kExitLineLength, 1, "(' ** ABNORMAL EXIT from QEL Library routine ',A)", {routine});
  }
  finish_by_reference(ifail, &unit, line);
  return *ierror;
}

}  // namespace qel
