// A main-frame navigation, in the engine's order: OnBeforeBrowse; OnLoadingStateChange (loading);
// the request through the client's resource handlers on the IO thread (a redirect asks
// OnBeforeBrowse again); then either OnLoadError, or OnAddressChange, OnTitleChange,
// OnLoadStart, OnDocumentAvailableInMainFrame, the page's scripts, images and frames requested in
// page order (each iframe a frame of the browser with a navigation of its own: OnBeforeBrowse,
// its request, OnAddressChange, OnLoadStart, its scripts and images, its page committed in the
// renderer in a context of its own, OnLoadEnd; or OnLoadError), the page committed in the
// renderer (its context created and its inline scripts run) and OnLoadEnd; last
// OnLoadingStateChange (not loading). The old page's frames go from both processes when the new
// page arrives. Unlike the engine, a sub-frame's page runs before its parent's new page: the
// stand-in commits a page once everything it asked for is in.
// A navigation that a newer one replaced is dropped at its next step. A same-document move (a
// fragment change, or back and forward between its entries) asks no OnBeforeBrowse and fetches
// nothing: OnLoadingStateChange, OnAddressChange, OnLoadingStateChange.
#include "platform/cef/sim/load_pipeline.h"

#include <atomic>
#include <functional>
#include <memory>

#include <algorithm>

#include <boost/url.hpp>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_request_callback.h"
#include "platform/cef/sim/network_log.h"
#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/download_sim.h"
#include "platform/cef/sim/page_document.h"
#include "platform/cef/sim/renderer_process.h"
#include "platform/cef/sim/request_sim.h"
#include "platform/cef/sim/resource_stage.h"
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

// Whether going to history entry `target` stays in the current entry's document: every entry
// between them was made by a fragment change.
bool IsSameDocumentEntry(const HostedBrowser& hosted, int target) {
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  const int current = hosted.history_index;
  if (current < 0 || target == current || target >= static_cast<int>(hosted.history.size()))
    return false;
  for (int i = std::min(current, target) + 1; i <= std::max(current, target); ++i) {
    if (!hosted.history[static_cast<size_t>(i)].same_document_as_previous) return false;
  }
  return true;
}

// Whether the main frame's history has entries before and after the current one. The caller
// holds HostedBrowsersMutex.
void HistoryNeighboursLocked(const HostedBrowser& hosted, bool* can_go_back, bool* can_go_forward) {
  *can_go_back = hosted.history_index > 0;
  *can_go_forward = hosted.history_index >= 0 &&
                    hosted.history_index + 1 < static_cast<int>(hosted.history.size());
}

void EndLoad(Loading& l, uint64_t navigation) {
  bool can_go_back, can_go_forward;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    if (l.hosted->pending_navigation != navigation) return;
    l.hosted->pending_navigation = 0;
    HistoryNeighboursLocked(*l.hosted, &can_go_back, &can_go_forward);
  }
  if (l.load) l.load->OnLoadingStateChange(l.browser.get(), false, can_go_back, can_go_forward);
}

void FailLoad(Loading& l, uint64_t navigation, const std::string& url, cef_errorcode_t error) {
  if (l.load) l.load->OnLoadError(l.browser.get(), l.frame.get(), error, NetErrorText(error), url);
  EndLoad(l, navigation);
}

void CommitInRenderer(int browser_id, uint64_t navigation, std::string url, std::string body,
                      bool crashes_renderer);

// ---- The resources of a document, and sub-frames ----

constexpr int kMaxRedirects = 20;

// The resources one document asks for, requested in page order: scripts and images on the IO
// thread, each iframe as a sub-frame of its own with its own navigation; then `done` on the UI
// thread, whether the document is still shown or not.
struct DocumentResources {
  int browser_id = 0;
  CefRefPtr<SimFrame> frame;
  std::vector<PageResource> resources;
  size_t next = 0;
  bool allows_frames = true;     // frames inside sub-frames are not loaded by the stand-in
  std::function<bool()> alive;   // the document is still its frame's current one
  std::function<void()> done;
};

// One navigation of a sub-frame: OnBeforeBrowse (UI), the request (IO, redirects asked again on
// UI), then OnLoadError, or OnAddressChange, OnLoadStart, the frame's own resources and
// OnLoadEnd. A newer navigation of the frame, a new main-frame page or the browser closing drop
// it at its next step. `then` runs on the UI thread once it ended in any way.
struct SubFrameLoad {
  int browser_id = 0;
  CefRefPtr<SimFrame> frame;
  uint64_t number = 0;
  std::string url;
  cef_transition_type_t transition = TT_AUTO_SUBFRAME;
  int redirects = 0;
  int status = 0;
  std::function<void()> then;
};

void NextResource(std::shared_ptr<DocumentResources> doc);

void RunDone(std::shared_ptr<DocumentResources> doc) { doc->done(); }

// IO thread.
void FetchSubResource(std::shared_ptr<DocumentResources> doc, PageResource resource) {
  Loading l;
  if (!doc->alive() || !Current(doc->browser_id, 0, l)) return NextResource(doc);
  LoadResource(l.browser.get(), doc->frame.get(), l.client, resource.url,
               resource.tag == "script" ? RT_SCRIPT : RT_IMAGE, TT_LINK, false,
               [doc](ResourceResult) { NextResource(doc); });
}

bool SubFrameCurrent(const SubFrameLoad& load, Loading& l) {
  if (!Current(load.browser_id, 0, l) || !load.frame->IsValid()) return false;
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  auto it = l.hosted->frame_navigations.find(load.frame->GetIdentifier().ToString());
  return it != l.hosted->frame_navigations.end() && it->second == load.number;
}

void EndSubFrameLoad(std::shared_ptr<SubFrameLoad> load) {
  if (std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(load->browser_id)) {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    --hosted->sub_frame_loads;
  }
  if (load->then) load->then();
}

void FetchSubFrame(std::shared_ptr<SubFrameLoad> load);
void OnSubFrameFetched(std::shared_ptr<SubFrameLoad> load, ResourceResult result);

// UI thread: the navigation decision for the sub-frame's (next) address.
void BrowseSubFrame(std::shared_ptr<SubFrameLoad> load, bool is_redirect) {
  Loading l;
  if (!SubFrameCurrent(*load, l)) return EndSubFrameLoad(load);
  if (load->redirects > kMaxRedirects) {
    if (l.load)
      l.load->OnLoadError(l.browser.get(), load->frame.get(), ERR_TOO_MANY_REDIRECTS,
                          NetErrorText(ERR_TOO_MANY_REDIRECTS), load->url);
    return EndSubFrameLoad(load);
  }
  CefRefPtr<CefRequest> request =
      MakeRequest(load->url, "GET", RT_SUB_FRAME, load->transition, g_next_request_id++);
  SetReadOnly(request);
  if (l.request &&
      l.request->OnBeforeBrowse(l.browser.get(), load->frame.get(), request, false, is_redirect)) {
    LOG(INFO) << "Sub-frame navigation to " << load->url << " cancelled by the client";
    if (is_redirect && l.load)
      l.load->OnLoadError(l.browser.get(), load->frame.get(), ERR_ABORTED,
                          NetErrorText(ERR_ABORTED), load->url);
    return EndSubFrameLoad(load);
  }
  CefPostTask(TID_IO, base::BindOnce(&FetchSubFrame, load));
}

// UI thread: the sub-frame's page ran in the renderer, or there is none: its load ends (without
// OnLoadEnd when the renderer ended first).
void EndSubFramePage(std::shared_ptr<SubFrameLoad> load, bool ran) {
  Loading current;
  if (ran && SubFrameCurrent(*load, current) && current.load)
    current.load->OnLoadEnd(current.browser.get(), load->frame.get(), load->status);
  EndSubFrameLoad(load);
}

// UI thread: the sub-frame's resources are in; its page commits in the renderer, in a context of
// its own, and the load ends once the renderer ran its scripts.
void CommitSubFrameInRenderer(std::shared_ptr<SubFrameLoad> load, const std::string& body) {
  Loading l;
  if (!SubFrameCurrent(*load, l)) return EndSubFrameLoad(load);
  bool has_renderer;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    has_renderer = l.hosted->has_renderer;
    if (has_renderer) {
      l.hosted->frame_commits[load->number] = [load](bool ran) { EndSubFramePage(load, ran); };
    }
  }
  bool committed = false;
  if (has_renderer) {
    WithRenderer(load->browser_id, [&](RendererHost& host) {
      committed = host.CommitPage(load->frame->GetIdentifier().ToString(), load->url, body,
                                  load->number, false, load->frame->GetName().ToString());
    });
  }
  if (committed) return;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    l.hosted->frame_commits.erase(load->number);
  }
  EndSubFramePage(load, true);
}

// UI thread: the sub-frame's page arrived; it commits and asks for its own resources.
void CommitSubFrame(std::shared_ptr<SubFrameLoad> load, cef_errorcode_t error,
                    SiteResponse response) {
  Loading l;
  if (!SubFrameCurrent(*load, l)) return EndSubFrameLoad(load);
  if (error != ERR_NONE) {
    if (l.load)
      l.load->OnLoadError(l.browser.get(), load->frame.get(), error, NetErrorText(error),
                          load->url);
    return EndSubFrameLoad(load);
  }
  load->frame->SetURL(load->url);
  const bool html = response.mime_type == "text/html";
  std::string body = html ? std::move(response.body) : std::string();
  load->frame->SetSource(body);
  if (l.display) l.display->OnAddressChange(l.browser.get(), load->frame.get(), load->url);
  if (!SubFrameCurrent(*load, l)) return EndSubFrameLoad(load);
  if (l.load) l.load->OnLoadStart(l.browser.get(), load->frame.get(), load->transition);
  load->status = response.status;
  auto doc = std::make_shared<DocumentResources>();
  doc->browser_id = load->browser_id;
  doc->frame = load->frame;
  doc->resources = ParsePage(body, load->url).resources;
  doc->allows_frames = false;
  doc->alive = [load] {
    Loading current;
    return SubFrameCurrent(*load, current);
  };
  doc->done = [load, body] { CommitSubFrameInRenderer(load, body); };
  NextResource(doc);
}

// IO thread.
void FetchSubFrame(std::shared_ptr<SubFrameLoad> load) {
  Loading l;
  if (!SubFrameCurrent(*load, l)) {
    CefPostTask(TID_UI, base::BindOnce(&EndSubFrameLoad, load));
    return;
  }
  LoadResource(l.browser.get(), load->frame.get(), l.client, load->url, RT_SUB_FRAME,
               load->transition, true,
               [load](ResourceResult result) { OnSubFrameFetched(load, std::move(result)); });
}

// IO thread: the sub-frame's request ended.
void OnSubFrameFetched(std::shared_ptr<SubFrameLoad> load, ResourceResult result) {
  if (!result.redirect.empty()) {
    load->url = result.redirect;
    load->transition =
        static_cast<cef_transition_type_t>(load->transition | TT_SERVER_REDIRECT_FLAG);
    ++load->redirects;
    CefPostTask(TID_UI, base::BindOnce(&BrowseSubFrame, load, true));
    return;
  }
  // The engine asks the client about certificate errors of main-frame navigations only.
  cef_errorcode_t error = result.error;
  if (error == ERR_NONE) error = result.response.certificate_error;
  if (error == ERR_NONE) error = result.response.error;
  CefPostTask(TID_UI,
              base::BindOnce(&CommitSubFrame, load, error, std::move(result.response)));
}

// UI thread: a new navigation of the sub-frame, replacing any it has in progress.
void StartSubFrameLoad(int browser_id, CefRefPtr<SimFrame> frame, const std::string& url,
                       cef_transition_type_t transition, std::function<void()> then) {
  auto load = std::make_shared<SubFrameLoad>();
  load->browser_id = browser_id;
  load->frame = frame;
  load->url = url;
  load->transition = transition;
  load->then = std::move(then);
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) {
    if (load->then) load->then();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    load->number = ++hosted->last_navigation;
    hosted->frame_navigations[frame->GetIdentifier().ToString()] = load->number;
    ++hosted->sub_frame_loads;
  }
  BrowseSubFrame(load, false);
}

// UI thread: LoadURL on a sub-frame.
void NavigateSubFrame(int browser_id, std::string frame_id, std::string url) {
  Loading l;
  if (!Current(browser_id, 0, l)) return;
  CefRefPtr<CefFrame> frame = l.browser->GetFrameByIdentifier(frame_id);
  if (!frame || frame->IsMain()) return;
  StartSubFrameLoad(browser_id, static_cast<SimFrame*>(frame.get()), url, TT_MANUAL_SUBFRAME,
                    nullptr);
}

// UI thread: the document's iframe becomes a frame of the browser, then loads.
void AddSubFrame(std::shared_ptr<DocumentResources> doc, PageResource resource) {
  Loading l;
  if (!doc->alive() || !Current(doc->browser_id, 0, l)) return NextResource(doc);
  CefRefPtr<SimFrame> frame = l.browser->AddSubFrame(resource.name);
  const int browser_id = doc->browser_id;
  const std::string frame_id = frame->GetIdentifier().ToString();
  frame->SetNavigator([browser_id, frame_id](const std::string& target) {
    CefPostTask(TID_UI, base::BindOnce(&NavigateSubFrame, browser_id, frame_id, target));
  });
  frame->SetScriptRunner([browser_id, frame_id](const ExecutedScript& script) {
    WithRenderer(browser_id, [&](RendererHost& host) { host.ExecuteScript(frame_id, script); });
  });
  StartSubFrameLoad(browser_id, frame, resource.url, TT_AUTO_SUBFRAME,
                    [doc] { NextResource(doc); });
}

// Any thread: the document's next resource, or its end.
void NextResource(std::shared_ptr<DocumentResources> doc) {
  while (doc->next < doc->resources.size() && doc->alive()) {
    PageResource resource = doc->resources[doc->next++];
    if (resource.tag == "iframe") {
      if (!doc->allows_frames) continue;
      CefPostTask(TID_UI, base::BindOnce(&AddSubFrame, doc, std::move(resource)));
      return;
    }
    CefPostTask(TID_IO, base::BindOnce(&FetchSubResource, doc, std::move(resource)));
    return;
  }
  CefPostTask(TID_UI, base::BindOnce(&RunDone, doc));
}

void FinishFetch(int browser_id, uint64_t navigation, std::string url, SiteResponse response);

// The client's answer to a certificate error or an authentication challenge of a navigation. Each
// answer counts once; an answer after the navigation was replaced changes nothing.
class NavigationCallback : public CefCallback, public CefAuthCallback {
 public:
  NavigationCallback(int browser_id, uint64_t navigation, std::string url, SiteResponse response)
      : browser_id_(browser_id), navigation_(navigation), url_(std::move(url)),
        response_(std::move(response)) {}
  // CefCallback: the certificate is accepted, or the request ends.
  void Continue() override { Answer(true); }
  // CefAuthCallback: the credentials are recorded; the stand-in's site does not check them.
  void Continue(const CefString& username, const CefString& /*password*/) override {
    username_ = username.ToString();
    Answer(true);
  }
  void Cancel() override { Answer(false); }
  bool answered() const { return answered_; }
  const std::string& username() const { return username_; }

 private:
  void Answer(bool proceed) {
    if (answered_.exchange(true)) return;
    CefPostTask(TID_UI, base::BindOnce(&NavigationCallback::Apply, CefRefPtr<NavigationCallback>(this),
                                       proceed));
  }
  void Apply(bool proceed) {
    Loading l;
    if (!Current(browser_id_, navigation_, l)) return;
    if (response_.certificate_error != ERR_NONE) {
      if (!proceed) return FailLoad(l, navigation_, url_, response_.certificate_error);
      response_.certificate_error = ERR_NONE;
    } else {
      RecordAuthChallenge({url_, response_.auth_realm, proceed, username_});
      response_.auth_realm.clear();
      if (proceed) response_.status = 200;
    }
    FinishFetch(browser_id_, navigation_, url_, response_);
  }

  const int browser_id_;
  const uint64_t navigation_;
  const std::string url_;
  SiteResponse response_;
  std::atomic<bool> answered_{false};
  std::string username_;
  IMPLEMENT_REFCOUNTING(NavigationCallback);
};

// UI thread: a navigation met a certificate error; the client answers, else it fails.
void DecideCertificate(int browser_id, uint64_t navigation, std::string url,
                       SiteResponse response) {
  Loading l;
  if (!Current(browser_id, navigation, l)) return;
  const cef_errorcode_t error = response.certificate_error;
  CefRefPtr<NavigationCallback> callback =
      new NavigationCallback(browser_id, navigation, url, std::move(response));
  if (!l.request ||
      !l.request->OnCertificateError(l.browser.get(), error, url, nullptr, callback.get())) {
    if (!callback->answered()) FailLoad(l, navigation, url, error);
  }
}

void FinishFetch(int browser_id, uint64_t navigation, std::string url, SiteResponse response) {
  Loading l;
  if (!Current(browser_id, navigation, l)) return;
  if (response.error != ERR_NONE) {
    FailLoad(l, navigation, url, response.error);
    return;
  }
  if (response.requests_client_certificate) {
    response.requests_client_certificate = false;
    SelectClientCertificate(l.browser.get(), l.client, url, response,
                            [browser_id, navigation, url, response] {
                              CefPostTask(TID_UI, base::BindOnce(&FinishFetch, browser_id,
                                                                 navigation, url, response));
                            });
    return;
  }
  if (IsDownload(response)) {
    // The navigation becomes a download: nothing commits.
    bool chrome_style;
    {
      std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
      chrome_style = l.hosted->record.runtime_style == CEF_RUNTIME_STYLE_CHROME;
    }
    RunDownload(l.browser.get(), l.client, chrome_style, url, response);
    if (Current(browser_id, navigation, l)) EndLoad(l, navigation);
    return;
  }
  if (response.status == 401 && !response.auth_realm.empty()) {
    // A Basic challenge: the client may answer; without credentials the 401 page is shown.
    const std::string realm = response.auth_realm;
    CefRefPtr<NavigationCallback> callback =
        new NavigationCallback(browser_id, navigation, url, response);
    std::string host;
    int port = 443;
    if (auto parsed = boost::urls::parse_uri(url)) {
      host = parsed->host();
      if (parsed->has_port()) port = parsed->port_number();
      else if (parsed->scheme() == "http") port = 80;
    }
    // The engine asks on the IO thread; a handler that declines, or none, cancels: the 401 page
    // is shown.
    CefPostTask(TID_IO, base::BindOnce(
                            [](CefRefPtr<CefRequestHandler> handler, CefRefPtr<CefBrowser> browser,
                               CefRefPtr<NavigationCallback> callback, std::string url,
                               std::string host, int port, std::string realm) {
                              if (handler && handler->GetAuthCredentials(browser, url, false, host,
                                                                         port, realm, "basic",
                                                                         callback.get())) {
                                return;  // the callback goes on
                              }
                              callback->Cancel();
                            },
                            l.request, CefRefPtr<CefBrowser>(l.browser.get()), callback, url, host,
                            port, realm));
    return;
  }
  const bool html = response.mime_type == "text/html";
  const PageDocument page = ParsePage(html ? response.body : std::string(), url);
  cef_transition_type_t transition;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    l.hosted->pending_status = response.status;
    l.hosted->committed_count++;
    transition = l.hosted->pending_transition;
    auto& history = l.hosted->history;
    if (l.hosted->pending_history_index >= 0 &&
        l.hosted->pending_history_index < static_cast<int>(history.size())) {
      l.hosted->history_index = l.hosted->pending_history_index;
      history[static_cast<size_t>(l.hosted->history_index)].transition = transition;
    } else {
      history.resize(static_cast<size_t>(l.hosted->history_index + 1));
      history.push_back({url, transition});
      l.hosted->history_index = static_cast<int>(history.size()) - 1;
    }
    l.hosted->frame_navigations.clear();
  }
  // The old document's frames go with it, in the renderer too.
  for (const CefRefPtr<SimFrame>& gone : l.browser->sub_frames()) {
    WithRenderer(browser_id, [&](RendererHost& host) {
      host.DetachFrame(gone->GetIdentifier().ToString());
    });
  }
  l.browser->RemoveSubFrames();
  l.frame->SetURL(url);
  l.frame->SetSource(html ? response.body : std::string());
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
  std::string body = html ? std::move(response.body) : std::string();
  if (page.resources.empty()) {
    CommitInRenderer(browser_id, navigation, url, std::move(body), response.crashes_renderer);
    return;
  }
  // The page's scripts, images and frames, in page order; then the page commits.
  auto doc = std::make_shared<DocumentResources>();
  doc->browser_id = browser_id;
  doc->frame = l.frame;
  doc->resources = page.resources;
  doc->alive = [browser_id, navigation] {
    Loading current;
    return Current(browser_id, navigation, current);
  };
  const bool crashes_renderer = response.crashes_renderer;
  doc->done = [browser_id, navigation, url, body, crashes_renderer] {
    CommitInRenderer(browser_id, navigation, url, body, crashes_renderer);
  };
  NextResource(doc);
}

void CommitInRenderer(int browser_id, uint64_t navigation, std::string url, std::string body,
                      bool crashes_renderer) {
  Loading l;
  if (!Current(browser_id, navigation, l)) return;
  bool has_renderer;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    has_renderer = l.hosted->has_renderer;
  }
  bool committed = false;
  if (has_renderer) {
    WithRenderer(browser_id, [&](RendererHost& host) {
      committed = host.CommitPage(l.frame->GetIdentifier().ToString(), url, body, navigation,
                                  crashes_renderer);
    });
  }
  // Without a renderer the page has no scripts to wait for.
  if (!committed) OnRendererPageLoaded(browser_id, navigation);
}

void FollowRedirect(int browser_id, uint64_t navigation, std::string url,
                    cef_transition_type_t transition, int redirects);
void OnFetched(int browser_id, uint64_t navigation, std::string url,
               cef_transition_type_t transition, int redirects, ResourceResult result);

// IO thread: the navigation's request through the client's resource handlers and the network.
void FetchOnIoThread(int browser_id, uint64_t navigation, std::string url,
                     cef_transition_type_t transition, int redirects) {
  Loading l;
  if (!Current(browser_id, navigation, l)) return;
  LoadResource(l.browser.get(), l.frame.get(), l.client, url, RT_MAIN_FRAME, transition, true,
               [browser_id, navigation, url, transition, redirects](ResourceResult result) {
                 OnFetched(browser_id, navigation, url, transition, redirects, std::move(result));
               });
}

// IO thread: the navigation's request ended.
void OnFetched(int browser_id, uint64_t navigation, std::string url,
               cef_transition_type_t transition, int redirects, ResourceResult result) {
  if (!result.redirect.empty()) {
    CefPostTask(TID_UI, base::BindOnce(
                            &FollowRedirect, browser_id, navigation, std::move(result.redirect),
                            static_cast<cef_transition_type_t>(transition | TT_SERVER_REDIRECT_FLAG),
                            redirects + 1));
    return;
  }
  if (result.error != ERR_NONE) result.response.error = result.error;
  if (result.error == ERR_NONE && result.response.certificate_error != ERR_NONE) {
    CefPostTask(TID_UI, base::BindOnce(&DecideCertificate, browser_id, navigation, std::move(url),
                                       std::move(result.response)));
    return;
  }
  CefPostTask(TID_UI, base::BindOnce(&FinishFetch, browser_id, navigation, std::move(url),
                                     std::move(result.response)));
}

// UI thread: a redirect of the navigation is a new navigation decision.
void FollowRedirect(int browser_id, uint64_t navigation, std::string url,
                    cef_transition_type_t transition, int redirects) {
  Loading l;
  if (!Current(browser_id, navigation, l)) return;
  if (redirects > 20) {
    FailLoad(l, navigation, url, ERR_TOO_MANY_REDIRECTS);
    return;
  }
  CefRefPtr<CefRequest> request =
      MakeRequest(url, "GET", RT_MAIN_FRAME, transition, g_next_request_id++);
  SetReadOnly(request);
  if (l.request &&
      l.request->OnBeforeBrowse(l.browser.get(), l.frame.get(), request, false, true)) {
    LOG(INFO) << "Redirect to " << url << " cancelled by the client";
    FailLoad(l, navigation, url, ERR_ABORTED);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    l.hosted->pending_transition = transition;
  }
  CefPostTask(TID_IO, base::BindOnce(&FetchOnIoThread, browser_id, navigation, std::move(url),
                                     transition, redirects));
}

}  // namespace

void StartNavigation(int browser_id, const std::string& url, cef_transition_type_t transition,
                     int history_index) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI,
                base::BindOnce(&StartNavigation, browser_id, url, transition, history_index));
    return;
  }
  Loading l;
  if (!Current(browser_id, 0, l)) return;
  const std::string current = l.frame->GetURL().ToString();
  // A move inside the document (a fragment change, or back or forward between entries a fragment
  // change made) reaches no navigation throttle: the engine does not ask OnBeforeBrowse.
  const bool same_document = history_index >= 0 ? IsSameDocumentEntry(*l.hosted, history_index)
                                                 : IsSameDocument(current, url);
  if (!same_document) {
    CefRefPtr<CefRequest> request =
        MakeRequest(url, "GET", RT_MAIN_FRAME, transition, g_next_request_id++);
    SetReadOnly(request);
    if (l.request &&
        l.request->OnBeforeBrowse(l.browser.get(), l.frame.get(), request, false, false)) {
      LOG(INFO) << "Navigation to " << url << " cancelled by the client";
      return;
    }
  }
  uint64_t navigation;
  bool can_go_back, can_go_forward;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    navigation = ++l.hosted->last_navigation;
    l.hosted->pending_navigation = navigation;
    l.hosted->pending_transition = transition;
    l.hosted->pending_history_index = history_index;
    HistoryNeighboursLocked(*l.hosted, &can_go_back, &can_go_forward);
  }
  if (l.load) l.load->OnLoadingStateChange(l.browser.get(), true, can_go_back, can_go_forward);
  if (same_document) {
    // It stays in the page: no fetch, no new context; a history entry of its own.
    if (!Current(browser_id, navigation, l)) return;
    {
      std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
      auto& history = l.hosted->history;
      if (history_index >= 0 && history_index < static_cast<int>(history.size())) {
        l.hosted->history_index = history_index;
        history[static_cast<size_t>(history_index)].transition = transition;
      } else {
        history.resize(static_cast<size_t>(l.hosted->history_index + 1));
        history.push_back({url, transition, true});
        l.hosted->history_index = static_cast<int>(history.size()) - 1;
      }
    }
    l.frame->SetURL(url);
    if (l.display) l.display->OnAddressChange(l.browser.get(), l.frame.get(), url);
    EndLoad(l, navigation);
    return;
  }
  CefPostTask(TID_IO, base::BindOnce(&FetchOnIoThread, browser_id, navigation, url, transition, 0));
}

void OnRendererPageLoaded(int browser_id, uint64_t navigation, int scripts, int failed,
                          int renderer_pid) {
  std::function<void(bool)> frame_commit;
  if (std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id)) {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    auto it = hosted->frame_commits.find(navigation);
    if (it != hosted->frame_commits.end()) {
      frame_commit = std::move(it->second);
      hosted->frame_commits.erase(it);
    }
  }
  if (frame_commit) return frame_commit(true);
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
  std::map<uint64_t, std::function<void(bool)>> frame_commits;
  {
    std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
    l.hosted->has_renderer = false;
    navigation = l.hosted->pending_navigation;
    frame_commits.swap(l.hosted->frame_commits);
  }
  // Sub-frame pages the renderer never reported end without running.
  for (auto& [number, end] : frame_commits) end(false);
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
