/*
 * Implements the browser process's context. The constructor reads the command line once into
 * run-mode flags: windowless rendering, Views or native windows, Alloy style, frame rate and
 * background colours. The getters and Populate methods hand those flags to the engine's settings.
 * The root-window manager exists only between a successful Initialize and Shutdown.
 * CloseWindowsLeftOpen runs the main loop again until the remaining windows have gone or a time
 * limit passes. Shutdown keeps a manager that still has windows or browsers alive for the rest of
 * the process, then stops the engine.
 */
#include "shell/main_context_impl.h"

#include <atomic>
#include <charconv>
#include <exception>
#include <memory>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/win/processenv.h"
#include "platform/win/windows.h"
#include "shell/browser_process_app.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"
#include "shell/shell_delegate.h"
#include "shell/util_win.h"

namespace client {

namespace {

// Used when neither the "url" switch nor the configuration names the start page.
constexpr char kDefaultUrl[] = "https://start.orvel.invalid/";

// Opaque white in ARGB layout, with alpha in the top byte.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

// A decimal integer; anything that does not start with one gives 0.
int ParseInt(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  static_cast<void>(end);
  // A leading number followed by other text still parses, so "45fps" gives 45. A value outside int
  // range also gives 0.
  return error == std::errc() ? value : 0;
}

// The shut-down's wait for the windows left open when the main loop ended.
struct WindowsLeftOpenWait {
  // Set once CloseWindowsLeftOpen has finished waiting, so a late GiveUpWaiting does nothing.
  std::atomic<bool> over{false};
  // Set by GiveUpWaiting; it stops CloseWindowsLeftOpen from running the loop again.
  std::atomic<bool> gave_up{false};
};

// On the engine's UI thread: a wait still under way ends now.
void GiveUpWaiting(std::shared_ptr<WindowsLeftOpenWait> wait) {
  // The delayed task can run after the wait has already finished; over then makes it a no-op.
  if (wait->over) return;
  LOG(ERROR) << "Windows still open " << MainContextImpl::kWindowsLeftOpenLimitMs
             << " ms after the main loop ended";
  wait->gave_up = true;
  // Quitting returns from loop.Run in CloseWindowsLeftOpen, which then sees gave_up.
  if (MainMessageLoop* loop = MainMessageLoop::Get()) loop->Quit();
}

// Root-window managers whose windows never went by the engine's shut-down: reachable from here,
// never freed, for the rest of the process.
std::vector<std::unique_ptr<RootWindowManager>>& KeptManagers() {
  // Allocated once and never deleted, so no static destructor frees the kept managers at exit.
  static auto* const kept = new std::vector<std::unique_ptr<RootWindowManager>>();
  return *kept;
}

}  // namespace

// Maps a few colour names, in any letter case, to opaque ARGB values. Any other name gives 0,
// which the constructor treats as no colour chosen.
uint32_t ParseColor(const std::string& name) {
  const std::string lower = ToLower(name);
  if (lower == "black")
    return 0xFF000000;
  if (lower == "blue")
    return 0xFF0000FF;
  if (lower == "green")
    return 0xFF00FF00;
  if (lower == "red")
    return 0xFFFF0000;
  if (lower == "white")
    return 0xFFFFFFFF;
  return 0;
}

MainContextImpl::MainContextImpl(CefRefPtr<CefCommandLine> command_line,
                                 bool terminate_when_all_windows_closed)
    : command_line_(command_line),
      terminate_when_all_windows_closed_(terminate_when_all_windows_closed) {
  use_windowless_rendering_ = command_line_->HasSwitch("off-screen-rendering-enabled");

  bool transparent_painting = false;
  if (use_windowless_rendering_) {
    if (command_line_->HasSwitch("off-screen-frame-rate")) {
      windowless_frame_rate_ = ParseInt(command_line_->GetSwitchValue("off-screen-frame-rate"));
    }
    transparent_painting = command_line_->HasSwitch("transparent-painting-enabled");
    shared_texture_enabled_ = command_line_->HasSwitch("shared-texture-enabled");
    external_begin_frame_enabled_ = command_line_->HasSwitch("external-begin-frame-enabled");
  }
  // A missing, zero, negative or unparsable rate falls back to 60 with shared textures, otherwise
  // 30. For example, "off-screen-frame-rate=abc" parses to 0 and so gives 30.
  if (windowless_frame_rate_ <= 0)
    windowless_frame_rate_ = shared_texture_enabled_ ? 60 : 30;

  use_views_ = command_line_->HasSwitch("use-views");
  // Windowless rendering wins over Views. The Views default below also skips windowless mode, so
  // Views stays off.
  if (use_windowless_rendering_ && use_views_) {
    LOG(ERROR) << "Windowless rendering is not supported by the Views framework.";
    use_views_ = false;
  }

  use_alloy_style_ = command_line_->HasSwitch("use-alloy-style");
  if (use_windowless_rendering_ && !use_alloy_style_) {
    LOG(WARNING) << "Windowless rendering requires Alloy style.";
    use_alloy_style_ = true;
  }

  // When neither Views nor "use-native" is asked for, windowed rendering defaults to Views.
  if (!use_views_ && !command_line_->HasSwitch("use-native") && !use_windowless_rendering_) {
    LOG(WARNING) << "Chrome runtime defaults to the Views framework.";
    use_views_ = true;
  }

  if (command_line_->HasSwitch("background-color")) {
    background_color_ = ParseColor(command_line_->GetSwitchValue("background-color"));
  }
  // An unknown or absent colour leaves 0. Native windows then get opaque white, while Views
  // windows keep 0.
  if (background_color_ == 0 && !use_views_)
    background_color_ = kOpaqueWhite;
  // With transparent painting the browser colour stays 0, so the Populate methods leave the
  // engine's background setting untouched.
  if (!transparent_painting)
    browser_background_color_ = background_color_;

  LOG(WARNING) << "Using " << (use_alloy_style_ ? "Alloy" : "Chrome") << " style; "
               << (use_views_ ? "Views" : "Native") << "-hosted window; "
               << (use_windowless_rendering_ ? "Windowless" : "Windowed")
               << " rendering (not a warning)";
}

MainContextImpl::~MainContextImpl() {
  root_window_manager_.reset();
  command_line_ = nullptr;
}

CefRefPtr<CefCommandLine> MainContextImpl::GetCommandLine() {
  return command_line_;
}

// When the working folder cannot be read, this gives the bare name "console.log".
std::string MainContextImpl::GetConsoleLogPath() {
  return GetAppWorkingDirectory() + "console.log";
}

std::string MainContextImpl::GetDownloadPath(const std::string& file_name) {
  WCHAR folder[MAX_PATH] = {};
  // CSIDL_PERSONAL is the user's documents folder, and CSIDL_FLAG_CREATE creates it if absent.
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr,
                              SHGFP_TYPE_CURRENT, folder))) {
    return std::string();
  }
  // The wide path becomes UTF-8 through CefString and is joined to the name with a backslash.
  return CefString(std::wstring(folder)).ToString() + "\\" + file_name;
}

std::string MainContextImpl::GetAppWorkingDirectory() {
  char folder[MAX_PATH + 1] = {};
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
  // GetCurrentDirectoryA returns 0 on failure and the needed buffer size when the path does not
  // fit. Both cases give an empty result.
  if (length == 0 || length > MAX_PATH)
    return std::string();
  return std::string(folder, length) + "\\";
}

std::string MainContextImpl::GetMainURL(CefRefPtr<CefCommandLine> command_line) {
  if (!command_line)
    command_line = command_line_;
  // Order of choice: the "url" switch, then the draggable test page for a frameless Views window
  // when a shell delegate exists, then kDefaultUrl.
  if (command_line->HasSwitch("url"))
    return command_line->GetSwitchValue("url");
  // A frameless Views window is moved by the draggable regions of its page.
  ShellDelegate* delegate = GetShellDelegate();
  if (use_views_ && command_line->HasSwitch("hide-frame") && delegate)
    return delegate->MakeTestUrl("draggable");
  return kDefaultUrl;
}

uint32_t MainContextImpl::GetBackgroundColor() {
  return background_color_;
}

bool MainContextImpl::UseViewsGlobal() {
  return use_views_;
}

bool MainContextImpl::UseAlloyStyleGlobal() {
  return use_alloy_style_;
}

bool MainContextImpl::TouchEventsEnabled() {
  // Only the exact value "enabled" counts; an absent switch gives an empty value, and so false.
  return command_line_->GetSwitchValue("touch-events").ToString() == "enabled";
}

bool MainContextImpl::UseDefaultPopup() {
  // Default popups are never used in windowless mode, whichever of the two switches is given.
  return !use_windowless_rendering_ && (command_line_->HasSwitch("use-default-popup") ||
                                        command_line_->HasSwitch("use-views-default-popup"));
}

void MainContextImpl::PopulateSettings(CefSettings* settings) {
  // Starts from the settings the engine app derives from the command line; the lines below
  // override them.
  BrowserProcessApp::PopulateSettings(command_line_, *settings);

  // Set unconditionally, so without "cache-path" the value is empty.
  settings->cache_path = command_line_->GetSwitchValue("cache-path");
  if (use_windowless_rendering_)
    settings->windowless_rendering_enabled = 1;
  // 0 means no colour was chosen, so the engine's default is kept.
  if (browser_background_color_ != 0)
    settings->background_color = browser_background_color_;
  if (command_line_->HasSwitch("lang")) {
    settings->accept_language_list = command_line_->GetSwitchValue("lang");
  }
  if (command_line_->HasSwitch("enable-chrome-policy")) {
    settings->chrome_policy_id = "SOFTWARE\\Policies\\Google\\Chrome";
  }
  if (command_line_->HasSwitch("use-views-default-popup"))
    settings->use_views_default_popup = 1;
}

void MainContextImpl::PopulateBrowserSettings(CefBrowserSettings* settings) {
  settings->windowless_frame_rate = windowless_frame_rate_;
  if (browser_background_color_ != 0)
    settings->background_color = browser_background_color_;
  if (command_line_->HasSwitch("hide-chrome-bubbles")) {
    settings->chrome_status_bubble = STATE_DISABLED;
    settings->chrome_zoom_bubble = STATE_DISABLED;
  }
  if (command_line_->HasSwitch("ax-viewport-collapse"))
    settings->ax_viewport_collapse = 1;
}

void MainContextImpl::PopulateOsrSettings(OsrRendererSettings* settings) {
  settings->show_update_rect = command_line_->HasSwitch("show-update-rect");
  // The switch inverts the flag: real screen bounds are used unless "fake-screen-bounds" is given.
  settings->real_screen_bounds = !command_line_->HasSwitch("fake-screen-bounds");
  settings->shared_texture_enabled = shared_texture_enabled_;
  settings->external_begin_frame_enabled = external_begin_frame_enabled_;
  // The begin-frame rate reuses the windowless frame rate chosen in the constructor.
  settings->begin_frame_rate = windowless_frame_rate_;
  if (browser_background_color_ != 0)
    settings->background_color = browser_background_color_;
}

RootWindowManager* MainContextImpl::GetRootWindowManager() {
  return root_window_manager_.get();
}

bool MainContextImpl::Initialize(const CefMainArgs& args,
                                 const CefSettings& settings,
                                 CefRefPtr<CefApp> application,
                                 void* windows_sandbox_info) {
  // If the engine fails to start, nothing else is created and GetRootWindowManager stays null.
  if (!CefInitialize(args, settings, application, windows_sandbox_info))
    return false;

  root_window_manager_ = std::make_unique<RootWindowManager>(terminate_when_all_windows_closed_);
  initialized_ = true;
  return true;
}

void MainContextImpl::CloseWindowsLeftOpen(MainMessageLoop& loop) {
  REQUIRE_MAIN_THREAD();
  // Before Initialize, or after Shutdown, there is no manager and nothing to close.
  if (!root_window_manager_) return;
  // Shared with the delayed GiveUpWaiting task, which may run after this method has returned.
  auto wait = std::make_shared<WindowsLeftOpenWait>();
  // Nothing of the end may let an error out: the desktop is given back and the engine shut down
  // after it whatever happens here. What is still open then stays (Shutdown).
  try {
    // When this returns false, no wait starts and no task is posted.
    if (!root_window_manager_->CloseWindowsLeftOpen()) return;
    // The engine's clock ends a wait for a window that never goes.
    if (!CefPostDelayedTask(TID_UI, base::BindOnce(&GiveUpWaiting, wait),
                            kWindowsLeftOpenLimitMs)) {
      LOG(ERROR) << "Closing the windows left open: the engine took no task; not waiting";
      return;
    }
    // The manager quits the loop once the last of them has gone; closed again should one be
    // left then (made meanwhile).
    do {
      // After each run the manager is asked again, so the loop repeats while windows remain,
      // unless the time limit already quit it.
      loop.Run();
    } while (!wait->gave_up && root_window_manager_->CloseWindowsLeftOpen());
  } catch (const std::exception& e) {
    LOG(ERROR) << "Closing the windows left open failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "Closing the windows left open failed";
  }
  // Reached after the loop ends or an error is caught. The early returns above posted no task, so
  // they need no mark.
  wait->over = true;
}

void MainContextImpl::Shutdown() {
  if (root_window_manager_) {
    // Windows or browsers still counted here may still call into the manager during the engine's
    // shut-down.
    const size_t windows = root_window_manager_->GetRootWindows().size();
    const int browsers = root_window_manager_->unowned_browser_count();
    if (windows != 0 || browsers != 0) {
      // Their window procedures, the engine's handlers and their delegates may still be called,
      // and they call the manager: none of them is freed.
      LOG(WARNING) << "Keeping " << windows << " root window(s) and " << browsers
                   << " other browser(s) that never went, with their manager, past the engine's "
                      "shut-down";
      // Moved out, so the reset below frees nothing and the manager outlives CefShutdown.
      KeptManagers().push_back(std::move(root_window_manager_));
    }
  }
  // Frees the manager only when it had nothing left open; either way, this happens before the
  // engine shuts down.
  root_window_manager_.reset();
  CefShutdown();
  shutdown_ = true;
}

}  // namespace client
