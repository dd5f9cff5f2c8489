// The browser process's main message loop: pumps the application's window messages and runs the
// tasks posted to the main thread. One instance per process, reached through Get.
#pragma once

#include "platform/cef/cef_callback.h"
#include "platform/cef/cef_task.h"
#include "platform/cef/wrapper/cef_helpers.h"
#include "platform/win/windef.h"

namespace client {

class MainMessageLoop {
 public:
  // The process-wide loop, or null.
  static MainMessageLoop* Get();

  MainMessageLoop(const MainMessageLoop&) = delete;
  MainMessageLoop& operator=(const MainMessageLoop&) = delete;

  // Runs until Quit; returns the exit code.
  virtual int Run() = 0;
  virtual void Quit() = 0;
  // Runs the task on the loop's thread, later. Callable from any thread.
  virtual void PostTask(CefRefPtr<CefTask> task) = 0;
  virtual bool RunsTasksOnCurrentThread() const = 0;
  // The modeless dialog whose keyboard messages the loop routes (null for none).
  virtual void SetCurrentModelessDialog(HWND hwnd) = 0;
  // After the loop's last run, before the engine shuts down: releases the tasks of a queue of the
  // loop's own that no run will take any more (with a WARNING naming how many).
  virtual void ReleaseTasksLeft() {}

  virtual ~MainMessageLoop();

  // Wraps the closure into a task for PostTask.
  void PostClosure(base::OnceClosure closure);

 protected:
  // Registers the new object as the process-wide loop.
  MainMessageLoop();
};

}  // namespace client

// The main loop's thread contract, beside the engine's thread macros.
#define REQUIRE_MAIN_THREAD() \
  DCHECK(!::client::MainMessageLoop::Get() || ::client::MainMessageLoop::Get()->RunsTasksOnCurrentThread())
