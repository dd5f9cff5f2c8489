/*
 * Takes the UI thread's Win32 messages one at a time for the engine's loop, and installs
 * per-thread callbacks in the simulated Windows layer: one wakes the UI task queue when a message
 * arrives, the other lets a Windows modal loop run UI tasks. Each scope keeps the id of the thread
 * that built it and clears that thread's callback when destroyed.
 */
#include "platform/cef/sim/win32_message_pump.h"

#include "platform/cef/cef_logging.h"
#include "platform/cef/sim/engine_threads.h"
#include "platform/win/sim/windows_sim.h"
#include "platform/win/windows.h"

namespace cef_sim {

bool DispatchNextWin32Message() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  // Still true, because a message was taken off the queue even though nothing is dispatched.
  if (msg.message == WM_QUIT) {
    LOG(INFO) << "WM_QUIT on the UI thread ignored: the engine's loop ends by CefQuitMessageLoop";
    return true;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

ScopedWin32MessageWake::ScopedWin32MessageWake() : thread_id_(GetCurrentThreadId()) {
  win_sim::SetMessageArrivalCallback(thread_id_, [] { WakeThreadQueue(TID_UI); });
}

ScopedWin32MessageWake::~ScopedWin32MessageWake() {
  win_sim::SetMessageArrivalCallback(thread_id_, nullptr);
}

ScopedModalLoopTasks::ScopedModalLoopTasks() : thread_id_(GetCurrentThreadId()) {
  win_sim::SetModalLoopWork(thread_id_, [] { return RunTaskInNativeLoop(); });
}

ScopedModalLoopTasks::~ScopedModalLoopTasks() { win_sim::SetModalLoopWork(thread_id_, nullptr); }

}  // namespace cef_sim
