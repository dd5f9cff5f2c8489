// OrvelCorvane: the bootstrap executable of every process of the product. It loads the
// application library from its own folder and hands the process to the library's one export,
// RunWinMain, whose result is the process's exit code. Around that it sets up the simulated
// desktop and engine that stand in for Windows and the browser engine (app/simulated_world.h).
#include <unistd.h>

#include <boost/locale/encoding_utf.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/scenario.h"
#include "app/simulated_world.h"
#include "platform/cef/cef_version_info.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/processenv.h"
#include "platform/win/windows.h"

namespace {

constexpr char kLibraryName[] = "OrvelCorvane.dll";
// Returned when the application library or its export cannot be found.
constexpr int kExitNoLibrary = 1;

using RunWinMainFunction = int (*)(HINSTANCE, LPWSTR, int, void*, cef_version_info_t*);

std::string ExecutablePath() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

}  // namespace

int main() {
  const std::string executable = ExecutablePath();
  const std::string library =
      (std::filesystem::path(executable).parent_path() / kLibraryName).string();
  bootstrap::SetUpWorld(executable, library);

  HMODULE module = LoadLibraryW(boost::locale::conv::utf_to_utf<wchar_t>(library).c_str());
  if (!module) {
    std::fprintf(stderr, "OrvelCorvane: cannot load the application library %s\n", library.c_str());
    return kExitNoLibrary;
  }
  auto run_win_main = reinterpret_cast<RunWinMainFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "RunWinMain")));
  if (!run_win_main) {
    std::fprintf(stderr, "OrvelCorvane: %s has no RunWinMain\n", library.c_str());
    FreeLibrary(module);
    return kExitNoLibrary;
  }

  cef_version_info_t version_info = {};
  version_info.size = sizeof(version_info);
  version_info.cef_version_major = kCefVersionMajor;

  bootstrap::StartScenario();
  const int exit_code =
      run_win_main(GetModuleHandleW(nullptr), GetCommandLineW(), SW_SHOWNORMAL, nullptr, &version_info);
  bootstrap::FinishScenario(exit_code);
  FreeLibrary(module);
  return exit_code;
}
