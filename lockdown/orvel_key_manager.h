// The keyboard filter: a low-level keyboard hook that swallows system key combinations according
// to the keyboard permissions and the permissive mode (see orvel_key_rules.h for the rules).
#pragma once

#include <mutex>
#include <thread>

#include "platform/win/windows.h"

class OrvelKeyManager {
 public:
  explicit OrvelKeyManager(const HINSTANCE& instance);
  // An installed hook is left in place; the system removes it when the process ends.
  ~OrvelKeyManager();

  OrvelKeyManager(const OrvelKeyManager&) = delete;
  OrvelKeyManager& operator=(const OrvelKeyManager&) = delete;

  // Installs (enable) or removes the hook. True when the filter is in the requested state.
  // Callable from any thread. The hook runs on a thread of its own that only takes messages:
  // Windows silently removes a low-level hook that does not answer in time, which a busy UI
  // thread (a long page load, a modal box) would risk.
  bool CheckKeys(bool enable);

 private:
  HINSTANCE instance;
  std::mutex hook_lock;  // guards the members below against concurrent CheckKeys calls
  HHOOK hook = nullptr;
  std::thread hook_thread_;  // runs while the hook is installed
  DWORD hook_thread_id_ = 0;
};

// The hook procedure: 1 swallows the key, anything else is the next hook's answer.
LRESULT CALLBACK LowLevelKeyboardProc(int nCode, WPARAM wParam, LPARAM lParam);
