#include "startup/cefclient_win.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "config/orvel_configuration.h"
#include "hosting/native/browser_window_std_win.h"
#include "hosting/osr/browser_window_osr_win.h"
#include "lockdown/orvel_av_capture_manager.h"
#include "lockdown/orvel_cefclient_proxy.h"
#include "lockdown/orvel_screen_manager.h"
#include "lockdown/system_volume_win.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/wrapper/cef_certificate_util_win.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/cef/wrapper/cef_scoped_library_loader_win.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/processenv.h"
#include "platform/win/windows.h"
#include "shell/browser_process_app.h"
#include "shell/foreign_message_log.h"
#include "shell/main_context_impl.h"
#include "shell/main_message_loop_external_pump_win.h"
#include "shell/main_message_loop_multithreaded_win.h"
#include "shell/main_message_loop_std.h"
#include "shell/other_process_app.h"
#include "shell/process_app.h"
#include "shell/renderer_process_app.h"
#include "shell/root_window_manager.h"
#include "shell/util_win.h"
#include "startup/program_shell_delegate.h"

// The lock-down objects of every process. They live until the library is unloaded and go in
// reverse order: the screen manager's reference, the client proxy (with the cache folder), the
// capture manager.
std::unique_ptr<OrvelAVCaptureManager> g_avCaptureManager;
std::unique_ptr<OrvelCefClientProxy> g_clientProxy;
std::shared_ptr<OrvelScreenManager> g_screenManager;

namespace client {

namespace {

constexpr int kApplicationIconId = 32512;
constexpr size_t kMaxPath = 260;

// Loads the engine's library: a sub-process as its command line says, the browser process from
// the executable's folder.
bool LoadLibcef(CefScopedLibraryLoader& loader, cef_version_info_t* version_info) {
  if (loader.LoadInSubProcess()) return true;

  WCHAR exe_path[kMaxPath] = {};
  GetModuleFileNameW(GetModuleHandleW(nullptr), exe_path, kMaxPath);
  WCHAR library_path[kMaxPath] = {};
  GetModuleFileNameW(GetCodeModuleHandle(), library_path, kMaxPath);
  cef_certificate_util::ValidateCodeSigning({exe_path, library_path});

  std::wstring libcef_path = exe_path;
  const size_t separator = libcef_path.find_last_of(L"\\/");
  libcef_path = (separator == std::wstring::npos ? std::wstring() : libcef_path.substr(0, separator + 1)) +
                L"libcef.dll";
  return loader.LoadInMainProcess(libcef_path.c_str(), version_info);
}

// Runs once the main loop runs: the keyboard filter on, then capture and game-bar detection.
void StartupChecks(HWND main_window) {
  REQUIRE_MAIN_THREAD();
  g_clientProxy->CheckKeys(true);
  if (!g_avCaptureManager->InitAVDetection()) {
    LOG(ERROR) << "Gamebar Detection Failed!";
    MessageBoxW(main_window,
                L"Gamebar Detection Failure.\nYou must disable the Game Bar to utilize ORVEL CORVANE.",
                L"Game Bar Detection", MB_ICONERROR);
    MainContext::Get()->GetRootWindowManager()->CloseAllWindows(true);
  }
}

// Top-most window, cover windows and no menu around the main window, then the start-up checks.
void LockDesktopAndPostChecks(HWND main_window) {
  SetTopMost();
  g_screenManager->CreateCoverWindows();
  RemoveMenuBar();
  MainMessageLoop::Get()->PostClosure(base::BindOnce(&StartupChecks, main_window));
}

// With the multi-threaded loop the window is made on the main loop after a turn through the
// engine's UI thread: follow the same road, so this runs after the window exists.
void LockDesktopOnceWindowExists(CefRefPtr<RootWindow> root_window) {
  HWND handle = root_window->GetWindowHandle();
  LOG(INFO) << "root_window: " << (handle ? "true" : "false");
  LockDesktopAndPostChecks(handle);
}

// Opens the main window, locks the desktop around it and runs the main loop until the last window
// is gone. The loop's result.
int OpenMainWindowAndRun(MainContextImpl& context, MainMessageLoop& message_loop,
                         bool multi_threaded_loop) {
  auto window_config = RootWindowConfigPtr(new RootWindowConfig());
  window_config->always_on_top = true;
  window_config->with_controls = false;
  window_config->with_osr = false;
  CefRefPtr<RootWindow> root_window =
      context.GetRootWindowManager()->CreateRootWindow(std::move(window_config));
  HWND main_window = root_window ? root_window->GetWindowHandle() : nullptr;

  if (main_window || !multi_threaded_loop || !root_window) {
    LOG(INFO) << "root_window: " << (main_window ? "true" : "false");
    root_window = nullptr;
    LockDesktopAndPostChecks(main_window);
  } else {
    CefPostTask(TID_UI, base::BindOnce(
                            [](CefRefPtr<RootWindow> window) {
                              MainMessageLoop::Get()->PostClosure(
                                  base::BindOnce(&LockDesktopOnceWindowExists, window));
                            },
                            root_window));
    root_window = nullptr;
  }
  return message_loop.Run();
}

// Gives the student the desktop back however the browser process leaves RunMain (its normal end,
// an exception, a start-up step that fails): the keyboard filter's hook goes and its thread ends,
// the task bar shows again, the cover windows go and capture detection ends. Nothing is then left
// for the holders' destructors, which run only when the library is unloaded, after the platform
// has shut down.
class DesktopRelease {
 public:
  DesktopRelease() = default;
  DesktopRelease(const DesktopRelease&) = delete;
  DesktopRelease& operator=(const DesktopRelease&) = delete;
  ~DesktopRelease() { Release(); }

  // The first call gives the desktop back; later ones do nothing.
  void Release() noexcept {
    if (released_) return;
    released_ = true;
    try {
      // For good: a window the engine still makes while the program ends cannot turn it back on.
      g_clientProxy->StopKeyboardFilter();
      g_screenManager->ShowTaskBar(true);
      g_screenManager->RemoveCoverWindows();
      // Detection reports through the engine: it ends before the engine does.
      g_avCaptureManager->StopAVDetection();
    } catch (const std::exception& e) {
      LOG(ERROR) << "Giving the desktop back failed: " << e.what();
    } catch (...) {
      LOG(ERROR) << "Giving the desktop back failed";
    }
  }

 private:
  bool released_ = false;
};

}  // namespace

int RunMain(HINSTANCE instance, void* sandbox_info, cef_version_info_t* version_info) {
  InstallProgramShellDelegate();
  g_avCaptureManager = std::make_unique<OrvelAVCaptureManager>();
  g_screenManager = std::make_shared<OrvelScreenManager>(instance);
  g_clientProxy = std::make_unique<OrvelCefClientProxy>(instance, g_screenManager);

  auto loader = std::make_unique<CefScopedLibraryLoader>();
  if (!LoadLibcef(*loader, version_info)) return 1;

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromString(GetCommandLineW());
  command_line->AppendSwitch("use-alloy-style");
  command_line->AppendSwitch("use-native");

  CefRefPtr<CefApp> app;
  switch (GetProcessType(command_line)) {
    case BrowserProcess: {
      OrvelConfiguration& configuration = OrvelConfiguration::Instance();
      const int result = configuration.Init(g_clientProxy.get());
      if (result != 0) {
        MessageBoxW(nullptr, L"Failed to load ORVEL Configuration", L"Error!", MB_ICONERROR);
        return result;
      }
      configuration.SetVolumeControl(new SystemVolumeWin());
      app = new BrowserProcessApp();
      break;
    }
    case RendererProcess:
      app = new RendererProcessApp();
      break;
    default:
      app = new OtherProcessApp();
      break;
  }

  CefMainArgs main_args(instance);
  const int sub_process_result = CefExecuteProcess(main_args, app, sandbox_info);
  if (sub_process_result >= 0) {
    app = nullptr;
    command_line = nullptr;
    loader.reset();
    return sub_process_result;
  }

  auto context = std::make_unique<MainContextImpl>(command_line, true);
  // Native root windows host their browser in a child window.
  BrowserWindowStdWin::Register();
  BrowserWindowOsrWin::Register();

  CefSettings settings;
  try {
    settings = g_clientProxy->GetSettings();
  } catch (const std::exception&) {
    // Without a cache folder the engine must not start.
    MessageBoxW(nullptr, L"Failed to create a temporary directory!", L"Error!", MB_ICONERROR);
    context.reset();
    app = nullptr;
    command_line = nullptr;
    loader.reset();
    return kExitNoCacheFolder;
  }
  if (!sandbox_info) settings.no_sandbox = 1;
  context->PopulateSettings(&settings);
  settings.chrome_app_icon_id = kApplicationIconId;

  std::unique_ptr<MainMessageLoop> message_loop;
  if (settings.multi_threaded_message_loop) {
    message_loop = std::make_unique<MainMessageLoopMultithreadedWin>();
  } else if (settings.external_message_pump) {
    message_loop = MainMessageLoopExternalPumpWin::Create();
  } else {
    message_loop = std::make_unique<MainMessageLoopStd>();
  }
  // Made after the loop and the context, so that on the way out it runs before they go.
  DesktopRelease desktop_release;

  int result = 0;
  if (!context->Initialize(main_args, settings, app, sandbox_info)) {
    result = CefGetExitCode();
    message_loop.reset();
    context.reset();
  } else {
    // The task bar is back before the engine goes, and the engine goes on every way out: its
    // threads must not run on while the process's static objects are destroyed. Windows still
    // open go first, before the desktop is given back, so that none locks it again.
    const auto shut_down = [&] {
      context->CloseWindowsLeftOpen(*message_loop);
      message_loop->ReleaseTasksLeft();
      desktop_release.Release();
      // No loop ticks the logs of other programs' messages any more: a flood under way writes
      // its last line now, while the engine's log still takes it.
      ForeignMessageLog::FlushAll();
      context->Shutdown();
    };
    try {
      result = OpenMainWindowAndRun(*context, *message_loop, settings.multi_threaded_message_loop);
    } catch (...) {
      shut_down();
      throw;
    }
    shut_down();
    message_loop.reset();
    context.reset();
  }

  settings = CefSettings();
  app = nullptr;
  command_line = nullptr;
  loader.reset();
  return result;
}

}  // namespace client

int RunWinMain(HINSTANCE instance, LPWSTR, int, void* sandbox_info,
               cef_version_info_t* version_info) {
  try {
    return client::RunMain(instance, sandbox_info, version_info);
  } catch (const std::exception& e) {
    LOG(ERROR) << "Start-up failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "Start-up failed";
  }
  return client::kExitUnexpectedError;
}
