// include/qel.h reaches every public header: the C headers named qel_*.h in
// the subsystem directories and every header of the repository that they
// include.  (That they compile as C11 is checked during the build.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

namespace fs = std::filesystem;

// Directories that hold no public header.
bool outside_subsystems(const fs::path &dir, const fs::path &root) {
  static const std::set<std::string> outside = {"include", "platform", "tools", "examples", "bench", "scripts"};
  const auto leaf = dir.filename().string();
  return leaf.starts_with("build") || leaf.starts_with(".") || leaf == "tests" ||
         outside.count(dir.lexically_relative(root).generic_string());
}

// The name in a line `#include "name"` ("" for any other line).
std::string quoted_include(const std::string &line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return "";
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || line[i] != '"') return "";
  const std::size_t end = line.find('"', i + 1);
  return end == std::string::npos ? "" : line.substr(i + 1, end - i - 1);
}

// The repository files that `header` names in its #include "..." lines,
// looked up beside the header, from the repository root and from include/
// (headers outside the repository are left out).
std::vector<fs::path> included_headers(const fs::path &header, const fs::path &root) {
  std::vector<fs::path> out;
  std::ifstream in(header);
  std::string line;
  while (std::getline(in, line)) {
    const std::string name = quoted_include(line);
    if (name.empty()) continue;
    for (const fs::path &base : {header.parent_path(), root, root / "include"}) {
      const fs::path candidate = base / name;
      if (fs::is_regular_file(candidate)) {
        out.push_back(fs::weakly_canonical(candidate));
        break;
      }
    }
  }
  return out;
}

// `start` and everything it includes from the repository, transitively.
std::set<fs::path> closure(const std::vector<fs::path> &start, const fs::path &root) {
  std::set<fs::path> seen;
  std::vector<fs::path> todo;
  for (const auto &p : start) todo.push_back(fs::weakly_canonical(p));
  while (!todo.empty()) {
    const fs::path p = todo.back();
    todo.pop_back();
    if (!seen.insert(p).second) continue;
    for (const auto &q : included_headers(p, root)) todo.push_back(q);
  }
  return seen;
}

// The public headers that include/qel.h does not reach, relative to `root`.
std::set<std::string> public_headers_not_reached(const fs::path &root_in, std::size_t *public_count) {
  const fs::path root = fs::weakly_canonical(root_in);
  std::vector<fs::path> named;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory()) {
      if (outside_subsystems(it->path(), root)) it.disable_recursion_pending();
      continue;
    }
    const auto name = it->path().filename().string();
    if (name.starts_with("qel_") && it->path().extension() == ".h") named.push_back(it->path());
  }
  const auto public_headers = closure(named, root);
  const auto reached = closure({root / "include" / "qel.h"}, root);
  std::set<std::string> out;
  for (const auto &p : public_headers)
    if (!reached.count(p)) out.insert(p.lexically_relative(root).generic_string());
  *public_count = public_headers.size();
  return out;
}

TEST(PublicHeaders, QelHReachesEveryPublicHeader) {
  ASSERT_TRUE(fs::is_regular_file(fs::path(QEL_SOURCE_DIR) / "include" / "qel.h"));
  std::size_t count = 0;
  const auto missing = public_headers_not_reached(QEL_SOURCE_DIR, &count);
  EXPECT_GT(count, 0u);
  for (const auto &name : missing) ADD_FAILURE() << "include/qel.h does not reach the public header " << name;
}

// The walk on a small tree: a public header reached only through another,
// one included relative to include/, one beside its includer, and a public
// header (with the header it includes) that qel.h misses.
TEST(PublicHeaders, WalkNamesWhatQelHMisses) {
  qel::testing::TempDir dir;
  const fs::path root = dir.path();
  auto write = [&](const std::string &relative, const std::string &text) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  };
  write("include/qel.h", "#include \"a/qel_a.h\"\n#  include \"qel_extra.h\"\n#include <stdio.h>\n");
  write("include/qel_extra.h", "");
  write("a/qel_a.h", "#include \"a/codes.h\"\n#include \"qel_a2.h\"\n");
  write("a/codes.h", "#include \"zu.h\"\n");
  write("a/qel_a2.h", "");
  write("b/sub/qel_b.h", "#include \"b/sub/values.h\"\n");
  write("b/sub/values.h", "");
  write("b/tests/qel_test_helper.h", "");
  write("platform/qel_platform.h", "");

  std::size_t count = 0;
  const auto missing = public_headers_not_reached(root, &count);
  EXPECT_EQ(count, 5u);  // a/qel_a.h, a/codes.h, a/qel_a2.h, b/sub/qel_b.h, b/sub/values.h
  EXPECT_EQ(missing, (std::set<std::string>{"b/sub/qel_b.h", "b/sub/values.h"}));
}

}  // namespace QEL_UNITY_ID
}  // namespace
