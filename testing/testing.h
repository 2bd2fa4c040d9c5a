// Helpers shared by the tests: the library loaded as the host loads it, the
// list of its exports, and capture of the standard streams.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "zu.h"

namespace qel::testing {

// libqel.dl, loaded once per test process through the stand-in host.
zu::Library &library();

// The names that a shared library exports: the dynamic symbols it defines
// (Linux), the names of its export table (a Windows DLL).
std::set<std::string> exported_symbols(const std::string &path);

// The names listed under EXPORTS in a module-definition file (the export
// list of libqel.dl, platform/libqel.def).
std::set<std::string> def_file_exports(const std::string &path);

// The functions that the library's sources define for export: every
// function definition marked QEL_EXPORT or
// __attribute__((visibility("default"))) in the sources below `root` that go
// into libqel.dl (tests, the stand-in host libzu, these helpers, examples,
// benchmarks, tools and build trees are skipped).  A marked definition whose
// name cannot be read lands in `unreadable` as "file: text", so that a
// definition the reader does not understand is never silently left out.
struct SourceExports {
  std::set<std::string> names;
  std::vector<std::string> unreadable;
};
SourceExports exports_defined_in_sources(const std::string &root);

// A fresh directory for the files of one test, removed with everything in
// it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const;

 private:
  std::string path_;
};

// The whole content of a file ("" when it does not exist), read as text:
// on Windows the system's line end "\r\n" reads as "\n", as the library's
// files are written in text mode there.
std::string read_file(const std::string &path);

// Captures what is written on a standard stream (by file descriptor, so
// printf, fprintf and write all count) between construction and text().
// The text reads as read_file() reads a file: "\n" ends each line on both
// platforms.
class Capture {
 public:
  explicit Capture(int fd);
  ~Capture();
  Capture(const Capture &) = delete;
  Capture &operator=(const Capture &) = delete;
  std::string text();  // stops the capture and returns what was written

 private:
  int fd_;
  int saved_ = -1;
  std::string path_;
  bool done_ = false;
  std::string text_;
};

// Makes every later write on the C runtime's descriptor `fd` fail, as a
// full disk would: the full device /dev/full on Linux; on Windows, which
// has no such device, a descriptor open for reading only.  For death
// tests' children, whose standard output may be left so.
void refuse_writes(int fd);

// The end of a death test's child that calls abort(): killed by SIGABRT
// on POSIX systems; on Windows abort() ends the process with exit code 3.
#if defined(_WIN32)
inline ::testing::ExitedWithCode Aborted() { return ::testing::ExitedWithCode(3); }
#else
inline ::testing::KilledBySignal Aborted() { return ::testing::KilledBySignal(SIGABRT); }
#endif

}  // namespace qel::testing
