/*
 * Test helpers built on POSIX calls. They load the library once, read a shared object's exports
 * through nm, and collect lines from files found under a directory tree. They also make temporary
 * directories removed on destruction, and capture a file descriptor by pointing it at a temporary
 * file until text() or the destructor puts the original back.
 */
#include "testing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qel::testing {

zu::Library &library() {
  // Loaded on the first call only; the check on every call aborts the process, since no test can
  // run without the library.
  static zu::Library lib(QEL_LIBRARY_PATH_FOR_TESTS);
  if (!lib.ok()) {
    std::fprintf(stderr, "cannot load %s: %s\n", QEL_LIBRARY_PATH_FOR_TESTS, lib.error().c_str());
    std::abort();
  }
  return lib;
}

std::set<std::string> exported_symbols(const std::string &path) {
  std::set<std::string> out;
  std::string cmd = "nm -D --defined-only '" + path + "'";
  FILE *p = popen(cmd.c_str(), "r");
  // If nm cannot be started, the set is empty.
  if (p == nullptr) return out;
  char line[1024];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::istringstream in(line);
    std::string addr, type, name;
    // Lines with fewer than three fields are skipped.
    if (in >> addr >> type >> name) out.insert(name);
  }
  pclose(p);
  return out;
}

std::set<std::string> lines_of_files_named(const std::string &root, const std::string &name) {
  namespace fs = std::filesystem;
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto &p = it->path();
    if (it->is_directory()) {
      auto leaf = p.filename().string();
      // Build trees and hidden directories are not descended into.
      if (leaf == "build" || leaf.starts_with(".")) it.disable_recursion_pending();
      continue;
    }
    if (p.filename() != name) continue;
    std::ifstream f(p);
    std::string line;
    // Blank lines and lines starting with # are skipped; the set drops duplicates.
    while (std::getline(f, line))
      if (!line.empty() && line[0] != '#') out.insert(line);
  }
  return out;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qel_test_XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, hence the writable buffer.
  if (mkdtemp(tmpl.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string &name) const { return (std::filesystem::path(path_) / name).string(); }

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

Capture::Capture(int fd) : fd_(fd) {
  std::fflush(nullptr);
  char tmpl[] = "/tmp/qel_capture_XXXXXX";
  int tmp = mkstemp(tmpl);
  path_ = tmpl;
  // saved_ keeps the original target, fd_ is pointed at the temporary file, and tmp is closed
  // because fd_ now refers to it.
  saved_ = dup(fd_);
  dup2(tmp, fd_);
  close(tmp);
}

std::string Capture::text() {
  if (!done_) {
    // Flushing first gets buffered output into the file before fd_ is restored.
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
    std::ifstream f(path_, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    text_ = ss.str();
    // done_ makes later calls and the destructor return the stored text without touching
    // descriptors again.
    std::remove(path_.c_str());
    done_ = true;
  }
  return text_;
}

Capture::~Capture() { text(); }

}  // namespace qel::testing
