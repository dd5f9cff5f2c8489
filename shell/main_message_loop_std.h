// The standard main loop: the engine runs the message loop on the main thread, which is also the
// engine's UI thread.
#pragma once

#include "shell/main_message_loop.h"

namespace client {

class MainMessageLoopStd : public MainMessageLoop {
 public:
  MainMessageLoopStd() = default;

  int Run() override;
  void Quit() override;
  void PostTask(CefRefPtr<CefTask> task) override;
  bool RunsTasksOnCurrentThread() const override;
  void SetCurrentModelessDialog(HWND hwnd) override;
};

}  // namespace client
