// The engine's plain types: geometry, severities, states, settings records and the main arguments.
#pragma once

#include <cstdint>

#include "platform/cef/cef_string.h"
#include "platform/win/windef.h"

struct CefPoint {
  int x = 0;
  int y = 0;
  CefPoint() = default;
  CefPoint(int x, int y) : x(x), y(y) {}
  friend bool operator==(const CefPoint&, const CefPoint&) = default;
};

struct CefSize {
  int width = 0;
  int height = 0;
  CefSize() = default;
  CefSize(int width, int height) : width(width), height(height) {}
  friend bool operator==(const CefSize&, const CefSize&) = default;
};

struct CefRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  CefRect() = default;
  CefRect(int x, int y, int width, int height) : x(x), y(y), width(width), height(height) {}
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const CefRect&, const CefRect&) = default;
};

using cef_color_t = uint32_t;

typedef enum {
  LOGSEVERITY_DEFAULT = 0,
  LOGSEVERITY_VERBOSE = 1,
  LOGSEVERITY_DEBUG = LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO = 2,
  LOGSEVERITY_WARNING = 3,
  LOGSEVERITY_ERROR = 4,
  LOGSEVERITY_FATAL = 5,
  LOGSEVERITY_DISABLE = 99,
} cef_log_severity_t;

typedef enum {
  STATE_DEFAULT = 0,
  STATE_ENABLED,
  STATE_DISABLED,
} cef_state_t;

typedef enum {
  CEF_PREFERENCES_TYPE_GLOBAL,
  CEF_PREFERENCES_TYPE_REQUEST_CONTEXT,
} cef_preferences_type_t;

typedef enum {
  TS_ABNORMAL_TERMINATION,
  TS_PROCESS_WAS_KILLED,
  TS_PROCESS_CRASHED,
  TS_PROCESS_OOM,
  TS_LAUNCH_FAILED,
  TS_INTEGRITY_FAILURE,
} cef_termination_status_t;

// Network error codes the system names. The engine's list is far longer and any of its codes can
// arrive, so the type holds every int.
typedef enum : int {
  ERR_NONE = 0,
  ERR_IO_PENDING = -1,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_INVALID_ARGUMENT = -4,
  ERR_FILE_NOT_FOUND = -6,
  ERR_TIMED_OUT = -7,
  ERR_ACCESS_DENIED = -10,
  ERR_BLOCKED_BY_CLIENT = -20,
  ERR_BLOCKED_BY_ADMINISTRATOR = -22,
  ERR_BLOCKED_BY_RESPONSE = -27,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_RESET = -101,
  ERR_CONNECTION_REFUSED = -102,
  ERR_CONNECTION_ABORTED = -103,
  ERR_CONNECTION_FAILED = -104,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_INTERNET_DISCONNECTED = -106,
  ERR_SSL_PROTOCOL_ERROR = -107,
  ERR_ADDRESS_UNREACHABLE = -109,
  ERR_CONNECTION_TIMED_OUT = -118,
  ERR_CERT_COMMON_NAME_INVALID = -200,
  ERR_CERT_DATE_INVALID = -201,
  ERR_CERT_AUTHORITY_INVALID = -202,
  ERR_CERT_INVALID = -207,
  ERR_CERT_END = -220,
  ERR_INVALID_URL = -300,
  ERR_DISALLOWED_URL_SCHEME = -301,
  ERR_UNKNOWN_URL_SCHEME = -302,
  ERR_TOO_MANY_REDIRECTS = -310,
  ERR_UNSAFE_REDIRECT = -311,
  ERR_INVALID_RESPONSE = -320,
  ERR_EMPTY_RESPONSE = -324,
  ERR_INSECURE_RESPONSE = -501,
} cef_errorcode_t;

// The process's entry arguments. On Windows the engine reads the command line of the process
// itself; here the arguments may be given too (argc 0: the process's own arguments are read).
struct CefMainArgs {
  CefMainArgs() = default;
  explicit CefMainArgs(HINSTANCE instance) : instance(instance) {}
  CefMainArgs(int argc, char** argv) : argc(argc), argv(argv) {}

  HINSTANCE instance = nullptr;
  int argc = 0;
  char** argv = nullptr;
};

// Process-wide settings given to CefInitialize.
struct CefSettings {
  size_t size = sizeof(CefSettings);
  int no_sandbox = 0;
  CefString browser_subprocess_path;  // empty: the current executable
  int multi_threaded_message_loop = 0;
  int external_message_pump = 0;
  int windowless_rendering_enabled = 0;
  int command_line_args_disabled = 0;
  CefString cache_path;
  CefString root_cache_path;
  int persist_session_cookies = 0;
  CefString user_agent;
  CefString locale;
  CefString log_file;
  cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
  CefString javascript_flags;
  CefString resources_dir_path;
  CefString locales_dir_path;
  int remote_debugging_port = 0;
  int uncaught_exception_stack_size = 0;
  cef_color_t background_color = 0;
  CefString accept_language_list;
  CefString cookieable_schemes_list;
  int cookieable_schemes_exclude_defaults = 0;
  CefString chrome_policy_id;
  int chrome_app_icon_id = 0;
  int use_views_default_popup = 0;
};

// Settings of one browser.
struct CefBrowserSettings {
  size_t size = sizeof(CefBrowserSettings);
  int windowless_frame_rate = 0;
  CefString standard_font_family;
  CefString default_encoding;
  cef_state_t remote_fonts = STATE_DEFAULT;
  cef_state_t javascript = STATE_DEFAULT;
  cef_state_t javascript_close_windows = STATE_DEFAULT;
  cef_state_t javascript_access_clipboard = STATE_DEFAULT;
  cef_state_t javascript_dom_paste = STATE_DEFAULT;
  cef_state_t image_loading = STATE_DEFAULT;
  cef_state_t local_storage = STATE_DEFAULT;
  cef_state_t databases = STATE_DEFAULT;
  cef_state_t webgl = STATE_DEFAULT;
  cef_color_t background_color = 0;
  cef_state_t chrome_status_bubble = STATE_DEFAULT;
  cef_state_t chrome_zoom_bubble = STATE_DEFAULT;
  int ax_viewport_collapse = 0;  // collapse the accessibility viewport
};

typedef enum {
  CEF_RUNTIME_STYLE_DEFAULT,
  CEF_RUNTIME_STYLE_CHROME,
  CEF_RUNTIME_STYLE_ALLOY,
} cef_runtime_style_t;

// How a browser's native window is made.
struct CefWindowInfo {
  DWORD ex_style = 0;
  CefString window_name;
  DWORD style = 0;
  CefRect bounds;
  HWND parent_window = nullptr;
  HMENU menu = nullptr;
  int windowless_rendering_enabled = 0;
  int shared_texture_enabled = 0;
  int external_begin_frame_enabled = 0;
  HWND window = nullptr;  // set by the engine
  cef_runtime_style_t runtime_style = CEF_RUNTIME_STYLE_DEFAULT;

  // A visible child window of `parent` (WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
  // WS_TABSTOP | WS_VISIBLE).
  void SetAsChild(HWND parent, const CefRect& child_bounds) {
    style = 0x56010000;
    parent_window = parent;
    bounds = child_bounds;
  }
  // A visible top-level pop-up window (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
  // WS_VISIBLE) at the default position and size.
  void SetAsPopup(HWND parent, const CefString& title) {
    style = 0x16CF0000;
    parent_window = parent;
    constexpr int kUseDefault = static_cast<int>(0x80000000u);
    bounds = CefRect(kUseDefault, kUseDefault, kUseDefault, kUseDefault);
    window_name = title;
  }
  void SetAsWindowless(HWND parent) {
    windowless_rendering_enabled = 1;
    parent_window = parent;
  }
};

// The features a page asked for when it opened a pop-up.
struct CefPopupFeatures {
  int x = 0;
  int xSet = 0;
  int y = 0;
  int ySet = 0;
  int width = 0;
  int widthSet = 0;
  int height = 0;
  int heightSet = 0;
  int isPopup = 0;
};
