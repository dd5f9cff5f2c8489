#include "app/bridge_watcher.h"

#include "app/run_timeline.h"
#include "common/page_bridge.h"
#include "platform/cef/cef_browser_host.h"

namespace bootstrap {

void BridgeWatcher::Report() {
  CefRefPtr<CefBrowser> found = CefBrowserHost::GetBrowserByIdentifier(browser_id_);
  if (!found) return;
  auto* browser = static_cast<cef_sim::SimBrowser*>(found.get());
  CefRefPtr<cef_sim::SimFrame> frame = browser->main_frame();
  // A message is recorded as received once the browser has handled it, after the answers it
  // ran; the answers are told one report later, after the message that caused them.
  const auto scripts = scripts_seen_;
  const auto sent = sent_seen_;
  if (frame) {
    scripts_seen_ = frame->executed_scripts();
    sent_seen_ = frame->sent_messages();
  }
  const auto received = browser->received_messages();
  for (; received_ < received.size(); ++received_) {
    const std::string text = Describe(received[received_].message);
    if (text.rfind("event(DoSendLogs", 0) == 0) logs_done_ = true;
    Timeline("bridge: page -> browser  " + text);
  }
  for (; sent_ < sent.size(); ++sent_) {
    const std::string name = sent[sent_].message->GetName().ToString();
    if (name == "AddLogAppender") {
      ++log_records_;
      continue;
    }
    Timeline("bridge: browser -> page  " + name +
             (name == "SetOrvelConfiguration" ? " (the configuration text)" : ""));
  }
  for (; scripts_ < scripts.size(); ++scripts_) {
    const std::string& code = scripts[scripts_].code;
    if (code.find("DoSendLogs") != std::string::npos) {
      Timeline("bridge: browser -> page  " + std::to_string(log_records_) +
               " log record(s) (AddLogAppender), then the script " + code);
    } else {
      Timeline("bridge: browser -> page  script " + Short(code));
    }
  }
}

std::string BridgeWatcher::Describe(CefRefPtr<CefProcessMessage> message) {
  // As the page's script made it: the browser reads the sender's address apart from the call.
  std::string sender;
  if (CefRefPtr<CefProcessMessage> made = client::PageBridge::WithoutSenderAddress(message, sender))
    message = made;
  std::string text = message->GetName().ToString();
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  text += "(";
  for (size_t i = 0; i < args->GetSize(); ++i) {
    if (i) text += ", ";
    switch (args->GetType(i)) {
      case VTYPE_STRING: text += Short(args->GetString(i).ToString()); break;
      case VTYPE_INT: text += std::to_string(args->GetInt(i)); break;
      case VTYPE_BOOL: text += args->GetBool(i) ? "true" : "false"; break;
      case VTYPE_NULL: text += "null"; break;
      default: text += "?"; break;
    }
  }
  return text + ")";
}

}  // namespace bootstrap
