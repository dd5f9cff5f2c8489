// Active Accessibility: BSTRs, objects handed to clients through WM_GETOBJECT, the system's
// standard object of a window that answers none, and recorded WinEvents.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/win/sim/accessibility_sim.h"
#include "platform/win/sim/desktop.h"
#include "platform/win/wrl/implements.h"

using namespace win_sim::internal;

namespace {

// Shared state of all calls here, guarded by `mutex`: `strings` holds every BSTR handed out and
// not freed, `results` maps each live LRESULT token to the interface it stands for, `next_result`
// is the last token issued, and `events` keeps NotifyWinEvent calls in arrival order.
struct AccessibilityState {
  std::mutex mutex;
  std::set<BSTR> strings;
  std::map<LRESULT, IUnknown*> results;  // one reference each
  LRESULT next_result = 0;
  std::vector<win_sim::WinEvent> events;
};

// Created on first use and never deleted, so it is not destroyed at exit and stays usable by calls
// made during static destruction.
AccessibilityState& State() {
  static auto* state = new AccessibilityState;
  return *state;
}

BSTR NewString(const std::wstring& text) { return SysAllocString(text.c_str()); }

// The system's object for a window whose procedure answers no object of its own: the window's
// client area with the window's title as its name and no children.
class StandardWindowObject : public Microsoft::WRL::RuntimeClass<
                                 Microsoft::WRL::RuntimeClassFlags<Microsoft::WRL::ClassicCom>,
                                 Microsoft::WRL::ChainInterfaces<IAccessible, IDispatch>> {
 public:
  // Keeps only the handle, so every answer reads the window's current title, visibility and
  // placement at the time of the call.
  explicit StandardWindowObject(HWND hwnd) : hwnd_(hwnd) {}

  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT get_accParent(IDispatch** parent) override {
    if (parent) *parent = nullptr;
    return S_FALSE;
  }
  HRESULT get_accChildCount(LONG* count) override {
    if (!count) return E_INVALIDARG;
    *count = 0;
    return S_OK;
  }
  HRESULT get_accChild(VARIANT, IDispatch** child) override {
    if (child) *child = nullptr;
    return E_INVALIDARG;
  }
  HRESULT get_accName(VARIANT, BSTR* name) override {
    if (!name) return E_INVALIDARG;
    WCHAR title[256] = {};
    // The title is cut to 255 characters plus its terminating zero; a window without text yields
    // an empty BSTR rather than a null one.
    GetWindowTextW(hwnd_, title, 256);
    *name = NewString(title);
    return S_OK;
  }
  HRESULT get_accValue(VARIANT, BSTR* value) override {
    if (value) *value = nullptr;
    return S_FALSE;
  }
  HRESULT get_accDescription(VARIANT, BSTR* text) override {
    if (text) *text = nullptr;
    return S_FALSE;
  }
  HRESULT get_accRole(VARIANT, VARIANT* role) override {
    if (!role) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_CLIENT;
    return S_OK;
  }
  HRESULT get_accState(VARIANT, VARIANT* state) override {
    if (!state) return E_INVALIDARG;
    state->vt = VT_I4;
    // 0 for a visible window, STATE_SYSTEM_INVISIBLE for a hidden one.
    state->lVal = IsWindowVisible(hwnd_) ? 0 : STATE_SYSTEM_INVISIBLE;
    return S_OK;
  }
  HRESULT get_accHelp(VARIANT, BSTR* help) override {
    if (help) *help = nullptr;
    return S_FALSE;
  }
  HRESULT get_accHelpTopic(BSTR*, VARIANT, LONG*) override { return S_FALSE; }
  HRESULT get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
    if (shortcut) *shortcut = nullptr;
    return S_FALSE;
  }
  HRESULT get_accFocus(VARIANT* child) override {
    if (!child) return E_INVALIDARG;
    child->vt = VT_EMPTY;
    return S_FALSE;
  }
  HRESULT get_accSelection(VARIANT* children) override {
    if (!children) return E_INVALIDARG;
    children->vt = VT_EMPTY;
    return S_FALSE;
  }
  HRESULT get_accDefaultAction(VARIANT, BSTR* action) override {
    if (action) *action = nullptr;
    return S_FALSE;
  }
  HRESULT accSelect(LONG, VARIANT) override { return S_FALSE; }
  // The client origin is mapped to screen coordinates, and the size comes from the client rect,
  // whose left and top are 0. Example: a client area of 300 by 200 whose origin lies at screen
  // (100, 50) yields 100, 50, 300, 200.
  HRESULT accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT) override {
    if (!left || !top || !width || !height) return E_INVALIDARG;
    RECT rect{};
    GetClientRect(hwnd_, &rect);
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    *left = origin.x;
    *top = origin.y;
    *width = rect.right;
    *height = rect.bottom;
    return S_OK;
  }
  HRESULT accNavigate(LONG, VARIANT, VARIANT* end) override {
    if (end) end->vt = VT_EMPTY;
    return S_FALSE;
  }
  HRESULT accHitTest(LONG, LONG, VARIANT* child) override {
    if (!child) return E_INVALIDARG;
    child->vt = VT_I4;
    // Every point counts as the object itself, since it has no children.
    child->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT accDoDefaultAction(VARIANT) override { return S_FALSE; }
  HRESULT put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~StandardWindowObject() override = default;
  HWND hwnd_;
};

}  // namespace

// Copies the text with its terminating zero and records the pointer, so SysFreeString deletes only
// strings made here and OutstandingStrings can count them.
BSTR SysAllocString(const WCHAR* text) {
  if (!text) return nullptr;
  const size_t length = std::wcslen(text);
  BSTR copy = new WCHAR[length + 1];
  std::copy_n(text, length + 1, copy);
  std::lock_guard<std::mutex> lock(State().mutex);
  State().strings.insert(copy);
  return copy;
}

void SysFreeString(BSTR text) {
  if (!text) return;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    if (!State().strings.erase(text)) return;  // not a BSTR of ours: left alone
  }
  delete[] text;
}

UINT SysStringLen(BSTR text) { return text ? static_cast<UINT>(std::wcslen(text)) : 0; }

// Turns the object into a one-use token that a client redeems with ObjectFromLresult. Tokens start
// at 1 and increase, so they are always positive, while the failures returned here are negative
// HRESULTs; AccessibleObjectFromWindow relies on this. The reference from QueryInterface is kept
// in `results` until the token is redeemed.
LRESULT LresultFromObject(REFIID riid, WPARAM, IUnknown* object) {
  if (!object) return E_INVALIDARG;
  void* asked = nullptr;
  if (FAILED(object->QueryInterface(riid, &asked)) || !asked) return E_NOINTERFACE;
  std::lock_guard<std::mutex> lock(State().mutex);
  const LRESULT result = ++State().next_result;
  State().results[result] = static_cast<IUnknown*>(asked);
  return result;
}

// Redeeming removes the token, so a second call with the same value fails with E_INVALIDARG. The
// stored reference is released after the query, and the caller is left with only the reference
// QueryInterface added.
HRESULT ObjectFromLresult(LRESULT result, REFIID riid, WPARAM, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  IUnknown* held;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    auto it = State().results.find(result);
    if (it == State().results.end()) return E_INVALIDARG;
    held = it->second;
    State().results.erase(it);
  }
  // Runs outside the lock, so the object's QueryInterface and Release may call back into these
  // functions without deadlocking on the non-recursive mutex.
  const HRESULT hr = held->QueryInterface(riid, object);
  held->Release();
  return hr;
}

HRESULT AccessibleObjectFromWindow(HWND window, DWORD object_id, REFIID riid, void** object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  if (!IsWindow(window)) return E_FAIL;
  const LRESULT answer =
      SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(static_cast<LONG>(object_id)));
  // A positive answer is a token from LresultFromObject; 0 or a negative answer means the window
  // offers nothing, and a standard object is built instead.
  if (answer > 0) return ObjectFromLresult(answer, riid, 0, object);
  // The temporary from Make is released at the end of the statement, so on success the caller
  // holds the only reference; when QueryInterface fails, the object is destroyed.
  return Microsoft::WRL::Make<StandardWindowObject>(window)->QueryInterface(riid, object);
}

void NotifyWinEvent(DWORD event, HWND window, LONG object_id, LONG child_id) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().events.push_back({event, window, object_id, child_id});
}

namespace win_sim {

// Returns a copy, taken under the lock, so the caller can read it while windows keep raising
// events.
std::vector<WinEvent> WinEvents() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().events;
}

int OutstandingStrings() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return static_cast<int>(State().strings.size());
}

int PendingObjectResults() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return static_cast<int>(State().results.size());
}

namespace internal {

void ResetAccessibility() {
  std::map<LRESULT, IUnknown*> results;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    results.swap(State().results);
    State().events.clear();
  }
  // Handed-out results belong to objects of the previous test, which may be gone: dropped.
  (void)results;
}

}  // namespace internal
}  // namespace win_sim
