/*
 * Maps resource file names to the numeric ids under which they are embedded in the code module,
 * and loads their bytes through the Win32 resource API. Lookup is a linear scan of a fixed table
 * of 31 names with ids 1000 to 1030, so 0 can serve as the not-found value.
 */
#include "shell/resource_util.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/win/windows.h"
#include "shell/util_win.h"

namespace client {

namespace {

// Names are unique and ids are consecutive. A new entry needs the array size raised and a matching
// type-256 resource in the module, or loading it fails.
constexpr std::array<std::pair<std::string_view, int>, 31> kResourceIds = {{
    {"binary_transfer.html", 1000},
    {"binding.html", 1001},
    {"components.html", 1002},
    {"config.html", 1003},
    {"dialogs.html", 1004},
    {"draggable.html", 1005},
    {"hang.html", 1006},
    {"ipc_performance.html", 1007},
    {"localstorage.html", 1008},
    {"logo.png", 1009},
    {"media_router.html", 1010},
    {"menu_icon.1x.png", 1011},
    {"menu_icon.2x.png", 1012},
    {"osr_test.html", 1013},
    {"other_tests.html", 1014},
    {"pdf.html", 1015},
    {"pdf.pdf", 1016},
    {"performance.html", 1017},
    {"performance2.html", 1018},
    {"pip.html", 1019},
    {"preferences.html", 1020},
    {"response_filter.html", 1021},
    {"server.html", 1022},
    {"task_manager.html", 1023},
    {"transparency.html", 1024},
    {"urlrequest.html", 1025},
    {"websocket.html", 1026},
    {"window.html", 1027},
    {"window_icon.1x.png", 1028},
    {"window_icon.2x.png", 1029},
    {"xmlhttprequest.html", 1030},
}};

}  // namespace

int GetResourceId(const std::string& name) {
  for (const auto& [resource_name, id] : kResourceIds) {
    if (resource_name == name)
      return id;
  }
  return 0;
}

bool LoadBinaryResource(const std::string& name, std::string& contents) {
  const int id = GetResourceId(name);
  if (id == 0)
    return false;

  constexpr WORD kBinaryResourceType = 256;
  HMODULE module = GetCodeModuleHandle();
  HRSRC resource =
      FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(kBinaryResourceType));
  if (!resource)
    return false;
  HGLOBAL data = LoadResource(module, resource);
  if (!data)
    return false;
  const DWORD size = SizeofResource(module, resource);
  // Every failure returns before contents is touched, so the caller's string changes only on
  // success.
  if (size == 0)
    return false;
  const void* bytes = LockResource(data);
  if (!bytes)
    return false;
  // LockResource returns a pointer into the loaded module rather than a copy, so the bytes are
  // copied into contents, which holds its own data.
  contents.assign(static_cast<const char*>(bytes), size);
  return true;
}

}  // namespace client
