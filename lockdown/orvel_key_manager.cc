#include "lockdown/orvel_key_manager.h"

#include <atomic>
#include <future>
#include <string>
#include <utility>

#include "config/orvel_configuration.h"
#include "config/permissive_mode.h"
#include "lockdown/orvel_key_rules.h"
#include "platform/cef/cef_logging.h"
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

struct HookThreadStart {
  HHOOK hook;
  DWORD thread_id;
  DWORD error;
};

// The hook's thread: installs the hook, then only takes messages until WM_QUIT. Touches nothing
// of the manager, which may be gone while the hook stays.
void RunHookThread(HINSTANCE instance, std::promise<HookThreadStart> started) {
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the thread's queue
  HHOOK hook = SetWindowsHookExA(WH_KEYBOARD_LL, LowLevelKeyboardProc, instance, 0);
  started.set_value(HookThreadStart{hook, GetCurrentThreadId(), hook ? 0 : GetLastError()});
  if (!hook) return;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
}

}  // namespace

OrvelKeyManager::OrvelKeyManager(const HINSTANCE& instance) : instance(instance) {}

OrvelKeyManager::~OrvelKeyManager() {
  // The hook stays until the process ends, and so does the thread it runs on.
  std::lock_guard<std::mutex> lock(hook_lock);
  if (hook_thread_.joinable()) hook_thread_.detach();
  LOG(INFO) << "OrvelKeyManager Teardown Complete";
}

bool OrvelKeyManager::CheckKeys(bool enable) {
  LOG(INFO) << "CheckKeys: [" << (enable ? "True" : "False") << "]";
  std::lock_guard<std::mutex> lock(hook_lock);
  if (!enable) {
    UnhookWindowsHookEx(hook);
    hook = nullptr;
    if (hook_thread_.joinable()) {
      PostThreadMessageW(hook_thread_id_, WM_QUIT, 0, 0);
      hook_thread_.join();
    }
    return true;
  }
  if (hook) {
    LOG(INFO) << "CheckKeys: Already set to ["
              << "True"
              << "]";
    return true;
  }
  std::promise<HookThreadStart> started;
  std::future<HookThreadStart> result = started.get_future();
  std::thread thread(&RunHookThread, instance, std::move(started));
  const HookThreadStart start = result.get();
  if (!start.hook) {
    thread.join();
    SetLastError(start.error);
    return false;
  }
  hook = start.hook;
  hook_thread_ = std::move(thread);
  hook_thread_id_ = start.thread_id;
  return true;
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
  if (decision.swallow) return 1;
  return CallNextHookEx(nullptr, nCode, wParam, lParam);
}
