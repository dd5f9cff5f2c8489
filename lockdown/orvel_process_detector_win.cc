/*
 * Runs the Windows side of the two blocked-process scans and leaves every match decision to
 * orvel_process_rules. The "always" scan enumerates running processes once to compare executable
 * names and, only if none matched, enumerates again to compare file descriptions read from each
 * image's version block. The window scan first collects the running processes that match by name
 * or description. It then looks for a visible window of one of them among top-level windows, then
 * among their descendants, and finally through UI Automation. Both scans run inside Guarded, so a
 * thrown std::exception is logged and reported as no match.
 */
#include "lockdown/orvel_process_detector_win.h"

#include <exception>

#include "lockdown/orvel_process_rules.h"
#include "lockdown/process_enumeration_win.h"
#include "lockdown/process_image_win.h"
#include "lockdown/uia_search_win.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/dwmapi.h"
#include "platform/win/winerror.h"
#include "platform/win/winuser.h"
#include "platform/win/winuser_enum.h"

using orvel_process_rules::MatchedProcess;

namespace {

// Processes are tried in enumeration order and names in list order, so the first enumerated
// process with a configured name decides which string is returned. An empty list returns before
// any enumeration.
std::optional<std::string> FindProcessByName(const std::vector<std::string>& names) {
  if (names.empty()) {
    LOG(INFO) << "PDW: No Processes Requested";
    return std::nullopt;
  }
  for (const RunningProcess& process : GetRunningProcesses()) {
    if (auto name = orvel_process_rules::MatchExecutableName(process.executable_name, names)) {
      LOG(INFO) << "PDW: Found Name: [" << *name << "] --- PID: [" << process.id << "]";
      return name;
    }
  }
  LOG(INFO) << "PDW Exec: Nothing found";
  return std::nullopt;
}

// Takes a fresh enumeration, separate from the one in FindProcessByName, so a process may appear
// in one scan and not the other.
std::optional<std::string> FindProcessByDescription(const std::vector<std::string>& descriptions) {
  if (descriptions.empty()) {
    LOG(INFO) << "PDW: No Descriptions Requested";
    return std::nullopt;
  }
  for (const RunningProcess& process : GetRunningProcesses()) {
    const std::wstring path = GetProcessImagePath(process.id);
    // A process whose image path cannot be read is passed over rather than ending the scan.
    if (path.empty()) continue;
    if (auto description =
            orvel_process_rules::MatchDescription(GetFileDescription(path), descriptions)) {
      LOG(INFO) << "PDW: Found Description: [" << *description << "] --- PID: [" << process.id
                << "]";
      return description;
    }
  }
  LOG(INFO) << "PDW Desc: Nothing found";
  return std::nullopt;
}

// The name is checked before the description, so a process listed both ways reports its name. The
// image path and version block are read only when there are descriptions to compare.
std::optional<std::string> MatchProcess(const RunningProcess& process,
                                        const std::vector<std::string>& names,
                                        const std::vector<std::string>& descriptions) {
  if (auto name = orvel_process_rules::MatchExecutableName(process.executable_name, names)) {
    return name;
  }
  if (descriptions.empty()) return std::nullopt;
  const std::wstring path = GetProcessImagePath(process.id);
  if (path.empty()) return std::nullopt;
  return orvel_process_rules::MatchDescription(GetFileDescription(path), descriptions);
}

// Each running process is added at most once, with the string it matched, in enumeration order.
// Both lists empty gives an empty result.
std::vector<MatchedProcess> CollectMatchingProcesses(
    const std::vector<std::string>& names, const std::vector<std::string>& descriptions) {
  std::vector<MatchedProcess> matched;
  for (const RunningProcess& process : GetRunningProcesses()) {
    if (auto name = MatchProcess(process, names, descriptions)) {
      matched.push_back({process.id, *name});
    }
  }
  return matched;
}

// What one window search is looking for, and what it found.
struct WindowSearch {
  // Not owned: it points at the vector FindByWindows holds for the whole enumeration.
  const std::vector<MatchedProcess>* matched;
  // Set by the first matching window; empty while none has matched.
  std::optional<std::string> found;
};

bool IsBlockedWindow(HWND window, WindowSearch& search) {
  orvel_process_rules::WindowFacts facts;
  facts.visible = IsWindowVisible(window) != FALSE;
  facts.minimised = IsIconic(window) != FALSE;
  DWORD cloaked = 0;
  // A failed DWM read leaves the window treated as not cloaked.
  facts.cloaked =
      SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) &&
      cloaked != 0;
  RECT rect{};
  // On failure the rectangle stays all zeros, which counts as empty, so MatchWindow rejects the
  // window.
  if (GetWindowRect(window, &rect)) {
    facts.rect = orvel_process_rules::Bounds{rect.left, rect.top, rect.right, rect.bottom};
  }
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  facts.process_id = process_id;

  const MatchedProcess* found = orvel_process_rules::MatchWindow(facts, *search.matched);
  if (!found) return false;
  LOG(INFO) << "PDW Window: Found Match: [" << found->name << "] --- PID: [" << found->process_id
            << "] --- HWND: [" << window << "]";
  search.found = found->name;
  return true;
}

BOOL CALLBACK TestTopLevelWindow(HWND window, LPARAM param) {
  // Returning FALSE stops the enumeration at the first match, so `found` holds that window's
  // string.
  return IsBlockedWindow(window, *reinterpret_cast<WindowSearch*>(param)) ? FALSE : TRUE;
}

// EnumChildWindows also visits descendants of child windows, so each top-level window's whole tree
// is tested before the next one.
BOOL CALLBACK TestChildWindowsOf(HWND window, LPARAM param) {
  EnumChildWindows(window, &TestTopLevelWindow, param);
  return reinterpret_cast<WindowSearch*>(param)->found ? FALSE : TRUE;
}

// The three passes run in order, and each runs only if the ones before it found nothing; UI
// Automation is reached only when no window matched.
std::optional<std::string> FindByWindows(const std::vector<MatchedProcess>& matched) {
  WindowSearch search{&matched, std::nullopt};
  EnumWindows(&TestTopLevelWindow, reinterpret_cast<LPARAM>(&search));
  if (search.found) return search.found;
  EnumWindows(&TestChildWindowsOf, reinterpret_cast<LPARAM>(&search));
  if (search.found) return search.found;
  return FindBlockedElementByUia(matched);
}

// A failed enumeration (a Windows Runtime error included) must not end the program: the scan
// reports nothing.
template <typename Scan>
std::optional<std::string> Guarded(Scan scan) {
  try {
    return scan();
  } catch (const std::exception& e) {
    LOG(ERROR) << "PDW: Process scan failed: " << e.what();
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> ProcessDetectorWin::FindBlockedProcess(
    const std::vector<std::string>& names, const std::vector<std::string>& descriptions) {
  // Names are searched first, so a description is only reported when no running executable name
  // matched.
  return Guarded([&]() -> std::optional<std::string> {
    if (auto name = FindProcessByName(names)) return name;
    return FindProcessByDescription(descriptions);
  });
}

std::optional<std::string> ProcessDetectorWin::FindBlockedWindow(
    const std::vector<std::string>& names, const std::vector<std::string>& descriptions) {
  // Checked outside Guarded so that the process snapshot is never taken for empty lists.
  if (names.empty() && descriptions.empty()) {
    LOG(INFO) << "PDW Window: No Processes Requested";
    return std::nullopt;
  }
  return Guarded([&]() -> std::optional<std::string> {
    // A snapshot: a matching process started after this line is not looked for by the window
    // passes.
    const std::vector<MatchedProcess> matched = CollectMatchingProcesses(names, descriptions);
    if (matched.empty()) {
      LOG(INFO) << "PDW Window: No matching processes currently running";
      return std::nullopt;
    }
    if (auto found = FindByWindows(matched)) return found;
    LOG(INFO) << "PDW Window: Nothing found";
    return std::nullopt;
  });
}

// Function-local static: built on the first call, with initialisation that C++ makes thread-safe.
ProcessDetector* GetProcessDetector() {
  // Destroyed at exit, which writes the teardown line.
  static ProcessDetectorWin detector;
  return &detector;
}
