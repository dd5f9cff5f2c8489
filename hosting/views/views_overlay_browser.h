// A second browser floating over the main one, inset on every side; Ctrl+Shift+O moves it into a
// top-level window of its own and back. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/cef/views/cef_browser_view.h"
#include "platform/cef/views/cef_layout.h"
#include "platform/cef/views/cef_overlay_controller.h"
#include "platform/cef/views/cef_window.h"
#include "platform/win/windef.h"

namespace client {

class ViewsWindow;

class ViewsOverlayBrowser : public CefBrowserViewDelegate {
 public:
  // The command that moves the browser out and back (Ctrl+Shift+O).
  static constexpr int kToggleCommand = 32502;

  explicit ViewsOverlayBrowser(ViewsWindow* owner);
  ~ViewsOverlayBrowser() override;

  void Initialize(CefRefPtr<CefWindow> window, CefRefPtr<CefClient> client,
                  const std::string& url, const CefBrowserSettings& settings,
                  CefRefPtr<CefRequestContext> request_context);
  void Destroy();
  void UpdateBounds(CefInsets insets);
  void UpdateDraggableRegions(std::vector<CefDraggableRegion>& window_regions);
  bool OnAccelerator(CefRefPtr<CefWindow> window, int command_id);
  bool FocusBrowserView();

  // Used by the pop-out window.
  void ToggleBrowserView();
  void UpdateOwnerDraggableRegions();
  bool HasValidControllerOrPopout() const;
  void OnPopoutWindowDestroyed();
  // Weak references handed to the pop-out window: empty once this object is gone.
  std::weak_ptr<ViewsOverlayBrowser*> GetWeakPtr() const { return weak_factory_; }

  // CefViewDelegate
  CefSize GetMinimumSize(CefRefPtr<CefView> view) override;
  // CefBrowserViewDelegate
  void OnBrowserDestroyed(CefRefPtr<CefBrowserView> browser_view,
                          CefRefPtr<CefBrowser> browser) override;
  CefRefPtr<CefBrowserViewDelegate> GetDelegateForPopupBrowserView(
      CefRefPtr<CefBrowserView> browser_view, const CefBrowserSettings& settings,
      CefRefPtr<CefClient> client, bool is_devtools) override;
  bool OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                 CefRefPtr<CefBrowserView> popup_browser_view,
                                 bool is_devtools) override;
  cef_runtime_style_t GetBrowserRuntimeStyle() override { return CEF_RUNTIME_STYLE_ALLOY; }

 private:
  void PopOutBrowserView();
  void PopInBrowserView();
  // The pop-out window is gone or going: `popout_window_` null, the owner told.
  void ForgetPopoutHandle();

  ViewsWindow* const owner_;  // not owned
  CefRefPtr<CefWindow> window_;
  CefRefPtr<CefBrowserView> browser_view_;
  CefRefPtr<CefOverlayController> controller_;
  CefInsets last_insets_;
  CefRefPtr<CefWindow> popout_window_;
  HWND popout_handle_ = nullptr;  // kept: a destroyed window no longer tells its handle
  std::shared_ptr<ViewsOverlayBrowser*> weak_factory_;

  IMPLEMENT_REFCOUNTING(ViewsOverlayBrowser);
};

}  // namespace client
