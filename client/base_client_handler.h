// The common base of every client the browser process hands to the engine: counts the browsers
// that use it, owns the browser side of the message router and a resource manager, answers an
// unresponsive renderer, holds back activation and focus while the first page loads, and reports
// browsers that no root window owns to the root-window manager.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "platform/cef/cef_client.h"
#include "platform/cef/cef_focus_handler.h"
#include "platform/cef/cef_life_span_handler.h"
#include "platform/cef/cef_load_handler.h"
#include "platform/cef/cef_request_handler.h"
#include "platform/cef/cef_resource_request_handler.h"
#include "platform/cef/wrapper/cef_message_router.h"
#include "platform/cef/wrapper/cef_resource_manager.h"

namespace client {

class BaseClientHandler : public CefClient,
                          public CefFocusHandler,
                          public CefLifeSpanHandler,
                          public CefLoadHandler,
                          public CefRequestHandler,
                          public CefResourceRequestHandler {
 public:
  // Reaction to an unresponsive renderer.
  enum HangAction : int32_t {
    HANG_ACTION_DEFAULT = 0,
    HANG_ACTION_WAIT = 1,
    HANG_ACTION_TERMINATE = 2,
  };

  BaseClientHandler();
  ~BaseClientHandler() override;

  BaseClientHandler(const BaseClientHandler&) = delete;
  BaseClientHandler& operator=(const BaseClientHandler&) = delete;

  // Every client this program hands to the engine is a BaseClientHandler.
  static CefRefPtr<BaseClientHandler> GetForBrowser(CefRefPtr<CefBrowser> browser);
  static CefRefPtr<BaseClientHandler> GetForClient(CefRefPtr<CefClient> client);

  // The address of the concrete class's own static byte: tells the kinds of client apart.
  virtual const void* GetTypeKey() const = 0;

  // Stores a page under a name; any thread (the map lives on the IO thread).
  void SetStringResource(const std::string& page, const std::string& data);

  // False while the first page loads and the command line has "no-activate".
  bool ShouldActivate() const;

  // CefClient
  CefRefPtr<CefFocusHandler> GetFocusHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefFocusHandler
  bool OnSetFocus(CefRefPtr<CefBrowser> browser, cef_focus_source_t source) override;

  // CefLifeSpanHandler
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefLoadHandler
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool is_loading, bool can_go_back,
                            bool can_go_forward) override;

  // CefRequestHandler
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool user_gesture, bool is_redirect) override;
  CefRefPtr<CefResourceRequestHandler> GetResourceRequestHandler(
      CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
      bool is_navigation, bool is_download, const CefString& request_initiator,
      bool& disable_default_handling) override;
  bool OnRenderProcessUnresponsive(CefRefPtr<CefBrowser> browser,
                                   CefRefPtr<CefUnresponsiveProcessCallback> callback) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, cef_termination_status_t status,
                                 int error_code, const CefString& error_string) override;

  // CefResourceRequestHandler
  cef_return_value_t OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefRequest> request,
                                          CefRefPtr<CefCallback> callback) override;
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefRequest> request) override;

  // Inspection (UI thread).
  int browser_count() const { return browser_count_; }
  // Inspection (IO thread): the page stored under `page`, or empty.
  std::string string_resource(const std::string& page) const {
    auto it = string_resource_map_.find(page);
    return it == string_resource_map_.end() ? std::string() : it->second;
  }
  CefRefPtr<CefMessageRouterBrowserSide> message_router() const { return message_router_; }

 protected:
  bool initial_navigation() const { return initial_navigation_; }

  // When set, browsers of this handler are reported to the root-window manager as browsers
  // without a root window. ClientHandler clears it.
  bool track_as_other_browser_ = true;

 private:
  using MessageHandlerSet = std::set<CefMessageRouterBrowserSide::Handler*>;

  void SetStringResourceOnIOThread(const std::string& page, const std::string& data);

  // UI thread.
  int32_t browser_count_ = 0;
  CefRefPtr<CefMessageRouterBrowserSide> message_router_;
  MessageHandlerSet message_handler_set_;  // owned; nothing adds one
  // IO thread.
  CefRefPtr<CefResourceManager> resource_manager_;
  std::map<std::string, std::string> string_resource_map_;

  HangAction hang_action_ = HANG_ACTION_DEFAULT;
  bool initial_navigation_ = true;
};

}  // namespace client
