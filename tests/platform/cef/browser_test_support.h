// A renderer role that reports what it sees, and a browser client that records every callback,
// for the tests of the engine's browsers and page loads.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_v8.h"

namespace browser_test {

// Renderer side. Pages call simReport(text); the renderer's own callbacks report too. Every
// report reaches the browser as the process message "seen" with the text.
class ReportingRenderer : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnWebKitInitialized() override;
  void OnBrowserCreated(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefDictionaryValue> extra_info) override;
  void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;

 private:
  IMPLEMENT_REFCOUNTING(ReportingRenderer);
};

// Browser side: every callback as one line, in order; a line gets " OFF-UI" when it did not run
// on the UI thread. Renderer reports go to a list of their own.
class RecordingClient : public CefClient,
                        public CefLifeSpanHandler,
                        public CefLoadHandler,
                        public CefDisplayHandler,
                        public CefRequestHandler {
 public:
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool user_gesture,
                      bool is_redirect) override;
  // Declines, recording "auth <address> <realm>"; " OFF-IO" when not on the IO thread.
  bool GetAuthCredentials(CefRefPtr<CefBrowser> browser, const CefString& origin_url,
                          bool is_proxy, const CefString& host, int port, const CefString& realm,
                          const CefString& scheme, CefRefPtr<CefAuthCallback> callback) override;
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool is_loading, bool can_go_back,
                            bool can_go_forward) override;
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   cef_transition_type_t transition_type) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                 int http_status_code) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   cef_errorcode_t error_code, const CefString& error_text,
                   const CefString& failed_url) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, cef_termination_status_t status,
                                 int error_code, const CefString& error_string) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // Set up.
  void SetDoCloseAnswer(bool answer) { do_close_answer_ = answer; }
  void CancelNavigationsTo(const std::string& url) { cancelled_url_ = url; }
  void Record(const std::string& line);

  // Inspect.
  std::vector<std::string> events() const;
  std::vector<std::string> reports() const;
  // The reports that came through the frame named `frame_name` ("" for the main frame), as the
  // engine handed them over with their frame.
  std::vector<std::string> reports_from(const std::string& frame_name) const;
  // Each loading-state change: "loading" or "loaded", then " back" and " forward" as offered.
  std::vector<std::string> history_states() const;
  bool HasReport(const std::string& text) const;
  bool HasEvent(const std::string& text) const;
  CefRefPtr<CefBrowser> browser() const;
  int browser_id() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::string> reports_;
  std::vector<std::pair<std::string, std::string>> framed_reports_;  // frame name, report
  std::vector<std::string> history_states_;
  CefRefPtr<CefBrowser> browser_;
  bool do_close_answer_ = false;
  std::string cancelled_url_;
  IMPLEMENT_REFCOUNTING(RecordingClient);
};

}  // namespace browser_test
