// The simulated clipboard: one content, one owner, opened by at most one thread or program.
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/win/clipboard.h"
#include "platform/win/errhandlingapi.h"
#include "platform/win/sim/clipboard_sim.h"
#include "platform/win/winerror.h"

namespace {

constexpr DWORD kErrorClipboardNotOpen = 1418;

// Shared clipboard state, guarded by g_mutex. An absent `text` means no content; an empty string
// still counts as content.
struct Clipboard {
  std::optional<std::string> text;
  HWND owner = nullptr;
  // Set when SetClipboardText gives the content to another program; EmptyClipboard clears it
  // again.
  bool owned_by_other_program = false;
  bool open_by_other_program = false;
  // The thread that holds the clipboard open; unset while it is closed.
  std::optional<std::thread::id> open_by_thread;
  // The window passed to OpenClipboard; EmptyClipboard makes it the owner.
  HWND open_window = nullptr;
  // A non-zero value makes the next call fail once with this error; the value is then cleared back
  // to 0.
  DWORD fail_empty = 0;
  DWORD fail_close = 0;
};

std::mutex g_mutex;
Clipboard g_clipboard;

// The caller must hold g_mutex.
bool OpenByCallerLocked() {
  return g_clipboard.open_by_thread && *g_clipboard.open_by_thread == std::this_thread::get_id();
}

}  // namespace

BOOL OpenClipboard(HWND new_owner) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Another program holding the clipboard, or any other thread having it open, denies access. The
  // same thread may open it again, and that replaces open_window.
  if (g_clipboard.open_by_other_program ||
      (g_clipboard.open_by_thread && !OpenByCallerLocked())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_clipboard.open_by_thread = std::this_thread::get_id();
  g_clipboard.open_window = new_owner;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Only the thread that opened the clipboard may empty or close it; any other caller gets
  // kErrorClipboardNotOpen.
  if (!OpenByCallerLocked()) {
    SetLastError(kErrorClipboardNotOpen);
    return FALSE;
  }
  if (g_clipboard.fail_empty != 0) {
    // std::exchange resets the injected error, so only one call fails; the content stays as it
    // was.
    SetLastError(std::exchange(g_clipboard.fail_empty, 0));
    return FALSE;
  }
  g_clipboard.text.reset();
  // A successful empty makes the opening window the owner, which may be nullptr.
  g_clipboard.owner = g_clipboard.open_window;
  g_clipboard.owned_by_other_program = false;
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenByCallerLocked()) {
    SetLastError(kErrorClipboardNotOpen);
    return FALSE;
  }
  if (g_clipboard.fail_close != 0) {
    // A failed close leaves the clipboard open by this thread.
    SetLastError(std::exchange(g_clipboard.fail_close, 0));
    return FALSE;
  }
  g_clipboard.open_by_thread.reset();
  g_clipboard.open_window = nullptr;
  return TRUE;
}

namespace win_sim {

void SetClipboardText(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_clipboard.text = text;
  // Content from another program has no owner window in this process, so ClipboardOwner reads
  // nullptr.
  g_clipboard.owner = nullptr;
  g_clipboard.owned_by_other_program = true;
}

std::string ClipboardText() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_clipboard.text.value_or(std::string());
}

bool ClipboardHasContent() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_clipboard.text.has_value();
}

HWND ClipboardOwner() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_clipboard.owner;
}

bool ClipboardOwnedByOtherProgram() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_clipboard.owned_by_other_program;
}

void HoldClipboardOpenByOtherProgram(bool hold) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_clipboard.open_by_other_program = hold;
}

bool IsClipboardOpen() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_clipboard.open_by_other_program || g_clipboard.open_by_thread.has_value();
}

void FailNextEmptyClipboard(DWORD error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_clipboard.fail_empty = error;
}

void FailNextCloseClipboard(DWORD error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_clipboard.fail_close = error;
}

void ResetClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Resets every field to its default, including the open state and pending failures.
  g_clipboard = Clipboard();
}

}  // namespace win_sim
