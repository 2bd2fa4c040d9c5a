// Appending to a named file on Windows without following a reparse point
// (a symbolic link or junction in its place is refused, as a symbolic link
// is on Linux), created with access for its owner alone, and written in
// text mode as the library's other files are.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "platform/platform.h"

namespace qel::platform {

namespace {

// The rights of the user the process runs as, alone and not inherited from
// the directory: a protected access list with one entry, full access for
// that user's identity.  (The well-known "owner rights" identity would say
// the same on Windows, but wine does not know it and gives such a file to
// no one, so that not even its owner can delete it.)
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    const BOOL got = GetTokenInformation(token, TokenUser, user_, sizeof user_, &size);
    CloseHandle(token);
    if (!got) return;
    const PSID sid = reinterpret_cast<TOKEN_USER *>(user_)->User.Sid;
    if (!InitializeAcl(reinterpret_cast<ACL *>(acl_), sizeof acl_, ACL_REVISION) ||
        !AddAccessAllowedAce(reinterpret_cast<ACL *>(acl_), ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, reinterpret_cast<ACL *>(acl_), FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
      return;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    made_ = true;
  }
  OwnerOnly(const OwnerOnly &) = delete;
  OwnerOnly &operator=(const OwnerOnly &) = delete;
  // Null when the descriptor could not be made: the file then gets the
  // directory's default access.
  SECURITY_ATTRIBUTES *attributes() { return made_ ? &attributes_ : nullptr; }

 private:
  // The user's identity (at most SECURITY_MAX_SID_SIZE bytes after the
  // TOKEN_USER head) and an access list of one entry for it.
  alignas(TOKEN_USER) unsigned char user_[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
  alignas(ACL) unsigned char acl_[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE] = {};
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool made_ = false;
};

}  // namespace

int append_private_file(const char *name, const char *text, std::size_t size) {
  OwnerOnly owner_only;
  // FILE_FLAG_OPEN_REPARSE_POINT opens a reparse point itself instead of
  // what it points to; such a file is then refused.
  const HANDLE h = CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, owner_only.attributes(),
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(h);
    return -1;
  }
  // A text-mode descriptor on the handle: each newline is written as the
  // system's line end.  The descriptor owns the handle from here on.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_TEXT | _O_WRONLY);
  if (fd < 0) {
    CloseHandle(h);
    return -1;
  }
  int result = 0;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t left = size - done;
    const unsigned int chunk = left > 0x40000000U ? 0x40000000U : static_cast<unsigned int>(left);
    const int w = _write(fd, text + done, chunk);
    if (w <= 0) {
      result = -2;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  if (_close(fd) != 0) result = -2;
  return result;
}

}  // namespace qel::platform
