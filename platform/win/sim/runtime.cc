// The simulated Windows Runtime: the game bar's statics, the application capture object, their
// change events raised on runtime threads, and the explicit AppUserModelID.
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win/app_user_model_id.h"
#include "platform/win/combaseapi.h"
#include "platform/win/objbase.h"
#include "platform/win/processthreadsapi.h"
#include "platform/win/roapi.h"
#include "platform/win/sim/process_table_internal.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/windows_gaming_ui.h"
#include "platform/win/windows_media_capture.h"
#include "platform/win/windows_system_diagnostics.h"
#include "platform/win/winerror.h"
#include "platform/win/wrl/implements.h"

// Simulates the Windows Runtime calls the system makes: HSTRINGs, activation factories for the
// game bar and application capture statics, their flag getters and event registration, and the
// process's explicit AppUserModelID, plus the win_sim controls that tests use to drive them. All
// mutable state lives in one RuntimeState guarded by g_mutex. The atomic g_outstanding counts
// handed-out strings, object references and registered handlers, so tests can check for leaks.
// Each game bar and capture method checks for an injected failure, does its work under the lock,
// then runs any test hook outside the lock through AfterCall. The setters change a flag and raise
// the event on a new thread, which is joined at once or later by WaitForRuntimeEvents;
// ResetRuntime joins those threads, releases handlers and restores the defaults.
struct HSTRING__ {
  std::wstring text;
};

namespace {

using ABI::Windows::Gaming::UI::GameBarEventHandler;
using ABI::Windows::Gaming::UI::IGameBarStatics;
using ABI::Windows::Gaming::UI::IID_IGameBarStatics;
using ABI::Windows::Media::Capture::AppCaptureChangedHandler;
using ABI::Windows::Media::Capture::IAppCapture;
using ABI::Windows::Media::Capture::IAppCaptureStatics;
using ABI::Windows::Media::Capture::IID_IAppCaptureStatics;
using Microsoft::WRL::ClassicCom;
using Microsoft::WRL::RuntimeClass;
using Microsoft::WRL::RuntimeClassFlags;
using win_sim::RuntimeCall;
using win_sim::RuntimeEvent;

// Net count of what this file has handed out and not taken back: strings, references counted by
// StaticObject, and handlers held for live registrations. It is atomic so Release and the string
// calls can adjust it without g_mutex.
std::atomic<int> g_outstanding{0};

struct RuntimeState {
  bool visible = false;
  bool input_redirected = false;
  bool capturing_audio = false;
  bool capturing_video = false;
  // Each registration takes this value and bumps it, so the first add gets 0x1001 and the second
  // 0x1002. Tokens are not reused until ResetRuntime restores the start.
  std::int64_t next_token = 0x1001;
  std::map<std::int64_t, GameBarEventHandler*> input_handlers;
  std::map<std::int64_t, GameBarEventHandler*> visibility_handlers;
  std::map<std::int64_t, AppCaptureChangedHandler*> capture_handlers;
  // Tokens taken out by RemoveHandler, per event, in removal order; unknown tokens are never
  // recorded here.
  std::map<RuntimeEvent, std::vector<std::int64_t>> removed;
  // Holds only non-S_OK values, because FailRuntimeCall erases the entry when given S_OK.
  std::map<RuntimeCall, HRESULT> failures;
  // Events whose registrations succeed without keeping the handler; the operator[] lookups in
  // AddHandler insert false for the other events.
  std::map<RuntimeEvent, bool> zero_tokens;
  bool asynchronous = false;
  // Threads of asynchronous raises, owned here until WaitForRuntimeEvents or ResetRuntime joins
  // them.
  std::vector<std::thread> event_threads;
  std::vector<std::uint64_t> event_thread_ids;
  std::vector<HRESULT> handler_results;
  std::map<RuntimeCall, std::function<void()>> hooks;
  std::optional<std::wstring> app_id;
  // Counts only successful SetCurrentProcessExplicitAppUserModelID calls; the test setter
  // SetExplicitAppUserModelId leaves it alone.
  int app_id_sets = 0;
  HRESULT fail_app_id = S_OK;
};

// Never held while handlers, hooks or Release run, so those may call back into this file without
// deadlocking on this non-recursive mutex.
std::mutex g_mutex;
RuntimeState g_state;

// The caller must hold g_mutex. Callers test the result with FAILED, so a stored success code
// other than S_OK lets the call go ahead.
HRESULT FailureLocked(RuntimeCall call) {
  auto it = g_state.failures.find(call);
  return it == g_state.failures.end() ? S_OK : it->second;
}

HRESULT Failure(RuntimeCall call) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return FailureLocked(call);
}

// Runs the test's hook of a call that succeeded, outside the lock.
HRESULT AfterCall(RuntimeCall call, HRESULT result) {
  // The hook is copied under the lock and run after the lock is released, so a hook may call
  // win_sim setters or raise events, which take g_mutex themselves. It runs only when the result
  // succeeded; for activation, the QueryInterface result decides.
  std::function<void()> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_state.hooks.find(call);
    if (it != g_state.hooks.end()) hook = it->second;
  }
  if (SUCCEEDED(result) && hook) hook();
  return result;
}

// The token is zeroed before any check, so on E_POINTER or an injected failure the caller holds 0.
// On success the handler gets one AddRef and g_outstanding one count, both undone by RemoveHandler
// or ResetRuntime. With GiveZeroToken set for the event, the call still returns S_OK and runs the
// hook, but keeps no handler and takes no reference.
template <typename Handler>
HRESULT AddHandler(RuntimeCall call, RuntimeEvent event,
                   std::map<std::int64_t, Handler*> RuntimeState::*handlers, Handler* handler,
                   EventRegistrationToken* token) {
  if (!handler || !token) return E_POINTER;
  token->value = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (HRESULT hr = FailureLocked(call); FAILED(hr)) return hr;
    if (!g_state.zero_tokens[event]) {
      handler->AddRef();
      ++g_outstanding;
      token->value = g_state.next_token++;
      (g_state.*handlers)[token->value] = handler;
    }
  }
  return AfterCall(call, S_OK);
}

// An injected failure leaves the registration in place. An unknown token, such as 0 or one already
// removed, returns S_OK before AfterCall, so nothing is recorded or released and the hook does not
// run.
template <typename Handler>
HRESULT RemoveHandler(RuntimeCall call, RuntimeEvent event,
                      std::map<std::int64_t, Handler*> RuntimeState::*handlers,
                      EventRegistrationToken token) {
  Handler* handler = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (HRESULT hr = FailureLocked(call); FAILED(hr)) return hr;
    auto& map = g_state.*handlers;
    auto it = map.find(token.value);
    if (it == map.end()) return S_OK;  // unknown tokens are ignored, as by the runtime
    handler = it->second;
    map.erase(it);
    g_state.removed[event].push_back(token.value);
  }
  // The release happens outside the lock because it may destroy the handler, whose teardown could
  // call back into this file.
  handler->Release();
  --g_outstanding;
  return AfterCall(call, S_OK);
}

// E_POINTER is checked before the injected failure. The value is written under the lock and the
// hook runs afterwards, so a hook that changes the flag affects only the next read.
HRESULT ReadFlag(RuntimeCall call, bool RuntimeState::*flag, boolean* value) {
  if (!value) return E_POINTER;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (HRESULT hr = FailureLocked(call); FAILED(hr)) return hr;
    *value = (g_state.*flag) ? 1 : 0;
  }
  return AfterCall(call, S_OK);
}

// Runtime objects here are process-wide and live for the whole run: the first reference is never
// released, and every other one is counted as outstanding.
template <typename Interface>
class StaticObject : public RuntimeClass<RuntimeClassFlags<ClassicCom>, Interface> {
  using Base = RuntimeClass<RuntimeClassFlags<ClassicCom>, Interface>;

 public:
  ULONG AddRef() override {
    ++g_outstanding;
    return Base::AddRef();
  }
  ULONG Release() override {
    --g_outstanding;
    return Base::Release();
  }
};

// Each method passes its own RuntimeCall, RuntimeEvent and RuntimeState member to the shared
// helpers, which ties it to its failure, hook, token and flag entries.
class GameBarStatics : public StaticObject<IGameBarStatics> {
 public:
  HRESULT add_VisibilityChanged(GameBarEventHandler* handler,
                                EventRegistrationToken* token) override {
    return AddHandler(RuntimeCall::kAddVisibilityChanged, RuntimeEvent::kVisibilityChanged,
                      &RuntimeState::visibility_handlers, handler, token);
  }
  HRESULT remove_VisibilityChanged(EventRegistrationToken token) override {
    return RemoveHandler(RuntimeCall::kRemoveVisibilityChanged, RuntimeEvent::kVisibilityChanged,
                         &RuntimeState::visibility_handlers, token);
  }
  HRESULT add_IsInputRedirectedChanged(GameBarEventHandler* handler,
                                       EventRegistrationToken* token) override {
    return AddHandler(RuntimeCall::kAddIsInputRedirectedChanged,
                      RuntimeEvent::kIsInputRedirectedChanged, &RuntimeState::input_handlers,
                      handler, token);
  }
  HRESULT remove_IsInputRedirectedChanged(EventRegistrationToken token) override {
    return RemoveHandler(RuntimeCall::kRemoveIsInputRedirectedChanged,
                         RuntimeEvent::kIsInputRedirectedChanged, &RuntimeState::input_handlers,
                         token);
  }
  HRESULT get_Visible(boolean* value) override {
    return ReadFlag(RuntimeCall::kGetVisible, &RuntimeState::visible, value);
  }
  HRESULT get_IsInputRedirected(boolean* value) override {
    return ReadFlag(RuntimeCall::kGetIsInputRedirected, &RuntimeState::input_redirected, value);
  }
};

// Both capture flags share the one capture_handlers map, so a change to either raises the same
// CapturingChanged event.
class AppCapture : public StaticObject<IAppCapture> {
 public:
  HRESULT get_IsCapturingAudio(boolean* value) override {
    return ReadFlag(RuntimeCall::kGetIsCapturingAudio, &RuntimeState::capturing_audio, value);
  }
  HRESULT get_IsCapturingVideo(boolean* value) override {
    return ReadFlag(RuntimeCall::kGetIsCapturingVideo, &RuntimeState::capturing_video, value);
  }
  HRESULT add_CapturingChanged(AppCaptureChangedHandler* handler,
                               EventRegistrationToken* token) override {
    return AddHandler(RuntimeCall::kAddCapturingChanged, RuntimeEvent::kCapturingChanged,
                      &RuntimeState::capture_handlers, handler, token);
  }
  HRESULT remove_CapturingChanged(EventRegistrationToken token) override {
    return RemoveHandler(RuntimeCall::kRemoveCapturingChanged, RuntimeEvent::kCapturingChanged,
                         &RuntimeState::capture_handlers, token);
  }
};

// Created on first use and never deleted, so the pointer passed as the event sender and handed out
// by GetForCurrentView stays valid for the whole run.
AppCapture& TheAppCapture() {
  static AppCapture* const capture = new AppCapture();
  return *capture;
}

class AppCaptureStatics : public StaticObject<IAppCaptureStatics> {
 public:
  // The output is nulled first, so every failure returns null. Each success adds one reference to
  // the single shared AppCapture, which the caller must release.
  HRESULT GetForCurrentView(IAppCapture** value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (HRESULT hr = Failure(RuntimeCall::kGetForCurrentView); FAILED(hr)) return hr;
    TheAppCapture().AddRef();
    *value = &TheAppCapture();
    return AfterCall(RuntimeCall::kGetForCurrentView, S_OK);
  }
};

// Like TheAppCapture: one process-wide instance that RoGetActivationFactory hands out through
// QueryInterface.
GameBarStatics& TheGameBarStatics() {
  static GameBarStatics* const statics = new GameBarStatics();
  return *statics;
}

AppCaptureStatics& TheAppCaptureStatics() {
  static AppCaptureStatics* const statics = new AppCaptureStatics();
  return *statics;
}

// Both appends happen under one lock, so the two vectors stay index-aligned even when raises run
// concurrently.
void RecordHandlerRun(HRESULT result) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.event_thread_ids.push_back(GetCurrentThreadId());
  g_state.handler_results.push_back(result);
}

// Runs `invoke` for each handler of the event on a runtime thread of its own.
template <typename Handler, typename Invoke>
void Raise(std::map<std::int64_t, Handler*> RuntimeState::*handlers, Invoke invoke) {
  // Handlers are copied and AddRef'd under the lock, so one removed during the raise stays alive
  // until its invocation ends. The asynchronous flag is read in the same critical section.
  std::vector<Handler*> targets;
  bool asynchronous = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& [token, handler] : g_state.*handlers) {
      handler->AddRef();
      targets.push_back(handler);
    }
    asynchronous = g_state.asynchronous;
  }
  // A thread is created even for synchronous raises, so handlers never run on the caller's thread.
  // Each handler's extra reference is dropped right after its call. With no handlers, the thread
  // does nothing.
  std::thread thread([targets, invoke] {
    for (Handler* handler : targets) {
      RecordHandlerRun(invoke(handler));
      handler->Release();
    }
  });
  // Joining here makes a synchronous setter return only after every handler has returned.
  if (!asynchronous) {
    thread.join();
    return;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.event_threads.push_back(std::move(thread));
}

void RaiseGameBarEvent(std::map<std::int64_t, GameBarEventHandler*> RuntimeState::*handlers) {
  // Game bar handlers get a null sender and null arguments.
  Raise(handlers, [](GameBarEventHandler* handler) { return handler->Invoke(nullptr, nullptr); });
}

void RaiseCapturingChanged() {
  Raise(&RuntimeState::capture_handlers, [](AppCaptureChangedHandler* handler) {
    // The sender is the shared capture object, passed without an extra reference.
    return handler->Invoke(&TheAppCapture(), nullptr);
  });
}

// The flag changes before any raise, so handlers that call the getter see the new value.
void SetFlag(bool RuntimeState::*flag, bool value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.*flag = value;
}

}  // namespace

// Copies exactly `length` characters, so source need not be null-terminated: length 3 from
// L"abcdef" gives "abc". Length 0 succeeds with a null HSTRING even when source is null. Each
// created string counts in g_outstanding until it is deleted.
HRESULT WindowsCreateString(PCNZWCH source, std::uint32_t length, HSTRING* string) {
  if (!string) return E_INVALIDARG;
  *string = nullptr;
  if (length == 0) return S_OK;  // the empty string is the null HSTRING
  if (!source) return E_POINTER;
  *string = new HSTRING__{std::wstring(source, length)};
  ++g_outstanding;
  return S_OK;
}

// Deleting null is a successful no-op, which matches the empty string being the null HSTRING.
HRESULT WindowsDeleteString(HSTRING string) {
  if (string) {
    delete string;
    --g_outstanding;
  }
  return S_OK;
}

// Null yields L"" with length 0; otherwise the buffer stays valid until WindowsDeleteString.
PCWSTR WindowsGetStringRawBuffer(HSTRING string, std::uint32_t* length) {
  if (length) *length = string ? static_cast<std::uint32_t>(string->text.size()) : 0;
  return string ? string->text.c_str() : L"";
}

// A null class id becomes the empty name and falls through to REGDB_E_CLASSNOTREG. Process
// diagnostics bypass the failure injection and hooks here. For the game bar and capture classes,
// an injected failure returns before QueryInterface, and an unsupported iid's error is returned
// unchanged.
HRESULT RoGetActivationFactory(HSTRING activatable_class_id, REFIID iid, void** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  const std::wstring name = activatable_class_id ? activatable_class_id->text : std::wstring();
  if (name == RuntimeClass_Windows_System_Diagnostics_ProcessDiagnosticInfo) {
    return win_sim::internal::GetProcessDiagnosticsFactory(iid, factory);
  }
  if (name == RuntimeClass_Windows_Gaming_UI_GameBar) {
    if (HRESULT hr = Failure(RuntimeCall::kActivateGameBar); FAILED(hr)) return hr;
    return AfterCall(RuntimeCall::kActivateGameBar,
                     TheGameBarStatics().QueryInterface(iid, factory));
  }
  if (name == RuntimeClass_Windows_Media_Capture_AppCapture) {
    if (HRESULT hr = Failure(RuntimeCall::kActivateAppCapture); FAILED(hr)) return hr;
    return AfterCall(RuntimeCall::kActivateAppCapture,
                     TheAppCaptureStatics().QueryInterface(iid, factory));
  }
  return REGDB_E_CLASSNOTREG;
}

// For an id of "App", size is 3, so 4 WCHARs (8 bytes) are allocated and copied with the
// terminator. The caller owns the copy and frees it with CoTaskMemFree; it is not counted in
// g_outstanding.
HRESULT GetCurrentProcessExplicitAppUserModelID(PWSTR* app_id) {
  if (!app_id) return E_POINTER;
  *app_id = nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_state.app_id) return E_FAIL;
  const std::wstring& id = *g_state.app_id;
  auto* copy = static_cast<PWSTR>(CoTaskMemAlloc((id.size() + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, id.c_str(), (id.size() + 1) * sizeof(WCHAR));
  *app_id = copy;
  return S_OK;
}

// The injected result is checked before storing, so a failed call changes neither the id nor the
// count. Any value other than S_OK, even a success code, is returned.
HRESULT SetCurrentProcessExplicitAppUserModelID(PCWSTR app_id) {
  if (!app_id) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_state.fail_app_id != S_OK) return g_state.fail_app_id;
  g_state.app_id = app_id;
  ++g_state.app_id_sets;
  return S_OK;
}

namespace win_sim {

// Other values apply to every later call until they are cleared here or by ResetRuntime.
void FailRuntimeCall(RuntimeCall call, HRESULT hresult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (hresult == S_OK) {
    g_state.failures.erase(call);
  } else {
    g_state.failures[call] = hresult;
  }
}

void SetRuntimeCallHook(RuntimeCall call, std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (hook) {
    g_state.hooks[call] = std::move(hook);
  } else {
    g_state.hooks.erase(call);
  }
}

// Only ResetRuntime undoes this.
void GiveZeroToken(RuntimeEvent event) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.zero_tokens[event] = true;
}

void SetGameBarVisible(bool visible, bool raise_event) {
  SetFlag(&RuntimeState::visible, visible);
  if (raise_event) RaiseGameBarEvent(&RuntimeState::visibility_handlers);
}

void SetGameBarInputRedirected(bool redirected, bool raise_event) {
  SetFlag(&RuntimeState::input_redirected, redirected);
  if (raise_event) RaiseGameBarEvent(&RuntimeState::input_handlers);
}

void SetCapturingAudio(bool capturing, bool raise_event) {
  SetFlag(&RuntimeState::capturing_audio, capturing);
  if (raise_event) RaiseCapturingChanged();
}

void SetCapturingVideo(bool capturing, bool raise_event) {
  SetFlag(&RuntimeState::capturing_video, capturing);
  if (raise_event) RaiseCapturingChanged();
}

void SetRuntimeEventsAsynchronous(bool asynchronous) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.asynchronous = asynchronous;
}

// The threads are swapped out under the lock and joined without it, because handler threads take
// g_mutex in RecordHandlerRun. Threads started during the join are left for the next call.
void WaitForRuntimeEvents() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    threads.swap(g_state.event_threads);
  }
  for (auto& thread : threads) thread.join();
}

std::vector<std::uint64_t> RuntimeEventThreadIds() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_state.event_thread_ids;
}

// Tokens come back in ascending order, since the maps are ordered by token.
std::vector<std::int64_t> RegisteredTokens(RuntimeEvent event) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::int64_t> tokens;
  auto collect = [&tokens](const auto& map) {
    for (const auto& entry : map) tokens.push_back(entry.first);
  };
  switch (event) {
    case RuntimeEvent::kIsInputRedirectedChanged:
      collect(g_state.input_handlers);
      break;
    case RuntimeEvent::kVisibilityChanged:
      collect(g_state.visibility_handlers);
      break;
    case RuntimeEvent::kCapturingChanged:
      collect(g_state.capture_handlers);
      break;
  }
  return tokens;
}

std::vector<std::int64_t> RemovedTokens(RuntimeEvent event) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_state.removed.find(event);
  return it == g_state.removed.end() ? std::vector<std::int64_t>() : it->second;
}

std::vector<HRESULT> HandlerResults() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_state.handler_results;
}

// Reads the atomic without g_mutex.
int OutstandingRuntimeReferences() { return g_outstanding.load(); }

// Unlike SetCurrentProcessExplicitAppUserModelID, this ignores fail_app_id and leaves app_id_sets
// alone; nullopt clears the id.
void SetExplicitAppUserModelId(std::optional<std::wstring> app_id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.app_id = std::move(app_id);
}

std::optional<std::wstring> ExplicitAppUserModelId() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_state.app_id;
}

int AppUserModelIdSetCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_state.app_id_sets;
}

void FailSetAppUserModelId(HRESULT hresult) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_state.fail_app_id = hresult;
}

// Events are joined first, so no handler thread records results into the state being swapped out.
// Handlers are released after the lock drops, since Release may re-enter. g_outstanding is not
// reset: these releases only cancel the counts of registrations still live.
void ResetRuntime() {
  WaitForRuntimeEvents();
  RuntimeState old;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::swap(old, g_state);
  }
  auto release_all = [](auto& map) {
    for (auto& [token, handler] : map) {
      handler->Release();
      --g_outstanding;
    }
  };
  release_all(old.input_handlers);
  release_all(old.visibility_handlers);
  release_all(old.capture_handlers);
}

}  // namespace win_sim
