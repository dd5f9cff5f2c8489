#include "config/atomic_file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string ErrnoText(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

bool WriteAll(int fd, const std::string& contents) {
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t written = ::write(fd, contents.data() + done, contents.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& host_path, const std::string& contents,
                         std::string* error) {
  const std::string temp_path = host_path + ".tmp-" + std::to_string(::getpid());
  int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = ErrnoText("open");
    return false;
  }
  bool ok = WriteAll(fd, contents);
  if (!ok) *error = ErrnoText("write");
  if (ok && ::fsync(fd) != 0) {
    *error = ErrnoText("fsync");
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    *error = ErrnoText("close");
    ok = false;
  }
  if (ok && std::rename(temp_path.c_str(), host_path.c_str()) != 0) {
    *error = ErrnoText("rename");
    ok = false;
  }
  if (!ok) ::unlink(temp_path.c_str());
  return ok;
}
