// A lockdown facade that does nothing, for tests, benchmarks and fuzz targets that need a delegate.
#pragma once

#include <string>

#include "lockdown/orvel_cef_client.h"

class NullCefClient : public OrvelCefClient {
 public:
  void SetSingleWindow(bool) override {}
  bool CheckKeys(bool) override { return true; }
  void SetMaximized(bool) override {}
  bool SetCaptureAffinity(bool) override { return true; }
  void ShowCaptionedMaximized() override {}
  void ShowMessage(const std::wstring&) override {}
};
