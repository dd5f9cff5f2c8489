// The process-wide owner of all root windows: creates them, tracks the active one and browsers
// without a root window, hands out request contexts, and ends the main message loop when the
// last window is gone. Made by the main context after the engine is initialised.
//
// The first root window of the run (the one start-up makes) is the test's: no other window ever
// takes its role. When it has gone the program is ending: every other root window is asked once to
// close through its page, and so is each window made after that.
//
// Bookkeeping runs on the main thread: operations that change the window set re-post themselves
// there. The window set and the active window are also read from the engine's UI thread (a
// separate thread with the multi-threaded loop), so they are guarded by a lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "shell/root_window.h"

namespace client {

class TempWindow;

class RootWindowManager : public RootWindowDelegate {
 public:
  // With `terminate_when_all_windows_closed`, the main loop quits once no root window and no
  // browser without one remain.
  explicit RootWindowManager(bool terminate_when_all_windows_closed);
  ~RootWindowManager() override;

  RootWindowManager(const RootWindowManager&) = delete;
  RootWindowManager& operator=(const RootWindowManager&) = delete;

  // Null only when no kind of root window is available.
  CefRefPtr<RootWindow> CreateRootWindow(RootWindowConfigPtr config);
  // Null when the popup is left to the engine's default popup handling.
  CefRefPtr<RootWindow> CreateRootWindowAsPopup(
      bool use_views, bool use_alloy_style, bool with_controls, bool with_osr,
      int opener_browser_id, int popup_id, bool is_devtools, const CefPopupFeatures& popup_features,
      CefWindowInfo& window_info, CefRefPtr<CefClient>& client, CefBrowserSettings& settings);
  // Closes every root window; called elsewhere, it runs later on the main thread.
  void CloseAllWindows(bool force);
  // At shut-down, once the main loop has ended, on its thread: closes the root windows still open
  // without asking their pages and quits the main loop again once they and every browser without
  // a root window are gone. False when none is left: nothing to wait for.
  bool CloseWindowsLeftOpen();

  // Any thread.
  CefRefPtr<RootWindow> GetActiveRootWindow() const;
  CefRefPtr<RootWindow> GetWindowForBrowser(int browser_id) const;
  // The window the student sits the test in: the first root window of the run (the one start-up
  // made), whichever window is active, from the start of its making (before its native window
  // exists) until it has gone; null before and after.
  CefRefPtr<RootWindow> GetMainRootWindow() const;
  // Every open root window, the main one first, then in the order they were made.
  std::vector<CefRefPtr<RootWindow>> GetRootWindows() const;

  // Browsers that exist without a root window; an `opener_browser_id` above 0 marks a popup.
  void AddUnownedBrowser(int browser_id, int opener_browser_id);
  void RemoveUnownedBrowser(int browser_id, int opener_browser_id);
  // Main thread.
  int unowned_browser_count() const { return unowned_browser_count_; }
  // Closes (or drops, when never created) the popup windows of the opener; `popup_id` -1 means
  // every popup, the unowned popup browsers included.
  void AbortOrClosePopup(int opener_browser_id, int popup_id);

  // RootWindowDelegate
  void GetRequestContext(RequestContextCallback callback) override;
  CefRefPtr<CefRequestContext> GetRequestContext() override;
  CefRefPtr<ImageCache> GetImageCache() override;
  void OnTest(RootWindow* root_window, int test_id) override;
  void OnExit(RootWindow* root_window) override;
  void OnRootWindowDestroyed(RootWindow* root_window) override;
  void OnRootWindowActivated(RootWindow* root_window) override;

 private:
  struct ByAddress {
    using is_transparent = void;
    static const RootWindow* Address(const CefRefPtr<RootWindow>& window) { return window.get(); }
    static const RootWindow* Address(const RootWindow* window) { return window; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return Address(a) < Address(b);
    }
  };
  using RootWindowSet = std::set<CefRefPtr<RootWindow>, ByAddress>;

  // Gives the run's first window the main role, before its Init makes its native window.
  void TakeMainRoleIfFirst(const CefRefPtr<RootWindow>& root_window);
  void OnRootWindowCreated(CefRefPtr<RootWindow> root_window);
  // Runs the task later on the main thread, unless the manager is gone by then.
  void PostToMainThread(base::OnceClosure task);
  CefRefPtr<CefRequestContext> CreateRequestContext(RequestContextCallback callback);
  RootWindowSet CopyRootWindows() const;
  void MaybeCleanup();
  void CleanupOnUIThread();

  const bool terminate_when_all_windows_closed_;
  bool request_context_per_browser_ = false;
  bool request_context_shared_cache_ = false;

  // Guards root_windows_, creation_order_, active_root_window_, the main role's fields and
  // shared_image_cache_.
  mutable std::mutex lock_;
  RootWindowSet root_windows_;
  std::vector<RootWindow*> creation_order_;  // the windows of root_windows_, oldest first
  CefRefPtr<RootWindow> active_root_window_;
  CefRefPtr<RootWindow> main_root_window_;  // until it has gone
  bool main_role_given_ = false;            // once, to the run's first window
  bool ending_ = false;                     // the main window has gone

  // Main thread only.
  int unowned_browser_count_ = 0;
  std::map<int, std::set<int>> unowned_popups_;
  std::unique_ptr<TempWindow> temp_window_;
  CefRefPtr<CefRequestContext> shared_request_context_;
  CefRefPtr<ImageCache> shared_image_cache_;  // made on first request
  bool cleanup_posted_ = false;

  // Lives as long as the manager: tasks posted to it check it first.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Checks and corrects a window's hosting and rendering choices (warnings for each correction).
void SanityCheckWindowConfig(bool is_devtools, bool use_views, bool& use_alloy_style,
                             bool& with_osr);

// The main context's root-window manager; null before the main context exists and after it is gone.
RootWindowManager* CurrentRootWindowManager();

}  // namespace client
