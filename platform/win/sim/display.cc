// Display affinity, menus, painting and fonts: recorded, nothing is drawn.
#include <algorithm>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/sim_internal.h"

using namespace win_sim::internal;

namespace {

std::mutex g_mutex;  // fonts and drawn texts
std::vector<win_sim::FontRecord> g_fonts;
std::vector<win_sim::DrawnText> g_drawn;
std::uintptr_t g_next_font = 0x0A0A0000;

}  // namespace

// Checks run in this order: unknown window, then a window of another process, then child or
// message-only windows and any affinity other than WDA_NONE, WDA_MONITOR and
// WDA_EXCLUDEFROMCAPTURE.
BOOL SetWindowDisplayAffinity(HWND hwnd, DWORD affinity) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window->process_id != GetCurrentProcessId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (window->parent || window->message_only ||
      (affinity != WDA_NONE && affinity != WDA_MONITOR && affinity != WDA_EXCLUDEFROMCAPTURE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  window->display_affinity = affinity;
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  // Child windows report a null menu.
  return window && !(window->style & WS_CHILD) ? window->menu : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  Window* window = FindWindowLocked(hwnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window->style & WS_CHILD) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  window->menu = menu;
  return TRUE;
}

// The whole client area is reported as the region to paint, whatever was invalidated; fErase and
// the other fields stay zero.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!paint || !IsWindow(hwnd)) return nullptr;
  *paint = PAINTSTRUCT{};
  paint->hdc = GetDC(hwnd);
  GetClientRect(hwnd, &paint->rcPaint);
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint && paint->hdc) ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

// A null window is accepted and records nothing. The rectangle is ignored, so each call counts as
// invalidating the whole window.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  if (hwnd) win_sim::internal::RecordInvalidation(hwnd, erase != FALSE);
  return TRUE;
}

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!dc || !text) return 0;
  // A negative count means the text is null-terminated; otherwise exactly count characters are
  // taken, embedded nulls included.
  std::wstring drawn = count < 0 ? std::wstring(text) : std::wstring(text, static_cast<size_t>(count));
  std::lock_guard<std::mutex> lock(g_mutex);
  g_drawn.push_back(win_sim::DrawnText{drawn, rect ? *rect : RECT{}, format});
  return 16;  // the height of one line
}

HFONT CreateFontW(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD,
                  DWORD, DWORD, DWORD, LPCWSTR face) {
  std::lock_guard<std::mutex> lock(g_mutex);
  HFONT font = reinterpret_cast<HFONT>(g_next_font);
  // Handles step by 0x10 from 0x0A0A0000, so none of them equals the odd handle that SelectObject
  // returns.
  g_next_font += 0x10;
  g_fonts.push_back(win_sim::FontRecord{font, face ? face : L"", height, weight, italic != 0, false});
  return font;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!dc || !object) return nullptr;
  return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x0A0A0001));  // the default font
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& font : g_fonts) {
    // A font already marked deleted is skipped, so deleting it twice fails the second time unless
    // the region-and-brush table claims the handle.
    if (font.font == object && !font.deleted) {
      font.deleted = true;
      return TRUE;
    }
  }
  return win_sim::internal::DeleteRegionOrBrush(object) ? TRUE : FALSE;
}

// Reports OPAQUE as the previous mode for any valid call and 0 for a null dc or an unknown mode;
// the mode is not stored.
int SetBkMode(HDC dc, int mode) { return dc && (mode == TRANSPARENT || mode == OPAQUE) ? OPAQUE : 0; }

namespace win_sim {

std::vector<FontRecord> Fonts() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_fonts;
}

std::vector<DrawnText> DrawnTexts() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_drawn;
}

namespace internal {
void ResetDisplay() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fonts.clear();
  g_drawn.clear();
}
}  // namespace internal

}  // namespace win_sim
