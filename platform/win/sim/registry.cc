// The registry: keys and values set up by tests, opened and read as Windows does.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win/sim/sim_internal.h"
#include "platform/win/sim/win_sim.h"
#include "platform/win/windows.h"

namespace {

// The raw bytes are returned as stored, with the type given when the value was set.
struct Value {
  DWORD type;
  std::vector<BYTE> bytes;
};

using Key = std::map<std::wstring, Value>;  // by lower-cased value name

std::mutex g_mutex;
// A key exists once its name is in this map, even if it has no values; a root appears as the
// decimal form of its handle value.
std::map<std::wstring, Key> g_keys;  // by "<root>\<lower-cased path>"
std::map<HKEY, std::wstring> g_open;  // open handles and the key they name
// ResetRegistry sets it back to this start value.
std::uintptr_t g_next_handle = 0x1A0;

// Values in this range serve as roots: they are never in g_open, and RegCloseKey accepts them
// without effect.
bool IsRoot(HKEY key) {
  auto value = reinterpret_cast<std::uintptr_t>(key);
  return value >= 0x80000000u && value <= 0x80000003u;
}

// ASCII lower-casing only; "\Software\App\\" becomes "software\app".
std::wstring Normalize(const std::wstring& path) {
  std::wstring result = win_sim::internal::AsciiLower(path);
  while (!result.empty() && result.back() == L'\\') result.pop_back();
  while (!result.empty() && result.front() == L'\\') result.erase(0, 1);
  return result;
}

std::wstring RootName(HKEY root) {
  return std::to_wstring(reinterpret_cast<std::uintptr_t>(root));
}

// The full name of `sub_key` under an open key or a root; empty when `key` is not usable.
std::wstring FullNameLocked(HKEY key, LPCWSTR sub_key) {
  std::wstring base;
  if (IsRoot(key)) {
    base = RootName(key);
  } else {
    auto it = g_open.find(key);
    if (it == g_open.end()) return L"";
    base = it->second;
  }
  std::wstring sub = sub_key ? Normalize(sub_key) : L"";
  return sub.empty() ? base : base + L"\\" + sub;
}

LSTATUS ReadValue(const Value& value, LPDWORD type, LPBYTE data, LPDWORD data_size) {
  if (type) *type = value.type;
  // Without data_size, only a type query (data null) succeeds.
  if (!data_size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const DWORD size = static_cast<DWORD>(value.bytes.size());
  // A null buffer asks for the size only.
  if (!data) {
    *data_size = size;
    return ERROR_SUCCESS;
  }
  // A buffer that is too small gets the needed size and ERROR_MORE_DATA, and nothing is copied.
  if (*data_size < size) {
    *data_size = size;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, value.bytes.data(), size);
  *data_size = size;
  return ERROR_SUCCESS;
}

bool TypeAllowed(DWORD type, DWORD flags) {
  switch (type) {
    case REG_NONE: return flags & RRF_RT_REG_NONE;
    case REG_SZ: return flags & RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return flags & RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return flags & RRF_RT_REG_BINARY;
    case REG_DWORD: return flags & RRF_RT_REG_DWORD;
    case REG_QWORD: return flags & RRF_RT_REG_QWORD;
    // Types without a case here are always refused.
    default: return false;
  }
}

void SetValue(HKEY root, const std::wstring& path, const std::wstring& name, Value value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::wstring full = FullNameLocked(root, path.c_str());
  // Setting a value also creates its key when missing and replaces any value of the same name.
  g_keys[full][win_sim::internal::AsciiLower(name)] = std::move(value);
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::wstring full = FullNameLocked(key, sub_key);
  if (full.empty()) return ERROR_INVALID_HANDLE;
  // Only the exact full name is checked; parent keys need not exist on their own.
  if (g_keys.find(full) == g_keys.end()) return ERROR_FILE_NOT_FOUND;
  // Each open gives a new handle, even for a key that is already open.
  HKEY handle = reinterpret_cast<HKEY>(g_next_handle);
  g_next_handle += 4;
  g_open.emplace(handle, full);
  *result = handle;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD data_size) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::wstring full = FullNameLocked(key, nullptr);
  if (full.empty()) return ERROR_INVALID_HANDLE;
  auto found = g_keys.find(full);
  if (found == g_keys.end()) return ERROR_FILE_NOT_FOUND;
  // A null value name looks up the value with the empty name.
  auto value = found->second.find(win_sim::internal::AsciiLower(value_name ? value_name : L""));
  if (value == found->second.end()) return ERROR_FILE_NOT_FOUND;
  return ReadValue(value->second, type, data, data_size);
}

LSTATUS RegGetValueW(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, DWORD flags, LPDWORD type,
                     PVOID data, LPDWORD data_size) {
  // flags must allow at least one type, and a data buffer needs a size.
  if ((flags & RRF_RT_ANY) == 0 || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::wstring full = FullNameLocked(key, sub_key);
  if (full.empty()) return ERROR_INVALID_HANDLE;
  auto found = g_keys.find(full);
  if (found == g_keys.end()) return ERROR_FILE_NOT_FOUND;
  auto value = found->second.find(win_sim::internal::AsciiLower(value_name ? value_name : L""));
  if (value == found->second.end()) return ERROR_FILE_NOT_FOUND;
  // The type filter runs after the lookup, so a missing value still gives ERROR_FILE_NOT_FOUND.
  if (!TypeAllowed(value->second.type, flags)) return ERROR_UNSUPPORTED_TYPE;
  return ReadValue(value->second, type, static_cast<LPBYTE>(data), data_size);
}

LSTATUS RegCloseKey(HKEY key) {
  if (IsRoot(key)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Closing the same handle twice fails the second time with ERROR_INVALID_HANDLE.
  return g_open.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

namespace win_sim {

void SetRegistryKey(HKEY root, const std::wstring& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // operator[] creates an empty key and keeps any values it already has.
  g_keys[FullNameLocked(root, path.c_str())];
}

void SetRegistryDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value) {
  std::vector<BYTE> bytes(sizeof(DWORD));
  // The bytes are in host order.
  std::memcpy(bytes.data(), &value, sizeof(DWORD));
  SetValue(root, path, name, Value{REG_DWORD, bytes});
}

void SetRegistryString(HKEY root, const std::wstring& path, const std::wstring& name,
                       const std::wstring& value) {
  // The terminator is stored too, so L"ab" takes 6 bytes.
  std::vector<BYTE> bytes((value.size() + 1) * sizeof(WCHAR));
  std::memcpy(bytes.data(), value.c_str(), bytes.size());
  SetValue(root, path, name, Value{REG_SZ, bytes});
}

int OpenRegistryKeys() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<int>(g_open.size());
}

namespace internal {
void ResetRegistry() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_keys.clear();
  g_open.clear();
  g_next_handle = 0x1A0;
}
}  // namespace internal

}  // namespace win_sim
