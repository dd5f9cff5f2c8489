/*
 * Implements the manager that owns every root window, creating native, Views and popup windows and
 * recording them in a lock-guarded set plus a creation-order list. Operations that change
 * bookkeeping re-post themselves to the main loop's thread through PostToMainThread, whose tasks
 * are dropped once the manager is destroyed. The first window created takes the main role; when it
 * is destroyed every other window is asked to close, and windows created afterwards close as soon
 * as they are registered. Once no root window and no unowned browser remain, MaybeCleanup posts
 * CleanupOnUIThread, which releases the shared resources and quits the main loop. Request contexts
 * are either one shared context or one per browser, depending on command-line switches.
 */
#include "shell/root_window_manager.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/cef_request_context_handler.h"
#include "shell/image_cache.h"
#include "shell/main_context.h"
#include "shell/main_message_loop.h"
#include "shell/shell_delegate.h"
#include "shell/temp_window_win.h"

namespace client {

namespace {

// The main loop's thread; any thread when no loop exists.
bool OnMainThread() {
  // With no main loop, every thread counts as the main one, so the callers run their work inline
  // instead of posting it.
  MainMessageLoop* loop = MainMessageLoop::Get();
  return !loop || loop->RunsTasksOnCurrentThread();
}

// The task, run only when the object whose life `alive` follows still exists.
base::OnceClosure WhileAlive(const std::shared_ptr<int>& alive, base::OnceClosure task) {
  return base::BindOnce(
      [](std::weak_ptr<int> alive, base::OnceClosure task) {
        // The weak pointer expires once the destructor resets `alive_`, so a task queued before
        // destruction never touches a deleted manager.
        if (alive.lock()) std::move(task).Run();
      },
      std::weak_ptr<int>(alive), std::move(task));
}

// Runs the callback with the context on the UI thread, later.
void PostRequestContextCallback(RequestContextCallback callback,
                                CefRefPtr<CefRequestContext> request_context) {
  // The callback always runs in a later UI-thread task, never inline, even when the context
  // already exists.
  CefPostTask(
      TID_UI,
      base::BindOnce([](RequestContextCallback callback,
                        CefRefPtr<CefRequestContext> context) { std::move(callback).Run(context); },
                     std::move(callback), request_context));
}

// Serves one context; its callback is consumed on the first initialisation and ignored on any
// later one.
class ClientRequestContextHandler : public CefRequestContextHandler {
 public:
  explicit ClientRequestContextHandler(RequestContextCallback callback)
      : callback_(std::move(callback)) {}

  void OnRequestContextInitialized(CefRefPtr<CefRequestContext> request_context) override {
    CEF_REQUIRE_UI_THREAD();
    MainContext* context = MainContext::Get();
    // Without a main context the start URL is empty, and the popup permission is set on that empty
    // URL.
    const std::string start_url = context ? context->GetMainURL(nullptr) : std::string();
    request_context->SetContentSetting(start_url, start_url, CEF_CONTENT_SETTING_TYPE_POPUPS,
                                       CEF_CONTENT_SETTING_VALUE_ALLOW);
    // A handler built with a null callback, from the callback-less GetRequestContext, only sets
    // the permission.
    if (!callback_.is_null()) PostRequestContextCallback(std::move(callback_), request_context);
  }

 private:
  RequestContextCallback callback_;

  IMPLEMENT_REFCOUNTING(ClientRequestContextHandler);
};

}  // namespace

// DevTools must be Views-hosted; the other choices are corrected in order. For example, DevTools
// with Alloy style and `with_osr` becomes Chrome style and windowed, logging two warnings.
void SanityCheckWindowConfig(bool is_devtools, bool use_views, bool& use_alloy_style,
                             bool& with_osr) {
  CHECK(!(is_devtools && !use_views));
  if (is_devtools && use_alloy_style) {
    LOG(WARNING) << "Alloy style is not supported with Chrome runtime DevTools; using Chrome "
                    "style.";
    use_alloy_style = false;
  }
  if ((is_devtools || !use_alloy_style) && with_osr) {
    LOG(WARNING) << "Windowless rendering is not supported with Chrome style; using windowed "
                    "rendering.";
    with_osr = false;
  }
  // Reached only when OSR survived the previous check, meaning Alloy style outside DevTools; Views
  // still rules it out.
  if (use_views && with_osr) {
    LOG(WARNING) << "Windowless rendering is not supported with Views; using windowed rendering.";
    with_osr = false;
  }
}

RootWindowManager::RootWindowManager(bool terminate_when_all_windows_closed)
    : terminate_when_all_windows_closed_(terminate_when_all_windows_closed) {
  // Without a global command line both switches keep their false defaults, so one shared context
  // is used.
  if (CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine()) {
    request_context_per_browser_ = command_line->HasSwitch("request-context-per-browser");
    request_context_shared_cache_ = command_line->HasSwitch("request-context-shared-cache");
  }
}

RootWindowManager::~RootWindowManager() {
  // Resetting first makes every task still queued by PostToMainThread or MaybeCleanup a no-op.
  alive_.reset();  // tasks still posted to this manager will do nothing
  shared_image_cache_ = nullptr;
  shared_request_context_ = nullptr;
  temp_window_.reset();
  // The containers are moved into locals under the lock, so window references drop only after the
  // lock is released, when this scope ends.
  RootWindowSet windows;
  CefRefPtr<RootWindow> active;
  CefRefPtr<RootWindow> main;
  {
    std::lock_guard<std::mutex> lock(lock_);
    active = std::move(active_root_window_);
    main = std::move(main_root_window_);
    windows.swap(root_windows_);
    creation_order_.clear();
  }
  unowned_popups_.clear();
  // The references go here, outside the lock.
}

CefRefPtr<RootWindow> RootWindowManager::CreateRootWindow(RootWindowConfigPtr config) {
  CefBrowserSettings settings;
  if (MainContext* context = MainContext::Get()) context->PopulateBrowserSettings(&settings);

  // The corrected Alloy-style and OSR values are written back into `config` before Create and Init
  // read them.
  SanityCheckWindowConfig(false, config->use_views, config->use_alloy_style, config->with_osr);

  CefRefPtr<RootWindow> root_window =
      RootWindow::Create(config->use_views, config->use_alloy_style);
  if (!root_window) return nullptr;
  // The main role is taken before Init, so GetMainRootWindow already returns this window while its
  // native window is being made.
  TakeMainRoleIfFirst(root_window);
  root_window->Init(this, std::move(config), settings);
  // Registers the window after Init; called off the main thread, registration happens later.
  OnRootWindowCreated(root_window);
  return root_window;
}

CefRefPtr<RootWindow> RootWindowManager::CreateRootWindowAsPopup(
    bool use_views, bool use_alloy_style, bool with_controls, bool with_osr, int opener_browser_id,
    int popup_id, bool is_devtools, const CefPopupFeatures& popup_features,
    CefWindowInfo& window_info, CefRefPtr<CefClient>& client, CefBrowserSettings& settings) {
  MainContext* context = MainContext::Get();
  const bool use_default_popup = context && context->UseDefaultPopup();
  // A native-hosted DevTools popup is also left to the engine, since the CHECK in
  // SanityCheckWindowConfig would reject it.
  if (use_default_popup || (is_devtools && !use_views)) {
    // The engine's own popup handling takes the popup, served by a client of the default kind.
    if (ShellDelegate* delegate = GetShellDelegate()) delegate->UseDefaultClient(client, use_alloy_style);
    return nullptr;
  }

  // DevTools popups may carry popup_id 0, because they never get a popup id and so never match
  // IsPopupIdMatch.
  CHECK(opener_browser_id > 0);
  CHECK(is_devtools || popup_id > 0);
  SanityCheckWindowConfig(is_devtools, use_views, use_alloy_style, with_osr);

  // Made once, on the first non-Views popup, and kept until cleanup or destruction.
  if (!temp_window_ && !use_views) temp_window_ = std::make_unique<TempWindow>();
  if (context) context->PopulateBrowserSettings(&settings);

  CefRefPtr<RootWindow> root_window = RootWindow::Create(use_views, use_alloy_style);
  if (!root_window) return nullptr;
  if (!is_devtools) root_window->SetPopupId(opener_browser_id, popup_id);
  TakeMainRoleIfFirst(root_window);
  root_window->InitAsPopup(this, with_controls, with_osr, popup_features, window_info, client,
                           settings);
  OnRootWindowCreated(root_window);
  return root_window;
}

void RootWindowManager::CloseAllWindows(bool force) {
  if (!OnMainThread()) {
    PostToMainThread(
        base::BindOnce(&RootWindowManager::CloseAllWindows, base::Unretained(this), force));
    return;
  }
  // The copy holds a reference to each window: a window may leave the set while this runs.
  const RootWindowSet windows = CopyRootWindows();
  // A window closed from this loop may call OnRootWindowDestroyed, which changes `root_windows_`;
  // iterating the copy avoids that.
  for (const CefRefPtr<RootWindow>& window : windows) window->Close(force);
}

bool RootWindowManager::CloseWindowsLeftOpen() {
  REQUIRE_MAIN_THREAD();
  // Without the flag MaybeCleanup never quits the loop, so there would be nothing to wait for.
  if (!terminate_when_all_windows_closed_) return false;  // nothing would end the loop again
  size_t open;
  {
    std::lock_guard<std::mutex> lock(lock_);
    open = root_windows_.size();
  }
  // With nothing left open, it returns false and the caller does not need to run the loop again.
  if (open == 0 && unowned_browser_count_ == 0) return false;
  LOG(WARNING) << "The main loop ended with " << open << " root window(s) and "
               << unowned_browser_count_ << " other browser(s) open: closing them";
  // The loop's end is announced again once the last of them has gone.
  cleanup_posted_ = false;
  // Forced close; each destroyed window then reaches MaybeCleanup, which can now post a second
  // cleanup.
  CloseAllWindows(true);
  return true;
}

CefRefPtr<RootWindow> RootWindowManager::GetActiveRootWindow() const {
  std::lock_guard<std::mutex> lock(lock_);
  return active_root_window_;
}

CefRefPtr<RootWindow> RootWindowManager::GetMainRootWindow() const {
  std::lock_guard<std::mutex> lock(lock_);
  return main_root_window_;
}

std::vector<CefRefPtr<RootWindow>> RootWindowManager::GetRootWindows() const {
  std::lock_guard<std::mutex> lock(lock_);
  // Copies the raw pointers into references while holding the lock, so the returned windows stay
  // alive after it is released.
  return std::vector<CefRefPtr<RootWindow>>(creation_order_.begin(), creation_order_.end());
}

CefRefPtr<RootWindow> RootWindowManager::GetWindowForBrowser(int browser_id) const {
  // GetBrowser is called on the copy, outside the lock, so a window's call back into the manager
  // cannot deadlock.
  for (const CefRefPtr<RootWindow>& window : CopyRootWindows()) {
    CefRefPtr<CefBrowser> browser = window->GetBrowser();
    if (browser && browser->GetIdentifier() == browser_id) return window;
  }
  return nullptr;
}

void RootWindowManager::AddUnownedBrowser(int browser_id, int opener_browser_id) {
  if (!OnMainThread()) {
    PostToMainThread(base::BindOnce(&RootWindowManager::AddUnownedBrowser, base::Unretained(this),
                                    browser_id, opener_browser_id));
    return;
  }
  ++unowned_browser_count_;
  // Only popups are recorded by opener, which is how AbortOrClosePopup finds them with popup_id
  // -1.
  if (opener_browser_id > 0) unowned_popups_[opener_browser_id].insert(browser_id);
}

void RootWindowManager::RemoveUnownedBrowser(int browser_id, int opener_browser_id) {
  if (!OnMainThread()) {
    PostToMainThread(base::BindOnce(&RootWindowManager::RemoveUnownedBrowser,
                                    base::Unretained(this), browser_id, opener_browser_id));
    return;
  }
  // The count drops even if the browser is not found in `unowned_popups_`; an opener's entry is
  // erased when its last popup goes.
  --unowned_browser_count_;
  if (opener_browser_id > 0) {
    auto it = unowned_popups_.find(opener_browser_id);
    if (it != unowned_popups_.end()) {
      it->second.erase(browser_id);
      if (it->second.empty()) unowned_popups_.erase(it);
    }
  }
  // This removal may be the last thing open, so cleanup can now begin.
  MaybeCleanup();
}

void RootWindowManager::AbortOrClosePopup(int opener_browser_id, int popup_id) {
  if (!OnMainThread()) {
    PostToMainThread(base::BindOnce(&RootWindowManager::AbortOrClosePopup, base::Unretained(this),
                                    opener_browser_id, popup_id));
    return;
  }

  for (const CefRefPtr<RootWindow>& window : CopyRootWindows()) {
    // A negative `popup_id` matches every popup of the opener, so several windows can be handled
    // in one call.
    if (!window->IsPopupIdMatch(opener_browser_id, popup_id)) continue;
    const bool created = window->IsWindowCreated();
    LOG(INFO) << (created ? "Closing" : "Aborting") << " popup " << window->popup_id()
              << " of browser " << opener_browser_id;
    if (created)
      window->Close(false);
    else
      OnRootWindowDestroyed(window.get());  // its native window never existed
  }

  // Unowned popup browsers are closed only for the all-popups request.
  if (popup_id >= 0) return;
  auto it = unowned_popups_.find(opener_browser_id);
  if (it == unowned_popups_.end()) return;
  // The entries go later, through RemoveUnownedBrowser.
  const std::set<int> browser_ids = it->second;
  for (int browser_id : browser_ids) {
    CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(browser_id);
    if (!browser) continue;
    LOG(INFO) << "Closing popup browser " << browser_id << " of browser " << opener_browser_id;
    browser->GetHost()->CloseBrowser(false);
  }
}

void RootWindowManager::GetRequestContext(RequestContextCallback callback) {
  if (!OnMainThread()) {
    PostToMainThread(base::BindOnce(
        [](RootWindowManager* self, RequestContextCallback callback) {
          self->GetRequestContext(std::move(callback));
        },
        base::Unretained(this), std::move(callback)));
    return;
  }
  // Runs only on the main thread, where `shared_request_context_` is read and written.
  CreateRequestContext(std::move(callback));
}

CefRefPtr<CefRequestContext> RootWindowManager::GetRequestContext() {
  // Called on whatever thread the caller is on, without re-posting.
  return CreateRequestContext(RequestContextCallback());
}

CefRefPtr<CefRequestContext> RootWindowManager::CreateRequestContext(
    RequestContextCallback callback) {
  // Every call makes a new context, so two browsers never share storage unless the shared-cache
  // switch points them at one path.
  if (request_context_per_browser_) {
    // Each browser gets its own storage. A context asked for without a callback is made as well.
    CefRequestContextSettings settings;
    CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
    if (command_line && command_line->HasSwitch("cache-path")) {
      std::string cache_path = command_line->GetSwitchValue("cache-path").ToString();
      if (!request_context_shared_cache_)
        cache_path += "\\" + std::to_string(static_cast<long long>(std::time(nullptr)));
      settings.cache_path = cache_path;
    }
    return CefRequestContext::CreateContext(settings,
                                            new ClientRequestContextHandler(std::move(callback)));
  }

  if (!shared_request_context_) {
    // The first caller's callback goes to the handler and runs after initialisation; later callers
    // are served by the post below.
    shared_request_context_ =
        CefRequestContext::CreateContext(CefRequestContext::GetGlobalContext(),
                                         new ClientRequestContextHandler(std::move(callback)));
  } else if (!callback.is_null()) {
    PostRequestContextCallback(std::move(callback), shared_request_context_);
  }
  return shared_request_context_;
}

CefRefPtr<ImageCache> RootWindowManager::GetImageCache() {
  std::lock_guard<std::mutex> lock(lock_);
  // Created lazily under the lock, because Views windows may ask from the UI thread.
  if (!shared_image_cache_) shared_image_cache_ = new ImageCache();
  return shared_image_cache_;
}

void RootWindowManager::OnTest(RootWindow* root_window, int test_id) {
  REQUIRE_MAIN_THREAD();
  if (ShellDelegate* delegate = GetShellDelegate())
    delegate->RunTest(root_window ? root_window->GetBrowser() : nullptr, test_id);
}

// Not forced: each window goes through its page's close handshake.
void RootWindowManager::OnExit(RootWindow* /*root_window*/) { CloseAllWindows(false); }

void RootWindowManager::OnRootWindowCreated(CefRefPtr<RootWindow> root_window) {
  if (!OnMainThread()) {
    PostToMainThread(base::BindOnce(&RootWindowManager::OnRootWindowCreated, base::Unretained(this),
                                    root_window));
    return;
  }
  bool first;
  bool ending;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // A second registration of the same window is ignored by the set, so `creation_order_` never
    // holds duplicates.
    if (root_windows_.insert(root_window).second) creation_order_.push_back(root_window.get());
    first = root_windows_.size() == 1;
    ending = ending_;
  }
  // The first window is the active one until a window reports activation.
  if (first) static_cast<RootWindowDelegate*>(this)->OnRootWindowActivated(root_window.get());
  if (ending) {
    // Nothing outlives the test's window: a window made since it went goes too, through its page
    // (a window keeps a close asked before its native window exists).
    LOG(INFO) << "A root window made after the test's window went: it closes";
    // A window made after the main one has gone is closed once it is registered, before it can
    // stay open.
    root_window->Close(false);
  }
}

void RootWindowManager::TakeMainRoleIfFirst(const CefRefPtr<RootWindow>& root_window) {
  std::lock_guard<std::mutex> lock(lock_);
  // The flag is never cleared, so a later window never becomes main even after the first one has
  // gone.
  if (main_role_given_) return;
  main_role_given_ = true;
  main_root_window_ = root_window;
}

void RootWindowManager::OnRootWindowActivated(RootWindow* root_window) {
  REQUIRE_MAIN_THREAD();
  CefRefPtr<RootWindow> previous;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Re-activating the current window neither notifies the delegate nor touches references.
    if (root_window == active_root_window_.get()) return;
    // The old reference is held in `previous` and released after the lock, since a release can
    // delete a window.
    previous = std::move(active_root_window_);
    active_root_window_ = root_window;
  }
  if (ShellDelegate* delegate = GetShellDelegate()) delegate->OnRootWindowActivated(root_window);
}

void RootWindowManager::OnRootWindowDestroyed(RootWindow* root_window) {
  if (!OnMainThread()) {
    PostToMainThread(base::BindOnce(
        [](RootWindowManager* self, CefRefPtr<RootWindow> window) {
          self->OnRootWindowDestroyed(window.get());
        },
        base::Unretained(this), CefRefPtr<RootWindow>(root_window)));
    return;
  }
  // The window may be released here for the last time: hold it until the lock is gone.
  CefRefPtr<RootWindow> removed;
  CefRefPtr<RootWindow> previous_active;
  CefRefPtr<RootWindow> gone_main;
  std::vector<CefRefPtr<RootWindow>> others;  // asked to close when the main window has gone
  {
    std::lock_guard<std::mutex> lock(lock_);
    // The transparent comparator finds the window by its raw address without creating a new
    // reference to it.
    auto it = root_windows_.find(static_cast<const RootWindow*>(root_window));
    if (it != root_windows_.end()) {
      removed = *it;
      root_windows_.erase(it);
      creation_order_.erase(
          std::find(creation_order_.begin(), creation_order_.end(), root_window));
    }
    if (active_root_window_.get() == root_window) previous_active = std::move(active_root_window_);
    if (main_root_window_.get() == root_window) {
      gone_main = std::move(main_root_window_);
      // Later OnRootWindowCreated calls see this flag and close their window.
      ending_ = true;
      // Copied after this window's removal, so the list holds only the other windows.
      others.assign(creation_order_.begin(), creation_order_.end());
    }
  }
  const bool main_window = gone_main != nullptr;
  // The delegate hears only about windows that were registered, not about repeated or unknown
  // reports.
  if (removed) {
    if (ShellDelegate* delegate = GetShellDelegate()) delegate->OnRootWindowDestroyed(main_window);
  }
  if (main_window) {
    // The test is over: no window opened beside it stays without it. Each is asked once here;
    // those still being made keep the close until their window exists.
    LOG(INFO) << "The test's window has gone: the program's other windows close too";
    for (const CefRefPtr<RootWindow>& window : others) window->Close(false);
  }
  MaybeCleanup();
}

void RootWindowManager::PostToMainThread(base::OnceClosure task) {
  // The main loop must exist here; the task runs only while `alive_` still holds.
  MainMessageLoop::Get()->PostClosure(WhileAlive(alive_, std::move(task)));
}

RootWindowManager::RootWindowSet RootWindowManager::CopyRootWindows() const {
  std::lock_guard<std::mutex> lock(lock_);
  return root_windows_;
}

void RootWindowManager::MaybeCleanup() {
  REQUIRE_MAIN_THREAD();
  // Cheap checks first; `cleanup_posted_` ensures the quit is posted once until
  // CloseWindowsLeftOpen clears it.
  if (!terminate_when_all_windows_closed_ || cleanup_posted_ || unowned_browser_count_ != 0) return;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!root_windows_.empty()) return;
  }
  cleanup_posted_ = true;
  // Cleanup runs on the UI thread and is skipped if the manager is destroyed before the task runs.
  CefPostTask(TID_UI, WhileAlive(alive_, base::BindOnce(&RootWindowManager::CleanupOnUIThread,
                                                        base::Unretained(this))));
}

void RootWindowManager::CleanupOnUIThread() {
  CEF_REQUIRE_UI_THREAD();
  temp_window_.reset();
  CefRefPtr<ImageCache> image_cache;
  {
    std::lock_guard<std::mutex> lock(lock_);
    // Moved out under the lock, so the release that may delete the cache happens with the lock
    // released.
    image_cache = std::move(shared_image_cache_);
  }
  image_cache = nullptr;  // its last release deletes it here, on the UI thread
  if (MainMessageLoop* loop = MainMessageLoop::Get()) loop->Quit();
}

RootWindowManager* CurrentRootWindowManager() {
  MainContext* context = MainContext::Get();
  // Null while no main context exists.
  return context ? context->GetRootWindowManager() : nullptr;
}

}  // namespace client
