// Message boxes: recorded, and answered as the test scripted.
#include <deque>
#include <mutex>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/win_sim.h"

namespace {

std::mutex g_mutex;
std::vector<win_sim::MessageBoxRecord> g_boxes;
std::deque<int> g_answers;
std::function<int(const win_sim::MessageBoxRecord&)> g_handler;

int FirstButton(UINT type) {
  switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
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
  std::function<int(const win_sim::MessageBoxRecord&)> handler;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    handler = g_handler;
  }
  int answer = handler ? handler(record) : 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!answer && !g_answers.empty()) {
    answer = g_answers.front();
    g_answers.pop_front();
  }
  record.answer = answer ? answer : FirstButton(type);
  g_boxes.push_back(record);
  return record.answer;
}

namespace win_sim {

std::vector<MessageBoxRecord> MessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_boxes;
}

void QueueMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answers.push_back(answer);
}

void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_handler = std::move(handler);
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
