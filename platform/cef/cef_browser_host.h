// The browser's host: the browser-process side of a browser.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/cef/cef_client.h"
#include "platform/cef/cef_drag_data.h"
#include "platform/cef/cef_input_events.h"
#include "platform/cef/cef_render_handler.h"
#include "platform/cef/cef_image.h"
#include "platform/cef/cef_navigation_entry.h"
#include "platform/cef/cef_request_context.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/cef_values.h"
#include "platform/win/windef.h"


// Receives the result of DownloadImage, on the UI thread.
class CefDownloadImageCallback : public virtual CefBaseRefCounted {
 public:
  // `image` is null when the download failed or gave no image.
  virtual void OnDownloadImageFinished(const CefString& image_url, int http_status_code,
                                       CefRefPtr<CefImage> image) = 0;
};

// What Zoom does to the browser's zoom level.
enum cef_zoom_command_t {
  CEF_ZOOM_COMMAND_OUT,
  CEF_ZOOM_COMMAND_RESET,
  CEF_ZOOM_COMMAND_IN,
};

// The kind of file dialog RunFileDialog shows (the system uses only the save dialog).
enum cef_file_dialog_mode_t {
  FILE_DIALOG_SAVE = 3,
};

// Settings of PrintToPDF; every field not set keeps the engine's default.
struct CefPdfPrintSettings {
  int display_header_footer = 0;
  CefString header_template;  // HTML of the page header (empty: the engine's own)
  CefString footer_template;  // HTML of the page footer (empty: the engine's own)
};

// Told when a file dialog closed, on the UI thread: the chosen paths, none when cancelled.
class CefRunFileDialogCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnFileDialogDismissed(const std::vector<CefString>& file_paths) = 0;
};

// Told when PrintToPDF finished, on the UI thread.
class CefPdfPrintCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnPdfPrintFinished(const CefString& path, bool ok) = 0;
};

class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  // Creates a browser that loads `url`, on the UI thread (any thread may call it). The client's
  // OnAfterCreated tells when it exists. A null `request_context` means the global one. False
  // when the engine does not run.
  static bool CreateBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                            const CefString& url, const CefBrowserSettings& settings,
                            CefRefPtr<CefDictionaryValue> extra_info,
                            CefRefPtr<CefRequestContext> request_context);
  // The same, on the UI thread only, returning the browser (null on failure); OnAfterCreated has
  // run when it returns.
  static CefRefPtr<CefBrowser> CreateBrowserSync(const CefWindowInfo& window_info,
                                                 CefRefPtr<CefClient> client,
                                                 const CefString& url,
                                                 const CefBrowserSettings& settings,
                                                 CefRefPtr<CefDictionaryValue> extra_info,
                                                 CefRefPtr<CefRequestContext> request_context);
  // A browser of this process by its identifier, or null.
  static CefRefPtr<CefBrowser> GetBrowserByIdentifier(int browser_id);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;
  virtual HWND GetWindowHandle() = 0;
  // The identifier of the browser that opened this one as a pop-up, or 0.
  virtual int GetOpenerIdentifier() = 0;
  virtual cef_runtime_style_t GetRuntimeStyle() = 0;
  // Asks the browser to close (`force_close`: without asking the page). UI thread.
  virtual void CloseBrowser(bool force_close) = 0;
  // For the top-level window's close handler, UI thread: false the first time (the close starts
  // and the window must stay), true once the page agreed and DoClose ran (the window may go).
  virtual bool TryCloseBrowser() = 0;
  // True once a close was asked and the page agreed (or was not asked): the close can no longer be
  // cancelled. A top-level window's close handler tells by it a close the browser started from one
  // the user started. UI thread.
  virtual bool IsReadyToBeClosed() = 0;
  // Gives the browser the keyboard focus (true) or takes it away (false).
  virtual void SetFocus(bool focus) = 0;
  // Whether the page put the browser into full-screen mode, and leaving it (`will_cause_resize`:
  // the window changes size as a result).
  virtual bool IsFullscreen() = 0;
  virtual void ExitFullscreen(bool will_cause_resize) = 0;
  virtual void SetAccessibilityState(cef_state_t accessibility_state) = 0;
  // Searches the page for `search_text`; `find_next` continues the previous search. Results go to
  // the client's find handler.
  virtual void Find(const CefString& search_text, bool forward, bool match_case,
                    bool find_next) = 0;
  // Ends the search, clearing its selection when asked.
  virtual void StopFinding(bool clear_selection) = 0;
  // The top-level window begins to move or resize: pop-up widgets of the page close.
  virtual void NotifyMoveOrResizeStarted() = 0;
  // The display's information (scale, bounds) may have changed.
  virtual void NotifyScreenInfoChanged() = 0;
  // Runs a DevTools protocol method; returns the message id used (0: the engine chose one when
  // `message_id` was 0), or 0 when the call could not be sent.
  virtual int ExecuteDevToolsMethod(int message_id, const CefString& method,
                                    CefRefPtr<CefDictionaryValue> params) = 0;
  // Downloads an image (a favicon when `is_favicon`); `callback` gets the result on the UI thread.
  virtual void DownloadImage(const CefString& image_url, bool is_favicon, uint32_t max_image_size,
                             bool bypass_cache, CefRefPtr<CefDownloadImageCallback> callback) = 0;
  // Closes the browser's DevTools window, if one is open.
  virtual void CloseDevTools() = 0;
  // The entry of the page the user sees, or null before the first page committed.
  virtual CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() = 0;
  // True for a browser that renders off-screen (windowless).
  virtual bool IsWindowRenderingDisabled() = 0;
  // The frame rate of an off-screen browser (the browser settings' value, 30 when unset).
  virtual int GetWindowlessFrameRate() = 0;
  virtual void Zoom(cef_zoom_command_t command) = 0;
  // Opens the print dialog for the page.
  virtual void Print() = 0;
  // Prints the page to a PDF file at `path`; `callback` (may be null) gets the result.
  virtual void PrintToPDF(const CefString& path, const CefPdfPrintSettings& settings,
                          CefRefPtr<CefPdfPrintCallback> callback) = 0;
  virtual void SetAudioMuted(bool mute) = 0;
  // Shows a file dialog; `callback` is told when it closes. UI thread.
  virtual void RunFileDialog(cef_file_dialog_mode_t mode, const CefString& title,
                             const CefString& default_file_path,
                             const std::vector<CefString>& accept_filters,
                             CefRefPtr<CefRunFileDialogCallback> callback) = 0;

  // Windowless browsers.
  // Asks for a new frame of the element; the render handler's OnPaint brings it.
  virtual void Invalidate(CefRenderHandler::PaintElementType type) = 0;
  // Asks for the next frame when the client drives the frames (external begin frames).
  virtual void SendExternalBeginFrame() = 0;
  // The view's size (GetViewRect) or the screen (GetScreenInfo) changed; the engine asks again.
  virtual void WasResized() = 0;
  // The view is hidden (no frames) or shown again.
  virtual void WasHidden(bool hidden) = 0;
  // Input, in logical view pixels.
  virtual void SendKeyEvent(const CefKeyEvent& event) = 0;
  virtual void SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type,
                                   bool mouse_up, int click_count) = 0;
  virtual void SendMouseMoveEvent(const CefMouseEvent& event, bool mouse_leave) = 0;
  virtual void SendMouseWheelEvent(const CefMouseEvent& event, int delta_x, int delta_y) = 0;
  virtual void SendTouchEvent(const CefTouchEvent& event) = 0;
  virtual void SendCaptureLostEvent() = 0;
  // A drag of another program (or of the browser itself) over the view.
  virtual void DragTargetDragEnter(CefRefPtr<CefDragData> drag_data, const CefMouseEvent& event,
                                   CefRenderHandler::DragOperationsMask allowed_ops) = 0;
  virtual void DragTargetDragOver(const CefMouseEvent& event,
                                  CefRenderHandler::DragOperationsMask allowed_ops) = 0;
  virtual void DragTargetDragLeave() = 0;
  virtual void DragTargetDrop(const CefMouseEvent& event) = 0;
  // The drag the browser started (StartDragging) ended at the view point with the operation.
  virtual void DragSourceEndedAt(int x, int y, CefRenderHandler::DragOperationsMask op) = 0;
  virtual void DragSourceSystemDragEnded() = 0;
  // Input-method compositions.
  virtual void ImeSetComposition(const CefString& text,
                                 const std::vector<CefCompositionUnderline>& underlines,
                                 const CefRange& replacement_range,
                                 const CefRange& selection_range) = 0;
  virtual void ImeCommitText(const CefString& text, const CefRange& replacement_range,
                             int relative_cursor_pos) = 0;
  virtual void ImeCancelComposition() = 0;
};
