// The root window as a plain top-level window: created always-on-top on the primary work area
// when asked, it hosts one browser window, swallows Alt+Space and the keyboard system menu, and
// closes in two halves (its native window and its browser window, in either order). A window made
// with controls also has a tool bar (back, forward, reload, stop and an address box) and a find
// dialog.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cef/cef_callback.h"
#include "platform/cef/cef_types.h"
#include "platform/win/commdlg.h"
#include "platform/win/windows.h"
#include "shell/browser_window.h"
#include "shell/osr_renderer_settings.h"
#include "shell/root_window.h"

namespace client {

class RootWindowWin : public RootWindow, public BrowserWindowDelegate {
 public:
  explicit RootWindowWin(bool use_alloy_style);
  ~RootWindowWin() override;

  // RootWindow
  void Init(RootWindowDelegate* delegate, RootWindowConfigPtr config,
            const CefBrowserSettings& settings) override;
  void InitAsPopup(RootWindowDelegate* delegate, bool with_controls, bool with_osr,
                   const CefPopupFeatures& popup_features, CefWindowInfo& window_info,
                   CefRefPtr<CefClient>& client, CefBrowserSettings& settings) override;
  void Show(ShowMode mode) override;
  void Hide() override;
  void SetBounds(int x, int y, size_t width, size_t height, bool content_bounds) override;
  bool DefaultToContentBounds() const override;
  void Close(bool force) override;
  void SetDeviceScaleFactor(float device_scale_factor) override;
  std::optional<float> GetDeviceScaleFactor() const override;
  CefRefPtr<CefBrowser> GetBrowser() const override;
  HWND GetWindowHandle() const override;
  bool WithWindowlessRendering() const override;

  // BrowserWindowDelegate
  bool UseAlloyStyle() const override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBrowserWindowClosing() override;
  void OnBrowserWindowDestroyed() override;
  void OnSetAddress(const std::string& url) override;
  void OnSetTitle(const std::string& title) override;
  void OnSetFullscreen(bool fullscreen) override;
  void OnAutoResize(const CefSize& new_size) override;
  void OnContentsBounds(const CefRect& new_bounds) override;
  void OnSetLoadingState(bool is_loading, bool can_go_back, bool can_go_forward) override;
  void OnSetDraggableRegions(const std::vector<DraggableRegion>& regions) override;
  bool GetRootWindowScreenRect(CefRect& rect) override;

  // The window's find-dialog record: the registered find message must carry its address.
  const FINDREPLACEW* find_state() const { return &find_state_; }
  // The tool bar's controls (back, forward, reload, stop, address box; null without controls) and
  // the open find dialog.
  std::vector<HWND> GetToolBarHandles() const {
    return {back_hwnd_, forward_hwnd_, reload_hwnd_, stop_hwnd_, edit_hwnd_};
  }
  HWND GetFindDialogHandle() const { return find_hwnd_; }

 private:
  void CreateBrowserWindow(const std::string& startup_url);

  void InitOnUIThread(std::shared_ptr<RootWindowConfig> config,
                      const CefBrowserSettings& settings);
  void CreateRootWindow(const CefBrowserSettings& settings, bool initially_hidden);

  static LRESULT CALLBACK RootWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK EditWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK FindWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  void OnCreate(LPCREATESTRUCTW create_struct);
  void OnSize(bool minimized);
  // In single-window mode a minimised window comes back, whoever minimised it.
  void RestoreIfSingleWindow();
  void OnFocus();
  // True when the close is cancelled until the browser has closed.
  bool OnClose();
  // The window's own WM_CLOSE path, called directly (nothing when the window has gone).
  void SendOwnClose();
  // The second half of a close once the page has agreed: the window goes.
  void CloseOnceBrowserIsClosing();
  // Runs the closure later through the program's task queue (at once without a main loop).
  static void RunOnMainLoop(base::OnceClosure closure);
  bool OnCommand(UINT id);
  void OnFindEvent();
  void OnAbout();
  void OnFind();
  void ShowPopupWhenReady();
  void MaybeNotifyScreenInfoChanged();
  // Keeps the placement for the next window of the run (UI thread).
  void SaveWindowPlacement(const WINDOWPLACEMENT& placement);
  // Turns `rect` (screen coordinates; the content area when `content_bounds`) into a window
  // rectangle on its display's work area, on the UI thread, then runs `next` with it on the main
  // thread.
  void GetWindowBoundsAndContinue(const CefRect& rect, bool content_bounds,
                                  std::function<void(const CefRect&)> next);

  bool with_controls_ = false;
  bool always_on_top_ = false;
  bool with_osr_ = false;
  bool is_popup_ = false;
  OsrRendererSettings osr_settings_;
  CefRect initial_bounds_;
  int32_t initial_show_state_ = 0;  // 0 normal, 1 minimized, 2 maximized
  float initial_scale_factor_ = 1.0f;
  std::unique_ptr<BrowserWindow> browser_window_;
  CefBrowserSettings browser_settings_;
  HWND hwnd_ = nullptr;
  HRGN draggable_region_ = nullptr;

  HFONT font_ = nullptr;
  int font_height_ = 0;
  HWND back_hwnd_ = nullptr;
  HWND forward_hwnd_ = nullptr;
  HWND reload_hwnd_ = nullptr;
  HWND stop_hwnd_ = nullptr;
  HWND edit_hwnd_ = nullptr;
  WNDPROC edit_wndproc_old_ = nullptr;

  HWND find_hwnd_ = nullptr;
  UINT find_message_id_ = 0;
  WNDPROC find_wndproc_old_ = nullptr;
  FINDREPLACEW find_state_{};
  WCHAR find_buff_[80] = {};
  std::wstring find_what_last_;
  bool find_next_ = false;
  bool find_match_case_last_ = false;

  bool window_destroyed_ = false;
  bool browser_destroyed_ = false;
  // A close asked before the native window existed (its force), carried out once it exists.
  std::optional<bool> kept_close_;
  bool called_enable_non_client_dpi_scaling_ = false;
  bool pending_popup_show_ = false;
  CefRect popup_rect_;
};

}  // namespace client
