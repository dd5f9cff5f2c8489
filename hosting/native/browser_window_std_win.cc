/*
 * Hosts a browser as a visible child window of the root window. The constructor makes a
 * WindowedClientHandler and CreateBrowser asks the engine for the browser. Once OnBrowserCreated
 * has stored it, the other calls move, size, show or hide the engine's window, found through the
 * browser host. Until then GetWindowHandle is null and those calls do nothing, except ShowPopup,
 * which requires the handle.
 */
#include "hosting/native/browser_window_std_win.h"

#include "client/windowed_client_handler.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/win/windows.h"
#include "shell/main_message_loop.h"

namespace client {

namespace {

// WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | WS_VISIBLE.
constexpr DWORD kChildStyle = 0x56010000;

// True when the window carries WS_EX_NOACTIVATE, so it was shown without activation.
bool HasNoActivate(HWND window) {
  return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
}

std::unique_ptr<BrowserWindow> MakeStdBrowserWindow(BrowserWindowDelegate* delegate,
                                                    bool with_controls,
                                                    const std::string& startup_url) {
  return std::make_unique<BrowserWindowStdWin>(delegate, with_controls, startup_url);
}

}  // namespace

BrowserWindowStdWin::BrowserWindowStdWin(BrowserWindowDelegate* delegate, bool with_controls,
                                         const std::string& startup_url)
    : BrowserWindowBase(delegate) {
  client_handler_ = new WindowedClientHandler(this, with_controls, startup_url);
}

// static
void BrowserWindowStdWin::Register() { SetBrowserWindowFactory(&MakeStdBrowserWindow); }

void BrowserWindowStdWin::CreateBrowser(HWND parent_handle, const CefRect& rect,
                                        const CefBrowserSettings& settings,
                                        CefRefPtr<CefDictionaryValue> extra_info,
                                        CefRefPtr<CefRequestContext> request_context) {
  REQUIRE_MAIN_THREAD();
  CefWindowInfo window_info;
  window_info.style = kChildStyle;
  window_info.parent_window = parent_handle;
  window_info.bounds = rect;
  // A window shown without activation keeps its browser from taking it too.
  if (HasNoActivate(parent_handle)) window_info.ex_style |= WS_EX_NOACTIVATE;
  if (delegate_->UseAlloyStyle()) window_info.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
  // When the engine refuses the creation, the method returns without telling anyone. Otherwise the
  // posted task binds the handler's reference-counted pointer, which keeps the handler alive until
  // that task has run.
  if (!CefBrowserHost::CreateBrowser(window_info, client_handler_.get(),
                                     client_handler_->initial_url(), settings, extra_info,
                                     request_context)) {
    return;
  }
  // The engine makes no browser when the parent is destroyed before the creation's turn on its UI
  // thread comes (the root window closed with force): the turn after it tells the root window.
  CefPostTask(TID_UI, base::BindOnce(&ClientHandler::OnBrowserCreationTried, client_handler_));
}

// Called for a pop-up before the engine makes it. The browser starts as a child of the temporary
// window with empty bounds and shares this window's client handler, and ShowPopup later moves it
// under its real parent.
void BrowserWindowStdWin::GetPopupConfig(HWND temp_handle, CefWindowInfo& window_info,
                                         CefRefPtr<CefClient>& client,
                                         CefBrowserSettings& /*settings*/) {
  CEF_REQUIRE_UI_THREAD();
  window_info.style = kChildStyle;
  window_info.parent_window = temp_handle;
  window_info.bounds = CefRect();
  // The hidden pop-up browser must not take activation.
  window_info.ex_style |= WS_EX_NOACTIVATE;
  if (delegate_->UseAlloyStyle()) window_info.runtime_style = CEF_RUNTIME_STYLE_ALLOY;
  client = client_handler_.get();
}

void BrowserWindowStdWin::ShowPopup(HWND parent_handle, int x, int y, size_t width,
                                    size_t height) {
  REQUIRE_MAIN_THREAD();
  HWND hwnd = GetWindowHandle();
  // ShowPopup needs the engine's window, and without one the CHECK stops the process.
  CHECK(hwnd);
  SetParent(hwnd, parent_handle);
  SetWindowPos(hwnd, nullptr, x, y, static_cast<int>(width), static_cast<int>(height),
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Activation follows the parent: a parent shown without activation gets a child shown the same
  // way.
  ShowWindow(hwnd, HasNoActivate(parent_handle) ? SW_SHOWNOACTIVATE : SW_SHOW);
}

void BrowserWindowStdWin::Show() {
  REQUIRE_MAIN_THREAD();
  HWND hwnd = GetWindowHandle();
  // Only a hidden window is shown, so repeated calls send nothing.
  if (hwnd && !IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
}

// Zero size with SWP_NOMOVE keeps the position, and a later SetBounds gives the size back.
void BrowserWindowStdWin::Hide() {
  REQUIRE_MAIN_THREAD();
  // A hidden browser keeps its place but renders nothing.
  if (HWND hwnd = GetWindowHandle())
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void BrowserWindowStdWin::SetBounds(int x, int y, size_t width, size_t height) {
  REQUIRE_MAIN_THREAD();
  if (HWND hwnd = GetWindowHandle())
    SetWindowPos(hwnd, nullptr, x, y, static_cast<int>(width), static_cast<int>(height),
                 SWP_NOZORDER);
}

void BrowserWindowStdWin::SetFocus(bool focus) {
  REQUIRE_MAIN_THREAD();
  // A focus request made before the browser exists is dropped.
  if (browser_) browser_->GetHost()->SetFocus(focus);
}

HWND BrowserWindowStdWin::GetWindowHandle() const {
  REQUIRE_MAIN_THREAD();
  return browser_ ? browser_->GetHost()->GetWindowHandle() : nullptr;
}

}  // namespace client
