// Engine-side state of the browsers the simulated engine creates (internal to the simulated
// engine). Every field is guarded by HostedBrowsersMutex; client code is never called under it.
#pragma once

#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cef/cef_client.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/page_document.h"
#include "platform/cef/sim/sim_browser.h"

namespace cef_sim {

enum class ClosePhase {
  kOpen,
  kRequested,  // CloseBrowser called; DoClose not yet run
  kClosing,    // DoClose ran: TryCloseBrowser answers true, the window may go
  kClosed,     // OnBeforeClose ran
};

struct HostedBrowser {
  CefRefPtr<SimBrowser> browser;
  CefRefPtr<CefClient> client;  // released when the browser closes
  CefRefPtr<CefRequestContext> request_context;
  BrowserRecord record;
  ClosePhase phase = ClosePhase::kOpen;
  bool has_renderer = false;
  // The load in progress: its number (each navigation takes the next), or 0 for none.
  uint64_t last_navigation = 0;
  uint64_t pending_navigation = 0;
  cef_transition_type_t pending_transition = TT_EXPLICIT;
  int pending_status = 0;
  int committed_count = 0;  // pages committed in the main frame
  // The main frame's history: committed entries with their transitions, the current one, and the
  // entry a back/forward load in progress goes to (-1: a new entry).
  struct HistoryEntry {
    std::string url;
    cef_transition_type_t transition;  // of its last load; back or forward adds the flag
    bool same_document_as_previous = false;  // made by a fragment change of the entry before
  };
  std::vector<HistoryEntry> history;
  int history_index = -1;
  int pending_history_index = -1;
  // Sub-frames: each frame's current navigation number, and the sub-frame loads in progress.
  std::map<std::string, uint64_t> frame_navigations;
  int sub_frame_loads = 0;
  // Sub-frame pages sent to the renderer, by navigation number: what ends their loads, called with
  // true once the renderer reported the page loaded, with false when it ended without doing so.
  std::map<uint64_t, std::function<void(bool)>> frame_commits;
  // User clicks sent to the renderer and those it reported handled.
  uint64_t clicks_sent = 0;
  uint64_t clicks_handled = 0;
  // Told on the UI thread once the browser has closed (the Views browser view of the browser).
  std::function<void()> closed_observer;
};

std::mutex& HostedBrowsersMutex();
// Every browser the engine created, by identifier (closed ones until CefShutdown).
std::map<int, std::shared_ptr<HostedBrowser>>& HostedBrowsers();
// The engine's state of a browser it created, or null.
std::shared_ptr<HostedBrowser> FindHostedBrowser(int browser_id);
// The host object of a browser (created or not by the engine).
CefRefPtr<CefBrowserHost> MakeBrowserHost(CefRefPtr<SimBrowser> browser);
// Tells the renderer-page observer, if any (UI thread).
void NotifyRendererPage(const RendererPageReport& report);
// Creates a browser on the UI thread as CreateBrowserSync does, for a Views browser view whose
// `closed_observer` hears it close.
CefRefPtr<CefBrowser> CreateViewsBrowser(const CefWindowInfo& window_info,
                                         CefRefPtr<CefClient> client, const std::string& url,
                                         CefRefPtr<CefDictionaryValue> extra_info,
                                         CefRefPtr<CefRequestContext> request_context,
                                         std::function<void()> closed_observer);
// A pop-up that the opener's OnBeforePopup let open with `client` (not null), created later on the
// UI thread as the engine does: a browser with the window information and settings the client
// gave, IsPopup true and the opener's identifier, loading `url`. When the opener has begun to close
// first, the pop-up is aborted instead: OnBeforePopupAborted on the opener's client, before the
// opener's OnBeforeClose. UI thread.
void OpenPopup(int opener_id, int popup_id, const CefWindowInfo& window_info,
               CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
               CefRefPtr<CefDictionaryValue> extra_info, const std::string& url);
// Ends every browser's engine state (CefShutdown).
void ForgetHostedBrowsers();

}  // namespace cef_sim
