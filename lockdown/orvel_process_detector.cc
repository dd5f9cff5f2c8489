/*
 * Keeps the four process lists in one global, replaced whole by SetProcessList and copied under
 * the mutex by the two Detect methods. Those methods hand the copies to the detector's searches on
 * the file thread; as shown, both searches log and find nothing. A found name goes through
 * OnProcessDetected to the CEF UI thread, then to the main loop. There the blocked page, carrying
 * the escaped name, is loaded as a data URI into the active browser and brought to the front.
 */
#include "lockdown/orvel_process_detector.h"

#include <json/value.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "common/data_uri.h"
#include "config/system_pages.h"
#include "lockdown/blocked_process_page.h"
#include "lockdown/blocking_page_front.h"
#include "lockdown/orvel_process_list.h"
#include "platform/cef/cef_closure_task.h"
#include "shell/main_message_loop.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/wrapper/cef_helpers.h"

namespace {

// Replaced by length sizeof minus one, which is 19 characters without the terminating null.
constexpr char kPlaceholder[] = "##BLOCKED_PROCESS##";

// The four lists; the scans copy them and never hold the lock while they search.
std::mutex g_processListMutex;
ProcessLists g_processLists;

std::atomic<BlockedProcessPageHost*> g_host_for_testing{nullptr};

// Escapes the five HTML special characters, so a name like a<b becomes a&lt;b and adds no markup;
// other bytes are copied unchanged.
std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> ProcessDetector::FindBlockedProcess(
    const std::vector<std::string>& /*names*/, const std::vector<std::string>& /*descriptions*/) {
  LOG(INFO) << "ProcessDetector::NOOP";
  return std::nullopt;
}

std::optional<std::string> ProcessDetector::FindBlockedWindow(
    const std::vector<std::string>& /*names*/, const std::vector<std::string>& /*descriptions*/) {
  LOG(INFO) << "ProcessDetector::NOOP";
  return std::nullopt;
}

ProcessDetector::~ProcessDetector() { LOG(INFO) << "ProcessDetector Teardown Complete"; }

bool ProcessDetector::SetProcessList(const std::string& json_text) {
  // Parsed apart from the lists, so a bad message never switches blocking off.
  ProcessLists lists;
  try {
    lists = ReadProcessLists(json_text);
  } catch (const Json::Exception&) {
    LOG(ERROR) << "ProcessDetector: process list refused, wrong JSON types; lists unchanged";
    return false;
  } catch (const std::exception&) {
    LOG(ERROR) << "ProcessDetector: process list refused, not valid JSON; lists unchanged";
    return false;
  }
  // The lock_guard is declared after lists, so it unlocks before the old lists, swapped into
  // lists, are destroyed.
  std::lock_guard<std::mutex> lock(g_processListMutex);
  std::swap(g_processLists, lists);
  return true;
}

std::optional<std::string> ProcessDetector::DetectAlways() {
  CEF_REQUIRE_FILE_USER_VISIBLE_THREAD();
  std::vector<std::string> names;
  std::vector<std::string> descriptions;
  {
    std::lock_guard<std::mutex> lock(g_processListMutex);
    names = g_processLists.always_names;
    descriptions = g_processLists.always_descriptions;
  }
  // With both lists empty the detector is not called.
  if (names.empty() && descriptions.empty()) return std::nullopt;
  return GetProcessDetector()->FindBlockedProcess(names, descriptions);
}

std::optional<std::string> ProcessDetector::DetectStandardMode() {
  CEF_REQUIRE_FILE_USER_VISIBLE_THREAD();
  std::vector<std::string> names;
  std::vector<std::string> descriptions;
  {
    std::lock_guard<std::mutex> lock(g_processListMutex);
    names = g_processLists.standard_mode_names;
    descriptions = g_processLists.standard_mode_descriptions;
  }
  if (names.empty() && descriptions.empty()) return std::nullopt;
  return GetProcessDetector()->FindBlockedWindow(names, descriptions);
}

void DetectAlwaysTask() {
  if (std::optional<std::string> name = ProcessDetector::DetectAlways()) OnProcessDetected(*name);
}

void DetectStandardModeTask() {
  if (std::optional<std::string> name = ProcessDetector::DetectStandardMode()) {
    OnProcessDetected(*name);
  }
}

void OnProcessDetected(const std::string& name) {
  LOG(ERROR) << "Detected Process: [" << name << "]";
  if (!CefPostTask(TID_UI, base::BindOnce(&ShowBlockedProcessPage, name))) {
    LOG(WARNING) << "Detected Process: the UI thread is gone";
  }
}

std::string BuildBlockedProcessPage(const std::string& name) {
  std::string page(BlockedProcessPage, BlockedProcessPage_size);
  const size_t at = page.find(kPlaceholder);
  // Only the first placeholder is replaced; a page without one comes back unchanged.
  if (at != std::string::npos) page.replace(at, sizeof(kPlaceholder) - 1, EscapeHtml(name));
  return page;
}

namespace {

// On the main loop's thread, where root windows are read.
void ShowBlockedProcessPageInMainWindow(const std::string& name) {
  REQUIRE_MAIN_THREAD();
  BlockedProcessPageHost* host = g_host_for_testing.load();
  if (!host) host = DefaultBlockedProcessPageHost();
  CefRefPtr<CefBrowser> browser = host ? host->GetActiveBrowser() : nullptr;
  CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  // Without a host, browser or main frame, nothing is recorded or shown.
  if (!frame) return;
  const std::string uri = client::GetDataUri(BuildBlockedProcessPage(name), "text/html");
  client::RememberSystemPage(uri);
  RememberBlockingPage(uri);
  // Loads only when the frame shows another URL, so detecting the same name again does not reload
  // the page, though the window still comes to the front.
  if (frame->GetURL().ToString() != uri) frame->LoadURL(uri);
  host->BringPageWindowToFront();
}

}  // namespace

void ShowBlockedProcessPage(const std::string& name) {
  CEF_REQUIRE_UI_THREAD();
  RunOnMainLoop(base::BindOnce(&ShowBlockedProcessPageInMainWindow, name));
}

void SetBlockedProcessPageHostForTesting(BlockedProcessPageHost* host) {
  g_host_for_testing.store(host);
}
