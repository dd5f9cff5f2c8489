// Message boxes: a modal loop on the showing thread until the simulated user answers, as the test
// scripted, or, for a box held open, as the test answers it. The loop dispatches what reaches the
// thread meanwhile, as Windows' own loop does.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/win_sim.h"

namespace {

std::mutex g_mutex;
std::vector<win_sim::MessageBoxRecord> g_boxes;
std::deque<int> g_answers;
std::function<int(const win_sim::MessageBoxRecord&)> g_handler;
std::unordered_map<DWORD, std::function<bool()>> g_loop_work;  // kept across resets
bool g_hold_open = false;

// A box that is up, in the order they opened.
struct OpenBox {
  std::uint64_t number;
  win_sim::MessageBoxRecord record;
  bool held;                  // waits for the test's answer
  std::optional<int> answer;  // given by the test
};
std::list<OpenBox> g_open;
std::uint64_t g_next_box = 0;

int FirstButton(UINT type) {
  switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

template <class T>
T Locked(const T& value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return value;
}

// The user's answer once the thread has nothing else to do: the queued one, else the first button.
int QueuedOrFirstButton(UINT type) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_answers.empty()) return FirstButton(type);
  const int answer = g_answers.front();
  g_answers.pop_front();
  return answer;
}

// The test's answer to a box, if it gave one; whether the box is held open.
std::optional<int> TestAnswer(std::uint64_t number, bool* held) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const OpenBox& box : g_open) {
    if (box.number != number) continue;
    *held = box.held;
    return box.answer;
  }
  *held = false;
  return std::nullopt;
}

// The student's click is input, which no quota refuses: it reaches the box's thread as a call
// there, so that a box waiting for messages wakes, looks again and finds its answer.
void WakeBoxThread(DWORD thread) {
  using namespace win_sim::internal;
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  auto wake = std::make_shared<SentMessage>(SentMessage{nullptr, 0, 0, 0, thread});
  wake->call = [] { return LRESULT{0}; };
  QueueLocked(thread).sent.push_back(std::move(wake));
  NotifyLocked(thread);
}

// The box's loop. Messages and the engine's tasks come before the user's answer, which comes once
// the thread is idle, or, for a box held open, when the test gives it; meanwhile that box's loop
// waits for messages. 0 when the box went without an answer: its owner was destroyed (an owned
// window goes with its owner), or WM_QUIT arrived (put back for the loop outside, as every modal
// loop does).
int RunBoxLoop(const win_sim::MessageBoxRecord& record, std::uint64_t number) {
  const auto handler = Locked(g_handler);
  bool asked = false;
  for (;;) {
    if (record.owner && !IsWindow(record.owner)) return 0;
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return 0;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    std::function<bool()> work;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      auto it = g_loop_work.find(record.thread_id);
      if (it != g_loop_work.end()) work = it->second;
    }
    if (work && work()) continue;
    bool held = false;
    if (const std::optional<int> answer = TestAnswer(number, &held)) return *answer;
    if (!asked) {
      asked = true;
      if (const int answer = handler ? handler(record) : 0) return answer;
      continue;  // what the handler set off runs before the answer
    }
    if (!held) return QueuedOrFirstButton(record.type);
    WaitMessage();
  }
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  win_sim::MessageBoxRecord record{owner, text ? text : L"", caption ? caption : L"Error", type,
                                   GetCurrentThreadId(), 0};
  // The owner takes no input while its box is up, as with every application-modal box.
  const bool owner_was_enabled = owner && IsWindowEnabled(owner);
  if (owner_was_enabled) EnableWindow(owner, FALSE);
  std::uint64_t number;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    number = g_next_box++;
    g_open.push_back(OpenBox{number, record, g_hold_open, std::nullopt});
  }
  // The box is down however its loop ends, also when something it dispatched throws.
  struct Closer {
    std::uint64_t number;
    ~Closer() {
      std::lock_guard<std::mutex> lock(g_mutex);
      std::erase_if(g_open, [this](const OpenBox& box) { return box.number == number; });
    }
  } closer{number};
  record.answer = RunBoxLoop(record, number);
  if (owner_was_enabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_boxes.push_back(record);
  return record.answer;
}

namespace win_sim {

std::vector<MessageBoxRecord> MessageBoxes() { return Locked(g_boxes); }

void QueueMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answers.push_back(answer);
}

void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_handler = std::move(handler);
}

void SetModalLoopWork(DWORD thread_id, std::function<bool()> work) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (work) {
    g_loop_work[thread_id] = std::move(work);
  } else {
    g_loop_work.erase(thread_id);
  }
}

void HoldMessageBoxesOpen(bool hold) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hold_open = hold;
}

std::vector<MessageBoxRecord> OpenMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<MessageBoxRecord> open;
  for (const OpenBox& box : g_open) open.push_back(box.record);
  return open;
}

bool AnswerMessageBox(int answer) {
  DWORD thread;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto box = std::find_if(g_open.rbegin(), g_open.rend(),
                            [](const OpenBox& open) { return open.held && !open.answer; });
    if (box == g_open.rend()) return false;
    box->answer = answer;
    thread = box->record.thread_id;
  }
  WakeBoxThread(thread);
  return true;
}

namespace internal {
void ResetMessageBoxes() {
  std::vector<DWORD> held_threads;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_boxes.clear();
    g_answers.clear();
    g_handler = nullptr;
    g_hold_open = false;
    // A box still up on a thread of an earlier test is no longer held: it answers once idle.
    for (OpenBox& box : g_open) {
      if (std::exchange(box.held, false)) held_threads.push_back(box.record.thread_id);
    }
  }
  for (DWORD thread : held_threads) WakeBoxThread(thread);
}
}  // namespace internal

}  // namespace win_sim
