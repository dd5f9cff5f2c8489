// The application library's one export, called by the bootstrap executable in every process of
// the product, and the start-up it runs.
#pragma once

#include <memory>

#include "platform/cef/cef_version_info.h"
#include "platform/win/windef.h"

class OrvelAVCaptureManager;
class OrvelCefClientProxy;
class OrvelScreenManager;

// The lock-down holders of the process, made first in RunMain; they live until the library is
// unloaded.
extern std::unique_ptr<OrvelAVCaptureManager> g_avCaptureManager;
extern std::unique_ptr<OrvelCefClientProxy> g_clientProxy;
extern std::shared_ptr<OrvelScreenManager> g_screenManager;

namespace client {

// Exit code when the engine's temporary cache folder cannot be made: the start-up stops there.
constexpr int kExitNoCacheFolder = -2;
// Exit code when anything else unexpected ends the start-up with an exception.
constexpr int kExitUnexpectedError = -3;

// The life of the process: lock-down holders, engine library, role, configuration, sub-process
// hand-over or the browser process's window, loop and shut-down. Returns the exit code.
int RunMain(HINSTANCE instance, void* sandbox_info, cef_version_info_t* version_info);

}  // namespace client

// Ignores the command-line text (the process's own command line is read) and the show command
// (the window's state comes from the configuration and the screen manager).
extern "C" __attribute__((visibility("default"))) int RunWinMain(
    HINSTANCE instance, LPWSTR command_line, int command_show, void* sandbox_info,
    cef_version_info_t* version_info);
