// The engine's UI loop on Windows also runs the thread's Win32 messages: window messages, timers
// and low-level hook calls take turns with the engine's tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/sim/engine_sim.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"
#include "tests/support/fresh_process.h"

namespace {

constexpr UINT kPing = WM_USER + 7;

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kPing) {
    Events().push_back("message " + std::to_string(wparam));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void PostEvent(const std::string& name) {
  CefPostTask(TID_UI, base::BindOnce([](std::string event) { Events().push_back(event); }, name));
}

class EngineWin32PumpTest : public testing::Test {
 protected:
  void SetUp() override {
    win_sim::Reset();
    Events().clear();
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = RecordingProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"PumpTestWindow";
    ASSERT_NE(RegisterClassExW(&window_class), 0);
    hwnd_ = CreateWindowExW(0, L"PumpTestWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    if (cef_sim::EngineInitialized()) CefShutdown();
    win_sim::Reset();
  }

  // The engine with the multi-threaded loop: the UI thread is a thread of its own.
  static bool InitializeWithOwnUiThread() {
    CefSettings settings;
    settings.multi_threaded_message_loop = true;
    return CefInitialize(CefMainArgs(), settings, nullptr, nullptr);
  }
  // A small window of the test's class, on the calling thread.
  static HWND MakeWindow() {
    return CreateWindowExW(0, L"PumpTestWindow", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }

  HWND hwnd_ = nullptr;
};

std::atomic<bool> g_timer_fired{false};
std::promise<void> g_timer_signal;
std::atomic<DWORD> g_hook_thread{0};

TEST_F(EngineWin32PumpTest, RunMessageLoopServesMessagesTimersAndHooksBetweenTasks) {
  RUN_IN_FRESH_PROCESS();
  ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
  g_timer_fired = false;
  g_hook_thread = 0;
  ASSERT_TRUE(SetWindowsHookExA(
      WH_KEYBOARD_LL,
      [](int code, WPARAM wparam, LPARAM lparam) -> LRESULT {
        g_hook_thread = GetCurrentThreadId();
        return code == HC_ACTION ? 1 : CallNextHookEx(nullptr, code, wparam, lparam);
      },
      nullptr, 0));
  ASSERT_NE(SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
                       if (!g_timer_fired.exchange(true)) g_timer_signal.set_value();
                     }),
            0u);
  PostMessageW(hwnd_, kPing, 1, 0);
  PostMessageW(hwnd_, kPing, 2, 0);
  PostEvent("task 1");
  PostEvent("task 2");
  PostQuitMessage(3);  // not the engine's loop's way to end

  win_sim::KeyRecord key{};
  std::thread typist([&key] {
    key = win_sim::KeyDown(VK_SNAPSHOT);  // waits for the UI thread to run the hook
    win_sim::AdvanceClock(100);
    g_timer_signal.get_future().wait_for(std::chrono::seconds(30));  // a safety net only
    CefPostTask(TID_UI, base::BindOnce(&CefQuitMessageLoop));
  });
  CefRunMessageLoop();
  typist.join();

  EXPECT_EQ(Events(), (std::vector<std::string>{"message 1", "task 1", "message 2", "task 2"}));
  EXPECT_TRUE(key.swallowed);
  EXPECT_FALSE(key.timed_out);
  EXPECT_EQ(g_hook_thread.load(), GetCurrentThreadId());
  EXPECT_TRUE(g_timer_fired);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "the WM_QUIT was taken";
}

// With the multi-threaded loop the engine's own UI thread pumps its Win32 messages between its
// tasks: a window made there answers what another thread sends it and takes what is posted.
TEST_F(EngineWin32PumpTest, DedicatedUiThreadTakesMessagesForItsWindows) {
  RUN_IN_FRESH_PROCESS();
  ASSERT_TRUE(InitializeWithOwnUiThread());
  std::promise<HWND> made;
  CefPostTask(TID_UI, base::BindOnce([](std::promise<HWND>* made) { made->set_value(MakeWindow()); },
                                     &made));
  const HWND ui_window = made.get_future().get();
  ASSERT_NE(ui_window, nullptr);
  EXPECT_EQ(SendMessageW(ui_window, kPing, 1, 0), 0);  // returns only once the UI thread took it
  PostMessageW(ui_window, kPing, 2, 0);
  std::promise<void> destroyed;
  // Posted before this task is queued, the message is taken before it.
  CefPostTask(TID_UI, base::BindOnce(
                          [](HWND window, std::promise<void>* destroyed) {
                            DestroyWindow(window);
                            destroyed->set_value();
                          },
                          ui_window, &destroyed));
  destroyed.get_future().get();
  EXPECT_EQ(Events(), (std::vector<std::string>{"message 1", "message 2"}));
}

// Each message of a chain posts the next, so that the dedicated UI thread always has a message
// waiting: a task posted meanwhile still runs between two of them, long before the chain ends.
constexpr UINT kChain = WM_USER + 9;
constexpr WPARAM kChainLimit = 5000;  // a safety end: a starved task runs after it
std::atomic<WPARAM> g_chain_links{0};
std::atomic<bool> g_task_ran{false};

LRESULT CALLBACK ChainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kChain) {
    g_chain_links = wparam;
    if (!g_task_ran && wparam < kChainLimit) PostMessageW(hwnd, kChain, wparam + 1, 0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(EngineWin32PumpTest, DedicatedUiThreadRunsTasksWhileAChainOfMessagesGoesOn) {
  RUN_IN_FRESH_PROCESS();
  ASSERT_TRUE(InitializeWithOwnUiThread());
  std::promise<WPARAM> ran_at;
  CefPostTask(TID_UI, base::BindOnce(
                          [](std::promise<WPARAM>* ran_at) {
                            HWND window = MakeWindow();
                            SetWindowLongPtrW(window, GWLP_WNDPROC,
                                              reinterpret_cast<LONG_PTR>(&ChainProc));
                            PostMessageW(window, kChain, 1, 0);
                            CefPostTask(TID_UI, base::BindOnce(
                                                    [](std::promise<WPARAM>* ran_at) {
                                                      g_task_ran = true;
                                                      ran_at->set_value(g_chain_links);
                                                    },
                                                    ran_at));
                          },
                          &ran_at));
  std::future<WPARAM> links = ran_at.get_future();
  ASSERT_EQ(links.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_LT(links.get(), 10u) << "the task waited for the chain's end";
}

// With the external pump the engine's slice runs only the engine's tasks: the thread's messages,
// WM_QUIT included, wait for the application's loop, in the order they came.
TEST_F(EngineWin32PumpTest, DoMessageLoopWorkRunsTheEnginesTasksAndLeavesEveryMessage) {
  RUN_IN_FRESH_PROCESS();
  CefSettings settings;
  settings.external_message_pump = 1;
  ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, nullptr, nullptr));
  PostMessageW(hwnd_, kPing, 1, 0);
  CefPostTask(TID_UI, base::BindOnce([](HWND hwnd) {
                Events().push_back("task 1");
                PostMessageW(hwnd, kPing, 2, 0);
                PostEvent("task 3");
              },
                                     hwnd_));
  PostEvent("task 2");
  PostQuitMessage(4);
  PostMessageW(nullptr, WM_QUIT, 5, 0);
  PostMessageW(hwnd_, kPing, 6, 0);
  CefDoMessageLoopWork();
  EXPECT_EQ(Events(), (std::vector<std::string>{"task 1", "task 2", "task 3"}));

  // The application's loop: posted messages in turn, PostQuitMessage's quit once none is left.
  Events().clear();
  std::vector<WPARAM> quits;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quits.push_back(msg.wParam);
      if (quits.size() == 2) break;
      continue;
    }
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(Events(), (std::vector<std::string>{"message 1", "message 6", "message 2"}));
  EXPECT_EQ(quits, (std::vector<WPARAM>{5, 4}));
}

constexpr UINT kShowBox = WM_USER + 8;

// A box, with an engine task queued just before it: the event list shows whether the task ran
// inside the box's loop.
void ShowBoxAfterTask(const std::string& name) {
  PostEvent("task queued before box " + name);
  MessageBoxW(nullptr, L"x", L"y", MB_OK);
  Events().push_back("box " + name + " answered");
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kShowBox) {
    ShowBoxAfterTask("from a window message");
    CefPostTask(TID_UI, base::BindOnce([] {
                  ShowBoxAfterTask("from a task");
                  CefPostTask(TID_UI, base::BindOnce([] {
                                CefSetNestableTasksAllowed(true);
                                ShowBoxAfterTask("from a task allowing nesting");
                                CefSetNestableTasksAllowed(false);
                                CefQuitMessageLoop();
                              }));
                }));
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(EngineWin32PumpTest, MessageBoxRunsEngineTasksOutsideATaskOrWhereNestingIsAllowed) {
  RUN_IN_FRESH_PROCESS();
  ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BoxProc));
  PostMessageW(hwnd_, kShowBox, 0, 0);  // each box's end starts the next case
  CefRunMessageLoop();
  EXPECT_EQ(Events(), (std::vector<std::string>{
                          "task queued before box from a window message",
                          "box from a window message answered",
                          "box from a task answered",
                          "task queued before box from a task",
                          "task queued before box from a task allowing nesting",
                          "box from a task allowing nesting answered",
                      }));
}

}  // namespace
