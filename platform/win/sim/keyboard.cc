// The keyboard: low-level hook chain, key state as the hooks see it, and key messages.
#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <utility>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/keyboard_sim.h"

using namespace win_sim::internal;

namespace {

// A low-level hook has this long to answer; the "LowLevelHooksTimeout" value of
// HKEY_CURRENT_USER\Control Panel\Desktop may shorten it (longer values are cut to the maximum).
constexpr DWORD kMaxHookTimeoutMs = 1000;
// The left Ctrl that Windows sends ahead of the right Alt on a layout with AltGr.
constexpr DWORD kAltGrCtrlScanCode = 0x21D;

struct Hook {
  HHOOK handle;
  int id;
  HOOKPROC proc;
  HINSTANCE module;
  DWORD thread;
};
using Chain = std::vector<Hook>;

std::mutex g_mutex;
std::array<bool, 256> g_down{};      // as hooks and programs see it: keys that passed the hooks
std::array<bool, 256> g_physical{};  // the keyboard's own: every key that was not injected
std::array<bool, 256> g_toggled{};
bool g_altgr_layout = false;
Chain g_hooks;  // newest first
std::uintptr_t g_next_hook = 0;
DWORD g_fail_next_install = 0;
std::vector<win_sim::KeyRecord> g_log;
// Key events being handled by the hook chain, and synthesized input waiting behind them.
int g_dispatching = 0;
std::deque<std::pair<int, bool>> g_pending_input;  // key and up

// The chain and position of the hook running on this thread, for CallNextHookEx. `record` keeps
// the event's hook record alive while any hook, even one that answered too late, still runs.
struct HookContext {
  std::shared_ptr<const Chain> chain;
  size_t index;
  std::shared_ptr<const KBDLLHOOKSTRUCT> record;
};
thread_local const HookContext* t_context = nullptr;

int Specific(int vk) {
  switch (vk) {
    case VK_SHIFT: return VK_LSHIFT;
    case VK_CONTROL: return VK_LCONTROL;
    case VK_MENU: return VK_LMENU;
    default: return vk;
  }
}

int Generic(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

bool IsAlt(int vk) { return vk == VK_LMENU || vk == VK_RMENU; }

bool IsExtended(int vk) {
  switch (vk) {
    case VK_RCONTROL: case VK_RMENU: case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
    case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_DIVIDE: case VK_NUMLOCK: case VK_SNAPSHOT:
      return true;
    default:
      return false;
  }
}

// Scan codes of the standard keyboard (set 1) for the keys the system cares about.
DWORD ScanCode(int vk) {
  static const char kLetters[] = "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19"
                                 "\x10\x13\x1F\x14\x16\x2F\x11\x2D\x15\x2C";
  if (vk >= 'A' && vk <= 'Z') return static_cast<unsigned char>(kLetters[vk - 'A']);
  if (vk >= '1' && vk <= '9') return static_cast<DWORD>(0x02 + vk - '1');
  if (vk >= VK_F1 && vk <= VK_F1 + 9) return static_cast<DWORD>(0x3B + vk - VK_F1);
  switch (vk) {
    case '0': return 0x0B;
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_LCONTROL: case VK_RCONTROL: return 0x1D;
    case VK_LSHIFT: return 0x2A;
    case VK_RSHIFT: return 0x36;
    case VK_LMENU: case VK_RMENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_F11: return 0x57;
    case VK_F12: return 0x58;
    case VK_NUMLOCK: return 0x45;
    case VK_HOME: return 0x47;
    case VK_UP: return 0x48;
    case VK_PRIOR: return 0x49;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_END: return 0x4F;
    case VK_DOWN: return 0x50;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    case VK_SNAPSHOT: return 0x37;
    case VK_LWIN: return 0x5B;
    case VK_RWIN: return 0x5C;
    case VK_APPS: return 0x5D;
    default: return 0;
  }
}

bool DownLocked(int vk) {
  switch (vk) {
    case VK_SHIFT: return g_down[VK_LSHIFT] || g_down[VK_RSHIFT];
    case VK_CONTROL: return g_down[VK_LCONTROL] || g_down[VK_RCONTROL];
    case VK_MENU: return g_down[VK_LMENU] || g_down[VK_RMENU];
    default: return vk >= 0 && vk < 256 && g_down[static_cast<size_t>(vk)];
  }
}

DWORD HookTimeoutMs() {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LowLevelHooksTimeout",
                   RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS ||
      value == 0) {
    return kMaxHookTimeoutMs;
  }
  return std::min(value, kMaxHookTimeoutMs);
}

bool InstalledLocked(HHOOK handle) {
  return std::any_of(g_hooks.begin(), g_hooks.end(),
                     [handle](const Hook& hook) { return hook.handle == handle; });
}

// Calls the chain from `index` on: the first hook still installed, on its own thread. A hook that
// does not answer within the timeout (its thread takes no messages, or it runs too long on the
// desktop's clock) is removed without notice and the event goes to the hook after it, as Windows
// does. Sets `*timed_out` when that happened to any hook.
LRESULT CallChainFrom(const std::shared_ptr<const Chain>& chain, size_t index, int code,
                      WPARAM wparam, const std::shared_ptr<const KBDLLHOOKSTRUCT>& record,
                      bool* timed_out) {
  for (; index < chain->size(); ++index) {
    const Hook hook = (*chain)[index];
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      if (!InstalledLocked(hook.handle)) continue;
    }
    auto call = [chain, index, hook, code, wparam, record]() -> LRESULT {
      HookContext context{chain, index, record};
      const HookContext* outer = t_context;
      t_context = &context;
      LRESULT r = hook.proc(code, wparam, reinterpret_cast<LPARAM>(record.get()));
      t_context = outer;
      return r;
    };
    LRESULT result = 0;
    if (CallOnThread(hook.thread, call, static_cast<int>(HookTimeoutMs()), &result)) return result;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      std::erase_if(g_hooks, [&hook](const Hook& h) { return h.handle == hook.handle; });
    }
    if (timed_out) *timed_out = true;
  }
  return 0;
}

// Ctrl+Alt+Delete is the secure attention sequence: the system takes it before any hook or
// program, from the keys physically held. Programs cannot send it.
bool IsSecureAttentionLocked(int vk, bool up, bool injected) {
  if (up || injected || vk != VK_DELETE) return false;
  const bool ctrl = g_physical[VK_LCONTROL] || g_physical[VK_RCONTROL];
  const bool alt = g_physical[VK_LMENU] || g_physical[VK_RMENU];
  return ctrl && alt;
}

win_sim::KeyRecord Inject(int key, bool up, bool injected, DWORD scan_code = 0) {
  const int vk = Specific(key);
  if (!scan_code) scan_code = ScanCode(vk);
  win_sim::KeyRecord record{static_cast<DWORD>(vk), up, 0, 0, false, false, nullptr, false};
  std::shared_ptr<const Chain> chain;
  bool previous_down;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (IsSecureAttentionLocked(vk, up, injected)) {
      record.message = WM_KEYDOWN;
      record.secure_attention = true;
      g_log.push_back(record);
      return record;
    }
    if (!injected) g_physical[static_cast<size_t>(vk & 0xFF)] = !up;
    const bool alt = DownLocked(VK_MENU);
    const bool ctrl = DownLocked(VK_CONTROL);
    previous_down = DownLocked(vk);
    const bool sys = !ctrl && (IsAlt(vk) || alt || vk == VK_F10);
    record.message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
    record.flags = (IsExtended(vk) ? LLKHF_EXTENDED : 0) | (injected ? LLKHF_INJECTED : 0) |
                   (up ? LLKHF_UP : 0) |
                   ((IsAlt(vk) ? !up : alt) ? LLKHF_ALTDOWN : 0);
    chain = std::make_shared<const Chain>(g_hooks);
  }
  auto record_struct = std::make_shared<KBDLLHOOKSTRUCT>();
  {
    std::lock_guard<std::mutex> lock(GetDesktop().mutex);
    *record_struct = KBDLLHOOKSTRUCT{static_cast<DWORD>(vk), scan_code, record.flags,
                                     TickCountLocked(), 0};
  }
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_dispatching;
  }
  const LRESULT result = CallChainFrom(chain, 0, HC_ACTION, record.message, record_struct,
                                       &record.timed_out);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    --g_dispatching;
  }
  record.swallowed = result != 0;
  if (!record.swallowed) {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_down[static_cast<size_t>(vk & 0xFF)] = !up;
      if (!up && !previous_down) {
        for (int toggle : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) {
          if (vk == toggle) g_toggled[static_cast<size_t>(vk)] = !g_toggled[static_cast<size_t>(vk)];
        }
      }
    }
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (target) {
      LPARAM lparam = 1 | (static_cast<LPARAM>(scan_code & 0xFF) << 16) |
                      ((record.flags & LLKHF_EXTENDED) ? (1 << 24) : 0) |
                      ((record.message == WM_SYSKEYDOWN || record.message == WM_SYSKEYUP) &&
                               (record.flags & LLKHF_ALTDOWN)
                           ? (1 << 29)
                           : 0) |
                      (previous_down ? (1 << 30) : 0) |
                      (up ? (static_cast<LPARAM>(1) << 31) : 0);
      if (PostMessageW(target, record.message, static_cast<WPARAM>(Generic(vk)), lparam)) {
        record.delivered_to = target;
      }
    }
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_log.push_back(record);
  return record;
}

// Synthesized input queued while events were being handled, in order, once none is.
void DrainPendingInput() {
  for (;;) {
    std::pair<int, bool> next;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      if (g_dispatching > 0 || g_pending_input.empty()) return;
      next = g_pending_input.front();
      g_pending_input.pop_front();
    }
    Inject(next.first, next.second, /*injected=*/true);
  }
}

// A key as the keyboard sends it: on a layout with AltGr the right Alt comes after a synthetic
// left Ctrl, pressed and released first. Input that the hooks synthesized meanwhile follows.
win_sim::KeyRecord Press(int key, bool up, bool injected) {
  bool altgr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    altgr = g_altgr_layout;
  }
  if (altgr && Specific(key) == VK_RMENU) Inject(VK_LCONTROL, up, injected, kAltGrCtrlScanCode);
  const win_sim::KeyRecord record = Inject(key, up, injected);
  DrainPendingInput();
  return record;
}

// Windows removes a thread's hooks when the thread ends, so before anyone can join it.
struct ThreadHooks {
  ~ThreadHooks() {
    const DWORD self = GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(g_mutex);
    std::erase_if(g_hooks, [self](const Hook& hook) { return hook.thread == self; });
  }
};
thread_local ThreadHooks t_thread_hooks;

HHOOK Install(int id, HOOKPROC procedure, HINSTANCE module, DWORD thread_id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_fail_next_install) {
    SetLastError(g_fail_next_install);
    g_fail_next_install = 0;
    return nullptr;
  }
  if (id != WH_KEYBOARD_LL) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (!procedure) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  if (thread_id != 0) {
    SetLastError(ERROR_GLOBAL_ONLY_HOOK);
    return nullptr;
  }
  static_cast<void>(&t_thread_hooks);  // arms the removal at this thread's end
  g_next_hook += 0x1C;
  HHOOK handle = reinterpret_cast<HHOOK>(0x000A0000 + g_next_hook);
  g_hooks.insert(g_hooks.begin(), Hook{handle, id, procedure, module, GetCurrentThreadId()});
  return handle;
}

}  // namespace

SHORT GetAsyncKeyState(int key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return DownLocked(key) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetKeyState(int key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  int state = DownLocked(key) ? 0x8000 : 0;
  if (key >= 0 && key < 256 && g_toggled[static_cast<size_t>(key)]) state |= 1;
  return static_cast<SHORT>(state);
}

HHOOK SetWindowsHookExA(int id, HOOKPROC procedure, HINSTANCE module, DWORD thread_id) {
  return Install(id, procedure, module, thread_id);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto removed = std::erase_if(g_hooks, [hook](const Hook& h) { return h.handle == hook; });
  if (!removed) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  return TRUE;
}

UINT SendInput(UINT count, LPINPUT inputs, int size) {
  if (!inputs || size != static_cast<int>(sizeof(INPUT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (UINT i = 0; i < count; ++i) {
      if (inputs[i].type != INPUT_KEYBOARD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return i;
      }
    }
    for (UINT i = 0; i < count; ++i) {
      g_pending_input.emplace_back(inputs[i].ki.wVk, (inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0);
    }
  }
  DrainPendingInput();
  return count;
}

// The next hooks get the record of the event being handled, whatever `lparam` says.
LRESULT CallNextHookEx(HHOOK, int code, WPARAM wparam, LPARAM) {
  const HookContext* context = t_context;
  if (!context) return 0;
  return CallChainFrom(context->chain, context->index + 1, code, wparam, context->record, nullptr);
}

namespace win_sim {

KeyRecord KeyDown(int vk, bool injected) { return Press(vk, false, injected); }
KeyRecord KeyUp(int vk, bool injected) { return Press(vk, true, injected); }

std::vector<KeyRecord> TapKey(int vk) { return {KeyDown(vk), KeyUp(vk)}; }

std::vector<KeyRecord> TypeChord(const std::vector<int>& keys) {
  std::vector<KeyRecord> records;
  for (int vk : keys) records.push_back(KeyDown(vk));
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) records.push_back(KeyUp(*it));
  return records;
}

std::vector<KeyRecord> KeyLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_log;
}

std::vector<KeyRecord> KeysThrough() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<KeyRecord> through;
  for (const auto& record : g_log) {
    if (!record.swallowed && !record.secure_attention) through.push_back(record);
  }
  return through;
}

void ClearKeyLog() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_log.clear();
}

void SetKeyboardLayoutHasAltGr(bool has_altgr) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_altgr_layout = has_altgr;
}

void SetKeyToggled(int vk, bool toggled) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (vk >= 0 && vk < 256) g_toggled[static_cast<size_t>(vk)] = toggled;
}

std::vector<HookInfo> Hooks() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<HookInfo> result;
  for (const auto& h : g_hooks) result.push_back(HookInfo{h.handle, h.id, h.thread, h.module});
  return result;
}

void FailNextHookInstall(DWORD error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fail_next_install = error;
}

namespace internal {
void ResetKeyboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_down.fill(false);
  g_physical.fill(false);
  g_toggled.fill(false);
  g_altgr_layout = false;
  g_hooks.clear();
  g_next_hook = 0;
  g_fail_next_install = 0;
  g_log.clear();
  g_pending_input.clear();
}
}  // namespace internal

}  // namespace win_sim
