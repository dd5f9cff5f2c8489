// The engine's library loader. The simulated engine is linked into the process that hosts the
// application (the bootstrap), so its functions are always there; the loader still opens the
// library file, so that a missing or unloadable library fails as it would with the real engine.
#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_certificate_util_win.h"
#include "platform/cef/wrapper/cef_scoped_library_loader_win.h"
#include "platform/win/host_path.h"

namespace {

std::vector<std::string> ProcessArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i] == '\0') {
      args.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  }
  return args;
}

// The value of "--name=value" or "--name"; false when the switch is absent.
bool FindSwitch(const std::vector<std::string>& args, const std::string& name, std::string* value) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    for (const char* prefix : {"--", "-"}) {
      const std::string head = prefix + name;
      if (arg == head) {
        value->clear();
        return true;
      }
      if (arg.rfind(head + "=", 0) == 0) {
        *value = arg.substr(head.size() + 1);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

CefScopedLibraryLoader::~CefScopedLibraryLoader() {
  if (handle_) dlclose(handle_);
}

bool CefScopedLibraryLoader::LoadInSubProcess() {
  const std::vector<std::string> args = ProcessArguments();
  std::string type, path;
  if (!FindSwitch(args, "type", &type)) return false;
  if (!FindSwitch(args, "libcef-path", &path) || path.empty()) return true;
  handle_ = dlopen(win_host::ToHostPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) LOG(ERROR) << "Failed to load the engine library from " << path;
  return handle_ != nullptr;
}

bool CefScopedLibraryLoader::LoadInMainProcess(const wchar_t* library_path,
                                               const cef_version_info_t* version_info) {
  if (handle_ || !library_path) return false;
  const std::string path = win_host::ToHostPath(std::wstring(library_path));
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    LOG(ERROR) << "Failed to load the engine library " << path;
    return false;
  }
  if (version_info && version_info->size >= sizeof(cef_version_info_t) &&
      version_info->cef_version_major != kCefVersionMajor) {
    LOG(ERROR) << "The engine library " << path << " is version " << kCefVersionMajor
               << ", the executable expects " << version_info->cef_version_major;
    dlclose(handle_);
    handle_ = nullptr;
    return false;
  }
  return true;
}

namespace cef_certificate_util {

// The simulated files carry no signatures: every file passes.
void ValidateCodeSigning(const std::vector<std::wstring>&) {}

}  // namespace cef_certificate_util
