#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "tests/platform/win/window_fixture.h"

namespace {

using MessageQueueTest = WindowTest;

// Dispatches what is waiting without blocking; returns the messages seen.
std::vector<UINT> Pump() {
  std::vector<UINT> seen;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    seen.push_back(msg.message);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return seen;
}

TEST_F(MessageQueueTest, PostedMessagesComeInOrderAndQuitComesLast) {
  HWND hwnd = Create();
  PostQuitMessage(7);
  PostMessageW(hwnd, WM_USER + 1, 11, 0);
  PostMessageW(nullptr, WM_USER + 2, 0, 0);  // a message for the thread
  PostMessageW(hwnd, WM_USER + 3, 0, 0);
  EXPECT_EQ(win_sim::QueuedMessages(GetCurrentThreadId()),
            (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));

  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1u);
  // A range filter skips what does not match.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, hwnd);

  std::vector<UINT> got;
  BOOL result;
  while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    got.push_back(msg.message);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(result, FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_EQ(win_sim::MessagesOf(hwnd).back(), WM_USER + 1u);

  // A posted WM_QUIT is an ordinary message in the queue, after what came before it.
  PostMessageW(hwnd, WM_USER + 4, 0, 0);
  PostMessageW(nullptr, WM_QUIT, 3, 0);
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageQueueTest, MessagesToAnotherThreadRunOnThatThread) {
  std::atomic<HWND> hwnd{nullptr};
  std::atomic<DWORD> loop_thread{0};
  std::atomic<DWORD> handled_on{0};
  *handler() = [&](HWND, UINT message, WPARAM wparam, LPARAM) -> std::optional<LRESULT> {
    if (message == WM_USER + 1) {
      handled_on = GetCurrentThreadId();
      return static_cast<LRESULT>(wparam * 2);
    }
    if (message == WM_USER + 2) {
      PostQuitMessage(5);
      return 0;
    }
    return std::nullopt;
  };
  int exit_code = -1;
  std::thread loop([&] {
    loop_thread = GetCurrentThreadId();
    hwnd = Create();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    exit_code = static_cast<int>(msg.wParam);
    DestroyWindow(hwnd);
  });
  while (!hwnd) std::this_thread::yield();

  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 21, 0), 42);
  EXPECT_EQ(handled_on.load(), loop_thread.load());
  EXPECT_NE(handled_on.load(), GetCurrentThreadId());
  EXPECT_FALSE(DestroyWindow(hwnd));  // only the window's own thread may destroy it
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  PostMessageW(hwnd, WM_USER + 2, 0, 0);
  loop.join();
  EXPECT_EQ(exit_code, 5);
}

// InSendMessageEx tells a message sent from another thread, for as long as the thread handles it
// (calls its handler makes on that thread included), from a posted one or the thread's own call.
TEST_F(MessageQueueTest, InSendMessageExTellsMessagesSentFromAnotherThread) {
  std::atomic<HWND> hwnd{nullptr};
  std::vector<std::pair<UINT, DWORD>> seen;  // the loop thread only
  *handler() = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (message < WM_USER || message > WM_USER + 9) return std::nullopt;
    seen.emplace_back(message, InSendMessageEx(nullptr));
    if (message == WM_USER + 1) SendMessageW(window, WM_USER + 2, 0, 0);
    if (message == WM_USER + 4) PostQuitMessage(0);
    return 0;
  };
  std::thread loop([&] {
    HWND window = Create();
    SendMessageW(window, WM_USER, 0, 0);
    hwnd = window;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    SendMessageW(window, WM_USER + 5, 0, 0);
    DestroyWindow(window);
  });
  while (!hwnd) std::this_thread::yield();
  SendMessageW(hwnd, WM_USER + 1, 0, 0);
  PostMessageW(hwnd, WM_USER + 3, 0, 0);
  PostMessageW(hwnd, WM_USER + 4, 0, 0);
  loop.join();
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, DWORD>>{{WM_USER, ISMEX_NOSEND},
                                                       {WM_USER + 1, ISMEX_SEND},
                                                       {WM_USER + 2, ISMEX_SEND},
                                                       {WM_USER + 3, ISMEX_NOSEND},
                                                       {WM_USER + 4, ISMEX_NOSEND},
                                                       {WM_USER + 5, ISMEX_NOSEND}}));
}

TEST_F(MessageQueueTest, ArrivalCallbackTellsAnEngineLoopToPump) {
  std::atomic<int> arrivals{0};
  const DWORD self = GetCurrentThreadId();
  win_sim::SetMessageArrivalCallback(self, [&] { ++arrivals; });
  HWND hwnd = Create();
  std::thread([hwnd] { PostMessageW(hwnd, WM_USER, 0, 0); }).join();
  EXPECT_EQ(arrivals.load(), 1);
  EXPECT_EQ(Pump(), std::vector<UINT>{WM_USER});
  win_sim::SetMessageArrivalCallback(self, nullptr);
  PostMessageW(hwnd, WM_USER, 0, 0);
  EXPECT_EQ(arrivals.load(), 1);
}

// Any program can keep a thread's queue full: posts beyond the quota fail, and are counted by the
// thread that made them, while what Windows does not count as a posted message (sent messages,
// the quit flag, timers) still arrives, behind the posted messages in the queue.
TEST_F(MessageQueueTest, AFullQueueRefusesPostsButNotSentMessagesTimersOrTheQuitFlag) {
  EXPECT_EQ(win_sim::PostQuota(), 10000u) << "Windows' default, unless the environment sets one";
  win_sim::SetPostQuota(3);
  const DWORD self = GetCurrentThreadId();
  HWND hwnd = Create();

  // A message sent from another thread waits in the queue for its answer: it takes no place of
  // the posted messages.
  std::atomic<bool> sent_waits{false};
  win_sim::SetMessageArrivalCallback(self, [&] { sent_waits = true; });
  std::atomic<bool> answered{false};
  std::thread sender([&] { answered = SendMessageW(hwnd, WM_USER + 7, 0, 0) == 0; });
  while (!sent_waits) std::this_thread::yield();
  win_sim::SetMessageArrivalCallback(self, nullptr);
  for (UINT i = 0; i < 3; ++i) EXPECT_TRUE(PostMessageW(hwnd, WM_USER + i, 0, 0)) << i;
  EXPECT_FALSE(answered) << "the sent message waits until this thread takes messages";

  struct Refused {
    const char* how;
    std::function<BOOL(DWORD* posting_thread)> post;
  };
  const Refused refused[] = {
      {"to the window",
       [&](DWORD* poster) {
         *poster = self;
         return PostMessageW(hwnd, WM_USER + 9, 0, 0);
       }},
      {"to the thread",
       [&](DWORD* poster) {
         *poster = self;
         return PostThreadMessageW(self, WM_USER + 9, 0, 0);
       }},
      {"to the own thread",
       [&](DWORD* poster) {
         *poster = self;
         return PostMessageW(nullptr, WM_USER + 9, 0, 0);
       }},
      {"from another thread",
       [&](DWORD* poster) {
         BOOL posted = TRUE;
         DWORD error = 0;
         std::thread([&] {
           *poster = GetCurrentThreadId();
           posted = PostMessageW(hwnd, WM_USER + 9, 0, 0);
           error = GetLastError();
         }).join();
         SetLastError(error);
         return posted;
       }},
  };
  DWORD other = 0;
  for (const Refused& r : refused) {
    SetLastError(0);
    DWORD poster = 0;
    const std::uint64_t before = win_sim::RefusedPosts(self);
    EXPECT_FALSE(r.post(&poster)) << r.how;
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA) << r.how;
    EXPECT_EQ(win_sim::RefusedPosts(poster), poster == self ? before + 1 : 1u) << r.how;
    if (poster != self) other = poster;
  }
  const std::vector<win_sim::RefusedPost> counts = win_sim::RefusedPostCounts();
  EXPECT_EQ(counts.size(), 2u);
  for (const win_sim::RefusedPost& count : counts) {
    EXPECT_EQ(count.target_thread, self);
    EXPECT_EQ(count.message, WM_USER + 9u);
    EXPECT_EQ(count.count, count.posting_thread == self ? 3u : 1u);
    EXPECT_TRUE(count.posting_thread == self || count.posting_thread == other);
  }

  // The sent message is answered while the queue stays full.
  MSG msg;
  while (!answered) PeekMessageW(&msg, nullptr, WM_USER + 100, WM_USER + 100, PM_NOREMOVE);
  sender.join();
  EXPECT_EQ(win_sim::MessagesOf(hwnd).back(), WM_USER + 7u);

  ASSERT_EQ(SetTimer(hwnd, 1, 10, nullptr), 1u);
  win_sim::AdvanceClock(10);
  PostQuitMessage(4);
  // Posted messages first; the quit flag and the timer wait behind them.
  EXPECT_EQ(Pump(), (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_QUIT, WM_TIMER}));
  // Room again.
  EXPECT_TRUE(PostMessageW(hwnd, WM_USER + 3, 0, 0));
  // Refused once, as by a full queue whose messages were taken at once.
  win_sim::RefuseNextPost(self);
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER + 4, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
  EXPECT_TRUE(PostMessageW(hwnd, WM_USER + 4, 0, 0));

  win_sim::RefuseNextPost(self);  // forgotten by the reset
  win_sim::Reset();
  EXPECT_EQ(win_sim::PostQuota(), 10000u);
  EXPECT_TRUE(win_sim::RefusedPostCounts().empty());
  win_sim::SetPostQuota(0);  // none
  for (int i = 0; i < 10001; ++i) ASSERT_TRUE(PostThreadMessageW(self, WM_USER, 0, 0));
}

// A queue kept full: each place its thread frees goes to the flood's message at once, so that
// every other post is refused until it is no longer kept full.
TEST_F(MessageQueueTest, AQueueKeptFullGivesEveryFreedPlaceToTheFlood) {
  win_sim::SetPostQuota(3);
  const DWORD self = GetCurrentThreadId();
  HWND hwnd = Create();
  constexpr UINT kFlood = WM_NULL;  // any message, this one too
  win_sim::KeepQueueFull(self, kFlood);
  ASSERT_TRUE(PostMessageW(hwnd, WM_USER, 0, 0));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(win_sim::QueuedMessages(self).empty()) << "a queue not yet full is left to fill";

  for (UINT i = 0; i < 3; ++i) ASSERT_TRUE(PostMessageW(hwnd, WM_USER + i, 0, 0));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 0u);
  EXPECT_EQ(win_sim::QueuedMessages(self), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, kFlood}));
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER + 9, 0, 0));
  // A filter takes from the middle; a destroyed window's messages go: the flood fills the places.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  HWND other = Create();
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER + 3, 0, 0));
  DestroyWindow(hwnd);
  EXPECT_EQ(win_sim::QueuedMessages(self), (std::vector<UINT>{kFlood, kFlood, kFlood}));
  EXPECT_FALSE(PostMessageW(other, WM_USER + 9, 0, 0));

  win_sim::StopKeepingQueueFull(self);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(PostMessageW(other, WM_USER + 9, 0, 0)) << "a freed place is for whoever posts";
  win_sim::KeepQueueFull(self, kFlood);
  win_sim::Reset();
  win_sim::SetPostQuota(3);
  for (UINT i = 0; i < 3; ++i) ASSERT_TRUE(PostThreadMessageW(self, WM_USER + i, 0, 0));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(win_sim::QueuedMessages(self).size(), 2u) << "Reset ends it";
}

// A post that gets in behind a crowded queue is counted, with the messages taken meanwhile: how
// long what it asks for waited behind the messages of others.
TEST_F(MessageQueueTest, PostsBehindACrowdedQueueAndMessagesTakenAreCounted) {
  win_sim::SetPostQuota(4);
  const DWORD self = GetCurrentThreadId();
  HWND hwnd = Create();
  for (UINT i = 0; i < 3; ++i) ASSERT_TRUE(PostMessageW(hwnd, WM_USER + i, 0, 0));
  DWORD other = 0;
  std::thread([&] {
    other = GetCurrentThreadId();
    EXPECT_TRUE(PostThreadMessageW(self, WM_APP, 0, 0));
    EXPECT_FALSE(PostThreadMessageW(self, WM_APP, 0, 0)) << "full";
  }).join();
  // Two went in behind half the quota or more: the third of this thread's, the other thread's.
  const std::vector<win_sim::PostCount> crowded = win_sim::CrowdedPostCounts();
  ASSERT_EQ(crowded.size(), 2u);
  for (const win_sim::PostCount& post : crowded) {
    EXPECT_EQ(post.target_thread, self);
    EXPECT_EQ(post.count, 1u);
    EXPECT_EQ(post.message, post.posting_thread == self ? WM_USER + 2u : WM_APP + 0u);
    EXPECT_TRUE(post.posting_thread == self || post.posting_thread == other);
  }
  EXPECT_EQ(win_sim::RefusedPosts(other), 1u) << "a refused post is not counted as crowded";

  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(win_sim::PostedMessagesTaken(self), 0u) << "a look takes nothing";
  EXPECT_EQ(Pump().size(), 4u);
  EXPECT_EQ(win_sim::PostedMessagesTaken(self), 4u);
  EXPECT_EQ(win_sim::PostedMessagesTaken(other), 0u);

  win_sim::Reset();
  EXPECT_TRUE(win_sim::CrowdedPostCounts().empty());
  EXPECT_EQ(win_sim::PostedMessagesTaken(self), 0u);
  win_sim::SetPostQuota(0);  // none: nothing is crowded
  for (UINT i = 0; i < 3; ++i) ASSERT_TRUE(PostThreadMessageW(self, WM_USER, 0, 0));
  EXPECT_TRUE(win_sim::CrowdedPostCounts().empty());
}

TEST_F(MessageQueueTest, RegisteredMessagesAreStablePerName) {
  UINT task = RegisterWindowMessageW(L"Client_CustomTask");
  EXPECT_GE(task, 0xC000u);
  EXPECT_LE(task, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessageW(L"client_customtask"), task);
  EXPECT_NE(RegisterWindowMessageW(L"Other"), task);
  win_sim::Reset();
  EXPECT_EQ(RegisterWindowMessageW(L"Client_CustomTask"), task);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST_F(MessageQueueTest, TimersFireOnTheVirtualClock) {
  HWND hwnd = Create();
  ASSERT_EQ(SetTimer(hwnd, 1, 33, nullptr), 1u);
  auto timers = win_sim::Timers();
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].due_ms, win_sim::ClockMs() + 33);

  EXPECT_TRUE(Pump().empty());
  win_sim::AdvanceClock(32);
  EXPECT_TRUE(Pump().empty());
  win_sim::AdvanceClock(1);
  EXPECT_EQ(Pump(), std::vector<UINT>{WM_TIMER});
  // A late timer fires once, then waits its full period again.
  win_sim::AdvanceClock(100);
  EXPECT_EQ(Pump(), std::vector<UINT>{WM_TIMER});
  EXPECT_TRUE(Pump().empty());

  // Setting the same id again restarts it with the new period.
  SetTimer(hwnd, 1, 500, nullptr);
  win_sim::AdvanceClock(499);
  EXPECT_TRUE(Pump().empty());
  ASSERT_TRUE(KillTimer(hwnd, 1));
  win_sim::AdvanceClock(1000);
  EXPECT_TRUE(Pump().empty());
  EXPECT_FALSE(KillTimer(hwnd, 1));

  SetTimer(hwnd, 2, 1, nullptr);  // below the minimum of 10 ms
  EXPECT_EQ(win_sim::Timers()[0].elapse, USER_TIMER_MINIMUM);
  DestroyWindow(hwnd);
  EXPECT_TRUE(win_sim::Timers().empty());
}

TEST_F(MessageQueueTest, ThreadTimerProceduresAndTheClock) {
  static int fired = 0;
  fired = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++fired; });
  ASSERT_NE(id, 0u);
  win_sim::AdvanceClock(50);
  MSG msg;
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, id);
  DispatchMessageW(&msg);
  EXPECT_EQ(fired, 1);
  KillTimer(nullptr, id);

  // Sleep moves the clock on; the performance counter and tick count follow it.
  LARGE_INTEGER frequency, before, after;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&before);
  DWORD tick = GetTickCount();
  Sleep(250);
  QueryPerformanceCounter(&after);
  EXPECT_EQ((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 250);
  EXPECT_EQ(GetTickCount() - tick, 250u);

  // A listener follows every move of the clock.
  std::uint64_t followed = 0;
  win_sim::SetClockListener([&](std::uint64_t ms) { followed += ms; });
  Sleep(20);
  win_sim::AdvanceClock(5);
  win_sim::SetClockListener(nullptr);
  EXPECT_EQ(followed, 25u);
}

TEST_F(MessageQueueTest, TranslateMessageMakesCharacters) {
  HWND hwnd = Create();
  MSG key{hwnd, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  EXPECT_TRUE(TranslateMessage(&key));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_CHAR);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(L'a'));
  MSG other{hwnd, WM_USER, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(TranslateMessage(&other));
}

}  // namespace
