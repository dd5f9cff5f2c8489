/*
 * Looks through the UI Automation tree for an on-screen element that belongs to one of the matched
 * processes, and returns that process's name. BuildUiaSearch makes one condition, not off-screen
 * AND (id1 OR id2 OR ...), so that the automation service does the filtering.
 * FindBlockedElementByUia tries the first hit and, if MatchElement rejects it, walks every hit.
 * The COM apartment is entered first and left last, after every automation object in the search
 * has been released.
 */
#include "lockdown/uia_search_win.h"

#include <cstdint>

#include "common/win_error.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/objbase.h"
#include "platform/win/uiautomation.h"
#include "platform/win/winerror.h"
#include "platform/win/wrl/client.h"

using orvel_process_rules::MatchedProcess;

namespace {

// The automation client, the root element and the search condition: not off-screen AND (process
// id is one of the matched ids).
struct UiaSearch {
  Microsoft::WRL::ComPtr<IUIAutomation> automation;
  Microsoft::WRL::ComPtr<IUIAutomationElement> root;
  Microsoft::WRL::ComPtr<IUIAutomationCondition> visible;
  Microsoft::WRL::ComPtr<IUIAutomationCondition> processes;
  Microsoft::WRL::ComPtr<IUIAutomationCondition> combined;
  // Set only once the combined condition exists; root and combined are used only when this is
  // true.
  bool valid = false;
};

// Balances a successful CoInitializeEx (S_FALSE included) on the same thread.
class ScopedApartment {
 public:
  // SUCCEEDED covers S_OK and S_FALSE, each of which needs a matching CoUninitialize; a failure
  // such as RPC_E_CHANGED_MODE needs none.
  explicit ScopedApartment(HRESULT hresult) : initialised_(SUCCEEDED(hresult)) {}
  ~ScopedApartment() {
    if (initialised_) CoUninitialize();
  }
  ScopedApartment(const ScopedApartment&) = delete;
  ScopedApartment& operator=(const ScopedApartment&) = delete;

 private:
  const bool initialised_;
};

UiaSearch BuildUiaSearch(const std::vector<MatchedProcess>& matched) {
  UiaSearch search;
  if (FAILED(
          CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                           reinterpret_cast<void**>(search.automation.ReleaseAndGetAddressOf())))) {
    LOG(WARNING) << "PDW UIA: Failed to create automation client";
    return search;
  }
  VARIANT not_offscreen{};
  not_offscreen.vt = VT_BOOL;
  not_offscreen.boolVal = VARIANT_FALSE;
  if (FAILED(search.automation->GetRootElement(search.root.ReleaseAndGetAddressOf())) ||
      FAILED(search.automation->CreatePropertyCondition(UIA_IsOffscreenPropertyId, not_offscreen,
                                                        search.visible.ReleaseAndGetAddressOf()))) {
    LOG(WARNING) << "PDW UIA: Failed to enumerate visible automation elements";
    return search;
  }

  bool failed = false;
  for (const MatchedProcess& process : matched) {
    VARIANT id{};
    id.vt = VT_I4;
    // Typed VT_I4 to match the ProcessId property's 32-bit signed integer.
    id.lVal = static_cast<LONG>(process.process_id);
    Microsoft::WRL::ComPtr<IUIAutomationCondition> condition;
    if (FAILED(search.automation->CreatePropertyCondition(UIA_ProcessIdPropertyId, id,
                                                          condition.ReleaseAndGetAddressOf()))) {
      continue;  // that process is left out of the search
    }
    // The first usable id condition stands alone, and each later one is ORed onto the chain: for
    // example, ids 4, 7 and 9 give (4 OR 7) OR 9.
    if (!search.processes) {
      search.processes = std::move(condition);
      continue;
    }
    Microsoft::WRL::ComPtr<IUIAutomationCondition> joined;
    if (FAILED(search.automation->CreateOrCondition(search.processes.Get(), condition.Get(),
                                                    joined.ReleaseAndGetAddressOf()))) {
      // A failed OR abandons the whole search rather than searching a narrower set.
      failed = true;
      break;
    }
    search.processes = std::move(joined);
  }
  // With no matched processes, or none whose condition could be made, processes stays null,
  // combined is never made, and the search is reported invalid below.
  if (!failed && search.processes &&
      FAILED(search.automation->CreateAndCondition(search.processes.Get(), search.visible.Get(),
                                                   search.combined.ReleaseAndGetAddressOf()))) {
    failed = true;
  }
  if (failed || !search.combined) {
    LOG(WARNING) << "PDW UIA: Failed to build filtered automation search";
    return search;
  }
  search.valid = true;
  return search;
}

const MatchedProcess* MatchUiaElement(IUIAutomationElement* element,
                                      const std::vector<MatchedProcess>& matched) {
  orvel_process_rules::ElementFacts facts;
  int process_id = 0;
  // A fact that cannot be read stays at its default in ElementFacts, and MatchElement decides with
  // what it has.
  if (SUCCEEDED(element->get_CurrentProcessId(&process_id))) facts.process_id = process_id;
  RECT rect{};
  if (SUCCEEDED(element->get_CurrentBoundingRectangle(&rect))) {
    facts.rect = orvel_process_rules::Bounds{rect.left, rect.top, rect.right, rect.bottom};
  }
  const MatchedProcess* found = orvel_process_rules::MatchElement(facts, matched);
  if (found) {
    LOG(INFO) << "PDW UIA: Found Match: [" << found->name << "] --- PID: [" << found->process_id
              << "]";
  }
  return found;
}

}  // namespace

std::optional<std::string> FindBlockedElementByUia(const std::vector<MatchedProcess>& matched) {
  // A thread already in a multithreaded apartment gives RPC_E_CHANGED_MODE; the search still runs
  // in that apartment, and the guard then leaves the apartment alone.
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(initialised) && initialised != RPC_E_CHANGED_MODE) {
    LOG(WARNING) << "PDW UIA: CoInitializeEx failed: " << client::HResultText(initialised);
    return std::nullopt;
  }
  ScopedApartment apartment(initialised);

  // Released before the apartment goes.
  UiaSearch search = BuildUiaSearch(matched);
  if (!search.valid) return std::nullopt;

  Microsoft::WRL::ComPtr<IUIAutomationElement> first;
  if (FAILED(search.root->FindFirst(TreeScope_Descendants, search.combined.Get(),
                                    first.ReleaseAndGetAddressOf()))) {
    LOG(WARNING) << "PDW UIA: FindFirst failed for filtered automation search";
    return std::nullopt;
  }
  if (!first) return std::nullopt;
  // The single FindFirst covers the case where the first hit matches; the FindAll below is made
  // only when MatchElement rejects that hit.
  if (const MatchedProcess* found = MatchUiaElement(first.Get(), matched)) return found->name;

  Microsoft::WRL::ComPtr<IUIAutomationElementArray> all;
  if (FAILED(search.root->FindAll(TreeScope_Descendants, search.combined.Get(),
                                  all.ReleaseAndGetAddressOf()))) {
    LOG(WARNING) << "PDW UIA: FindAll failed for filtered automation fallback search";
    return std::nullopt;
  }
  int length = 0;
  if (FAILED(all->get_Length(&length))) return std::nullopt;
  // Hits are tried in the order FindAll returns them, and the first one MatchElement accepts wins;
  // an element that cannot be fetched is skipped.
  for (int i = 0; i < length; ++i) {
    Microsoft::WRL::ComPtr<IUIAutomationElement> element;
    if (FAILED(all->GetElement(i, element.ReleaseAndGetAddressOf())) || !element) continue;
    if (const MatchedProcess* found = MatchUiaElement(element.Get(), matched)) return found->name;
  }
  return std::nullopt;
}
