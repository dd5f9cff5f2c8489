/*
 * Checks that the client proxy installs and removes the keyboard hook through CheckKeys, passes
 * window operations on to the screen manager it shares with its creator, and on teardown deletes
 * its cache folder and stops the keyboard filter. The fixture builds one screen manager held by a
 * shared pointer and hands it to the proxy, so a test can tell afterwards whether the proxy still
 * holds it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "config/permissive_mode.h"
#include "lockdown/orvel_cefclient_proxy.h"
#include "platform/cef/sim/log_sink.h"
#include "platform/win/sim/keyboard_sim.h"
#include "tests/lockdown/screen/desktop_fixture.h"

namespace {

using orvel_test::DesktopTest;

class CefClientProxyTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    screen_ = std::make_shared<OrvelScreenManager>(instance_);
    proxy_ = std::make_unique<OrvelCefClientProxy>(instance_, screen_);
  }
  // The proxy is released before the screen manager, and both before the desktop fixture's
  // teardown destroys windows and resets the simulation.
  void TearDown() override {
    proxy_.reset();
    screen_.reset();
    DesktopTest::TearDown();
  }

  HINSTANCE instance_ = GetModuleHandleW(nullptr);
  std::shared_ptr<OrvelScreenManager> screen_;
  std::unique_ptr<OrvelCefClientProxy> proxy_;
};

// Repeated CheckKeys(true) keeps a single hook and false removes it; after StopKeyboardFilter,
// CheckKeys(true) returns false and installs nothing.
TEST_F(CefClientProxyTest, KeyboardFilterIsInstalledOnceAndStopsForGood) {
  EXPECT_TRUE(win_sim::Hooks().empty()) << "no hook before CheckKeys";
  EXPECT_TRUE(proxy_->CheckKeys(true));
  EXPECT_TRUE(proxy_->CheckKeys(true));
  EXPECT_EQ(win_sim::Hooks().size(), 1u);
  EXPECT_TRUE(proxy_->CheckKeys(false));
  EXPECT_TRUE(win_sim::Hooks().empty());

  EXPECT_TRUE(proxy_->CheckKeys(true));
  proxy_->StopKeyboardFilter();
  EXPECT_TRUE(win_sim::Hooks().empty());
  EXPECT_FALSE(proxy_->CheckKeys(true)) << "the program is ending";
  EXPECT_TRUE(win_sim::Hooks().empty());
}

TEST_F(CefClientProxyTest, ScreenOperationsReachTheSharedScreenManager) {
  HWND main = CreateMainWindow();
  proxy_->SetMaximized(true);
  EXPECT_TRUE(IsZoomed(main));
  proxy_->SetSingleWindow(true);
  EXPECT_FALSE(Info(win_sim::TaskBar()).visible);
  EXPECT_EQ(GetWindowLongPtrW(main, GWL_STYLE), 0x96080000);
  EXPECT_TRUE(proxy_->SetCaptureAffinity(true));
  EXPECT_EQ(Info(main).display_affinity, WDA_MONITOR);
  proxy_->ShowCaptionedMaximized();
  EXPECT_EQ(GetWindowLongPtrW(main, GWL_STYLE) & ~LONG_PTR{WS_MAXIMIZE}, 0x10C80000);
  proxy_->ShowMessage(L"Hello");
  EXPECT_EQ(win_sim::WindowsOfClass(L"OC_MESSAGE_WIN").size(), 1u);
  proxy_->SetSingleWindow(false);
  EXPECT_TRUE(Info(win_sim::TaskBar()).visible);
}

// No main window is made in this test, so there is no window to set the affinity on.
TEST_F(CefClientProxyTest, CaptureAffinityFailsWithoutAMainWindow) {
  EXPECT_FALSE(proxy_->SetCaptureAffinity(true));
}

TEST_F(CefClientProxyTest, TeardownDeletesTheCacheFolderStopsTheFilterAndKeepsTheScreenManager) {
  ASSERT_TRUE(proxy_->root_cache_dir.CreateUniqueTempDir());
  const std::filesystem::path folder = proxy_->root_cache_dir.GetPath().ToString();
  ASSERT_TRUE(std::filesystem::exists(folder));
  proxy_->CheckKeys(true);

  cef_sim::ScopedLogCapture log;
  proxy_.reset();
  EXPECT_FALSE(std::filesystem::exists(folder));
  const std::vector<cef_sim::LogRecord> records = log.records();
  // Returns the index of the first captured record containing the text, or -1, so the order of the
  // two teardown lines can be compared.
  auto index_of = [&](const std::string& text) {
    for (size_t i = 0; i < records.size(); ++i)
      if (records[i].message.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  };
  const int proxy_line = index_of("OrvelCefClientProxy Teardown Complete");
  const int keys_line = index_of("OrvelKeyManager Teardown Complete");
  ASSERT_GE(proxy_line, 0);
  EXPECT_GT(keys_line, proxy_line);
  EXPECT_TRUE(win_sim::Hooks().empty()) << "the keyboard filter goes with it";
  // A use count of 1 means the proxy gave up its reference and only the fixture's pointer remains.
  EXPECT_EQ(screen_.use_count(), 1) << "the start-up's holder still has the screen manager";
}

}  // namespace
