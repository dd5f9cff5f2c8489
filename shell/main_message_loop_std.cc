#include "shell/main_message_loop_std.h"

#include "platform/cef/cef_app.h"
#include "platform/cef/cef_logging.h"

namespace client {

int MainMessageLoopStd::Run() {
  REQUIRE_MAIN_THREAD();
  CefRunMessageLoop();
  return 0;
}

void MainMessageLoopStd::Quit() {
  // The engine ends its loop only from the thread that runs it.
  REQUIRE_MAIN_THREAD();
  CefQuitMessageLoop();
}

void MainMessageLoopStd::PostTask(CefRefPtr<CefTask> task) {
  if (!CefPostTask(TID_UI, task)) {
    LOG(WARNING) << "Main loop task dropped: the UI thread is not running";
  }
}

bool MainMessageLoopStd::RunsTasksOnCurrentThread() const {
  return CefCurrentlyOn(TID_UI);
}

void MainMessageLoopStd::SetCurrentModelessDialog(HWND /*hwnd*/) {}

}  // namespace client
