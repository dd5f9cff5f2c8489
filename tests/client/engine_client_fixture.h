// A client handler's browsers on the simulated engine, each test in a process of its own (the
// engine starts once per process): the engine with the standard loop on the test's thread, a main
// loop whose tasks run when the test waits, a main context with a root-window manager, and a
// browser-window factory that records the address of every root window opened.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/windowed_client_handler.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/sim/command_line_sim.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/cef/sim/site_map.h"
#include "platform/cef/sim/ssl_status_sim.h"
#include "platform/win/libloaderapi.h"
#include "platform/win/sim/system_sim.h"
#include "shell/browser_window.h"
#include "shell/main_message_loop.h"
#include "tests/client/client_test_support.h"
#include "tests/client/queued_main_loop.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/fresh_process.h"
#include "tests/support/open_browser.h"
#include "tests/support/win_sim_fixture.h"

namespace orvel_test {


// Addresses of the root windows opened, in order (the factory is a plain function).
inline std::vector<std::string>& OpenedWindowUrls() {
  static std::vector<std::string> urls;
  return urls;
}

inline std::unique_ptr<client::BrowserWindow> RecordingBrowserWindowFactory(
    client::BrowserWindowDelegate*, bool, const std::string& startup_url) {
  OpenedWindowUrls().push_back(startup_url);
  return nullptr;
}

class EngineClientTest : public WinSimTest {
 protected:
  void SetUp() override {
    WinSimTest::SetUp();
    OrvelConfiguration::ResetInstanceForTesting();
    cef_sim::ClearSiteMap();
    cef_sim::ClearSiteCertificates();
    OpenedWindowUrls().clear();
    // The root window's class name and title.
    win_sim::AddStringResource(GetModuleHandleW(L"OrvelCorvane.dll"), 101, L"ORVELCORVANE");
    win_sim::AddStringResource(GetModuleHandleW(L"OrvelCorvane.dll"), 103, L"orvelcorvane");
    client::SetBrowserWindowFactory(&RecordingBrowserWindowFactory);
    SetToolkitUrl(kTrustedToolkitUrl);
  }

  void TearDown() override {
    if (cef_sim::EngineInitialized()) {
      for (int id : cef_sim::OpenBrowserIds()) {
        if (CefRefPtr<CefBrowser> browser = CefBrowserHost::GetBrowserByIdentifier(id))
          browser->GetHost()->CloseBrowser(true);
      }
      Wait([] { return cef_sim::OpenBrowserIds().empty(); });
      handler_ = nullptr;
      if (context_ && context_->GetRootWindowManager())
        context_->GetRootWindowManager()->CloseAllWindows(true);
      loop_.RunPending();
      context_.reset();
      loop_.RunPending();
      CefShutdown();
    }
    client::SetBrowserWindowFactory(nullptr);
    cef_sim::SetStartRenderers(false);
    cef_sim::ClearSiteMap();
    cef_sim::ClearSiteCertificates();
    cef_sim::ResetGlobalCommandLine();
    OrvelConfiguration::ResetInstanceForTesting();
    WinSimTest::TearDown();
  }

  void StartEngine(std::vector<std::string> switches = {}) {
    args_ = {"client_tests"};
    args_.insert(args_.end(), switches.begin(), switches.end());
    argv_.clear();
    for (std::string& arg : args_) argv_.push_back(arg.data());
    argv_.push_back(nullptr);
    CefSettings settings;
    ASSERT_TRUE(CefInitialize(CefMainArgs(static_cast<int>(args_.size()), argv_.data()), settings,
                              nullptr, nullptr));
    context_ = std::make_unique<FakeMainContext>();
  }

  bool Wait(const std::function<bool()>& done) {
    return cef_sim::RunUntil([&] {
      loop_.RunPending();
      return done();
    });
  }

  // A browser of a new handler (hosted by `window_`) loading `url`; its identifier.
  int OpenBrowser(const std::string& url, bool chrome_style = false, bool with_controls = false) {
    window_.use_alloy_style = !chrome_style;
    handler_ = new client::WindowedClientHandler(&window_, with_controls, "");
    CefWindowInfo window_info = orvel_test::AlloyWindow();
    if (chrome_style) window_info.runtime_style = CEF_RUNTIME_STYLE_CHROME;
    const int id = orvel_test::OpenBrowser([this](const auto& done) { return Wait(done); },
                                           handler_, url, window_info);
    EXPECT_TRUE(cef_sim::WaitForLoads());
    loop_.RunPending();
    return id;
  }

  QueuedMainLoop loop_;
  std::unique_ptr<FakeMainContext> context_;
  RecordingWindow window_;
  CefRefPtr<client::WindowedClientHandler> handler_;
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

}  // namespace orvel_test
