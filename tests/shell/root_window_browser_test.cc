// The native root window with a tool bar around a real browser of the simulated engine: the
// buttons follow the browser's loading state, the address box shows the address and loads what is
// typed, and Back asks the browser's history (which the client handler refuses to move through). Each test runs in a fresh process (the
// engine starts once per process).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hosting/native/browser_window_std_win.h"
#include "platform/cef/cef_app.h"
#include "platform/cef/cef_browser_host.h"
#include "platform/cef/sim/created_browsers.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/cef/sim/page_actions_sim.h"
#include "platform/cef/sim/site_map.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"
#include "shell/image_cache.h"
#include "shell/root_window_win.h"
#include "tests/client/client_test_support.h"
#include "tests/shell/root_window_fakes.h"
#include "tests/support/engine_tasks.h"
#include "tests/support/fresh_process.h"
#include "tests/support/message_flood.h"
#include "tests/support/win_sim_fixture.h"

namespace {

class CountingDelegate : public client::RootWindowDelegate {
 public:
  void GetRequestContext(client::RequestContextCallback) override {}
  CefRefPtr<CefRequestContext> GetRequestContext() override { return nullptr; }
  CefRefPtr<client::ImageCache> GetImageCache() override { return nullptr; }
  void OnTest(client::RootWindow*, int) override {}
  void OnExit(client::RootWindow*) override {}
  void OnRootWindowDestroyed(client::RootWindow*) override { ++destroyed; }
  void OnRootWindowActivated(client::RootWindow*) override {}
  int destroyed = 0;
};

std::wstring TextOf(HWND hwnd) {
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  return text;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class RootWindowBrowserTest : public WinSimTest {
 protected:
  void SetUp() override {
    WinSimTest::SetUp();
    if (!orvel_test::InFreshProcessChild()) return;
    win_sim::AddStringResource(GetModuleHandleW(L"OrvelCorvane.dll"), 101, L"ORVELCORVANE");
    win_sim::AddStringResource(GetModuleHandleW(L"OrvelCorvane.dll"), 103, L"orvelcorvane");
    orvel_test::SetToolkitUrl(orvel_test::kTrustedToolkitUrl);
    cef_sim::SetSitePage(first_, "<html><head><title>First</title></head><body></body></html>");
    cef_sim::SetSitePage(second_, "<html><head><title>Second</title></head><body></body></html>");
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
    loop_ = std::make_unique<orvel_test::FakeMainMessageLoop>();
    context_ = std::make_unique<orvel_test::FakeMainContext>();
    client::BrowserWindowStdWin::Register();
  }
  void TearDown() override {
    if (orvel_test::InFreshProcessChild()) {
      if (window_) window_->Close(false);
      cef_sim::RunUntil([] { return cef_sim::OpenBrowserIds().empty(); });
      cef_sim::RunUntilIdle();
      window_ = nullptr;
      client::SetBrowserWindowFactory(nullptr);
      context_.reset();
      CefShutdown();
      loop_.reset();
      cef_sim::ClearSiteMap();
    }
    WinSimTest::TearDown();
  }

  void Open() {
    window_ = new client::RootWindowWin(true);
    client::RootWindowConfigPtr config(new client::RootWindowConfig(CefCommandLine::CreateCommandLine()));
    config->with_controls = true;
    config->url = first_;
    window_->Init(&delegate_, std::move(config), CefBrowserSettings());
    ASSERT_TRUE(cef_sim::RunUntil([&] { return window_->GetBrowser() != nullptr; }));
    ASSERT_TRUE(cef_sim::WaitForLoads());
  }

  // Which of back, forward, reload, stop and the address box are enabled.
  std::vector<bool> Enabled() const {
    std::vector<bool> enabled;
    for (HWND control : window_->GetToolBarHandles()) enabled.push_back(IsWindowEnabled(control) != 0);
    return enabled;
  }
  HWND Edit() const { return window_->GetToolBarHandles()[4]; }
  int History() const { return cef_sim::HistoryIndex(window_->GetBrowser()->GetIdentifier()); }

  const std::string first_ = orvel_test::kTrustedToolkitUrl;
  const std::string second_ = std::string(orvel_test::kTrustedToolkitUrl) + "second.html";
  CountingDelegate delegate_;
  std::unique_ptr<orvel_test::FakeMainMessageLoop> loop_;
  std::unique_ptr<orvel_test::FakeMainContext> context_;
  CefRefPtr<client::RootWindowWin> window_;
};

TEST_F(RootWindowBrowserTest, TheToolBarFollowsTheBrowserAndBackReachesItsHistory) {
  RUN_IN_FRESH_PROCESS();
  Open();
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, false, true}));
  EXPECT_EQ(TextOf(Edit()), Wide(first_));
  EXPECT_EQ(TextOf(window_->GetWindowHandle()), L"First");

  // The user types an address and presses Enter.
  SetWindowTextW(Edit(), Wide(second_).c_str());
  SendMessageW(Edit(), WM_CHAR, VK_RETURN, 0);
  ASSERT_TRUE(cef_sim::WaitForLoads());
  EXPECT_EQ(History(), 1);
  EXPECT_EQ(TextOf(Edit()), Wide(second_));
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, true, false, true}));

  // Back reaches the engine, whose history navigation the client handler refuses: the page stays.
  cef_sim::ScopedLogCapture log;
  SendMessageW(window_->GetWindowHandle(), WM_COMMAND, 200, 0);
  ASSERT_TRUE(cef_sim::WaitForLoads());
  EXPECT_TRUE(log.Contains("Navigation to " + first_ + " cancelled by the client", cef_logging::LOGGING_INFO));
  EXPECT_EQ(History(), 1);
  EXPECT_EQ(TextOf(Edit()), Wide(second_));
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(RootWindowBrowserTest, ClosingTheWindowClosesTheBrowserFirstAndReportsOnce) {
  RUN_IN_FRESH_PROCESS();
  Open();
  HWND hwnd = window_->GetWindowHandle();
  window_->Close(false);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  DispatchMessageW(&msg);
  EXPECT_TRUE(IsWindow(hwnd));  // kept until the browser has closed
  ASSERT_TRUE(cef_sim::RunUntil([&] { return delegate_.destroyed > 0; }));
  cef_sim::RunUntilIdle();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(cef_sim::OpenBrowserIds().empty());
  EXPECT_EQ(delegate_.destroyed, 1);
}

// Another program of the same user keeps the window's thread's queue full (this thread, the
// engine's UI thread, runs only the engine's tasks meanwhile), so that neither the program's nor
// the engine's WM_CLOSE can be posted: a close asked in either way still runs the page's close
// handshake, and the window and its browser go, during the flood.
TEST_F(RootWindowBrowserTest, ACloseCompletesWhileAnotherProgramFillsTheQueue) {
  RUN_IN_FRESH_PROCESS();
  win_sim::SetPostQuota(32);
  struct Way {
    const char* name;
    void (*ask)(client::RootWindowWin*);
  };
  const Way ways[] = {
      {"the program's Close", [](client::RootWindowWin* window) { window->Close(false); }},
      {"WM_CLOSE sent to the window",
       [](client::RootWindowWin* window) {
         SendMessageW(window->GetWindowHandle(), WM_CLOSE, 0, 0);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Open();
    const HWND hwnd = window_->GetWindowHandle();
    const int browser_id = window_->GetBrowser()->GetIdentifier();
    const int destroyed = delegate_.destroyed;
    orvel_test::MessageFlood flood(GetCurrentThreadId());
    ASSERT_TRUE(flood.WaitUntilFull());
    way.ask(window_.get());
    EXPECT_TRUE(orvel_test::RunTasksUntil([&] { return delegate_.destroyed > destroyed; }));
    EXPECT_TRUE(flood.running());
    flood.Stop();
    EXPECT_FALSE(IsWindow(hwnd));
    const auto record = cef_sim::GetBrowserRecord(browser_id);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->closed);
    window_ = nullptr;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

}  // namespace
