/*
 * Places a second browser as an overlay view over the owner's Views window and lets Shift+Ctrl+O
 * move it into a top-level window of its own and back. Which object holds the browser view marks
 * the state: in the overlay, browser_view_ holds it under controller_; when popped out, the
 * delegate registered in PopoutDelegates holds it and browser_view_ is null. The delegate reaches
 * the overlay only through a weak pointer, which expires in the destructor and is dropped by
 * Destroy and by the delegate's detach or destruction. Each pop-out's native handle is reported to
 * the owner when it is created and when it goes, and the owner's draggable regions are refreshed
 * after each change.
 */
#include "hosting/views/views_overlay_browser.h"

#include "hosting/views/views_window.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

namespace {

// This is the smallest width and height the overlay browser is given; below it, UpdateBounds hides
// the overlay.
constexpr int kMinimumBrowserSize = 200;

// The top-level window that holds the overlay browser while it is popped out.
class PopoutWindowDelegate : public CefWindowDelegate {
 public:
  // The overlay is held weakly: once it is destroyed or forgotten, Overlay() returns null and the
  // callbacks leave it alone.
  PopoutWindowDelegate(std::weak_ptr<ViewsOverlayBrowser*> overlay,
                       CefRefPtr<CefBrowserView> browser_view)
      : overlay_(std::move(overlay)), browser_view_(browser_view) {}

  static CefRefPtr<PopoutWindowDelegate> GetForWindow(CefRefPtr<CefWindow> window);

  // The new window gets the same toggle accelerator, so the user can pop the browser back in from
  // there.
  void OnWindowCreated(CefRefPtr<CefWindow> window) override {
    window->AddChildView(browser_view_);
    window->Show();
    window->SetAccelerator(ViewsOverlayBrowser::kToggleCommand, 'O', true, true, false, true);
    browser_view_->RequestFocus();
  }

  bool CanClose(CefRefPtr<CefWindow> /*window*/) override {
    CEF_REQUIRE_UI_THREAD();
    CefRefPtr<CefBrowser> browser = browser_view_ ? browser_view_->GetBrowser() : nullptr;
    ViewsOverlayBrowser* overlay = Overlay();
    if (overlay && browser && !browser->GetHost()->IsReadyToBeClosed()) {
      // The user closed the window, not the browser: the window goes, the browser returns to the
      // overlay. Asking TryCloseBrowser here would start closing a live browser.
      return_to_overlay_ = true;
      return true;
    }
    // Otherwise the browser decides, and the window may close only once the browser is ready to be
    // closed.
    if (browser) return browser->GetHost()->TryCloseBrowser();
    return true;
  }

  void OnWindowClosing(CefRefPtr<CefWindow> /*window*/) override {
    ViewsOverlayBrowser* overlay = Overlay();
    // ToggleBrowserView finds the overlay holding no browser view, so it pops the browser back in.
    if (overlay && return_to_overlay_) {
      overlay->ToggleBrowserView();
      overlay->UpdateOwnerDraggableRegions();
    }
  }

  void OnWindowDestroyed(CefRefPtr<CefWindow> /*window*/) override {
    // The overlay drops its window and the owner's handle first; then this delegate forgets the
    // overlay and releases the browser view.
    if (ViewsOverlayBrowser* overlay = Overlay()) {
      overlay->OnPopoutWindowDestroyed();
      overlay_.reset();
    }
    browser_view_ = nullptr;
  }

  bool OnAccelerator(CefRefPtr<CefWindow> /*window*/, int command_id) override {
    ViewsOverlayBrowser* overlay = Overlay();
    if (overlay && overlay->HasValidControllerOrPopout() &&
        command_id == ViewsOverlayBrowser::kToggleCommand) {
      overlay->ToggleBrowserView();
      return true;
    }
    return false;
  }

  cef_runtime_style_t GetWindowRuntimeStyle() override {
    return browser_view_ ? browser_view_->GetRuntimeStyle() : CEF_RUNTIME_STYLE_DEFAULT;
  }

  // Hands the browser view back and forgets the overlay.
  CefRefPtr<CefBrowserView> DetachBrowserView() {
    // Forgetting the overlay first means the later closing callbacks of this window do not toggle
    // it again.
    overlay_.reset();
    CefRefPtr<CefBrowserView> browser_view = browser_view_;
    browser_view_ = nullptr;
    return browser_view;
  }

  void ForgetOverlay() { overlay_.reset(); }

 private:
  ViewsOverlayBrowser* Overlay() const {
    // This is null once the overlay's destructor has reset the shared pointer that its weak
    // pointers come from.
    std::shared_ptr<ViewsOverlayBrowser*> overlay = overlay_.lock();
    return overlay ? *overlay : nullptr;
  }

  std::weak_ptr<ViewsOverlayBrowser*> overlay_;
  CefRefPtr<CefBrowserView> browser_view_;
  bool return_to_overlay_ = false;

  IMPLEMENT_REFCOUNTING(PopoutWindowDelegate);
};

// The pop-out windows by their window (one at a time per overlay browser).
std::vector<std::pair<CefWindow*, CefRefPtr<PopoutWindowDelegate>>>& PopoutDelegates() {
  // The list is never freed; each entry keeps its delegate alive until ForgetPopoutWindow erases
  // it, and entries are found by the raw window pointer.
  static auto* delegates = new std::vector<std::pair<CefWindow*, CefRefPtr<PopoutWindowDelegate>>>;
  return *delegates;
}

CefRefPtr<PopoutWindowDelegate> PopoutWindowDelegate::GetForWindow(CefRefPtr<CefWindow> window) {
  for (const auto& [entry, delegate] : PopoutDelegates()) {
    if (entry == window.get()) return delegate;
  }
  return nullptr;
}

void ForgetPopoutWindow(CefRefPtr<CefWindow> window) {
  auto& delegates = PopoutDelegates();
  for (auto it = delegates.begin(); it != delegates.end(); ++it) {
    if (it->first == window.get()) {
      delegates.erase(it);
      return;
    }
  }
}

}  // namespace

// weak_factory_ owns a shared pointer to this object, and the pop-out delegate gets weak pointers
// from it.
ViewsOverlayBrowser::ViewsOverlayBrowser(ViewsWindow* owner)
    : owner_(owner), weak_factory_(std::make_shared<ViewsOverlayBrowser*>(this)) {}

// Expires every weak pointer handed out, so a pop-out that outlives this object no longer calls
// back.
ViewsOverlayBrowser::~ViewsOverlayBrowser() { weak_factory_.reset(); }

void ViewsOverlayBrowser::Initialize(CefRefPtr<CefWindow> window, CefRefPtr<CefClient> client,
                                     const std::string& url, const CefBrowserSettings& settings,
                                     CefRefPtr<CefRequestContext> request_context) {
  // Runs once per object, and each step here must succeed.
  CHECK(!window_);
  window_ = window;
  CHECK(window_);
  window_->SetAccelerator(kToggleCommand, 'O', true, true, false, true);
  browser_view_ =
      CefBrowserView::CreateBrowserView(client, url, settings, nullptr, request_context, this);
  CHECK(browser_view_);
  // The browser is added as a custom-docked overlay on the owner window, and UpdateBounds sets
  // where it sits.
  controller_ = window_->AddOverlayView(browser_view_, CEF_DOCKING_MODE_CUSTOM, true);
  CHECK(controller_);
}

void ViewsOverlayBrowser::Destroy() {
  window_ = nullptr;
  if (popout_window_) {
    // The delegate forgets the overlay before its window closes, so the closing callbacks neither
    // toggle nor notify this object, and the owner hears of the handle going first.
    if (CefRefPtr<PopoutWindowDelegate> delegate =
            PopoutWindowDelegate::GetForWindow(popout_window_)) {
      delegate->ForgetOverlay();
    }
    ForgetPopoutWindow(popout_window_);
    CefRefPtr<CefWindow> popout = popout_window_;
    ForgetPopoutHandle();
    popout->Close();
  }
  if (controller_) {
    if (controller_->IsValid()) controller_->Destroy();
    controller_ = nullptr;
    UpdateOwnerDraggableRegions();
  }
  // The last reference: the overlay browser closes.
  browser_view_ = nullptr;
}

void ViewsOverlayBrowser::UpdateBounds(CefInsets insets) {
  // The insets are kept so that PopInBrowserView can lay out the overlay again with the last ones
  // given.
  last_insets_ = insets;
  if (!controller_ || !window_) return;
  const CefRect window_bounds = window_->GetBounds();
  // A window of 800x600 with insets of 10 gives (10,10,780,580) and the overlay shows; at 300 wide
  // with 60 on the left and right the width is 180, under the 200 minimum, so it is hidden.
  const CefRect bounds(insets.left, insets.top, window_bounds.width - insets.left - insets.right,
                       window_bounds.height - insets.top - insets.bottom);
  const CefSize minimum =
      browser_view_ ? browser_view_->GetMinimumSize() : CefSize{kMinimumBrowserSize,
                                                                 kMinimumBrowserSize};
  if (bounds.width >= minimum.width && bounds.height >= minimum.height) {
    controller_->SetSize(CefSize{bounds.width, bounds.height});
    controller_->SetBounds(bounds);
    controller_->SetVisible(true);
  } else {
    controller_->SetVisible(false);
  }
}

void ViewsOverlayBrowser::UpdateDraggableRegions(std::vector<CefDraggableRegion>& window_regions) {
  if (controller_ && controller_->IsVisible()) {
    CefDraggableRegion region;
    region.bounds = controller_->GetBounds();
    // The visible overlay's area is added as not draggable, so presses there are not taken as
    // window drags.
    region.draggable = 0;
    window_regions.push_back(region);
  }
}

bool ViewsOverlayBrowser::OnAccelerator(CefRefPtr<CefWindow> /*window*/, int command_id) {
  if (HasValidControllerOrPopout() && command_id == kToggleCommand) {
    ToggleBrowserView();
    return true;
  }
  return false;
}

bool ViewsOverlayBrowser::FocusBrowserView() {
  if (!browser_view_) return false;
  browser_view_->RequestFocus();
  return true;
}

bool ViewsOverlayBrowser::HasValidControllerOrPopout() const {
  // True while the overlay sits in the owner window or a pop-out window exists; only then does the
  // accelerator toggle.
  return (controller_ && controller_->IsValid()) || popout_window_;
}

void ViewsOverlayBrowser::ToggleBrowserView() {
  // A held browser view means it sits in the overlay, so it pops out; a null one means it is in
  // the pop-out window.
  if (browser_view_) {
    PopOutBrowserView();
  } else {
    PopInBrowserView();
  }
  UpdateOwnerDraggableRegions();
}

void ViewsOverlayBrowser::UpdateOwnerDraggableRegions() { owner_->UpdateDraggableRegions(); }

void ViewsOverlayBrowser::OnPopoutWindowDestroyed() {
  if (popout_window_) ForgetPopoutWindow(popout_window_);
  ForgetPopoutHandle();
}

void ViewsOverlayBrowser::ForgetPopoutHandle() {
  popout_window_ = nullptr;
  // The owner is told only when a handle was recorded, and the handle is cleared after, so each
  // pop-out handle is reported once.
  if (popout_handle_) owner_->OnPopoutWindowDestroyed(popout_handle_);
  popout_handle_ = nullptr;
}

void ViewsOverlayBrowser::PopOutBrowserView() {
  CHECK(browser_view_);
  CHECK(!popout_window_);
  // The overlay view is removed before OnWindowCreated adds the browser view to the new window.
  controller_->Destroy();
  controller_ = nullptr;
  CefRefPtr<PopoutWindowDelegate> delegate =
      new PopoutWindowDelegate(GetWeakPtr(), browser_view_);
  popout_window_ = CefWindow::CreateTopLevelWindow(delegate);
  // From here the delegate holds the browser view, and a null browser_view_ marks the popped-out
  // state.
  browser_view_ = nullptr;
  if (!popout_window_) return;
  PopoutDelegates().emplace_back(popout_window_.get(), delegate);
  // A window of its own, outside the main one: the lockdown must know it from now on.
  popout_handle_ = popout_window_->GetWindowHandle();
  if (popout_handle_) owner_->OnPopoutWindowCreated(popout_handle_);
}

void ViewsOverlayBrowser::PopInBrowserView() {
  CHECK(!browser_view_);
  CHECK(popout_window_);
  // The main window's focused view is remembered so it can get focus back if the browser did not
  // have it.
  CefRefPtr<CefView> last_focused_view = window_ ? window_->GetFocusedView() : nullptr;
  CefRefPtr<PopoutWindowDelegate> delegate = PopoutWindowDelegate::GetForWindow(popout_window_);
  browser_view_ = delegate ? delegate->DetachBrowserView() : nullptr;
  CHECK(browser_view_);
  // This is read before the pop-out closes: focus returns to the browser only if it had focus in
  // the active pop-out.
  const bool return_focus = popout_window_->IsActive() && browser_view_->HasFocus();
  popout_window_->RemoveChildView(browser_view_);
  CefRefPtr<CefWindow> popout = popout_window_;
  ForgetPopoutWindow(popout);
  ForgetPopoutHandle();
  popout->Close();
  controller_ = window_->AddOverlayView(browser_view_, CEF_DOCKING_MODE_CUSTOM, true);
  CHECK(controller_);
  // The overlay's bounds and visibility are reapplied with the insets last given to UpdateBounds.
  UpdateBounds(last_insets_);
  if (return_focus) {
    browser_view_->RequestFocus();
  } else if (last_focused_view) {
    last_focused_view->RequestFocus();
  }
}

CefSize ViewsOverlayBrowser::GetMinimumSize(CefRefPtr<CefView> /*view*/) {
  return CefSize{kMinimumBrowserSize, kMinimumBrowserSize};
}

void ViewsOverlayBrowser::OnBrowserDestroyed(CefRefPtr<CefBrowserView> /*browser_view*/,
                                             CefRefPtr<CefBrowser> /*browser*/) {
  // Once the overlay browser is gone, its overlay view is removed and the owner's draggable
  // regions are recomputed.
  if (controller_) {
    controller_->Destroy();
    controller_ = nullptr;
    UpdateOwnerDraggableRegions();
  }
}

CefRefPtr<CefBrowserViewDelegate> ViewsOverlayBrowser::GetDelegateForPopupBrowserView(
    CefRefPtr<CefBrowserView> browser_view, const CefBrowserSettings& settings,
    CefRefPtr<CefClient> client, bool is_devtools) {
  // Popups that the overlay browser opens are handled by the owner window, just like its own.
  return owner_->GetDelegateForPopupBrowserView(browser_view, settings, client, is_devtools);
}

bool ViewsOverlayBrowser::OnPopupBrowserViewCreated(CefRefPtr<CefBrowserView> browser_view,
                                                    CefRefPtr<CefBrowserView> popup_browser_view,
                                                    bool is_devtools) {
  return owner_->OnPopupBrowserViewCreated(browser_view, popup_browser_view, is_devtools);
}

}  // namespace client
