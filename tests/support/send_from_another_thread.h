// A window message sent as another program sends it: from a thread of its own, while the calling
// thread (the window's) takes in what is sent to it. What is posted stays queued.
#pragma once

#include <atomic>
#include <thread>

#include "platform/win/windows.h"

namespace orvel_test {

inline void SendFromAnotherThread(HWND hwnd, UINT message, WPARAM wparam = 0) {
  std::atomic<bool> answered{false};
  std::thread other([&] {
    SendMessageW(hwnd, message, wparam, 0);
    answered = true;
  });
  MSG msg;
  // Peeking runs what other threads send to this one.
  while (!answered) PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  other.join();
}

}  // namespace orvel_test
