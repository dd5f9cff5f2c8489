#include "platform/cef/sim/resource_stage.h"

#include <atomic>

#include <boost/url.hpp>

#include "platform/cef/cef_logging.h"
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

ResourceResult LoadResource(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefClient> client, const std::string& start_url,
                            cef_resource_type_t resource_type, cef_transition_type_t transition,
                            bool is_navigation) {
  CEF_REQUIRE_IO_THREAD();
  CefRefPtr<CefRequestHandler> request_handler = client ? client->GetRequestHandler() : nullptr;
  std::string url = start_url;
  ResourceResult result;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    CefRefPtr<CefRequest> request =
        MakeRequest(url, "GET", resource_type, transition, g_next_resource_id++);
    bool disable_default_handling = false;
    CefRefPtr<CefResourceHandler> resource_handler;
    CefRefPtr<CefResourceRequestHandler> handler =
        request_handler ? request_handler->GetResourceRequestHandler(
                              browser, frame, request, is_navigation, false, CefString(),
                              disable_default_handling)
                        : nullptr;
    if (handler) {
      const cef_return_value_t answer = handler->OnBeforeResourceLoad(browser, frame, request,
                                                                      nullptr);
      if (answer != RV_CONTINUE) {
        // The stand-in hands out no callback, so a deferred answer cannot arrive: cancelled.
        if (answer == RV_CONTINUE_ASYNC)
          LOG(WARNING) << "OnBeforeResourceLoad deferred without a callback: cancelled";
        result.error = ERR_ABORTED;
        return result;
      }
      resource_handler = handler->GetResourceHandler(browser, frame, request);
    }
    SetReadOnly(request);
    url = request->GetURL().ToString();
    if (resource_handler) {
      // The client serves the request itself: nothing leaves. The stand-in's resource handlers
      // carry no content of their own, so the answer is an empty page.
      result.response = SiteResponse();
      CefRefPtr<CefResponse> response = MakeResponse(result.response);
      SetReadOnly(response);
      handler->OnResourceResponse(browser, frame, request, response);
      handler->OnResourceLoadComplete(browser, frame, request, response, UR_SUCCESS, 0);
      return result;
    }
    if (!IsLoadableScheme(url)) {
      bool allow_os_execution = false;
      if (handler) handler->OnProtocolExecution(browser, frame, request, allow_os_execution);
      RecordExternalProtocol({url, allow_os_execution});
      result.error = ERR_UNKNOWN_URL_SCHEME;
      return result;
    }
    // The connection fails before the request is sent; a navigation's client decides first.
    const SiteResponse site = FetchSite(url);
    if (site.certificate_error != ERR_NONE) {
      result.response = site;
      if (!is_navigation) result.error = site.certificate_error;
      return result;
    }
    CefRequest::HeaderMap header_map;
    request->GetHeaderMap(header_map);
    // A fragment never leaves; data: addresses never reach the network.
    if (url.rfind("data:", 0) != 0) {
      SentRequest sent{url.substr(0, url.find('#')), resource_type, {}};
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
      if (is_navigation) {
        result.redirect = new_url.ToString();
        return result;
      }
      url = new_url.ToString();
      transition = static_cast<cef_transition_type_t>(transition | TT_SERVER_REDIRECT_FLAG);
      continue;
    }
    if (handler) {
      handler->OnResourceResponse(browser, frame, request, response);
      handler->OnResourceLoadComplete(
          browser, frame, request, response,
          result.response.error == ERR_NONE ? UR_SUCCESS : UR_FAILED,
          static_cast<int64_t>(result.response.body.size()));
    }
    return result;
  }
  LOG(WARNING) << "Too many redirects from " << start_url;
  result.error = ERR_TOO_MANY_REDIRECTS;
  return result;
}

}  // namespace cef_sim
