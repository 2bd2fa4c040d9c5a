// A guard that makes a directory the working directory of the test process
// for a while, for the tests of the debug file, which the optimisers write
// in the current directory.
#pragma once

#include <filesystem>
#include <string>

namespace qel {

class WorkingDirectory {
 public:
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

}  // namespace qel
