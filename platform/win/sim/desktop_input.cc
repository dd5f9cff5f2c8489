// The mouse as windows see it (capture, leave tracking, the cursor and its position, the window
// under a point), message times, input settings, keyboard layouts, touch input and brushes.
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/input_sim.h"

using namespace win_sim::internal;

namespace {

// Shared input state of the simulated desktop, reached only through State() and guarded by its own
// mutex. ResetDesktopInput restores every field to the defaults written here except next_touch, so
// touch handles keep increasing across resets.
struct InputState {
  std::mutex mutex;
  HWND capture = nullptr;
  // The window named by the latest TrackMouseEvent call that carried TME_LEAVE.
  HWND tracking = nullptr;
  HCURSOR cursor = nullptr;
  POINT cursor_pos{0, 0};
  // Empty until SetMessageInfo is called; while empty, GetMessageTime falls back to the desktop
  // tick count.
  std::optional<LONG> message_time;
  LPARAM extra_info = 0;
  UINT double_click_time = 500;
  UINT wheel_lines = 3;
  // Per-character results that VkKeyScanExW returns before it applies its built-in rules.
  std::map<WCHAR, SHORT> key_scans;
  // Open touch handles and the points each one reports; an entry lives from MakeTouchInput until
  // CloseTouchInputHandle.
  std::map<HTOUCHINPUT, std::vector<TOUCHINPUT>> touch_inputs;
  std::uintptr_t next_touch = 0x7000;
  std::set<HWND> touch_windows;
  std::vector<win_sim::Invalidation> invalidations;
};

// Allocated once and never destroyed, so calls made while the program exits still find the state.
InputState& State() {
  static auto* state = new InputState;
  return *state;
}

// The rectangle is half-open: for {0, 0, 100, 50} the point (99, 49) is inside, while (100, 10)
// and (10, 50) are not.
bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

const HKL kDefaultLayout = reinterpret_cast<HKL>(static_cast<std::uintptr_t>(0x04090409));

}  // namespace

// The mutex is released before WM_CAPTURECHANGED goes out, so the losing window's procedure can
// call the capture functions again without blocking on it. An invalid hwnd clears capture, but the
// previous holder is still returned and notified.
HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    old = State().capture;
    State().capture = IsWindow(hwnd) ? hwnd : nullptr;
  }
  if (old && old != hwnd) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    old = State().capture;
    State().capture = nullptr;
  }
  // Only a window that still exists is notified, and nothing is sent when no window held capture;
  // the result is TRUE either way.
  if (old && IsWindow(old)) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard<std::mutex> lock(State().mutex);
  // A captured window that has since been destroyed is forgotten here, so callers never get a dead
  // handle back.
  if (State().capture && !IsWindow(State().capture)) State().capture = nullptr;
  return State().capture;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT event) {
  if (!event || event->cbSize != sizeof(TRACKMOUSEEVENT) || !IsWindow(event->hwndTrack)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(State().mutex);
  // Only TME_LEAVE is recorded; a call without it succeeds and leaves the earlier tracking window
  // in place.
  if (event->dwFlags & TME_LEAVE) State().tracking = event->hwndTrack;
  return TRUE;
}

LONG GetMessageTime() {
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    // The state lock is released before the desktop mutex is taken, so the two are never held
    // together.
    if (State().message_time) return *State().message_time;
  }
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  return static_cast<LONG>(TickCountLocked());
}

LPARAM GetMessageExtraInfo() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().extra_info;
}

UINT GetDoubleClickTime() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().double_click_time;
}

HWND WindowFromPoint(POINT point) {
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  HWND found = nullptr;
  // The first visible top-level window in z_order whose rectangle holds the point becomes the
  // start of the descent.
  for (HWND top : desktop.z_order) {
    Window* window = FindWindowLocked(top);
    if (window && window->visible && Contains(window->rect, point)) {
      found = top;
      break;
    }
  }
  // Down through the visible children; among overlapping siblings the newest is on top.
  while (found) {
    Window* best = nullptr;
    for (auto& [hwnd, window] : desktop.windows) {
      if (window->parent != found || !window->visible || !Contains(window->rect, point)) continue;
      // Example: two visible children of the found window both contain the point, with serials 4
      // and 7. The child with serial 7 wins, and the loop then searches that child's own children.
      if (!best || window->serial > best->serial) best = window.get();
    }
    if (!best) break;
    found = best->hwnd;
  }
  return found;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  std::lock_guard<std::mutex> lock(State().mutex);
  *point = State().cursor_pos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().cursor_pos = POINT{x, y};
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(State().mutex);
  return std::exchange(State().cursor, cursor);
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().cursor;
}

// Only GCLP_HCURSOR is supported. Another index on a valid window fails with ERROR_INVALID_INDEX,
// and an unknown window fails with ERROR_INVALID_WINDOW_HANDLE. The cursor is stored on the
// window's class record, not on the window.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window || index != GCLP_HCURSOR) {
    SetLastError(window ? ERROR_INVALID_INDEX : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  HCURSOR old = window->window_class->info.hCursor;
  window->window_class->info.hCursor = reinterpret_cast<HCURSOR>(value);
  return reinterpret_cast<ULONG_PTR>(old);
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window || index != GCLP_HCURSOR) {
    SetLastError(window ? ERROR_INVALID_INDEX : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return reinterpret_cast<ULONG_PTR>(window->window_class->info.hCursor);
}

BOOL SystemParametersInfoW(UINT action, UINT, PVOID value, UINT) {
  // Only the wheel-lines query is answered; its value comes from SetWheelScrollLines and defaults
  // to 3.
  if (action != SPI_GETWHEELSCROLLLINES || !value) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(State().mutex);
  *static_cast<UINT*>(value) = State().wheel_lines;
  return TRUE;
}

HKL GetKeyboardLayout(DWORD) { return kDefaultLayout; }

// Overrides from SetKeyScan win. Otherwise letters, digits and space map to their virtual keys,
// with 0x100 marking Shift: 'a' gives 0x41, 'A' gives 0x141, '7' gives 0x37, and any other
// character gives -1.
SHORT VkKeyScanExW(WCHAR character, HKL) {
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    auto it = State().key_scans.find(character);
    if (it != State().key_scans.end()) return it->second;
  }
  if (character >= L'a' && character <= L'z') return static_cast<SHORT>(character - L'a' + 'A');
  if (character >= L'A' && character <= L'Z') return static_cast<SHORT>(0x100 | character);
  if (character >= L'0' && character <= L'9') return static_cast<SHORT>(character);
  if (character == L' ') return VK_SPACE;
  return -1;
}

BOOL RegisterTouchWindow(HWND hwnd, ULONG) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(State().mutex);
  State().touch_windows.insert(hwnd);
  return TRUE;
}

BOOL GetTouchInputInfo(HTOUCHINPUT input, UINT count, PTOUCHINPUT inputs, int size) {
  std::lock_guard<std::mutex> lock(State().mutex);
  auto it = State().touch_inputs.find(input);
  // The handle must be open and the element size must match TOUCHINPUT exactly.
  if (it == State().touch_inputs.end() || !inputs || size != sizeof(TOUCHINPUT)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Copies at most the stored count: asking for 5 points of a handle holding 3 fills 3, leaves the
  // rest of the buffer untouched and still returns TRUE. The handle stays open.
  const size_t n = std::min<size_t>(count, it->second.size());
  std::copy_n(it->second.begin(), n, inputs);
  return TRUE;
}

BOOL CloseTouchInputHandle(HTOUCHINPUT input) {
  std::lock_guard<std::mutex> lock(State().mutex);
  // erase returns the number of entries removed, so a handle closed twice fails the second time.
  if (!State().touch_inputs.erase(input)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

namespace win_sim {

HWND CaptureWindow() { return GetCapture(); }

HWND MouseTrackingWindow() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().tracking;
}

HCURSOR CurrentCursor() { return GetCursor(); }

void SetMessageInfo(LONG time, LPARAM extra_info) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().message_time = time;
  State().extra_info = extra_info;
}

void SetDoubleClickTime(UINT milliseconds) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().double_click_time = milliseconds;
}

void SetWheelScrollLines(UINT lines) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().wheel_lines = lines;
}

void SetKeyScan(WCHAR character, SHORT scan) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().key_scans[character] = scan;
}

HTOUCHINPUT MakeTouchInput(const std::vector<TOUCHINPUT>& inputs) {
  std::lock_guard<std::mutex> lock(State().mutex);
  // The counter is advanced before use, so the first handle is 0x7010 and the next is 0x7020;
  // 0x7000 itself is never handed out.
  State().next_touch += 0x10;
  HTOUCHINPUT handle = reinterpret_cast<HTOUCHINPUT>(State().next_touch);
  State().touch_inputs[handle] = inputs;
  return handle;
}

// Counts handles made and not yet closed, which shows whether the code under test closed each one.
int OpenTouchInputs() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return static_cast<int>(State().touch_inputs.size());
}

bool IsTouchWindow(HWND window) {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().touch_windows.count(window) != 0;
}

// Returns a copy, so the list can be read while more invalidations are recorded.
std::vector<Invalidation> Invalidations() {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().invalidations;
}

namespace internal {

// Called by InvalidateRect for every valid window, in call order.
void RecordInvalidation(HWND hwnd, bool erase) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().invalidations.push_back({hwnd, erase});
}

void ResetDesktopInput() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().capture = nullptr;
  State().tracking = nullptr;
  State().cursor = nullptr;
  State().cursor_pos = POINT{0, 0};
  State().message_time.reset();
  State().extra_info = 0;
  State().double_click_time = 500;
  State().wheel_lines = 3;
  State().key_scans.clear();
  State().touch_inputs.clear();
  State().touch_windows.clear();
  State().invalidations.clear();
}

}  // namespace internal
}  // namespace win_sim
