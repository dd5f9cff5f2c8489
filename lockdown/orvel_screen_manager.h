// Keeps the desktop around the test window under control: the task bar and Start button, cover
// windows on every secondary monitor, the main window's single-window, normal, maximised and
// captioned forms, exclusion from screen capture, and a short message window.
//
// The main window is always the active root window, found anew at each step. Every operation runs
// on the main loop's thread (or the engine's UI thread, the same one with the standard loop).
#pragma once

#include <string>
#include <vector>

#include "platform/win/windows.h"
#include "shell/util_win.h"  // GetPrimaryWorkArea

class OrvelScreenManager final {
 public:
  // Finds the task bar and Start button and registers the window classes "OC_COVER_WIN" and
  // "OC_MESSAGE_WIN" (a failed registration is only logged).
  explicit OrvelScreenManager(HINSTANCE instance);
  // Destroys the cover windows.
  ~OrvelScreenManager();

  OrvelScreenManager(const OrvelScreenManager&) = delete;
  OrvelScreenManager& operator=(const OrvelScreenManager&) = delete;

  virtual void SetMaximized(bool maximize);
  virtual void SetSingleWindow(bool single);
  virtual void ShowCaptionedMaximized();
  // A 580 x 160 window centred on the main window, gone after 2 seconds.
  virtual void ShowMessage(const std::wstring& text);

  void ShowTaskBar(bool show);
  // One hidden, disabled cover window per secondary monitor, excluded from capture.
  void CreateCoverWindows();
  void AddCoverWindow(HWND window);

  HINSTANCE GetInstance() const { return instance_; }
  const std::vector<HWND>& GetCoverWindows() const { return cover_windows_; }

 private:
  HINSTANCE instance_;
  bool maximized_ = false;
  bool single_window_ = false;
  bool taskbar_visible_ = true;
  HWND taskbar_;
  HWND start_button_;
  std::vector<HWND> cover_windows_;
};

// The active root window's window, or null.
HWND GetMainWindowHandle();
void SetTopMost();
void RemoveMenuBar();
// Excludes the window from screen capture (or ends that). True when it was applied.
bool SetCaptureAffinity(HWND window, bool exclude);
bool SetMainWindowCaptureAffinity(bool exclude);
