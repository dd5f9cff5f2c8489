// The simulated drives as folders of the host.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

#include "platform/win/host_path.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/sim/win_sim.h"

namespace {

std::mutex g_mutex;
std::optional<std::filesystem::path> g_root;

// Named after the process id, so test processes running at the same time get separate disks.
std::filesystem::path DefaultRoot() {
  return std::filesystem::temp_directory_path() /
         ("orvel-win-disk-" + std::to_string(::getpid()));
}

}  // namespace

namespace win_host {

// Example: \\?\c:\Data\a.txt becomes c:/Data/a.txt and then root/C/Data/a.txt, while
// \\server\share\x becomes root/UNC/server/share/x. Paths with neither a drive nor a UNC prefix
// come back with only their slashes turned.
std::string ToHostPath(const std::string& windows_path) {
  std::string path = windows_path;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.rfind("//?/", 0) == 0) path.erase(0, 4);
  std::filesystem::path root = win_sim::DiskRoot();
  if (path.rfind("//", 0) == 0) {
    return (root / "UNC" / path.substr(2)).string();
  }
  if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    std::string drive(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
    // Leading slashes are dropped so that appending rest to root cannot replace root with an
    // absolute path; "C:" and "C:\" both map to root/C.
    std::string rest = path.substr(2);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    return rest.empty() ? (root / drive).string() : (root / drive / rest).string();
  }
  return path;
}

std::string ToHostPath(const std::wstring& windows_path) {
  return ToHostPath(win_sim::internal::Utf8FromWide(windows_path));
}

}  // namespace win_host

namespace win_sim {

void SetDiskRoot(const std::filesystem::path& root) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_root = root;
}

std::filesystem::path DiskRoot() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Without SetDiskRoot, the default is computed again on each call; it is not created here.
  return g_root ? *g_root : DefaultRoot();
}

std::filesystem::path HostPath(const std::wstring& windows_path) {
  return win_host::ToHostPath(windows_path);
}

namespace internal {
void ResetDisk() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_root.reset();
}
}  // namespace internal

}  // namespace win_sim
