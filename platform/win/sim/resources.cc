// Resources of modules: string tables, icons and cursors, and raw resources by type and name.
#include <algorithm>
#include <filesystem>
#include <list>
#include <mutex>
#include <variant>

#include "platform/win/host_path.h"
#include "platform/win/sim/desktop.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/sim/win_sim.h"

namespace {

using ResourceName = std::variant<WORD, std::wstring>;  // number, or upper-cased name

// An HRSRC is the address of one of these elements.
struct Resource {
  HMODULE module;
  ResourceName type;
  ResourceName name;
  std::string bytes;
};

struct StringEntry {
  HMODULE module;
  UINT id;
  std::wstring text;
};

std::mutex g_mutex;
// List elements never move when others are added, so HRSRC values and LockResource pointers stay
// valid until ResetResources.
std::list<Resource> g_resources;  // a list: HRSRC values point at its elements
std::list<StringEntry> g_strings;
// Pairs registered by AddIconResource; LoadImageW accepts only these ids for a module.
std::vector<std::pair<HMODULE, WORD>> g_icons;
// Every icon handed out, including destroyed ones; Icons returns copies of these records.
std::vector<std::unique_ptr<win_sim::IconRecord>> g_handed_out;

// A null module means the executable's module.
HMODULE Effective(HMODULE module) { return module ? module : GetModuleHandleW(nullptr); }

std::wstring Upper(std::wstring text) {
  for (auto& c : text) {
    if (c >= L'a' && c <= L'z') c = c - L'a' + L'A';
  }
  return text;
}

ResourceName NameOf(LPCWSTR name) {
  // MAKEINTRESOURCE(12), L"#12" and 12 all match; "#" text that is not a number gives 0 through
  // wcstoul.
  if (IS_INTRESOURCE(name)) return static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  if (name[0] == L'#') return static_cast<WORD>(std::wcstoul(name + 1, nullptr, 10));
  return Upper(name);
}

// A new icon handle; shared handles are handed out once per module and id.
HICON HandOutLocked(HMODULE module, WORD id, int cx, int cy, bool shared) {
  // A shared handle is reused only when module, id and both sizes match; a non-shared request
  // always gets a new handle.
  if (shared) {
    for (const auto& record : g_handed_out) {
      if (record->shared && record->module == module && record->id == id && record->cx == cx &&
          record->cy == cy) {
        return record->icon;
      }
    }
  }
  auto record = std::make_unique<win_sim::IconRecord>(
      win_sim::IconRecord{nullptr, module, id, cx, cy, shared, false});
  // The value follows the count, so handles run 0x00020010, 0x00020020 and so on, and never repeat
  // because the vector only grows.
  record->icon = reinterpret_cast<HICON>(0x00020000 + 0x10 * (g_handed_out.size() + 1));
  HICON icon = record->icon;
  g_handed_out.push_back(std::move(record));
  return icon;
}

// Only ids in this range load with a null instance.
bool IsSystemImage(WORD id) { return id >= 32512 && id <= 32651; }

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!name || !type) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  module = Effective(module);
  const ResourceName wanted_name = NameOf(name);
  const ResourceName wanted_type = NameOf(type);
  std::lock_guard<std::mutex> lock(g_mutex);
  bool type_found = false;
  for (auto& resource : g_resources) {
    if (resource.module != module || resource.type != wanted_type) continue;
    type_found = true;
    if (resource.name == wanted_name) return reinterpret_cast<HRSRC>(&resource);
  }
  // Having the type but not the name is reported differently from lacking the type.
  SetLastError(type_found ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The HRSRC serves as the HGLOBAL as well, so LockResource turns it back into the Resource.
  return resource;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(reinterpret_cast<Resource*>(resource)->bytes.size());
}

LPVOID LockResource(HGLOBAL resource_data) {
  if (!resource_data) return nullptr;
  return static_cast<Resource*>(resource_data)->bytes.data();
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int buffer_max) {
  if (!buffer || buffer_max < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  instance = Effective(instance);
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const auto& entry : g_strings) {
    if (entry.module != instance || entry.id != id) continue;
    if (buffer_max == 0) {  // a read-only pointer to the resource itself
      *reinterpret_cast<LPCWSTR*>(buffer) = entry.text.c_str();
      return static_cast<int>(entry.text.size());
    }
    // The text is cut to fit with its terminator: "Hello" with buffer_max 3 copies "He" and
    // returns 2.
    size_t count = std::min(entry.text.size(), static_cast<size_t>(buffer_max - 1));
    std::copy_n(entry.text.begin(), count, buffer);
    buffer[count] = L'\0';
    return static_cast<int>(count);
  }
  // A missing string still leaves an empty text in a non-empty buffer.
  if (buffer_max > 0) buffer[0] = L'\0';
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return 0;
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT load) {
  if (!name || (type != IMAGE_ICON && type != IMAGE_CURSOR)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Without LR_DEFAULTSIZE, zero sizes stay zero.
  if (load & LR_DEFAULTSIZE) {
    if (cx == 0) cx = GetSystemMetrics(SM_CXICON);
    if (cy == 0) cy = GetSystemMetrics(SM_CYICON);
  }
  const bool shared = (load & LR_SHARED) != 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (load & LR_LOADFROMFILE) {
    // Only the file's existence is checked; icons loaded from a file are never shared.
    if (IS_INTRESOURCE(name) || !std::filesystem::exists(win_host::ToHostPath(std::wstring(name)))) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    return HandOutLocked(nullptr, 0, cx, cy, false);
  }
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  if (!instance) {
    if (!IsSystemImage(id)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return HandOutLocked(nullptr, id, cx, cy, shared);
  }
  // The instance must match the registered module exactly, with no Effective mapping of null.
  if (std::find(g_icons.begin(), g_icons.end(), std::make_pair(static_cast<HMODULE>(instance), id)) ==
      g_icons.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return HandOutLocked(instance, id, cx, cy, shared);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  // LR_SHARED without LR_DEFAULTSIZE: repeated loads of one id give one handle with size 0 by 0.
  return static_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 0, 0, LR_SHARED));
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  return static_cast<HCURSOR>(LoadImageW(instance, name, IMAGE_CURSOR, 0, 0, LR_SHARED));
}

BOOL DestroyIcon(HICON icon) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& record : g_handed_out) {
    // A shared icon keeps its record, so destroying it again succeeds; a non-shared one fails on a
    // second DestroyIcon.
    if (record->icon == icon && !record->destroyed) {
      if (!record->shared) record->destroyed = true;
      return TRUE;
    }
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

namespace win_sim {

HMODULE ExecutableModule() { return GetModuleHandleW(nullptr); }

HMODULE LibraryModule() {
  HMODULE module = nullptr;
  // The address of this function gives the module that contains the simulator's code.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(&LibraryModule), &module);
  return module;
}

void AddStringResource(HMODULE module, UINT id, const std::wstring& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  module = Effective(module);
  // A string with the same module and id replaces the old one.
  std::erase_if(g_strings, [&](const StringEntry& e) { return e.module == module && e.id == id; });
  g_strings.push_back(StringEntry{module, id, text});
}

void AddIconResource(HMODULE module, WORD id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_icons.emplace_back(Effective(module), id);
}

void AddResource(HMODULE module, WORD type, WORD id, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_resources.push_back(Resource{Effective(module), type, id, bytes});
}

void AddResource(HMODULE module, WORD type, const std::wstring& name, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_resources.push_back(Resource{Effective(module), type, Upper(name), bytes});
}

std::vector<IconRecord> Icons() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<IconRecord> result;
  for (const auto& record : g_handed_out) result.push_back(*record);
  return result;
}

namespace internal {
void ResetResources() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_resources.clear();
  g_strings.clear();
  g_icons.clear();
  g_handed_out.clear();
}
}  // namespace internal

}  // namespace win_sim
