#include "lockdown/orvel_key_manager.h"

#include <atomic>
#include <condition_variable>
#include <string>
#include <utility>

#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "lockdown/orvel_key_rules.h"
#include "platform/cef/cef_logging.h"
#include "shell/foreign_message_log.h"
#include "shell/main_message_loop.h"
#include "shell/root_window_manager.h"

namespace {

using orvel_key_rules::KeyPermission;

// The filter's key state, touched only by the hook procedure.
orvel_key_rules::KeyState g_keyState;

// A close of all windows requested by Alt+F4 and not yet run: key-down, auto-repeat and key-up
// ask while one is pending, so one is enough.
std::atomic<bool> g_closePending{false};

// The configuration's permissions and the permissive-mode flag, read when a rule needs them.
class ConfigurationKeyPolicy final : public orvel_key_rules::KeyPolicy {
 public:
  bool Permission(KeyPermission permission) const override {
    // Lower-case already, and built once.
    static const std::string kNames[] = {"allowfunctionkeys", "allowprintscreen", "allowaltkeys",
                                         "allowmenukeys", "allowalttab"};
    return OrvelConfiguration::GetPermission(kNames[static_cast<int>(permission)]);
  }
  bool Permissive() const override { return ReadFlag(PermissiveModeFlag()); }
};

bool IsHeld(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

void CloseAllWindowsNow() {
  REQUIRE_MAIN_THREAD();
  g_closePending.store(false);
  if (client::RootWindowManager* manager = client::CurrentRootWindowManager())
    manager->CloseAllWindows(true);
}

// The hook returns at once; the windows close on the main loop, after the key.
void RequestCloseAllWindows() {
  client::MainMessageLoop* loop = client::MainMessageLoop::Get();
  if (!loop) {
    LOG(WARNING) << "LowLevelKeyboardProc: no message loop to close the windows on";
    return;
  }
  if (g_closePending.exchange(true)) return;
  loop->PostClosure(base::BindOnce(&CloseAllWindowsNow));
}

// The mask key's press and release and then the Windows key's release, behind the event being
// handled. True when all three were queued.
bool SendReleaseBehindMask(DWORD win_key) {
  INPUT inputs[3] = {};
  for (INPUT& input : inputs) input.type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = static_cast<WORD>(orvel_key_rules::kVkMaskKey);
  inputs[1].ki.wVk = static_cast<WORD>(orvel_key_rules::kVkMaskKey);
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  inputs[2].ki.wVk = static_cast<WORD>(win_key);
  inputs[2].ki.dwFlags = KEYEVENTF_KEYUP;
  return SendInput(3, inputs, static_cast<int>(sizeof(INPUT))) == 3;
}

// Wakes the hook thread to read its mailbox. It carries nothing: another program can post it too,
// and then the thread only finds its mailbox empty.
constexpr UINT kMailboxMessage = WM_APP;

}  // namespace

// One request at a time: CheckKeys holds the manager's lock while it waits for the answer.
class KeyHookMailbox {
 public:
  enum class Request { kNone, kRenew, kStop };
  struct Answer {
    HHOOK hook = nullptr;            // the hook now installed; null when the installation failed
    bool replaced_installed = false;  // a renewal removed a hook that was still installed
    DWORD error = 0;                  // the installation's error
    DWORD thread_id = 0;
  };

  // The filter's side.
  void Ask(Request request) {
    std::lock_guard<std::mutex> lock(lock_);
    request_ = request;
    answered_ = false;
  }
  // False when the thread took the request already (its answer is coming).
  bool Withdraw() {
    std::lock_guard<std::mutex> lock(lock_);
    const bool pending = request_ != Request::kNone;
    request_ = Request::kNone;
    return pending;
  }
  Answer Wait() {
    std::unique_lock<std::mutex> lock(lock_);
    answered_cv_.wait(lock, [this] { return answered_; });
    return answer_;
  }

  // The hook thread's side.
  Request Take() {
    std::lock_guard<std::mutex> lock(lock_);
    const Request request = request_;
    request_ = Request::kNone;
    return request;
  }
  void Reply(const Answer& answer) {
    std::lock_guard<std::mutex> lock(lock_);
    answer_ = answer;
    answered_ = true;
    answered_cv_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable answered_cv_;
  Request request_ = Request::kNone;
  bool answered_ = false;
  Answer answer_;
};

namespace {

// The hook's thread: installs the hook, then only takes messages (which lets the hook run) and
// does what the mailbox asks, until the filter stops it. It dispatches nothing: it has no window
// and no timer, and whatever another program posts to it is no order. It reaches the manager only
// through the mailbox.
// The key state belongs to the hook procedure, which runs only on this thread, so it is reset here
// whenever the filter may have missed keys: at the start (keys went down and up unseen while it was
// off) and after the system had removed the hook. Forgetting is safe: a release passes whenever the
// system holds its key (the rules ask the system), whereas a key remembered as held after its
// unseen release would block other keys in permissive mode.
void RunHookThread(HINSTANCE instance, std::shared_ptr<KeyHookMailbox> mailbox) {
  using Request = KeyHookMailbox::Request;
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the thread's queue
  g_keyState = {};
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, LowLevelKeyboardProc, instance, 0);
  mailbox->Reply({hook, false, hook ? 0 : GetLastError(), GetCurrentThreadId()});
  if (!hook) return;
  // Any program can list this thread and post it WM_QUIT as fast as it likes: bounded lines.
  static client::ForeignMessageLog* const foreign_quits =
      new client::ForeignMessageLog("Keyboard filter: ignored a WM_QUIT that it did not post");
  for (;;) {
    if (GetMessageW(&msg, nullptr, 0, 0) == 0) {
      foreign_quits->Ignored(" (code " + std::to_string(msg.wParam) + ")");
    } else {
      foreign_quits->Tick();
    }
    const Request request = mailbox->Take();
    if (request == Request::kStop) return;  // the system removes the thread's hook as it ends
    if (request == Request::kRenew) {
      // The fresh hook first, so that no key goes unfiltered; no key reaches this thread's hooks
      // between the two calls, since it takes no message there.
      KeyHookMailbox::Answer answer{nullptr, false, 0, GetCurrentThreadId()};
      answer.hook = SetWindowsHookExA(WH_KEYBOARD_LL, LowLevelKeyboardProc, instance, 0);
      if (answer.hook) {
        answer.replaced_installed = UnhookWindowsHookEx(hook) != FALSE;
        hook = answer.hook;
        if (!answer.replaced_installed) g_keyState = {};
      } else {
        answer.error = GetLastError();
      }
      mailbox->Reply(answer);
    }
  }
}

}  // namespace

OrvelKeyManager::OrvelKeyManager(const HINSTANCE& instance) : instance(instance) {}

OrvelKeyManager::~OrvelKeyManager() {
  Shutdown();
  LOG(INFO) << "OrvelKeyManager Teardown Complete";
}

bool OrvelKeyManager::CheckKeys(bool enable) {
  LOG(INFO) << "CheckKeys: [" << (enable ? "True" : "False") << "]";
  std::lock_guard<std::mutex> lock(hook_lock);
  if (!enable) {
    UnhookWindowsHookEx(hook);
    hook = nullptr;
    StopHookThread();
    return true;
  }
  if (shut_down_) {
    LOG(INFO) << "CheckKeys: the program is ending; the keyboard filter stays off";
    return false;
  }
  return hook ? RenewHook() : StartHookThread();
}

void OrvelKeyManager::Shutdown() {
  std::lock_guard<std::mutex> lock(hook_lock);
  shut_down_ = true;
  // Nothing to do calls nothing: the holders' destructors run after the platform has gone.
  if (hook) UnhookWindowsHookEx(hook);
  hook = nullptr;
  StopHookThread();
}

bool OrvelKeyManager::StartHookThread() {
  auto mailbox = std::make_shared<KeyHookMailbox>();
  std::thread thread(&RunHookThread, instance, mailbox);
  const KeyHookMailbox::Answer start = mailbox->Wait();
  if (!start.hook) {
    thread.join();
    SetLastError(start.error);
    return false;
  }
  hook = start.hook;
  hook_thread_ = std::move(thread);
  hook_thread_id_ = start.thread_id;
  mailbox_ = std::move(mailbox);
  return true;
}

bool OrvelKeyManager::RenewHook() {
  mailbox_->Ask(KeyHookMailbox::Request::kRenew);
  if (!PostThreadMessageW(hook_thread_id_, kMailboxMessage, 0, 0)) {
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_QUOTA) {
      // The queue is full, so the thread has messages to take, and it reads its mailbox at each.
      LOG(WARNING) << "CheckKeys: the keyboard filter's queue is full (error " << error
                   << "); its thread takes the request at its next message";
    } else if (mailbox_->Withdraw()) {
      LOG(WARNING) << "CheckKeys: the keyboard filter's thread cannot be reached, error " << error;
      SetLastError(error);
      return false;
    }
  }
  const KeyHookMailbox::Answer answer = mailbox_->Wait();
  if (!answer.hook) {  // the old hook stays, if the system still has it
    SetLastError(answer.error);
    return false;
  }
  hook = answer.hook;
  if (answer.replaced_installed) {
    LOG(INFO) << "CheckKeys: Already set to ["
              << "True"
              << "]";
  } else {
    LOG(WARNING) << "CheckKeys: the system had removed the keyboard hook; installed it again";
  }
  return true;
}

void OrvelKeyManager::StopHookThread() {
  if (!hook_thread_.joinable()) return;
  mailbox_->Ask(KeyHookMailbox::Request::kStop);
  if (!PostThreadMessageW(hook_thread_id_, kMailboxMessage, 0, 0)) {
    // Joined all the same: the thread ends at the next message it takes, whoever sent it, and a
    // post fails only when its queue is full (messages are waiting) or the thread has ended.
    LOG(WARNING) << "CheckKeys: the keyboard filter's thread cannot be reached, error "
                 << GetLastError() << "; it ends at its next message";
  }
  hook_thread_.join();
  mailbox_.reset();
  hook_thread_id_ = 0;
}

LRESULT CALLBACK LowLevelKeyboardProc(int nCode, WPARAM wParam, LPARAM lParam) {
  const auto* record = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
  LOG(INFO) << "LowLevelKeyboardProc: nCode: " << nCode << ", wParam: " << wParam
            << ", lParam: " << static_cast<const void*>(record);
  if (nCode != HC_ACTION) return CallNextHookEx(nullptr, nCode, wParam, lParam);

  const bool key_down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
  const bool key_up = wParam == WM_KEYUP || wParam == WM_SYSKEYUP;
  if (!key_down && !key_up) return CallNextHookEx(nullptr, nCode, wParam, lParam);

  orvel_key_rules::KeyEvent event;
  event.vk_code = record->vkCode;
  event.scan_code = record->scanCode;
  event.flags = record->flags;
  event.key_down = key_down;
  event.ctrl_held = IsHeld(VK_CONTROL);
  event.right_ctrl_held = event.ctrl_held && IsHeld(VK_RCONTROL);
  event.alt_held = IsHeld(VK_MENU);
  event.key_held = record->vkCode < 256 && IsHeld(static_cast<int>(record->vkCode));
  event.win_held = IsHeld(VK_LWIN) || IsHeld(VK_RWIN);

  const orvel_key_rules::KeyDecision decision =
      orvel_key_rules::DecideKeyEvent(event, ConfigurationKeyPolicy(), g_keyState);

  if (decision.close_all_windows) RequestCloseAllWindows();
  if (decision.release_behind_mask && !SendReleaseBehindMask(record->vkCode)) {
    // The key must not stay held: its own release goes through.
    LOG(WARNING) << "LowLevelKeyboardProc: could not send the release of Windows key "
                 << record->vkCode << ", error " << GetLastError();
    g_keyState.left_win_release_sent = g_keyState.right_win_release_sent = false;
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
  }
  if (decision.swallow) return 1;
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}
