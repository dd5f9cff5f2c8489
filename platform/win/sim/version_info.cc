// Version blocks of the simulated machine's executables: GetFileVersionInfoSizeW,
// GetFileVersionInfoW and VerQueryValueW.
//
// A block is a run of records, each the value's name (a zero-terminated wide string such as
// "\StringFileInfo\040904b0\FileDescription"), its length as VerQueryValueW reports it and its
// bytes, each part aligned to four bytes. VerQueryValueW points into the caller's copy.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/errhandlingapi.h"
#include "platform/win/sim/process_table_internal.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/sim/version_info_sim.h"
#include "platform/win/winerror.h"
#include "platform/win/winver.h"

namespace {

// Every serialized block starts with this value, and VerQueryValueW refuses a block that does not.
constexpr DWORD kMagic = 0x56534F52;  // "ROSV"

std::mutex g_mutex;
std::map<std::wstring, win_sim::FileVersionInfo> g_blocks;  // by lower-cased path
// Counts each GetFileVersionInfoW call that found its path, including those that then fail on
// read_error or a short buffer.
int g_reads = 0;

// Pads after each part with zero bytes, so the next part starts on a four-byte boundary. A 6-byte
// name is followed by 2 zeros.
void Append(std::vector<BYTE>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const BYTE*>(data);
  out.insert(out.end(), bytes, bytes + size);
  while (out.size() % 4 != 0) out.push_back(0);
}

// Writes, in order, the name's length in characters including its zero, the name, the reported
// length, the value's size in bytes, then the value. The byte size lets VerQueryValueW skip the
// record, and the reported length is what it hands back.
void AppendRecord(std::vector<BYTE>& out, const std::wstring& name, const void* value,
                  size_t value_bytes, DWORD reported_length) {
  const DWORD name_chars = static_cast<DWORD>(name.size() + 1);
  const DWORD bytes = static_cast<DWORD>(value_bytes);
  Append(out, &name_chars, sizeof(name_chars));
  Append(out, name.c_str(), name_chars * sizeof(wchar_t));
  Append(out, &reported_length, sizeof(reported_length));
  Append(out, &bytes, sizeof(bytes));
  Append(out, value, value_bytes);
}

std::vector<BYTE> Serialize(const win_sim::FileVersionInfo& info) {
  std::vector<BYTE> out;
  Append(out, &kMagic, sizeof(kMagic));
  // Each pair is written as two WORDs, language then code page. The reported length is in bytes,
  // so one pair reports 4.
  if (info.has_translations) {
    std::vector<WORD> pairs;
    for (const auto& [language, code_page] : info.translations) {
      pairs.push_back(language);
      pairs.push_back(code_page);
    }
    AppendRecord(out, L"\\VarFileInfo\\Translation", pairs.data(), pairs.size() * sizeof(WORD),
                 static_cast<DWORD>(pairs.size() * sizeof(WORD)));
  }
  for (const auto& [table, values] : info.string_tables) {
    for (const auto& [name, value] : values) {
      // A string's length counts its terminating zero; an empty value has none.
      const DWORD length = value.empty() ? 0 : static_cast<DWORD>(value.size() + 1);
      // The bytes always include the terminator, so even an empty value points at a zero. "Fax"
      // reports length 4 and stores 8 bytes.
      AppendRecord(out, L"\\StringFileInfo\\" + table + L"\\" + name, value.c_str(),
                   (value.size() + 1) * sizeof(wchar_t), length);
    }
  }
  // A zero name length marks the end of the block, and VerQueryValueW stops there.
  const DWORD end = 0;
  Append(out, &end, sizeof(end));
  return out;
}

// Copies the entry under the mutex, so serialization can run without holding it.
bool Find(const std::wstring& path, win_sim::FileVersionInfo* info) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_blocks.find(win_sim::internal::AsciiLower(path));
  if (it == g_blocks.end()) return false;
  *info = it->second;
  return true;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR filename, LPDWORD handle) {
  if (handle) *handle = 0;
  win_sim::FileVersionInfo info;
  if (!filename || !Find(filename, &info)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  // The size comes from a fresh serialization, so it matches what GetFileVersionInfoW writes as
  // long as the entry is unchanged in between.
  return static_cast<DWORD>(Serialize(info).size());
}

BOOL GetFileVersionInfoW(LPCWSTR filename, DWORD /*handle*/, DWORD length, LPVOID data) {
  win_sim::FileVersionInfo info;
  if (!filename || !Find(filename, &info)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_reads;
  }
  // read_error is checked before the buffer, so it is reported even when the buffer is too small.
  if (info.read_error != 0) {
    SetLastError(info.read_error);
    return FALSE;
  }
  const std::vector<BYTE> block = Serialize(info);
  // A null or short buffer fails after the read has already been counted.
  if (!data || length < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

// Walks the records from the start until a name matches, ignoring ASCII case. It returns a pointer
// into the caller's block, valid as long as that buffer is.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* buffer, PUINT length) {
  if (!block || !sub_block || !buffer || !length) return FALSE;
  const auto* at = static_cast<const BYTE*>(block);
  auto read_dword = [&at]() {
    DWORD value;
    std::memcpy(&value, at, sizeof(value));
    at += sizeof(value);
    return value;
  };
  // Rounds a size up to a multiple of four, the same padding Append applies: 6 becomes 8, and 8
  // stays 8.
  auto align = [](DWORD size) { return (size + 3) / 4 * 4; };
  if (read_dword() != kMagic) return FALSE;
  const std::wstring wanted = win_sim::internal::AsciiLower(sub_block);
  while (true) {
    const DWORD name_chars = read_dword();
    // Reached the end record without a match.
    if (name_chars == 0) return FALSE;
    const std::wstring name(reinterpret_cast<const wchar_t*>(at), name_chars - 1);
    // The name was written as name_chars wide characters, including its zero, then padded.
    at += align(name_chars * sizeof(wchar_t));
    const DWORD reported = read_dword();
    const DWORD bytes = read_dword();
    if (win_sim::internal::AsciiLower(name) == wanted) {
      *buffer = const_cast<BYTE*>(at);
      *length = reported;
      return TRUE;
    }
    at += align(bytes);
  }
}

namespace win_sim::internal {

void ResetVersionInfo() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_blocks.clear();
  g_reads = 0;
}

}  // namespace win_sim::internal

namespace win_sim {

void SetFileVersionInfo(const std::wstring& path, const FileVersionInfo& info) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_blocks[internal::AsciiLower(path)] = info;
}

FileVersionInfo VersionInfoWithDescription(const std::wstring& description) {
  FileVersionInfo info;
  // This single pair is the one the table name 040904b0 spells, so a lookup built from the
  // translation finds FileDescription.
  info.translations = {{0x0409, 0x04B0}};
  info.string_tables[L"040904b0"][L"FileDescription"] = description;
  return info;
}

int VersionBlockReadCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_reads;
}

}  // namespace win_sim
