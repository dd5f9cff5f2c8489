// A fresh simulated desktop per test (its disk in a temporary host folder), files at Windows paths,
// and a lockdown facade that records what the configuration asks of it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lockdown/orvel_cef_client.h"
#include "platform/cef/sim/command_line_sim.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/win/sim/win_sim.h"
#include "tests/support/system_state.h"
#include "tests/support/win_sim_fixture.h"

inline constexpr wchar_t kLocalAppData[] = L"C:\\Users\\student\\AppData\\Local";
inline constexpr wchar_t kExecutableFolder[] = L"C:\\Program Files\\Orvel";

class RecordingClient : public OrvelCefClient {
 public:
  void SetSingleWindow(bool single) override { calls.push_back(single ? "SetSingleWindow(true)" : "SetSingleWindow(false)"); }
  bool CheckKeys(bool enable) override {
    calls.push_back(enable ? "CheckKeys(true)" : "CheckKeys(false)");
    return check_keys_result;
  }
  void SetMaximized(bool maximized) override { calls.push_back(maximized ? "SetMaximized(true)" : "SetMaximized(false)"); }
  bool SetCaptureAffinity(bool) override { return true; }
  void ShowCaptionedMaximized() override {}
  void ShowMessage(const std::wstring&) override {}

  std::vector<std::string> calls;
  bool check_keys_result = true;
};

// The engine's threads run with the test's thread as the UI thread, where the change callbacks
// run; the process's store starts fresh.
class ConfigTestEnv : public WinSimTest {
 protected:
  void SetUp() override {
    orvel_test::ResetSystemState();
    WinSimTest::SetUp();
  }
  void TearDown() override {
    WinSimTest::TearDown();
    orvel_test::ResetSystemState();
  }

  static std::filesystem::path LocalFile(const std::wstring& name) {
    return win_sim::HostPath(std::wstring(kLocalAppData) + L"\\" + name);
  }
  static std::filesystem::path ExecutableFolderFile(const std::wstring& name) {
    return win_sim::HostPath(std::wstring(kExecutableFolder) + L"\\" + name);
  }
  static void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  cef_sim::ScopedEngineThreads threads_;
};
