// Detection of audio or video recording of the program and of the Windows game bar overlay,
// through the Windows Runtime. Any true report replaces the main frame with the blocking page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_browser.h"
#include "platform/win/windef.h"
#include "platform/win/windows_media_capture.h"

using AVStateCallback = std::function<void(bool)>;

// The callbacks of a monitor. They are set before any handler is registered and never change, and
// the runtime's event handlers share them, so an event still in flight on a runtime thread never
// reaches a destroyed monitor.
struct AVCaptureCallbacks {
  AVStateCallback on_any_change;        // every state: input redirection, visibility, capture
  AVStateCallback on_input_redirected;  // game-bar input redirection only
  AVStateCallback on_game_bar_visible;  // game-bar visibility only
  AVStateCallback on_capturing_audio;   // audio capture only
  AVStateCallback on_capturing_video;   // video capture only
};

class AVCaptureMonitor {
 public:
  // `on_any_change` receives every reported state; the other callbacks stay empty.
  explicit AVCaptureMonitor(AVStateCallback on_any_change);
  explicit AVCaptureMonitor(AVCaptureCallbacks callbacks);
  // Removes every registered handler.
  ~AVCaptureMonitor();

  AVCaptureMonitor(const AVCaptureMonitor&) = delete;
  AVCaptureMonitor& operator=(const AVCaptureMonitor&) = delete;

  // Registers the change handlers and reports the current states at once. False when a runtime
  // call fails or a registration gives no token; handlers registered until then stay registered.
  bool Start();

  // Reports an application capture object's state (audio, else video) to the callbacks that want
  // it. Runs inside Start and, for every CapturingChanged event, on the runtime's thread with the
  // sending object; it reads only the shared callbacks, never the monitor.
  static HRESULT CheckCapture(ABI::Windows::Media::Capture::IAppCapture* capture,
                              const AVCaptureCallbacks& callbacks);

 private:
  std::shared_ptr<const AVCaptureCallbacks> callbacks_;
  std::int64_t input_redirected_token_ = 0;
  std::int64_t visibility_token_ = 0;
  std::int64_t capturing_token_ = 0;
};

class OrvelAVCaptureManager {
 public:
  OrvelAVCaptureManager() = default;
  OrvelAVCaptureManager(const OrvelAVCaptureManager&) = delete;
  OrvelAVCaptureManager& operator=(const OrvelAVCaptureManager&) = delete;

  // (Re)starts detection with a new monitor reporting to OnAVDetectionChanged. True when every
  // handler was registered.
  bool InitAVDetection();
  // Ends detection (the handlers are removed). Called before the engine shuts down.
  void StopAVDetection();

 private:
  std::unique_ptr<AVCaptureMonitor> monitor_;
};

// The monitor's callback: logs the state and, for true, posts OnAVDetected to the UI thread.
void OnAVDetectionChanged(bool detected);
// On the UI thread: tells the page ("avDetection"), loads the blocking page into the main frame and
// brings its window to the front; without a main frame, shows a message box and closes every
// window. The window is found on the main loop's thread (at once with the standard loop).
void OnAVDetected();

// Where a detection shows itself: the active root window's browser and native window, and the
// closing of every root window. By default the root-window manager of the main context.
class AVDetectionWindows {
 public:
  virtual ~AVDetectionWindows() = default;
  virtual CefRefPtr<CefBrowser> GetActiveBrowser() = 0;
  virtual HWND GetActiveWindowHandle() = 0;
  virtual void CloseAllWindows(bool force) = 0;
  // Brings the window that shows the blocking page in front of the program's other windows
  // (activated, first in the z-order). Nothing by default.
  virtual void BringPageWindowToFront() {}
};

// The root-window manager's windows.
AVDetectionWindows* DefaultAVDetectionWindows();
// Replaces the windows that OnAVDetected uses (tests); nullptr restores the default.
void SetAVDetectionWindowsForTesting(AVDetectionWindows* windows);
