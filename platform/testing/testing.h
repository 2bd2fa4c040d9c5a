// Helpers shared by the tests: the library loaded as the host loads it, the
// list of its exports, and capture of the standard streams.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "zu.h"

namespace qel::testing {

// libqel.dl, loaded once per test process through the stand-in host.
zu::Library &library();

// The dynamic symbols that a shared object defines.
std::set<std::string> exported_symbols(const std::string &path);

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

// The whole content of a file ("" when it does not exist).
std::string read_file(const std::string &path);

// Captures what is written on a standard stream (by file descriptor, so
// printf, fprintf and write all count) between construction and text().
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

}  // namespace qel::testing
