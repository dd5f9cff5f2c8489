#include "config/atomic_file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR;
constexpr int kNameAttempts = 16;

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

// The permission bits the new file takes: those of the regular file it replaces, else owner read
// and write.
mode_t ModeFor(const std::string& host_path) {
  struct stat existing {};
  if (::stat(host_path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    return existing.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
  }
  return kNewFileMode;
}

// Creates a file of a fresh name beside `host_path`, as mkstemp does: never an existing file and
// never through a link. -1 with errno set when no name could be taken.
int CreateTemporaryFile(const std::string& host_path, std::string& temp_path) {
  std::random_device random;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof(suffix), "%08x", static_cast<unsigned>(random()));
    temp_path = host_path + ".tmp-" + suffix;
    const int fd = ::open(temp_path.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string FolderOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::string& host_path, const std::string& contents,
                         std::string* error) {
  const mode_t mode = ModeFor(host_path);
  std::string temp_path;
  const int fd = CreateTemporaryFile(host_path, temp_path);
  if (fd < 0) {
    *error = ErrnoText("open");
    return false;
  }
  // The creation mask may have cleared bits of the old mode.
  bool ok = ::fchmod(fd, mode) == 0;
  if (!ok) *error = ErrnoText("fchmod");
  if (ok && !WriteAll(fd, contents)) {
    *error = ErrnoText("write");
    ok = false;
  }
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
  if (!ok) {
    ::unlink(temp_path.c_str());
    return false;
  }
  SyncFolder(FolderOf(host_path));
  return true;
}
