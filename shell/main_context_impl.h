// The main context of the browser process: its modes are read from the application command line
// once, when it is made; it initialises and shuts down the engine and owns the root-window
// manager in between.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/main_context.h"

namespace client {

class MainMessageLoop;

class MainContextImpl : public MainContext {
 public:
  MainContextImpl(CefRefPtr<CefCommandLine> command_line, bool terminate_when_all_windows_closed);
  ~MainContextImpl() override;

  CefRefPtr<CefCommandLine> GetCommandLine() override;
  std::string GetConsoleLogPath() override;
  std::string GetDownloadPath(const std::string& file_name) override;
  std::string GetAppWorkingDirectory() override;
  std::string GetMainURL(CefRefPtr<CefCommandLine> command_line) override;
  uint32_t GetBackgroundColor() override;
  bool UseViewsGlobal() override;
  bool UseAlloyStyleGlobal() override;
  bool TouchEventsEnabled() override;
  bool UseDefaultPopup() override;
  void PopulateSettings(CefSettings* settings) override;
  void PopulateBrowserSettings(CefBrowserSettings* settings) override;
  void PopulateOsrSettings(OsrRendererSettings* settings) override;
  RootWindowManager* GetRootWindowManager() override;

  // Initialises the engine and makes the root-window manager; false when the engine refuses.
  bool Initialize(const CefMainArgs& args,
                  const CefSettings& settings,
                  CefRefPtr<CefApp> application,
                  void* windows_sandbox_info);
  // Once the main loop has ended, on its thread: the root windows still open close without
  // asking their pages, and `loop` runs again until they and every browser without a root window
  // are gone, so that Shutdown frees nothing a window or a browser still points at. A window that
  // never goes holds the program for kWindowsLeftOpenLimitMs at most. Lets no error out.
  void CloseWindowsLeftOpen(MainMessageLoop& loop);
  // Deletes the root-window manager and shuts the engine down. A manager that still holds a root
  // window or a browser without one (a window that never went) is kept instead, with what it
  // holds, for the rest of the process, and a WARNING says how many.
  void Shutdown();

  static constexpr int64_t kWindowsLeftOpenLimitMs = 10000;

  bool initialized() const { return initialized_; }
  bool shutdown() const { return shutdown_; }

 private:
  CefRefPtr<CefCommandLine> command_line_;
  const bool terminate_when_all_windows_closed_;
  bool initialized_ = false;
  bool shutdown_ = false;
  uint32_t background_color_ = 0;
  uint32_t browser_background_color_ = 0;
  bool use_windowless_rendering_ = false;
  int windowless_frame_rate_ = 0;
  bool use_views_ = false;
  bool use_alloy_style_ = false;
  std::unique_ptr<RootWindowManager> root_window_manager_;
  bool shared_texture_enabled_ = false;
  bool external_begin_frame_enabled_ = false;
};

// The ARGB colour of a colour name in any letter case ("black", "blue", "green", "red",
// "white"); 0 for anything else.
uint32_t ParseColor(const std::string& name);

}  // namespace client
