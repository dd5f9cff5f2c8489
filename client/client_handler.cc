/*
 * Implements the client that a root window hands to the engine. It refuses pop-ups, downloads and
 * external protocols, keeps main frames on allowed addresses, answers the renderer's echo test
 * messages, and forwards title, address, loading, focus, size and favicon changes to a delegate.
 * Engine callbacks arrive on the UI or IO thread. The delegate is reached only through
 * OnMainThread, which reposts to the main message loop when needed and drops the call once
 * DetachDelegate has cleared the pointer. The constructor reads the command-line switches and
 * builds the start address from the configuration's loader address, and both stay fixed for the
 * handler's life.
 */
#include "client/client_handler.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>

#include "bridge/orvel_update_win.h"
#include "bridge/page_message_trust.h"
#include "client/client_util.h"
#include "client/network_error_page.h"
#include "client/orvel_media_permission_handler.h"
#include "client/request_policy.h"
#include "client/test_runner.h"
#include "common/page_bridge.h"
#include "config/log_proxy_appender.h"
#include "config/log_redaction.h"
#include "config/orvel_configuration.h"
#include "config/system_pages.h"
#include "lockdown/orvel_clipboard.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_command_line.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_shared_process_message_builder.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/main_context.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"

namespace client {

namespace {

// Text of the error page shown when the start address is not on a trusted host.
constexpr char kUntrustedStartUrlText[] = "Invalid URL. Not supported.";

// The renderer's echo record: its test value and its sending time.
constexpr size_t kEchoRecordSize = 2 * sizeof(int64_t);
// The answer: test value, transit time, browser's sending time.
constexpr size_t kEchoAnswerSize = 3 * sizeof(int64_t);

CefRefPtr<CefCommandLine> GlobalCommandLine() { return CefCommandLine::GetGlobalCommandLine(); }

// Also false when there is no global command line.
bool GlobalSwitch(const char* name) {
  CefRefPtr<CefCommandLine> command_line = GlobalCommandLine();
  return command_line && command_line->HasSwitch(name);
}

// Monotonic time in nanoseconds. BuildEchoAnswer subtracts the renderer's sending time from a
// reading of this clock, so the transit time means something only if that value came from the same
// clock.
int64_t SteadyNowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The answer to an echo record of `incoming_size` bytes: at least 24 bytes, zero-filled.
std::vector<uint8_t> BuildEchoAnswer(const void* record, size_t incoming_size,
                                     int64_t arrival_time) {
  // Precondition: `record` holds at least kEchoRecordSize bytes. Both callers check this before
  // calling.
  int64_t fields[3];
  std::memcpy(fields, record, kEchoRecordSize);
  const int64_t sent_time = fields[1];
  // Slot 0 keeps the test value, and slot 1 becomes the transit time: sent at 1000 and arrived at
  // 1500 gives 500.
  fields[1] = arrival_time - sent_time;
  fields[2] = SteadyNowNanoseconds();
  // The answer is as long as the incoming message but never shorter than 24 bytes. A 64-byte
  // message gives 64 bytes, the last 40 zero; a 16-byte record gives 24.
  std::vector<uint8_t> answer(std::max(incoming_size, kEchoAnswerSize), 0);
  std::memcpy(answer.data(), fields, kEchoAnswerSize);
  return answer;
}

// Receives the favicon the handler asked for.
class FaviconDownloadCallback : public CefDownloadImageCallback {
 public:
  using Done = base::OnceCallback<void(CefRefPtr<CefImage>)>;
  explicit FaviconDownloadCallback(Done done) : done_(std::move(done)) {}

  void OnDownloadImageFinished(const CefString& /*image_url*/, int /*http_status_code*/,
                               CefRefPtr<CefImage> image) override {
    CEF_REQUIRE_UI_THREAD();
    // Runs at most once, because moving the callback out leaves done_ null. A download that yields
    // no image never runs it.
    if (image && !done_.is_null()) std::move(done_).Run(image);
  }

 private:
  Done done_;

  IMPLEMENT_REFCOUNTING(FaviconDownloadCallback);
};

}  // namespace

// The readiness switch takes priority over the preview switch, and with neither switch the loader
// address is returned unchanged. Example: loader L with the preview switch set to x gives
// L?preview=x.
std::string BuildStartupUrl(const std::string& loader_url,
                            CefRefPtr<CefCommandLine> command_line) {
  if (command_line && command_line->HasSwitch("orvel-readiness"))
    return loader_url + "#readiness-check";
  if (command_line && command_line->HasSwitch("orvel-json-preview"))
    return loader_url + "?preview=" + command_line->GetSwitchValue("orvel-json-preview").ToString();
  return loader_url;
}

ClientHandler::ClientHandler(ClientHandlerDelegate* delegate, bool is_osr, bool with_controls,
                             const std::string& page_url)
    : is_osr_(is_osr), with_controls_(with_controls), page_url_(page_url), delegate_(delegate) {
  MainContext* context = MainContext::Get();
  if (delegate) {
    // When there is a delegate, its settings take priority over the global ones. Without a
    // delegate or a main context, both style flags stay false.
    use_views_ = delegate->UseViews();
    use_alloy_style_ = delegate->UseAlloyStyle();
  } else {
    use_views_ = context && context->UseViewsGlobal();
    use_alloy_style_ = context && context->UseAlloyStyleGlobal();
  }
  if (context) console_log_file_ = context->GetConsoleLogPath();
  updater_ = GetUpdater();
  track_as_other_browser_ = false;  // the browsers belong to a root window

  LOG(INFO) << "Client Handler Startup";

  mouse_cursor_change_disabled_ = GlobalSwitch("mouse-cursor-change-disabled");
  offline_ = GlobalSwitch("offline");
  filter_chrome_commands_ = GlobalSwitch("filter-chrome-commands");

  OrvelConfiguration& configuration = OrvelConfiguration::Instance();
  // Built once here, so a later change of the loader address in the configuration leaves
  // startup_url_ as it was.
  startup_url_ = BuildStartupUrl(configuration.GetLoaderUrl(), GlobalCommandLine());
  LOG(INFO) << "Loading start URL [" << AddressForLog(startup_url_)
            << "] Loader URL: " << AddressForLog(configuration.GetLoaderUrl());
}

ClientHandler::~ClientHandler() = default;

void ClientHandler::DetachDelegate() {
  // Main thread only. After this, every Notify call is dropped in OnMainThread, including calls
  // that were posted before.
  REQUIRE_MAIN_THREAD();
  delegate_ = nullptr;
}

void ClientHandler::OnBrowserCreationTried() {
  // When no browser is counted, a null "closed" report tells the delegate that creation left no
  // browser.
  CEF_REQUIRE_UI_THREAD();
  // After a browser that closed already, the delegate has been detached: this report is dropped.
  if (browser_count() == 0) NotifyBrowserClosed(nullptr);
}

void ClientHandler::SetOfflineMode(CefRefPtr<CefBrowser> browser, bool offline) {
  // Uses DevTools network emulation with zero latency and zero throughputs. It is applied after
  // creation and again for each new main-frame document.
  CefRefPtr<CefDictionaryValue> params = CefDictionaryValue::Create();
  params->SetBool("offline", offline);
  params->SetDouble("latency", 0.0);
  params->SetDouble("downloadThroughput", 0.0);
  params->SetDouble("uploadThroughput", 0.0);
  browser->GetHost()->ExecuteDevToolsMethod(0, "Network.emulateNetworkConditions", params);
}

void ClientHandler::EchoTestProcessMessage(CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefProcessMessage> message,
                                           int64_t arrival_time) {
  CEF_REQUIRE_UI_THREAD();
  try {
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    CefRefPtr<CefBinaryValue> record;
    // Only a binary first argument is read; any other argument list leaves record null.
    if (arguments && arguments->GetSize() > 0 && arguments->GetType(0) == VTYPE_BINARY)
      record = arguments->GetBinary(0);
    uint8_t record_bytes[kEchoRecordSize];
    // Copies only the first 16 bytes. The answer still matches the full incoming length through
    // record->GetSize().
    if (!ReadBinaryValueStart(record, record_bytes, kEchoRecordSize)) {
      LOG(WARNING) << "Echo test message without a complete record: not answered";
      return;
    }
    const std::vector<uint8_t> answer =
        BuildEchoAnswer(record_bytes, record->GetSize(), arrival_time);
    CefRefPtr<CefProcessMessage> reply =
        CefProcessMessage::Create(PageBridge::kMessageTestSendProcessMessage);
    reply->GetArgumentList()->SetBinary(0, CreateBinaryValue(answer));
    frame->SendProcessMessage(PID_RENDERER, reply);
  } catch (const std::exception& e) {
    LOG(ERROR) << "Echo test message failed: " << e.what();
  }
}

void ClientHandler::EchoTestSharedMemoryMessage(CefRefPtr<CefFrame> frame,
                                                CefRefPtr<CefProcessMessage> message,
                                                int64_t arrival_time) {
  CEF_REQUIRE_UI_THREAD();
  try {
    // The shared-memory variant checks validity, mapping and size itself before reading the record
    // from the mapped memory.
    CefRefPtr<CefSharedMemoryRegion> region = message->GetSharedMemoryRegion();
    if (!region || !region->IsValid() || !region->Memory() || region->Size() < kEchoRecordSize) {
      LOG(WARNING) << "Echo test shared-memory message without a complete record: not answered";
      return;
    }
    const std::vector<uint8_t> answer =
        BuildEchoAnswer(region->Memory(), region->Size(), arrival_time);
    CefRefPtr<CefSharedProcessMessageBuilder> builder = CefSharedProcessMessageBuilder::Create(
        PageBridge::kMessageTestSendSMRProcessMessage, answer.size());
    // If the copy fails, nothing is sent, just as with an incomplete record.
    if (!CopyToSharedMemory(builder, answer)) return;
    frame->SendProcessMessage(PID_RENDERER, builder->Build());
  } catch (const std::exception& e) {
    LOG(ERROR) << "Echo test shared-memory message failed: " << e.what();
  }
}

CefRefPtr<CefPermissionHandler> ClientHandler::GetPermissionHandler() {
  // Each call creates a new handler object.
  return new MediaPermissionHandler();
}

// The global qualifier calls the free function and not this member, which would call itself.
bool ClientHandler::ClearClipboard(bool unused) { return ::ClearClipboard(unused); }

void ClientHandler::DetectProcesses(std::string /*processes*/) {
  LOG(INFO) << "DetectProcesses - NOOP";
}

bool ClientHandler::OnBeforePopup(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                  int /*popup_id*/, const CefString& /*target_url*/,
                                  const CefString& /*target_frame_name*/,
                                  cef_window_open_disposition_t target_disposition,
                                  bool /*user_gesture*/, const CefPopupFeatures& /*popup_features*/,
                                  CefWindowInfo& /*window_info*/, CefRefPtr<CefClient>& /*client*/,
                                  CefBrowserSettings& /*settings*/,
                                  CefRefPtr<CefDictionaryValue>& /*extra_info*/,
                                  bool* /*no_javascript_access*/) {
  CEF_REQUIRE_UI_THREAD();
  // Every pop-up is refused. A picture-in-picture window would be the engine's own, which the
  // program cannot lock down: said so, since the page may wait for it.
  if (target_disposition == CEF_WOD_NEW_PICTURE_IN_PICTURE) {
    LOG(WARNING) << "Picture-in-picture window refused: the engine would make it outside the "
                    "lockdown";
  }
  return true;
}

void ClientHandler::OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    const CefString& url) {
  CEF_REQUIRE_UI_THREAD();
  // A system page stays the system's own while a frame shows it.
  if (browser && frame) {
    // Every frame is recorded, before the main-frame checks below, so pages in subframes are
    // tracked too.
    SetShownPage(browser->GetIdentifier(), frame->GetIdentifier().ToString(), frame->IsMain(),
                 url.ToString());
  }
  // Only changes of the main frame's address are checked against the allowed list.
  if (!frame || !frame->IsMain()) return;
  const std::string address = url.ToString();
  // The back/forward check runs before the allow check. An address reached by a history move
  // inside the page is sent back even if it is allowed.
  if (RefuseHistoryMoveInDocument(browser, frame, address)) return;
  if (IsAddressAllowed(address)) {
    // Stored per browser as the last allowed main-frame address, which RefuseHistoryMoveInDocument
    // loads again.
    if (browser) main_frame_addresses_[browser->GetIdentifier()] = address;
    NotifyAddress(url);
    return;
  }
  LOG(ERROR) << "On Address change, Invalid URL causing redirect: " << AddressForLog(address);
  // A disallowed address does more than get logged: the main frame's content is replaced by the
  // network-error page.
  LoadNetworkErrorAddress(frame);
}

bool ClientHandler::RefuseHistoryMoveInDocument(CefRefPtr<CefBrowser> browser,
                                                CefRefPtr<CefFrame> frame,
                                                const std::string& address) {
  // Returns true only when the visible entry came from back/forward, an earlier allowed address is
  // known for this browser, and it differs from the new one. Example: earlier X, history move to Y
  // loads X and returns true. For a browser's first address the map has no entry and the result is
  // false.
  CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
  CefRefPtr<CefNavigationEntry> entry = host ? host->GetVisibleNavigationEntry() : nullptr;
  if (!entry || !(entry->GetTransitionType() & TT_FORWARD_BACK_FLAG)) return false;
  // browser is not null here, because a null browser leaves entry null above.
  auto left = main_frame_addresses_.find(browser->GetIdentifier());
  if (left == main_frame_addresses_.end() || left->second == address) return false;
  LOG(WARNING) << "Back/forward inside the page refused: " << AddressForLog(address);
  frame->LoadURL(left->second);
  return true;
}

bool ClientHandler::OnOpenURLFromTab(CefRefPtr<CefBrowser> /*browser*/,
                                     CefRefPtr<CefFrame> /*frame*/, const CefString& target_url,
                                     cef_window_open_disposition_t target_disposition,
                                     bool /*user_gesture*/) {
  CEF_REQUIRE_UI_THREAD();
  // Only new foreground or background tabs are handled: they open a new root window with this
  // handler's controls and off-screen settings. Other dispositions return false and are left to
  // the engine.
  if (target_disposition != CEF_WOD_NEW_FOREGROUND_TAB &&
      target_disposition != CEF_WOD_NEW_BACKGROUND_TAB) {
    return false;
  }
  auto config = RootWindowConfigPtr(new RootWindowConfig());
  config->with_controls = with_controls_;
  config->with_osr = is_osr_;
  config->url = target_url.ToString();
  config->open_url = true;
  // Without a root-window manager the tab is still reported as handled, so nothing opens.
  if (RootWindowManager* manager = CurrentRootWindowManager())
    manager->CreateRootWindow(std::move(config));
  return true;
}

bool ClientHandler::GetAuthCredentials(CefRefPtr<CefBrowser> /*browser*/,
                                       const CefString& /*origin_url*/, bool /*is_proxy*/,
                                       const CefString& /*host*/, int /*port*/,
                                       const CefString& /*realm*/, const CefString& /*scheme*/,
                                       CefRefPtr<CefAuthCallback> /*callback*/) {
  CEF_REQUIRE_IO_THREAD();
  // Returning false cancels the authentication request, so no credentials are ever supplied.
  return false;
}

bool ClientHandler::OnCertificateError(CefRefPtr<CefBrowser> /*browser*/,
                                       cef_errorcode_t /*cert_error*/,
                                       const CefString& /*request_url*/,
                                       CefRefPtr<CefSSLInfo> /*ssl_info*/,
                                       CefRefPtr<CefCallback> /*callback*/) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "OnCertificateError";
  // Returning false cancels the request at once; the certificate error is only logged.
  return false;
}

bool ClientHandler::OnSelectClientCertificate(
    CefRefPtr<CefBrowser> /*browser*/, bool /*is_proxy*/, const CefString& /*host*/, int /*port*/,
    const CefX509CertificateList& certificates,
    CefRefPtr<CefSelectClientCertificateCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  // Without the switch, returning false leaves the choice to the engine's default handling.
  if (!command_line || !command_line->HasSwitch("ssl-client-certificate")) return false;
  const std::string wanted = command_line->GetSwitchValue("ssl-client-certificate").ToString();
  if (!wanted.empty()) {
    for (const CefRefPtr<CefX509Certificate>& certificate : certificates) {
      CefRefPtr<CefX509CertPrincipal> subject = certificate ? certificate->GetSubject() : nullptr;
      // Matched by exact subject display name; the first matching certificate in the list is
      // selected.
      if (subject && subject->GetDisplayName().ToString() == wanted) {
        callback->Select(certificate);
        return true;
      }
    }
  }
  // No name, or no certificate of that name: the connection goes on without one rather than
  // waiting for an answer that never comes.
  callback->Select(nullptr);
  return true;
}

bool ClientHandler::CanDownload(CefRefPtr<CefBrowser> /*browser*/, const CefString& /*url*/,
                                const CefString& /*request_method*/) {
  CEF_REQUIRE_UI_THREAD();
  // Every download is let through to OnBeforeDownload, which then blocks it.
  return true;
}

bool ClientHandler::OnBeforeDownload(CefRefPtr<CefBrowser> /*browser*/,
                                     CefRefPtr<CefDownloadItem> /*download_item*/,
                                     const CefString& suggested_name,
                                     CefRefPtr<CefBeforeDownloadCallback> /*callback*/) {
  CEF_REQUIRE_UI_THREAD();
  LOG(WARNING) << "Download blocked: " << suggested_name.ToString();
  // Handled here and never continued: the download does not start, whatever the engine's own
  // default handling would do.
  return true;
}

void ClientHandler::OnDownloadUpdated(CefRefPtr<CefBrowser> /*browser*/,
                                      CefRefPtr<CefDownloadItem> download_item,
                                      CefRefPtr<CefDownloadItemCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  LOG(WARNING) << "Download cancelled: " << download_item->GetFullPath().ToString();
  // Any download that still reports an update is cancelled at that update.
  callback->Cancel();
}

bool ClientHandler::OnRequestMediaAccessPermission(CefRefPtr<CefBrowser> /*browser*/,
                                                   CefRefPtr<CefFrame> /*frame*/,
                                                   const CefString& /*requesting_origin*/,
                                                   uint32_t requested_permissions,
                                                   CefRefPtr<CefMediaAccessCallback> callback) {
  CEF_REQUIRE_UI_THREAD();
  // When media handling is disabled, every request gets no permissions; otherwise every requested
  // permission is granted. Returning true tells the engine the request is handled without a
  // prompt.
  callback->Continue(media_handling_disabled_ ? static_cast<uint32_t>(CEF_MEDIA_PERMISSION_NONE)
                                             : requested_permissions);
  return true;
}

bool ClientHandler::OnShowPermissionPrompt(CefRefPtr<CefBrowser> /*browser*/,
                                           uint64_t /*prompt_id*/,
                                           const CefString& /*requesting_origin*/,
                                           uint32_t /*requested_permissions*/,
                                           CefRefPtr<CefPermissionPromptCallback> /*callback*/) {
  CEF_REQUIRE_UI_THREAD();
  // False leaves the prompt to the engine's default handling.
  return false;
}

void ClientHandler::OnProtocolExecution(CefRefPtr<CefBrowser> /*browser*/,
                                        CefRefPtr<CefFrame> /*frame*/,
                                        CefRefPtr<CefRequest> /*request*/,
                                        bool& allow_os_execution) {
  CEF_REQUIRE_IO_THREAD();
  // External protocol handlers are never launched, on any request.
  allow_os_execution = false;
}

void ClientHandler::OnBeforePopupAborted(CefRefPtr<CefBrowser> browser, int popup_id) {
  CEF_REQUIRE_UI_THREAD();
  // Does nothing when no root-window manager exists.
  if (RootWindowManager* manager = CurrentRootWindowManager())
    manager->AbortOrClosePopup(browser->GetIdentifier(), popup_id);
}

void ClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  const cef_runtime_style_t expected =
      use_alloy_style_ ? CEF_RUNTIME_STYLE_ALLOY : CEF_RUNTIME_STYLE_CHROME;
  const cef_runtime_style_t actual = host->GetRuntimeStyle();
  // A browser created in the runtime style this handler did not expect stops the process here.
  CHECK(actual == expected) << "runtime style " << actual << ", expected " << expected;

  BaseClientHandler::OnAfterCreated(browser);
  if (offline_) SetOfflineMode(browser, true);
  // Only the first browser created is kept; DoClose clears it.
  if (!first_browser_) first_browser_ = browser;

  // The start address is checked by host. Only a trusted host leads to the created notification
  // and the configuration callbacks. Otherwise the main frame shows an error page and the delegate
  // is not told of the browser here.
  if (IsTrustedHost(startup_url_)) {
    // Shown all the same, the start check being by host; but whatever it asks of the lockdown is
    // dropped, which would otherwise puzzle whoever reads the log.
    if (!MayChangeLockdownFromMainFrame(startup_url_)) {
      LOG(WARNING) << "Start page at " << AddressForLog(GetOrigin(startup_url_))
                   << " is not https: its page cannot change the lockdown";
    }
    // Accessibility is enabled only for the readiness check.
    host->SetAccessibilityState(GlobalSwitch("orvel-readiness") ? STATE_ENABLED : STATE_DISABLED);
    NotifyBrowserCreated(browser);
    OrvelConfiguration::Instance().FireCallbacks();
  } else {
    ShowNetworkErrorPage(browser->GetMainFrame(), GetOrigin(startup_url_),
                         kUntrustedStartUrlText);
  }
}

bool ClientHandler::DoClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  NotifyBrowserClosing(browser);
  first_browser_ = nullptr;
  // Only the page whose browser this is loses its log stream; the main page keeps it.
  if (std::shared_ptr<LogProxyAppender> appender = LogProxyAppender::FindRootAppender())
    appender->ReleaseBrowser(browser);
  // Returning false lets the close go on in the engine's usual way.
  return false;
}

void ClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // Per-browser state is dropped before the base class updates its count, and the delegate hears
  // of the close last.
  main_frame_addresses_.erase(browser->GetIdentifier());
  ForgetShownPages(browser->GetIdentifier());
  OnBeforePopupAborted(browser, -1);
  BaseClientHandler::OnBeforeClose(browser);
  NotifyBrowserClosed(browser);
}

void ClientHandler::OnTitleChange(CefRefPtr<CefBrowser> /*browser*/, const CefString& title) {
  CEF_REQUIRE_UI_THREAD();
  try {
    NotifyTitle(title);
  } catch (const std::exception& e) {
    LOG(ERROR) << "Title change not passed on: " << e.what();
  }
}

void ClientHandler::OnFaviconURLChange(CefRefPtr<CefBrowser> browser,
                                       const std::vector<CefString>& icon_urls) {
  CEF_REQUIRE_UI_THREAD();
  // Nothing is fetched unless favicon downloads are enabled.
  if (icon_urls.empty() || !download_favicon_images_) return;
  // The page names its icon: an address outside the allowed list is never asked for.
  const auto allowed = std::find_if(icon_urls.begin(), icon_urls.end(), [](const CefString& url) {
    if (IsAddressAllowed(url.ToString())) return true;
    LOG(WARNING) << "Favicon not fetched, address not allowed: " << AddressForLog(url.ToString());
    return false;
  });
  if (allowed == icon_urls.end()) return;
  try {
    // The reference bound into the callback keeps the handler alive until the download finishes.
    CefRefPtr<ClientHandler> self(this);
    // Requested as a favicon, at most 16 pixels, without bypassing the cache.
    browser->GetHost()->DownloadImage(
        *allowed, true, 16, false,
        new FaviconDownloadCallback(base::BindOnce(
            [](CefRefPtr<ClientHandler> self, CefRefPtr<CefImage> image) {
              self->NotifyFavicon(image);
            },
            self)));
  } catch (const std::exception& e) {
    LOG(ERROR) << "Favicon download not started: " << e.what();
  }
}

void ClientHandler::OnFullscreenModeChange(CefRefPtr<CefBrowser> /*browser*/, bool fullscreen) {
  CEF_REQUIRE_UI_THREAD();
  NotifyFullscreen(fullscreen);
}

bool ClientHandler::OnAutoResize(CefRefPtr<CefBrowser> /*browser*/, const CefSize& new_size) {
  CEF_REQUIRE_UI_THREAD();
  NotifyAutoResize(new_size);
  return true;
}

bool ClientHandler::OnCursorChange(CefRefPtr<CefBrowser> /*browser*/, CefCursorHandle /*cursor*/,
                                   cef_cursor_type_t /*type*/,
                                   const CefCursorInfo& /*custom_cursor_info*/) {
  CEF_REQUIRE_UI_THREAD();
  // True tells the engine the cursor change is handled, so while the switch is set the cursor
  // never changes.
  return mouse_cursor_change_disabled_;
}

bool ClientHandler::OnContentsBoundsChange(CefRefPtr<CefBrowser> /*browser*/,
                                           const CefRect& new_bounds) {
  CEF_REQUIRE_UI_THREAD();
  NotifyContentsBounds(new_bounds);
  return true;
}

bool ClientHandler::GetRootWindowScreenRect(CefRefPtr<CefBrowser> /*browser*/, CefRect& rect) {
  CEF_REQUIRE_UI_THREAD();
  // The delegate pointer is read once, so the null check and the call use the same value.
  ClientHandlerDelegate* delegate = delegate_;
  return delegate && delegate->GetRootWindowScreenRect(rect);
}

void ClientHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool is_loading,
                                         bool can_go_back, bool can_go_forward) {
  CEF_REQUIRE_UI_THREAD();
  // The base class's handling runs before the delegate is told of the new state.
  BaseClientHandler::OnLoadingStateChange(browser, is_loading, can_go_back, can_go_forward);
  NotifyLoadingState(is_loading, can_go_back, can_go_forward);
}

void ClientHandler::OnDocumentAvailableInMainFrame(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // Offline emulation is applied again for each new main-frame document, in addition to the once
  // after creation.
  if (offline_) SetOfflineMode(browser, true);
}

void ClientHandler::OnTakeFocus(CefRefPtr<CefBrowser> /*browser*/, bool next) {
  CEF_REQUIRE_UI_THREAD();
  NotifyTakeFocus(next);
}

bool ClientHandler::OnSetFocus(CefRefPtr<CefBrowser> browser, cef_focus_source_t source) {
  CEF_REQUIRE_UI_THREAD();
  // When the base class cancels focus, the delegate is not asked.
  if (BaseClientHandler::OnSetFocus(browser, source)) return true;
  ClientHandlerDelegate* delegate = delegate_;
  return delegate && delegate->OnSetFocus(source);
}

bool ClientHandler::OnPreKeyEvent(CefRefPtr<CefBrowser> /*browser*/, const CefKeyEvent& event,
                                  CefEventHandle /*os_event*/, bool* /*is_keyboard_shortcut*/) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "PreKeyEvent key code = " << std::hex << event.native_key_code
            << ", windows key code " << event.windows_key_code << ", unmodified_character "
            << static_cast<uint32_t>(event.unmodified_character);
  LOG(INFO) << "Key modifiers: "
            << " alt: " << ((event.modifiers & EVENTFLAG_ALT_DOWN) ? 1 : 0)
            << " command: " << ((event.modifiers & EVENTFLAG_COMMAND_DOWN) ? 1 : 0)
            << " control: " << ((event.modifiers & EVENTFLAG_CONTROL_DOWN) ? 1 : 0);
  return false;  // keys are filtered by the keyboard hook, not here
}

bool ClientHandler::OnDragEnter(CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefDragData> drag_data,
                                cef_drag_operations_mask_t mask) {
  CEF_REQUIRE_UI_THREAD();
  // Links dragged into the window would navigate it.
  return (mask & DRAG_OPERATION_LINK) && !drag_data->IsFragment();
}

void ClientHandler::OnDraggableRegionsChanged(CefRefPtr<CefBrowser> /*browser*/,
                                              CefRefPtr<CefFrame> /*frame*/,
                                              const std::vector<CefDraggableRegion>& regions) {
  CEF_REQUIRE_UI_THREAD();
  NotifyDraggableRegions(regions);
}

template <class Notify>
void ClientHandler::OnMainThread(Notify notify) {
  // Can be called from any thread. Off the main loop it posts a closure that calls this method
  // again there, and that second call takes the direct branch. Without a main message loop, notify
  // runs on the calling thread.
  MainMessageLoop* loop = MainMessageLoop::Get();
  if (loop && !loop->RunsTasksOnCurrentThread()) {
    // The closure holds the handler until it has run.
    CefRefPtr<ClientHandler> self(this);
    loop->PostClosure(base::OnceClosure(
        [self, notify = std::move(notify)]() mutable { self->OnMainThread(std::move(notify)); }));
    return;
  }
  // The delegate is read when the call runs, not when it was posted, so a detach in between drops
  // the call.
  if (ClientHandlerDelegate* delegate = delegate_) notify(delegate);
}

void ClientHandler::NotifyBrowserCreated(CefRefPtr<CefBrowser> browser) {
  OnMainThread([browser](ClientHandlerDelegate* d) { d->OnBrowserCreated(browser); });
}

void ClientHandler::NotifyBrowserClosing(CefRefPtr<CefBrowser> browser) {
  OnMainThread([browser](ClientHandlerDelegate* d) { d->OnBrowserClosing(browser); });
}

void ClientHandler::NotifyBrowserClosed(CefRefPtr<CefBrowser> browser) {
  OnMainThread([browser](ClientHandlerDelegate* d) { d->OnBrowserClosed(browser); });
}

void ClientHandler::NotifyAddress(const CefString& url) {
  OnMainThread([url = url.ToString()](ClientHandlerDelegate* d) { d->OnSetAddress(url); });
}

void ClientHandler::NotifyTitle(const CefString& title) {
  OnMainThread([title = title.ToString()](ClientHandlerDelegate* d) { d->OnSetTitle(title); });
}

void ClientHandler::NotifyFavicon(CefRefPtr<CefImage> image) {
  OnMainThread([image](ClientHandlerDelegate* d) { d->OnSetFavicon(image); });
}

void ClientHandler::NotifyFullscreen(bool fullscreen) {
  OnMainThread([fullscreen](ClientHandlerDelegate* d) { d->OnSetFullscreen(fullscreen); });
}

void ClientHandler::NotifyAutoResize(const CefSize& new_size) {
  OnMainThread([new_size](ClientHandlerDelegate* d) { d->OnAutoResize(new_size); });
}

void ClientHandler::NotifyContentsBounds(const CefRect& new_bounds) {
  OnMainThread([new_bounds](ClientHandlerDelegate* d) { d->OnContentsBounds(new_bounds); });
}

void ClientHandler::NotifyLoadingState(bool is_loading, bool can_go_back, bool can_go_forward) {
  OnMainThread([=](ClientHandlerDelegate* d) {
    d->OnSetLoadingState(is_loading, can_go_back, can_go_forward);
  });
}

void ClientHandler::NotifyDraggableRegions(const std::vector<CefDraggableRegion>& regions) {
  OnMainThread([regions](ClientHandlerDelegate* d) { d->OnSetDraggableRegions(regions); });
}

void ClientHandler::NotifyTakeFocus(bool next) {
  OnMainThread([next](ClientHandlerDelegate* d) { d->OnTakeFocus(next); });
}

}  // namespace client
