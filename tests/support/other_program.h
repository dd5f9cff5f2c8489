// Another program on the desktop beside the running program (RunMain): its work runs on a thread
// of its own while the program's threads go on pumping, so what it sends is answered as the
// program's loops take it in. A failure in that work closes every window of the program, which
// might otherwise wait for a page or a close that never comes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "shell/root_window_manager.h"
#include "tests/support/entry_point.h"

namespace orvel_test {

// Closes every window of the running program without asking its pages.
inline void CloseEveryWindow() {
  OnUi([] {
    if (client::RootWindowManager* manager = Manager()) manager->CloseAllWindows(true);
  });
}

class OtherProgram {
 public:
  OtherProgram() = default;
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  ~OtherProgram() { Join(); }

  void Start(std::function<void()> work) {
    thread_ = std::thread([work = std::move(work)] {
      work();
      if (::testing::Test::HasFailure()) CloseEveryWindow();
    });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace orvel_test
