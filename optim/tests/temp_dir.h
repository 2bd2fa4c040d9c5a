// A temporary directory for a test, removed with its files at the end, and
// a guard that makes it the working directory for a while.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qel {

class TempDir {
 public:
  TempDir() {
    // mkdtemp fills in the XXXXXX in place. If it fails, path_ stays empty, path() returns "" and
    // the destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "qel_optim_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // Gives the owner full rights on the top directory again before removing it, so it can be
    // emptied even if a test took them away. Errors go to ec, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

class WorkingDirectory {
 public:
  // Saves the old directory before changing it. The change throws if dir cannot be entered, and
  // the destructor puts the old directory back.
  explicit WorkingDirectory(const std::string &dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDirectory() {
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
  }
  WorkingDirectory(const WorkingDirectory &) = delete;
  WorkingDirectory &operator=(const WorkingDirectory &) = delete;

 private:
  std::filesystem::path saved_;
};

// A file that cannot be opened gives the same empty string as an empty file.
inline std::string slurp(const std::string &path) {
  std::string out;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

}  // namespace qel
