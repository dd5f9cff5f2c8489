// Browsers the engine creates: CefBrowserHost::CreateBrowser and CreateBrowserSync, the browser's
// own window, the host's operations and the close handshake.
#include "platform/cef/sim/browser_host.h"

#include <atomic>
#include <map>
#include <thread>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/host_actions_internal.h"
#include "platform/cef/sim/image_sim.h"
#include "platform/cef/sim/load_pipeline.h"
#include "platform/cef/sim/navigation_entry.h"
#include "platform/cef/sim/renderer_process.h"
#include "platform/cef/sim/resource_stage.h"
#include "platform/cef/sim/site_map.h"
#include "platform/cef/sim/windowless.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/win/winuser.h"

namespace cef_sim {

// The registry of engine browsers by id. It is allocated once and never freed, so calls made
// during static destruction still find it. Every read and write goes under HostedBrowsersMutex.
std::map<int, std::shared_ptr<HostedBrowser>>& HostedBrowsers() {
  static auto* registry = new std::map<int, std::shared_ptr<HostedBrowser>>;
  return *registry;
}

namespace {

// The window class CreateBrowserWindow registers and every browser window uses, so each of them
// runs BrowserWindowProc.
constexpr wchar_t kBrowserWindowClass[] = L"CefBrowserWindow";

// Browser ids start at 1 and are never reused. 0 then means "no browser" in BrowserIdOfWindow and
// "not a pop-up" in opener_id.
std::atomic<int> g_next_browser_id{1};
// Ids for DevTools calls made with message_id 0: the first such call gets 1, the next 2, and so
// on.
std::atomic<int> g_next_devtools_id{1};
// Set by SetStartRenderers. Together with a configured subprocess path, it decides whether new
// browsers start a renderer.
std::atomic<bool> g_start_renderers{false};

// A linear scan of the registry. It gives 0 when no browser holds this window, and also once
// WM_DESTROY has cleared the browser's window.
int BrowserIdOfWindow(HWND window) {
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  for (const auto& [id, hosted] : HostedBrowsers()) {
    if (hosted->record.window == window) return id;
  }
  return 0;
}

// Declared ahead because BrowserWindowProc posts it and RunClose posts it, both before its
// definition.
void FinishClose(int browser_id);

// The engine's window of a browser: closes with the browser and tells the engine when it goes.
LRESULT CALLBACK BrowserWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The first WM_CLOSE finds the browser open: TryCloseBrowser starts the close and returns false,
  // so the window stays. RunClose later posts WM_CLOSE again, and with the phase now kClosing the
  // window is destroyed. Returning 0 keeps DefWindowProcW from destroying it early.
  if (message == WM_CLOSE) {
    // The browser's own top-level window: it goes once the browser agreed to close.
    const int id = BrowserIdOfWindow(window);
    // A window with no live engine browser behind it is destroyed at once.
    CefRefPtr<CefBrowser> browser = id ? CefBrowserHost::GetBrowserByIdentifier(id) : nullptr;
    if (!browser || browser->GetHost()->TryCloseBrowser()) DestroyWindow(window);
    return 0;
  }
  // WM_NCCREATE arrives while CreateWindowExW is still running, before it returns its handle. The
  // browser is already registered at that point (see CreateOnUiThread), so the handle can be
  // stored here.
  if (message == WM_NCCREATE) {
    // The browser knows its window from the start: a parent destroyed on another thread while
    // this one is still being made takes the browser with it.
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    // CreateBrowserWindow passes the browser id as the creation parameter, and it is read back
    // here.
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(create->lpCreateParams));
    if (std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(id)) {
      std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
      hosted->record.window = window;
    }
  }
  // The record's window is cleared before FinishClose runs, so FinishClose does not try to destroy
  // it again. This path also ends a browser that was never asked to close, for example when its
  // parent was destroyed. DoClose is then skipped.
  if (message == WM_DESTROY) {
    const int id = BrowserIdOfWindow(window);
    if (id) {
      if (std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(id)) {
        std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
        hosted->record.window = nullptr;
      }
      CefPostTask(TID_UI, base::BindOnce(&FinishClose, id));
    }
  }
  // Every message, including WM_NCCREATE and WM_DESTROY, reaches DefWindowProcW. For WM_NCCREATE
  // it returns TRUE, which lets creation go on.
  return DefWindowProcW(window, message, wparam, lparam);
}

// Gives no window for a windowless browser and for a parent handle that no longer names a window.
// The browser id rides along as the creation parameter for WM_NCCREATE.
HWND CreateBrowserWindow(const CefWindowInfo& info, int browser_id) {
  if (info.windowless_rendering_enabled) return nullptr;
  if (info.parent_window && !IsWindow(info.parent_window)) {
    LOG(ERROR) << "CreateBrowser: the parent window does not exist";
    return nullptr;
  }
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &BrowserWindowProc;
  window_class.lpszClassName = kBrowserWindowClass;
  RegisterClassExW(&window_class);  // fails harmlessly when it is registered already
  // The title is converted to a wide string for the wide-character window call.
  const std::wstring title = info.window_name.ToWString();
  return CreateWindowExW(info.ex_style, kBrowserWindowClass, title.c_str(), info.style,
                         info.bounds.x, info.bounds.y, info.bounds.width, info.bounds.height,
                         info.parent_window, info.menu, nullptr,
                         reinterpret_cast<LPVOID>(static_cast<intptr_t>(browser_id)));
}

// An explicit style wins. Otherwise a windowless browser is alloy. Otherwise the global
// "use-alloy-style" switch chooses alloy, and everything else, including a missing command line,
// is chrome.
cef_runtime_style_t StyleOf(const CefWindowInfo& info) {
  if (info.runtime_style != CEF_RUNTIME_STYLE_DEFAULT) return info.runtime_style;
  if (info.windowless_rendering_enabled) return CEF_RUNTIME_STYLE_ALLOY;
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  return command_line && command_line->HasSwitch("use-alloy-style") ? CEF_RUNTIME_STYLE_ALLOY
                                                                     : CEF_RUNTIME_STYLE_CHROME;
}

// A null client gives a null handler, so callers skip the callback instead of dereferencing null.
CefRefPtr<CefLifeSpanHandler> LifeSpanHandlerOf(CefRefPtr<CefClient> client) {
  return client ? client->GetLifeSpanHandler() : nullptr;
}

// Creates an engine browser on the UI thread. It registers the browser, makes its window, wires
// the main frame, tells the client, optionally starts a renderer, and posts the first navigation.
// It returns null when a needed window could not be made.
CefRefPtr<SimBrowser> CreateOnUiThread(const CefWindowInfo& window_info,
                                       CefRefPtr<CefClient> client, const std::string& url,
                                       int windowless_frame_rate,
                                       CefRefPtr<CefDictionaryValue> extra_info,
                                       CefRefPtr<CefRequestContext> request_context,
                                       int opener_id = 0) {
  const int id = g_next_browser_id++;
  CefRefPtr<SimBrowser> browser = SimBrowser::Create(id);
  browser->SetClient(client);
  browser->SetPopup(opener_id != 0);
  auto hosted = std::make_shared<HostedBrowser>();
  hosted->browser = browser;
  hosted->client = client;
  hosted->request_context =
      request_context ? request_context : CefRequestContext::GetGlobalContext();
  hosted->record.browser_id = id;
  hosted->record.opener_id = opener_id;
  hosted->record.runtime_style = StyleOf(window_info);
  hosted->record.windowless = window_info.windowless_rendering_enabled != 0;
  // A frame rate of 0 or less leaves the record's own default in place.
  if (windowless_frame_rate > 0) hosted->record.windowless_frame_rate = windowless_frame_rate;
  {
    // Registration must come before CreateBrowserWindow: WM_NCCREATE looks the id up in the
    // registry to store the window handle.
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    HostedBrowsers()[id] = hosted;
  }
  HWND window = CreateBrowserWindow(window_info, id);
  // The id taken above is simply skipped, and no later browser gets it.
  if (!window && !window_info.windowless_rendering_enabled) {
    // No window, no browser: its parent went before it was made. The client hears nothing.
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    HostedBrowsers().erase(id);
    return nullptr;
  }
  // A windowless browser's handle is the window it draws into (the parent it was given).
  browser->SetWindowHandle(window_info.windowless_rendering_enabled ? window_info.parent_window
                                                                    : window);

  // The main frame's navigation requests and script runs are routed back into the engine by
  // browser id, not by pointer.
  CefRefPtr<SimFrame> frame = browser->main_frame();
  const std::string frame_id = frame->GetIdentifier().ToString();
  // Navigation is posted rather than run, so it starts in a later UI task after the current one
  // returns.
  frame->SetNavigator([id](const std::string& target) {
    CefPostTask(TID_UI, base::BindOnce(&StartNavigation, id, target, TT_EXPLICIT, -1));
  });
  // Scripts the browser process runs in a frame run in the frame's renderer.
  frame->SetScriptRunner([id, frame_id](const ExecutedScript& script) {
    // The frame identifier is captured by value. The script goes to this browser's renderer
    // through WithRenderer.
    WithRenderer(id, [&](RendererHost& host) { host.ExecuteScript(frame_id, script); });
  });

  // OnAfterCreated comes after the windowless start and before the renderer is started and the
  // first navigation is posted.
  if (window_info.windowless_rendering_enabled) StartWindowless(id, window_info);
  if (CefRefPtr<CefLifeSpanHandler> life_span = LifeSpanHandlerOf(client))
    life_span->OnAfterCreated(browser.get());

  // Renderers start when a test enabled them with SetStartRenderers(true), or when the settings
  // name a subprocess path.
  const bool renderers =
      g_start_renderers || !InitializedSettings().browser_subprocess_path.empty();
  if (renderers) {
    // The termination observer is set before the renderer starts, so an end during start-up is
    // reported too.
    browser->SetRendererTerminationObserver(
        [id](cef_termination_status_t status) { OnRendererTerminated(id, status); });
    if (StartRenderer(browser, extra_info)) {
      std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
      // Set only when StartRenderer succeeded. FinishClose reads it to decide whether to stop a
      // renderer.
      hosted->has_renderer = true;
    }
  }
  // An empty URL starts no navigation. Because the navigation is posted, CreateBrowserSync returns
  // the browser before its first load begins.
  if (!url.empty()) {
    CefPostTask(TID_UI, base::BindOnce(&StartNavigation, id, url, TT_EXPLICIT, -1));
  }
  return browser;
}

// Pop-ups that OnBeforePopup let open and that have no browser yet, by their number.
struct PendingPopup {
  // The id of the browser that opened the pop-up.
  int opener_id;
  // The pop-up number from OnBeforePopup, given back in OnBeforePopupAborted.
  int popup_id;
};
// Guards g_pending_popups and g_next_pending_popup. It is taken separately from
// HostedBrowsersMutex and never held while that one is taken.
std::mutex g_pending_popups_mutex;
// Keyed by an engine-wide counter rather than by popup_id, which is only known within one opener.
std::map<uint64_t, PendingPopup> g_pending_popups;
uint64_t g_next_pending_popup = 1;  // guarded by g_pending_popups_mutex

// Tells the opener's client that its pop-up will not be created (UI thread). Only while the
// opener has not had OnBeforeClose: that is the last callback a browser gets.
void AbortPopup(int opener_id, int popup_id) {
  // The opener is gone from the registry after ForgetHostedBrowsers; nothing is told then.
  std::shared_ptr<HostedBrowser> opener = FindHostedBrowser(opener_id);
  if (!opener) return;
  CefRefPtr<SimBrowser> browser;
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    // The client is called after the lock is released, with references copied under it.
    if (opener->phase == ClosePhase::kClosed) return;
    browser = opener->browser;
    client = opener->client;
  }
  LOG(INFO) << "Pop-up " << popup_id << " of browser " << opener_id << " aborted";
  if (CefRefPtr<CefLifeSpanHandler> life_span = LifeSpanHandlerOf(client))
    life_span->OnBeforePopupAborted(browser.get(), popup_id);
}

// The pop-up's turn (UI thread): created unless its opener began to close meanwhile.
void CreatePendingPopup(uint64_t pending, CefWindowInfo window_info, CefRefPtr<CefClient> client,
                        std::string url, int windowless_frame_rate,
                        CefRefPtr<CefDictionaryValue> extra_info) {
  // Taking the entry out under the lock means a pop-up is created or aborted only once. A missing
  // entry was removed by AbortPendingPopupsOf or by ForgetHostedBrowsers.
  PendingPopup popup;
  {
    std::lock_guard<std::mutex> lock(g_pending_popups_mutex);
    auto it = g_pending_popups.find(pending);
    if (it == g_pending_popups.end()) return;  // aborted when its opener closed
    popup = it->second;
    g_pending_popups.erase(it);
  }
  std::shared_ptr<HostedBrowser> opener = FindHostedBrowser(popup.opener_id);
  CefRefPtr<CefRequestContext> request_context;
  bool opener_open = false;
  if (opener) {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    // Only a fully open opener gets its pop-up. An opener with a close requested or under way
    // makes the pop-up abort.
    opener_open = opener->phase == ClosePhase::kOpen;
    request_context = opener->request_context;
  }
  // AbortPopup returns void, so its call is returned directly as this function's result.
  if (!opener_open) return AbortPopup(popup.opener_id, popup.popup_id);
  // A pop-up shares its opener's request context.
  CreateOnUiThread(window_info, client, url, windowless_frame_rate, extra_info, request_context,
                   popup.opener_id);
}

// Aborts the pop-ups of a closing browser that have no browser yet (UI thread).
void AbortPendingPopupsOf(int opener_id) {
  // The ids are collected under the pop-up lock, and AbortPopup runs after it is released, because
  // AbortPopup takes HostedBrowsersMutex and calls into the client.
  std::vector<int> popup_ids;
  {
    std::lock_guard<std::mutex> lock(g_pending_popups_mutex);
    for (auto it = g_pending_popups.begin(); it != g_pending_popups.end();) {
      if (it->second.opener_id != opener_id) {
        ++it;
        continue;
      }
      popup_ids.push_back(it->second.popup_id);
      it = g_pending_popups.erase(it);
    }
  }
  for (int popup_id : popup_ids) AbortPopup(opener_id, popup_id);
}

// The page agreed to close (it always does here): DoClose, then the window goes.
void RunClose(int browser_id) {
  // Runs only from kRequested, so a second posted RunClose does nothing.
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return;
  CefRefPtr<SimBrowser> browser;
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    if (hosted->phase != ClosePhase::kRequested) return;
    // kClosing is set before DoClose, so TryCloseBrowser and IsReadyToBeClosed already report true
    // while the client decides.
    hosted->phase = ClosePhase::kClosing;
    browser = hosted->browser;
    client = hosted->client;
  }
  CefRefPtr<CefLifeSpanHandler> life_span = LifeSpanHandlerOf(client);
  // DoClose is called outside the lock. True means the client closes the window itself; the
  // browser then ends when WM_DESTROY posts FinishClose.
  const bool client_closes = life_span && life_span->DoClose(browser.get());
  HWND window;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    window = hosted->record.window;
  }
  // A windowless browser, or one whose window is already gone, ends at once whatever DoClose
  // returned.
  if (!window) {
    // No window of its own to wait for.
    CefPostTask(TID_UI, base::BindOnce(&FinishClose, browser_id));
    return;
  }
  // WM_CLOSE goes to the top-level ancestor. For a child browser that is the client's own window,
  // whose handling decides when the browser's window goes.
  if (!client_closes) PostMessageW(GetAncestor(window, GA_ROOT), WM_CLOSE, 0, 0);
}

// The browser's window is gone (or it never had one): the browser ends.
void FinishClose(int browser_id) {
  // Ends the browser once: any later call finds kClosed and returns.
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return;
  CefRefPtr<SimBrowser> browser;
  CefRefPtr<CefClient> client;
  bool has_renderer;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    if (hosted->phase == ClosePhase::kClosed) return;
    hosted->phase = ClosePhase::kClosed;
    // Clearing the pending navigation stops PendingLoadCount from counting this browser.
    hosted->pending_navigation = 0;
    has_renderer = hosted->has_renderer;
    // has_renderer is cleared under the lock, so the renderer is stopped only once.
    hosted->has_renderer = false;
    browser = hosted->browser;
    client = hosted->client;
  }
  // The renderer releases the page's context and destroys its browser first.
  const int renderer_exit = has_renderer ? StopRenderer(browser_id) : -1;
  // The browser's pop-ups that have no browser yet are removed here, so CreatePendingPopup will
  // not create them.
  AbortPendingPopupsOf(browser_id);
  if (CefRefPtr<CefLifeSpanHandler> life_span = LifeSpanHandlerOf(client))
    life_span->OnBeforeClose(browser.get());
  StopWindowless(browser_id);
  HWND window;
  std::function<void()> closed_observer;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    // The observer is taken out under the lock and called last, outside it. It therefore runs
    // after the browser is closed and its window destroyed, and it may call back into the
    // registry.
    closed_observer = std::move(hosted->closed_observer);
    hosted->closed_observer = nullptr;
    hosted->record.closed = true;
    if (renderer_exit >= 0) hosted->record.renderer_exit_code = renderer_exit;
    // Without a client, Lookup treats the browser as unknown, so later events are dropped.
    hosted->client = nullptr;
    window = hosted->record.window;
  }
  // The hooks are detached from the browser so nothing it does afterwards reaches the engine or
  // the client.
  browser->SetRendererTerminationObserver(nullptr);
  browser->SetClient(nullptr);
  browser->Close();
  if (CefRefPtr<SimFrame> frame = browser->main_frame()) frame->SetScriptRunner(nullptr);
  // Closed without its window going (no window, or the client kept it): the window goes now.
  if (window && IsWindow(window)) DestroyWindow(window);
  // The observer is the one stored by CreateViewsBrowser, if any.
  if (closed_observer) closed_observer();
}


// The host of any SimBrowser. For an engine browser, hosted_ points at its registry entry: calls
// read and change that record under HostedBrowsersMutex and drive the close phases. For a browser
// made directly by a test, hosted_ is null and most calls only record themselves on the browser or
// give defaults.
class SimBrowserHost : public CefBrowserHost {
 public:
  explicit SimBrowserHost(CefRefPtr<SimBrowser> browser)
      : browser_(browser), hosted_(FindHostedBrowser(browser->GetIdentifier())) {
    // A browser made directly by a test has the same identifier as no engine browser, or as an
    // engine browser that is another object.
    if (hosted_ && hosted_->browser.get() != browser.get()) hosted_ = nullptr;
  }

  CefRefPtr<CefBrowser> GetBrowser() override { return browser_.get(); }
  CefRefPtr<CefClient> GetClient() override { return browser_->client(); }
  // A browser the engine did not create gets the global context.
  CefRefPtr<CefRequestContext> GetRequestContext() override {
    if (!hosted_) return CefRequestContext::GetGlobalContext();
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    return hosted_->request_context;
  }
  HWND GetWindowHandle() override { return browser_->window_handle(); }
  // Read gives 0 for a test browser, so it counts as having no opener.
  int GetOpenerIdentifier() override { return Read(&BrowserRecord::opener_id); }
  // An explicit branch is needed here, because Read would give CEF_RUNTIME_STYLE_DEFAULT (0) for a
  // test browser.
  cef_runtime_style_t GetRuntimeStyle() override {
    return hosted_ ? Read(&BrowserRecord::runtime_style) : CEF_RUNTIME_STYLE_ALLOY;
  }

  // The request is always recorded on the browser, force_close included. For an engine browser
  // only the first request in kOpen moves it to kRequested and posts RunClose; later ones are
  // ignored.
  void CloseBrowser(bool force_close) override {
    browser_->RecordCloseRequest(force_close);
    if (!hosted_) return;
    {
      std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
      if (hosted_->phase != ClosePhase::kOpen) return;
      hosted_->phase = ClosePhase::kRequested;
    }
    CefPostTask(TID_UI, base::BindOnce(&RunClose, browser_->GetIdentifier()));
  }

  // A first call on an open browser starts the close and returns false. Once RunClose has set
  // kClosing, calls return true. While the phase is kRequested it returns false without a new
  // request.
  bool TryCloseBrowser() override {
    if (!hosted_) {
      browser_->RecordCloseRequest(false);
      // A test browser counts as closed once it is no longer valid.
      return !browser_->IsValid();
    }
    // The UI thread is required only for engine browsers; test browsers return above.
    CEF_REQUIRE_UI_THREAD();
    ClosePhase phase;
    {
      std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
      phase = hosted_->phase;
    }
    if (phase == ClosePhase::kOpen) CloseBrowser(false);
    return phase == ClosePhase::kClosing || phase == ClosePhase::kClosed;
  }

  // Ready from kClosing on, the same phases for which TryCloseBrowser returns true.
  bool IsReadyToBeClosed() override {
    CEF_REQUIRE_UI_THREAD();
    if (!hosted_) return !browser_->IsValid();
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    return hosted_->phase == ClosePhase::kClosing || hosted_->phase == ClosePhase::kClosed;
  }

  // Focus is only recorded; no focus callback is raised here.
  void SetFocus(bool focus) override {
    if (!hosted_) return;
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    hosted_->record.focused = focus;
  }

  // Recorded as text. For example, searching "abc" forward, without matching case, as a find-next
  // gives "Find(abc,1,0,1)".
  void Find(const CefString& search_text, bool forward, bool match_case, bool find_next) override {
    browser_->RecordHostCall("Find(" + search_text.ToString() + "," + Flag(forward) + "," +
                             Flag(match_case) + "," + Flag(find_next) + ")");
  }
  void StopFinding(bool clear_selection) override {
    browser_->RecordHostCall("StopFinding(" + Flag(clear_selection) + ")");
  }
  void NotifyMoveOrResizeStarted() override {
    browser_->RecordHostCall("NotifyMoveOrResizeStarted");
  }

  // A browser never reports fullscreen, and leaving it does nothing.
  bool IsFullscreen() override { return false; }
  void ExitFullscreen(bool /*will_cause_resize*/) override {}

  // The state is recorded by its number: STATE_DISABLED gives "SetAccessibilityState(2)".
  void SetAccessibilityState(cef_state_t state) override {
    browser_->RecordHostCall("SetAccessibilityState(" + std::to_string(state) + ")");
    if (!hosted_) return;
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    hosted_->record.accessibility_state = state;
  }

  // Gives 0 for a test browser or an invalid browser, before the UI-thread check. A non-zero
  // message_id is kept; 0 takes the next counter value. A copy of params is stored with the call.
  int ExecuteDevToolsMethod(int message_id, const CefString& method,
                            CefRefPtr<CefDictionaryValue> params) override {
    if (!hosted_ || !browser_->IsValid()) return 0;
    CEF_REQUIRE_UI_THREAD();
    const int id = message_id != 0 ? message_id : g_next_devtools_id++;
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    hosted_->record.devtools_calls.push_back(
        {id, method.ToString(), params ? params->Copy(false) : nullptr});
    return id;
  }

  // Only engine browsers record the download, but any browser with a callback gets the fetch and
  // the answer.
  void DownloadImage(const CefString& image_url, bool is_favicon, uint32_t max_image_size,
                     bool bypass_cache, CefRefPtr<CefDownloadImageCallback> callback) override {
    if (hosted_) {
      std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
      hosted_->record.image_downloads.push_back(
          {image_url.ToString(), is_favicon, max_image_size, bypass_cache});
    }
    if (!callback) return;
    // The image is fetched for the main frame, through the same resource checks as the frame's
    // own requests (the client may refuse it: nothing leaves), on the IO thread; the answer comes
    // on the UI thread.
    const std::string url = image_url.ToString();
    // References are taken on the calling thread and carried into the IO task by value.
    CefRefPtr<CefBrowser> browser(browser_.get());
    CefRefPtr<CefFrame> frame(browser_->main_frame().get());
    CefPostTask(TID_IO, base::BindOnce(
                            [](CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                               CefRefPtr<CefClient> client, std::string url, bool is_favicon,
                               uint32_t max_size, CefRefPtr<CefDownloadImageCallback> callback) {
                              LoadResource(
                                  browser, frame, client, url, is_favicon ? RT_FAVICON : RT_IMAGE,
                                  TT_LINK, false, [url, max_size, callback](ResourceResult result) {
                                    // The response counts as arrived only when neither the
                                    // resource stage nor the site reported an error.
                                    const SiteResponse& response = result.response;
                                    const bool arrived = result.error == ERR_NONE &&
                                                         response.error == ERR_NONE;
                                    // An image needs status 200 and a MIME type starting with
                                    // "image/" (rfind from position 0 tests the prefix). A 404
                                    // arrives with status 404 and no image.
                                    const bool image = arrived && response.status == 200 &&
                                                       response.mime_type.rfind("image/", 0) == 0;
                                    // The picture is max_image_size pixels, or 16 when that is 0.
                                    CefRefPtr<CefImage> picture =
                                        image ? new SimImage(max_size ? max_size : 16) : nullptr;
                                    CefPostTask(TID_UI,
                                                base::BindOnce(&CefDownloadImageCallback::
                                                                   OnDownloadImageFinished,
                                                               callback, CefString(url),
                                                               arrived ? response.status : 0,
                                                               picture));
                                  });
                            },
                            browser, frame, browser_->client(), url, is_favicon, max_image_size,
                            callback));
  }

  // Requests are only counted.
  void CloseDevTools() override {
    if (!hosted_) return;
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    ++hosted_->record.devtools_close_requests;
  }

  // The URL comes from the main frame. The transition comes from the history entry at
  // history_index when the index is in range, and is TT_EXPLICIT otherwise and for test browsers.
  CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() override {
    CefRefPtr<SimFrame> frame = browser_->main_frame();
    cef_transition_type_t transition = TT_EXPLICIT;
    if (hosted_) {
      std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
      const int index = hosted_->history_index;
      if (index >= 0 && index < static_cast<int>(hosted_->history.size()))
        transition = hosted_->history[static_cast<size_t>(index)].transition;
    }
    return MakeNavigationEntry(frame ? frame->GetURL().ToString() : std::string(), transition);
  }

  // A test browser reports false through Read's default.
  bool IsWindowRenderingDisabled() override { return Read(&BrowserRecord::windowless); }
  // A test browser reports 30.
  int GetWindowlessFrameRate() override {
    return hosted_ ? Read(&BrowserRecord::windowless_frame_rate) : 30;
  }

  void Zoom(cef_zoom_command_t command) override {
    Change([command](BrowserRecord& record) { record.zoom_commands.push_back(command); });
  }

  void Print() override {
    Change([](BrowserRecord& record) { ++record.print_dialogs; });
  }

  // The print is recorded for engine browsers. The callback is answered for any browser; it
  // reports failure for a test browser or an empty path, and otherwise whatever PdfPrintSucceeds
  // gives.
  void PrintToPDF(const CefString& path, const CefPdfPrintSettings& settings,
                  CefRefPtr<CefPdfPrintCallback> callback) override {
    PdfPrint print{path.ToString(), settings.display_header_footer != 0,
                   settings.header_template.ToString(), settings.footer_template.ToString()};
    // `print` is captured by reference, which holds because Change runs the lambda before
    // returning.
    Change([&print](BrowserRecord& record) { record.pdf_prints.push_back(print); });
    if (!callback) return;
    // The file is written on a background thread; the result comes back on the UI thread.
    const bool ok = hosted_ && !print.path.empty() && PdfPrintSucceeds();
    CefPostTask(TID_UI, base::BindOnce(&CefPdfPrintCallback::OnPdfPrintFinished, callback,
                                       CefString(print.path), ok));
  }

  void SetAudioMuted(bool mute) override {
    Change([mute](BrowserRecord& record) { record.audio_muted = mute; });
  }

  // The dialog is recorded for engine browsers. Any browser with a callback gets the paths from
  // FileDialogAnswer in a later UI task.
  void RunFileDialog(cef_file_dialog_mode_t mode, const CefString& title,
                     const CefString& default_file_path,
                     const std::vector<CefString>& accept_filters,
                     CefRefPtr<CefRunFileDialogCallback> callback) override {
    CEF_REQUIRE_UI_THREAD();
    // The mode is stored as its integer value.
    FileDialogRun run{static_cast<int>(mode), title.ToString(), default_file_path.ToString(), {}};
    for (const CefString& filter : accept_filters) run.accept_filters.push_back(filter.ToString());
    Change([&run](BrowserRecord& record) { record.file_dialogs.push_back(run); });
    if (!callback) return;
    // The dialog is modal to the browser's window; it closes later, as the test scripted.
    std::vector<CefString> paths;
    for (const std::string& path : FileDialogAnswer()) paths.push_back(path);
    CefPostTask(TID_UI, base::BindOnce(&CefRunFileDialogCallback::OnFileDialogDismissed, callback,
                                       paths));
  }

  // Windowless browsers (windowless.cc); nothing for a browser with a window of its own.
  void Invalidate(CefRenderHandler::PaintElementType type) override {
    // The browser records the call whatever its kind, then it is forwarded by id.
    browser_->RecordInvalidate(type);
    WindowlessInvalidate(browser_->GetIdentifier(), type);
  }
  void SendExternalBeginFrame() override {
    browser_->RecordExternalBeginFrame();
    WindowlessInvalidate(browser_->GetIdentifier(), PET_VIEW);
  }
  void WasResized() override { WindowlessResized(browser_->GetIdentifier()); }
  void NotifyScreenInfoChanged() override {
    browser_->RecordHostCall("NotifyScreenInfoChanged");
    WindowlessScreenInfoChanged(browser_->GetIdentifier());
  }
  void WasHidden(bool hidden) override { WindowlessHidden(browser_->GetIdentifier(), hidden); }
  void SendKeyEvent(const CefKeyEvent& event) override {
    WindowlessKey(browser_->GetIdentifier(), event);
  }
  void SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type,
                           bool mouse_up, int click_count) override {
    // Each mouse call fills the fields its kind uses and leaves the others at their defaults.
    MouseInput input{MouseInput::kClick, event};
    input.button = type;
    input.mouse_up = mouse_up;
    input.click_count = click_count;
    WindowlessMouse(browser_->GetIdentifier(), input);
  }
  void SendMouseMoveEvent(const CefMouseEvent& event, bool mouse_leave) override {
    MouseInput input{MouseInput::kMove, event};
    input.mouse_leave = mouse_leave;
    WindowlessMouse(browser_->GetIdentifier(), input);
  }
  void SendMouseWheelEvent(const CefMouseEvent& event, int delta_x, int delta_y) override {
    MouseInput input{MouseInput::kWheel, event};
    input.delta_x = delta_x;
    input.delta_y = delta_y;
    WindowlessMouse(browser_->GetIdentifier(), input);
  }
  void SendTouchEvent(const CefTouchEvent& event) override {
    WindowlessTouch(browser_->GetIdentifier(), event);
  }
  void SendCaptureLostEvent() override { WindowlessCaptureLost(browser_->GetIdentifier()); }
  // Only entering carries drag data; over, leave and drop pass null.
  void DragTargetDragEnter(CefRefPtr<CefDragData> drag_data, const CefMouseEvent& event,
                           CefRenderHandler::DragOperationsMask allowed_ops) override {
    WindowlessDragTarget(browser_->GetIdentifier(),
                         {DragTargetCall::kEnter, event, allowed_ops, drag_data});
  }
  void DragTargetDragOver(const CefMouseEvent& event,
                          CefRenderHandler::DragOperationsMask allowed_ops) override {
    WindowlessDragTarget(browser_->GetIdentifier(),
                         {DragTargetCall::kOver, event, allowed_ops, nullptr});
  }
  // Leaving has no position and no allowed operations.
  void DragTargetDragLeave() override {
    WindowlessDragTarget(browser_->GetIdentifier(),
                         {DragTargetCall::kLeave, CefMouseEvent(), 0, nullptr});
  }
  void DragTargetDrop(const CefMouseEvent& event) override {
    WindowlessDragTarget(browser_->GetIdentifier(), {DragTargetCall::kDrop, event, 0, nullptr});
  }
  void DragSourceEndedAt(int x, int y, CefRenderHandler::DragOperationsMask op) override {
    WindowlessDragSourceEnded(browser_->GetIdentifier(), {x, y, op});
  }
  void DragSourceSystemDragEnded() override {
    WindowlessSystemDragEnded(browser_->GetIdentifier());
  }
  // The underlines and the replacement range are dropped; only the text and the selection are
  // passed on.
  void ImeSetComposition(const CefString& text, const std::vector<CefCompositionUnderline>&,
                         const CefRange&, const CefRange& selection_range) override {
    WindowlessIme(browser_->GetIdentifier(),
                  {ImeCall::kSetComposition, text.ToString(), selection_range});
  }
  // The replacement range and the relative cursor position are dropped.
  void ImeCommitText(const CefString& text, const CefRange&, int) override {
    WindowlessIme(browser_->GetIdentifier(), {ImeCall::kCommit, text.ToString(), CefRange()});
  }
  void ImeCancelComposition() override {
    WindowlessIme(browser_->GetIdentifier(), {ImeCall::kCancel, std::string(), CefRange()});
  }

 private:
  // Booleans appear as "1" or "0" in recorded calls.
  static std::string Flag(bool value) { return value ? "1" : "0"; }

  // Does nothing for a test browser. `change` runs under HostedBrowsersMutex, so it must not call
  // anything that takes that mutex again.
  template <class F>
  void Change(F change) {
    if (!hosted_) return;
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    change(hosted_->record);
  }

  // For a test browser it gives a value-initialized T: 0, false or the enum's zero value.
  template <class T>
  T Read(T BrowserRecord::*field) {
    if (!hosted_) return T();
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    return hosted_->record.*field;
  }

  // The browser this host serves.
  CefRefPtr<SimBrowser> browser_;
  // Null for a browser the engine did not create; non-null means the entry holds this same browser
  // object.
  std::shared_ptr<HostedBrowser> hosted_;
  IMPLEMENT_REFCOUNTING(SimBrowserHost);
};

}  // namespace

// Creates the browser synchronously on the UI thread. The observer is attached after creation, and
// FinishClose calls it once the browser has ended. Gives null when the window could not be made;
// no observer is kept then.
CefRefPtr<CefBrowser> CreateViewsBrowser(const CefWindowInfo& window_info,
                                         CefRefPtr<CefClient> client, const std::string& url,
                                         CefRefPtr<CefDictionaryValue> extra_info,
                                         CefRefPtr<CefRequestContext> request_context,
                                         std::function<void()> closed_observer) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<SimBrowser> browser =
      CreateOnUiThread(window_info, client, url, 0, extra_info, request_context);
  if (!browser) return nullptr;
  if (std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser->GetIdentifier())) {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    hosted->closed_observer = std::move(closed_observer);
  }
  return browser.get();
}

// Pop-up creation is deferred to a later UI task. Its entry is recorded first, so a close of the
// opener in between can remove it. Of the settings only the windowless frame rate is used.
void OpenPopup(int opener_id, int popup_id, const CefWindowInfo& window_info,
               CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
               CefRefPtr<CefDictionaryValue> extra_info, const std::string& url) {
  CEF_REQUIRE_UI_THREAD();
  uint64_t pending;
  {
    std::lock_guard<std::mutex> lock(g_pending_popups_mutex);
    pending = g_next_pending_popup++;
    g_pending_popups[pending] = {opener_id, popup_id};
  }
  CefPostTask(TID_UI, base::BindOnce(&CreatePendingPopup, pending, window_info, client, url,
                                     settings.windowless_frame_rate, extra_info));
}

// Allocated once and never freed, like the registry it guards.
std::mutex& HostedBrowsersMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// The shared pointer keeps the entry alive after it is erased from the map, so callers can keep
// using it after close or ForgetHostedBrowsers.
std::shared_ptr<HostedBrowser> FindHostedBrowser(int browser_id) {
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  auto it = HostedBrowsers().find(browser_id);
  return it == HostedBrowsers().end() ? nullptr : it->second;
}

CefRefPtr<CefBrowserHost> MakeBrowserHost(CefRefPtr<SimBrowser> browser) {
  return new SimBrowserHost(browser);
}

// Pending pop-ups are dropped without any abort callback. The registry is swapped out under the
// lock, and the browsers that never reached kClosed are detached and closed without OnBeforeClose.
void ForgetHostedBrowsers() {
  ForgetWindowless();
  {
    std::lock_guard<std::mutex> lock(g_pending_popups_mutex);
    g_pending_popups.clear();
  }
  std::map<int, std::shared_ptr<HostedBrowser>> gone;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    gone.swap(HostedBrowsers());
  }
  for (auto& [id, hosted] : gone) {
    if (hosted->phase != ClosePhase::kClosed) {
      LOG(WARNING) << "Browser " << id << " was not closed before the engine shut down";
      hosted->browser->SetRendererTerminationObserver(nullptr);
      hosted->browser->SetClient(nullptr);
      if (CefRefPtr<SimFrame> frame = hosted->browser->main_frame()) {
        frame->SetScriptRunner(nullptr);
        frame->SetNavigator(nullptr);
      }
      hosted->browser->Close();
    }
  }
}

// Affects only browsers created afterwards.
void SetStartRenderers(bool start) { g_start_renderers = start; }

// Each browser adds at most one per kind: a pending navigation, any sub-frame loads, and clicks
// sent but not yet handled. For example, an open browser with a renderer, a pending navigation, 3
// sub-frame loads and 4 of 5 clicks handled counts 3.
size_t PendingLoadCount() {
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  size_t count = 0;
  for (const auto& [id, hosted] : HostedBrowsers()) {
    if (hosted->pending_navigation != 0) ++count;
    if (hosted->phase != ClosePhase::kClosed && hosted->sub_frame_loads > 0) ++count;
    if (hosted->has_renderer && hosted->phase != ClosePhase::kClosed &&
        hosted->clicks_handled < hosted->clicks_sent)
      ++count;
  }
  return count;
}

// Paired with clicks_sent; PendingLoadCount waits while clicks_handled is lower.
void OnRendererClickHandled(int browser_id) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return;
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  ++hosted->clicks_handled;
}

}  // namespace cef_sim

// Fails only when the engine does not run or the task cannot be posted. The browser is made later
// on the UI thread, and a failure there is not reported to this caller.
bool CefBrowserHost::CreateBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                                   const CefString& url, const CefBrowserSettings& settings,
                                   CefRefPtr<CefDictionaryValue> extra_info,
                                   CefRefPtr<CefRequestContext> request_context) {
  if (!cef_sim::EngineInitialized()) {
    LOG(ERROR) << "CreateBrowser: the engine does not run";
    return false;
  }
  return CefPostTask(TID_UI, base::BindOnce(
                                 [](CefWindowInfo info, CefRefPtr<CefClient> client,
                                    std::string url, int frame_rate,
                                    CefRefPtr<CefDictionaryValue> extra_info,
                                    CefRefPtr<CefRequestContext> context) {
                                   cef_sim::CreateOnUiThread(info, client, url, frame_rate,
                                                             extra_info, context);
                                 },
                                 window_info, client, url.ToString(),
                                 settings.windowless_frame_rate, extra_info, request_context));
}

// Returns the browser before its first navigation starts, since that navigation is posted. Gives
// null off the UI thread, when the engine does not run, or when the window could not be made.
CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(
    const CefWindowInfo& window_info, CefRefPtr<CefClient> client, const CefString& url,
    const CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue> extra_info,
    CefRefPtr<CefRequestContext> request_context) {
  if (!cef_sim::EngineInitialized() || !CefCurrentlyOn(TID_UI)) {
    LOG(ERROR) << "CreateBrowserSync must be called on the UI thread of a running engine";
    return nullptr;
  }
  return cef_sim::CreateOnUiThread(window_info, client, url.ToString(),
                                   settings.windowless_frame_rate, extra_info, request_context)
      .get();
}
