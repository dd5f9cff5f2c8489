// The blocked-process detector's decisions, apart from the calls that gather the facts: which
// configured string a process's executable name or file description matches, and whether a window
// or an automation element shows a matched process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvel_process_rules {

// A running process that matched the configuration, with the configured string (UTF-8) it matched.
struct MatchedProcess {
  uint32_t process_id = 0;
  std::string name;
};

// UTF-8 to wide text, one character per code point; invalid byte sequences are skipped.
std::wstring Utf8ToWide(const std::string& utf8);
// Wide text to UTF-8, for log lines.
std::string WideToUtf8(const std::wstring& wide);

// The first configured name, in list order, equal to the executable name without regard to letter
// case (the run-time's _wcsicmp). Whole names only: no folder, no wildcard, no part of a name. An
// empty configured name matches only an empty executable name.
std::optional<std::string> MatchExecutableName(const std::wstring& executable_name,
                                               const std::vector<std::string>& names);
// The same for file descriptions, except that empty configured descriptions are skipped.
std::optional<std::string> MatchDescription(const std::wstring& description,
                                            const std::vector<std::string>& descriptions);

// A rectangle in screen coordinates; empty unless left < right and top < bottom.
struct Bounds {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool IsEmpty() const { return left >= right || top >= bottom; }
};

// What the window manager says about one window.
struct WindowFacts {
  bool visible = false;    // IsWindowVisible
  bool minimised = false;  // IsIconic
  bool cloaked = false;    // DWMWA_CLOAKED read and non-zero
  Bounds rect;              // GetWindowRect
  uint32_t process_id = 0;  // GetWindowThreadProcessId
};

// The matched process a window shows: visible, not minimised, not cloaked, a non-empty rectangle
// and an owning process (not 0) among the matched ones. Null otherwise.
const MatchedProcess* MatchWindow(const WindowFacts& window,
                                  const std::vector<MatchedProcess>& matched);

// What UI Automation says about one element; a value that could not be read is empty.
struct ElementFacts {
  std::optional<int> process_id;
  std::optional<Bounds> rect;
};

// The matched process an element shows: a readable process id of at least 1 among the matched
// ones and a readable, non-empty bounding rectangle. Null otherwise.
const MatchedProcess* MatchElement(const ElementFacts& element,
                                   const std::vector<MatchedProcess>& matched);

}  // namespace orvel_process_rules
