/*
 * Hosts a windowless browser in a child window. It creates the window and the browser, and turns
 * the window's mouse, keyboard, touch, IME, focus, size, paint and accessibility messages into
 * calls on the browser host, scaling coordinates from device to logical pixels. The engine's paint
 * and pop-up callbacks go to a render handler, made lazily once the window exists: D3D11 when
 * shared textures are enabled and it initializes, otherwise OpenGL. Public methods repost
 * themselves to the UI thread, and the object deletes itself on that thread when its last
 * reference goes. browser_ is set in OnAfterCreated and cleared in OnBeforeClose, and most
 * handlers do nothing without it.
 */
#include "hosting/osr/osr_window_win.h"

#include <cstdlib>

#include <boost/locale/encoding_utf.hpp>

#include "hosting/osr/osr_client_handler.h"
#include "hosting/osr/osr_render_handler_win_d3d11.h"
#include "hosting/osr/osr_render_handler_win_gl.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/views/cef_display.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/geometry_util.h"
#include "shell/main_context.h"
#include "shell/main_message_loop.h"
#include "shell/util_win.h"

namespace client {

namespace {

// Registered once per process by Create and shared by every window made from it.
constexpr wchar_t kWndClass[] = L"Client_OsrWindow";
constexpr WORD kSmallIcon = 108;
// Mouse messages the system made from touch or pen input carry this signature.
constexpr LPARAM kTouchOrPenSignature = static_cast<LPARAM>(0xFF515700);
// The most touch points read per WM_TOUCH; OnTouchEvent declines messages with more, so the fixed
// stack array is never overrun.
constexpr int kMaxTouchPoints = 16;

// Device pixels of the window to the engine's logical pixels.
void ScaleMouseEvent(CefMouseEvent& event, float scale) {
  // Only x and y are converted; the other fields are left as given.
  event.x = ScaleToLogical(event.x, scale);
  event.y = ScaleToLogical(event.y, scale);
}

// Drops the alpha byte and reorders the RGB bytes; e.g. 0x80112233 gives RGB(0x11, 0x22, 0x33).
COLORREF ToColorRef(uint32_t argb) {
  return RGB(static_cast<BYTE>((argb >> 16) & 0xFF), static_cast<BYTE>((argb >> 8) & 0xFF),
             static_cast<BYTE>(argb & 0xFF));
}

}  // namespace

OsrWindowWin::OsrWindowWin(Delegate* delegate, const OsrRendererSettings& settings)
    : delegate_(delegate), settings_(settings) {
  // The delegate must be non-null, because NotifyNativeWindowCreated calls it without a check.
  DCHECK(delegate_);
}

OsrWindowWin::~OsrWindowWin() {
  // Release guarantees the UI thread by posting the delete when needed.
  CEF_REQUIRE_UI_THREAD();
  // The browser closed before (OnBeforeClose); release what is left.
  Destroy();
  accessibility_handler_.reset();
}

void OsrWindowWin::AddRef() const { ref_count_.AddRef(); }

// Returns true only when this call dropped the last reference. Deletion then runs on the UI
// thread, at once if already there or through a posted task otherwise.
bool OsrWindowWin::Release() const {
  if (!ref_count_.Release()) return false;
  if (CefCurrentlyOn(TID_UI)) {
    delete this;
  } else {
    CefPostTask(TID_UI, base::BindOnce([](const OsrWindowWin* window) { delete window; }, this));
  }
  return true;
}

bool OsrWindowWin::HasOneRef() const { return ref_count_.HasOneRef(); }
bool OsrWindowWin::HasAtLeastOneRef() const { return ref_count_.HasAtLeastOneRef(); }

void OsrWindowWin::CreateBrowser(HWND parent_hwnd, const RECT& rect,
                                 CefRefPtr<CefClient> handler,
                                 const CefBrowserSettings& settings,
                                 CefRefPtr<CefDictionaryValue> extra_info,
                                 CefRefPtr<CefRequestContext> request_context,
                                 const std::string& startup_url) {
  if (!CefCurrentlyOn(TID_UI)) {
    // The bound CefRefPtr holds a reference until the task runs; each public method below uses the
    // same pattern.
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::CreateBrowser, CefRefPtr<OsrWindowWin>(this),
                                       parent_hwnd, rect, handler, settings, extra_info,
                                       request_context, startup_url));
    return;
  }
  Create(parent_hwnd, rect);

  CefWindowInfo window_info;
  // The engine renders off-screen and delivers frames through the paint callbacks; hwnd_ is passed
  // as the parent handle.
  window_info.SetAsWindowless(hwnd_);
  window_info.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
  if (GetWindowLongPtrW(parent_hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) {
    // The browser does not take activation when the window is shown.
    window_info.ex_style |= WS_EX_NOACTIVATE;
  }
  // With shared textures, frames come through OnAcceleratedPaint, and EnsureRenderHandler tries
  // D3D11 first.
  window_info.shared_texture_enabled = settings_.shared_texture_enabled;
  window_info.external_begin_frame_enabled = settings_.external_begin_frame_enabled;
  CefBrowserHost::CreateBrowser(window_info, handler, startup_url, settings, extra_info,
                                request_context);
}

// For a pop-up browser, whose browser_ OnAfterCreated set while no window existed. The window, the
// render handler and the browser binding are made in that order, and then the engine is told to
// resize to the new window.
void OsrWindowWin::ShowPopup(HWND parent_hwnd, int x, int y, size_t width, size_t height) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::ShowPopup, CefRefPtr<OsrWindowWin>(this),
                                       parent_hwnd, x, y, width, height));
    return;
  }
  DCHECK(browser_.get());
  // width and height are narrowed to int for the RECT.
  const RECT rect = {x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
  Create(parent_hwnd, rect);
  EnsureRenderHandler();
  if (render_handler_) render_handler_->SetBrowser(browser_);
  if (browser_) browser_->GetHost()->WasResized();
  Show();
}

void OsrWindowWin::Show() {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::Show, CefRefPtr<OsrWindowWin>(this)));
    return;
  }
  // Nothing is shown before OnAfterCreated has set the browser.
  if (!browser_) return;
  if (hwnd_ && !IsWindowVisible(hwnd_)) ShowWindow(hwnd_, SW_SHOW);
  // hidden_ keeps WasHidden from being sent twice for the same state.
  if (hidden_) {
    browser_->GetHost()->WasHidden(false);
    hidden_ = false;
  }
  browser_->GetHost()->SetFocus(true);
}

void OsrWindowWin::Hide() {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::Hide, CefRefPtr<OsrWindowWin>(this)));
    return;
  }
  if (!browser_) return;
  // The window itself stays visible; only the engine is told that it is hidden.
  browser_->GetHost()->SetFocus(false);
  if (!hidden_) {
    browser_->GetHost()->WasHidden(true);
    hidden_ = true;
  }
}

void OsrWindowWin::SetBounds(int x, int y, size_t width, size_t height) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::SetBounds, CefRefPtr<OsrWindowWin>(this), x,
                                       y, width, height));
    return;
  }
  // Before Create or after Destroy this does nothing; the new size reaches the browser through
  // WM_SIZE and OnSize.
  if (hwnd_) {
    SetWindowPos(hwnd_, nullptr, x, y, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOZORDER);
  }
}

void OsrWindowWin::SetFocus() {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::SetFocus, CefRefPtr<OsrWindowWin>(this)));
    return;
  }
  if (hwnd_) ::SetFocus(hwnd_);
}

void OsrWindowWin::SetDeviceScaleFactor(float device_scale_factor) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::SetDeviceScaleFactor,
                                       CefRefPtr<OsrWindowWin>(this), device_scale_factor));
    return;
  }
  // An unchanged factor sends nothing; a new one makes the engine re-read the screen info and the
  // view rect.
  if (device_scale_factor == device_scale_factor_) return;
  device_scale_factor_ = device_scale_factor;
  if (browser_) {
    browser_->GetHost()->NotifyScreenInfoChanged();
    browser_->GetHost()->WasResized();
  }
}

void OsrWindowWin::Create(HWND parent_hwnd, const RECT& rect) {
  CEF_REQUIRE_UI_THREAD();
  // Create runs at most once for each window's life; Destroy or WM_NCDESTROY clears hwnd_.
  DCHECK(!hwnd_);
  HINSTANCE instance = GetCodeModuleHandle();
  {
    // The exchange registers the class once per process. The background brush takes the background
    // color current at that first registration, and later windows share it.
    static std::atomic<bool> registered{false};
    if (!registered.exchange(true)) {
      const uint32_t background = MainContext::Get() ? MainContext::Get()->GetBackgroundColor() : 0;
      WNDCLASSEXW wcex = {};
      wcex.cbSize = sizeof(WNDCLASSEXW);
      // CS_OWNDC gives each window a private device context that keeps its state for the window's
      // life.
      wcex.style = CS_OWNDC;
      wcex.lpfnWndProc = OsrWndProc;
      wcex.cbClsExtra = 0;
      wcex.cbWndExtra = 0;
      wcex.hInstance = instance;
      wcex.hIcon = nullptr;
      wcex.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(kSmallIcon));
      wcex.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wcex.hbrBackground = CreateSolidBrush(ToColorRef(background));
      wcex.lpszMenuName = nullptr;
      wcex.lpszClassName = kWndClass;
      RegisterClassExW(&wcex);
    }
  }

  // The no-activate style is copied from the parent.
  const DWORD ex_style =
      (GetWindowLongPtrW(parent_hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) ? WS_EX_NOACTIVATE : 0;
  hwnd_ = CreateWindowExW(ex_style, kWndClass, nullptr,
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER,
                          rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                          parent_hwnd, nullptr, instance, nullptr);
  CHECK(hwnd_);

  client_rect_ = rect;
  // Lets OsrWndProc find this object; messages sent before this line, such as WM_CREATE, go
  // straight to DefWindowProcW.
  SetWindowUserData(hwnd_, this);
  // A new window has no accessibility object yet; UpdateAccessibilityTree sets one.
  accessibility_root_ = nullptr;

  drop_target_ = OleDropTarget::Create(this, hwnd_);
  // A failure is only logged, and drop_target_ stays set.
  if (FAILED(RegisterDragDrop(hwnd_, drop_target_.Get()))) {
    LOG(ERROR) << "The off-screen window could not register its drop target";
  }

  ime_handler_ = std::make_unique<OsrImeHandler>(hwnd_);

  // WM_TOUCH arrives only when touch events are enabled.
  if (MainContext::Get() && MainContext::Get()->TouchEventsEnabled())
    RegisterTouchWindow(hwnd_, 0);

  NotifyNativeWindowCreated(hwnd_);
}

void OsrWindowWin::Destroy() {
  CEF_REQUIRE_UI_THREAD();
  // The render handler is released while the window it draws into still exists, and the drop
  // target is revoked before the window is destroyed.
  render_handler_.reset();
  if (drop_target_) {
    if (hwnd_) RevokeDragDrop(hwnd_);
    drop_target_.Reset();
  }
  if (hwnd_) {
    DestroyWindow(hwnd_);  // WM_NCDESTROY clears the handle
    hwnd_ = nullptr;
  }
  ime_handler_.reset();
}

void OsrWindowWin::NotifyNativeWindowCreated(HWND hwnd) {
  // Calls the delegate directly when no main loop exists or when already on its thread. Otherwise
  // the call is posted there, with a reference that keeps this object alive.
  MainMessageLoop* loop = MainMessageLoop::Get();
  if (!loop || loop->RunsTasksOnCurrentThread()) {
    delegate_->OnOsrNativeWindowCreated(hwnd);
    return;
  }
  loop->PostClosure(base::BindOnce(
      [](CefRefPtr<OsrWindowWin> self, HWND hwnd) {
        self->delegate_->OnOsrNativeWindowCreated(hwnd);
      },
      CefRefPtr<OsrWindowWin>(this), hwnd));
}

void OsrWindowWin::EnsureRenderHandler() {
  CEF_REQUIRE_UI_THREAD();
  // Nothing is drawn before the window exists.
  if (render_handler_ || !hwnd_) return;
  // D3D11 is tried only with shared textures. If it fails, the failure is logged and OpenGL is
  // used, so once the window exists a handler is always made.
  if (settings_.shared_texture_enabled) {
    auto d3d11 = std::make_unique<OsrRenderHandlerD3D11>(settings_, hwnd_);
    // client_rect_ holds the client size in device pixels, from Create or OnSize.
    if (d3d11->Initialize(browser_, client_rect_.right - client_rect_.left,
                          client_rect_.bottom - client_rect_.top)) {
      render_handler_ = std::move(d3d11);
    } else {
      LOG(ERROR) << "Failed to initialize D3D11 rendering.";
    }
  }
  if (!render_handler_) {
    auto gl = std::make_unique<OsrRenderHandlerGL>(settings_, hwnd_);
    gl->Initialize(browser_);
    render_handler_ = std::move(gl);
  }
}

void OsrWindowWin::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // One browser per window.
  DCHECK(!browser_);
  browser_ = browser;
  if (hwnd_) {
    // Not a pop-up: the window exists already.
    EnsureRenderHandler();
    if (render_handler_) render_handler_->SetBrowser(browser);
    // Show is posted rather than called, so it runs after this callback returns.
    CefPostTask(TID_UI, base::BindOnce(&OsrWindowWin::Show, CefRefPtr<OsrWindowWin>(this)));
  }
}

void OsrWindowWin::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<OsrClientHandler> handler =
      OsrClientHandler::GetForClient(browser->GetHost()->GetClient());
  CHECK(handler);
  // No later callback of the engine reaches this window.
  handler->DetachOsrDelegate();
  // browser_ is cleared before Destroy, so message handlers that run during DestroyWindow, such as
  // focus loss, skip the browser.
  browser_ = nullptr;
  if (render_handler_) render_handler_->SetBrowser(nullptr);
  Destroy();
}

bool OsrWindowWin::GetRootScreenRect(CefRefPtr<CefBrowser>, CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  // The top-level window's bounds are reported, in logical pixels, only with real_screen_bounds.
  if (!hwnd_ || !settings_.real_screen_bounds) return false;
  HWND root_hwnd = GetAncestor(hwnd_, GA_ROOT);
  CHECK(root_hwnd);
  RECT window_rect = {};
  GetWindowRect(root_hwnd, &window_rect);
  rect = ScaleToLogical(CefRect(window_rect.left, window_rect.top,
                                window_rect.right - window_rect.left,
                                window_rect.bottom - window_rect.top),
                        device_scale_factor_);
  // A zero-size window still reports 1x1.
  if (rect.width == 0) rect.width = 1;
  if (rect.height == 0) rect.height = 1;
  return true;
}

void OsrWindowWin::GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  // Without a window the engine gets a 1x1 view.
  if (!hwnd_) {
    rect = CefRect(0, 0, 1, 1);
    return;
  }
  RECT window_rect = {};
  GetWindowRect(hwnd_, &window_rect);
  rect = ScaleToLogical(CefRect(window_rect.left, window_rect.top,
                                window_rect.right - window_rect.left,
                                window_rect.bottom - window_rect.top),
                        device_scale_factor_);
  if (rect.width == 0) rect.width = 1;
  if (rect.height == 0) rect.height = 1;
  // Without real screen bounds the view sits at the origin, which is also the rect GetScreenInfo
  // falls back to.
  if (!settings_.real_screen_bounds) {
    rect.x = 0;
    rect.y = 0;
  }
}

bool OsrWindowWin::GetScreenPoint(CefRefPtr<CefBrowser>, int view_x, int view_y, int& screen_x,
                                  int& screen_y) {
  CEF_REQUIRE_UI_THREAD();
  if (!hwnd_) return false;
  // The view point is scaled from logical to device pixels and then converted from client to
  // screen coordinates.
  POINT point = {ScaleToDevice(view_x, device_scale_factor_),
                 ScaleToDevice(view_y, device_scale_factor_)};
  ClientToScreen(hwnd_, &point);
  screen_x = point.x;
  screen_y = point.y;
  return true;
}

bool OsrWindowWin::GetScreenInfo(CefRefPtr<CefBrowser> browser, CefScreenInfo& screen_info) {
  CEF_REQUIRE_UI_THREAD();
  if (!hwnd_) return false;
  CefRect view_rect;
  GetViewRect(browser, view_rect);
  screen_info.device_scale_factor = device_scale_factor_;
  // With real screen bounds, the display matching the root window supplies the screen rect and the
  // work area; with no match, or without real bounds, both are the view rect.
  if (settings_.real_screen_bounds) {
    CefRect root_rect;
    GetRootScreenRect(browser, root_rect);
    if (CefRefPtr<CefDisplay> display = CefDisplay::GetDisplayMatchingBounds(root_rect, false)) {
      screen_info.rect = display->GetBounds();
      screen_info.available_rect = display->GetWorkArea();
      return true;
    }
  }
  screen_info.rect = view_rect;
  screen_info.available_rect = view_rect;
  return true;
}

void OsrWindowWin::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  CEF_REQUIRE_UI_THREAD();
  if (render_handler_) render_handler_->OnPopupShow(browser, show);
}

void OsrWindowWin::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  // Pop-up rectangles reach the render handler in device pixels.
  if (render_handler_)
    render_handler_->OnPopupSize(browser, ScaleToDevice(rect, device_scale_factor_));
}

void OsrWindowWin::OnPaint(CefRefPtr<CefBrowser> browser, CefRenderHandler::PaintElementType type,
                           const CefRenderHandler::RectList& dirty_rects, const void* buffer,
                           int width, int height) {
  CEF_REQUIRE_UI_THREAD();
  // A paint can arrive before any handler exists; one is made here once the window does.
  EnsureRenderHandler();
  if (render_handler_) render_handler_->OnPaint(browser, type, dirty_rects, buffer, width, height);
}

void OsrWindowWin::OnAcceleratedPaint(CefRefPtr<CefBrowser> browser,
                                      CefRenderHandler::PaintElementType type,
                                      const CefRenderHandler::RectList& dirty_rects,
                                      const CefAcceleratedPaintInfo& info) {
  CEF_REQUIRE_UI_THREAD();
  EnsureRenderHandler();
  if (render_handler_) render_handler_->OnAcceleratedPaint(browser, type, dirty_rects, info);
}

bool OsrWindowWin::StartDragging(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                                 CefRenderHandler::DragOperationsMask allowed_ops, int x, int y) {
  CEF_REQUIRE_UI_THREAD();
  // Returning false tells the engine the drag did not start.
  if (!drop_target_) return false;
  // current_drag_op_ is cleared before and after, so a finished drag leaves no operation for later
  // drop callbacks.
  current_drag_op_ = DRAG_OPERATION_NONE;
  const CefRenderHandler::DragOperationsMask result =
      drop_target_->StartDragging(browser, drag_data, allowed_ops, x, y);
  current_drag_op_ = DRAG_OPERATION_NONE;
  POINT point = {};
  GetCursorPos(&point);
  // The end point goes to the engine in logical client pixels, together with the operation the
  // drop target returned.
  if (hwnd_) ScreenToClient(hwnd_, &point);
  if (browser) {
    browser->GetHost()->DragSourceEndedAt(ScaleToLogical(point.x, device_scale_factor_),
                                          ScaleToLogical(point.y, device_scale_factor_), result);
    browser->GetHost()->DragSourceSystemDragEnded();
  }
  return true;
}

void OsrWindowWin::UpdateDragCursor(CefRefPtr<CefBrowser>,
                                    CefRenderHandler::DragOperation operation) {
  CEF_REQUIRE_UI_THREAD();
  // Kept for the OLE drop callbacks below, which return it as the effect.
  current_drag_op_ = operation;
}

void OsrWindowWin::OnImeCompositionRangeChanged(
    CefRefPtr<CefBrowser>, const CefRange& selection_range,
    const CefRenderHandler::RectList& character_bounds) {
  CEF_REQUIRE_UI_THREAD();
  if (!ime_handler_) return;
  CefRenderHandler::RectList device_bounds;
  // Character bounds go to the IME handler in device pixels.
  for (const CefRect& bound : character_bounds)
    device_bounds.push_back(ScaleToDevice(bound, device_scale_factor_));
  ime_handler_->ChangeCompositionRange(selection_range, device_bounds);
}

void OsrWindowWin::OnCursorChange(CefRefPtr<CefBrowser>, CefCursorHandle cursor,
                                  cef_cursor_type_t, const CefCursorInfo&) {
  CEF_REQUIRE_UI_THREAD();
  if (!hwnd_) return;
  // The class cursor, which the system shows on later cursor updates, is replaced along with the
  // current one.
  SetClassLongPtrW(hwnd_, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(cursor));
  SetCursor(cursor);
}

void OsrWindowWin::UpdateAccessibilityTree(CefRefPtr<CefValue> value) {
  CEF_REQUIRE_UI_THREAD();
  // The first tree creates the model bound to browser_; later trees update it.
  if (!accessibility_handler_) {
    accessibility_handler_ = std::make_unique<OsrAccessibilityModel>(value, browser_);
  } else {
    accessibility_handler_->UpdateAccessibilityTree(value);
  }
  OsrAccessibilityNode* root = accessibility_handler_->GetRootNode();
  // WM_GETOBJECT returns accessibility_root_; it is null while the tree has no root.
  accessibility_root_ = root ? root->GetNativeAccessibleObject(nullptr) : nullptr;
}

void OsrWindowWin::UpdateAccessibilityLocation(CefRefPtr<CefValue> value) {
  CEF_REQUIRE_UI_THREAD();
  if (accessibility_handler_) accessibility_handler_->UpdateAccessibilityLocation(value);
}

CefRenderHandler::DragOperationsMask OsrWindowWin::OnDragEnter(
    CefRefPtr<CefDragData> drag_data, CefMouseEvent event,
    CefRenderHandler::DragOperationsMask effect) {
  if (browser_) {
    // OLE drop points arrive in device pixels and are scaled here. A drag-over at the same point
    // follows right after the enter, and the last operation from UpdateDragCursor is returned.
    ScaleMouseEvent(event, device_scale_factor_);
    browser_->GetHost()->DragTargetDragEnter(drag_data, event, effect);
    browser_->GetHost()->DragTargetDragOver(event, effect);
  }
  return current_drag_op_;
}

CefRenderHandler::DragOperationsMask OsrWindowWin::OnDragOver(
    CefMouseEvent event, CefRenderHandler::DragOperationsMask effect) {
  if (browser_) {
    ScaleMouseEvent(event, device_scale_factor_);
    browser_->GetHost()->DragTargetDragOver(event, effect);
  }
  return current_drag_op_;
}

void OsrWindowWin::OnDragLeave() {
  if (browser_) browser_->GetHost()->DragTargetDragLeave();
}

CefRenderHandler::DragOperationsMask OsrWindowWin::OnDrop(
    CefMouseEvent event, CefRenderHandler::DragOperationsMask effect) {
  if (browser_) {
    ScaleMouseEvent(event, device_scale_factor_);
    // A drop is preceded by a final drag-over at the drop point.
    browser_->GetHost()->DragTargetDragOver(event, effect);
    browser_->GetHost()->DragTargetDrop(event);
  }
  return current_drag_op_;
}

// static
LRESULT CALLBACK OsrWindowWin::OsrWndProc(HWND hwnd, UINT message, WPARAM wparam,
                                          LPARAM lparam) {
  CEF_REQUIRE_UI_THREAD();
  // Null until Create stores the pointer, and null again after WM_NCDESTROY clears it.
  OsrWindowWin* self = GetUserDataPtr<OsrWindowWin*>(hwnd);
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);

  // Keeps the object alive while it handles the message.
  CefRefPtr<OsrWindowWin> keep_alive(self);

  switch (message) {
    case WM_IME_SETCONTEXT:
      self->OnIMESetContext(message, wparam, lparam);
      // Returning 0 keeps DefWindowProcW from handling these composition messages as well;
      // WM_IME_ENDCOMPOSITION still goes on to it.
      return 0;
    case WM_IME_STARTCOMPOSITION:
      self->OnIMEStartComposition();
      return 0;
    case WM_IME_COMPOSITION:
      self->OnIMEComposition(message, wparam, lparam);
      return 0;
    case WM_IME_ENDCOMPOSITION:
      self->OnIMECancelCompositionEvent();
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_MOUSEWHEEL:
      self->OnMouseEvent(message, wparam, lparam);
      break;
    case WM_SIZE:
      self->OnSize();
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      self->OnFocus(message == WM_SETFOCUS);
      break;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      self->OnCaptureLost();
      break;
    case WM_SYSCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      self->OnKeyEvent(message, wparam, lparam);
      break;
    case WM_PAINT:
      self->OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // When OnEraseBkgnd returns true, DefWindowProcW erases with the class brush.
      if (self->OnEraseBkgnd()) break;
      // Nothing is erased under a browser.
      return 0;
    case WM_GETOBJECT: {
      // Only the client area's object is answered here.
      if (static_cast<LONG>(lparam) != static_cast<LONG>(OBJID_CLIENT)) break;
      if (self->accessibility_root_) {
        return LresultFromObject(IID_IAccessible, wparam,
                                 static_cast<IUnknown*>(self->accessibility_root_));
      }
      // The first request switches the browser's accessibility on.
      if (self->browser_) self->browser_->GetHost()->SetAccessibilityState(STATE_ENABLED);
      // Falls through to DefWindowProcW until a tree with a root arrives.
      break;
    }
    case WM_TOUCH:
      // Touch messages left unhandled, such as those with more than kMaxTouchPoints points, go to
      // DefWindowProcW, together with their handle.
      if (self->OnTouchEvent(message, wparam, lparam)) return 0;
      break;
    case WM_NCDESTROY:
      // The window's last message: later messages find no object, and clearing hwnd_ makes Destroy
      // and the handlers see no window.
      SetWindowUserData(hwnd, nullptr);
      self->hwnd_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool OsrWindowWin::IsOverPopupWidget(int x, int y) const {
  return render_handler_ && render_handler_->IsOverPopupWidget(x, y);
}

int OsrWindowWin::GetPopupXOffset() const {
  return render_handler_ ? render_handler_->GetPopupXOffset() : 0;
}

int OsrWindowWin::GetPopupYOffset() const {
  return render_handler_ ? render_handler_->GetPopupYOffset() : 0;
}

void OsrWindowWin::ApplyPopupOffset(int& x, int& y) const {
  // The render handler's offsets are added only to points over the pop-up widget.
  if (IsOverPopupWidget(x, y)) {
    x += GetPopupXOffset();
    y += GetPopupYOffset();
  }
}

void OsrWindowWin::OnMouseEvent(UINT message, WPARAM wparam, LPARAM lparam) {
  // Mouse messages the system made from touch or pen input: the touch events carry them.
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST &&
      (GetMessageExtraInfo() & kTouchOrPenSignature) == kTouchOrPenSignature) {
    return;
  }
  CefRefPtr<CefBrowserHost> browser_host;
  if (browser_) browser_host = browser_->GetHost();

  const LONG current_time = GetMessageTime();
  int x = GET_X_LPARAM(lparam);
  int y = GET_Y_LPARAM(lparam);
  bool cancel_previous_click = false;
  // A press or move starts a new click count when it is farther than half the system double-click
  // rectangle from the last click, or later than the double-click time. E.g. with SM_CXDOUBLECLK
  // 4, a point 3 pixels from the last click cancels it.
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
      message == WM_MOUSEMOVE || message == WM_MOUSELEAVE) {
    cancel_previous_click =
        (std::abs(last_click_x_ - x) > (GetSystemMetrics(SM_CXDOUBLECLK) / 2)) ||
        (std::abs(last_click_y_ - y) > (GetSystemMetrics(SM_CYDOUBLECLK) / 2)) ||
        ((current_time - last_click_time_) > GetDoubleClickTime());
    // A move resets the state at once; a press resets it below when it records a new click.
    if (cancel_previous_click && (message == WM_MOUSEMOVE || message == WM_MOUSELEAVE)) {
      last_click_count_ = 1;
      last_click_x_ = 0;
      last_click_y_ = 0;
      last_click_time_ = 0;
    }
  }

  switch (message) {
    // Capture keeps releases and moves coming after the pointer leaves the window.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      ::SetCapture(hwnd_);
      ::SetFocus(hwnd_);
      if (wparam & MK_SHIFT) {
        // Shift starts rotating the drawn view.
        mouse_rotation_ = true;
        // Shift-presses never reach the browser; the moves until release turn the view instead.
        last_mouse_pos_ = current_mouse_pos_ = POINT{x, y};
        break;
      }
      const cef_mouse_button_type_t button =
          message == WM_LBUTTONDOWN ? MBT_LEFT
                                    : (message == WM_RBUTTONDOWN ? MBT_RIGHT : MBT_MIDDLE);
      // E.g. a third quick left press near the first gives count 3; a different button restarts at
      // 1.
      if (!cancel_previous_click && button == last_click_button_) {
        ++last_click_count_;
      } else {
        last_click_count_ = 1;
        last_click_x_ = x;
        last_click_y_ = y;
      }
      last_click_time_ = current_time;
      last_click_button_ = button;
      if (browser_host) {
        CefMouseEvent event;
        event.x = x;
        event.y = y;
        // Kept so the release can tell a press on the view from one on the pop-up.
        last_mouse_down_on_view_ = !IsOverPopupWidget(x, y);
        ApplyPopupOffset(event.x, event.y);
        ScaleMouseEvent(event, device_scale_factor_);
        event.modifiers = static_cast<uint32_t>(GetMouseEventFlags(wparam));
        browser_host->SendMouseClickEvent(event, button, false, last_click_count_);
      }
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      if (GetCapture() == hwnd_) ReleaseCapture();
      // The release that ends a rotation resets the spin to zero and sends nothing to the browser.
      if (mouse_rotation_) {
        mouse_rotation_ = false;
        if (render_handler_) render_handler_->SetSpin(0, 0);
        break;
      }
      const cef_mouse_button_type_t button =
          message == WM_LBUTTONUP ? MBT_LEFT : (message == WM_RBUTTONUP ? MBT_RIGHT : MBT_MIDDLE);
      if (browser_host) {
        CefMouseEvent event;
        event.x = x;
        event.y = y;
        // After a press on the view, a release over a pop-up with an offset is dropped rather than
        // sent at the offset point.
        if (last_mouse_down_on_view_ && IsOverPopupWidget(x, y) &&
            (GetPopupXOffset() || GetPopupYOffset())) {
          break;
        }
        ApplyPopupOffset(event.x, event.y);
        ScaleMouseEvent(event, device_scale_factor_);
        event.modifiers = static_cast<uint32_t>(GetMouseEventFlags(wparam));
        browser_host->SendMouseClickEvent(event, button, true, last_click_count_);
      }
      break;
    }
    case WM_MOUSEMOVE: {
      if (mouse_rotation_) {
        current_mouse_pos_ = POINT{x, y};
        if (render_handler_) {
          // Each move adds the pixel delta since the previous move; e.g. moving 5 pixels right
          // gives IncrementSpin(5, 0).
          render_handler_->IncrementSpin(
              static_cast<float>(current_mouse_pos_.x - last_mouse_pos_.x),
              static_cast<float>(current_mouse_pos_.y - last_mouse_pos_.y));
        }
        last_mouse_pos_ = current_mouse_pos_;
        break;
      }
      // Tracking is one-shot: WM_MOUSELEAVE clears mouse_tracking_, so the next move arms it
      // again.
      if (!mouse_tracking_) {
        // Hear when the mouse leaves the window.
        TRACKMOUSEEVENT tme;
        tme.cbSize = sizeof(TRACKMOUSEEVENT);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = hwnd_;
        tme.dwHoverTime = 0;
        TrackMouseEvent(&tme);
        mouse_tracking_ = true;
      }
      if (browser_host) {
        CefMouseEvent event;
        event.x = x;
        event.y = y;
        ApplyPopupOffset(event.x, event.y);
        ScaleMouseEvent(event, device_scale_factor_);
        event.modifiers = static_cast<uint32_t>(GetMouseEventFlags(wparam));
        browser_host->SendMouseMoveEvent(event, false);
      }
      break;
    }
    case WM_MOUSELEAVE: {
      if (mouse_tracking_) mouse_tracking_ = false;
      if (browser_host) {
        POINT point;
        // WM_MOUSELEAVE carries no usable position, so the cursor position is read and sent as a
        // leave event, without a pop-up offset.
        GetCursorPos(&point);
        ScreenToClient(hwnd_, &point);
        CefMouseEvent event;
        event.x = point.x;
        event.y = point.y;
        ScaleMouseEvent(event, device_scale_factor_);
        event.modifiers = static_cast<uint32_t>(GetMouseEventFlags(wparam));
        browser_host->SendMouseMoveEvent(event, true);
      }
      break;
    }
    case WM_MOUSEWHEEL: {
      if (!browser_host) break;
      POINT screen_point = {x, y};
      // The wheel message carries screen coordinates and is used only when the cursor is over this
      // window.
      HWND scrolled_wnd = WindowFromPoint(screen_point);
      if (scrolled_wnd != hwnd_) break;
      ScreenToClient(hwnd_, &screen_point);
      const int delta = GET_WHEEL_DELTA_WPARAM(wparam);
      CefMouseEvent event;
      event.x = screen_point.x;
      event.y = screen_point.y;
      ApplyPopupOffset(event.x, event.y);
      ScaleMouseEvent(event, device_scale_factor_);
      event.modifiers = static_cast<uint32_t>(GetMouseEventFlags(wparam));
      // With Shift held, the wheel scrolls horizontally.
      int delta_x = IsVirtualKeyDown(VK_SHIFT) ? delta : 0;
      int delta_y = IsVirtualKeyDown(VK_SHIFT) ? 0 : delta;
      UINT lines = 0;
      // When the system is set to scroll by pages, one page up or down is sent; e.g. a delta of
      // -120 gives delta_y -1.
      if (SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0) &&
          lines == WHEEL_PAGESCROLL) {
        event.modifiers |= EVENTFLAG_SCROLL_BY_PAGE;
        delta_x = 0;
        delta_y = delta > 0 ? 1 : -1;
      }
      browser_host->SendMouseWheelEvent(event, delta_x, delta_y);
      break;
    }
    default:
      break;
  }
}

void OsrWindowWin::OnSize() {
  // Keeps the client size in device pixels, which EnsureRenderHandler reads.
  GetClientRect(hwnd_, &client_rect_);
  if (browser_) browser_->GetHost()->WasResized();
}

void OsrWindowWin::OnFocus(bool set_focus) {
  if (browser_) browser_->GetHost()->SetFocus(set_focus);
}

void OsrWindowWin::OnCaptureLost() {
  // Losing capture during a rotation is not reported to the browser.
  if (mouse_rotation_) return;
  if (browser_) browser_->GetHost()->SendCaptureLostEvent();
}

void OsrWindowWin::OnKeyEvent(UINT message, WPARAM wparam, LPARAM lparam) {
  if (!browser_) return;
  CefKeyEvent event;
  event.windows_key_code = static_cast<int>(wparam);
  // The whole lparam (repeat count, scan code and flags) is passed as the native code.
  event.native_key_code = static_cast<int>(lparam);
  event.is_system_key = message == WM_SYSCHAR || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
    event.type = KEYEVENT_RAWKEYDOWN;
  } else if (message == WM_KEYUP || message == WM_SYSKEYUP) {
    event.type = KEYEVENT_KEYUP;
  } else {
    event.type = KEYEVENT_CHAR;
  }
  event.modifiers = static_cast<uint32_t>(GetKeyEventFlags(wparam, lparam));
  // A character typed with AltGr comes as right Alt plus Ctrl: when the layout needs Ctrl+Alt
  // for it, the engine gets AltGr instead.
  if (event.type == KEYEVENT_CHAR && IsVirtualKeyDown(VK_RMENU)) {
    HKL layout = GetKeyboardLayout(0);
    const SHORT scan = VkKeyScanExW(static_cast<WCHAR>(wparam), layout);
    if ((scan & 0x600) == 0x600) {
      event.modifiers &= ~(EVENTFLAG_CONTROL_DOWN | EVENTFLAG_ALT_DOWN);
      event.modifiers |= EVENTFLAG_ALTGR_DOWN;
    }
  }
  browser_->GetHost()->SendKeyEvent(event);
}

void OsrWindowWin::OnPaint() {
  // The engine paints the view; the window only asks for a new frame.
  PAINTSTRUCT ps;
  // Validating the region stops repeated WM_PAINT messages; the new frame comes through the
  // engine's paint callbacks.
  BeginPaint(hwnd_, &ps);
  EndPaint(hwnd_, &ps);
  if (browser_) browser_->GetHost()->Invalidate(PET_VIEW);
}

bool OsrWindowWin::OnEraseBkgnd() {
  // Erase the background only while there is no browser.
  return !browser_;
}

bool OsrWindowWin::OnTouchEvent(UINT, WPARAM wparam, LPARAM lparam) {
  // The point count is in the low word of wparam.
  const UINT count = LOWORD(wparam);
  if (count > kMaxTouchPoints) return false;
  TOUCHINPUT inputs[kMaxTouchPoints];
  HTOUCHINPUT handle = reinterpret_cast<HTOUCHINPUT>(lparam);
  if (!GetTouchInputInfo(handle, count, inputs, sizeof(TOUCHINPUT))) return false;
  // type carries over between points: a point with none of the three flags gets the previous
  // point's type, or released if it is the first.
  cef_touch_event_type_t type = CEF_TET_RELEASED;
  for (UINT i = 0; i < count; ++i) {
    const TOUCHINPUT& input = inputs[i];
    // TOUCHINPUT coordinates are hundredths of a screen pixel; e.g. 12345 becomes 123.
    POINT point = {input.x / 100, input.y / 100};
    ScreenToClient(hwnd_, &point);
    CefTouchEvent event;
    event.x = static_cast<float>(ScaleToLogical(point.x, device_scale_factor_));
    event.y = static_cast<float>(ScaleToLogical(point.y, device_scale_factor_));
    event.id = static_cast<int>(input.dwID);
    if (input.dwFlags & TOUCHEVENTF_DOWN) {
      type = CEF_TET_PRESSED;
    } else if (input.dwFlags & TOUCHEVENTF_MOVE) {
      type = CEF_TET_MOVED;
    } else if (input.dwFlags & TOUCHEVENTF_UP) {
      type = CEF_TET_RELEASED;
    }
    event.type = type;
    event.radius_x = 0;
    event.radius_y = 0;
    event.rotation_angle = 0;
    event.pressure = 0;
    event.modifiers = 0;
    event.pointer_type = CEF_POINTER_TYPE_TOUCH;
    if (browser_) browser_->GetHost()->SendTouchEvent(event);
  }
  // The handle is closed here because the message is reported as handled.
  CloseTouchInputHandle(handle);
  return true;
}

void OsrWindowWin::OnIMESetContext(UINT message, WPARAM wparam, LPARAM lparam) {
  // The engine draws the composition itself: the system's composition window stays hidden.
  lparam &= ~ISC_SHOWUICOMPOSITIONWINDOW;
  DefWindowProcW(hwnd_, message, wparam, lparam);
  // The IME handler's window is made and placed each time the context is set.
  if (ime_handler_) {
    ime_handler_->CreateImeWindow();
    ime_handler_->MoveImeWindow();
  }
}

void OsrWindowWin::OnIMEStartComposition() {
  if (ime_handler_) {
    ime_handler_->CreateImeWindow();
    ime_handler_->MoveImeWindow();
    ime_handler_->ResetComposition();
  }
}

void OsrWindowWin::OnIMEComposition(UINT, WPARAM, LPARAM lparam) {
  if (!browser_ || !ime_handler_) return;
  CefString text;
  // A finished result is committed first; the same message can also carry a new composition, which
  // is handled next.
  if (ime_handler_->GetResult(lparam, text)) {
    // A range of UINT32_MAX at both ends is the invalid range, so no replacement range is given.
    browser_->GetHost()->ImeCommitText(text, CefRange(UINT32_MAX, UINT32_MAX), 0);
    ime_handler_->ResetComposition();
  }
  std::vector<CefCompositionUnderline> underlines;
  int composition_start = 0;
  if (ime_handler_->GetComposition(lparam, text, underlines, composition_start)) {
    const auto start = static_cast<uint32_t>(composition_start);
    // The selection length counts UTF-16 units, so the text is converted to measure it; e.g. one
    // emoji counts 2.
    const auto length = static_cast<uint32_t>(
        boost::locale::conv::utf_to_utf<char16_t>(text.ToString()).size());
    browser_->GetHost()->ImeSetComposition(text, underlines, CefRange(UINT32_MAX, UINT32_MAX),
                                           CefRange(start, start + length));
    ime_handler_->UpdateCaretPosition(composition_start - 1);
  } else {
    // With no composition left, the engine's composition is cancelled and the IME window is
    // removed.
    OnIMECancelCompositionEvent();
  }
}

void OsrWindowWin::OnIMECancelCompositionEvent() {
  // Does nothing before the browser or the IME handler exists.
  if (browser_ && ime_handler_) {
    browser_->GetHost()->ImeCancelComposition();
    ime_handler_->ResetComposition();
    ime_handler_->DestroyImeWindow();
  }
}

}  // namespace client
