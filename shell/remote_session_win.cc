// Whether the process runs in a remote desktop session.
#include "platform/cef/cef_logging.h"
#include "platform/win/windows.h"
#include "shell/orvel_command_line_win.h"

namespace client {

namespace {

constexpr wchar_t kTerminalServerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Terminal Server\\";
constexpr wchar_t kGlassSessionIdValue[] = L"GlassSessionId";

// A console session that is shown remotely keeps the console's session id in the registry
// ("GlassSessionId"); a process in another session runs remotely.
bool IsInGlassSession() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kTerminalServerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  bool remote = false;
  DWORD glass_session_id = 0;
  DWORD size = sizeof(glass_session_id);
  DWORD type = 0;
  DWORD current_session_id = 0;
  if (RegQueryValueExW(key, kGlassSessionIdValue, nullptr, &type,
                       reinterpret_cast<BYTE*>(&glass_session_id), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(glass_session_id) &&
      ProcessIdToSessionId(GetCurrentProcessId(), &current_session_id)) {
    remote = current_session_id != glass_session_id;
  }
  RegCloseKey(key);
  return remote;
}

}  // namespace

bool IsRemoteSession() {
  const bool remote = GetSystemMetrics(SM_REMOTESESSION) != 0 || IsInGlassSession();
  LOG(ERROR) << "Session is Remoteable: [" << (remote ? 1 : 0) << "]";
  return remote;
}

}  // namespace client
