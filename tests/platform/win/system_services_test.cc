/*
 * Tests the simulated system services. Message boxes are recorded, answered from a queue, a
 * handler or another thread, and run their thread's messages while they are up. The other tests
 * cover string and binary resources, icons, registry values, system metrics, sessions, screen DPI
 * and device-context counts. In the message-box loop tests, the window handler and a hook call
 * Note, which appends to g_events in order and marks whether g_owner was disabled at that moment.
 * That gives both the order in which the box's loop dispatches and whether it happens while the
 * box is up.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/sim/system_sim.h"
#include "tests/platform/win/window_fixture.h"
#include "tests/support/wait_until.h"

namespace {

using SystemServicesTest = WindowTest;

TEST_F(SystemServicesTest, MessageBoxesAreRecordedAndAnsweredAsScripted) {
  HWND owner = Create();
  // With no queued answer and no handler, a box returns its first button: IDOK here and IDYES for
  // MB_YESNO below. A queued answer is used by one box only.
  EXPECT_EQ(MessageBoxW(nullptr, L"Failed to load ORVEL Configuration", L"Error!", MB_ICONERROR),
            IDOK);
  win_sim::QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxW(owner, L"Quit?", L"Exam", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(owner, L"Again?", L"Exam", MB_YESNO), IDYES);  // the first button

  int shown_while_up = 0;
  // The handler runs while the box is showing, and the box is already in MessageBoxes then: two
  // earlier boxes plus this one make 3. A return of 0 leaves the answer to the queue or the
  // default.
  win_sim::SetMessageBoxHandler([&](const win_sim::MessageBoxRecord& box) {
    shown_while_up = static_cast<int>(win_sim::MessageBoxes().size());
    return box.caption == L"Exam" ? IDCANCEL : 0;
  });
  EXPECT_EQ(MessageBoxW(owner, L"Cancel?", L"Exam", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(shown_while_up, 3);

  // A box with an unknown owner returns 0, sets ERROR_INVALID_WINDOW_HANDLE and is not recorded,
  // which is why four boxes are listed below.
  EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x999), L"x", L"y", MB_OK), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  auto boxes = win_sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].text, L"Failed to load ORVEL Configuration");
  EXPECT_EQ(boxes[0].caption, L"Error!");
  EXPECT_EQ(boxes[0].type, MB_ICONERROR);
  EXPECT_EQ(boxes[1].owner, owner);
  EXPECT_EQ(boxes[1].answer, IDNO);
  EXPECT_EQ(boxes[3].answer, IDCANCEL);
}

std::vector<std::string> g_events;  // on the box's thread only
HWND g_owner = nullptr;

void Note(const std::string& what) {
  // The " while up" suffix marks events that happen while the owner is disabled. The box disables
  // its owner while it is up, and the check at the end of the next test shows the owner is enabled
  // again afterwards.
  g_events.push_back(what + (IsWindowEnabled(g_owner) ? "" : " while up"));
}

// Counts what arrives for a thread (the arrival callback runs under the desktop's lock).
class Arrivals {
 public:
  // Lets the test wait until a message from another thread has reached this thread's queue before
  // going on, so that the order of arrivals is fixed.
  explicit Arrivals(DWORD thread) : thread_(thread) {
    win_sim::SetMessageArrivalCallback(thread_, [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      ++count_;
      changed_.notify_all();
    });
  }
  // The callback captures this, so it must be removed before the object goes away.
  ~Arrivals() { win_sim::SetMessageArrivalCallback(thread_, nullptr); }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns false if the count is not reached within 30 seconds, so a test that stalls fails
    // instead of hanging.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= count; });
  }

 private:
  DWORD thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

TEST_F(SystemServicesTest, MessageBoxRunsItsThreadsMessagesUntilTheUserAnswers) {
  g_events.clear();
  g_owner = Create();
  *handler() = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER) Note("posted message");
    if (message == WM_USER + 1) Note("message sent by another thread");
    if (message == WM_TIMER) Note("timer");
    return std::nullopt;
  };
  const DWORD self = GetCurrentThreadId();
  ASSERT_NE(SetWindowsHookExA(
                WH_KEYBOARD_LL,
                [](int code, WPARAM wparam, LPARAM lparam) {
                  Note("keyboard hook");
                  return CallNextHookEx(nullptr, code, wparam, lparam);
                },
                nullptr, 0),
            nullptr);
  // A 100 ms timer that only falls due when the handler advances the simulated clock, so it comes
  // last.
  ASSERT_NE(SetTimer(g_owner, 7, 100, nullptr), 0u);
  struct EngineWork {
    explicit EngineWork(DWORD thread) : thread(thread) {
      // The work runs once: the first call notes the task and returns true, and later calls return
      // false.
      win_sim::SetModalLoopWork(thread, [this] {
        if (ran) return false;
        ran = true;
        Note("engine task");
        return true;
      });
    }
    ~EngineWork() { win_sim::SetModalLoopWork(thread, nullptr); }
    DWORD thread;
    bool ran = false;
  } engine(self);

  // Another thread's message and a key for this thread's hook wait, in that order, for the box.
  std::thread sender, typist;
  {
    // The scope removes the arrival callback before the box is shown. Waiting for the first
    // arrival before starting the typist queues the sent message ahead of the key.
    Arrivals arrivals(self);
    // SendMessageW from another thread blocks until the owner's thread dispatches it, so the
    // sender is joined only after the box returns.
    sender = std::thread([] { SendMessageW(g_owner, WM_USER + 1, 0, 0); });
    ASSERT_TRUE(arrivals.WaitFor(1));
    typist = std::thread([] { win_sim::KeyDown('A'); });
    ASSERT_TRUE(arrivals.WaitFor(2));
  }
  PostMessageW(g_owner, WM_USER, 0, 0);
  win_sim::SetMessageBoxHandler([](const win_sim::MessageBoxRecord&) {
    Note("user sees the box");
    win_sim::AdvanceClock(100);  // the timer falls due
    return 0;
  });
  // The handler returns 0, so the queued IDNO becomes the answer.
  win_sim::QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxW(g_owner, L"Quit?", L"Exam", MB_YESNO), IDNO);
  sender.join();
  typist.join();
  KillTimer(g_owner, 7);

  EXPECT_EQ(g_events, (std::vector<std::string>{
                          "message sent by another thread while up", "keyboard hook while up",
                          "posted message while up", "engine task while up",
                          "user sees the box while up", "timer while up"}));
  EXPECT_TRUE(IsWindowEnabled(g_owner));
  ASSERT_EQ(win_sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(win_sim::MessageBoxes()[0].answer, IDNO);
}

// A box held open stays up until the test answers it from another thread, as the student would.
// Meanwhile its loop waits for messages without spinning (its thread is idle between them) and
// dispatches what comes: a message another thread sends, a posted one, a timer that falls due.
// After Reset, boxes answer themselves again.
TEST_F(SystemServicesTest, MessageBoxHeldOpenWaitsForTheTestsAnswer) {
  g_events.clear();
  g_owner = Create();
  // Atomic because the student thread reads the count while the box's thread updates it.
  std::atomic<int> handled{0};
  *handler() = [&handled](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER) {
      Note("posted message");
    } else if (message == WM_USER + 1) {
      Note("message sent by another thread");
    } else if (message == WM_TIMER) {
      Note("timer");
    } else {
      return std::nullopt;
    }
    ++handled;
    return 0;
  };
  const DWORD self = GetCurrentThreadId();
  ASSERT_NE(SetTimer(g_owner, 7, 100, nullptr), 0u);
  // Held boxes stay up until AnswerMessageBox is called.
  win_sim::HoldMessageBoxesOpen(true);
  std::vector<win_sim::MessageBoxRecord> open;
  bool answered_early = false;
  std::thread student([&] {
    EXPECT_TRUE(orvel_test::WaitUntil([] { return !win_sim::OpenMessageBoxes().empty(); }));
    open = win_sim::OpenMessageBoxes();
    // True once the box's thread is idle waiting. If the box's loop does not wait, the second idle
    // check below is skipped so the test cannot hang.
    const bool waits = win_sim::WaitUntilIdle(self);
    EXPECT_TRUE(waits) << "the box's loop does not wait";
    SendMessageW(g_owner, WM_USER + 1, 0, 0);
    PostMessageW(g_owner, WM_USER, 0, 0);
    EXPECT_TRUE(orvel_test::WaitUntil([&] { return handled == 2; }));
    win_sim::AdvanceClock(100);  // the timer falls due
    EXPECT_TRUE(orvel_test::WaitUntil([&] { return handled == 3; }));
    if (waits) {
      EXPECT_TRUE(win_sim::WaitUntilIdle(self));  // the answer wakes a waiting box
    }
    // A held box is listed in OpenMessageBoxes while it is up but reaches MessageBoxes only once
    // answered, so this must still be empty.
    answered_early = !win_sim::MessageBoxes().empty();
    EXPECT_TRUE(win_sim::AnswerMessageBox(IDNO));
  });
  EXPECT_EQ(MessageBoxW(g_owner, L"Quit?", L"Exam", MB_YESNO), IDNO);
  student.join();
  KillTimer(g_owner, 7);

  EXPECT_FALSE(answered_early);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].caption, L"Exam");
  EXPECT_EQ(open[0].thread_id, self);
  EXPECT_EQ(g_events, (std::vector<std::string>{"message sent by another thread while up",
                                                "posted message while up", "timer while up"}));
  EXPECT_TRUE(win_sim::OpenMessageBoxes().empty());
  EXPECT_FALSE(win_sim::AnswerMessageBox(IDOK)) << "no held box is up";

  win_sim::Reset();
  // Should the box still be held, answers it, so that the test fails instead of waiting.
  std::atomic<bool> returned{false};
  std::thread rescuer(
      [&] { orvel_test::WaitUntil([&] { return returned || win_sim::AnswerMessageBox(IDCANCEL); }); });
  // IDYES, the first button, shows that the box answered itself without being held.
  EXPECT_EQ(MessageBoxW(nullptr, L"Next", L"Exam", MB_YESNO), IDYES) << "held after Reset";
  returned = true;
  rescuer.join();
}

// If the owner is destroyed, or WM_QUIT is posted, while the box is up, the box returns 0 and
// leaves the queued IDNO unused. The last check in each case then consumes that IDNO.
TEST_F(SystemServicesTest, MessageBoxGoesWithoutAnAnswerWithItsOwnerOrOnQuit) {
  const struct {
    const char* what;
    void (*act)(HWND owner);
  } cases[] = {
      {"owner destroyed", [](HWND owner) { DestroyWindow(owner); }},
      {"quit", [](HWND) { PostQuitMessage(3); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND owner = Create();
    win_sim::SetMessageBoxHandler([&](const win_sim::MessageBoxRecord& box) {
      c.act(box.owner);
      return 0;
    });
    win_sim::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxW(owner, L"Quit?", L"Exam", MB_YESNO), 0);
    MSG msg{};
    // Only the quit case leaves the owner alive. The owner is enabled again and WM_QUIT, with exit
    // code 3, is still queued.
    if (IsWindow(owner)) {
      EXPECT_TRUE(IsWindowEnabled(owner));
      ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "WM_QUIT stays for the loop outside";
      EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
      EXPECT_EQ(msg.wParam, 3u);
    }
    win_sim::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(MessageBoxW(nullptr, L"Next", L"Exam", MB_YESNO), IDNO) << "the answer was not used";
  }
}

TEST_F(SystemServicesTest, StringTableAndResources) {
  HMODULE library = win_sim::LibraryModule();
  win_sim::AddStringResource(library, 101, L"CEFCLIENT");
  win_sim::AddStringResource(library, 103, std::wstring(150, L'x'));

  WCHAR buffer[100] = {};
  // LoadStringW returns the number of characters copied, without the NUL.
  EXPECT_EQ(LoadStringW(library, 101, buffer, 100), 9);
  EXPECT_EQ(std::wstring(buffer), L"CEFCLIENT");
  // A 150-character string in a 100-character buffer gives 99 characters plus the NUL.
  EXPECT_EQ(LoadStringW(library, 103, buffer, 100), 99);  // cut to the buffer, with its NUL
  EXPECT_EQ(std::wstring(buffer).size(), 99u);
  LPCWSTR direct = nullptr;
  // A buffer size of 0 makes LoadStringW store a pointer to the resource text. That text is not
  // NUL-terminated, so only the returned 9 characters are read.
  EXPECT_EQ(LoadStringW(library, 101, reinterpret_cast<LPWSTR>(&direct), 0), 9);
  EXPECT_EQ(std::wstring(direct, 9), L"CEFCLIENT");
  EXPECT_EQ(LoadStringW(library, 102, buffer, 100), 0);
  EXPECT_EQ(buffer[0], L'\0');
  // Strings belong to the module they were added to, so the executable module does not find id
  // 101.
  EXPECT_EQ(LoadStringW(win_sim::ExecutableModule(), 101, buffer, 100), 0);

  // The length 6 keeps the embedded NUL that a plain C-string constructor would stop at.
  win_sim::AddResource(library, 256, 1016, std::string("%PDF\0x", 6));
  HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(1016), MAKEINTRESOURCEW(256));
  ASSERT_NE(found, nullptr);
  HGLOBAL loaded = LoadResource(library, found);
  ASSERT_EQ(SizeofResource(library, found), 6u);
  EXPECT_EQ(std::memcmp(LockResource(loaded), "%PDF\0x", 6), 0);
  // A missing name and a missing type fail with different error codes.
  EXPECT_EQ(FindResourceW(library, MAKEINTRESOURCEW(1019), MAKEINTRESOURCEW(256)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceW(library, MAKEINTRESOURCEW(1016), MAKEINTRESOURCEW(10)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST_F(SystemServicesTest, IconsAreHandedOutAndRecorded) {
  HMODULE library = win_sim::LibraryModule();
  win_sim::AddIconResource(library, 101);
  HICON big = LoadIconW(library, MAKEINTRESOURCEW(101));
  ASSERT_NE(big, nullptr);
  // Loading the same icon again gives back the same handle, while LoadImageW at 16x16 gives a new
  // one.
  EXPECT_EQ(LoadIconW(library, MAKEINTRESOURCEW(101)), big);  // shared
  HANDLE small = LoadImageW(library, MAKEINTRESOURCEW(101), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR);
  ASSERT_NE(small, nullptr);
  EXPECT_NE(small, big);
  EXPECT_EQ(LoadIconW(library, MAKEINTRESOURCEW(108)), nullptr);
  EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(small)));

  auto icons = win_sim::Icons();
  // The failed load of id 108 is not recorded. The order is the shared icon, then the small one
  // (marked destroyed), then IDI_APPLICATION with a null module.
  ASSERT_EQ(icons.size(), 3u);
  EXPECT_EQ(icons[1].id, 101);
  EXPECT_EQ(icons[1].cx, 16);
  EXPECT_TRUE(icons[1].destroyed);
  EXPECT_EQ(icons[2].module, nullptr);

  HWND hwnd = Create();
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  EXPECT_EQ(win_sim::GetWindowInfo(hwnd)->icon_big, big);
}

TEST_F(SystemServicesTest, RegistryValuesAsTheRemoteSessionTestReadsThem) {
  const std::wstring key = L"SYSTEM\\CurrentControlSet\\Control\\Terminal Server";
  HKEY opened = nullptr;
  // The key is opened with a trailing backslash, as the remote-session check does. Before the
  // value is set it does not exist.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (key + L"\\").c_str(), 0, KEY_READ, &opened),
            static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));

  win_sim::SetRegistryDword(HKEY_LOCAL_MACHINE, key, L"GlassSessionId", 3);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (key + L"\\").c_str(), 0, KEY_READ, &opened),
            ERROR_SUCCESS);
  EXPECT_EQ(win_sim::OpenRegistryKeys(), 1);
  DWORD value = 0, type = 0, size = sizeof(value);
  // Value names compare without case.
  EXPECT_EQ(RegQueryValueExW(opened, L"glasssessionid", nullptr, &type,
                             reinterpret_cast<LPBYTE>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(type, REG_DWORD);
  // A 2-byte buffer is too small for a DWORD, so the call fails with ERROR_MORE_DATA and sets size
  // to the 4 bytes needed.
  size = 2;
  EXPECT_EQ(RegQueryValueExW(opened, L"GlassSessionId", nullptr, nullptr,
                             reinterpret_cast<LPBYTE>(&value), &size),
            static_cast<LSTATUS>(ERROR_MORE_DATA));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegQueryValueExW(opened, L"Missing", nullptr, nullptr, nullptr, nullptr),
            static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegCloseKey(opened), ERROR_SUCCESS);
  EXPECT_EQ(win_sim::OpenRegistryKeys(), 0);

  size = sizeof(value);
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"GlassSessionId", RRF_RT_REG_DWORD,
                         nullptr, &value, &size),
            ERROR_SUCCESS);
  // RegGetValueW checks the type filter: asking for REG_SZ on a DWORD value fails with
  // ERROR_UNSUPPORTED_TYPE.
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"GlassSessionId", RRF_RT_REG_SZ,
                         nullptr, &value, &size),
            static_cast<LSTATUS>(ERROR_UNSUPPORTED_TYPE));
}

TEST_F(SystemServicesTest, MetricsSessionsAndScreenResolution) {
  EXPECT_EQ(GetSystemMetrics(SM_REMOTESESSION), 0);
  win_sim::SetSystemMetric(SM_REMOTESESSION, 1);
  EXPECT_EQ(GetSystemMetrics(SM_REMOTESESSION), 1);

  DWORD session = 0;
  ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
  // The default session id is 1. After SetSessionId(std::nullopt) the lookup fails.
  EXPECT_EQ(session, 1u);
  win_sim::SetSessionId(std::nullopt);
  EXPECT_FALSE(ProcessIdToSessionId(GetCurrentProcessId(), &session));

  win_sim::SetScreenDpi(144);
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 144);
  // Every GetDC is counted until its ReleaseDC.
  EXPECT_EQ(win_sim::OutstandingDeviceContexts(), 1);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(win_sim::OutstandingDeviceContexts(), 0);

  win_sim::Reset();
  EXPECT_EQ(GetSystemMetrics(SM_REMOTESESSION), 0);
  EXPECT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
}

}  // namespace
