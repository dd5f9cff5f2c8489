// The keyboard filter: a low-level keyboard hook that swallows system key combinations according
// to the keyboard permissions and the permissive mode (see orvel_key_rules.h for the rules).
#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "platform/win/windows.h"

// What the filter asks of its hook thread and the thread's answers (orvel_key_manager.cc).
class KeyHookMailbox;

class OrvelKeyManager {
 public:
  explicit OrvelKeyManager(const HINSTANCE& instance);
  // Stops the filter as Shutdown does: no hook and no thread of the filter outlive it.
  ~OrvelKeyManager();

  OrvelKeyManager(const OrvelKeyManager&) = delete;
  OrvelKeyManager& operator=(const OrvelKeyManager&) = delete;

  // Installs (enable) or removes the hook. True when the filter is in the requested state.
  // Callable from any thread. The hook runs on a thread of its own that only takes messages:
  // Windows silently removes a low-level hook that does not answer in time, which a busy UI
  // thread (a long page load, a modal box) would risk. That thread ends only when the filter is
  // switched off or shut down: a WM_QUIT that another program posts to it changes nothing.
  // Windows gives no notice when it removes a hook, so with a hook set, enabling installs a fresh
  // one and removes the old: a hook the system dropped comes back at the next check.
  bool CheckKeys(bool enable);

  // Removes the hook and ends its thread (joined) before returning; from then on the filter stays
  // off and CheckKeys(true) is refused. The program is ending: a late request (a window made while
  // it ends) must not put the hook back. Callable from any thread, more than once.
  void Shutdown();

 private:
  bool StartHookThread();
  bool RenewHook();
  void StopHookThread();

  HINSTANCE instance;
  std::mutex hook_lock;  // guards the members below against concurrent CheckKeys calls
  HHOOK hook = nullptr;
  std::thread hook_thread_;  // runs while the hook is installed
  DWORD hook_thread_id_ = 0;
  std::shared_ptr<KeyHookMailbox> mailbox_;  // shared with the hook thread
  bool shut_down_ = false;                    // Shutdown ran: the filter stays off
};

// The hook procedure: 1 swallows the key, anything else is the next hook's answer.
LRESULT CALLBACK LowLevelKeyboardProc(int nCode, WPARAM wParam, LPARAM lParam);
