/*
 * Implements the bridge protocol between page, renderer and browser. It strips the sender's
 * address from those messages that carry one, and builds the fixed script texts run in pages,
 * escaping every caller-supplied text before it is placed inside a JavaScript string.
 */
#include "common/page_bridge.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "common/text_util.h"

namespace client {

bool PageBridge::CarriesSenderAddress(std::string_view message) {
  return message == kMessageEvent || message == kMessageQuit ||
         message == kMessageSendPlatformInfo || message == kMessageSecurityUpdate;
}

CefRefPtr<CefProcessMessage> PageBridge::WithoutSenderAddress(CefRefPtr<CefProcessMessage> message,
                                                              std::string& address) {
  address.clear();
  // Other messages pass through untouched.
  if (!CarriesSenderAddress(message->GetName().ToString())) return message;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  const size_t size = arguments ? arguments->GetSize() : 0;
  // A message with no arguments, or whose last argument is not a string, is refused.
  if (size == 0 || arguments->GetType(size - 1) != VTYPE_STRING) return nullptr;
  address = arguments->GetString(size - 1).ToString();
  CefRefPtr<CefProcessMessage> made = message->Copy();
  made->GetArgumentList()->Remove(size - 1);
  return made;
}

std::string PageBridge::SecurityDetailsBTScript() {
  return "ORVEL.eventBridge.receiver.emit('SecurityDetailsBT', null);";
}

std::string PageBridge::PlatformInfoResponseScript(const std::string& platform_info_json) {
  return "ORVEL.eventBridge.receiver.emit('PlatformInfoResponse', JSON.stringify(" +
         platform_info_json + "));";
}

std::string PageBridge::UpdateConfigDoneScript() {
  return "ORVEL.eventBridge.receiver.emit('UpdateConfigDone', {});";
}

std::string PageBridge::LogMessageScript(const std::string& level, const std::string& line) {
  // For example, "done \r\n" becomes "done".
  const std::string trimmed = boost::algorithm::trim_right_copy_if(line, boost::is_any_of(" \r\n"));
  return "ORVEL.eventBridge.receiver.emit('LogMessage', \"" + EscapeForJs(level) + "\", \"" +
         EscapeForJs(trimmed) + "\");";
}

std::string PageBridge::AvDetectionScript() {
  return "window.ORVEL?.eventBridge?.receiver?.emit('avDetection', {});";
}

std::string PageBridge::SendEventScript(const std::string& event, const std::string& payload) {
  std::string script = "ORVEL_native.sendEvent('" + EscapeForJs(event) + "'";
  // With an empty payload the script is just "ORVEL_native.sendEvent('<event>');".
  if (!payload.empty()) script += ",'" + EscapeForJs(payload) + "'";
  return script + ");";
}

std::string PageBridge::MarkContextScript() { return "navigator.isKestrune = true;"; }

std::string PageBridge::DoSendLogsScript() {
  return "ORVEL_native.emit({'event': 'DoSendLogs'});";
}

}  // namespace client
