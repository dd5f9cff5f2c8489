// The simulated UI Automation client: the desktop's element tree, property conditions joined with
// AND and OR, and FindFirst/FindAll over an element's descendants.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/sim/process_table_internal.h"
#include "platform/win/sim/ui_automation_sim.h"
#include "platform/win/uiautomation.h"
#include "platform/win/winerror.h"
#include "platform/win/wrl/implements.h"

namespace {

using win_sim::UiaCall;

// One element of the simulated tree. A removed node stays in place, so wrappers already handed out
// can report UIA_E_ELEMENTNOTAVAILABLE.
struct Node {
  DWORD process_id = 0;
  RECT rect{};
  bool offscreen = false;
  bool removed = false;
  std::vector<std::shared_ptr<Node>> children;
};

// An immutable condition tree. A property leaf uses property and value, an AND or OR node uses
// first and second. Nodes are shared, so a joined condition outlives the Condition objects it was
// built from.
struct ConditionData {
  enum class Kind { kProperty, kAnd, kOr } kind = Kind::kProperty;
  PROPERTYID property = 0;
  VARIANT value{};
  std::shared_ptr<const ConditionData> first;
  std::shared_ptr<const ConditionData> second;
};

// Guards the tree, the failure map and the search log. g_outstanding is atomic and is changed
// without this mutex.
std::mutex g_mutex;
std::shared_ptr<Node> g_root = std::make_shared<Node>();
std::map<UiaCall, HRESULT> g_failures;
std::vector<std::string> g_searches;
std::atomic<int> g_outstanding{0};

// Returns S_OK unless FailUiaCall stored a result for this call.
HRESULT FailureOf(UiaCall call) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_failures.find(call);
  return it == g_failures.end() ? S_OK : it->second;
}

// Deep-copies the test's description into fresh nodes, recursively, so later changes to the
// description do not reach the tree.
std::shared_ptr<Node> MakeNode(const win_sim::AutomationElement& element) {
  auto node = std::make_shared<Node>();
  node->process_id = element.process_id;
  node->rect = element.rect;
  node->offscreen = element.offscreen;
  for (const auto& child : element.children) node->children.push_back(MakeNode(child));
  return node;
}

bool Matches(const ConditionData& condition, const Node& node) {
  switch (condition.kind) {
    case ConditionData::Kind::kAnd:
      return Matches(*condition.first, node) && Matches(*condition.second, node);
    case ConditionData::Kind::kOr:
      return Matches(*condition.first, node) || Matches(*condition.second, node);
    case ConditionData::Kind::kProperty:
      // CreatePropertyCondition admits only two properties, so any property that is not the
      // process id is read as IsOffscreen.
      if (condition.property == UIA_ProcessIdPropertyId) {
        return static_cast<LONG>(node.process_id) == condition.value.lVal;
      }
      return node.offscreen == (condition.value.boolVal != VARIANT_FALSE);
  }
  return false;
}

// Gives the text logged for each search, with operands in parentheses, for example (ProcessId=7
// AND IsOffscreen=true).
std::string Describe(const ConditionData& condition) {
  switch (condition.kind) {
    case ConditionData::Kind::kAnd:
      return "(" + Describe(*condition.first) + " AND " + Describe(*condition.second) + ")";
    case ConditionData::Kind::kOr:
      return "(" + Describe(*condition.first) + " OR " + Describe(*condition.second) + ")";
    case ConditionData::Kind::kProperty:
      if (condition.property == UIA_ProcessIdPropertyId) {
        return "ProcessId=" + std::to_string(condition.value.lVal);
      }
      return std::string("IsOffscreen=") +
             (condition.value.boolVal != VARIANT_FALSE ? "true" : "false");
  }
  return "";
}

// The descendants of `node` in tree order (each before its own children), removed ones skipped.
void CollectLocked(const Node& node, const ConditionData& condition, bool first_only,
                   std::vector<std::shared_ptr<Node>>* found) {
  for (const auto& child : node.children) {
    // A removed node is skipped together with its whole subtree, including descendants of other
    // processes.
    if (child->removed) continue;
    if (Matches(condition, *child)) {
      found->push_back(child);
      // For a tree where A matches and its child B matches, FindFirst stops here with just A,
      // while FindAll goes on to B.
      if (first_only) return;
    }
    CollectLocked(*child, condition, first_only, found);
    // Passes a hit found deeper in the tree back up, ending the search.
    if (first_only && !found->empty()) return;
  }
}

// A simulated automation object, counted while it lives.
template <typename Interface>
class CountedObject
    : public Microsoft::WRL::RuntimeClass<
          Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>, Interface> {
 public:
  // Every object made in this file derives from this class, so OutstandingUiaReferences counts
  // live conditions, arrays, elements and automation objects alike.
  CountedObject() { ++g_outstanding; }
  ~CountedObject() override { --g_outstanding; }
};

// Search and Join downcast the interface to this class. Their precondition is that any condition
// passed in was created by this Automation.
class Condition : public CountedObject<IUIAutomationCondition> {
 public:
  explicit Condition(std::shared_ptr<const ConditionData> data) : data_(std::move(data)) {}
  const std::shared_ptr<const ConditionData>& data() const { return data_; }

 private:
  const std::shared_ptr<const ConditionData> data_;
};

class ElementArray : public CountedObject<IUIAutomationElementArray> {
 public:
  // Takes over one reference to each element and releases it in the destructor.
  explicit ElementArray(std::vector<IUIAutomationElement*> elements)
      : elements_(std::move(elements)) {}
  ~ElementArray() override {
    for (auto* element : elements_) element->Release();
  }

  HRESULT get_Length(int* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<int>(elements_.size());
    return S_OK;
  }
  HRESULT GetElement(int index, IUIAutomationElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    // An injected failure is checked before the index, so it wins even for an index out of range.
    if (HRESULT hr = FailureOf(UiaCall::kGetElement); FAILED(hr)) return hr;
    if (index < 0 || index >= static_cast<int>(elements_.size())) return E_INVALIDARG;
    // The caller gets a reference of its own, and the array keeps its own.
    elements_[index]->AddRef();
    *element = elements_[index];
    return S_OK;
  }

 private:
  std::vector<IUIAutomationElement*> elements_;
};

class Element : public CountedObject<IUIAutomationElement> {
 public:
  // The node is shared, so after ResetUiAutomation replaces the tree the wrapper stays usable but
  // keeps seeing the old tree.
  explicit Element(std::shared_ptr<Node> node) : node_(std::move(node)) {}

  HRESULT FindFirst(TreeScope scope, IUIAutomationCondition* condition,
                    IUIAutomationElement** found) override {
    if (!found) return E_POINTER;
    *found = nullptr;
    std::vector<std::shared_ptr<Node>> nodes;
    if (HRESULT hr = Search("FindFirst", UiaCall::kFindFirst, scope, condition, true, &nodes);
        FAILED(hr)) {
      return hr;
    }
    // The new Element starts with one reference, which goes to the caller.
    if (!nodes.empty()) *found = new Element(nodes.front());
    return S_OK;
  }
  HRESULT FindAll(TreeScope scope, IUIAutomationCondition* condition,
                  IUIAutomationElementArray** found) override {
    if (!found) return E_POINTER;
    *found = nullptr;
    std::vector<std::shared_ptr<Node>> nodes;
    if (HRESULT hr = Search("FindAll", UiaCall::kFindAll, scope, condition, false, &nodes);
        FAILED(hr)) {
      return hr;
    }
    std::vector<IUIAutomationElement*> elements;
    // Each element's single reference passes to the array, which releases it on destruction.
    for (auto& node : nodes) elements.push_back(new Element(node));
    *found = new ElementArray(std::move(elements));
    return S_OK;
  }
  HRESULT get_CurrentProcessId(int* value) override {
    if (!value) return E_POINTER;
    // An injected failure is checked before removal, so it takes precedence over
    // UIA_E_ELEMENTNOTAVAILABLE.
    if (HRESULT hr = FailureOf(UiaCall::kGetCurrentProcessId); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (node_->removed) return UIA_E_ELEMENTNOTAVAILABLE;
    *value = static_cast<int>(node_->process_id);
    return S_OK;
  }
  HRESULT get_CurrentBoundingRectangle(RECT* value) override {
    if (!value) return E_POINTER;
    if (HRESULT hr = FailureOf(UiaCall::kGetCurrentBoundingRectangle); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (node_->removed) return UIA_E_ELEMENTNOTAVAILABLE;
    *value = node_->rect;
    return S_OK;
  }

 private:
  // Steps run in this order: argument checks, the log entry, the injected failure, removal. So a
  // failed search or a search on a removed element still appears in UiaSearches, but one with a
  // null condition or another scope does not.
  HRESULT Search(const char* name, UiaCall call, TreeScope scope,
                 IUIAutomationCondition* condition, bool first_only,
                 std::vector<std::shared_ptr<Node>>* found) {
    if (!condition) return E_INVALIDARG;
    if (scope != TreeScope_Descendants) return E_NOTIMPL;  // the only scope modelled here
    const ConditionData& data = *static_cast<Condition*>(condition)->data();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_searches.push_back(std::string(name) + " " + Describe(data));
    // Reads g_failures directly instead of calling FailureOf, because FailureOf would lock g_mutex
    // again while this thread holds it.
    if (auto it = g_failures.find(call); it != g_failures.end()) return it->second;
    if (node_->removed) return UIA_E_ELEMENTNOTAVAILABLE;
    CollectLocked(*node_, data, first_only, found);
    return S_OK;
  }

  const std::shared_ptr<Node> node_;
};

class Automation : public CountedObject<IUIAutomation> {
 public:
  HRESULT GetRootElement(IUIAutomationElement** root) override {
    if (!root) return E_POINTER;
    *root = nullptr;
    if (HRESULT hr = FailureOf(UiaCall::kGetRootElement); FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(g_mutex);
    *root = new Element(g_root);
    return S_OK;
  }
  HRESULT CreatePropertyCondition(PROPERTYID property, VARIANT value,
                                  IUIAutomationCondition** condition) override {
    if (!condition) return E_POINTER;
    *condition = nullptr;
    if (HRESULT hr = FailureOf(UiaCall::kCreatePropertyCondition); FAILED(hr)) return hr;
    // Only a VT_I4 process id or a VT_BOOL offscreen flag is accepted, which is exactly what
    // Matches and Describe read.
    const bool valid = (property == UIA_ProcessIdPropertyId && value.vt == VT_I4) ||
                       (property == UIA_IsOffscreenPropertyId && value.vt == VT_BOOL);
    if (!valid) return E_INVALIDARG;
    auto data = std::make_shared<ConditionData>();
    data->property = property;
    // A plain copy is enough because neither accepted VARIANT type owns memory.
    data->value = value;
    *condition = new Condition(std::move(data));
    return S_OK;
  }
  HRESULT CreateAndCondition(IUIAutomationCondition* first, IUIAutomationCondition* second,
                             IUIAutomationCondition** condition) override {
    return Join(UiaCall::kCreateAndCondition, ConditionData::Kind::kAnd, first, second,
                condition);
  }
  HRESULT CreateOrCondition(IUIAutomationCondition* first, IUIAutomationCondition* second,
                            IUIAutomationCondition** condition) override {
    return Join(UiaCall::kCreateOrCondition, ConditionData::Kind::kOr, first, second, condition);
  }

 private:
  static HRESULT Join(UiaCall call, ConditionData::Kind kind, IUIAutomationCondition* first,
                      IUIAutomationCondition* second, IUIAutomationCondition** condition) {
    if (!condition) return E_POINTER;
    *condition = nullptr;
    // Null operands are checked before the injected failure, so they report E_POINTER even while
    // the call is set to fail.
    if (!first || !second) return E_POINTER;
    if (HRESULT hr = FailureOf(call); FAILED(hr)) return hr;
    auto data = std::make_shared<ConditionData>();
    data->kind = kind;
    // The operands' data is shared, not copied, so the result stays valid after the caller
    // releases first and second.
    data->first = static_cast<Condition*>(first)->data();
    data->second = static_cast<Condition*>(second)->data();
    *condition = new Condition(std::move(data));
    return S_OK;
  }
};

// Marks every node of the process anywhere in the tree without detaching it, so wrappers already
// handed out report UIA_E_ELEMENTNOTAVAILABLE.
void RemoveLocked(Node& node, DWORD process_id) {
  for (auto& child : node.children) {
    if (child->process_id == process_id) child->removed = true;
    RemoveLocked(*child, process_id);
  }
}

}  // namespace

namespace win_sim::internal {

HRESULT CreateUiAutomation(REFIID iid, void** object) {
  // Make yields one reference held by a temporary. QueryInterface adds the caller's reference, and
  // dropping the temporary leaves the caller as sole owner, or frees the object if the iid is
  // refused.
  return Microsoft::WRL::Make<Automation>()->QueryInterface(iid, object);
}

void RemoveAutomationElementsOf(DWORD process_id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RemoveLocked(*g_root, process_id);
}

// Leaves g_outstanding alone, so objects still held across a reset keep being counted.
void ResetUiAutomation() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_root = std::make_shared<Node>();
  g_failures.clear();
  g_searches.clear();
}

}  // namespace win_sim::internal

namespace win_sim {

void AddAutomationElement(const AutomationElement& element) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // New elements go after earlier ones, so tree order, and with it FindFirst, follows the order of
  // calls.
  g_root->children.push_back(MakeNode(element));
}

void FailUiaCall(UiaCall call, HRESULT hresult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (hresult == S_OK) {
    g_failures.erase(call);
  } else {
    g_failures[call] = hresult;
  }
}

std::vector<std::string> UiaSearches() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_searches;
}

// Read without g_mutex, since the counter is atomic.
int OutstandingUiaReferences() { return g_outstanding.load(); }

}  // namespace win_sim
