// The client of every browser that one of the system's own windows hosts. Builds the testing
// application's start address, reports what the hosting window must know through
// ClientHandlerDelegate (always on the main loop's thread), and answers the display, focus,
// keyboard and drag callbacks.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/base_client_handler.h"
#include "client/client_handler_delegate.h"
#include "platform/cef/cef_command_handler.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_context_menu_handler.h"
#include "platform/cef/cef_display_handler.h"
#include "platform/cef/cef_download_handler.h"
#include "platform/cef/cef_drag_handler.h"
#include "platform/cef/cef_keyboard_handler.h"
#include "platform/cef/cef_permission_handler.h"

class Updater;

namespace client {

// The start address: the loader address, with "#readiness-check" under "orvel-readiness", else
// with "?preview=" and the value of "orvel-json-preview" when that switch is given.
std::string BuildStartupUrl(const std::string& loader_url, CefRefPtr<CefCommandLine> command_line);

class ClientHandler : public BaseClientHandler,
                      public CefCommandHandler,
                      public CefContextMenuHandler,
                      public CefDisplayHandler,
                      public CefDownloadHandler,
                      public CefDragHandler,
                      public CefKeyboardHandler,
                      public CefPermissionHandler {
 public:
  // `delegate` may be null. The start address is always built from the loader address and the
  // switches; a non-empty `page_url` is where this handler's browser opens instead (a link
  // opened in a new tab, a page of the system).
  ClientHandler(ClientHandlerDelegate* delegate, bool is_osr, bool with_controls,
                const std::string& page_url);
  ~ClientHandler() override;

  // Later notifications find no delegate and are dropped. Main loop's thread.
  void DetachDelegate();

  // The engine's UI thread, after the engine's turn at creating this handler's browser: when it
  // made none (the parent window went first), the delegate hears the browser has closed, so that
  // nothing waits for a browser that never comes. A browser that came and went has said so already.
  void OnBrowserCreationTried();

  // Emulates (or ends emulating) a network without connection.
  void SetOfflineMode(CefRefPtr<CefBrowser> browser, bool offline);

  // The browser end of the inter-process echo test: answers the renderer's record with its
  // test value, the transit time and the current time. A message without a complete record
  // gets no answer. `arrival_time` is the steady clock in nanoseconds when it arrived.
  void EchoTestProcessMessage(CefRefPtr<CefFrame> frame, CefRefPtr<CefProcessMessage> message,
                              int64_t arrival_time);
  void EchoTestSharedMemoryMessage(CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefProcessMessage> message, int64_t arrival_time);

  // CefClient
  CefRefPtr<CefCommandHandler> GetCommandHandler() override { return this; }
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDownloadHandler> GetDownloadHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  // A new media-permission handler on every call.
  CefRefPtr<CefPermissionHandler> GetPermissionHandler() override;
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }

  // Page-bridge messages the message router does not take go to the bridge's dispatcher
  // (client_handler_messages.cc).
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;
  // Starts the updater for the first browser and shows the outcome; nothing without a browser.
  void UpdateClient();
  // Closes every root window without force; `browser` and `exit_code` are not used.
  void CloseAllOnQuit(CefRefPtr<CefBrowser> browser, int exit_code);

  // Operations the system appends to the client.
  // Empties the system clipboard; the flag is not used.
  virtual bool ClearClipboard(bool unused);
  // Logs only.
  virtual void DetectProcesses(std::string processes);

  // CefLifeSpanHandler
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int popup_id,
                     const CefString& target_url, const CefString& target_frame_name,
                     cef_window_open_disposition_t target_disposition, bool user_gesture,
                     const CefPopupFeatures& popup_features, CefWindowInfo& window_info,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     CefRefPtr<CefDictionaryValue>& extra_info,
                     bool* no_javascript_access) override;
  void OnBeforePopupAborted(CefRefPtr<CefBrowser> browser, int popup_id) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  // CefDisplayHandler
  void OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                       const CefString& url) override;
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  void OnFaviconURLChange(CefRefPtr<CefBrowser> browser,
                          const std::vector<CefString>& icon_urls) override;
  void OnFullscreenModeChange(CefRefPtr<CefBrowser> browser, bool fullscreen) override;
  bool OnAutoResize(CefRefPtr<CefBrowser> browser, const CefSize& new_size) override;
  bool OnCursorChange(CefRefPtr<CefBrowser> browser, CefCursorHandle cursor,
                      cef_cursor_type_t type, const CefCursorInfo& custom_cursor_info) override;
  bool OnContentsBoundsChange(CefRefPtr<CefBrowser> browser, const CefRect& new_bounds) override;
  bool GetRootWindowScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) override;

  // CefLoadHandler
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool is_loading, bool can_go_back,
                            bool can_go_forward) override;

  // Failed loads end on the network-error page, except aborted loads and a failed loader
  // address that falls back to the cached start address (client_handler_errors.cc).
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   cef_errorcode_t error_code, const CefString& error_text,
                   const CefString& failed_url) override;

  // CefRequestHandler
  // Logs the reason and loads the start address again unless it was shown (client_handler_errors.cc).
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, cef_termination_status_t status,
                                 int error_code, const CefString& error_string) override;
  void OnDocumentAvailableInMainFrame(CefRefPtr<CefBrowser> browser) override;

  // CefContextMenuHandler (client_handler_menu.cc)
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  bool OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            CefRefPtr<CefContextMenuParams> params, int command_id,
                            cef_event_flags_t event_flags) override;

  // CefCommandHandler (client_handler_menu.cc)
  bool OnChromeCommand(CefRefPtr<CefBrowser> browser, int command_id,
                       cef_window_open_disposition_t disposition) override;
  bool IsChromeAppMenuItemVisible(CefRefPtr<CefBrowser> browser, int command_id) override;
  bool IsChromeAppMenuItemEnabled(CefRefPtr<CefBrowser> browser, int command_id) override;
  bool IsChromePageActionIconVisible(cef_chrome_page_action_icon_type_t icon_type) override;
  bool IsChromeToolbarButtonVisible(cef_chrome_toolbar_button_type_t button_type) override;

  // Opens a new root window with a page describing the security of the page shown
  // (ssl_info_page.cc). Nothing when the shown page has no security state.
  void ShowSslInfoPage(CefRefPtr<CefBrowser> browser);

  bool OnOpenURLFromTab(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        const CefString& target_url,
                        cef_window_open_disposition_t target_disposition,
                        bool user_gesture) override;
  bool GetAuthCredentials(CefRefPtr<CefBrowser> browser, const CefString& origin_url,
                          bool is_proxy, const CefString& host, int port, const CefString& realm,
                          const CefString& scheme, CefRefPtr<CefAuthCallback> callback) override;
  bool OnCertificateError(CefRefPtr<CefBrowser> browser, cef_errorcode_t cert_error,
                          const CefString& request_url, CefRefPtr<CefSSLInfo> ssl_info,
                          CefRefPtr<CefCallback> callback) override;

  bool OnSelectClientCertificate(CefRefPtr<CefBrowser> browser, bool is_proxy, const CefString& host,
                                 int port, const CefX509CertificateList& certificates,
                                 CefRefPtr<CefSelectClientCertificateCallback> callback) override;

  // CefDownloadHandler
  bool CanDownload(CefRefPtr<CefBrowser> browser, const CefString& url,
                   const CefString& request_method) override;
  bool OnBeforeDownload(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> download_item,
                        const CefString& suggested_name,
                        CefRefPtr<CefBeforeDownloadCallback> callback) override;
  void OnDownloadUpdated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDownloadItem> download_item,
                         CefRefPtr<CefDownloadItemCallback> callback) override;

  // CefPermissionHandler: the handler's own answers; GetPermissionHandler hands the engine a
  // MediaPermissionHandler instead, so the engine never asks these.
  bool OnRequestMediaAccessPermission(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      const CefString& requesting_origin,
                                      uint32_t requested_permissions,
                                      CefRefPtr<CefMediaAccessCallback> callback) override;
  bool OnShowPermissionPrompt(CefRefPtr<CefBrowser> browser, uint64_t prompt_id,
                              const CefString& requesting_origin, uint32_t requested_permissions,
                              CefRefPtr<CefPermissionPromptCallback> callback) override;

  // CefResourceRequestHandler
  void OnProtocolExecution(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefRequest> request, bool& allow_os_execution) override;

  // CefFocusHandler
  void OnTakeFocus(CefRefPtr<CefBrowser> browser, bool next) override;
  bool OnSetFocus(CefRefPtr<CefBrowser> browser, cef_focus_source_t source) override;

  // CefKeyboardHandler
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                     CefEventHandle os_event, bool* is_keyboard_shortcut) override;

  // CefDragHandler
  bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> drag_data,
                   cef_drag_operations_mask_t mask) override;
  void OnDraggableRegionsChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 const std::vector<CefDraggableRegion>& regions) override;

  // Inspection.
  const std::string& startup_url() const { return startup_url_; }
  // Where the browser opens: the page it was made for, else the start address.
  const std::string& initial_url() const { return page_url_.empty() ? startup_url_ : page_url_; }
  bool offline() const { return offline_; }
  bool use_views() const { return use_views_; }
  bool use_alloy_style() const { return use_alloy_style_; }
  CefRefPtr<CefBrowser> first_browser() const { return first_browser_; }
  void set_download_favicon_images(bool download) { download_favicon_images_ = download; }
  bool focus_on_editable_field() const { return focus_on_editable_field_; }

  // The window the handler reports to; null once detached.
  ClientHandlerDelegate* delegate() const { return delegate_.load(); }

 protected:
  // State of the context menu's test entries.
  struct TestMenuState {
    bool check_item = true;
    int32_t radio_item = 0;
    int32_t theme_mode_index = -1;
    int32_t theme_color_index = -1;
  };

  // The context menu's test entries: added to `model`, and run (false: not one of them).
  void BuildTestMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefMenuModel> model);
  bool ExecuteTestMenu(CefRefPtr<CefBrowser> browser, int command_id);

 private:
  // Back and forward are refused in OnBeforeBrowse, which the engine skips for a move between
  // entries of one document (the network-error address is the base address with a fragment).
  // Such a move is undone here: the main frame goes back to the address it left. UI thread.
  bool RefuseHistoryMoveInDocument(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   const std::string& address);

  // Each runs on the main loop's thread, re-posting itself there from elsewhere; nothing when
  // there is no delegate.
  void NotifyBrowserCreated(CefRefPtr<CefBrowser> browser);
  void NotifyBrowserClosing(CefRefPtr<CefBrowser> browser);
  void NotifyBrowserClosed(CefRefPtr<CefBrowser> browser);
  void NotifyAddress(const CefString& url);
  void NotifyTitle(const CefString& title);
  void NotifyFavicon(CefRefPtr<CefImage> image);
  void NotifyFullscreen(bool fullscreen);
  void NotifyAutoResize(const CefSize& new_size);
  void NotifyContentsBounds(const CefRect& new_bounds);
  void NotifyLoadingState(bool is_loading, bool can_go_back, bool can_go_forward);
  void NotifyDraggableRegions(const std::vector<CefDraggableRegion>& regions);
  void NotifyTakeFocus(bool next);

  // The dispatcher's view of this handler (client_handler_messages.cc).
  class PageMessageHandOver;

  // Runs `notify` with the delegate on the main loop's thread.
  template <class Notify>
  void OnMainThread(Notify notify);

  CefRefPtr<CefBrowser> first_browser_;
  bool use_views_;
  bool use_alloy_style_;
  const bool is_osr_;
  const bool with_controls_;
  std::string startup_url_;
  std::string page_url_;
  bool mouse_cursor_change_disabled_ = false;
  bool media_handling_disabled_ = true;
  bool offline_ = false;
  bool filter_chrome_commands_ = false;
  bool download_favicon_images_ = false;
  // Not owned. Read on the UI thread by the direct delegate calls while the main thread may
  // detach it.
  std::atomic<ClientHandlerDelegate*> delegate_;
  TestMenuState test_menu_state_;
  std::string console_log_file_;  // kept; console messages are not written
  bool focus_on_editable_field_ = false;
  Updater* updater_;  // not owned
  // The last address each browser's main frame showed and kept (UI thread).
  std::map<int, std::string> main_frame_addresses_;
};

}  // namespace client
