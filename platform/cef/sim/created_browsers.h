// Browsers the simulated engine created (CefBrowserHost::CreateBrowser and CreateBrowserSync):
// what the system did with their hosts, and controls for tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cef/cef_browser_host.h"
#include "platform/cef/cef_types.h"
#include "platform/cef/cef_values.h"
#include "platform/win/windef.h"

namespace cef_sim {

struct DevToolsCall {
  int message_id;
  std::string method;
  CefRefPtr<CefDictionaryValue> params;  // a copy, or null
};

struct ImageDownload {
  std::string url;
  bool is_favicon;
  uint32_t max_image_size;
  bool bypass_cache;
};

// A file dialog a browser showed (RunFileDialog).
struct FileDialogRun {
  int mode = 0;
  std::string title;
  std::string default_file_path;
  std::vector<std::string> accept_filters;
};

// A PrintToPDF call.
struct PdfPrint {
  std::string path;
  bool display_header_footer = false;
  std::string header_template;
  std::string footer_template;
};

// A page committed in a browser's renderer process, as the renderer reported it.
struct RendererPageReport {
  int browser_id = 0;
  std::string url;
  int renderer_pid = 0;
  int scripts_run = 0;     // inline scripts the renderer ran
  int scripts_failed = 0;  // of which threw
};

struct BrowserRecord {
  int browser_id = 0;
  int opener_id = 0;
  cef_runtime_style_t runtime_style = CEF_RUNTIME_STYLE_DEFAULT;
  cef_state_t accessibility_state = STATE_DEFAULT;
  HWND window = nullptr;      // the browser's own window (a child of the parent given), or null
  std::string committed_url;  // the main frame's page
  bool closed = false;        // OnBeforeClose ran
  // The renderer child's exit code once it ended on its own; empty without a renderer, while it
  // runs, or when it was killed or crashed.
  std::optional<int> renderer_exit_code;
  bool focused = false;       // the host's last SetFocus
  std::vector<DevToolsCall> devtools_calls;
  std::vector<ImageDownload> image_downloads;
  std::vector<RendererPageReport> renderer_pages;  // in commit order
  int devtools_close_requests = 0;  // CloseDevTools calls
  std::vector<int> engine_menu_commands;  // context-menu commands the engine ran itself
  bool windowless = false;         // created for off-screen rendering
  int windowless_frame_rate = 30;  // the browser settings' rate, 30 when unset
  std::vector<cef_zoom_command_t> zoom_commands;  // Zoom calls, in order
  int print_dialogs = 0;                          // Print calls
  std::vector<PdfPrint> pdf_prints;
  bool audio_muted = false;                        // the last SetAudioMuted
  std::vector<FileDialogRun> file_dialogs;
};

// The record of a browser created by the engine, alive or closed; kept until CefShutdown.
std::optional<BrowserRecord> GetBrowserRecord(int browser_id);
// Identifiers of the engine's browsers that are not closed yet, in creation order.
std::vector<int> OpenBrowserIds();

// Called on the engine's UI thread when a renderer has committed a page and run its scripts,
// before the load ends; null removes it.
void SetRendererPageObserver(std::function<void(const RendererPageReport&)> observer);

// Whether browsers get a renderer child process (this executable again with "--type=renderer").
// Off by default: only an executable whose main runs CefExecuteProcess first can be one; turned on
// by the test mains and the bootstrap, and implied by CefSettings::browser_subprocess_path.
void SetStartRenderers(bool start);

// Runs the engine (UI tasks on this thread when it is the UI thread, the Win32 messages of this
// thread, and every named thread until idle) until `done` answers true, at most `timeout`.
bool RunUntil(const std::function<bool()>& done,
              std::chrono::milliseconds timeout = std::chrono::seconds(30));
// Runs the engine until no load is in progress (pages committed in their renderers too).
bool WaitForLoads(std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A user's click on the element `element_id` of the browser's main-frame page in its renderer,
// with EVENTFLAG_* bits (modifier keys, mouse button): its onclick and listeners run, and a link
// they do not prevent is activated as the engine does (see page_actions_sim.h). Until the
// renderer reports the click handled, it counts as a load in progress (WaitForLoads waits for
// it). False when the browser has no renderer.
bool FireClick(int browser_id, const std::string& element_id, uint32_t event_flags = 0);
// The same in the page of the browser's sub-frame named `frame_name` (its iframe's name), run by
// that page's own script context. False also when the browser has no such frame.
bool FireClickInFrame(int browser_id, const std::string& frame_name, const std::string& element_id,
                      uint32_t event_flags = 0);

}  // namespace cef_sim
