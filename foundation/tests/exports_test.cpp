// libqel.dl exports exactly what its sources mark for export (the wrappers,
// the argument reader and the LAPACK error hook), and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "testing.h"

namespace {
namespace QEL_UNITY_ID {

TEST(Exports, SymbolListMatchesTheMarkedDefinitions) {
  const auto declared = qel::testing::exports_defined_in_sources(QEL_SOURCE_DIR);
  for (const auto &text : declared.unreadable) ADD_FAILURE() << "cannot read the marked definition " << text;
  const auto &expected = declared.names;
  // The reader must see the wrappers and the two exports that are not
  // wrappers (defined in foundation/host and linalg/interface).
  EXPECT_TRUE(expected.count("x02ajc_zudl"));
  EXPECT_TRUE(expected.count("__builtin_Zu_VaArg"));
  EXPECT_TRUE(expected.count("xerbla_"));

  // The export list that both platforms link with names exactly those.
  const auto listed = qel::testing::def_file_exports(QEL_SOURCE_DIR "/platform/libqel.def");
  for (const auto &name : expected) EXPECT_TRUE(listed.count(name)) << "platform/libqel.def lacks " << name;
  for (const auto &name : listed) EXPECT_TRUE(expected.count(name)) << "platform/libqel.def lists " << name;

  const auto actual = qel::testing::exported_symbols(QEL_LIBRARY_PATH);
  for (const auto &name : expected) EXPECT_TRUE(actual.count(name)) << "missing export " << name;
  for (const auto &name : actual) EXPECT_TRUE(expected.count(name)) << "unexpected export " << name;
}

// Every wrapper export is one call of a family of the host frame
// (foundation/host/zu_frame.h), and the families are noexcept
// (foundation/host/tests/host_frame_test.cpp): no C++ exception can leave
// an export into the C host.
TEST(Exports, EveryWrapperIsOneCallOfANoexceptFamily) {
  namespace fs = std::filesystem;
  const std::regex one_call(
      R"(\s*(return\s+|\(void\)\s*)?(qel::host::)?(no_argument|plain|worker_style|local_handle|complex_result|)"
      R"(intercepting|user_function|absent)\s*<[^;{}]*>\s*\(\s*(\w+\s*,\s*)?\w+\s*\)\s*;\s*)");
  // A body that calls a routine directly is refused.
  EXPECT_FALSE(std::regex_match(" return g01aac(x); ", one_call));
  EXPECT_TRUE(std::regex_match(" return plain<&g01aac, Slots>(a); ", one_call));
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(QEL_SOURCE_DIR); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path &p = it->path();
    if (it->is_directory()) {
      const std::string leaf = p.filename().string();
      if (leaf.starts_with("build") || leaf.starts_with(".") || leaf == "tests") it.disable_recursion_pending();
      continue;
    }
    if (p.extension() != ".cpp" || p.parent_path().filename() != "host") continue;
    std::ifstream in(p);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = text.find("QEL_EXPORT"); at != std::string::npos; at = text.find("QEL_EXPORT", at + 1)) {
      const std::size_t open = text.find('{', at);
      const std::size_t semicolon = text.find(';', at);
      if (open == std::string::npos || (semicolon != std::string::npos && semicolon < open)) continue;  // a declaration
      const std::size_t close = text.find('}', open);
      ASSERT_NE(close, std::string::npos) << p;
      const std::string body = text.substr(open + 1, close - open - 1);
      const std::string file = p.lexically_relative(QEL_SOURCE_DIR).generic_string();
      files.insert(file);
      EXPECT_TRUE(std::regex_match(body, one_call)) << file << ": " << text.substr(at, close + 1 - at);
    }
  }
  // The scan reaches the wrapper files.
  EXPECT_TRUE(files.count("foundation/host/x04_wrappers.cpp"));
  EXPECT_TRUE(files.count("basicstats/host/g01_wrappers.cpp"));
}

// The reader of the export list: statements, indented names and comments.
TEST(Exports, DefFileReaderTakesTheNamesUnderExports) {
  qel::testing::TempDir root;
  const std::string path = root.file("list.def");
  std::ofstream(path) << "; EXPORTS in a comment\n"
                         "LIBRARY libqel.dl\n"
                         "    not_an_export\n"
                         "EXPORTS\n"
                         "    one_zudl\n"
                         "\n"
                         "\ttwo_zudl ; a comment after a name\n"
                         "    ; three_zudl in a comment\n"
                         "    xerbla_\n"
                         "SECTIONS\n"
                         "    not_an_export_either\n";
  EXPECT_EQ(qel::testing::def_file_exports(path), (std::set<std::string>{"one_zudl", "two_zudl", "xerbla_"}));
}

// The reader on a small tree: markers in comments, strings and directives,
// declarations, attributes and definitions spread over lines; code outside
// the library is skipped.
TEST(Exports, ReaderFindsMarkedDefinitionsOnly) {
  qel::testing::TempDir root;
  auto write = [&](const std::string &relative, const std::string &text) {
    const auto path = std::filesystem::path(root.path()) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  };
  write("foundation/host/wrappers.cpp",
        "#define QEL_EXPORT extern \"C\" __attribute__((visibility(\"default\")))\n"
        "// QEL_EXPORT double in_a_comment_zudl(void *a) {}\n"
        "/* QEL_EXPORT double in_a_block_comment_zudl(void *a) {} */\n"
        "const char *text = \"QEL_EXPORT int in_a_string_zudl(void *a) {}\";\n"
        "QEL_EXPORT double one_zudl(void *a) { return 0; }\n"
        "QEL_EXPORT QelComplex *two_zudl(QelComplex *r,\n"
        "                                void *a)\n"
        "{ return r; }\n"
        "QEL_EXPORT void declared_only_zudl(void *a);\n"
        "QEL_EXPORT int unreadable_variable = 1;\n");
  write("linalg/interface/hook.cpp",
        "extern \"C\" __attribute__ (( visibility ( \"default\" ) )) void hook_(const char *s,\n"
        "    int n) noexcept {}\n"
        "extern \"C\" __attribute__((visibility(\"hidden\"))) void hidden_(void) {}\n");
  write("foundation/tests/some_test.cpp", "QEL_EXPORT int test_only_zudl(void *a) { return 0; }\n");
  write("platform/zu/zu.cpp", "extern \"C\" __attribute__((visibility(\"default\"))) void Zu_VaEnd(void *) {}\n");
  write("examples/demo.cpp", "QEL_EXPORT int demo_zudl(void *a) { return 0; }\n");

  const auto found = qel::testing::exports_defined_in_sources(root.path());
  EXPECT_EQ(found.names, (std::set<std::string>{"one_zudl", "two_zudl", "hook_"}));
  ASSERT_EQ(found.unreadable.size(), 1u);
  EXPECT_EQ(found.unreadable[0], "foundation/host/wrappers.cpp: QEL_EXPORT int unreadable_variable = 1;");
}

}  // namespace QEL_UNITY_ID
}  // namespace
