// The lockdown facade, recorded: what the page's messages asked of the windows (UI thread only).
#pragma once

#include <string>
#include <vector>

#include "lockdown/orvel_cef_client.h"

namespace orvel_test {

class RecordingFacade : public OrvelCefClient {
 public:
  void SetSingleWindow(bool) override {}
  bool CheckKeys(bool) override { return true; }
  void SetMaximized(bool) override {}
  bool SetCaptureAffinity(bool exclude) override {
    capture_exclusion.push_back(exclude);
    return true;
  }
  void ShowCaptionedMaximized() override { ++captioned; }
  void ShowMessage(const std::wstring&) override {}

  std::vector<bool> capture_exclusion;
  int captioned = 0;
};

}  // namespace orvel_test
