// The main of a test executable whose browsers get renderer processes that run the program's
// page bridge: started again as a renderer, it runs the renderer application with the program's
// delegates and ends; otherwise it runs its tests.
#include <gtest/gtest.h>

#include "platform/cef/cef_app.h"
#include "shell/renderer_process_app.h"
#include "startup/program_shell_delegate.h"

int main(int argc, char** argv) {
  client::InstallProgramShellDelegate();
  const int exit_code =
      CefExecuteProcess(CefMainArgs(argc, argv), new client::RendererProcessApp(), nullptr);
  if (exit_code >= 0) return exit_code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
