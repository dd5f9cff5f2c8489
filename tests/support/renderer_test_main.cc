// The main of a test executable whose browsers get renderer processes: started again as a
// renderer, it runs the renderer's role and ends; otherwise it runs its tests.
#include <gtest/gtest.h>

#include "platform/cef/cef_app.h"

int main(int argc, char** argv) {
  const int exit_code = CefExecuteProcess(CefMainArgs(argc, argv), nullptr, nullptr);
  if (exit_code >= 0) return exit_code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
