// Windowless browsers: frames painted through the client's render handler when the view changes,
// input and drags the client sends recorded, and the page's drags, pop-up widgets, cursor and
// accessibility updates delivered to the client.
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/cef/cef_accessibility_handler.h"
#include "platform/cef/cef_closure_task.h"
#include "platform/cef/sim/browser_host.h"
#include "platform/cef/sim/windowless.h"

namespace cef_sim {

namespace {

// A browser's state: record is what GetWindowlessRecord copies out, while the other fields steer
// painting and drags and are never exposed.
struct Windowless {
  WindowlessRecord record;
  // The page's answer to a drag, intersected with the drag's allowed operations in
  // WindowlessDragTarget, so the reported cursor holds only what both allow.
  uint32_t drop_operation = DRAG_OPERATION_COPY;
  bool popup_shown = false;
  CefRect popup_rect;  // logical view pixels
  // Set by StopWindowless; the entry stays so the record can still be read, but Paint skips every
  // frame once it is true.
  bool closed = false;
};

std::mutex g_mutex;
std::map<int, Windowless>& States() {
  // Allocated once and never deleted, so the map stays usable while other statics are being
  // destroyed.
  static auto* states = new std::map<int, Windowless>;
  return *states;
}

// Runs `change` on the browser's state under the lock; false for an unknown browser.
bool Change(int browser_id, const std::function<void(Windowless&)>& change) {
  // std::mutex is not recursive and change runs under the lock, so change must not call
  // IsWindowless, GetWindowlessRecord or Change itself.
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = States().find(browser_id);
  if (it == States().end()) return false;
  change(it->second);
  return true;
}

// Copies the browser and client out under the hosted browsers' lock; false for an unknown browser,
// one whose close has finished, or one without a client.
bool Lookup(int browser_id, CefRefPtr<SimBrowser>& browser, CefRefPtr<CefClient>& client) {
  std::shared_ptr<HostedBrowser> hosted = FindHostedBrowser(browser_id);
  if (!hosted) return false;
  std::lock_guard<std::mutex> lock(HostedBrowsersMutex());
  if (hosted->phase == ClosePhase::kClosed || !hosted->client) return false;
  browser = hosted->browser;
  client = hosted->client;
  return true;
}

// Null when the browser is not windowless, cannot be looked up, or its client gives no render
// handler; browser is filled in for the handler's calls.
CefRefPtr<CefRenderHandler> RenderHandlerOf(int browser_id, CefRefPtr<SimBrowser>& browser) {
  CefRefPtr<CefClient> client;
  if (!IsWindowless(browser_id) || !Lookup(browser_id, browser, client)) return nullptr;
  return client->GetRenderHandler();
}

// Converts logical to device pixels, rounded to nearest: a 101-pixel width at scale 1.5 is 151.5,
// which lround makes 152.
int Device(int logical, float scale) { return static_cast<int>(std::lround(logical * scale)); }

// Asks the render handler for the view and screen, then paints the element.
void Paint(int browser_id, cef_paint_element_type_t type) {
  CefRefPtr<SimBrowser> browser;
  CefRefPtr<CefRenderHandler> handler = RenderHandlerOf(browser_id, browser);
  if (!handler) return;
  CefRect view;
  // The client is asked outside g_mutex, so a handler that calls back into these functions cannot
  // block on the lock.
  handler->GetViewRect(browser.get(), view);
  CefScreenInfo screen;
  // A false answer discards whatever the handler wrote, leaving default screen info.
  if (!handler->GetScreenInfo(browser.get(), screen)) screen = CefScreenInfo();
  bool skip = false;
  bool shared = false;
  CefRect popup;
  Change(browser_id, [&](Windowless& w) {
    w.record.view_rect = view;
    w.record.screen_info = screen;
    // Nothing is painted after close, while hidden, or for a pop-up that is not shown; the
    // client's answers are still recorded.
    skip = w.closed || w.record.hidden || (type == PET_POPUP && !w.popup_shown);
    shared = w.record.shared_texture;
    popup = w.popup_rect;
  });
  // An empty view paints nothing, but view_rect was stored first, so the record still shows the
  // client's answer.
  if (skip || view.width <= 0 || view.height <= 0) return;
  const float scale = screen.device_scale_factor > 0 ? screen.device_scale_factor : 1.0f;
  // A pop-up paints at its own rectangle's size: 200 by 100 at scale 2 gives a 400 by 200 frame.
  const CefRect area = type == PET_VIEW ? view : popup;
  const int width = Device(area.width, scale);
  const int height = Device(area.height, scale);
  if (width <= 0 || height <= 0) return;
  // The frame is recorded before either paint path, so shared-texture and software frames appear
  // alike in the record.
  Change(browser_id, [&](Windowless& w) { w.record.frames.push_back({type, width, height}); });
  // The whole frame is dirty every time: one rectangle at the origin covering the device size.
  const CefRenderHandler::RectList dirty = {CefRect(0, 0, width, height)};
  if (shared) {
    CefAcceleratedPaintInfo info;
    info.shared_texture_handle =
        reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5A000000 + browser_id * 2 + type));
    handler->OnAcceleratedPaint(browser.get(), type, dirty, info);
    return;
  }
  // BGRA, opaque; a frame of the view is white, a pop-up's light grey.
  const uint8_t grey = type == PET_VIEW ? 0xFF : 0xDD;
  // Four bytes per pixel, counted in size_t: 1920 by 1080 pixels gives 8,294,400 bytes.
  std::vector<uint8_t> buffer(static_cast<size_t>(width) * height * 4, grey);
  // Every fourth byte, from index 3, is the alpha channel and is set opaque.
  for (size_t i = 3; i < buffer.size(); i += 4) buffer[i] = 0xFF;
  handler->OnPaint(browser.get(), type, dirty, buffer.data(), width, height);
}

void PostPaint(int browser_id, cef_paint_element_type_t type) {
  // Always posted, even from the UI thread, so the paint runs after the current task and reads the
  // state as it is then.
  CefPostTask(TID_UI, base::BindOnce(&Paint, browser_id, type));
}

// Runs ask on the UI thread with the browser and client: directly when already there, otherwise
// posted and waited for up to 10 seconds. The result is empty when the browser is not windowless,
// the lookup fails or the wait times out.
template <class Result>
std::optional<Result> AskOnUiThread(int browser_id,
                                    std::function<Result(CefRefPtr<SimBrowser>,
                                                         CefRefPtr<CefClient>)> ask) {
  if (!IsWindowless(browser_id)) return std::nullopt;
  // Shared with the task, so a task that runs after a timed-out wait still writes to live objects.
  auto result = std::make_shared<std::optional<Result>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto run = [](int id, decltype(ask) ask, decltype(result) result, decltype(done) done) {
    CefRefPtr<SimBrowser> browser;
    CefRefPtr<CefClient> client;
    // A failed lookup leaves the result empty but still marks done, so the waiter returns at once.
    if (Lookup(id, browser, client)) *result = ask(browser, client);
    *done = true;
  };
  if (CefCurrentlyOn(TID_UI)) {
    run(browser_id, std::move(ask), result, done);
    return *result;
  }
  CefPostTask(TID_UI, base::BindOnce(run, browser_id, std::move(ask), result, done));
  if (!RunUntil([done] { return done->load(); }, std::chrono::seconds(10))) return std::nullopt;
  return *result;
}

}  // namespace

// operator[] creates the entry, or reuses an existing one with the same id along with its earlier
// record; the lock is released before the first paint is posted.
void StartWindowless(int browser_id, const CefWindowInfo& info) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Windowless& w = States()[browser_id];
    w.record.parent = info.parent_window;
    w.record.shared_texture = info.shared_texture_enabled != 0;
    w.record.external_begin_frame = info.external_begin_frame_enabled != 0;
  }
  PostPaint(browser_id, PET_VIEW);
}

void StopWindowless(int browser_id) {
  // Only marks the entry; its record and any queued paints remain, and those paints skip
  // themselves.
  Change(browser_id, [](Windowless& w) { w.closed = true; });
}

bool IsWindowless(int browser_id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return States().count(browser_id) != 0;
}

// Drops every entry: later calls for those ids do nothing and their records are gone.
void ForgetWindowless() {
  std::lock_guard<std::mutex> lock(g_mutex);
  States().clear();
}

void WindowlessInvalidate(int browser_id, cef_paint_element_type_t type) {
  if (IsWindowless(browser_id)) PostPaint(browser_id, type);
}

void WindowlessResized(int browser_id) {
  if (Change(browser_id, [](Windowless& w) { ++w.record.resizes; }))
    PostPaint(browser_id, PET_VIEW);
}

void WindowlessScreenInfoChanged(int browser_id) {
  if (Change(browser_id, [](Windowless& w) { ++w.record.screen_info_changes; }))
    PostPaint(browser_id, PET_VIEW);
}

void WindowlessHidden(int browser_id, bool hidden) {
  // Hiding only records the flag; showing again posts a view paint, since paints while hidden were
  // skipped.
  if (Change(browser_id, [hidden](Windowless& w) { w.record.hidden = hidden; }) && !hidden)
    PostPaint(browser_id, PET_VIEW);
}

void WindowlessMouse(int browser_id, const MouseInput& input) {
  Change(browser_id, [&](Windowless& w) { w.record.mouse.push_back(input); });
}

void WindowlessKey(int browser_id, const CefKeyEvent& event) {
  Change(browser_id, [&](Windowless& w) { w.record.keys.push_back(event); });
}

void WindowlessTouch(int browser_id, const CefTouchEvent& event) {
  Change(browser_id, [&](Windowless& w) { w.record.touches.push_back(event); });
}

void WindowlessCaptureLost(int browser_id) {
  Change(browser_id, [](Windowless& w) { ++w.record.capture_lost; });
}

void WindowlessDragTarget(int browser_id, const DragTargetCall& call) {
  uint32_t operation = DRAG_OPERATION_NONE;
  if (!Change(browser_id, [&](Windowless& w) {
        w.record.drag_target.push_back(call);
        // The drop operation is read under the same lock that records the call.
        operation = w.drop_operation;
      })) {
    return;
  }
  // Leave and drop are only recorded; the cursor answer applies to enter and over.
  if (call.kind != DragTargetCall::kEnter && call.kind != DragTargetCall::kOver) return;
  // The page answers where the drag may go; here at once, so a drop right after sees it.
  CefRefPtr<SimBrowser> browser;
  if (CefRefPtr<CefRenderHandler> handler = RenderHandlerOf(browser_id, browser)) {
    handler->UpdateDragCursor(
        browser.get(), static_cast<cef_drag_operations_mask_t>(operation & call.allowed));
  }
}

void WindowlessDragSourceEnded(int browser_id, const DragSourceEnd& end) {
  Change(browser_id, [&](Windowless& w) { w.record.drag_source_ends.push_back(end); });
}

void WindowlessSystemDragEnded(int browser_id) {
  Change(browser_id, [](Windowless& w) { ++w.record.system_drag_ends; });
}

void WindowlessIme(int browser_id, const ImeCall& call) {
  Change(browser_id, [&](Windowless& w) { w.record.ime.push_back(call); });
}

// Returns a copy, so the caller reads it without holding g_mutex.
std::optional<WindowlessRecord> GetWindowlessRecord(int browser_id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = States().find(browser_id);
  if (it == States().end()) return std::nullopt;
  return it->second.record;
}

void SetDropOperation(int browser_id, uint32_t operation) {
  Change(browser_id, [operation](Windowless& w) { w.drop_operation = operation; });
}

bool ShowPopupWidget(int browser_id, const CefRect& rect) {
  // The pop-up state is set before the handler hears of it, and the frame is painted directly
  // rather than posted, so the client has the pop-up's frame when this returns; an unknown
  // browser, a timeout and a missing render handler all give false.
  return AskOnUiThread<bool>(browser_id,
                             [=](CefRefPtr<SimBrowser> browser, CefRefPtr<CefClient> client) {
                               CefRefPtr<CefRenderHandler> handler = client->GetRenderHandler();
                               if (!handler) return false;
                               Change(browser_id, [&](Windowless& w) {
                                 w.popup_shown = true;
                                 w.popup_rect = rect;
                               });
                               handler->OnPopupShow(browser.get(), true);
                               handler->OnPopupSize(browser.get(), rect);
                               Paint(browser_id, PET_POPUP);
                               return true;
                             })
      .value_or(false);
}

bool HidePopupWidget(int browser_id) {
  return AskOnUiThread<bool>(browser_id,
                             [=](CefRefPtr<SimBrowser> browser, CefRefPtr<CefClient> client) {
                               CefRefPtr<CefRenderHandler> handler = client->GetRenderHandler();
                               if (!handler) return false;
                               // With popup_shown false, later pop-up invalidations paint nothing.
                               Change(browser_id, [](Windowless& w) { w.popup_shown = false; });
                               handler->OnPopupShow(browser.get(), false);
                               return true;
                             })
      .value_or(false);
}

std::optional<bool> StartDragFromPage(int browser_id, CefRefPtr<CefDragData> data,
                                      uint32_t allowed_operations, int x, int y) {
  // Kept optional: empty means no windowless browser or a timed-out wait, while false means the
  // handler refused or is missing.
  return AskOnUiThread<bool>(
      browser_id, [=](CefRefPtr<SimBrowser> browser, CefRefPtr<CefClient> client) {
        CefRefPtr<CefRenderHandler> handler = client->GetRenderHandler();
        return handler && handler->StartDragging(
                              browser.get(), data,
                              static_cast<cef_drag_operations_mask_t>(allowed_operations), x, y);
      });
}

bool SendAccessibilityTreeChange(int browser_id, CefRefPtr<CefValue> value) {
  return AskOnUiThread<bool>(browser_id,
                             [=](CefRefPtr<SimBrowser>, CefRefPtr<CefClient> client) {
                               // False when the client has no render handler or that handler has
                               // no accessibility handler.
                               CefRefPtr<CefRenderHandler> handler = client->GetRenderHandler();
                               CefRefPtr<CefAccessibilityHandler> accessibility =
                                   handler ? handler->GetAccessibilityHandler() : nullptr;
                               if (!accessibility) return false;
                               accessibility->OnAccessibilityTreeChange(value);
                               return true;
                             })
      .value_or(false);
}

bool SendAccessibilityLocationChange(int browser_id, CefRefPtr<CefValue> value) {
  return AskOnUiThread<bool>(browser_id,
                             [=](CefRefPtr<SimBrowser>, CefRefPtr<CefClient> client) {
                               CefRefPtr<CefRenderHandler> handler = client->GetRenderHandler();
                               CefRefPtr<CefAccessibilityHandler> accessibility =
                                   handler ? handler->GetAccessibilityHandler() : nullptr;
                               if (!accessibility) return false;
                               accessibility->OnAccessibilityLocationChange(value);
                               return true;
                             })
      .value_or(false);
}

std::optional<bool> ChangeCursor(int browser_id, HCURSOR cursor, cef_cursor_type_t type) {
  return AskOnUiThread<bool>(
      browser_id, [=](CefRefPtr<SimBrowser> browser, CefRefPtr<CefClient> client) {
        CefRefPtr<CefDisplayHandler> display = client->GetDisplayHandler();
        // False without a display handler; otherwise its OnCursorChange answer.
        return display && display->OnCursorChange(browser.get(), cursor, type, CefCursorInfo());
      });
}

}  // namespace cef_sim
