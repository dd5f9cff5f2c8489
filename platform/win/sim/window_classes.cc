// Window classes: registered per module, global classes and the system's predefined classes.
#include <algorithm>

#include "platform/win/sim/desktop.h"
#include "platform/win/sim/sim_internal.h"

namespace win_sim::internal {

namespace {

HINSTANCE EffectiveInstance(HINSTANCE instance) {
  // A null instance stands for the executable's module, so registration and lookup agree when
  // either passes nullptr.
  return instance ? instance : GetModuleHandleW(nullptr);
}

// Predefined classes and CS_GLOBALCLASS classes are visible to every module.
bool IsGlobal(const WindowClass& c) { return c.system || (c.info.style & CS_GLOBALCLASS); }

void EnsureSystemClassesLocked() {
  auto& classes = GetDesktop().classes;
  // Adds the predefined classes on first use, with atoms counting up from 0xC100. Once any of them
  // exists it does nothing, so repeated calls add no duplicates.
  if (std::any_of(classes.begin(), classes.end(), [](const auto& c) { return c->system; })) return;
  ATOM atom = 0xC100;
  for (const wchar_t* name : {L"Button", L"Static", L"Edit", L"#32770"}) {
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->info.cbSize = sizeof(WNDCLASSEXW);
    // Edit gets the edit control's procedure. The others get only default handling.
    c->info.lpfnWndProc = std::wstring(name) == L"Edit" ? EditControlProc : DefWindowProcW;
    c->atom = atom++;
    c->system = true;
    classes.push_back(c);
  }
}

// Class names are strings here; atoms in place of names are not supported.
bool IsUsableName(LPCWSTR name) { return name && !IS_INTRESOURCE(name) && name[0] != L'\0'; }

}  // namespace

// Searches in this order: a local class of the requested module, then an application global class,
// then a predefined class. So an application class shadows a predefined class of the same name.
// Names are compared through ClassKey.
std::shared_ptr<WindowClass> FindClassLocked(const std::wstring& name, HINSTANCE instance) {
  EnsureSystemClassesLocked();
  const std::wstring key = ClassKey(name);
  const HINSTANCE wanted = EffectiveInstance(instance);
  const auto& classes = GetDesktop().classes;
  auto named = [&](const std::shared_ptr<WindowClass>& c) { return ClassKey(c->name) == key; };
  for (const auto& c : classes) {
    if (!IsGlobal(*c) && named(c) && c->info.hInstance == wanted) return c;
  }
  for (const auto& c : classes) {
    if (!c->system && IsGlobal(*c) && named(c)) return c;
  }
  for (const auto& c : classes) {
    if (c->system && named(c)) return c;
  }
  return nullptr;
}

}  // namespace win_sim::internal

using namespace win_sim::internal;

ATOM RegisterClassExW(const WNDCLASSEXW* window_class) {
  if (!window_class || window_class->cbSize != sizeof(WNDCLASSEXW) ||
      !IsUsableName(window_class->lpszClassName) || !window_class->lpfnWndProc ||
      window_class->cbWndExtra < 0 || window_class->cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  EnsureSystemClassesLocked();
  auto c = std::make_shared<WindowClass>();
  c->name = window_class->lpszClassName;
  // The caller's string pointers are not kept. The name lives in c->name, and the menu name is
  // dropped.
  c->info = *window_class;
  c->info.hInstance = EffectiveInstance(window_class->hInstance);
  c->info.lpszClassName = nullptr;
  c->info.lpszMenuName = nullptr;
  const std::wstring key = ClassKey(c->name);
  for (const auto& existing : desktop.classes) {
    // Predefined names are skipped, so an application may register its own class under one.
    // Otherwise a name clashes if either class is global or both belong to the same module.
    if (existing->system || ClassKey(existing->name) != key) continue;
    if (IsGlobal(*existing) || IsGlobal(*c) || existing->info.hInstance == c->info.hInstance) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  // Atoms cycle through 0xC000 to 0xC0FF by next_atom, so next_atom 5 gives 0xC005, and so does
  // 0x105.
  c->atom = static_cast<ATOM>(0xC000 + (desktop.next_atom++ % 0x100));
  desktop.classes.push_back(c);
  return c->atom;
}

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance) {
  if (!IsUsableName(class_name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& desktop = GetDesktop();
  std::lock_guard<std::mutex> lock(desktop.mutex);
  auto c = FindClassLocked(class_name, instance);
  // Predefined classes cannot be unregistered.
  if (!c || c->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A class used by any window, on any thread, stays registered.
  for (const auto& [hwnd, window] : desktop.windows) {
    if (window->window_class == c) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  std::erase(desktop.classes, c);
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR class_name, WNDCLASSEXW* window_class) {
  if (!IsUsableName(class_name) || !window_class) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(GetDesktop().mutex);
  auto c = FindClassLocked(class_name, instance);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *window_class = c->info;
  // The stored info keeps no name pointer, so the caller's argument is handed back. The atom is
  // returned, which is non-zero and so reads as TRUE.
  window_class->lpszClassName = class_name;
  return c->atom;
}
