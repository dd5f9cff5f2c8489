/*
 * Implements the browser application by passing each engine callback to the delegates in the order
 * they were added. Some callbacks call every delegate, while others stop at the first delegate
 * that answers. The delegate set is fixed at construction, either from the installed ShellDelegate
 * or as given, and it never changes after that. Before any delegate sees the command line, a few
 * switches are added to it.
 */
#include "shell/browser_process_app.h"

#include "platform/cef/cef_request_context_handler.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "shell/main_message_loop_external_pump.h"
#include "shell/shell_delegate.h"

namespace client {

// An immediately invoked lambda builds the set so that delegates_ can stay const; without a
// ShellDelegate the set is empty.
BrowserProcessApp::BrowserProcessApp()
    : delegates_([] {
        BrowserDelegateSet delegates;
        if (ShellDelegate* shell = GetShellDelegate()) shell->CreateBrowserDelegates(delegates);
        return delegates;
      }()) {}

BrowserProcessApp::BrowserProcessApp(BrowserDelegateSet delegates)
    : delegates_(std::move(delegates)) {}

void BrowserProcessApp::OnBeforeCommandLineProcessing(const CefString& process_type,
                                                      CefRefPtr<CefCommandLine> command_line) {
  if (!process_type.empty())
    return;  // only the browser process itself

  // Off-screen rendering with neither shared textures nor enable-gpu turns off the GPU and GPU
  // compositing; for example, off-screen-rendering-enabled alone appends both disable switches.
  if (command_line->HasSwitch("off-screen-rendering-enabled") &&
      !command_line->HasSwitch("shared-texture-enabled") &&
      !command_line->HasSwitch("enable-gpu")) {
    command_line->AppendSwitch("disable-gpu");
    command_line->AppendSwitch("disable-gpu-compositing");
  }
  // A views build that has not chosen top-chrome-md gets the non-material value.
  if (command_line->HasSwitch("use-views") && !command_line->HasSwitch("top-chrome-md")) {
    command_line->AppendSwitchWithValue("top-chrome-md", "non-material");
  }

  // The delegates run after the switches above, so they see the added switches.
  for (const auto& delegate : delegates_) {
    delegate->OnBeforeCommandLineProcessing(this, command_line);
  }
}

void BrowserProcessApp::OnRegisterCustomPreferences(cef_preferences_type_t type,
                                                    CefPreferenceRegistrar* registrar) {
  for (const auto& delegate : delegates_) {
    delegate->OnRegisterCustomPreferences(this, type, registrar);
  }
}

void BrowserProcessApp::OnContextInitialized() {
  CEF_REQUIRE_UI_THREAD();
  for (const auto& delegate : delegates_)
    delegate->OnContextInitialized(this);
}

void BrowserProcessApp::OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> /*command_line*/) {}

bool BrowserProcessApp::OnAlreadyRunningAppRelaunch(CefRefPtr<CefCommandLine> command_line,
                                                    const CefString& current_directory) {
  CEF_REQUIRE_UI_THREAD();
  for (const auto& delegate : delegates_) {
    // The first delegate returning true handles the relaunch, and the delegates after it are not
    // asked.
    if (delegate->OnAlreadyRunningAppRelaunch(this, command_line, current_directory))
      return true;
  }
  // False when no delegate handles it, including when there are no delegates.
  return false;
}

void BrowserProcessApp::OnScheduleMessagePumpWork(int64_t delay_ms) {
  // The engine may call this on any thread; the pump re-posts the request to its own window.
  if (auto* pump = MainMessageLoopExternalPump::Get())
    pump->OnScheduleMessagePumpWork(delay_ms);
}

CefRefPtr<CefClient> BrowserProcessApp::GetDefaultClient() {
  for (const auto& delegate : delegates_) {
    // The first non-null client wins.
    if (auto client = delegate->GetDefaultClient(this))
      return client;
  }
  // Null when every delegate returns null or there are no delegates.
  return nullptr;
}

CefRefPtr<CefRequestContextHandler> BrowserProcessApp::GetDefaultRequestContextHandler() {
  return nullptr;
}

}  // namespace client
