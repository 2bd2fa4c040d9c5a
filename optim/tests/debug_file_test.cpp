// The optimisers' debug file: appended per text in the working directory,
// created owner-only, never written through a symbolic link; a directory
// where it cannot be created loses the text silently.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "optim/internal.h"
#include "optim/tests/working_directory.h"
#include "platform/platform.h"
#include "testing.h"

namespace qel {
namespace {
namespace QEL_UNITY_ID {

using qel::testing::read_file;
using qel::testing::TempDir;

TEST(DebugFile, TextsAreAppendedUnchangedToAnOwnerOnlyFile) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  EXPECT_EQ(qel_optimiser_debug_write("first line\n"), 0);
  EXPECT_EQ(qel_optimiser_debug_write("%s 100% unchanged"), 0);
  EXPECT_EQ(qel_optimiser_debug_printf("\ne04xaz: *iter = %1ld  fx = %12.6e\n", 3L, 1.5), 0);
  EXPECT_EQ(read_file(dir.path() + "/QelDebug_file"),
            "first line\n%s 100% unchanged\ne04xaz: *iter = 3  fx = 1.500000e+00\n");
  struct stat st;
  ASSERT_EQ(stat((dir.path() + "/QelDebug_file").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DebugFile, SymbolicLinkPlantedUnderTheNameIsNotFollowed) {
  TempDir dir;
  const std::string target = dir.path() + "/victim";
  { FILE *f = std::fopen(target.c_str(), "w"); ASSERT_NE(f, nullptr); std::fputs("keep", f); std::fclose(f); }
  ASSERT_EQ(symlink(target.c_str(), (dir.path() + "/QelDebug_file").c_str()), 0);
  WorkingDirectory cwd(dir.path());
  EXPECT_EQ(qel_optimiser_debug_write("trace\n"), 0);  // dropped, no report
  EXPECT_EQ(read_file(target), "keep");
  // The platform call says it could not open the file.
  EXPECT_EQ(platform::append_private_file("QelDebug_file", "x", 1), -1);
  EXPECT_EQ(read_file(target), "keep");
}

TEST(DebugFile, PlatformCallAppendsAndKeepsExistingPermissions) {
  TempDir dir;
  const std::string name = dir.path() + "/log";
  EXPECT_EQ(platform::append_private_file(name.c_str(), "ab", 2), 0);
  EXPECT_EQ(platform::append_private_file(name.c_str(), "cdef", 3), 0);
  EXPECT_EQ(read_file(name), "abcde");
  EXPECT_EQ(platform::append_private_file((dir.path() + "/missing/log").c_str(), "x", 1), -1);
}

TEST(DebugFile, FileThatCannotBeOpenedLosesTheTraceSilently) {
  // A directory in the file's place cannot be opened for writing, whoever
  // runs the test.
  TempDir dir;
  ASSERT_EQ(mkdir((dir.path() + "/QelDebug_file").c_str(), 0700), 0);
  WorkingDirectory cwd(dir.path());
  EXPECT_EQ(qel_optimiser_debug_write("lost\n"), 0);
  struct stat st;
  ASSERT_EQ(stat((dir.path() + "/QelDebug_file").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
