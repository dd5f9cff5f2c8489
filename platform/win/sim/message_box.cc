// Message boxes: a modal loop on the showing thread until the simulated user answers, as the test
// scripted. The loop dispatches what reaches the thread meanwhile, as Windows' own loop does.
#include <deque>
#include <mutex>
#include <unordered_map>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/win_sim.h"

namespace {

std::mutex g_mutex;
std::vector<win_sim::MessageBoxRecord> g_boxes;
std::deque<int> g_answers;
std::function<int(const win_sim::MessageBoxRecord&)> g_handler;
std::unordered_map<DWORD, std::function<bool()>> g_loop_work;  // kept across resets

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

// The box's loop. Messages and the engine's tasks come before the user's answer, which comes once
// the thread is idle. 0 when the box went without an answer: its owner was destroyed (an owned
// window goes with its owner), or WM_QUIT arrived (put back for the loop outside, as every modal
// loop does).
int RunBoxLoop(const win_sim::MessageBoxRecord& record) {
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
    if (!asked) {
      asked = true;
      if (const int answer = handler ? handler(record) : 0) return answer;
      continue;  // what the handler set off runs before the answer
    }
    return QueuedOrFirstButton(record.type);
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
  record.answer = RunBoxLoop(record);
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

namespace internal {
void ResetMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_boxes.clear();
  g_answers.clear();
  g_handler = nullptr;
}
}  // namespace internal

}  // namespace win_sim
