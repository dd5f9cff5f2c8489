// The blocked-process detector: the page's lists of forbidden applications, one-shot scans on the
// engine's user-visible file thread, and the blocked-process page shown in the active window.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"

class ProcessDetector {
 public:
  // The "always" section: a process whose executable name, else whose file description, matches.
  // Gives the configured string that matched. The base only logs.
  virtual std::optional<std::string> FindBlockedProcess(
      const std::vector<std::string>& names, const std::vector<std::string>& descriptions);
  // The "standardMode" section: a matching process that shows a window or automation element.
  virtual std::optional<std::string> FindBlockedWindow(
      const std::vector<std::string>& names, const std::vector<std::string>& descriptions);
  virtual ~ProcessDetector();

  // UI thread. Replaces the four lists with those of the "processList" message. A text that does
  // not parse, or holds values of the wrong JSON types, leaves the lists as they were and is logged
  // without its content; false then. An empty text empties the lists.
  static bool SetProcessList(const std::string& json_text);
  // File thread. One scan over a copy of the "always" lists; nothing when both are empty.
  static std::optional<std::string> DetectAlways();
  // File thread. The same with the "standardMode" lists.
  static std::optional<std::string> DetectStandardMode();
};

// The program's one detector (the Windows one); it lives until the program ends.
ProcessDetector* GetProcessDetector();

// The two scans as tasks for the file thread: each reports a found process to OnProcessDetected.
void DetectAlwaysTask();
void DetectStandardModeTask();

// Logs the find and shows the blocked-process page on the UI thread.
void OnProcessDetected(const std::string& name);
// UI thread. Loads the blocked-process page naming `name` (HTML-escaped) into the active window's
// main frame, unless that page is already shown there, and brings that window to the front; the
// window is found on the main loop's thread (at once with the standard loop).
void ShowBlockedProcessPage(const std::string& name);
// The page's text for `name`: the placeholder replaced by the HTML-escaped name.
std::string BuildBlockedProcessPage(const std::string& name);

// Where the page is shown: the browser of the active root window. By default the root-window
// manager of the main context.
class BlockedProcessPageHost {
 public:
  virtual ~BlockedProcessPageHost() = default;
  virtual CefRefPtr<CefBrowser> GetActiveBrowser() = 0;
  // Brings the window that shows the page in front of the program's other windows (activated,
  // first in the z-order). Nothing by default.
  virtual void BringPageWindowToFront() {}
};

BlockedProcessPageHost* DefaultBlockedProcessPageHost();
// Replaces the host that ShowBlockedProcessPage uses (tests); nullptr restores the default.
void SetBlockedProcessPageHostForTesting(BlockedProcessPageHost* host);
