// Controls of the simulated engine's process model, for tests and the bootstrap.
#pragma once

#include <string>
#include <vector>

#include "platform/cef/cef_types.h"
#include "platform/cef/cef_values.h"
#include "platform/cef/sim/sim_browser.h"

namespace cef_sim {

// The next CefInitialize refuses, and CefGetExitCode then returns `exit_code`.
void InjectInitializeRefusal(int exit_code);
// Whether the engine's delayed tasks run on the virtual clock (the default) or the real one; read
// by CefInitialize.
void SetUseVirtualClock(bool virtual_clock);
bool EngineInitialized();
// CefSetNestableTasksAllowed calls, in order (kept until cleared).
std::vector<bool> NestableTasksAllowedCalls();
void ClearNestableTasksAllowedCalls();
// Called at the start of every CefShutdown, on its thread, before the engine stops (the bootstrap
// and tests record what the desktop looked like then). Null removes it.
void SetShutdownObserver(void (*observer)());
// The settings CefInitialize was given.
CefSettings InitializedSettings();

// Engine preferences that exist before the application registers its own, with their defaults
// (the request context's list starts with the autofill and payment switches the engine has).
void AddEnginePreference(cef_preferences_type_t type, const std::string& name,
                         CefRefPtr<CefValue> default_value);
void ResetEnginePreferences();

// Renderer processes (browser process, between CefInitialize and CefShutdown).
// Starts a renderer child process for `browser`: the current executable (or the settings'
// browser_subprocess_path) with "--type=renderer". Messages the browser's frames send to
// PID_RENDERER go to it over a socket; its messages arrive on the UI thread at the browser's
// client (SimBrowser::DeliverProcessMessage). The renderer gets OnBrowserCreated with `extra_info`.
bool StartRenderer(CefRefPtr<SimBrowser> browser, CefRefPtr<CefDictionaryValue> extra_info);
// Ends the browser's renderer (it sees OnBrowserDestroyed and exits) and waits for it, bounded.
// Returns its exit code, or -1 when it did not end normally.
int StopRenderer(int browser_id);
// Process ids of the running renderer children.
std::vector<int> RendererProcessIds();

}  // namespace cef_sim
