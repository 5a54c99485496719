/*
 * Opens append-only regular files, writes to them in full and answers questions about size and
 * free space. Open yields the descriptor that the other calls take, and the caller closes it.
 */
#include "platform/core/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fl::appendfile {

// `reason` must not be null here, unlike in WriteAll.
int Open(const std::filesystem::path& path, std::string* reason) {
  // O_NONBLOCK makes opening a FIFO without a reader fail instead of waiting.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    const int err = errno;
    *reason = err == ELOOP ? std::string("it is a symbolic link") : std::string(std::strerror(err));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *reason = "it is not a regular file";
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, std::string_view text, std::string* reason) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing is a failure too, or the loop might never end.
    if (n <= 0) {
      if (reason) *reason = n < 0 ? std::string(std::strerror(errno)) : std::string("nothing written");
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

long long Size(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

bool RoomOnDisk(int fd, long long keepFree) {
  struct statvfs vfs {};
  if (::fstatvfs(fd, &vfs) != 0) return true;
  // Counts blocks open to ordinary users: 1000 blocks of 4096 bytes make 4,096,000.
  return static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize) >= keepFree;
}

std::filesystem::path OlderGeneration(const std::filesystem::path& path) {
  return std::filesystem::path(path.string() + ".1");
}

}  // namespace fl::appendfile
