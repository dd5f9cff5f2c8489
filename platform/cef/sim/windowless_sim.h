// Windowless (off-screen rendered) browsers of the simulated engine: what the client sent to them
// and what the engine painted, and the page's own actions that reach the client's render,
// accessibility and display handlers. Controls run on the UI thread and wait for it (at most 10
// seconds); callable from the test's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_drag_data.h"
#include "platform/cef/cef_handler_types.h"
#include "platform/cef/cef_input_events.h"
#include "platform/cef/cef_render_handler.h"
#include "platform/cef/cef_values.h"

namespace cef_sim {

struct MouseInput {
  enum Kind { kClick, kMove, kWheel } kind;
  CefMouseEvent event;
  cef_mouse_button_type_t button = MBT_LEFT;
  bool mouse_up = false;
  int click_count = 0;
  bool mouse_leave = false;
  int delta_x = 0;
  int delta_y = 0;
};

struct DragTargetCall {
  enum Kind { kEnter, kOver, kLeave, kDrop } kind;
  CefMouseEvent event;
  uint32_t allowed = 0;
  CefRefPtr<CefDragData> data;  // kEnter only
};

struct DragSourceEnd {
  int x;
  int y;
  uint32_t operation;
};

struct PaintedFrame {
  cef_paint_element_type_t type;
  int width;  // device pixels
  int height;
};

struct ImeCall {
  enum Kind { kSetComposition, kCommit, kCancel } kind;
  std::string text;
  CefRange selection;
};

struct WindowlessRecord {
  HWND parent = nullptr;
  bool shared_texture = false;
  bool external_begin_frame = false;
  bool hidden = false;
  int resizes = 0;              // WasResized
  int screen_info_changes = 0;  // NotifyScreenInfoChanged
  CefRect view_rect;            // the client's last answer to GetViewRect
  CefScreenInfo screen_info;    // and to GetScreenInfo
  std::vector<PaintedFrame> frames;
  std::vector<MouseInput> mouse;
  std::vector<CefKeyEvent> keys;
  std::vector<CefTouchEvent> touches;
  int capture_lost = 0;
  std::vector<DragTargetCall> drag_target;
  std::vector<DragSourceEnd> drag_source_ends;
  int system_drag_ends = 0;
  std::vector<ImeCall> ime;
};

// The record of a windowless browser the engine created; nothing for any other browser.
std::optional<WindowlessRecord> GetWindowlessRecord(int browser_id);

// The operation the page takes for a drag over it (its drop zone accepts it), reported to the
// render handler's UpdateDragCursor as the drag moves; copy by default.
void SetDropOperation(int browser_id, uint32_t operation);

// A pop-up widget (a select box's list) opens at the rectangle (logical view pixels) and is
// painted; or closes.
bool ShowPopupWidget(int browser_id, const CefRect& rect);
bool HidePopupWidget(int browser_id);

// The page starts dragging: the render handler's StartDragging answer (nothing when the browser
// is not a windowless engine browser).
std::optional<bool> StartDragFromPage(int browser_id, CefRefPtr<CefDragData> data,
                                      uint32_t allowed_operations, int x, int y);

// The page's accessibility tree changed, or nodes moved.
bool SendAccessibilityTreeChange(int browser_id, CefRefPtr<CefValue> value);
bool SendAccessibilityLocationChange(int browser_id, CefRefPtr<CefValue> value);

// The page's cursor changes: the display handler's OnCursorChange answer.
std::optional<bool> ChangeCursor(int browser_id, HCURSOR cursor, cef_cursor_type_t type);

}  // namespace cef_sim
