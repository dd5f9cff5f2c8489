// A simulated machine for the blocked-process detector: processes with their executables' version
// blocks, windows and automation elements, the engine's threads, and the active window's browser.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "lockdown/orvel_process_detector.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/cef/sim/sim_browser.h"
#include "platform/win/sim/process_table_sim.h"
#include "platform/win/sim/ui_automation_sim.h"
#include "platform/win/sim/version_info_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/sim/window_enum_sim.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/winuser.h"

namespace process_world {

// How a process shows itself.
enum class Shows {
  kNothing,
  kVisibleWindow,
  kMinimisedWindow,
  kCloakedWindow,
  kEmptyWindow,   // a window whose rectangle has no area
  kHiddenWindow,
  kChildWindow,   // a visible child window inside another process's visible window
  kElement,       // an automation element only
  kOffscreenElement,
  kEmptyElement,  // an automation element without area
};

struct Process {
  DWORD id;
  std::wstring executable;
  std::wstring description;  // empty: the executable has no version block
  Shows shows = Shows::kNothing;
};

constexpr DWORD kHostProcessId = 990;

inline std::wstring ImagePathOf(const Process& process) {
  return L"C:\\Program Files\\Apps\\" + process.executable;
}

// Adds the process with its version block, windows and elements.
inline void Add(const Process& process) {
  win_sim::SimulatedProcess simulated;
  simulated.id = process.id;
  simulated.executable_name = process.executable;
  simulated.image_path = ImagePathOf(process);
  win_sim::AddProcess(simulated);
  if (!process.description.empty()) {
    win_sim::SetFileVersionInfo(simulated.image_path,
                                win_sim::VersionInfoWithDescription(process.description));
  }
  win_sim::ForeignWindow window;
  window.class_name = L"AppWindow";
  window.process_id = process.id;
  window.style = WS_POPUP | WS_VISIBLE;
  window.rect = RECT{100, 100, 700, 500};
  switch (process.shows) {
    case Shows::kNothing:
      break;
    case Shows::kVisibleWindow:
      win_sim::CreateForeignWindow(window);
      break;
    case Shows::kMinimisedWindow:
      window.style |= WS_MINIMIZE;
      win_sim::CreateForeignWindow(window);
      break;
    case Shows::kCloakedWindow:
      win_sim::SetWindowCloaked(win_sim::CreateForeignWindow(window), 2);
      break;
    case Shows::kEmptyWindow:
      window.rect = RECT{100, 100, 100, 500};
      win_sim::CreateForeignWindow(window);
      break;
    case Shows::kHiddenWindow:
      window.style = WS_POPUP;
      win_sim::CreateForeignWindow(window);
      break;
    case Shows::kChildWindow: {
      win_sim::ForeignWindow host = window;
      host.class_name = L"HostWindow";
      host.process_id = kHostProcessId;
      HWND parent = win_sim::CreateForeignWindow(host);
      window.style = WS_VISIBLE;
      window.rect = RECT{120, 120, 400, 300};
      win_sim::CreateForeignChildWindow(parent, window);
      break;
    }
    case Shows::kElement:
      win_sim::AddAutomationElement({process.id, RECT{0, 0, 50, 50}, false, {}});
      break;
    case Shows::kOffscreenElement:
      win_sim::AddAutomationElement({process.id, RECT{0, 0, 50, 50}, true, {}});
      break;
    case Shows::kEmptyElement:
      win_sim::AddAutomationElement({process.id, RECT{0, 0, 0, 50}, false, {}});
      break;
  }
}

// The active root window's browser as the detector sees it.
class FakeHost : public BlockedProcessPageHost {
 public:
  CefRefPtr<CefBrowser> GetActiveBrowser() override {
    ++calls;
    return browser;
  }
  CefRefPtr<cef_sim::SimBrowser> browser;
  int calls = 0;
};

// Runs `scan` as a task on the engine's user-visible file thread and waits for it.
template <typename Scan>
auto OnFileThread(Scan scan) -> decltype(scan()) {
  std::promise<decltype(scan())> result;
  auto future = result.get_future();
  EXPECT_TRUE(CefPostTask(TID_FILE_USER_VISIBLE,
                          base::BindOnce([&result, &scan] { result.set_value(scan()); })));
  EXPECT_TRUE(cef_sim::RunUntilIdle());
  EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  return future.get();
}

// A fresh desktop, the engine's threads and an active window showing the test.
class ProcessWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    cef_sim::StartEngineThreads();
    host_.browser = cef_sim::SimBrowser::Create(1);
    host_.browser->main_frame()->SetURL("https://www.orvelcorvane.com/test");
    SetBlockedProcessPageHostForTesting(&host_);
    ProcessDetector::SetProcessList("");
  }
  void TearDown() override {
    cef_sim::RunUntilIdle();
    ProcessDetector::SetProcessList("");
    SetBlockedProcessPageHostForTesting(nullptr);
    cef_sim::StopEngineThreads();
    EXPECT_EQ(win_sim::OutstandingProcessDiagnosticsReferences(), 0);
    EXPECT_EQ(win_sim::OutstandingUiaReferences(), 0);
    EXPECT_EQ(win_sim::OpenHandleCount(), 0) << "every process handle is closed";
    win_sim::Reset();
  }

  static std::optional<std::string> ScanAlways() {
    return OnFileThread([] { return ProcessDetector::DetectAlways(); });
  }
  static std::optional<std::string> ScanStandardMode() {
    return OnFileThread([] { return ProcessDetector::DetectStandardMode(); });
  }

  CefRefPtr<cef_sim::SimFrame> frame() { return host_.browser->main_frame(); }

  FakeHost host_;
};

}  // namespace process_world
