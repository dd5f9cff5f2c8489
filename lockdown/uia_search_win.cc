#include "lockdown/uia_search_win.h"

#include <cstdint>

#include "lockdown/scoped_com_ptr.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/objbase.h"
#include "platform/win/uiautomation.h"
#include "platform/win/winerror.h"

using orvel_process_rules::MatchedProcess;

namespace {

// The automation client, the root element and the search condition: not off-screen AND (process
// id is one of the matched ids).
struct UiaSearch {
  ScopedComPtr<IUIAutomation> automation;
  ScopedComPtr<IUIAutomationElement> root;
  ScopedComPtr<IUIAutomationCondition> visible;
  ScopedComPtr<IUIAutomationCondition> processes;
  ScopedComPtr<IUIAutomationCondition> combined;
  bool valid = false;
};

// Balances a successful CoInitializeEx (S_FALSE included) on the same thread.
class ScopedApartment {
 public:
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
  if (FAILED(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IUIAutomation, search.automation.ReceiveVoid()))) {
    LOG(WARNING) << "PDW UIA: Failed to create automation client";
    return search;
  }
  VARIANT not_offscreen{};
  not_offscreen.vt = VT_BOOL;
  not_offscreen.boolVal = VARIANT_FALSE;
  if (FAILED(search.automation->GetRootElement(search.root.Receive())) ||
      FAILED(search.automation->CreatePropertyCondition(UIA_IsOffscreenPropertyId, not_offscreen,
                                                        search.visible.Receive()))) {
    LOG(WARNING) << "PDW UIA: Failed to enumerate visible automation elements";
    return search;
  }

  bool failed = false;
  for (const MatchedProcess& process : matched) {
    VARIANT id{};
    id.vt = VT_I4;
    id.lVal = static_cast<LONG>(process.process_id);
    ScopedComPtr<IUIAutomationCondition> condition;
    if (FAILED(search.automation->CreatePropertyCondition(UIA_ProcessIdPropertyId, id,
                                                          condition.Receive()))) {
      continue;  // that process is left out of the search
    }
    if (!search.processes) {
      search.processes = std::move(condition);
      continue;
    }
    ScopedComPtr<IUIAutomationCondition> joined;
    if (FAILED(search.automation->CreateOrCondition(search.processes.get(), condition.get(),
                                                    joined.Receive()))) {
      failed = true;
      break;
    }
    search.processes = std::move(joined);
  }
  if (!failed && search.processes &&
      FAILED(search.automation->CreateAndCondition(search.processes.get(), search.visible.get(),
                                                   search.combined.Receive()))) {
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
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(initialised) && initialised != RPC_E_CHANGED_MODE) {
    LOG(WARNING) << "PDW UIA: CoInitializeEx failed: HRESULT=0x" << std::hex
                 << static_cast<uint32_t>(initialised);
    return std::nullopt;
  }
  ScopedApartment apartment(initialised);

  // Released before the apartment goes.
  UiaSearch search = BuildUiaSearch(matched);
  if (!search.valid) return std::nullopt;

  ScopedComPtr<IUIAutomationElement> first;
  if (FAILED(search.root->FindFirst(TreeScope_Descendants, search.combined.get(),
                                    first.Receive()))) {
    LOG(WARNING) << "PDW UIA: FindFirst failed for filtered automation search";
    return std::nullopt;
  }
  if (!first) return std::nullopt;
  if (const MatchedProcess* found = MatchUiaElement(first.get(), matched)) return found->name;

  ScopedComPtr<IUIAutomationElementArray> all;
  if (FAILED(search.root->FindAll(TreeScope_Descendants, search.combined.get(), all.Receive()))) {
    LOG(WARNING) << "PDW UIA: FindAll failed for filtered automation fallback search";
    return std::nullopt;
  }
  int length = 0;
  if (FAILED(all->get_Length(&length))) return std::nullopt;
  for (int i = 0; i < length; ++i) {
    ScopedComPtr<IUIAutomationElement> element;
    if (FAILED(all->GetElement(i, element.Receive())) || !element) continue;
    if (const MatchedProcess* found = MatchUiaElement(element.get(), matched)) return found->name;
  }
  return std::nullopt;
}
