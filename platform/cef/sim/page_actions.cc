/*
 * Turns a page's requests (new windows, activated links, picture-in-picture windows) into the
 * client's handler calls and navigations, and moves through the main frame's history. Each entry
 * point looks the browser up by id and copies its SimBrowser and client while holding the
 * hosted-browsers mutex. It calls the client's handlers only after releasing that lock. A link
 * with a new-tab modifier goes to OnOpenURLFromTab first and falls through to Popup, which asks
 * OnBeforePopup and, unless cancelled, records the pop-up in a process-wide list with its own
 * mutex before opening it. Worker requests are posted to the IO thread and loaded without a frame.
 */
#include <atomic>
#include <mutex>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_life_span_handler.h"
#include "platform/cef/cef_request_handler.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/load_pipeline.h"
#include "platform/cef/sim/page_actions_sim.h"
#include "platform/cef/sim/page_requests.h"
#include "platform/cef/sim/resource_stage.h"

namespace cef_sim {

namespace {

// Guards Popups(): Popup takes it to append, and OpenedPopups and ClearOpenedPopups take it to
// read or empty the list.
std::mutex g_popups_mutex;
std::vector<PopupRecord>& Popups() {
  static std::vector<PopupRecord> popups;
  return popups;
}
// Incremented atomically, so pop-ups requested from different threads still get distinct ids for
// OnBeforePopup.
std::atomic<int> g_next_popup_id{1};

struct Handlers {
  CefRefPtr<SimBrowser> browser;
  CefRefPtr<CefRequestHandler> request;
  CefRefPtr<CefLifeSpanHandler> life_span;
};

// Fills `out` and returns true only for a known browser that is not yet closed. The client's
// handler getters are called after the lock is released, so client code does not run under the
// hosted-browsers mutex.
bool HandlersOf(int browser_id, Handlers& out) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return false;
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    if (hosted->phase == ClosePhase::kClosed) return false;
    out.browser = hosted->browser;
    client = hosted->client;
  }
  // A browser without a client still counts as found; its handler pointers stay null and callers
  // skip those handler calls.
  if (client) {
    out.request = client->GetRequestHandler();
    out.life_span = client->GetLifeSpanHandler();
  }
  return true;
}

void Popup(int browser_id, CefRefPtr<CefFrame> frame, std::string url, std::string target_name,
           cef_window_open_disposition_t disposition, bool user_gesture) {
  Handlers h;
  if (!HandlersOf(browser_id, h)) return;
  CefPopupFeatures features;
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  CefRefPtr<CefClient> client;
  {
    std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    // OnBeforePopup may replace this client, the window info, the settings and the extra info. A
    // true return cancels the window and nothing is recorded.
    client = hosted->client;  // a pop-up starts with its opener's client
  }
  CefRefPtr<CefDictionaryValue> extra_info;
  bool no_javascript_access = false;
  // The id is taken before the handler runs, so a cancelled pop-up still uses up an id.
  const int popup_id = g_next_popup_id++;
  if (h.life_span &&
      h.life_span->OnBeforePopup(h.browser.get(), frame, popup_id, url, target_name, disposition,
                                 user_gesture, features, window_info, client, settings, extra_info,
                                 &no_javascript_access)) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(g_popups_mutex);
    // The third field is true when the handler cleared the client. A null client is recorded but
    // not opened below.
    Popups().push_back({url, disposition, client == nullptr});
  }
  // Without a client the window is the engine's own; with one, a browser of that client.
  if (client) OpenPopup(browser_id, popup_id, window_info, client, settings, extra_info, url);
}

void ActivateLink(int browser_id, CefRefPtr<CefFrame> frame, const std::string& url,
                  const std::string& target, uint32_t event_flags, bool user_gesture) {
  Handlers h;
  if (!HandlersOf(browser_id, h)) return;
  // Ctrl or the middle button asks for a new tab, and Shift then picks the foreground. For
  // example, Ctrl+Shift gives CEF_WOD_NEW_FOREGROUND_TAB, while the middle button alone gives
  // CEF_WOD_NEW_BACKGROUND_TAB.
  const bool new_tab = (event_flags & (EVENTFLAG_CONTROL_DOWN | EVENTFLAG_MIDDLE_MOUSE_BUTTON)) != 0;
  if (new_tab) {
    const cef_window_open_disposition_t disposition =
        (event_flags & EVENTFLAG_SHIFT_DOWN) ? CEF_WOD_NEW_FOREGROUND_TAB
                                             : CEF_WOD_NEW_BACKGROUND_TAB;
    // A true return means the client took the link itself, so no pop-up follows.
    if (h.request &&
        h.request->OnOpenURLFromTab(h.browser.get(), frame, url, disposition, user_gesture)) {
      return;
    }
    Popup(browser_id, frame, url, std::string(), disposition, user_gesture);
    return;
  }
  // Checked only after the modifier case, so a Ctrl-click on a _blank link still goes through
  // OnOpenURLFromTab as a tab.
  if (target == "_blank") {
    Popup(browser_id, frame, url, std::string(), CEF_WOD_NEW_FOREGROUND_TAB, user_gesture);
    return;
  }
  // Only the main frame navigates through StartNavigation with TT_LINK; a sub-frame just loads the
  // address.
  if (frame->IsMain()) {
    StartNavigation(browser_id, url, TT_LINK);
  } else {
    frame->LoadURL(url);
  }
}

bool History(int browser_id, int offset) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return false;
  std::string url;
  cef_transition_type_t transition;
  int index;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    // Example: with 3 entries at index 0, an offset of -1 gives -1, which is out of range, so the
    // call returns false and starts nothing.
    index = hosted->history_index + offset;
    if (index < 0 || index >= static_cast<int>(hosted->history.size())) return false;
    url = hosted->history[static_cast<size_t>(index)].url;
    transition = static_cast<cef_transition_type_t>(
        hosted->history[static_cast<size_t>(index)].transition | TT_FORWARD_BACK_FLAG);
  }
  // The target index is passed so the navigation can land on that history entry.
  StartNavigation(browser_id, url, transition, index);
  return true;
}

}  // namespace

void OnPageRequest(int browser_id, const std::string& frame_id, const PageRequest& request) {
  CEF_REQUIRE_UI_THREAD();
  Handlers h;
  if (!HandlersOf(browser_id, h)) return;
  // The frame is looked up by id, so a page whose frame has already gone produces no handler
  // calls.
  CefRefPtr<CefFrame> frame = h.browser->GetFrameByIdentifier(frame_id);
  if (!frame) return;  // the page's frame went away meanwhile
  const std::string base = frame->GetURL().ToString();
  // An empty address opens about:blank; any other address is resolved against the frame's current
  // address.
  const std::string url =
      request.url.empty() ? std::string("about:blank") : ResolveAddress(base, request.url);
  switch (request.kind) {
    case PageRequest::kOpen:
      Popup(browser_id, frame, url, request.target,
            request.features.empty() ? CEF_WOD_NEW_FOREGROUND_TAB : CEF_WOD_NEW_POPUP,
            request.user_gesture);
      return;
    case PageRequest::kLink:
      ActivateLink(browser_id, frame, url, request.target, request.event_flags,
                   request.user_gesture);
      return;
    case PageRequest::kPictureInPicture:
      // A picture-in-picture window is opened with an empty address and an empty target name.
      Popup(browser_id, frame, std::string(), std::string(), CEF_WOD_NEW_PICTURE_IN_PICTURE,
            request.user_gesture);
      return;
  }
}

bool GoBack(int browser_id) { return History(browser_id, -1); }
bool GoForward(int browser_id) { return History(browser_id, 1); }

std::vector<std::string> HistoryUrls(int browser_id) {
  std::vector<std::string> urls;
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  // An unknown browser gives an empty list, and HistoryIndex gives -1 for it.
  if (!hosted) return urls;
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  for (const auto& entry : hosted->history) urls.push_back(entry.url);
  return urls;
}

int HistoryIndex(int browser_id) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return -1;
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  return hosted->history_index;
}

void SendWorkerRequest(int browser_id, const std::string& url) {
  // The browser is looked up again when the IO task runs, so one closed in the meantime loads
  // nothing. The load has no frame and uses RT_WORKER, and its result is ignored.
  CefPostTask(TID_IO, base::BindOnce(
                          [](int id, std::string address) {
                            std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(id);
                            if (!hosted) return;
                            CefRefPtr<SimBrowser> browser;
                            CefRefPtr<CefClient> client;
                            {
                              std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
                              browser = hosted->browser;
                              client = hosted->client;
                            }
                            LoadResource(browser.get(), nullptr, client, address, RT_WORKER,
                                         TT_LINK, false, [](ResourceResult) {});
                          },
                          browser_id, url));
}

std::vector<PopupRecord> OpenedPopups() {
  std::lock_guard<std::mutex> lock(g_popups_mutex);
  // Returns a copy, so callers can read the records without holding the mutex.
  return Popups();
}

void ClearOpenedPopups() {
  std::lock_guard<std::mutex> lock(g_popups_mutex);
  Popups().clear();
}

}  // namespace cef_sim
