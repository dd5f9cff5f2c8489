// Controls of the simulated UI Automation tree, for tests. The desktop's root element holds the
// elements added here as its children, each with its own descendants.
#pragma once

#include <string>
#include <vector>

#include "platform/win/windef.h"

namespace win_sim {

struct AutomationElement {
  DWORD process_id = 0;
  RECT rect{0, 0, 100, 100};  // the bounding rectangle
  bool offscreen = false;
  std::vector<AutomationElement> children;
};

// Adds an element (with its descendants) under the root, after those already there.
void AddAutomationElement(const AutomationElement& element);

// Automation calls, for injecting failures.
enum class UiaCall {
  kGetRootElement,
  kCreatePropertyCondition,
  kCreateAndCondition,
  kCreateOrCondition,
  kFindFirst,
  kFindAll,
  kGetElement,
  kGetCurrentProcessId,
  kGetCurrentBoundingRectangle,
};
// The call fails with `hresult` from now on (S_OK restores it).
void FailUiaCall(UiaCall call, HRESULT hresult);

// Each FindFirst and FindAll in order: "FindFirst " or "FindAll " and the condition as text, e.g.
// "FindFirst ((ProcessId=12 OR ProcessId=14) AND IsOffscreen=false)".
std::vector<std::string> UiaSearches();
// Automation objects handed out and not yet released.
int OutstandingUiaReferences();

}  // namespace win_sim
