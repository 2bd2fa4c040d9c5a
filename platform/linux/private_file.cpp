/*
 * Appends text to a file with one open, a write loop and a close, mapping failures to -1 or -2.
 */
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

#include "platform/platform.h"

namespace qel::platform {

int append_private_file(const char *name, const char *text, std::size_t size) {
  int fd;
  do {
    // Retries an open interrupted by a signal.
    fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int result = 0;
  std::size_t done = 0;
  while (done < size) {
    // A partial write advances done and the loop writes the rest.
    ssize_t w = write(fd, text + done, size - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      result = -2;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  // A failed close turns even a full write into -2.
  if (close(fd) != 0) result = -2;
  return result;
}

}  // namespace qel::platform
