// Controls of the simulated desktop for tests: set the world up, inspect it, reset it.
#pragma once

#include <filesystem>
#include <string>

#include "platform/win/windef.h"

namespace win_sim {

// Restores the whole simulated desktop to its defaults. Call between tests.
void Reset();

// The host folder that holds the simulated drives: "C:\a\b" lives at <root>/C/a/b. Default: a
// folder "orvel-win-disk-<pid>" in the host's temporary folder. Known folders are created under it
// on demand, so a test that chooses the root also chooses where the local application-data folder
// really is.
void SetDiskRoot(const std::filesystem::path& root);
std::filesystem::path DiskRoot();
// The host path of a Windows path (same mapping as win_host::ToHostPath).
std::filesystem::path HostPath(const std::wstring& windows_path);

// The Windows path of FOLDERID_LocalAppData. Default "C:\Users\student\AppData\Local".
void SetLocalAppDataPath(const std::wstring& windows_path);
// The Windows path of the Documents folder (SHGetFolderPathW CSIDL_PERSONAL). Default
// "C:\Users\student\Documents".
void SetDocumentsPath(const std::wstring& windows_path);
// Makes SHGetKnownFolderPath and SHGetFolderPathW fail with this HRESULT (0 restores success).
void SetKnownFolderFailure(HRESULT hresult);

// The path the simulated process reports for its executable (GetModuleFileNameW of nullptr).
// Default "C:\Program Files\Orvel\OrvelCorvane.exe".
void SetExecutablePath(const std::wstring& windows_path);
// The path of the application library (the module that holds the system's code). Default: the
// executable's folder + "\OrvelCorvane.dll", following the executable path until set.
void SetLibraryPath(const std::wstring& windows_path);

// The text GetCommandLineW gives, e.g. L"\"C:\\Program Files\\Orvel\\OrvelCorvane.exe\" --type=renderer".
// Default (and after Reset): the executable path in quotes followed by the host process's real
// arguments (so a re-started child process sees its own switches).
void SetCommandLine(const std::wstring& command_line);

// Buffers from CoTaskMemAlloc not yet freed.
int OutstandingTaskMemory();

}  // namespace win_sim

#include "platform/win/sim/audio_sim.h"
#include "platform/win/sim/clipboard_sim.h"
#include "platform/win/sim/com_sim.h"
#include "platform/win/sim/input_sim.h"
#include "platform/win/sim/ole_sim.h"
#include "platform/win/sim/accessibility_sim.h"
#include "platform/win/sim/d3d11_sim.h"
#include "platform/win/sim/imm_sim.h"
#include "platform/win/sim/keyboard_sim.h"
#include "platform/win/sim/opengl_sim.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/system_sim.h"
#include "platform/win/sim/windows_sim.h"
