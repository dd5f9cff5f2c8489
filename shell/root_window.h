// A root window: a top-level window that hosts one browser. Its creation record, the interface
// through which it reports to its owner, and its reference counting with deletion on the main
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_callback.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/views/cef_window.h"
#include "platform/win/windef.h"

namespace client {

class ImageCache;
class RootWindow;

// How a root window is to be made. Handed on by moving its owning pointer.
struct RootWindowConfig {
  // `command_line` null means the main context's.
  explicit RootWindowConfig(CefRefPtr<CefCommandLine> command_line = nullptr);

  CefRefPtr<CefCommandLine> command_line;
  bool use_views;
  bool use_alloy_style;
  int32_t window_type = 0;  // 0 normal, 1 dialog, 2 DevTools; only Views windows read it
  bool always_on_top = false;
  bool with_controls;
  bool with_osr = false;  // windowless rendering
  bool initially_hidden = false;
  CefRect bounds;
  CefRect source_bounds;               // Views windows created hidden only
  int32_t show_state = 0;              // 0 normal, 1 minimized, 2 maximized, 3 fullscreen
  CefRefPtr<CefWindow> parent_window;  // Views only
  base::OnceClosure close_callback;
  std::string url;
  // A native window's browser opens on `url` (a link opened in a new tab, a page of the system);
  // otherwise on the testing application's start address.
  bool open_url = false;
};

// The deleter of the record's owning pointer.
struct DeleteRootWindowConfig {
  void operator()(RootWindowConfig* config) const;
};
using RootWindowConfigPtr = std::unique_ptr<RootWindowConfig, DeleteRootWindowConfig>;

// Receives a request context once it is ready.
using RequestContextCallback = base::OnceCallback<void(CefRefPtr<CefRequestContext>)>;

// What a root window reports to its owner (the root-window manager).
class RootWindowDelegate {
 public:
  // Moves to the main thread when called elsewhere; the callback gets the context.
  virtual void GetRequestContext(RequestContextCallback callback) = 0;
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;
  // The cache of the Views windows' images, shared by all windows.
  virtual CefRefPtr<ImageCache> GetImageCache() = 0;
  virtual void OnTest(RootWindow* root_window, int test_id) = 0;
  virtual void OnExit(RootWindow* root_window) = 0;
  virtual void OnRootWindowDestroyed(RootWindow* root_window) = 0;
  virtual void OnRootWindowActivated(RootWindow* root_window) = 0;

 protected:
  virtual ~RootWindowDelegate() = default;
};

// Deletes the window on the main loop's thread, posting itself there when called elsewhere.
void DeleteOnMainThread(RootWindow* root_window);

class RootWindow {
 public:
  enum ShowMode {
    ShowNormal,
    ShowMinimized,
    ShowMaximized,
    ShowNoActivate,
  };

  // A native root window, or a Views one when `use_views`; holding one reference.
  static CefRefPtr<RootWindow> Create(bool use_views, bool use_alloy_style);
  // The manager's window hosting that browser, or null.
  static CefRefPtr<RootWindow> GetForBrowser(int browser_id);

  RootWindow(const RootWindow&) = delete;
  RootWindow& operator=(const RootWindow&) = delete;

  void AddRef() const;
  // The last release hands the window to DeleteOnMainThread. True when it was the last.
  bool Release() const;
  bool HasOneRef() const;
  bool HasAtLeastOneRef() const;

  virtual bool IsViewsHosted() const { return false; }
  virtual void Init(RootWindowDelegate* delegate, RootWindowConfigPtr config,
                    const CefBrowserSettings& settings) = 0;
  virtual void InitAsPopup(RootWindowDelegate* delegate, bool with_controls, bool with_osr,
                           const CefPopupFeatures& popup_features, CefWindowInfo& window_info,
                           CefRefPtr<CefClient>& client, CefBrowserSettings& settings) = 0;
  virtual void Show(ShowMode mode) = 0;
  virtual void Hide() = 0;
  virtual void SetBounds(int x, int y, size_t width, size_t height, bool content_bounds) = 0;
  virtual bool DefaultToContentBounds() const = 0;
  virtual void Close(bool force) = 0;
  virtual void SetDeviceScaleFactor(float device_scale_factor) = 0;
  virtual std::optional<float> GetDeviceScaleFactor() const = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() const = 0;
  virtual HWND GetWindowHandle() const = 0;
  // Every top-level window this root window shows, its own (GetWindowHandle) first, then those it
  // opened beside it (a Views overlay browser popped out): the lockdown acts on each. Any thread.
  virtual std::vector<HWND> GetWindowHandles() const;
  virtual bool WithWindowlessRendering() const = 0;

  void SetPopupId(int opener_browser_id, int popup_id);
  // False for a window that is not a popup; a negative `popup_id` matches every popup of the
  // opener.
  bool IsPopupIdMatch(int opener_browser_id, int popup_id) const;
  int opener_browser_id() const { return opener_browser_id_; }
  int popup_id() const { return popup_id_; }
  // The native window exists and its browser creation has started.
  bool IsWindowCreated() const { return window_created_; }

 protected:
  explicit RootWindow(bool use_alloy_style);
  virtual ~RootWindow();

  // The browser or the window ended before any close was asked of them (another program
  // destroyed the engine's window, say): logs (WARNING) that this window goes without its page's
  // close handshake, and why (`cause`), so that such an end of the test is not taken for a
  // finish. Main thread.
  void LogWentWithoutCloseHandshake(const char* cause) const;

  RootWindowDelegate* delegate_ = nullptr;  // not owned; set by Init or InitAsPopup
  bool initialized_ = false;
  bool window_created_ = false;
  const bool use_alloy_style_;

 private:
  friend void DeleteOnMainThread(RootWindow* root_window);

  mutable std::atomic<int32_t> ref_count_{0};
  int opener_browser_id_ = 0;
  int popup_id_ = 0;
};

// Replaces the kinds of window that RootWindow::Create makes (tests); null restores them.
using RootWindowFactory = CefRefPtr<RootWindow> (*)(bool use_views, bool use_alloy_style);
void SetRootWindowFactoryForTesting(RootWindowFactory factory);

}  // namespace client
