#include "lockdown/orvel_cefclient_proxy.h"

#include "platform/cef/cef_logging.h"

OrvelCefClientProxy::OrvelCefClientProxy(const HINSTANCE& instance,
                                         const std::shared_ptr<OrvelScreenManager>& screen_manager)
    : instance(instance),
      key_manager(std::make_unique<OrvelKeyManager>(instance)),
      screen_manager(screen_manager) {}

OrvelCefClientProxy::~OrvelCefClientProxy() {
  LOG(INFO) << "OrvelCefClientProxy Teardown Complete";
  screen_manager.reset();
  key_manager.reset();
  // The base part then deletes the cache folder.
}

void OrvelCefClientProxy::SetSingleWindow(bool single) { screen_manager->SetSingleWindow(single); }

bool OrvelCefClientProxy::CheckKeys(bool enable) { return key_manager->CheckKeys(enable); }

void OrvelCefClientProxy::SetMaximized(bool maximized) { screen_manager->SetMaximized(maximized); }

bool OrvelCefClientProxy::SetCaptureAffinity(bool exclude) {
  return SetMainWindowCaptureAffinity(exclude);
}

void OrvelCefClientProxy::ShowCaptionedMaximized() { screen_manager->ShowCaptionedMaximized(); }

void OrvelCefClientProxy::ShowMessage(const std::wstring& text) {
  screen_manager->ShowMessage(text);
}
