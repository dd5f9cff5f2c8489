/*
 * Forwards each lockdown operation on the caller's thread to the owned key manager, the shared
 * screen manager, or the root windows' capture affinity.
 */
#include "lockdown/orvel_cefclient_proxy.h"

#include "lockdown/root_window_lockdown.h"
#include "platform/cef/cef_logging.h"

OrvelCefClientProxy::OrvelCefClientProxy(const HINSTANCE& instance,
                                         const std::shared_ptr<OrvelScreenManager>& screen_manager)
    : key_manager_(std::make_unique<OrvelKeyManager>(instance)),
      screen_manager_(screen_manager) {}

// The screen manager's share goes first. The key manager's destructor then shuts the keyboard
// filter down.
OrvelCefClientProxy::~OrvelCefClientProxy() {
  LOG(INFO) << "OrvelCefClientProxy Teardown Complete";
  screen_manager_.reset();
  key_manager_.reset();
  // The base part then deletes the cache folder.
}

void OrvelCefClientProxy::SetSingleWindow(bool single) {
  screen_manager_->SetSingleWindow(single);
}

bool OrvelCefClientProxy::CheckKeys(bool enable) { return key_manager_->CheckKeys(enable); }

// Sets the key manager's shut-down flag, after which CheckKeys(true) returns false.
void OrvelCefClientProxy::StopKeyboardFilter() { key_manager_->Shutdown(); }

void OrvelCefClientProxy::SetMaximized(bool maximized) { screen_manager_->SetMaximized(maximized); }

// Applies to every root window, not through the screen manager.
bool OrvelCefClientProxy::SetCaptureAffinity(bool exclude) {
  return SetRootWindowsCaptureAffinity(exclude);
}

void OrvelCefClientProxy::ShowCaptionedMaximized() { screen_manager_->ShowCaptionedMaximized(); }

void OrvelCefClientProxy::ShowMessage(const std::wstring& text) {
  screen_manager_->ShowMessage(text);
}
