// Controls of the simulated Windows Runtime game bar and application capture, for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/windef.h"

namespace win_sim {

// Every runtime call the system can make, for injecting failures.
enum class RuntimeCall {
  kActivateGameBar,  // RoGetActivationFactory of Windows.Gaming.UI.GameBar
  kGetIsInputRedirected,
  kGetVisible,
  kAddIsInputRedirectedChanged,
  kRemoveIsInputRedirectedChanged,
  kAddVisibilityChanged,
  kRemoveVisibilityChanged,
  kActivateAppCapture,  // RoGetActivationFactory of Windows.Media.Capture.AppCapture
  kGetForCurrentView,
  kGetIsCapturingAudio,
  kGetIsCapturingVideo,
  kAddCapturingChanged,
  kRemoveCapturingChanged,
};

enum class RuntimeEvent { kIsInputRedirectedChanged, kVisibilityChanged, kCapturingChanged };

// The call fails with `hresult` from now on (S_OK restores it).
void FailRuntimeCall(RuntimeCall call, HRESULT hresult);
// Runs `hook` on the calling thread right after each successful `call` (an empty hook removes
// it): a state change placed between two calls of the system.
void SetRuntimeCallHook(RuntimeCall call, std::function<void()> hook);
// The registration succeeds with a token of 0 and registers nothing.
void GiveZeroToken(RuntimeEvent event);

// State changes. Each raises its change event on a runtime thread of its own (never the caller's);
// unless events are asynchronous, the call returns when every handler has returned.
void SetGameBarVisible(bool visible, bool raise_event = true);
void SetGameBarInputRedirected(bool redirected, bool raise_event = true);
void SetCapturingAudio(bool capturing, bool raise_event = true);
void SetCapturingVideo(bool capturing, bool raise_event = true);
// Asynchronous events return at once; WaitForRuntimeEvents joins them.
void SetRuntimeEventsAsynchronous(bool asynchronous);
void WaitForRuntimeEvents();
// Threads on which handlers were run, in order (for checking that none is the caller's).
std::vector<std::uint64_t> RuntimeEventThreadIds();

// Tokens of the handlers registered now, and of those removed since the last reset (in order).
std::vector<std::int64_t> RegisteredTokens(RuntimeEvent event);
std::vector<std::int64_t> RemovedTokens(RuntimeEvent event);
// What the handlers returned, in order of invocation.
std::vector<HRESULT> HandlerResults();

// References to runtime objects and strings handed out and not yet released.
int OutstandingRuntimeReferences();

// The process's explicit AppUserModelID (nullopt: none).
void SetExplicitAppUserModelId(std::optional<std::wstring> app_id);
std::optional<std::wstring> ExplicitAppUserModelId();
int AppUserModelIdSetCount();
void FailSetAppUserModelId(HRESULT hresult);

// Joins event threads, releases handlers still registered and restores every default.
void ResetRuntime();

}  // namespace win_sim
