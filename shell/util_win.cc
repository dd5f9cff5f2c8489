/*
 * Win32 helpers shared by the shell. They find the module that holds this code and set window data
 * and procedures with checked results. They tell the program's own window destructions from
 * foreign close and destroy messages, and load resource text, read time and screen scale, turn
 * keyboard and mouse state into the engine's event flags, and wrap GetMessage for the main loop.
 * DestroyOwnWindow records each destruction in a thread-local chain, which IsForeignDestroyMessage
 * and KeptWindowRefuses read from window procedures while DestroyWindow runs.
 */
#include "shell/util_win.h"

#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "platform/cef/cef_logging.h"
#include "platform/win/windows.h"
#include "shell/foreign_message_log.h"

namespace client {

// --- Windows helpers ---

HMODULE GetCodeModuleHandle() {
  HMODULE module = nullptr;
  // Looks up the module by the address of this function, so a DLL gets its own handle rather than
  // the executable's; the unchanged reference count means nothing needs releasing.
  const BOOL found = GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&GetCodeModuleHandle), &module);
  CHECK(found) << "GetModuleHandleExW failed";
  return module;
}

void SetWindowUserData(HWND hwnd, void* ptr) {
  // SetWindowLongPtrW returns the previous value, which can legitimately be 0, so only a non-zero
  // last error marks a failure.
  SetLastError(ERROR_SUCCESS);
  const LONG_PTR result = SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(ptr));
  CHECK(result != 0 || GetLastError() == ERROR_SUCCESS);
}

WNDPROC ReplaceWindowProc(HWND hwnd, WNDPROC wndproc) {
  WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
  // The current procedure is returned to the caller, which keeps it to forward messages to.
  CHECK(old != nullptr);
  SetLastError(ERROR_SUCCESS);
  const LONG_PTR result =
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wndproc));
  CHECK(result != 0 || GetLastError() == ERROR_SUCCESS);
  return old;
}

namespace {

// A message another thread sent, by any of the send functions.
constexpr DWORD kSentFromAnotherThread = ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK;

// A destruction DestroyOwnWindow runs on this thread, and how the thread was reached at its start:
// the destroy messages it sends are direct calls, which leave that state as it was. Each lives on
// its call's stack, linked to the one it runs inside (nothing to destroy when the thread ends:
// windows may be destroyed as the process exits).
struct OwnDestruction {
  // The window whose DestroyWindow call is running.
  HWND hwnd;
  // The InSendMessageEx bits for a cross-thread send at the destruction's start.
  DWORD send_state;
  // The destruction this one runs inside, or null; the chain unwinds as the calls return.
  const OwnDestruction* outer;
};
thread_local const OwnDestruction* t_own_destructions = nullptr;

// The window that parents (a child window) or owns (a top-level window) `hwnd`, or null.
HWND ParentOrOwner(HWND hwnd) {
  if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) return GetAncestor(hwnd, GA_PARENT);
  return GetWindow(hwnd, GW_OWNER);
}

bool IsOwnDestruction(HWND hwnd) {
  // Masking drops ISMEX_REPLIED, so only how the message reached the thread is compared.
  const DWORD send_state = InSendMessageEx(nullptr) & kSentFromAnotherThread;
  // Windows nest only so deep; a loop of owners cannot hold the walk.
  constexpr int kMaxDepth = 64;
  int depth = 0;
  // Destroying a window also destroys its children and owned windows, so their messages count as
  // own when any ancestor's destruction is in the chain; the innermost match decides.
  for (HWND window = hwnd; window && depth < kMaxDepth; window = ParentOrOwner(window), ++depth) {
    for (const OwnDestruction* destruction = t_own_destructions; destruction;
         destruction = destruction->outer) {
      // A copy another thread sends while the destruction lets messages in arrives with the
      // thread in another state than the destruction's own calls.
      if (destruction->hwnd == window) return destruction->send_state == send_state;
    }
  }
  return false;
}

const char* MessageName(UINT message) {
  switch (message) {
    case WM_CLOSE: return "WM_CLOSE";
    case WM_DESTROY: return "WM_DESTROY";
    default: return "WM_NCDESTROY";
  }
}

}  // namespace

BOOL DestroyOwnWindow(HWND hwnd) {
  // Captures how the thread was reached now, so messages DestroyWindow sends back in-thread
  // compare equal in IsOwnDestruction.
  const OwnDestruction destruction{hwnd, InSendMessageEx(nullptr) & kSentFromAnotherThread,
                                   t_own_destructions};
  t_own_destructions = &destruction;
  const BOOL destroyed = DestroyWindow(hwnd);
  // Restores the outer entry, so nested destructions unwind in order.
  t_own_destructions = destruction.outer;
  return destroyed;
}

bool IsForeignDestroyMessage(HWND hwnd, UINT message) {
  // Messages other than WM_DESTROY and WM_NCDESTROY are never foreign here.
  if (message != WM_DESTROY && message != WM_NCDESTROY) return false;
  if (IsOwnDestruction(hwnd)) return false;
  // Created once for the process and never freed, so it outlives every window procedure.
  static ForeignMessageLog* const log =
      new ForeignMessageLog("Ignored a destroy message that no destruction of its window sent");
  std::ostringstream details;
  details << ": window [" << hwnd << "], " << MessageName(message)
          << ((InSendMessageEx(nullptr) & kSentFromAnotherThread) ? " sent from another thread"
                                                                  : " posted or sent in-thread");
  log->Ignored(details.str());
  return true;
}

bool KeptWindowRefuses(HWND hwnd, UINT message) {
  // WM_CLOSE is always refused, whoever sent it: such windows end only through DestroyOwnWindow.
  if (message == WM_CLOSE) {
    static ForeignMessageLog* const log =
        new ForeignMessageLog("Ignored WM_CLOSE to a window the program ends itself");
    std::ostringstream details;
    details << ": window [" << hwnd << "]";
    log->Ignored(details.str());
    return true;
  }
  return IsForeignDestroyMessage(hwnd, message);
}

std::wstring LoadResourceText(UINT id) {
  WCHAR buffer[100] = {};
  // LoadStringW copies at most 99 characters plus the terminator; a missing id leaves the buffer
  // zeroed, giving an empty string.
  LoadStringW(GetCodeModuleHandle(), id, buffer, 100);
  return buffer;
}

uint64_t NowMicroseconds() {
  // Read once at the first call.
  static const double frequency = [] {
    LARGE_INTEGER value = {};
    QueryPerformanceFrequency(&value);
    return static_cast<double>(value.QuadPart);
  }();
  LARGE_INTEGER count = {};
  QueryPerformanceCounter(&count);
  // For a count of 30,000,000 at 10,000,000 ticks a second, this gives 3,000,000 microseconds.
  return static_cast<uint64_t>(static_cast<double>(count.QuadPart) / frequency * 1000000.0);
}

float GetScreenScaleFactor() {
  static const float scale_factor = [] {
    HDC screen = GetDC(nullptr);
    const int dpi_x = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // Divides by the standard 96 DPI, so a 144 DPI screen gives 1.5; measured at the first call
    // and kept.
    return static_cast<float>(dpi_x) / 96.0f;
  }();
  return scale_factor;
}


namespace {

// The engine's event flag bits.
constexpr int kCapsLockOn = 1 << 0;
constexpr int kShiftDown = 1 << 1;
constexpr int kControlDown = 1 << 2;
constexpr int kAltDown = 1 << 3;
constexpr int kLeftMouseButton = 1 << 4;
constexpr int kMiddleMouseButton = 1 << 5;
constexpr int kRightMouseButton = 1 << 6;
constexpr int kNumLockOn = 1 << 8;
constexpr int kIsKeyPad = 1 << 9;
constexpr int kIsLeft = 1 << 10;
constexpr int kIsRight = 1 << 11;

bool IsKeyToggled(int virtual_key) {
  // The low bit of GetKeyState is the toggle state (Num Lock or Caps Lock on).
  return (GetKeyState(virtual_key) & 0x0001) != 0;
}

// Bit 24 of a key message's LPARAM: an extended key (the editing block, not the number pad).
bool IsExtendedKey(LPARAM lparam) {
  return (static_cast<ULONG_PTR>(lparam) & (1u << 24)) != 0;
}

}  // namespace

bool IsVirtualKeyDown(int virtual_key) {
  // The high bit of GetKeyState means the key was down when the current message was generated.
  return (GetKeyState(virtual_key) & 0x8000) != 0;
}

int GetKeyEventFlags(WPARAM virtual_key, LPARAM lparam) {
  int modifiers = 0;
  if (IsVirtualKeyDown(VK_SHIFT)) modifiers |= kShiftDown;
  if (IsVirtualKeyDown(VK_CONTROL)) modifiers |= kControlDown;
  if (IsVirtualKeyDown(VK_MENU)) modifiers |= kAltDown;
  if (IsKeyToggled(VK_NUMLOCK)) modifiers |= kNumLockOn;
  if (IsKeyToggled(VK_CAPITAL)) modifiers |= kCapsLockOn;

  switch (static_cast<int>(virtual_key)) {
    case VK_RETURN:
      // Enter on the number pad arrives as the extended key.
      if (IsExtendedKey(lparam)) modifiers |= kIsKeyPad;
      break;
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
      // These keys without the extended bit come from the number pad with Num Lock off.
      if (!IsExtendedKey(lparam)) modifiers |= kIsKeyPad;
      break;
    case VK_NUMLOCK:
    case VK_NUMPAD0:
    case VK_NUMPAD1:
    case VK_NUMPAD2:
    case VK_NUMPAD3:
    case VK_NUMPAD4:
    case VK_NUMPAD5:
    case VK_NUMPAD6:
    case VK_NUMPAD7:
    case VK_NUMPAD8:
    case VK_NUMPAD9:
    case VK_DIVIDE:
    case VK_MULTIPLY:
    case VK_SUBTRACT:
    case VK_ADD:
    case VK_DECIMAL:
    case VK_CLEAR:
      modifiers |= kIsKeyPad;
      break;
    case VK_SHIFT:
      // When both sides are held, left wins: for Right Ctrl alone the result is
      // kControlDown|kIsRight, 4|2048 = 2052.
      if (IsVirtualKeyDown(VK_LSHIFT)) {
        modifiers |= kIsLeft;
      } else if (IsVirtualKeyDown(VK_RSHIFT)) {
        modifiers |= kIsRight;
      }
      break;
    case VK_CONTROL:
      if (IsVirtualKeyDown(VK_LCONTROL)) {
        modifiers |= kIsLeft;
      } else if (IsVirtualKeyDown(VK_RCONTROL)) {
        modifiers |= kIsRight;
      }
      break;
    case VK_MENU:
      if (IsVirtualKeyDown(VK_LMENU)) {
        modifiers |= kIsLeft;
      } else if (IsVirtualKeyDown(VK_RMENU)) {
        modifiers |= kIsRight;
      }
      break;
    case VK_LWIN:
      modifiers |= kIsLeft;
      break;
    case VK_RWIN:
      modifiers |= kIsRight;
      break;
    default:
      break;
  }
  return modifiers;
}

int GetMouseEventFlags(WPARAM wparam) {
  int modifiers = 0;
  if (wparam & MK_CONTROL) modifiers |= kControlDown;
  if (wparam & MK_SHIFT) modifiers |= kShiftDown;
  // Mouse WPARAM carries no Alt bit, so Alt comes from the keyboard state.
  if (IsVirtualKeyDown(VK_MENU)) modifiers |= kAltDown;
  if (wparam & MK_LBUTTON) modifiers |= kLeftMouseButton;
  if (wparam & MK_MBUTTON) modifiers |= kMiddleMouseButton;
  if (wparam & MK_RBUTTON) modifiers |= kRightMouseButton;
  if (IsKeyToggled(VK_NUMLOCK)) modifiers |= kNumLockOn;
  if (IsKeyToggled(VK_CAPITAL)) modifiers |= kCapsLockOn;
  return modifiers;
}

WPARAM RandomMessageToken() {
  std::random_device random;
  // Uniform over the whole WPARAM range, 0 included; a new random_device is made for each call.
  return std::uniform_int_distribution<WPARAM>()(random);
}

bool GetMessageOrForeignQuit(MSG* msg) {
  const BOOL result = GetMessageW(msg, nullptr, 0, 0);
  // Fails only for a bad message pointer or window filter, which this call never passes.
  CHECK(result != -1);
  // Runs on every retrieved message, WM_QUIT included.
  ForeignMessageLog::TickAll();
  if (result) return true;
  static ForeignMessageLog* const log =
      new ForeignMessageLog("Main loop: ignored a WM_QUIT that it did not post");
  // Logs the quit with its code; the false return leaves the decision to the caller.
  log->Ignored(" (code " + std::to_string(msg->wParam) + ")");
  return false;
}

}  // namespace client

RECT GetPrimaryWorkArea() {
  // Point (0,0) lies on the primary monitor, so this finds its work area without a window.
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) return info.rcWork;
  // Without monitor information, falls back to the whole virtual screen.
  RECT area;
  area.left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  area.top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  area.right = area.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  area.bottom = area.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  return area;
}
