// Windows: title, class name, window data (GWLP_*) and properties.
#include <algorithm>
#include <cstring>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/sim_internal.h"

using namespace win_sim::internal;

// Title changes go through a WM_SETTEXT message, so the window procedure sees the new text before
// anything else does. The call succeeds only when that message returns non-zero.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A null text is sent as an empty string, so the procedure never receives a null pointer on this
  // path.
  return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

// Reads the stored title directly under the desktop lock, without sending WM_GETTEXT. It copies at
// most max_count - 1 characters and always terminates the buffer. For example, title "Hello" with
// max_count 4 gives "Hel" and returns 3.
int GetWindowTextW(HWND hwnd, LPWSTR text, int max_count) {
  if (!text || max_count <= 0) return 0;
  // The buffer is cleared before the lookup, so a caller gets an empty string even when the handle
  // is unknown.
  text[0] = L'\0';
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  size_t count = std::min(window->title.size(), static_cast<size_t>(max_count - 1));
  std::copy_n(window->title.begin(), count, text);
  text[count] = L'\0';
  return static_cast<int>(count);
}

// Returns 0 both for an unknown handle and for an empty title, and sets no last error.
int GetWindowTextLengthW(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  return window ? static_cast<int>(window->title.size()) : 0;
}

// Uses the same truncation rule as GetWindowTextW, on the name of the window's class. Unlike
// GetWindowTextW, it leaves the buffer untouched when the handle is unknown.
int GetClassNameW(HWND hwnd, LPWSTR class_name, int max_count) {
  if (!class_name || max_count <= 0) return 0;
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::wstring& name = window->window_class->name;
  size_t count = std::min(name.size(), static_cast<size_t>(max_count - 1));
  std::copy_n(name.begin(), count, class_name);
  class_name[count] = L'\0';
  return static_cast<int>(count);
}

// Named indices map to fields of the window. Any other non-negative index is a byte offset into
// the extra bytes, which CreateWindowExW sizes from the class's cbWndExtra.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    // Returns the parent for a child window and the owner otherwise.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(window->parent ? window->parent : window->owner);
    case GWLP_ID: return reinterpret_cast<LONG_PTR>(window->menu);
    // Visibility lives in a separate flag, and WS_VISIBLE is stripped from the stored style, so
    // the bit is rebuilt here on each read.
    case GWL_STYLE: return static_cast<LONG_PTR>(window->style | (window->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(window->ex_style);
    case GWLP_USERDATA: return window->user_data;
    default: break;
  }
  // The offset must leave room for a whole LONG_PTR. With cbWndExtra 16 and an 8-byte LONG_PTR,
  // offsets 0 to 8 work and 9 fails. memcpy reads the value at any offset without alignment
  // concerns. Unknown negative indices also fall through to the error.
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= window->extra.size()) {
    LONG_PTR value;
    std::memcpy(&value, window->extra.data() + index, sizeof(value));
    return value;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Returns the previous value, so 0 is both the error result and a possible old value.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Windows belonging to another process reject every write.
  if (window->process_id != GetCurrentProcessId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(window->proc);
      window->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(window->instance);
      window->instance = reinterpret_cast<HINSTANCE>(value);
      return old;
    // For a child window the write is ignored. The value returned is the owner field, not the
    // parent that GetWindowLongPtrW reports for it.
    case GWLP_HWNDPARENT:
      old = reinterpret_cast<LONG_PTR>(window->owner);
      if (!window->parent) window->owner = reinterpret_cast<HWND>(value);
      return old;
    case GWLP_ID:
      old = reinterpret_cast<LONG_PTR>(window->menu);
      window->menu = reinterpret_cast<HMENU>(value);
      return old;
    case GWL_STYLE:
      // The old style includes WS_VISIBLE from the visible flag, while a WS_VISIBLE bit in the new
      // value is dropped, so this write never shows or hides the window.
      old = static_cast<LONG_PTR>(window->style | (window->visible ? WS_VISIBLE : 0));
      window->style = static_cast<DWORD>(value) & ~WS_VISIBLE;
      return old;
    case GWL_EXSTYLE:
      // The top-most bit only changes through SetWindowPos.
      old = static_cast<LONG_PTR>(window->ex_style);
      // For example, writing 0 to a topmost window clears every other extended bit but keeps
      // WS_EX_TOPMOST.
      window->ex_style = (static_cast<DWORD>(value) & ~WS_EX_TOPMOST) |
                         (window->ex_style & WS_EX_TOPMOST);
      return old;
    case GWLP_USERDATA:
      old = window->user_data;
      window->user_data = value;
      return old;
    default:
      break;
  }
  // Uses the same bounds as GetWindowLongPtrW; the old bytes are read before being overwritten.
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= window->extra.size()) {
    std::memcpy(&old, window->extra.data() + index, sizeof(old));
    std::memcpy(window->extra.data() + index, &value, sizeof(value));
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

namespace {
// Null and integer-atom names (IS_INTRESOURCE) are rejected, so properties here are only named by
// strings.
bool IsUsablePropName(LPCWSTR name) { return name && !IS_INTRESOURCE(name); }
}  // namespace

// Properties are a list of (name, handle) pairs, and names compare case-insensitively after ASCII
// lowering. SetPropW with "Foo" after "foo" replaces the value but keeps the first spelling.
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
  if (!IsUsablePropName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const std::wstring key = AsciiLower(name);
  // This is a linear scan that lowers each stored name on every comparison.
  for (auto& [prop, value] : window->props) {
    if (AsciiLower(prop) == key) {
      value = data;
      return TRUE;
    }
  }
  window->props.emplace_back(name, data);
  return TRUE;
}

// Returns null for a bad name, an unknown window or a missing property, without setting a last
// error. None of these can be told apart from a stored null handle.
HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
  if (!IsUsablePropName(name)) return nullptr;
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) return nullptr;
  const std::wstring key = AsciiLower(name);
  for (const auto& [prop, value] : window->props) {
    if (AsciiLower(prop) == key) return value;
  }
  return nullptr;
}

// Erases the first matching entry and returns its handle. Properties still present when a window
// is dropped are recorded in its DestroyedWindow entry.
HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
  if (!IsUsablePropName(name)) return nullptr;
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) return nullptr;
  const std::wstring key = AsciiLower(name);
  for (auto it = window->props.begin(); it != window->props.end(); ++it) {
    if (AsciiLower(it->first) == key) {
      HANDLE value = it->second;
      window->props.erase(it);
      return value;
    }
  }
  return nullptr;
}

