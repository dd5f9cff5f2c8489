// Keeps the desktop around the test window under control: the task bar and Start button, cover
// windows on every secondary monitor, the main window's single-window, normal, maximised and
// captioned forms, exclusion from screen capture, and a short message window.
//
// The main window is the window the test runs in (the run's first root window; none once it has
// gone), found anew at each step. Every root window follows single-window mode, the main window in its own form and
// any other in a form the student can close (orvel_window_forms). Every operation runs on the main
// loop's thread (or the engine's UI thread, the same one with the standard loop).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/win/windows.h"
#include "shell/util_win.h"  // GetPrimaryWorkArea

class OrvelScreenManager final {
 public:
  // Finds the task bar and Start button and registers the window classes "OC_COVER_WIN" and
  // "OC_MESSAGE_WIN" (a failed registration is only logged). The newest manager is the process's
  // (Current) until it goes.
  explicit OrvelScreenManager(HINSTANCE instance);
  // Destroys the cover windows.
  ~OrvelScreenManager();

  // The process's screen manager (the one start-up made), or null.
  static OrvelScreenManager* Current();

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
  // Destroys the cover windows that are still there (their owner's destruction takes them too).
  void RemoveCoverWindows();

  // Gives a root window's top-level window its full-screen form while single-window mode is on:
  // the main window's (`main_window`) without caption, any other's with a close button. Otherwise
  // the window is left as it is.
  void ApplySingleWindowForm(HWND window, bool main_window) const;
  // True when `window` lies where the single-window forms put it: over the whole primary screen.
  bool IsOverScreen(HWND window) const;

  HINSTANCE GetInstance() const { return instance_; }
  bool IsSingleWindow() const { return single_window_; }
  const std::vector<HWND>& GetCoverWindows() const { return cover_windows_; }

 private:
  HINSTANCE instance_;
  bool maximized_ = false;
  // Also read where a new root window is made (the main loop's thread, apart from the engine's UI
  // thread with the multi-threaded loop).
  std::atomic<bool> single_window_{false};
  bool taskbar_visible_ = true;
  HWND taskbar_;
  HWND start_button_;
  std::vector<HWND> cover_windows_;
};

// The main root window's window (the test's), or null.
HWND GetMainWindowHandle();
void SetTopMost();
void RemoveMenuBar();
// Excludes the window from screen capture (or ends that). True when it was applied.
bool SetCaptureAffinity(HWND window, bool exclude);
bool SetMainWindowCaptureAffinity(bool exclude);
