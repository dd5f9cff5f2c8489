/*
 * Moves the renderer's buffered log records into the page. It checks that the context's global
 * App.attributes is an object, then finds the main frame and the root log appender, takes every
 * buffered entry and runs one page script per entry. If any of these is missing it returns before
 * taking entries, so the records stay buffered.
 */
#include "bridge/page_log_sender.h"

#include <memory>
#include <vector>

#include "common/page_bridge.h"
#include "config/log_proxy_appender.h"

using client::PageBridge;

namespace {

// A member that is an object; a getter that throws gives none.
bool IsObjectMember(CefRefPtr<CefV8Value> object, const char* key) {
  if (!object || !object->IsObject()) return false;
  CefRefPtr<CefV8Value> member = object->GetValue(key);
  return member && member->IsObject();
}

}  // namespace

void SendLogsToPage(CefRefPtr<CefV8Context> context) {
  if (!context) return;
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  // App is read twice, once inside IsObjectMember and again here, so a getter on App runs twice.
  if (!IsObjectMember(global, "App") || !IsObjectMember(global->GetValue("App"), "attributes")) {
    return;
  }
  CefRefPtr<CefBrowser> browser = context->GetBrowser();
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  std::shared_ptr<LogProxyAppender> appender = LogProxyAppender::FindRootAppender();
  if (!frame || !appender) return;
  const std::vector<LogEntry> entries = appender->TakeEntries();
  for (const LogEntry& entry : entries) {
    frame->ExecuteJavaScript(PageBridge::LogMessageScript(entry.level, entry.line), "", 0);
  }
}
