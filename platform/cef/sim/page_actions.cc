#include <atomic>
#include <mutex>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_life_span_handler.h"
#include "platform/cef/cef_request_handler.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/load_pipeline.h"
#include "platform/cef/sim/page_actions_sim.h"
#include "platform/cef/sim/resource_stage.h"

namespace cef_sim {

namespace {

std::mutex g_popups_mutex;
std::vector<PopupRecord>& Popups() {
  static std::vector<PopupRecord> popups;
  return popups;
}
std::atomic<int> g_next_popup_id{1};

// Runs `task` on the UI thread: now when this is it, else posted.
void OnUi(base::OnceClosure task) {
  if (CefCurrentlyOn(TID_UI)) {
    std::move(task).Run();
  } else {
    CefPostTask(TID_UI, std::move(task));
  }
}

struct Handlers {
  CefRefPtr<SimBrowser> browser;
  CefRefPtr<CefRequestHandler> request;
  CefRefPtr<CefLifeSpanHandler> life_span;
};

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
  if (client) {
    out.request = client->GetRequestHandler();
    out.life_span = client->GetLifeSpanHandler();
  }
  return true;
}

void Popup(int browser_id, std::string url, cef_window_open_disposition_t disposition,
           bool user_gesture) {
  Handlers h;
  if (!HandlersOf(browser_id, h)) return;
  CefPopupFeatures features;
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  CefRefPtr<CefClient> client;
  {
    std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    client = hosted->client;  // a pop-up starts with its opener's client
  }
  CefRefPtr<CefDictionaryValue> extra_info;
  bool no_javascript_access = false;
  if (h.life_span &&
      h.life_span->OnBeforePopup(h.browser.get(), h.browser->GetMainFrame(), g_next_popup_id++, url,
                                 CefString(), disposition, user_gesture, features, window_info,
                                 client, settings, extra_info, &no_javascript_access)) {
    return;
  }
  std::lock_guard<std::mutex> lock(g_popups_mutex);
  Popups().push_back({url, disposition, client == nullptr});
}

void Click(int browser_id, std::string url, std::string target, uint32_t event_flags) {
  Handlers h;
  if (!HandlersOf(browser_id, h)) return;
  const bool new_tab = (event_flags & (EVENTFLAG_CONTROL_DOWN | EVENTFLAG_MIDDLE_MOUSE_BUTTON)) != 0;
  if (new_tab) {
    const cef_window_open_disposition_t disposition =
        (event_flags & EVENTFLAG_SHIFT_DOWN) ? CEF_WOD_NEW_FOREGROUND_TAB
                                             : CEF_WOD_NEW_BACKGROUND_TAB;
    if (h.request &&
        h.request->OnOpenURLFromTab(h.browser.get(), h.browser->GetMainFrame(), url, disposition,
                                    true)) {
      return;
    }
    Popup(browser_id, url, disposition, true);
    return;
  }
  if (target == "_blank") {
    Popup(browser_id, url, CEF_WOD_NEW_FOREGROUND_TAB, true);
    return;
  }
  StartNavigation(browser_id, url, TT_LINK);
}

bool History(int browser_id, int offset) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return false;
  std::string url;
  cef_transition_type_t transition;
  int index;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    index = hosted->history_index + offset;
    if (index < 0 || index >= static_cast<int>(hosted->history.size())) return false;
    url = hosted->history[static_cast<size_t>(index)].url;
    transition = static_cast<cef_transition_type_t>(
        hosted->history[static_cast<size_t>(index)].transition | TT_FORWARD_BACK_FLAG);
  }
  StartNavigation(browser_id, url, transition, index);
  return true;
}

}  // namespace

bool GoBack(int browser_id) { return History(browser_id, -1); }
bool GoForward(int browser_id) { return History(browser_id, 1); }

std::vector<std::string> HistoryUrls(int browser_id) {
  std::vector<std::string> urls;
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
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

bool ClickLink(int browser_id, const std::string& element_id, uint32_t event_flags) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return false;
  std::string url, target;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    const PageElement* link = nullptr;
    for (const PageElement& element : hosted->page_elements) {
      if (element.id == element_id && element.attributes.count("href")) link = &element;
    }
    if (!link) return false;
    url = ResolveAddress(hosted->page_url, link->attributes.at("href"));
    auto it = link->attributes.find("target");
    if (it != link->attributes.end()) target = it->second;
  }
  OnUi(base::BindOnce(&Click, browser_id, url, target, event_flags));
  return true;
}

void WindowOpen(int browser_id, const std::string& url, bool features) {
  std::string resolved = url;
  if (std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id)) {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    resolved = ResolveAddress(hosted->page_url, url);
  }
  OnUi(base::BindOnce(&Popup, browser_id, resolved,
                      features ? CEF_WOD_NEW_POPUP : CEF_WOD_NEW_FOREGROUND_TAB, true));
}

void RequestPictureInPicture(int browser_id) {
  OnUi(base::BindOnce(&Popup, browser_id, std::string(), CEF_WOD_NEW_PICTURE_IN_PICTURE, true));
}

void SendWorkerRequest(int browser_id, const std::string& url) {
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
                                         TT_LINK, false);
                          },
                          browser_id, url));
}

std::vector<PopupRecord> OpenedPopups() {
  std::lock_guard<std::mutex> lock(g_popups_mutex);
  return Popups();
}

void ClearOpenedPopups() {
  std::lock_guard<std::mutex> lock(g_popups_mutex);
  Popups().clear();
}

}  // namespace cef_sim
