/*
 * Routes process messages from renderer pages on the UI thread. DispatchPageMessage removes the
 * sender's address, checks that the sender may send the message, then hands it to Dispatch, which
 * picks a handler by message name; "event" messages go on to OnEvent, which picks one by event
 * name. Handlers apply page configuration, switch the permissive mode, post process scans to the
 * file thread, and answer the page by running scripts in its browser's main frame. RunUpdateStep
 * runs the updater and, depending on its result, loads an error page or shows the window captioned
 * and maximized.
 */
#include "bridge/browser_message_dispatcher.h"

#include <exception>
#include <memory>
#include <sstream>
#include <string>

#include "bridge/orvel_update_win.h"
#include "bridge/page_message_trust.h"
#include "bridge/page_text_log.h"
#include "bridge/platform_info_win.h"
#include "common/page_bridge.h"
#include "config/lockdown_delegate.h"
#include "common/url_origin.h"
#include "config/log_proxy_appender.h"
#include "config/log_redaction.h"
#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "lockdown/orvel_process_detector.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/win/windows.h"

namespace client {

namespace {

// The reasons handed to GetNetworkErrorUrl when RunUpdateStep's download or its update process
// fails.
constexpr char kUpdateDownloadFailed[] = "upgrade_download_failed";
constexpr char kUpdateProcessFailed[] = "upgrade_process_failed";

// Argument `index` as text: the empty text when it is missing or not a string.
std::string StringArgument(CefRefPtr<CefListValue> arguments, size_t index) {
  // A null list, an index past the end and a non-string value all give "", so a caller cannot tell
  // a missing argument from an empty one. For example, an event sent with only its name has the
  // payload "".
  if (!arguments || index >= arguments->GetSize() || arguments->GetType(index) != VTYPE_STRING)
    return "";
  return arguments->GetString(index).ToString();
}

// Runs an answer in the browser's main frame; a browser without one gets nothing.
void RunInMainFrame(CefRefPtr<CefBrowser> browser, const std::string& script) {
  // With a null browser or no main frame, the script is dropped after a warning, and the caller is
  // not told.
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!frame) {
    LOG(WARNING) << "No main frame for the page's answer";
    return;
  }
  frame->ExecuteJavaScript(script, "", 0);
}

// Applies a configuration text from the page. False (logged without the text) when it does not
// parse; the configuration is then unchanged.
bool ApplyPageConfiguration(const std::string& text) {
  // Any exception from SetFromJson is caught here. Only the text's size and the error go to the
  // log, never the page's text itself.
  try {
    OrvelConfiguration::Instance().SetFromJson(text, false);
    return true;
  } catch (const std::exception& e) {
    LOG(ERROR) << "Configuration text from the page not applied (" << text.size()
               << " bytes): " << e.what();
  }
  return false;
}

// The current thread's id in hex, for the quit log line.
std::string ThreadIdHex() {
  std::ostringstream id;
  id << std::hex << GetCurrentThreadId();
  return id.str();
}

// The exit code stays 0 unless the first argument is an int. Any other type is logged by its type
// number and then ignored, so a string "3" quits with 0.
void OnQuitMessage(PageMessageClient& client, CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefListValue> arguments) {
  LOG(INFO) << "Quit message executing";
  int exit_code = 0;
  if (arguments && arguments->GetSize() > 0) {
    LOG(WARNING) << "Exit code type [" << static_cast<int>(arguments->GetType(0)) << "]";
    if (arguments->GetType(0) == VTYPE_INT) exit_code = arguments->GetInt(0);
  }
  LOG(INFO) << "Exit code [" << exit_code << "]";
  LOG(ERROR) << "Quitting process " << GetCurrentProcessId() << ", thread " << ThreadIdHex();
  client.CloseAllOnQuit(browser, exit_code);
}

// False only when there is not exactly one argument. A non-string argument becomes "", and true is
// still returned when that text fails to apply.
bool OnSecurityUpdate(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments) {
  if (!arguments || arguments->GetSize() != 1) return false;
  const std::string text = StringArgument(arguments, 0);
  LOG(INFO) << "Client handler parsing JSON: " << ConfigTextForLog(text);
  // The page hears that its details were taken only when they were.
  if (ApplyPageConfiguration(text)) RunInMainFrame(browser, PageBridge::SecurityDetailsBTScript());
  return true;
}

// When a root appender exists, it is given this browser and flushed before the page is told to
// send its logs. The page script runs either way.
void OnSendLogs(CefRefPtr<CefBrowser> browser) {
  if (std::shared_ptr<LogProxyAppender> appender = LogProxyAppender::FindRootAppender()) {
    appender->SetBrowser(browser);
    appender->Flush();
  }
  RunInMainFrame(browser, PageBridge::DoSendLogsScript());
}

// The payload is applied before UpdateConfig is given the same text. A payload that fails to parse
// skips both UpdateConfig and the page's done answer.
void OnUpdateConfig(CefRefPtr<CefBrowser> browser, const std::string& payload) {
  LOG(INFO) << "Got update config JSON: " << ConfigTextForLog(payload);
  if (!ApplyPageConfiguration(payload)) return;
  OrvelConfiguration::Instance().UpdateConfig(payload);
  RunInMainFrame(browser, PageBridge::UpdateConfigDoneScript());
}

// The always-scan is posted to the file thread, so it runs after this handler and the dispatch
// have returned.
void OnProcessList(const std::string& payload) {
  LOG(INFO) << "processList: " << PayloadForLog(payload);
  // A list that does not parse keeps the lists as they were; nothing is scanned for it.
  if (!ProcessDetector::SetProcessList(payload)) return;
  CefPostTask(TID_FILE_USER_VISIBLE, base::BindOnce(&DetectAlwaysTask));
}

// Reading the flag before and after lets a parse failure or an unchanged value end here with no
// side effects. When the flag turns off, for example, capture affinity is set to true and a
// standard-mode scan is posted.
void OnMode(const std::string& payload) {
  LOG(INFO) << "mode: " << PayloadForLog(payload);
  PermissiveMode* flag = PermissiveModeFlag();
  const bool before = ReadFlag(flag);
  try {
    ParseModeMessage(flag, payload);
  } catch (const std::exception& e) {
    LOG(ERROR) << "Mode text from the page not applied (" << payload.size()
               << " bytes): " << e.what();
    return;
  }
  const bool after = ReadFlag(flag);
  if (after == before) return;
  if (LockdownDelegate* delegate = OrvelConfiguration::Instance().GetDelegate())
    delegate->SetCaptureAffinity(!after);
  if (!after) CefPostTask(TID_FILE_USER_VISIBLE, base::BindOnce(&DetectStandardModeTask));
}

// The event name is argument 0 and the payload is argument 1 ("" when absent). The results vary:
// clear-cache, test-exit, process-list and mode act but still return false, as do unknown names.
bool OnEvent(PageMessageClient& client, CefRefPtr<CefBrowser> browser,
             CefRefPtr<CefListValue> arguments) {
  if (!arguments || arguments->GetSize() == 0) {
    LOG(WARNING) << "event with no name";
    return false;
  }
  const std::string name = StringArgument(arguments, 0);
  const std::string payload = StringArgument(arguments, 1);
  LOG(INFO) << "event_name:" << name;

  if (name == PageBridge::kEventReadinessPass) {
    LOG(INFO) << "Readiness Check OK";
    return true;
  }
  if (name == PageBridge::kEventReadinessFail) {
    LOG(WARNING) << "Readiness Check Fail, reason = " << payload;
    // This is a substring search of the failure reason. The client updates only when the
    // "autoUpdate" permission allows it.
    if (payload.find(PageBridge::kReasonClientOutOfDate) != std::string::npos) {
      LOG(ERROR) << "Readiness Check Fail, client out of date";
      if (OrvelConfiguration::GetPermission("autoUpdate")) client.UpdateClient();
    }
    return true;
  }
  if (name == PageBridge::kEventClearCache) {
    client.ClearClipboard(false);
    return false;
  }
  if (name == PageBridge::kEventSendLogs) {
    OnSendLogs(browser);
    return true;
  }
  if (name == PageBridge::kEventDoSendLogs) return true;
  if (name == PageBridge::kEventTestExit) {
    LOG(INFO) << "Got test exit event, clearing cache";
    // The valid URL prefixes are emptied first, then the clipboard is cleared.
    OrvelConfiguration::Instance().SetValidUrlPrefixes({});
    client.ClearClipboard(false);
    return false;
  }
  if (name == PageBridge::kEventUpdateConfig) {
    OnUpdateConfig(browser, payload);
    return true;
  }
  if (name == PageBridge::kEventQuit) {
    LOG(INFO) << "Received quit message from MARULO, exiting...";
    client.CloseAllOnQuit(browser, 0);
    return true;
  }
  if (name == PageBridge::kEventProcessList) {
    OnProcessList(payload);
    return false;
  }
  if (name == PageBridge::kEventMode) {
    OnMode(payload);
    return false;
  }
  LOG(WARNING) << "unrecognized event, name = " << name;
  return false;
}

// A null frame is logged as a sub-frame.
std::string FrameForLog(CefRefPtr<CefFrame> frame) {
  return frame && frame->IsMain() ? "the main frame" : "a sub-frame";
}

// The message as the page's script made it, without the sender's address that the natives put
// after its arguments; the address goes to `address`. A message of the natives without a
// well-formed address is null, with a warning (the address itself is not logged). A message that
// carries no address (configuration for a new page, focus, echoes, names outside the protocol)
// comes back as it is, with `address` empty.
CefRefPtr<CefProcessMessage> TakeSenderAddress(CefRefPtr<CefFrame> frame,
                                               CefRefPtr<CefProcessMessage> message,
                                               std::string& address) {
  // The name is read from the message as received, for use in the checks and in warnings.
  const std::string name = message->GetName().ToString();
  CefRefPtr<CefProcessMessage> sent = PageBridge::WithoutSenderAddress(message, address);
  const char* fault = nullptr;
  if (!sent) {
    fault = "it names no sending page";
  } else if (PageBridge::CarriesSenderAddress(name) && !IsWellFormedSenderAddress(address)) {
    fault = "its sending page's address is malformed";
  }
  if (fault) {
    // The address is cleared on a fault, so no part of a rejected address reaches the caller.
    address.clear();
    LOG(WARNING) << "Dropped page message " << name << " from " << FrameForLog(frame) << ": "
                 << fault;
    return nullptr;
  }
  return sent;
}

// False, with a warning that names the event and the sending page's origin, when the message
// changes the lockdown and its sender may not do that. The sender is the frame the message came
// through and the page at `address` that sent it (empty: unknown, never trusted).
bool FromAllowedSender(CefRefPtr<CefFrame> frame, CefRefPtr<CefProcessMessage> message,
                       const std::string& address) {
  const std::string name = message->GetName().ToString();
  // An event name is extracted only for event messages, so trust is judged per event; any other
  // message is judged by its name alone.
  const std::string event =
      name == PageBridge::kMessageEvent ? StringArgument(message->GetArgumentList(), 0) : "";
  // A null frame counts as not the main frame.
  const PageMessageSender sender = SenderAt(frame && frame->IsMain(), address);
  if (AcceptPageMessage(name, event, sender)) return true;
  // The warning logs only the origin of the sender's address, never the full address.
  LOG(WARNING) << "Dropped page " << (event.empty() ? "message " + name : "event " + event)
               << " from " << FrameForLog(frame) << " at "
               << (address.empty() ? std::string("an unknown page")
                                   : AddressForLog(GetOrigin(address)))
               << ": only the main frame of a trusted page changes the lockdown";
  return false;
}

// Names are matched in order, and a name outside this list returns false.
bool Dispatch(PageMessageClient& client, CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
              CefProcessId source_process, CefRefPtr<CefProcessMessage> message,
              int64_t arrival_time) {
  const std::string name = message->GetName().ToString();
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();

  if (name == PageBridge::kMessageFocusedNodeChanged) {
    // Only a bool true as the first argument sets the focus flag; any other argument, or none,
    // clears it.
    client.SetFocusOnEditableField(arguments && arguments->GetSize() > 0 &&
                                   arguments->GetType(0) == VTYPE_BOOL && arguments->GetBool(0));
    return true;
  }
  if (name == PageBridge::kMessageTestSendProcessMessage) {
    client.EchoTestProcessMessage(frame, message, arrival_time);
    return true;
  }
  if (name == PageBridge::kMessageTestSendSMRProcessMessage) {
    client.EchoTestSharedMemoryMessage(frame, message, arrival_time);
    return true;
  }
  if (name == PageBridge::kMessageGetConfiguration) {
    CefRefPtr<CefProcessMessage> answer =
        CefProcessMessage::Create(PageBridge::kMessageSetConfiguration);
    // The answer carries the configuration's raw text. It is sent to the asking process through
    // the main frame, whichever frame asked. Without a browser or main frame, nothing is sent, yet
    // true is returned.
    answer->GetArgumentList()->SetString(0, OrvelConfiguration::Instance().GetRawText());
    if (CefRefPtr<CefFrame> main_frame = browser ? browser->GetMainFrame() : nullptr)
      main_frame->SendProcessMessage(source_process, answer);
    return true;
  }
  if (name == PageBridge::kMessageQuit) {
    OnQuitMessage(client, browser, arguments);
    return true;
  }
  if (name == PageBridge::kMessageSecurityUpdate) return OnSecurityUpdate(browser, arguments);
  if (name == PageBridge::kMessageSendPlatformInfo) {
    RunInMainFrame(browser, PageBridge::PlatformInfoResponseScript(GetPlatformInfoJson()));
    return true;
  }
  if (name == PageBridge::kMessageEvent) return OnEvent(client, browser, arguments);
  return false;
}

}  // namespace

bool DispatchPageMessage(PageMessageClient& client, CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame, CefProcessId source_process,
                         CefRefPtr<CefProcessMessage> message, int64_t arrival_time) {
  // Handlers touch the configuration, the mode flag and the browser, so this must run on the UI
  // thread.
  CEF_REQUIRE_UI_THREAD();
  if (!message) return false;
  try {
    std::string address;
    // The address is stripped before the trust check, and the trust check comes before dispatch. A
    // message stopped at either step returns false without reaching any handler.
    CefRefPtr<CefProcessMessage> sent = TakeSenderAddress(frame, message, address);
    if (!sent || !FromAllowedSender(frame, sent, address)) return false;
    return Dispatch(client, browser, frame, source_process, sent, arrival_time);
  } catch (const std::exception& e) {
    LOG(ERROR) << "Page message " << message->GetName().ToString() << " failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "Page message " << message->GetName().ToString() << " failed";
  }
  return false;
}

void RunUpdateStep(Updater* updater, CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // With a null updater or browser, nothing happens.
  if (!browser || !updater) return;
  OrvelConfiguration& configuration = OrvelConfiguration::Instance();
  const std::string file = configuration.GetString("updateFile");
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  // The file to update from is read from the configuration's "updateFile" setting.
  const int result = updater->Update(file);
  // A failed or incomplete download, or a failed update process, loads an error page when a main
  // frame exists. Any other result is treated as an update that started.
  if (result == UPDATER_DOWNLOAD_FAILED || result == UPDATER_DOWNLOAD_INCOMPLETE) {
    if (frame) frame->LoadURL(configuration.GetNetworkErrorUrl(kUpdateDownloadFailed));
  } else if (result == UPDATER_PROCESS_FAILED) {
    if (frame) frame->LoadURL(configuration.GetNetworkErrorUrl(kUpdateProcessFailed));
  } else {
    LOG(INFO) << "Update Initiated - Setting Externally Closable State";
    if (LockdownDelegate* delegate = configuration.GetDelegate()) delegate->ShowCaptionedMaximized();
  }
}

}  // namespace client
