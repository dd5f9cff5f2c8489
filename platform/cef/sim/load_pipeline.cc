// A main-frame navigation, in the engine's order: OnBeforeBrowse; OnLoadingStateChange (loading);
// the fetch on the IO thread; then either OnLoadError, or OnAddressChange, OnTitleChange,
// OnLoadStart, OnDocumentAvailableInMainFrame, the page committed in the renderer (its context
// created and its inline scripts run) and OnLoadEnd; last OnLoadingStateChange (not loading).
// A navigation that a newer one replaced is dropped at its next step.
#include "platform/cef/sim/load_pipeline.h"

#include <atomic>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/page_document.h"
#include "platform/cef/sim/renderer_process.h"
#include "platform/cef/sim/request_sim.h"
#include "platform/cef/sim/site_map.h"

namespace cef_sim {

namespace {

std::atomic<uint64_t> g_next_request_id{1};

struct Loading {
  std::shared_ptr<HostedBrowser> hosted;
  CefRefPtr<SimBrowser> browser;
  CefRefPtr<SimFrame> frame;
  CefRefPtr<CefClient> client;
  CefRefPtr<CefLoadHandler> load;
  CefRefPtr<CefDisplayHandler> display;
  CefRefPtr<CefRequestHandler> request;
  bool can_go_back = false;
};

// The browser's handlers while `navigation` is still its current load; false otherwise.
bool Current(int browser_id, uint64_t navigation, Loading& out) {
  out.hosted = FindHostedBrowser(browser_id);
  if (!out.hosted) return false;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    if (out.hosted->phase == ClosePhase::kClosed) return false;
    if (navigation != 0 && out.hosted->pending_navigation != navigation) return false;
    out.browser = out.hosted->browser;
    out.client = out.hosted->client;
  }
  out.frame = out.browser->main_frame();
  if (!out.frame) return false;
  if (out.client) {
    out.load = out.client->GetLoadHandler();
    out.display = out.client->GetDisplayHandler();
    out.request = out.client->GetRequestHandler();
  }
  return true;
}

std::string WithoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

bool IsSameDocument(const std::string& current, const std::string& target) {
  return !current.empty() && target.find('#') != std::string::npos &&
         WithoutFragment(current) == WithoutFragment(target) &&
         current.rfind("data:", 0) != 0;
}

void EndLoad(Loading& l, uint64_t navigation) {
  bool can_go_back;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    if (l.hosted->pending_navigation != navigation) return;
    l.hosted->pending_navigation = 0;
    can_go_back = l.hosted->committed_count > 1;
  }
  if (l.load) l.load->OnLoadingStateChange(l.browser.get(), false, can_go_back, false);
}

void FinishFetch(int browser_id, uint64_t navigation, std::string url, SiteResponse response) {
  Loading l;
  if (!Current(browser_id, navigation, l)) return;
  if (response.error != ERR_NONE) {
    if (l.load) {
      l.load->OnLoadError(l.browser.get(), l.frame.get(), response.error,
                          NetErrorText(response.error), url);
    }
    EndLoad(l, navigation);
    return;
  }
  const bool html = response.mime_type == "text/html";
  const PageDocument page = ParsePage(html ? response.body : std::string(), url);
  cef_transition_type_t transition;
  bool has_renderer;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    l.hosted->pending_status = response.status;
    l.hosted->committed_count++;
    transition = l.hosted->pending_transition;
    has_renderer = l.hosted->has_renderer;
  }
  l.frame->SetURL(url);
  if (l.display) {
    l.display->OnAddressChange(l.browser.get(), l.frame.get(), url);
    l.display->OnTitleChange(l.browser.get(), page.title.empty() ? url : page.title);
  }
  if (!Current(browser_id, navigation, l)) return;
  if (l.load) l.load->OnLoadStart(l.browser.get(), l.frame.get(), transition);
  if (!Current(browser_id, navigation, l)) return;
  if (l.display && !page.icon_urls.empty()) {
    std::vector<CefString> icons(page.icon_urls.begin(), page.icon_urls.end());
    l.display->OnFaviconURLChange(l.browser.get(), icons);
  }
  if (l.request) l.request->OnDocumentAvailableInMainFrame(l.browser.get());
  if (!Current(browser_id, navigation, l)) return;
  bool committed = false;
  if (has_renderer) {
    WithRenderer(browser_id, [&](RendererHost& host) {
      committed = host.CommitPage(l.frame->GetIdentifier().ToString(), url,
                                  html ? response.body : std::string(), navigation,
                                  response.crashes_renderer);
    });
  }
  // Without a renderer the page has no scripts to wait for.
  if (!committed) OnRendererPageLoaded(browser_id, navigation);
}

void FetchOnIoThread(int browser_id, uint64_t navigation, std::string url) {
  SiteResponse response = FetchSite(url);
  CefPostTask(TID_UI, base::BindOnce(&FinishFetch, browser_id, navigation, std::move(url),
                                     std::move(response)));
}

}  // namespace

void StartNavigation(int browser_id, const std::string& url, cef_transition_type_t transition) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::BindOnce(&StartNavigation, browser_id, url, transition));
    return;
  }
  Loading l;
  if (!Current(browser_id, 0, l)) return;
  CefRefPtr<CefRequest> request =
      MakeRequest(url, "GET", RT_MAIN_FRAME, transition, g_next_request_id++);
  SetReadOnly(request);
  if (l.request &&
      l.request->OnBeforeBrowse(l.browser.get(), l.frame.get(), request, false, false)) {
    LOG(INFO) << "Navigation to " << url << " cancelled by the client";
    return;
  }
  const std::string current = l.frame->GetURL().ToString();
  uint64_t navigation;
  bool can_go_back;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    navigation = ++l.hosted->last_navigation;
    l.hosted->pending_navigation = navigation;
    l.hosted->pending_transition = transition;
    can_go_back = l.hosted->committed_count > 1;
  }
  if (l.load) l.load->OnLoadingStateChange(l.browser.get(), true, can_go_back, false);
  if (IsSameDocument(current, url)) {
    // A fragment change stays in the page: no fetch, no new context.
    if (!Current(browser_id, navigation, l)) return;
    l.frame->SetURL(url);
    if (l.display) l.display->OnAddressChange(l.browser.get(), l.frame.get(), url);
    EndLoad(l, navigation);
    return;
  }
  CefPostTask(TID_IO, base::BindOnce(&FetchOnIoThread, browser_id, navigation, url));
}

void OnRendererPageLoaded(int browser_id, uint64_t navigation, int scripts, int failed,
                          int renderer_pid) {
  Loading l;
  if (!Current(browser_id, navigation, l)) return;
  int status;
  RendererPageReport report;
  report.url = l.frame->GetURL().ToString();
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    status = l.hosted->pending_status;
    if (renderer_pid) {
      report.browser_id = browser_id;
      report.renderer_pid = renderer_pid;
      report.scripts_run = scripts;
      report.scripts_failed = failed;
      l.hosted->record.renderer_pages.push_back(report);
    }
  }
  if (renderer_pid) NotifyRendererPage(report);
  if (l.load) l.load->OnLoadEnd(l.browser.get(), l.frame.get(), status);
  if (!Current(browser_id, navigation, l)) return;
  EndLoad(l, navigation);
}

void OnRendererTerminated(int browser_id, cef_termination_status_t status) {
  Loading l;
  if (!Current(browser_id, 0, l)) return;
  uint64_t navigation;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    l.hosted->has_renderer = false;
    navigation = l.hosted->pending_navigation;
  }
  static const char* kTexts[] = {"renderer process ended abnormally",
                                 "renderer process was killed", "renderer process crashed",
                                 "renderer process ran out of memory",
                                 "renderer process failed to launch",
                                 "renderer process failed an integrity check"};
  const char* text = status >= 0 && status < 6 ? kTexts[status] : "renderer process ended";
  if (l.request) l.request->OnRenderProcessTerminated(l.browser.get(), status, 0, text);
  // A load that was waiting for the renderer ends without a page.
  if (navigation != 0 && Current(browser_id, navigation, l)) EndLoad(l, navigation);
}

}  // namespace cef_sim
