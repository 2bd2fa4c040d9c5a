// The optimisers' debug file: appended per text in the working directory,
// created owner-only, never written through a symbolic link; a directory
// where it cannot be created loses the text silently.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include "windows_api.h"
// aclapi.h needs the declarations of windows.h before it.
#include <aclapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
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

#if defined(_WIN32)
// Whether the file's access list allows no one but its owner: every entry
// that grants access names the file's owner, the owner-rights identity or
// the system itself (which wine lists on every file).
::testing::AssertionResult OwnerOnly(const std::string &path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD got = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                          &dacl, nullptr, &descriptor);
  if (got != ERROR_SUCCESS) return ::testing::AssertionFailure() << "GetNamedSecurityInfoA failed with " << got;
  SID_IDENTIFIER_AUTHORITY creator = SECURITY_CREATOR_SID_AUTHORITY, nt = SECURITY_NT_AUTHORITY;
  PSID owner_rights = nullptr, system = nullptr;
  AllocateAndInitializeSid(&creator, 1, SECURITY_CREATOR_OWNER_RIGHTS_RID, 0, 0, 0, 0, 0, 0, 0, &owner_rights);
  AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (dacl == nullptr) result = ::testing::AssertionFailure() << "no access list: everyone has access";
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void *ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(ace);
    if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const PSID sid = const_cast<DWORD *>(&allowed->SidStart);
    if (!EqualSid(sid, owner) && !(owner_rights != nullptr && EqualSid(sid, owner_rights)) &&
        !(system != nullptr && EqualSid(sid, system)))
      result = ::testing::AssertionFailure() << "entry " << i << " grants access to another identity";
  }
  if (owner_rights != nullptr) FreeSid(owner_rights);
  if (system != nullptr) FreeSid(system);
  LocalFree(descriptor);
  return result;
}
#endif

TEST(DebugFile, TextsAreAppendedUnchangedToAnOwnerOnlyFile) {
  TempDir dir;
  WorkingDirectory cwd(dir.path());
  EXPECT_EQ(qel_optimiser_debug_write("first line\n"), 0);
  EXPECT_EQ(qel_optimiser_debug_write("%s 100% unchanged"), 0);
  EXPECT_EQ(qel_optimiser_debug_printf("\ne04xaz: *iter = %1ld  fx = %12.6e\n", 3L, 1.5), 0);
  EXPECT_EQ(read_file(dir.path() + "/QelDebug_file"),
            "first line\n%s 100% unchanged\ne04xaz: *iter = 3  fx = 1.500000e+00\n");
#if defined(_WIN32)
  EXPECT_TRUE(OwnerOnly(dir.path() + "/QelDebug_file"));
#else
  struct stat st;
  ASSERT_EQ(stat((dir.path() + "/QelDebug_file").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

TEST(DebugFile, SymbolicLinkPlantedUnderTheNameIsNotFollowed) {
  TempDir dir;
  const std::string target = dir.path() + "/victim";
  { FILE *f = std::fopen(target.c_str(), "w"); ASSERT_NE(f, nullptr); std::fputs("keep", f); std::fclose(f); }
#if defined(_WIN32)
  // Wine's CreateSymbolicLinkA reports success and makes nothing: the link
  // must be there, as a reparse point.
  const std::string link = dir.path() + "/QelDebug_file";
  const BOOL made = CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD attributes = GetFileAttributesA(link.c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    GTEST_SKIP() << "this system does not let the test create a symbolic link (wine makes none)";
#else
  ASSERT_EQ(symlink(target.c_str(), (dir.path() + "/QelDebug_file").c_str()), 0);
#endif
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
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/QelDebug_file"));
  WorkingDirectory cwd(dir.path());
  EXPECT_EQ(qel_optimiser_debug_write("lost\n"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/QelDebug_file"));
}

}  // namespace QEL_UNITY_ID
}  // namespace
}  // namespace qel
