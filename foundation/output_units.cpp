// Output units: the unit table, the attaching of named files to free units
// (x04acy with X04ACZ and X04ACF) and their detaching (X04ADF).
#include "foundation/output_units.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "foundation/services.h"
#include "foundation/worker_frame.h"
#include "foundation/workspace.h"

namespace qel {

namespace {

// A unit's connection: Free units have nothing attached, the three standard states stand for the
// process streams, and only File holds a stream opened here; writable is false only for a file
// opened for reading (mode 0).
struct Unit {
  enum class State { Free, StandardInput, StandardOutput, StandardError, File };
  State state = State::Free;
  std::FILE *file = nullptr;
  bool writable = false;
};

// io_lock guards every read and change of units; attach_lock is held separately by x04acy so that
// finding a free unit and opening a file on it happen as one step.
struct UnitTable {
  std::recursive_mutex io_lock;
  std::recursive_mutex attach_lock;
  std::array<Unit, kHighestUnit + 1> units;

  UnitTable() { preconnect(); }
  // Units 0, 5 and 6 start connected to the standard streams; every other unit starts free, and
  // the search for a free unit starts at 10.
  void preconnect() {
    units[0].state = Unit::State::StandardError;
    units[5].state = Unit::State::StandardInput;
    units[6].state = Unit::State::StandardOutput;
  }
};

// Built on first use and never destroyed, so that a unit written to while
// the process ends (a hard failure) still finds its table and locks.
UnitTable &table() {
  alignas(UnitTable) static unsigned char storage[sizeof(UnitTable)];
  // Placement new into static storage means the destructor never runs.
  static UnitTable *t = new (storage) UnitTable;
  return *t;
}

bool exists(int unit) { return unit >= 0 && unit <= kHighestUnit; }

}  // namespace

// Always returns true; an out-of-range unit is reported as absent and not connected, and a
// preconnected standard stream counts as connected.
bool qel_unit_inquire(int unit, bool *is_present, bool *connected) {
  UnitTable &t = table();
  std::lock_guard<std::recursive_mutex> guard(t.io_lock);
  *is_present = exists(unit);
  *connected = *is_present && t.units[static_cast<std::size_t>(unit)].state != Unit::State::Free;
  return true;
}

bool qel_unit_open(int unit, const char *name, std::size_t length, int mode) {
  // Indexed by mode: 0 reads, 1 writes (truncating), 2 appends.
  static constexpr const char *kModes[] = {"r", "w", "a"};
  if (mode < 0 || mode > 2 || name == nullptr || length == 0) return false;
  // The name as a terminated text for the open.
  Workspace<char> path(static_cast<std::int64_t>(length) + 1);
  if (!path) return false;
  std::memcpy(path.get(), name, length);
  path[static_cast<std::ptrdiff_t>(length)] = '\0';
  UnitTable &t = table();
  std::lock_guard<std::recursive_mutex> guard(t.io_lock);
  if (!exists(unit)) return false;
  Unit &u = t.units[static_cast<std::size_t>(unit)];
  // A unit already connected keeps its connection: a file is attached only
  // to a free unit.
  if (u.state != Unit::State::Free) return false;
  std::FILE *f = std::fopen(path.get(), kModes[mode]);
  if (f == nullptr) return false;
  u.state = Unit::State::File;
  u.file = f;
  u.writable = mode != 0;
  return true;
}

bool qel_unit_close(int unit) {
  UnitTable &t = table();
  std::lock_guard<std::recursive_mutex> guard(t.io_lock);
  if (!exists(unit)) return false;
  Unit &u = t.units[static_cast<std::size_t>(unit)];
  // Closing a free or standard unit succeeds and changes nothing, so the standard streams are
  // never closed here.
  if (u.state != Unit::State::File) return true;
  bool ok = std::fclose(u.file) == 0;
  // The unit becomes free again even when fclose fails.
  u = Unit{};
  return ok;
}

// Writes the text and a newline, then flushes; lines for absent, free, input or read-only units
// are dropped without any report.
void qel_unit_write_line(int unit, const char *text, std::size_t length) {
  UnitTable &t = table();
  std::lock_guard<std::recursive_mutex> guard(t.io_lock);
  if (!exists(unit)) return;
  const Unit &u = t.units[static_cast<std::size_t>(unit)];
  std::FILE *f = nullptr;
  switch (u.state) {
    case Unit::State::StandardOutput:
      f = stdout;
      break;
    case Unit::State::StandardError:
      f = stderr;
      break;
    case Unit::State::File:
      f = u.writable ? u.file : nullptr;
      break;
    default:
      break;
  }
  if (f == nullptr) return;
  if (length > 0) std::fwrite(text, 1, length, f);
  std::fputc('\n', f);
  std::fflush(f);
}

// Preconnected units keep their state; every file unit is closed and freed, with fclose failures
// ignored.
void qel_unit_close_all() {
  UnitTable &t = table();
  std::lock_guard<std::recursive_mutex> guard(t.io_lock);
  std::fflush(stdout);
  std::fflush(stderr);
  for (Unit &u : t.units) {
    if (u.state == Unit::State::File) std::fclose(u.file);
    if (u.state == Unit::State::File) u = Unit{};
  }
}

std::recursive_mutex &qel_attach_lock() { return table().attach_lock; }

void qel_prepare_output_units() { (void)table(); }

void qel_reset_output_units_for_testing() {
  qel_unit_close_all();
  int six = 6;
  int one = 1;
  qel_error_unit(&one, &six);
  qel_advisory_unit(1, &six);
}

// ---------------------------------------------------------------------------
// By-reference workers of the unit table.

namespace {

// Each entry pairs an ifail value with the message number that fail_message selects and that
// message's format text.
constexpr WorkerFailure kX04aczFailures[] = {
    {.ierror = 1, .message = 99998, .lines = "(' ** Unit ',I16,' does not exist.')"},
};

constexpr WorkerFailure kX04acfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** On entry, MODE is out of range: MODE = ',I16,'.')"},
    {.ierror = 2, .message = 99997, .lines = "(' ** Unable to open \"',A,'\" for reading on channel ',I16,'.')"},
    {.ierror = 3, .message = 99998, .lines = "(' ** Unable to open \"',A,'\" for writing on channel ',I16,'.')"},
    {.ierror = 4, .message = 99996, .lines = "(' ** Unable to open \"',A,'\" for appending on channel ',I16,'.')"},
};

constexpr WorkerFailure kX04adfFailures[] = {
    {.ierror = 1, .message = 99999, .lines = "(' ** Unable to close file associated with channel ',I16,'.')"},
};

}  // namespace

// Returns the lowest unit from 10 upward that exists and is not connected; with 10 and 11 attached
// it gives 12. Running past kHighestUnit reports message 99998 for that unit and returns -1.
void X04ACZ(int *unit, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kX04aczFailures> frame("X04ACZ", errbuf, errbuf_len);
  int k = 10;
  for (;; ++k) {
    bool present = false;
    bool connected = false;
    if (!qel_unit_inquire(k, &present, &connected) || !present) {
      frame.fail_message<99998>(k);
      break;
    }
    if (!connected) break;
  }
  *unit = frame.failed() ? -1 : k;
  frame.finish(ifail);
}

void X04ACF(int *unit, const char *filename, int filename_len, int *mode, char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kX04acfFailures> frame("X04ACF", errbuf, errbuf_len);
  if (*mode < 0 || *mode > 2) {
    frame.fail_message<99999>(*mode);
  } else {
    bool present = false;
    bool connected = false;
    // qel_unit_inquire always returns true here; qel_unit_open itself refuses an absent or
    // connected unit. The name passes through qel_trimmed_length before the open.
    const bool ok = qel_unit_inquire(*unit, &present, &connected) &&
                    qel_unit_open(*unit, filename, qel_trimmed_length(filename, filename_len), *mode);
    if (!ok) {
      // A long name is cut at the end of the record.
      const std::string_view name(filename != nullptr ? filename : "",
                                  filename != nullptr && filename_len > 0 ? static_cast<std::size_t>(filename_len)
                                                                          : 0);
      // The message is chosen by mode: 99997 for reading, 99998 for writing, 99996 for appending.
      if (*mode == 0) frame.fail_message<99997>(name, *unit);
      if (*mode == 1) frame.fail_message<99998>(name, *unit);
      if (*mode == 2) frame.fail_message<99996>(name, *unit);
    }
  }
  frame.finish(ifail);
}

void X04ADF(int *unit, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kX04adfFailures> frame("X04ADF", errbuf, errbuf_len);
  if (!qel_unit_close(*unit)) frame.fail_message<99999>(*unit);
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

// ---------------------------------------------------------------------------
// Public routines.

extern "C" void x04aaf_f(int iflag, int *unit) {
  // For iflag 0, reports 6, the unit preconnected to standard output; any other iflag leaves *unit
  // unchanged.
  if (iflag == 0 && unit != nullptr) *unit = 6;
}

extern "C" void x04acy(const char *filename, int mode, int *unit, QelErrorRecord *fail) {
  constexpr const char *kName = "x04acy";
  // Held across X04ACZ and X04ACF so that two callers cannot both pick the same free unit.
  std::lock_guard<std::recursive_mutex> guard(qel_attach_lock());
  qel_clear_record(fail);
  if (unit == nullptr) {
    qel_report<QE_BAD_PARAM>(fail, kName, "unit");
    return;
  }
  bool ok = false;
  // A null or empty name is never opened and ends in the QE_NOT_WRITE_FILE report below.
  if (filename != nullptr && filename[0] != '\0') {
    QelCodedError errbuf = {};
    int ifail = 1;
    X04ACZ(unit, errbuf, kCodedErrorLength, &ifail);
    if (ifail == 0) {
      int length = static_cast<int>(std::strlen(filename));
      int m = mode;
      ifail = 1;
      X04ACF(unit, filename, length, &m, errbuf, kCodedErrorLength, &ifail);
      ok = ifail == 0;
    }
  }
  // The worker's message in errbuf is dropped; the record names only the file. qel_report_success
  // then acts only if no failure was recorded.
  if (!ok) qel_report<QE_NOT_WRITE_FILE>(fail, kName, filename);
  qel_report_success(kName, fail);
}
