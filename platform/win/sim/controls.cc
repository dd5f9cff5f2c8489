// Enabled state, deferred positioning, window placement and the edit control's own procedure.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/sim_internal.h"

using namespace win_sim::internal;

namespace {

// One SetWindowPos call saved for later, with its arguments unchanged.
struct DeferredPosition {
  HWND hwnd;
  HWND insert_after;
  int x, y, cx, cy;
  UINT flags;
};
struct Batch {
  std::vector<DeferredPosition> positions;
};

std::mutex g_mutex;
// The batches still open. An HDWP is accepted only if it is in this set, so a stale or unknown
// handle is rejected without being dereferenced.
std::set<Batch*> g_batches;

Batch* Find(HDWP handle) {
  auto* batch = reinterpret_cast<Batch*>(handle);
  return g_batches.count(batch) ? batch : nullptr;
}

}  // namespace

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  // A handle that names no window counts as disabled.
  return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto batch = std::make_unique<Batch>();
  // `count` only reserves space; a batch can hold more positions than this.
  batch->positions.reserve(static_cast<size_t>(count));
  std::lock_guard<std::mutex> lock(g_mutex);
  Batch* raw = batch.release();
  g_batches.insert(raw);
  return reinterpret_cast<HDWP>(raw);
}

HDWP DeferWindowPos(HDWP handle, HWND hwnd, HWND insert_after, int x, int y, int cx, int cy,
                    UINT flags) {
  std::unique_ptr<Batch> failed;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Batch* batch = Find(handle);
    if (!batch) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // IsWindow is called while g_mutex is held, so it must not take this lock itself.
    if (IsWindow(hwnd)) {
      batch->positions.push_back(DeferredPosition{hwnd, insert_after, x, y, cx, cy, flags});
      return handle;
    }
    // A bad window ends the batch: it is freed and nothing is moved.
    g_batches.erase(batch);
    // `failed` outlives the locked block, so the batch is deleted after g_mutex has been released.
    failed.reset(batch);
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return nullptr;
}

BOOL EndDeferWindowPos(HDWP handle) {
  std::unique_ptr<Batch> batch;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Batch* found = Find(handle);
    if (!found) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The batch is taken out of the set under the lock, and its moves are applied after the lock
    // is released, so SetWindowPos runs without g_mutex held. The handle is invalid from here on,
    // whatever the result.
    g_batches.erase(found);
    batch.reset(found);
  }
  BOOL all = TRUE;
  for (const DeferredPosition& p : batch->positions) {
    // The moves are applied in the order they were deferred. A failed move does not stop the later
    // ones; it only makes the result FALSE.
    if (!SetWindowPos(p.hwnd, p.insert_after, p.x, p.y, p.cx, p.cy, p.flags)) all = FALSE;
  }
  return all;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  // The caller must set `length` to sizeof(WINDOWPLACEMENT) beforehand.
  if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  placement->flags = 0;
  placement->showCmd = (window->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (window->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                       : SW_SHOWNORMAL;
  // The minimized and maximized positions are reported as -1, -1, which means no saved position.
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // While the window is minimized or maximized, the normal rectangle is the saved restore_rect;
  // otherwise it is the current rect.
  placement->rcNormalPosition =
      (window->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? window->restore_rect : window->rect;
  return TRUE;
}

namespace win_sim::internal {

LRESULT CALLBACK EditControlProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case EM_GETLINE: {
      // Line `wparam` (only single-line text here: line 0) into a buffer whose first WORD is its
      // size in characters; no terminating null.
      auto* buffer = reinterpret_cast<WCHAR*>(lparam);
      if (!buffer || wparam != 0) return 0;
      WORD capacity;
      // The capacity is read from the first WORD of the buffer, and that WORD is then overwritten
      // by the text. For example, capacity 5 with the text "hello\r\nworld" writes "hello" and
      // returns 5.
      std::memcpy(&capacity, buffer, sizeof(capacity));
      const int length = GetWindowTextLengthW(hwnd);
      std::wstring text(static_cast<size_t>(length) + 1, L'\0');
      GetWindowTextW(hwnd, text.data(), length + 1);
      text.resize(static_cast<size_t>(length));
      const size_t line_end = text.find_first_of(L"\r\n");
      if (line_end != std::wstring::npos) text.resize(line_end);
      const size_t count = std::min<size_t>(text.size(), capacity);
      std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), buffer);
      return static_cast<LRESULT>(count);
    }
    case WM_CHAR: {
      // Typed characters go to the end of the text; Backspace takes the last one away.
      const int length = GetWindowTextLengthW(hwnd);
      std::wstring text(static_cast<size_t>(length) + 1, L'\0');
      GetWindowTextW(hwnd, text.data(), length + 1);
      text.resize(static_cast<size_t>(length));
      // 8 is Backspace. Other values below 0x20 (control characters) leave the text unchanged,
      // although the text is still written back.
      if (wparam == 8) {
        if (!text.empty()) text.pop_back();
      } else if (wparam >= 0x20) {
        text.push_back(static_cast<wchar_t>(wparam));
      }
      SetWindowTextW(hwnd, text.c_str());
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

void ResetControls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Frees the batches still open; their HDWP handles are then no longer accepted.
  for (Batch* batch : g_batches) delete batch;
  g_batches.clear();
}

}  // namespace win_sim::internal
