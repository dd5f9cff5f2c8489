#include "platform/cef/sim/resource_stage.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include <boost/url.hpp>

#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_request_callback.h"
#include "platform/cef/cef_request_handler.h"
#include "platform/cef/cef_resource_handler.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/cef/sim/network_log.h"
#include "platform/cef/sim/request_sim.h"

namespace cef_sim {

namespace {

std::atomic<uint64_t> g_next_resource_id{1000000};
constexpr int kMaxRedirects = 20;

CefRefPtr<CefResponse> MakeResponse(const SiteResponse& site) {
  CefRefPtr<CefResponse> response = CefResponse::Create();
  response->SetError(site.error);
  response->SetStatus(site.status);
  response->SetMimeType(site.mime_type);
  for (const auto& [name, value] : site.headers) response->SetHeaderByName(name, value, false);
  if (!site.redirect.empty()) response->SetHeaderByName("Location", site.redirect, true);
  return response;
}

// Schemes the engine loads itself; any other is offered to the system.
bool IsLoadableScheme(const std::string& url) {
  for (const char* scheme : {"http:", "https:", "data:", "blob:", "about:", "file:"}) {
    if (url.rfind(scheme, 0) == 0) return true;
  }
  return false;
}

}  // namespace

std::string ResolveAddress(const std::string& base, const std::string& href) {
  auto base_url = boost::urls::parse_uri(base);
  auto ref = boost::urls::parse_uri_reference(href);
  if (!base_url || !ref) return href;
  boost::urls::url resolved;
  if (boost::urls::resolve(*base_url, *ref, resolved)) return std::string(resolved.buffer());
  return href;
}

namespace {

// One request on its way: its hops (the first address, then each redirect a sub-resource follows)
// run on the IO thread; a hop may wait for the client's answer to OnBeforeResourceLoad.
struct ResourceLoad {
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefFrame> frame;
  CefRefPtr<CefRequestHandler> request_handler;
  std::string start_url;
  std::string url;
  cef_resource_type_t resource_type;
  cef_transition_type_t transition;
  bool is_navigation;
  int hop = 0;
  std::function<void(ResourceResult)> done;
};

void RunHop(std::shared_ptr<ResourceLoad> load);

void EndLoad(const std::shared_ptr<ResourceLoad>& load, ResourceResult result) {
  load->done(std::move(result));
}

void Abort(const std::shared_ptr<ResourceLoad>& load) {
  ResourceResult result;
  result.error = ERR_ABORTED;
  EndLoad(load, std::move(result));
}

// The callback of OnBeforeResourceLoad. Only an RV_CONTINUE_ASYNC answer makes the request wait
// for it; then the first Continue or Cancel, from any thread and at any time, resumes the request
// on the IO thread, and a callback released unanswered cancels it. Calls after a synchronous
// answer change nothing.
class BeforeResourceLoadCallback : public CefCallback {
 public:
  explicit BeforeResourceLoadCallback(std::function<void(bool)> resume)
      : resume_(std::move(resume)) {}
  ~BeforeResourceLoadCallback() override {
    if (waiting_ && resume_) {
      LOG(WARNING) << "OnBeforeResourceLoad callback released unanswered: the request is cancelled";
      Post(std::move(resume_), false);
    }
  }

  void Continue() override { Answer(true); }
  void Cancel() override { Answer(false); }

  // The client answered RV_CONTINUE_ASYNC.
  void Wait() {
    std::function<void(bool)> resume;
    bool proceed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting_ = true;
      if (!early_answer_) return;
      proceed = *early_answer_;
      resume = std::move(resume_);
      resume_ = nullptr;
    }
    Post(std::move(resume), proceed);
  }

 private:
  static void Post(std::function<void(bool)> resume, bool proceed) {
    CefPostTask(TID_IO, base::BindOnce([](std::function<void(bool)> resume,
                                          bool proceed) { resume(proceed); },
                                       std::move(resume), proceed));
  }

  void Answer(bool proceed) {
    std::function<void(bool)> resume;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!resume_ || early_answer_) return;  // answered already
      if (!waiting_) {
        early_answer_ = proceed;  // counts only if the handler then returns RV_CONTINUE_ASYNC
        return;
      }
      resume = std::move(resume_);
      resume_ = nullptr;
    }
    Post(std::move(resume), proceed);
  }

  std::mutex mutex_;
  bool waiting_ = false;
  std::optional<bool> early_answer_;
  std::function<void(bool)> resume_;  // empty once used
  IMPLEMENT_REFCOUNTING(BeforeResourceLoadCallback);
};

// The rest of a hop once OnBeforeResourceLoad let the request go on.
void ContinueHop(std::shared_ptr<ResourceLoad> load,
                 CefRefPtr<CefResourceRequestHandler> handler, CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  CefRefPtr<CefBrowser> browser = load->browser;
  CefRefPtr<CefFrame> frame = load->frame;
  // A browser that closed while the client made up its mind takes its requests with it.
  if (browser && !browser->IsValid()) return Abort(load);
  ResourceResult result;
  CefRefPtr<CefResourceHandler> resource_handler =
      handler ? handler->GetResourceHandler(browser, frame, request) : nullptr;
  SetReadOnly(request);
  load->url = request->GetURL().ToString();
  const std::string& url = load->url;
  if (resource_handler) {
    // The client serves the request itself: nothing leaves. The stand-in's resource handlers
    // carry no content of their own, so the answer is an empty page.
    result.response = SiteResponse();
    CefRefPtr<CefResponse> response = MakeResponse(result.response);
    SetReadOnly(response);
    handler->OnResourceResponse(browser, frame, request, response);
    handler->OnResourceLoadComplete(browser, frame, request, response, UR_SUCCESS, 0);
    return EndLoad(load, std::move(result));
  }
  if (!IsLoadableScheme(url)) {
    bool allow_os_execution = false;
    if (handler) handler->OnProtocolExecution(browser, frame, request, allow_os_execution);
    RecordExternalProtocol({url, allow_os_execution});
    result.error = ERR_UNKNOWN_URL_SCHEME;
    return EndLoad(load, std::move(result));
  }
  // The connection fails before the request is sent; a navigation's client decides first.
  const SiteResponse site = FetchSite(url);
  if (site.certificate_error != ERR_NONE) {
    result.response = site;
    if (!load->is_navigation) result.error = site.certificate_error;
    return EndLoad(load, std::move(result));
  }
  CefRequest::HeaderMap header_map;
  request->GetHeaderMap(header_map);
  // A fragment never leaves; data: addresses never reach the network.
  if (url.rfind("data:", 0) != 0) {
    SentRequest sent{url.substr(0, url.find('#')), load->resource_type, {}};
    for (const auto& [name, value] : header_map) sent.headers.emplace(name, value);
    RecordSentRequest(std::move(sent));
  }

  result.response = site;
  CefRefPtr<CefResponse> response = MakeResponse(result.response);
  SetReadOnly(response);
  if (!result.response.redirect.empty()) {
    const std::string target = ResolveAddress(url, result.response.redirect);
    CefString new_url = target;
    if (handler) handler->OnResourceRedirect(browser, frame, request, response, new_url);
    if (load->is_navigation) {
      result.redirect = new_url.ToString();
      return EndLoad(load, std::move(result));
    }
    load->url = new_url.ToString();
    load->transition =
        static_cast<cef_transition_type_t>(load->transition | TT_SERVER_REDIRECT_FLAG);
    ++load->hop;
    return RunHop(load);
  }
  if (handler) {
    handler->OnResourceResponse(browser, frame, request, response);
    handler->OnResourceLoadComplete(
        browser, frame, request, response,
        result.response.error == ERR_NONE ? UR_SUCCESS : UR_FAILED,
        static_cast<int64_t>(result.response.body.size()));
  }
  EndLoad(load, std::move(result));
}

void RunHop(std::shared_ptr<ResourceLoad> load) {
  CEF_REQUIRE_IO_THREAD();
  if (load->hop > kMaxRedirects) {
    LOG(WARNING) << "Too many redirects from " << load->start_url;
    ResourceResult result;
    result.error = ERR_TOO_MANY_REDIRECTS;
    return EndLoad(load, std::move(result));
  }
  CefRefPtr<CefRequest> request = MakeRequest(load->url, "GET", load->resource_type,
                                              load->transition, g_next_resource_id++);
  bool disable_default_handling = false;
  CefRefPtr<CefResourceRequestHandler> handler =
      load->request_handler
          ? load->request_handler->GetResourceRequestHandler(
                load->browser, load->frame, request, load->is_navigation, false, CefString(),
                disable_default_handling)
          : nullptr;
  if (!handler) return ContinueHop(load, nullptr, request);
  CefRefPtr<BeforeResourceLoadCallback> callback =
      new BeforeResourceLoadCallback([load, handler, request](bool proceed) {
        if (proceed) {
          ContinueHop(load, handler, request);
        } else {
          Abort(load);
        }
      });
  switch (handler->OnBeforeResourceLoad(load->browser, load->frame, request, callback.get())) {
    case RV_CONTINUE:
      return ContinueHop(load, handler, request);
    case RV_CONTINUE_ASYNC:
      return callback->Wait();
    default:
      return Abort(load);  // RV_CANCEL: the request never leaves
  }
}

}  // namespace

void LoadResource(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                  CefRefPtr<CefClient> client, const std::string& url,
                  cef_resource_type_t resource_type, cef_transition_type_t transition,
                  bool is_navigation, std::function<void(ResourceResult)> done) {
  CEF_REQUIRE_IO_THREAD();
  auto load = std::make_shared<ResourceLoad>();
  load->browser = browser;
  load->frame = frame;
  load->request_handler = client ? client->GetRequestHandler() : nullptr;
  load->start_url = url;
  load->url = url;
  load->resource_type = resource_type;
  load->transition = transition;
  load->is_navigation = is_navigation;
  load->done = std::move(done);
  RunHop(std::move(load));
}

}  // namespace cef_sim
