// The client handler's answers to failed loads and to renderer processes that ended.
#include <string>

#include "client/client_handler.h"
#include "client/client_util.h"
#include "client/network_error_page.h"
#include "common/text_util.h"
#include "config/log_redaction.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace client {

namespace {

// Eight characters long, matching the size check in OnLoadError.
constexpr char kIgnoredSchemePrefix[] = "spotify:";
constexpr char kCrashPage[] = "chrome://crash";

}  // namespace

void ClientHandler::OnLoadError(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> frame,
                                cef_errorcode_t error_code, const CefString& /*error_text*/,
                                const CefString& failed_url) {
  CEF_REQUIRE_UI_THREAD();
  // Aborted loads get no error page.
  if (error_code == ERR_ABORTED) return;
  if (error_code == ERR_UNKNOWN_URL_SCHEME) {
    const std::string current = frame->GetURL().ToString();
    // The frame keeps its page when it already shows an address under the ignored prefix; any
    // other unknown-scheme failure falls through to the error page.
    if (current.size() >= 8 && current.rfind(kIgnoredSchemePrefix, 0) == 0) return;
  }

  const std::string failed = failed_url.ToString();
  OrvelConfiguration& config = OrvelConfiguration::Instance();
  const std::string loader_url = config.GetLoaderUrl();
  if (failed == loader_url) {
    const std::string startup_url = config.GetString("startupUrl");
    // Falling back needs a configured base address and a cached start address other than the
    // failed one, so a start address equal to the loader address is not retried forever.
    if (!config.GetString("baseUrl").empty() && !startup_url.empty() && failed != startup_url) {
      LOG(ERROR) << "LUMBRA Loader contact FAILED. Using Cached StartupURL: "
                 << AddressForLog(startup_url);
      frame->LoadURL(startup_url);
      return;
    }
  }
  // The page gets the error's name followed by its number in parentheses.
  ShowNetworkErrorPage(frame, failed,
                       NetErrorToString(error_code) + " (" + std::to_string(error_code) + ")");
}

void ClientHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                              cef_termination_status_t status, int error_code,
                                              const CefString& error_string) {
  CEF_REQUIRE_UI_THREAD();
  BaseClientHandler::OnRenderProcessTerminated(browser, status, error_code, error_string);
  LOG(ERROR) << "Render process terminated with status " << TerminationStatusToString(status)
             << " (" << error_string.ToString() << ")";
  // There is nothing to reload without a start address, and reloading the crash page would end the
  // renderer again.
  if (startup_url_.empty() || startup_url_ == kCrashPage) return;

  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  if (!frame) return;
  const std::string current = ToLower(frame->GetURL().ToString());
  // Nothing shown means nothing to replace; the prefix test below compares case-insensitively.
  if (current.empty()) return;
  // The page that brought the renderer down is not loaded again.
  if (current.rfind(ToLower(startup_url_), 0) == 0) return;
  frame->LoadURL(startup_url_);
}

}  // namespace client
