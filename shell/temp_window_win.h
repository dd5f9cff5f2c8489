// The hidden window that parents pop-up browsers before they are shown. One per process.
#pragma once

#include "platform/win/windows.h"

namespace client {

class TempWindow {
 public:
  // Registers the process-wide temporary window and creates its (never shown) window.
  TempWindow();
  ~TempWindow();
  TempWindow(const TempWindow&) = delete;
  TempWindow& operator=(const TempWindow&) = delete;

  // The window of the process-wide temporary window.
  static HWND GetWindowHandle();

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace client
