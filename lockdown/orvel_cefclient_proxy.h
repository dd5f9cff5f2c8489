// The lockdown facade's one implementation: owns the keyboard filter, shares the screen manager,
// and forwards each operation to one of them on the caller's thread.
#pragma once

#include <memory>
#include <string>

#include "lockdown/orvel_cef_client.h"
#include "lockdown/orvel_key_manager.h"
#include "lockdown/orvel_screen_manager.h"
#include "platform/win/windows.h"

class OrvelCefClientProxy : public OrvelCefClient {
 public:
  // Makes the key manager (no hook yet) and shares the screen manager.
  OrvelCefClientProxy(const HINSTANCE& instance,
                      const std::shared_ptr<OrvelScreenManager>& screen_manager);
  ~OrvelCefClientProxy() override;

  void SetSingleWindow(bool single) override;
  bool CheckKeys(bool enable) override;
  void SetMaximized(bool maximized) override;
  bool SetCaptureAffinity(bool exclude) override;
  void ShowCaptionedMaximized() override;
  void ShowMessage(const std::wstring& text) override;

  // The program is ending: the keyboard filter's hook goes and its thread ends before this
  // returns, and no later CheckKeys(true) brings them back.
  void StopKeyboardFilter();

 private:
  std::unique_ptr<OrvelKeyManager> key_manager_;
  std::shared_ptr<OrvelScreenManager> screen_manager_;
};
