/*
 * Carries the page script's native calls, in a renderer process, to the browser process. Execute
 * dispatches on the native function's name: the event, quit, platform-info and security calls
 * become process messages sent through SendToBrowser, which appends the calling document's
 * address. Configuration texts are also applied to the renderer's own configuration copy before
 * sending, and the bounce call runs a page event back in the main frame through trigger. setup
 * must run once so that the page script is registered with this handler.
 */
#include "bridge/trigger_handler.h"

#include <exception>
#include <sstream>

#include "bridge/app_code.h"
#include "bridge/page_log_sender.h"
#include "bridge/page_text_log.h"
#include "bridge/v8_argument_transfer.h"
#include "common/page_bridge.h"
#include "config/orvel_configuration.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_process_message.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/win/windows.h"

using client::PageBridge;

namespace {

CefRefPtr<CefBrowser> CurrentBrowser() {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  // Null when no script context is current, as outside a native call.
  return context ? context->GetBrowser() : nullptr;
}

// Sends through the frame of the calling script, with the address of that script's document after
// the page's arguments, so that the browser knows which frame and which page asked (it takes what
// changes the lockdown only from the main frame of a trusted page, judged by the page that sent
// it: the frame may show another page by the time the browser reads the message). The address is
// the renderer's own, never one the page passed. A context without a frame sends nothing.
void SendToBrowser(CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefFrame> frame = context ? context->GetFrame() : nullptr;
  if (!frame) {
    LOG(ERROR) << "no calling frame for process message " << message->GetName().ToString();
    return;
  }
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  // Stored at the index equal to the current size, so it always lands after the page's arguments:
  // with two page arguments the address goes at index 2.
  arguments->SetString(arguments->GetSize(), frame->GetURL());
  frame->SendProcessMessage(PID_BROWSER, message);
}

// The page's configuration text applied to the renderer's copy. A text that does not parse
// leaves the copy as it was; it is not logged here (the store logs it masked).
void ApplyConfigurationText(const std::string& text) {
  try {
    // Exceptions from the store are caught here, so a bad text cannot end the native call.
    OrvelConfiguration::Instance().SetFromJson(text, false);
  } catch (const std::exception& e) {
    // Only the size is logged, never the text itself.
    LOG(ERROR) << "configuration text from the page not applied (" << text.size()
               << " bytes): " << e.what();
  }
}

std::string StringArgument(const CefV8ValueList& arguments, size_t index) {
  // Missing, null and non-string arguments all give an empty string, so callers need no separate
  // check.
  if (index >= arguments.size() || !arguments[index] || !arguments[index]->IsString()) return "";
  return arguments[index]->GetStringValue();
}

}  // namespace

bool TriggerHandler::Execute(const CefString& name, CefRefPtr<CefV8Value>,
                             const CefV8ValueList& arguments, CefRefPtr<CefV8Value>&,
                             CefString& exception) {
  CEF_REQUIRE_RENDERER_THREAD();
  try {
    const std::string native = name.ToString();
    LOG(INFO) << "into execute of " << native << " with arguments size " << arguments.size();
    if (native == PageBridge::kNativeOnEvent) return OnEvent(arguments, exception);
    if (native == PageBridge::kNativeQuit) return Quit(arguments);
    // Sends nothing to the browser; fires the bounce page event in the main frame with the first
    // argument as its payload.
    if (native == PageBridge::kNativeCastle) {
      trigger(PageBridge::kPageEventBounce, StringArgument(arguments, 0));
      return true;
    }
    if (native == PageBridge::kNativeSendPlatformInfo) return SendPlatformInfo();
    if (native == PageBridge::kNativeParseSecurityDetails) {
      return ParseSecurityDetails(arguments, exception);
    }
    // An unknown name raises an exception in the page; returning true tells the engine the call
    // was handled, so that exception is thrown.
    exception = PageBridge::kInvalidArguments;
    return true;
  } catch (const std::exception& e) {
    LOG(ERROR) << "native " << name.ToString() << " failed: " << e.what();
  } catch (...) {
    LOG(ERROR) << "native " << name.ToString() << " failed";
  }
  // Reached only after a caught exception; the page gets undefined and no exception is set.
  return true;
}

bool TriggerHandler::OnEvent(const CefV8ValueList& arguments, CefString& exception) {
  const size_t count = arguments.size();
  // The first argument names the event; a second, when given, is its payload.
  if ((count != 1 && count != 2) || !arguments[0] || !arguments[0]->IsString()) {
    LOG(ERROR) << "Cannot understand this onEvent call with " << count << " arguments";
    DumpV8Arguments(arguments);
    exception = PageBridge::kInvalidArguments;
    return true;
  }
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefBrowser> browser = context ? context->GetBrowser() : nullptr;
  if (!browser) return false;

  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(PageBridge::kMessageEvent);
  // Converted before the event-specific work, so the message carries every argument the page gave.
  TransferV8Arguments(arguments, message);
  LOG(INFO) << "Sending event with " << message->GetArgumentList()->GetSize() << " arguments";

  const std::string event = arguments[0]->GetStringValue();
  if (event == PageBridge::kEventUpdateConfig) {
    const std::string text = StringArgument(arguments, 1);
    LOG(INFO) << "Updating JSON Config from bridge with: " << client::ConfigTextForLog(text);
    // Applied in the renderer before the message leaves, so the renderer's copy changes whatever
    // the browser process does with the message.
    ApplyConfigurationText(text);
  } else if (event == PageBridge::kEventDoSendLogs) {
    SendLogsToPage(context);
  }
  // Sent for every event, including the two also handled locally above.
  SendToBrowser(message);
  return true;
}

bool TriggerHandler::Quit(const CefV8ValueList& arguments) {
  std::ostringstream thread;
  thread << std::hex << GetCurrentThreadId();
  LOG(INFO) << "handling command to quit message loop per orders in process "
            << GetCurrentProcessId() << ", thread=" << thread.str();
  CefRefPtr<CefBrowser> browser = CurrentBrowser();
  if (!browser) return false;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(PageBridge::kMessageQuit);
  TransferV8Arguments(arguments, message);
  LOG(INFO) << "Sending quit event, arglist size=" << message->GetArgumentList()->GetSize();
  SendToBrowser(message);
  return true;
}

bool TriggerHandler::SendPlatformInfo() {
  CefRefPtr<CefBrowser> browser = CurrentBrowser();
  if (!browser) return false;
  // Carries no page arguments, so SendToBrowser puts the document's address at index 0.
  SendToBrowser(CefProcessMessage::Create(PageBridge::kMessageSendPlatformInfo));
  return true;
}

bool TriggerHandler::ParseSecurityDetails(const CefV8ValueList& arguments, CefString& exception) {
  // Exactly one string argument, the configuration text.
  if (arguments.size() != 1 || !arguments[0] || !arguments[0]->IsString()) {
    exception = PageBridge::kInvalidArguments;
    return true;
  }
  LOG(INFO) << "Parsing security details from web application.";
  CefRefPtr<CefBrowser> browser = CurrentBrowser();
  if (!browser) return false;
  const std::string text = arguments[0]->GetStringValue();
  ApplyConfigurationText(text);
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(PageBridge::kMessageSecurityUpdate);
  // The text goes at index 0 and the document's address at index 1.
  message->GetArgumentList()->SetString(0, text);
  SendToBrowser(message);
  return true;
}

bool TriggerHandler::trigger(const std::string& event, const std::string& payload) {
  LOG(INFO) << "In trigger aka emit(" << event << ")";
  const std::string script = PageBridge::SendEventScript(event, payload);
  LOG(INFO) << "About to execute " << script;
  CefRefPtr<CefBrowser> browser = CurrentBrowser();
  LOG(INFO) << "browser is " << (browser ? std::to_string(browser->GetIdentifier()) : "none");
  if (!browser) return true;
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  LOG(INFO) << "frame is " << (frame ? frame->GetIdentifier().ToString() : "none");
  // Runs in the main frame even when a subframe made the call; the frame's own address serves as
  // the script address, with 0 as the start line.
  if (frame) frame->ExecuteJavaScript(script, frame->GetURL(), 0);
  return true;
}

void TriggerHandler::setup() {
  LOG(INFO) << "Entering TriggerHandler::setup";
  // The script is built from the embedded bytes with their explicit size, so they need no
  // terminating null.
  if (!CefRegisterExtension(PageBridge::kExtensionName,
                            std::string(client::app_code, client::app_code_size), this)) {
    LOG(WARNING) << "failed to register ORVEL_nativeClient";
  }
}
