// Stand-ins for the root-window manager's surroundings: a main loop on the engine's UI thread that
// counts Quit, a main context that owns the manager, and a root window that records what it is
// asked and reports its destruction as a native window does.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/sim/sim_browser.h"
#include "shell/main_context.h"
#include "shell/main_message_loop.h"
#include "shell/root_window.h"
#include "shell/root_window_manager.h"
#include "shell/shell_delegate.h"

namespace orvel_test {

// Runs its tasks on the engine's UI thread, as the standard loop does.
class FakeMainMessageLoop : public client::MainMessageLoop {
 public:
  int Run() override { return 0; }
  void Quit() override { ++quit_count; }
  void PostTask(CefRefPtr<CefTask> task) override { CefPostTask(TID_UI, task); }
  bool RunsTasksOnCurrentThread() const override { return CefCurrentlyOn(TID_UI); }
  void SetCurrentModelessDialog(HWND hwnd) override { modeless_dialog = hwnd; }

  std::atomic<int> quit_count{0};
  std::atomic<HWND> modeless_dialog{nullptr};
};

// Owns a root-window manager; every other setting is a plain default.
class FakeMainContext : public client::MainContext {
 public:
  explicit FakeMainContext(bool terminate_when_all_windows_closed = true)
      : manager_(std::make_unique<client::RootWindowManager>(terminate_when_all_windows_closed)) {}
  ~FakeMainContext() override { manager_.reset(); }

  CefRefPtr<CefCommandLine> GetCommandLine() override { return command_line_; }
  std::string GetConsoleLogPath() override { return {}; }
  std::string GetDownloadPath(const std::string&) override { return {}; }
  std::string GetAppWorkingDirectory() override { return {}; }
  std::string GetMainURL(CefRefPtr<CefCommandLine>) override { return "https://start.test/"; }
  uint32_t GetBackgroundColor() override { return 0xFFFFFFFF; }
  bool UseViewsGlobal() override { return false; }
  bool UseAlloyStyleGlobal() override { return true; }
  bool TouchEventsEnabled() override { return false; }
  bool UseDefaultPopup() override { return use_default_popup; }
  void PopulateSettings(CefSettings*) override {}
  void PopulateBrowserSettings(CefBrowserSettings*) override { ++browser_settings_filled; }
  void PopulateOsrSettings(client::OsrRendererSettings*) override {}
  client::RootWindowManager* GetRootWindowManager() override { return manager_.get(); }

  bool use_default_popup = false;
  int browser_settings_filled = 0;

 private:
  CefRefPtr<CefCommandLine> command_line_ = CefCommandLine::CreateCommandLine();
  std::unique_ptr<client::RootWindowManager> manager_;
};

// A root window that records its calls. Close destroys it at once, as a native window whose
// browser has gone; `hwnd` is whatever the test gives it.
class FakeRootWindow : public client::RootWindow {
 public:
  explicit FakeRootWindow(bool use_alloy_style = true, int browser_id = 0)
      : RootWindow(use_alloy_style) {
    if (browser_id) browser_ = cef_sim::SimBrowser::Create(browser_id);
    ++live_count;
  }

  // Init without a config: as the manager's Init would, minus the native window.
  void InitForTest(client::RootWindowDelegate* delegate, bool window_created = true) {
    delegate_ = delegate;
    initialized_ = true;
    window_created_ = window_created;
  }

  void Init(client::RootWindowDelegate* delegate, client::RootWindowConfigPtr config,
            const CefBrowserSettings&) override {
    config_always_on_top = config->always_on_top;
    config_url = config->url;
    client::RootWindowManager* manager = client::CurrentRootWindowManager();
    main_during_init = manager && manager->GetMainRootWindow().get() == this;
    InitForTest(delegate);
  }
  void InitAsPopup(client::RootWindowDelegate* delegate, bool, bool, const CefPopupFeatures&,
                   CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&) override {
    InitForTest(delegate, popup_window_created);
    popup_init = true;
  }
  void Show(ShowMode) override {}
  void Hide() override {}
  void SetBounds(int, int, size_t, size_t, bool) override {}
  bool DefaultToContentBounds() const override { return true; }
  void Close(bool force) override {
    closes.push_back(force);
    close_threads.push_back(std::this_thread::get_id());
    if (destroy_on_close && delegate_) delegate_->OnRootWindowDestroyed(this);
  }
  void SetDeviceScaleFactor(float) override {}
  std::optional<float> GetDeviceScaleFactor() const override { return 1.0f; }
  CefRefPtr<CefBrowser> GetBrowser() const override { return browser_.get(); }
  HWND GetWindowHandle() const override { return hwnd; }
  bool WithWindowlessRendering() const override { return false; }

  // The window reports its activation, as its window procedure does on WM_ACTIVATE.
  void Activate() { delegate_->OnRootWindowActivated(this); }
  void ReportDestroyed() { delegate_->OnRootWindowDestroyed(this); }

  std::vector<bool> closes;
  std::vector<std::thread::id> close_threads;
  bool destroy_on_close = true;
  bool popup_init = false;
  bool config_always_on_top = false;
  std::string config_url;
  bool main_during_init = false;  // the manager's main window while Init made the window
  HWND hwnd = nullptr;

  // Whether InitAsPopup gets as far as the native window.
  static inline bool popup_window_created = true;
  static inline std::atomic<int> live_count{0};
  static inline std::thread::id last_destroyed_on;

 protected:
  ~FakeRootWindow() override {
    --live_count;
    last_destroyed_on = std::this_thread::get_id();
  }

 private:
  CefRefPtr<cef_sim::SimBrowser> browser_;
};

// Puts `delegate` in place of the process's shell delegate until it goes.
class ScopedShellDelegate {
 public:
  explicit ScopedShellDelegate(client::ShellDelegate* delegate)
      : previous_(client::GetShellDelegate()) {
    client::SetShellDelegate(delegate);
  }
  ~ScopedShellDelegate() { client::SetShellDelegate(previous_); }
  ScopedShellDelegate(const ScopedShellDelegate&) = delete;
  ScopedShellDelegate& operator=(const ScopedShellDelegate&) = delete;

 private:
  client::ShellDelegate* const previous_;
};

}  // namespace orvel_test
