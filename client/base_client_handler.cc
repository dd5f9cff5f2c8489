/*
 * Base client for the engine's browsers: it routes renderer process messages through a message
 * router, checks each resource request against the address policy, and serves registered string
 * resources through a resource manager. One router is created with the first browser and torn down
 * with its registered handlers when the last browser closes, counted by browser_count_ on the UI
 * thread. initial_navigation_ stays true until a load first stops and, with the no-activate
 * switch, keeps the window from taking focus. Resource hooks run on the IO thread, so string
 * resources are stored only there, and calls from other threads are posted to it.
 */
#include "client/base_client_handler.h"

#include <utility>

#include "client/request_policy.h"
#include "config/log_redaction.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/root_window_manager.h"

namespace client {

namespace {

bool GlobalSwitch(const char* name) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  // False when there is no global command line.
  return command_line && command_line->HasSwitch(name);
}

int OpenerIdentifier(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  // 0 when the host is gone.
  return host ? host->GetOpenerIdentifier() : 0;
}

}  // namespace

BaseClientHandler::BaseClientHandler() : resource_manager_(new CefResourceManager()) {}

BaseClientHandler::~BaseClientHandler() {
  // Deletes handlers still held when this object dies with browsers open; OnBeforeClose empties
  // the set when the last browser closes, so no handler is deleted twice.
  for (CefMessageRouterBrowserSide::Handler* handler : message_handler_set_) delete handler;
}

// static
CefRefPtr<BaseClientHandler> BaseClientHandler::GetForBrowser(CefRefPtr<CefBrowser> browser) {
  if (!browser) return nullptr;
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  return host ? GetForClient(host->GetClient()) : nullptr;
}

// static
CefRefPtr<BaseClientHandler> BaseClientHandler::GetForClient(CefRefPtr<CefClient> client) {
  // Unchecked cast: the caller must know that the client is a BaseClientHandler.
  return static_cast<BaseClientHandler*>(client.get());
}

void BaseClientHandler::SetStringResource(const std::string& page, const std::string& data) {
  if (!CefCurrentlyOn(TID_IO)) {
    // The map is read by resource hooks on the IO thread, so writes are moved there; the bound
    // reference keeps the handler alive until the task runs.
    CefPostTask(TID_IO, base::BindOnce(&BaseClientHandler::SetStringResourceOnIOThread,
                                       CefRefPtr<BaseClientHandler>(this), page, data));
    return;
  }
  SetStringResourceOnIOThread(page, data);
}

void BaseClientHandler::SetStringResourceOnIOThread(const std::string& page,
                                                    const std::string& data) {
  CEF_REQUIRE_IO_THREAD();
  string_resource_map_[page] = data;
}

bool BaseClientHandler::ShouldActivate() const {
  // Activation is refused only during the first navigation, and only with the no-activate switch.
  return !(initial_navigation_ && GlobalSwitch("no-activate"));
}

bool BaseClientHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                                 CefRefPtr<CefFrame> frame,
                                                 CefProcessId source_process,
                                                 CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_UI_THREAD();
  // There is no router before the first browser is created or after the last one closes; the
  // message is then reported as unhandled.
  if (!message_router_) return false;
  try {
    return message_router_->OnProcessMessageReceived(browser, frame, source_process, message);
  } catch (const std::exception& e) {
    LOG(ERROR) << "Process message from the renderer failed in the router: " << e.what();
    return false;
  }
}

bool BaseClientHandler::OnSetFocus(CefRefPtr<CefBrowser> /*browser*/,
                                   cef_focus_source_t /*source*/) {
  CEF_REQUIRE_UI_THREAD();
  // Returning true cancels the focus change, under the same rule as ShouldActivate.
  return initial_navigation_ && GlobalSwitch("no-activate");
}

void BaseClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  ++browser_count_;
  // Created only for the first browser; later browsers share it until the count drops to zero.
  if (!message_router_) {
    CefMessageRouterConfig config;
    message_router_ = CefMessageRouterBrowserSide::Create(config);
  }
  if (track_as_other_browser_) {
    if (RootWindowManager* manager = CurrentRootWindowManager())
      manager->AddUnownedBrowser(browser->GetIdentifier(), OpenerIdentifier(browser));
  }
}

void BaseClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // At zero the router and every handler are dropped; a browser opened afterwards gets a new
  // router in OnAfterCreated, with an empty handler set.
  if (--browser_count_ == 0) {
    for (CefMessageRouterBrowserSide::Handler* handler : message_handler_set_) {
      if (message_router_) message_router_->RemoveHandler(handler);
      delete handler;
    }
    message_handler_set_.clear();
    message_router_ = nullptr;
  }
  if (track_as_other_browser_) {
    if (RootWindowManager* manager = CurrentRootWindowManager())
      manager->RemoveUnownedBrowser(browser->GetIdentifier(), OpenerIdentifier(browser));
  }
}

void BaseClientHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> /*browser*/, bool is_loading,
                                             bool /*can_go_back*/, bool /*can_go_forward*/) {
  CEF_REQUIRE_UI_THREAD();
  // Cleared when any load stops, so only the first navigation keeps focus away.
  if (!is_loading) initial_navigation_ = false;
}

bool BaseClientHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefRequest> request, bool /*user_gesture*/,
                                       bool /*is_redirect*/) {
  CEF_REQUIRE_UI_THREAD();
  // Back and forward stay refused whatever else the history entry's transition carries.
  if (request->GetTransitionType() & TT_FORWARD_BACK_FLAG) return true;
  // Lets the router cancel queries pending for the frame being navigated away.
  if (message_router_) message_router_->OnBeforeBrowse(browser, frame);
  // False lets the navigation proceed.
  return false;
}

cef_return_value_t BaseClientHandler::OnBeforeResourceLoad(CefRefPtr<CefBrowser> /*browser*/,
                                                           CefRefPtr<CefFrame> frame,
                                                           CefRefPtr<CefRequest> request,
                                                           CefRefPtr<CefCallback> /*callback*/) {
  CEF_REQUIRE_IO_THREAD();
  const std::string url = request->GetURL().ToString();
  // Every resource is checked, not only navigations; a refused one loads the network-error page in
  // the requesting frame and is cancelled.
  if (!IsAddressAllowed(url)) {
    LOG(ERROR) << "URL is not valid and resource blocked, [" << AddressForLog(url) << "]";
    LoadNetworkErrorAddress(frame);
    return RV_CANCEL;
  }
  // The authorization header is added only for addresses the configuration lists as authorized.
  if (OrvelConfiguration::Instance().IsAuthorizedHeaderUrl(url)) AddAuthorizationHeader(request);
  return RV_CONTINUE;
}

CefRefPtr<CefResourceRequestHandler> BaseClientHandler::GetResourceRequestHandler(
    CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
    CefRefPtr<CefRequest> /*request*/, bool /*is_navigation*/, bool /*is_download*/,
    const CefString& /*request_initiator*/, bool& /*disable_default_handling*/) {
  CEF_REQUIRE_IO_THREAD();
  // This handler is its own resource request handler for every request, so OnBeforeResourceLoad
  // and GetResourceHandler here see them all.
  return this;
}

bool BaseClientHandler::OnRenderProcessUnresponsive(
    CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefUnresponsiveProcessCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  // HANG_ACTION_DEFAULT falls through to the engine's default handling.
  switch (hang_action_) {
    case HANG_ACTION_WAIT:
      callback->Wait();
      return true;
    case HANG_ACTION_TERMINATE:
      callback->Terminate();
      return true;
    case HANG_ACTION_DEFAULT:
      break;
  }
  return false;  // the engine's default handling
}

void BaseClientHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                                  cef_termination_status_t /*status*/,
                                                  int /*error_code*/,
                                                  const CefString& /*error_string*/) {
  CEF_REQUIRE_UI_THREAD();
  // Lets the router drop the queries pending for the terminated renderer.
  if (message_router_) message_router_->OnRenderProcessTerminated(browser);
}

CefRefPtr<CefResourceHandler> BaseClientHandler::GetResourceHandler(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  // The resource manager decides which requests it serves from its providers.
  return resource_manager_->GetResourceHandler(browser, frame, request);
}

}  // namespace client
